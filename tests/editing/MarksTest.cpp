/*
 * Checks the marks index, its lookups and the mark cuts against small editing helpers that work
 * straight on paragraph streams instead of the real primitives. The helpers split a paragraph into
 * units, move these about and write them back; deletion and typing put BeginMarkCut and EndMarkCut
 * around that. The fixture fills the mark table and then the paragraphs, and the digits in the
 * pictures are the handles in the table. The index is a cached scan held for the document, so
 * whoever writes a stream directly has to mark it stale before the next lookup.
 */
#include "editing/Marks.h"

#include "MarkPictures.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "document/Selection.h"
#include "editing/EditingStartup.h"
#include "editing/Operations.h"
#include "editing/TextSteps.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// The least editing primitives the marks need to be tested against: a
// paragraph's content as units (one text byte or one item), each with the
// character offset before it.
struct TUnit {
    // One byte for text, kItemSize bytes for an item; the code below tells the two apart by this
    // length.
    std::vector<uint8_t> Bytes;
    // Meaningful in units that come from Units(); those built for an insertion leave it at 0.
    int32_t Offset = 0;
    bool IsChar = false;
    bool IsParEnd = false;
};

// Offsets count characters, so a mark item shares the offset of the character behind it. "a[1b]1"
// with its paragraph end gives the offsets 0, 1, 1, 2, 2. The bytes are copied, so the units stay
// good when the paragraph is rewritten or deleted.
std::vector<TUnit> Units(const TPar& par) {
    std::vector<TUnit> units;
    int32_t chars = 0;
    TStreamWalker walker(par.Stream);
    TStreamElement e;
    const uint8_t* data = par.Stream.Data();
    while (walker.Next(e)) {
        if (!e.IsItem) {
            for (int32_t i = 0; i < e.Length; ++i)
                units.push_back({{data[e.Offset + i]}, chars++, true, false});
            continue;
        }
        // The item gets the count before it; only then is a character item itself counted.
        TUnit unit{{data + e.Offset, data + e.Offset + kItemSize}, chars, IsCharacterKind(e.Kind),
                   e.Kind == kItemSpecialChar && e.Value == kCodeParEnd};
        if (unit.IsChar)
            ++chars;
        units.push_back(std::move(unit));
    }
    return units;
}

