// The editing commands as the program runs them: through the command manager
// on documents in the main window.
#include "DocWindowTestSupport.h"

#include "commands/CommandManager.h"
#include "editing/ClipboardServices.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/Primitives.h"
#include "foundation/sound/Sounds.h"
#include "foundation/text/TextUtils.h"
#include "platform/Application.h"
#include "platform/Clipboard.h"
#include "shell/ClipboardManager.h"
#include "shell/RezudiDude.h"
#include "editing/PictureCommands.h"
#include "commands/CommandShellServices.h"
#include "foundation/settings/FileList.h"
#include "support/PictureSupport.h"

#include <fstream>

namespace {

constexpr uint16_t kVkBack = 8, kVkReturn = 13, kVkDelete = 46;

// Shared by the editing tests. Run takes no document, so a command works on whichever one is
// active, which after Open is the one just opened. A test that opens a second document therefore
// sends its later commands there.
class EditCommandsTest : public DocWindowTest {
protected:
    static void Run(int32_t id) { CommandManager().ExecuteCommand(id); }
    // Text() in the base fixture reads the stored bytes as one character each, which fails once a
    // paragraph holds 16-bit characters; this goes through RangeText instead. CharCount() counts
    // the paragraph mark, so the minus one leaves it out.
    static std::u16string WideText(TDoc& doc, int32_t par) {
        std::u16string text;
        doc.RangeText({{par, 0, 0, 0}, doc.Par(par).CharCount() - 1}, TDoc::TLineMode::Normal, text);
        return text;
    }
    // Selects from..to within one paragraph and drops the earlier selection. SetSelection takes
    // the end as offset first and paragraph second, the reverse of the start, so the two last
    // arguments must not be swapped.
    static void Select(TDoc& doc, int32_t par, int32_t from, int32_t to) {
        doc.SetSelection(par, from, TDoc::kSelReplace, to, par);
    }
};

TEST_F(EditCommandsTest, EnterBackspaceDeleteAndUndoByKeys) {
    // The keys alone: AutoCorrect would capitalise the sentence at Enter.
    const bool asYouType = Options().AsYouType;
    Options().AsYouType = false;
    TDoc& doc = Open("abc def");
    CaretAt(doc, 0, 3);
    // Each key relies on the caret the one before it left. Enter at 3 splits the text and puts the
    // caret at the start of " def"; Backspace there joins the paragraphs and leaves it at 3 again,
    // so Delete takes the space.
    Press(doc, kVkReturn);
    ASSERT_EQ(doc.ParCount(), 2);
    EXPECT_EQ(Text(doc, 0), "abc");
    EXPECT_EQ(Text(doc, 1), " def");
    Press(doc, kVkBack);
    ASSERT_EQ(doc.ParCount(), 1) << "Backspace at a paragraph start joins it with the one before";
    EXPECT_EQ(Text(doc, 0), "abc def");
    Press(doc, kVkDelete);
    EXPECT_EQ(Text(doc, 0), "abcdef");
    // Only the Delete is undone: the split and the join are steps of their own, so the paragraph
    // count is not touched here.
    Press(doc, 'Z', platform::kShiftByteCtrl);
    EXPECT_EQ(Text(doc, 0), "abc def");
    Press(doc, 'Y', platform::kShiftByteCtrl);
    EXPECT_EQ(Text(doc, 0), "abcdef");
    Options().AsYouType = asYouType;
}

TEST_F(EditCommandsTest, BreaksAndSpecialCharacters) {
    struct Case {
        int32_t Id;
        int32_t Offset;
        int32_t Pars;         // paragraphs afterwards
        const char16_t* First; // text of the first paragraph afterwards
        const char* Why;
    };
    // The breaks alone: AutoCorrect would capitalise the sentence they end.
    const bool asYouType = Options().AsYouType;
    Options().AsYouType = false;
    // Every row opens a fresh "abcd", so its undo starts from nothing. The documents of earlier
    // rows stay open until TearDown closes them.
    for (const Case& c : std::vector<Case>{
             {3002, 2, 2, u"ab", "a page break in mid-paragraph ends the paragraph first"},
             {3002, 0, 1, u"\fabcd", "at a paragraph start only the page break"},
             {3000, 2, 2, u"ab", "paragraph end"},
             {3025, 2, 1, u"ab\u2003cd", "the em space is a 16-bit character"},
             {3004, 4, 1, u"abcd\u00a9", "copyright sign"},
         }) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = Open("abcd");
        CaretAt(doc, 0, c.Offset);
        Run(c.Id);
        EXPECT_EQ(doc.ParCount(), c.Pars);
        EXPECT_EQ(WideText(doc, 0), c.First);
        // Row 3000 also gives two paragraphs, but without a break character, hence the test on the
        // id. For the page break at offset 2 the second paragraph must begin with the form feed:
        // "ab" and "\fcd".
        if (c.Id == 3002 && c.Pars == 2) {
            EXPECT_EQ(WideText(doc, 1), u"\fcd");
        }
        // In the first row this single undo has to take back both the paragraph end and the page
        // break.
        Run(3840);
        EXPECT_EQ(doc.ParCount(), 1) << "one undo step";
        EXPECT_EQ(Text(doc, 0), "abcd");
    }
    Options().AsYouType = asYouType;
}

