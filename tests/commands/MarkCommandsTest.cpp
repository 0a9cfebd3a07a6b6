/*
 * Checks what numbered commands do to marks in a document: note references, fields, tables of
 * contents, bookmarks, headings and pictures. A test opens RTF text through the fixture, which
 * also makes the new document the active one, then places the caret or a selection and runs a
 * command by its number through the shared command manager. The effect is read back from the
 * document's mark table, text, caret, selection or undo position. Commands that act on what lies
 * under a context menu get their targets from callbacks the test installs, so these must be set
 * before the command runs. Command 3840 is undo, and several tests use it once to show that an
 * edit made a single undo step.
 */
#include "CommandsTestSupport.h"
#include "commands/CharacterCommands.h"
#include "commands/EditCommands.h"
#include "commands/ParagraphCommands.h"
#include "document/Fields.h"
#include "document/Page.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "foundation/settings/OptionsHolder.h"
#include "language/OverusedWordsForm.h"

#include <gtest/gtest.h>

namespace {

// Two footnote references in the body ("One" and "Two" end with them) and
// their notes in the footnote story.
const char* const kTwoNotes = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}"
                              "\\pard One{\\super\\chftn{\\footnote\\pard{\\super\\chftn} first}} middle "
                              "Two{\\super\\chftn{\\footnote\\pard{\\super\\chftn} second}} end\\par}";

// "Page " then a PAGE field, then " of text".
const char* const kPageField = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}"
                               "\\pard Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of text\\par}";

// Gives a paragraph's text without its final byte, the paragraph mark, so "Plain" compares equal
// to a five-letter literal. An empty memory has size 0, and the clamp turns the resulting -1 into
// a length of 0 instead of a huge unsigned count.
std::string Text(const TDoc& doc, int32_t par) {
    const TMemory& t = doc.Par(par).PlainText();
    return std::string(reinterpret_cast<const char*>(t.Data()), std::max(0, t.Size() - 1));
}

