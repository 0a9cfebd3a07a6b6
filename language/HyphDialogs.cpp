/*
 * Runs the three hyphenation dialogs: the options of a document, the editor of the user's
 * patterns, and the window that asks where to break one word. The first two parts meet in the
 * hyphenation manager's language data, which both the options and the manual window hand to the
 * pattern editor. The editor works on copies of two parallel lists, words without hyphens and
 * their patterns, and gives them back only on OK. The manual window draws the word in a box,
 * starts from a suggested break and reports the chosen position.
 */
#include "language/HyphDialogs.h"

#include "document/PaperSizes.h"
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/system/Files.h"
#include "foundation/system/ProgramLocation.h"
#include "foundation/text/CodePages.h"
#include "foundation/ui/ControlText.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/MessageBoxes.h"
#include "foundation/ui/OptionalMessages.h"
#include "language/Collation.h"
#include "language/HyphManager.h"
#include "platform/DeviceContext.h"
#include "platform/FontEngine.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

constexpr uint8_t kConcurrentHyphenationMessage = 28;
// With 1440 twips to the inch, the zone runs from 0.1 to 22 inches.
constexpr int32_t kMinZoneTwips = 144;
constexpr int32_t kMaxZoneTwips = 31680;

// Keeps the primary language in the low ten bits and sets the default sublanguage, so regional
// variants share one code page and one set of tables: 0x0C07 becomes 0x0407.
int32_t LanguageLcid(int32_t languageId) { return (languageId & 0x3FF) | 0x400; }

// Replaces the first "%s" alone and does not scan the inserted value, so a file name containing
// "%s" is shown as it is.
std::string WithName(const std::string& text, const std::string& value) {
    std::string result = text;
    const size_t at = result.find("%s");
    if (at != std::string::npos)
        result.replace(at, 2, value);
    return result;
}

std::string LanguageName(int32_t languageId) { return LocaleLanguageName(languageId); }

// The click handler may be null, which suits buttons that merely close the window through their
// ModalResult. The parent is passed as owner too, and nothing here deletes the button.
platform::TButton* MakeButton(platform::TWinControl* parent, const std::string& caption, int left, int top, int width,
                              std::function<void()> click) {
    auto* b = new platform::TButton(parent);
    b->SetParent(parent);
    b->SetCaption(caption);
    b->SetBounds(left, top, width, 24);
    b->OnClick = [click](platform::TComponent*) {
        if (click)
            click();
    };
    return b;
}

// The height fits one line; a wrapping label has to be made taller afterwards, as the pattern
// editor does with its explanation.
platform::TLabel* MakeLabel(platform::TWinControl* parent, const std::string& caption, int left, int top, int width) {
    auto* l = new platform::TLabel(parent);
    l->SetParent(parent);
    l->SetCaption(caption);
    l->SetBounds(left, top, width, 16);
    return l;
}

bool NoCaseEqual(const TLangTables& tables, const std::string& a, const std::string& b) {
    return tables.Lower(a) == tables.Lower(b);
}

// Turns a pattern into its key: "com-bi-na-tion" gives "combination".
std::string WithoutHyphens(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
    return text;
}

} // namespace

// --- Options -------------------------------------------------------------------

