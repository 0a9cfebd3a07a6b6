/*
 * Runs the real pagination on small documents and checks on which page, in which column and at
 * what height each line ends up. Each test builds a document from a short text, sets the
 * paragraphs to a known number of lines, changes paragraph, section or note formats, and then
 * paginates and reads the result from the lines and pages. As a page holds ten lines, the expected
 * results follow from adding up line counts. The tests go from plain page breaks over widow
 * control, kept paragraphs and spacing to sections, columns, footnotes and endnotes. The last one
 * edits a finished document and checks when pagination is run again.
 */
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Page.h"
#include "document/Pagination.h"
#include "document/Paragraph.h"
#include "document/PostActions.h"
#include "document/Sections.h"
#include "foundation/settings/Options.h"
#include "foundation/settings/OptionsHolder.h"

#include "tests/document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// Pagination with the real line layout and the fixed-width test font: at 12
// points every character is 120 twips wide and every line 16 pixels tall
// (12 ascent, 4 descent), so the default text width of 8640 twips holds 72
// characters on a line and the pages here, with 2400 twips (160 pixels) of
// text height, hold ten lines.
namespace {

constexpr int32_t kLineHeight = 16;
constexpr int32_t kLinesPerPage = 10;
constexpr int32_t kTopMarginPx = 96; // 1440 twips
// The text area ends at 96 + 160 = 256 pixels, which is where a footnote at the bottom of the page
// has to end.
constexpr int32_t kTextBottomPx = kTopMarginPx + kLinesPerPage * kLineHeight;

// Text of exactly n lines of the test font at the default width: twelve
// five-letter words fill a line, and the last line holds six.
std::string Lines(int32_t n) { return Words(12 * (n - 1) + 6); }

class PaginationRealTest : public PaginatedDocTest {
protected:
    void SetUp() override {
        PaginatedDocTest::SetUp();
        // Chosen after the base setup and before any text is measured; all line counts and heights
        // here rest on this font.
        UseTestFont();
    }

    // Replaces the fixture's document, so the loops start each case afresh and a reference from an
    // earlier call must not be used any more. A line is 240 twips high, which makes the text
    // height 2400 twips.
    TDoc& Make(const std::string& text) {
        m_doc = MakePaginatedDocument(text, kLinesPerPage * 240);
        return *m_doc;
    }

    // Throws when the paragraph has no lines, so a paragraph that was never laid out fails the
    // test instead of passing as page 0.
    int32_t FirstPage(int32_t par) const { return Pages(par).at(0); }
    // Gives one entry for each line, with -1 where the section has a single column.
    std::vector<int32_t> Columns(int32_t par) const {
        std::vector<int32_t> columns;
        for (const auto& line : m_doc->Par(par).Lines)
            columns.push_back(line->Column);
        return columns;
    }
};

TEST_F(PaginationRealTest, TheTestFontGivesLinesByArithmetic) {
    TDoc& doc = Make("a\rb");
    // The texts given to Make just create the paragraphs; SetText then replaces their content
    // before the layout runs.
    SetText(0, Lines(15));
    SetText(1, Lines(3));
    Paginate();
    ASSERT_EQ(doc.Par(0).LineCount(), 15);
    ASSERT_EQ(doc.Par(1).LineCount(), 3);
    EXPECT_EQ(doc.Par(0).Lines[0]->Height, kLineHeight);
    EXPECT_EQ(Pages(0), Concat(Repeat(0, 10), Repeat(1, 5)));
    // Heights are counted from the top of each page, so the eleventh line is back at the top
    // margin, and paragraph 1 follows the five lines there at 96 + 80 = 176.
    EXPECT_EQ(doc.Par(0).Lines[10]->Y, kTopMarginPx);
    EXPECT_EQ(doc.Par(1).Lines[0]->Y, kTopMarginPx + 5 * kLineHeight);
    EXPECT_EQ(doc.PageCount(), 2);
    EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
}

TEST_F(PaginationRealTest, WidowAndOrphanControl) {
    struct Case {
        int32_t Filler; // lines before the paragraph on page 0
        int32_t Lines;  // of the paragraph under test
        bool Widow;
        std::vector<int32_t> Expected;
        const char* Why;
    };
    // Neither the first nor the last line of a paragraph may stand alone on a page. With 1 + 10
    // lines nine would fit and leave one over, so a second line goes with it and eight stay. With
    // 8 + 3 lines the same step would leave a single line behind, so all three move.
    for (const Case& c : std::vector<Case>{
             {8, 3, true, Repeat(1, 3), "three lines, the last does not fit: the paragraph moves whole"},
             {1, 10, true, Concat(Repeat(0, 8), Repeat(1, 2)), "ten lines, the last does not fit: two go on"},
             {9, 3, true, Repeat(1, 3), "only the first line fits: the paragraph starts the next page"},
             {8, 3, false, {0, 0, 1}, "without widow control it splits where the page ends"},
             {6, 4, true, Repeat(0, 4), "all lines fit"}}) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = Make("filler\rtest");
        SetText(0, Lines(c.Filler));
        SetText(1, Lines(c.Lines));
        // Set in both directions for each case, so the result does not depend on the default of
        // the format.
        doc.Par(1).Format[kParWidowControl] = c.Widow ? 1 : 0;
        Paginate();
        EXPECT_EQ(Pages(0), Repeat(0, c.Filler)) << "the filler stays";
        EXPECT_EQ(Pages(1), c.Expected);
        // Holds for the cases where the paragraph moves whole; a split one keeps its first line on
        // page 0.
        if (c.Expected.front() == 1) {
            EXPECT_EQ(doc.Par(1).Lines.front()->Y, kTopMarginPx) << "the moved text begins the next page";
        }
        EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
    }
}