// The program's editing, paragraph and character handlers over the
// recording handlers of the other blocks.
class MarkCommandsTest : public CommandsTest {
protected:
    // The base set-up has to run first: the three handlers set here take the place of recording
    // ones for their blocks, while the other blocks go on recording.
    void SetUp() override {
        CommandsTest::SetUp();
        TCommandManager& m = CommandManager();
        m.SetHandler(TCommandBlock::Editing, MakeEditCommandHandler());
        m.SetHandler(TCommandBlock::Paragraph, MakeParagraphCommandHandler());
        m.SetHandler(TCommandBlock::Character, MakeCharacterCommandHandler());
    }
    // Callbacks that tests install capture their local variables by reference, and those locals
    // are gone by now, so the shell services are reset before the base class takes anything down.
    // The two copied-format flags live in the shared command manager and would otherwise carry a
    // copy made in one test into the next.
    void TearDown() override {
        ResetCommandShellServices();
        CommandManager().ParFormatCopied = CommandManager().CharFormatCopied = false;
        CommandsTest::TearDown();
    }
    // A document with a window keeps undo steps, as the registry opens one.
    TDoc& Open(const std::string& rtf) {
        // The fixture owns the documents through pointers, so a reference returned earlier stays
        // valid when a later call makes the vector grow.
        Docs.push_back(std::make_unique<TDoc>());
        TDoc& doc = *Docs.back();
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = 0;
        // The buffer points into the caller's string, which is often a temporary that dies at the
        // end of the calling statement. It can be read during opening but not afterwards.
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = static_cast<int32_t>(rtf.size());
        EXPECT_TRUE(OpenDocument(doc, o));
        // Commands run by number carry no document, so the most recently opened one is made active
        // here. The lambda refers to the document itself, not to the local name, and stays usable
        // for as long as the fixture keeps that document.
        DocShellServices().ActiveDocument = [&doc] { return &doc; };
        return doc;
    }
    // Drops the selection along with moving the caret, then refreshes the formats held for the
    // selection, so that a command starts from the new position and not from what the previous
    // step left behind.
    static void Caret(TDoc& doc, int32_t par, int32_t offset) {
        doc.SetCaretAt(par, offset, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        doc.UpdateSelectionFormats();
    }
    // Collects marks in the order of their start, which is why tests can treat index 0 as the
    // first reference in the body. The type 255 means no filter by type. Being in the field table
    // is not enough to be counted; the mark must also have a range in the text.
    static std::vector<TObjectHandle> MarksOfKind(TDoc& doc, uint8_t kind, uint8_t type = 255) {
        std::vector<TObjectHandle> marks;
        for (const TObjectHandle h : doc.FieldsByStart())
            if (const TField* f = doc.Fields.Get(h); f && f->Kind == kind && (type == 255 || f->Type == type))
                if (TFragment range; doc.MarkRange(h, range)) // an undone mark may wait in the table for redo
                    marks.push_back(h);
        return marks;
    }
    // A mark without a range fails the test but does not stop it, and the start of a default range
    // is returned.
    static TTextPos Start(TDoc& doc, TObjectHandle mark) {
        TFragment range;
        EXPECT_TRUE(doc.MarkRange(mark, range));
        return range.Start;
    }
};

TEST_F(MarkCommandsTest, NoteNavigationStepsThroughReferencesAndNotes) {
    TDoc& doc = Open(kTwoNotes);
    const std::vector<TObjectHandle> refs = MarksOfKind(doc, kFieldNoteReference);
    ASSERT_EQ(refs.size(), 2u);
    // A reference and its note are two marks in different stories, joined by the handle in the
    // reference's Note field. Taking the starts of both gives the four places the caret can land
    // on below.
    const TTextPos ref1 = Start(doc, refs[0]), ref2 = Start(doc, refs[1]);
    const TTextPos note1 = Start(doc, doc.Fields.Get(refs[0])->Note);
    const TTextPos note2 = Start(doc, doc.Fields.Get(refs[1])->Note);
    // The position just before the paragraph mark, so it lies behind both references.
    const int32_t endOfBody = doc.Par(0).CharCount() - 1;
    // Offsets of note start plus 2 put the caret inside the note's text and not on its edge. The
    // same command behaves differently there: 5065 goes from a note to its reference, but from the
    // body to a note. The caret is placed anew for each row, so no row depends on the one before.
    struct Case { int32_t Par, Offset, Id; TTextPos Want; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {0, 0, 5068, ref1, "next from the start is the first reference"},
             {0, endOfBody, 5068, ref2, "next after the last reference stays on the last"},
             {0, endOfBody, 5067, ref2, "previous from the end is the last reference"},
             {0, 0, 5067, ref1, "previous before every reference is the first"},
             {note2.Par, note2.Offset + 2, 5068, note2, "inside the last note, next stays on it"},
             {note2.Par, note2.Offset + 2, 5067, note1, "inside a note, previous is the note before"},
             {note1.Par, note1.Offset + 2, 5065, ref1, "go to footnote from its text goes to its reference"},
             {0, 0, 5065, note1, "go to footnote from the body goes to the next note's text"}}) {
        SCOPED_TRACE(c.Why);
        Caret(doc, c.Par, c.Offset);
        CommandManager().ExecuteCommand(c.Id);
        EXPECT_EQ(doc.Caret.Par, c.Want.Par);
        EXPECT_EQ(doc.Caret.Offset, c.Want.Offset);
    }
}

TEST_F(MarkCommandsTest, AutomaticFootnoteIsOneUndoStepAndJumpsBackFromANote) {
    TDoc& doc = Open(kTwoNotes);
    // Offset 2 is inside the word "One", ahead of both existing references, so the new note
    // becomes the first of three.
    Caret(doc, 0, 2);
    CommandManager().ExecuteCommand(5051);
    EXPECT_EQ(MarksOfKind(doc, kFieldNoteReference).size(), 3u);
    EXPECT_EQ(doc.StoryOfParagraph(doc.Caret.Par), kStoryFootnotes) << "the caret goes into the new note";
    CommandManager().ExecuteCommand(3840);
    EXPECT_EQ(MarksOfKind(doc, kFieldNoteReference).size(), 2u);

    // The handles are read again after the undo, and index 1 is once more the second of the two
    // original references.
    const std::vector<TObjectHandle> refs = MarksOfKind(doc, kFieldNoteReference);
    const TTextPos note2 = Start(doc, doc.Fields.Get(refs[1])->Note);
    Caret(doc, note2.Par, note2.Offset + 2);
    // The command that inserted a note from the body acts as a jump here, because the caret
    // already stands in a note: the count stays at 2 and the caret lands on that note's own
    // reference.
    CommandManager().ExecuteCommand(5051);
    EXPECT_EQ(MarksOfKind(doc, kFieldNoteReference).size(), 2u) << "no note is made inside a note";
    EXPECT_EQ(doc.Caret.Par, Start(doc, refs[1]).Par);
    EXPECT_EQ(doc.Caret.Offset, Start(doc, refs[1]).Offset);
}