THyphOptForm::THyphOptForm(int32_t languageId) : TStdDlgForm(nullptr, 300, 170), LanguageId(languageId) {
    SetHelpContext(37510);
    SetCaption(WithName("Hyphenation: %s", LanguageName(languageId)));
    AutoChkBx = new platform::TCheckBox(this);
    AutoChkBx->SetParent(this);
    AutoChkBx->SetText("&Automatically hyphenate document");
    AutoChkBx->SetBounds(8, 8, 280, 18);
    CapsChkBx = new platform::TCheckBox(this);
    CapsChkBx->SetParent(this);
    CapsChkBx->SetText("Hyphenate words in &CAPS");
    CapsChkBx->SetBounds(8, 30, 280, 18);
    MakeLabel(this, "Hyphenation &zone:", 8, 58, 170);
    HyphZoneUpDnEdt = new TUpDownEdit(this);
    HyphZoneUpDnEdt->SetParent(this);
    HyphZoneUpDnEdt->SetBounds(190, 56, 80, 22);
    HyphZoneUpDnEdt->SetNrOfDigitsAfterSeparator(2);
    HyphZoneUpDnEdt->SetTailString(MeasureUnitSuffix());
    // The limits are kept in twips and converted here, because the field works in the user's
    // measuring unit.
    HyphZoneUpDnEdt->Min = TwipsToMeasureUnit(kMinZoneTwips);
    HyphZoneUpDnEdt->Max = TwipsToMeasureUnit(kMaxZoneTwips);
    HyphZoneUpDnEdt->AttachUpDown();
    MakeLabel(this, "&Limit consecutive hyphens to:", 8, 86, 170);
    ConsecHyphLimitUpDnEdt = new TUpDownEdit(this);
    ConsecHyphLimitUpDnEdt->SetParent(this);
    ConsecHyphLimitUpDnEdt->SetBounds(190, 84, 80, 22);
    ConsecHyphLimitUpDnEdt->SetNrOfDigitsAfterSeparator(0);
    ConsecHyphLimitUpDnEdt->Min = 0;
    ConsecHyphLimitUpDnEdt->Max = 32767;
    ConsecHyphLimitUpDnEdt->Increment = 1;
    // Lets the user type the phrase that stands for 0, in any mix of upper and lower case. Other
    // text returns false and leaves the value alone.
    ConsecHyphLimitUpDnEdt->ParseText = [](const std::string& text, int32_t& value) {
        std::string lower = text;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower != "no limit")
            return false;
        value = 0;
        return true;
    };
    // Shows 0 as the phrase that ParseText above accepts. The two spellings must agree, or the
    // field would reject its own text.
    ConsecHyphLimitUpDnEdt->OnValueChanged = [this](platform::TComponent*) {
        if (ConsecHyphLimitUpDnEdt->Text() == "0")
            ConsecHyphLimitUpDnEdt->SetText("No limit");
    };
    ConsecHyphLimitUpDnEdt->AttachUpDown();
    CustomizeBtn = MakeButton(this, "C&ustomize...", 8, 118, 100, [this] { CustomizeBtnClick(); });
    ManualBtn = MakeButton(this, "&Manual...", 116, 118, 100, [this] { ManualBtnClick(); });
}

// Stops at the first bad field and shows its error. A good field takes its value from the text, so
// callers can rely on Value() after true; after false the zone may already have been taken while
// the limit was not.
bool THyphOptForm::ValuesValid() {
    for (TUpDownEdit* edit : {HyphZoneUpDnEdt, ConsecHyphLimitUpDnEdt}) {
        if (!edit->IsValid()) {
            edit->ShowValidationError();
            return false;
        }
        edit->TakeValueFromText();
    }
    return true;
}

// The base class sets the modal result first. Putting it back to 0 keeps the dialog open when OK
// meets a bad value.
void THyphOptForm::DlgButtonClick(platform::TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    if (ModalResult() == 1 && !ValuesValid())
        SetModalResult(0);
}

// Manual hyphenation replaces the automatic kind, so with the box ticked the user must agree
// first. Any answer but Yes returns with the dialog open and the box still ticked. After Yes the
// box is cleared before closing, so the caller stores automatic hyphenation as off.
void THyphOptForm::ManualBtnClick() {
    if (!ValuesValid())
        return;
    if (AutoChkBx->Checked() &&
        ShowOptionalMessage(OptionalMessage(kConcurrentHyphenationMessage).Text, kMsgConfirm,
                            kConcurrentHyphenationMessage) != kResultYes)
        return;
    AutoChkBx->SetChecked(false);
    SetModalResult(kManualHyphenationResult);
}

// Changes the manager's lists directly, before the options themselves are confirmed.
// ShowHyphenationOptions keeps the earlier lists so that it can put them back.
void THyphOptForm::CustomizeBtnClick() {
    TLangHyphData& data = GetHyphManager().GetLangData(LanguageId);
    if (EditHyphenationPatterns(data.UserWords, data.UserPatterns, LanguageId, std::string()))
        data.UserPatternsChanged = true;
}

// The options are written on OK and on Manual alike, and left untouched on any other result.
int ShowHyphenationOptions(THyphenationOptions& options, int32_t languageId) {
    THyphOptForm form(languageId);
    form.AutoChkBx->SetChecked(options.Automatic != 0);
    form.CapsChkBx->SetChecked(options.Caps != 0);
    form.HyphZoneUpDnEdt->SetValue(TwipsToMeasureUnit(options.Zone));
    form.ConsecHyphLimitUpDnEdt->SetValue(options.ConsecutiveLimit);
    if (options.ConsecutiveLimit == 0)
        form.ConsecHyphLimitUpDnEdt->SetText("No limit");
    // The lists and the flag are saved before the dialog runs, because its Customize button writes
    // to this same entry. The reference is used again afterwards, so the entry must stay in place
    // meanwhile.
    TLangHyphData& data = GetHyphManager().GetLangData(languageId);
    const std::vector<std::string> words = data.UserWords;
    const std::vector<std::string> patterns = data.UserPatterns;
    const bool changed = data.UserPatternsChanged;
    const uint16_t result = RunSmallDialog(form);
    if (result != 1 && result != kManualHyphenationResult) {
        // Cancel undoes what "Customize" changed.
        data.UserWords = words;
        data.UserPatterns = patterns;
        data.UserPatternsChanged = changed;
        return kHyphOptionsCancelled;
    }
    options.Automatic = form.AutoChkBx->Checked() ? 1 : 0;
    options.Caps = form.CapsChkBx->Checked() ? 1 : 0;
    // An unchanged zone keeps its twips: the unit's rounding would move it at
    // every confirmation.
    if (form.HyphZoneUpDnEdt->Value() != TwipsToMeasureUnit(options.Zone))
        options.Zone = MeasureUnitToTwips(form.HyphZoneUpDnEdt->Value());
    // The phrase "No limit" has been parsed to 0 by now, the same value that shows the phrase when
    // the dialog opens.
    options.ConsecutiveLimit = form.ConsecHyphLimitUpDnEdt->Value();
    return result == 1 ? kHyphOptionsConfirmed : kHyphOptionsManual;
}

