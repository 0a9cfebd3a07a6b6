// The marks index against the real insertion and deletion primitives, with
// the undo list recording every change of text and of mark items.

#include "MarkPictures.h"
#include "document/CharFormats.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "editing/EditingStartup.h"
#include "editing/Marks.h"
#include "editing/Operations.h"
#include "editing/Primitives.h"
#include "editing/TextSteps.h"
#include "editing/UndoServices.h"
#include "editing/WordContext.h"
#include "platform/Environment.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Where each mark's items stand, straight from the streams.
struct TScannedMark {
    // The two flags tell whether Start and End were set; a position whose flag is false is a
    // default and means nothing.
    bool HasStart = false;
    bool HasEnd = false;
    TTextPos Start;
    TTextPos End;
};

// Walks the streams without asking the index, so the result can stand as the other side of a
// comparison. Offsets count characters: in "ab[1c[2d]2" mark 1 starts at 2 and mark 2 at 3,
// because mark items add nothing. A mark with no item in the text gets no entry. If an item stood
// in the text twice, the later one would overwrite the earlier.
std::map<TObjectHandle, TScannedMark> ScanMarks(TDoc& doc) {
    std::map<TObjectHandle, TScannedMark> found;
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        TStreamWalker walker(doc.Par(p).Stream);
        TStreamElement e;
        int32_t chars = 0;
        while (walker.Next(e)) {
            if (!e.IsItem) {
                chars += e.Length;
            } else if (IsCharacterKind(e.Kind)) {
                // A character item fills one offset, however many bytes it takes in the stream.
                ++chars;
            } else if (IsRangeMarkKind(e.Kind)) {
                // The entry is made by whichever item comes first, so a lone end item shows up
                // with HasStart still false.
                TScannedMark& m = found[e.Value];
                (e.Kind == kItemRangeStart ? m.HasStart : m.HasEnd) = true;
                (e.Kind == kItemRangeStart ? m.Start : m.End) = Pos(p, chars);
            }
        }
    }
    return found;
}

// Runs edits through the editing primitives on a headless document. Handles are given out from 1
// in the order of the AddMark calls, and the digits in the pictures name these handles, so a test
// must add its marks in the order its pictures number them. Members are public because free
// functions and captureless lambdas below reach them through a MarksEditingTest reference.
class MarksEditingTest : public SharedServicesTest {
public:
    void SetUp() override {
        SharedServicesTest::SetUp();
        // Pins the locale so that results do not depend on the user settings of the machine that
        // runs the tests.
        platform::SetUserLocaleTagOverride("en-US");
        ResetAutocorrectServices();
        InstallEditing();
        m_doc = std::make_unique<TDoc>(THeadless::Yes);
    }
    void TearDown() override {
        // The document is destroyed first, while the services it was edited with are still in
        // place.
        m_doc.reset();
        ResetDocEditingServices();
        ResetUndoServices();
        ResetParServices();
        ResetAutocorrectServices();
        platform::SetUserLocaleTagOverride("");
        SharedServicesTest::TearDown();
    }