TEST_F(EditCommandsTest, ACharacterReplacesEachSelectedFragmentInOneStep) {
    TDoc& doc = Open("abc def ghi");
    doc.SetSelection(0, 0, TDoc::kSelReplace, 1, 0);
    // kSelAdd keeps the first fragment, so "a" at 0 and "d" at 4 are selected together. One
    // character replaces one character, so the offsets of the second fragment still hold after the
    // first is replaced.
    doc.SetSelection(0, 4, TDoc::kSelAdd, 5, 0);
    ASSERT_EQ(doc.Selection.Count(), 2);
    Run(3004);
    EXPECT_EQ(WideText(doc, 0), u"\u00a9bc \u00a9ef ghi");
    EXPECT_EQ(doc.Selection.Count(), 2) << "the fragments stay selected";
    Run(3840);
    EXPECT_EQ(Text(doc, 0), "abc def ghi");
    // Nothing may be left to undo: a step per fragment would leave one behind after the single
    // undo above.
    EXPECT_FALSE(CanUndo(doc));
}

// Checks the marks an operation carries in the undo list. Deleting one character sets IsDeletion
// and then either WordChar or SpaceChar, depending on the character removed; deleting by word or
// by line sets none of the three.
TEST_F(EditCommandsTest, DeletionRowsMarkTheirOperationsForUndo) {
    struct Case {
        int32_t Id;
        int32_t Offset;
        const char* After;
        uint8_t IsDeletion, WordChar, SpaceChar;
        const char* Why;
    };
    // The offset is the caret in "abc def". Backspace at 3 removes the "c" at 2, and Delete at 3
    // removes the space. The word and line rows expect the blank beside the deleted text to go as
    // well: from 7, "def" and the space before it leave "abc".
    for (const Case& c : std::vector<Case>{
             {3200, 3, "abcdef", 1, 0, 1, "Delete of a space"},
             {3200, 0, "bc def", 1, 1, 0, "Delete of a letter"},
             {3220, 3, "ab def", 1, 1, 0, "Backspace of a letter"},
             {3220, 4, "abcdef", 1, 0, 1, "Backspace of a space"},
             {3260, 0, "def", 0, 0, 0, "delete next word"},
             {3240, 7, "abc", 0, 0, 0, "delete previous word, with smart spacing"},
             {3300, 4, "def", 0, 0, 0, "delete to the line's start"},
             {3320, 4, "abc", 0, 0, 0, "delete to the line's end keeps the paragraph mark"},
         }) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = Open("abc def");
        CaretAt(doc, 0, c.Offset);
        Run(c.Id);
        EXPECT_EQ(Text(doc, 0), c.After);
        // back() on an empty list is undefined, so the test stops here if the command recorded
        // nothing. The last entry is the newest operation.
        ASSERT_FALSE(UndoList(doc).empty());
        const TOperation& op = *UndoList(doc).back();
        EXPECT_EQ(op.IsDeletion, c.IsDeletion);
        EXPECT_EQ(op.WordChar, c.WordChar);
        EXPECT_EQ(op.SpaceChar, c.SpaceChar);
    }
}

