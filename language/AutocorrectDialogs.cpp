#include "language/AutocorrectDialogs.h"

#include "foundation/base/Constants.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/dialogs/StrListEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/AutocorrectData.h"
#include "language/AutocorrectManager.h"
#include "language/Collation.h"
#include "language/SpellcheckManager.h"
#include "platform/Controls.h"

#include <algorithm>
#include <memory>

namespace {

template <class Control>
Control* Place(platform::TForm* form, int x, int y, int w, int h, const std::string& caption = std::string()) {
    auto* c = new Control(form);
    c->SetParent(form);
    c->SetBounds(x, y, w, h);
    if (!caption.empty())
        c->SetText(caption);
    return c;
}

std::u16string ShownValue(const std::u16string& value) { return ReplaceAllW(value, u"^s^", u"\u00B0"); }

// The characters of a table whose entry is 0, among the separators, as the
// rules dialog shows them.
std::string FreeSigns(const std::array<uint8_t, 256>& table) {
    std::string text;
    for (int c = 0; c < 256; ++c) {
        if (table[c] || !IsAutocorrectSeparator(static_cast<uint8_t>(c)))
            continue;
        const uint8_t shown = c == 14 ? 151 : c == 15 ? 150 : static_cast<uint8_t>(c);
        if (shown <= 32)
            continue;
        if (!text.empty())
            text += ' ';
        text += WideToUtf8(AnsiToWide(std::string(1, static_cast<char>(shown)), 1252));
    }
    return text;
}

} // namespace

// --- Options dialog ------------------------------------------------------------------------------

TAutocorrectOptionsForm::TAutocorrectOptionsForm(int32_t languageId)
    : TStdDlgForm(nullptr, 560, 470), Data(AutocorrectManager().LangOptions(languageId)) {
    SetHelpContext(20150);
    SetCaption("AutoCorrect Options: " + LocaleLanguageName(languageId | 0x400));
    int y = 8;
    auto box = [&](const char* caption) {
        auto* c = Place<platform::TCheckBox>(this, 10, y, 300, 20, caption);
        c->OnClick = [this](platform::TComponent*) { ControlChange(); };
        y += 22;
        return c;
    };
    AsYouTypeChkBx = box("Autocorrect as you &type");
    InitCapsChkBx = box("Correct TWo INitial CApita&ls");
    CapSentChkBx = box("Capitalize first letter of &sentences");
    CapsLockChkBx = box("Correct accidental use of &cAPS LOCK key");
    RmvSpacesChkBx = box("Smart space &management");
    RplcQuotesChkBx = box("Replace \"quotes\" with");
    const int quotesY = y;
    auto radio = [&](int x, const char* caption) {
        auto* r = Place<platform::TRadioButton>(this, x, quotesY, 60, 20, caption);
        r->OnClick = [this](platform::TComponent*) { ControlChange(); };
        return r;
    };
    SmartQuotesRadBtn = radio(30, "\xE2\x80\x9C \xE2\x80\x9D");
    FrQuotesRadBtn = radio(95, "\xC2\xAB \xC2\xBB");
    GerQuotesRadBtn = radio(160, "\xE2\x80\x9E \xE2\x80\x9C");
    GerGuillQuotesRadBtn = radio(225, "\xC2\xBB \xC2\xAB");
    y += 22;
    FmtUrlChkBx = box("Format Internet addresses with &hyperlinks");
    OrdinalChkBx = box("Format ordinals (&1st, 2nd, etc) with superscript");
    FractChkBx = box("Format fractions (1/2) with s&uperscript and subscript (\xC2\xBD)");
    NumberingChkBx = box("Replace manual &bulleting or numbering with automatic");
    RplcChkBx = box("R&eplace text");
    auto button = [&](int x, int by, int w, const char* caption, void (TAutocorrectOptionsForm::*handler)()) {
        auto* b = Place<platform::TButton>(this, x, by, w, 24, caption);
        b->OnClick = [this, handler](platform::TComponent*) { (this->*handler)(); };
        return b;
    };
    CapSentExceptBtn = button(330, 52, 200, "Except&ions...", &TAutocorrectOptionsForm::CapSentExceptBtnClick);
    RulesBtn = button(330, 96, 200, "Rules...", &TAutocorrectOptionsForm::RulesBtnClick);
    OrdinalBtn = button(330, 184, 200, "Ordi&nals...", &TAutocorrectOptionsForm::OrdinalBtnClick);
    FileExtBtn = button(330, 162, 200, "Supp&orted File Extensions...", &TAutocorrectOptionsForm::FileExtBtnClick);
    OtherExBtn = button(330, 8, 200, "Other E&xceptions...", &TAutocorrectOptionsForm::OtherExBtnClick);
    MoreOptBtn = button(330, 228, 200, "More Options...", &TAutocorrectOptionsForm::MoreOptBtnClick);

    Place<platform::TLabel>(this, 10, y, 120, 16, "&Replace:");
    Place<platform::TLabel>(this, 150, y, 120, 16, "&With:");
    y += 18;
    RplcEdt = Place<platform::TEdit>(this, 10, y, 130, 22);
    WithEdt = Place<platform::TEdit>(this, 150, y, 250, 22);
    RplcEdt->OnChange = [this](platform::TComponent*) { ControlChange(); };
    WithEdt->OnChange = [this](platform::TComponent*) { ControlChange(); };
    y += 28;
    RplcLstBx = Place<platform::TListBox>(this, 10, y, 390, 120);
    RplcLstBx->OnClick = [this](platform::TComponent*) { RplcLstBxClick(); };
    AddBtn = button(410, y, 120, "&Add", &TAutocorrectOptionsForm::AddBtnClick);
    RplcBtn = button(410, y + 30, 120, "Re&place", &TAutocorrectOptionsForm::RplcBtnClick);
    DelBtn = button(410, y + 60, 120, "&Delete", &TAutocorrectOptionsForm::DelBtnClick);
    RestoreBtn = button(410, y + 96, 120, "Restore De&fault...", &TAutocorrectOptionsForm::RestoreBtnClick);
    y += 126;
    SplchkChkBx = box("Spellchec&ker's \"Change All\" automatically adds associated words to this list");
    SplchkChkBx->SetWidth(520);

    OrdinalBtn->SetVisible(Data.OrdinalsEditable);
    MoreOptBtn->SetVisible(Data.FlagsEntry >= 0);
    FillList();
    UpdateControls();
    RplcLstBx->SetItemIndex(-1);
}