// --- User patterns -------------------------------------------------------------

TCustomizeHyphForm::TCustomizeHyphForm(int32_t languageId, const std::vector<std::string>& words,
                                       const std::vector<std::string>& patterns, const std::string& text)
    : TStdDlgForm(nullptr, 330, 300), m_languageId(languageId), m_codePage(LocaleAnsiCodePage(LanguageLcid(languageId))),
      m_keys(words), m_patterns(patterns) {
    // The two lists were copied from the caller and belong together by index: m_keys[i] is
    // m_patterns[i] without its hyphens. A change to one must be made to the other.
    SetHelpContext(37500);
    SetCaption(WithName("Customize Hyphenation: %s", LanguageName(languageId)));
    ExplanationLbl = MakeLabel(this,
                               "Type a word with a hyphen at each place where it may be broken; a word without "
                               "hyphens is never broken.",
                               8, 8, 314);
    ExplanationLbl->SetWordWrap(true);
    ExplanationLbl->SetHeight(32);
    MakeLabel(this, "Examples: com-bi-na-tion, draught.", 8, 42, 314);
    MakeLabel(this, "Hyphenation &pattern:", 8, 64, 200);
    PatternEdt = new platform::TEdit(this);
    PatternEdt->SetParent(this);
    PatternEdt->SetBounds(8, 82, 210, 22);
    PatternEdt->OnChange = [this](platform::TComponent*) { PatternEdtChange(); };
    PatternLstBx = new platform::TListBox(this);
    PatternLstBx->SetParent(this);
    PatternLstBx->SetBounds(8, 110, 210, 150);
    PatternLstBx->OnClick = [this](platform::TComponent*) { PatternLstBxClick(); };
    AddBtn = MakeButton(this, "&Add", 226, 82, 96, [this] { AddBtnClick(); });
    DelBtn = MakeButton(this, "&Delete", 226, 110, 96, [this] { DelBtnClick(); });
    // Loading changes this dialog's lists alone; the caller sees them after OK.
    LoadBtn = MakeButton(this, "&Load from File...", 226, 150, 96, [this] {
        TExOpenDialog dialog;
        dialog.Title = "Load Hyphenation Patterns";
        dialog.Filter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*";
        dialog.DefaultExt = "txt";
        dialog.Options = kOfnPathMustExist | kOfnFileMustExist;
        dialog.ShowPreview = false;
        dialog.InitialDir = ProgramFolder();
        if (dialog.Execute())
            LoadFromFile(dialog.FileName);
    });
    SaveBtn = MakeButton(this, "&Save to File...", 226, 178, 96, [this] {
        TExSaveDialog dialog;
        dialog.Title = "Save Hyphenation Patterns";
        dialog.Filter = "Text Files (*.txt)|*.txt";
        dialog.DefaultExt = "txt";
        dialog.ShowPreview = false;
        dialog.InitialDir = ProgramFolder();
        // The proposed name is free in the same folder the dialog opens in.
        dialog.FileName = FreeExportName(ProgramFolder());
        if (dialog.Execute() && !SaveToFile(dialog.FileName))
            ShowError(WithName("Error writing file \"%s\".", dialog.FileName));
    });
    FillList();
    SetControlTextIn(*PatternEdt, text, m_codePage);
    // From here on a change of the text refreshes the controls. The list and the starting text are
    // in place, and the call below brings the buttons in line with them.
    m_eventsOn = true;
    UpdateControls();
}

// The text comes back in the language's code page, the encoding in which the patterns are stored,
// so it can be compared with them byte by byte.
std::string TCustomizeHyphForm::Typed() const { return ControlTextIn(*PatternEdt, m_codePage); }

// Typing " -com--bi-" gives "com-bi": spaces go first, since removing them can bring hyphens
// together, then doubled hyphens shrink to one, then the ends are trimmed. Text made of hyphens
// alone becomes empty, which the callers treat as nothing to add.
std::string TCustomizeHyphForm::NormalisedPattern() const {
    std::string p = Typed();
    p.erase(std::remove(p.begin(), p.end(), ' '), p.end());
    for (size_t at; (at = p.find("--")) != std::string::npos;)
        p.erase(at, 1);
    while (!p.empty() && p.front() == '-')
        p.erase(0, 1);
    while (!p.empty() && p.back() == '-')
        p.pop_back();
    return p;
}

