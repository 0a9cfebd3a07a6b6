/*
 * Works out which pages and lines of a document need painting, where the caret stands and how it
 * looks, and how far to scroll to show it. Positions go through three spaces: document units are
 * zoomed into view coordinates, and ViewToWindow shifts those by the scroll position into window
 * pixels. A caret move runs through PlaceCaret, which resolves the text position to a line and
 * page, updates the shape, computes the point, scrolls, and only then moves the system caret.
 * Pagination is on demand, so resolving a position or painting can add pages. The system caret and
 * the caret bitmap are shared by all documents.
 */
#include "document/DocView.h"

#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/Layout.h"
#include "document/Page.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/TwoByteText.h"
#include "foundation/drawing/Colors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/pictures/Bitmaps.h"
#include "foundation/settings/Options.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Resources.h"
#include "platform/Caret.h"
#include "platform/Controls.h"

#include <algorithm>
#include <cmath>

namespace {

using platform::TPoint;
using platform::TRect;
using platform::TRegion;

// Rounds towards positive infinity for either sign of a, provided b is positive: CeilDiv(17, 4) is
// 5 and CeilDiv(-7, 4) is -1.
int32_t CeilDiv(int32_t a, int32_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

TRect Grown(const TRect& r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return {r.Left - left, r.Top - top, r.Right + right, r.Bottom + bottom};
}

// Right and bottom edges are exclusive, so rectangles that merely touch do not meet, and an empty
// one meets nothing.
bool Meets(const TRect& a, const TRect& b) {
    return !a.IsEmpty() && !b.IsEmpty() && a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom &&
           b.Top < a.Bottom;
}

// Shared edges count as inside, so a rectangle is inside itself.
bool Inside(const TRect& inner, const TRect& outer) {
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom;
}

TRect Offset(const TRect& r, int32_t dx, int32_t dy) { return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy}; }

// What of the view plane the window shows, in view coordinates.
TRect VisibleView(const TDoc& doc) {
    // Without a window the result has no extent, so Meets finds nothing visible in it.
    const TRect view = doc.Window() ? doc.Window()->ViewRect() : TRect{};
    return {doc.ScrollPos.X, doc.ScrollPos.Y, doc.ScrollPos.X + view.Width(), doc.ScrollPos.Y + view.Height()};
}

// Undoes the scrolling and adds the view's own offset in the window: with the view at left 10 and
// ScrollPos.X 100, view x 130 becomes window x 40.
TRect ViewToWindow(const TDoc& doc, const TRect& r) {
    const TRect view = doc.Window() ? doc.Window()->ViewRect() : TRect{};
    return Offset(r, view.Left - doc.ScrollPos.X, view.Top - doc.ScrollPos.Y);
}

void UsePalette(bool defaultPalette) {
    if (TColorManager* colors = ColorManager())
        defaultPalette ? colors->UseDefaultPalette() : colors->UseCustomPalette();
}

// A document in print preview paints in the colours that print. The palette
// that was current comes back afterwards: a print job may be using the
// default one while the screen repaints.
class TPaletteOfView {
public:
    explicit TPaletteOfView(const TDoc& doc)
        : m_wasDefault(ColorManager() && ColorManager()->UsesDefaultPalette()) {
        // The member initialiser has already recorded the current palette by now; switching first
        // would lose the one to restore.
        UsePalette(doc.PrintPreview);
    }
    ~TPaletteOfView() { UsePalette(m_wasDefault); }
    // A copy would restore the palette a second time, when the copy is destroyed.
    TPaletteOfView(const TPaletteOfView&) = delete;
    TPaletteOfView& operator=(const TPaletteOfView&) = delete;

private:
    bool m_wasDefault;
};

platform::TColorRef SchemeColor(int element, TColor fallback) {
    TColorManager* colors = ColorManager();
    const TColor c = colors ? colors->CurrentPalette().Color(element) : fallback;
    // Keeps the low 24 bits, dropping whatever a colour value carries above them.
    return static_cast<platform::TColorRef>(c) & 0xFFFFFF;
}

// The line painter takes the left margin from the page's own section.
int32_t PageLeftMargin(TDoc& doc, const TPage& page) {
    const TSection* section = page.Section();
    if (!section)
        return doc.TwipsToZoomedX(kDefaultSideMargin);
    return doc.TwipsToZoomedX(section->PageParams.LeftMargin);
}

// The painter draws a line of a later column at the page's left plus
// TLine::ColumnLeft, which counts the left margin in; the view adds the
// margin itself.
int32_t ColumnLeft(TDoc& doc, const TLine& line) {
    // The first column, a line outside columns and a line without a page need no shift.
    if (line.Column <= 0 || !line.Page)
        return 0;
    return line.ColumnLeft() - PageLeftMargin(doc, *line.Page);
}

// Ascent and descent in zoomed pixels of the font a format selects.
struct TCaretFontMetrics {
    int32_t Ascent = 0;
    int32_t Descent = 0;
    bool Italic = false;
};

// Four fifths of the font's height above the baseline: the answer without a
// font manager.
TCaretFontMetrics ArithmeticCaretFontMetrics(TDoc& doc, const TCharFormat& format) {
    // Sizes are in half points, so an unset size counts as 12 points. Sub- or superscript takes 65
    // %, which turns 24 into 15.
    int32_t halfPoints = format[kCharSize] > 0 ? format[kCharSize] : 24;
    if (format[kCharScript] == 1 || format[kCharScript] == 2)
        halfPoints = std::max(1, halfPoints * 65 / 100);
    const int32_t height = std::abs(doc.FontSizeToZoomedLogHeight(halfPoints));
    TCaretFontMetrics m;
    // Adding 2 before dividing by 5 rounds to the nearest pixel. The descent is the remainder, so
    // the two always add up to the height: 16 gives 13 and 3.
    m.Ascent = (height * 4 + 2) / 5;
    m.Descent = height - m.Ascent;
    m.Italic = format[kCharItalic] != 0 && format[kCharItalic] != kUndefinedAttr;
    return m;
}

// The metrics of the font layout selects for the format at the zoom, small
// caps at 80 %.
TCaretFontMetrics CaretFontMetrics(TDoc& doc, const TCharFormat& format) {
    if (!FontManagerExists())
        return ArithmeticCaretFontMetrics(doc, format);
    // Must come before LayoutFont(), whose result is read as the font just selected.
    doc.SelectFormatFont(format, kSelectZoomed | kSelectSmallCapsSize);
    const TLayoutFont& font = LayoutFont();
    if (!font.Font)
        return ArithmeticCaretFontMetrics(doc, format);
    TCaretFontMetrics m;
    m.Ascent = font.Ascent;
    m.Descent = font.Descent;
    m.Italic = font.Font->Metrics.Italic != 0;
    return m;
}

void InstallDefaults(TViewServices& s) {
    s.NoPaint = [] { return false; };
}

TViewServices& Services() {
    // The initialiser fills in the defaults on first use, so NoPaint can be called without any
    // set-up.
    static TViewServices services = [] {
        TViewServices s;
        InstallDefaults(s);
        return s;
    }();
    return services;
}

// Pagination that lays out `more` pages at a time, doubling each pass, until
// `done` holds. It stops when a pass adds no page, so that a paragraph the
// pagination never places cannot hold the caller in an endless loop.
template <typename Done>
void PaginateUntil(TDoc& doc, Done done) {
    // Leaves before touching the status, so a position that is already laid out causes no status
    // traffic.
    if (done())
        return;
    DocShellServices().PushStatus();
    int32_t more = 1;
    while (!done()) {
        const int32_t before = doc.PageCount();
        PaginateToPageCount(doc, before + more);
        if (doc.PageCount() == before)
            break;
        // Doubling keeps the number of passes small for a distant target: from 3 pages the goals
        // are 4, 6, 10 and 18. The cap keeps the step from overflowing.
        more = more < (1 << 20) ? more * 2 : more;
    }
    DocShellServices().PopStatus();
}

// Gives null for an index out of range, including a line number left over from an earlier layout
// that had more lines.
TLine* LineOf(TDoc& doc, const TTextPos& pos) {
    if (pos.Par < 0 || pos.Par >= doc.ParCount())
        return nullptr;
    TPar& par = doc.Par(pos.Par);
    if (pos.Line < 0 || pos.Line >= par.LineCount())
        return nullptr;
    return par.Lines[static_cast<size_t>(pos.Line)].get();
}

TPage* PageOf(TDoc& doc, int32_t index) {
    if (index < 0 || index >= doc.PageCount())
        return nullptr;
    return doc.Pages[static_cast<size_t>(index)].get();
}

} // namespace

