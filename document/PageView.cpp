/*
 * Places a document's pages in rows on one scrollable surface, answers which pages are in view,
 * scrolls, drops laid-out lines and draws small page previews. ArrangePagesInView produces the
 * shared state: row tops, a rectangle per page slot, pages per row and the scroll extent. The page
 * lookups only read that state together with the scroll position, so they are as current as the
 * last arrangement. While pagination is unfinished, slots for pages not yet made are arranged too,
 * and their rectangles exist only in the cache. The preview drawing at the end stands apart and
 * works from page parameters rather than from arranged pages.
 */
#include "document/PageView.h"

#include "document/ColumnGeometry.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/ParStream.h"
#include "foundation/drawing/Colors.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Resources.h"
#include "foundation/system/SystemInfo.h"
#include "platform/Image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Without a colour manager the colour comes from a default-constructed scheme. The mask keeps the
// low 24 bits, so a value in the top byte never reaches the drawing calls.
platform::TColorRef SchemeColor(int element) {
    if (TColorManager* manager = ColorManager())
        return static_cast<platform::TColorRef>(manager->CurrentPalette().Color(element)) & 0xFFFFFF;
    return static_cast<platform::TColorRef>(TColorScheme().GetColor(element)) & 0xFFFFFF;
}

constexpr int32_t kRectSize = 16;

// Each page owns 16 bytes at page * 16, so page 3 fills bytes 48 to 63. The page must not be
// negative; the arranging loop skips the empty facing slot before it gets here.
void StoreSlotRect(TMemory& cache, int32_t page, const platform::TRect& rect) {
    const int32_t end = (page + 1) * kRectSize;
    // Growing to at least double the size keeps resizes few when pages are stored one after
    // another.
    if (cache.Size() < end)
        cache.SetSize(std::max(end, cache.Size() * 2));
    const int32_t values[4] = {rect.Left, rect.Top, rect.Right, rect.Bottom};
    std::memcpy(cache.Data() + page * kRectSize, values, sizeof values);
}

platform::TRect LoadSlotRect(const TMemory& cache, int32_t page) {
    // A page outside the stored range gives an empty rectangle instead of a read past the cache.
    if (page < 0 || (page + 1) * kRectSize > cache.Size())
        return {};
    int32_t values[4];
    std::memcpy(values, cache.Data() + page * kRectSize, sizeof values);
    return {values[0], values[1], values[2], values[3]};
}

bool ShowsFacingPages(const TDoc& doc) { return doc.ViewMode == kViewPrintLayout && doc.ZoomKind == kZoomTwoPages; }

// Without a window the height is 0, so the lookups treat the view as having no extent.
int32_t ClientHeight(const TDoc& doc) { return doc.Window() ? doc.Window()->ViewRect().Height() : 0; }

// The row at the top of the view: the first whose top is at or above the
// scroll position while the next row's top is at or below it; -1 for none.
int32_t FirstVisibleRow(const TDoc& doc) {
    const auto& tops = doc.PageRowTops;
    // Both the recorded last row and the vector's size limit the search, so an empty arrangement
    // ends at -1 before any element is read.
    const int32_t last = std::min<int32_t>(doc.LastPageRow, static_cast<int32_t>(tops.size()) - 1);
    if (last < 0)
        return -1;
    const int32_t y = doc.ScrollPos.Y;
    // Relies on row tops never decreasing. With tops 10, 500 and 990, y = 500 still gives row 0, y
    // = 501 gives row 1, and y = 5 gives -1 because even row 0 starts lower.
    const auto next = std::lower_bound(tops.begin() + 1, tops.begin() + last + 1, y);
    const int32_t row = static_cast<int32_t>(next - tops.begin()) - 1;
    return tops[static_cast<size_t>(row)] <= y ? row : -1;
}

// The selection is exactly one picture or object character.
bool IsObjectSelected(const TDoc& doc, int32_t& par, int32_t& offset) {
    const TCompoundFragment& selection = doc.Selection;
    if (selection.Count() != 1)
        return false;
    const TFragment f = selection.First();
    // A selection may run backwards, hence the absolute difference here and the smaller offset
    // below: from 8 to 7 means the character at 7.
    if (f.Start.Par != f.End.Par || std::abs(f.End.Offset - f.Start.Offset) != 1)
        return false;
    // The outputs are filled before the range check, so after a false result they may hold a
    // rejected position and must not be used.
    par = f.Start.Par;
    offset = std::min(f.Start.Offset, f.End.Offset);
    if (par < 0 || par >= doc.ParCount() || offset < 0 || offset >= doc.Par(par).CharCount())
        return false;
    const uint8_t c = doc.Par(par).PlainText().Data()[offset];
    return c == kCodePicture || c == kCodeOleObject;
}

} // namespace

