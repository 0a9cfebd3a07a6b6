/*
 * Checks how a document's pages are laid out in its window, how that view scrolls and zooms, how
 * single lines report their geometry, and how page thumbnails are drawn. The view tests append
 * pages by hand, set a zoom and a zoom kind, arrange the pages, and then compare rectangles, row
 * tops and scroll extents with worked pixel values. What the document asks of its window is read
 * back from the call log of a recording window, which is emptied before the step under test. The
 * line tests build on the same fixture and add hand-placed lines to one page, so no pagination
 * runs there. The thumbnail tests need no document and read pixels from a memory image.
 */
#include "document/Document.h"
#include "document/Page.h"
#include "document/PageView.h"
#include "document/ParStream.h"
#include "foundation/settings/OptionsHolder.h"
#include "platform/Image.h"
#include "platform/Screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

class PageViewTest : public testing::Test {
protected:
    // The screen resolution is fixed at 96 pixels per inch before the document exists, because the
    // expected pixel values depend on it: 12240 twips of page width are 8.5 inches, or 816 pixels.
    // The services are reset first so that the new document starts from their initial state.
    void SetUp() override {
        platform::SetScreenPixelsPerInchOverride(96);
        ResetDocShellServices();
        ResetDocEditingServices();
        ResetPageServices();
        doc = std::make_unique<TDoc>();
        // The cast is unchecked and relies on the reset services giving the document a recording
        // window. The pointer is borrowed: the document is destroyed first in TearDown, and the
        // window must not be used after that.
        window = static_cast<TRecordingDocWindow*>(doc->Window());
        doc->RebuildSectionRanges();
    }
    // The document goes before the services are reset, so its destructor still runs with the
    // services it was used with. Passing 0 ends the resolution override, which would otherwise
    // reach later tests in the same process.
    void TearDown() override {
        doc.reset();
        ResetPageServices();
        ResetDocEditingServices();
        ResetDocShellServices();
        platform::SetScreenPixelsPerInchOverride(0);
    }

