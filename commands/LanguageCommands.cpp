/*
 * Carries out the language and mouse-mode commands. ExecuteLanguageCommand takes a command id,
 * finds the active document and the checker of the last caret check, and passes them to the helper
 * for that id. SetMouseMode handles the mouse modes and may run a formatting command instead of
 * changing the mode. Deleting a doubled word and replacing a word from the thesaurus both select
 * the range first and then run an editing command on it. The helpers share one mouse mode, the
 * application-wide options, the spell-check manager's caret check and the control pointers of the
 * open Zovor Oder dialog.
 */
#include "commands/LanguageCommands.h"

#include "commands/CommandDialogServices.h"
#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "document/CharFormats.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "editing/SymbolCommands.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/dialogs/StrListEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "foundation/ui/NumericInput.h"
#include "foundation/ui/OptionalMessages.h"
#include "language/AutocorrectDialogs.h"
#include "language/AutocorrectRun.h"
#include "language/Collation.h"
#include "language/HyphDialogs.h"
#include "language/LanguageToolServices.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "language/Thesaurus.h"

#include <algorithm>
#include <string>

namespace {

// The mode numbers are also the distance of a mode's command id from kCmdMouseModeBase, which
// SetMouseMode subtracts, and they are written to the view flags as one byte. Renumbering them
// breaks both uses.
constexpr int32_t kModeNormal = 0;
constexpr int32_t kModeViruDodo = 1;
constexpr int32_t kModeFormatBrush = 2;
constexpr int32_t kModeMagnifier = 3;
constexpr int32_t kModeHighlight = 4;
constexpr int32_t kModeFontColor = 5;
constexpr int32_t kCmdBrushFormat = 15550;
constexpr int32_t kMaxThesaurusWord = 63;
constexpr int32_t kMaxCompletionText = 63;
constexpr uint8_t kAskDisableZovorOder = 40;
constexpr uint8_t kAskEnableZovorOder = 41;

// One mode for the whole application, not one per document, starting as normal. Code in this
// namespace may write through the reference; callers elsewhere get a copy from CurrentMouseMode.
int32_t& MouseModeValue() {
    static int32_t mode = kModeNormal;
    return mode;
}

// Replaces each "%s" in the text, so a message may name the language twice. The search resumes
// behind the inserted name, so a name that itself contains "%s" is not expanded again and cannot
// cause an endless loop.
std::string WithName(std::string text, const std::string& name) {
    for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + name.size()))
        text.replace(at, 2, name);
    return text;
}

// The language of the selection, or at the caret when the selection mixes them.
int32_t SelectionLanguage(TDoc& doc) {
    const int32_t language = doc.CurCharFormat[kCharLanguage];
    return language != kUndefinedAttr ? language : doc.LanguageAt(doc.Caret.Par, doc.Caret.Offset);
}

// The paragraph's bytes without the last one, or an empty string when there are none. Nothing is
// converted, so an index into the result is also an offset in the paragraph; ThesaurusWord relies
// on this.
std::string ParText(const TDoc& doc, int32_t par) {
    const TMemory& t = doc.Par(par).PlainText();
    return std::string(reinterpret_cast<const char*>(t.Data()), size_t(std::max(0, t.Size() - 1)));
}

// Lays out every open document, not just the active one, because the options whose change leads
// here apply to all of them.
void RelayoutAll() {
    for (TDoc* doc : CommandShellServices().Documents())
        doc->RelayoutAll();
}

// Tells whether the format brush is loaded: one character or paragraph slot with a value is
// enough. StyleName is not looked at.
bool AnyDefined(const TFormatBrushStore& brush) {
    auto defined = [](int32_t v) { return v != kUndefinedAttr; };
    return std::any_of(brush.Chars.Slot.begin(), brush.Chars.Slot.end(), defined) ||
           std::any_of(brush.Pars.Slot.begin(), brush.Pars.Slot.end(), defined);
}

