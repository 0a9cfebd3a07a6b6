/*
 * Tests the on-screen side of a document: the caret's shape and place, scrolling, selecting by
 * key, and painting of pages and lines. Most tests build paragraphs from a script, lay them out by
 * hand on a fixed grid, then move the caret or paint and compare pixel positions or the calls the
 * test window recorded. The simple grid lets the expected numbers be worked out on paper. Two
 * tests skip the hand layout to watch when pagination runs. The window shows 800 x 600 pixels,
 * which the scrolling and painting numbers rely on.
 */
#include "document/DocScript.h"
#include "document/DocView.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/Paragraph.h"
#include "document/Selection.h"
#include "foundation/pictures/Bitmaps.h"
#include "foundation/settings/OptionsHolder.h"
#include "platform/Image.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/support/RecordingDC.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int32_t kPageHeight = 900;

// Turns a rectangle of the view plane, where pages and scroll positions live, into window
// coordinates. With the view at the window's top and a scroll of 700, page 1 at 930 lands at 230.
platform::TRect WindowRect(const TDoc& doc, const platform::TRect& r) {
    const platform::TRect view = doc.Window()->ViewRect();
    const int32_t dx = view.Left - doc.ScrollPos.X, dy = view.Top - doc.ScrollPos.Y;
    return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}
constexpr int32_t kPageGap = 20;

// Pages 600 x 900 pixels stacked with 20 pixels between them from (10, 10)
// of the view plane.
std::unique_ptr<TPage> MakePage(TDoc& doc, int32_t index) {
    // Index 1 gives a top of 10 + 920 = 930 and a bottom of 1830. The scroll extent in LayOut uses
    // the same step of page height plus gap, so the two must change together.
    auto page = std::make_unique<TPage>(&doc, index);
    const int32_t top = 10 + index * (kPageHeight + kPageGap);
    page->ViewRect = {10, top, 610, top + kPageHeight};
    return page;
}

// Lines of `perLine` characters (10 pixels each) and 20 pixels high, `perPage` to a page,
// the pages one to a row; the section's left margin is 50 pixels.
void LayOut(TDoc& doc, int32_t perLine, int32_t perPage) {
    // Must come first: it creates the pages that the page count and the row tables below are taken
    // from.
    LayOutByHand(doc, perLine, perPage, MakePage, true);
    doc.ScrollExtent = {620, 10 + doc.PageCount() * (kPageHeight + kPageGap)};
    doc.PagesPerRow = 1;
    // Emptied first so that a second layout of the same document does not append to the old rows.
    doc.PageRowTops.clear();
    for (const auto& page : doc.Pages)
        doc.PageRowTops.push_back(page->ViewRect.Top);
    doc.LastPageRow = doc.PageCount() - 1;
    // Margins are in twips, 15 to a pixel at 96 pixels an inch, so 750 is the 50 pixels promised
    // above.
    doc.SectionOfParagraph(0).PageParams.LeftMargin = 750;
}

// The caret takes its metrics from the test font (ascent three quarters of
// the em, rounded) at 96 pixels an inch and zoom 100 %, where the em is two
// thirds of the size in half-points, rounded: 32 half-points make an em of
// 21 pixels, 16 above the baseline and 5 below.
class DocViewTest : public HandLaidViewTest {
protected:
    void SetUp() override {
        HandLaidViewTest::SetUp();
        // A fatal failure here keeps the test body from running, since the caret numbers in this
        // file hold for the test font only.
        ASSERT_TRUE(LoadTestFont());
    }

    // Paragraphs of "abcd efgh ijkl" in the test font at 16 points.
    static void Build(TDoc& doc, int paragraphs) {
        // Each paragraph has 14 characters and its mark, so at five to a line it takes exactly
        // three lines. Six paragraphs make 18 lines: two pages at ten lines a page, five pages at
        // four.
        std::string script;
        for (int i = 0; i < paragraphs; ++i)
            script += "par\ntext \"abcd efgh ijkl\" font=\"Qul Test Mono\" size=16\n";
        BuildDocumentFromScript(script, doc);
    }
    // The caret keeps the typing format: the test font at `halfPoints`.
    static void KeepTestFont(TDoc& doc, int32_t halfPoints, bool italic = false) {
        doc.CurCharFormat[kCharFont] = TestFontEntry();
        doc.CurCharFormat[kCharSize] = halfPoints;
        doc.CurCharFormat[kCharItalic] = italic ? 1 : 0;
        // Without the flag the typing format set above would not be certain to survive until the
        // caret's metrics are taken from it.
        doc.SetFlag(kFlagKeepCharFormat, true);
    }
};