TEST_F(EditCommandsTest, TwoBackspacesOverAWordUndoAsOneStep) {
    // Set here so that the result does not hang on the user's setting; the fixture puts all
    // options back in TearDown.
    Options().GroupUndo = true;
    TDoc& doc = Open("abc de");
    CaretAt(doc, 0, 6);
    // The caret goes from 6 to 5 to 4, removing "e" and then "d". Both are letters of one word,
    // and a single undo must bring them back together.
    Run(3220);
    Run(3220);
    EXPECT_EQ(Text(doc, 0), "abc ");
    Run(3840);
    EXPECT_EQ(Text(doc, 0), "abc de");
    EXPECT_FALSE(CanUndo(doc));
}

TEST_F(EditCommandsTest, TheLastParagraphMarkOfANoteStays) {
    TDoc& doc = Open("ab{\\super\\chftn{\\footnote\\pard\\plain\\f0 \\chftn note}} cd");
    // The note's text is a paragraph of the same document, reached by its index. A negative index
    // would mean that the footnote was not read from the RTF, and the checks below would have no
    // paragraph to work on.
    const int32_t note = doc.StoryLastParagraph(kStoryFootnotes);
    ASSERT_GE(note, 0);
    // The offset of the note's paragraph mark, which is its last character. Delete with the caret
    // here would remove the mark itself.
    const int32_t end = doc.Par(note).CharCount() - 1;
    CaretAt(doc, note, end);
    ClearShownMessages();
    Run(3200);
    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_NE(ShownMessages()[0].Text.find("deleting the last paragraph mark of a footnote/endnote is not allowed"),
              std::string::npos);
    // Covers the last two letters of "note" and the mark after them.
    Select(doc, note, end - 2, end + 1);
    ClearShownMessages();
    Run(3200);
    EXPECT_EQ(ShownMessages().size(), 1u) << "nor within a selection";
    // The refusal holds for the whole selection: the two letters in front of the mark must still
    // be there too.
    EXPECT_EQ(doc.Par(note).CharCount() - 1, end);
}

TEST_F(EditCommandsTest, BackspaceAtTheDocumentStartDoesNothing) {
    TDoc& doc = Open("abc");
    CaretAt(doc, 0, 0);
    Run(3220);
    EXPECT_EQ(Text(doc, 0), "abc");
    // An unchanged text is not enough: an operation recorded for nothing would give the user an
    // undo step without effect.
    EXPECT_TRUE(UndoList(doc).empty());
}

