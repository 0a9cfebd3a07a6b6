/*
 * Builds and runs three modal dialogs over the AutoCorrect data of one language: the main options,
 * the spacing rules, and the language's extra flags. The main dialog works live: a change goes at
 * once from the controls into Data or the global Options(), and UpdateControls then brings the
 * controls back in line with them. ShowAutocorrectOptions therefore takes copies before the dialog
 * runs and puts them back when it ends without OK. The two smaller dialogs keep their edits in
 * their own controls and write them out after their OK; when opened from the main dialog they
 * write into its Data, so its Cancel undoes them too.
 */
#include "language/AutocorrectDialogs.h"

#include "foundation/base/Constants.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/dialogs/StrListEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CodePages.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/ControlText.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/AutocorrectData.h"
#include "language/AutocorrectManager.h"
#include "language/Collation.h"
#include "language/LanguageDialogServices.h"
#include "language/SpellcheckManager.h"
#include "platform/Controls.h"
#include "platform/DeviceContext.h"
#include "platform/FontEngine.h"
#include "platform/Menus.h"
#include "platform/Toolbar.h"

#include <algorithm>
#include <memory>

namespace {

// The code page of the rules dialog's punctuation.
constexpr uint32_t kSignsCodePage = 1252;
constexpr int32_t kCharMapCommand = 3580;

// Captions are source literals or exact (16-bit) text.
template <class Control>
Control* Place(platform::TForm* form, int x, int y, int w, int h, std::u16string_view caption = {}) {
    auto* c = new Control(form);
    c->SetParent(form);
    c->SetBounds(x, y, w, h);
    // Without a caption the control's text is not touched, which suits edits, lists and the glyph
    // button.
    if (!caption.empty())
        c->SetWideText(std::u16string(caption));
    return c;
}

// Narrow captions are taken as UTF-8 and passed on as 16-bit text, so both kinds of literal end in
// the same placement code.
template <class Control>
Control* Place(platform::TForm* form, int x, int y, int w, int h, const char* caption) {
    return Place<Control>(form, x, y, w, h, Utf8ToWide(caption));
}

std::u16string ShownValue(const std::u16string& value) { return ReplaceAllW(value, u"^s^", u"\u00B0"); }

// "Arial Unicode MS" covers most languages; without it, "Arial".
std::string WideTextFace() { return FontManager().FindFamily("Arial Unicode MS") >= 0 ? "Arial Unicode MS" : "Arial"; }

platform::TSpeedButton* CharMapButton(platform::TForm* form, int x, int y) {
    auto* b = Place<platform::TSpeedButton>(form, x, y, 24, 22);
    // A null glyph is an accepted answer from the services; the button then shows dots instead of
    // a picture.
    if (const platform::TImage glyph = LanguageDialogServices().ButtonGlyph(kCharMapCommand); !glyph.IsNull())
        b->SetGlyph(glyph);
    else
        b->SetCaption("...");
    b->SetHint("Character map");
    return b;
}

// The characters of a table whose entry is 0, among the separators, as the
// rules dialog shows them, in its code page.
std::string FreeSigns(const std::array<uint8_t, 256>& table) {
    std::string text;
    for (int c = 0; c < 256; ++c) {
        // An entry of 0 means that the sign may have a space on that side; Apply writes the same
        // tables back with the same meaning.
        if (table[c] || !IsAutocorrectSeparator(static_cast<uint8_t>(c)))
            continue;
        // The tables keep the two dashes at 14 and 15, while code page 1252 has them at 151 (em
        // dash) and 150 (en dash). The swap has to come before the next test, which would
        // otherwise drop them as control codes.
        const uint8_t shown = c == 14 ? 151 : c == 15 ? 150 : static_cast<uint8_t>(c);
        if (shown <= 32)
            continue;
        // Signs are parted by one space for reading. Apply starts at code 33, so these spaces are
        // never taken for signs.
        if (!text.empty())
            text += ' ';
        text += static_cast<char>(shown);
    }
    return text;
}

} // namespace

TLanguageDialogServices& LanguageDialogServices() {
    // One instance for the whole program, made on the first call. It is returned by reference, so
    // what a caller sets in it is seen by the later calls.
    static TLanguageDialogServices services;
    return services;
}

// --- Options dialog ------------------------------------------------------------------------------

