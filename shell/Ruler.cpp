/*
 * Keeps a horizontal or vertical ruler in step with its document and turns mouse actions on it
 * into margin, indent, tab and column changes. BuildState collects what the ruler shows, and
 * Update calls Render only when a compared value differs from the state shown last. A mouse press
 * goes through HitTest, which reads the rectangles set by ComputeGeometry, and a draggable part
 * sets DragKind and stores its old value. Moves change only the ruler's own values; the release
 * commits them to the document as one command or section change. Bit 1 of Flags holds Update back
 * during that commit, and clearing m_haveState forces a rebuild afterwards.
 */
#include "shell/Ruler.h"

#include "commands/CommandManager.h"
#include "dialogs/printing/PrintJob.h"
#include "document/ColumnGeometry.h"
#include "document/DocView.h"
#include "document/Document.h"
#include "document/Line.h"
#include "document/Page.h"
#include "document/PaperSizes.h"
#include "document/Paragraph.h"
#include "document/TabManager.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "editing/PageSteps.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/system/SystemInfo.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Controls.h"
#include "platform/Cursor.h"
#include "platform/RulerControl.h"
#include "shell/DocDispatcher.h"
#include "shell/DocForm.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using platform::TMouseMessage;
using platform::TRect;

namespace {

constexpr int32_t kCmdPageSettings = 260;
constexpr int32_t kCmdParagraphFormat = 9000;
constexpr int32_t kCmdColumns = 15600;
constexpr int32_t kCmdTabsDialogAt = 209100;

constexpr int32_t kEventTabSwitch = 11000;
constexpr int32_t kEventResizeMargin = 11020;
constexpr int32_t kEventDragBox = 11040;
constexpr int32_t kEventPlaceTab = 11060;
constexpr int32_t kEventDragTab = 11080;

// A margin never comes nearer than this to the opposite one.
constexpr int32_t kMinTextExtent = 180;
// The drag box never makes a column narrower than half an inch.
constexpr int32_t kMinColumnWidth = 720;

// The kind of the next tab stop, shared by the rulers of all documents. It stays within 0 to 4
// because the setter takes the remainder by 5.
uint8_t g_tabKind = 0;

struct TUnitScale {
    int32_t MajorStep;     // hundredths of the unit
    // The least distance in pixels between two labelled marks; ComputeGeometry doubles the step
    // until it is reached.
    int32_t MinLabelPixels;
    // The parts a major step is divided into. Snapping uses this full number, even where the drawn
    // ticks have been thinned out.
    int32_t Subdivisions;
};
// One row for each measure unit, indexed by the unit's number. UnitScale sends a number above 4 to
// the last row.
constexpr TUnitScale kUnitScales[5] = {{100, 16, 4}, {100, 16, 8}, {3600, 20, 6}, {600, 16, 6}, {2000, 16, 10}};

const TUnitScale& UnitScale(uint8_t unit) { return kUnitScales[std::min<uint8_t>(unit, 4)]; }

// Half a subdivision of the unit's major step, in twips, as the snapping
// and the column search use it.
double HalfSubdivision(uint8_t unit) {
    const TUnitScale& u = UnitScale(unit);
    // If the major step came to 1440 twips with 8 subdivisions, one subdivision would be 180 twips
    // and the result 90. The division is done in floating point, so steps that do not divide
    // evenly keep their fraction.
    return double(MeasureUnitToTwips(u.MajorStep)) / u.Subdivisions * 0.5;
}

// Rounds to the nearest integer, an exact half to the even neighbour.
int64_t RoundHalfEven(double v) { return static_cast<int64_t>(std::nearbyint(v)); }

// The lower bound is one above INT32_MIN, so a result can be negated without overflow.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN + 1, INT32_MAX)); }

// Right and bottom are exclusive, so an empty rectangle contains no point. ComputeGeometry relies
// on this when it empties an area to switch it off.
bool Contains(const TRect& r, int32_t x, int32_t y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

// The laid-out height of a header or footer range, in twips.
int32_t RangeHeight(TDoc& doc, TObjectHandle handle) {
    TFragment range;
    if (handle == kNoObject || !doc.MarkRange(handle, range))
        return 0;
    // Line heights are summed as pixels in 64 bits and converted once at the end, which avoids a
    // rounding error for each line. A missing header or footer has height 0.
    int64_t pixels = 0;
    for (int32_t p = range.Start.Par; p <= range.End.Par && p < doc.ParCount(); ++p)
        for (const auto& line : doc.Par(p).Lines)
            pixels += line->Height;
    return doc.PixelsToTwips(Clamp32(pixels));
}

} // namespace

// Anchor is the distance from the glyph's left side to the stop's position. A stop of type 1 at
// pixel 100 has anchor 3 and width 8, so its box covers pixels 97 to 104. Types above 4 use the
// last box.
const TTabGlyphBox& TabGlyphBox(uint8_t type) {
    static constexpr TTabGlyphBox kBoxes[5] = {{6, 6, 0}, {8, 6, 3}, {6, 6, 4}, {8, 6, 3}, {2, 6, 0}};
    return kBoxes[std::min<uint8_t>(type, 4)];
}

uint8_t CurrentRulerTabKind() { return g_tabKind; }
void SetCurrentRulerTabKind(uint8_t kind) { g_tabKind = kind % 5; }

// Lists the values that decide whether the horizontal ruler needs a new picture. A value that
// affects the picture but is not compared here would change without a repaint. The caret's
// position is left out, so moving within a paragraph costs nothing.
bool SameHorizontalState(const TRulerState& a, const TRulerState& b) {
    return SameParFormat(a.ParFormat, b.ParFormat) && SameParFormat(a.OwnParFormat, b.OwnParFormat) &&
           a.Zoom == b.Zoom && a.PageRect == b.PageRect && a.Page.PageWidth == b.Page.PageWidth &&
           a.Page.LeftMargin == b.Page.LeftMargin && a.Page.RightMargin == b.Page.RightMargin &&
           a.Page.TextWidth == b.Page.TextWidth && a.ViewRect == b.ViewRect && a.Unit == b.Unit &&
           a.DefaultTab == b.DefaultTab && a.PrintPreview == b.PrintPreview && a.Draft == b.Draft &&
           a.Section.ColumnCount == b.Section.ColumnCount && ColumnsEqual(a.Section, b.Section) &&
           a.Column == b.Column && a.Scroll.X == b.Scroll.X;
}

// The counterpart for the vertical ruler: heights, vertical margins and the header or footer being
// edited. Paragraph formats and columns do not matter here.
bool SameVerticalState(const TRulerState& a, const TRulerState& b) {
    return a.Page.PageHeight == b.Page.PageHeight && a.Page.TopMargin == b.Page.TopMargin &&
           a.Page.BottomMargin == b.Page.BottomMargin && a.Page.HeaderDistance == b.Page.HeaderDistance &&
           a.Page.FooterDistance == b.Page.FooterDistance && a.PageRect == b.PageRect && a.Zoom == b.Zoom &&
           a.ViewRect == b.ViewRect && a.Unit == b.Unit && a.PrintPreview == b.PrintPreview &&
           a.WhiteSpaceHidden == b.WhiteSpaceHidden && a.EditedHeaderFooter == b.EditedHeaderFooter &&
           a.HeaderHeight == b.HeaderHeight && a.FooterHeight == b.FooterHeight && a.Scroll.Y == b.Scroll.Y;
}

// --- Life -------------------------------------------------------------------------------

TRuler::TRuler(TDocForm& form, platform::TWinControl& host, bool vertical)
    : IsVerticalRuler(vertical), m_form(form), m_control(std::make_unique<platform::TRulerControl>(nullptr)) {
    m_control->Name = vertical ? "VerRuler" : "Ruler";
    m_control->SetParent(&host);
    // The handlers capture this, so the control must not outlive the ruler.
    m_control->OnPaint = [this] { Paint(); };
    m_control->OnMouse = [this](const TMouseMessage& m) { MouseMessage(m); };
    m_control->OnMouseInside = [this](bool inside) { MouseInsideChanged(inside); };
    m_control->OnHint = [this](int32_t x, int32_t y, int32_t& again) { return HintText(x, y, again); };
}

TRuler::~TRuler() {
    // The hint and the control go first, while the members their handlers may use still exist.
    DragHint.reset();
    m_control.reset();
}

void TRuler::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    m_control->SetBounds(left, top, width, height);
}
void TRuler::SetVisible(bool visible) { m_control->SetVisible(visible); }
bool TRuler::Visible() const { return m_control->Visible(); }
int32_t TRuler::Left() const { return m_control->Left(); }
int32_t TRuler::Top() const { return m_control->Top(); }
int32_t TRuler::Width() const { return m_control->Width(); }
int32_t TRuler::Height() const { return m_control->Height(); }