// Tab and Backspace at a list item's start step its level or take it out of
// the list; elsewhere Backspace still joins paragraphs.
TEST_F(EditCommandsTest, TabAndBackspaceAtAListItemsStart) {
    constexpr uint16_t kVkTab = 9;
    // One list with two levels, numbered by digits and by letters. The paragraphs name it by \ls1,
    // which leads through the override table to \listid1; without that entry they would not belong
    // to the list.
    const std::string lists =
        "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
        "{\\levelnumbers\\'01;}\\fi-360\\li720}{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'02\\'01.;}"
        "{\\levelnumbers\\'01;}\\fi-360\\li1440}\\listid1}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}";
    const std::string body = lists + "Before\\par\\pard\\plain\\f0\\fs24\\ls1\\ilvl0\\fi-360\\li720 One\\par"
                                     "\\pard\\plain\\f0\\fs24\\ls1\\ilvl1\\fi-360\\li1440 Two";
    struct Case {
        bool TabLstLvl;
        int32_t Par;
        uint16_t Key;
        int32_t List;  // the paragraph's list afterwards
        int32_t Level; // and its level
        const char* Why;
    };
    // Paragraph 0 is "Before", 1 is "One" at level 0 and 2 is "Two" at level 1. The third and
    // fourth rows end outside the list for different reasons: no level above, and the option
    // switched off.
    for (const Case& c : std::vector<Case>{
             {true, 2, kVkBack, 1, 0, "Backspace promotes a level-1 item"},
             {true, 1, kVkTab, 1, 1, "Tab demotes a level-0 item"},
             {true, 1, kVkBack, kNoAutoList, 0, "a level-0 item cannot promote: it leaves the list"},
             {false, 2, kVkBack, kNoAutoList, 0, "without the option Backspace takes the item out of its list"}}) {
        SCOPED_TRACE(c.Why);
        Options().TabLstLvl = c.TabLstLvl;
        TDoc& doc = Open(body);
        ASSERT_EQ(doc.ParCount(), 3);
        ASSERT_EQ(doc.Par(c.Par).Format[kParList], 1);
        CaretAt(doc, c.Par, 0);
        // Taken before the key, so that the checks below notice if the key opened another document
        // or changed this one's name instead of acting on the list.
        const std::string name = doc.FileName;
        Press(doc, c.Key);
        EXPECT_EQ(doc.FileName, name);
        EXPECT_EQ(Registry().Count(), 1) << Registry().Documents().back()->FileName;
        ASSERT_EQ(doc.ParCount(), 3) << "no paragraph was joined";
        EXPECT_EQ(Text(doc, c.Par), c.Par == 1 ? "One" : "Two");
        EXPECT_EQ(doc.Par(c.Par).Format[kParList], c.List);
        // Outside a list the level has no meaning, so the 0 in those rows is only a filler.
        if (c.List != kNoAutoList) {
            EXPECT_EQ(doc.Par(c.Par).Format[kParListLevel], c.Level);
        }
        Press(doc, 'Z', platform::kShiftByteCtrl);
        EXPECT_EQ(doc.Par(c.Par).Format[kParList], 1) << "one undo step puts it back";
        // Closing the document in each round keeps the registry's count at 1, which the check
        // above expects in the next one. The reference must not be used after this.
        Registry().CloseDocument(doc, true);
    }
}

TEST_F(EditCommandsTest, DeletingASelectionAndSelectionRows) {
    TDoc& doc = Open("one two. Three four\\par next");
    // Selects "two." and leaves its blanks on both sides. Removing the text alone would give two
    // spaces in a row; the expected "one Three four" shows that one of them goes too.
    Select(doc, 0, 4, 8);
    Run(3200);
    EXPECT_EQ(Text(doc, 0), "one Three four");
    // Offset 5 lies inside "Three", which now runs from 4 to 9. The selected word ends before the
    // blank that follows it.
    CaretAt(doc, 0, 5);
    Run(3760);
    EXPECT_EQ(doc.Selection.First().Start.Offset, 4);
    EXPECT_EQ(doc.Selection.First().End.Offset, 9);
    CaretAt(doc, 1, 1);
    Run(3800);
    EXPECT_EQ(doc.Selection.First().Start.Offset, 0);
    EXPECT_EQ(doc.Selection.First().End.Offset, 4);
    // The selection now spans both paragraphs, so its start and end are checked by paragraph and
    // no longer by offset.
    Run(3740);
    EXPECT_EQ(doc.Selection.First().Start.Par, 0);
    EXPECT_EQ(doc.Selection.Last().End.Par, 1);
    // Inverting 4..10 must leave a first fragment that ends at 4 and a second that starts at 10,
    // so the old selection is exactly the gap between them.
    Select(doc, 0, 4, 10);
    Run(3745);
    ASSERT_GE(doc.Selection.Count(), 2) << "the text around the old selection";
    EXPECT_EQ(doc.Selection.First().End.Offset, 4);
    EXPECT_EQ(doc.Selection.Item(1).Start.Offset, 10);
}

TEST_F(EditCommandsTest, InsertOverwriteFlips) {
    Open("abc");
    // The mode belongs to the main window and not to the document, which is why the reference Open
    // returns is not needed.
    ASSERT_EQ(Main->InsertMode, 0);
    Run(3720);
    EXPECT_EQ(Main->InsertMode, 1);
    Run(3720);
    EXPECT_EQ(Main->InsertMode, 0);
}