// --- Line geometry ------------------------------------------------------------------

int32_t TLine::DrawHeight() const {
    // A line without a document has no zoom to apply and reports its stored height, at least 1.
    const TDoc* doc = Par ? Par->Document : nullptr;
    if (!doc)
        return std::max<int32_t>(1, Height);
    int32_t height = doc->ApplyZoom(Height);
    // The slot is trusted only if the page really lists this line there, since the next line is
    // found through it.
    if (Page && PageSlot >= 0 && PageSlot + 1 < static_cast<int32_t>(Page->Lines.size()) &&
        Page->Lines[static_cast<size_t>(PageSlot)] == this) {
        const TLine* next = Page->Lines[static_cast<size_t>(PageSlot + 1)];
        const bool headerFooter = doc->StoryOfParagraph(Par->Index) == kStoryHeadersFooters;
        const bool nextHeaderFooter = next->Par && doc->StoryOfParagraph(next->Par->Index) == kStoryHeadersFooters;
        // Close the gap a rounding of the zoom leaves to the next line.
        if (next->Column == Column && headerFooter == nextHeaderFooter)
            height = std::max(height, doc->ApplyZoom(next->Y) - doc->ApplyZoom(Y));
    }
    return std::max(1, height);
}

int32_t TLine::ColumnLeft() const {
    if (Column < 0 || !Par || !Par->Document)
        return 0;
    TDoc& doc = *Par->Document;
    const TSection& section = doc.SectionOfParagraph(Par->Index);
    // The column format comes from the line's own section, but the page parameters come from the
    // first section of its sequence.
    const TPageParams& params = doc.FirstSectionOfSequence(section.FirstPar).PageParams;
    TColumnEntry column;
    GetColumnBounds(section.Format, params, Column, column);
    int32_t left = doc.ScaledTwipsToPixels(column.Left, doc.HorizontalZoom);
    if (Column > 0) {
        TDoc::TSideMargins margins;
        // The page index is passed because side margins are asked for per page; a line not yet on
        // a page is measured as if on page 0.
        doc.PageSideMargins(params, Page ? Page->PageIndex : 0, margins);
        left += margins.LeftPixels;
    }
    return left;
}

// Scans the lines listed after this one on its page for a higher column in the same section. A
// line that is on no page, or that its page does not list, counts as being in the last column.
bool TLine::IsInLastUsedColumn() const {
    if (!Page || !Par || !Par->Document)
        return true;
    TDoc& doc = *Par->Document;
    const TSection* section = &doc.SectionOfParagraph(Par->Index);
    const auto& lines = Page->Lines;
    auto it = std::find(lines.begin(), lines.end(), this);
    if (it == lines.end())
        return true;
    for (++it; it != lines.end(); ++it) {
        const TLine* later = *it;
        // Sections are compared by address, so columns of another section on the same page do not
        // count.
        if (later->Par && later->Column > Column && &doc.SectionOfParagraph(later->Par->Index) == section)
            return false;
    }
    return true;
}

bool TLine::HoldsSelectedObject() const {
    if (!Par || !Par->Document)
        return false;
    int32_t par = 0;
    int32_t offset = 0;
    // IsObjectSelected must come first in the condition, as it fills the position the other tests
    // compare with this line's characters.
    return IsObjectSelected(*Par->Document, par, offset) && par == Par->Index && offset >= FirstChar &&
           offset < FirstChar + CharCount;
}

// --- Page arrangement -----------------------------------------------------------------