// Writes just the bytes and ignores the offsets, so units of different paragraphs can be strung
// together without renumbering.
void SetUnits(TPar& par, const std::vector<TUnit>& units) {
    std::vector<uint8_t> bytes;
    for (const TUnit& u : units)
        bytes.insert(bytes.end(), u.Bytes.begin(), u.Bytes.end());
    par.SetStream(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// To be called after a direct write to a stream: it makes the index scan again and tells the
// paragraph that its stream is different.
void Changed(TDoc& doc, int32_t par) {
    MarkMarksIndexDirty(doc);
    doc.Par(par).StreamChanged();
}

// Removes [s, e) (zero-width items at s included; at e only mark items,
// which after BeginMarkCut are those of marks that go with the text) and gives
// it back as an insertion stream with byte 29 (and byte 30 with the format)
// after each paragraph end it took.
void CutToStream(TDoc& doc, const TTextPos& s, const TTextPos& e, TMemory& stream) {
    // Sorts the units of the paragraphs touched into three parts: those before s, those after the
    // range, and the removed ones, which go into the stream in reading order. Cutting 0:2 to 0:3
    // from "ab[1c]1d" takes "[1c]1": the start item at s, the letter, and the end item at e. The
    // d, also at offset 3, stays.
    stream.Clear();
    std::vector<TUnit> head;
    std::vector<TUnit> tail;
    for (int32_t p = s.Par; p <= e.Par; ++p) {
        for (const TUnit& u : Units(doc.Par(p))) {
            const TTextPos at = Pos(p, u.Offset);
            // Byte 1 of an item holds its kind.
            const bool markItem = u.Bytes.size() == kItemSize &&
                                  (u.Bytes[1] == kItemRangeStart || u.Bytes[1] == kItemRangeEnd);
            if (at < s) {
                head.push_back(u);
            } else if (e < at || (at == e && !markItem)) {
                tail.push_back(u);
            } else {
                stream.Append(u.Bytes.data(), static_cast<int32_t>(u.Bytes.size()));
                if (u.IsParEnd) {
                    // The paragraph's format follows its end mark, so InsertStream can give it
                    // back to the paragraph it makes.
                    stream.AppendByte(kStreamParEnd);
                    stream.AppendByte(kStreamParFormat);
                    for (int32_t slot : doc.Par(p).Format.Slot)
                        stream.AppendDWord(static_cast<uint32_t>(slot));
                }
            }
        }
    }
    // Goes from the last paragraph up, so the numbers still to be deleted stay valid. Paragraph
    // s.Par remains and takes what was left on both sides of the range.
    for (int32_t p = e.Par; p > s.Par; --p)
        doc.DeleteParagraph(p);
    head.insert(head.end(), tail.begin(), tail.end());
    SetUnits(doc.Par(s.Par), head);
    Changed(doc, s.Par);
}

// Inserts an insertion stream at p, after the zero-width items there; returns
// the position behind the inserted text.
TTextPos InsertStream(TDoc& doc, const TMemory& stream, const TTextPos& p) {
    // The units at p are split first. The stream's units are added to the front part, each
    // paragraph end in the stream closes a paragraph, and the back part, with the old end mark,
    // goes behind the last piece.
    std::vector<TUnit> head;
    std::vector<TUnit> tail;
    for (const TUnit& u : Units(doc.Par(p.Par)))
        (u.Offset < p.Offset || (u.Offset == p.Offset && !u.IsChar) ? head : tail).push_back(u);
    // New paragraphs must join the story of the one being split.
    const int story = doc.StoryOfParagraph(p.Par);
    int32_t par = p.Par;
    std::vector<TUnit> current = head;
    const uint8_t* data = stream.Data();
    // Offset behind what has been put into the current paragraph: it begins at p.Offset and falls
    // to 0 when a new paragraph begins.
    int32_t chars = p.Offset;
    for (int32_t i = 0; i < stream.Size();) {
        // The end mark item itself is already in current, copied like other items; this byte tells
        // that the paragraph is complete. A format record may follow and belongs to the paragraph
        // just closed, not to the next.
        if (data[i] == kStreamParEnd) {
            SetUnits(doc.Par(par), current);
            ++i;
            if (i < stream.Size() && data[i] == kStreamParFormat) {
                std::memcpy(doc.Par(par).Format.Slot.data(), data + i + 1, kStreamParFormatSize);
                i += 1 + kStreamParFormatSize;
            }
            doc.InsertParagraph(++par, story);
            current.clear();
            chars = 0;
            continue;
        }
        // A zero byte begins an item, anything else is one text byte. The items must be whole,
        // since the length is not checked against the end of the stream.
        const int32_t length = data[i] == 0 ? kItemSize : 1;
        TUnit unit{{data + i, data + i + length}, 0, length == 1 || IsCharacterKind(data[i + 1]), false};
        chars += unit.IsChar ? 1 : 0;
        current.push_back(std::move(unit));
        i += length;
    }
    current.insert(current.end(), tail.begin(), tail.end());
    SetUnits(doc.Par(par), current);
    for (int32_t q = p.Par; q <= par; ++q)
        Changed(doc, q);
    return Pos(par, chars);
}

// A deletion as the primitives make it: the mark cut around the removal.
void DeleteRange(TDoc& doc, const TTextPos& s, const TTextPos& e) {
    // The cut must be opened before the text goes, while the marks' positions still hold; it
    // settles which items stay behind and which leave with the text.
    BeginMarkCut(doc, s, e, TMarkCutMode::AllMarks);
    TMemory removed;
    CutToStream(doc, s, e, removed);
    // With the range gone its two ends fall together at s, so the items kept are put back there.
    EndMarkCut(doc, s, s);
}

// Typing: text inserted at a point, fields starting there pushed behind it.
void TypeText(TDoc& doc, const TTextPos& p, const std::string& text) {
    // The cut is empty, from p to p, and in this mode concerns the starts of fields. Ending it
    // behind the new text is what moves such a start: "xy" typed at 1 in "a[1f]1" gives
    // "axy[1f]1".
    BeginMarkCut(doc, p, p, TMarkCutMode::FieldStarts);
    TMemory stream;
    stream.Append(text.data(), static_cast<int32_t>(text.size()));
    const TTextPos end = InsertStream(doc, stream, p);
    EndMarkCut(doc, end, end);
}

class MarksTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        m_doc = std::make_unique<TDoc>(THeadless::Yes);
        InstallEditing();
    }
    void TearDown() override {
        m_doc.reset();
        ResetParServices();
        SharedServicesTest::TearDown();
    }

    // Marks 1 .. n of the kinds given, then the paragraphs of the main text.
    void Build(const std::vector<uint8_t>& kinds, const std::vector<std::string>& pictures) {
        // The first kind becomes mark 1, the next mark 2. In the numbers the tests pass, 0 is a
        // field, 1 a bookmark, 2 a note's text and 3 a note reference.
        for (uint8_t kind : kinds) {
            auto field = std::make_unique<TField>();
            field->Kind = kind;
            if (kind == kFieldBookmark)
                field->Instruction = "Mark" + std::to_string(m_doc->Fields.End());
            m_doc->Fields.Add(std::move(field));
        }
        // Fills the main text alone. A test that adds notes or headers inserts those paragraphs
        // afterwards and has to mark the index stale again.
        for (size_t i = 0; i < pictures.size(); ++i) {
            if (i > 0)
                m_doc->InsertParagraph(static_cast<int32_t>(i), kStoryMain);
            SetPicture(m_doc->Par(static_cast<int32_t>(i)), pictures[i]);
        }
        MarkMarksIndexDirty(*m_doc);
    }

    // The handle must be in the table; for a freed mark the tests ask Fields.Get instead.
    TField& Mark(TObjectHandle h) { return *m_doc->Fields.Get(h); }

    std::string RangeOf(TObjectHandle h) {
        TFragment r;
        if (!MarkRange(*m_doc, h, r))
            return "none";
        return std::to_string(r.Start.Par) + ":" + std::to_string(r.Start.Offset) + "-" +
               std::to_string(r.End.Par) + ":" + std::to_string(r.End.Offset);
    }

    std::unique_ptr<TDoc> m_doc;
};

// --- Ranges ------------------------------------------------------------------

TEST_F(MarksTest, RangesCountCharactersNotItems) {
    Build({0, 1, 0}, {"ab[1cd[2e]2]1f", "g[3h", "ij]3"});
    EXPECT_EQ(RangeOf(1), "0:2-0:5");
    EXPECT_EQ(RangeOf(2), "0:4-0:5");
    EXPECT_EQ(RangeOf(3), "1:1-2:2");
    // Both marks end at offset 5, yet only mark 2, whose end item comes first, counts as ending
    // nested.
    EXPECT_FALSE(Mark(1).StartsNested);
    EXPECT_TRUE(Mark(2).StartsNested);
    EXPECT_TRUE(Mark(2).EndsNested);
    EXPECT_FALSE(Mark(1).EndsNested);
    EXPECT_EQ(Mark(3).StartPar, 1);
    EXPECT_EQ(Mark(3).EndPar, 2);
}