TAutocorrectOptionsForm::TAutocorrectOptionsForm(int32_t languageId)
    : TStdDlgForm(nullptr, 560, 470), Data(AutocorrectManager().LangOptions(languageId)) {
    SetHelpContext(20150);
    // Setting 0x400 turns a bare language number into a full locale id, so 9 becomes 0x409; an id
    // that already has the bit stays as it is.
    SetCaption("AutoCorrect Options: " + LocaleLanguageName(languageId | 0x400));
    int y = 8;
    // Each call takes the next row, 22 pixels down, so the order of the calls below is the order
    // on screen. Every box reports to the same handler, which reads all of them.
    auto box = [&](auto caption) {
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
    // Kept before y moves on, so that the four quote styles share one row, at 140.
    const int quotesY = y;
    auto radio = [&](int x, std::u16string_view caption) {
        auto* r = Place<platform::TRadioButton>(this, x, quotesY, 60, 20, caption);
        r->OnClick = [this](platform::TComponent*) { ControlChange(); };
        return r;
    };
    // The four styles stand in the order of the values 0 to 3 of Data.Quotes; the arrays in
    // UpdateControls and ControlChange repeat this order.
    SmartQuotesRadBtn = radio(30, u"\u201C \u201D");
    FrQuotesRadBtn = radio(95, u"\u00AB \u00BB");
    GerQuotesRadBtn = radio(160, u"\u201E \u201C");
    GerGuillQuotesRadBtn = radio(225, u"\u00BB \u00AB");
    y += 22;
    FmtUrlChkBx = box("Format Internet addresses with &hyperlinks");
    OrdinalChkBx = box("Format ordinals (&1st, 2nd, etc) with superscript");
    FractChkBx = box(u"Format fractions (1/2) with s&uperscript and subscript (\u00BD)");
    NumberingChkBx = box("Replace manual &bulleting or numbering with automatic");
    RplcChkBx = box("R&eplace text");
    // Unlike the check boxes, buttons get their place from the caller and leave y alone.
    auto button = [&](int x, int by, int w, const char* caption, void (TAutocorrectOptionsForm::*handler)()) {
        auto* b = Place<platform::TButton>(this, x, by, w, 24, caption);
        b->OnClick = [this, handler](platform::TComponent*) { (this->*handler)(); };
        return b;
    };
    // The fixed heights match the check box rows, which start at 8 and step by 22: the third box,
    // at 8 + 2 * 22 = 52, has its exceptions button beside it. A row added or removed above means
    // changing these numbers as well.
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
    WithEdt = Place<platform::TEdit>(this, 150, y, 222, 22);
    CharMapSpdBtn = CharMapButton(this, 376, y);
    CharMapSpdBtn->OnClick = [this](platform::TComponent*) { CharMapSpdBtnClick(); };
    // Typing in either edit can change whether the pair is new, changed or already stored, so both
    // go through ControlChange to refresh the Add and Replace buttons.
    RplcEdt->OnChange = [this](platform::TComponent*) { ControlChange(); };
    WithEdt->OnChange = [this](platform::TComponent*) { ControlChange(); };
    y += 28;
    RplcLstBx = Place<platform::TListBox>(this, 10, y, 390, 120);
    RplcLstBx->OnClick = [this](platform::TComponent*) { RplcLstBxClick(); };
    RplcLstBx->OnDrawItem = [this](platform::TListBox&, platform::TImage& cell, int index, bool selected) {
        RplcLstBxDrawItem(cell, index, selected);
    };
    // The pairs in the language's own script.
    platform::TFontSpec font = RplcEdt->Font();
    font.Name = WideTextFace();
    // The charset follows the language, and the edits and the list share the font, so a pair looks
    // the same while typed and when listed.
    font.Charset = LocaleCharset(languageId, TCharsetFallback::System);
    for (platform::TControl* c : std::initializer_list<platform::TControl*>{RplcEdt, WithEdt, RplcLstBx})
        c->SetFont(font);
    AddBtn = button(410, y, 120, "&Add", &TAutocorrectOptionsForm::AddBtnClick);
    RplcBtn = button(410, y + 30, 120, "Re&place", &TAutocorrectOptionsForm::RplcBtnClick);
    DelBtn = button(410, y + 60, 120, "&Delete", &TAutocorrectOptionsForm::DelBtnClick);
    RestoreBtn = button(410, y + 96, 120, "Restore De&fault...", &TAutocorrectOptionsForm::RestoreBtnClick);
    y += 126;
    SplchkChkBx = box("Spellchec&ker's \"Change All\" automatically adds associated words to this list");
    // Clear of the OK and Cancel row beside it.
    SplchkChkBx->SetWidth(385);

    // Buttons that mean nothing for this language are hidden, not greyed; a negative FlagsEntry
    // says that it has no extra flags.
    OrdinalBtn->SetVisible(Data.OrdinalsEditable);
    MoreOptBtn->SetVisible(Data.FlagsEntry >= 0);
    // The list has to be filled first, because UpdateControls may scroll it to an entry.
    FillList();
    UpdateControls();
    RplcLstBx->SetItemIndex(-1);
}

// Keys are 8-bit text in the code page of the language, so every conversion of a key in this
// dialog has to use this page.
uint32_t TAutocorrectOptionsForm::CodePage() const { return AutocorrectTables(Data).CodePage(); }

// The handlers take the typed key from here and not from the edit, so that look-up, comparison and
// storing all see the same shortened text.
std::string TAutocorrectOptionsForm::ReplaceKey() const {
    std::string key = ControlTextIn(*RplcEdt, CodePage());
    // At most 32 characters, whole characters of a two-byte page.
    const std::u16string wide = AnsiToWide(key, CodePage());
    // The cut is made on the 16-bit text, since cutting bytes could split a two-byte character. A
    // key of 32 two-byte characters thus keeps all its 64 bytes.
    if (wide.size() > 32)
        WideToAnsi(wide.substr(0, 32), CodePage(), key);
    return key;
}

// The value stays 16-bit all the way, so it may hold characters that the language's code page
// lacks.
std::u16string TAutocorrectOptionsForm::WithText() const { return WithEdt->WideText(); }

// Row i of the list box is entry i of Data.RplcTxt; drawing, selecting and deleting rely on that.
// Each change of the entries must be followed by a refill, after which the caller sets the
// selection again.
void TAutocorrectOptionsForm::FillList() {
    RplcLstBx->ClearItems();
    for (int32_t i = 0; i < static_cast<int32_t>(Data.RplcTxt.size()); ++i)
        RplcLstBx->AddItem(AnsiToWide(GetPair(Data, i).Key, CodePage()));
}

void TAutocorrectOptionsForm::RplcLstBxDrawItem(platform::TImage& cell, int index, bool selected) {
    // The row count and the entries can differ for a moment: DelBtnClick erases an entry before it
    // refills the list.
    if (index < 0 || index >= static_cast<int>(Data.RplcTxt.size()))
        return;
    const TReplaceText_Pair pair = GetPair(Data, index);
    auto dc = platform::CreateMemoryDC(&cell);
    const platform::TFontSpec spec = RplcLstBx->Font();
    platform::TFontRequest request;
    request.FaceName = spec.Name;
    request.Height = spec.Height;
    request.Charset = spec.Charset;
    const platform::TFontRef font = platform::MakeFont(request);
    dc->SelectFont(font);
    dc->SetBkMode(platform::TBkMode::Transparent);
    const platform::TMenuColors colors = platform::MenuColors();
    dc->SetTextColor(selected ? colors.HighlightText : colors.WindowText);
    const int y = (cell.Height() - font->Metrics().Height) / 2;
    dc->ExtTextOut(2, y, AnsiToWide(pair.Key, CodePage()));
    const std::u16string value = ShownValue(pair.Wide);
    // The value is split at the first "^^": for "x^^2", "x" is drawn normally and "2" raised, and
    // the mark itself is not shown. Without a mark, find gives npos and substr takes the whole
    // value.
    const size_t super = value.find(kValueSuperscript);
    const int x = cell.Width() / 2;
    dc->ExtTextOut(x, y, value.substr(0, super));
    if (super == std::u16string::npos)
        return;
    // The superscript part: one point smaller, two pixels higher, right after the rest.
    platform::TFontRequest small = request;
    // The sign of the height has a meaning for fonts, so each branch keeps it and stops before 0:
    // -13 becomes -12, 16 becomes 15, and -1 stays -1.
    small.Height = request.Height < 0 ? std::min(-1, request.Height + 96 / 72) : std::max(1, request.Height - 96 / 72);
    const platform::TFontRef smallFont = platform::MakeFont(small);
    dc->SelectFont(smallFont);
    // Both parts are lined up by baseline and not by their tops. With y = 2 and ascents of 12 and
    // 11, the baseline is 14 and the small text starts at 14 - 11 - 2 = 1.
    const int baseline = y + font->Metrics().Ascent;
    dc->ExtTextOut(x + font->TextWidth(value.substr(0, super)), baseline - smallFont->Metrics().Ascent - 2,
                   value.substr(super + kValueSuperscript.size()));
}

void TAutocorrectOptionsForm::CharMapSpdBtnClick() {
    std::string face = WideTextFace();
    const int32_t code = LanguageDialogServices().ChooseSymbol(face, 0, nullptr);
    // No character was chosen, so the edit keeps its text and selection.
    if (code <= 0)
        return;
    // The character goes in at the caret or over the selected text; the rest of the value is kept.
    WithEdt->ReplaceSelection(std::u16string(1, static_cast<char16_t>(code)));
    WithEdt->SetFocus();
}

// Shows the current data and sets what is enabled. Events are off meanwhile, because a control set
// here could call ControlChange, which would read boxes not yet updated and store their old state.
// The earlier value of m_events is put back, not simply true, so a caller that had events off
// keeps them off.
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
    // With no ordinal endings there is nothing to superscript. The box is only greyed and still
    // shows the stored setting.
    OrdinalChkBx->SetEnabled(!Data.Ordinals.empty());
    FractChkBx->SetChecked(o.ScriptFract);
    NumberingChkBx->SetChecked(o.AutoLists);
    RplcChkBx->SetChecked(o.ReplTxt);
    SplchkChkBx->SetChecked(o.SplChkrAdds);
    const std::string key = ReplaceKey();
    // An empty key counts as not found, and the tests below then disable both Add and Replace.
    const int32_t found = key.empty() ? -1 : FindReplacement(Data, key);
    AddBtn->SetEnabled(!key.empty() && found < 0);
    // Whole stored entries are compared, key and coded value together, so Replace is offered only
    // when the typed value differs from the stored one.
    RplcBtn->SetEnabled(found >= 0 && Data.RplcTxt[static_cast<size_t>(found)] != MakeReplaceEntry(key, WithText()));
    DelBtn->SetEnabled(RplcLstBx->ItemIndex() >= 0);
    // Scrolls to the pair whose key is being typed but does not select it, so Delete still refers
    // to the row the user picked.
    if (found >= 0)
        RplcLstBx->SetTopIndex(found);
    m_events = events;
}

