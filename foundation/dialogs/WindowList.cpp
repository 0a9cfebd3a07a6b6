/*
 * Lets the user pick one of the open documents from a list. The documents come from an installed
 * function that is asked anew for each dialog, and the list box and Listed are filled in step, so
 * a row number in one is an index into the other.
 */
#include "foundation/dialogs/WindowList.h"

#include "document/Document.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/system/Files.h"
#include "foundation/text/TextUtils.h"

#include <algorithm>

namespace {
std::function<TOpenDocuments()>& Source() {
    static std::function<TOpenDocuments()> source;
    return source;
}
} // namespace

void SetOpenDocumentsSource(std::function<TOpenDocuments()> source) { Source() = std::move(source); }

TWindowListForm::TWindowListForm() : TStdDlgForm(nullptr, 342, 210) {
    WndLstBx = new platform::TListBox(this);
    WndLstBx->SetParent(this);
    WndLstBx->SetBounds(8, 8, 326, 160);
    WndLstBx->OnDblClick = [this](platform::TComponent* sender) { DlgButtonClick(sender); };
}

TDoc* ChooseDocumentWindow(const std::string& caption, TDoc* leaveOut, int32_t helpContext) {
    TWindowListForm form;
    form.SetCaption(caption);
    form.SetHelpContext(helpContext);
    const TOpenDocuments open = Source() ? Source()() : TOpenDocuments{};
    // An estimate of six units per byte, not a measurement: a 40-byte name counts as 240.
    auto width = [](const std::string& s) { return static_cast<int>(s.size()) * 6; };
    for (TDoc* doc : open.Documents) {
        if (doc == leaveOut)
            continue;
        const std::string name = doc->FileName.empty() ? "Untitled" : doc->FileName;
        form.WndLstBx->AddItem(Utf8ToWide(ShortenPathToWidth(name, width, form.WndLstBx->Width() - 8, TPathDisplay::FullPath)));
        form.Listed.push_back(doc);
    }
    // The clamp turns -1 (no active document) into row 0 and an index past the end into the last
    // row: 3 with three rows gives 2.
    if (!form.Listed.empty())
        form.WndLstBx->SetItemIndex(std::min(std::max(0, open.ActiveIndex), static_cast<int>(form.Listed.size()) - 1));
    if (RunSmallDialog(form) != 1)
        return nullptr;
    const int index = form.WndLstBx->ItemIndex();
    // OK with no row selected gives null, the same answer as Cancel.
    return index >= 0 && index < static_cast<int>(form.Listed.size()) ? form.Listed[static_cast<size_t>(index)]
                                                                       : nullptr;
}