std::string TAutocorrectOptionsForm::ReplaceKey() const {
    std::string key;
    WideToAnsi(Utf8ToWide(RplcEdt->Text()).substr(0, 32), AutocorrectTables(Data).CodePage(), key);
    return key;
}

std::u16string TAutocorrectOptionsForm::WithText() const { return Utf8ToWide(WithEdt->Text()); }

void TAutocorrectOptionsForm::FillList() {
    RplcLstBx->ClearItems();
    const uint32_t cp = AutocorrectTables(Data).CodePage();
    for (int32_t i = 0; i < static_cast<int32_t>(Data.RplcTxt.size()); ++i) {
        const TReplaceText_Pair pair = GetPair(Data, i);
        RplcLstBx->AddItem(AnsiToWide(pair.Key, cp) + u"\t" + ShownValue(pair.Wide));
    }
}

void TAutocorrectOptionsForm::UpdateControls() {
    const bool events = m_events;
    m_events = false;
    const TOptions& o = Options();
    AsYouTypeChkBx->SetChecked(o.AsYouType);
    InitCapsChkBx->SetChecked(o.IniCaps);
    CapSentChkBx->SetChecked(o.CapSent);
    CapSentExceptBtn->SetEnabled(o.CapSent);
    CapsLockChkBx->SetChecked(o.CapsLock);
    RmvSpacesChkBx->SetChecked(o.RmvSpcs);
    RulesBtn->SetEnabled(o.RmvSpcs);
    RplcQuotesChkBx->SetChecked(Data.AllowQuotes);
    platform::TRadioButton* styles[] = {SmartQuotesRadBtn, FrQuotesRadBtn, GerQuotesRadBtn, GerGuillQuotesRadBtn};
    for (int i = 0; i < 4; ++i) {
        styles[i]->SetEnabled(Data.AllowQuotes);
        styles[i]->SetChecked(Data.Quotes == i);
    }
    FmtUrlChkBx->SetChecked(o.FmtURL);
    OrdinalChkBx->SetChecked(o.SuperscriptOrdinals);
    OrdinalChkBx->SetEnabled(!Data.Ordinals.empty());
    FractChkBx->SetChecked(o.ScriptFract);
    NumberingChkBx->SetChecked(o.AutoLists);
    RplcChkBx->SetChecked(o.ReplTxt);
    SplchkChkBx->SetChecked(o.SplChkrAdds);
    const std::string key = ReplaceKey();
    const int32_t found = key.empty() ? -1 : FindReplacement(Data, key);
    AddBtn->SetEnabled(!key.empty() && found < 0);
    RplcBtn->SetEnabled(found >= 0 && Data.RplcTxt[static_cast<size_t>(found)] != MakeReplaceEntry(key, WithText()));
    DelBtn->SetEnabled(RplcLstBx->ItemIndex() >= 0);
    if (found >= 0)
        RplcLstBx->SetTopIndex(found);
    m_events = events;
}