TViewServices& ViewServices() { return Services(); }
void ResetViewServices() { InstallDefaults(Services()); }

void PaginateToPageCount(TDoc& doc, int32_t pageCount) {
    if (doc.Flag(kFlagPaginationComplete) || doc.PageCount() >= pageCount)
        return;
    // The last page is passed as an index, not a count: with 3 pages laid out and 5 wanted, the
    // call is Paginate(3, 4, 3).
    doc.Paginate(doc.PageCount(), pageCount - 1, doc.PageCount());
}

// The zoomed origin plus the display widths, so that the caret stands
// exactly at a drawn glyph edge.
int32_t ZoomedCharX(TLine& line, int32_t n) {
    const TDoc* doc = line.Par ? line.Par->Document : nullptr;
    if (!doc)
        return line.XOrigin();
    // The widths must be computed before their count is used to clamp n. An n past the end then
    // gives the right edge of the last character.
    line.ComputeDisplayWidths();
    n = std::clamp<int32_t>(n, 0, static_cast<int32_t>(line.DisplayWidths().size()));
    // Adds up the whole-pixel widths one by one. Zooming a summed width instead could round
    // differently and put the caret beside the glyph edge.
    int32_t x = doc->ApplyZoom(line.XOrigin());
    for (int32_t i = 0; i < n; ++i)
        x += line.DisplayWidths()[static_cast<size_t>(i)];
    return x;
}