// Forgets what was shown, so the next Update cannot take its early return and renders again.
void TRuler::Reset() {
    m_haveState = false;
    Painted = false;
}

// --- State ------------------------------------------------------------------------------

void TRuler::BuildState(TRulerState& s) const {
    TDoc& doc = *m_form.Doc;
    s = TRulerState{};
    // The merged format of the selection; its first paragraph's own.
    ResetParFormat(s.ParFormat);
    if (doc.HasSelection()) {
        // The first range starts the merge and the others continue it. A slot on which the
        // paragraphs differ ends up as kUndefinedAttr, which other methods test to see whether the
        // selection is mixed.
        for (int32_t i = 0; i < doc.Selection.Count(); ++i)
            doc.MergeRangeParFormat(doc.Selection.Item(i), s.ParFormat,
                                    i == 0 ? TDoc::TMergeStart::Fresh : TDoc::TMergeStart::Continue);
        const int32_t first = doc.Selection.First().Start.Par;
        s.OwnParFormat = doc.Par(std::clamp(first, 0, doc.ParCount() - 1)).Format;
    } else {
        s.OwnParFormat = doc.Par(std::clamp(doc.Caret.Par, 0, doc.ParCount() - 1)).Format;
        // Without a selection both formats are the caret paragraph's, so no slot is mixed merely
        // because of the merge.
        s.ParFormat = s.OwnParFormat;
    }
    s.Caret = doc.Caret;
    s.EditedHeaderFooter = doc.EditedHeaderFooter;
    const bool editing = doc.IsEditingHeaderFooter();

    // The caret's page: its line's, or the edited header's page.
    int32_t page = doc.Caret.Page;
    const TLine* caretLine = nullptr;
    // Paragraph and line numbers are checked before use. The line stays null if the caret's line
    // is not among the laid-out ones, and the code below then falls back to the caret's page.
    if (doc.Caret.Par >= 0 && doc.Caret.Par < doc.ParCount()) {
        const TPar& par = doc.Par(doc.Caret.Par);
        if (doc.Caret.Line >= 0 && doc.Caret.Line < par.LineCount())
            caretLine = par.Lines[size_t(doc.Caret.Line)].get();
    }
    if (editing)
        page = doc.EditedPage;
    else if (caretLine && caretLine->Page.Get())
        page = caretLine->Page->PageIndex;
    // With no pages at all this gives 0, which is why the code below still compares the page with
    // PageCount before indexing.
    page = std::clamp(page, 0, std::max(0, doc.PageCount() - 1));
    s.PageIndex = page;

    if (editing && page < doc.PageCount())
        s.Page = doc.Pages[size_t(page)]->Params();
    else
        doc.GetPageParams(s.Page);
    // Page indexes start at 0, so index 1 is the second page. With mirrored margins of 1440 left
    // and 1000 right, that page shows 1000 left and 1440 right. CommitMargin turns the exchange
    // round again when it writes.
    if (s.Page.MirrorMargins && page % 2 == 1)
        std::swap(s.Page.LeftMargin, s.Page.RightMargin);
    // The stored text width is a cache that a file's margins may not have set.
    s.Page.TextWidth = s.Page.PageWidth - s.Page.LeftMargin - s.Page.RightMargin;
    doc.PageRect(page, s.PageRect);
    s.Zoom = doc.Zoom;
    s.ViewRect = m_form.ViewRect();
    s.Unit = static_cast<uint8_t>(CurrentMeasureUnit());
    s.DefaultTab = doc.DefaultTabWidth;
    s.PrintPreview = doc.PrintPreview;
    s.WhiteSpaceHidden = Options().HideWhiteSpace;
    s.Draft = doc.ViewMode == kViewDraft;
    if (editing) {
        // During header or footer editing the caret is not in the main text, so the section comes
        // from the place it had before. One column and column -1 make the ruler use the full text
        // width.
        s.Section = doc.SectionOfParagraph(doc.CaretBeforeHeaderFooter.Par).Format;
        s.Section.ColumnCount = 1;
        s.Column = -1;
        s.EditingHeader = IsHeaderField(doc, doc.EditedHeaderFooter);
        s.EditingFooter = !s.EditingHeader;
    } else {
        s.Section = doc.SectionOfParagraph(std::clamp(doc.Caret.Par, 0, doc.ParCount() - 1)).Format;
        // Column is -1 unless the section has several columns, the view is not the draft and the
        // caret's line is laid out. ColumnExtent then takes the whole text width.
        s.Column = s.Section.ColumnCount > 1 && !s.Draft && caretLine ? static_cast<int32_t>(caretLine->Column) : -1;
    }
    if (page < doc.PageCount()) {
        const TPage& p = *doc.Pages[size_t(page)];
        s.HeaderHeight = RangeHeight(doc, p.Header);
        s.FooterHeight = RangeHeight(doc, p.Footer);
    }
    s.Scroll = doc.ScrollPos;
}

void TRuler::Update() {
    // Bit 1 of Flags is set while WMLButtonUp commits a drag; a rebuild at that moment would
    // overwrite the dragged values.
    if ((Flags & 1) || !m_form.Doc)
        return;
    TRulerState next;
    if (DragKind != kDragNone) {
        // The drag keeps its own values; only the auto-scroll is taken over.
        next = m_state;
        next.Scroll = m_form.Doc->ScrollPos;
    } else {
        BuildState(next);
    }
    // Before the first painting there is nothing to compare with, so the ruler is rendered in any
    // case.
    if (m_haveState && Painted &&
        (IsVerticalRuler ? SameVerticalState(next, m_state) : SameHorizontalState(next, m_state)))
        return;
    Render(next);
}

void TRuler::Paint() {
    // While no view may paint the ruler keeps the face it has.
    if (!m_form.Doc || (ViewServices().NoPaint && ViewServices().NoPaint()))
        return;
    // A print job draws the document at the printer's zoom: the ruler shows
    // what it showed before.
    if (IsPrinting()) {
        if (m_haveState)
            Render(m_state);
        return;
    }
    // The control needs its picture again although nothing has changed, so the known state is
    // drawn directly. Update would find it equal and return.
    if (Painted && m_haveState)
        Render(m_state);
    else
        Update();
}

// --- Geometry ---------------------------------------------------------------------------

int32_t TRuler::ZoomedX(int32_t twips) const { return m_form.Doc->TwipsToZoomedX(twips); }
int32_t TRuler::ZoomedY(int32_t twips) const { return m_form.Doc->TwipsToZoomedY(twips); }