// Handles every box, radio button and edit alike by reading all the switches again. A new check
// box needs a line here, one in UpdateControls and one in the restoring part of
// ShowAutocorrectOptions.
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
    // Data.Quotes is written only for a checked button; if none is checked, the old style stays.
    for (int i = 0; i < 4; ++i)
        if (styles[i]->Checked())
            Data.Quotes = static_cast<uint8_t>(i);
    o.FmtURL = FmtUrlChkBx->Checked();
    o.SuperscriptOrdinals = OrdinalChkBx->Checked();
    o.ScriptFract = FractChkBx->Checked();
    o.AutoLists = NumberingChkBx->Checked();
    o.ReplTxt = RplcChkBx->Checked();
    o.SplChkrAdds = SplchkChkBx->Checked();
    // Needed because some controls depend on others: switching the quotes off, for example, greys
    // the four styles.
    UpdateControls();
}

void TAutocorrectOptionsForm::RplcLstBxClick() {
    if (!m_events)
        return;
    // Filling the first edit would otherwise run ControlChange while the second still holds the
    // value of the previous pair.
    m_events = false;
    const int index = RplcLstBx->ItemIndex();
    if (index < 0) {
        RplcEdt->SetWideText(u"");
        WithEdt->SetWideText(u"");
    } else {
        const TReplaceText_Pair pair = GetPair(Data, index);
        SetControlTextIn(*RplcEdt, pair.Key, CodePage());
        WithEdt->SetWideText(pair.Wide);
        // The key is left selected, so typing replaces it at once.
        RplcEdt->SelectAll();
    }
    // Events go on before the refresh, since UpdateControls leaves m_events as it finds it.
    m_events = true;
    UpdateControls();
}