    // Letter pages (816 x 1056 pixels at 100 %), one line each unless told.
    void AddPages(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            // The page number is the page count before the push, so a call made after the page
            // list was cut short goes on numbering where the remaining pages end.
            auto page = std::make_unique<TPage>(doc.get(), doc->PageCount());
            page->PageWidth = kDefaultPageWidth;
            page->PageHeight = kDefaultPageHeight;
            page->LeftMargin = kDefaultSideMargin;
            doc->Pages.push_back(std::move(page));
        }
    }
    // The zoom first (percent kind, so that it stays as given), then the kind.
    void SetZoom(int32_t zoom, uint8_t kind) {
        // The kind is assigned to the field directly here and below, not through SetZoomMode,
        // which would apply that kind's own zoom at once.
        doc->ZoomKind = kZoomPercent;
        doc->SetZoom(zoom);
        doc->ZoomKind = kind;
    }
    // Does the whole setup in one step. A test that must change the document between zooming and
    // arranging calls SetZoom and ArrangeNow itself.
    void Arrange(int32_t zoom, uint8_t kind, bool complete) {
        SetZoom(zoom, kind);
        ArrangeNow(complete);
    }
    // The completion flag has to be set before arranging, since an unfinished pagination makes the
    // arrangement add placeholder rows. Clearing the log after the zoom change means that Called
    // sees just what the arrangement itself asked of the window.
    void ArrangeNow(bool complete) {
        doc->SetFlag(kFlagPaginationComplete, complete);
        window->Calls.clear();
        doc->ArrangePagesInView();
    }
    // Matches the start of a logged call, so "Invalidate" finds any kind of invalidation, while a
    // text with its arguments checks those too. A shortened number would also match: "Scroll
    // 0,-50" is a prefix of "Scroll 0,-504".
    bool Called(const std::string& prefix) const {
        return std::any_of(window->Calls.begin(), window->Calls.end(),
                           [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    }

    std::unique_ptr<TDoc> doc;
    TRecordingDocWindow* window = nullptr;
};

// At 25 % a letter page is 204 x 264 pixels; three go in a row of an
// 800-pixel window, the rows centred at x = 84.
TEST_F(PageViewTest, SeveralPagesPerRow) {
    // Seven pages make two full rows and a third with one page. Three pages and their two gaps of
    // 10 take 3 * 214 - 10 = 632 pixels, which leaves (800 - 632) / 2 = 84 on each side.
    AddPages(7);
    Arrange(25, kZoomPercent, true);
    EXPECT_EQ(doc->PagesPerRow, 3);
    // Each row begins one page height and one gap below the last: 10, 10 + 274 = 284, 284 + 274 =
    // 558.
    ASSERT_EQ(doc->PageRowTops, (std::vector<int32_t>{10, 284, 558}));
    EXPECT_EQ(doc->Pages[0]->ViewRect, (platform::TRect{84, 10, 288, 274}));
    EXPECT_EQ(doc->Pages[1]->ViewRect.Left, 298);
    // The lone page of the last row stands at the left edge of the full rows and is not centred by
    // itself.
    EXPECT_EQ(doc->Pages[6]->ViewRect, (platform::TRect{84, 558, 288, 822}));
    // The height is the bottom of the last row plus a closing gap, 822 + 10. The two last numbers
    // of the scroll call below are nine tenths of the 800 x 600 view.
    EXPECT_EQ(doc->ScrollExtent, (platform::TPoint{800, 832}));
    EXPECT_TRUE(Called("SetScrollRanges 800,832,720,540"));
}

TEST_F(PageViewTest, VisiblePagesWithSeveralPagesPerRow) {
    AddPages(7);
    Arrange(25, kZoomPercent, true);
    // The window is made lower after the arrangement, so the row tops 10, 284 and 558 stand and
    // just the visible range changes.
    window->SetClientRect({0, 0, 800, 300});
    struct Case {
        int32_t Scroll;
        int32_t First, Last;
        const char* Why;
    };
    // The first visible row is the last one whose top lies strictly above the scroll position, so
    // 284 still gives row 0 and 285 gives row 1. The last visible page is the end of the last row
    // that begins above the view's bottom: at 284 the bottom is 584, row 2 begins at 558, and its
    // end is page 2 * 3 + 2 = 8.
    for (const Case& c : std::vector<Case>{
             {0, 0, 5, "above the first row: page 0; rows 0 and 1 begin above the bottom"},
             {284, 0, 8, "a row that begins exactly at the scroll position is not preferred"},
             {285, 3, 8, "the last row may name pages beyond the laid-out ones"},
             {600, 6, 8, "inside the last row"},
         }) {
        SCOPED_TRACE(c.Why);
        doc->ScrollPos.Y = c.Scroll;
        EXPECT_EQ(doc->FirstVisiblePage(), c.First);
        // With seven pages the highest index is 6, yet 8 is expected here. Code that indexes the
        // page list with this result has to limit it to the page count first.
        EXPECT_EQ(doc->LastVisiblePage(), c.Last);
    }
}

// Page 0 takes the right place of the first row, as the cover of a book does, so from then on row
// r holds pages 2r - 1 and 2r. Finding a page's row by dividing its index by two would therefore
// be wrong for odd pages.
TEST_F(PageViewTest, TwoPagesKindPutsPageZeroAloneOnTheRight) {
    AddPages(3);
    Arrange(25, kZoomTwoPages, true);
    EXPECT_EQ(doc->PagesPerRow, 2);
    // Two pages and the gap between them, centred: (800 - 428 + 10) / 2 = 191, which puts page 0
    // at 191 + 214 = 405.
    const int32_t left = (800 - 2 * 214 + 10) / 2;
    EXPECT_EQ(doc->Pages[0]->ViewRect.Left, left + 214);
    EXPECT_EQ(doc->Pages[0]->ViewRect.Top, 10);
    EXPECT_EQ(doc->Pages[1]->ViewRect.Left, left);
    EXPECT_EQ(doc->Pages[1]->ViewRect.Top, 284);
    EXPECT_EQ(doc->Pages[2]->ViewRect.Top, 284);
    // Row 1 begins at 284, above 300, so the view starts with page 1 and not with an even page.
    doc->ScrollPos.Y = 300;
    EXPECT_EQ(doc->FirstVisiblePage(), 1);
    EXPECT_EQ(doc->LastVisiblePage(), 2);
}

TEST_F(PageViewTest, WholePageKindScrollsOnePagePerClick) {
    AddPages(3);
    // The 50 is just a starting value, because this kind works out its own zoom. That is why the
    // expected height is read back from the document and not written as a number.
    Arrange(50, kZoomWholePage, true);
    EXPECT_EQ(doc->PagesPerRow, 1);
    // The zoom kind fits the page; the large change is the zoomed page height + 10.
    const int32_t h = doc->PageExtents.HeightZoomed;
    EXPECT_TRUE(Called("SetScrollRanges 800," + std::to_string(doc->ScrollExtent.Y) + ",720," + std::to_string(h + 10)));
}

TEST_F(PageViewTest, PlaceholdersFillTheOldExtentWhilePaginationRuns) {
    AddPages(1);
    // The old extent must be in place before arranging, since it decides how many placeholder rows
    // are made. Keeping it while pages are still being laid out stops the scroll range from
    // shrinking to the one finished page.
    doc->ScrollExtent.Y = 3000;
    Arrange(50, kZoomPercent, false);
    // Rows of 528 + 10 pixels: the placeholder row at 2700 would end past 3000.
    EXPECT_EQ(doc->PageRowTops, (std::vector<int32_t>{10, 548, 1086, 1624, 2162, 2700}));
    // Page 4 begins at 2162 and ends at 2690, within the 3000 pixels. A page at 2700 would end at
    // 3228, so that position is kept as a row top but does not count as a placeholder page.
    EXPECT_EQ(doc->LastPlaceholderPage, 4);
    EXPECT_EQ(doc->ScrollExtent.Y, 3000);
    platform::TRect r;
    // Page 2 does not exist yet; its rectangle comes from the placeholder rows, 10 + 2 * 538 =
    // 1086, with the height of page 0.
    doc->PageRect(2, r);
    EXPECT_EQ(r.Top, 1086);
    EXPECT_EQ(r.Height(), 528);
    doc->PageRect(40, r);
    EXPECT_EQ(r.Top, 2162) << "beyond the placeholders: the last of them";
}

// Pagination arranges only from the first page it laid out again: the
// pages after it may have changed size and number, and the view must come
// out as a whole arrangement would make it, in every zoom kind.
TEST_F(PageViewTest, ArrangingFromALaterPageMatchesAWholeArrangement) {
    struct TCase {
        int32_t Zoom;
        uint8_t Kind;
        bool Complete;
        int32_t From;
    };
    // The starting pages fall at different places in their rows. With three in a row, page 4 is in
    // the middle and page 5 at the end; in the two-page kind, page 3 opens a row and page 4 closes
    // it. A start inside a row must fit in with the pages before it that were not arranged again.
    const TCase cases[] = {{25, kZoomPercent, true, 4}, {25, kZoomPercent, false, 5},
                           {25, kZoomTwoPages, true, 3}, {25, kZoomTwoPages, true, 4},
                           {50, kZoomWholePage, true, 6}, {100, kZoomPercent, false, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Zoom << "% kind " << int(c.Kind) << " from page " << c.From);
        // The old pages go first, so each case numbers its pages from 0 and keeps nothing of the
        // case before.
        doc->Pages.clear();
        AddPages(9);
        Arrange(c.Zoom, c.Kind, c.Complete);
        // Pagination made the pages from `From` on again: one more, taller.
        doc->Pages.resize(static_cast<size_t>(c.From));
        // Nine pages become ten: From pages are kept and 10 - From are new. The new ones are 1440
        // twips taller, 96 pixels at 100 %, so positions left over from the first arrangement
        // would show up as differences.
        AddPages(9 - c.From + 1);
        for (int32_t i = c.From; i < doc->PageCount(); ++i)
            doc->Pages[static_cast<size_t>(i)]->PageHeight = kDefaultPageHeight + 1440;
        // Placeholders fill the extent the view had: both start from it.
        const platform::TPoint extentBefore = doc->ScrollExtent;
        doc->ArrangePagesInView(c.From);
        // The results are copied because the whole arrangement below writes to the same pages and
        // fields.
        std::vector<platform::TRect> rects;
        for (const auto& page : doc->Pages)
            rects.push_back(page->ViewRect);
        const std::vector<int32_t> rows = doc->PageRowTops;
        const platform::TPoint extent = doc->ScrollExtent;
        const int32_t lastRow = doc->LastPageRow;
        const int32_t lastPlaceholder = doc->LastPlaceholderPage;
        // Without this the whole arrangement would start from the extent that the partial one
        // left, and while pagination is unfinished it could make other placeholder rows.
        doc->ScrollExtent = extentBefore;
        doc->ArrangePagesInView();
        for (size_t i = 0; i < rects.size(); ++i)
            EXPECT_EQ(rects[i], doc->Pages[i]->ViewRect) << "page " << i;
        EXPECT_EQ(rows, doc->PageRowTops);
        EXPECT_EQ(extent, doc->ScrollExtent);
        EXPECT_EQ(lastRow, doc->LastPageRow);
        EXPECT_EQ(lastPlaceholder, doc->LastPlaceholderPage);
    }
}

TEST_F(PageViewTest, ScrollPositionClampedSilently) {
    AddPages(2);
    SetZoom(50, kZoomPercent);
    // Set after the zoom, because a zoom change moves the scroll position itself, and before
    // arranging, which is the step that has to pull it back.
    doc->ScrollPos = {0, 5000};
    ArrangeNow(true);
    EXPECT_EQ(doc->ScrollExtent.Y, 10 + 528 + 10 + 528 + 10);
    // The furthest position shows the end of the extent at the bottom of the 600-pixel view: 1086
    // - 600 = 486.
    EXPECT_EQ(doc->ScrollPos.Y, doc->ScrollExtent.Y - 600);
    // The position is corrected in the document alone: the arrangement neither moves pixels nor
    // asks for a repaint.
    EXPECT_FALSE(Called("Scroll "));
    EXPECT_FALSE(Called("Invalidate"));
}

TEST_F(PageViewTest, MostVisiblePage) {
    AddPages(3);
    Arrange(50, kZoomPercent, true);
    doc->ScrollPos.Y = 0;
    EXPECT_EQ(doc->MostVisiblePage(), 0) << "wholly inside the view";
    // At 50 % page 0 covers 10 to 538 and page 1 covers 548 to 1076. The view from 400 to 1000
    // shows 138 pixels of page 0 and 452 of page 1.
    doc->ScrollPos.Y = 400;
    EXPECT_EQ(doc->MostVisiblePage(), 1);
}

TEST_F(PageViewTest, ShortScrollsMoveThePixelsLongOnesRepaint) {
    struct Case {
        bool Vertical;
        int32_t Distance;
        std::string Expected;
    };
    // 85 % of 600 is 510; of 800, 680.
    for (const Case& c : std::vector<Case>{{true, 504, "Scroll 0,-504"},
                                           {true, 509, "Scroll 0,-509"},
                                           {true, 510, "Invalidate all"},
                                           {true, -510, "Invalidate all"},
                                           {false, 679, "Scroll -679,0"},
                                           {false, 680, "Invalidate all"}}) {
        SCOPED_TRACE(c.Expected);
        // Assigned directly, so this starting position logs no call and leaves room for the scroll
        // in both directions.
        doc->ScrollPos = {1000, 1000};
        window->Calls.clear();
        if (c.Vertical)
            doc->ScrollToY(1000 + c.Distance);
        else
            doc->ScrollToX(1000 + c.Distance);
        EXPECT_TRUE(Called("HideCaret"));
        EXPECT_TRUE(Called("HideTransientMarks"));
        EXPECT_TRUE(Called(c.Expected));
        EXPECT_TRUE(Called("UpdateRulers")) << "a long jump repaints, and the rulers follow it too";
        EXPECT_EQ(c.Vertical ? doc->ScrollPos.Y : doc->ScrollPos.X, 1000 + c.Distance);
    }
}

TEST_F(PageViewTest, SilentScrollsLeaveTheRulers) {
    // The flag holds until the matching PopFlags. The second scroll proves that the rulers are
    // updated again once it is gone.
    doc->PushFlags(kFlagScrollSilently);
    doc->ScrollToY(10);
    doc->PopFlags();
    EXPECT_FALSE(Called("UpdateRulers"));
    doc->ScrollToY(20);
    EXPECT_TRUE(Called("UpdateRulers"));
}

TEST_F(PageViewTest, SetZoomModeAppliesTheKindsZoom) {
    doc->SetZoomMode(kZoomPageWidth);
    EXPECT_EQ(doc->ZoomKind, kZoomPageWidth);
    // Page width leaves a gap of 10 on both sides: 780 * 100 / 816 is 95 after integer division.
    EXPECT_EQ(doc->Zoom, (800 - 20) * 100 / 816);
    doc->SetZoomMode(kZoomPercent);
    EXPECT_EQ(doc->ZoomKind, kZoomPercent);
}

// A new zoom keeps the same place of the first visible page at the view's
// top, and the horizontal zoom follows the zoom on screen.
TEST_F(PageViewTest, SetZoomKeepsTheViewOnItsPage) {
    AddPages(4);
    Arrange(100, kZoomPercent, true);
    platform::TRect second;
    doc->PageRect(1, second);
    // Page 1 begins at 10 + 1056 + 10 = 1076, so the view starts at 1276, inside that page.
    doc->ScrollTo({doc->ScrollPos.X, second.Top + 200});
    ASSERT_EQ(doc->FirstVisiblePage(), 1);
    doc->SetZoom(200);
    EXPECT_EQ(doc->HorizontalZoom, 200);
    EXPECT_EQ(doc->ScaleCache().ZoomedPpiX, 192);
    // The rectangle has to be read again because the zoom moved the page: its top is now 10 + 2112
    // + 10 = 2132, and the view belongs at 2532.
    doc->PageRect(1, second);
    EXPECT_EQ(doc->ScrollPos.Y, second.Top + 400) << "200 unzoomed pixels into page 1 at 200 %";
    EXPECT_EQ(doc->FirstVisiblePage(), 1);
}

TEST_F(PageViewTest, HeadlessDocumentsAreNotArranged) {
    // A headless document has no view to arrange. The call has to return without touching one,
    // leaving no page row, while the first visible page still answers with a usable index.
    TDoc headless(THeadless::Yes);
    headless.ArrangePagesInView();
    EXPECT_EQ(headless.LastPageRow, -1);
    EXPECT_EQ(headless.FirstVisiblePage(), 0);
}

// --- Line geometry --------------------------------------------------------------

class LineGeometryTest : public PageViewTest {
protected:
    // Two paragraphs and one empty page are enough: the lines are placed by hand with AddLine, so
    // their positions do not depend on any font.
    void SetUp() override {
        PageViewTest::SetUp();
        DocEditingServices().InsertPlainText(*doc, "one\rtwo", TTextPos{0, 0, 0, 0});
        AddPages(1);
    }
    // Links a line in both directions as a layout would. The paragraph owns it, the page lists a
    // plain pointer, and PageSlot must be its index in that list, which is why it is taken before
    // the push.
    TLine& AddLine(int32_t par, int32_t y, int32_t height, int32_t column) {
        TPar& p = doc->Par(par);
        p.Lines.push_back(TLine::Create(p));
        TLine& line = *p.Lines.back();
        line.Y = y;
        line.Height = height;
        line.Column = column;
        line.CharCount = p.CharCount();
        TPage& page = *doc->Pages[0];
        line.SetPage(&page);
        line.PageSlot = static_cast<int32_t>(page.Lines.size());
        page.Lines.push_back(&line);
        return line;
    }
};

TEST_F(LineGeometryTest, DrawHeightReachesTheNextLine) {
    // This paragraph belongs to the headers and footers story, not the main text. A NextPar of -1
    // in the cases stands for it, as its index is known just at run time.
    const int32_t hf = doc->InsertParagraph(doc->ParCount(), kStoryHeadersFooters).Index;
    struct Case {
        int32_t Zoom;
        int32_t NextPar, NextY, NextColumn, Height;
        int32_t Expected;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {100, 1, 16, -1, 15, 16, "raised to the next line"},
             {100, 1, 10, -1, 15, 15, "an overlapping next line does not lower it"},
             {150, 1, 16, -1, 15, 24, "zoomed: 23 raised to 24"},
             {100, 1, 16, 1, 15, 15, "the next line is in another column"},
             {100, -1, 16, -1, 15, 15, "the next line is header or footer text"},
             {100, 1, 16, -1, 0, 16, "no height, raised"},
         }) {
        SCOPED_TRACE(c.Why);
        doc->SetZoom(c.Zoom);
        // Freed lines take themselves off the page.
        doc->Par(0).Lines.clear();
        doc->Par(1).Lines.clear();
        doc->Par(hf).Lines.clear();
        // The measured line is added first, so the other one follows it in the page's list and is
        // its next line.
        TLine& line = AddLine(0, 0, c.Height, -1);
        AddLine(c.NextPar < 0 ? hf : c.NextPar, c.NextY, 10, c.NextColumn);
        EXPECT_EQ(line.DrawHeight(), c.Expected);
    }
    doc->Par(0).Lines.clear();
    doc->Par(1).Lines.clear();
    doc->Par(hf).Lines.clear();
    // With no next line to reach and no height of its own, the line still gets one pixel.
    EXPECT_EQ(AddLine(0, 0, 0, -1).DrawHeight(), 1) << "at least one pixel";
}

