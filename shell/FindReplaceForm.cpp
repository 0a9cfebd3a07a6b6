/*
 * Runs the one shared find and replace window: it compiles the patterns typed there, searches the
 * active document and keeps a separate search state per document. FindNext, ReplaceCurrent and
 * FindOrReplaceAll pass their work to RunCommand, which checks the patterns, fixes the scope,
 * limits input and then calls that work. OptionFlags is the stored form of the options:
 * SetOptionsFromFlags derives FindOptions from it, and UpdateLayout copies it to the controls
 * while Updating keeps their handlers quiet. A search scope has mode 1 for the selection, 2 for
 * the remainder and 0 for the whole body, and AskToContinue moves it on. CreateFindReplaceForm
 * must have run before FindReplaceForm returns a window.
 */
#include "shell/FindReplaceForm.h"

#include "commands/CommandDialogServices.h"
#include "commands/CommandManager.h"
#include "commands/HotKeys.h"
#include "commands/ToolbarImages.h"
#include "commands/Toolbars.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/Styles.h"
#include "editing/FindReplace.h"
#include "editing/Operations.h"
#include "editing/SearchPattern.h"
#include "editing/Statistics.h"
#include "foundation/dialogs/BrowseStringList.h"
#include "foundation/dialogs/ChooseLang.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/ui/Menus.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Forms.h"
#include "platform/Screen.h"
#include "platform/Toolbar.h"
#include "shell/DocDispatcher.h"
#include "shell/DocForm.h"
#include "shell/MainForm.h"

#include <algorithm>
#include <optional>

namespace {

using platform::TComponent;

constexpr int32_t kHelpContext = 6000;
constexpr int32_t kEventFound = 2500;
constexpr uint8_t kMsgSelectionSearched = 37;
constexpr uint8_t kMsgEndOfDocument = 19;
// AskToContinue refuses once WrapCount is above this, so one command can go round the document 16
// times, at counts 0 to 15, before the question stops coming.
constexpr int32_t kMaxQuestions = 15;
// Measured in offsets within one paragraph and inclusive: a selection of 64 is still taken into
// the find box, one of 65 is not.
constexpr int32_t kMaxFindTextFromSelection = 64;
constexpr int32_t kProgressParagraphs = 100;
// Bits of OptionFlags, which SaveState writes to the settings as a number, so a changed value
// would misread saved options. Exact match searching backward is 1 + 4 = 5.
constexpr uint8_t kFlagExact = 1, kFlagWholeWords = 2, kFlagBackward = 4, kFlagWildcards = 8;

// Built on first use, and empty until CreateFindReplaceForm fills it and again after
// FreeFindReplaceForm.
std::unique_ptr<TFindReplaceForm>& Owned() {
    static std::unique_ptr<TFindReplaceForm> form;
    return form;
}

// Converts a measure given for 96 pixels per inch and drops the fraction: at 120 pixels per inch,
// 4 gives 5 and 453 gives 566.
int Scaled(int value) { return value * platform::ScreenPixelsPerInch() / 96; }

// Left and top count from the given parent, so the same spot needs other numbers on the form than
// on Panel. The size is in final pixels; callers scale it first.
template <class T>
T* Make(platform::TWinControl* parent, int left, int top, int width, int height) {
    auto* control = new T(parent);
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

platform::TButton* MakeButton(platform::TWinControl* parent, const std::string& caption, int left, int top, int width,
                              std::function<void()> click) {
    auto* b = Make<platform::TButton>(parent, left, top, width, 24);
    b->SetCaption(caption);
    b->OnClick = [click](TComponent*) { click(); };
    return b;
}

platform::TCheckBox* MakeCheck(platform::TWinControl* parent, const std::string& caption, int left, int top,
                               int width) {
    auto* c = Make<platform::TCheckBox>(parent, left, top, width, 18);
    c->SetText(caption);
    return c;
}

platform::TLabel* MakeLabel(platform::TWinControl* parent, const std::string& caption, int left, int top, int width) {
    auto* l = Make<platform::TLabel>(parent, left, top, width, 16);
    l->SetCaption(caption);
    return l;
}

// Without exact, case is folded for ASCII letters alone, so "Word" equals "word" but "É" and "é"
// stay different. The size check comes first because the loop indexes both strings by the length
// of a.
bool SameText(const std::u16string& a, const std::u16string& b, bool exact) {
    if (exact)
        return a == b;
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        // The bound keeps the argument within the range that std::tolower accepts; a larger
        // char16_t value would be outside it.
        if (x < 128)
            x = char16_t(std::tolower(x));
        if (y < 128)
            y = char16_t(std::tolower(y));
        if (x != y)
            return false;
    }
    return true;
}

// While this state is set, AskToContinue declines without asking, and FindNext neither moves the
// caret back nor reports a failed search.
bool Running() { return CommandManager().HasState(kCmdStateBrowsing); }
bool StopRequested() { return CommandManager().HasState(kCmdStateStopRequested); }

TFragment Fragment(const TTextPos& start, const TTextPos& end) { return TFragment{start, end}; }

} // namespace

// Draws two stacked triangles with rows 7, 5, 3 and 1 pixels wide, centred on column 3. Expanded,
// the first fills rows 6 up to 3 and the second 10 up to 7, so they point up; collapsed, they fill
// 3 to 6 and 7 to 10 and point down.
platform::TImage MoreLessGlyph(bool expanded) {
    const int32_t height = expanded ? 14 : 12;
    platform::TImage image(7, height, platform::TImageFormat::Argb32);
    image.Fill(0xFFFFFFFFu);
    static constexpr int32_t kWidths[] = {7, 5, 3, 1};
    for (int32_t triangle = 0; triangle < 2; ++triangle)
        for (int32_t row = 0; row < 4; ++row) {
            const int32_t y = expanded ? 6 - row + triangle * 4 : 3 + row + triangle * 4;
            const int32_t half = kWidths[row] / 2;
            for (int32_t x = 3 - half; x <= 3 + half; ++x)
                image.SetPixel(x, y, 0xFF000000u);
        }
    return image;
}

// Null before CreateFindReplaceForm and after FreeFindReplaceForm, so callers must test the
// result.
TFindReplaceForm* FindReplaceForm() { return Owned().get(); }

// A second call keeps the existing window. The observer is added once per process, even if the
// window is freed and made again, and it looks the window up when a document dies instead of
// capturing it, so no stale pointer remains after FreeFindReplaceForm.
void CreateFindReplaceForm() {
    if (!Owned())
        Owned() = std::make_unique<TFindReplaceForm>();
    static bool observing = false;
    if (!observing) {
        observing = true;
        TDoc::AddDestroyObserver([](TDoc& doc) {
            if (TFindReplaceForm* form = FindReplaceForm())
                form->ForgetDocument(doc);
        });
    }
}

// The state is saved before the reset because SaveState reads the histories and the position from
// the live controls. Calling this with no window does nothing.
void FreeFindReplaceForm() {
    if (Owned())
        Owned()->SaveState();
    Owned().reset();
}

// --- Construction -------------------------------------------------------------------