TEST_F(MarkCommandsTest, FieldsUnderTheMenu) {
    TDoc& doc = Open(kPageField);
    // This list is captured by reference in the callback below, so assigning to it later changes
    // what the next command finds under the menu.
    std::vector<TObjectHandle> fields = MarksOfKind(doc, kFieldOrdinary, kFieldTypePage);
    ASSERT_EQ(fields.size(), 1u);
    // The document window's hit lists stand in for a context menu.
    CommandShellServices().ContextFields = [&](TDoc&) { return std::vector<uint32_t>(fields.begin(), fields.end()); };
    // Taken before any change, as the yardstick for both conversion, which must leave the text
    // equal, and undo, which must restore it.
    const std::string before = Text(doc, 0);

    CommandManager().ExecuteCommand(4910);
    TFragment range;
    ASSERT_TRUE(doc.MarkRange(fields[0], range));
    EXPECT_EQ(doc.Selection.Count(), 1);
    EXPECT_TRUE(doc.Selection.First().Start == range.Start);
    EXPECT_TRUE(doc.Selection.First().End == range.End);

    // Moves the caret away and clears the selection left by the previous command, so the field can
    // be found only through the context list and not through the selection.
    Caret(doc, 0, 0);
    CommandManager().ExecuteCommand(4920);
    EXPECT_TRUE(MarksOfKind(doc, kFieldOrdinary, kFieldTypePage).empty()) << "convert to text drops the field";
    EXPECT_EQ(Text(doc, 0), before) << "and keeps its result";
    CommandManager().ExecuteCommand(3840);
    // The next context menu finds the field again.
    fields = MarksOfKind(doc, kFieldOrdinary, kFieldTypePage);
    ASSERT_EQ(fields.size(), 1u);

    Caret(doc, 0, 0);
    CommandManager().ExecuteCommand(4925);
    // The two spaces are right: one ends "Page " and the other begins " of text", with the field's
    // result gone from between them.
    EXPECT_EQ(Text(doc, 0), "Page  of text");
    CommandManager().ExecuteCommand(3840);
    EXPECT_EQ(Text(doc, 0), before);

    // With an empty list the same delete command must leave the text alone, even though the
    // document still contains a field.
    CommandShellServices().ContextFields = [](TDoc&) { return std::vector<uint32_t>{}; };
    CommandManager().ExecuteCommand(4925);
    EXPECT_EQ(Text(doc, 0), before) << "nothing under the menu deletes nothing";
}

TEST_F(MarkCommandsTest, PageNumberFieldsAreInsertedAndUndone) {
    // The sample already holds one PAGE field and no NUMPAGES field, so the counts go from 1 to 2
    // for the first command and from 0 to 1 for the second. Comparing with the count taken
    // beforehand lets one body serve both.
    for (const auto& [id, type] : std::vector<std::pair<int32_t, uint8_t>>{{3570, kFieldTypePage},
                                                                           {3571, kFieldTypeNumPages}}) {
        SCOPED_TRACE(id);
        TDoc& doc = Open(kPageField);
        Caret(doc, 0, 0);
        const size_t count = MarksOfKind(doc, kFieldOrdinary, type).size();
        CommandManager().ExecuteCommand(id);
        EXPECT_EQ(MarksOfKind(doc, kFieldOrdinary, type).size(), count + 1);
        CommandManager().ExecuteCommand(3840);
        EXPECT_EQ(MarksOfKind(doc, kFieldOrdinary, type).size(), count);
    }
}