TEST_F(MarksTest, IndexFollowsAChangeOnlyAfterItIsMarkedStale) {
    Build({1}, {"ab[1c]1"});
    EXPECT_EQ(RangeOf(1), "0:2-0:3");
    // Writes the stream and deliberately says nothing to the index, so the next lookup still gives
    // the old range.
    SetPicture(m_doc->Par(0), "xxab[1c]1");
    EXPECT_EQ(RangeOf(1), "0:2-0:3") << "cheap while clean";
    MarkMarksIndexDirty(*m_doc);
    EXPECT_EQ(RangeOf(1), "0:4-0:5");
}

TEST_F(MarksTest, RangeLimitedRebuildMovesPositionsOnly) {
    Build({1, 1}, {"[1a]1", "b[2c]2"});
    EXPECT_EQ(RangeOf(2), "1:1-1:2");
    SetPicture(m_doc->Par(0), "zz[1a]1");
    SetPicture(m_doc->Par(1), "bbb[2c]2");
    // The limit is set before the index is marked stale, so the coming rebuild reads paragraph 1
    // alone. Mark 2 moves from 1-2 to 3-4, and mark 1 keeps its old place although its text has
    // moved by two.
    SetMarksRebuildRange(*m_doc, 1, 1);
    MarkMarksIndexDirty(*m_doc);
    EXPECT_EQ(RangeOf(2), "1:3-1:4");
    EXPECT_EQ(RangeOf(1), "0:0-0:1") << "outside the range: not rescanned";
    // Lifts the limit, and the change in paragraph 0 is seen at last.
    SetMarksRebuildRange(*m_doc, INT32_MIN, kSlotLast);
    MarkMarksIndexDirty(*m_doc);
    EXPECT_EQ(RangeOf(1), "0:2-0:3");
}

TEST_F(MarksTest, DamagedItemsNeverGiveInvertedRanges) {
    // Mark 1 ends before it starts, mark 2 never ends, mark 3 starts twice,
    // an item names mark 9 that does not exist, mark 4 has no items at all.
    Build({1, 1, 1, 1}, {"]1a[1b[2c[3d]3e[3f[9g"});
    // The end item of mark 1 stands at 0, before its start at 1, so the range closes at the start.
    // Mark 2 without an end is empty too. Mark 3 keeps its first start at 3 and ignores the one at
    // 5.
    EXPECT_EQ(RangeOf(1), "0:1-0:1");
    EXPECT_EQ(RangeOf(2), "0:2-0:2");
    EXPECT_EQ(RangeOf(3), "0:3-0:4");
    EXPECT_EQ(RangeOf(4), "none");
    // Mark 1 covers no character, so it is not found even at its own position; 0 means no mark.
    EXPECT_EQ(MarkAtPosition(*m_doc, Pos(0, 1), nullptr, {}, kAnyFieldType, kFieldBookmark), 0u);
    EXPECT_EQ(MarkAtPosition(*m_doc, Pos(0, 3), nullptr, {}, kAnyFieldType, kFieldBookmark), 3u);
}

// --- Lookups -----------------------------------------------------------------

