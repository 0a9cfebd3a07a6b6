/*
 * Checks where pagination puts lines: on which page, in which column and at what height. A typical
 * test builds a document with Make, gives the paragraphs their line counts with SetLines, sets
 * paragraph or section formats and then calls Paginate, after which Pages gives the page index of
 * each line of a paragraph. As a page holds ten lines, the expected pages are plain sums of line
 * counts. Formats and limits have to be in place before Paginate runs, because the checks read
 * what that pass left in the lines, pages and flags.
 */
#include "document/Document.h"
#include "document/Page.h"
#include "document/Pagination.h"
#include "document/Sections.h"
#include "tests/document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// Pagination of lines whose heights follow by arithmetic: the test font at
// 15 points gives lines of 20 pixels (15 ascent, 5 descent), a paragraph of n
// lines is n characters separated by line breaks, and every page has room
// for ten lines (3000 twips of text height at 96 pixels per inch).
namespace {

constexpr int32_t kLineHeight = 20;
constexpr int32_t kTopMarginPx = 96; // 1440 twips

class PaginationTest : public PaginatedDocTest {
protected:
    void SetUp() override {
        PaginatedDocTest::SetUp();
        UseTestFont();
        // The size is in half points: 30 / 2 = 15 points, the size for which kLineHeight is 20.
        // Another value changes how many lines fit on a page, and with it the expected pages.
        m_halfPoints = 30;
    }

    // Every paragraph of one line until SetLines says otherwise.
    TDoc& Make(const std::string& text) {
        // The text only supplies the paragraph and section marks, since the characters of each
        // paragraph are replaced by a single line just below. Every call replaces m_doc, so a loop
        // over cases must use the reference returned in that turn, not one from an earlier turn.
        m_doc = MakePaginatedDocument(text, 3000);
        for (int32_t p = 0; p < m_doc->ParCount(); ++p)
            SetText(p, LinesOf(1));
        return *m_doc;
    }

    // Paragraph -> its number of lines.
    void SetLines(const std::map<int32_t, int32_t>& lines) {
        // Paragraphs that are not in the map keep the lines they had: after Make, {{0, 15}} leaves
        // paragraph 1 at one line.
        for (const auto& [par, n] : lines)
            SetText(par, LinesOf(n));
    }

    // Page index, from 0, of the paragraph's first line. The paragraph needs at least one line, as
    // front() of an empty vector is undefined.
    int32_t FirstPage(int32_t par) const { return Pages(par).front(); }
};

TEST_F(PaginationTest, LinesFillPagesAndTheDocumentIsComplete) {
    TDoc& doc = Make("a\rb");
    SetLines({{0, 15}, {1, 8}});
    Paginate();
    ASSERT_EQ(doc.PageCount(), 3);
    // Page 0 takes ten of a's 15 lines. The other five share page 1 with the first five of b, and
    // b's last three go to page 2.
    EXPECT_EQ(Pages(0), Concat(Repeat(0, 10), Repeat(1, 5)));
    EXPECT_EQ(Pages(1), Concat(Repeat(1, 5), Repeat(2, 3)));
    EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
    EXPECT_EQ(doc.LastCompletePageCount, 3);
    EXPECT_EQ(doc.Par(0).Lines[10]->Y, kTopMarginPx) << "lines stack from the top margin";
    EXPECT_EQ(doc.Par(0).Lines[11]->Y, kTopMarginPx + kLineHeight);
    const TPage& page = *doc.Pages[1];
    ASSERT_EQ(page.Lines.size(), 10u);
    // Page 1 holds lines of both paragraphs, so PageSlot must count through the page and not start
    // again at the second paragraph.
    for (size_t i = 0; i < page.Lines.size(); ++i)
        EXPECT_EQ(page.Lines[i]->PageSlot, static_cast<int32_t>(i));
    EXPECT_EQ(page.BodyHeight, 10 * kLineHeight);
}

TEST_F(PaginationTest, IncrementalPaginationStopsAtTheRequestedPageAndResumes) {
    TDoc& doc = Make("a");
    SetLines({{0, 45}});
    // Stops when page index 1 is full: 20 of the 45 lines are placed and 25 are left for the later
    // call.
    doc.Paginate(0, 1, 0);
    EXPECT_EQ(doc.PageCount(), 2);
    EXPECT_FALSE(doc.Flag(kFlagPaginationComplete));
    // Lines measured for display now: a paragraph laid out again gets new,
    // unmeasured lines.
    for (const auto& line : doc.Par(0).Lines)
        line->ComputeDisplayWidths();
    // The remaining 25 lines fill pages 2 and 3 and put five on page 4.
    doc.RepaginateAll();
    EXPECT_EQ(doc.PageCount(), 5);
    EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
    EXPECT_EQ(Pages(0).back(), 4);
    for (const auto& line : doc.Par(0).Lines)
        EXPECT_NE(line->DisplayKey(), kNoDisplayKey) << "the continuing paragraph is not laid out again";
}

// Widow control lets neither the first nor the last line of a paragraph stand alone on a page.
// After eight filler lines two of three lines fit; sending one more along with the last would
// leave the first alone, so all three move. After one filler line nine of ten fit, and giving up
// one more makes the split 8 + 2.
TEST_F(PaginationTest, WidowAndOrphanControl) {
    struct Case {
        int32_t Filler;  // lines before the paragraph on page 0
        int32_t Lines;   // of the paragraph under test
        bool Widow;
        int32_t OnFirstPage;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {8, 3, true, 0, "three lines, the last does not fit: all move"},
             {1, 10, true, 8, "ten lines, the last does not fit: two go to the next page"},
             {9, 4, true, 0, "only the first line fits: the paragraph starts the next page"},
             {8, 3, false, 2, "without widow control the paragraph splits where it must"},
             {5, 4, true, 4, "all lines fit"}}) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = Make("filler\rtest");
        SetLines({{0, c.Filler}, {1, c.Lines}});
        doc.Par(1).Format[kParWidowControl] = c.Widow ? 1 : 0;
        Paginate();
        // Counts the lines of paragraph 1 on page 0; a count of 0 means that the whole paragraph
        // moved on.
        int32_t first = 0;
        for (int32_t page : Pages(1))
            first += page == 0 ? 1 : 0;
        EXPECT_EQ(first, c.OnFirstPage);
        EXPECT_EQ(Pages(0), Repeat(0, c.Filler)) << "the filler stays";
        for (int32_t page : Pages(1))
            EXPECT_GE(page, 0) << "every line is placed";
    }
}