TEST_F(MarkCommandsTest, PasteAllFormattingIsOneUndoStep) {
    TDoc& doc = Open("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}"
                     "\\pard\\qc {\\b Bold centred}\\par\\pard Plain\\par}");
    // The arguments are start paragraph, start offset, mode, end offset and end paragraph, so this
    // selects "Bold" in the first paragraph. The paragraph is centred and the word is bold, which
    // gives the copy both a paragraph half and a character half.
    doc.SetSelection(0, 0, 0, 4, 0);
    doc.UpdateSelectionFormats();
    CommandManager().ExecuteCommand(3510);
    doc.SetSelection(1, 0, 0, 5, 1);
    doc.UpdateSelectionFormats();
    // The position is kept from just before the paste. If the two halves were recorded as separate
    // steps, a single undo would stop above this value.
    const int32_t undoBefore = doc.UndoPos;
    CommandManager().ExecuteCommand(3511);
    EXPECT_EQ(doc.Par(1).Format[kParAlignment], doc.Par(0).Format[kParAlignment]);
    // Stops the test when the paste recorded nothing, since the next line looks at the last entry
    // of the undo list.
    ASSERT_GT(doc.UndoPos, undoBefore);
    EXPECT_EQ(UndoList(doc).back()->NameIndex, 14);
    CommandManager().ExecuteCommand(3840);
    EXPECT_EQ(doc.UndoPos, undoBefore) << "one undo takes back both halves";
}

TEST_F(MarkCommandsTest, BrowseKindCommandsSetTheSetting) {
    Open(kPageField);
    // The kind is the distance from the first command of the run, giving 0 to 11; command 4233,
    // for example, sets kind 3. The command for the current kind must also show as checked.
    for (int32_t id = 4230; id <= 4241; ++id) {
        CommandManager().ExecuteCommand(id);
        EXPECT_EQ(Options().Internal.NavObjType, id - 4230);
        EXPECT_EQ(CommandManager().GetCommandState(id), kChecked);
    }
}

TEST_F(MarkCommandsTest, BrowsingStepsToTheNearestObjectOfTheKind) {
    // Paragraphs: heading, body with bookmark "b1" and a PAGE field, heading, body with bookmark "b2".
    TDoc& doc = Open("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}"
                     "{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}}"
                     "\\pard\\s1 One\\par\\pard\\s0 {\\*\\bkmkstart b1}x{\\*\\bkmkend b1} "
                     "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par"
                     "\\pard\\s1 Two\\par\\pard\\s0 {\\*\\bkmkstart b2}y{\\*\\bkmkend b2}\\par}");
    // Kind 2 is headings, 5 fields and 7 bookmarks; 4226 steps forward and 4225 back. From offset
    // 1 inside the second heading, stepping back goes to the first heading and not to the start of
    // the one the caret is in. The field is expected at offset 2 because "x" and a space come
    // before it.
    struct Case { uint8_t Kind; int32_t Par, Offset, Id, WantPar, WantOffset; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {2, 0, 1, 4226, 2, 0, "next heading"},
             {2, 2, 1, 4225, 0, 0, "previous heading"},
             {2, 2, 1, 4226, 2, 1, "no heading after the last: the caret stays"},
             {7, 0, 0, 4226, 1, 0, "next bookmark"},
             {7, 3, 0, 4226, 3, 0, "on the last bookmark, next stays"},
             {7, 3, 0, 4225, 1, 0, "previous bookmark"},
             {5, 0, 0, 4226, 1, 2, "next field selects it"}}) {
        SCOPED_TRACE(c.Why);
        // The kind is set before the command's state is asked, so that enabling is checked for the
        // kind being browsed.
        Options().Internal.NavObjType = c.Kind;
        Caret(doc, c.Par, c.Offset);
        ASSERT_TRUE(CommandManager().IsCommandEnabled(c.Id));
        CommandManager().ExecuteCommand(c.Id);
        // Some targets are selected and others only receive the caret. With a selection its start
        // is the place reached, since the caret may stand at the other end.
        const TTextPos at = doc.HasSelection() ? doc.Selection.First().Start : doc.Caret;
        EXPECT_EQ(at.Par, c.WantPar);
        EXPECT_EQ(at.Offset, c.WantOffset);
    }
    EXPECT_FALSE(CommandManager().HasState(kCmdStateBrowsing)) << "the browsing bit is put back";
}

