/*
 * Shows the dialog for the book's page margins, whose values live in the LoadSave options. The
 * constructor fills the fields from the options, DlgButtonClick keeps the dialog open on an
 * invalid number, and ShowEbookMarginsDialog copies the fields back after acceptance. Margins are
 * stored as text with a dot as decimal separator and shown with the local one.
 */
#include "formats/ebook/EbookPgMarg.h"

#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <charconv>

namespace {

// The position in this array is what EbookMargUnit stores, so reordering would change the meaning
// of saved settings; the limit 5 in the constructor is the last index.
const char* const kUnits[] = {"%", "in", "cm", "em", "pt", "px"};

platform::TEdit* AddEdit(TEbookPgMargForm& form, const char* caption, int left, int top) {
    auto* label = new platform::TLabel(&form);
    label->SetParent(&form);
    label->SetCaption(caption);
    label->SetBounds(left, top + 3, 50, 16);
    auto* edit = new platform::TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(left + 52, top, 60, 22);
    return edit;
}

} // namespace

// from_chars reads a dot but no comma, so commas are replaced first, and the number must use up
// the whole text: "1,5" passes as 1.5, while "-1", "5 cm" and "1.000,5" are refused, the last at
// its second dot.
bool IsValidMarginText(const std::string& text) {
    std::string t = text;
    std::replace(t.begin(), t.end(), ',', '.');
    double value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    return !t.empty() && ec == std::errc() && end == t.data() + t.size() && value >= 0;
}

bool IsValidMarginEdit(platform::TEdit& edit) { return IsValidMarginText(edit.Text()); }

TEbookPgMargForm::TEbookPgMargForm() : TStdDlgForm(nullptr, 300, 120) {
    SetCaption("Page margins");
    TopEdt = AddEdit(*this, "&Top:", 80, 8);
    LeftEdt = AddEdit(*this, "&Left:", 8, 38);
    RightEdt = AddEdit(*this, "&Right:", 170, 38);
    BottomEdt = AddEdit(*this, "&Bottom:", 80, 68);
    auto* label = new platform::TLabel(this);
    label->SetParent(this);
    label->SetCaption("&Units:");
    label->SetBounds(8, 98, 50, 16);
    UnitCmbBx = new platform::TComboBox(this, platform::TComboStyle::DropDownList);
    UnitCmbBx->SetParent(this);
    UnitCmbBx->SetBounds(60, 95, 60, 22);
    for (const char* unit : kUnits)
        UnitCmbBx->AddItem(std::u16string(unit, unit + std::char_traits<char>::length(unit)));
    const TLoadSaveOptions& o = Options().LoadSave;
    UnitCmbBx->SetItemIndex(std::min<int>(o.EbookMargUnit, 5));
    TopEdt->SetText(LocalizeDecimalSeparator(o.EbookMargT));
    LeftEdt->SetText(LocalizeDecimalSeparator(o.EbookMargL));
    RightEdt->SetText(LocalizeDecimalSeparator(o.EbookMargR));
    BottomEdt->SetText(LocalizeDecimalSeparator(o.EbookMargB));
}

void TEbookPgMargForm::DlgButtonClick(platform::TComponent* sender) {
    // The inherited handler runs first because the modal result is read right after it. A result
    // other than 1 skips the check; setting it back to 0 cancels the closing at the first bad
    // field.
    TStdDlgForm::DlgButtonClick(sender);
    if (ModalResult() != 1)
        return;
    for (platform::TEdit* edit : {TopEdt, LeftEdt, RightEdt, BottomEdt}) {
        if (!IsValidMarginEdit(*edit)) {
            SetModalResult(0);
            edit->SetFocus();
            ShowMessageBox("The specified number is invalid.", kMsgWarning, kButtonsOK);
            return;
        }
    }
}

bool ShowEbookMarginsDialog() {
    TEbookPgMargForm form;
    if (RunSmallDialog(form) != 1)
        return false;
    TLoadSaveOptions& o = Options().LoadSave;
    // An index of -1, no selection, is stored as 0, the percent unit.
    o.EbookMargUnit = static_cast<uint8_t>(std::max(0, form.UnitCmbBx->ItemIndex()));
    auto stored = [](platform::TEdit* edit) {
        std::string text = edit->Text();
        std::replace(text.begin(), text.end(), ',', '.');
        return text;
    };
    o.EbookMargT = stored(form.TopEdt);
    o.EbookMargL = stored(form.LeftEdt);
    o.EbookMargR = stored(form.RightEdt);
    o.EbookMargB = stored(form.BottomEdt);
    return true;
}
