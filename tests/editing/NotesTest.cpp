/*
 * Builds small documents from scripts, runs note commands on them and checks the text, marks,
 * styles and caret that result. Inserting a note leaves the caret inside the new note's text, so
 * typing right afterwards fills the note, and a test has to put the caret back in the main text
 * before it inserts another. The undo tests compare snapshots taken before the command, after it,
 * after undo and after redo. The last tests turn to the editing time a document gathers and the
 * record written from it. The tick source, the template styles and the writing data are
 * process-wide, so the fixture resets them after each test.
 */
#include "editing/NoteCommands.h"

#include "document/Styles.h"
#include "editing/EditingTime.h"
#include "editing/NoteSteps.h"
#include "foundation/base/DateTime.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/settings/SettingsBlocks.h"
#include "foundation/system/UserActivity.h"
#include "foundation/text/LocaleDates.h"

#include "tests/editing/EditingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class NotesTest : public EditingTest {
protected:
    // The overrides that tests install are lambdas holding references to the test's own locals.
    // Left in place, they would be called by a later test after those locals are gone. The writing
    // data is emptied so that records do not carry over into the next test's counts.
    void TearDown() override {
        SetTickCountOverride(nullptr);
        SetTemplateStyles(nullptr);
        OptionsHolder().WritingData.clear();
        EditingTest::TearDown();
    }

public:
    // An empty custom mark asks for an automatic number. Story 1 makes a footnote and 2 an
    // endnote. The command receives a pointer to a local, which lives until ExecuteCommand
    // returns.
    void Insert(const std::u16string& custom = u"", uint8_t story = 1) {
        TInsertNote_Options options;
        options.CustomMark = custom;
        options.Story = story;
        ExecuteCommand(*m_doc, TInsertNoteArgs{&options});
    }
    // The note-text marks in the order their texts stand in the story.
    std::vector<TObjectHandle> NotesOfStory(int story) {
        // The order comes from FieldsByStart, which lists marks by where they start. The kind test
        // keeps the mark around a note's text and drops its partner, the reference mark in the
        // main text. A handle that yields no field is skipped.
        std::vector<TObjectHandle> notes;
        for (TObjectHandle h : m_doc->FieldsByStart()) {
            const TField* f = m_doc->Fields.Get(h);
            if (f && f->Kind == kFieldNote && m_doc->StoryOfParagraph(f->StartPar) == story)
                notes.push_back(h);
        }
        return notes;
    }
    // Where a note's reference stands in the main text.
    int32_t ReferenceOffset(TObjectHandle note) {
        // The note must be a live handle, since its field is read unchecked. If the reference has
        // no range, the expectation fails but the helper still returns, so the caller's own check
        // may fail as well.
        TFragment range;
        EXPECT_TRUE(MarkRange(*m_doc, m_doc->Fields.Get(note)->Reference, range));
        return range.Start.Offset;
    }
    // Compares by built-in id because a style's index depends on what the document's list holds.
    // An index outside the list gives -1, which makes the caller's comparison fail without reading
    // past the list.
    int32_t StyleOf(int32_t par) {
        const int32_t s = m_doc->Par(par).Format[kParStyle];
        return Styles().ValidIndex(s) ? Styles()[s].BuiltInId : -1;
    }
    // Text() cannot show how a character is stored, so this walks the paragraph's raw stream and
    // counts the wide-character items.
    int WideItems(int32_t par) {
        int n = 0;
        TStreamWalker walker(m_doc->Par(par).Stream);
        TStreamElement e;
        while (walker.Next(e))
            n += e.IsItem && e.Kind == kItemWideChar;
        return n;
    }
};

// The undo step keeps the marks it took out of the text, without a range,
// until it is freed.
std::string WithoutMarksOutOfText(const std::string& model) {
    // Kept lines retain their newline, so the filtered model can be compared directly with an
    // unfiltered one. The tests filter just the undone model: the one from before the command is
    // used as it is, and after redo the marks are back in the text.
    std::string out;
    size_t start = 0;
    while (start < model.size()) {
        const size_t end = model.find('\n', start);
        const std::string line = model.substr(start, end - start + 1);
        if (line.find("range=?-?") == std::string::npos)
            out += line;
        start = end == std::string::npos ? model.size() : end + 1;
    }
    return out;
}

// --- Inserting notes -------------------------------------------------------------------