// The rows follow m_patterns, so a row number can be used directly as an index into both lists.
void TCustomizeHyphForm::FillList() {
    std::vector<platform::TListItem> items;
    for (const std::string& p : m_patterns)
        items.push_back({AnsiToWide(p, m_codePage), 0});
    PatternLstBx->SetItems(items);
}

// Selects the entry closest to the typed word and sets the buttons to match. The event flag is
// saved and restored rather than simply set, because callers may already have turned it off.
void TCustomizeHyphForm::UpdateControls() {
    const bool events = m_eventsOn;
    m_eventsOn = false;
    const TLangTables& tables = LangTables(LanguageLcid(m_languageId));
    const std::string pattern = NormalisedPattern();
    const std::string key = tables.Lower(WithoutHyphens(pattern));
    // The entry that shares the longest beginning with the typed word.
    int best = -1;
    size_t bestLength = 0;
    // With "combat" and "combination" listed, typing "combi" matches four and five letters and
    // selects the second. On a tie the earlier entry wins, so finding "com" before "combat" relies
    // on the list being sorted with the shorter word first. When nothing matches, the selection
    // stays as it was.
    for (size_t i = 0; i < m_keys.size(); ++i) {
        const std::string k = tables.Lower(m_keys[i]);
        size_t n = 0;
        while (n < k.size() && n < key.size() && k[n] == key[n])
            ++n;
        if (n > bestLength) {
            bestLength = n;
            best = static_cast<int>(i);
        }
    }
    if (best >= 0) {
        // After a click in the list the row is already in view, and scrolling would move it under
        // the mouse.
        if (!m_listClick)
            PatternLstBx->SetTopIndex(best);
        PatternLstBx->SetItemIndex(best);
    }
    const int selected = PatternLstBx->ItemIndex();
    // The comparison is exact, so the same word with other hyphens can still be added.
    // DlgButtonClick also reads this state as the sign of an entry not yet added.
    AddBtn->SetEnabled(!pattern.empty() && std::find(m_patterns.begin(), m_patterns.end(), pattern) == m_patterns.end());
    // The word is the same but for its hyphens or its case, so Add overwrites the selected entry
    // instead of inserting a second one.
    const bool replaces = selected >= 0 && NoCaseEqual(tables, m_keys[static_cast<size_t>(selected)], key);
    AddBtn->SetCaption(replaces ? "&Replace" : "&Add");
    DelBtn->SetEnabled(selected >= 0);
    m_eventsOn = events;
}

void TCustomizeHyphForm::PatternEdtChange() {
    if (m_eventsOn)
        UpdateControls();
}

// Relies on the selection UpdateControls made from the text: the same word there is replaced in
// place, and another word is inserted.
void TCustomizeHyphForm::AddBtnClick() {
    const TLangTables& tables = LangTables(LanguageLcid(m_languageId));
    const std::string pattern = NormalisedPattern();
    if (pattern.empty())
        return;
    const std::string key = WithoutHyphens(pattern);
    const int selected = PatternLstBx->ItemIndex();
    if (selected >= 0 && NoCaseEqual(tables, m_keys[static_cast<size_t>(selected)], key)) {
        m_keys[static_cast<size_t>(selected)] = key;
        m_patterns[static_cast<size_t>(selected)] = pattern;
    } else {
        // The binary search needs m_keys in the order of tables.Compare. LoadFromFile sorts the
        // same way, and the lists given to the dialog must already be in that order.
        auto at = std::lower_bound(m_keys.begin(), m_keys.end(), key,
                                   [&](const std::string& a, const std::string& b) { return tables.Compare(a, b) < 0; });
        // Taken before the insertion, which invalidates the iterator. With keys "apple" and
        // "zebra", adding "mo-ther" gives index 1, and both lists receive their part there.
        const auto index = at - m_keys.begin();
        m_keys.insert(at, key);
        m_patterns.insert(m_patterns.begin() + index, pattern);
    }
    const bool events = m_eventsOn;
    m_eventsOn = false;
    FillList();
    m_eventsOn = events;
    // Run once the list is rebuilt, so the selection and the buttons reflect the new entry; its
    // pattern now exists and Add turns off.
    UpdateControls();
}

void TCustomizeHyphForm::PatternLstBxClick() {
    if (!m_eventsOn)
        return;
    const int i = PatternLstBx->ItemIndex();
    if (i < 0)
        return;
    // Tells UpdateControls not to scroll. Events are off while the text is set, so the controls
    // are refreshed once, by the explicit call below.
    m_listClick = true;
    m_eventsOn = false;
    PatternEdt->SetWideText(AnsiToWide(m_patterns[static_cast<size_t>(i)], m_codePage));
    m_eventsOn = true;
    UpdateControls();
    m_listClick = false;
}

