/*
 * Opens short RTF strings from memory and checks what the reader made of their notes, bookmarks
 * and links. A paragraph's stream mixes characters with items; an item that starts a range carries
 * a handle, and doc.Fields tells the kind of field behind it, which is how the helpers recognise
 * notes and bookmarks. The first fixture checks note numbers, note ends, the order of range starts
 * and a style laid over a link. The second opens a document that keeps an undo list, deletes the
 * whole text and compares text snapshots through undo and redo.
 */
#include "FilesTestSupport.h"

#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/Styles.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/Primitives.h"
#include "editing/Typing.h"
#include "files/FormatCodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Notes, bookmarks and links read from RTF behave in the program's
// configuration as the engine's own tests say: the paragraphs ask the
// document's fields, so nothing here installs a service.
namespace {

class NotesInProgramTest : public FilesTest {
protected:
    TDoc& Read(const std::string& rtf) {
        TDoc& doc = OpenMemory(rtf, kFormatRtf);
        doc.RepaginateAll();
        return doc;
    }

    // The field kinds of the range starts of a paragraph, in stream order.
    static std::vector<int32_t> RangeStartKinds(const TDoc& doc, int32_t par) {
        std::vector<int32_t> kinds;
        TStreamWalker walker(doc.Par(par).Stream);
        TStreamElement e;
        while (walker.Next(e))
            if (e.IsItem && e.Kind == kItemRangeStart)
                kinds.push_back(doc.Fields.Info(e.Value).Kind);
        // Kinds are listed once per range start, so two ranges of the same kind give two entries.
        return kinds;
    }