TEST_F(NotesTest, TheCaretGoesBehindTheNumberOrTheCustomMark) {
    // Offset is where the caret ends up in the note's paragraph: the mark's length plus the space
    // behind it. An automatic number is one character, giving 1 + 1 = 2, and "abc" gives 3 + 1 =
    // 4.
    struct Case { std::u16string Custom; uint8_t Story; int32_t Offset; std::string Reference; const char* Why; };
    for (const Case& c : std::vector<Case>{{u"", 1, 2, "Hello\x11 world", "an automatic footnote"},
                                           {u"abc", 1, 4, "Helloabc world", "a three-character custom mark"},
                                           {u"", 2, 2, "Hello\x11 world", "an automatic endnote"}}) {
        SCOPED_TRACE(c.Why);
        // Building again in each round gives a fresh document, so the count of one note and one
        // undo step holds for each case by itself.
        BuildFromScript("par\ntext \"Hello world\"\n");
        Caret(0, 5);
        Insert(c.Custom, c.Story);
        const int story = c.Story == 2 ? kStoryEndnotes : kStoryFootnotes;
        // Asserted before the story's first paragraph is looked up, because that index means
        // nothing while the story is empty.
        ASSERT_EQ(m_doc->StoryCounts[story], 1);
        const int32_t notePar = m_doc->StoryFirstParagraph(story);
        // An automatic number appears in the text as the single character \x11, whatever number is
        // displayed. The space after it in the literal also ends the hex escape, which would
        // otherwise swallow following letters that are hex digits.
        EXPECT_EQ(Text(*m_doc, 0), c.Reference);
        EXPECT_EQ(m_doc->Caret.Par, notePar);
        EXPECT_EQ(m_doc->Caret.Offset, c.Offset);
        EXPECT_EQ(StyleOf(notePar), c.Story == 2 ? kStyleEndnoteText : kStyleFootnoteText);
        const std::vector<TObjectHandle> notes = NotesOfStory(story);
        ASSERT_EQ(notes.size(), 1u);
        // The two marks point at each other: the note names its reference and the reference names
        // its note. Converting or deleting one side relies on this link, so both directions are
        // checked.
        const TField& note = *m_doc->Fields.Get(notes[0]);
        const TField& reference = *m_doc->Fields.Get(note.Reference);
        EXPECT_EQ(reference.Kind, kFieldNoteReference);
        EXPECT_EQ(reference.Note, notes[0]);
        EXPECT_EQ(reference.Automatic, c.Custom.empty() ? 1 : 0);
        EXPECT_EQ(note.Endnote, c.Story == 2 ? 1 : 0);
        // The reference, the new paragraph and its style must form one undo step, or a single undo
        // would leave half a note.
        EXPECT_EQ(UndoCount(), 1u);
    }
}

// The note's paragraph is the note style's, not the list item's it was typed in.
TEST_F(NotesTest, ANoteInAListItemTakesNoListFormat) {
    for (uint8_t story : {uint8_t{1}, uint8_t{2}}) {
        SCOPED_TRACE(story == 1 ? "footnote" : "endnote");
        // The item has both a list and a direct indent, so a new paragraph that copied the format
        // at the caret would show up in either of the two checks below.
        BuildFromScript("par\ntext \"Intro\"\npar list=bullet left=720\ntext \"item\"\n");
        Caret(1, 4);
        Insert(u"", story);
        const int32_t notePar = m_doc->StoryFirstParagraph(story == 2 ? kStoryEndnotes : kStoryFootnotes);
        EXPECT_EQ(m_doc->Par(notePar).Format[kParList], 0);
        EXPECT_EQ(m_doc->Par(notePar).Format[kParLeftIndent], 0);
        EXPECT_EQ(StyleOf(notePar), story == 2 ? kStyleEndnoteText : kStyleFootnoteText);
        EXPECT_NE(m_doc->Par(1).Format[kParList], 0) << "the item stays in its list";
    }
}

// The section sign is 0xA7 and the dagger 0x2020. The first would fit in a byte, so the pair shows
// that the limit lies at 127 and not at 255. Each counts as one text position: two marks and the
// space put the caret at 3.
TEST_F(NotesTest, ACustomMarkAbove127IsStoredAsWideCharacters) {
    BuildFromScript("par\ntext \"Text\"\n");
    Caret(0, 4);
    Insert(u"\u00A7\u2020");
    EXPECT_EQ(WideItems(0), 2) << "at the reference";
    EXPECT_EQ(WideItems(m_doc->StoryFirstParagraph(kStoryFootnotes)), 2) << "in the note text";
    EXPECT_EQ(m_doc->Caret.Offset, 3);
}

