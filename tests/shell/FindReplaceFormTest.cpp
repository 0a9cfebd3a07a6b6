// The find and replace window in the main window, offscreen: its controls,
// layout, histories, scope and commands as the program runs them.
#include "DocWindowTestSupport.h"

#include "commands/CommandDialogServices.h"
#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "editing/Operations.h"
#include "editing/SearchFormats.h"
#include "editing/SearchPattern.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/Menus.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Forms.h"
#include "platform/Toolbar.h"
#include "shell/FindReplaceForm.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

// Questions are answered by a script and recorded with every message.
class FindReplaceFormTest : public DocWindowTest {
protected:
    // The history, flag and size options are cleared before the window is created, because a new
    // window takes its lists, check boxes and height from them. Set afterwards, they would not
    // reach the window under test.
    void SetUp() override {
        DocWindowTest::SetUp();
        Options().Loose.FindHistory.clear();
        Options().Loose.ReplaceHistory.clear();
        Options().Loose.FindTextFlags = 0;
        Options().Loose.FindReplaceSize = 0;
        CreateFindReplaceForm();
        Find = FindReplaceForm();
        // Every message is recorded before it is answered, so a test can check the text whatever
        // the answer was. With no answer queued the reply is OK, which lets plain reports pass
        // without a script.
        SetMessageDialog([this](const TShownMessage& m) {
            Shown.push_back(m.Text);
            if (Answers.empty())
                return TMessageAnswer(kResultOK);
            const uint16_t answer = Answers.front();
            Answers.pop_front();
            return TMessageAnswer(answer);
        });
    }
    // The window goes before the base fixture is taken down. Freeing it also writes its settings
    // back to the options, so those must still exist at this point.
    void TearDown() override {
        FreeFindReplaceForm();
        DocWindowTest::TearDown();
    }
    // Fills both boxes on each call. Leaving out the second argument empties the replace box, so
    // no replacement from an earlier step of the test stays behind.
    void Search(const std::u16string& find, const std::u16string& replace = u"") {
        Find->FindCmbBx->SetWideText(find);
        Find->ReplaceCmbBx->SetWideText(replace);
    }
    // Counts only the messages that ask whether to go on searching, known by their wording. Each
    // comparison adds 0 or 1, so reports such as "Search complete" leave the count alone.
    int32_t Questions() const {
        int32_t n = 0;
        for (const std::string& text : Shown)
            n += text.find("Would you like") != std::string::npos;
        return n;
    }

    // Points to the program's one find window and does not own it. A test that frees and creates
    // the window again must fetch the pointer anew.
    TFindReplaceForm* Find = nullptr;
    std::vector<std::string> Shown;
    // Taken from the front, one for each message of any kind, not just for questions. A report
    // shown between two questions uses up an answer as well.
    std::deque<uint16_t> Answers;
};

// The window has two heights, 172 and 242, and two pages. The test walks through both switches to
// show that the height follows the More button and the replace controls follow the page.
TEST_F(FindReplaceFormTest, ControlsAndTheTwoHeights) {
    Open("alpha beta");
    EXPECT_EQ(Find->Caption(), "Find / Replace");
    EXPECT_EQ(Find->HelpContext(), 6000);
    EXPECT_TRUE(Find->FindNextBtn->Default());
    EXPECT_TRUE(Find->CloseBtn->Cancel());
    EXPECT_EQ(Find->LastCommand, 4);
    // Argument 1 opens the Replace page; 0 is the Find page, the same numbering as the page index
    // set further down.
    Find->ShowFindReplace(1);
    EXPECT_TRUE(Find->Showing());
    EXPECT_EQ(Find->Height(), 172) << "the short form";
    EXPECT_EQ(Find->MoreLessSpdBtn->Caption(), "More");
    EXPECT_TRUE(Find->RplcBtn->Visible()) << "the Replace page shows the replace controls";
    EXPECT_FALSE(Find->OptPanel->Visible());
    Find->MoreLessSpdBtnClick();
    EXPECT_EQ(Find->Height(), 242) << "the expanded form";
    EXPECT_EQ(Find->MoreLessSpdBtn->Caption(), "Less");
    EXPECT_TRUE(Find->OptPanel->Visible());
    EXPECT_EQ(Find->ReplaceCmbBx->Top(), 130);
    // Setting the index is followed by a direct call of the change handler, so the checks do not
    // depend on the page control raising the event itself.
    Find->PageControl->SetActivePageIndex(0);
    Find->PageControlChange();
    EXPECT_FALSE(Find->RplcBtn->Visible());
    EXPECT_FALSE(Find->ReplaceCmbBx->Visible());
    Find->MoreLessSpdBtnClick();
    EXPECT_EQ(Find->Height(), 172);
}