// --- The caret we draw ourselves ---------------------------------------------

TSystemCaret& SystemCaret() {
    static TSystemCaret caret;
    return caret;
}

// A new caret starts undrawn and is at least one pixel each way. The position is left alone, so
// SetPos must follow.
void TSystemCaret::Create(const TDoc* owner, int32_t width, int32_t height, bool slanted) {
    m_owner = owner;
    m_size = {std::max(1, width), std::max(1, height)};
    m_slanted = slanted;
    m_drawn = false;
}

// Draws nothing, so a caret on screen has to be hidden first, as PlaceCaret does; afterwards
// m_drawn no longer tells that it was there.
void TSystemCaret::Destroy() {
    m_owner = nullptr;
    m_drawn = false;
}

void TSystemCaret::Draw(platform::TDeviceContext& dc) const {
    if (!m_owner)
        return;
    TCaretBitmap* bitmap = CaretBitmap();
    // The bitmap is shared and may hold a shape of another size. Unless it fits exactly, a solid
    // bar is inverted instead.
    if (m_slanted && bitmap && bitmap->Width() == m_size.X && bitmap->Height() == m_size.Y)
        dc.BitBlt(m_pos.X, m_pos.Y, m_size.X, m_size.Y, bitmap->DC(), 0, 0, platform::TRop::SrcInvert);
    else
        dc.InvertRect({m_pos.X, m_pos.Y, m_pos.X + m_size.X, m_pos.Y + m_size.Y});
}

void TSystemCaret::Blink(platform::TDeviceContext& dc) {
    if (!m_owner)
        return;
    m_drawn = !m_drawn;
    Draw(dc);
}

int32_t TSystemCaret::BlinkInterval() { return platform::CaretBlinkTime(); }

// --- Painting ----------------------------------------------------------------

void TDoc::SetPaintRegion(const TRect& rect) { UpdateRegion = TRegion(rect); }

bool TDoc::IsPageInRect(int32_t page, const TRect& rect) const {
    if (page < 0 || page >= PageCount())
        return false;
    TRect r = Pages[static_cast<size_t>(page)]->ViewRect;
    // Allows for the one-pixel frame on all sides and the four-pixel shadow at the right and
    // bottom.
    if (ViewMode == kViewPrintLayout)
        r = Grown(r, 1, 1, 5, 5);
    return Meets(r, rect);
}

// Works in two passes. Without a device context it only invalidates the part of UpdateRegion
// inside the view; the paint event then calls again with a context, and that call draws. Pages
// come first and are cut out of the background region, so the final fill covers just the space
// between and around them, without painting over a page.
void TDoc::PaintView(platform::TDeviceContext* dc) {
    TDocWindow* window = Window();
    if (!window || Services().NoPaint())
        return;
    if (!dc) {
        // The window paints in its own paint event; it is told what to paint.
        const TRegion todo = UpdateRegion.Intersected(TRegion(window->ViewRect()));
        for (const TRect& r : todo.Rects())
            window->Invalidate(&r);
        SetFlag(kFlagPainted, true);
        return;
    }
    const TPaletteOfView palette(*this);
    window->HideCaret();
    window->HideTransientMarks();
    // Pagination and painting below run with this flag off until the matching PopFlags, so no
    // return may be added in between.
    PushFlagsOff(kFlagPagesLaidOut);
    const int32_t pagesBefore = PageCount();
    const bool print = ViewMode == kViewPrintLayout;
    const bool shadow = print && !Options().HideWhiteSpace && !PrintPreview;
    const platform::TColorRef frameColor = SchemeColor(kSchemePageBorderAndShadow, RgbColor(0, 0, 0));
    const platform::TColorRef spaceColor =
        print ? SchemeColor(kSchemeInterpageSpace, RgbColor(128, 128, 128)) : SchemeColor(kSchemePageBackground, RgbColor(255, 255, 255));

    const TRect view = window->ViewRect();
    TRegion background(view);
    const int32_t first = FirstVisiblePage();
    int32_t last = Flag(kFlagFirstPageOnly) ? first : LastVisiblePage();
    for (int32_t i = first; i <= last; ++i) {
        // The visible range can reach past the pages laid out so far. New pages can change what is
        // visible, so the end is worked out again, unless only the first page is wanted.
        if (i >= PageCount() && !Flag(kFlagPaginationComplete)) {
            DocShellServices().PushStatus();
            PaginateToPageCount(*this, last + 1);
            DocShellServices().PopStatus();
            if (!Flag(kFlagFirstPageOnly))
                last = std::max(LastVisiblePage(), std::min(last, PageCount() - 1));
        }
        TPage* page = PageOf(*this, i);
        // The document ended before the expected last page.
        if (!page)
            break;
        const TRect rect = ViewToWindow(*this, page->ViewRect);
        background = background.Subtracted(TRegion(print ? Grown(rect, 1, 1, 1, 1) : rect));
        if (!UpdateRegion.Intersected(TRegion(rect)).IsEmpty()) {
            // Marks the page for the picture memory just while it paints; -1 means that no page is
            // painting.
            PictureMemory().PaintingPage = i;
            page->Paint(*dc, rect.Left, kAllParagraphs, rect.Top);
            PictureMemory().PaintingPage = -1;
        }
        if (!print)
            continue;
        const TRect frame = Grown(rect, 1, 1, 1, 1);
        // What is left after taking the page out of the grown rectangle is a ring one pixel wide.
        const TRegion frameRegion = TRegion(frame).Subtracted(TRegion(rect));
        dc->FillRegion(frameRegion.Intersected(UpdateRegion), frameColor);
        if (!shadow)
            continue;
        // The strips form an L set in by 4 pixels at its two ends. The right one stops where the
        // bottom one starts, so they do not overlap. They cover part of the frame, which has the
        // same colour.
        for (const TRect& strip : {TRect{rect.Left + 4, rect.Bottom, rect.Right + 4, rect.Bottom + 4},
                                   TRect{rect.Right, rect.Top + 4, rect.Right + 4, rect.Bottom}}) {
            const TRegion s = TRegion(strip).Intersected(UpdateRegion);
            if (!s.IsEmpty())
                dc->FillRegion(s, frameColor);
            // Cut out even when the strip needed no drawing, so the background fill leaves the
            // shadow alone.
            background = background.Subtracted(TRegion(strip));
        }
    }
    dc->FillRegion(background.Intersected(UpdateRegion), spaceColor);
    ReleasePicturesFarFromView(*this, first, last);

    PopFlags();
    // Read after PopFlags, because within the bracket the flag had been turned off.
    if (Flag(kFlagPagesLaidOut) && window->HasFocus())
        window->MarkCaretPending();
    if (PageCount() != pagesBefore)
        DocShellServices().InvalidateUI();
    SetFlag(kFlagPainted, true);
}