TEST_F(MarksTest, MarkAtPositionFindsTheInnermostHolder) {
    // 1 field around 2 field around 3 (empty field); 4 a bookmark.
    Build({0, 0, 0, 1}, {"a[1b[2c[3]3d]2e]1[4f]4"});
    // The ranges are 1-5 for mark 1, 2-4 for mark 2, 3-3 for mark 3 and 5-6 for mark 4. A mark
    // holds its start but not its end.
    struct Case { int32_t Offset; int32_t Kind; TObjectHandle Want; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {0, kAnyMarkKind, 0, "before every mark"},
             {1, kAnyMarkKind, 1, "a mark's start is inside it"},
             {2, kAnyMarkKind, 2, "innermost of two"},
             {3, kAnyMarkKind, 2, "the empty mark there is never found"},
             {4, kAnyMarkKind, 1, "the inner mark's end is outside it"},
             {5, kAnyMarkKind, 0, "the outer mark's end is outside it; any kind skips bookmarks"},
             {5, kFieldBookmark, 4, "asked for by kind"},
             {6, kFieldBookmark, 0, "past the bookmark"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(MarkAtPosition(*m_doc, Pos(0, c.Offset), nullptr, {}, kAnyFieldType, c.Kind), c.Want);
    }
}

TEST_F(MarksTest, MarkAtPositionFiltersFieldTypes) {
    Build({0, 0}, {"[1a[2b]2c]1"});
    Mark(1).Type = kFieldTypeHyperlink;
    Mark(2).Type = kFieldTypePage;
    // These types are passed over: mark 2 is the inner one at offset 1, but with its type in the
    // set the search goes on to mark 1 around it.
    TFieldTypeSet noPage;
    noPage.set(kFieldTypePage);
    TFragment range;
    EXPECT_EQ(MarkAtPosition(*m_doc, Pos(0, 1), &range, noPage, kAnyFieldType, kFieldOrdinary), 1u);
    EXPECT_EQ(range.Start, Pos(0, 0));
    EXPECT_EQ(range.End, Pos(0, 3));
    // Here the type is a demand instead: the innermost mark of that type is wanted, and with none
    // there the result is 0.
    EXPECT_EQ(MarkAtPosition(*m_doc, Pos(0, 1), nullptr, {}, kFieldTypePage, kFieldOrdinary), 2u);
    EXPECT_EQ(MarkAtPosition(*m_doc, Pos(0, 1), nullptr, {}, kFieldTypeTOC, kFieldOrdinary), 0u);
}

TEST_F(MarksTest, CollectMarksNeedsASharedCharacter) {
    Build({1, 1, 1}, {"ab[1cd]1e[2]2f[3g", "h]3"});
    // Ranges to expect: mark 1 is 0:2-0:4, mark 2 is empty at 0:5, mark 3 is 0:6-1:1. Mark 1
    // shares c with the first fragment of the last call and d with the second, and must still be
    // listed once.
    auto collect = [&](std::vector<TFragment> fragments) {
        TCompoundFragment selection;
        selection.SetCount(static_cast<int32_t>(fragments.size()));
        for (size_t i = 0; i < fragments.size(); ++i)
            selection.SetItem(static_cast<int32_t>(i), fragments[i]);
        std::vector<TObjectHandle> list;
        CollectMarks(*m_doc, selection, kFieldBookmark, list);
        return list;
    };
    EXPECT_TRUE(collect({Frag(0, 3, 0, 3)}).empty()) << "a caret collects nothing";
    EXPECT_TRUE(collect({Frag(0, 0, 0, 2)}).empty()) << "touching a start is not sharing";
    EXPECT_TRUE(collect({Frag(0, 4, 0, 5)}).empty()) << "touching an end, and an empty mark inside";
    EXPECT_EQ(collect({Frag(0, 3, 0, 4)}), (std::vector<TObjectHandle>{1}));
    EXPECT_EQ(collect({Frag(0, 0, 0, 3), Frag(0, 3, 1, 1)}), (std::vector<TObjectHandle>{1, 3}))
        << "once each, over paragraphs";
}

TEST_F(MarksTest, RangeHasNotesTellsFootnotesFromEndnotes) {
    // 1 footnote reference of note text 3, 2 endnote reference of note text 4.
    Build({3, 3, 2, 2}, {"a[1x]1b[2y]2c", "[3note]3", "[4note]4"});
    // The kind of a note is kept with its text, not with its reference, so these links are needed
    // to tell an endnote. Mark 1 covers 1-2 and mark 2 covers 3-4. As the last argument 0 asks for
    // footnotes, 1 for endnotes, and 255 for either.
    Mark(1).Note = 3;
    Mark(2).Note = 4;
    Mark(4).Endnote = 1;
    EXPECT_TRUE(RangeHasNotes(*m_doc, Frag(0, 0, 0, 2), 0));
    EXPECT_FALSE(RangeHasNotes(*m_doc, Frag(0, 0, 0, 2), 1));
    EXPECT_TRUE(RangeHasNotes(*m_doc, Frag(0, 0, 0, 9), 1));
    EXPECT_TRUE(RangeHasNotes(*m_doc, Frag(0, 3, 0, 4), 255));
    EXPECT_FALSE(RangeHasNotes(*m_doc, Frag(0, 2, 0, 3), 255)) << "a reference starting at the range end";
}

TEST_F(MarksTest, HeaderFooterFieldsAreFoundOnlyWhollyInsideTheirStory) {
    Build({0, 0, kFieldHeaderFooter}, {"[1main]1"});
    // The story paragraph comes after Build, so the index is marked stale again below.
    TPar& header = m_doc->InsertParagraph(1, kStoryHeadersFooters);
    SetPicture(header, "[3Page [2#]2]3");
    Mark(1).Type = kFieldTypeNumPages;
    Mark(2).Type = kFieldTypePage;
    MarkMarksIndexDirty(*m_doc);
    TFieldTypeSet page;
    page.set(kFieldTypePage);
    TFieldTypeSet numPages;
    numPages.set(kFieldTypeNumPages);
    EXPECT_TRUE(HeaderFooterHasFieldOfTypes(*m_doc, page));
    // Mark 1 has this type but stands in the main text, so it must not count.
    EXPECT_FALSE(HeaderFooterHasFieldOfTypes(*m_doc, numPages));
    EXPECT_EQ(RangeOf(3), "1:0-1:6");
}

TEST_F(MarksTest, FieldServicesFindTheNoteOfANoteref) {
    // 1 bookmark around note reference 2; 3 a NOTEREF field naming the bookmark.
    Build({1, 3, 0}, {"[1a[2*]2]1 see [3x]3"});
    // A bookmark's instruction is its name. The field names "Ref", the bookmark of that name
    // covers 0-2, and the note reference inside it at 1-2 is the answer: the handle of the
    // reference, not of a note.
    Mark(1).Instruction = "Ref";
    Mark(3).Type = kFieldTypeNoteRef;
    Mark(3).Instruction = "NOTEREF Ref";
    EXPECT_EQ(Mark(3).FindReferencedNote(m_doc->Fields, MarkServicesFor(*m_doc)), 2u);
    // The document's own hooks go to the same index.
    TFragment range;
    EXPECT_TRUE(m_doc->MarkRange(1, range));
    EXPECT_EQ(range.End, Pos(0, 2));
    EXPECT_EQ(m_doc->MarkAtPosition(Pos(0, 1), nullptr, {}, kAnyFieldType, kFieldNoteReference), 2u);
    EXPECT_TRUE(SelectionServices().MarkRange(*m_doc, 3, range));
    EXPECT_EQ(range.Start, Pos(0, 7));
}

// The index against a scan of the streams after random changes: the window
// must hold every mark a lookup needs.
TEST_F(MarksTest, RandomChangesMatchABruteForceScan) {
    Build({}, {"abcdefghij", "klmnopqrst", "uvwxyz", "0123456789"});
    std::mt19937 random(20240611);
    // Needs n above 0, because the remainder by 0 is undefined.
    auto pick = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
    auto randomPos = [&] {
        const int32_t p = pick(m_doc->ParCount());
        return Pos(p, pick(m_doc->Par(p).CharCount()));
    };

    // Start and end of each mark straight from the streams.
    auto scan = [&] {
        // A start item sets both ends, and the end item behind it then corrects the second. This
        // relies on the start coming first in reading order.
        std::map<TObjectHandle, std::pair<TTextPos, TTextPos>> found;
        std::map<TObjectHandle, bool> started;
        for (int32_t p = 0; p < m_doc->ParCount(); ++p)
            for (const TUnit& u : Units(m_doc->Par(p))) {
                if (u.Bytes.size() != kItemSize || (u.Bytes[1] != kItemRangeStart && u.Bytes[1] != kItemRangeEnd))
                    continue;
                // The handle stands in the item from byte 3 on, low byte first.
                const TObjectHandle h = ReadLe32(u.Bytes.data() + 3);
                if (u.Bytes[1] == kItemRangeStart)
                    found[h] = {Pos(p, u.Offset), Pos(p, u.Offset)}, started[h] = true;
                else
                    found[h].second = Pos(p, u.Offset);
            }
        return found;
    };

    // The marks now in the text; each of them must have a range in every round.
    std::vector<TObjectHandle> live;
    for (int round = 0; round < 400; ++round) {
        const int op = pick(6);
        // Below three marks the round adds one whatever was drawn. So the removal branch finds at
        // least three, and its pick cannot be asked to choose from nothing.
        if (op == 0 || live.size() < 3) { // a new mark of a random kind
            TTextPos a = randomPos();
            TTextPos b = randomPos();
            if (b < a)
                std::swap(a, b);
            auto field = std::make_unique<TField>();
            field->Kind = static_cast<uint8_t>(pick(6));
            field->Type = static_cast<uint8_t>(pick(3) == 0 ? kFieldTypeHyperlink : kFieldTypePage);
            const TObjectHandle h = m_doc->Fields.Add(std::move(field));
            InsertFieldMarks(*m_doc, h, a.Par, a.Offset, b.Par, b.Offset);
            live.push_back(h);
        } else if (op == 1) {
            const size_t i = static_cast<size_t>(pick(static_cast<int32_t>(live.size())));
            RemoveMark(*m_doc, live[i]);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (op == 2 || op == 3) { // text typed straight into a stream
            const TTextPos at = randomPos();
            std::vector<TUnit> units = Units(m_doc->Par(at.Par));
            // The letter goes right before the character found, behind the mark items at that
            // offset. It falls inside a mark that starts there and outside one that ends there.
            auto it = std::find_if(units.begin(), units.end(), [&](const TUnit& u) { return u.Offset >= at.Offset && u.IsChar; });
            units.insert(it, TUnit{{static_cast<uint8_t>('A' + pick(26))}, 0, true, false});
            SetUnits(m_doc->Par(at.Par), units);
            Changed(*m_doc, at.Par);
        } else if (op == 4) { // a text byte deleted
            const TTextPos at = randomPos();
            std::vector<TUnit> units = Units(m_doc->Par(at.Par));
            // The paragraph end is spared, so no paragraphs are joined here; if the position hits
            // it, the round leaves the text alone.
            auto it = std::find_if(units.begin(), units.end(),
                                   [&](const TUnit& u) { return u.IsChar && !u.IsParEnd && u.Offset == at.Offset; });
            if (it != units.end() && it->Bytes.size() == 1) {
                units.erase(it);
                SetUnits(m_doc->Par(at.Par), units);
                Changed(*m_doc, at.Par);
            }
        } else { // a paragraph in front
            // Nothing is marked stale here: the lookups below still expect the marks behind the
            // new paragraph to have moved down by one.
            SetPicture(m_doc->InsertParagraph(pick(m_doc->ParCount()), kStoryMain), "new");
        }

        const auto truth = scan();
        // A live mark that lost its items has no entry in truth, and at() would throw, which fails
        // the test.
        for (TObjectHandle h : live) {
            SCOPED_TRACE("round " + std::to_string(round) + " mark " + std::to_string(h));
            TFragment range;
            ASSERT_TRUE(MarkRange(*m_doc, h, range));
            ASSERT_EQ(range.Start, truth.at(h).first);
            ASSERT_EQ(range.End, truth.at(h).second);
        }
        // Every position: the innermost mark by a walk over all marks in start order.
        std::vector<TObjectHandle> byStart = live;
        // Marks with the same start keep the order they have in live. The index may order them
        // otherwise, which is why ranges are compared below and not handles.
        std::stable_sort(byStart.begin(), byStart.end(), [&](TObjectHandle a, TObjectHandle b) {
            return truth.at(a).first < truth.at(b).first;
        });
        for (int32_t p = 0; p < m_doc->ParCount(); ++p)
            for (int32_t o = 0; o <= m_doc->Par(p).CharCount(); ++o) {
                const TTextPos pos = Pos(p, o);
                for (int32_t kind : {int32_t{kAnyMarkKind}, int32_t{kFieldBookmark}, int32_t{kFieldHeaderFooter}}) {
                    TObjectHandle want = kNoObject;
                    TTextPos ws, we;
                    for (TObjectHandle h : byStart) {
                        const auto& [s, e] = truth.at(h);
                        if (!MarkKindMatches(Mark(h).Kind, kind) || !(s <= pos && pos < e))
                            continue;
                        // A mark met later replaces the one found only if it lies within it. With
                        // marks over 0-5 and 3-8 the position 4 is in both, but the second ends
                        // outside the first, so the first stays the answer.
                        if (want != kNoObject && (s < ws || e > we))
                            continue;
                        want = h, ws = s, we = e;
                    }
                    if (want == kNoObject) {
                        ASSERT_EQ(MarkAtPosition(*m_doc, pos, nullptr, {}, kAnyFieldType, kind), kNoObject)
                            << "round " << round << " at " << p << ":" << o;
                        continue;
                    }
                    // Marks of one range at one place may come in either order.
                    TFragment got;
                    ASSERT_NE(MarkAtPosition(*m_doc, pos, &got, {}, kAnyFieldType, kind), kNoObject)
                        << "round " << round << " at " << p << ":" << o;
                    ASSERT_EQ(got.Start, ws);
                    ASSERT_EQ(got.End, we);
                }
            }
        // One random fragment: the collected marks against the overlap test.
        TTextPos a = randomPos();
        TTextPos b = randomPos();
        if (b < a)
            std::swap(a, b);
        TCompoundFragment selection;
        selection.SetSingle(a.Par, a.Offset, b.Par, b.Offset);
        std::vector<TObjectHandle> got;
        CollectMarks(*m_doc, selection, kAnyMarkKind, got);
        std::vector<TObjectHandle> want;
        for (TObjectHandle h : byStart) {
            const auto& [s, e] = truth.at(h);
            // The common part must hold at least one character. A mark over 2-4 and a fragment
            // over 4-5 give 4 < 4, which is false; empty marks and carets drop out the same way.
            if (MarkKindMatches(Mark(h).Kind, kAnyMarkKind) && std::max(s, a) < std::min(e, b))
                want.push_back(h);
        }
        // The test is about which marks are collected, not their order, so both lists are sorted
        // by handle.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        ASSERT_EQ(got, want) << "round " << round;
    }
}

// --- Adding and removing items -----------------------------------------------

TEST_F(MarksTest, FieldMarksGoOutsideTheItemsAlreadyThere) {
    Build({1, 1}, {"ab[1]1c"});
    // Mark 2 begins and ends at offset 2, where mark 1 already stands empty. Its start goes before
    // both items and its end behind them, so neither mark is turned round and 1 lies inside 2.
    InsertFieldMarks(*m_doc, 2, 0, 2, 0, 2);
    EXPECT_EQ(Picture(m_doc->Par(0)), "ab[2[1]1]2c|");
    // Takes out the start item of mark 2, leaving "ab[1]1]2c", and puts it back with slot 1. The
    // last argument counts the mark items at that offset to be passed first, which is how one
    // place among several at the same offset is named.
    RecordMarkItemStep(*m_doc, 2, 0, 2, false, TMarkItemMode::Remove, 0);
    RecordMarkItemStep(*m_doc, 2, 0, 2, false, TMarkItemMode::Insert, 1);
    EXPECT_EQ(Picture(m_doc->Par(0)), "ab[1[2]1]2c|") << "slot 1: after the first mark item";
}

TEST_F(MarksTest, RemoveMarkKeepsTheTextAndFreesTheMark) {
    Build({1}, {"a[1bc]1d"});
    RemoveMark(*m_doc, 1);
    EXPECT_EQ(Picture(m_doc->Par(0)), "abcd|");
    // With no operation open nothing needs the mark any longer, so it leaves the table at once.
    EXPECT_EQ(m_doc->Fields.Get(1), nullptr);
    EXPECT_EQ(MarkAtPosition(*m_doc, Pos(0, 1), nullptr, {}, kAnyFieldType, kFieldBookmark), 0u);
}

TEST_F(MarksTest, AnUndoListRecordsBothItemsAsOneStep) {
    Build({1}, {"a[1bc]1d"});
    // The operation lives on the stack and the document gets just its address, so EndOperation
    // must come before it goes out of scope.
    TOperation op(*m_doc, 0);
    BeginOperation(*m_doc, &op);
    RemoveMark(*m_doc, 1);
    EndOperation(*m_doc);
    ASSERT_EQ(op.Steps.size(), 1u);
    auto* step = dynamic_cast<TMarkItemsOperation*>(op.Steps[0].get());
    ASSERT_NE(step, nullptr);
    // The start and the end item are recorded together, so undoing cannot bring back half a mark.
    EXPECT_EQ(step->Changes.size(), 2u);
    EXPECT_TRUE(step->RemovesMark);
    EXPECT_EQ(Picture(m_doc->Par(0)), "abcd|");
    EXPECT_NE(m_doc->Fields.Get(1), nullptr) << "the step holds the mark";
    EXPECT_EQ(RangeOf(1), "none") << "out of the marks list while removed";
    // The undo puts the items back where they were found.
    step->Undo();
    EXPECT_EQ(Picture(m_doc->Par(0)), "a[1bc]1d|");
    EXPECT_EQ(RangeOf(1), "0:1-0:3");
}

// --- Marks across deletions and insertions -----------------------------------

TEST_F(MarksTest, DeletingARangeMovesOrDeletesItsMarks) {
    // In "ab[1cd]1ef" the mark covers 2-4. Deleting 1 to 3 takes b and c, and the start goes to 1,
    // before d. Deleting 3 to 5 takes d and e, and the end goes to 3, behind c. Deleting 2 to 4
    // takes exactly the marked text, and the mark with it.
    struct Case { std::string Before; TFragment Range; std::string After; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {"ab[1cd]1ef", Frag(0, 1, 0, 5), "af|", "a whole bookmark goes"},
             {"ab[1cd]1ef", Frag(0, 1, 0, 3), "a[1d]1ef|", "only its start: it moves to the deletion point"},
             {"ab[1cd]1ef", Frag(0, 3, 0, 5), "ab[1c]1f|", "only its end"},
             {"ab[1cd]1ef", Frag(0, 2, 0, 4), "abef|", "exactly its text: deleted unless collapsing"},
             {"ab[1]1cd", Frag(0, 2, 0, 3), "ab[1]1d|", "an empty mark at the start stays"},
             {"ab[1cd]1ef", Frag(0, 0, 0, 2), "[1cd]1ef|", "a start at the range end is left where it is"}}) {
        SCOPED_TRACE(c.Why);
        m_doc = std::make_unique<TDoc>(THeadless::Yes);
        Build({1}, {c.Before});
        DeleteRange(*m_doc, c.Range.Start, c.Range.End);
        EXPECT_EQ(Picture(m_doc->Par(0)), c.After);
        EXPECT_EQ(MarkCutDepth(*m_doc), 0);
    }
}

TEST_F(MarksTest, CollapsingKeepsAMarkThatSpansExactlyTheRange) {
    Build({1}, {"ab[1cd]1ef"});
    // The flag is on for this deletion only. Without it the same range removes the mark, as the
    // fourth case above shows.
    m_doc->PushFlags(kFlagKeepCollapsedMarks);
    DeleteRange(*m_doc, Pos(0, 2), Pos(0, 4));
    m_doc->PopFlags();
    EXPECT_EQ(Picture(m_doc->Par(0)), "ab[1]1ef|");
    EXPECT_EQ(RangeOf(1), "0:2-0:2");
}

TEST_F(MarksTest, TypingAtAFieldStartPutsTheTextBeforeTheField) {
    Build({0, 1}, {"a[1f]1 [2b]2"});
    TypeText(*m_doc, Pos(0, 1), "xy");
    EXPECT_EQ(Picture(m_doc->Par(0)), "axy[1f]1 [2b]2|");
    // After the first typing the offsets are a 0, x 1, y 2, f 3, blank 4, b 5, so this is the
    // start of the bookmark. The cut in TypeText moves starts of fields alone.
    TypeText(*m_doc, Pos(0, 5), "z");
    EXPECT_EQ(Picture(m_doc->Par(0)), "axy[1f]1 [2zb]2|") << "a bookmark's start stays: the text joins it";
    EXPECT_EQ(MarkCutDepth(*m_doc), 0);
}

TEST_F(MarksTest, AnEndAtAParagraphStartGoesBackToThePreviousParagraph) {
    Build({1, 1}, {"ab[1c", "d]1e", "x", "[2a]2b"});
    // Leaves paragraph 1 empty with the end of mark 1 at its start. It goes back behind the
    // previous paragraph's end mark, offset 4 after a, b, c and the end mark.
    DeleteRange(*m_doc, Pos(1, 0), Pos(1, 2));
    EXPECT_EQ(Picture(m_doc->Par(0)), "ab[1c|]1");
    EXPECT_EQ(RangeOf(1), "0:2-0:4");
    // Unless the bookmark starts there too: its range would turn round.
    m_doc->PushFlags(kFlagKeepCollapsedMarks);
    // Mark 2 both starts and ends at 3:0 after this. Were its end sent back to paragraph 2, it
    // would come before its start.
    DeleteRange(*m_doc, Pos(3, 0), Pos(3, 1));
    m_doc->PopFlags();
    EXPECT_EQ(RangeOf(2), "3:0-3:0");
}

// What a removed range's marks become, and how they come back when its
// stream is inserted again: with kFlagMarksGoWithText (a move, an undo of a deletion)
// whole marks go with the text.
TEST_F(MarksTest, MarksTravelWithTheirTextThroughAnInsertionStream) {
    // 1 bookmark, 2 field inside it, 3 note reference of note text 4 in the
    // footnote story, 5 a header/footer area in story 3, 6 a bookmark that
    // only starts in the range.
    Build({1, 0, 3, 2, kFieldHeaderFooter, 1}, {"ab[1c[2d]2e]1f[3*]3g[6h", "ij]6k"});
    Mark(3).Note = 4;
    Mark(4).Reference = 3;
    SetPicture(m_doc->InsertParagraph(2, kStoryFootnotes), "[4note text]4");
    SetPicture(m_doc->InsertParagraph(3, kStoryHeadersFooters), "[5Header");
    SetPicture(m_doc->InsertParagraph(4, kStoryHeadersFooters), "Second]5");
    MarkMarksIndexDirty(*m_doc);
    ASSERT_EQ(RangeOf(5), "3:0-4:6");

    // Move "c d e f * g h" (0:2 to 0:9) behind "k".
    m_doc->PushFlags(kFlagMarksGoWithText);
    BeginMarkCut(*m_doc, Pos(0, 2), Pos(0, 9), TMarkCutMode::AllMarks);
    TMemory moved;
    CutToStream(*m_doc, Pos(0, 2), Pos(0, 9), moved);
    EndMarkCut(*m_doc, Pos(0, 2), Pos(0, 2));
    m_doc->PopFlags();
    std::vector<TObjectHandle> held = MarksOfStream(moved);
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, (std::vector<TObjectHandle>{1, 2, 3})) << "6 only started there: it stays in the text";
    for (TObjectHandle h : held)
        EXPECT_EQ(RangeOf(h), "none") << "out of the marks list while removed: " << h;
    // Mark 6 started at 8, before h, inside the range. With c to h gone its start falls to 2, and
    // its end in the next paragraph is untouched.
    EXPECT_EQ(RangeOf(6), "0:2-1:2");
    EXPECT_EQ(MarkAtPosition(*m_doc, Pos(0, 2), nullptr, {}, kAnyFieldType, kFieldOrdinary), 0u);

    // The stream's items in stream coordinates.
    const auto items = StreamMarkItems(moved);
    // A start and an end for each of the marks 1, 2 and 3. Stream offsets begin at 0 with c, so
    // the reference is at 4 and its end item, the last, at 5.
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].Mark, 1u);
    EXPECT_EQ(items[5].Offset, 5);

    // No cut is needed here: the items are in the stream and come back with it. The seven
    // characters go behind k at 1:3, so c is 3, d 4, e 5, f 6, the reference 7, and the end is 10.
    const TTextPos end = InsertStream(*m_doc, moved, Pos(1, 3));
    EXPECT_EQ(end, Pos(1, 10));
    EXPECT_EQ(RangeOf(1), "1:3-1:6");
    EXPECT_EQ(RangeOf(2), "1:4-1:5");
    EXPECT_EQ(RangeOf(3), "1:7-1:8");
    EXPECT_EQ(MarkAtPosition(*m_doc, Pos(1, 4), nullptr, {}, kAnyFieldType, kFieldOrdinary), 2u);
    EXPECT_TRUE(RangeHasNotes(*m_doc, Frag(1, 0, 1, 9), 0));
    EXPECT_EQ(RangeOf(4), "2:0-2:9");
    EXPECT_EQ(RangeOf(5), "3:0-4:6");
}