// Compares the pictures pixel by pixel as text, so a failure prints the drawn shape and not just a
// differing number.
TEST_F(FindReplaceFormTest, MoreAndLessGlyphs) {
    // Rows of each picture as text, "#" for black.
    auto rows = [](const platform::TImage& image) {
        std::vector<std::string> out;
        for (int32_t y = 0; y < image.Height(); ++y) {
            std::string row;
            // Only the exact value 0xFF000000 counts as black. Any other pixel, transparent or
            // coloured, becomes a dot.
            for (int32_t x = 0; x < image.Width(); ++x)
                row += image.Pixel(x, y) == 0xFF000000u ? '#' : '.';
            out.push_back(row);
        }
        return out;
    };
    // The collapsed state gives two triangles pointing down in 12 rows of 7 pixels.
    EXPECT_EQ(rows(MoreLessGlyph(false)),
              (std::vector<std::string>{".......", ".......", ".......", "#######", ".#####.", "..###..", "...#...",
                                        "#######", ".#####.", "..###..", "...#...", "......."}));
    // The expanded state gives two triangles pointing up. This picture has 14 rows, two more than
    // the other, so the two images differ in height.
    EXPECT_EQ(rows(MoreLessGlyph(true)),
              (std::vector<std::string>{".......", ".......", ".......", "...#...", "..###..", ".#####.", "#######",
                                        "...#...", "..###..", ".#####.", "#######", ".......", ".......", "......."}));
}

TEST_F(FindReplaceFormTest, HistoryKeepsDocsToKeepEntries) {
    Options().General.DocsToKeep = 3;
    Main->StartupInProgress = false; // while starting, the list only grows
    // New texts go on top. After the fourth one the list would be four, three, two, one, and the
    // limit of 3 drops "one" from the end.
    for (const char16_t* text : {u"one", u"two", u"three", u"four"})
        Find->AddToHistory(*Find->FindCmbBx, text);
    ASSERT_EQ(Find->FindCmbBx->ItemCount(), 3);
    EXPECT_EQ(Find->FindCmbBx->ItemText(0), u"four");
    EXPECT_EQ(Find->FindCmbBx->ItemText(2), u"two") << "the oldest went";
    // The list goes from four, three, two to two, four, three. The entry keeps its old spelling:
    // "two" moves up and "TWO" is not stored.
    Find->AddToHistory(*Find->FindCmbBx, u"TWO");
    EXPECT_EQ(Find->FindCmbBx->ItemText(0), u"two") << "found without case: moved to the top";
    EXPECT_EQ(Find->FindCmbBx->ItemCount(), 3);
    Find->AddToHistory(*Find->FindCmbBx, u"");
    EXPECT_EQ(Find->FindCmbBx->ItemCount(), 3) << "an empty text is ignored";
    // The box turns a tab into its caret code as the text is set, so what is read back differs
    // from what went in.
    Find->FindCmbBx->SetWideText(u"a\tb");
    EXPECT_EQ(Find->FindCmbBx->WideText(), u"a^tb") << "a typed tab becomes ^t";
}