// Trusts the line and page indexes in linePos, so the position must be resolved first. If the
// caret overlaps the line it is hidden and caretShown becomes false, which tells the caller that
// it has to be shown again; a flag already false is left as it is.
void TDoc::PaintLine(const TTextPos& linePos, bool& caretShown, platform::TDeviceContext* dc) {
    TDocWindow* window = Window();
    TLine* line = LineOf(*this, linePos);
    TPage* page = PageOf(*this, linePos.Page);
    if (!window || !line || !page)
        return;
    const TPaletteOfView palette(*this);
    const bool print = ViewMode == kViewPrintLayout;
    const TRect visible = VisibleView(*this);
    if (!Meets(print ? Grown(page->ViewRect, 1, 1, 5, 5) : page->ViewRect, visible))
        return;

    // Applies only to the last line of a page in print layout, outside columns and the header and
    // footer story, on a page without a footer. Such a line is repainted 15 % taller: 20 pixels
    // become 23.
    const bool taller = line->ExtendedRepaint && line->Column < 0 && !page->Lines.empty() &&
                        page->Lines.back() == line && print && (!Options().HideWhiteSpace || PrintPreview) &&
                        StoryOfParagraph(linePos.Par) != kStoryHeadersFooters && page->Footer == kNoObject;
    const int32_t top = page->ViewRect.Top + ApplyZoom(line->Y);
    int32_t height = ApplyZoom(line->Height);
    if (taller)
        height = height * 115 / 100;
    const TRect rect{page->ViewRect.Left, top, page->ViewRect.Right, top + height + 1};
    if (!Meets(rect, visible))
        return;
    if (caretShown && Meets(CaretRect(), rect)) {
        window->HideCaret();
        caretShown = false;
    }
    const TRect onWindow = ViewToWindow(*this, rect);
    if (!dc) {
        window->Invalidate(&onWindow);
    } else {
        window->HideTransientMarks();
        dc->SetClipRegion(TRegion(onWindow));
        // The flag is set just around the call that paints the line, so that no other line is
        // painted as extended.
        SetFlag(kFlagExtendedLastLine, taller);
        // The painter takes a line of a later column at its column's left edge,
        // as the page draws it.
        const TRect pageOnWindow = ViewToWindow(*this, page->ViewRect);
        // Uses the line's own method, which includes the left margin, and not the helper above,
        // which takes it off.
        line->Paint(*dc, pageOnWindow.Left + line->ColumnLeft(), onWindow.Top);
        SetFlag(kFlagExtendedLastLine, false);
        dc->RemoveClipRegion();
    }
    SetFlag(kFlagPainted, true);
}

// --- Positions and the caret point -------------------------------------------