TEST_F(PaginationRealTest, KeepWithNextAndKeepTogether) {
    struct Case {
        int32_t Filler;
        int32_t KeptLines;   // paragraph 1, with keep-with-next when asked
        bool KeepWithNext;
        int32_t NextLines;   // paragraph 2
        bool KeepTogether;
        int32_t KeptPage, NextPage;
        const char* Why;
    };
    // The page is full at ten lines. In the first case 5 + 2 + 4 = 11, so the intact paragraph
    // moves and takes the kept one along. In the fourth, 6 + 5 is also too much, but the kept
    // paragraph already begins its page and moving it would gain no room, so just its successor
    // goes on.
    for (const Case& c : std::vector<Case>{
             {5, 2, true, 4, true, 1, 1, "the kept paragraph goes with its successor"},
             {5, 2, false, 4, true, 0, 1, "without the keep it stays"},
             {5, 2, true, 2, true, 0, 0, "everything fits: nothing moves"},
             {0, 6, true, 5, true, 0, 1, "a chain that begins its page stays"},
             {7, 1, false, 3, true, 0, 1, "keep together: the whole paragraph moves"},
             {7, 1, false, 3, false, 0, 0, "free: the paragraph splits"}}) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = Make(c.Filler ? "filler\rkept\rnext" : "kept\rnext");
        // Without a filler the text has two paragraphs and the kept one is the first, so the
        // indexes shift by one.
        const int32_t kept = c.Filler ? 1 : 0;
        if (c.Filler)
            SetText(0, Lines(c.Filler));
        SetText(kept, Lines(c.KeptLines));
        SetText(kept + 1, Lines(c.NextLines));
        doc.Par(kept).Format[kParKeepWithNext] = c.KeepWithNext ? 1 : 0;
        doc.Par(kept + 1).Format[kParKeepIntact] = c.KeepTogether ? 1 : 0;
        Paginate();
        EXPECT_EQ(FirstPage(kept), c.KeptPage);
        EXPECT_EQ(FirstPage(kept + 1), c.NextPage);
        if (c.Filler) {
            EXPECT_EQ(Pages(0), Repeat(0, c.Filler));
        }
        EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
    }
}

TEST_F(PaginationRealTest, TallKeepTogetherParagraphIsSplitOnItsOwnPage) {
    TDoc& doc = Make("test");
    // Fourteen lines fit on no page of ten, so the wish to keep them together has to give way.
    // Moving the paragraph on again and again would never end.
    SetText(0, Lines(14));
    doc.Par(0).Format[kParKeepIntact] = 1;
    Paginate();
    EXPECT_EQ(Pages(0), Concat(Repeat(0, 10), Repeat(1, 4)));
}