// The later note is inserted first, so the second insertion has to place its paragraph ahead of an
// existing one instead of appending it.
TEST_F(NotesTest, ANoteBeforeOthersGoesBeforeTheirTexts) {
    BuildFromScript("par\ntext \"one two three\"\n");
    Caret(0, 13);
    Insert();
    Type("last");
    // The first reference went in at 13, behind this position, so offset 3 still means the end of
    // "one". The second insertion then pushes the older reference from 13 to 14.
    Caret(0, 3);
    Insert();
    Type("first");
    const std::vector<TObjectHandle> notes = NotesOfStory(kStoryFootnotes);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_LT(ReferenceOffset(notes[0]), ReferenceOffset(notes[1])) << "the texts follow their references";
    const int32_t first = m_doc->StoryFirstParagraph(kStoryFootnotes);
    EXPECT_EQ(Text(*m_doc, first), "\x11 first");
    EXPECT_EQ(Text(*m_doc, first + 1), "\x11 last") << "the older note keeps its text and marks";
    // The text could be right while the mark still covers the wrong paragraph, so the older note's
    // range is checked too: it must have moved down by one.
    TFragment range;
    EXPECT_TRUE(MarkRange(*m_doc, notes[1], range));
    EXPECT_EQ(range.Start.Par, first + 1);
}

TEST_F(NotesTest, FootnotesAndEndnotesKeepToTheirStories) {
    BuildFromScript("par\ntext \"Body text.\"\n");
    Caret(0, 4);
    Insert(u"", 1);
    Type("foot");
    // The text has 10 characters, and the footnote's reference at 4 adds one, so the end of the
    // paragraph is now 11.
    Caret(0, 11);
    Insert(u"", 2);
    Type("end");
    const int32_t foot = m_doc->StoryFirstParagraph(kStoryFootnotes);
    const int32_t end = m_doc->StoryFirstParagraph(kStoryEndnotes);
    EXPECT_EQ(Text(*m_doc, foot), "\x11 foot");
    EXPECT_EQ(Text(*m_doc, end), "\x11 end");
    EXPECT_EQ(StyleOf(foot), kStyleFootnoteText);
    EXPECT_EQ(StyleOf(end), kStyleEndnoteText);
}

// Both references stand in the first section while the note texts lie in stories of their own, so
// a note's section has to be found through its reference, the view and the endnote position.
TEST_F(NotesTest, ANoteTakesTheSectionOfItsReference) {
    BuildFromScript("par\ntext \"First\"\nsection columns=2\npar\ntext \"Second\"\n");
    Caret(0, 5);
    Insert(u"", 1);
    Type("foot");
    Caret(0, 5);
    Insert(u"", 2);
    Type("end");
    const int32_t foot = m_doc->StoryFirstParagraph(kStoryFootnotes);
    const int32_t end = m_doc->StoryFirstParagraph(kStoryEndnotes);
    // The section list is derived data. It is rebuilt here because inserting the notes has added
    // paragraphs since the script was loaded.
    m_doc->RebuildSectionRanges();
    TSection& first = *m_doc->SectionRanges()[0];
    TSection& final = m_doc->FinalSection();
    ASSERT_NE(&first, &final);
    struct Case { uint8_t View; int32_t EndnotePosition; int32_t Par; const TSection* Section; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {kViewPrintLayout, kNotesEndOfSection, foot, &first, "a footnote: its reference's section"},
             {kViewDraft, kNotesEndOfSection, foot, &final, "draft view gathers footnotes at the end"},
             {kViewPrintLayout, kNotesEndOfSection, end, &first, "an endnote at the end of its section"},
             {kViewPrintLayout, kNotesEndOfDocument, end, &final, "endnotes at the end of the document"}}) {
        SCOPED_TRACE(c.Why);
        m_doc->ViewMode = c.View;
        // The two endnote cases differ in this value alone, and it is set on the final section
        // although the reference is in the first. The final section's setting therefore decides
        // for the document.
        final.Endnotes.Position = c.EndnotePosition;
        EXPECT_EQ(&m_doc->SectionOfParagraph(c.Par), c.Section);
    }
    m_doc->ViewMode = kViewPrintLayout;
}