void TAutocorrectOptionsForm::AddBtnClick() {
    const std::string key = ReplaceKey();
    // Tested again here, so that Add never overwrites the value of an existing key, whatever the
    // state of the button.
    if (key.empty() || FindReplacement(Data, key) >= 0)
        return;
    SetReplacementWide(Data, key, WithText());
    FillList();
    // The entry's position is looked up after the change, as a new pair need not stand at the end
    // of the list.
    RplcLstBx->SetItemIndex(FindReplacement(Data, key));
    // Called directly to load the stored pair into the edits; a key cut to 32 characters then
    // shows as it was stored.
    RplcLstBxClick();
}

void TAutocorrectOptionsForm::RplcBtnClick() {
    const std::string key = ReplaceKey();
    // The reverse of the test in AddBtnClick: only a key already in the list can get a new value.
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
    // Entries after the erased one have moved up by one, so the index is rebuilt before anything
    // is looked up again.
    RebuildIndex(Data);
    FillList();
    // The selection goes to the pair that moved into the gap, or to the new last one: with five
    // pairs, deleting row 4 selects min(4, 3) = 3. Deleting the only pair gives -1, no selection.
    RplcLstBx->SetItemIndex(std::min(index, RplcLstBx->ItemCount() - 1));
    UpdateControls();
}