// The em decides everything. 25 half-points give 16.7, so 17 pixels, split into 13 above the
// baseline and 4 below. Slanted, a height of 17 needs five columns when rounded up, plus one,
// which makes 6, and the shift is 4 / 4 + 1 = 2. With 28 half-points the descent of 5 rounds up to
// two quarters, so the shift is 3.
TEST_F(DocViewTest, CaretShapeUprightAndSlanted) {
    struct Case { int32_t HalfPoints; bool Italic; platform::TPoint Size; int32_t Shift; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {19, false, {1, 13}, 1, "upright below 16 pixels (10 + 3): one pixel wide"},
             {30, false, {2, 20}, 1, "upright from 16 pixels (15 + 5): two wide"},
             {25, true, {6, 17}, 2, "slanted (13 + 4): a column per 4 pixels and one, shift a quarter of the descent plus 1"},
             {28, true, {6, 19}, 3, "slanted (14 + 5): quarters rounded up"},
             {1, false, {1, 3}, 1, "the smallest font: three pixels (2 + 1)"}}) {
        SCOPED_TRACE(c.Why);
        TDoc doc;
        KeepTestFont(doc, c.HalfPoints, c.Italic);
        doc.UpdateCaretShape();
        EXPECT_EQ(doc.CaretSize, c.Size);
        EXPECT_EQ(doc.CaretXShift, c.Shift);
    }
}

TEST_F(DocViewTest, TheSlantedCaretBitmapLeansOnePixelPerFourUp) {
    TDoc doc;
    // CaretBitmap is called without a document, so the services have to name this one as the
    // active document.
    DocShellServices().ActiveDocument = [&doc] { return &doc; };
    KeepTestFont(doc, 22, true); // 11 above the baseline and 4 below
    doc.UpdateCaretShape();
    TCaretBitmap* bitmap = CaretBitmap();
    // The loops below use fixed bounds, so a missing bitmap or a wrong size must end the test
    // before any pixel is read.
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->Width(), 5);
    ASSERT_EQ(bitmap->Height(), 15);
    std::string rows;
    for (int32_t y = 0; y < 15; ++y) {
        // The mask drops the top byte, so only the colour decides whether a pixel counts as set.
        for (int32_t x = 0; x < 5; ++x)
            rows += (bitmap->DC().GetPixel(x, y) & 0xFFFFFF) ? '#' : '.';
        rows += '/';
    }
    // The lean is counted from the bottom: four rows to a column, which leaves three rows for the
    // topmost step of the 15. The fifth column stays empty.
    EXPECT_EQ(rows, "...#./...#./...#./..#../..#../..#../..#../"
                    ".#.../.#.../.#.../.#.../#..../#..../#..../#..../");
}

TEST_F(DocViewTest, CaretPointFromAPosition) {
    TDoc doc;
    Build(doc, 2);
    LayOut(doc, 5, 40);
    doc.SetCaretAt(1, 7, 0, TDoc::kNoLineHint);
    EXPECT_EQ(doc.Caret.Line, 1);
    EXPECT_EQ(doc.Caret.Page, 0);
    // Page left 10 + margin 50 + 2 characters of 10 - shift 1; page top 10 +
    // line 4 at 80 + ascent 16 - caret ascent 16.
    EXPECT_EQ(doc.CaretPoint, (platform::TPoint{79, 90}));
    EXPECT_TRUE(doc.IsCaretVisible());
}

// The caret of the test font at 32 half-points is 16 above the baseline and 5 below, and the
// line's baseline is at 10 + 16 = 26. Superscript: 16 / 0.65 rounds to 25, and 26 - 25 = 1.
// Subscript: 5 / 0.65 rounds to 8, so the bottom is 34, less the height of 21 gives 13. Raised by
// three points, which are 4 pixels: 10 - 4 = 6.
TEST_F(DocViewTest, SuperscriptAndRaisedCaretsStandHigher) {
    struct Case { int32_t Script, Raise; int32_t Y; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {0, 0, 10, "normal"},
             {1, 0, 1, "superscript: the ascent divided by 0.65"},
             {2, 0, 13, "subscript: the descent divided by 0.65 less the height"},
             {0, 3, 6, "three points up"}}) {
        SCOPED_TRACE(c.Why);
        TDoc doc;
        Build(doc, 1);
        LayOut(doc, 5, 40);
        // The format has to be in place before the caret is set, because setting the caret
        // computes CaretPoint.
        KeepTestFont(doc, 32);
        doc.CurCharFormat[kCharScript] = c.Script;
        doc.CurCharFormat[kCharVerticalOffset] = c.Raise;
        doc.SetCaretAt(0, 1, 0, TDoc::kNoLineHint);
        EXPECT_EQ(doc.CaretPoint.Y, c.Y);
    }
}