TEST_F(NotesTest, InsertingANoteUndoesExactly) {
    BuildFromScript("par\ntext \"Some text\"\n");
    Caret(0, 4);
    // A note that already exists makes the undo harder: taking out the second note must leave the
    // first one's text and marks as they were.
    Insert();
    Caret(0, 2);
    const TModelSnapshot before = SnapshotOf(*m_doc);
    Select(0, 0, 0, 2);
    Insert(u"*");
    EXPECT_EQ(Text(*m_doc, 0).substr(0, 1), "*") << "the selection is replaced";
    const TModelSnapshot after = SnapshotOf(*m_doc);
    Undo(*m_doc);
    const TModelSnapshot undone = SnapshotOf(*m_doc);
    EXPECT_EQ(undone.Streams, before.Streams);
    // The streams are compared unfiltered, since the text must come back exactly. The model needs
    // the filter because the undone step still owns the marks it removed.
    EXPECT_EQ(WithoutMarksOutOfText(undone.Model), before.Model);
    Redo(*m_doc);
    const TModelSnapshot redone = SnapshotOf(*m_doc);
    EXPECT_EQ(redone.Streams, after.Streams);
    // No filter after redo: the marks are back in the text and must have the same ranges as after
    // the first run.
    EXPECT_EQ(redone.Model, after.Model);
}

// A note belongs to the main text: one asked for inside a note's own text
// (or a header) changes nothing and leaves no undo step. Regression: it was
// inserted there, and its undo left the reference's start mark behind.
TEST_F(NotesTest, NoNoteIsInsertedOutsideTheMainText) {
    // The selection starts at 3 in each case, so an end of 3 is a plain caret and an end of 5 is a
    // real selection.
    struct Case { uint8_t Story; int32_t SelectionEnd; const char* Why; };
    for (const Case& c : std::vector<Case>{{1, 3, "a footnote at a caret in a footnote"},
                                           {2, 3, "an endnote at a caret in a footnote"},
                                           {1, 5, "a footnote over a selection in a footnote"}}) {
        SCOPED_TRACE(c.Why);
        BuildFromScript("par\ntext \"Some text\"\n");
        Caret(0, 4);
        Insert();
        const int32_t notePar = m_doc->StoryFirstParagraph(kStoryFootnotes);
        TMemory typed;
        typed.SetData("abcdef", 6);
        // Insert left the caret at offset 2 of the note, so its text becomes the number, a space
        // and "abcdef". Offset 3 is then behind "a", and a selection from 3 to 5 covers "bc".
        ExecuteCommand(*m_doc, TInputTextArgs{&typed, 0});
        Select(notePar, 3, notePar, c.SelectionEnd);
        const TModelSnapshot before = SnapshotOf(*m_doc);
        // Counted after the setup, whose own insertion and typing add steps. A refused command
        // must leave the number unchanged.
        const size_t steps = UndoCount();
        Insert(u"", c.Story);
        EXPECT_EQ(UndoCount(), steps);
        const TModelSnapshot after = SnapshotOf(*m_doc);
        EXPECT_EQ(after.Streams, before.Streams);
        EXPECT_EQ(after.Model, before.Model);
    }
    // The last paragraph made a header's, which is all the refusal looks at.
    BuildFromScript("par\ntext \"Body\"\npar\ntext \"Head\"\n");
    // Stories are runs of paragraphs told apart by their counts. Taking one from the main text and
    // giving one to the headers keeps the total equal to the number of paragraphs, and "Head"
    // changes story without being moved.
    m_doc->StoryCounts[kStoryMain] -= 1;
    m_doc->StoryCounts[kStoryHeadersFooters] += 1;
    Caret(m_doc->StoryFirstParagraph(kStoryHeadersFooters), 2);
    const TModelSnapshot before = SnapshotOf(*m_doc);
    Insert();
    EXPECT_EQ(SnapshotOf(*m_doc).Model, before.Model) << "a header holds no note";
}