TFindReplaceForm::TFindReplaceForm() : TFloatingNonModalForm(nullptr) {
    SetCaption("Find / Replace");
    SetBorderStyle(platform::TBorderStyle::Dialog);
    SetFormStyle(platform::TFormStyle::StayOnTop);
    SetHelpContext(kHelpContext);
    SetBounds(Left(), Top(), Scaled(453), Scaled(172));

    PageControl = Make<platform::TPageControl>(this, Scaled(4), Scaled(4), Scaled(445), Scaled(130));
    FindPage = new platform::TTabSheet(this, PageControl, "Find");
    ReplacePage = new platform::TTabSheet(this, PageControl, "Replace");
    PageControl->OnChange = [this](TComponent*) { PageControlChange(); };
    // The panel is a child of the form and not of a tab sheet, so one set of controls serves both
    // pages; UpdateLayout shows or hides the replace row when the page changes.
    Panel = Make<platform::TPanel>(this, Scaled(10), Scaled(34), Scaled(433), Scaled(97));

    FindLbl = MakeLabel(Panel, "&Find what:", Scaled(4), Scaled(6), Scaled(90));
    // A child of the form, unlike the label and buttons in its row. The panel starts at (10, 34),
    // so top 36 here is top 2 on the panel, level with the "^" button; likewise 103 for the
    // replace box is 69 on the panel.
    FindCmbBx = Make<platform::TComboBox>(this, Scaled(104), Scaled(36), Scaled(214), Scaled(22));
    FindCmbBx->OnChange = [this](TComponent*) { PatternTextChanged(*FindCmbBx); };
    AddSymbToFindSpdBtn = MakeButton(Panel, "^", Scaled(312), Scaled(2), Scaled(22), [this] { AddSymbolClick(false); });
    FindFmtChkBx = MakeCheck(Panel, "For&mat", Scaled(4), Scaled(28), Scaled(90));
    FindFmtPanel = Make<platform::TPanel>(Panel, Scaled(94), Scaled(26), Scaled(214), Scaled(24));

    ReplaceLbl = MakeLabel(Panel, "&Replace with:", Scaled(4), Scaled(52), Scaled(90));
    ReplaceCmbBx = Make<platform::TComboBox>(this, Scaled(104), Scaled(103), Scaled(214), Scaled(22));
    ReplaceCmbBx->OnChange = [this](TComponent*) { PatternTextChanged(*ReplaceCmbBx); };
    AddSymbToRplcSpdBtn = MakeButton(Panel, "^", Scaled(312), Scaled(69), Scaled(22), [this] { AddSymbolClick(true); });
    RplcFmtChkBx = MakeCheck(Panel, "Forma&t", Scaled(4), Scaled(100), Scaled(90));
    // The combo box lies over the row beside its check box, so the buttons
    // sit above it, beside the label.
    RplcFmtPanel = Make<platform::TPanel>(Panel, Scaled(104), Scaled(73), Scaled(204), Scaled(23));
    AddSymbToFindSpdBtn->OnClick = [this](TComponent*) { AddSymbolClick(false); };

    // The command buttons in a column beside the boxes; More/Less and Close
    // sit on the scope line below the pages.
    const int buttonsLeft = Scaled(344);
    FindNextBtn = MakeButton(Panel, "Find &Next", buttonsLeft, Scaled(0), Scaled(86), [this] { FindNextBtnClick(); });
    FindNextBtn->SetDefault(true);
    FindAllBtn =
        MakeButton(Panel, "Find && &Select All", buttonsLeft, Scaled(24), Scaled(86), [this] { FindAllBtnClick(); });
    RplcBtn = MakeButton(Panel, "Re&place", buttonsLeft, Scaled(48), Scaled(86), [this] { RplcBtnClick(); });
    RplcAllBtn = MakeButton(Panel, "Replace &All", buttonsLeft, Scaled(72), Scaled(86), [this] { RplcAllBtnClick(); });
    MoreLessSpdBtn = MakeButton(this, "More", Scaled(8), Scaled(142), Scaled(60), [this] { MoreLessSpdBtnClick(); });
    CloseBtn = MakeButton(this, "Close", Scaled(369), Scaled(142), Scaled(80), [this] { CloseBtnClick(); });
    CloseBtn->SetCancel(true);

    OptPanel = Make<platform::TPanel>(Panel, Scaled(4), Scaled(126), Scaled(340), Scaled(40));
    WholeWordsChkBx = MakeCheck(OptPanel, "&Whole words", Scaled(4), Scaled(2), Scaled(110));
    MatchChkBx = MakeCheck(OptPanel, "&Exact match", Scaled(118), Scaled(2), Scaled(110));
    WildcardChkBx = MakeCheck(OptPanel, "&Use wildcards", Scaled(232), Scaled(2), Scaled(110));
    DirectionLbl = MakeLabel(OptPanel, "Search &direction:", Scaled(4), Scaled(20), Scaled(110));
    DirectionCmbBx = new platform::TComboBox(OptPanel, platform::TComboStyle::DropDownList);
    DirectionCmbBx->SetParent(OptPanel);
    DirectionCmbBx->SetBounds(Scaled(118), Scaled(18), Scaled(110), Scaled(22));
    // The order matters: OptionControlChange reads index 0 as backward, and UpdateLayout selects 0
    // or 1 to match.
    DirectionCmbBx->AddItem(u"Backward");
    DirectionCmbBx->AddItem(u"Forward");
    // These boxes share one handler that reads the state of all the controls together, so it need
    // not know which of them changed.
    for (platform::TCheckBox* box : {FindFmtChkBx, RplcFmtChkBx, WholeWordsChkBx, MatchChkBx, WildcardChkBx})
        box->OnClick = [this](TComponent*) { OptionControlChange(); };
    DirectionCmbBx->OnChange = [this](TComponent*) { OptionControlChange(); };

    SearchScopeLbl = MakeLabel(this, "", Scaled(76), Scaled(146), Scaled(286));
    SearchScopeLbl->SetAlignment(platform::TAlignment::RightJustify);
    platform::TFontSpec bold = SearchScopeLbl->Font();
    bold.Style |= 1;
    SearchScopeLbl->SetFont(bold);
    SearchScopeLbl2 = MakeLabel(this, "Search:", Scaled(76), Scaled(146), Scaled(50));
    SelRadBtn = Make<platform::TRadioButton>(this, Scaled(128), Scaled(144), Scaled(100), Scaled(18));
    SelRadBtn->SetText("se&lection");
    WholeDocRadBtn = Make<platform::TRadioButton>(this, Scaled(232), Scaled(144), Scaled(130), Scaled(18));
    WholeDocRadBtn->SetText("w&hole document");

    // Closing is never refused; the query serves as the moment to drop the find starts and save
    // the settings.
    OnCloseQuery = [this](TComponent*, bool& canClose) {
        canClose = true;
        FormClose();
    };
    FindFormat.Clear();
    ReplaceFormat.Clear();
    // Has to come after the combo boxes are made, because it fills their lists.
    LoadState();
}

TFindReplaceForm::~TFindReplaceForm() = default;