TEST_F(FindReplaceFormTest, FewerDocsToKeepInTheOptionsCutBothHistories) {
    // A limit of 5 is above the four entries added to each list, so nothing is cut until the
    // option is lowered.
    Options().General.DocsToKeep = 5;
    Main->StartupInProgress = false;
    for (const char16_t* text : {u"one", u"two", u"three", u"four"}) {
        Find->AddToHistory(*Find->FindCmbBx, text);
        Find->AddToHistory(*Find->ReplaceCmbBx, text);
    }
    // This text is in the edit part only and never went into the history, so cutting the list must
    // not disturb it.
    Find->FindCmbBx->SetWideText(u"typed");
    ASSERT_EQ(FindReplaceForm(), Find);
    Options().General.DocsToKeep = 2;
    // Applying the options is what cuts the lists here; no further entry is added. With the limit
    // at 2, four, three, two, one becomes four, three in both boxes.
    OptionsHolder().ApplyOptions();
    EXPECT_EQ(Find->FindCmbBx->ItemCount(), 2);
    EXPECT_EQ(Find->FindCmbBx->ItemText(0), u"four");
    EXPECT_EQ(Find->ReplaceCmbBx->ItemCount(), 2);
    EXPECT_EQ(Find->FindCmbBx->WideText(), u"typed") << "the box keeps its text";
    // Zero is a valid limit and leaves the list empty.
    Options().General.DocsToKeep = 0;
    OptionsHolder().ApplyOptions();
    EXPECT_EQ(Find->FindCmbBx->ItemCount(), 0);
    Options().General.DocsToKeep = 10;
}

TEST_F(FindReplaceFormTest, SettingsAreWrittenAndReadBack) {
    Find->AddToHistory(*Find->FindCmbBx, u"first");
    Find->AddToHistory(*Find->FindCmbBx, u"second");
    Find->AddToHistory(*Find->ReplaceCmbBx, u"other");
    Find->MatchChkBx->SetChecked(true);
    // Ticking the box by code is followed by the handler a click would reach, which takes the
    // state of the controls over into the search options.
    Find->OptionControlChange();
    Find->MoreLessSpdBtnClick();
    // Freeing the window writes the settings, so the checks on the options come after it. From
    // here until the pointer is fetched again, Find must not be used.
    FreeFindReplaceForm();
    EXPECT_EQ(Options().Loose.FindHistory, (std::vector<std::u16string>{u"second", u"first"}));
    EXPECT_EQ(Options().Loose.ReplaceHistory, std::vector<std::u16string>{u"other"});
    // The mask looks at the lowest bit alone, which stands for the match box ticked above; the
    // other flags may have any value.
    EXPECT_EQ(Options().Loose.FindTextFlags & 1, 1);
    EXPECT_EQ(Options().Loose.FindReplaceSize, 1);
    CreateFindReplaceForm();
    Find = FindReplaceForm();
    ASSERT_EQ(Find->FindCmbBx->ItemCount(), 2);
    EXPECT_EQ(Find->FindCmbBx->ItemText(0), u"second") << "the order survives";
    EXPECT_EQ(Find->Expanded, 1);
    EXPECT_TRUE(FindOptions.ExactMatch);
}

// One menu serves both boxes and is filled again on each click: false asks for the codes of the
// find box, true for those of the replace box.
TEST_F(FindReplaceFormTest, SymbolMenuPerBox) {
    Find->AddSymbolClick(false);
    ASSERT_NE(Find->SymbolMenu(), nullptr);
    const int findEntries = Find->SymbolMenu()->Items().Count();
    Find->AddSymbolClick(true);
    const int replaceEntries = Find->SymbolMenu()->Items().Count();
    int both = 0, findOnly = 0, replaceOnly = 0;
    // The expected numbers are counted from the table of caret codes, so adding a code there needs
    // no change here. Codes for both boxes count towards each menu.
    for (const TCaretCode& code : CaretCodes) {
        both += code.Use == TCaretCodeUse::Both;
        findOnly += code.Use == TCaretCodeUse::Find;
        replaceOnly += code.Use == TCaretCodeUse::Replace;
    }
    EXPECT_EQ(findEntries, both + findOnly);
    EXPECT_EQ(replaceEntries, both + replaceOnly);
    Find->ReplaceCmbBx->SetWideText(u"x");
    // The menu was last opened for the replace box, so its entries still write there. The code is
    // added behind the "x" already in the box, and only the caret sign after it is checked.
    TMenuItem& first = Find->SymbolMenu()->Items().Item(0);
    first.OnClick(first);
    EXPECT_EQ(Find->ReplaceCmbBx->WideText().substr(0, 2), u"x^") << "the caret code goes into the replace box";
}