TEST_F(EditCommandsTest, DuplicateAndParagraphOrderRunOnceTheirOperationsExist) {
    TDoc& doc = Open("abc");
    // Being enabled is no promise that a command goes through: 3500 passes here, yet below, with a
    // bare caret, running it ends in a message.
    for (int32_t id : {3500, 3920, 3925, 3930, 3931, 3935, 3936})
        EXPECT_TRUE(CommandManager().IsCommandEnabled(id)) << id;
    // Their refusals come before the operation is asked for.
    SetCommandRoutine(kOpDuplicateText, [](TCommandContext&) {});
    CaretAt(doc, 0, 1);
    ClearShownMessages();
    Run(3500);
    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_NE(ShownMessages()[0].Text.find("\"duplicate text\" operation can only be applied"), std::string::npos);
}

TEST_F(EditCommandsTest, ParagraphMoveAndSortRunThroughTheirCommands) {
    TDoc& doc = Open("b\\par a\\par c");
    CaretAt(doc, 1, 0);
    // Moves "a" above "b", giving a, b, c. The caret travels with the moved paragraph, from 1 to
    // 0.
    Run(3935);
    ASSERT_EQ(doc.ParCount(), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(doc.Par(0).PlainText().Data()), 1), "a");
    EXPECT_EQ(doc.Caret.Par, 0);
    // Reaches from the start of paragraph 0 into paragraph 1, so that the sort covers "a" and "b"
    // and leaves "c" out. The order afterwards is b, a: 3931 sorts downwards.
    doc.SetSelection(0, 0, TDoc::kSelReplace, 1, 1);
    Run(3931);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(doc.Par(0).PlainText().Data()), 1), "b");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(doc.Par(1).PlainText().Data()), 1), "a");
}

TEST_F(EditCommandsTest, DuplicateCopiesTheSelectionAfterItselfWithSmartSpacing) {
    TDoc& doc = Open("abc def");
    doc.SetSelection(0, 0, TDoc::kSelReplace, 3, 0);
    Run(3500);
    const TMemory& text = doc.Par(0).PlainText();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.Data()), text.Size() - 1), "abc abc def"); // a whole word gets its blank
    Undo(doc);
    // Seven bytes are enough to tell the cases apart: had the copy stayed, they would read "abc
    // abc".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(doc.Par(0).PlainText().Data()), 7), "abc def");
}

TEST_F(EditCommandsTest, MultipleSelectionRefusalsNameTheirOperation) {
    TDoc& doc = Open("abc def\\par ghi");
    for (uint8_t code : {kOpDuplicateText, kOpJoinParagraphs, kOpSortParagraphs})
        SetCommandRoutine(code, [](TCommandContext&) {});
    struct Case {
        int32_t Id;
        const char* Name;
    };
    for (const Case& c : std::vector<Case>{{3500, "duplicate text"}, {3920, "join paragraphs"},
                                           {3930, "sort paragraphs"}}) {
        SCOPED_TRACE(c.Name);
        doc.SetSelection(0, 0, TDoc::kSelReplace, 1, 0);
        // One fragment in each paragraph, set anew for each command so that none depends on what
        // the one before left selected.
        doc.SetSelection(1, 1, TDoc::kSelAdd, 2, 1);
        ASSERT_EQ(doc.Selection.Count(), 2);
        ClearShownMessages();
        Run(c.Id);
        ASSERT_EQ(ShownMessages().size(), 1u);
        EXPECT_NE(ShownMessages()[0].Text.find(std::string("The \"") + c.Name + "\" operation cannot be applied"),
                  std::string::npos);
    }
}

TEST_F(EditCommandsTest, UndoAndRedoRestoreTheTextExactly) {
    TDoc& doc = Open("alpha beta\\par gamma");
    CaretAt(doc, 0, 5);
    // The steps build on each other. Enter at 5 makes three paragraphs: "alpha", " beta" and
    // "gamma". Backspace at the start of the third joins it to the second, so there are two again,
    // and the last deletion takes "al" from the first.
    Run(3000);
    Run(3003);
    CaretAt(doc, 2, 0);
    Run(3220);
    Select(doc, 0, 0, 2);
    Run(3200);
    // Kept as a copy of the text, because Redo is measured against the state the edits really
    // produced.
    const std::vector<std::string> after = {Text(doc, 0), Text(doc, 1)};
    // One call takes back all the steps above, and 3900 below brings all of them back.
    Run(3880);
    ASSERT_EQ(doc.ParCount(), 2);
    EXPECT_EQ(Text(doc, 0), "alpha beta");
    EXPECT_EQ(Text(doc, 1), "gamma");
    Run(3900);
    ASSERT_EQ(doc.ParCount(), 2);
    EXPECT_EQ(Text(doc, 0), after[0]);
    EXPECT_EQ(Text(doc, 1), after[1]);
}