// Turns a mode command into a new mode, or into an immediate action when there is a selection to
// work on. Choosing the mode that is already active goes back to normal.
void SetMouseMode(TCommandManager& manager, int32_t id) {
    TDoc* doc = manager.ActiveDoc();
    const int32_t old = MouseModeValue();
    TFormatBrushStore& brush = manager.FormatBrush;
    if (old == kModeFormatBrush && (id == kCmdHighlightMode || id == kCmdFontColorMode)) {
        // Inside the brush these take a colour out of what it brushes on.
        const int slot = id == kCmdHighlightMode ? kCharHighlight : kCharColor;
        // Nothing to take out, so neither the mode nor the display changes.
        if (brush.Chars[slot] == kUndefinedAttr)
            return;
        brush.Chars[slot] = kUndefinedAttr;
        CommandShellServices().UpdateUI();
        manager.RepaintToolbars();
        if (AnyDefined(brush)) {
            brush.StyleName.clear();
            manager.RepaintToolbars();
        }
        return;
    }
    // The combined command switches between two modes: the magnifier gives kModeViruDodo, and any
    // other mode gives the magnifier. For the other commands the id decides: kCmdMouseModeBase + 4
    // gives mode 4, highlight, or mode 0 if highlight was already on.
    int32_t mode;
    if (id == kCmdMagnifierOrViruDodo)
        mode = old == kModeMagnifier ? kModeViruDodo : kModeMagnifier;
    else
        mode = old == id - kCmdMouseModeBase ? kModeNormal : id - kCmdMouseModeBase;
    if (mode == kModeFormatBrush) {
        // An empty brush enters the mode with all slots undefined and no style name, so a name
        // left from earlier use is not carried along.
        if (!AnyDefined(brush)) {
            brush.Chars.Slot.fill(kUndefinedAttr);
            brush.Pars.Slot.fill(kUndefinedAttr);
            brush.StyleName.clear();
        } else if (doc && doc->HasSelection()) {
            // A loaded brush on a selection brushes it at once; the mode stays.
            manager.SetState(kCmdStateBrushAtOnce, true);
            // The state flag is set just for this call, so that the command can tell a brush
            // applied at once from one used in brush mode. It has to be cleared again before
            // returning.
            manager.ExecuteCommand(kCmdBrushFormat);
            manager.SetState(kCmdStateBrushAtOnce, false);
            return;
        }
    }
    // With a selection, the colour is applied to it and the mode ends as normal. The shared mode
    // is reset before the command runs, so the command already sees normal mode; the local
    // variable still tells which colour command to run.
    if ((mode == kModeHighlight || mode == kModeFontColor) && doc && doc->HasSelection()) {
        MouseModeValue() = kModeNormal;
        manager.ExecuteCommand(mode == kModeHighlight ? kCmdApplyHighlight : kCmdApplyFontColor);
        manager.RepaintToolbars();
        mode = kModeNormal;
    }
    MouseModeValue() = mode;
    // Print preview keeps its own view flags, so a mode chosen there is stored apart from the one
    // for normal editing.
    TViewFlags& view = doc && doc->PrintPreview ? Options().Loose.PreviewViewFlags : Options().Loose.ViewFlags;
    view.MouseMode = static_cast<uint8_t>(MouseModeValue());
    CommandShellServices().InvalidateUI();
    // The toolbars are repainted only on entering or leaving the brush.
    if (old == kModeFormatBrush || MouseModeValue() == kModeFormatBrush)
        manager.RepaintToolbars();
}

// The checker belonging to the last caret check, or null when there is no spell-check manager.
// Callers have to test the result.
TSpellchecker* CurrentChecker() {
    if (!SpellcheckManagerExists())
        return nullptr;
    return GetSpellcheckManager().CaretCheck().Checker;
}

// The word of the misspelling menu: the doubled pair for the doubled-word menu.
std::string MenuWord() {
    const TCaretCheck& c = GetSpellcheckManager().CaretCheck();
    return c.Doubled ? c.DoubledPhrase : c.Text;
}

// 816: a checker without a user dictionary may get one first.
bool EnsureUserDictionary(TSpellchecker& checker) {
    // A true result promises at least one editable dictionary, which adding the word and opening
    // the editor depend on.
    if (!checker.EditableLexicons().empty())
        return true;
    const std::string question = WithName(
        "No custom dictionary is currently available for this language (%s). Would you like to create one?",
        LocaleLanguageName(checker.LanguageId()));
    if (ShowMessageBox(question, kMsgConfirm, kButtonsYesNo) != kResultYes)
        return false;
    // The list is read again after the creation instead of assuming success, so a dictionary that
    // did not get added gives false and the command stops.
    checker.AddLexiconFile(checker.NewUserDictionaryName(), TLexiconAddKind::EditableCreate);
    return !checker.EditableLexicons().empty();
}