    // The numbers the note mark characters of a story show, in order.
    static std::vector<std::string> MarkNumbers(const TDoc& doc, int story) {
        std::vector<std::string> numbers;
        for (int32_t p = doc.StoryFirstParagraph(story); p <= doc.StoryLastParagraph(story); ++p) {
            const TPar& par = doc.Par(p);
            // The loop counts characters, but the number is looked up by stream offset. The two
            // differ as soon as an item stands before the mark, hence StreamOffsetOfChar. A mark
            // without a number adds "?" and so keeps its place in the list.
            for (int32_t c = 0; c < par.CharCount(); ++c)
                if (par.PlainText().Data()[c] == kCodeNoteMark)
                    numbers.push_back(
                        NoteMarkNumberText(doc.Fields, par.Stream, par.StreamOffsetOfChar(c)).value_or("?"));
        }
        return numbers;
    }
};

// The first note has two paragraphs and the second has one, so the footnote story holds three
// paragraphs but only two marks.
const char* const kTwoFootnotes =
    "{\\rtf1 A{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} One.\\par Two.}"
    "B{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} Three.}\\par}";

TEST_F(NotesInProgramTest, NoteMarksInTheNoteTextShowTheReferenceNumber) {
    TDoc& doc = Read(kTwoFootnotes);
    EXPECT_EQ(MarkNumbers(doc, kStoryMain), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(MarkNumbers(doc, kStoryFootnotes), (std::vector<std::string>{"1", "2"}))
        << "the mark at the start of a note's text shows its reference's number, not a question mark";
}

TEST_F(NotesInProgramTest, TheLastParagraphMarkOfEachNoteIsRecognised) {
    TDoc& doc = Read(kTwoFootnotes);
    const int32_t first = doc.StoryFirstParagraph(kStoryFootnotes);
    ASSERT_EQ(doc.StoryLastParagraph(kStoryFootnotes) - first, 2) << "three note paragraphs";
    // The end offset is CharCount, which takes in the paragraph mark; that mark is what
    // HoldsLastNoteMark is asked about.
    auto wholeParagraph = [&doc](int32_t p) {
        return TFragment{TTextPos{p, 0, 0, 0}, TTextPos{p, doc.Par(p).CharCount(), 0, 0}};
    };
    struct Case { int32_t Par; bool Last; const char* Why; };
    for (const Case& c : std::vector<Case>{{first, false, "the first note goes on"},
                                           {first + 1, true, "the next paragraph starts another note"},
                                           {first + 2, true, "the story's last paragraph"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(HoldsLastNoteMark(doc, wholeParagraph(c.Par)), c.Last);
    }
}

TEST_F(NotesInProgramTest, NoteRangesOpenBeforeABookmarkAtTheSamePlace) {
    TDoc& doc = Read("{\\rtf1 A{\\*\\bkmkstart B}{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} N.}"
                     "{\\*\\bkmkend B}C\\par}");
    // The RTF opens the bookmark first, with no character between it and the reference, so both
    // ranges start right after "A". The order expected after Normalize is the reverse of the order
    // in the file.
    doc.Par(0).Normalize();
    EXPECT_EQ(RangeStartKinds(doc, 0), (std::vector<int32_t>{kFieldNoteReference, kFieldBookmark}));
}

TEST_F(NotesInProgramTest, AHeadingOverALinkKeepsTheLinksUnderline) {
    TDoc& doc = Read("{\\rtf1{\\stylesheet{\\s1\\fs32 Heading 1;}}"
                     "A {\\field{\\*\\fldinst HYPERLINK \"http://example.com/\"}{\\fldrslt{\\ul link}}} B\\par}");
    const int32_t heading = doc.Styles->IndexOfName("Heading 1");
    ASSERT_GE(heading, 0);
    // Nothing is selected: with only the caret in the paragraph, the style must still reach the
    // whole of it, the link included.
    doc.Selection.SetSingle(0, 0, 0, 0);
    doc.Caret = TTextPos{0, 0, 0, 0};
    const uint8_t full = 1;
    ExecuteCommand(doc, TApplyStyleArgs{heading, full});
    EXPECT_EQ(doc.Par(0).Format[kParStyle], heading);
    TCharFormat link, plain;
    // In the shown text "A link B" offset 3 is the "i" of the link, while offset 0 lies outside it
    // and must get no underline.
    doc.CharFormatAt(TTextPos{0, 3, 0, 0}, link);
    doc.CharFormatAt(TTextPos{0, 0, 0, 0}, plain);
    EXPECT_NE(link[kCharUnderline], 0) << "the link keeps its underline";
    EXPECT_EQ(plain[kCharUnderline], 0);
}

// --- Deleting everything ------------------------------------------------------------

// Every paragraph's story and text, and the kinds of the marks starting in it.
std::string DocumentText(TDoc& doc) {
    std::string out;
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        TPar& par = doc.Par(p);
        // Normalizing first puts the streams in the same form on both sides of a comparison. The
        // snapshot names field kinds and not handles, so an undo that brings a field back under
        // another handle would still compare equal.
        par.Normalize();
        out += std::to_string(doc.StoryOfParagraph(p)) + ":";
        out.append(reinterpret_cast<const char*>(par.PlainText().Data()), static_cast<size_t>(par.CharCount()));
        TStreamWalker walker(par.Stream);
        TStreamElement e;
        while (walker.Next(e))
            if (e.IsItem && e.Kind == kItemRangeStart)
                out += "[" + std::to_string(doc.Fields.Info(e.Value).Kind) + "]";
        out += "\n";
    }
    return out;
}

class DeleteEverythingTest : public ProgramFilesTest {
protected:
    // A document as a window holds it: its edits are kept for undo.
    TDoc& OpenWithUndo(const std::string& rtf) {
        // The document lives on the heap, so the returned reference stays valid when Docs grows.
        Docs.push_back(std::make_unique<TDoc>());
        TDoc& doc = *Docs.back();
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = kFormatRtf;
        // The buffer points into the caller's string. For a literal that is a temporary which ends
        // with the calling statement, so the source has to be read by then.
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = static_cast<int32_t>(rtf.size());
        EXPECT_TRUE(OpenDocument(doc, o));
        doc.RepaginateAll();
        return doc;
    }
};

// The references sit in paragraphs beyond the few that the deletion leaves,
// so that a reference's old place names no paragraph any more.
const char* const kNotesLate =
    "{\\rtf1\\fet2 One\\par Two\\par Three\\par Four\\par "
    "Five{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} Foot one.\\par Foot two.}\\par "
    "Six{\\super\\chftn}{\\footnote\\ftnalt\\pard\\plain{\\super\\chftn} End note.}\\par "
    "Seven{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} Foot three.}\\par Eight\\par}";

TEST_F(DeleteEverythingTest, DeletingAllTextWithNotesUndoesAndRedoes) {
    TDoc& doc = OpenWithUndo(kNotesLate);
    // Two footnotes make three paragraphs here, because the first one has two; the endnote has
    // one.
    ASSERT_EQ(doc.StoryCounts[kStoryFootnotes], 3);
    ASSERT_EQ(doc.StoryCounts[kStoryEndnotes], 1);
    const std::string before = DocumentText(doc);

    doc.SelectAll();
    // The command gets a bare pointer to these fragments, so they must outlive the call.
    const std::unique_ptr<TCompoundFragment> selection = doc.SelectionFragments();
    const uint16_t flags = kDeleteLastParMark;
    ASSERT_NO_THROW(ExecuteCommand(doc, TDeleteTextArgs{selection.get(), nullptr, flags}));
    doc.RepaginateAll();
    // The text and its notes go in a single undo step, which is why one Undo per round below must
    // bring everything back.
    ASSERT_EQ(UndoList(doc).size(), 1u);
    const std::string after = DocumentText(doc);
    EXPECT_EQ(doc.StoryCounts[kStoryMain], 1) << after;
    // This runs over the paragraphs of the note stories too: one character means that only the
    // paragraph mark is left.
    for (int32_t p = 0; p < doc.ParCount(); ++p)
        EXPECT_EQ(doc.Par(p).CharCount(), 1) << "the notes' texts go with their references\n" << after;
    // A reference's field may still be in the table after the deletion; what must be gone is its
    // range in the text. Handles start at 1, and those without a field are skipped.
    for (TObjectHandle h = 1; h < doc.Fields.End(); ++h) {
        const TField* f = doc.Fields.Get(h);
        TFragment range;
        if (f && f->Kind == kFieldNoteReference) {
            EXPECT_FALSE(doc.MarkRange(h, range)) << "reference " << h << " still has a place";
        }
    }

    // The second round starts from the state a redo left, so it also shows that redoing keeps the
    // step undoable.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_NO_THROW(Undo(doc));
        doc.RepaginateAll();
        EXPECT_EQ(DocumentText(doc), before) << "undo";
        ASSERT_NO_THROW(Redo(doc));
        doc.RepaginateAll();
        EXPECT_EQ(DocumentText(doc), after) << "redo";
    }
}

} // namespace