// --- Settings -----------------------------------------------------------------------

void TFindReplaceForm::LoadState() {
    const TLooseSettings& o = Options().Loose;
    Expanded = o.FindReplaceSize ? 1 : 0;
    OptionFlags = uint8_t(o.FindTextFlags);
    // INT32_MIN in the settings means that no position was stored, and it becomes the form's own
    // marker for that.
    SavedLeft = o.FindReplaceX == INT32_MIN ? kNoSavedPosition : o.FindReplaceX;
    SavedTop = o.FindReplaceY == INT32_MIN ? kNoSavedPosition : o.FindReplaceY;
    // From the last to the first through the history rule, so the first is on top.
    const std::vector<std::u16string> finds = o.FindHistory, replaces = o.ReplaceHistory;
    // AddToHistory also puts its text into the box, so after the loop the box shows the newest
    // entry. The same holds for the replace box below.
    for (auto it = finds.rbegin(); it != finds.rend(); ++it)
        AddToHistory(*FindCmbBx, *it);
    for (auto it = replaces.rbegin(); it != replaces.rend(); ++it)
        AddToHistory(*ReplaceCmbBx, *it);
    // This sets FindOptions alone; the check boxes and the direction list get the loaded flags in
    // UpdateLayout.
    SetOptionsFromFlags();
}

void TFindReplaceForm::SaveState() const {
    TLooseSettings& o = Options().Loose;
    o.FindReplaceSize = Expanded;
    o.FindTextFlags = OptionFlags;
    // A window that was never shown has no position of the user's choosing, so the stored one is
    // left as it was.
    if (ShowCount > 0) {
        o.FindReplaceX = Left();
        o.FindReplaceY = Top();
    }
    o.FindHistory.clear();
    for (int i = 0; i < FindCmbBx->ItemCount(); ++i)
        o.FindHistory.push_back(FindCmbBx->ItemText(i));
    o.ReplaceHistory.clear();
    for (int i = 0; i < ReplaceCmbBx->ItemCount(); ++i)
        o.ReplaceHistory.push_back(ReplaceCmbBx->ItemText(i));
}

void TFindReplaceForm::SetOptionsFromFlags() {
    FindOptions.ExactMatch = OptionFlags & kFlagExact;
    FindOptions.UseWildcards = OptionFlags & kFlagWildcards;
    // Wildcards win over whole words: flags of 2 + 8 = 10 give UseWildcards true and WholeWords
    // false.
    FindOptions.WholeWords = (OptionFlags & kFlagWholeWords) && !FindOptions.UseWildcards;
    FindOptions.Backward = OptionFlags & kFlagBackward;
}

// --- Histories, symbols, options -------------------------------------------------------

void TFindReplaceForm::AddToHistory(platform::TComboBox& box, const std::u16string& text) {
    if (text.empty())
        return;
    // Duplicates are judged by the same option as the search. With exact match off, "word" finds
    // an existing "Word", moves that entry to the top and adds nothing.
    const bool exact = OptionFlags & kFlagExact;
    std::vector<platform::TListItem> items = box.Items();
    auto found = std::find_if(items.begin(), items.end(),
                              [&](const platform::TListItem& item) { return SameText(item.Text, text, exact); });
    if (found == items.end()) {
        // At least one entry is kept, even for a setting of 0 or less. With a limit of 3 and 3
        // entries, the oldest goes before the new one comes in, so the list stays at 3. While the
        // main window is starting nothing is cut here; TrimHistories can apply the limit
        // afterwards.
        const size_t keep = size_t(std::max(1, Options().General.DocsToKeep));
        const TMainForm* main = GetMainForm();
        const bool starting = main && main->StartupInProgress;
        while (!starting && items.size() >= keep)
            items.pop_back();
        items.insert(items.begin(), platform::TListItem{text, 0});
    } else if (found != items.begin()) {
        // Copied before the erase, which invalidates found.
        platform::TListItem moved = *found;
        items.erase(found);
        items.insert(items.begin(), moved);
    }
    box.SetItems(items);
    box.SetItemIndex(0);
    // The box takes the text of the top entry, which for a match without regard to case is the
    // older spelling. RunCommand compiles the patterns before it calls this, so the running search
    // still uses the text as typed.
    box.SetWideText(items.front().Text);
}

void TFindReplaceForm::TrimHistories() {
    // A limit of 0 empties the list here, whereas AddToHistory keeps at least one entry.
    const size_t keep = size_t(std::max(0, Options().General.DocsToKeep));
    for (platform::TComboBox* box : {FindCmbBx, ReplaceCmbBx}) {
        std::vector<platform::TListItem> items = box->Items();
        if (items.size() <= keep)
            continue;
        // Read before the items are replaced and written back after, so that text typed but not
        // yet searched for outlives the cut.
        const std::u16string text = box->WideText();
        items.resize(keep);
        box->SetItems(items);
        box->SetWideText(text);
    }
}

void TFindReplaceForm::PatternTextChanged(platform::TComboBox& box) {
    // Turns tab characters, such as pasted ones, into the caret code "^t": "a", tab, "b" becomes
    // "a^tb". The loop ends because the replacement holds no tab, and for the same reason a change
    // event raised by SetWideText would return at once.
    std::u16string text = box.WideText();
    if (text.find(u'\t') == std::u16string::npos)
        return;
    for (size_t at; (at = text.find(u'\t')) != std::u16string::npos;)
        text.replace(at, 1, u"^t");
    box.SetWideText(text);
}

void TFindReplaceForm::AddSymbolClick(bool replaceBox) {
    // The menu and its view are members, so they outlive this call and their items still exist
    // when the user picks one. The items are rebuilt on every click because the two boxes offer
    // different codes: those marked for both, plus the box's own.
    if (!m_symbolMenu)
        m_symbolMenu = std::make_unique<TMenu>(TMenu::TKind::Popup);
    m_symbolMenu->Items().Clear();
    platform::TComboBox* box = replaceBox ? ReplaceCmbBx : FindCmbBx;
    const TCaretCodeUse own = replaceBox ? TCaretCodeUse::Replace : TCaretCodeUse::Find;
    for (const TCaretCode& code : CaretCodes) {
        if (code.Use != TCaretCodeUse::Both && code.Use != own)
            continue;
        TMenuItem& item = m_symbolMenu->Items().Add(std::make_unique<TMenuItem>(code.Caption, 0));
        // Copied into the handler by value, which then needs nothing from the table. A picked code
        // is appended at the end of the box's text, not at its cursor.
        const char letter = code.Letter;
        item.OnClick = [box, letter](TMenuItem&) {
            std::u16string text = box->WideText();
            text += u'^';
            text += char16_t(static_cast<unsigned char>(letter));
            box->SetWideText(text);
        };
    }
    m_symbolView = std::make_unique<TMenuView>(*m_symbolMenu, Widget());
    m_symbolView->OnClick = [](TMenuItem& item) {
        if (item.OnClick)
            item.OnClick(item);
    };
    m_symbolView->Build();
    // The popup position is worked out from the window, so with the window hidden the menu is
    // built but not opened.
    if (Showing()) {
        platform::TButton* button = replaceBox ? AddSymbToRplcSpdBtn : AddSymbToFindSpdBtn;
        // The button's top right corner; the panel sits on the form's client area.
        m_symbolView->Native().Popup(Left() + Panel->Left() + button->Left() + button->Width(),
                                     Top() + Panel->Top() + button->Top());
    }
}