void TRuler::ComputeGeometry() {
    const TRulerState& s = m_state;
    const int32_t height = Height(), width = Width();
    if (!IsVerticalRuler) {
        // The page's place in the view is moved by the scroll position and then into the ruler's
        // own coordinates. Page left 100, view left 20, scroll 50 and ruler left 0 give 70.
        const int32_t left = s.PageRect.Left + s.ViewRect.Left - s.Scroll.X - Left();
        PageStrip = {left, ScaleByDpi(5), left + ZoomedX(s.Page.PageWidth), ScaleByDpi(5) + ScaleByDpi(13)};
        // A negative margin counts as 0 here, so the text area does not reach outside the page
        // strip on that side.
        const int32_t lm = std::max(0, ZoomedX(s.Page.LeftMargin));
        const int32_t rm = std::max(0, ZoomedX(s.Page.RightMargin));
        // When the margins together exceed the page, the text area shrinks to width 0 instead of
        // turning inside out.
        TextArea = {PageStrip.Left + lm, PageStrip.Top, std::max(PageStrip.Left + lm, PageStrip.Right - rm),
                    PageStrip.Bottom};
        // The margin areas end 3 pixels short of the text. HitTest reports that gap as the edge
        // that can be dragged.
        LeftMarginArea = {PageStrip.Left, PageStrip.Top, std::max(PageStrip.Left, TextArea.Left - 3), PageStrip.Bottom};
        RightMarginArea = {std::min(PageStrip.Right, TextArea.Right + 3), PageStrip.Top, PageStrip.Right,
                           PageStrip.Bottom};
        TextColumn = {TextArea.Left, 0, TextArea.Right, height};
        // The band runs on through the right margin, so a tab stop dragged there is not taken for
        // one being removed.
        TabBand = {TextArea.Left, 0, RightMarginArea.Right, height};
    } else {
        int32_t top = s.PageRect.Top + s.ViewRect.Top - s.Scroll.Y - Top();
        int32_t bottom = top + ZoomedY(s.Page.PageHeight);
        const bool hidden = s.WhiteSpaceHidden && !s.PrintPreview;
        if (hidden) {
            // With white space hidden the strip loses a small zoomed amount at both ends.
            top += m_form.Doc->ApplyZoom(5);
            bottom -= m_form.Doc->ApplyZoom(5);
        }
        PageStrip = {ScaleByDpi(5), top, ScaleByDpi(5) + ScaleByDpi(14), std::max(top, bottom)};
        const TPageParams& p = s.Page;
        // Distances in twips count from the page's real top, so this base leaves out the
        // shortening made for hidden white space.
        const int32_t base = s.PageRect.Top + s.ViewRect.Top - s.Scroll.Y - Top();
        int32_t textTop = 0, textBottom = 0;
        if (s.EditingHeader) {
            textTop = p.HeaderDistance;
            // The header area reaches down to the end of the header's text or to the top margin,
            // whichever is lower. Distance 720, height 1000 and top margin 1440 give 1720.
            textBottom = std::max(p.HeaderDistance + s.HeaderHeight, p.TopMargin);
        } else if (s.EditingFooter) {
            // The same rule upwards for a footer: on a page 15840 high with distance 720, height
            // 1000 and bottom margin 1440, the area starts at 14120 rather than 14400.
            textTop = std::min(p.PageHeight - p.FooterDistance - s.FooterHeight, p.PageHeight - p.BottomMargin);
            textBottom = p.PageHeight - p.FooterDistance;
        } else {
            textTop = p.TopMargin;
            textBottom = p.PageHeight - p.BottomMargin;
        }
        TextArea = {PageStrip.Left, base + ZoomedY(textTop), PageStrip.Right,
                    std::max(base + ZoomedY(textTop), base + ZoomedY(textBottom))};
        if (hidden) {
            TextArea.Top = std::max(TextArea.Top, PageStrip.Top);
            TextArea.Bottom = std::min(TextArea.Bottom, PageStrip.Bottom);
            // Empty margin areas match no point, so the margins cannot be hit while white space is
            // hidden.
            TopMarginArea = BottomMarginArea = TRect{};
        } else {
            TopMarginArea = {PageStrip.Left, PageStrip.Top, PageStrip.Right, std::max(PageStrip.Top, TextArea.Top - 3)};
            BottomMarginArea = {PageStrip.Left, std::min(PageStrip.Bottom, TextArea.Bottom + 3), PageStrip.Right,
                                PageStrip.Bottom};
        }
        TextColumn = {0, TextArea.Top, width, TextArea.Bottom};
        TabBand = TRect{};
    }

    // The labelled step doubles until labels stand far enough apart; the
    // subdivisions thin out until ticks do.
    const TUnitScale& unit = UnitScale(s.Unit);
    auto zoomed = [this](int32_t twips) { return IsVerticalRuler ? ZoomedY(twips) : ZoomedX(twips); };
    ScaleStep = unit.MajorStep;
    // If a step of 100 measures 10 pixels and labels need 16, the step becomes 200 and measures
    // about 20. The upper limit ends the loop when the zoom is so small that steps round to 0
    // pixels.
    while (zoomed(MeasureUnitToTwips(ScaleStep)) < unit.MinLabelPixels && ScaleStep < (1 << 24))
        ScaleStep *= 2;
    ScaleStepPixels = zoomed(MeasureUnitToTwips(ScaleStep));
    Subdivisions = unit.Subdivisions;
    auto subPixels = [&] { return zoomed(MeasureUnitToTwips(ScaleStep) / Subdivisions); };
    // Ticks closer than 6 pixels are thinned out. The count goes from 10 to 5, 2 and 1, from 8 to
    // 4, 2 and 1, and from 6 or 4 to 2 and 1, so it never reaches 0.
    while (subPixels() < 6 && Subdivisions >= 2)
        Subdivisions = (Subdivisions == 4 || Subdivisions == 6) ? 2 : Subdivisions == 8 ? 4 : Subdivisions / 2;
    SubdivisionPixels = Subdivisions > 0 ? ScaleStepPixels / Subdivisions : ScaleStepPixels;
}

int32_t TRuler::TextLeft() const { return TextArea.Left; }

// Left and right are pixel distances from the two sides of the text area, while width is in twips.
// With a text width of 9360, a column starting at 4800 and 4560 wide has right 0 and the zoomed
// 4800 as left.
void TRuler::ColumnExtent(int32_t& left, int32_t& right, int32_t& width) const {
    const TRulerState& s = m_state;
    if (s.Column < 0) {
        left = right = 0;
        width = s.Page.TextWidth;
        return;
    }
    TColumnEntry column;
    GetColumnBounds(s.Section, s.Page, s.Column, column);
    left = ZoomedX(column.Left);
    right = ZoomedX(s.Page.TextWidth - (column.Left + column.Width));
    width = column.Width;
}

int32_t TRuler::ColumnWidthTwips() const {
    int32_t l = 0, r = 0, w = 0;
    ColumnExtent(l, r, w);
    return w;
}

// Turns a distance from the current column's left side into a pixel position on the ruler.
// PointerTwips goes the other way, so the two must use the same origin.
int32_t TRuler::IndentX(int32_t twips) const {
    int32_t l = 0, r = 0, w = 0;
    ColumnExtent(l, r, w);
    return TextLeft() + l + ZoomedX(twips);
}

int32_t TRuler::PointerTwips(int32_t x) const {
    int32_t l = 0, r = 0, w = 0;
    ColumnExtent(l, r, w);
    return m_form.Doc->ZoomedXToTwips(x - TextLeft() - l);
}

// The values the markers show: during an indent drag the dragged ones, else
// the merged format, or the caret paragraph's where the merged slot is mixed.
const TParFormat& TRuler::ShownIndents(bool& mixedLeft, bool& mixedRight) const {
    const TParFormat& merged = m_state.ParFormat;
    // First-line and left indent count as one pair: if either differs in the selection, both are
    // treated as mixed. The flags describe the merged format even during a drag, so callers check
    // DragKind as well.
    mixedLeft = merged[kParFirstIndent] == kUndefinedAttr || merged[kParLeftIndent] == kUndefinedAttr;
    mixedRight = merged[kParRightIndent] == kUndefinedAttr;
    if (DragKind == kDragIndent)
        return IndentNew;
    return merged;
}

// The result is null without a tab manager. When the selected paragraphs have different tables,
// the first paragraph's table is used.
const TTabTable* TRuler::ParagraphTabs() const {
    TTabManager* tabs = TabManager();
    if (!tabs)
        return nullptr;
    int32_t index = m_state.ParFormat[kParTabTable];
    if (index == kUndefinedAttr)
        index = m_state.OwnParFormat[kParTabTable];
    return tabs->Table(index);
}

// The index starts at 0, so this is true for the second, fourth and sixth page.
bool TRuler::IsOddPage() const { return m_state.PageIndex % 2 == 1; }

// --- Hit test ---------------------------------------------------------------------------

