/*
 * Checks how a document stores, normalises, combines and repaints its selection. The paragraphs
 * used hold 14 characters and an end mark, so offset 14 is the mark and 15 the place after it.
 * Ranges go in through SetSelection, are kept as fragments in Selection, and are read back as rows
 * of numbers. Repaint tests also lay out lines by hand and compare the Invalidate calls the window
 * recorded, clearing that record just before the step under test.
 */
#include "document/DocScript.h"
#include "document/DocView.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/Paragraph.h"
#include "document/Selection.h"
#include "tests/document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// Lines of `perLine` characters, 10 pixels per character and 20 pixels high,
// all on one page at the top of the view.
void LayOutOnOnePage(TDoc& doc, int32_t perLine) {
    const auto onePage = [](TDoc& d, int32_t index) {
        auto page = std::make_unique<TPage>(&d, index);
        page->ViewRect = {10, 10, 610, 900};
        return page;
    };
    LayOutByHand(doc, perLine, std::numeric_limits<int32_t>::max(), onePage, false);
}

// An empty paragraph (only its end mark) at the end of a story.
void AddParagraph(TDoc& doc, int story) {
    // ParCount() as the index puts the paragraph after all others, so callers add stories in the
    // order they are to stand.
    TPar& par = doc.InsertParagraph(doc.ParCount(), story);
    AppendObjectRecord(par.Stream, kItemSpecialChar, kCodeParEnd);
    par.StreamChanged();
}

// A line at y 20 gives "Invalidate 10,30,610,51": the page's top of 10 shifts both edges, and the
// bottom is 21 below the top.
std::string LineRect(int32_t y) {
    // Page 10..610 wide, a line of 20 pixels plus one, view at the window's origin.
    return "Invalidate 10," + std::to_string(10 + y) + ",610," + std::to_string(10 + y + 21);
}

class SelectionTest : public HandLaidViewTest {};

std::vector<TFragment> Fragments(const TCompoundFragment& c) {
    std::vector<TFragment> out;
    for (int32_t i = 0; i < c.Count(); ++i)
        out.push_back(c.Item(i));
    return out;
}

// A row is start paragraph, start offset, end paragraph, end offset. The other fields of a text
// position are not compared.
bool Same(const std::vector<TFragment>& a, const std::vector<std::array<int32_t, 4>>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].Start.Par != b[i][0] || a[i].Start.Offset != b[i][1] || a[i].End.Par != b[i][2] ||
            a[i].End.Offset != b[i][3])
            return false;
    return true;
}

// In the third case the start lies after paragraph 0's end mark and the end before paragraph 2's
// first character, so both move inwards to {1, 0, 1, 15}. Offset 99 is first cut to 15 and then
// moves on to {1, 0}. The last paragraph has no next one to move to.
TEST_F(SelectionTest, EndsAreClampedOrderedAndMovedOffParagraphEdges) {
    struct Case { std::array<int32_t, 4> In, Out; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {{0, 3, 0, 9}, {0, 3, 0, 9}, "a plain range stays"},
             {{0, 9, 0, 3}, {0, 3, 0, 9}, "the ends are ordered"},
             {{0, 15, 2, 0}, {1, 0, 1, 15}, "after the end mark to offset 0: the paragraph between"},
             {{0, 99, 1, 4}, {1, 0, 1, 4}, "an offset past the end is limited, then moves on"},
             {{1, 0, 1, 0}, {1, 0, 1, 0}, "an empty range at offset 0 stays: its end comes back to the start"},
             {{2, 15, 2, 15}, {2, 15, 2, 15}, "the last paragraph's end stays"}}) {
        SCOPED_TRACE(c.Why);
        TDoc doc;
        Build(doc, 3);
        int32_t sp = c.In[0], so = c.In[1], ep = c.In[2], eo = c.In[3];
        doc.NormalizeSelectionEnds(sp, so, ep, eo);
        EXPECT_EQ((std::array<int32_t, 4>{sp, so, ep, eo}), c.Out);
    }
}