void TAutocorrectOptionsForm::RestoreBtnClick() {
    if (ShowMessageBox("Do you want to restore the default \"Replace With\" pairs?", kMsgConfirm, kButtonsYesNo) !=
        kResultYes)
        return;
    // Replaces the user's pairs in Data at once; after this, only leaving the dialog without OK
    // brings them back.
    RestoreDefaultReplacements(Data);
    FillList();
    RplcLstBx->SetItemIndex(-1);
    UpdateControls();
}

void TAutocorrectOptionsForm::CapSentExceptBtnClick() {
    auto valid = [](const std::string& e) {
        // An exception needs at least one character and a closing sentence sign: "etc" and "." are
        // both refused.
        if (e.size() < 2 || (e.back() != '.' && e.back() != '!' && e.back() != '?'))
            return false;
        // The last character was tested above and is left out. Among the separators only '-' and
        // '.' may stand inside, so the inner dot of "e.g." is let through.
        for (size_t i = 0; i + 1 < e.size(); ++i) {
            // The cast keeps letters above 127 from becoming negative where char is signed.
            const uint8_t c = static_cast<uint8_t>(e[i]);
            if (IsAutocorrectSeparator(c) && c != '-' && c != '.')
                return false;
        }
        return true;
    };
    // The list is put back in order only after an accepted edit; a cancelled one leaves it alone.
    if (EditStringList(Data.CapSentEx, nullptr, "AutoCorrect Exceptions", valid, false, 0, "Do&n't capitalize after:",
                       CodePage()))
        SortExceptionList(Data, Data.CapSentEx);
}

void TAutocorrectOptionsForm::OtherExBtnClick() {
    if (EditStringList(Data.OtherEx, nullptr, "AutoCorrect Exceptions", nullptr, false, 0, "Do&n't correct:", CodePage()))
        SortExceptionList(Data, Data.OtherEx);
}

void TAutocorrectOptionsForm::OrdinalBtnClick() {
    if (EditStringList(Data.Ordinals, nullptr, "AutoCorrect Ordinals", nullptr, false, 20200,
                       "&Superscript ordinals terminated with:", CodePage())) {
        // The edited endings may be out of order, so the flag that vouches for their order is
        // cleared. The refresh after it greys the ordinals box if the list is now empty.
        Data.OrdinalsSorted = false;
        UpdateControls();
    }
}

void TAutocorrectOptionsForm::FileExtBtnClick() {
    // Extensions are kept without the dot: "txt" is accepted, ".txt" and an empty line are not.
    auto valid = [](const std::string& e) { return !e.empty() && e[0] != '.'; };
    // A reference into the global options, so an edit takes effect for all languages;
    // ShowAutocorrectOptions puts the old list back on Cancel.
    std::vector<std::string>& exts = Options().FileExts;
    if (EditStringList(exts, nullptr, "Supported File Extensions", valid, false, 0, "File e&xtensions:"))
        std::sort(exts.begin(), exts.end(), [](const std::string& a, const std::string& b) {
            return CompareAsciiNoCase(a, b) < 0;
        });
}