// A note over a selection replaces it as typing does: a mark that only
// partly lies in the selection stays whole, outside the reference, and undo
// and redo give back the model exactly. Regression: a bookmark whose start
// was selected had it moved inside the reference, and undo left the
// reference's start mark behind.
TEST_F(NotesTest, ANoteOverASelectionUndoesExactly) {
    // The bookmark starts at offset 4 of the first paragraph, before "two", and ends at offset 5
    // of the second, before "five". The offsets in the cases are chosen around these two places.
    constexpr const char* kBookmarked = "par\ntext \"One \"\nbookmark B1\ntext \"two\"\npar\ntext \"Four \"\n"
                                        "endbookmark B1\ntext \"five\"\n";
    // From lies behind To in each case, so the selections run backwards and the command has to put
    // the ends in order itself. From (1, 3) back to (0, 0) takes in the bookmark's start at (0, 4)
    // but not its end at (1, 5).
    struct Case { const char* Script; TCaretAt From, To; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {"par\ntext \"One two\"\npar\ntext \"Four five\"\n", {1, 3}, {0, 0}, "plain text across paragraphs"},
             {kBookmarked, {1, 3}, {0, 0}, "a bookmark's start selected, its end not"},
             {kBookmarked, {0, 6}, {0, 2}, "a bookmark's start in a selection within a paragraph"},
             {kBookmarked, {1, 7}, {0, 0}, "a whole bookmark selected"},
             {"par\ntext \"One \"\nfield \"PAGE\" \"7\"\ntext \"two\"\npar\ntext \"Four five\"\n", {1, 3}, {0, 0},
              "a whole field selected"},
         }) {
        SCOPED_TRACE(c.Why);
        BuildFromScript(c.Script);
        const TModelSnapshot before = SnapshotOf(*m_doc);
        Select(c.From.Par, c.From.Offset, c.To.Par, c.To.Offset);
        Insert();
        const TModelSnapshot after = SnapshotOf(*m_doc);
        // A bookmark start printed directly before the note mark would sit between the reference's
        // own start and its number, which means the reference has swallowed it.
        EXPECT_EQ(after.Model.find("[bookmark 1 start][note mark]"), std::string::npos) << "inside the reference";
        Undo(*m_doc);
        const TModelSnapshot undone = SnapshotOf(*m_doc);
        EXPECT_EQ(undone.Streams, before.Streams);
        EXPECT_EQ(WithoutMarksOutOfText(undone.Model), before.Model);
        Redo(*m_doc);
        const TModelSnapshot redone = SnapshotOf(*m_doc);
        EXPECT_EQ(redone.Streams, after.Streams);
        EXPECT_EQ(redone.Model, after.Model);
    }
}

// Regression: where a deletion had left a bookmark's start, a note at the
// caret took it into its reference, and undo left the reference's start in
// the bookmark's place.
TEST_F(NotesTest, ANoteWhereADeletionLeftABookmarksStartUndoesExactly) {
    BuildFromScript("par\ntext \"One \"\nbookmark B1\ntext \"two three\"\npar\ntext \"Four \"\n"
                    "endbookmark B1\ntext \"five\"\n");
    // Deletes from behind "O" to behind "Fou", which joins the paragraphs into "Or five". The
    // bookmark's start falls together at offset 1, its end survives further on, and the caret is
    // then set to exactly that place.
    TFragment range{TTextPos{0, 1, 0, 0}, TTextPos{1, 3, 0, 0}};
    ExecuteCommand(*m_doc, TDeleteTextArgs{nullptr, &range, 0});
    Caret(0, 1);
    const TModelSnapshot before = SnapshotOf(*m_doc);
    Insert();
    const TModelSnapshot after = SnapshotOf(*m_doc);
    Undo(*m_doc);
    const TModelSnapshot undone = SnapshotOf(*m_doc);
    EXPECT_EQ(undone.Streams, before.Streams);
    EXPECT_EQ(WithoutMarksOutOfText(undone.Model), before.Model);
    Redo(*m_doc);
    EXPECT_EQ(SnapshotOf(*m_doc).Model, after.Model);
}