    // Puts a mark into the table only; it has no range until its items are in a stream, by Build
    // or by InsertFieldMarks. A bookmark given no instruction is named after the value End() has
    // before the field is added.
    TObjectHandle AddMark(uint8_t kind, uint8_t type = 0, std::string instruction = {}) {
        auto field = std::make_unique<TField>();
        field->Kind = kind;
        field->Type = type;
        field->Instruction = std::move(instruction);
        if (kind == kFieldBookmark && field->Instruction.empty())
            field->Instruction = "Mark" + std::to_string(m_doc->Fields.End());
        return m_doc->Fields.Add(std::move(field));
    }
    // Paragraphs of the stories in order: main text first, then notes and
    // headers/footers, each with its story.
    void Build(const std::vector<std::pair<int, std::string>>& pictures) {
        // The new document already has paragraph 0, so the first picture fills it and the story
        // given with that picture is not used. The others are inserted behind it in order. This
        // expects a fresh document: paragraphs left from an earlier build would stay behind the
        // new ones.
        for (size_t i = 0; i < pictures.size(); ++i) {
            TPar& par = i == 0 ? m_doc->Par(0) : m_doc->InsertParagraph(static_cast<int32_t>(i), pictures[i].first);
            par.Format = DefaultParFormat();
            SetPicture(par, pictures[i].second);
        }
        // SetPicture writes the streams without telling the index, which would otherwise go on
        // answering from its last scan.
        MarkMarksIndexDirty(*m_doc);
    }
    std::vector<std::string> Pictures() const {
        std::vector<std::string> all;
        for (int32_t p = 0; p < m_doc->ParCount(); ++p)
            all.push_back(Picture(m_doc->Par(p)));
        return all;
    }
    // Every paragraph's stream and format and the story counts, byte for byte.
    std::string Snapshot() {
        // Normalizes each paragraph before reading its bytes, so two states that differ only in
        // what Normalize evens out compare equal. The mark table is not part of the text: a
        // changed field instruction does not show here and needs a check of its own.
        std::string all;
        for (int32_t p = 0; p < m_doc->ParCount(); ++p) {
            TPar& par = m_doc->Par(p);
            par.Normalize();
            all.append(reinterpret_cast<const char*>(par.Stream.Data()), static_cast<size_t>(par.Stream.Size()));
            // The separator keeps neighbouring slots apart: without it 1 and 23 would read the
            // same as 12 and 3.
            for (int32_t slot : par.Format.Slot)
                all += std::to_string(slot) + ",";
            all += "|";
        }
        for (int32_t count : m_doc->StoryCounts)
            all += std::to_string(count) + ";";
        return all;
    }
    // Gives "startPar:offset-endPar:offset". For "ab[1cde]1" in the first paragraph that is
    // "0:2-0:5"; a mark without a range gives "none".
    std::string RangeOf(TObjectHandle h) {
        TFragment r;
        if (!MarkRange(*m_doc, h, r))
            return "none";
        return std::to_string(r.Start.Par) + ":" + std::to_string(r.Start.Offset) + "-" +
               std::to_string(r.End.Par) + ":" + std::to_string(r.End.Offset);
    }
    // The index agrees with the streams for every mark of the table.
    void ExpectIndexMatchesStreams(const std::string& when) {
        // A failing ASSERT leaves just this helper, not the test that called it, so loops over
        // many rounds look at HasFailure() afterwards to stop at the first bad one. Handles whose
        // mark was freed are skipped.
        const auto scanned = ScanMarks(*m_doc);
        for (TObjectHandle h = 1; h < m_doc->Fields.End(); ++h) {
            if (!m_doc->Fields.Get(h))
                continue;
            SCOPED_TRACE(when + ", mark " + std::to_string(h));
            auto it = scanned.find(h);
            TFragment range;
            const bool known = MarkRange(*m_doc, h, range);
            // Without a start item the index must know no range, and then no end item may be left
            // either. So a mark taken out of the text passes, while half a mark fails.
            if (it == scanned.end() || !it->second.HasStart) {
                EXPECT_FALSE(known) << "a mark out of the text has no range";
                EXPECT_TRUE(it == scanned.end()) << "an end item without its start";
                continue;
            }
            ASSERT_TRUE(it->second.HasEnd) << "a start item without its end";
            ASSERT_TRUE(known);
            EXPECT_EQ(range.Start, it->second.Start);
            EXPECT_EQ(range.End, it->second.End);
        }
    }
    // Runs the change as one undoable operation. BeginOperation gets a plain pointer while op
    // keeps the ownership; the change then records its steps there. EndOperation and Finish come
    // before the commit, which takes the operation over, so op must not be used after it. One Undo
    // then takes back everything the change did.
    void InOperation(const std::function<void()>& change) {
        auto op = std::make_unique<TOperation>(*m_doc, 1);
        BeginOperation(*m_doc, op.get());
        change();
        EndOperation(*m_doc);
        op->Finish();
        CommitOperation(*m_doc, std::move(op));
    }
    // The typing format is prepared for the same position just before the insertion. A "\r" in the
    // text breaks the paragraph there.
    void Insert(const std::string& text, TTextPos pos) {
        TMemory memory;
        memory.Append(text.data(), static_cast<int32_t>(text.size()));
        m_doc->PrepareTypingFormat(pos, TDoc::TTypingStart::Fresh);
        InsertPlainText(*m_doc, memory, pos, 0);
    }
    // DeleteText takes the flags between the two positions, not after them.
    void Delete(TTextPos s, TTextPos e, uint16_t flags = 0) { DeleteText(*m_doc, nullptr, s, flags, e); }

    // Tests with several cases put a new document here for each, which starts the handles at 1
    // again and leaves the earlier case's undo list behind.
    std::unique_ptr<TDoc> m_doc;
};