// SetSelection takes the start paragraph and offset, the flags, then the end offset before the end
// paragraph. The position given first is the anchor even if the other lies before it: 5 to 0 is
// stored as the fragment 0..5 with the anchor at 5.
TEST_F(SelectionTest, ExtendingKeepsTheAnchorAndShrinksBackToACaret) {
    TDoc doc;
    Build(doc, 1);
    doc.SetSelection(0, 5, 0, 9, 0);
    EXPECT_EQ(doc.SelectionAnchor, (TTextPos{0, 5, 0, 0}));
    // Shift+Home from the anchor: the end moves, the anchor stays.
    doc.SetSelection(0, 5, 0, 0, 0);
    EXPECT_EQ(doc.SelectionAnchor, (TTextPos{0, 5, 0, 0}));
    EXPECT_TRUE(Same(Fragments(doc.Selection), {{0, 0, 0, 5}}));
    doc.SetSelection(0, 5, 0, 5, 0);
    EXPECT_FALSE(doc.HasSelection());
    EXPECT_EQ(doc.Selection.First().Start.Par, 0);
    EXPECT_EQ(doc.Selection.First().Start.Offset, 0) << "a bare caret is stored as zeros";
}

// Each case starts from the bare caret, one all-zero fragment that goes with the first real range.
// An empty range added with kSelAdd acts as a click. When the last range is removed the list does
// not become empty but holds the zero fragment again.
TEST_F(SelectionTest, AddingRangesReplacesOverlapsAndKeepsOrder) {
    struct Case { std::vector<std::array<int32_t, 4>> Adds; std::vector<std::array<int32_t, 4>> Result; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {{{0, 1, 0, 3}, {0, 8, 0, 10}}, {{0, 1, 0, 3}, {0, 8, 0, 10}}, "two ranges; the caret goes"},
             {{{0, 8, 0, 10}, {0, 1, 0, 3}}, {{0, 1, 0, 3}, {0, 8, 0, 10}}, "a range goes to its ordered place"},
             {{{0, 1, 0, 3}, {0, 8, 0, 10}, {0, 2, 0, 9}}, {{0, 2, 0, 9}}, "a range over two replaces both"},
             {{{0, 1, 0, 3}, {0, 8, 0, 10}, {0, 9, 0, 9}}, {{0, 1, 0, 3}}, "a click inside a range removes it"},
             {{{0, 1, 0, 3}, {0, 3, 0, 3}}, {{0, 0, 0, 0}}, "a click on the last range's edge leaves the caret"}}) {
        SCOPED_TRACE(c.Why);
        TDoc doc;
        Build(doc, 1);
        for (const auto& a : c.Adds)
            doc.SetSelection(a[0], a[1], TDoc::kSelAdd, a[3], a[2]);
        EXPECT_TRUE(Same(Fragments(doc.Selection), c.Result));
    }
}

// With kSelAddRaw neither order nor overlap is looked at: 1..3 lands behind 8..10, and 5..9 goes
// in front although it overlaps 8..10.
TEST_F(SelectionTest, RawAddPutsTheRangeFirstOrLastWithoutLooking) {
    TDoc doc;
    Build(doc, 1);
    doc.SetSelection(0, 8, 0, 10, 0);
    doc.SetSelection(0, 1, TDoc::kSelAdd | TDoc::kSelAddRaw, 3, 0);
    doc.SetSelection(0, 5, TDoc::kSelAdd | TDoc::kSelAddRaw | TDoc::kSelAddFirst, 9, 0);
    EXPECT_TRUE(Same(Fragments(doc.Selection), {{0, 5, 0, 9}, {0, 8, 0, 10}, {0, 1, 0, 3}}));
}