// With filler the lines add up to 6 + 2 + 5 = 13, so the last paragraph goes to page 1 and pulls
// the kept one along. Without filler 6 + 5 = 11 overflows too, but moving a paragraph that already
// begins its page would gain no room.
TEST_F(PaginationTest, KeepWithNextMovesTheParagraphWithItsSuccessor) {
    struct Case {
        int32_t Filler;
        bool KeepWithNext;
        int32_t KeptPage; // of paragraph 1
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {6, true, 1, "the kept paragraph goes with the one that does not fit"},
             {6, false, 0, "without the keep it stays"},
             {0, true, 0, "a chain that begins its page stays"}}) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = Make(c.Filler ? "filler\rkept\rnext" : "kept\rnext");
        // Without filler the kept paragraph is the first one, so both indices shift down by one.
        const int32_t kept = c.Filler ? 1 : 0;
        if (c.Filler)
            SetLines({{0, c.Filler}});
        SetLines({{kept, c.Filler ? 2 : 6}, {kept + 1, 5}});
        doc.Par(kept).Format[kParKeepWithNext] = 1;
        doc.Par(kept).Format[kParKeepWithNext] = c.KeepWithNext ? 1 : 0;
        // The successor has to move whole. If it could split, its first lines would go into the
        // room left on page 0 and the keep would have nothing to act on.
        doc.Par(kept + 1).Format[kParKeepIntact] = 1;
        Paginate();
        EXPECT_EQ(FirstPage(kept), c.KeptPage);
        EXPECT_EQ(FirstPage(kept + 1), 1);
    }
}

TEST_F(PaginationTest, KeepTogetherMovesTheWholeParagraph) {
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "keep together" : "free");
        TDoc& doc = Make("filler\rtest");
        SetLines({{0, 8}, {1, 4}});
        doc.Par(1).Format[kParKeepIntact] = keep ? 1 : 0;
        Paginate();
        // The filler leaves two lines of room on page 0. A free paragraph splits 2 + 2, a split
        // that widow control would accept as well.
        const std::vector<int32_t> expected = keep ? Repeat(1, 4) : std::vector<int32_t>{0, 0, 1, 1};
        EXPECT_EQ(Pages(1), expected);
    }
}

TEST_F(PaginationTest, ATallParagraphAloneOnItsPageIsSplitDespiteKeepTogether) {
    TDoc& doc = Make("test");
    // 14 lines are more than the ten of a page, so moving the paragraph could not make it fit.
    SetLines({{0, 14}});
    doc.Par(0).Format[kParKeepIntact] = 1;
    Paginate();
    EXPECT_EQ(Pages(0), Concat(Repeat(0, 10), Repeat(1, 4)));
}