TEST_F(DocViewTest, PlacingTheCaretScrollsItIntoView) {
    TDoc doc;
    Build(doc, 6);
    LayOut(doc, 5, 10); // two pages' worth of lines
    Window(doc).Calls.clear();
    doc.SetCaretAt(4, 2, 0, TDoc::kNoLineHint);
    EXPECT_EQ(doc.Caret.Page, 1);
    EXPECT_GT(doc.ScrollPos.Y, 0);
    EXPECT_TRUE(doc.IsCaretVisible());
    const auto& calls = Window(doc).Calls;
    // The content moves against the scroll position. The position started at 0, so one scroll by
    // its negative value covers the whole way.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Scroll 0," + std::to_string(-doc.ScrollPos.Y)), calls.end());

    Window(doc).Calls.clear();
    const platform::TPoint before = doc.ScrollPos;
    // One character further on the same line, so the caret is still in view.
    doc.SetCaretAt(4, 3, TDoc::kCaretIfMoved, TDoc::kNoLineHint);
    EXPECT_EQ(doc.ScrollPos, before) << "a visible caret needs no scrolling";
}

// With the position at 1000 the view covers 1000 to 1600. A bottom of 1720 overshoots by 120,
// giving 1120; in mode 1 it goes to half the height, 1720 - 300 = 1420. Sideways mode goes a fifth
// of the width further, 50 - 160 = -110, so a horizontal result may be negative.
TEST_F(DocViewTest, ScrollPositionForARectangle) {
    TDoc doc;
    doc.ScrollExtent = {2000, 5000};
    doc.ScrollPos = {100, 1000};
    struct Case { platform::TRect R; int32_t Mode; platform::TPoint To; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {{200, 1100, 210, 1120}, 0, {100, 1000}, "in view: unchanged"},
             {{200, 900, 210, 920}, 0, {100, 900}, "above: to its top"},
             {{200, 1700, 210, 1720}, 0, {100, 1120}, "below: by the overshoot"},
             {{50, 1100, 60, 1120}, 3, {-110, 1000}, "left, sideways mode: a fifth further"},
             {{200, 1700, 210, 1720}, 1, {100, 1420}, "mode 1: bottom at half the view"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(doc.ScrollPositionToShow(c.R, c.Mode), c.To);
    }
    // The rectangle lies above the current position and would ask for 700, but an extent that fits
    // into the view leaves no room to scroll.
    doc.ScrollExtent = {100, 100};
    EXPECT_EQ(doc.ScrollPositionToShow({0, 700, 10, 720}, 0).Y, 0) << "an extent smaller than the view";
}

TEST_F(DocViewTest, AnticipatoryScrollingGoesAThirdFurther) {
    TDoc doc;
    doc.ScrollExtent = {800, 5000};
    doc.ScrollPos = {0, 1000};
    const platform::TRect below{10, 1700, 20, 1720};
    const int32_t plain = doc.ScrollPositionToShow(below, 0).Y;
    doc.SetFlag(kFlagAnticipatoryScroll, true);
    // Plain scrolling gives 1120, and a third of the view height left beside the rectangle adds
    // 193. The extent of 5000 is large enough not to cap the result.
    EXPECT_EQ(doc.ScrollPositionToShow(below, 0).Y, plain + (600 - 20) / 3);
}

// Offsets 0 to 13 are text and 14 is the paragraph mark, so 15 is the place after the mark. The
// flag in the second call turns the correction off.
TEST_F(DocViewTest, ACaretAfterTheParagraphMarkMovesBeforeIt) {
    TDoc doc;
    Build(doc, 1);
    LayOut(doc, 5, 40);
    doc.SetCaretAt(0, 15, 0, TDoc::kNoLineHint);
    EXPECT_EQ(doc.Caret.Offset, 14);
    doc.SetCaretAt(0, 15, TDoc::kCaretNoLineEndAdjust, TDoc::kNoLineHint);
    EXPECT_EQ(doc.Caret.Offset, 15);
}

TEST_F(DocViewTest, ShiftArrowAnchorsAtTheOldCaretAndBackLeavesACaret) {
    TDoc doc;
    Build(doc, 1);
    LayOut(doc, 5, 40);
    doc.SetCaretAt(0, 4, 0, TDoc::kNoLineHint);
    doc.KeyMoveCaret(TTextPos{0, 6, 0, 0}, false, 39);
    EXPECT_EQ(doc.SelectionAnchor, (TTextPos{0, 4, 0, 0}));
    ASSERT_TRUE(doc.HasSelection());
    EXPECT_EQ(doc.Selection.First().End.Offset, 6);
    // Moving back onto the anchor leaves an empty range, which must become a plain caret and not a
    // selection of length zero.
    doc.KeyMoveCaret(TTextPos{0, 4, 0, 0}, false, 37);
    EXPECT_FALSE(doc.HasSelection());
    EXPECT_EQ(doc.Caret, (TTextPos{0, 4, 0, 0}));
}

TEST_F(DocViewTest, PaintingDrawsTheVisiblePagesOnly) {
    TDoc doc;
    Build(doc, 6);
    LayOut(doc, 5, 4); // five pages
    for (const auto& page : doc.Pages) {
        page->PageWidth = 9000; // 600 x 900 pixels
        page->PageHeight = 13500;
    }
    // A page painted fills its own rectangle with the page background.
    const auto background = static_cast<platform::TColorRef>(ColorManager()->CurrentPalette().Color(kSchemePageBackground)) & 0xFFFFFF;
    std::vector<int32_t> painted;
    platform::TImage image(800, 600, platform::TImageFormat::Argb32);
    TRecordingDC dc(&image);
    // Works out which pages were painted from the fills alone. A fill in the background colour
    // that lies inside a page's rectangle counts for that page, and repeated fills of the same
    // page are recorded once. The scroll position is read at the time of the fill, so the callback
    // serves every case below.
    dc.OnFill = [&](const platform::TRect& r, platform::TColorRef color) {
        if (color != background)
            return;
        for (const auto& page : doc.Pages) {
            const platform::TRect onWindow = WindowRect(doc, page->ViewRect);
            const bool inside = r.Left >= onWindow.Left && r.Top >= onWindow.Top && r.Right <= onWindow.Right &&
                                r.Bottom <= onWindow.Bottom;
            if (inside && (painted.empty() || painted.back() != page->PageIndex))
                painted.push_back(page->PageIndex);
        }
    };
    struct Case { int32_t ScrollY; std::vector<int32_t> Pages; const char* Why; };
    // Page 0 covers 10 to 910 and page 1 covers 930 to 1830. A view 600 high shows only page 0 at
    // scroll 0, both at 700, where it reaches to 1300, and only page 1 at 1000.
    for (const Case& c : std::vector<Case>{
             {0, {0}, "the first page fills the view"},
             {700, {0, 1}, "the gap between two pages is in view"},
             {1000, {1}, "the second page only"}}) {
        SCOPED_TRACE(c.Why);
        painted.clear();
        doc.ScrollPos = {0, c.ScrollY};
        // The region is set again before each paint, to the full view, so that a page missing from
        // the result was left out for lying out of view and not for lying outside the region.
        doc.SetPaintRegion(Window(doc).ViewRect());
        doc.PaintView(&dc);
        EXPECT_EQ(painted, c.Pages);
    }
}

TEST_F(DocViewTest, ADocumentWithoutPagesLaysOutJustTheVisibleOnes) {
    TDoc doc;
    Build(doc, 1);
    // The counter runs on across tests, so only the difference from this value means anything. The
    // document is deliberately not laid out here: painting has to do it.
    const int64_t runs = PaginationHooks().PaginateRuns;
    platform::TImage image(800, 600, platform::TImageFormat::Argb32);
    auto dc = platform::CreateMemoryDC(&image);
    doc.SetPaintRegion(Window(doc).ViewRect());
    doc.PaintView(dc.get());
    EXPECT_EQ(doc.PageCount(), 1);
    EXPECT_EQ(PaginationHooks().PaginateRuns, runs + 1) << "one pass for the one page in view";
}

TEST_F(DocViewTest, ResolvingStopsWhenPaginationPlacesNothing) {
    // Regression: a paragraph that pagination never puts on a page must not
    // keep the caller asking for more pages for ever. Pagination that counts
    // itself complete places nothing.
    TDoc doc;
    Build(doc, 1);
    // Complete with no pages at all is the state in which asking for more pages can never succeed.
    doc.SetFlag(kFlagPaginationComplete, true);
    const int64_t runs = PaginationHooks().PaginateRuns;
    TTextPos pos{0, 3, 0, 0};
    doc.ResolvePosition(pos, false);
    EXPECT_EQ(PaginationHooks().PaginateRuns, runs) << "nothing to lay out";
    EXPECT_EQ(doc.PageCount(), 0);
    EXPECT_EQ(pos.Page, 0);
}

TEST_F(DocViewTest, FrameShadowAndBackgroundByViewMode) {
    struct Case { uint8_t Mode; bool HideWhiteSpace; bool Frame, Shadow; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {kViewPrintLayout, false, true, true, "print layout: frame and shadow"},
             {kViewPrintLayout, true, true, false, "hidden white space: the shadow goes"},
             {kViewDraft, false, false, false, "draft: neither"}}) {
        SCOPED_TRACE(c.Why);
        // The option is global and outlives the document. It is set for each case and put back
        // after the loop so that later tests find the default.
        Options().HideWhiteSpace = c.HideWhiteSpace;
        TDoc doc;
        Build(doc, 1);
        LayOut(doc, 5, 40);
        doc.ViewMode = c.Mode;
        platform::TImage image(800, 600, platform::TImageFormat::Argb32);
        auto dc = platform::CreateMemoryDC(&image);
        // A colour that the checks below can recognise as untouched by painting.
        dc->FillRect({0, 0, 800, 600}, platform::Rgb(1, 2, 3));
        TColorPalette& palette = ColorManager()->CurrentPalette();
        palette.LoadScheme(TColorScheme());
        doc.SetPaintRegion(Window(doc).ViewRect());
        doc.PaintView(dc.get());
        const auto frame = static_cast<platform::TColorRef>(palette.Color(kSchemePageBorderAndShadow)) & 0xFFFFFF;
        const auto space = static_cast<platform::TColorRef>(
                               palette.Color(c.Mode == kViewDraft ? kSchemePageBackground : kSchemeInterpageSpace)) &
                           0xFFFFFF;
        // The page spans x from 10 to 610, so 9 is the frame just outside its left edge and 612
        // falls in the shadow on the right. Comparing with the expected bool checks both that the
        // colour is there and that it is absent.
        EXPECT_EQ(dc->GetPixel(9, 100) == frame, c.Frame) << "left of the page";
        EXPECT_EQ(dc->GetPixel(612, 100) == frame, c.Shadow) << "right of the page";
        EXPECT_EQ(dc->GetPixel(700, 100), space) << "between pages";
        EXPECT_EQ(dc->GetPixel(100, 100), platform::Rgb(1, 2, 3)) << "the page is left to the page painter";
    }
    Options().HideWhiteSpace = false;
}

// PaintLine reports through its second argument whether the caret is still shown. The caret is to
// be hidden once when its own line is painted and left alone otherwise, which avoids needless
// flicker.
TEST_F(DocViewTest, LineRepaintHidesTheCaretOnlyWhenItTouchesTheLine) {
    TDoc doc;
    Build(doc, 1);
    LayOut(doc, 5, 40);
    doc.SetCaretAt(0, 1, 0, TDoc::kNoLineHint); // on line 0
    struct Case { int32_t Line; bool StillShown; const char* Why; };
    for (const Case& c : std::vector<Case>{{2, true, "a line away from the caret"}, {0, false, "the caret's line"}}) {
        SCOPED_TRACE(c.Why);
        Window(doc).Calls.clear();
        bool shown = true;
        // Line n begins at offset 5n, because the layout puts five characters on a line. The
        // position carries both, and they have to agree.
        doc.PaintLine(TTextPos{0, c.Line * 5, 0, c.Line}, shown);
        EXPECT_EQ(shown, c.StillShown);
        EXPECT_EQ(std::count(Window(doc).Calls.begin(), Window(doc).Calls.end(), "HideCaret"), c.StillShown ? 0 : 1);
    }
}

} // namespace