// Bookmark 1 around field 2, note reference 3 of note text 4, bookmark 5
// that only starts in the first paragraph, header/footer area 6 in story 3.
void BuildMarkedDocument(MarksEditingTest& t) {
    // The six calls give the handles 1 to 6 that the pictures below use; changing their order
    // would give the digits other kinds.
    t.AddMark(kFieldBookmark);
    t.AddMark(kFieldOrdinary, kFieldTypePage);
    const TObjectHandle ref = t.AddMark(kFieldNoteReference);
    const TObjectHandle note = t.AddMark(kFieldNote);
    t.AddMark(kFieldBookmark);
    t.AddMark(kFieldHeaderFooter);
    // Note and reference name each other by handle, so both must be in the table before they can
    // be linked.
    t.m_doc->Fields.Get(ref)->Note = note;
    t.m_doc->Fields.Get(note)->Reference = ref;
    // Offsets in the first paragraph: a 0, b 1, c 2, d 3, e 4, f 5, the reference character 6, g
    // 7, h 8. Mark 5 therefore runs from 0:8 to 1:2. Paragraphs 0 to 2 are main text, 3 is the
    // note, 4 and 5 are the header.
    t.Build({{kStoryMain, "ab[1c[2d]2e]1f[3*]3g[5h"},
             {kStoryMain, "ij]5k"},
             {kStoryMain, "last"},
             {kStoryFootnotes, "[4note]4"},
             {kStoryHeadersFooters, "[6Head"},
             {kStoryHeadersFooters, "er]6"}});
}