TEST_F(MarkCommandsTest, SelectCurrentPageTakesEveryLineOfThePageButTheLastMark) {
    TDoc& doc = Open("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\pard First\\par\\pard Second\\par}");
    // The command works on pages, so pagination is brought up to date first. The check for a
    // single page makes sure that both paragraphs belong to it.
    doc.RepaginateAll();
    ASSERT_EQ(doc.PageCount(), 1);
    // The caret is in the second paragraph, so a selection starting at paragraph 0 shows that the
    // page decides the extent and not the caret's paragraph.
    Caret(doc, 1, 2);
    CommandManager().ExecuteCommand(3805);
    ASSERT_TRUE(doc.HasSelection());
    EXPECT_EQ(doc.Selection.First().Start.Par, 0);
    EXPECT_EQ(doc.Selection.First().Start.Offset, 0);
    EXPECT_EQ(doc.Selection.Last().End.Par, 1);
    // "Second" has six letters, so offset 6 is the end of the text with the closing paragraph mark
    // left out.
    EXPECT_EQ(doc.Selection.Last().End.Offset, 6);
}

TEST_F(MarkCommandsTest, NotesUnderTheMenu) {
    TDoc& doc = Open(kTwoNotes);
    std::vector<TObjectHandle> refs = MarksOfKind(doc, kFieldNoteReference);
    ASSERT_EQ(refs.size(), 2u);
    // The document window's hit lists stand in for a context menu on the second reference.
    TObjectHandle underMenu = refs[1];
    CommandShellServices().ContextNoteReferences = [&](TDoc&) { return std::vector<uint32_t>{underMenu}; };

    Caret(doc, 0, 0);
    CommandManager().ExecuteCommand(5055);
    const TTextPos note2 = Start(doc, doc.Fields.Get(refs[1])->Note);
    EXPECT_EQ(doc.Caret.Par, note2.Par) << "go to footnote goes to the note's text";
    EXPECT_EQ(doc.Caret.Offset, note2.Offset);

    CommandManager().ExecuteCommand(5057);
    EXPECT_EQ(doc.Fields.Get(refs[1])->Endnote, 0) << "convert to footnotes leaves a footnote alone";
    CommandManager().ExecuteCommand(5058);
    refs = MarksOfKind(doc, kFieldNoteReference);
    ASSERT_EQ(refs.size(), 2u);
    // The flag is 0 for a footnote and 1 for an endnote. The sum shows that exactly one note
    // changed without relying on which of the two references comes first in the new list.
    EXPECT_EQ(doc.Fields.Get(refs[0])->Endnote + doc.Fields.Get(refs[1])->Endnote, 1) << "one became an endnote";
    CommandManager().ExecuteCommand(3840);

    refs = MarksOfKind(doc, kFieldNoteReference);
    // The conversion and its undo may have touched the marks, so the menu's target is taken from
    // the list just read before the delete is tried.
    underMenu = refs[1];
    CommandManager().ExecuteCommand(5062);
    EXPECT_EQ(MarksOfKind(doc, kFieldNoteReference).size(), 1u) << "delete note removes it with its reference";
    CommandManager().ExecuteCommand(3840);
    EXPECT_EQ(MarksOfKind(doc, kFieldNoteReference).size(), 2u);
}