void TDoc::ResolvePosition(TTextPos& pos, bool preferLineEnd) {
    if (pos.Par < 0 || pos.Par >= ParCount())
        return;
    PushFlagsOff(kFlagPagesLaidOut);
    TPar& par = Par(pos.Par);
    // The paragraph has to be broken into lines before an offset can be matched to one, and the
    // line needs a page before Page can be set. Hence two rounds of pagination.
    PaginateUntil(*this, [&] { return par.IsPaginated(); });
    pos.Offset = std::clamp(pos.Offset, 0, par.CharCount());
    // At a line break one offset belongs to two lines, the end of one and the start of the next;
    // the old line number and preferLineEnd are passed to settle it.
    const int32_t line = par.LineOfChar(pos.Offset, pos.Line, preferLineEnd);
    if (line >= 0) {
        pos.Line = line;
        const TLine& l = *par.Lines[static_cast<size_t>(line)];
        PaginateUntil(*this, [&] { return l.Page != nullptr; });
        // If pagination stops without placing the line, Page keeps the value it came with.
        if (l.Page)
            pos.Page = l.Page->PageIndex;
    }
    PopFlags();
}

int32_t LineOriginX(TDoc& doc, TLine& line) {
    if (!line.Page)
        return 0;
    // The line's XOrigin is not added here, since ZoomedCharX starts from it and would count it
    // twice.
    int32_t x = line.Page->ViewRect.Left + PageLeftMargin(doc, *line.Page);
    if (line.Column >= 0)
        x += ColumnLeft(doc, line);
    return x;
}

int32_t LineTopY(TDoc& doc, const TLine& line) {
    return line.Page ? line.Page->ViewRect.Top + doc.ApplyZoom(line.Y) : 0;
}

// Needs a resolved Caret and the ascent, descent and shift from UpdateCaretShape, so it has to run
// after both. If the line or page does not exist, CaretPoint keeps its old value.
void TDoc::CalcCaretPoint() {
    TLine* line = LineOf(*this, Caret);
    TPage* page = PageOf(*this, Caret.Page);
    if (!line || !page)
        return;
    int32_t x = page->ViewRect.Left + PageLeftMargin(*this, *page) +
                ZoomedCharX(*line, Caret.Offset - line->FirstChar) - CaretXShift;
    if (line->Column >= 0)
        x += ColumnLeft(*this, *line);

    const TPar& par = Par(Caret.Par);
    const int32_t spacing = par.Format[kParLineSpacing];
    const bool multiple = par.Format[kParLineSpacingMultiple] == 1;
    const int32_t textTop = line->Y + line->TextTop();
    int32_t y;
    // Negative spacing is an exact line height, with the baseline 8/10 of the way down: a height
    // of 20 zoomed pixels puts it 16 below the text top.
    if (!multiple && spacing < 0) {
        y = page->ViewRect.Top + ApplyZoom(textTop) + TwipsToZoomedY(-spacing) * 8 / 10;
    } else {
        y = page->ViewRect.Top + ApplyZoom(textTop + line->Ascent);
        // Multiple spacing below 240 squeezes the line, so the baseline moves up by the missing
        // share of the text ascent. With spacing 180 and a text ascent of 16, that is 4 units
        // before zooming.
        if (multiple && spacing > 0 && spacing < 240)
            y -= ApplyZoom(line->TextAscent * (240 - spacing) / 240);
    }

    double ascent = CaretAscent;
    double descent = CaretDescent;
    // The metrics were taken at 80 % for small caps; dividing by 0.8 brings back the full size,
    // matching the taller caret of UpdateCaretShape.
    if ((CaretFormat[kCharSmallCaps] & 0xFF) == 1) {
        ascent /= 0.8;
        descent /= 0.8;
    }
    double top = y;
    // Script metrics are 65 % of full size. Case 1 lines the caret's top up with the top of
    // full-size text: an ascent of 13 puts it 20 pixels above the baseline. Case 2 lines its
    // bottom up with the full-size descent.
    switch (CaretFormat[kCharScript]) {
    case 1: top -= ascent / 0.65; break;
    case 2: top += descent / 0.65 - ascent - descent; break;
    default: top -= ascent; break;
    }
    const int32_t raise = CaretFormat[kCharVerticalOffset];
    // The offset is in points, 20 twips each, and a positive one moves the caret up.
    if (raise != 0 && raise != kUndefinedAttr)
        top -= TwipsToZoomedY(raise * 20);
    CaretPoint = {x, static_cast<int32_t>(std::lround(top))};
}

// Adds 14 pixels at each side and 2 above and below: a 2 by 16 caret at (100, 50) gives (86, 48,
// 116, 68).
TRect TDoc::CaretRect() const {
    return {CaretPoint.X - 14, CaretPoint.Y - 2, CaretPoint.X - 14 + CaretSize.X + 28,
            CaretPoint.Y - 2 + CaretSize.Y + 4};
}