TEST_F(PaginationRealTest, SpaceBeforeDisappearsAtThePageTopOnly) {
    struct Case {
        int32_t Filler;
        bool PageBreakBefore;
        int32_t TextTop; // where the paragraph's text begins
        int32_t Page;
        const char* Why;
    };
    // A filler of ten lines ends page 0 exactly, so the paragraph starts page 1 with or without
    // the page break. That leaves the break as the sole difference between the first two cases.
    for (const Case& c : std::vector<Case>{
             {10, false, kTopMarginPx, 1, "at the top of a later page the space goes"},
             {10, true, kTopMarginPx + 20, 1, "page break before keeps the space"},
             {3, false, kTopMarginPx + 3 * kLineHeight + 20, 0, "between paragraphs the space stands"}}) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = Make("filler\rtest");
        SetText(0, Lines(c.Filler));
        SetText(1, Lines(1));
        doc.Par(1).Format[kParSpaceBefore] = 300; // 20 pixels
        doc.Par(1).Format[kParPageBreakBefore] = c.PageBreakBefore ? 1 : 0;
        Paginate();
        const TLine& line = *doc.Par(1).Lines.front();
        ASSERT_EQ(FirstPage(1), c.Page);
        // Y is the top of the whole line with its space before, and TextTop leads from there to
        // the text. Their sum shows whether the space was really dropped.
        EXPECT_EQ(line.Y + line.TextTop(), c.TextTop);
        // The body runs from the top margin to the bottom of the last text line. In the third case
        // that is 48 + 20 + 16 = 84 pixels.
        EXPECT_EQ(doc.Pages.back()->BodyHeight, c.TextTop + kLineHeight - kTopMarginPx) << "and so is the body's height";
    }
}

TEST_F(PaginationRealTest, SpacingBetweenParagraphsCollapsesToTheLarger) {
    TDoc& doc = Make("a\rb");
    SetText(0, Lines(1));
    SetText(1, Lines(1));
    doc.Par(0).Format[kParSpaceAfter] = 300;  // 20 pixels
    doc.Par(1).Format[kParSpaceBefore] = 150; // 10 pixels
    Paginate();
    const TLine& a = *doc.Par(0).Lines.front();
    const TLine& b = *doc.Par(1).Lines.front();
    // The overlap is the smaller of the two spaces. Taking it off the sum leaves the larger one:
    // 20 + 10 - 10 = 20.
    EXPECT_EQ(b.SpacingOverlap, 10);
    EXPECT_EQ(b.Y + b.TextTop() - (a.Y + a.TextBottom()), 20) << "the larger space, not the sum";
}

TEST_F(PaginationRealTest, SectionsThatMustStartOnEvenOrOddPagesGetABlankPage) {
    struct Case {
        char Kind;
        int32_t FirstLines;
        int32_t NextSectionPage;
        const char* Why;
    };
    // The cases speak of page numbers, which start at 1, while the code's page indexes start at 0.
    // A section on an even page therefore has an odd index: after text that ends on page 2 the
    // next even page is 4, index 3.
    for (const Case& c : std::vector<Case>{
             {kBreakEvenPage, 15, 3, "ends on page 2: page 3 stays blank"},
             {kBreakEvenPage, 5, 1, "ends on page 1: page 2 is even"},
             {kBreakOddPage, 5, 2, "ends on page 1: page 2 stays blank"},
             {kBreakOddPage, 15, 2, "ends on page 2: page 3 is odd"}}) {
        SCOPED_TRACE(c.Why);
        // The length must be given because the text contains a zero byte, at which a plain C
        // string would end. The break kind is the last byte before the next section's text.
        TDoc& doc = Make(std::string("a\f\0", 3) + c.Kind + "b");
        SetText(0, Lines(c.FirstLines));
        SetText(1, Lines(2));
        Paginate();
        EXPECT_EQ(FirstPage(1), c.NextSectionPage);
        ASSERT_EQ(doc.PageCount(), c.NextSectionPage + 1);
        // True just when a whole page lies between the two sections. In the first case the text
        // ends at index 1 and the next section begins at 3, so index 2 must have no lines.
        if (c.NextSectionPage >= 2 && c.NextSectionPage - 1 > Pages(0).back()) {
            EXPECT_TRUE(doc.Pages[size_t(c.NextSectionPage - 1)]->Lines.empty()) << "the blank page";
        }
        EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
    }
}