TEST_F(NotesTest, AMissingNoteStyleComesFromTheTemplateFirst) {
    // A fake template in place of the document registry's: its Footnote Text
    // is 8 points.
    TStyleList templateStyles;
    // Starting from the default styles gives a complete list, so the size changed below is what
    // tells an imported style from a default one.
    templateStyles.Assign(StyleManager()->DefaultStyles());
    const int32_t footnoteText = templateStyles.IndexOfBuiltIn(kStyleFootnoteText);
    ASSERT_GE(footnoteText, 0);
    // The size is held in half points, so 16 stands for 8 points.
    templateStyles[footnoteText].CharFormat[kCharSize] = 16;
    int asked = 0;
    // The override does not return a list but passes it to the callback it is given. The list and
    // the counter are captured by reference and must outlive the commands below.
    SetTemplateStyles([&](TDoc&, const std::function<void(const TStyleList&)>& use) {
        ++asked;
        use(templateStyles);
    });
    BuildFromScript("par\ntext \"Body\"\n");
    // The import happens just when the style is missing. If the script's document already had it,
    // the rest of the test would prove nothing.
    ASSERT_LT(Styles().IndexOfBuiltIn(kStyleFootnoteText), 0);
    Caret(0, 4);
    Insert();
    const int32_t imported = Styles().IndexOfBuiltIn(kStyleFootnoteText);
    ASSERT_GE(imported, 0);
    EXPECT_EQ(Styles()[imported].CharFormat[kCharSize], 16);
    EXPECT_EQ(CharSlot(m_doc->StoryFirstParagraph(kStoryFootnotes), 2, kCharSize), 16) << "the note text takes it";
    Insert();
    EXPECT_EQ(asked, 1) << "a style the document has is not imported again";
}

// --- Converting notes ------------------------------------------------------------------------

TEST_F(NotesTest, AFootnoteBecomesAnEndnoteAndBack) {
    BuildFromScript("par\ntext \"Body\"\n");
    Caret(0, 4);
    Insert();
    Type("note");
    const std::vector<TObjectHandle> notes = NotesOfStory(kStoryFootnotes);
    ASSERT_EQ(notes.size(), 1u);
    const TModelSnapshot before = SnapshotOf(*m_doc);
    // The command takes handles and no direction: what a note becomes follows from what it is now.
    // The handles stay valid, which is why notes[0] can still be read after the conversion, the
    // undo and the way back.
    ExecuteCommand(*m_doc, TConvertNotesArgs{&notes});
    EXPECT_EQ(m_doc->StoryCounts[kStoryFootnotes], 0);
    ASSERT_EQ(m_doc->StoryCounts[kStoryEndnotes], 1);
    const int32_t par = m_doc->StoryFirstParagraph(kStoryEndnotes);
    EXPECT_EQ(Text(*m_doc, par), "\x11 note");
    EXPECT_EQ(StyleOf(par), kStyleEndnoteText);
    EXPECT_EQ(m_doc->Fields.Get(notes[0])->Endnote, 1);
    // The caret stood in the note's text, and it has to follow the paragraph into the other story.
    EXPECT_EQ(m_doc->Caret.Par, par);

    Undo(*m_doc);
    EXPECT_EQ(m_doc->StoryCounts[kStoryFootnotes], 1);
    EXPECT_EQ(m_doc->StoryCounts[kStoryEndnotes], 0);
    EXPECT_EQ(m_doc->Fields.Get(notes[0])->Endnote, 0);
    EXPECT_EQ(StyleOf(m_doc->StoryFirstParagraph(kStoryFootnotes)), kStyleFootnoteText);
    EXPECT_EQ(SnapshotOf(*m_doc).Streams, before.Streams);

    ExecuteCommand(*m_doc, TConvertNotesArgs{&notes});
    // Read from the endnote story, so this also shows that the converted note's mark is found
    // there before it is sent back.
    const std::vector<TObjectHandle> back = NotesOfStory(kStoryEndnotes);
    ExecuteCommand(*m_doc, TConvertNotesArgs{&back});
    EXPECT_EQ(m_doc->StoryCounts[kStoryFootnotes], 1) << "and an endnote becomes a footnote";
    EXPECT_EQ(m_doc->Fields.Get(notes[0])->Endnote, 0);
}

// --- Note settings and reference formats --------------------------------------------------------