TEST_F(MarksTest, WholeParagraphsOfAHeaderComeBackWithTheirArea) {
    Build({kFieldHeaderFooter, 0}, {"main"});
    SetPicture(m_doc->InsertParagraph(1, kStoryHeadersFooters), "[1Head [2#]2");
    SetPicture(m_doc->InsertParagraph(2, kStoryHeadersFooters), "line]1");
    SetPicture(m_doc->InsertParagraph(3, kStoryHeadersFooters), "end");
    MarkMarksIndexDirty(*m_doc);
    m_doc->Par(1).Format[0] = 123;

    TMemory removed;
    m_doc->PushFlags(kFlagMarksGoWithText);
    // The range runs from the start of one paragraph to the start of another, so it holds two
    // whole paragraphs with their end marks. "end" is left and moves up to paragraph 1.
    BeginMarkCut(*m_doc, Pos(1, 0), Pos(3, 0), TMarkCutMode::AllMarks);
    CutToStream(*m_doc, Pos(1, 0), Pos(3, 0), removed);
    EndMarkCut(*m_doc, Pos(1, 0), Pos(1, 0));
    m_doc->PopFlags();
    EXPECT_EQ(m_doc->ParCount(), 2);
    EXPECT_EQ(RangeOf(1), "none");
    EXPECT_EQ(MarksOfStream(removed), (std::vector<TObjectHandle>{1, 2}));
    const auto items = StreamMarkItems(removed);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[3].Par, 1) << "byte 29 and the format record end the first paragraph";

    InsertStream(*m_doc, removed, Pos(1, 0));
    EXPECT_EQ(m_doc->ParCount(), 4);
    EXPECT_EQ(m_doc->Par(1).Format[0], 123);
    // "line" is the second paragraph put back, so the end of the area is at 2:4 once more.
    EXPECT_EQ(RangeOf(1), "1:0-2:4");
    EXPECT_EQ(RangeOf(2), "1:5-1:6");
    TFieldTypeSet none;
    EXPECT_EQ(m_doc->MarkAtPosition(Pos(2, 1), nullptr, none, kAnyFieldType, kFieldHeaderFooter), 1u);
}