// Flips spelling as you type and keeps Zovor Oder in line with it, since Zovor Oder is not left on
// without it. Example with both on: the first call asks, turns both off and sets
// ZovorOder_AutoDisabled; the next call turns spelling on and offers Zovor Oder again.
void ToggleSpellAsYouType() {
    TOptions& o = Options();
    const bool on = (o.Flags2 & kSpellAsYouType) != 0;
    if (on && o.ZovorOder) {
        // Any answer but Yes cancels the whole command, leaving both options on.
        if (ShowOptionalMessage(OptionalMessage(kAskDisableZovorOder).Text, kMsgConfirm, kAskDisableZovorOder) !=
            kResultYes)
            return;
        o.ZovorOder = false;
        o.ZovorOder_AutoDisabled = true;
    }
    o.Flags2 = static_cast<uint16_t>(o.Flags2 ^ kSpellAsYouType);
    if (SpellcheckManagerExists())
        GetSpellcheckManager().LexiconsChanged();
    RelayoutAll();
    // The variable still holds the state before the flip, so this is the case of switching on.
    // After a No, ZovorOder_AutoDisabled stays set and the offer returns the next time.
    if (!on && o.ZovorOder_AutoDisabled &&
        ShowOptionalMessage(OptionalMessage(kAskEnableZovorOder).Text, kMsgConfirm, kAskEnableZovorOder) == kResultYes) {
        o.ZovorOder = true;
        o.ZovorOder_AutoDisabled = false;
    }
}

// Deletes the span found by the last caret check; an empty span means there is nothing to delete.
void DeleteDoubledWord(TDoc& doc) {
    const TTextSpan& word = GetSpellcheckManager().CaretCheck().Word;
    if (word.Length <= 0)
        return;
    // Note the argument order: the first position is paragraph, offset, the second is offset,
    // paragraph. The selection runs from the end of the word back to its start.
    doc.SetSelection(word.Pos.Par, word.Pos.Offset + word.Length, TDoc::kSelReplace, word.Pos.Offset, word.Pos.Par);
    ExecuteCommand(doc, TDeleteTextArgs{});
}

THyphenationOptions DocumentHyphenation(const TDoc& doc) {
    THyphenationOptions o;
    o.Automatic = doc.AutoHyphenation;
    o.Caps = doc.HyphenateCaps;
    o.Zone = doc.HyphenationZone;
    o.ConsecutiveLimit = doc.ConsecutiveHyphenLimit;
    return o;
}

// Packs the settings into the three numbers of the hyphenation command. Automatic sits in the low
// byte and Caps in the next one: with both at 1 the first number is 1 + 256 = 257.
THyphenationArgs HyphenationArgs(const THyphenationOptions& o) {
    THyphenationArgs args;
    args.Options = {int32_t(o.Automatic) | (int32_t(o.Caps) << 8), o.Zone, o.ConsecutiveLimit};
    return args;
}

void ApplyHyphenation(TDoc& doc, const THyphenationOptions& o) { ExecuteCommand(doc, HyphenationArgs(o)); }

void Hyphenation(TDoc& doc) {
    THyphenationOptions options = DocumentHyphenation(doc);
    // The dialog's result decides what happens to the options: confirming stores them in the
    // document through a command, the manual choice hands them to a manual run, and any other
    // result drops them.
    const int result = ShowHyphenationOptions(options, SelectionLanguage(doc));
    if (result == kHyphOptionsConfirmed)
        ApplyHyphenation(doc, options);
    else if (result == kHyphOptionsManual)
        RunManualHyphenation(doc, HyphenationArgs(options).Options);
}

// 864: every fragment of the selection, from the last, becomes a completion word.
void AddToZovorOder(TDoc& doc) {
    const int32_t language = SelectionLanguage(doc);
    TSpellchecker* checker = GetSpellcheckManager().FindSpellchecker(language, true);
    if (!checker) {
        ShowInfo(WithName("Zovor Oder is not available for the \"%s\" language because you do not have a spellchecker "
                          "for this language. Please install a spellchecker for \"%s\" first.",
                          LocaleLanguageName(language)));
        return;
    }
    // The loader has to finish before words are added to the list it fills.
    checker->WaitForZovorOderLoader();
    for (int32_t i = doc.Selection.Count(); i-- > 0;) {
        std::string text;
        GetSpellcheckText(doc, doc.Selection.Item(i), language, text);
        // Drops leading spaces. A text of nothing but spaces has no first other character and is
        // erased whole, so it is skipped below.
        text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
        // Exactly 63 bytes are still accepted. A longer fragment is reported and skipped, while
        // the remaining fragments are still handled.
        if (text.size() > size_t(kMaxCompletionText)) {
            ShowInfo("The string that you want to add to Zovor Oder is overlong. The maximum allowed is " +
                     std::to_string(kMaxCompletionText) + " characters.");
            continue;
        }
        if (!text.empty())
            checker->AddCompletionText(text);
    }
}