// Tests the padded rectangle, so a caret close to the view's edge counts as not visible even when
// its own pixels show.
bool TDoc::IsCaretVisible() const { return Inside(CaretRect(), VisibleView(*this)); }

// --- Caret shape and the system caret ----------------------------------------

void TDoc::UpdateCaretShape() {
    // With a selection, or when the format follows the text, the shape comes from the characters
    // at the caret. Otherwise it shows the pending format, the one the next typed text would take.
    if (HasSelection() || (Flag(kFlagCaretFormatFollowsText) && !Flag(kFlagKeepCharFormat)))
        CharFormatAt(Caret, CaretFormat);
    else
        CaretFormat = CurCharFormat;
    const TCaretFontMetrics m = CaretFontMetrics(*this, CaretFormat);
    CaretAscent = m.Ascent;
    CaretDescent = m.Descent;
    CaretItalic = m.Italic;

    int32_t height = CaretAscent + CaretDescent;
    if ((CaretFormat[kCharSmallCaps] & 0xFF) == 1)
        height = height * 10 / 8;
    height = std::max(1, height);
    // The stroke is one pixel wide below a height of 16 and two from there on.
    const int32_t lineWidth = height < 16 ? 1 : 2;
    if (!CaretItalic) {
        CaretSize = {lineWidth, height};
        CaretXShift = 1;
        return;
    }
    // The slant moves one pixel per four of height, so a height of 18 takes 5 steps and a bitmap 6
    // pixels wide.
    const int32_t n = CeilDiv(height, 4);
    CaretSize = {n + 1, height};
    // Moves the bitmap left by the slant below the baseline, so the stroke crosses the baseline at
    // the insertion point.
    CaretXShift = CeilDiv(CaretDescent, 4) + 1;

    TCaretBitmap* bitmap = CaretBitmap();
    const TDocShellServices& shell = DocShellServices();
    // The bitmap is shared, so only the active document may redraw it.
    if (!bitmap || !shell.ActiveDocument || shell.ActiveDocument() != this)
        return;
    bitmap->SetSize(CaretSize.X, CaretSize.Y);
    platform::TMemoryDC& dc = bitmap->DC();
    // The bitmap is drawn with XOR: black leaves the screen as it is, and the white stroke inverts
    // it.
    dc.FillRect({0, 0, CaretSize.X, CaretSize.Y}, platform::Rgb(0, 0, 0));
    // One pixel right for every four pixels up, like the italic edges of the selection.
    for (int32_t k = 0; k < n; ++k)
        dc.FillRect({k, height - 4 * k - 4, k + lineWidth, height - 4 * k}, platform::Rgb(255, 255, 255));
}

void TDoc::DrawCaret(platform::TDeviceContext& dc) {
    const TRect at = ViewToWindow(*this, {CaretPoint.X, CaretPoint.Y, CaretPoint.X + CaretSize.X, CaretPoint.Y + CaretSize.Y});
    TCaretBitmap* bitmap = CaretBitmap();
    if (CaretItalic && bitmap && bitmap->Width() == CaretSize.X && bitmap->Height() == CaretSize.Y)
        dc.BitBlt(at.Left, at.Top, CaretSize.X, CaretSize.Y, bitmap->DC(), 0, 0, platform::TRop::SrcInvert);
    else
        dc.InvertRect(at);
}

void TDoc::CreateSystemCaret() { SystemCaret().Create(this, CaretSize.X, CaretSize.Y, CaretItalic); }

// Does nothing when another document owns the caret, so a background view cannot pull it away.
void TDoc::MoveSystemCaret() {
    const TRect at = ViewToWindow(*this, {CaretPoint.X, CaretPoint.Y, CaretPoint.X, CaretPoint.Y});
    if (SystemCaret().Owner() == this)
        SystemCaret().SetPos({at.Left, at.Top});
}

// --- Scrolling ---------------------------------------------------------------