TEST_F(FindReplaceFormTest, ScopeFollowsTheSizeOfTheSelection) {
    TDoc& doc = Open("one two three four five six seven eight");
    // A find text unlike the selection is needed, since a selection equal to the find text is
    // never taken as the scope, as the last step shows.
    Search(u"zzz");
    // Offset 23 is the end of "five" and 27 the end of "six", so the two selections lie on either
    // side of the limit: five words give scope 0, six give 1.
    doc.SetSelection(0, 0, TDoc::kSelReplace, 23, 0); // five words
    EXPECT_EQ(Find->DetermineScope(doc), 0) << "five words stay document scope";
    doc.SetSelection(0, 0, TDoc::kSelReplace, 27, 0); // six words
    EXPECT_EQ(Find->DetermineScope(doc), 1) << "six differing words become the scope";
    // The radio button shows the scope only after this call, which works it out again from the
    // document's present selection.
    Find->UpdateScopeLabel();
    EXPECT_TRUE(Find->SelRadBtn->Visible());
    EXPECT_TRUE(Find->SelRadBtn->Checked());
    // The same six words are still selected, but now they equal the find text. They look like a
    // match, so the search covers the whole document.
    Search(u"one two three four five six");
    EXPECT_EQ(Find->DetermineScope(doc), 0) << "the selection is the find text itself";
}

TEST_F(FindReplaceFormTest, BrowsingByFoundTextRepeatsTheSearchBothWaysAndStopsQuietly) {
    TDoc& doc = Open("cat one cat two cat");
    // With the value 0 the browse commands repeat the search of the find window, which is the case
    // this test is about.
    Options().Internal.NavObjType = 0;
    doc.PlaceCaret(TTextPos{0, 0, 0, 0}, TDoc::kCaretClearSelection);
    CommandManager().ExecuteCommand(kCmdNextBrowseObject);
    EXPECT_TRUE(Find->Showing()) << "without a search the window comes up";
    EXPECT_FALSE(doc.HasSelection());

    // The three matches start at offsets 0, 8 and 16. This search selects the first, from which
    // the browse commands below go on.
    Search(u"cat");
    Find->FindNext();
    ASSERT_EQ(doc.Selection.First().Start.Offset, 0);
    struct Case { int32_t Id, WantOffset; const char* Why; };
    // The cases form one path and depend on their order, as each starts from the selection the one
    // before left: 0 to 8, 8 to 16, 16 stays, then back to 8.
    for (const Case& c : std::vector<Case>{{kCmdNextBrowseObject, 8, "next"},
                                           {kCmdNextBrowseObject, 16, "next again"},
                                           {kCmdNextBrowseObject, 16, "at the end it stops without asking"},
                                           {kCmdPreviousBrowseObject, 8, "previous, though the window searches forwards"}}) {
        SCOPED_TRACE(c.Why);
        CommandManager().ExecuteCommand(c.Id);
        ASSERT_TRUE(doc.HasSelection());
        EXPECT_EQ(doc.Selection.First().Start.Offset, c.WantOffset);
    }
    EXPECT_TRUE(Shown.empty()) << "no question and no message while browsing";
    EXPECT_EQ(Find->DirectionCmbBx->ItemIndex(), 1) << "the window still searches forwards";
    // The window's own search from the match at 8 goes on to 16. Had the previous command left the
    // direction reversed, it would end up at 0.
    Find->FindNext();
    EXPECT_EQ(doc.Selection.First().Start.Offset, 16);
}