TEST_F(NotesTest, AnEndnoteReferenceFormatLeavesFootnotesAlone) {
    BuildFromScript("par\ntext \"aaaa bbbb\"\n");
    // The endnote goes in first, at the end, so that offset 4 is still right for the footnote. The
    // footnote's mark then moves the endnote's reference from 9 to 10.
    Caret(0, 9);
    Insert(u"", 2);
    Caret(0, 4);
    Insert(u"", 1);
    TCharFormat bold = Chars({{kCharBold, 1}});
    TSection& section = *m_doc->SectionRanges().front();
    TOperation op(*m_doc, 0);
    BeginOperation(*m_doc, &op);
    // The section's own settings and the present footnote format are passed back unchanged, so the
    // endnote format is the one difference. It must reach both the reference in the main text and
    // the number in the note's text.
    const bool changed = FormatNotes(*m_doc, m_doc->WholeRange(), section.Footnotes, section.Endnotes,
                                     {m_doc->FootnoteRefFormat, bold});
    EndOperation(*m_doc);
    EXPECT_TRUE(changed);
    EXPECT_EQ(m_doc->EndnoteRefFormat[kCharBold], 1);
    // "aaaa", the footnote mark, " bbbb", the endnote mark.
    EXPECT_EQ(CharSlot(0, 4, kCharBold), 0) << "the footnote reference";
    EXPECT_EQ(CharSlot(0, 10, kCharBold), 1) << "the endnote reference";
    EXPECT_EQ(CharSlot(m_doc->StoryFirstParagraph(kStoryEndnotes), 0, kCharBold), 1) << "the endnote's number";
    EXPECT_EQ(CharSlot(m_doc->StoryFirstParagraph(kStoryFootnotes), 0, kCharBold), 0) << "the footnote's number";

    // A second call with the values now in force must report no change and record nothing, or an
    // undo step without effect would appear.
    TOperation again(*m_doc, 0);
    BeginOperation(*m_doc, &again);
    EXPECT_FALSE(FormatNotes(*m_doc, m_doc->WholeRange(), section.Footnotes, section.Endnotes,
                             {m_doc->FootnoteRefFormat, m_doc->EndnoteRefFormat}));
    EndOperation(*m_doc);
    EXPECT_TRUE(again.IsEmpty()) << "nothing changed, nothing recorded";
}

TEST_F(NotesTest, NoteSettingsSwapAndTheEndnotePlaceIsOneForTheDocument) {
    BuildFromScript("par\ntext \"one\"\n");
    m_doc->RebuildSectionRanges();
    TSection& only = *m_doc->SectionRanges().front();
    // These are copies, not references: the step writes into the section, and a reference would
    // change along with what it is compared to.
    const TNoteSettings footnotes = only.Footnotes;
    TNoteSettings endnotes = only.Endnotes;
    endnotes.Position = kNotesEndOfSection;
    endnotes.NumberFormat = kFormatUpperRoman;
    TNoteSettings oldEndnotes = only.Endnotes;
    TFormatNotesOperation step(*m_doc, m_doc->WholeRange(), footnotes, endnotes, m_doc->FootnoteRefFormat,
                               m_doc->EndnoteRefFormat);
    // Runs the step directly, without an enclosing operation. Redo puts the new settings in and
    // keeps the old ones, and Undo exchanges them again, so Changed is true in both directions.
    step.Redo();
    EXPECT_TRUE(step.Changed);
    EXPECT_EQ(only.Endnotes, endnotes);
    step.Undo();
    EXPECT_TRUE(step.Changed);
    EXPECT_EQ(only.Endnotes, oldEndnotes);
    TFormatNotesOperation same(*m_doc, m_doc->WholeRange(), only.Footnotes, only.Endnotes,
                               m_doc->FootnoteRefFormat, m_doc->EndnoteRefFormat);
    same.Redo();
    EXPECT_FALSE(same.Changed);
}

TEST_F(NotesTest, WhereEndnotesGoIsGivenToEverySectionAndTakenBackOnUndo) {
    BuildFromScript("par\ntext \"one\"\nsection break=next\npar\ntext \"two\"\nsection break=next\npar\ntext \"three\"\n");
    m_doc->RebuildSectionRanges();
    ASSERT_EQ(m_doc->SectionRanges().size(), 3u);
    TSection& second = *m_doc->SectionRanges()[1];
    TNoteSettings endnotes = second.Endnotes;
    endnotes.Position = kNotesEndOfSection;
    endnotes.StartNumber = 5;
    TFragment range;
    // The range covers one character of the second paragraph and so touches the middle section
    // alone. A change seen in the first or third section must come from the rule for the whole
    // document.
    MakeFragment(1, 0, 1, 1, range);
    TOperation op(*m_doc, 62);
    BeginOperation(*m_doc, &op);
    EXPECT_TRUE(FormatNotes(*m_doc, range, second.Footnotes, endnotes,
                            {m_doc->FootnoteRefFormat, m_doc->EndnoteRefFormat}));
    EndOperation(*m_doc);
    std::vector<int32_t> positions, starts;
    for (const TSection* s : m_doc->SectionRanges()) {
        positions.push_back(s->Endnotes.Position);
        starts.push_back(s->Endnotes.StartNumber);
    }
    EXPECT_EQ(positions, std::vector<int32_t>(3, kNotesEndOfSection)) << "one place for the whole document";
    // The start number is a setting of the section, so the 5 stays in the middle while its
    // neighbours keep 1, although the position passed in the same call reached all three.
    EXPECT_EQ(starts, (std::vector<int32_t>{1, 5, 1})) << "the rest stays the section's own";
    op.Undo();
    positions.clear();
    for (const TSection* s : m_doc->SectionRanges())
        positions.push_back(s->Endnotes.Position);
    EXPECT_EQ(positions, std::vector<int32_t>(3, kNotesEndOfDocument));
    EXPECT_EQ(second.Endnotes.StartNumber, 1);
}