void TDoc::ArrangePagesInView(int32_t fromPage) {
    // Nothing is arranged without a window, and the earlier row tops and rectangles then stay as
    // they were.
    if (IsHeadless() || !Window())
        return;
    TDocWindow& window = *Window();
    // The controls are laid out before the view rectangle is read, because all widths and heights
    // below derive from it.
    if (!Flag(kFlagNoControlsLayout)) {
        const platform::TRect client = window.ClientRect();
        window.LayoutControls(client);
        window.SetViewRect(client);
    }
    const platform::TRect view = window.ViewRect();
    const int32_t clientWidth = view.Width();
    const int32_t clientHeight = view.Height();
    const int32_t w = PageExtents.WidthZoomed;
    const int32_t h = PageExtents.HeightZoomed;
    const bool draft = ViewMode == kViewDraft;
    const bool hide = !draft && Options().HideWhiteSpace && !PrintPreview;
    const bool complete = Flag(kFlagPaginationComplete);
    const bool facing = ShowsFacingPages(*this);

    int32_t perRow = 1;
    if (!draft && ZoomKind == kZoomTwoPages)
        perRow = 2;
    else if (!draft && ZoomKind == kZoomPercent)
        perRow = std::max(1, (clientWidth - 10) / std::max(1, w + 10));
    PagesPerRow = perRow;

    // Kept from the previous run: it limits how far placeholders go and stops the extent from
    // shrinking before pagination is complete.
    const int32_t oldExtentHeight = ScrollExtent.Y;
    const int32_t extentWidth =
        draft && Options().Draft_WrapToWnd ? clientWidth : std::max(clientWidth, (w + 10) * perRow + 10);
    const int32_t gap = draft ? 0 : hide ? 2 : 10;
    const int32_t firstTop = !draft && hide ? 5 : 10;
    // Centres the row. For an extent of 1000 and two pages of 400 this is (1000 - 820 + 10) / 2 =
    // 95, leaving 95 pixels on both sides.
    const int32_t rowLeft = (extentWidth - perRow * (w + 10) + 10) / 2;
    const TPageParams& firstParams = FirstSectionOfSequence(0).PageParams;

    auto slotHeight = [&](int32_t n) -> int32_t {
        if (n < 0)
            return 0; // the empty slot before page 0 of facing pages
        // Pages not yet made borrow the size of the last real page, or the first section's page
        // height when there is none.
        const TPage* page = n < PageCount() ? Pages[static_cast<size_t>(n)].get()
                            : PageCount() > 0 ? Pages.back().get()
                                              : nullptr;
        if (!page)
            return TwipsToZoomedY(firstParams.PageHeight);
        if (draft) {
            if (page->Lines.empty())
                return ApplyZoom(page->BodyHeight);
            const TLine& last = *page->Lines.back();
            return ApplyZoom(last.Y + last.Height);
        }
        const int32_t pageHeight = TwipsToZoomedY(page->PageHeight);
        if (!hide)
            return pageHeight;
        if (page->Lines.empty())
            return -2; // with the 2-pixel gap the page takes no room
        // With white space hidden a page shrinks to its visible content plus a 5-pixel zoomed
        // strip above and below, but never exceeds its full height.
        int32_t height = std::min(pageHeight, ApplyZoom(5) + ApplyZoom(page->VisibleHeight) + ApplyZoom(5));
        // The last page keeps its full height less the top margin, so a short ending does not
        // shrink to a strip. This waits for complete pagination, as before that the last page is
        // not known.
        if (complete && n == PageCount() - 1)
            height = std::max(height, pageHeight - TwipsToZoomedY(page->Params().TopMargin));
        return height;
    };

    // Facing pages leave slot 0 empty, so page n sits in slot n + 1: page 0 alone on the right,
    // then 1 and 2 together.
    const int32_t offset = facing ? 1 : 0;
    // In print layout every page's slot follows from its own size, so the
    // rows before the first changed page stand as they are (a keystroke
    // on page 1,000 repaginates the rest without going over them).
    const TPageArrangement arrangement{clientWidth, w, perRow, offset, TwipsToZoomedY(1440 * 100),
                                   firstParams.PageHeight};
    int32_t firstSlot = 0;
    // Draft view and hidden white space are excluded because there the heights depend on page
    // contents. The page must also lie within the range arranged last time, or its row top could
    // not be reused.
    if (!draft && !hide && arrangement == LastArrangement && fromPage > 0 && fromPage <= LastArrangedPages &&
        fromPage < PageCount()) {
        // Work restarts at the beginning of a row, since a row's height depends on all its slots.
        // With facing pages and fromPage 4, the row is 5 / 2 = 2 and the first slot is 4, which
        // holds page 3.
        const int32_t row = (fromPage + offset) / perRow;
        if (row > 0 && static_cast<size_t>(row) < PageRowTops.size())
            firstSlot = row * perRow;
    }
    LastArrangement = arrangement;
    int32_t rowTop = firstTop;
    if (firstSlot > 0) {
        rowTop = PageRowTops[static_cast<size_t>(firstSlot / perRow)];
        // The top of the restart row is dropped as well, because the loop pushes it again.
        PageRowTops.resize(static_cast<size_t>(firstSlot / perRow));
    } else {
        PageRowTops.clear();
    }
    LastPageRow = static_cast<int32_t>(PageRowTops.size()) - 1;
    LastPlaceholderPage = firstSlot - offset - 1;
    int32_t rowHeight = 0;
    bool rowHasSlot = false;
    int32_t lastBottom = rowTop;
    for (int32_t slot = firstSlot;; ++slot) {
        const int32_t n = slot - offset;
        const bool placeholder = n >= PageCount();
        if (placeholder && complete)
            break;
        if (slot % perRow == 0) {
            // The restart row already has its top, so only later rows move down by the height of
            // the row before.
            if (slot > firstSlot)
                rowTop += rowHeight + gap;
            rowHeight = 0;
            rowHasSlot = false;
            PageRowTops.push_back(rowTop);
            LastPageRow = static_cast<int32_t>(PageRowTops.size()) - 1;
        }
        int32_t height = slotHeight(n);
        if (placeholder) {
            // At least one pixel, so that placeholder rows always move down.
            height = std::max(1, height);
            // Placeholders only fill the scroll range that existed before. The first row is
            // exempt, and with heights of at least 1 the loop is sure to reach this limit.
            if (LastPageRow > 0 && rowTop + height + 10 > oldExtentHeight)
                break;
        }
        // The first slot sets the height outright instead of being compared with 0, otherwise the
        // -2 of an empty page would be lost and its row would take up room.
        rowHeight = rowHasSlot ? std::max(rowHeight, height) : height;
        rowHasSlot = true;
        lastBottom = rowTop + rowHeight;
        if (n < 0)
            continue;

        platform::TRect rect;
        if (placeholder) {
            const int32_t x = draft ? ScaleByDpi(28) - TwipsToZoomedX(firstParams.LeftMargin)
                                    : rowLeft + (slot % perRow) * (w + 10);
            rect = {x, rowTop, x + w, rowTop + height};
        } else {
            TPage& page = *Pages[static_cast<size_t>(n)];
            const int32_t pageWidth = TwipsToZoomedX(page.PageWidth);
            // In draft view the page starts left of its text by the margin, so the text itself
            // begins 28 DPI-scaled pixels from the edge whatever the margin is.
            int32_t x = draft ? ScaleByDpi(28) - TwipsToZoomedX(page.LeftMargin) : rowLeft + (slot % perRow) * (w + 10);
            if (!draft && perRow == 1 && pageWidth < w && pageWidth < clientWidth - 20)
                x = (clientWidth - 20 - pageWidth) / 2;
            rect = {x, rowTop, x + pageWidth, rowTop + height};
            page.ViewRect = rect;
        }
        StoreSlotRect(PageRectCache, n, rect);
        // Advances for real pages too, so it ends as the highest page with a cached rectangle,
        // which PageRect uses as its limit.
        LastPlaceholderPage = n;
    }

    LastArrangedPages = PageCount();
    int32_t extentHeight = lastBottom + (hide ? ApplyZoom(5) : 10);
    extentHeight = std::max(extentHeight, clientHeight);
    // The range does not shrink while pages are still being made.
    if (!complete)
        extentHeight = std::max(extentHeight, oldExtentHeight);
    ScrollExtent = {std::max(extentWidth, clientWidth), extentHeight};

    // A smaller extent can leave the scroll position beyond the end. The correcting scroll runs
    // with the silent flag, so it does not update the rulers from inside the arrangement.
    const platform::TPoint clamped = ClampScrollPos(ScrollPos);
    if (clamped != ScrollPos && !Flag(kFlagNoScrollApply)) {
        PushFlags(kFlagScrollSilently);
        ScrollTo(clamped);
        PopFlags();
    }
    const int32_t largeY = !draft && (ZoomKind == kZoomWholePage || ZoomKind == kZoomTwoPages)
                               ? h + 10 // one page per click
                               : MulDivPercent(clientHeight, 90);
    window.SetScrollRanges(ScrollExtent.X, ScrollExtent.Y, MulDivPercent(clientWidth, 90), largeY);
    window.UpdateScrollPageSizes();

    if (Flag(kFlagPagesLaidOut)) {
        // Rectangles may have moved, so the caret point is computed again, but only once pages are
        // laid out; the system caret follows only while the window has the focus.
        CalcCaretPoint();
        if (window.HasFocus())
            MoveSystemCaret();
    }
}