TEST_F(SelectionTest, NoRangeIsAddedPastTheFragmentLimit) {
    for (const int32_t before : {TDoc::kMaxSelectionFragments - 1, TDoc::kMaxSelectionFragments}) {
        SCOPED_TRACE(before);
        TDoc doc;
        Build(doc, 1);
        doc.Selection.SetCount(before);
        // The fillers lie in paragraphs from 1000 on, so a last range in paragraph 0 can only be
        // the one added afterwards. With one place left it must be there, with none left it must
        // not.
        for (int32_t i = 0; i < before; ++i) {
            TFragment f;
            MakeFragment(1000 + i, 0, 1000 + i, 1, f);
            doc.Selection.SetItem(i, f);
        }
        doc.SetSelection(0, 1, TDoc::kSelAdd | TDoc::kSelAddRaw, 2, 0);
        EXPECT_EQ(doc.Selection.Count(), TDoc::kMaxSelectionFragments);
        EXPECT_EQ(doc.Selection.Last().Start.Par == 0, before < TDoc::kMaxSelectionFragments);
    }
}

// The cases run in turn on one document, each starting from the selection the one before left. The
// line of the old end is repainted too: moving the end from 8 to 13 touches offsets 5..9 at y 20
// and 10..14 at y 40.
TEST_F(SelectionTest, AChangeRepaintsOnlyTheLinesThatChanged) {
    TDoc doc;
    Build(doc, 2);
    LayOutOnOnePage(doc, 5); // lines at y 0, 20, 40 (par 0) and 60, 80, 100 (par 1)
    doc.SetSelection(0, 6, 0, 8, 0);
    struct Case { std::array<int32_t, 4> To; std::vector<int32_t> Lines; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {{0, 6, 0, 13}, {20, 40}, "the end moved into the third line"},
             {{0, 6, 1, 2}, {40, 60}, "the end moved into the next paragraph"},
             {{0, 6, 0, 8}, {20, 40, 60}, "shrunk back"}}) {
        SCOPED_TRACE(c.Why);
        Window(doc).Calls.clear();
        doc.SetSelection(c.To[0], c.To[1], 0, c.To[3], c.To[2]);
        std::vector<std::string> expected;
        for (int32_t y : c.Lines)
            expected.push_back(LineRect(y));
        EXPECT_EQ(Invalidations(Window(doc)), expected);
    }
}

// Offsets 0..15 cover all three lines of paragraph 0, and 2..4 lie in the first line of paragraph
// 1. The lines at y 80 and 100 held no selected text and must stay out.
TEST_F(SelectionTest, GoingBackToACaretRepaintsTheOldRange) {
    TDoc doc;
    Build(doc, 2);
    LayOutOnOnePage(doc, 5);
    doc.SetSelection(0, 0, 0, 15, 0);
    doc.SetSelection(1, 2, TDoc::kSelAdd, 4, 1);
    Window(doc).Calls.clear();
    doc.ClearSelection(0);
    EXPECT_EQ(Invalidations(Window(doc)), (std::vector<std::string>{LineRect(0), LineRect(20), LineRect(40), LineRect(60)}));
}

TEST_F(SelectionTest, StateFlag16SuppressesTheRepaint) {
    TDoc doc;
    Build(doc, 1);
    LayOutOnOnePage(doc, 5);
    doc.SetFlag(kFlagKeepSelection, true);
    Window(doc).Calls.clear();
    doc.SetSelection(0, 0, 0, 12, 0);
    EXPECT_TRUE(Invalidations(Window(doc)).empty());
}