TEST_F(MarkCommandsTest, TableOfContentsUnderTheMenu) {
    // The backslash of the field switch is escaped twice, once for C++ and once for RTF, so the
    // field's instruction ends up as TOC \o "1-3".
    const char* const rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}"
                            "\\pard Before\\par\\pard {\\field{\\*\\fldinst TOC \\\\o \"1-3\"}{\\fldrslt Entry one}}\\par"
                            "\\pard After\\par}";
    // 4650 turns the table into plain text and 4655 deletes it. Both remove the field mark, so
    // only the entry's text tells them apart.
    for (const int32_t id : {4650, 4655}) {
        SCOPED_TRACE(id);
        TDoc& doc = Open(rtf);
        std::vector<TObjectHandle> tables = MarksOfKind(doc, kFieldOrdinary, kFieldTypeTOC);
        ASSERT_EQ(tables.size(), 1u);
        // The captured list lives for one pass of the loop. The next pass installs a new callback
        // before it runs a command, so the old reference is not used again.
        CommandShellServices().ContextContents = [&](TDoc&) { return std::vector<uint32_t>(tables.begin(), tables.end()); };
        const std::string entry = Text(doc, 1);
        Caret(doc, 0, 0);
        CommandManager().ExecuteCommand(id);
        EXPECT_TRUE(MarksOfKind(doc, kFieldOrdinary, kFieldTypeTOC).empty());
        // Deleting may take paragraphs away with the table, so the count is checked before
        // paragraph 1 is read.
        const bool kept = doc.ParCount() > 1 && Text(doc, 1) == entry;
        EXPECT_EQ(kept, id == 4650) << "convert keeps the entries as text, delete removes them";
        CommandManager().ExecuteCommand(3840);
        EXPECT_EQ(MarksOfKind(doc, kFieldOrdinary, kFieldTypeTOC).size(), 1u) << "one undo brings the table back";
        EXPECT_EQ(Text(doc, 1), entry);
    }
}


// A 4 by 4 pixel PNG.
constexpr const char* kPicture =
    "{\\pict\\pngblip\\picw4\\pich4\\picwgoal240\\pichgoal240 "
    "89504e470d0a1a0a0000000d4948445200000004000000040802000000269309290000001049444154789c63f8cfc000470cc471"
    "00ae930ff1d05f239e0000000049454e44ae426082}";

TEST_F(MarkCommandsTest, BrowsingByGraphicSelectsEachPictureAndStopsAtTheEnds) {
    // "a<picture>b", "c", "<picture>d".
    TDoc& doc = Open(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\pard a") + kPicture +
                     "b\\par\\pard c\\par\\pard " + kPicture + "d\\par}");
    // A picture takes up one character in the paragraph's text. These two checks pin the pictures
    // to offset 1 of the first paragraph and offset 0 of the third, which the table below relies
    // on.
    ASSERT_EQ(doc.Par(0).PlainText().Data()[1], kCodePicture);
    ASSERT_EQ(doc.Par(2).PlainText().Data()[0], kCodePicture);
    Options().Internal.NavObjType = 1;
    // Whether the picture is already selected matters as much as the position. At paragraph 0,
    // offset 1, a bare caret makes the first picture the next one, but with that picture selected
    // the next one is in paragraph 2. When there is nothing further, the caret or the selection
    // must stay as it was.
    struct Case { int32_t Par, Offset; bool PictureSelected; int32_t Id, WantPar, WantOffset; bool WantSelected; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {0, 0, false, 4226, 0, 1, true, "next from the start selects the first picture"},
             {0, 1, false, 4226, 0, 1, true, "a picture right behind the caret is the next one"},
             {0, 1, true, 4226, 2, 0, true, "a selected picture is passed"},
             {2, 1, false, 4225, 2, 0, true, "previous from behind a picture takes it"},
             {2, 0, true, 4225, 0, 1, true, "previous from a selected picture"},
             {0, 1, true, 4225, 0, 1, true, "nothing before the first: the selection stays"},
             {2, 1, false, 4226, 2, 1, false, "nothing after the last: the caret stays"}}) {
        SCOPED_TRACE(c.Why);
        if (c.PictureSelected)
            doc.SetSelection(c.Par, c.Offset, TDoc::kSelReplace, c.Offset + 1, c.Par);
        else
            Caret(doc, c.Par, c.Offset);
        ASSERT_TRUE(CommandManager().IsCommandEnabled(c.Id));
        CommandManager().ExecuteCommand(c.Id);
        EXPECT_EQ(doc.IsObjectSelected(), c.WantSelected);
        const TTextPos at = doc.HasSelection() ? doc.Selection.First().Start : doc.Caret;
        EXPECT_EQ(at.Par, c.WantPar);
        EXPECT_EQ(at.Offset, c.WantOffset);
    }
}