void TDoc::SetZoomMode(uint8_t kind) {
    const uint8_t before = ZoomKind;
    // The kind is stored first because ComputeZoomForKind takes no argument and has to find it in
    // the document.
    ZoomKind = kind;
    const int32_t zoom = ComputeZoomForKind();
    // A change of kind counts even at the same percentage, since the kind also decides how many
    // pages share a row.
    if (zoom != Zoom || kind != before)
        SetZoom(zoom);
}

// --- Scrolling ---------------------------------------------------------------------------

void TDoc::ScrollToY(int32_t y) {
    TDocWindow* window = Window();
    if (!window) {
        ScrollPos.Y = y;
        return;
    }
    window->HideCaret();
    window->HideTransientMarks();
    // Widened to 64 bits so that the difference of two distant positions cannot overflow.
    const int64_t distance = std::llabs(int64_t(y) - ScrollPos.Y);
    // A long jump repaints: moving pixels that all leave the view gains nothing.
    if (distance >= int64_t(window->ViewRect().Height()) * 17 / 20) {
        ScrollPos.Y = y;
        window->Invalidate(nullptr);
        if (!Flag(kFlagScrollSilently))
            window->UpdateRulers();
        return;
    }
    // The shift is old minus new, so moving down the document passes a negative value. It must be
    // taken before ScrollPos is overwritten, or it would be 0.
    window->Scroll(0, ScrollPos.Y - y);
    ScrollPos.Y = y;
    if (!Flag(kFlagScrollSilently))
        window->UpdateRulers();
}