TEST_F(PaginationTest, SpaceBeforeIsDroppedAtThePageTop) {
    struct Case {
        bool PageBreakBefore;
        int32_t ExpectedY;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {false, kTopMarginPx - 20, "the space before goes above the top margin"},
             {true, kTopMarginPx, "page break before keeps its space"}}) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = Make("filler\rtest");
        // Ten filler lines fill page 0 exactly, so the paragraph opens page 1 in both rows: once
        // by overflow, once by its own break.
        SetLines({{0, 10}, {1, 1}});
        doc.Par(1).Format[kParSpaceBefore] = 300; // 20 pixels
        doc.Par(1).Format[kParPageBreakBefore] = c.PageBreakBefore ? 1 : 0;
        Paginate();
        const TLine& line = *doc.Par(1).Lines.front();
        ASSERT_EQ(FirstPage(1), 1);
        // The height of a first line includes the space before it, here 20 + 20 = 40. With Y at 76
        // the text begins at 76 + 40 - 20 = 96, the top margin; with Y at 96 it begins at 116.
        EXPECT_EQ(line.Y, c.ExpectedY);
        EXPECT_EQ(line.Y + line.Height - kLineHeight, c.PageBreakBefore ? kTopMarginPx + 20 : kTopMarginPx)
            << "where the text itself begins";
    }
}

TEST_F(PaginationTest, PageBreakBeforeStartsANewPage) {
    TDoc& doc = Make("a\rb");
    // Four lines would fit on one page, so only the break can send b to page 1.
    SetLines({{0, 2}, {1, 2}});
    doc.Par(1).Format[kParPageBreakBefore] = 1;
    Paginate();
    EXPECT_EQ(Pages(1), Repeat(1, 2));
}

TEST_F(PaginationTest, SpacingBetweenParagraphsCollapsesToTheLarger) {
    TDoc& doc = Make("a\rb");
    SetLines({{0, 1}, {1, 1}});
    doc.Par(0).Format[kParSpaceAfter] = 300;  // 20 pixels
    doc.Par(1).Format[kParSpaceBefore] = 150; // 10 pixels
    Paginate();
    const TLine& a = *doc.Par(0).Lines.front();
    const TLine& b = *doc.Par(1).Lines.front();
    // The text of a ends at 96 + 20 = 116 and its space after reaches to 136. The overlap pulls
    // b's line up by 10 to 126, and b's own 10 pixels of space bring its text back to 136.
    EXPECT_EQ(b.SpacingOverlap, 10);
    const int32_t textOfB = b.Y + 10; // b's own space before lies above its text
    EXPECT_EQ(textOfB - (a.Y + kLineHeight), 20) << "the larger space, not the sum";
}