TEST_F(MarkCommandsTest, BrowsingToATallPictureShowsItWhole) {
    // Sixty lines, a picture of 4 by 580 pixels alone on its line (the view
    // is 600 high), sixty lines.
    std::string lines;
    for (int i = 0; i < 60; ++i)
        lines += "\\pard line\\par";
    std::string tall = kPicture;
    // Swaps the 12 characters of the height control word and leaves the image data alone. 8700
    // twips at 15 twips to the pixel are 580 pixels.
    tall.replace(tall.find("\\pichgoal240"), 12, "\\pichgoal8700");
    TDoc& doc = Open("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}" + lines + "\\pard " + tall + "\\par" + lines +
                     "}");
    ASSERT_TRUE(doc.Window());
    // At 100 per cent the picture keeps its 580 pixels, and the layout is rebuilt so that the
    // lines are measured at this zoom.
    doc.Zoom = 100;
    doc.RelayoutAll();
    Options().Internal.NavObjType = 1;
    // The sixty lines before the picture are paragraphs 0 to 59.
    const int32_t par = 60;
    ASSERT_EQ(doc.Par(par).PlainText().Data()[0], kCodePicture);
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "next from the top" : "previous from the end");
        if (forward)
            Caret(doc, 0, 0);
        else
            Caret(doc, doc.ParCount() - 1, 0);
        // Brings the view to the far end before the command runs. Without it the second pass could
        // begin with the picture still on screen from the first, and would prove nothing about
        // scrolling.
        doc.ScrollCaretIntoView(1);
        CommandManager().ExecuteCommand(forward ? 4226 : 4225);
        ASSERT_TRUE(doc.IsObjectSelected());
        ASSERT_EQ(doc.Selection.First().Start.Par, par);
        const TLine& line = *doc.Par(par).Lines.front();
        ASSERT_TRUE(line.Page);
        // The line's position is relative to its page and unzoomed, so it is scaled and added to
        // the page's top to compare with the scroll position. In a view of 600 a line of 580
        // leaves only 20 pixels of play, so bringing just one edge into view would not be enough.
        const int32_t top = line.Page->ViewRect.Top + doc.ApplyZoom(line.Y + line.TextTop());
        const int32_t bottom = top + doc.ApplyZoom(line.Ascent + line.Descent);
        ASSERT_GT(bottom - top, 570) << "the line is as tall as the picture";
        const int32_t viewHeight = doc.Window()->ViewRect().Height();
        EXPECT_GE(top, doc.ScrollPos.Y) << "the picture's top is in view";
        EXPECT_LE(bottom, doc.ScrollPos.Y + viewHeight) << "and so is its bottom";
    }
}

TEST_F(MarkCommandsTest, BrowsingByRepetitionAndOverlongSentenceStepsTheOverusedWordsWindow) {
    // Nineteen words, against seven in the sentence before it and one after it, so with a limit of
    // 12 this is the only one that is too long.
    const std::string longSentence =
        "This sentence goes on and on with many words so that it holds more than twelve words in all.";
    TDoc& doc = Open("{\\rtf1\\ansi\\deflang1033{\\fonttbl{\\f0 Times New Roman;}}\\pard\\lang1033 The cat sat and "
                     "the cat ran. " + longSentence + " End.\\par}");
    // The window is opened and its sentence limit set before browsing, and the reference must not
    // be used once the window is freed at the end.
    TOverusedWordsForm& form = ShowOverusedWordsForm();
    form.SentSizeEdt->SetValue(12);
    Caret(doc, 0, 0);
    Options().Internal.NavObjType = 10;
    CommandManager().ExecuteCommand(4226);
    EXPECT_EQ(form.PgCtrl->ActivePageIndex(), TOverusedWordsForm::kRepetitionsPage);
    ASSERT_EQ(doc.Selection.Count(), 2) << "the two words of the repetition";
    // In "The cat sat and the cat ran." the two occurrences of "cat" begin at offsets 4 and 20,
    // and both are selected at once.
    EXPECT_EQ(doc.Selection.Item(0).Start.Offset, 4);
    EXPECT_EQ(doc.Selection.Item(1).Start.Offset, 20);

    Caret(doc, 0, 0);
    Options().Internal.NavObjType = 11;
    CommandManager().ExecuteCommand(4226);
    EXPECT_EQ(form.PgCtrl->ActivePageIndex(), TOverusedWordsForm::kSentencesPage);
    ASSERT_EQ(doc.Selection.Count(), 1);
    // The first sentence fills offsets 0 to 27 and a space follows at 28, so the long one begins
    // at 29.
    EXPECT_EQ(doc.Selection.First().Start.Offset, 29) << "the long sentence";
    FreeOverusedWordsForm();
}