// --- Zovor Oder dialog ----------------------------------------------------------

constexpr uint8_t kAskEnableSpellAsYouType = 39;
constexpr int32_t kZovorOderHelp = 20010;

// The option controls of the open dialog, for the validation on OK.
struct TZovorOderControls {
    platform::TCheckBox* Enable = nullptr;
    platform::TCheckBox* Collect = nullptr;
    platform::TCheckBox* Exclude = nullptr;
    platform::TLabel* LengthLbl = nullptr;
    TUpDownEdit* Length = nullptr;
    platform::TLabel* UnitLbl = nullptr;
};
// The pointers are valid only while the dialog is open: AddZovorOderControls fills them and
// ZovorOderDialog clears them after the dialog has run.
TZovorOderControls& ZovorOderControls() {
    static TZovorOderControls controls;
    return controls;
}

// Everything follows the Enable box, and Exclude needs Collect as well, since it only limits the
// collecting. All six pointers must be set before this is called.
void UpdateZovorOderStates() {
    TZovorOderControls& c = ZovorOderControls();
    const bool on = c.Enable->Checked();
    c.Collect->SetEnabled(on);
    c.Exclude->SetEnabled(on && c.Collect->Checked());
    c.LengthLbl->SetEnabled(on);
    c.Length->SetEnabled(on);
    c.UnitLbl->SetEnabled(on);
}

bool ShowZovorOderUnavailable(int32_t language) {
    if (language == kLangNoProof)
        ShowInfo("Zovor Oder is not available for text fragments marked with the \"<none>\" language.");
    else
        ShowInfo(WithName("Zovor Oder is not available for the \"%s\" language because you do not have a spellchecker "
                          "for this language. Please install a spellchecker for \"%s\" first.",
                          LocaleLanguageName(language)));
    return false;
}

// Lets the user edit the word list and options for the selection's language. The two are stored
// differently: the words are written back only on OK, while the option controls take effect at
// once and have to be undone on Cancel.
void ZovorOderDialog(TDoc& doc, TCommandManager& manager) {
    const int32_t language = SelectionLanguage(doc);
    TSpellchecker* checker = GetSpellcheckManager().FindSpellchecker(language, true);
    if (!checker) {
        ShowZovorOderUnavailable(language);
        return;
    }
    checker->WaitForZovorOderLoader();
    TOptions& o = Options();
    // Remembered before the dialog opens, because its controls change these values directly.
    const bool zovorOder = o.ZovorOder, exclude = o.ZovorOder_DontCollectEncDoc, collects = checker->CollectsWords();
    const int32_t length = o.ZovorOder_SuggAddedLength;
    // The editor shows the words in the checker's code page, as it keeps them.
    const std::vector<std::string> words = checker->CompletionWords();
    // An entry may have up to 63 units after conversion to wide text, so a character that takes
    // several bytes in the code page is not counted by its bytes.
    TStrLstEditForm form(words, nullptr, [checker](const std::string& text) { return checker->ToWideText(text).size() <= 63; },
                         checker->CodePage());
    form.SetCaption(WithName("Zovor Oder - %s", LocaleLanguageName(language)));
    form.SetHelpContext(kZovorOderHelp);
    form.MainLbl->SetCaption("Typed &words and phrases:");
    form.LoadBtn->SetVisible(false);
    form.SaveBtn->SetVisible(false);
    manager.AddZovorOderControls(form, *checker);
    form.CloseCheck = [&manager] { return manager.ValidateZovorOderOptions(); };
    const bool ok = RunSmallDialog(form) == 1;
    // The controls belong to this form, so the pointers must not outlive it. With them cleared,
    // ValidateZovorOderOptions finds no edit field and returns true.
    ZovorOderControls() = {};
    if (!ok) {
        o.ZovorOder = zovorOder;
        o.ZovorOder_DontCollectEncDoc = exclude;
        o.ZovorOder_SuggAddedLength = length;
        checker->SetCollectsWords(collects);
        return;
    }
    // The user has now decided about Zovor Oder directly, so ToggleSpellAsYouType should no longer
    // offer to bring it back.
    o.ZovorOder_AutoDisabled = false;
    checker->SetCompletionWords(form.Items());
}

// --- Thesaurus -------------------------------------------------------------------

struct TThesaurusWord {
    std::string Text;
    TFragment Range{};
    bool Replaceable = false;
    char Apostrophe = '\'';
};