TPoint TDoc::ScrollPositionToShow(const TRect& r, int32_t mode) const {
    const TRect view = VisibleView(*this);
    const int32_t vw = view.Width();
    const int32_t vh = view.Height();
    // Mode 3 goes a fifth of the view's width further sideways, so that typing at the edge does
    // not scroll at every character.
    const bool fifth = mode == 3 && ZoomKind != kZoomTextWidth;
    TPoint p = ScrollPos;
    if (r.Left < view.Left) {
        p.X = r.Left - (fifth ? vw / 5 : 0);
    } else if (r.Right > view.Right) {
        if (r.Width() < vw)
            p.X = view.Left + (r.Right - view.Right) + (fifth ? vw / 5 : 0);
        else
            p.X = r.Left;
    }
    if (r.Top < view.Top) {
        p.Y = r.Top;
    } else if (mode == 1 || mode == 2) {
        // Mode 1 puts the bottom of r at mid-height: with a view of 600 and r.Bottom at 500, the
        // top becomes 200. Mode 2 brings r close to the top. The maximum keeps both from scrolling
        // up.
        const int32_t b = mode == 1 ? vh / 2 : std::max(vh * 5 / 100, r.Height());
        p.Y = std::max(view.Top, r.Bottom - b);
    } else if (r.Bottom > view.Bottom) {
        p.Y = r.Height() < vh ? view.Top + (r.Bottom - view.Bottom) : r.Top;
    }
    // Scrolls on by a third of the free height in the direction of travel: a view of 600 and a
    // rectangle of 30 give 190 more.
    if (Flag(kFlagAnticipatoryScroll) && r.Height() < vh) {
        if (p.Y < view.Top)
            p.Y -= (vh - r.Height()) / 3;
        else if (r.Bottom >= view.Bottom)
            p.Y += (vh - r.Height()) / 3;
    }
    p.X = std::min(p.X, ScrollExtent.X - vw);
    // An extent smaller than the view leaves 0 as the only place.
    p.Y = std::max(0, std::min(p.Y, ScrollExtent.Y - vh));
    return p;
}

void TDoc::ScrollCaretIntoView(int32_t mode) {
    if (Flag(kFlagKeepView) || !Window())
        return;
    TRect r = CaretRect();
    const int32_t h = r.Height();
    const int32_t vh = VisibleView(*this).Height();
    // Modes 4 to 6 ask for context around the caret, up to six caret heights on one side. The
    // limit vh - h keeps the rectangle within the view: with h 20 and vh 100, it grows by 80 and
    // not 120.
    switch (mode) {
    case 4: r.Top -= 2 * h; r.Bottom += 2 * h; break;
    case 5: r.Top -= std::min(vh - h, 6 * h); break;
    case 6: r.Bottom += std::min(vh - h, 6 * h); break;
    default: r.Bottom += 4 + ThemedPaddedBorderWidth(); break;
    }
    if (const TLine* line = LineOf(*this, Caret)) {
        // On a line with a tall ascent the top of the line should show too, but the rectangle
        // takes at most nine tenths of the view for it.
        const int32_t b = std::min(vh * 9 / 10, ApplyZoom(line->Ascent) * 11 / 10);
        const TRect caret = CaretRect();
        r.Top = std::min(r.Top, caret.Bottom - b);
    }
    // Modes 1 and 2 position the caret even when it is already visible.
    if (mode == 1 || mode == 2 || !Inside(r, VisibleView(*this)))
        ScrollTo(ScrollPositionToShow(r, mode));
}

// --- Placing the caret -------------------------------------------------------

void TDoc::PlaceCaret(const TTextPos& pos, int32_t flags) {
    TSelectionServices& selection = SelectionServices();
    if (!Flag(kFlagKeepMisspeltTracking))
        selection.ResetMisspeltTracking(*this);
    const TTextPos old = Caret;
    const int32_t oldLine = Caret.Line;
    Caret = pos;
    if (const int32_t snapped = SnapToCharBoundary(*this, Caret.Par, Caret.Offset, TCharSnap::Forward);
        snapped != Caret.Offset) {
        Caret.Offset = snapped;
        // The snapped offset may lie on another line or page.
        ResolvePosition(Caret, false);
    }
    // Once the flag is dropped for lack of a selection, it means that one was really cleared,
    // which the early return below relies on.
    if (!HasSelection())
        flags &= ~kCaretClearSelection;
    else if (flags & kCaretClearSelection)
        ClearSelection(0);

    // Steps back over closing codes, so that the caret stands before a paragraph end or break and
    // not after it: offset 4 behind "abc" and its end code becomes 3. It stops at the line's
    // start, so the caret stays on its line.
    if (!(flags & kCaretNoLineEndAdjust) && !HasSelection() && Caret.Par >= 0 && Caret.Par < ParCount()) {
        const TPar& par = Par(Caret.Par);
        const TLine* line = LineOf(*this, Caret);
        const int32_t lineStart = line ? line->FirstChar : 0;
        bool moved = false;
        while (Caret.Offset > lineStart && Caret.Offset <= par.CharCount()) {
            const uint8_t c = par.PlainText().Data()[Caret.Offset - 1];
            if (c < kCodeParEnd || c > kCodePageBreak)
                break;
            --Caret.Offset;
            moved = true;
        }
        if (moved)
            ResolvePosition(Caret, false);
    }

    TDocWindow* window = Window();
    // An unmoved caret needs no refresh if it is still visible. The line is compared as well,
    // since one offset can stand at the end of a line or the start of the next.
    if ((flags & kCaretIfMoved) && old == Caret && oldLine == Caret.Line && !(flags & kCaretClearSelection) &&
        !Flag(kFlagPendingFormatChanged)) {
        CalcCaretPoint();
        if (IsCaretVisible())
            return;
    }
    // Must precede UpdateCaretShape, which may take its format from CurCharFormat.
    if (!HasSelection() && Caret.Par >= 0 && Caret.Par < ParCount()) {
        CurParFormat = Par(Caret.Par).Format;
        if (!Flag(kFlagKeepCharFormat)) {
            CharFormatAt(Caret, CurCharFormat);
            SetFlag(kFlagPendingFormatChanged, false);
        }
    }
    const bool focused = window && window->HasFocus();
    // Hiding has to come first, because Destroy forgets the owner without restoring the pixels.
    if (focused) {
        window->HideCaret();
        SystemCaret().Destroy();
    }
    if (!Flag(kFlagKeepCaretShape))
        UpdateCaretShape();
    if (focused)
        CreateSystemCaret();
    CalcCaretPoint();

    ScrollCaretIntoView(Flag(kFlagTypingRefresh) ? 3 : 0);
    // ScrollPositionToShow sets no lower limit for X, so the horizontal position is clamped here.
    const TPoint clamped = ClampScrollPos(ScrollPos);
    if (clamped.X != ScrollPos.X)
        ScrollTo(clamped);

    // The window position depends on ScrollPos, so the caret moves only after all scrolling is
    // done.
    if (focused) {
        MoveSystemCaret();
        window->MarkCaretPending();
    }
    DocShellServices().InvalidateUI();
    if (!Flag(kFlagKeepFindMark))
        selection.ClearFindMarks(*this);
}