TEST_F(MarkCommandsTest, UpdatingTheWholeTableOfContentsFollowsTheHeadingsAndUndoes) {
    TDoc& doc = Open("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}}"
                     "\\pard\\s0 Intro\\par\\pard\\s1 Alpha\\par\\pard\\s0 Body\\par\\pard\\s1 Beta\\par}");
    // The table goes in at the very start, ahead of the headings it lists.
    Caret(doc, 0, 0);
    ExecuteCommand(doc, TTableOfContentsArgs{&Options().Internal.TOC, nullptr, 0});
    ASSERT_EQ(MarksOfKind(doc, kFieldOrdinary, kFieldTypeTOC).size(), 1u);
    // Counts paragraphs containing the text, not occurrences. "New Alpha" also contains "Alpha",
    // so the heading and its entry go on counting for "Alpha" after the heading is renamed.
    auto count = [&doc](const std::string& text) {
        int n = 0;
        for (int32_t p = 0; p < doc.ParCount(); ++p)
            n += Text(doc, p).find(text) != std::string::npos;
        return n;
    };
    ASSERT_EQ(count("Alpha"), 2) << "the heading and its entry";
    int32_t heading = -1;
    // Searches from the end for a paragraph that reads exactly "Alpha". The table stands before
    // the headings, so the heading is met before its entry.
    for (int32_t p = doc.ParCount() - 1; p >= 0 && heading < 0; --p)
        if (Text(doc, p) == "Alpha")
            heading = p;
    ASSERT_GE(heading, 0);
    TMemory typed;
    typed.Append("New ", 4);
    Caret(doc, heading, 0);
    ExecuteCommand(doc, TInputTextArgs{&typed, 0});
    // Only the heading has changed so far; the entry keeps the old wording until the table is
    // updated.
    ASSERT_EQ(count("New Alpha"), 1);
    // The caret is put in the last paragraph, outside the table, to show that the update finds the
    // table by itself.
    Caret(doc, doc.ParCount() - 1, 0);
    ASSERT_TRUE(CommandManager().IsCommandEnabled(4620));
    CommandManager().ExecuteCommand(4620);
    EXPECT_EQ(count("New Alpha"), 2) << "the entry follows the heading";
    EXPECT_EQ(MarksOfKind(doc, kFieldOrdinary, kFieldTypeTOC).size(), 1u) << "the table is replaced, not added";
    CommandManager().ExecuteCommand(3840);
    EXPECT_EQ(count("New Alpha"), 1) << "one undo brings the old entry back";
    // The undo reverts the table only. The heading typed earlier still reads "New Alpha" and the
    // entry reads "Alpha" again, which makes one match for the longer text and two for the
    // shorter.
    EXPECT_EQ(count("Alpha"), 2);
}

TEST_F(MarkCommandsTest, TheBrowseToolbarOpensAndItsKindsCloseIt) {
    std::vector<bool> shown;
    // The shell's picker stands in as a record of the requests.
    CommandShellServices().ShowBrowseObjectPicker = [&](bool on) { shown.push_back(on); };
    Open(kPageField);
    CommandManager().ExecuteCommand(4227);
    CommandManager().ExecuteCommand(4233);
    // Comparing the whole list also rules out extra requests: one to show from 4227, then one to
    // hide when 4233 picks kind 3.
    EXPECT_EQ(shown, (std::vector<bool>{true, false}));
    EXPECT_EQ(Options().Internal.NavObjType, 3);
}

} // namespace