bool IsWordChar(uint8_t c, const TLangTables& tables, int32_t language) {
    return tables.IsLetter(c) || IsApostropheChar(c, language) || c == '-';
}

// Finds the word to look up: the first selected fragment if there is a selection, otherwise the
// word around the caret. A selection that does not qualify gives an empty result and does not fall
// back to the caret.
TThesaurusWord ThesaurusWord(TDoc& doc) {
    TThesaurusWord w;
    const int32_t language = SelectionLanguage(doc);
    const TLangTables& tables = LangTables(language);
    if (doc.HasSelection()) {
        const TFragment f = doc.Selection.First();
        if (f.Start.Par != f.End.Par)
            return w;
        const std::string text = ParText(doc, f.Start.Par);
        // The end is cut to the text length, since a selection can reach past the last character
        // returned by ParText.
        const int32_t a = f.Start.Offset, b = std::min<int32_t>(f.End.Offset, int32_t(text.size()));
        if (b <= a || b - a > kMaxThesaurusWord)
            return w;
        // Both edges on a word boundary: no letter of the same word outside.
        if ((a > 0 && tables.IsLetter(uint8_t(text[size_t(a - 1)])) && tables.IsLetter(uint8_t(text[size_t(a)]))) ||
            (b < int32_t(text.size()) && tables.IsLetter(uint8_t(text[size_t(b)])) &&
             tables.IsLetter(uint8_t(text[size_t(b - 1)]))))
            return w;
        w.Text = text.substr(size_t(a), size_t(b - a));
        w.Range = f;
        w.Replaceable = true;
    } else {
        const std::string text = ParText(doc, doc.Caret.Par);
        int32_t a = std::min<int32_t>(doc.Caret.Offset, int32_t(text.size()));
        int32_t b = a;
        // Widens from the caret in both directions, then trims the edges to letters, so
        // apostrophes and hyphens count only inside a word. With "-well-known-" the range first is
        // 0 to 12 and then 1 to 11, which gives "well-known". If no letter is left, the range is
        // empty and no word results.
        while (a > 0 && IsWordChar(uint8_t(text[size_t(a - 1)]), tables, language))
            --a;
        while (b < int32_t(text.size()) && IsWordChar(uint8_t(text[size_t(b)]), tables, language))
            ++b;
        while (a < b && !tables.IsLetter(uint8_t(text[size_t(a)])))
            ++a;
        while (b > a && !tables.IsLetter(uint8_t(text[size_t(b - 1)])))
            --b;
        if (b > a && b - a <= kMaxThesaurusWord) {
            w.Text = text.substr(size_t(a), size_t(b - a));
            MakeTextPos(doc.Caret.Par, a, w.Range.Start);
            MakeTextPos(doc.Caret.Par, b, w.Range.End);
            w.Replaceable = true;
        }
    }
    // Brings the word into the form used for the lookup, with plain apostrophes. The replaced
    // character is remembered; if the word has different ones, the last is kept. Each change is
    // one byte for one byte, so the length still matches Range.
    for (char& c : w.Text) {
        if (c == '\r')
            c = '-';
        else if (c != '\'' && IsApostropheChar(uint8_t(c), language)) {
            w.Apostrophe = c;
            c = '\'';
        }
    }
    return w;
}

// The replacement in the case of the looked-up word.
std::string AdaptCase(std::string replacement, const std::string& word, const TLangTables& tables) {
    const bool hasLower = std::any_of(word.begin(), word.end(), [&](char c) { return tables.IsLower(uint8_t(c)); });
    const bool hasUpper = std::any_of(word.begin(), word.end(), [&](char c) { return tables.IsUpper(uint8_t(c)); });
    // No lower-case letter but at least one capital: the whole replacement becomes capitals, so
    // "HOUSE" with "home" gives "HOME". A word of one capital letter falls under this too.
    if (!hasLower && hasUpper)
        return tables.Upper(replacement);
    const bool replacementUpper =
        std::any_of(replacement.begin(), replacement.end(), [&](char c) { return tables.IsUpper(uint8_t(c)); });
    // A capital at the start is carried over, so "House" with "home" gives "Home". A replacement
    // that already has a capital somewhere keeps its own spelling.
    if (!word.empty() && tables.IsUpper(uint8_t(word[0])) && !replacementUpper && !replacement.empty())
        replacement[0] = char(tables.ToUpper(uint8_t(replacement[0])));
    return replacement;
}