// Removes the selected entry from both lists and moves on to a neighbour, so that several entries
// can be deleted in a row.
void TCustomizeHyphForm::DelBtnClick() {
    const int i = PatternLstBx->ItemIndex();
    if (i < 0 || static_cast<size_t>(i) >= m_patterns.size())
        return;
    m_keys.erase(m_keys.begin() + i);
    m_patterns.erase(m_patterns.begin() + i);
    const bool events = m_eventsOn;
    m_eventsOn = false;
    FillList();
    // The entry that moved up takes the place of the deleted one. Deleting the last of three rows
    // selects row 1, and deleting the sole row gives -1, which clears the text.
    const int next = std::min(i, static_cast<int>(m_patterns.size()) - 1);
    PatternLstBx->SetItemIndex(next);
    PatternEdt->SetWideText(next >= 0 ? AnsiToWide(m_patterns[static_cast<size_t>(next)], m_codePage) : std::u16string());
    m_eventsOn = events;
    UpdateControls();
}

// Replaces the current entries rather than adding to them. If the file cannot be opened, the lists
// stay as they were.
void TCustomizeHyphForm::LoadFromFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        ShowError(WithName("Error reading file \"%s\".", fileName));
        return;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // The file is read in binary mode, so the CR of a CR LF ending has to be removed here.
        // Lines left empty are skipped.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    const TLangTables& tables = LangTables(LanguageLcid(m_languageId));
    // Word and pattern are sorted as pairs to keep the two lists parallel. The stable sort leaves
    // equal words in file order, and nothing merges them.
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& line : lines)
        pairs.emplace_back(WithoutHyphens(line), line);
    std::stable_sort(pairs.begin(), pairs.end(),
                     [&](const auto& a, const auto& b) { return tables.Compare(a.first, b.first) < 0; });
    m_keys.clear();
    m_patterns.clear();
    for (auto& [key, pattern] : pairs) {
        m_keys.push_back(key);
        m_patterns.push_back(pattern);
    }
    m_eventsOn = false;
    FillList();
    PatternEdt->SetWideText(std::u16string());
    m_eventsOn = true;
    UpdateControls();
}

// Writes one pattern per line in the form LoadFromFile reads; the words are not saved, as they
// follow from the patterns. If the file cannot be opened, the stream stays failed, the writes do
// nothing and the result is false.
bool TCustomizeHyphForm::SaveToFile(const std::string& fileName) const {
    std::ofstream out(fileName, std::ios::binary);
    for (const std::string& p : m_patterns)
        out << p << "\r\n";
    return static_cast<bool>(out);
}

// Counts up from 1 to the first name not taken. The folder is joined without a separator, so it
// must end with one, and the result is the bare name. A failed query counts as not taken, which
// ends the loop.
std::string TCustomizeHyphForm::FreeExportName(const std::string& folder) {
    for (int n = 1;; ++n) {
        const std::string name = "Hyphenation Patterns " + std::to_string(n) + ".txt";
        std::error_code ec;
        if (!std::filesystem::exists(folder + name, ec))
            return name;
    }
}

// An enabled Add button means the text holds a pattern that is not in the list. OK then asks
// first, and any answer but Yes keeps the dialog open.
void TCustomizeHyphForm::DlgButtonClick(platform::TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    if (ModalResult() != 1 || !AddBtn->Enabled())
        return;
    const std::string question =
        WithName("Are you sure that you want to close this dialog without adding the \"%s\" pattern?",
                 NormalisedPattern());
    if (ShowMessageBox(question, kMsgConfirm, kButtonsYesNo) != kResultYes)
        SetModalResult(0);
}

// Both lists are taken over together on OK, so they stay parallel for the caller; on any other
// result neither is touched.
bool EditHyphenationPatterns(std::vector<std::string>& words, std::vector<std::string>& patterns, int32_t languageId,
                             const std::string& text) {
    TCustomizeHyphForm form(languageId, words, patterns, text);
    if (RunSmallDialog(form) != 1)
        return false;
    words = form.Keys();
    patterns = form.Patterns();
    return true;
}

// --- Manual hyphenation --------------------------------------------------------