void TDoc::ScrollToX(int32_t x) {
    TDocWindow* window = Window();
    if (!window) {
        ScrollPos.X = x;
        return;
    }
    window->HideCaret();
    window->HideTransientMarks();
    const int64_t distance = std::llabs(int64_t(x) - ScrollPos.X);
    if (distance >= int64_t(window->ViewRect().Width()) * 17 / 20) {
        ScrollPos.X = x;
        window->Invalidate(nullptr);
        if (!Flag(kFlagScrollSilently))
            window->UpdateRulers();
        return;
    }
    window->Scroll(ScrollPos.X - x, 0);
    ScrollPos.X = x;
    // The window's ruler refresh repaints only what is shown.
    if (!Flag(kFlagScrollSilently))
        window->UpdateRulers();
}

// --- Page lookups ------------------------------------------------------------------------

int32_t TDoc::FirstVisiblePage() const {
    const int32_t row = FirstVisibleRow(*this);
    if (row < 0)
        return 0;
    const int32_t perRow = std::max(1, PagesPerRow);
    // With facing pages row r starts at page 2r - 1, which for row 0 is the empty slot and is
    // raised to page 0.
    return std::max(0, ShowsFacingPages(*this) ? row * perRow - 1 : row * perRow);
}

// Walks down from the first visible row while the next row begins above the bottom of the view.
// The result is the last slot of that row and may lie past the last page: four pages at three per
// row give 5.
int32_t TDoc::LastVisiblePage() const {
    int32_t row = std::max(0, FirstVisibleRow(*this));
    const int32_t last = std::min<int32_t>(LastPageRow, static_cast<int32_t>(PageRowTops.size()) - 1);
    const int64_t bottom = int64_t(ScrollPos.Y) + ClientHeight(*this);
    while (row < last && PageRowTops[static_cast<size_t>(row + 1)] < bottom)
        ++row;
    const int32_t perRow = std::max(1, PagesPerRow);
    int32_t page = (row + 1) * perRow - 1;
    if (ShowsFacingPages(*this) && page > 0)
        --page;
    return page;
}