// The order of the cases matters, since CurCharFormat is carried from one selection to the next.
// Offset 9 is the blank after the bold word: 5..11 takes it in and the slot becomes
// kUndefinedAttr, 5..9 stops before it and gives 1.
TEST_F(SelectionTest, FormatsFollowTheSelectionAsItGrowsAndShrinks) {
    // "abcd " plain, "efgh" bold (5..9), " ijkl" plain: each step merges only the part that
    // changed, or reads the range afresh, and must end at the format of the whole selection.
    TDoc doc;
    BuildDocumentFromScript("par\ntext \"abcd \"\ntext \"efgh\" bold\ntext \" ijkl\"\n", doc);
    struct Case { int32_t From, To; int32_t Bold; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {5, 7, 1, "from a caret: the whole range afresh"},
             {5, 11, kUndefinedAttr, "the end moved later: the added plain part is merged in"},
             {5, 9, 1, "the end moved back over the plain part: the bold range is read again"},
             {5, 8, 1, "the end moved earlier over bold text: the format stays"},
             {7, 12, kUndefinedAttr, "both ends moved: afresh"},
             {9, 12, 0, "the start moved past the bold part: the plain range is read again"}}) {
        SCOPED_TRACE(c.Why);
        doc.SetSelection(0, c.From, 0, c.To, 0);
        TCharFormat whole;
        doc.MergeRangeCharFormat(doc.Selection.First(), whole, TDoc::TMergeStart::Fresh);
        EXPECT_EQ(doc.CurCharFormat[kCharBold], c.Bold);
        EXPECT_TRUE(CharAttrsEqual(doc.CurCharFormat, whole));
    }
}

// The result, the parts of the second argument that the list does not cover, replaces the list's
// content. Between {0, 15} and {2, 0} lies just paragraph 1, so that gap is stored as {1, 0, 1,
// 15}.
TEST_F(SelectionTest, ComplementAndMergeOfFragmentLists) {
    TDoc doc;
    Build(doc, 3);
    TFragment whole = doc.MainTextRange();
    TCompoundFragment list;
    list.SetSingle(0, 0, 2, 15);
    doc.ComplementFragments(list, whole);
    // An empty result is still one fragment, so a caller has to test for emptiness, not for a
    // count of 0.
    EXPECT_EQ(list.Count(), 1);
    EXPECT_TRUE(IsFragmentEmpty(list.First())) << "nothing is left outside a range covering all";

    list.SetSingle(0, 4, 0, 15);
    list.Insert(1, TFragment{{2, 0, 0, 0}, {2, 3, 0, 0}});
    doc.ComplementFragments(list, whole);
    EXPECT_TRUE(Same(Fragments(list), {{0, 0, 0, 4}, {1, 0, 1, 15}, {2, 3, 2, 15}}));

    doc.MergeAdjacentFragments(list);
    EXPECT_TRUE(Same(Fragments(list), {{0, 0, 0, 4}, {1, 0, 1, 15}, {2, 3, 2, 15}})) << "nothing meets";
    // {0, 15} and {1, 0} are the same place in the text, so fragments that meet over a paragraph
    // edge are joined.
    list.SetSingle(0, 2, 0, 15);
    list.Insert(1, TFragment{{1, 0, 0, 0}, {1, 15, 0, 0}});
    list.Insert(2, TFragment{{2, 0, 0, 0}, {2, 4, 0, 0}});
    doc.MergeAdjacentFragments(list);
    EXPECT_TRUE(Same(Fragments(list), {{0, 2, 2, 4}}));
}

TEST_F(SelectionTest, InvertingSelectsTheGaps) {
    TDoc doc;
    Build(doc, 2);
    doc.SetSelection(0, 5, 0, 9, 0);
    doc.InvertSelection();
    EXPECT_TRUE(Same(Fragments(doc.Selection), {{0, 0, 0, 5}, {0, 9, 1, 15}}));
    EXPECT_FALSE(doc.IsSelectionContiguous());
}

// The footnote paragraph is number 2, after the two main ones. A selection that reaches into
// several stories gives 255 in the low byte instead of one story's number.
TEST_F(SelectionTest, StoryOfASelectionAcrossStories) {
    TDoc doc;
    Build(doc, 2);
    AddParagraph(doc, kStoryFootnotes);
    EXPECT_EQ(doc.SelectionStory(), kStoryMain);
    doc.SetSelection(0, 1, 0, 3, 0);
    doc.SetSelection(2, 0, TDoc::kSelAdd, 1, 2);
    ASSERT_EQ(doc.Selection.Count(), 2);
    EXPECT_EQ(doc.SelectionStory() & 0xFF, 255);
    EXPECT_TRUE(doc.SelectionTouchesNotes());
    doc.SetSelection(0, 1, 0, 3, 0);
    EXPECT_EQ(doc.SelectionStory(), kStoryMain);
    EXPECT_FALSE(doc.SelectionTouchesNotes());
}