TRulerHit TRuler::HitTest(int32_t x, int32_t y) const {
    // Later tests overwrite earlier ones on the horizontal ruler: first the areas, then column
    // gaps, indent markers and tab stops. Where a tab stop lies over an indent marker, the tab
    // stop wins.
    TRulerHit hit;
    const TRulerState& s = m_state;
    if (IsVerticalRuler) {
        // With white space hidden outside print preview the vertical ruler reports no hit at all.
        if (!(s.PrintPreview || !s.WhiteSpaceHidden))
            return hit;
        if (Contains(TopMarginArea, x, y))
            hit.Kind = kRulerHitTopMargin;
        else if (Contains(BottomMarginArea, x, y))
            hit.Kind = kRulerHitBottomMargin;
        else if (Contains(TextArea, x, y))
            hit.Kind = kRulerHitText;
        else if (x >= PageStrip.Left && x < PageStrip.Right && y >= TextArea.Top - 3 && y < TextArea.Top) {
            hit.Kind = kRulerHitTopEdge;
            // Offset tells how far the pointer is from the real edge; 2 pixels above it gives -2.
            // The drag subtracts it, so the edge does not jump when it is grabbed.
            hit.Offset = y - TextArea.Top;
        } else if (x >= PageStrip.Left && x < PageStrip.Right && y >= TextArea.Bottom && y < TextArea.Bottom + 3) {
            hit.Kind = kRulerHitBottomEdge;
            hit.Offset = y - TextArea.Bottom;
        }
        return hit;
    }

    const int32_t s24 = ScaleByDpi(kThickness);
    if (x >= 0 && x < s24 && y >= 0 && y < s24) {
        // The corner square is tested first and returns at once, so nothing that scrolls beneath
        // it can be hit there.
        hit.Kind = kRulerHitTabSwitch;
        return hit;
    }
    // Draft view keeps text, indents and tab stops active, but its margins and edges give no hit.
    const bool draft = s.Draft;
    const bool inStrip = y >= PageStrip.Top && y < PageStrip.Bottom;
    if (Contains(LeftMarginArea, x, y)) {
        hit.Kind = draft ? kRulerHitNone : kRulerHitLeftMargin;
    } else if (Contains(RightMarginArea, x, y)) {
        hit.Kind = draft ? kRulerHitNone : kRulerHitRightMargin;
    } else if (Contains(TextArea, x, y)) {
        hit.Kind = kRulerHitText;
    } else if (Contains(TextColumn, x, y)) {
        hit.Kind = kRulerHitOutsideStrip;
    } else if (inStrip && x >= TextArea.Left - 3 && x < TextArea.Left) {
        hit.Kind = draft ? kRulerHitNone : kRulerHitLeftEdge;
        hit.Offset = x - TextArea.Left;
    } else if (inStrip && x >= TextArea.Right && x < TextArea.Right + 3) {
        hit.Kind = draft ? kRulerHitNone : kRulerHitRightEdge;
        hit.Offset = x - TextArea.Right;
    }

    // Column gaps.
    if (!draft && s.Section.ColumnCount > 1 && s.Column != -1) {
        const int32_t count = std::min(s.Section.ColumnCount, kMaxColumns);
        for (int32_t n = 0; n + 1 < count; ++n) {
            TColumnEntry c;
            GetColumnBounds(s.Section, s.Page, n, c);
            // The gap is widened by 2 pixels on either side for grabbing. A column ending at pixel
            // 200 with a gap of 30 gives 198 to 232: 198 and 199 are the left edge, 230 and 231
            // the right one.
            const int32_t left = TextArea.Left + ZoomedX(c.Left + c.Width) - 2;
            const int32_t right = left + ZoomedX(c.SpaceAfter) + 4;
            if (x < left || x >= right || y < TextArea.Top || y >= TextArea.Bottom)
                continue;
            hit.Column = n;
            if (x < left + 2) {
                hit.Kind = kRulerHitGapLeft;
                hit.Offset = x - left - 2;
            } else if (x >= right - 2) {
                hit.Kind = kRulerHitGapRight;
                hit.Offset = x - right + 2;
            } else if (s.Section.EqualWidth != 0) {
                hit.Kind = kRulerHitGap;
            } else {
                // Columns of different widths have a box 8 pixels wide in the middle, which moves
                // the gap as a whole. Equal columns have none, because moving one gap would make
                // them unequal.
                const int32_t center = (left + right) / 2;
                const TRect box{center - 4, TextArea.Top + 2, center + 4, TextArea.Bottom - 2};
                if (Contains(box, x, y)) {
                    hit.Kind = kRulerHitGapBox;
                    hit.Offset = x - center;
                } else {
                    hit.Kind = kRulerHitGap;
                }
            }
            break;
        }
    }

    // Indent markers, each 9 pixels wide about its position.
    bool mixedLeft = false, mixedRight = false;
    const TParFormat& shown = ShownIndents(mixedLeft, mixedRight);
    // Mixed indents show no common value, so the markers are looked for at the first paragraph's
    // own indents. During a drag the dragged values are used.
    const TParFormat& leftSource = mixedLeft && DragKind != kDragIndent ? s.OwnParFormat : shown;
    const TParFormat& rightSource = mixedRight && DragKind != kDragIndent ? s.OwnParFormat : shown;
    int32_t colLeft = 0, colRight = 0, colWidth = 0;
    ColumnExtent(colLeft, colRight, colWidth);
    auto marker = [&](int32_t pos, int32_t top, int32_t bottom, uint8_t kind) {
        if (x >= pos - 4 && x < pos + 5 && y >= top && y < bottom) {
            hit.Kind = kind;
            // Offset counts from the marker's left end, so 4 is its middle. WMMouseMove adds those
            // 4 pixels back to reach the reference position.
            hit.Offset = x - (pos - 4);
            hit.Tab = -1;
        }
    };
    const int32_t leftPos = IndentX(leftSource[kParLeftIndent]);
    // The first-line indent is stored relative to the left indent, so its marker stands at their
    // sum: 720 and 360 give 1080.
    const int32_t firstPos = IndentX(leftSource[kParLeftIndent] + leftSource[kParFirstIndent]);
    const int32_t rightPos = TextArea.Right - colRight - ZoomedX(rightSource[kParRightIndent]);
    marker(firstPos, ScaleByDpi(2), ScaleByDpi(2) + 6, kRulerHitFirstIndent);
    marker(leftPos, PageStrip.Bottom - 6, PageStrip.Bottom, kRulerHitHangingIndent);
    marker(leftPos, PageStrip.Bottom, PageStrip.Bottom + 6, kRulerHitLeftIndent);
    marker(rightPos, PageStrip.Bottom - 6, PageStrip.Bottom, kRulerHitRightIndent);

    if (const TTabTable* tabs = ParagraphTabs()) {
        // The first stop whose box covers the point is taken.
        for (int32_t k = 0; k < tabs->Count(); ++k) {
            const TTabStop stop = UnpackTabStop(tabs->Stop(k));
            const TTabGlyphBox& g = TabGlyphBox(stop.Type);
            const int32_t left = TextLeft() + colLeft + ZoomedX(stop.Position) - g.Anchor;
            if (x >= left && x < left + g.Width && y >= TextArea.Bottom - g.Height && y < TextArea.Bottom) {
                hit.Kind = kRulerHitTabStop;
                hit.Tab = k;
                hit.Offset = x - left;
                break;
            }
        }
    }
    return hit;
}

// --- Snapping ---------------------------------------------------------------------------

int32_t TRuler::SnapToGrid(int32_t v, int32_t previous, bool allowFree) const {
    // Alt switches snapping off, but only for callers that allow it; placing a new stop does not.
    if (allowFree && Alt())
        return v;
    const double h = HalfSubdivision(m_state.Unit);
    // The value goes to the nearest multiple of half a subdivision: with 90 twips, 200 becomes
    // 180. The trip through the measure unit and back makes it a value that the unit can express.
    const int64_t f = RoundHalfEven(double(v) / h);
    const int32_t result = MeasureUnitToTwips(TwipsToMeasureUnit(Clamp32(RoundHalfEven(double(f) * h))));
    // The value before the drag serves as an extra grid point. With a grid of 90 and a previous
    // 215, 210 gives 215 instead of 180, so an odd old value can be found again. On a tie the grid
    // wins.
    if (previous != kNone && std::llabs(int64_t(v) - previous) < std::llabs(int64_t(v) - result))
        return previous;
    return result;
}

// --- Mouse ------------------------------------------------------------------------------

void TRuler::MouseMessage(const TMouseMessage& m) {
    if (!m_form.Doc)
        return;
    m_alt = (m.Keys & TMouseMessage::kAlt) != 0;
    switch (m.Kind) {
    case TMouseMessage::LeftDown: WMLButtonDown(m); break;
    case TMouseMessage::LeftUp: WMLButtonUp(m); break;
    case TMouseMessage::LeftDouble: WMLButtonDblClk(m); break;
    case TMouseMessage::RightDown: WMRButtonDown(m); break;
    case TMouseMessage::Move: WMMouseMove(m); break;
    default: break;
    }
}

void TRuler::MouseInsideChanged(bool inside) {
    MouseInside = inside;
    if (!inside)
        ClearTabPreview();
}

void TRuler::RunDocWindowCancelMode() { m_form.CancelMouseMode(); }

