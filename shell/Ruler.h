#pragma once

#include "document/Sections.h"
#include "document/TextPos.h"
#include "foundation/text/Formats.h"
#include "platform/DeviceContext.h"
#include "platform/DocViewWindow.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TDoc;
class TDocForm;
class TTabTable;
namespace platform {
class THintWindow;
class TImage;
class TRulerControl;
class TWinControl;
} // namespace platform

// Everything a ruler shows, rebuilt from the document and compared on every
// update so that the ruler renders only when something it shows changed.
struct TRulerState {
    TParFormat ParFormat{};    // merged over the selection; kUndefinedAttr where mixed
    TParFormat OwnParFormat{}; // the caret paragraph's
    // Of the caret's section sequence, the side margins exchanged on a page
    // of odd index with mirror margins.
    TPageParams Page{};
    TTextPos Caret;
    int32_t PageIndex = 0;
    platform::TRect PageRect{};
    int32_t Zoom = 100;
    platform::TRect ViewRect{};
    uint8_t Unit = 0; // 0 cm, 1 inch, 2 pt, 3 pica, 4 mm
    int32_t DefaultTab = 720;
    bool PrintPreview = false;
    bool WhiteSpaceHidden = false;
    bool Draft = false;
    TSectionFormat Section{};
    int32_t Column = -1;
    // The header or footer being edited and the heights (twips) of the
    // caret page's header and footer.
    TObjectHandle EditedHeaderFooter = 0;
    bool EditingHeader = false;
    bool EditingFooter = false;
    int32_t HeaderHeight = 0;
    int32_t FooterHeight = 0;
    platform::TPoint Scroll;
};

// What the horizontal ruler compares: the items it shows.
bool SameHorizontalState(const TRulerState& a, const TRulerState& b);
bool SameVerticalState(const TRulerState& a, const TRulerState& b);

// Ruler hit kinds.
enum TRulerHitKind : uint8_t {
    kRulerHitNone = 0,
    kRulerHitTabSwitch = 1,
    kRulerHitLeftMargin = 2,
    kRulerHitLeftEdge = 3,
    kRulerHitText = 4,
    kRulerHitRightEdge = 5,
    kRulerHitRightMargin = 6,
    kRulerHitFirstIndent = 7,
    kRulerHitHangingIndent = 8,
    kRulerHitLeftIndent = 9,
    kRulerHitRightIndent = 10,
    kRulerHitTabStop = 11,
    kRulerHitOutsideStrip = 12,
    kRulerHitTopMargin = 13,
    kRulerHitTopEdge = 14,
    kRulerHitBottomMargin = 15,
    kRulerHitBottomEdge = 16,
    kRulerHitGap = 17,
    kRulerHitGapLeft = 18,
    kRulerHitGapBox = 19,
    kRulerHitGapRight = 20,
};

struct TRulerHit {
    uint8_t Kind = kRulerHitNone;
    int32_t Offset = 0;
    int32_t Column = -1;
    int32_t Tab = -1;
};

enum TRulerDrag : uint8_t { kDragNone = 0, kDragMargin = 1, kDragIndent = 2, kDragTab = 3, kDragColumnEdge = 4, kDragColumnGap = 5 };

// The box of a tab stop's glyph by its type: the stop's position lies
// `Anchor` pixels right of the box's left edge.
struct TTabGlyphBox {
    int32_t Width, Height, Anchor;
};
const TTabGlyphBox& TabGlyphBox(uint8_t type);

// The kind of tab stop a click adds, shared by every ruler: 0 left, 1
// centre, 2 right, 3 decimal, 4 bar.
uint8_t CurrentRulerTabKind();
void SetCurrentRulerTabKind(uint8_t kind);

// The horizontal ruler above a document view or the vertical one at its left.
// It shows the caret's page at the view's zoom and scroll position and turns
// each drag into one editing operation at the release.
class TRuler {
public:
    static constexpr int32_t kNone = static_cast<int32_t>(0x80000000);
    static constexpr int32_t kThickness = 24;

    TRuler(TDocForm& form, platform::TWinControl& host, bool vertical);
    ~TRuler();
    TRuler(const TRuler&) = delete;
    TRuler& operator=(const TRuler&) = delete;

    platform::TRulerControl& Control() { return *m_control; }
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
    void SetVisible(bool visible);
    bool Visible() const;
    int32_t Left() const;
    int32_t Top() const;
    int32_t Width() const;
    int32_t Height() const;

    // Rebuilds the state from the document; renders when it differs.
    void Update();
    // Takes the state, recomputes the geometry and draws.
    void Render(const TRulerState& state);
    // The control's paint request.
    void Paint();
    // Forgets the kept state, so that the next update renders.
    void Reset();
    void BuildState(TRulerState& out) const;

    TRulerHit HitTest(int32_t x, int32_t y) const;
    // Left and right offsets (zoomed pixels) of the caret's column within the
    // text part, and its width in twips.
    void ColumnExtent(int32_t& left, int32_t& right, int32_t& width) const;
    // Snaps to half a subdivision of the current unit; keeps `previous`
    // (unless kNone) when it lies nearer. Alt, with allowFree, leaves v as it is.
    int32_t SnapToGrid(int32_t v, int32_t previous, bool allowFree) const;