void TAutocorrectOptionsForm::ControlChange() {
    if (!m_events)
        return;
    TOptions& o = Options();
    o.AsYouType = AsYouTypeChkBx->Checked();
    o.IniCaps = InitCapsChkBx->Checked();
    o.CapSent = CapSentChkBx->Checked();
    o.CapsLock = CapsLockChkBx->Checked();
    o.RmvSpcs = RmvSpacesChkBx->Checked();
    Data.AllowQuotes = RplcQuotesChkBx->Checked();
    platform::TRadioButton* styles[] = {SmartQuotesRadBtn, FrQuotesRadBtn, GerQuotesRadBtn, GerGuillQuotesRadBtn};
    for (int i = 0; i < 4; ++i)
        if (styles[i]->Checked())
            Data.Quotes = static_cast<uint8_t>(i);
    o.FmtURL = FmtUrlChkBx->Checked();
    o.SuperscriptOrdinals = OrdinalChkBx->Checked();
    o.ScriptFract = FractChkBx->Checked();
    o.AutoLists = NumberingChkBx->Checked();
    o.ReplTxt = RplcChkBx->Checked();
    o.SplChkrAdds = SplchkChkBx->Checked();
    UpdateControls();
}

void TAutocorrectOptionsForm::RplcLstBxClick() {
    if (!m_events)
        return;
    m_events = false;
    const int index = RplcLstBx->ItemIndex();
    if (index < 0) {
        RplcEdt->SetText("");
        WithEdt->SetText("");
    } else {
        const TReplaceText_Pair pair = GetPair(Data, index);
        RplcEdt->SetText(WideToUtf8(AnsiToWide(pair.Key, AutocorrectTables(Data).CodePage())));
        WithEdt->SetText(WideToUtf8(pair.Wide));
        RplcEdt->SelectAll();
    }
    m_events = true;
    UpdateControls();
}

void TAutocorrectOptionsForm::AddBtnClick() {
    const std::string key = ReplaceKey();
    if (key.empty() || FindReplacement(Data, key) >= 0)
        return;
    SetReplacementWide(Data, key, WithText());
    FillList();
    RplcLstBx->SetItemIndex(FindReplacement(Data, key));
    RplcLstBxClick();
}

void TAutocorrectOptionsForm::RplcBtnClick() {
    const std::string key = ReplaceKey();
    if (FindReplacement(Data, key) < 0)
        return;
    SetReplacementWide(Data, key, WithText());
    FillList();
    RplcLstBx->SetItemIndex(FindReplacement(Data, key));
    UpdateControls();
}