void TRuler::WMLButtonDown(const TMouseMessage& m) {
    m_form.Native().PaintNow();
    m_form.HideCaret();
    ClearTabPreview();
    // The hit test depends on the stored state and rectangles, so a ruler not painted yet is
    // brought up to date first.
    if (!Painted)
        Update();
    const TRulerHit hit = HitTest(m.X, m.Y);
    GrabOffset = hit.Offset;
    MarginPixels = 0;
    const TRulerState& s = m_state;
    switch (hit.Kind) {
    case kRulerHitTabSwitch:
        SetCurrentRulerTabKind(uint8_t((g_tabKind + 1) % 5));
        RepaintAllRulers();
        return;
    case kRulerHitLeftEdge:
    case kRulerHitRightEdge:
    case kRulerHitTopEdge:
    case kRulerHitBottomEdge: {
        DragKind = kDragMargin;
        // 0 to 3 stand for left, right, top and bottom edge; DragMargin, FeedbackPosition and
        // CommitMargin switch on the same numbers.
        MarginIndex = hit.Kind == kRulerHitLeftEdge ? 0 : hit.Kind == kRulerHitRightEdge ? 1 : hit.Kind == kRulerHitTopEdge ? 2 : 3;
        const TPageParams& p = s.Page;
        switch (MarginIndex) {
        case 0: MarginOld = p.LeftMargin; MarginPixels = ZoomedX(MarginOld); break;
        case 1: MarginOld = p.RightMargin; MarginPixels = ZoomedX(MarginOld); break;
        case 2:
            // The two vertical edges change their meaning with the part being edited. In a header,
            // the upper edge drags the header distance and the lower one the top margin. In a
            // footer, the upper edge drags the bottom margin and the lower one the footer
            // distance.
            MarginOld = s.EditingFooter ? p.BottomMargin : s.EditingHeader ? p.HeaderDistance : p.TopMargin;
            MarginPixels = ZoomedY(MarginOld);
            break;
        default:
            MarginOld = s.EditingHeader ? p.TopMargin : s.EditingFooter ? p.FooterDistance : p.BottomMargin;
            MarginPixels = ZoomedY(MarginOld);
            break;
        }
        MarginNew = MarginOld;
        BeginDrag(m.X, m.Y);
        ShowDragFeedback(FeedbackPosition());
        return;
    }
    case kRulerHitText:
        if (!IsVerticalRuler)
            AddTabAt(m.X);
        return;
    case kRulerHitFirstIndent:
    case kRulerHitHangingIndent:
    case kRulerHitLeftIndent:
    case kRulerHitRightIndent: {
        DragKind = kDragIndent;
        // This needs the four indent hits to have consecutive values in the order first line,
        // hanging, left, right, which give 0 to 3.
        IndentMarker = uint8_t(hit.Kind - kRulerHitFirstIndent);
        const bool right = IndentMarker == 3;
        const TParFormat& merged = s.ParFormat;
        const bool mixed = right ? merged[kParRightIndent] == kUndefinedAttr
                                 : merged[kParFirstIndent] == kUndefinedAttr || merged[kParLeftIndent] == kUndefinedAttr;
        // A mixed selection has no common starting value, so the drag starts from the first
        // paragraph's own format.
        IndentOld = mixed ? s.OwnParFormat : merged;
        IndentNew = IndentOld;
        BeginDrag(m.X, m.Y);
        ShowDragFeedback(FeedbackPosition());
        return;
    }
    case kRulerHitTabStop: {
        const TTabTable* tabs = ParagraphTabs();
        if (!tabs || hit.Tab < 0 || hit.Tab >= tabs->Count())
            return;
        DragKind = kDragTab;
        TabIndex = hit.Tab;
        // The old position also serves as the extra snapping point in DragTab and tells CommitTab
        // whether the stop moved.
        TabOldPos = TabNewPos = TabStopPosition(tabs->Stop(hit.Tab));
        TabRemoved = false;
        BeginDrag(m.X, m.Y);
        ShowDragFeedback(FeedbackPosition());
        return;
    }
    case kRulerHitGapLeft:
    case kRulerHitGapBox:
    case kRulerHitGapRight: {
        DragKind = hit.Kind == kRulerHitGapBox ? kDragColumnGap : kDragColumnEdge;
        EdgeIsRight = hit.Kind == kRulerHitGapRight;
        DragColumn = hit.Column;
        TColumnEntry n, next;
        GetColumnBounds(s.Section, s.Page, DragColumn, n);
        // The next column exists because HitTest reports gaps only up to the last column but one.
        GetColumnBounds(s.Section, s.Page, DragColumn + 1, next);
        // Old and new values start equal, so a press and release without a move commits nothing.
        OldSpacing = NewSpacing = n.SpaceAfter;
        OldWidth = NewWidth = n.Width;
        OldNextWidth = NewNextWidth = next.Width;
        BeginDrag(m.X, m.Y);
        ShowDragFeedback(FeedbackPosition());
        return;
    }
    default:
        return;
    }
}

// The document window learns of the drag at once, so that Esc and the
// refresh see the mouse tracking before the first move.
void TRuler::BeginDrag(int32_t x, int32_t y) { m_form.StartRulerDragAutoScroll(*this, x, y); }

void TRuler::AddTabAt(int32_t x) {
    TDoc& doc = *m_form.Doc;
    TTabTable table;
    // The new stop goes into a copy, and the paragraph's own table is left as it is. Without a
    // table the copy starts empty.
    if (const TTabTable* tabs = ParagraphTabs())
        table.Assign(*tabs);
    if (table.Count() >= MaxTabStops) {
        Render(m_state);
        ShowWarning("The Number of Tab Positions in a Tab Table cannot exceed " + std::to_string(MaxTabStops) + ".");
        return;
    }
    // Snaps exactly as UpdateTabPreview does, so the stop lands where the preview stood.
    const int32_t p = SnapToGrid(PointerTwips(x), kNone, false);
    // A position at or left of the column's start, beyond its width, or already holding a stop is
    // ignored.
    if (p <= 0 || p > ColumnWidthTwips() || table.Exists(p))
        return;
    table.Add(PackTabStop(p, g_tabKind, kLeaderNone));
    table.Sort();
    TTabChange change;
    // The change carries the default tab width as well, so the current one is passed on
    // unmodified.
    change.DefaultTab = doc.DefaultTabWidth;
    change.TabTable = TabManager()->Intern(table);
    ExecuteCommand(doc, TFormatTabsArgs{&change});
    PlayEvent(kEventPlaceTab);
    // The state on hand still has the old table, so it is dropped before the ruler is shown again.
    m_haveState = false;
    Update();
}

void TRuler::WMMouseMove(const TMouseMessage& m) {
    if (!m_form.Doc)
        return;
    if (DragKind == kDragNone) {
        const TRulerHit hit = HitTest(m.X, m.Y);
        platform::TCursorId cursor = platform::crArrow;
        switch (hit.Kind) {
        case kRulerHitLeftEdge:
        case kRulerHitRightEdge:
        case kRulerHitGapLeft:
        case kRulerHitGapBox:
        case kRulerHitGapRight: cursor = platform::crSizeWE; break;
        case kRulerHitTopEdge:
        case kRulerHitBottomEdge: cursor = platform::crSizeNS; break;
        default: break;
        }
        platform::SetCursorNow(*m_control, cursor);
        // No preview while the left button is down, since that press may be a drag belonging to
        // something else.
        if ((m.Keys & TMouseMessage::kLeft) == 0)
            UpdateTabPreview(m.X, m.Y);
        return;
    }
    // The grabbed edge or marker follows the pointer, not the pointer's
    // place on it; markers and stops are kept by their reference position.
    int32_t along = (IsVerticalRuler ? m.Y : m.X) - GrabOffset;
    if (DragKind == kDragIndent)
        along += 4;
    switch (DragKind) {
    case kDragMargin: DragMargin(along); break;
    case kDragIndent: DragIndent(along); break;
    case kDragTab: {
        const TTabTable* tabs = ParagraphTabs();
        const uint8_t type = tabs && TabIndex < tabs->Count() ? TabStopType(tabs->Stop(TabIndex)) : 0;
        // The offset counts from the glyph's left side, so the anchor is added to get back to the
        // stop's position.
        DragTab(m.X - GrabOffset + TabGlyphBox(type).Anchor, m.Y);
        break;
    }
    case kDragColumnEdge: DragColumnEdge(along); break;
    case kDragColumnGap: DragColumnGap(along); break;
    default: break;
    }
    m_form.StartRulerDragAutoScroll(*this, m.X, m.Y);
}