void TFindReplaceForm::OptionControlChange() {
    // UpdateLayout sets these controls one after another. Without this guard, a handler called
    // halfway would read the controls not yet set and write their old state back into OptionFlags.
    if (Updating)
        return;
    // An unchecked box means no format at all, so the parts chosen earlier are dropped and must be
    // chosen again after it is checked.
    if (!FindFmtChkBx->Checked())
        FindFormat.Clear();
    if (!RplcFmtChkBx->Checked())
        ReplaceFormat.Clear();
    // A row of buttons is made when its box is first checked. MakeFormatButtons fills the whole
    // row in one go, so the first entry tells whether the row exists.
    if (FindFmtChkBx->Checked() && !FindFmtButtons[0])
        MakeFormatButtons(false);
    if (RplcFmtChkBx->Checked() && !RplcFmtButtons[0])
        MakeFormatButtons(true);
    auto setBit = [this](uint8_t bit, bool on) { OptionFlags = on ? OptionFlags | bit : OptionFlags & ~bit; };
    setBit(kFlagExact, MatchChkBx->Checked());
    setBit(kFlagWildcards, WildcardChkBx->Checked());
    if (!WildcardChkBx->Checked())
        setBit(kFlagWholeWords, WholeWordsChkBx->Checked());
    setBit(kFlagBackward, DirectionCmbBx->ItemIndex() == 0);
    SetOptionsFromFlags();
    UpdateLayout(false);
}

// --- Format buttons -------------------------------------------------------------------

void TFindReplaceForm::MakeFormatButtons(bool replace) {
    auto& buttons = replace ? RplcFmtButtons : FindFmtButtons;
    platform::TPanel* panel = replace ? RplcFmtPanel : FindFmtPanel;
    // The enumerators must run from 0 to kSearchFormatPartCount - 1: the same number gives the
    // part, the place in the row and the index in the array.
    for (int i = 0; i < kSearchFormatPartCount; ++i) {
        const auto part = TSearchFormatPart(i);
        auto* button = new platform::TSpeedButton(panel);
        button->SetParent(panel);
        // The scaled width is multiplied, not the product scaled, so neighbours touch without
        // gaps. At 120 pixels per inch the width is 28 and the fourth button starts at 84, where
        // scaling 69 would give 86.
        button->SetBounds(i * Scaled(23), 0, Scaled(23), Scaled(22));
        // The tag holds the command number, which also selects the picture on the next lines.
        button->Tag = SearchFormatCommand(part, replace);
        platform::TImage glyph;
        ToolbarManager().GetButtonImages().GetButtonBitmap(button->Tag, glyph);
        button->SetGlyph(glyph);
        button->OnClick = [this, part, replace](TComponent*) { FormatButtonClick(part, replace); };
        buttons[size_t(i)] = button;
    }
    UpdateFormatHints();
}

void TFindReplaceForm::UpdateFormatHints() {
    for (const bool replace : {false, true}) {
        const auto& buttons = replace ? RplcFmtButtons : FindFmtButtons;
        const TFindFormat& format = replace ? ReplaceFormat : FindFormat;
        // Entries are null until the row's check box has been checked for the first time, hence
        // the test.
        for (int i = 0; i < kSearchFormatPartCount; ++i)
            if (buttons[size_t(i)])
                buttons[size_t(i)]->SetHint(SearchFormatHint(TSearchFormatPart(i), replace, format));
    }
}

void TFindReplaceForm::FormatButtonClick(TSearchFormatPart part, bool replace) {
    // The dialogs below work on copies, and the format is written when they report OK, so a
    // cancelled dialog leaves it unchanged. A dialog service that is not set acts like a cancel.
    TFindFormat& format = replace ? ReplaceFormat : FindFormat;
    TDoc* doc = GetActiveDocument();
    const TCommandDialogServices& dialogs = CommandDialogServices();
    switch (part) {
    case TSearchFormatPart::Font: {
        TCharFormat chars = format.Chars;
        if (dialogs.ShowFontFormatDialog && dialogs.ShowFontFormatDialog(chars, 1, 6000)) {
            // The dialog leaves the language out; it keeps its own button.
            chars[kCharLanguage] = format.Chars[kCharLanguage];
            format.Chars = chars;
        }
        break;
    }
    case TSearchFormatPart::Language: {
        int32_t language = format.Chars[kCharLanguage];
        // With no language chosen yet, the list opens at the language of the text at the caret, or
        // at 1033 when no document is open.
        if (language == kUndefinedAttr)
            language = doc ? doc->LanguageAt(doc->Caret.Par, doc->Caret.Offset) : 1033;
        if (ChooseLanguage(language, kChooseLangOkIsChoice, "Language", 6000))
            format.Chars[kCharLanguage] = language;
        break;
    }
    case TSearchFormatPart::Paragraph: {
        TParFormat pars = format.Pars;
        const TPageParams page = doc ? doc->FinalSection().PageParams : TPageParams{};
        if (dialogs.ShowParagraphFormatDialog && dialogs.ShowParagraphFormatDialog(pars, page, 1, 6000))
            format.Pars = pars;
        break;
    }
    case TSearchFormatPart::Style: {
        if (!doc || !doc->Styles)
            break;
        std::vector<std::string> names;
        for (int32_t i = 0; i < doc->Styles->Count(); ++i)
            names.push_back((*doc->Styles)[i].DisplayName);
        // std::unique removes only neighbouring duplicates, so the names have to be sorted first.
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        const auto& buttons = replace ? RplcFmtButtons : FindFmtButtons;
        const platform::TScreenRect at = buttons[size_t(part)]->ScreenRect();
        // The callback owns a copy of the names and looks the format up again through replace, so
        // it does not depend on this call's locals. It refreshes the hints itself, as the choice
        // may come after the refresh at the end of this method. An index outside the list means
        // that nothing was chosen.
        ShowStringListPopup(names, at.Left, at.Bottom, [this, names, replace](int index) {
            if (index < 0 || size_t(index) >= names.size())
                return;
            (replace ? ReplaceFormat : FindFormat).StyleName = names[size_t(index)];
            UpdateFormatHints();
        });
        break;
    }
    }
    UpdateFormatHints();
}

void TFindReplaceForm::MoreLessSpdBtnClick() {
    Expanded = Expanded ? 0 : 1;
    // Collapsing hides the format rows, so their formats are dropped too; otherwise a format
    // nobody can see would go on narrowing the search. Updating is set so that the two SetChecked
    // calls do not run OptionControlChange. The options held in OptionFlags stay in force.
    if (!Expanded) {
        Updating = true;
        FindFmtChkBx->SetChecked(false);
        RplcFmtChkBx->SetChecked(false);
        Updating = false;
        FindFormat.Clear();
        ReplaceFormat.Clear();
    }
    UpdateLayout(true);
}