TEST_F(MarksEditingTest, DeletionsUndoAndRedoByteForByteWithTheirMarks) {
    struct Case {
        const char* Why;
        TTextPos S, E;
        uint16_t Flags;
        std::vector<std::string> After;
    };
    // The first case takes "b" to "g", offsets 1 to 8; mark 5 starts at the range end and
    // survives, and the flag leaves the note's text alone. The second takes one character, the
    // reference, and without the flag empties the note paragraph. The third removes "h", the
    // paragraph end and "i", so five paragraphs remain. The fourth joins "H" and "r" inside mark
    // 6.
    const std::vector<Case> cases = {
        {"a whole bookmark and its field go; the bookmark that only starts moves to the seam",
         Pos(0, 1), Pos(0, 8), kDeleteKeepNoteTexts,
         {"a[5h|", "ij]5k|", "last|", "[4note]4|", "[6Head|", "er]6|"}},
        {"the note reference goes with its text, and so does the note (the story keeps its last mark)",
         Pos(0, 6), Pos(0, 7), 0, {"ab[1c[2d]2e]1fg[5h|", "ij]5k|", "last|", "|", "[6Head|", "er]6|"}},
        {"across paragraphs: the bookmark's end is joined to the first paragraph",
         Pos(0, 8), Pos(1, 1), 0,
         {"ab[1c[2d]2e]1f[3*]3g[5j]5k|", "last|", "[4note]4|", "[6Head|", "er]6|"}},
        {"inside a header the area keeps its range", Pos(4, 1), Pos(5, 1), 0,
         {"ab[1c[2d]2e]1f[3*]3g[5h|", "ij]5k|", "last|", "[4note]4|", "[6Hr]6|"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        m_doc = std::make_unique<TDoc>(THeadless::Yes);
        BuildMarkedDocument(*this);
        const std::string before = Snapshot();
        const std::vector<std::string> picturesBefore = Pictures();
        InOperation([&] { Delete(c.S, c.E, c.Flags); });
        EXPECT_EQ(Pictures(), c.After);
        ExpectIndexMatchesStreams("after the deletion");
        // A cut left open would show as a depth above zero, even where the pictures came out
        // right.
        EXPECT_EQ(MarkCutDepth(*m_doc), 0);
        const std::string after = Snapshot();
        Undo(*m_doc, TUndoRefresh::No);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(Pictures(), picturesBefore);
        ExpectIndexMatchesStreams("after the undo");
        Redo(*m_doc);
        EXPECT_EQ(Snapshot(), after);
        ExpectIndexMatchesStreams("after the redo");
        // The second undo runs on a redone operation, so the ranges below also prove that a redo
        // leaves the steps fit to be taken back again.
        Undo(*m_doc, TUndoRefresh::No);
        // Three characters, c, d and e, lie in mark 1; the items of mark 2 between them do not
        // count.
        EXPECT_EQ(RangeOf(1), "0:2-0:5");
        EXPECT_EQ(RangeOf(2), "0:3-0:4");
        EXPECT_EQ(RangeOf(3), "0:6-0:7");
        EXPECT_EQ(RangeOf(4), "3:0-3:4");
        EXPECT_EQ(RangeOf(6), "4:0-5:2");
    }
}

// A text move deletes its source without a mark cut, so every mark wholly in
// it goes along and comes back in the insertion at the target.
TEST_F(MarksEditingTest, AMovedRangeTakesItsMarksAlongAndBack) {
    BuildMarkedDocument(*this);
    const std::string before = Snapshot();
    InOperation([&] {
        // The operation's fields must be filled before Redo, which does the move for the first
        // time. Only then is it handed to the open operation, which owns it from there on and can
        // undo it.
        auto move = std::make_unique<TMoveTextOperation>(*m_doc);
        move->SourceStart = Pos(0, 1);
        move->SourceEnd = Pos(0, 8);
        // Between "la" and "st" of the third paragraph. The source lies inside paragraph 0, so
        // removing it shifts no paragraph number.
        move->Target = Pos(2, 2);
        move->Redo();
        AddSubOperation(*m_doc, std::move(move));
    });
    EXPECT_EQ(Picture(m_doc->Par(0)), "a[5h|");
    // The seven characters b to g land at offset 2: b 2, c 3, d 4, e 5, f 6, the reference 7, g 8.
    // That gives mark 2 the range 4-5 and mark 3 the range 7-8.
    EXPECT_EQ(Picture(m_doc->Par(2)), "lab[1c[2d]2e]1f[3*]3gst|");
    EXPECT_EQ(RangeOf(2), "2:4-2:5");
    EXPECT_EQ(RangeOf(3), "2:7-2:8");
    EXPECT_EQ(RangeOf(4), "3:0-3:4") << "the note text stays";
    ExpectIndexMatchesStreams("after the move");
    const std::string after = Snapshot();
    Undo(*m_doc, TUndoRefresh::No);
    EXPECT_EQ(Snapshot(), before);
    ExpectIndexMatchesStreams("after the undo");
    Redo(*m_doc);
    EXPECT_EQ(Snapshot(), after);
    ExpectIndexMatchesStreams("after the redo");
}

// The range ends right after the reference in a later paragraph: both items
// go with the text, none is left behind to split it.
TEST_F(MarksEditingTest, ADeletionEndingRightAfterANoteReferenceKeepsItWhole) {
    const TObjectHandle ref = AddMark(kFieldNoteReference);
    const TObjectHandle note = AddMark(kFieldNote);
    m_doc->Fields.Get(ref)->Note = note;
    m_doc->Fields.Get(note)->Reference = ref;
    // In the second paragraph c is 0, the reference 1 and d 2. The end item of mark 1 stands at
    // 1:2, exactly where the deletion ends, so it has no width inside the range and could be
    // missed.
    Build({{kStoryMain, "ab"}, {kStoryMain, "c[1*]1d"}, {kStoryFootnotes, "[2note]2"}});
    // Both passes use the same document: the undo brings it back, and the first flag keeps the
    // note text while the second lets it go.
    for (uint16_t flags : {uint16_t{kDeleteKeepNoteTexts}, uint16_t{0}}) {
        SCOPED_TRACE(flags);
        const std::string before = Snapshot();
        InOperation([&] { Delete(Pos(0, 1), Pos(1, 2), flags); });
        EXPECT_EQ(Picture(m_doc->Par(0)), "ad|");
        EXPECT_EQ(ScanMarks(*m_doc).count(ref), 0u) << "no item of the reference stays";
        // The join has removed one main paragraph, so the note is now paragraph 1.
        EXPECT_EQ(Picture(m_doc->Par(1)), flags ? "[2note]2|" : "|") << "the story keeps its last mark";
        ExpectIndexMatchesStreams("after the deletion");
        Undo(*m_doc, TUndoRefresh::No);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(RangeOf(ref), "1:1-1:2");
        EXPECT_EQ(RangeOf(note), "2:0-2:4");
        ClearRedoHistory(*m_doc);
    }
}

TEST_F(MarksEditingTest, AHyperlinkShowingItsAddressFollowsAnEditOfIt) {
    const TObjectHandle link = AddMark(kFieldOrdinary, kFieldTypeHyperlink, "HYPERLINK \"www.ab.com\"");
    const TObjectHandle other = AddMark(kFieldOrdinary, kFieldTypeHyperlink, "HYPERLINK \"www.ab.com\"");
    // The shown address fills offsets 4 to 14, with b at 9 and the second dot at 10; "here" fills
    // 18 to 22. The second link has the same instruction but a different text.
    Build({{kStoryMain, "see [1www.ab.com]1 or [2here]2"}});
    struct Case {
        const char* Why;
        std::function<void()> Edit;
        std::string Instruction;
    };
    const std::vector<Case> cases = {
        {"typing inside", [&] { Insert("x", Pos(0, 10)); }, "HYPERLINK \"www.abx.com\""},
        {"deleting inside", [&] { Delete(Pos(0, 9), Pos(0, 10)); }, "HYPERLINK \"www.a.com\""},
        {"a location after the hash", [&] { Insert("#top", Pos(0, 10)); },
         "HYPERLINK \"www.ab\" \\l \"top.com\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        InOperation(c.Edit);
        EXPECT_EQ(m_doc->Fields.Get(link)->Instruction, c.Instruction);
        Undo(*m_doc, TUndoRefresh::No);
        // The instruction lives in the mark table, not in a stream, so the operation has to bring
        // it back along with the text. Snapshot would not notice if it did not.
        EXPECT_EQ(m_doc->Fields.Get(link)->Instruction, "HYPERLINK \"www.ab.com\"");
        Redo(*m_doc);
        EXPECT_EQ(m_doc->Fields.Get(link)->Instruction, c.Instruction);
        Undo(*m_doc, TUndoRefresh::No);
        ClearRedoHistory(*m_doc);
    }
    InOperation([&] { Insert("x", Pos(0, 20)); });
    EXPECT_EQ(Picture(m_doc->Par(0)), "see [1www.ab.com]1 or [2hexre]2|");
    EXPECT_EQ(m_doc->Fields.Get(other)->Instruction, "HYPERLINK \"www.ab.com\"")
        << "a link whose text is not its address is left alone";
}

TEST_F(MarksEditingTest, AScreenTipThatWasTheAddressFollowsToo) {
    const TObjectHandle link =
        AddMark(kFieldOrdinary, kFieldTypeHyperlink, "HYPERLINK \"www.ab.com\" \\o \"www.ab.com\"");
    Build({{kStoryMain, "[1www.ab.com]1"}});
    // Removes the b at offset 5. The tip after \o was equal to the old address, so it gets the new
    // one too.
    InOperation([&] { Delete(Pos(0, 5), Pos(0, 6)); });
    EXPECT_EQ(m_doc->Fields.Get(link)->Instruction, "HYPERLINK \"www.a.com\" \\o \"www.a.com\"");
}

// Random insertions and deletions through the primitives, undone and redone
// at random: after every step the index matches a scan of the streams, and
// undoing everything gives back the first state byte for byte.
TEST_F(MarksEditingTest, RandomEditsKeepTheIndexTrue) {
    BuildMarkedDocument(*this);
    const std::string initial = Snapshot();
    // The seed is fixed and the numbers are reduced with a plain remainder, not a library
    // distribution, so a failing round can be repeated with any standard library.
    std::mt19937 random(31337);
    auto pick = [&](int32_t n) { return n <= 0 ? 0 : static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
    // The main text stands first in the document, so paragraph numbers below its story count keep
    // the edits out of the note and the header. The offset stays below CharCount().
    auto mainPos = [&] {
        const int32_t p = pick(m_doc->StoryCounts[kStoryMain]);
        return Pos(p, pick(m_doc->Par(p).CharCount()));
    };
    for (int round = 0; round < 300; ++round) {
        const std::string when = "round " + std::to_string(round);
        const int op = pick(10);
        // Out of ten draws three insert, three delete, one adds a mark, two undo and one redoes. A
        // round with nothing to undo or redo changes nothing and is checked all the same.
        if (op < 3) {
            const TTextPos at = mainPos();
            std::string text(static_cast<size_t>(1 + pick(3)), static_cast<char>('A' + pick(26)));
            // The break goes before one of the letters, never after the last.
            if (pick(4) == 0)
                text.insert(static_cast<size_t>(pick(static_cast<int32_t>(text.size()))), "\r");
            InOperation([&] { Insert(text, at); });
        } else if (op < 6) {
            TTextPos a = mainPos();
            TTextPos b = mainPos();
            if (CompareTextPos(b, a) < 0)
                std::swap(a, b);
            // The draw above cannot give CharCount() itself, so one deletion in three is stretched
            // to it. This moves b only backwards in the text, and the order of a and b holds.
            if (pick(3) == 0)
                b.Offset = m_doc->Par(b.Par).CharCount();
            InOperation([&] { Delete(a, b, static_cast<uint16_t>(pick(2) ? kDeleteKeepNoteTexts : 0)); });
        } else if (op == 6) {
            TTextPos a = mainPos();
            TTextPos b = mainPos();
            if (CompareTextPos(b, a) < 0)
                std::swap(a, b);
            // The table entry is made outside the operation. After an undo the mark may be in the
            // table without items, and the index must then give it no range.
            const TObjectHandle h = AddMark(pick(2) ? kFieldBookmark : kFieldOrdinary);
            InOperation([&] { InsertFieldMarks(*m_doc, h, a.Par, a.Offset, b.Par, b.Offset); });
        } else if (op < 9) {
            if (CanUndo(*m_doc))
                Undo(*m_doc, TUndoRefresh::No);
        } else if (CanRedo(*m_doc)) {
            Redo(*m_doc);
        }
        ASSERT_EQ(MarkCutDepth(*m_doc), 0) << when;
        ExpectIndexMatchesStreams(when);
        if (HasFailure())
            return;
    }
    // However many operations the rounds left on the list, taking them all back must lead to the
    // first state.
    while (CanUndo(*m_doc))
        Undo(*m_doc, TUndoRefresh::No);
    EXPECT_EQ(Snapshot(), initial);
    ExpectIndexMatchesStreams("all undone");
}

// What the index tells of every mark: its range, nesting, its place in the
// sorted marks list and the name index, as one text to compare.
std::string IndexView(TDoc& doc) {
    // Mark 1 over 0:2-0:5 reads "1@0:2-0:5 ", with "s" or "e" added before the blank when it
    // starts or ends nested. The marks are listed in the order of SortedMarks, so a wrong order
    // alone makes two views differ.
    std::string view;
    for (TObjectHandle h : SortedMarks(doc)) {
        const TField& f = *doc.Fields.Get(h);
        TFragment r;
        MarkRange(doc, h, r);
        view += std::to_string(h) + "@" + std::to_string(r.Start.Par) + ":" + std::to_string(r.Start.Offset) + "-" +
                std::to_string(r.End.Par) + ":" + std::to_string(r.End.Offset) + (f.StartsNested ? "s" : "") +
                (f.EndsNested ? "e" : "") + " ";
    }
    view += "| names";
    for (const auto& [name, h] : BookmarkNameIndex(doc))
        view += " " + name + "=" + std::to_string(h);
    return view;
}

// The index follows the steps of an open operation paragraph by paragraph:
// after every few of them, and after taking some back and doing them again,
// it tells the same as a rescan of the whole document.
TEST_F(MarksEditingTest, AnIndexFollowingItsStepsEqualsAWholeRescan) {
    BuildMarkedDocument(*this);
    const std::string initial = Snapshot();
    std::mt19937 random(4711);
    auto pick = [&](int32_t n) { return n <= 0 ? 0 : static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
    auto mainPos = [&] {
        const int32_t p = pick(m_doc->StoryCounts[kStoryMain]);
        return Pos(p, pick(m_doc->Par(p).CharCount()));
    };
    auto range = [&] {
        TTextPos a = mainPos();
        TTextPos b = mainPos();
        if (CompareTextPos(b, a) < 0)
            std::swap(a, b);
        return TFragment{a, b};
    };
    // One operation stays open through the whole test, so the steps pile up in op->Steps and can
    // be undone and redone directly, without the undo list.
    auto op = std::make_unique<TOperation>(*m_doc, 1);
    BeginOperation(*m_doc, op.get());
    // Begins with a full index, so what is tested afterwards is how it follows the steps.
    RebuildMarksIndex(*m_doc);
    for (int round = 0; round < 400; ++round) {
        const std::string when = "round " + std::to_string(round);
        for (int step = 1 + pick(3); step > 0; --step) {
            const int kind = pick(7);
            if (kind < 2) {
                const int32_t length = 1 + pick(3);
                // Minus one means no break, since no index in the loop equals it.
                const int32_t breakAt = pick(3) == 0 ? pick(length) : -1;
                std::string text;
                for (int32_t i = 0; i < length; ++i)
                    text += i == breakAt ? '\r' : static_cast<char>('A' + pick(26));
                Insert(text, mainPos());
            } else if (kind < 4) {
                const TFragment r = range();
                Delete(r.Start, r.End, static_cast<uint16_t>(pick(2) ? kDeleteKeepNoteTexts : 0));
            } else if (kind < 6) {
                const TFragment r = range();
                const TObjectHandle h = AddMark(pick(2) ? kFieldBookmark : kFieldOrdinary);
                InsertFieldMarks(*m_doc, h, r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset);
            } else {
                // The list is held as a copy, because RemoveMark changes the marks while one is
                // picked from it.
                const std::vector<TObjectHandle> marks = SortedMarks(*m_doc);
                if (!marks.empty())
                    RemoveMark(*m_doc, marks[static_cast<size_t>(pick(static_cast<int32_t>(marks.size())))]);
            }
        }
        if (pick(2) == 0 && !op->Steps.empty()) {
            // The last steps taken back and done again, as undo and redo run
            // them: several changes in a row with no lookup between them.
            const size_t back = std::min(op->Steps.size(), static_cast<size_t>(1 + pick(8)));
            const size_t from = op->Steps.size() - back;
            // Steps must be taken back last first, since each one's positions hold only in the
            // text that the steps before it left. Redoing runs the other way, from the same
            // starting step.
            for (size_t i = op->Steps.size(); i > from; --i)
                op->Steps[i - 1]->Undo();
            // The view of the followed index is read first, and only then is the index marked
            // stale to force a rescan. In the other order two rescans would be compared and the
            // test would show nothing.
            const std::string undone = IndexView(*m_doc);
            MarkMarksIndexDirty(*m_doc);
            ASSERT_EQ(undone, IndexView(*m_doc)) << when << ", steps taken back";
            for (size_t i = from; i < op->Steps.size(); ++i)
                op->Steps[i]->Redo();
        }
        const std::string followed = IndexView(*m_doc);
        MarkMarksIndexDirty(*m_doc);
        ASSERT_EQ(followed, IndexView(*m_doc)) << when;
        ExpectIndexMatchesStreams(when);
        if (HasFailure())
            return;
    }
    EndOperation(*m_doc);
    op->Finish();
    CommitOperation(*m_doc, std::move(op));
    const std::string done = Snapshot();
    // All 400 rounds are one operation, so a single undo leads back to the start.
    Undo(*m_doc, TUndoRefresh::No);
    EXPECT_EQ(Snapshot(), initial);
    ExpectIndexMatchesStreams("undone");
    Redo(*m_doc);
    EXPECT_EQ(Snapshot(), done);
    ExpectIndexMatchesStreams("redone");
}

// Steps taken back in a row with no lookup between them: each change must
// move the paragraphs told by the ones before it.
TEST_F(MarksEditingTest, ChangesInARowMoveTheParagraphsToldBeforeThem) {
    struct Case {
        const char* Why;
        std::function<void(MarksEditingTest&, TObjectHandle)> Steps;
    };
    const std::vector<Case> cases = {
        {"a split above a mark put in",
         [](MarksEditingTest& t, TObjectHandle h) {
             // The split turns p0 into "px" and "y0", so p3 is now paragraph 4 and gets the mark.
             // Taken back, the items go from paragraph 4 first; the join then makes it paragraph
             // 3, and the change already told must move along.
             t.Insert("x\ry", Pos(0, 1));
             InsertFieldMarks(*t.m_doc, h, 4, 0, 4, 2);
         }},
        {"a join above a mark put in",
         [](MarksEditingTest& t, TObjectHandle h) {
             // The join leaves six paragraphs, with p4 at 3 and p5 at 4. Taking it back adds a
             // paragraph above them, so what was told for 3 and 4 belongs to 4 and 5.
             t.Delete(Pos(0, 1), Pos(1, 1));
             InsertFieldMarks(*t.m_doc, h, 3, 0, 4, 1);
         }},
        {"marks far apart, then a break between them",
         [](MarksEditingTest& t, TObjectHandle h) {
             // Done again, the break in paragraph 3 pushes the mark told at 5 to 6, while the one
             // at 1 must stay.
             InsertFieldMarks(*t.m_doc, h, 1, 0, 1, 1);
             InsertFieldMarks(*t.m_doc, t.AddMark(kFieldOrdinary, kFieldTypePage), 5, 0, 5, 2);
             t.Insert("\r", Pos(3, 1));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        m_doc = std::make_unique<TDoc>(THeadless::Yes);
        AddMark(kFieldBookmark);
        Build({{kStoryMain, "p0"}, {kStoryMain, "p1"}, {kStoryMain, "p2"}, {kStoryMain, "p3"},
               {kStoryMain, "p4"}, {kStoryMain, "p5"}, {kStoryMain, "[1p6]1"}});
        // Handle 2 is in the table but not yet in the text; the case puts its items in.
        const TObjectHandle h = AddMark(kFieldBookmark);
        auto op = std::make_unique<TOperation>(*m_doc, 1);
        BeginOperation(*m_doc, op.get());
        RebuildMarksIndex(*m_doc);
        c.Steps(*this, h);
        for (size_t i = op->Steps.size(); i > 0; --i)
            op->Steps[i - 1]->Undo();
        const std::string undone = IndexView(*m_doc);
        MarkMarksIndexDirty(*m_doc);
        EXPECT_EQ(undone, IndexView(*m_doc)) << "taken back";
        for (const auto& step : op->Steps)
            step->Redo();
        const std::string redone = IndexView(*m_doc);
        MarkMarksIndexDirty(*m_doc);
        EXPECT_EQ(redone, IndexView(*m_doc)) << "done again";
        // The operation is not committed. It dies at the end of this pass, before the next one
        // replaces the document.
        EndOperation(*m_doc);
    }
}

// Empty fields at the seam of an edit never come out turned round.
TEST_F(MarksEditingTest, EmptyMarksAtTheSeamKeepTheirOrder) {
    struct Case {
        const char* Why;
        std::vector<std::string> Before;
        std::function<void(MarksEditingTest&)> Edit;
        std::vector<std::string> After;
    };
    // In the first case x goes behind both items at offset 2, so the field stays empty. In the
    // second the deletion leaves the field alone at the start of paragraph 1; neither item may
    // slip into paragraph 0.
    const std::vector<Case> cases = {
        {"typing where an empty field stands puts the text after it", {"ab[1]1c"},
         [](MarksEditingTest& t) { t.Insert("x", Pos(0, 2)); }, {"ab[1]1xc|"}},
        {"an empty field at the end of a deletion that starts a paragraph stays there", {"ab", "cd[1]1"},
         [](MarksEditingTest& t) { t.Delete(Pos(1, 0), Pos(1, 2)); }, {"ab|", "[1]1|"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        m_doc = std::make_unique<TDoc>(THeadless::Yes);
        AddMark(kFieldOrdinary, kFieldTypePage);
        std::vector<std::pair<int, std::string>> pictures;
        for (const std::string& p : c.Before)
            pictures.emplace_back(kStoryMain, p);
        Build(pictures);
        const std::string before = Snapshot();
        InOperation([&] { c.Edit(*this); });
        EXPECT_EQ(Pictures(), c.After);
        ExpectIndexMatchesStreams("after the edit");
        Undo(*m_doc, TUndoRefresh::No);
        EXPECT_EQ(Snapshot(), before);
    }
}

// The cut of an enclosing replacement stays open while the deletion inside
// it removes a note's text with a cut of its own.
TEST_F(MarksEditingTest, AReplacementKeepsItsCutAcrossTheNoteDeletion) {
    AddMark(kFieldBookmark);
    const TObjectHandle ref = AddMark(kFieldNoteReference);
    const TObjectHandle note = AddMark(kFieldNote);
    m_doc->Fields.Get(ref)->Note = note;
    m_doc->Fields.Get(note)->Reference = ref;
    // Offsets: a 0, b 1, c 2, the reference 3, d 4. The range 2 to 4 thus holds c and the whole of
    // mark 2, and lies inside bookmark 1.
    Build({{kStoryMain, "a[1bc[2*]2d]1e"}, {kStoryFootnotes, "[3note]3"}});
    const std::string before = Snapshot();
    TMemory stream;
    stream.Append("XY", 2);
    InOperation([&] { ReplaceRangeWithContent(*m_doc, Pos(0, 2), Pos(0, 4), 0, 0, stream); });
    EXPECT_EQ(Picture(m_doc->Par(0)), "a[1bXYd]1e|");
    EXPECT_EQ(Picture(m_doc->Par(1)), "|") << "the note's text went";
    // Zero shows that both the outer cut and that of the note were ended.
    EXPECT_EQ(MarkCutDepth(*m_doc), 0);
    ExpectIndexMatchesStreams("after the replacement");
    Undo(*m_doc, TUndoRefresh::No);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(MarksEditingTest, AMergedListItemKeepsItsListFormats) {
    Build({{kStoryMain, "one"}, {kStoryMain, "two"}});
    m_doc->Par(0).Format[kParList] = 7;
    // Offset 3 is the end mark of "one"; the test follows its size, not that of the letters.
    TCharFormat big = FormatOfChar(*m_doc, 0, 3);
    big[kCharSize] = big[kCharSize] + 8;
    // The first paragraph's end mark is larger than its text.
    TMemory stream;
    // The size item stands behind the text, so it changes the end mark and leaves the three
    // letters as they were.
    stream.Append("one", 3);
    AppendObjectRecord(stream, kCharSize, static_cast<uint32_t>(big[kCharSize]));
    AppendObjectRecord(stream, kItemSpecialChar, kCodeParEnd);
    m_doc->Par(0).SetStream(stream.Data(), stream.Size());
    const std::string before = Snapshot();
    // Takes all of "one" with its paragraph end, so the text left is "two". It has three letters
    // as well, which puts the end mark at offset 3 again.
    InOperation([&] { Delete(Pos(0, 0), Pos(1, 0), kDeleteListItemFormats); });
    ASSERT_EQ(m_doc->ParCount(), 1);
    EXPECT_EQ(m_doc->Par(0).Format[kParList], 7);
    EXPECT_EQ(FormatOfChar(*m_doc, 0, 3)[kCharSize], big[kCharSize]) << "the end mark of the list item";
    EXPECT_NE(FormatOfChar(*m_doc, 0, 0)[kCharSize], big[kCharSize]) << "the text keeps its own";
    Undo(*m_doc, TUndoRefresh::No);
    EXPECT_EQ(Snapshot(), before);
}

} // namespace