// Returns the first page that is wholly in view, otherwise the one whose edges are nearest to the
// view's. For a view from 0 to 1000, a page at -600 to 400 scores 1200 and one at 410 to 1410
// scores 820, so the second wins. On a tie the earlier page stays.
int32_t TDoc::MostVisiblePage() const {
    const int32_t first = FirstVisiblePage();
    const int32_t last = LastVisiblePage();
    const int64_t top = ScrollPos.Y;
    const int64_t bottom = top + ClientHeight(*this);
    int32_t best = first;
    int64_t bestScore = INT64_MAX;
    for (int32_t n = first; n <= last; ++n) {
        platform::TRect rect;
        PageRect(n, rect);
        if (rect.Top >= top && rect.Bottom <= bottom)
            return n;
        const int64_t score = std::llabs(rect.Top - top) + std::llabs(rect.Bottom - bottom);
        if (score < bestScore) {
            bestScore = score;
            best = n;
        }
    }
    return best;
}

// Real pages answer from their own rectangle. Higher numbers use the cache and are held to the
// last arranged slot, so any number past the end gives that slot's rectangle; negative ones give
// an empty one.
void TDoc::PageRect(int32_t page, platform::TRect& out) const {
    if (page >= 0 && page < PageCount()) {
        out = Pages[static_cast<size_t>(page)]->ViewRect;
        return;
    }
    out = page < 0 || LastPlaceholderPage < 0 ? platform::TRect{}
                                              : LoadSlotRect(PageRectCache, std::min(page, LastPlaceholderPage));
}

// --- Dropping the layout -----------------------------------------------------------------

void TDoc::DropParagraphLines() {
    SetAsidePages.clear();
    ParSummaries.Clear();
    // The pages must not go on listing lines that are freed here.
    for (auto& page : Pages) {
        for (TLine* line : page->Lines)
            if (line && line->Page == page.get())
                line->SetPage(nullptr);
        page->Lines.clear();
        page->MainLines.clear();
        page->FootnoteLines.clear();
        page->EndnoteLines.clear();
    }
    // The list labels keep their lines: only the list numbering builds them
    // again, and nothing that a new layout of the text changes moves them.
    for (auto& par : Paragraphs)
        par->RebuildLines(false, 0);
}

void TDoc::FreeLayout() {
    // Pages go first: freeing a page clears the page reference of its lines,
    // which must still exist then.
    Pages.clear();
    // Each paragraph on its own: one that fails does not keep the others'
    // lines alive.
    for (auto& par : Paragraphs) {
        try {
            par->RebuildLines(false, 0);
        } catch (...) {
        }
    }
}

// --- Page thumbnails ---------------------------------------------------------------------