THyphenationBox::THyphenationBox(platform::TComponent* owner, const std::string& word, uint32_t codePage,
                                 std::vector<int32_t> suggestions, int32_t left, int32_t right)
    : platform::TPaintBox(owner), m_word(word), m_codePage(codePage), m_suggestions(std::move(suggestions)),
      m_left(left), m_right(right) {
    platform::TFontRequest request;
    request.FaceName = "Arial";
    request.Height = -16; // 12 points at 96 pixels per inch
    request.Weight = 700;
    request.Charset = CodePageToCharset(codePage);
    platform::TFontRef font = platform::MakeFont(request);
    const std::u16string text = AnsiToWide(word, codePage);
    // Edge k is the x position before character k, so n characters have n + 1 edges. Widths 10 and
    // 8 give 0, 11 and 20; the extra pixel per character is the gap in which the break lines are
    // drawn.
    m_edges.push_back(0);
    for (char16_t c : text)
        m_edges.push_back(m_edges.back() + font->CharWidth(c) + 1);
    m_textHeight = font->Metrics().Height;
    Color = 0xFFFFFF;
    // The handler holds its own reference to the font, so the text is painted with the same font
    // the edges were measured with.
    OnPaint = [this, font](platform::TPaintBox&, platform::TDeviceContext& dc) {
        dc.SelectFont(font);
        PaintBox(dc);
    };
    OnMouseDown = [this](platform::TPaintBox&, int x, int) { ClickAt(x); };
}

// A position counts the characters before the break, and -1 stands for none. For 10 characters
// with 2 kept on the left and 3 on the right, the range is 3 to 7, so 1 becomes 3 and 9 becomes 7.
// In a short word the two limits can cross; min and max put them in the order std::clamp requires.
// Setting the current position again neither repaints nor reports.
void THyphenationBox::SetPosition(int32_t p) {
    const int32_t length = static_cast<int32_t>(m_word.size());
    if (p != -1)
        p = std::clamp(p, std::min(m_left + 1, length - m_right), std::max(m_left + 1, length - m_right));
    if (p == m_position)
        return;
    m_position = p;
    Invalidate();
    if (OnPositionChanged)
        OnPositionChanged(p);
}

// The text starts 4 pixels inside the box, and clicks left of it are ignored. A word of one
// character has two edges and no inner break, hence the size test, which also keeps the unsigned
// subtraction below from wrapping.
void THyphenationBox::ClickAt(int x) {
    if (x < 4 || m_edges.size() < 3)
        return;
    const int target = x - 4;
    // Finds the last edge at or left of the click, then takes the nearer of it and the next. With
    // edges 0, 11, 20 and 31, a target of 17 lies between 11 and 20 and gives 2. The search begins
    // two edges before the end, so the end of the word is never chosen; SetPosition then applies
    // the margins.
    for (size_t k = m_edges.size() - 3 + 1; k-- > 0;) {
        if (target < m_edges[k])
            continue;
        int32_t brk = static_cast<int32_t>(k);
        if (k + 1 < m_edges.size() && std::abs(m_edges[k + 1] - target) < std::abs(target - m_edges[k]))
            brk = static_cast<int32_t>(k + 1);
        SetPosition(brk);
        return;
    }
}

// Paints from back to front: the background, the grey ends, the frame, the suggestions, the text
// and finally the marker. Later steps cover earlier ones, so the order matters.
void THyphenationBox::PaintBox(platform::TDeviceContext& dc) {
    using platform::Rgb;
    const int w = Width();
    const int h = Height();
    const int32_t length = static_cast<int32_t>(m_word.size());
    // Clamps the index, so margins longer than the word still give a valid edge.
    auto edge = [&](int32_t k) { return m_edges[static_cast<size_t>(std::clamp(k, 0, static_cast<int32_t>(m_edges.size()) - 1))]; };
    const auto silver = Rgb(192, 192, 192);
    dc.FillRect({4, 3, w - 4, h - 3}, Rgb(255, 255, 255));
    // The grey reaches to the first position SetPosition allows, and on the right it begins at the
    // last one.
    if (m_left > 0)
        dc.FillRect({4, 3, edge(m_left + 1) + 4, h - 3}, silver);
    if (m_right > 0)
        dc.FillRect({edge(length - m_right) + 4, 3, w - 4, h - 3}, silver);
    // The sunken double frame, then the button face around it.
    auto frame = [&](int inset, platform::TColorRef topLeft, platform::TColorRef bottomRight) {
        dc.FillRect({inset, inset, w - inset, inset + 1}, topLeft);
        dc.FillRect({inset, inset, inset + 1, h - inset}, topLeft);
        dc.FillRect({inset, h - inset - 1, w - inset, h - inset}, bottomRight);
        dc.FillRect({w - inset - 1, inset, w - inset, h - inset}, bottomRight);
    };
    frame(0, Rgb(128, 128, 128), Rgb(255, 255, 255));
    frame(1, Rgb(0x40, 0x40, 0x40), silver);
    frame(2, Rgb(0xF0, 0xF0, 0xF0), Rgb(0xF0, 0xF0, 0xF0));
    // The line falls in the one-pixel gap before character p, since that character is drawn from
    // edge(p) + 4.
    for (int32_t p : m_suggestions)
        if (p >= 0 && p <= length)
            dc.FillRect({edge(p) + 3, 3, edge(p) + 4, h - 3}, Rgb(255, 0, 0));
    dc.SetBkMode(platform::TBkMode::Transparent);
    dc.SetTextColor(Rgb(0, 0, 0));
    const std::u16string text = AnsiToWide(m_word, m_codePage);
    // Characters are drawn one by one at their measured edges; drawn as one run they would lack
    // the extra pixel and drift away from the break lines.
    for (size_t i = 0; i < text.size(); ++i)
        dc.ExtTextOut(m_edges[i] + 4, (h - m_textHeight) / 2, std::u16string_view(&text[i], 1));
    if (m_position == kNoChoice || m_position < 0)
        return;
    // The marker is red on a suggested break and blue on one of the user's own.
    const bool suggested = std::find(m_suggestions.begin(), m_suggestions.end(), m_position) != m_suggestions.end();
    const auto marker = suggested ? Rgb(255, 0, 0) : Rgb(0, 0, 255);
    const int cx = edge(m_position) + 3;
    // The shrinking widths form an arrowhead at the top and its mirror image at the bottom, each
    // seven rows high. A width of 9 has a half of 4 and covers cx - 4 to cx + 4. The line drawn
    // last joins the two.
    const int widths[] = {9, 7, 5, 3, 1, 1, 1};
    for (int row = 0; row < 7; ++row) {
        const int half = widths[row] / 2;
        dc.FillRect({cx - half, 3 + row, cx + half + 1, 4 + row}, marker);
        dc.FillRect({cx - half, h - 4 - row, cx + half + 1, h - 3 - row}, marker);
    }
    dc.FillRect({cx, 10, cx + 1, h - 10}, marker);
}