void TRuler::DragMargin(int32_t along) {
    TRulerState& s = m_state;
    TPageParams& p = s.Page;
    // The pointer's distance from the page edge the dragged value is measured from.
    bool fromTop = false, fromLeft = false;
    int32_t* target = nullptr;
    int32_t limit = INT32_MAX;
    const bool header = s.EditingHeader, footer = s.EditingFooter;
    bool footerRule = false;
    // Each case picks the value to change in the ruler's state, the side it is measured from and
    // its upper limit. On a page 12240 wide with a right margin of 1440, the left margin can reach
    // 10620.
    switch (MarginIndex) {
    case 0: fromLeft = true; target = &p.LeftMargin; limit = p.PageWidth - p.RightMargin - kMinTextExtent; break;
    case 1: target = &p.RightMargin; limit = p.PageWidth - p.LeftMargin - kMinTextExtent; break;
    case 2:
        if (footer) {
            target = &p.BottomMargin;
            limit = p.PageHeight - p.TopMargin - kMinTextExtent;
            footerRule = true;
        } else if (header) {
            fromTop = true;
            target = &p.HeaderDistance;
            // The header distance can take at most four tenths of the page height, 6336 of 15840.
            limit = p.PageHeight * 4 / 10;
        } else {
            fromTop = true;
            target = &p.TopMargin;
            limit = p.PageHeight - p.BottomMargin - kMinTextExtent;
        }
        break;
    default:
        if (header) {
            fromTop = true;
            target = &p.TopMargin;
            limit = p.PageHeight - p.BottomMargin - kMinTextExtent;
        } else if (footer) {
            target = &p.FooterDistance;
            limit = p.PageHeight * 4 / 10;
        } else {
            target = &p.BottomMargin;
            limit = p.PageHeight - p.TopMargin - kMinTextExtent;
        }
        break;
    }
    int32_t b = 0;
    // The pointer's distance in pixels from the page edge that the value is measured from. It is
    // negative once the pointer leaves the page there, and the value then becomes 0.
    if (!IsVerticalRuler)
        b = fromLeft ? along - PageStrip.Left : PageStrip.Right - along;
    else
        b = fromTop ? along - PageStrip.Top : PageStrip.Bottom - along;
    TDoc& doc = *m_form.Doc;
    int32_t v = 0;
    if (b >= 0) {
        // Only the movement since the start is converted. A margin of 1440 shown as 96 pixels
        // gives exactly 1440 again when the pointer returns to 96, whatever the zoom rounded away.
        if (MarginPixels != 0)
            v = SnapToGrid(MarginOld + doc.ZoomedXToTwips(b - MarginPixels), MarginOld, true);
        else
            v = SnapToGrid(doc.ZoomedXToTwips(b), MarginOld, true);
    }
    // A very small page can make the limit negative; the inner maximum keeps the bounds of the
    // clamp in order.
    v = std::clamp(v, 0, std::max(0, limit));
    // While a footer is edited, the bottom margin cannot shrink into the footer's text; such a
    // move is ignored and the last value stays.
    if (footerRule && v < s.FooterHeight + p.FooterDistance)
        return;
    if (v != *target) {
        PlayEvent(kEventResizeMargin);
        *target = v;
        // The text width follows from the margins, and the column widths must fit it again before
        // the ruler is rendered.
        p.TextWidth = p.PageWidth - p.LeftMargin - p.RightMargin;
        FitColumnWidths(s.Section, p);
    }
    MarginNew = v;
    Render(m_state);
    ShowDragFeedback(FeedbackPosition());
}

void TRuler::DragIndent(int32_t along) {
    const int32_t pointer = PointerTwips(along);
    const int32_t w = ColumnWidthTwips();
    const int32_t lm = m_state.Page.LeftMargin, rm = m_state.Page.RightMargin;
    const int32_t oldLeft = IndentOld[kParLeftIndent], oldFirst = IndentOld[kParFirstIndent];
    TParFormat next = IndentNew;
    switch (IndentMarker) {
    case 0: {
        // The pointer gives the first line's absolute place, and the stored indent is relative to
        // the left indent. With a left indent of 720 and the pointer at 1080 the value is 360.
        int32_t v = SnapToGrid(pointer, oldLeft + oldFirst, true) - oldLeft;
        // In absolute terms the first line can go from the left margin's width outside the column
        // to the column's right side.
        v = std::clamp(v, -lm - oldLeft, w - oldLeft);
        next[kParFirstIndent] = v;
        break;
    }
    case 1: {
        const int32_t v = std::clamp(SnapToGrid(pointer, oldLeft, true), -lm, w);
        // The first line stays where it is.
        next[kParFirstIndent] = IndentNew[kParLeftIndent] + IndentNew[kParFirstIndent] - v;
        next[kParLeftIndent] = v;
        break;
    }
    // Only the left indent changes, and since the first-line indent is relative to it, the first
    // line moves along.
    case 2: next[kParLeftIndent] = std::clamp(SnapToGrid(pointer, oldLeft, true), -lm, w); break;
    default: {
        const int32_t oldRight = IndentOld[kParRightIndent];
        // The right indent counts leftwards from the column's right side: a width of 9360 and the
        // pointer at 9000 give 360. Negative values reach into the right margin, by no more than
        // its width.
        next[kParRightIndent] = std::clamp(SnapToGrid(w - pointer, oldRight, true), -rm, w);
        break;
    }
    }
    if (!SameParFormat(next, IndentNew)) {
        PlayEvent(kEventDragBox);
        IndentNew = next;
    }
    Render(m_state);
    ShowDragFeedback(FeedbackPosition());
}

void TRuler::DragTab(int32_t x, int32_t y) {
    int32_t colLeft = 0, colRight = 0, colWidth = 0;
    ColumnExtent(colLeft, colRight, colWidth);
    TRect band = TabBand;
    // Tab positions count from the current column, so the band is extended by that column's
    // distance from the text's left side.
    band.Right += colLeft;
    const int32_t p = SnapToGrid(PointerTwips(x), TabOldPos, true);
    if (Contains(band, x, y) && p > 0) {
        const TTabTable* tabs = ParagraphTabs();
        const int32_t at = tabs ? tabs->IndexOf(p) : -1;
        // A position held by another stop is refused, and the dragged stop stays at its last free
        // place. Its own old position is allowed.
        if (at < 0 || at == TabIndex) {
            if (p != TabNewPos)
                PlayEvent(kEventDragTab);
            TabNewPos = p;
            TabRemoved = false;
        }
        Render(m_state);
        ShowDragFeedback(FeedbackPosition());
        return;
    }
    // Leaving the band only marks the stop for removal; moving back to a free position inside
    // clears the mark. The table is untouched until the release.
    TabRemoved = true;
    HideDragFeedback();
    Render(m_state);
}

void TRuler::DragColumnEdge(int32_t along) {
    TRulerState& s = m_state;
    TDoc& doc = *m_form.Doc;
    const int32_t pointer = doc.ZoomedXToTwips(along - TextArea.Left);
    const int32_t count = std::clamp(s.Section.ColumnCount, 1, kMaxColumns);
    const int32_t n = DragColumn;
    int32_t spacing = NewSpacing;
    // With equal columns one spacing rules all gaps, so moving one edge moves the others too. The
    // spacing is therefore searched for: the one that puts the dragged edge nearest to the
    // pointer.
    if (s.Section.EqualWidth != 0) {
        const TUnitScale& unit = UnitScale(s.Unit);
        const int32_t h = std::max<int32_t>(1, MeasureUnitToTwips(unit.MajorStep) / (2 * unit.Subdivisions));
        const int32_t tw = s.Page.TextWidth;
        auto edge = [&](int64_t sp) {
            // For a text width of 9360, two columns and spacing 720, each column is 4320 wide. The
            // first gap then has its left edge at 4320 and its right edge at 5040.
            const int64_t width = (tw - sp * (count - 1)) / count;
            return EdgeIsRight ? (n + 1) * (width + sp) : (n + 1) * width + n * sp;
        };
        // The old spacing is the first candidate and a new one must be strictly nearer, so the old
        // one wins a tie.
        int32_t best = OldSpacing;
        int64_t bestDistance = std::llabs(edge(OldSpacing) - pointer);
        for (int64_t k = tw / h; k >= 0; --k) {
            const int64_t sp = k * h;
            // Spacings that together exceed the text width would give columns of negative width
            // and are passed over.
            if (sp * (count - 1) > tw)
                continue;
            const int64_t d = std::llabs(edge(sp) - pointer);
            if (d < bestDistance) {
                bestDistance = d;
                best = int32_t(sp);
            }
        }
        spacing = best;
        s.Section.Spacing = spacing;
    } else {
        TColumnEntry c;
        GetColumnBounds(s.Section, s.Page, n, c);
        TColumnEntry& column = s.Section.Columns[size_t(n)];
        TColumnEntry& next = s.Section.Columns[size_t(n + 1)];
        int32_t v = 0;
        if (EdgeIsRight) {
            // The gap and the next column share a fixed sum, so the next column's far side stays
            // in place. With 720 and 4320 the gap is capped at 4032 before snapping.
            v = std::max(0, std::min((OldSpacing + OldNextWidth) * 4 / 5, pointer - OldWidth - c.Left));
            v = SnapToGrid(v, OldSpacing, true);
            column.SpaceAfter = v;
            next.Width = OldSpacing + OldNextWidth - v;
        } else {
            // The mirror case: the dragged column and its gap share the fixed sum, and the gap's
            // right edge stays in place.
            v = std::max(0, std::min((OldWidth + OldSpacing) * 4 / 5, OldWidth + c.Left + OldSpacing - pointer));
            v = SnapToGrid(v, OldSpacing, true);
            column.Width = OldWidth + OldSpacing - v;
            column.SpaceAfter = v;
        }
        spacing = v;
    }
    // Unlike the indent drag, this renders only when the spacing has really changed.
    if (spacing != NewSpacing) {
        NewSpacing = spacing;
        PlayEvent(kEventResizeMargin);
        Render(m_state);
        ShowDragFeedback(FeedbackPosition());
    }
}