TEST_F(EditCommandsTest, CopyAndPasteTextBetweenDocumentsAndOtherPrograms) {
    const std::u16string sample = u"Gr\u00fc\u00dfe \u03b5\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u6f22\u5b57";
    TDoc& from = Open("x");
    CaretAt(from, 0, 0);
    TMemory text;
    for (char16_t c : sample)
        text.AppendWord(c);
    // The buffer holds two bytes per character, and kInsertUtf16 says so.
    ExecuteCommand(from, TInputTextArgs{&text, kInsertUtf16});
    ASSERT_EQ(WideText(from, 0), sample + u"x");
    // Leaves the "x" unselected, so the clipboard must hold the sample and nothing after it.
    Select(from, 0, 0, int32_t(sample.size()));
    Run(3340);
    EXPECT_EQ(platform::ClipboardText(), WideToUtf8(sample)) << "other programs see UTF-8";

    TDoc& to = Open("");
    ASSERT_TRUE(CommandManager().IsCommandEnabled(3360));
    Run(3360);
    EXPECT_EQ(WideText(to, 0), sample);
    // Each script is kept in a font of its own code page.
    auto fontAt = [&to](int32_t offset) {
        // The character at an offset is looked up by the position behind it, hence offset + 1. In
        // the sample 0 is the Latin "G", 6 to 13 are the Greek word, and 15 and 16 the Han
        // characters.
        TCharFormat format;
        to.CharFormatInParagraph(0, offset + 1, format);
        return format[kCharFont];
    };
    EXPECT_NE(fontAt(0), fontAt(7)) << "Latin and Greek";
    EXPECT_NE(fontAt(7), fontAt(16)) << "Greek and Han";
    EXPECT_EQ(fontAt(7), fontAt(10)) << "one run for the Greek word";

    // From another program, with its line ends.
    platform::SetClipboardText("one\ntwo");
    TDoc& third = Open("");
    Run(3380);
    ASSERT_EQ(third.ParCount(), 2);
    EXPECT_EQ(Text(third, 0), "one");
    EXPECT_EQ(Text(third, 1), "two");
}

TEST_F(EditCommandsTest, CutLeavesTheTextOnTheClipboard) {
    TDoc& doc = Open("abc def");
    // The selection takes in the blank after "abc", so the clipboard gets four characters and
    // "def" is left without a leading space.
    Select(doc, 0, 0, 4);
    ClearPlayedEvents();
    Run(3420);
    EXPECT_EQ(Text(doc, 0), "def");
    EXPECT_EQ(platform::ClipboardText(), "abc ");
    // The state must not stay set once the cut is done.
    EXPECT_FALSE(CommandManager().HasState(kCmdStateCopyHtml));
}

} // namespace