TEST_F(LineGeometryTest, ColumnLeftAndLastUsedColumn) {
    TSection& section = doc->SectionOfParagraph(0);
    section.Format.ColumnCount = 2;
    section.Format.EqualWidth = 1;
    section.Format.Spacing = 720;
    // The column positions in pixels are derived from the section format, so they must be worked
    // out again after the format was changed by hand.
    doc->UpdateSectionPixelMetrics();
    TLine& first = AddLine(0, 0, 15, 0);
    TLine& second = AddLine(1, 0, 15, 1);
    EXPECT_EQ(first.ColumnLeft(), 0);
    // 4680 twips are 312 pixels, and the left margin 120.
    EXPECT_EQ(second.ColumnLeft(), 312 + 120);
    EXPECT_FALSE(first.IsInLastUsedColumn());
    EXPECT_TRUE(second.IsInLastUsedColumn());
    // Column -1 marks a line outside any column. With it gone from column 1, column 0 is the last
    // used one although the section still has two, so the answer comes from the lines on the page
    // and not from the column count.
    second.Column = -1;
    EXPECT_EQ(second.ColumnLeft(), 0);
    EXPECT_TRUE(first.IsInLastUsedColumn());
}

TEST_F(LineGeometryTest, HoldsSelectedObject) {
    TPar& par = doc->Par(0);
    par.Stream.Clear();
    AppendObjectRecord(par.Stream, kItemPicture, 1);
    AppendObjectRecord(par.Stream, kItemSpecialChar, kCodeParEnd);
    // The records were written straight into the stream, so the paragraph has to be told before
    // AddLine reads its character count.
    par.StreamChanged();
    TLine& line = AddLine(0, 0, 15, -1);
    struct Case {
        int32_t Start, End;
        bool Expected;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{{0, 1, true, "the picture alone"},
                                           {1, 0, true, "selected backwards"},
                                           {0, 2, false, "more than the picture"},
                                           {1, 2, false, "the paragraph end is no object"},
                                           {0, 0, false, "a caret"}}) {
        SCOPED_TRACE(c.Why);
        doc->Selection.SetSingle(0, c.Start, 0, c.End);
        EXPECT_EQ(line.HoldsSelectedObject(), c.Expected);
    }
    doc->Selection.SetSingle(0, 0, 0, 1);
    // The line now starts behind the picture while the selection still covers it, so a check of
    // the selection alone would give the wrong answer.
    line.FirstChar = 1;
    line.CharCount = 1;
    EXPECT_FALSE(line.HoldsSelectedObject()) << "the picture is on another line";
}