TEST_F(FindReplaceFormTest, FindNextAsksOnceAndReplaceAllAtMostSixteenTimes) {
    TDoc& doc = Open("a cat and a cat");
    Search(u"cat");
    // Offset 14 lies inside the second "cat", which starts at 12, so nothing is found ahead and
    // the question must come. Starting over then finds the match at 2.
    doc.PlaceCaret(TTextPos{0, 14, 0, 0}, TDoc::kCaretClearSelection);
    // More answers than needed are queued, so a second question would be answered and counted, not
    // hidden by an empty queue.
    Answers = {kResultYes, kResultYes, kResultYes};
    Find->FindNext();
    EXPECT_EQ(Questions(), 1) << "one question, then the search from the start finds the first cat";
    ASSERT_TRUE(doc.HasSelection());
    EXPECT_EQ(doc.Selection.First().Start.Offset, 2);
    // The window notes the last command as a number: 4 when it is new, 0 after find next and 3
    // after replace all.
    EXPECT_EQ(Find->LastCommand, 0);

    // Every pass replaces something, so each asks; the count stops at 16.
    Shown.clear();
    // Forty answers are well above the limit. The run therefore ends because of the count and not
    // because the script has no Yes left.
    Answers.assign(40, kResultYes);
    // Replacing "a" with itself leaves the same matches in place, so the search never runs dry by
    // itself.
    Search(u"a", u"a");
    doc.PlaceCaret(TTextPos{0, 0, 0, 0}, TDoc::kCaretClearSelection);
    Find->FindOrReplaceAll(true);
    EXPECT_EQ(Questions(), 16);
    EXPECT_EQ(Find->LastCommand, 3);
}

// Esc stops a running search, but the key pressed while the wrap question
// shows answers the question and leaves the search alone.
TEST_F(FindReplaceFormTest, EscWhileTheWrapQuestionShowsAnswersIt) {
    TDoc& doc = Open("a cat and a cat");
    Find->ShowFindReplace(1);
    // Starts as true so that the test also fails if the question never comes and the handler never
    // writes the real state.
    bool stopped = true;
    // Takes the place of the fixture's handler, so the queue of answers plays no part in this
    // test.
    SetMessageDialog([&](const TShownMessage& m) {
        Shown.push_back(m.Text);
        if (m.Text.find("Would you like") != std::string::npos) {
            platform::SendKeyToWidget(Find->Widget(), platform::kVkEscape, 0);
            platform::SendKeyToWidget(Find->Widget(), platform::kVkEscape, 0, true);
            // The stop state is read while the question is still open. That is the moment at which
            // a key wrongly passed to the search would show.
            stopped = CommandManager().HasState(kCmdStateStopRequested);
        }
        return TMessageAnswer::Esc();
    });
    Search(u"cat", u"dog");
    // From the start of the text one pass replaces both matches before the question comes, so the
    // full result shows that Esc did not cut the pass short.
    doc.PlaceCaret(TTextPos{0, 0, 0, 0}, TDoc::kCaretClearSelection);
    Find->FindOrReplaceAll(true);
    EXPECT_EQ(Questions(), 1);
    EXPECT_FALSE(stopped) << "the key went to the search";
    EXPECT_EQ(Text(doc, 0), "a dog and a dog");
}

TEST_F(FindReplaceFormTest, OtherWindowsTakeNoInputWhileASearchRuns) {
    TDoc& doc = Open("a cat and a cat");
    Find->ShowFindReplace(0);
    // Three cases: a window that is showing, one that is showing but already disabled, and one
    // that is never shown.
    platform::TForm other(nullptr), disabledBefore(nullptr), hidden(nullptr);
    other.Show();
    disabledBefore.Show();
    disabledBefore.SetEnabled(false);
    // The wrap question is asked while the search runs; it notes who takes input then.
    std::vector<bool> during;
    SetMessageDialog([&](const TShownMessage&) {
        during = {platform::WindowTakesInput(other), platform::WindowTakesInput(*Find),
                  platform::WindowTakesInput(hidden)};
        // Answering No ends the search at once, after which the windows must be given back their
        // former state.
        return TMessageAnswer(kResultNo);
    });
    Search(u"cat");
    // The caret stands in the last match, so the search reaches the end and has to ask. Without
    // the question nothing would be noted.
    doc.PlaceCaret(TTextPos{0, 14, 0, 0}, TDoc::kCaretClearSelection);
    Find->FindNext();
    // Only the other showing window is shut out. The search window must take input so that Esc can
    // stop it, and the hidden one is left as it was.
    EXPECT_EQ(during, (std::vector<bool>{false, true, true})) << "others, the search window, a hidden window";
    EXPECT_TRUE(platform::WindowTakesInput(other)) << "enabled again";
    EXPECT_FALSE(platform::WindowTakesInput(disabledBefore)) << "a window disabled before stays so";
}