void TAutocorrectOptionsForm::DelBtnClick() {
    const int index = RplcLstBx->ItemIndex();
    if (index < 0 || index >= static_cast<int>(Data.RplcTxt.size()))
        return;
    Data.RplcTxt.erase(Data.RplcTxt.begin() + index);
    RebuildIndex(Data);
    FillList();
    RplcLstBx->SetItemIndex(std::min(index, RplcLstBx->ItemCount() - 1));
    UpdateControls();
}

void TAutocorrectOptionsForm::RestoreBtnClick() {
    if (ShowMessageBox("Do you want to restore the default \"Replace With\" pairs?", kMsgConfirm, kButtonsYesNo) !=
        kResultYes)
        return;
    RestoreDefaultReplacements(Data);
    FillList();
    RplcLstBx->SetItemIndex(-1);
    UpdateControls();
}

void TAutocorrectOptionsForm::CapSentExceptBtnClick() {
    auto valid = [](const std::string& e) {
        if (e.size() < 2 || (e.back() != '.' && e.back() != '!' && e.back() != '?'))
            return false;
        for (size_t i = 0; i + 1 < e.size(); ++i) {
            const uint8_t c = static_cast<uint8_t>(e[i]);
            if (IsAutocorrectSeparator(c) && c != '-' && c != '.')
                return false;
        }
        return true;
    };
    if (EditStringList(Data.CapSentEx, nullptr, "AutoCorrect Exceptions", valid, false, 0, "Do&n't capitalize after:"))
        SortExceptionList(Data, Data.CapSentEx);
}

void TAutocorrectOptionsForm::OtherExBtnClick() {
    if (EditStringList(Data.OtherEx, nullptr, "AutoCorrect Exceptions", nullptr, false, 0, "Do&n't correct:"))
        SortExceptionList(Data, Data.OtherEx);
}

void TAutocorrectOptionsForm::OrdinalBtnClick() {
    if (EditStringList(Data.Ordinals, nullptr, "AutoCorrect Ordinals", nullptr, false, 20200,
                       "&Superscript ordinals terminated with:")) {
        Data.OrdinalsSorted = false;
        UpdateControls();
    }
}

void TAutocorrectOptionsForm::FileExtBtnClick() {
    auto valid = [](const std::string& e) { return !e.empty() && e[0] != '.'; };
    std::vector<std::string>& exts = Options().FileExts;
    if (EditStringList(exts, nullptr, "Supported File Extensions", valid, false, 0, "File e&xtensions:"))
        std::sort(exts.begin(), exts.end(), [](const std::string& a, const std::string& b) {
            return CompareAsciiNoCase(a, b) < 0;
        });
}

void TAutocorrectOptionsForm::RulesBtnClick() { EditSpacingRules(Data); }

void TAutocorrectOptionsForm::MoreOptBtnClick() {
    if (Data.FlagsEntry >= 0)
        EditLangSpecificFlags("AutoCorrect - Additional Options", Data.FlagsEntry, Data.Flags);
}

void TAutocorrectOptionsForm::DlgButtonClick(platform::TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    // A pair typed but not added is asked about.
    if (ModalResult() == kResultOK && AddBtn->Enabled() &&
        ShowOptionalMessage("Are you sure that you want close this dialog without adding \"" + RplcEdt->Text() +
                                "\" to the list?",
                            kMsgConfirm, 42) == kResultNo)
        SetModalResult(0);
}

void ShowAutocorrectOptions(int32_t languageId, const std::string* text) {
    TAutocorrectOptionsForm form(languageId);
    TAutocorrectLangOptions copy = form.Data;
    const TOptions switches = Options();
    if (text) {
        form.RplcEdt->SetText(*text);
        form.WithEdt->SetFocus();
    }
    if (RunSmallDialog(form) == kResultOK) {
        if (SpellcheckManagerExists())
            GetSpellcheckManager().ReloadAll();
        return;
    }
    AssignAutocorrectLangOptions(form.Data, copy);
    TOptions& o = Options();
    o.AsYouType = switches.AsYouType;
    o.IniCaps = switches.IniCaps;
    o.CapSent = switches.CapSent;
    o.CapsLock = switches.CapsLock;
    o.RmvSpcs = switches.RmvSpcs;
    o.ReplTxt = switches.ReplTxt;
    o.SuperscriptOrdinals = switches.SuperscriptOrdinals;
    o.ScriptFract = switches.ScriptFract;
    o.FmtURL = switches.FmtURL;
    o.FileExts = switches.FileExts;
    o.AutoLists = switches.AutoLists;
    o.SplChkrAdds = switches.SplChkrAdds;
}