// Six one-line paragraphs in a section of several columns that a continuous
// break ends, then one paragraph of one column.
class ColumnBalanceTest : public PaginationRealTest {
protected:
    TDoc& MakeColumns(int32_t columns) {
        // The 15 counts all bytes including the two zero bytes of the break; a shorter count would
        // cut off the last paragraph.
        TDoc& doc = Make(std::string("a\rb\rc\rd\re\rf\f\0\0g", 15));
        TSection* first = doc.SectionRanges().front();
        first->Format.ColumnCount = columns;
        // No spacing between the columns, so that the positions depend on the column count alone.
        // Each paragraph is short enough to stay on one line in two or three columns.
        first->Format.Spacing = 0;
        first->Format.BreakKind = kBreakContinuous;
        for (int32_t i = 0; i < 7; ++i)
            SetText(i, "abc");
        return doc;
    }
};

TEST_F(ColumnBalanceTest, TwoColumnsEndedByAContinuousBreakAreBalanced) {
    TDoc& doc = MakeColumns(2);
    Paginate();
    ASSERT_EQ(doc.PageCount(), 1);
    // A column has room for ten lines, so plain filling would put all six into the first.
    // Balancing spreads them three and three, and paragraphs 3 to 5 start again at the top margin.
    for (int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Columns(i), std::vector<int32_t>{i < 3 ? 0 : 1});
        EXPECT_EQ(doc.Par(i).Lines[0]->Y, kTopMarginPx + (i % 3) * kLineHeight);
    }
    EXPECT_EQ(doc.Par(6).Lines[0]->Y, kTopMarginPx + 3 * kLineHeight) << "below the balanced columns";
    // The body counts the height of the balanced columns once, three lines, and adds the one line
    // below them.
    EXPECT_EQ(doc.Pages[0]->BodyHeight, 4 * kLineHeight);
}

TEST_F(ColumnBalanceTest, AColumnBreakInsideKeepsTheColumnsAsFilled) {
    // Three columns, a column break after the fourth paragraph: balancing
    // would give two lines a column, the break keeps four in the first.
    TDoc& doc = MakeColumns(3);
    // The bar in the text becomes a column break.
    SetText(3, "abc|");
    Paginate();
    ASSERT_EQ(doc.PageCount(), 1);
    for (int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(doc.Par(i).Lines[0]->Column, i < 4 ? 0 : 1);
    }
    // The next section starts below the longest column, here the four lines before the break: 96 +
    // 64 = 160.
    EXPECT_EQ(doc.Par(6).Lines[0]->Y, kTopMarginPx + 4 * kLineHeight);
}

TEST_F(PaginationRealTest, LinesKeepTheHighestColumnTheLayoutMakes) {
    // Every line ends with a column break, so line i goes to column i modulo
    // the section's columns; more columns than the layout makes count as
    // that many.
    struct Case {
        int32_t Asked, Made;
    };
    // The cases stand on both sides of the limit: kMaxColumns is still laid out as asked, and one
    // more gives the same result as the limit itself.
    for (const Case& c : std::vector<Case>{{1, 1}, {2, 2}, {kMaxColumns, kMaxColumns}, {kMaxColumns + 1, kMaxColumns}}) {
        SCOPED_TRACE(c.Asked);
        TDoc& doc = Make("a");
        TSection* section = doc.SectionRanges().front();
        section->Format.ColumnCount = c.Asked;
        section->Format.Spacing = 0;
        std::string text;
        // One line more than there can be columns, so that even with the highest count the last
        // line has to go back to column 0.
        for (int32_t i = 0; i <= kMaxColumns; ++i)
            text += "x|";
        SetText(0, text);
        Paginate();
        const TPar& par = doc.Par(0);
        ASSERT_GE(par.LineCount(), kMaxColumns + 1);
        for (int32_t i = 0; i <= kMaxColumns; ++i) {
            const TLine& line = *par.Lines[static_cast<size_t>(i)];
            // A section of one column marks its lines with -1, not with 0.
            ASSERT_EQ(line.Column, c.Made > 1 ? i % c.Made : -1) << "line " << i;
        }
    }
}