namespace {
// Where the window was left, for the next word.
int32_t g_lastLeft = kNoSavedPosition;
// The bottom is kept instead of the top because the height changes with the suggestion label; the
// next window then ends at the same place.
int32_t g_lastBottom = kNoSavedPosition;
} // namespace

// After this the next window is placed at the main window's bottom again.
void ForgetManualHyphenationPlacement() { g_lastLeft = g_lastBottom = kNoSavedPosition; }

TManualHyphForm::TManualHyphForm(const std::string& word, int32_t languageId, const std::vector<int32_t>& suggestions,
                                 int32_t right, int32_t left)
    : TFormEx(nullptr), LanguageId(languageId), m_word(word), m_left(left), m_right(right) {
    SetHelpContext(37520);
    SetBorderStyle(platform::TBorderStyle::Dialog);
    SetCaption(WithName("Manual Hyphenation: %s", LanguageName(languageId)));
    Lbl1 = MakeLabel(this, "Click where you want to insert a hyphen:", 10, 10, 360);
    Box = new THyphenationBox(this, word, LocaleAnsiCodePage(LanguageLcid(languageId)), suggestions, left, right);
    Box->SetParent(this);
    Lbl2 = MakeLabel(this, "The red lines show hyphenation suggested by Quillane.", 10, 0, 360);
    YesBtn = MakeButton(this, "&Hyphenate", 0, 0, 100, nullptr);
    YesBtn->ModalResult = kResultYes;
    NoBtn = MakeButton(this, "Do&n't Hyphenate", 0, 0, 100, nullptr);
    NoBtn->ModalResult = kResultNo;
    CustomizeBtn = MakeButton(this, "C&ustomize...", 0, 0, 90, [this] { CustomizeBtnClick(); });
    CancelBtn = MakeButton(this, "Cancel", 0, 0, 75, nullptr);
    CancelBtn->ModalResult = kResultCancel;
    CancelBtn->SetCancel(true);
    // Connected before the first choice is made, so that the choice also sets the buttons.
    Box->OnPositionChanged = [this](int32_t p) { PositionChanged(p); };
    // SetPosition reports changes alone. If the box still has no choice afterwards, no report
    // came, and the buttons are set directly.
    ChooseFromSuggestions();
    if (Box->Position() == THyphenationBox::kNoChoice)
        PositionChanged(-1);

    // The box centred under the first label, the margins equal.
    const int last = Box->Edges().back();
    int clientWidth = 380;
    // Four pixels on either side of the text, matching the offset used for painting and clicks.
    // For text 500 wide the box is 508, its left stays at the label's 10, and the window grows to
    // 528.
    const int boxWidth = last + 8;
    const int boxLeft = std::max(Lbl1->Left(), (clientWidth - (last + 6)) / 2);
    clientWidth = std::max(clientWidth, boxLeft * 2 + boxWidth);
    Box->SetBounds(boxLeft, Lbl1->Top() + Lbl1->Height() + 10, boxWidth, Box->TextHeight() + 8);
    int lowest = Box->Top() + Box->Height();
    Lbl2->SetTop(lowest + 10);
    // Without suggestions the label is hidden and the buttons move up into its place.
    Lbl2->SetVisible(!suggestions.empty());
    if (Lbl2->Visible())
        lowest = Lbl2->Top() + Lbl2->Height();
    const int buttonTop = lowest + 20;
    int right2 = clientWidth - 10;
    // Placed from right to left, so Cancel ends up rightmost. The widths sum to 365 and the gaps
    // to 24; from 380 wide this leaves right2 at -19, so the window grows by 29 to 409 and the
    // buttons are placed again.
    for (platform::TButton* b : {CancelBtn, CustomizeBtn, NoBtn, YesBtn}) {
        b->SetBounds(right2 - b->Width(), buttonTop, b->Width(), 24);
        right2 -= b->Width() + 6;
    }
    if (right2 < 10) {
        clientWidth += 10 - right2;
        right2 = clientWidth - 10;
        for (platform::TButton* b : {CancelBtn, CustomizeBtn, NoBtn, YesBtn}) {
            b->SetLeft(right2 - b->Width());
            right2 -= b->Width() + 6;
        }
    }
    SetWidth(clientWidth);
    SetHeight(buttonTop + 24 + 10);
    // First at the main window's bottom, raised off the text the line ends
    // in; then where the user left it.
    if (g_lastLeft != kNoSavedPosition) {
        SetLeft(g_lastLeft);
        SetTop(g_lastBottom - Height());
    } else {
        FormServices().PlaceFormAtBottom(*this, false);
        // Raises the window by 15 percent of the main window's client height, 120 pixels for 800.
        SetTop(Top() - FormServices().MainWindowClientHeight() * 15 / 100);
    }
}

