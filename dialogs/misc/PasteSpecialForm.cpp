/*
 * Offers the formats on the clipboard that can be pasted and hands back the one picked. The list
 * is built when the dialog opens and again when the clipboard changes, through a handler that the
 * form puts in front of the previous one while it lives. The last choice is kept in the options
 * and selected again when the clipboard holds it.
 */
#include "dialogs/misc/PasteSpecialForm.h"

#include "editing/ClipboardServices.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "platform/Clipboard.h"
#include "platform/Controls.h"

namespace {

constexpr int32_t kClipboardWaitMs = 10000;

struct TPasteFormat {
    int32_t Format;
    const char16_t* Caption;
};
constexpr TPasteFormat kPasteFormats[] = {
    {kClipFormatText, u"Plain Text"},       {kClipFormatUnicodeText, u"Plain UNICODE Text"},
    {kClipFormatRichText, u"Rich Text Format"}, {kClipFormatEnhMetafile, u"Metafile"},
    {kClipFormatBitmap, u"Bitmap"},         {kClipFormatFileList, u"Files"}};

} // namespace

TPasteSpecialForm::TPasteSpecialForm() : TStdDlgForm(nullptr, 280, 170) {
    SetCaption("Paste Special");
    auto* label = new platform::TLabel(this);
    label->SetParent(this);
    label->SetCaption("&Paste as:");
    label->SetBounds(10, 8, 260, 18);
    FormatList = new platform::TListBox(this);
    FormatList->SetParent(this);
    FormatList->SetBounds(10, 28, 260, 130);
    FormatList->OnDblClick = [this](platform::TComponent*) {
        if (ButtonRow->ButtonsByKind[kDlgOK] && ButtonRow->ButtonsByKind[kDlgOK]->Enabled() && ChosenFormat())
            DlgButtonClick(FormatList);
    };
    // The old handler is read before it is replaced, and gets its call after the list is updated.
    // The new one captures this, so the destructor must take it out.
    m_nextViewer = platform::ClipboardChangeHandler();
    platform::SetClipboardChangeHandler([this] {
        ClipboardChanged();
        if (m_nextViewer)
            m_nextViewer();
    });
    ClipboardChanged();
}

TPasteSpecialForm::~TPasteSpecialForm() { platform::SetClipboardChangeHandler(m_nextViewer); }

void TPasteSpecialForm::ClipboardChanged() {
    TClipboardService& clipboard = ClipboardService();
    std::vector<platform::TListItem> items;
    bool pastable = false;
    // If the clipboard cannot be opened, the list stays empty and OK is disabled.
    if (clipboard.Open(kClipboardWaitMs)) {
        for (const TPasteFormat& f : kPasteFormats)
            if (clipboard.HasFormat(f.Format))
                items.push_back({f.Caption, f.Format});
        pastable = clipboard.ContentKind() != kClipNothing;
        clipboard.Close();
    }
    FormatList->SetItems(items);
    // The first format is the fallback when the remembered one is not on the clipboard.
    int index = items.empty() ? -1 : 0;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].Data == Options().Internal.PasteSpec_Fmt)
            index = int(i);
    FormatList->SetItemIndex(index);
    if (TDlgButton* ok = ButtonRow->ButtonsByKind[kDlgOK])
        ok->SetEnabled(pastable && !items.empty());
}

int32_t TPasteSpecialForm::ChosenFormat() const {
    const int index = FormatList->ItemIndex();
    return index < 0 ? 0 : int32_t(FormatList->ItemData(index));
}

bool ShowPasteSpecialDialog(int32_t& format) {
    TPasteSpecialForm form;
    if (RunSmallDialog(form) != 1 || form.ChosenFormat() == 0)
        return false;
    format = form.ChosenFormat();
    Options().Internal.PasteSpec_Fmt = format;
    return true;
}