// The result is not needed: the rules are written into Data only on OK, and no control of this
// dialog shows them.
void TAutocorrectOptionsForm::RulesBtnClick() { EditSpacingRules(Data); }

void TAutocorrectOptionsForm::MoreOptBtnClick() {
    if (Data.FlagsEntry >= 0)
        EditLangSpecificFlags("AutoCorrect - Additional Options", Data.FlagsEntry, Data.Flags);
}

void TAutocorrectOptionsForm::DlgButtonClick(platform::TComponent* sender) {
    // The base class goes first, because the test below reads the modal result it leaves.
    TStdDlgForm::DlgButtonClick(sender);
    // A pair typed but not added is asked about.
    if (ModalResult() == kResultOK && AddBtn->Enabled() &&
        ShowOptionalMessage("Are you sure that you want close this dialog without adding \"" +
                                ControlTextUtf8(*RplcEdt) + "\" to the list?",
                            kMsgConfirm, 42) == kResultNo)
        SetModalResult(0);
}

void ShowAutocorrectOptions(int32_t languageId, const std::string* text) {
    TAutocorrectOptionsForm form(languageId);
    // Both copies must be taken before the dialog runs, since its handlers change the data and the
    // options directly.
    TAutocorrectLangOptions copy = form.Data;
    const TOptions switches = Options();
    // A caller can hand over the text to be replaced; it becomes the key, and the focus goes to
    // the value still to be typed.
    if (text) {
        SetControlTextIn(*form.RplcEdt, *text, form.CodePage());
        form.WithEdt->SetFocus();
    }
    if (RunSmallDialog(form) == kResultOK) {
        // After OK the settings are already in place. The spellchecker is told to reload only if
        // it is in use.
        if (SpellcheckManagerExists())
            GetSpellcheckManager().ReloadAll();
        return;
    }
    // Done through the assign function, so that the index is rebuilt along with the fields.
    AssignAutocorrectLangOptions(form.Data, copy);
    TOptions& o = Options();
    // Only the options this dialog can change are put back, one by one; assigning the whole copy
    // would also reset unrelated options.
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
    // The constructor only reads the data; nothing is written before Apply.
    SetHelpContext(20175);
    SetCaption("Smart Space Management");
    Place<platform::TLabel>(this, 10, 8, 380, 16, "Space &BEFORE the following punctuation signs:");
    RightAdjEdt = Place<platform::TEdit>(this, 10, 26, 352, 22);
    RightAdjSpdBtn = CharMapButton(this, 366, 26);
    Place<platform::TLabel>(this, 10, 56, 380, 16, "Space &AFTER the following punctuation signs:");
    LeftAdjEdt = Place<platform::TEdit>(this, 10, 74, 352, 22);
    LeftAdjSpdBtn = CharMapButton(this, 366, 74);
    RightAdjSpdBtn->OnClick = [this](platform::TComponent*) { SpdBtnClick(*RightAdjEdt); };
    LeftAdjSpdBtn->OnClick = [this](platform::TComponent*) { SpdBtnClick(*LeftAdjEdt); };
    platform::TFontSpec font = RightAdjEdt->Font();
    font.Name = "Times New Roman";
    font.Height = -13;
    font.Charset = LocaleCharset(AutocorrectTables(data).Lcid(), TCharsetFallback::System);
    RightAdjEdt->SetFont(font);
    LeftAdjEdt->SetFont(font);
    TwoSpacesChkBx = Place<platform::TCheckBox>(this, 10, 104, 380, 20, "Allow double &space between sentences");
    NonbrSpcsChkBx = Place<platform::TCheckBox>(this, 10, 126, 380, 20, "Use &nonbreaking spaces when required");
    // SepR belongs to the space before a sign and SepL to the space after it; Apply must keep this
    // pairing.
    SetControlTextIn(*RightAdjEdt, FreeSigns(data.SepR), kSignsCodePage);
    SetControlTextIn(*LeftAdjEdt, FreeSigns(data.SepL), kSignsCodePage);
    TwoSpacesChkBx->SetChecked(data.TwoSentSpcs);
    NonbrSpcsChkBx->SetChecked(data.NonbrSpcs);
}