// --- Dropping the layout --------------------------------------------------------

TEST_F(LineGeometryTest, DroppingLinesEmptiesThePages) {
    AddLine(0, 0, 15, -1);
    AddLine(1, 15, 15, -1);
    // Gives the page a second list of the same plain pointers, which has to be emptied as well
    // once the paragraphs free their lines.
    doc->Pages[0]->MainLines = doc->Pages[0]->Lines;
    doc->DropParagraphLines();
    ASSERT_EQ(doc->PageCount(), 1);
    EXPECT_TRUE(doc->Pages[0]->Lines.empty()) << "the page must not list freed lines";
    EXPECT_TRUE(doc->Pages[0]->MainLines.empty());
    EXPECT_TRUE(doc->Par(0).Lines.empty());
    AddLine(0, 0, 15, -1);
    // DropParagraphLines kept the page itself; FreeLayout removes the pages together with the
    // lines.
    doc->FreeLayout();
    EXPECT_EQ(doc->PageCount(), 0);
    EXPECT_TRUE(doc->Par(0).Lines.empty());
}

// --- Page thumbnails ------------------------------------------------------------

int32_t CountColor(const platform::TImage& image, const platform::TRect& r, uint32_t argb) {
    // Right and bottom are exclusive, and the alpha byte is masked out so that just the visible
    // colour is compared.
    int32_t n = 0;
    for (int32_t y = r.Top; y < r.Bottom; ++y)
        for (int32_t x = r.Left; x < r.Right; ++x)
            n += (image.Pixel(x, y) & 0xFFFFFF) == (argb & 0xFFFFFF);
    return n;
}

