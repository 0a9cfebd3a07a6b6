/*
 * Settles how a word with capitals is spelled before it enters a user dictionary. AdjustWordCase
 * lets words that need no question through, and for the others runs a dialog whose constructor
 * makes three spellings and lays them out as radio buttons with labels. ChosenForm then leads from
 * the checked button back to a spelling. The word stays 8-bit text, so its case tables and the
 * code page for showing it both come from its language.
 */
#include "language/AdjustWordCase.h"

#include "foundation/base/Constants.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/ControlText.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/Collation.h"
#include "language/Spellchecker.h"
#include "platform/Controls.h"
#include "platform/WorkArea.h"

#include <algorithm>

namespace {

// Wide enough for each caption on one line in the desktop's dialog font.
constexpr int kClientWidth = 640, kClientHeight = 280;

const char* const kExplanation =
    "You are about to add a word containing capital letters to the current user dictionary. It is important to add "
    "this word with proper capitalization. Otherwise, Quillane might not be able to detect wrongly capitalized forms "
    "of this word nor suggest proper replacements in the future. Please select one of the following options, then "
    "click OK:";

// Lower case with a capital first letter, and a capital after each hyphen
// and, where names take one ("O'Neil", "d'Artagnan"), after each apostrophe.
std::string TitleCase(const std::string& word, int32_t language, const TLangTables& tables) {
    // Starting from small letters drops capitals inside the word: "JEAN-PAUL" becomes "jean-paul"
    // and then "Jean-Paul".
    std::string title = tables.Lower(word);
    // The low ten bits are the primary language, 9 for English, so 1033 and 2057 both pass.
    const bool afterApostrophe = (language & 0x3FF) == 9 || IsElisionLanguage(language);
    bool first = true, capitalNext = false;
    for (char& ch : title) {
        const uint8_t c = static_cast<uint8_t>(ch);
        // The flags outlast characters that are no letters, so a sign before the first letter does
        // not use up its capital.
        if (tables.IsLetter(c) && (first || capitalNext)) {
            ch = static_cast<char>(tables.ToUpper(c));
            first = capitalNext = false;
        } else if (c == '-' || (c == '\'' && afterApostrophe)) {
            capitalNext = true;
        } else if (tables.IsLetter(c)) {
            first = capitalNext = false;
        }
    }
    return title;
}

} // namespace

// The forms are made first because the rows show them. A word all in capitals starts with the
// third choice checked, another word with the second.
TAdjustWordCaseFrm::TAdjustWordCaseFrm(const std::string& word, int32_t language)
    : TStdDlgForm(nullptr, kClientWidth, kClientHeight) {
    SetCaption("Add Word To Dictionary");
    const TLangTables& tables = LangTables(language);
    LowerForm = tables.Lower(word);
    TitleForm = TitleCase(word, language, tables);
    UpperForm = tables.Upper(word);

    auto* text = new platform::TLabel(this);
    text->SetParent(this);
    text->SetWordWrap(true);
    text->SetBounds(10, 8, kClientWidth - 20, 60);
    text->SetCaption(kExplanation);

    platform::TFontSpec bold = Font();
    bold.Name = "Arial";
    bold.Style |= 1;
    bold.Charset = LocaleCharset(language, TCharsetFallback::System);
    const uint32_t codePage = tables.CodePage();
    int y = 72;
    // Adds one choice at the running height y and moves y on, so the order of the calls is the
    // order on the screen.
    auto row = [&](const char* caption, const std::string& forms, int lines, platform::TLabel*& label) {
        auto* radio = new platform::TRadioButton(this);
        radio->SetParent(this);
        radio->SetBounds(10, y, kClientWidth - 20, 20);
        radio->SetText(caption);
        y += 20;
        label = new platform::TLabel(this);
        label->SetParent(this);
        label->SetFont(bold);
        label->SetBounds(30, y, kClientWidth - 40, 16 * lines);
        SetControlTextIn(*label, forms, codePage);
        // With three lines the first row takes 20 + 48 + 6, which brings y from 72 to 146; the
        // other two end at 204 and 246, inside the client height of 280.
        y += 16 * lines + 6;
        // The label stands for its button.
        label->OnClick = [radio](platform::TComponent*) {
            radio->SetChecked(true);
            radio->SetFocus();
        };
        label->OnDblClick = [this, radio](platform::TComponent*) {
            radio->SetChecked(true);
            DlgButtonClick(radio);
        };
        return radio;
    };
    RadBtn1 = row("This word can be written entirely in &lower case, and three capitalization patterns are possible "
                  "for this word:",
                  LowerForm + "\n" + TitleForm + "\n" + UpperForm, 3, L1);
    RadBtn1->OnDblClick = [this](platform::TComponent*) { DlgButtonClick(RadBtn1); };
    RadBtn2 = row("The &first letter of this word is always in upper case, and only two capitalization patterns are "
                  "possible for this word:",
                  TitleForm + "\n" + UpperForm, 2, L2);
    RadBtn3 = row("This word is always written entirely in &upper case:", UpperForm, 1, L3);
    (ClassifyWord(word, tables).AllCaps() ? RadBtn3 : RadBtn2)->SetChecked(true);
    const platform::TScreenRect area = platform::PrimaryWorkArea();
    // The lower bound of 0 keeps the left edge visible when the dialog is wider than the work
    // area.
    SetLeft(area.Left + std::max(0, (area.Right - area.Left - Width()) / 2));
    SetTop(area.Top + std::max(0, (area.Bottom - area.Top - Height()) / 2));
}

// The result refers to a field of the form and is good only while the form lives.
const std::string& TAdjustWordCaseFrm::ChosenForm() const {
    return RadBtn1->Checked() ? LowerForm : RadBtn2->Checked() ? TitleForm : UpperForm;
}

bool AdjustWordCase(std::string& word, int32_t language) {
    const TLangTables& tables = LangTables(language);
    const TWordCase wordCase = ClassifyWord(word, tables);
    if (word.size() <= 1 || wordCase.AllLower() || wordCase.Mixed)
        return true;
    TAdjustWordCaseFrm form(word, language);
    if (RunSmallDialog(form) != kResultOK)
        return false;
    // Copied here, before the form and its three strings go out of scope.
    word = form.ChosenForm();
    return true;
}