TEST_F(PaginationRealTest, BottomAlignedFootnotesEndTheirContinuousSectionsPage) {
    struct Case {
        int32_t Position;
        int32_t NextSectionPage;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {kNotesBottomOfPage, 1, "the next section does not share the footnotes' page"},
             {kNotesBeneathText, 0, "beneath the text: the next section follows on the page"}}) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = Make(std::string("a\f\0\0b", 5));
        // The note has to exist before the text is set, because SetText ties each # to the next
        // handle in its list.
        const TObjectHandle ref = AddNote("note");
        SetText(0, "text#", {ref});
        SetText(1, Lines(1));
        // Both sections get the same position, so the result does not depend on which of them is
        // asked.
        for (TSection* s : doc.SectionRanges())
            s->Footnotes.Position = c.Position;
        Paginate();
        EXPECT_EQ(FirstPage(1), c.NextSectionPage);
        EXPECT_EQ(Pages(NotePar(ref)), std::vector<int32_t>{0});
        const TLine& note = *doc.Par(NotePar(ref)).Lines[0];
        if (c.Position == kNotesBottomOfPage) {
            // The note does not follow the text directly; its last pixel row ends at 256, the
            // bottom of the text area.
            EXPECT_EQ(note.Y + note.Height, kTextBottomPx) << "at the bottom of the text area";
        }
        EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
    }
}

TEST_F(PaginationRealTest, AFootnoteTooLongForThePageContinuesOnTheNext) {
    TDoc& doc = Make("a\rb\rc");
    const TObjectHandle ref = AddNote(Lines(8));
    // With the reference line this makes six lines, 96 of the 160 pixels. The two note lines that
    // stay take 34 + 16 = 50 of the remaining 64; a third would need 66.
    SetText(0, Lines(5));
    SetText(1, "text#", {ref});
    SetText(2, Lines(1));
    Paginate();
    // Below six lines of text 64 pixels are left: the first note line with
    // the 18 pixels of separator room (34), and one more.
    EXPECT_EQ(Pages(NotePar(ref)), Concat(Repeat(0, 2), Repeat(1, 6)));
    EXPECT_EQ(Pages(1), std::vector<int32_t>{0});
    // The page of the reference has no room left once the note has filled it, so the following
    // text shares page 1 with the rest of the note.
    EXPECT_EQ(Pages(2), std::vector<int32_t>{1}) << "the text after the reference goes on";
    const TPage& second = *doc.Pages[1];
    // A failed size check has to end the test here, since the next check reads the first entry.
    ASSERT_EQ(second.FootnoteLines.size(), 6u);
    EXPECT_EQ(second.FootnoteLines.front()->TopExtra(), 18) << "a continued note gets the separator room too";
    EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
}

TEST_F(PaginationRealTest, ALineWhoseFootnoteCannotStartOnThePageMovesOn) {
    Make("a\rb");
    const TObjectHandle ref = AddNote("note");
    // The reference line would be the tenth and fill the page, with nothing left for the 34 pixels
    // of its first note line. The line moves with its note, because a note may not begin on a
    // later page than its reference.
    SetText(0, Lines(9));
    SetText(1, "text#", {ref});
    Paginate();
    EXPECT_EQ(Pages(1), std::vector<int32_t>{1});
    EXPECT_EQ(Pages(NotePar(ref)), std::vector<int32_t>{1});
}

TEST_F(PaginationRealTest, FootnoteNumbersRestartOnEachPageInPrintLayoutOnly) {
    for (uint8_t view : {kViewPrintLayout, kViewDraft}) {
        SCOPED_TRACE(view == kViewDraft ? "draft" : "print layout");
        TDoc& doc = Make("a\rb\rc");
        // The view must be chosen before paginating, as it decides whether the numbers can restart
        // by page.
        doc.ViewMode = view;
        for (TSection* s : doc.SectionRanges())
            s->Footnotes.Restart = 2;
        const TObjectHandle a = AddNote("one", false, 0);
        const TObjectHandle b = AddNote("two", false, 1);
        const TObjectHandle c = AddNote("three", false, 2);
        SetText(0, "x#", {a});
        SetText(1, "y#", {b});
        SetText(2, "z#", {c});
        // In print layout this puts the third reference on page 1, where counting begins again at
        // 1, while the first two stay together on page 0.
        doc.Par(2).Format[kParPageBreakBefore] = 1;
        if (view == kViewDraft)
            SetText(1, Lines(12) + "y#", {b}); // a draft page ends before the third reference
        Paginate();
        // Without a second page the numbers could not restart in either view, and the draft case
        // would prove nothing.
        EXPECT_GE(doc.PageCount(), 2);
        EXPECT_EQ(doc.Fields.Get(a)->Number, 1);
        EXPECT_EQ(doc.Fields.Get(b)->Number, 2);
        EXPECT_EQ(doc.Fields.Get(c)->Number, view == kViewDraft ? 3 : 1);
        // The displayed text is stored apart from the number, so it has to follow the restart too.
        EXPECT_EQ(doc.Fields.Get(c)->NumberText, view == kViewDraft ? "3" : "1");
        EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
    }
}