void TRuler::DragColumnGap(int32_t along) {
    TRulerState& s = m_state;
    TDoc& doc = *m_form.Doc;
    const int32_t pointer = doc.ZoomedXToTwips(along - TextArea.Left);
    TColumnEntry c;
    GetColumnBounds(s.Section, s.Page, DragColumn, c);
    // The pointer marks the middle of the gap. At 5000 with spacing 720 and the column starting at
    // 0, the column becomes 4640 wide.
    int32_t w = std::max(std::min(kMinColumnWidth, OldWidth), pointer - OldSpacing / 2 - c.Left);
    w = SnapToGrid(w, OldWidth, true);
    // The upper bound leaves the next column its minimum: two columns of 4320 let the first grow
    // to 7920. A next column already narrower than the minimum does not shrink further.
    w = std::min(w, std::max(OldWidth + OldNextWidth - kMinColumnWidth, OldWidth));
    // Each column keeps half an inch unless it was narrower already.
    w = std::max(w, std::min(kMinColumnWidth, OldWidth));
    if (w == NewWidth)
        return;
    NewWidth = w;
    // The sum of the two widths stays the same and the spacing is not touched, so the columns
    // beyond them do not move.
    NewNextWidth = OldWidth + OldNextWidth - w;
    PlayEvent(kEventResizeMargin);
    s.Section.Columns[size_t(DragColumn)].Width = NewWidth;
    s.Section.Columns[size_t(DragColumn + 1)].Width = NewNextWidth;
    Render(m_state);
    ShowDragFeedback(FeedbackPosition());
}

// Gives the pixel position at which the drag feedback is shown. For margins it comes from
// TextArea, so it is only as current as the last computed geometry; the drag methods therefore
// render first.
int32_t TRuler::FeedbackPosition() const {
    switch (DragKind) {
    case kDragMargin:
        switch (MarginIndex) {
        case 0: return TextArea.Left;
        case 1: return TextArea.Right;
        case 2: return TextArea.Top;
        default: return TextArea.Bottom;
        }
    case kDragIndent: {
        int32_t l = 0, r = 0, w = 0;
        ColumnExtent(l, r, w);
        switch (IndentMarker) {
        case 0: return IndentX(IndentNew[kParLeftIndent] + IndentNew[kParFirstIndent]);
        case 1:
        case 2: return IndentX(IndentNew[kParLeftIndent]);
        default: return TextArea.Right - r - ZoomedX(IndentNew[kParRightIndent]);
        }
    }
    case kDragTab: return IndentX(TabNewPos);
    case kDragColumnEdge:
    case kDragColumnGap: {
        TColumnEntry c;
        GetColumnBounds(m_state.Section, m_state.Page, DragColumn, c);
        const int32_t end = TextArea.Left + ZoomedX(c.Left + c.Width);
        if (DragKind == kDragColumnGap)
            return end + ZoomedX(c.SpaceAfter) / 2;
        return EdgeIsRight ? end + ZoomedX(c.SpaceAfter) : end;
    }
    default: return kNone;
    }
}

void TRuler::WMLButtonUp(const TMouseMessage&) {
    // The kind is copied because cancelling the mouse mode during a commit can set DragKind back
    // to none.
    const uint8_t kind = DragKind;
    // Keeps Update from rebuilding the state while the commit still reads the dragged values from
    // it.
    Flags |= 1;
    try {
        switch (kind) {
        case kDragMargin: CommitMargin(); break;
        case kDragIndent: CommitIndent(); break;
        case kDragTab: CommitTab(); break;
        case kDragColumnEdge:
        case kDragColumnGap: CommitColumns(); break;
        default: RunDocWindowCancelMode(); break;
        }
    } catch (...) {
        // The same clean-up runs when a commit throws, so the ruler is neither blocked nor left in
        // a drag.
        Flags &= uint8_t(~1);
        EndDrag(kind != kDragNone);
        throw;
    }
    Flags &= uint8_t(~1);
    EndDrag(kind != kDragNone);
}

// The commit's own cancel mode kept the dragged state; after a drag the
// ruler shows the document as the commit left it.
void TRuler::EndDrag(bool rebuild) {
    // Cleared before the final Update, which would otherwise go on showing the dragged values.
    DragKind = kDragNone;
    HideDragFeedback();
    DragHint.reset();
    m_control->ReleaseCapture();
    m_form.EndRulerDrag(*this);
    if (rebuild) {
        m_haveState = false;
        Update();
    }
}

void TRuler::CommitMargin() {
    if (MarginNew == MarginOld) {
        RunDocWindowCancelMode();
        return;
    }
    TDoc& doc = *m_form.Doc;
    const TRulerState& s = m_state;
    // Only the dragged margin is defined; the page's flags go as they are.
    TSectionSettings settings;
    TPageParams& p = settings.PageParams;
    // While a header or footer is edited, the section is that of the caret's earlier place in the
    // main text.
    const int32_t par = doc.IsEditingHeaderFooter() ? doc.CaretBeforeHeaderFooter.Par : doc.Caret.Par;
    const TPageParams current = doc.FirstSectionOfSequence(par).PageParams;
    p = current;
    p.PageWidth = p.PageHeight = p.LeftMargin = p.RightMargin = p.TopMargin = p.BottomMargin = kUndefinedAttr;
    p.HeaderDistance = p.FooterDistance = kUndefinedAttr;
    // BuildState exchanged the margins for display on such a page, so the edge on the left writes
    // the right margin here, and the other way round.
    const bool exchange = current.MirrorMargins && IsOddPage();
    switch (MarginIndex) {
    case 0: (exchange ? p.RightMargin : p.LeftMargin) = MarginNew; break;
    case 1: (exchange ? p.LeftMargin : p.RightMargin) = MarginNew; break;
    case 2:
        if (s.EditingHeader) {
            p.HeaderDistance = MarginNew;
        } else if (s.EditingFooter) {
            // The footer's text and its distance together set the least bottom margin. With 600
            // and 720 the reach is 1320: a new margin of 1400 is taken, while 1300 falls back to
            // the old one. An exact 1320 is taken only when the margin is shrinking.
            const int32_t reach = s.FooterHeight + current.FooterDistance;
            const bool fits = reach < MarginNew || (reach == MarginNew && MarginNew < MarginOld);
            p.BottomMargin = fits ? MarginNew : MarginOld;
        } else {
            p.TopMargin = MarginNew;
        }
        break;
    default:
        if (s.EditingHeader) {
            // The same test for a header against the top margin.
            const int32_t reach = s.HeaderHeight + current.HeaderDistance;
            const bool fits = reach < MarginNew || (reach == MarginNew && MarginNew < MarginOld);
            p.TopMargin = fits ? MarginNew : MarginOld;
        } else if (s.EditingFooter) {
            p.FooterDistance = MarginNew;
        } else {
            p.BottomMargin = MarginNew;
        }
        break;
    }
    // The settings are complete by now, so the mouse mode can end before the document changes.
    RunDocWindowCancelMode();
    const TFragment caret{{par, 0, 0, 0}, {par, 0, 0, 0}};
    TFragment range;
    // A range of no length at the paragraph is widened to the sections the change applies to.
    ExpandRangeToSections(doc, caret, range);
    ApplySectionFormatting(doc, kApplyThisSection, &range, settings, kApplyPageSettings);
}