// --- Spacing rules -------------------------------------------------------------------------

TAutocorrectRulesForm::TAutocorrectRulesForm(TAutocorrectLangOptions& data)
    : TStdDlgForm(nullptr, 400, 170), m_data(data) {
    SetHelpContext(20175);
    SetCaption("Smart Space Management");
    Place<platform::TLabel>(this, 10, 8, 380, 16, "Space &BEFORE the following punctuation signs:");
    RightAdjEdt = Place<platform::TEdit>(this, 10, 26, 380, 22);
    Place<platform::TLabel>(this, 10, 56, 380, 16, "Space &AFTER the following punctuation signs:");
    LeftAdjEdt = Place<platform::TEdit>(this, 10, 74, 380, 22);
    TwoSpacesChkBx = Place<platform::TCheckBox>(this, 10, 104, 380, 20, "Allow double &space between sentences");
    NonbrSpcsChkBx = Place<platform::TCheckBox>(this, 10, 126, 380, 20, "Use &nonbreaking spaces when required");
    RightAdjEdt->SetText(FreeSigns(data.SepR));
    LeftAdjEdt->SetText(FreeSigns(data.SepL));
    TwoSpacesChkBx->SetChecked(data.TwoSentSpcs);
    NonbrSpcsChkBx->SetChecked(data.NonbrSpcs);
}

void TAutocorrectRulesForm::Apply() {
    std::string before, after;
    WideToAnsi(Utf8ToWide(RightAdjEdt->Text()), 1252, before);
    WideToAnsi(Utf8ToWide(LeftAdjEdt->Text()), 1252, after);
    for (int c = 33; c < 256; ++c) {
        // The dashes are kept as 15 and 14.
        const int p = c == 150 ? 15 : c == 151 ? 14 : c;
        const bool separator = IsAutocorrectSeparator(static_cast<uint8_t>(p));
        const char ch = static_cast<char>(c);
        m_data.SepR[static_cast<size_t>(p)] = separator && before.find(ch) == std::string::npos ? 1 : 0;
        m_data.SepL[static_cast<size_t>(p)] = separator && after.find(ch) == std::string::npos ? 1 : 0;
    }
    m_data.TwoSentSpcs = TwoSpacesChkBx->Checked();
    m_data.NonbrSpcs = NonbrSpcsChkBx->Checked();
}

bool EditSpacingRules(TAutocorrectLangOptions& data) {
    TAutocorrectRulesForm form(data);
    if (RunSmallDialog(form) != kResultOK)
        return false;
    form.Apply();
    return true;
}

// --- Language-specific flags ---------------------------------------------------------------

TLangSpecificFlagsForm::TLangSpecificFlagsForm(const std::string& caption, int32_t entry, uint32_t flags)
    : TStdDlgForm(nullptr, 420, 90) {
    SetCaption(caption);
    const TLangSpecificFlags& e = kAutocorrectLangFlags[static_cast<size_t>(entry)];
    for (int i = 0; i < e.FlagCount; ++i) {
        auto* box = Place<platform::TCheckBox>(this, 10, 8 + 24 * i, 400, 20, e.Captions[i]);
        box->SetChecked((flags & (1u << i)) != 0);
        Items.push_back(box);
    }
}

bool EditLangSpecificFlags(const std::string& caption, int32_t entry, uint32_t& flags) {
    if (entry < 0 || entry >= static_cast<int32_t>(kAutocorrectLangFlags.size()))
        return false;
    TLangSpecificFlagsForm form(caption, entry, flags);
    if (RunSmallDialog(form) != kResultOK)
        return false;
    for (size_t i = 0; i < form.Items.size(); ++i)
        flags = form.Items[i]->Checked() ? flags | (1u << i) : flags & ~(1u << i);
    return true;
}