void TDoc::SetCaretAt(int32_t par, int32_t offset, int32_t flags, int32_t lineHint) {
    if (ParCount() == 0)
        return;
    // Out-of-range arguments go to the nearest valid place instead of failing.
    par = std::clamp(par, 0, ParCount() - 1);
    TTextPos pos{par, std::clamp(offset, 0, Par(par).CharCount()), 0, lineHint};
    ResolvePosition(pos, false);
    PlaceCaret(pos, flags);
}

void TDoc::KeyMoveCaret(const TTextPos& target, bool plainMove, int32_t keyCode) {
    const bool anticipate = Options().DiscrVerScroll && keyCode >= 35 && keyCode <= 40;
    if (anticipate)
        SetFlag(kFlagAnticipatoryScroll, true);
    TTextPos pos = target;
    // A step left that lands inside a two-byte character takes all of it.
    pos.Offset = SnapToCharBoundary(*this, pos.Par, pos.Offset,
                                    keyCode == platform::kVkLeft ? TCharSnap::Backward : TCharSnap::Forward);
    ResolvePosition(pos, false);
    if (plainMove) {
        PlaceCaret(pos, kCaretIfMoved | kCaretClearSelection);
    } else {
        const bool had = HasSelection();
        // The selection grows from where the caret stood before this move, so the anchor must be
        // taken before PlaceCaret changes Caret.
        if (!had)
            SelectionAnchor = Caret;
        const TTextPos anchor = SelectionAnchor;
        SetSelection(anchor.Par, anchor.Offset, 0, pos.Offset, pos.Par);
        int32_t flags = kCaretIfMoved;
        // The move has closed the selection again. The caret goes to the anchor, with no flags so
        // that PlaceCaret does a full refresh.
        if (!HasSelection() && had) {
            pos = anchor;
            ResolvePosition(pos, false);
            flags = 0;
        }
        PlaceCaret(pos, flags);
        if (had != HasSelection())
            DocShellServices().InvalidateUI();
    }
    if (anticipate)
        SetFlag(kFlagAnticipatoryScroll, false);
}

// Tests visibility by putting the real caret at each candidate, which overwrites Caret, its shape
// and its point; all are set back at the end. Both ends are tried first, then the starts of the
// paragraphs between them that begin on a visible page.
bool TDoc::IsRangeVisible(const TFragment& range) {
    const TTextPos keep = Caret;
    PushFlags(kFlagNoScrollClamp);
    PushFlags(kFlagNoControlsLayout);
    auto probe = [this](const TTextPos& at) {
        Caret = at;
        ResolvePosition(Caret, false);
        UpdateCaretShape();
        CalcCaretPoint();
        return IsCaretVisible();
    };
    bool visible = probe(range.Start) || probe(range.End);
    if (!visible) {
        if (!Flag(kFlagPaginationComplete))
            PaginateToPageCount(*this, LastVisiblePage() + 2);
        const int32_t first = FirstVisiblePage();
        const int32_t last = LastVisiblePage();
        for (int32_t p = range.Start.Par + 1; p < range.End.Par && p < ParCount() && !visible; ++p) {
            const TPar& par = Par(p);
            if (par.Lines.empty() || !par.Lines.front()->Page)
                continue;
            const int32_t page = par.Lines.front()->Page->PageIndex;
            if (page >= first && page <= last)
                visible = probe(TTextPos{p, 0, 0, 0});
        }
    }
    // The probe restores shape and point for the old caret; the assignment after it undoes any
    // change made by resolving the position again.
    probe(keep);
    Caret = keep;
    PopFlagsN(2);
    return visible;
}