namespace {

struct TThumbPage {
    platform::TRect Page;
    platform::TRect Text;
};

// Text rows: a one-pixel bar on every second pixel row, every sixth bar six
// pixels shorter, across each column of the format (one column without it).
void DrawTextRows(platform::TDeviceContext& dc, const platform::TRect& text, int32_t top, int32_t bottom,
                  const TPageParams& params, const TSectionFormat* format, int64_t scale, platform::TColorRef color) {
    // Rows are cut to the text area, so callers may pass computed bands that overshoot; an empty
    // band draws nothing.
    top = std::max(top, text.Top);
    bottom = std::min(bottom, text.Bottom);
    if (bottom <= top)
        return;
    struct TSpan {
        int32_t Left, Right;
    };
    std::vector<TSpan> spans;
    // The count is clamped to 1 through kMaxColumns, so a count of zero or less is drawn as one
    // column.
    if (!format || std::clamp(format->ColumnCount, 1, kMaxColumns) == 1) {
        spans.push_back({text.Left, text.Right});
    } else {
        TPageParams p = params;
        // The text width is worked out again from the page and its margins, so the columns match
        // the margins passed in, including a swapped pair.
        p.TextWidth = params.PageWidth - params.LeftMargin - params.RightMargin;
        const int32_t count = std::clamp(format->ColumnCount, 1, kMaxColumns);
        for (int32_t c = 0; c < count; ++c) {
            TColumnEntry column;
            GetColumnBounds(*format, p, c, column);
            const int32_t left = text.Left + static_cast<int32_t>(column.Left / scale);
            const int32_t right = text.Left + static_cast<int32_t>((int64_t(column.Left) + column.Width) / scale);
            // The right edge never falls left of the left edge, so a column too narrow at this
            // scale becomes an empty span.
            spans.push_back({left, std::max(left, right)});
            if (format->LineBetween != 0 && c > 0) {
                const int32_t x = text.Left + static_cast<int32_t>(column.LeftBound / scale);
                dc.FillRect({x, top, x + 1, bottom}, color);
            }
        }
    }
    int32_t row = 0;
    for (int32_t y = top; y < bottom; y += 2, ++row)
        for (const TSpan& span : spans) {
            // A span of six pixels or fewer loses its shortened bar entirely, which the test below
            // catches.
            const int32_t right = row % 6 == 5 ? span.Right - 6 : span.Right;
            if (right > span.Left)
                dc.FillRect({span.Left, y, right, y + 1}, color);
        }
}

void DrawEnvelope(platform::TDeviceContext& dc, const platform::TRect& page) {
    const TEnvelopeOptions& e = Options().Internal.Envelopes;
    const int32_t w = page.Width();
    const int32_t h = page.Height();
    const platform::TColorRef text = SchemeColor(kSchemeAutoText);
    // Positions are in ten-thousandths of the page: a left of 5000 on a page 200 pixels wide is
    // pixel 100. Bars are a third of the page wide, cut at its right and bottom edges.
    auto block = [&](int32_t left, int32_t top, int32_t height, int32_t step) {
        const int32_t x = page.Left + static_cast<int32_t>(int64_t(left) * w / 10000);
        const int32_t y0 = page.Top + static_cast<int32_t>(int64_t(top) * h / 10000);
        const int32_t right = std::min(page.Right, x + w / 3);
        for (int32_t y = y0; y < y0 + height && y < page.Bottom; y += step)
            if (right > x)
                dc.FillRect({x, y, right, y + 1}, text);
    };
    if (!e.OmitRetAddr)
        block(e.RA_Left, e.RA_Top, h / 7, 2);
    block(e.DA_Left, e.DA_Top, h / 3, 3);
    const int32_t side = (w + h) / 16;
    const int32_t right = page.Right - w / 20;
    const int32_t top = page.Top + h / 20;
    // A solid square near the top right corner: for a page of 200 by 100 it is 18 pixels wide, 10
    // from the right edge and 5 from the top.
    dc.FillRect({right - side, top, right, top + side}, text);
}

// Draws a mark of 2 by 3 pixels halfway between the text and the page edge. Alignment 1 is the
// centre, 2 the right and anything else the left, so the caller must first resolve the values that
// depend on the side.
void DrawPageNumberMark(platform::TDeviceContext& dc, const TThumbPage& t, bool bottom, int32_t alignment) {
    int32_t x = t.Text.Left;
    if (alignment == 1)
        x = (t.Text.Left + t.Text.Right) / 2 - 1;
    else if (alignment == 2)
        x = t.Text.Right - 2;
    const int32_t y = bottom ? (t.Text.Bottom + t.Page.Bottom) / 2 - 1 : (t.Page.Top + t.Text.Top) / 2 - 1;
    dc.FillRect({x, y, x + 2, y + 3}, SchemeColor(kSchemeAutoText));
}

} // namespace