// An automatic space comes out as 280 or as 0, depending on what lies next to the paragraph.
// Between b and c, which share list 7, both sides give 0; towards a and d, which are outside that
// list, both sides keep 280.
TEST_F(PaginationTest, AutomaticSpacing) {
    TDoc& doc = Make("a\rb\rc\rd");
    for (int32_t i = 0; i < 4; ++i) {
        doc.Par(i).Format[kParSpaceBefore] = kAutoParSpace;
        doc.Par(i).Format[kParSpaceAfter] = kAutoParSpace;
    }
    // b and c are items of one list.
    doc.Par(1).Format[kParList] = 7;
    doc.Par(2).Format[kParList] = 7;
    Paginate();
    struct Case {
        int32_t Par, Before, After;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {0, 0, 280, "the top of the page has no space before"},
             {1, 280, 0, "before the next item of its list: none"},
             {2, 0, 280, "after an item of its own list: none"},
             {3, 280, 0, "the story's last paragraph has no space after"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(doc.Par(c.Par).EffectiveSpaceBefore, c.Before);
        EXPECT_EQ(doc.Par(c.Par).EffectiveSpaceAfter, c.After);
    }
    EXPECT_TRUE(doc.ParagraphsShareList(1, 2));
    EXPECT_FALSE(doc.ParagraphsShareList(0, 1));
}

TEST_F(PaginationTest, SectionsThatMustStartOnEvenOrOddPagesGetABlankPage) {
    struct Case {
        char Kind;
        int32_t FirstLines;
        int32_t NextSectionPage;
        const char* Why;
    };
    // Even and odd go by page numbers that count from 1, while NextSectionPage is an index from 0.
    // In the first row 15 lines end on index 1, which is page 2, so the next even start is page 4,
    // index 3.
    for (const Case& c : std::vector<Case>{
             {kBreakEvenPage, 15, 3, "ends on page 2: page 3 stays blank, the section begins on page 4"},
             {kBreakEvenPage, 5, 1, "ends on page 1: page 2 is even"},
             {kBreakOddPage, 5, 2, "ends on page 1: page 2 stays blank"},
             {kBreakNextPage, 5, 1, "next page"}}) {
        SCOPED_TRACE(c.Why);
        // A section break is a form feed and two more bytes, the second of which is the kind of
        // break. The explicit length 3 keeps the zero byte, at which a plain C string would end.
        TDoc& doc = Make(std::string("a\f\0", 3) + c.Kind + "b");
        for (TSection* s : doc.SectionRanges())
            ASSERT_GT(s->PageParams.PageHeight, 0);
        SetLines({{0, c.FirstLines}, {1, 2}});
        Paginate();
        EXPECT_EQ(FirstPage(1), c.NextSectionPage);
        ASSERT_EQ(doc.PageCount(), c.NextSectionPage + 1);
        // This works because, in this table, an index of 2 or more occurs only in rows with a
        // blank page. A row whose first section reaches that far without a blank page would need
        // another condition.
        if (c.NextSectionPage >= 2) {
            EXPECT_TRUE(doc.Pages[static_cast<size_t>(c.NextSectionPage - 1)]->Lines.empty()) << "the blank page";
        }
    }
}

TEST_F(PaginationTest, ContinuousSectionSharesThePage) {
    // Here the kind byte is 0, the continuous break. The length 5 counts both zero bytes, and the
    // character after them must not be an octal digit, or it would become part of the escape.
    TDoc& doc = Make(std::string("a\f\0\0b", 5));
    SetLines({{0, 3}, {1, 2}});
    Paginate();
    EXPECT_EQ(Pages(1), Repeat(0, 2));
    EXPECT_EQ(doc.Par(1).Lines.front()->Y, kTopMarginPx + 3 * kLineHeight);
    // The body height covers both sections on the page, 3 + 2 lines.
    EXPECT_EQ(doc.Pages[0]->BodyHeight, 5 * kLineHeight);
}

TEST_F(PaginationTest, TwoColumnContinuousSectionIsBalanced) {
    TDoc& doc = Make(std::string("a\rb\rc\f\0\0d", 9));
    TSection* first = doc.SectionRanges().front();
    first->Format.ColumnCount = 2;
    first->Format.BreakKind = kBreakContinuous;
    SetLines({{0, 2}, {1, 2}, {2, 2}, {3, 1}});
    Paginate();
    ASSERT_EQ(doc.PageCount(), 1);
    // Six lines: three in each column.
    EXPECT_EQ(doc.Par(0).Lines.front()->Column, 0);
    // Balancing splits b: the left column gets both lines of a and the first of b, the right
    // column the second of b and both of c.
    EXPECT_EQ(doc.Par(1).Lines.front()->Column, 0);
    EXPECT_EQ(doc.Par(1).Lines.back()->Column, 1);
    EXPECT_EQ(doc.Par(1).Lines.back()->Y, kTopMarginPx) << "the second column starts at the section's top";
    EXPECT_EQ(doc.Par(2).Lines.back()->Column, 1);
    EXPECT_EQ(doc.Par(3).Lines.front()->Y, kTopMarginPx + 3 * kLineHeight)
        << "the next section starts below the balanced columns";
}

TEST_F(PaginationTest, UnbalancedWithoutAContinuousBreak) {
    TDoc& doc = Make("a\rb\rc");
    TSection& only = *doc.SectionRanges().front();
    only.Format.ColumnCount = 2;
    // The first column has room for ten lines, so all six stay there. In the balanced test the
    // same six lines are split 3 + 3.
    SetLines({{0, 2}, {1, 2}, {2, 2}});
    Paginate();
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(doc.Par(i).Lines.front()->Column, 0) << "the first column is filled first";
}

TEST_F(PaginationTest, ColumnsOverflowIntoTheNextColumn) {
    TDoc& doc = Make("a");
    doc.SectionRanges().front()->Format.ColumnCount = 2;
    // Two columns of ten lines take 20 on page 0, and the last five go to page 1. The line at
    // index 10 opens the second column and so starts again at the top margin.
    SetLines({{0, 25}});
    Paginate();
    const TPar& par = doc.Par(0);
    EXPECT_EQ(par.Lines[9]->Column, 0);
    EXPECT_EQ(par.Lines[10]->Column, 1);
    EXPECT_EQ(par.Lines[10]->Y, kTopMarginPx);
    EXPECT_EQ(Pages(0), Concat(Repeat(0, 20), Repeat(1, 5)));
}

TEST_F(PaginationTest, TheRetryBoundBreaksThePageWhereItStands) {
    struct Case {
        int32_t Limit;
        int32_t KeptPage;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{{200, 1, "the chain moves"}, {0, 0, "no retries left: the page breaks mid-chain"}}) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = Make("filler\rkept\rnext");
        // The lines add up to 13 as in the keep-with-next test, so the kept paragraph would have
        // to leave a page on which it is already placed, and that takes a retry. With a limit of 0
        // it stays on page 0, its successor still begins page 1, and the pass still ends as
        // complete.
        doc.PaginationRetryLimit = c.Limit;
        SetLines({{0, 6}, {1, 2}, {2, 5}});
        doc.Par(1).Format[kParKeepWithNext] = 1;
        doc.Par(2).Format[kParKeepIntact] = 1;
        Paginate();
        EXPECT_EQ(FirstPage(1), c.KeptPage);
        EXPECT_EQ(FirstPage(2), 1);
        EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
    }
}