TEST_F(FindReplaceFormTest, ReplaceAllIsOneUndoStepAndTheCommandsReachTheWindow) {
    TDoc& doc = Open("red green red");
    Find->ShowFindReplace(1);
    Search(u"red", u"blue");
    doc.PlaceCaret(TTextPos{0, 0, 0, 0}, TDoc::kCaretClearSelection);
    // The size is kept so that the test can tell the command really added to the undo list before
    // it undoes anything.
    const size_t before = UndoList(doc).size();
    Find->FindOrReplaceAll(true);
    EXPECT_EQ(Text(doc, 0), "blue green blue");
    EXPECT_NE(std::find(Shown.begin(), Shown.end(), "Search complete. Replaced 2 occurrence(s)."), Shown.end());
    EXPECT_TRUE(Find->Showing()) << "shown again after replace all";
    ASSERT_GT(UndoList(doc).size(), before);
    Undo(doc);
    EXPECT_EQ(Text(doc, 0), "red green red") << "one undo takes back the command";

    // Command 3648 runs replace all once a replacement was done.
    CommandManager().ExecuteCommand(3648);
    // The undo put both "red" back, so this text can only come from the command running the
    // replacement a second time.
    EXPECT_EQ(Text(doc, 0), "blue green blue");
    // Command 3645 runs Find next once a find was done in the window.
    Search(u"missing");
    Find->FindNext();
    // Cleared after the direct search, so the message checked below must come from the command.
    Shown.clear();
    CommandManager().ExecuteCommand(3645);
    EXPECT_NE(std::find(Shown.begin(), Shown.end(), "No (other) instance of the search item could be found."),
              Shown.end())
        << testing::PrintToString(Shown);
}

TEST_F(FindReplaceFormTest, NothingFoundBringsTheSelectionBack) {
    TDoc& doc = Open("alpha beta gamma");
    doc.SetSelection(0, 6, TDoc::kSelReplace, 10, 0); // "beta"
    Search(u"zzz");
    // The search for "zzz" finds nothing ahead, and No turns down starting over. The message for
    // nothing found then has to be the last one.
    Answers = {kResultNo};
    Find->FindNext();
    EXPECT_EQ(Shown.back(), "No (other) instance of the search item could be found.");
    ASSERT_TRUE(doc.HasSelection());
    // Offsets 6 to 10 are "beta" as it was selected before, so a failed search neither drops the
    // selection nor moves it.
    EXPECT_EQ(doc.Selection.First().Start.Offset, 6);
    EXPECT_EQ(doc.Selection.First().End.Offset, 10);
}

// Regression: a range selected by hand after the search that found it was
// still taken for the find result.
TEST_F(FindReplaceFormTest, ASelectionMadeByHandIsNoFindResult) {
    TDoc& doc = Open("a cat and a dog");
    Search(u"cat");
    Find->FindNext();
    ASSERT_TRUE(Find->SelectionIsFindResult(doc)) << "what the search selected";
    doc.PlaceCaret(TTextPos{0, 0, 0, 0}, TDoc::kCaretClearSelection);
    // Selects offsets 2 to 5, exactly the range of the match. Comparing positions alone could not
    // tell it from the search's own selection.
    doc.SetSelection(0, 2, TDoc::kSelReplace, 5, 0);
    EXPECT_FALSE(Find->SelectionIsFindResult(doc)) << "the same range, selected by the user";
    Find->FindNext();
    // The caret is placed where it already stands, without the flag that clears the selection.
    // Even a placement that moves nothing ends the state of being a find result.
    doc.PlaceCaret(doc.Caret, 0);
    EXPECT_FALSE(Find->SelectionIsFindResult(doc)) << "the caret placed again";
}