TEST(PagePreviewTest, FrameShadowAndRows) {
    platform::TImage image(200, 200, platform::TImageFormat::Argb32);
    auto dc = platform::CreateMemoryDC(&image);
    // The brush has to be selected before drawing, because the area around the page is filled with
    // whatever brush the canvas holds.
    dc->SetBrush({platform::TBrushStyle::Solid, platform::Rgb(0, 0, 255)});
    TPageParams p;
    // 12240 x 15840 twips at max(12240 / 175, 15840 / 175) = 90 twips per pixel.
    DrawPagePreview(*dc, {0, 0, 200, 200}, p, kPreviewFrame, kApplyWholeDocument, nullptr, nullptr);
    // Integer division gives a page of 136 x 176 pixels, centred at (32, 12).
    const int32_t width = 12240 / 90, height = 15840 / 90;
    const int32_t left = (200 - width) / 2, top = (200 - height) / 2;
    const uint32_t blue = 0xFF0000FF;
    EXPECT_EQ(image.Pixel(1, 1) & 0xFFFFFF, blue & 0xFFFFFF) << "the canvas brush around the page";
    const uint32_t shadow = image.Pixel(left + width + 1, top + height / 2);
    EXPECT_NE(shadow & 0xFFFFFF, blue & 0xFFFFFF) << "a shadow on the right";
    EXPECT_EQ(image.Pixel(left + width / 2, top + height + 2), shadow) << "and at the bottom";
    EXPECT_EQ(image.Pixel(left + width + 1, top + 1) & 0xFFFFFF, blue & 0xFFFFFF) << "the shadow starts 4 down";
    // Text rows on every second pixel row.
    const int32_t x = left + 1800 / 90 + 2;
    const int32_t y = top + 1440 / 90;
    EXPECT_NE(image.Pixel(x, y), image.Pixel(x, y + 1));
    EXPECT_EQ(image.Pixel(x, y), image.Pixel(x, y + 2));
}

TEST(PagePreviewTest, UndefinedColumnCountDrawsNoRows) {
    platform::TImage image(200, 200, platform::TImageFormat::Argb32);
    auto dc = platform::CreateMemoryDC(&image);
    TPageParams p;
    TSectionFormat f;
    f.ColumnCount = kUndefinedAttr;
    DrawPagePreview(*dc, {0, 0, 200, 200}, p, 0, kApplyWholeDocument, nullptr, &f);
    const uint32_t background = image.Pixel(100, 100);
    // All 120 * 140 pixels must have the colour of the middle one, so a single text row drawn in
    // this area would lower the count.
    EXPECT_EQ(CountColor(image, {40, 30, 160, 170}, background), 120 * 140);
}

} // namespace