TEST_F(MarksTest, FreeingRemovedMarksSparesThoseBackInTheText) {
    Build({1, 1}, {"[1a]1b[2c]2"});
    TMemory stream;
    m_doc->PushFlags(kFlagMarksGoWithText);
    // No cut is made round this on purpose. Both items of mark 1 go, the end item because mark
    // items at the range end are taken too, while mark 2 stays in the text.
    CutToStream(*m_doc, Pos(0, 0), Pos(0, 1), stream);
    m_doc->PopFlags();
    const std::vector<TObjectHandle> held{1, 2};
    // The list names both marks, yet mark 2 still has its items in a stream and must be spared.
    FreeRemovedMarks(*m_doc, held);
    EXPECT_EQ(m_doc->Fields.Get(1), nullptr);
    EXPECT_NE(m_doc->Fields.Get(2), nullptr);
}

TEST_F(MarksTest, StreamWalkStopsAtACutItem) {
    TMemory stream;
    AppendObjectRecord(stream, kItemRangeStart, 7);
    stream.AppendByte('a');
    stream.AppendByte(kStreamParEnd);
    stream.AppendByte(kStreamParFormat);
    // The zero bytes in these values would each look like the beginning of an item. The walk has
    // to step over the record as a whole to find the real item behind it.
    for (int i = 0; i < 20; ++i)
        stream.AppendDWord(i == 3 ? 0x01000000u : 0u); // format bytes 0 and 1 are no items
    AppendObjectRecord(stream, kItemRangeEnd, 7);
    // Two bytes are fewer than an item has, so the walk must end here and not read beyond the
    // stream.
    stream.AppendByte(0); // a cut item
    stream.AppendByte(kItemRangeEnd);
    const auto items = StreamMarkItems(stream);
    ASSERT_EQ(items.size(), 2u);
    // The paragraph end in the stream starts the count anew, so the end item is at offset 0 of the
    // second paragraph.
    EXPECT_EQ(items[1].Par, 1);
    EXPECT_EQ(items[1].Offset, 0);
    EXPECT_EQ(MarksOfStream(stream), (std::vector<TObjectHandle>{7}));
}

TEST_F(MarksTest, NestedCutsKeepTheOuterList) {
    Build({1, 1}, {"a[1bc]1d[2ef]2g"});
    // Mark 1 covers 1-3 and mark 2 covers 4-6. The outer cut concerns the end of mark 1 at 3 and
    // the start of mark 2 at 4.
    BeginMarkCut(*m_doc, Pos(0, 2), Pos(0, 4), TMarkCutMode::AllMarks);
    BeginMarkCut(*m_doc, Pos(0, 5), Pos(0, 7), TMarkCutMode::AllMarks);
    EXPECT_EQ(MarkCutDepth(*m_doc), 2);
    // Cuts are ended in reverse order, the inner one first. No text was removed between, so the
    // ranges show where the items were put: the end of mark 2 at 5 by this call, the end of mark 1
    // and the start of mark 2 at 2 by the next.
    EndMarkCut(*m_doc, Pos(0, 5), Pos(0, 5));
    EndMarkCut(*m_doc, Pos(0, 2), Pos(0, 2));
    EXPECT_EQ(MarkCutDepth(*m_doc), 0);
    EXPECT_EQ(RangeOf(1), "0:1-0:2");
    EXPECT_EQ(RangeOf(2), "0:2-0:5");
}

} // namespace