// The loop does not stop at the first match, so the last suggestion inside the margins wins. With
// 11 characters, margins 2 and 3 and suggestions 3, 5 and 7, the range is 3 to 8 and the choice is
// 7. With none in range the position is cleared.
void TManualHyphForm::ChooseFromSuggestions() {
    const int32_t length = static_cast<int32_t>(m_word.size());
    int32_t choice = -1;
    for (int32_t p : Box->Suggestions())
        if (p >= m_left + 1 && p <= length - m_right)
            choice = p;
    Box->SetPosition(choice);
}

// Enter follows the state: it hyphenates when there is a position and declines when there is none.
// Hyphenate is disabled without a position, so a Yes result comes with one.
void TManualHyphForm::PositionChanged(int32_t position) {
    YesBtn->SetEnabled(position != -1);
    YesBtn->SetDefault(position != -1);
    NoBtn->SetDefault(position == -1);
}

// Offers the word with its suggested breaks as a starting pattern, then hyphenates the word again
// with the edited patterns. Closing this window with Cancel does not undo the edit.
void TManualHyphForm::CustomizeBtnClick() {
    TLangHyphData& data = GetHyphManager().GetLangData(LanguageId);
    std::string offered = LangTables(LanguageLcid(LanguageId)).Lower(m_word);
    const std::vector<int32_t>& suggestions = Box->Suggestions();
    // Goes from the last break to the first, so an insertion does not shift the positions still to
    // come; this needs the suggestions in ascending order. For "combination" with 3, 5 and 7 the
    // result is "com-bi-na-tion".
    for (auto it = suggestions.rbegin(); it != suggestions.rend(); ++it)
        if (*it > 0 && *it < static_cast<int32_t>(offered.size()))
            offered.insert(static_cast<size_t>(*it), 1, '-');
    if (!EditHyphenationPatterns(data.UserWords, data.UserPatterns, LanguageId, offered))
        return;
    data.UserPatternsChanged = true;
    std::vector<int32_t> points;
    data.Hyphenate(m_word, points);
    Box->SetSuggestions(points);
    Lbl2->SetVisible(!points.empty());
    ChooseFromSuggestions();
    // The red lines may have changed while the chosen position did not, and then SetPosition asks
    // for no repaint.
    Box->Invalidate();
}

// True means the user decided: chosen is the break position, or -1 to leave the word whole. False
// means cancelled, and chosen keeps its value.
bool ShowManualHyphenation(const std::string& word, int32_t languageId, const std::vector<int32_t>& suggestions,
                           int32_t& chosen, int32_t right, int32_t left) {
    TManualHyphForm form(word, languageId, suggestions, right, left);
    const uint16_t result = RunSmallDialog(form);
    // Remembered whatever the result, so the next word's window opens where this one was closed.
    g_lastLeft = form.Left();
    g_lastBottom = form.Top() + form.Height();
    if (result == kResultYes) {
        chosen = form.Box->Position();
        return true;
    }
    if (result == kResultNo) {
        chosen = -1;
        return true;
    }
    return false;
}