void Thesaurus(TDoc& doc) {
    const TThesaurusWord word = ThesaurusWord(doc);
    const TLangTables& tables = LangTables(SelectionLanguage(doc));
    std::string result;
    // The dialog opens even without a word from the document, but a chosen result is then dropped
    // because there is no range to replace.
    if (!ShowModalThesaurus(word.Text, result, word.Replaceable) || !word.Replaceable)
        return;
    result = AdaptCase(result, word.Text, tables);
    // Undoes the change made for the lookup. Without a special apostrophe in the word this
    // replaces ' by itself and changes nothing.
    std::replace(result.begin(), result.end(), '\'', word.Apostrophe);
    doc.SetSelection(word.Range.Start.Par, word.Range.Start.Offset, TDoc::kSelReplace, word.Range.End.Offset,
                     word.Range.End.Par);
    TMemory text;
    text.Append(result.data(), int32_t(result.size()));
    ExecuteCommand(doc, TInputTextArgs{&text, 0});
}

} // namespace

// Adds the option controls to the word-list editor and connects them to the options. The handlers
// write each change at once, and the one for Collect keeps a reference to the checker, which
// therefore has to live as long as the dialog.
void TCommandManager::AddZovorOderControls(TStrLstEditForm& dialog, TSpellchecker& checker) {
    TZovorOderControls& c = ZovorOderControls();
    auto check = [&dialog](const char* caption, int left, int top, bool bold) {
        auto* box = new platform::TCheckBox(&dialog);
        box->SetParent(&dialog);
        box->SetText(caption);
        box->SetBounds(left, top, 280, 18);
        if (bold) {
            platform::TFontSpec font = box->Font();
            font.Style |= 1;
            box->SetFont(font);
        }
        return box;
    };
    // "Enable" goes on top: everything the editor has moves down by its row.
    constexpr int kRow = 24;
    // This must come before the new controls are created, or they would be moved as well.
    for (platform::TControl* control : dialog.Controls())
        control->SetTop(control->Top() + kRow);
    // Measured after the move, so the new rows start 8 below the list's final position.
    const int below = dialog.StrLstBx->Top() + dialog.StrLstBx->Height() + 8;
    c.Enable = check("E&nable Zovor Oder", 8, 6, true);
    c.Collect = check("&Collect words for Zovor Oder", 8, below, true);
    c.Exclude = check("Exclude &password-protected documents", 24, below + 22, false);
    c.LengthLbl = new platform::TLabel(&dialog);
    c.LengthLbl->SetParent(&dialog);
    c.LengthLbl->SetCaption("Suggestions must be &longer than the typed word by at least");
    c.LengthLbl->SetBounds(8, below + 48, 350, 16);
    c.Length = new TUpDownEdit(&dialog);
    c.Length->SetParent(&dialog);
    c.Length->SetBounds(8, below + 66, 60, 22);
    c.Length->SetNrOfDigitsAfterSeparator(0);
    c.Length->Min = 1;
    c.Length->Max = 20;
    c.Length->Increment = 1;
    c.Length->AttachUpDown();
    c.UnitLbl = new platform::TLabel(&dialog);
    c.UnitLbl->SetParent(&dialog);
    c.UnitLbl->SetCaption("character(s)");
    c.UnitLbl->SetBounds(92, below + 69, 100, 16);
    // Wide enough for the length label in one line.
    dialog.SetWidth(std::max(dialog.Width(), 372));
    // The space at the top plus that below the list: 8 of gap, 66 down to the length field and 22
    // for its height make 96.
    dialog.SetHeight(dialog.Height() + kRow + 96);
    dialog.ButtonRow->CreateButtons();

    TOptions& o = Options();
    // The values are set before the handlers are attached, so filling the dialog neither asks
    // questions nor writes options.
    c.Enable->SetChecked(o.ZovorOder);
    c.Collect->SetChecked(checker.CollectsWords());
    c.Exclude->SetChecked(o.ZovorOder_DontCollectEncDoc);
    c.Length->SetValue(o.ZovorOder_SuggAddedLength);
    c.Enable->OnClick = [](platform::TComponent*) {
        TZovorOderControls& z = ZovorOderControls();
        TOptions& options = Options();
        // Zovor Oder needs spelling as you type. Agreeing turns that on for all documents;
        // declining clears the box again, and the option below takes the box's final state.
        if (z.Enable->Checked() && (options.Flags2 & kSpellAsYouType) == 0) {
            if (ShowOptionalMessage(OptionalMessage(kAskEnableSpellAsYouType).Text, kMsgConfirm,
                                    kAskEnableSpellAsYouType) == kResultYes) {
                options.Flags2 = static_cast<uint16_t>(options.Flags2 | kSpellAsYouType);
                GetSpellcheckManager().LexiconsChanged();
                RelayoutAll();
                CommandShellServices().InvalidateUI();
            } else {
                z.Enable->SetChecked(false);
            }
        }
        options.ZovorOder = z.Enable->Checked();
        UpdateZovorOderStates();
    };
    c.Collect->OnClick = [&checker](platform::TComponent*) {
        checker.SetCollectsWords(ZovorOderControls().Collect->Checked());
        UpdateZovorOderStates();
    };
    c.Exclude->OnClick = [](platform::TComponent*) {
        Options().ZovorOder_DontCollectEncDoc = ZovorOderControls().Exclude->Checked();
    };
    c.Length->OnValueChanged = [](platform::TComponent*) {
        TUpDownEdit* edit = ZovorOderControls().Length;
        // While the text is not valid, the option keeps its last good value;
        // ValidateZovorOderOptions deals with the text when the dialog is to close.
        if (edit->IsValid()) {
            edit->TakeValueFromText();
            Options().ZovorOder_SuggAddedLength = edit->Value();
        }
    };
    UpdateZovorOderStates();
}