// Blanks stand at offsets 4 and 9 and the end mark at 14. The range from 10 to {1, 4} covers that
// mark, so it has codes, yet both its ends are on word bounds.
TEST_F(SelectionTest, WordBoundsAndCodes) {
    TDoc doc;
    Build(doc, 2);
    struct Case { std::array<int32_t, 4> F; bool OnBounds, Codes; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {{0, 5, 0, 9}, true, false, "a whole word between blanks"},
             {{0, 6, 0, 8}, false, false, "the inner letters of a word"},
             {{0, 0, 0, 4}, true, false, "a word at the paragraph start"},
             {{0, 10, 1, 4}, true, true, "over the end mark"},
             {{0, 3, 0, 3}, false, false, "a caret"}}) {
        SCOPED_TRACE(c.Why);
        TFragment f;
        MakeFragment(c.F[0], c.F[1], c.F[2], c.F[3], f);
        EXPECT_EQ(doc.IsOnWordBounds(f), c.OnBounds);
        EXPECT_EQ(doc.FragmentHasCodes(f), c.Codes);
    }
}

// With a footnote paragraph at 2, moving on from {1, 14} is refused because the story ends there,
// not the document. When a call returns false the position passed in is unchanged.
TEST_F(SelectionTest, NeighbouringCharacterPositions) {
    TDoc doc;
    Build(doc, 2);
    AddParagraph(doc, kStoryFootnotes);
    struct Case { int32_t Par, Offset; bool Back; bool Ok; int32_t ToPar, ToOffset; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {1, 0, true, true, 0, 14, "back from a paragraph start to the previous end mark"},
             {0, 0, true, false, 0, 0, "nothing before the document start"},
             {0, 14, false, true, 1, 0, "from the end mark on to the next paragraph"},
             {1, 14, false, false, 1, 14, "not past the main text's last paragraph"}}) {
        SCOPED_TRACE(c.Why);
        int32_t par = c.Par, offset = c.Offset;
        EXPECT_EQ(c.Back ? doc.PrevCharPos(par, offset) : doc.NextCharPos(par, offset), c.Ok);
        EXPECT_EQ(par, c.ToPar);
        EXPECT_EQ(offset, c.ToOffset);
    }
}

// Paragraphs 0 and 1 are main text, 2 is the footnote, 3 the header story. BodyRange takes in
// footnotes but stops before headers and footers. With the caret in 2, SelectAll stays in that
// story and selects just its end mark.
TEST_F(SelectionTest, StoryRangesEndAfterTheLastEndMark) {
    TDoc doc;
    Build(doc, 2);
    AddParagraph(doc, kStoryFootnotes);
    AddParagraph(doc, kStoryHeadersFooters);
    EXPECT_EQ(doc.MainTextRange().End, (TTextPos{1, 15, 0, 0}));
    EXPECT_EQ(doc.WholeRange().End.Par, 3);
    EXPECT_EQ(doc.BodyRange().End.Par, 2);
    doc.Caret = {2, 0, 0, 0};
    EXPECT_EQ(doc.CurrentStoryRange().Start, (TTextPos{2, 0, 0, 0}));
    doc.SelectAll();
    EXPECT_TRUE(Same(Fragments(doc.Selection), {{2, 0, 2, 1}}));
}

// The caret's offset of 7 is dropped, and one empty fragment at {1, 0} stands for it.
TEST_F(SelectionTest, SelectionFragmentsOfACaretIsItsParagraphStart) {
    TDoc doc;
    Build(doc, 2);
    doc.Caret = {1, 7, 0, 0};
    auto list = doc.SelectionFragments();
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->First().Start, (TTextPos{1, 0, 0, 0}));
    EXPECT_TRUE(IsFragmentEmpty(list->First()));
}

} // namespace