    // Mouse messages in ruler pixels.
    void MouseMessage(const platform::TMouseMessage& message);
    void WMLButtonDown(const platform::TMouseMessage& message);
    void WMMouseMove(const platform::TMouseMessage& message);
    void WMLButtonUp(const platform::TMouseMessage& message);
    void WMLButtonDblClk(const platform::TMouseMessage& message);
    void WMRButtonDown(const platform::TMouseMessage& message);
    void WMCancelMode();
    void MouseInsideChanged(bool inside);

    // The hint text for the point; empty for none.
    std::u16string HintText(int32_t x, int32_t y, int32_t& reevaluateMs);

    // The drag value's hint and the guide lines across the document view.
    void ShowDragFeedback(int32_t position);
    void HideGuides();
    // The dotted line across the view at the position, as the rectangles it
    // inverts (none when the position lies outside the view).
    void AddGuideLine(int32_t position, bool sparse, std::vector<platform::TRect>& inverted) const;
    // The key of this ruler's guide lines among the view's marks.
    uint32_t GuideMark() const;
    // Hides the guide lines and the drag hint (before the view scrolls).
    void HideDragFeedback();

    const TRulerState& State() const { return m_state; }
    bool IsVertical() const { return IsVerticalRuler; }
    bool Dragging() const { return DragKind != kDragNone; }
    // The repaints that the kept state spared (tests and benchmarks).
    int32_t RenderCount() const { return m_renderCount; }
    const platform::THintWindow* DragHintWindow() const { return DragHint.get(); }

    // Geometry of the last render, in ruler pixels.
    bool Painted = false;
    platform::TRect PageStrip{};
    platform::TRect LeftMarginArea{}, RightMarginArea{}, TextArea{}, TextColumn{};
    platform::TRect TabBand{};
    int32_t ScaleStep = 0, ScaleStepPixels = 0, Subdivisions = 0, SubdivisionPixels = 0;
    platform::TRect TopMarginArea{}, BottomMarginArea{};
    uint8_t Flags = 0; // bit 0: a drag is being committed
    bool IsVerticalRuler = false;
    uint8_t DragKind = kDragNone;
    int32_t GrabOffset = 0;
    int32_t MarginPixels = 0;
    bool GuideShown = false;
    int32_t GuidePos = kNone, GuidePos2 = kNone, GuidePos3 = kNone;
    std::u16string GuideText;
    std::unique_ptr<platform::THintWindow> DragHint;
    uint8_t MarginIndex = 0; // 0 left, 1 right, 2 top, 3 bottom
    int32_t MarginOld = 0, MarginNew = 0;
    uint8_t IndentMarker = 0; // 0 first line, 1 hanging, 2 left box, 3 right
    TParFormat IndentOld{}, IndentNew{};
    int32_t TabIndex = -1, TabOldPos = 0, TabNewPos = 0;
    bool TabRemoved = false;
    bool EdgeIsRight = false;
    int32_t DragColumn = -1;
    int32_t OldSpacing = 0, OldWidth = 0, OldNextWidth = 0;
    int32_t NewSpacing = 0, NewWidth = 0, NewNextWidth = 0;
    bool MouseInside = false;
    bool GhostShown = false;
    int32_t GhostPos = 0;

private:
    void ComputeGeometry();
    void Draw(platform::TDeviceContext& dc);
    void DrawHorizontal(platform::TDeviceContext& dc);
    void DrawVertical(platform::TDeviceContext& dc);
    void DrawScale(platform::TDeviceContext& dc);
    void DrawMarkers(platform::TDeviceContext& dc);
    void DrawTabs(platform::TDeviceContext& dc);
    void DrawLabel(platform::TDeviceContext& dc, int32_t center, const std::u16string& text);

    // Positions in ruler pixels of the indents shown (by the marker's values).
    int32_t TextLeft() const;
    int32_t IndentX(int32_t twips) const;
    const TParFormat& ShownIndents(bool& mixedLeft, bool& mixedRight) const;
    const TTabTable* ParagraphTabs() const;
    int32_t ColumnWidthTwips() const;
    // Pointer (ruler pixels along the ruler) to twips from the text part's
    // start (the column's left when in columns).
    int32_t PointerTwips(int32_t x) const;
    int32_t ZoomedX(int32_t twips) const;
    int32_t ZoomedY(int32_t twips) const;
    int32_t FeedbackPosition() const;
    std::u16string FeedbackText() const;
    bool IsOddPage() const;

    void DragMargin(int32_t along);
    void DragIndent(int32_t along);
    void DragTab(int32_t x, int32_t y);
    void DragColumnEdge(int32_t along);
    void DragColumnGap(int32_t along);
    void CommitMargin();
    void CommitIndent();
    void CommitTab();
    void CommitColumns();
    void AddTabAt(int32_t x);
    void UpdateTabPreview(int32_t x, int32_t y);
    void ClearTabPreview();
    void BeginDrag(int32_t x, int32_t y);
    void EndDrag(bool rebuild);
    void RunDocWindowCancelMode();
    bool Alt() const { return m_alt; }

    TDocForm& m_form;
    std::unique_ptr<platform::TRulerControl> m_control;
    TRulerState m_state;
    bool m_haveState = false;
    bool m_alt = false;
    int32_t m_renderCount = 0;
};

// Repaints the horizontal ruler of every open document window; sound 11000.
void RepaintAllRulers();

// The indent marker pictures, keyed by their resource names.
const platform::TImage* RulerMarkerImage(const char* name);