void TRuler::CommitIndent() {
    TDoc& doc = *m_form.Doc;
    // Ending the mouse mode first is fine for the values below: WMCancelMode leaves IndentOld and
    // IndentNew alone, and bit 1 of Flags keeps it from rebuilding m_state.
    RunDocWindowCancelMode();
    TParFormat format;
    // The format starts with its slots undefined, so only the indents filled in below are passed
    // on as changes.
    ResetParFormat(format);
    if (IndentMarker == 3) {
        if (IndentNew[kParRightIndent] == IndentOld[kParRightIndent])
            return;
        format[kParRightIndent] = IndentNew[kParRightIndent];
    } else {
        // Paragraphs whose indents differed all take the pair the markers show.
        const bool mixed = m_state.ParFormat[kParFirstIndent] == kUndefinedAttr ||
                           m_state.ParFormat[kParLeftIndent] == kUndefinedAttr;
        // Equal values are skipped only if the selection was uniform. With mixed indents even an
        // unmoved marker brings the paragraphs to one pair.
        if (!mixed && IndentNew[kParLeftIndent] == IndentOld[kParLeftIndent] &&
            IndentNew[kParFirstIndent] == IndentOld[kParFirstIndent])
            return;
        format[kParLeftIndent] = IndentNew[kParLeftIndent];
        format[kParFirstIndent] = IndentNew[kParFirstIndent];
    }
    const std::unique_ptr<TCompoundFragment> fragments = doc.SelectionFragments();
    doc.PushFlags(kFlagKeepView);
    try {
        ExecuteCommand(doc, TFormatParagraphsArgs{fragments.get(), nullptr, &format});
    } catch (...) {
        // The flag is popped on both paths, since a pushed one left behind would outlast this
        // command.
        doc.PopFlags();
        throw;
    }
    doc.PopFlags();
}

void TRuler::CommitTab() {
    if (!TabRemoved && TabNewPos == TabOldPos) {
        RunDocWindowCancelMode();
        return;
    }
    TDoc& doc = *m_form.Doc;
    const TTabTable* tabs = ParagraphTabs();
    // The table is looked up again at the release, so the index taken at the press is checked
    // against it once more.
    if (!tabs || TabIndex < 0 || TabIndex >= tabs->Count())
        return;
    const TTabStop stop = UnpackTabStop(tabs->Stop(TabIndex));
    TTabTable table;
    table.Assign(*tabs);
    table.Remove(stop.Position);
    // Remove takes every stop at the position; put back the others.
    for (int32_t k = 0; k < tabs->Count(); ++k)
        if (k != TabIndex && TabStopPosition(tabs->Stop(k)) == stop.Position)
            table.Add(tabs->Stop(k));
    // A moved stop keeps its type and leader. A removed one is simply not added again.
    if (!TabRemoved)
        table.Add(PackTabStop(TabNewPos, stop.Type, stop.Leader));
    table.Sort();
    RunDocWindowCancelMode();
    TTabChange change;
    change.DefaultTab = doc.DefaultTabWidth;
    change.TabTable = TabManager()->Intern(table);
    ExecuteCommand(doc, TFormatTabsArgs{&change});
    PlayEvent(kEventPlaceTab);
}

void TRuler::CommitColumns() {
    // An edge drag is judged by the spacing and a gap drag by the width, because a gap drag leaves
    // the spacing as it was.
    const bool changed = DragKind == kDragColumnEdge ? NewSpacing != OldSpacing : NewWidth != OldWidth;
    if (!changed) {
        RunDocWindowCancelMode();
        return;
    }
    TDoc& doc = *m_form.Doc;
    RunDocWindowCancelMode();
    TSectionSettings settings;
    // Read after the mouse mode has ended; bit 1 of Flags, set by WMLButtonUp, keeps the dragged
    // section format in place until then.
    settings.Format = m_state.Section;
    // Every section keeps its own break kind and separator line.
    settings.Format.BreakKind = kUndefinedAttr;
    settings.Format.LineBetween = kUndefinedAttr;
    uint8_t scope = kApplyThisSection;
    // The change goes to the selected sections only if the caret is inside the selection and those
    // sections agree on the number of columns. Otherwise it applies to the caret's section alone.
    if (doc.HasSelection() && doc.IsInSelection(doc.Caret)) {
        TSectionFormat merged;
        doc.GetSectionFormat(merged);
        if (merged.ColumnCount != kUndefinedAttr)
            scope = kApplySelectedSections;
    }
    ApplySectionFormatting(doc, scope, nullptr, settings, kApplySectionFormat);
}

void TRuler::WMLButtonDblClk(const TMouseMessage& m) {
    const TRulerHit hit = HitTest(m.X, m.Y);
    switch (hit.Kind) {
    case kRulerHitTabSwitch:
        // The second press arrives as a double click and not as another press, so the kind moves
        // on here too. Two quick clicks advance it by two.
        SetCurrentRulerTabKind(uint8_t((g_tabKind + 1) % 5));
        RepaintAllRulers();
        return;
    case kRulerHitText:
    case kRulerHitTabStop:
    case kRulerHitOutsideStrip:
        if (!IsVerticalRuler) {
            // The dialog gets the index of the stop that was hit, or kNone when the click was
            // beside the stops.
            CommandManager().ExecuteCommandWithParam(kCmdTabsDialogAt,
                                                     TVarCommand_Param{"", hit.Kind == kRulerHitTabStop ? hit.Tab : kNone});
            return;
        }
        break;
    case kRulerHitFirstIndent:
    case kRulerHitHangingIndent:
    case kRulerHitLeftIndent:
    case kRulerHitRightIndent: CommandManager().ExecuteCommand(kCmdParagraphFormat); return;
    case kRulerHitGap:
    case kRulerHitGapLeft:
    case kRulerHitGapBox:
    case kRulerHitGapRight: CommandManager().ExecuteCommand(kCmdColumns); return;
    default: break;
    }
    // Margins and edges end up here, and so does the text area of the vertical ruler.
    CommandManager().ExecuteCommand(kCmdPageSettings);
}

void TRuler::WMRButtonDown(const TMouseMessage& m) {
    // A drag in progress is dropped before the menu opens.
    m_form.CancelMouseMode();
    m_form.ShowRulerMenu(*this, m.X, m.Y);
}

void TRuler::WMCancelMode() {
    ClearTabPreview();
    if (DragKind == kDragNone)
        return;
    DragHint.reset();
    // Set before the form is told, so that a nested call finds no drag and returns at once.
    DragKind = kDragNone;
    HideGuides();
    m_control->ReleaseCapture();
    m_form.EndRulerDrag(*this);
    // Outside a commit the dragged values are thrown away and the document's own are shown again.
    // During a commit they must stay, and EndDrag does the rebuild.
    if (!(Flags & 1)) {
        m_haveState = false;
        Update();
    }
}

// --- Tab preview ------------------------------------------------------------------------

void TRuler::UpdateTabPreview(int32_t x, int32_t y) {
    if (IsVerticalRuler || !MouseInside || m_form.Doc->IsMouseTracking())
        return;
    const TRulerHit hit = HitTest(x, y);
    if (hit.Kind != kRulerHitText) {
        ClearTabPreview();
        return;
    }
    // The same snapping and limits as in AddTabAt, so a preview appears only where a click could
    // place a stop.
    const int32_t p = SnapToGrid(PointerTwips(x), kNone, false);
    if (p <= 0 || p > ColumnWidthTwips()) {
        ClearTabPreview();
        return;
    }
    const TTabTable* tabs = ParagraphTabs();
    const bool stopThere = tabs && tabs->Exists(p);
    // Nothing is drawn again while the pointer stays within the same snapped position. Over an
    // existing stop no new preview appears, and one shown elsewhere is removed.
    if (!stopThere && !(GhostShown && GhostPos == p)) {
        GhostShown = true;
        GhostPos = p;
        Render(m_state);
    } else if (GhostShown && stopThere && p != GhostPos) {
        ClearTabPreview();
    }
}

void TRuler::ClearTabPreview() {
    if (!GhostShown)
        return;
    // Cleared before rendering, so that the new picture is drawn without the preview.
    GhostShown = false;
    if (Painted)
        Render(m_state);
}

// --- All rulers -------------------------------------------------------------------------

void RepaintAllRulers() {
    // The tab kind is shared, so the change must show in the horizontal ruler of each open
    // document. Documents without a form, forms without a ruler and rulers not painted yet are
    // passed over.
    if (TDocDispatcher* registry = GetDocDispatcher())
        for (const auto& doc : registry->Documents())
            if (TDocForm* form = TDocForm::Of(*doc))
                if (TRuler* ruler = form->HorizontalRuler())
                    if (ruler->Painted)
                        ruler->Render(ruler->State());
    // Played once for the change, not once for each ruler.
    PlayEvent(kEventTabSwitch);
}