// Returns false, after showing the error, to keep the dialog open while the length is not valid.
// Without an open dialog there is nothing to check and the result is true.
bool TCommandManager::ValidateZovorOderOptions() {
    TUpDownEdit* edit = ZovorOderControls().Length;
    if (!edit)
        return true;
    if (!edit->IsValid()) {
        edit->ShowValidationError();
        return false;
    }
    edit->TakeValueFromText();
    Options().ZovorOder_SuggAddedLength = edit->Value();
    return true;
}

int32_t CurrentMouseMode() { return MouseModeValue(); }

namespace {

// The Spelling command: the word being typed is judged first so that the run
// sees its verdict.
void Spellcheck(TDoc& doc) {
    if (SpellcheckShellServices().CheckPendingWord)
        SpellcheckShellServices().CheckPendingWord(doc);
    GetSpellcheckManager().RunSpellcheck(doc, kSpellRunInteractive, nullptr);
}

// The Spelling dialog for the misspelt word at the caret alone; its Change All
// can turn it into a run over the whole document.
void SpellcheckWordAtCaret(TCommandManager& manager, TDoc& doc) {
    TSpellcheckManager& spelling = GetSpellcheckManager();
    spelling.CheckWordAtCaret(doc);
    // A copy, not a reference: the run below can replace the manager's caret check, and the
    // position is needed again afterwards.
    const TTextSpan word = spelling.CaretCheck().Word;
    if (word.Length > 0)
        doc.SetSelection(word.Pos.Par, word.Pos.Offset, TDoc::kSelReplace, word.Pos.Offset + word.Length,
                         word.Pos.Par);
    manager.SetState(kCmdStateSpellFromMenu, true);
    spelling.SingleWordRun = true;
    // Both flags have to be cleared on every way out. If they stayed set after an exception, the
    // next ordinary spelling run would still be treated as a run over a single word.
    try {
        Spellcheck(doc);
    } catch (...) {
        spelling.SingleWordRun = false;
        manager.SetState(kCmdStateSpellFromMenu, false);
        throw;
    }
    spelling.SingleWordRun = false;
    manager.SetState(kCmdStateSpellFromMenu, false);
    // The run may have shortened the document, so the caret returns to the word only if its
    // paragraph still exists.
    if (word.Length > 0 && word.Pos.Par < doc.ParCount())
        doc.PlaceCaret(word.Pos, TDoc::kCaretClearSelection);
    // Handled after SingleWordRun is cleared, so that this second run is not limited to the word.
    // The request is reset first so that it starts just one run.
    if (spelling.WholeDocumentRequested) {
        spelling.WholeDocumentRequested = false;
        Spellcheck(doc);
    }
}

} // namespace

// Only a range test, both ends included; LanguageCommandBuilt tells whether an id in it can be
// carried out.
bool IsLanguageCommand(int32_t id) { return id >= 700 && id <= 890; }