// --- Layout --------------------------------------------------------------------------

void TFindReplaceForm::UpdateLayout(bool resize) {
    // Brings the controls into line with Page, Expanded and OptionFlags. Without resize the
    // window's size and place and the scope line stay put, which suits a change of page or option;
    // the first showing and the More/Less button pass true.
    Updating = true;
    PageControl->SetActivePageIndex(Page);
    const bool replace = Page == 1;
    const bool expanded = Expanded != 0;
    FindFmtChkBx->SetVisible(expanded);
    RplcFmtChkBx->SetVisible(expanded && replace);
    FindFmtPanel->SetVisible(expanded && FindFmtChkBx->Checked());
    RplcFmtPanel->SetVisible(expanded && replace && RplcFmtChkBx->Checked());
    for (platform::TControl* c : std::initializer_list<platform::TControl*>{ReplaceLbl, ReplaceCmbBx,
                                                                           AddSymbToRplcSpdBtn, RplcBtn, RplcAllBtn})
        c->SetVisible(replace);
    // The replace row moves down by 27 units to make room for the find format row: 52 to 79, 103
    // to 130 and 69 to 96.
    ReplaceLbl->SetTop(Scaled(expanded ? 79 : 52));
    ReplaceCmbBx->SetTop(Scaled(expanded ? 130 : 103));
    AddSymbToRplcSpdBtn->SetTop(Scaled(expanded ? 96 : 69));
    OptPanel->SetVisible(expanded);
    const bool wildcards = OptionFlags & kFlagWildcards;
    // Wildcards and whole words exclude each other, so with wildcards on the box is shown
    // unchecked and disabled, whatever the stored bit says.
    WholeWordsChkBx->SetChecked(!wildcards && (OptionFlags & kFlagWholeWords));
    WholeWordsChkBx->SetEnabled(!wildcards);
    MatchChkBx->SetChecked(OptionFlags & kFlagExact);
    WildcardChkBx->SetChecked(wildcards);
    DirectionCmbBx->SetItemIndex(OptionFlags & kFlagBackward ? 0 : 1);
    if (resize) {
        Panel->SetHeight(Scaled(expanded ? 167 : 97));
        PageControl->SetHeight(Scaled(expanded ? 200 : 130));
        const int32_t height = Scaled(expanded ? 242 : 172);
        const platform::TScreenRect screen = FormServices().MainWindowScreen();
        // Keeps the window on the screen at 96 pixels per inch like this: on a screen ending at
        // 1080, a window at 900 that grows to 242 would end at 1142, so it moves up to 838, though
        // never above the screen's top. Collapsed again, it ends at the screen's edge, so its top
        // moves down by the 70 it loses, to 908, and it still ends at 1080.
        int32_t top = Top();
        if (expanded && top + height > screen.Bottom)
            top = std::max(screen.Top, screen.Bottom - height);
        else if (!expanded && Top() + Height() >= screen.Bottom)
            top += Scaled(70);
        SetBounds(Left(), top, Width(), height);
        // The scope line moves by the same 70 units as the window's height; the two labels sit 4
        // lower than the buttons, to line up with their text.
        const int32_t scopeTop = Scaled(expanded ? 212 : 142);
        for (platform::TControl* c : std::initializer_list<platform::TControl*>{
                 SearchScopeLbl, SearchScopeLbl2, SelRadBtn, WholeDocRadBtn, MoreLessSpdBtn, CloseBtn})
            c->SetTop(c == SearchScopeLbl || c == SearchScopeLbl2 ? scopeTop + Scaled(4) : scopeTop);
    }
    if (expanded)
        UpdateFormatHints();
    MoreLessSpdBtn->SetCaption(expanded ? "Less" : "More");
    MoreLessImage = MoreLessGlyph(expanded);
    UpdateScopeLabel();
    Updating = false;
}

void TFindReplaceForm::PageControlChange() {
    Page = uint8_t(PageControl->ActivePageIndex() == 1 ? 1 : 0);
    UpdateLayout(false);
}

// --- Showing ---------------------------------------------------------------------------

void TFindReplaceForm::ShowFindReplace(uint8_t page) {
    Page = page ? 1 : 0;
    TDoc* doc = GetActiveDocument();
    if (doc && Options().FindWordAtCursor) {
        TTextSpan span;
        bool take = false;
        if (doc->HasSelection()) {
            const TFragment f = doc->Selection.First();
            // Only a single piece within one paragraph is taken as text to find. A longer, split
            // or multi-paragraph selection leaves the box as it was.
            if (doc->Selection.Count() == 1 && f.Start.Par == f.End.Par &&
                f.End.Offset - f.Start.Offset <= kMaxFindTextFromSelection) {
                span.Pos = f.Start;
                span.Length = f.End.Offset - f.Start.Offset;
                take = span.Length > 0;
            }
        } else {
            doc->WordAt(doc->Caret, span);
            take = span.Length > 0;
        }
        if (take) {
            std::u16string text;
            // DetermineScope reads the selection in the same line mode, so the text taken here
            // compares equal to the box there.
            doc->RangeText(span, TDoc::TLineMode::FindCodes, text);
            FindCmbBx->SetWideText(text);
        }
    }
    // The size is set at the first showing; later the window keeps the size and place it has.
    UpdateLayout(!m_shownOnce);
    m_shownOnce = true;
    ShowFloating();
    FindCmbBx->SetFocus();
    BringToFront();
}

void TFindReplaceForm::RunFindCommand(int32_t kind) {
    // Kinds 0, 1 and 3 are find, replace and replace all. Each opens the window until that sort of
    // command has been run once, and repeats it directly from then on.
    switch (kind) {
    case 0:
        if (FindDone)
            FindNext();
        else
            ShowFindReplace(0);
        break;
    case 1:
        if (ReplaceDone)
            ReplaceCurrent();
        else
            ShowFindReplace(1);
        break;
    case 2:
        // Repeats the last command. LastCommand is set to 0, 1 or 3 by the commands below, and 4
        // counts as a find; a value of 2 must never get in, as this call would then recurse
        // without end.
        RunFindCommand(LastCommand == 4 ? 0 : LastCommand);
        break;
    case 3:
        if (ReplaceDone)
            FindOrReplaceAll(true);
        else
            ShowFindReplace(1);
        break;
    default: break;
    }
}