TEST_F(PaginationTest, LongKeepChainsEndAndEveryParagraphIsPlaced) {
    // Every paragraph keeps with the next one: the chain cannot move as a
    // whole, so it ends where it begins a page.
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += i ? "\rx" : "x";
    TDoc& doc = Make(text);
    for (int32_t i = 0; i < doc.ParCount(); ++i) {
        doc.Par(i).Format[kParKeepWithNext] = 1;
        doc.Par(i).Format[kParKeepIntact] = 1;
        SetLines({{i, 3}});
    }
    // The 30 paragraphs of three lines make 90 lines, and at most three whole paragraphs fit on a
    // page. The checks name no page for a paragraph; they ask that the pass ends and that each
    // paragraph has a page.
    Paginate();
    EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
    for (int32_t i = 0; i < doc.ParCount(); ++i)
        EXPECT_GE(FirstPage(i), 0);
}

TEST_F(PaginationTest, ClearPagesFreesThemAndTheLinesForgetTheirPages) {
    TDoc& doc = Make("a");
    SetLines({{0, 12}});
    Paginate();
    ASSERT_EQ(doc.PageCount(), 2);
    doc.ClearPages();
    EXPECT_EQ(doc.PageCount(), 0);
    EXPECT_FALSE(doc.Flag(kFlagPaginationComplete));
    // Lines point to their page, so a pointer left behind after the pages are freed would dangle.
    for (const auto& line : doc.Par(0).Lines)
        EXPECT_EQ(line->Page, nullptr);
    EXPECT_EQ(doc.PageExtents.HeightTwips, 3000 + 2 * 1440);
}

TEST_F(PaginationTest, WindowTextWidthFollowsTheWindow) {
    TDoc doc; // with a recording window of 800 pixels
    TPageParams p;
    // 744 pixels at 15 twips each and two margins of 1800 give 11160 + 3600 = 14760 twips. With
    // margins of 20000 the sum would be 51160, so the cap of 22 * 1440 = 31680 applies.
    EXPECT_EQ(doc.WindowTextWidth(p), (800 - 56) * 15 + 2 * 1800);
    p.LeftMargin = p.RightMargin = 20000;
    EXPECT_EQ(doc.WindowTextWidth(p), 31680) << "at most 22 inches";
}

TEST_F(PaginationTest, ProgressShowsOnLongRuns) {
    TDoc& doc = Make("a");
    SetLines({{0, 200}});
    std::vector<std::string> texts;
    DocShellServices().SetStatusText = [&](const std::string& text) { texts.push_back(text); };
    Paginate();
    ASSERT_EQ(doc.PageCount(), 20);
    // Comparing the whole vector also checks that the run of 20 pages reports only once; a second
    // message would fail here.
    EXPECT_EQ(texts, std::vector<std::string>{"Creating pages: 14"});
}

TEST_F(PaginationTest, PagesChangedFlagAfterACompletePass) {
    TDoc& doc = Make("a");
    SetLines({{0, 12}});
    Paginate();
    EXPECT_TRUE(doc.Flag(kFlagFieldsStale));
    // The first pass set the flag. It is cleared by hand so that the last check sees only what the
    // second call does, which finds the document already complete.
    doc.SetFlag(kFlagFieldsStale, false);
    doc.Paginate(5, 0x7FFFFFFF, 2);
    EXPECT_FALSE(doc.Flag(kFlagFieldsStale)) << "nothing was rebuilt";
}

} // namespace