void TAutocorrectRulesForm::SpdBtnClick(platform::TEdit& edit) {
    // Only the separators the edits can show are offered.
    std::vector<uint16_t> allowed;
    for (int c = 33; c < 256; ++c) {
        // The dashes are tested under their table codes 15 and 14 but offered as the characters
        // that 150 and 151 stand for in the dialog's code page.
        const int p = c == 150 ? 15 : c == 151 ? 14 : c;
        if (IsAutocorrectSeparator(static_cast<uint8_t>(p)))
            allowed.push_back(static_cast<uint16_t>(AnsiToWide(std::string(1, static_cast<char>(c)), kSignsCodePage)[0]));
    }
    std::string face = "Times New Roman";
    const int32_t code = LanguageDialogServices().ChooseSymbol(face, 0, &allowed);
    // 33 is the lowest code offered, so anything below it means that no sign was chosen.
    if (code < 33)
        return;
    const char16_t sign = static_cast<char16_t>(code);
    edit.SetFocus();
    std::u16string text = edit.WideText();
    size_t at = text.find(sign);
    // A sign already listed is not added twice, only selected. Otherwise ". ," and a chosen ";"
    // give ". , ;", with the new sign at position 4.
    if (at == std::u16string::npos) {
        if (!text.empty() && text.back() != u' ')
            text += u' ';
        at = text.size();
        text += sign;
        edit.SetWideText(text);
    }
    edit.SetSelection(static_cast<int>(at), 1);
}

// The reverse of FreeSigns, in the same code page. Typed characters that are not separators are
// ignored, and table entries the loop does not reach keep their values.
void TAutocorrectRulesForm::Apply() {
    const std::string before = ControlTextIn(*RightAdjEdt, kSignsCodePage);
    const std::string after = ControlTextIn(*LeftAdjEdt, kSignsCodePage);
    for (int c = 33; c < 256; ++c) {
        // The dashes are kept as 15 and 14.
        const int p = c == 150 ? 15 : c == 151 ? 14 : c;
        const bool separator = IsAutocorrectSeparator(static_cast<uint8_t>(p));
        const char ch = static_cast<char>(c);
        // A separator gets 0 when it is listed and 1 when it is not; other characters get 0. If
        // the comma (44) is a separator, taking it out of the second edit sets SepL[44] to 1.
        m_data.SepR[static_cast<size_t>(p)] = separator && before.find(ch) == std::string::npos ? 1 : 0;
        m_data.SepL[static_cast<size_t>(p)] = separator && after.find(ch) == std::string::npos ? 1 : 0;
    }
    m_data.TwoSentSpcs = TwoSpacesChkBx->Checked();
    m_data.NonbrSpcs = NonbrSpcsChkBx->Checked();
}

bool EditSpacingRules(TAutocorrectLangOptions& data) {
    TAutocorrectRulesForm form(data);
    // On Cancel the data is left as it was, since only Apply writes to it.
    if (RunSmallDialog(form) != kResultOK)
        return false;
    form.Apply();
    return true;
}

// --- Language-specific flags ---------------------------------------------------------------

TLangSpecificFlagsForm::TLangSpecificFlagsForm(const std::string& caption, int32_t entry, uint32_t flags)
    : TStdDlgForm(nullptr, 420, 90) {
    SetCaption(caption);
    // The entry is used as an index without a test; EditLangSpecificFlags checks the range before
    // it makes the form.
    const TLangSpecificFlags& e = kAutocorrectLangFlags[static_cast<size_t>(entry)];
    for (int i = 0; i < e.FlagCount; ++i) {
        auto* box = Place<platform::TCheckBox>(this, 10, 8 + 24 * i, 400, 20, e.Captions[i]);
        // Box i stands for bit i, and Items keeps that order for reading the boxes back.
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
    // Only bits that have a box are changed. With flags 101 in binary and two boxes, clearing the
    // first and ticking the second gives 110: bit 2 is kept.
    for (size_t i = 0; i < form.Items.size(); ++i)
        flags = form.Items[i]->Checked() ? flags | (1u << i) : flags & ~(1u << i);
    return true;
}