void DrawPagePreview(platform::TDeviceContext& canvas, const platform::TRect& rect, const TPageParams& params,
                     int32_t mode, uint8_t applyTo, const TPageNumberPosition* pageNumber,
                     const TSectionFormat* format) {
    // Mirrored margins show two pages side by side, but only when no column format is being
    // previewed.
    const int32_t facing = params.MirrorMargins != 0 && !format ? 1 : 0;
    const int64_t across = int64_t(rect.Width()) - 10 * facing - 25;
    const int64_t down = int64_t(rect.Height()) - 25;
    if (across <= 0 || down <= 0 || params.PageWidth <= 0 || params.PageHeight <= 0)
        return;
    // Twips per pixel; at least 1 so that a tiny page stays finite.
    const int64_t scale =
        std::max<int64_t>(1, std::max(int64_t(params.PageWidth) * (1 + facing) / across, int64_t(params.PageHeight) / down));

    // Everything is drawn into a memory image in coordinates starting at 0, then copied in one
    // step, so the canvas never shows a half-drawn page.
    platform::TImage image(rect.Width(), rect.Height(), platform::TImageFormat::Argb32);
    auto dc = platform::CreateMemoryDC(&image);
    dc->FillRect({0, 0, rect.Width(), rect.Height()}, canvas.Brush().Color);

    const int32_t pageWidth = static_cast<int32_t>(params.PageWidth / scale);
    const int32_t pageHeight = static_cast<int32_t>(params.PageHeight / scale);
    const int32_t total = facing ? 2 * pageWidth + 15 : pageWidth;
    const int32_t left = (rect.Width() - total) / 2;
    const int32_t top = (rect.Height() - pageHeight) / 2;

    for (int32_t side = 0; side <= facing; ++side) {
        TPageParams p = params;
        // The left page of a facing pair has its margins exchanged.
        if (facing && side == 0)
            std::swap(p.LeftMargin, p.RightMargin);
        TThumbPage t;
        const int32_t x = left + side * (pageWidth + 10);
        t.Page = {x, top, x + pageWidth, top + pageHeight};
        t.Text = {x + static_cast<int32_t>(p.LeftMargin / scale), top + static_cast<int32_t>(p.TopMargin / scale),
                  x + pageWidth - static_cast<int32_t>(p.RightMargin / scale),
                  top + pageHeight - static_cast<int32_t>(p.BottomMargin / scale)};
        dc->FillRect(t.Page, SchemeColor(kSchemePageBackground));
        if (mode & kPreviewEnvelope) {
            DrawEnvelope(*dc, t.Page);
        } else if (!format || format->ColumnCount != kUndefinedAttr) {
            const platform::TColorRef shown = SchemeColor(kSchemeAutoText);
            const platform::TColorRef other = SchemeColor(kSchemeRulerBackground);
            const int32_t h = t.Text.Height();
            const int32_t y0 = t.Text.Top;
            // Text the setting would apply to uses the text colour, the rest the ruler background
            // colour. With a text height of 100, the forward case draws 0 to 22 and 24 to 76, and
            // the section cases 0 to 22, 24 to 52 and 78 to 100.
            switch (applyTo) {
            case kApplyThisPointForward:
                DrawTextRows(*dc, t.Text, y0, y0 + h / 5 + 2, p, nullptr, scale, other);
                DrawTextRows(*dc, t.Text, y0 + h / 5 + 4, y0 + h * 4 / 5 - 4, p, format, scale, shown);
                break;
            case kApplySelectedText:
            case kApplyThisSection:
            case kApplySelectedSections:
                DrawTextRows(*dc, t.Text, y0, y0 + h / 5 + 2, p, nullptr, scale, other);
                DrawTextRows(*dc, t.Text, y0 + h / 5 + 4, y0 + h * 3 / 5 - 8, p, format, scale, shown);
                DrawTextRows(*dc, t.Text, y0 + h * 4 / 5 - 2, t.Text.Bottom, p, nullptr, scale, other);
                break;
            default:
                DrawTextRows(*dc, t.Text, y0, t.Text.Bottom, p, format, scale, shown);
                break;
            }
        }
        if (pageNumber) {
            int32_t alignment = pageNumber->Alignment;
            // Alignment 3 is the side towards the facing page and 4 the side away from it. The
            // left page of a pair turns 3 into right and 4 into left; a right or single page does
            // the opposite.
            if (alignment == 3)
                alignment = facing && side == 0 ? 2 : 0;
            else if (alignment == 4)
                alignment = facing && side == 0 ? 0 : 2;
            DrawPageNumberMark(*dc, t, pageNumber->Bottom, alignment);
        }
        if (mode & kPreviewFrame) {
            const platform::TColorRef border = SchemeColor(kSchemePageBorderAndShadow);
            const platform::TRect& r = t.Page;
            dc->FillRect({r.Left, r.Top, r.Right, r.Top + 1}, border);
            dc->FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom}, border);
            dc->FillRect({r.Left, r.Top, r.Left + 1, r.Bottom}, border);
            dc->FillRect({r.Right - 1, r.Top, r.Right, r.Bottom}, border);
            // The shadow lies outside the page, four pixels wide and shifted four pixels from the
            // top and left corners.
            dc->FillRect({r.Right, r.Top + 4, r.Right + 4, r.Bottom + 4}, border);
            dc->FillRect({r.Left + 4, r.Bottom, r.Right + 4, r.Bottom + 4}, border);
        }
    }
    canvas.BitBlt(rect.Left, rect.Top, rect.Width(), rect.Height(), *dc, 0, 0, platform::TRop::SrcCopy);
}