TEST_F(PaginationRealTest, EndnotesFollowTheirSectionUnlessItSuppressesThem) {
    for (bool suppress : {false, true}) {
        SCOPED_TRACE(suppress ? "suppressed: after the next section" : "after their section");
        TDoc& doc = Make(std::string("a\f\0\1b", 5));
        for (TSection* s : doc.SectionRanges())
            s->Endnotes.Position = kNotesEndOfSection;
        // Set on the section that holds the note: its endnotes are then handed on and come out
        // after the next section.
        doc.SectionRanges().front()->PageParams.SuppressEndnotes = suppress ? 1 : 0;
        const TObjectHandle ref = AddNote(Lines(2), true);
        SetText(0, Lines(1) + "#", {ref});
        SetText(1, Lines(3));
        Paginate();
        ASSERT_EQ(doc.PageCount(), 2);
        const int32_t notePage = suppress ? 1 : 0;
        EXPECT_EQ(Pages(NotePar(ref)), Repeat(notePage, 2));
        // The second section starts a new page, so the page of the note shows which section it
        // followed.
        const TPage& page = *doc.Pages[size_t(notePage)];
        ASSERT_EQ(page.EndnoteLines.size(), 2u);
        const int32_t textLines = suppress ? 3 : 1;
        // On page 0 one line of text stands above the note, which gives 96 + 16 = 112; on page 1
        // there are three, which gives 96 + 48 = 144.
        EXPECT_EQ(page.EndnoteLines.front()->Y, kTopMarginPx + textLines * kLineHeight) << "directly below the section's text";
        EXPECT_EQ(page.EndnoteLines.front()->TopExtra(), 18);
        EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
    }
}

TEST_F(PaginationRealTest, AnEditThatKeepsTheLineCountDoesNotRepaginate) {
    TDoc& doc = Make("a\rb\rc");
    SetText(0, Lines(8));
    SetText(1, Lines(6));
    SetText(2, Lines(8));
    Paginate();
    // The 8 + 6 + 8 = 22 lines need three pages, and paragraph 1 is split with two lines on page 0
    // and four on page 1.
    ASSERT_EQ(doc.PageCount(), 3);
    const int64_t runs = PaginationHooks().PaginateRuns;
    EXPECT_EQ(runs, 1);
    // Kept to compare identity: an update in place must leave this very page object standing, not
    // build an equal one.
    const TPage* second = doc.Pages[1].get();
    const std::vector<int32_t> before = Pages(1);

    // One more word on the last line of paragraph 1 (six words of twelve).
    SetText(1, Lines(6) + "xyz");
    doc.ReflowParagraph(1, 5);
    doc.RefreshAfterChange();
    EXPECT_EQ(PaginationHooks().PaginateRuns, runs) << "re-laid out in place";
    EXPECT_EQ(doc.Pages[1].get(), second);
    EXPECT_EQ(Pages(1), before);
    for (const auto& line : doc.Par(1).Lines) {
        ASSERT_NE(line->Page, nullptr);
        // The page lists plain pointers, so each line laid out again has to be entered in the slot
        // of the one it replaces. Otherwise the page would still point to a freed line.
        EXPECT_EQ(line->Page->Lines[size_t(line->PageSlot)], line.get()) << "the new line has the old one's slot";
    }

    // A seventh line moves what follows.
    SetText(1, Lines(7));
    doc.ReflowParagraph(1, 5);
    doc.RefreshAfterChange();
    EXPECT_GT(PaginationHooks().PaginateRuns, runs) << "a new line repaginates";
    EXPECT_EQ(Pages(1), Concat(Repeat(0, 2), Repeat(1, 5)));
    // The refresh lays out the pages in view; the rest follow later, from
    // where the pages end.
    doc.Paginate(doc.PageCount(), 0x7FFFFFFF, doc.PageCount());
    // Paragraph 2 now has five lines on page 1 and three on page 2, so the document still ends on
    // its third page.
    EXPECT_EQ(Pages(2).back(), 2);
    EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
}

} // namespace