TEST_F(FindReplaceFormTest, FindAndSelectAllSelectsEveryMatch) {
    TDoc& doc = Open("x y x y x");
    Search(u"x");
    // The argument false selects all matches and true replaces them. The matches here are at
    // offsets 0, 4 and 8, so the selection has three parts.
    Find->FindOrReplaceAll(false);
    EXPECT_EQ(doc.Selection.Count(), 3);
    EXPECT_NE(std::find(Shown.begin(), Shown.end(), "Search complete. Quillane found and selected 3 occurrence(s)."),
              Shown.end());
    EXPECT_FALSE(Find->Showing()) << "the window stays hidden with the matches selected";
    EXPECT_EQ(Find->LastCommand, 4) << "nor does it count as the last command";
}

// CompileFind returns false when the find box holds no usable pattern. Its argument decides
// whether the user is told: false shows a message, true stays silent.
TEST_F(FindReplaceFormTest, PatternErrorsAreShownWithTheBox) {
    Open("text");
    Search(u"");
    EXPECT_FALSE(Find->CompileFind(false));
    EXPECT_EQ(Shown.back(), "Please specify text to find.");
    Search(u"^&"); // the whole match has no place in "Find what"
    EXPECT_FALSE(Find->CompileFind(false));
    // Searching backwards from position 0 only finds a match at the very start, so this checks the
    // beginning of the message and leaves the details after it open.
    EXPECT_EQ(Shown.back().rfind("The \"Find what\" pattern is invalid.", 0), 0u) << Shown.back();
    const size_t shown = Shown.size();
    EXPECT_FALSE(Find->CompileFind(true));
    EXPECT_EQ(Shown.size(), shown) << "silent";
}

} // namespace