// Keep this in step with ExecuteLanguageCommand: each id accepted here has a branch there. The
// last two ids depend on a service function being set, so their answer can change while the
// program runs.
bool LanguageCommandBuilt(int32_t id) {
    if (id >= kCmdMouseModeBase && id <= kCmdPickFormat)
        return true;
    switch (id) {
    case kCmdMagnifierOrViruDodo:
    case 800: case 822:
    case 813: case 814: case 816: case 817: case 819: case 825: case 828: case 840: case kCmdShowNextMisspelling:
    case 850: case 860: case 863: case 864: case 870: case 875: case 880:
        return true;
    case 890: return bool(LanguageToolServices().ShowOverusedWordsForm);
    case 831: return bool(CommandDialogServices().ShowOptionsDialog);
    default: return false;
    }
}

bool ThesaurusCommandEnabled() {
    TDoc* doc = CommandManager().ActiveDoc();
    // The low ten bits of a language id are the primary language, so all regional forms of English
    // pass: 1033 (0x409) and 2057 (0x809) both give 9.
    return doc && (SelectionLanguage(*doc) & 0x3FF) == kPrimaryEnglish && ThesaurusAvailable();
}

void ExecuteLanguageCommand(TCommandManager& manager, int32_t id) {
    // Mouse modes return early because SetMouseMode refreshes the display itself where needed; the
    // other commands reach the InvalidateUI call at the end.
    if ((id >= kCmdMouseModeBase && id <= kCmdPickFormat) || id == kCmdMagnifierOrViruDodo) {
        SetMouseMode(manager, id);
        return;
    }
    TDoc* doc = manager.ActiveDoc();
    // May be null, so each command that needs the checker tests it and otherwise does nothing. The
    // same goes for the document.
    TSpellchecker* checker = CurrentChecker();
    switch (id) {
    case 800:
        if (doc)
            Spellcheck(*doc);
        break;
    case 822:
        if (doc)
            SpellcheckWordAtCaret(manager, *doc);
        break;
    case 813:
        if (checker)
            checker->IgnoreAll(MenuWord());
        break;
    case 814:
        if (checker) {
            // Words that were ignored until now count as misspelt again, so the manager is told
            // before the repaint.
            checker->ClearIgnoreList();
            GetSpellcheckManager().LexiconsChanged();
            RepaintActiveDocument();
        }
        break;
    case 816:
        if (checker && EnsureUserDictionary(*checker))
            checker->AddWordToLexicon(MenuWord(), 0);
        break;
    case 817:
        if (checker && EnsureUserDictionary(*checker)) {
            // The word is passed through a variable, not an argument, so it has to be set before
            // EditLexicon is called.
            StrLstEditInitialText = MenuWord();
            checker->EditLexicon(0);
        }
        break;
    case 819: {
        const std::string word = MenuWord();
        // The language comes from the checker, else from the document's selection, and with
        // neither it is 1033, US English.
        ShowAutocorrectOptions(checker ? checker->LanguageId() : (doc ? SelectionLanguage(*doc) : 1033), &word);
        break;
    }
    case 825: ToggleSpellAsYouType(); break;
    case 828:
        // Flips only the display of the underlines; spelling as you type keeps its own bit in the
        // same field.
        Options().Flags2 = static_cast<uint16_t>(Options().Flags2 ^ kSpellUnderline);
        RelayoutAll();
        break;
    case 840:
        if (doc)
            DeleteDoubledWord(*doc);
        break;
    case kCmdShowNextMisspelling:
        if (doc && SpellcheckManagerExists())
            GetSpellcheckManager().GoToNextSpellingProblem();
        break;
    case 850:
        if (doc)
            AutoCorrectDocument(*doc);
        break;
    case 860:
        if (doc)
            ShowAutocorrectOptions(SelectionLanguage(*doc));
        break;
    case 870:
        if (doc)
            Hyphenation(*doc);
        break;
    case 875:
        if (doc) {
            // The command carries all hyphenation settings together, so the current ones are read
            // first and only Automatic is flipped.
            THyphenationOptions o = DocumentHyphenation(*doc);
            o.Automatic = o.Automatic ? 0 : 1;
            ApplyHyphenation(*doc, o);
        }
        break;
    case 863:
        if (doc)
            ZovorOderDialog(*doc, manager);
        break;
    case 864:
        if (doc)
            AddToZovorOder(*doc);
        break;
    case 880:
        if (doc)
            Thesaurus(*doc);
        break;
    case 890:
        if (LanguageToolServices().ShowOverusedWordsForm)
            LanguageToolServices().ShowOverusedWordsForm();
        break;
    case 831:
        // The Options dialog at its spelling page.
        if (CommandDialogServices().ShowOptionsDialog)
            CommandDialogServices().ShowOptionsDialog(5);
        break;
    default: break;
    }
    CommandShellServices().InvalidateUI();
}