namespace {

// Adds nothing to its base; it only gives the test a suite name of its own.
class TypedAutocorrectTest : public EditCommandsTest {};

TEST_F(TypedAutocorrectTest, TypingInTheWindowCorrectsAndCtrlZTakesBackTheCorrectionAlone) {
    TDoc& doc = Open("x");
    CaretAt(doc, 0, 0);
    // Goes in front of the "x". The first word gets its capital, and "teh" becomes "the" at the
    // blank after it. Ctrl+Z must take back this last correction only: the capital and the typed
    // blank stay.
    Type(doc, "so teh ");
    EXPECT_EQ(Text(doc, 0), "So the x");
    Press(doc, 'Z', platform::kShiftByteCtrl);
    EXPECT_EQ(Text(doc, 0), "So teh x");
    Press(doc, 'Y', platform::kShiftByteCtrl);
    EXPECT_EQ(Text(doc, 0), "So the x");
}

// The bank file is shared with other tests: this one starts from an emptied
// bank and frees it again, as the program does at shutdown.
TEST_F(EditCommandsTest, RezudiDudeCommandsCollectPasteAndEmpty) {
    TDoc& from = Open("alpha beta");
    Run(3460);
    TRezudiDude& bank = ClipboardManager().GetRezudiDude();
    ASSERT_TRUE(bank.IsEmpty());
    EXPECT_FALSE(CommandManager().IsCommandEnabled(3440)) << "nothing selected to append";

    Select(from, 0, 0, 5);
    ASSERT_TRUE(CommandManager().IsCommandEnabled(3440));
    Run(3440);
    EXPECT_FALSE(bank.IsEmpty());
    EXPECT_EQ(Text(from, 0), "alpha beta") << "append keeps the text";
    // "beta" alone is selected. The expected "alpha" without a trailing blank shows that the cut
    // also closes the gap.
    Select(from, 0, 6, 10);
    Run(3445);
    EXPECT_EQ(Text(from, 0), "alpha") << "cut to the Rezudi Dude removes the word and its space";

    TDoc& to = Open("X");
    CaretAt(to, 0, 1);
    ASSERT_TRUE(CommandManager().IsCommandEnabled(3480));
    // Pastes both collected pieces in the order they were collected, each ending up in its own
    // paragraph, with a blank put between "X" and "alpha".
    Run(3480);
    EXPECT_EQ(Text(to, 0), "X alpha") << "the paste spaces words apart";
    EXPECT_EQ(Text(to, 1), "beta");
    Run(3840);
    EXPECT_EQ(to.ParCount(), 1);
    EXPECT_EQ(Text(to, 0), "X") << "the paste is one undo step";

    ASSERT_TRUE(CommandManager().IsCommandEnabled(3460));
    Run(3460);
    EXPECT_TRUE(bank.IsEmpty());
    EXPECT_FALSE(CommandManager().IsCommandEnabled(3480));

    // Read first and not assumed, since the setting may be on or off at the start. Running 3485
    // twice returns it to this value; 3486 below is handled the same way.
    const bool collecting = ClipboardManager().Collecting;
    EXPECT_EQ(CommandManager().GetCommandState(3485), collecting ? kChecked : kUnchecked);
    Run(3485);
    EXPECT_NE(ClipboardManager().Collecting, collecting);
    EXPECT_EQ(CommandManager().GetCommandState(3485), collecting ? kUnchecked : kChecked);
    Run(3485);
    const bool plain = Options().RezudiDudeCollectsPlainText;
    Run(3486);
    EXPECT_NE(Options().RezudiDudeCollectsPlainText, plain);
    Run(3486);
    std::filesystem::remove(GetRezudiDudePath());
    ClipboardManager().FreeHeldContent();
}

// An inserted picture file becomes the first of the Insert Picture menu's
// recent items; one that cannot be read does not.
TEST_F(EditCommandsTest, InsertedPictureJoinsTheRecentPictures) {
    TDoc& doc = Open("text");
    const std::string file = Folder + "small.png";
    const std::vector<uint8_t> png = PngBytes(4, 3);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    std::ofstream(Folder + "broken.png") << "not a picture";
    // Points at the live list, so the insertions below show up in it without asking again.
    const TFileList* recent = CommandShellServices().RecentList(TRecentList::InsertedPictures);
    ASSERT_NE(recent, nullptr);

    ASSERT_NE(LoadPictureFile(doc, file, kPictureDetect, kLoadFitAndInsert), nullptr);
    ASSERT_FALSE(recent->Items.empty());
    EXPECT_EQ(recent->Items.front(), file);

    // The size and the first entry are compared together: a broken file must neither be added nor
    // push the good one from the top.
    const size_t count = recent->Items.size();
    EXPECT_EQ(LoadPictureFile(doc, Folder + "broken.png", kPictureDetect, kLoadFitAndInsert | kLoadSilent), nullptr);
    EXPECT_EQ(recent->Items.size(), count);
    EXPECT_EQ(recent->Items.front(), file);
}

} // namespace