void TFindReplaceForm::BrowseStep(bool backward) {
    if (!FindDone) {
        ShowFindReplace(0);
        return;
    }
    if (Page != 0) {
        Page = 0;
        UpdateLayout(false);
    }
    // The direction holds for this one step. Changing OptionFlags is enough, because CompileFind
    // derives FindOptions from it before the search; the user's own direction comes back even if
    // the search throws.
    const uint8_t saved = OptionFlags;
    OptionFlags = backward ? uint8_t(OptionFlags | kFlagBackward) : uint8_t(OptionFlags & ~kFlagBackward);
    auto restore = [&] {
        OptionFlags = saved;
        SetOptionsFromFlags();
    };
    try {
        FindNext();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

bool TFindReplaceForm::CompileFind(bool silent) {
    SetOptionsFromFlags();
    const std::u16string text = FindCmbBx->WideText();
    std::string message;
    bool ok = true;
    // An empty text is valid as long as a format is set: the search then goes by format alone.
    if (text.empty() && FindFormat.IsEmpty()) {
        ok = false;
        message = Expanded ? "Please either specify text to find, or use the buttons below the \"Find\" box to "
                             "specify a format pattern to search for."
                           : "Please specify text to find.";
    } else if (!CompileFindPattern(text)) {
        ok = false;
        message = "The \"Find what\" pattern is invalid.";
        if (!PatternError.empty())
            message += "\r\r" + PatternError;
    }
    if (ok)
        return true;
    // The window comes up with the text as it stands, for the user to mend.
    UpdateLayout(!m_shownOnce);
    m_shownOnce = true;
    ShowFloating();
    FindCmbBx->SetFocus();
    // The silent flag suppresses just the message; the window has come up in either case.
    if (!silent)
        ShowInfo(message);
    return false;
}

bool TFindReplaceForm::CompileReplace() {
    if (CompileReplacePattern(ReplaceCmbBx->WideText()))
        return true;
    // The replace box is hidden on the find page, so the page must change before the box can take
    // the focus.
    Page = 1;
    UpdateLayout(!m_shownOnce);
    m_shownOnce = true;
    ShowFloating();
    ReplaceCmbBx->SetFocus();
    std::string message = "The \"Replace with\" pattern is invalid.";
    if (!PatternError.empty())
        message += "\r\r" + PatternError;
    ShowInfo(message);
    return false;
}

// --- Scope ---------------------------------------------------------------------------

TDocSearch& TFindReplaceForm::SearchOf(TDoc& doc) { return m_searches[&doc]; }

bool TFindReplaceForm::SelectionIsFindResult(TDoc& doc) {
    // True only while the selection is exactly the recorded match; once the user changes the
    // selection it counts as the user's own again.
    const TDocSearch& s = SearchOf(doc);
    if (!s.HasFound || doc.Selection.Count() != 1)
        return false;
    const TFragment f = doc.Selection.First();
    return f.Start == s.Found.Start && f.End == s.Found.End;
}

void TFindReplaceForm::ForgetFindResult(TDoc& doc) {
    // Looks the entry up instead of using SearchOf, so that no state is created just to clear it.
    if (auto it = m_searches.find(&doc); it != m_searches.end())
        it->second.HasFound = false;
}

int32_t TFindReplaceForm::DetermineScope(TDoc& doc) {
    TDocSearch& s = SearchOf(doc);
    // Proposes a scope without storing it, so that UpdateScopeLabel can ask as well. A scope
    // already under way is kept, and a bare caret or the last match does not count as a selection
    // to search in.
    if (s.State.Scope.Mode != 0 || !doc.HasSelection() || SelectionIsFindResult(doc))
        return s.State.Scope.Mode;
    const TFragment body = doc.BodyRange();
    if (doc.Selection.Count() == 1) {
        const TFragment f = doc.Selection.First();
        if (f.Start == body.Start && f.End == body.End)
            return 0;
        // A short selection in one paragraph is more likely text than a place to search: 40
        // characters with 4 words give the whole document, 40 characters with 7 words go on to the
        // next test.
        if (f.Start.Par == f.End.Par && f.End.Offset - f.Start.Offset < 128 &&
            CountStatistics(doc, f).Words < 6)
            return 0;
        // A longer selection equal to the find text is the thing sought, so the whole document is
        // searched; otherwise the search stays inside the selection.
        if (f.Start.Par == f.End.Par) {
            std::u16string text;
            doc.FragmentTextW(f, TDoc::TLineMode::FindCodes, text);
            return text == FindCmbBx->WideText() ? 0 : 1;
        }
    }
    return 1;
}

void TFindReplaceForm::UpdateScopeLabel() {
    TDoc* doc = GetActiveDocument();
    const int32_t mode = doc ? SearchOf(*doc).State.Scope.Mode : 0;
    const int32_t proposed = doc && mode == 0 ? DetermineScope(*doc) : mode;
    // A selection that is worth searching alone: not a find result, and no
    // range a single character or a part of one word.
    bool worthwhile = doc && doc->HasSelection() && !SelectionIsFindResult(*doc);
    if (worthwhile)
        for (int32_t i = 0; i < doc->Selection.Count(); ++i) {
            const TFragment f = doc->Selection.Item(i);
            if (f.Start.Par == f.End.Par && (f.End.Offset - f.Start.Offset <= 1 || CountStatistics(*doc, f).Words <= 1))
                worthwhile = false;
        }
    bool radios = false;
    std::string text;
    // Shows a bold text, the two radio buttons or neither. Three words selected in one paragraph
    // give radio buttons with "whole document" checked, since DetermineScope proposes 0; several
    // selected paragraphs give them with "selection" checked.
    if (mode == 2) {
        text = "Searching document remainder";
    } else if (proposed == 1) {
        if (worthwhile)
            radios = true;
        else
            text = "Searching selection";
    } else if (worthwhile) {
        radios = true;
    }
    SearchScopeLbl->SetCaption(text);
    SearchScopeLbl->SetVisible(!radios && !text.empty());
    SearchScopeLbl2->SetVisible(radios);
    SelRadBtn->SetVisible(radios);
    WholeDocRadBtn->SetVisible(radios);
    if (radios) {
        // UpdateLayout calls this with Updating already true, so the old value is put back; a
        // plain false would end its guard too early.
        const bool wasUpdating = Updating;
        Updating = true;
        SelRadBtn->SetChecked(proposed == 1);
        WholeDocRadBtn->SetChecked(proposed != 1);
        Updating = wasUpdating;
    }
}

void TFindReplaceForm::ApplyScope(TDoc& doc) {
    TDocSearch& s = SearchOf(doc);
    int32_t mode = DetermineScope(doc);
    // The user's radio choice overrides the proposal, but only while no narrower scope is in
    // progress.
    if (SelRadBtn->Visible() && s.State.Scope.Mode == 0)
        mode = SelRadBtn->Checked() ? 1 : 0;
    const bool backward = OptionFlags & kFlagBackward;
    if (mode == 1 && s.State.Scope.Mode != 1) {
        // The fragments are copied because the selection itself moves to the match as soon as one
        // is found.
        s.State.Scope.Fragments.Assign(doc.Selection);
        doc.Caret = backward ? doc.Selection.Last().End : doc.Selection.First().Start;
    } else if (mode == 0) {
        // The body range is taken afresh for each command, as editing in between can have moved
        // its end.
        const TFragment body = doc.BodyRange();
        s.State.Scope.Fragments.Clear();
        s.State.Scope.Fragments.SetItem(0, body);
        // FindNext starts a forward search at the selection's end, which for a fully selected body
        // would leave nothing to search, so the selection is reduced to a caret at the start.
        if (doc.Selection.Count() == 1 && doc.Selection.First().Start == body.Start &&
            doc.Selection.First().End == body.End)
            doc.PlaceCaret(body.Start, TDoc::kCaretClearSelection);
    }
    s.State.Scope.Mode = mode;
}

bool TFindReplaceForm::AskToContinue(TDoc& doc) {
    // Returns true when the search should go on, with the caret and scope set up for it. A stop
    // request, the browsing state or too many wraps count as "no" without a question.
    if (StopRequested() || Running() || WrapCount > kMaxQuestions)
        return false;
    TDocSearch& s = SearchOf(doc);
    TCompoundFragment savedSelection;
    // The caret moves to the end that was reached while the question shows, so selection and caret
    // are kept and put back if the answer is no.
    savedSelection.Assign(doc.Selection);
    const TTextPos savedCaret = doc.Caret;
    const TFragment body = doc.BodyRange();
    const bool backward = OptionFlags & kFlagBackward;
    doc.Caret = backward ? body.Start : body.End;
    const bool headerFooter = doc.IsEditingHeaderFooter();
    bool yes = false;
    // A body with next to nothing in it is not worth another pass: one paragraph holding a single
    // character skips the question, which then counts as "no".
    if (body.End.Par - body.Start.Par > 1 || doc.Par(body.Start.Par).CharCount() > 1) {
        std::string question;
        uint8_t id;
        if (s.State.Scope.Mode == 1) {
            question = headerFooter ? "Quillane has finished searching the selection.\rWould you like to search the "
                                      "remainder of the Header/Footer?"
                                    : "Quillane has finished searching the selection.\rWould you like to search the "
                                      "remainder of this document?";
            id = kMsgSelectionSearched;
        } else {
            question = headerFooter ? "Quillane has reached one end of the Header/Footer.\rWould you like to relaunch "
                                      "searching from the other end of the Header/Footer?"
                                    : "Quillane has reached one end of the document.\rWould you like to relaunch "
                                      "searching from the other end of this document?";
            id = kMsgEndOfDocument;
        }
        // Esc stops a running search, but while the question shows it
        // answers the question.
        const bool escStops = HotKeyManager().EscRegistered;
        HotKeyManager().UnregisterEscapeHotKey();
        yes = ShowOptionalMessage(question, kMsgConfirm, id) == kResultYes;
        if (escStops)
            HotKeyManager().RegisterEscapeHotKey();
    }
    if (yes) {
        doc.Caret = backward ? body.End : body.Start;
        // First yes: the scope turns into the body without the selection. With paragraphs 0 to 9
        // and 3 to 5 searched, 0 to 2 and 6 to 9 remain. A yes after that widens the scope to the
        // whole body.
        if (s.State.Scope.Mode == 1) {
            TCompoundFragment rest;
            rest.Assign(s.State.Scope.Fragments);
            doc.ComplementFragments(rest, body);
            s.State.Scope.Fragments.Assign(rest);
            s.State.Scope.Mode = 2;
        } else if (s.State.Scope.Mode == 2) {
            s.State.Scope.Mode = 0;
            s.State.Scope.Fragments.Clear();
            s.State.Scope.Fragments.SetItem(0, body);
        } else {
            // Just the passes over the whole body count towards kMaxQuestions; the changes of
            // scope above do not.
            ++WrapCount;
        }
    } else {
        doc.Selection.Assign(savedSelection);
        doc.Caret = savedCaret;
    }
    UpdateScopeLabel();
    return yes;
}

// --- Commands ---------------------------------------------------------------------------

void TFindReplaceForm::RunCommand(const std::function<void(TDoc&)>& body, bool withReplacement) {
    TDoc* doc = GetActiveDocument();
    if (!doc)
        return;
    // Both patterns are checked before the document, the histories or the scope are touched, so an
    // invalid pattern leaves them alone. The replace pattern is compiled only if the find pattern
    // was valid.
    if (!CompileFind(false) || (withReplacement && !CompileReplace()))
        return;
    // Keeps the place where the search set out; FindNext takes the caret back there when nothing
    // more is found.
    doc->EnsureFindStart();
    AddToHistory(*FindCmbBx, FindCmbBx->WideText());
    if (withReplacement)
        AddToHistory(*ReplaceCmbBx, ReplaceCmbBx->WideText());
    ApplyScope(*doc);
    WrapCount = 0;
    // Read before the other windows are disabled and the search runs, because finish needs to know
    // where the focus was at the start.
    const bool wasActive = Active();
    // The search processes events while it runs: only this window and the
    // questions the search asks take input meanwhile.
    std::optional<platform::TOtherWindowsDisabled> others;
    others.emplace(this);
    HotKeyManager().RegisterEscapeHotKey();
    // Runs on normal return and on an exception alike, so that the Esc key and the other windows
    // are never left taken.
    auto finish = [&] {
        HotKeyManager().UnregisterEscapeHotKey();
        // A stop request left set would end the next search as soon as it began.
        CommandManager().SetState(kCmdStateStopRequested, false);
        // The other windows must be enabled again before the focus moves, as a disabled window
        // cannot take it.
        others.reset();
        if (!Showing() || !wasActive) {
            if (TDocWindow* window = doc->Window())
                window->SetFocus();
        } else {
            SetFocus();
        }
    };
    try {
        body(*doc);
    } catch (...) {
        finish();
        throw;
    }
    finish();
    UpdateScopeLabel();
}

void TFindReplaceForm::FindNext() {
    RunCommand(
        [this](TDoc& doc) {
            TDocSearch& s = SearchOf(doc);
            const bool backward = OptionFlags & kFlagBackward;
            TCompoundFragment before;
            before.Assign(doc.Selection);
            // Noted before the search, to decide below whether the old selection was the user's
            // own.
            const bool beforeWasResult = SelectionIsFindResult(doc);
            const bool beforeCaretOnly = !doc.HasSelection();
            // Setting out from the far side of the selection in the search direction keeps the
            // current match from being found again.
            TTextPos pos = doc.HasSelection() ? (backward ? doc.Selection.First().Start : doc.Selection.Last().End)
                                              : doc.Caret;
            const TTextPos limit = doc.HasSelection() ? doc.Selection.First().Start : doc.Caret;
            // A backward search starts one offset before the caret: from 5 it looks at 4 first.
            if (backward)
                --pos.Offset;
            const TFragment scopeEdge = s.State.Scope.Fragments.Count() ? Fragment(s.State.Scope.Fragments.First().Start,
                                                                                   s.State.Scope.Fragments.Last().End)
                                                                        : doc.BodyRange();
            // A search that sets out at the edge of the scope covers all of it in one pass, so it
            // counts as already wrapped. Backward with the scope ending at offset 20, the step
            // back gives 19, and 19 >= 20 - 1 holds.
            bool wrapped = backward ? (pos.Par == scopeEdge.End.Par && pos.Offset >= scopeEdge.End.Offset - 1)
                                    : pos == scopeEdge.Start;
            TSearchResult result;
            while (true) {
                TTextPos from = pos;
                SearchFrom(doc, s.State, from, limit, result, 0, false);
                if (result.Found || StopRequested())
                    break;
                // The mode is read again on each round because AskToContinue changes it. Starting
                // in a selection, the user is asked about the remainder, then about the whole
                // document, and after that pass in mode 0 the loop ends without a question.
                if ((wrapped && s.State.Scope.Mode == 0) || !AskToContinue(doc))
                    break;
                const TFragment body = doc.BodyRange();
                pos = backward ? body.End : body.Start;
                if (backward)
                    --pos.Offset;
                wrapped = true;
            }
            if (result.Found) {
                doc.SetSelection(result.Start.Par, result.Start.Offset, 0, result.End.Offset, result.End.Par);
                // Centred while the window is hidden, which then covers nothing.
                if (!doc.IsHeadless())
                    doc.ScrollCaretIntoView(Showing() ? 2 : 1);
                // Lets later calls recognise this selection as a match, so that it is not taken
                // for a search scope and ReplaceCurrent can start from LastMatch.
                s.HasFound = true;
                s.Found = Fragment(result.Start, result.End);
                PlayEvent(kEventFound);
            } else {
                // Only a selection the user made is brought back; an earlier match or a bare caret
                // is not.
                if (!beforeWasResult && !beforeCaretOnly)
                    doc.Selection.Assign(before);
                if (!Running()) {
                    // The caret only: a selection brought back stays.
                    if (const TTextPos start = doc.FindStart.First().Start; start.Par != INT32_MIN)
                        doc.SetCaretAt(start.Par, start.Offset, 0, TDoc::kNoLineHint);
                    if (!StopRequested())
                        ShowInfo("No (other) instance of the search item could be found.");
                }
            }
        },
        false);
    // Set even when nothing was found or the pattern was refused. The next find command then runs
    // directly, and CompileFind brings the window up if the text is still missing.
    FindDone = true;
    LastCommand = 0;
}

void TFindReplaceForm::ReplaceCurrent() {
    RunCommand(
        [this](TDoc& doc) {
            TDocSearch& s = SearchOf(doc);
            if (doc.Selection.Count() == 1 && doc.HasSelection()) {
                const TFragment f = SelectionIsFindResult(doc) ? s.State.LastMatch : doc.Selection.First();
                TSearchResult match;
                // Replaces only if the pattern matches at the selection and covers exactly the
                // selected range. Otherwise nothing changes and the FindNext below moves to the
                // next match, so a first press finds and a second one replaces.
                if (MatchAt(doc, s.State, f.Start, match) && match.Start == doc.Selection.First().Start &&
                    match.End == doc.Selection.First().End) {
                    const TFragment range{match.Start, match.End};
                    const std::string refusal = ReplacementRefusal(doc, range);
                    if (!refusal.empty()) {
                        ShowInfo(refusal);
                        // Leaves just this body: the search for the next match still follows.
                        return;
                    }
                    // The nesting matters: the sensitive section encloses the operation, and the
                    // operation is ended before it is undone or committed. On failure the partial
                    // change is undone and the exception passes on to RunCommand, which cleans up.
                    auto op = std::make_unique<TOperation>(doc, static_cast<uint8_t>(kFindReplaceUndoName));
                    doc.BeginSensitiveOperation();
                    BeginOperation(doc, op.get());
                    TFragment replaced;
                    try {
                        ReplaceFound(doc, s.State, range, replaced);
                    } catch (...) {
                        EndOperation(doc);
                        op->Undo();
                        doc.EndSensitiveOperation();
                        throw;
                    }
                    EndOperation(doc);
                    // An operation that changed nothing is dropped instead of committed, so it
                    // adds no undo step.
                    if (!op->IsEmpty()) {
                        op->Finish();
                        if (!doc.IsHeadless())
                            doc.RefreshAfterChange();
                        CommitOperation(doc, std::move(op));
                    }
                    doc.EndSensitiveOperation();
                    // The recorded match has been replaced, so its positions no longer describe
                    // found text.
                    s.HasFound = false;
                }
            }
        },
        true);
    ReplaceDone = true;
    LastCommand = 1;
    FindNext();
    // FindNext has just set this to 0; it is set back so that "repeat" replaces again instead of
    // only finding.
    LastCommand = 1;
}

void TFindReplaceForm::FindOrReplaceAll(bool replace) {
    // Remembered before hiding. With the window hidden, RunCommand gives the focus to the document
    // when it is done.
    m_wasVisible = Showing();
    Hide();
    RunCommand(
        [this, replace](TDoc& doc) {
            TDocSearch& s = SearchOf(doc);
            // This range serves to size the progress display; the search itself works from the
            // fragments in the state.
            const TFragment scope = s.State.Scope.Fragments.Count()
                                        ? Fragment(s.State.Scope.Fragments.First().Start,
                                                   s.State.Scope.Fragments.Last().End)
                                        : doc.BodyRange();
            TMainForm* main = GetMainForm();
            const bool progress = main && scope.End.Par - scope.Start.Par > kProgressParagraphs;
            // Both ends count, hence the + 1: paragraphs 0 to 150 make 151 steps. A span of 100 or
            // less runs without a progress display.
            if (progress)
                main->StartProgress(scope.End.Par - scope.Start.Par + 1, "Searching... Press Esc to cancel.");
            std::string message;
            if (replace) {
                // Replace all is handed AskToContinue to go on past its scope; find all gets no
                // such callback.
                ReplaceAll(doc, s.State, [this, &doc] { return AskToContinue(doc); }, message);
            } else {
                FindAndSelectAll(doc, s.State, message);
                // The selection may now consist of many matches, so no single range can stand for
                // the last result.
                s.HasFound = false;
            }
            if (progress)
                main->EndProgress(true);
            if (!message.empty() && !StopRequested())
                ShowInfo(message);
            // Ends the selection or remainder scope, so the next command works out its scope
            // afresh.
            s.State.Scope.Mode = 0;
        },
        replace);
    // After a replace the window returns if it was open before. After a find all it stays hidden,
    // and neither LastCommand nor the done flags set here change.
    if (replace) {
        ReplaceDone = true;
        LastCommand = 3;
        if (m_wasVisible)
            ShowFloating();
    }
}

// --- Window events ------------------------------------------------------------------------

void TFindReplaceForm::Activate(bool active) {
    if (active)
        FormActivate();
    else
        FormDeactivate();
}

void TFindReplaceForm::FormActivate() {
    // The selection may have changed while another window was active, so the scope line is worked
    // out again; the radio buttons can be used only while this window is active.
    SelRadBtn->SetEnabled(true);
    WholeDocRadBtn->SetEnabled(true);
    UpdateScopeLabel();
}

void TFindReplaceForm::FormDeactivate() {
    SelRadBtn->SetEnabled(false);
    WholeDocRadBtn->SetEnabled(false);
}

void TFindReplaceForm::FormClose() {
    // Clears the recorded start in the open documents, so that the next search begins from
    // wherever the caret is then. There may be no dispatcher, in which case only the settings are
    // saved.
    if (TDocDispatcher* registry = GetDocDispatcher())
        for (const auto& doc : registry->Documents())
            doc->ResetFindStart();
    SaveState();
}