namespace {

// The font and paragraph dialogs are replaced by fakes that set one slot, as
// a user would tick it; Cancel is a fake that answers false.
TEST_F(FindReplaceFormTest, FormatButtonsEditTheFormatsAndReplaceAppliesThem) {
    TDoc& doc = Open("plain {\\b bold} plain");
    Find->ShowFindReplace(1);
    Find->MoreLessSpdBtnClick();
    EXPECT_EQ(Find->FindFmtButtons[0], nullptr) << "made on first use";
    Find->FindFmtChkBx->SetChecked(true);
    Find->RplcFmtChkBx->SetChecked(true);
    // Ticking the boxes is not enough: this handler reads them and creates the format buttons,
    // which were still null above.
    Find->OptionControlChange();
    ASSERT_NE(Find->FindFmtButtons[0], nullptr);
    ASSERT_NE(Find->RplcFmtButtons[3], nullptr);
    EXPECT_EQ(Find->FindFmtButtons[2]->Tag, 9001);
    EXPECT_EQ(Find->RplcFmtButtons[1]->Tag, 12442);
    EXPECT_EQ(Find->FindFmtButtons[0]->Hint(), "No font format specified to search for");
    EXPECT_EQ(Find->RplcFmtButtons[3]->Hint(), "No style specified to apply to found text");

    TCommandDialogServices& dialogs = CommandDialogServices();
    // The dialog service is shared and the fake refers to local variables of this test, so the
    // real one must be put back before the test ends.
    const auto savedFont = dialogs.ShowFontFormatDialog;
    // The fake sees these two by reference. Changing them between clicks decides which slot is set
    // next and whether the dialog is accepted.
    int32_t slot = kCharBold;
    bool ok = false;
    dialogs.ShowFontFormatDialog = [&](TCharFormat& format, uint8_t, int32_t) {
        // The slot is written even when the answer is false, so the check after Cancel shows that
        // the window drops the changed format.
        format[slot] = 1;
        return ok;
    };
    Find->FormatButtonClick(TSearchFormatPart::Font, false);
    EXPECT_FALSE(FindFormat.HasChars()) << "Cancel keeps the format";
    ok = true;
    Find->FormatButtonClick(TSearchFormatPart::Font, false);
    EXPECT_EQ(FindFormat.Chars[kCharBold], 1);
    EXPECT_EQ(Find->FindFmtButtons[0]->Hint(), "Search for bold");
    slot = kCharItalic;
    Find->FormatButtonClick(TSearchFormatPart::Font, true);
    EXPECT_EQ(Find->RplcFmtButtons[0]->Hint(), "Format found text with italic");
    dialogs.ShowFontFormatDialog = savedFont;

    // No text, only a find format: the bold word is found; an empty
    // replacement with a replace format only formats it, as one undo step.
    Search(u"", u"");
    doc.PlaceCaret(TTextPos{0, 0, 0, 0}, TDoc::kCaretClearSelection);
    Find->FindOrReplaceAll(true);
    EXPECT_EQ(Text(doc, 0), "plain bold plain");
    TCharFormat format;
    // In "plain bold plain" offset 7 is inside "bold" and offset 2 inside the first "plain", so
    // the two readings tell the formatted word from its surroundings.
    doc.CharFormatInParagraph(0, 7, format);
    EXPECT_EQ(format[kCharItalic], 1);
    doc.CharFormatInParagraph(0, 2, format);
    EXPECT_NE(format[kCharItalic], 1) << "plain text is left alone";
    Undo(doc);
    doc.CharFormatInParagraph(0, 7, format);
    EXPECT_NE(format[kCharItalic], 1);

    // Unchecking a box clears its format; the short form clears both.
    Find->FindFmtChkBx->SetChecked(false);
    // Clears the find format only. The replace format is still set here, so the next step shows
    // that going back to the short form clears that one too.
    Find->OptionControlChange();
    EXPECT_TRUE(FindFormat.IsEmpty());
    Find->MoreLessSpdBtnClick();
    EXPECT_TRUE(ReplaceFormat.IsEmpty());
}

TEST_F(FindReplaceFormTest, FormatHintsNameWhatIsSet) {
    TFindFormat format;
    // Each row is used twice, with an empty format and with a filled one. A null in Set means the
    // exact wording is not fixed and only its opening words are looked for.
    struct Case { TSearchFormatPart Part; bool Replace; const char* Empty; const char* Set; };
    format.Chars[kCharLanguage] = 1036;
    format.Pars[kParAlignment] = 1;
    format.StyleName = "Quote";
    for (const Case& c : std::vector<Case>{
             {TSearchFormatPart::Language, false, "No language specified to search for",
              "Search for text marked with the \"French (France)\" language"},
             {TSearchFormatPart::Language, true, "No language specified to mark found text with",
              "Mark found text with the \"French (France)\" language"},
             {TSearchFormatPart::Paragraph, false, "No paragraph format specified to search for", nullptr},
             {TSearchFormatPart::Style, false, "No style specified to search for", "Search for \"Quote\" style"},
             {TSearchFormatPart::Style, true, "No style specified to apply to found text",
              "Apply \"Quote\" style to found text"},
         }) {
        SCOPED_TRACE(c.Empty);
        EXPECT_EQ(SearchFormatHint(c.Part, c.Replace, TFindFormat()), c.Empty);
        if (c.Set)
            EXPECT_EQ(SearchFormatHint(c.Part, c.Replace, format), c.Set);
        else
            EXPECT_NE(SearchFormatHint(c.Part, c.Replace, format).find("Search for "), std::string::npos);
    }
    TFindFormat languageOnly;
    // The language is kept among the character slots, so a format holding nothing else still has
    // character formatting. The font hint must pass over that slot.
    languageOnly.Chars[kCharLanguage] = 1036;
    EXPECT_EQ(SearchFormatHint(TSearchFormatPart::Font, false, languageOnly), "No font format specified to search for")
        << "the font hint leaves the language out";
}

} // namespace