// --- Editing time ----------------------------------------------------------------------------------

TEST_F(NotesTest, EditingTimeCountsShortGapsAndOneSecondForLongOnes) {
    // The first command counts 1000 ms. A gap of up to 30000 ms counts in full, so 5000 to 35000
    // gives 1000 + 30000 = 31000, while one millisecond more counts as 1000 and gives 2000. In the
    // last case the low 32 bits wrap, and the gap is still 0x200, or 512 ms.
    struct Case { std::vector<uint64_t> Ticks; double Expected; const char* Why; };
    for (const Case& c : std::vector<Case>{{{5000}, 1000, "the first command"},
                                           {{5000, 35000}, 31000, "30 seconds apart"},
                                           {{5000, 35001}, 2000, "30.001 seconds apart"},
                                           {{5000, 5250, 5500}, 1500, "quick commands"},
                                           {{0xFFFFFF00ull, 0x100000100ull}, 1512, "the 32-bit tick wraps"}}) {
        SCOPED_TRACE(c.Why);
        TDoc doc;
        size_t next = 0;
        // Hands out the ticks in order, one for each AddEditingTime call. A second clock read
        // within a call would shift the sequence and run past its end.
        SetTickCountOverride([&] { return c.Ticks[next++]; });
        for (size_t i = 0; i < c.Ticks.size(); ++i)
            AddEditingTime(doc);
        EXPECT_DOUBLE_EQ(doc.EditingTime, c.Expected);
    }
}

TEST_F(NotesTest, WritingDataStoresWholeSecondsRoundedHalfToEven) {
    // The ties show the rule: 1.5 goes up to 2 and 3.5 up to 4, but 2.5 goes down to 2, where
    // rounding halves up would give 3.
    struct Case { double Milliseconds; int32_t Seconds; };
    for (const Case& c : std::vector<Case>{{1500, 2}, {2500, 2}, {3500, 4}, {2499, 2}, {0, 0}}) {
        SCOPED_TRACE(c.Milliseconds);
        // The list outlives the round, so without this the records of earlier cases would break
        // the count of three.
        OptionsHolder().WritingData.clear();
        TDoc doc;
        doc.FileName = "/docs/b.rtf";
        doc.EditingTime = c.Milliseconds;
        doc.TypedChars = 77;
        // The neighbours sort before and after the document's own name, so the new record has to
        // be inserted between them and not appended.
        OptionsHolder().WritingData.push_back({"/docs/a.rtf", {}});
        OptionsHolder().WritingData.push_back({"/docs/c.rtf", {}});
        RecordEditingStats(doc);
        // The second call must find the record of the first and update it. Adding another would
        // make four entries.
        RecordEditingStats(doc);
        const std::vector<TWritingDataEntry>& list = OptionsHolder().WritingData;
        ASSERT_EQ(list.size(), 3u) << "one record per file";
        const TWritingDataEntry& entry = list[1];
        EXPECT_EQ(entry.FileName, "/docs/b.rtf") << "kept in name order";
        // Reads four bytes with the lowest first: the seconds start at 0 and the typed characters
        // at 4. The top byte is widened to unsigned before the shift, because a value of 0x80 or
        // more moved up by 24 bits does not fit a signed int.
        auto word = [&entry](size_t at) {
            return static_cast<int32_t>(entry.Record[at] | entry.Record[at + 1] << 8 | entry.Record[at + 2] << 16 |
                                        uint32_t(entry.Record[at + 3]) << 24);
        };
        EXPECT_EQ(word(0), c.Seconds);
        EXPECT_EQ(word(4), 77);
        EXPECT_EQ(entry.DayNumber(), ApproxDayNumber(Now()));
    }
}

} // namespace

