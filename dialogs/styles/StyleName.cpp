#include "dialogs/styles/StyleName.h"

#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Styles.h"
#include "files/FileServices.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <vector>

namespace {

using namespace platform;

template <class T>
T* Place(T* control, TWinControl* parent, int left, int top, int width, int height) {
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

} // namespace

TStyleNameForm::TStyleNameForm(const TStyleList* styles, const std::string& name)
    : TStdDlgForm(nullptr, 360, 300), m_styles(styles) {
    SetCaption("Style");
    Place(new TLabel(this), this, 8, 8, 200, 16)->SetCaption("&Style:");
    Edt = Place(new TEdit(this), this, 8, 26, 200, 22);
    LstBx = Place(new TListBox(this), this, 8, 52, 200, 200);
    Place(new TLabel(this), this, 216, 8, 136, 16)->SetCaption("&Description:");
    DescMemo = Place(new TMemo(this), this, 216, 26, 136, 226);
    DescMemo->SetReadOnly(true);

    if (m_styles) {
        std::vector<TStyleName> names;
        m_styles->GetNames(names);
        std::stable_sort(names.begin(), names.end(), [](const TStyleName& a, const TStyleName& b) {
            const std::u16string ka = StyleNameKey(a.Name), kb = StyleNameKey(b.Name);
            return ka != kb ? ka < kb : a.Name < b.Name;
        });
        for (const TStyleName& n : names)
            LstBx->AddItem(AnsiToWide(n.Name, 0), n.Index);
    }
    Edt->SetWideText(AnsiToWide(name, 0));
    EdtChange();
    Edt->SetFocus();

    Edt->OnChange = [this](TComponent*) { EdtChange(); };
    Edt->OnKeyDown = [this](TComponent*, uint16_t& key, TShiftState shift) { EdtKeyDown(key, shift); };
    LstBx->OnClick = [this](TComponent*) { LstBxClick(); };
    LstBx->OnDblClick = [this](TComponent* s) {
        LstBxClick();
        DlgButtonClick(s);
    };
}

std::string TStyleNameForm::Name() const {
    std::string name;
    WideToAnsi(Edt->WideText(), 0, name);
    return name;
}

void TStyleNameForm::EdtChange() {
    if (m_copying)
        return;
    const int32_t index = m_styles ? m_styles->IndexOfName(Name()) : -1;
    int item = -1;
    for (int i = 0; index >= 0 && i < LstBx->ItemCount(); ++i)
        if (LstBx->ItemData(i) == index)
            item = i;
    LstBx->SetItemIndex(item);
    DescMemo->SetText(item >= 0 ? (*m_styles)[index].Description(TWithBase::Yes) : std::string());
}

void TStyleNameForm::LstBxClick() {
    const int item = LstBx->ItemIndex();
    if (item < 0)
        return;
    m_copying = true;
    Edt->SetWideText(LstBx->ItemText(item));
    m_copying = false;
    DescMemo->SetText((*m_styles)[int32_t(LstBx->ItemData(item))].Description(TWithBase::Yes));
}

// The edit leads the list: its moving keys move the list's selection.
void TStyleNameForm::EdtKeyDown(uint16_t& key, TShiftState shift) {
    if (shift & (ssAlt | ssCtrl))
        return;
    const int count = LstBx->ItemCount();
    if (count == 0)
        return;
    const int page = std::max(1, LstBx->Height() / std::max(1, LstBx->ItemHeight()) - 1);
    int item = LstBx->ItemIndex();
    switch (key) {
    case kVkUp: item = item < 0 ? 0 : item - 1; break;
    case kVkDown: item = item + 1; break;
    case kVkPrior: item = item < 0 ? 0 : item - page; break;
    case kVkNext: item = item < 0 ? page : item + page; break;
    case kVkHome: item = 0; break;
    case kVkEnd: item = count - 1; break;
    default: return;
    }
    LstBx->SetItemIndex(std::clamp(item, 0, count - 1));
    LstBxClick();
    key = 0;
}

void TStyleNameForm::DlgButtonClick(TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    auto* button = dynamic_cast<TDlgButton*>(sender);
    if (button && button->Kind == kDlgCancel)
        return;
    const std::string name = Name();
    if (name.empty() || (m_styles && m_styles->IndexOfName(name) >= 0))
        return;
    ShowInfo(FillMessage("The \"%s\" style is not present in the active document.\r\rPlease choose a style from the "
                         "list, or clear the \"Style\" box.",
                         {WideToUtf8(Edt->WideText())}));
    Edt->SetFocus();
    SetModalResult(0);
}

bool ChooseStyleName(std::string& name) {
    TDoc* doc = DocShellServices().ActiveDocument ? DocShellServices().ActiveDocument() : nullptr;
    TStyleNameForm form(doc ? doc->Styles.get() : nullptr, name);
    if (RunSmallDialog(form) != kResultOK)
        return false;
    name = form.Name();
    return true;
}
