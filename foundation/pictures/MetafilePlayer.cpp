// The metafile player's mapping from logical units to the device, its saved
// states and objects, and its drawing onto the device context.
#include "foundation/pictures/MetafilePlayer.h"

#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"

namespace metafile_play {

// The effective window extent; `viewport` gets the viewport extent.
TPointD TPlayer::Extents(TPointD& viewport) const {
    const TState& s = m_state;
    double units = 0;
    switch (s.MapMode) {
    // Units per millimetre. The English modes count parts of an inch, so 0.01 inch gives 100 /
    // 25.4, about 3.94 units.
    case kMmLoMetric: units = 10; break;
    case kMmHiMetric: units = 100; break;
    case kMmLoEnglish: units = 100 / 25.4; break;
    case kMmHiEnglish: units = 1000 / 25.4; break;
    case kMmTwips: units = 1440 / 25.4; break;
    case kMmIsotropic: {
        viewport = s.ViewportExt;
        // The same scale on both axes: the smaller one, keeping the signs.
        const double sx = std::abs(viewport.X / s.WindowExt.X), sy = std::abs(viewport.Y / s.WindowExt.Y);
        // A window of 100 x 100 on a viewport of 200 x -300 gives 2 and 3; with 2 the viewport
        // becomes 200 x -200, so y still runs upwards.
        const double scale = std::min(sx, sy);
        viewport.X = std::copysign(scale * std::abs(s.WindowExt.X), viewport.X);
        viewport.Y = std::copysign(scale * std::abs(s.WindowExt.Y), viewport.Y);
        return s.WindowExt;
    }
    case kMmAnisotropic: viewport = s.ViewportExt; return s.WindowExt;
    // Text mode: one unit is one reference pixel. The origins still count, since ToDevice applies
    // them itself.
    default: viewport = {1, 1}; return {1, 1};
    }
    // Fixed units per millimetre; y grows upwards.
    viewport = {m_pixelsPerMmX, -m_pixelsPerMmY};
    // ToDevice multiplies by the viewport and divides by this, so 10 units of kMmLoMetric span one
    // millimetre of reference pixels.
    return {units, units};
}

// The result is neither rounded nor limited. DevicePoint does both, and callers that need integers
// go through it or Round.
TPointD TPlayer::ToDevice(double x, double y) const {
    const TState& s = m_state;
    // Map mode and viewport play no part here. With origin 0, extent 1000 and a destination 200
    // wide starting at 10, x = 500 lands on 110.
    if (!m_enhanced) {
        // The window of a Windows metafile is mapped straight onto the destination.
        return {m_dest.Left + (x - s.WindowOrg.X) * m_dest.Width() / s.WindowExt.X,
                m_dest.Top + (y - s.WindowOrg.Y) * m_dest.Height() / s.WindowExt.Y};
    }
    TPointD viewport;
    const TPointD window = Extents(viewport);
    const double px = (x - s.WindowOrg.X) * viewport.X / window.X + s.ViewportOrg.X;
    const double py = (y - s.WindowOrg.Y) * viewport.Y / window.Y + s.ViewportOrg.Y;
    // px and py are reference-device pixels; the frame's corner moves to the destination's corner.
    // With m_frameLeft 50 and a scale of 2, px = 150 lies 200 pixels right of the destination's
    // left edge.
    return {m_dest.Left + (px - m_frameLeft) * m_frameScaleX, m_dest.Top + (py - m_frameTop) * m_frameScaleY};
}

// Device pixels per logical unit. Subtracting two mapped points cancels the origins, and the
// absolute value hides a flipped axis.
double TPlayer::ScaleX() const {
    const TPointD a = ToDevice(0, 0), b = ToDevice(1, 0);
    return std::abs(b.X - a.X);
}

double TPlayer::ScaleY() const {
    const TPointD a = ToDevice(0, 0), b = ToDevice(0, 1);
    return std::abs(b.Y - a.Y);
}

// The mapping may flip an axis and records may give corners in either order, so the corners are
// sorted after mapping, not before.
TRect TPlayer::DeviceRect(double l, double t, double r, double b) const {
    const TPoint a = DevicePoint(l, t), c = DevicePoint(r, b);
    return {std::min(a.X, c.X), std::min(a.Y, c.Y), std::max(a.X, c.X), std::max(a.Y, c.Y)};
}

// Sets up the second stage of ToDevice for enhanced metafiles. The millimetre sizes and the
// frame's width and height become divisors, so they must not be zero. A device of 1920 pixels over
// 508 mm has 3.78 pixels per mm; a frame 2540 wide is then 96 pixels, and a destination of 192
// gives a scale of 2.
void TPlayer::SetReference(double devX, double devY, double mmX, double mmY, const TRect& frame) {
    m_pixelsPerMmX = devX / mmX;
    m_pixelsPerMmY = devY / mmY;
    // The frame is in 0.01 mm.
    m_frameLeft = frame.Left * m_pixelsPerMmX / 100;
    m_frameTop = frame.Top * m_pixelsPerMmY / 100;
    const double width = frame.Width() * m_pixelsPerMmX / 100, height = frame.Height() * m_pixelsPerMmY / 100;
    m_frameScaleX = m_dest.Width() / width;
    m_frameScaleY = m_dest.Height() / height;
}

// A mode outside the known range leaves the current one in force.
void TPlayer::SetMapMode(int32_t mode) {
    if (mode >= kMmText && mode <= kMmAnisotropic)
        m_state.MapMode = mode;
}

// Charges only the part inside the clip box, and before the drawing, so a spent budget stops the
// play first. A 1000 x 10 rectangle on a 100 x 100 clip at the same corner costs 64 + 1000; one
// wholly outside costs just the call.
void TPlayer::SpendArea(const TRect& rect) {
    const TRect clip = m_dc.ClipBox();
    const int64_t width = std::max(0, std::min(rect.Right, clip.Right) - std::max(rect.Left, clip.Left));
    const int64_t height = std::max(0, std::min(rect.Bottom, clip.Bottom) - std::max(rect.Top, clip.Top));
    Spend(kCallCost + width * height);
}

void TPlayer::LineTo(TPoint to) {
    ApplyPen();
    const TRect clip = m_dc.ClipBox();
    // A line crosses at most about width plus height pixels of the clip box. The pen's device
    // width multiplies that, so ApplyPen has to come first.
    Spend((kCallCost + int64_t(clip.Width()) + clip.Height()) * m_dc.Pen().Width);
    m_dc.LineTo(to.X, to.Y);
}

void TPlayer::SaveDC() {
    if (m_saved.size() >= kMaxSaveDepth)
        return;
    // The clip region lives in the device context, not in m_state, so it must be fetched before
    // the state is copied.
    m_dc.GetClipRegion(m_state.Clip);
    m_saved.push_back(m_state);
}

// A negative index counts back from the last save, a positive one is the
// position among the saves.
void TPlayer::RestoreDC(int32_t which) {
    // With three saves, -1 gives position 2 and 1 gives position 0. An index of 0 gives -1 and is
    // ignored, like any other outside the stack.
    int64_t keep = which < 0 ? int64_t(m_saved.size()) + which : int64_t(which) - 1;
    if (keep < 0 || keep >= int64_t(m_saved.size()))
        return;
    m_state = m_saved[size_t(keep)];
    // The restored save goes too, along with those made after it; the state has to be copied out
    // before this.
    m_saved.resize(size_t(keep));
    // The device context keeps its own copies, so they are brought back in line with m_state. The
    // pen is missing here because LineTo, Polyline and Rectangle send it through ApplyPen.
    m_dc.SetClipRegion(m_state.Clip);
    m_dc.SetTextColor(m_state.TextColor);
    m_dc.SetBkColor(m_state.BkColor);
    m_dc.SetBkMode(m_state.BkMode);
    m_dc.SetBrush(m_state.Brush);
    if (m_state.Font)
        m_dc.SelectFont(m_state.Font);
}

// m_state keeps the logical width, so each call scales it by the mapping then in force. Widths of
// 0 and 1 stay one device pixel at any scale; a width of 3 at scale 0.1 rounds to 0 and is raised
// to 1.
void TPlayer::ApplyPen() {
    TPen pen = m_state.Pen;
    pen.Width = pen.Width <= 1 ? 1 : std::clamp(Round(pen.Width * ScaleX()), 1, 1 << 12);
    m_dc.SetPen(pen);
}

void TPlayer::MakeFont() {
    TFontRequest request = m_state.FontRequest;
    auto scale = [](int32_t value, double by) {
        // Zero must stay zero; the minimum of 1 below would turn it into a real size.
        if (value == 0)
            return 0;
        // Limited before rounding, so the conversion to int32 stays in range. A height of -12 at
        // scale 1.5 becomes -18; the sign is kept for heights and dropped for widths.
        const double scaled = std::min(std::abs(value) * by, double(platform::kMaxEmHeight));
        const int32_t magnitude = std::max<int32_t>(1, int32_t(std::lround(scaled)));
        return value < 0 ? -magnitude : magnitude;
    };
    request.Height = scale(request.Height, ScaleY());
    request.Width = std::abs(scale(request.Width, ScaleX()));
    try {
        m_state.Font = platform::MakeFont(request);
        m_dc.SelectFont(m_state.Font);
    } catch (const platform::EFontError&) {
        // A null font is not fatal: Text tries once more and draws no characters if that fails as
        // well.
        m_state.Font = nullptr;
    }
}

void TPlayer::SelectObject(const TObject& object) {
    switch (object.Kind) {
    // Only stored, since its width depends on the mapping at the time of the stroke. Brush and
    // font go to the device context at once.
    case TObjectKind::Pen: m_state.Pen = object.Pen; break;
    case TObjectKind::Brush:
        m_state.Brush = object.Brush;
        m_dc.SetBrush(object.Brush);
        break;
    case TObjectKind::Font:
        m_state.FontRequest = object.Font;
        MakeFont();
        break;
    default: break;
    }
}

// Builds a temporary object and sends it through SelectObject, so stock objects take the same path
// as those of the table.
void TPlayer::SelectStock(uint32_t index) {
    TObject object;
    auto brush = [&](TColorRef color) {
        object.Kind = TObjectKind::Brush;
        object.Brush = {TBrushStyle::Solid, color};
    };
    auto pen = [&](TPenStyle style, TColorRef color) {
        object.Kind = TObjectKind::Pen;
        // Width 0 makes ApplyPen draw it one device pixel wide at any scale.
        object.Pen = {style, 0, color};
    };
    switch (index) {
    case 0: brush(platform::Rgb(255, 255, 255)); break;
    case 1: brush(platform::Rgb(192, 192, 192)); break;
    case 2: brush(platform::Rgb(128, 128, 128)); break;
    case 3: brush(platform::Rgb(64, 64, 64)); break;
    case 4: brush(0); break;
    case 5:
        object.Kind = TObjectKind::Brush;
        object.Brush.Style = TBrushStyle::Null;
        break;
    case 6: pen(TPenStyle::Solid, platform::Rgb(255, 255, 255)); break;
    case 7: pen(TPenStyle::Solid, 0); break;
    case 8: pen(TPenStyle::Null, 0); break;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 16:
    case 17:
        object.Kind = TObjectKind::Font;
        object.Font.FaceName = index == 10 || index == 11 || index == 16 ? "Courier New" : "Arial";
        break;
    // Other indexes, 9 and 15 among them, leave the selected objects alone.
    default: return;
    }
    SelectObject(object);
}

void TPlayer::IntersectClip(const TRect& rect) { m_dc.IntersectClipRect(rect); }
void TPlayer::ExcludeClip(const TRect& rect) { m_dc.ExcludeClipRect(rect); }

// Records of a Windows metafile refer to objects by slot number without stating it on creation, so
// a freed slot must be reused lowest first or later selections would hit the wrong object.
uint32_t TPlayer::CreateSlot() {
    for (uint32_t i = 0; i < m_objects.size(); ++i)
        if (m_objects[i].Kind == TObjectKind::Empty)
            return i;
    // No slot is free. Slot() answers null for this index.
    return UINT32_MAX;
}

std::vector<TPointD> TPlayer::ReadPoints(TReader& r, uint32_t count, bool small) {
    // Checked before the allocation, so a damaged count cannot ask for more memory than its record
    // could fill: 100 small points need 400 bytes left.
    if (count > kMetafileMaxPolyPoints || uint64_t(count) * (small ? 4 : 8) > r.Remaining())
        throw ESkipRecord();
    Spend(count);
    std::vector<TPointD> points(count);
    for (TPointD& p : points) {
        if (small) {
            p.X = r.I16();
            p.Y = r.I16();
        } else {
            p.X = r.I32();
            p.Y = r.I32();
        }
    }
    return points;
}

void TPlayer::Polyline(const std::vector<TPointD>& points) {
    if (points.size() < 2)
        return;
    std::vector<TPoint> device;
    device.reserve(points.size());
    for (const TPointD& p : points)
        device.push_back(DevicePoint(p.X, p.Y));
    ApplyPen();
    const TRect clip = m_dc.ClipBox();
    // Upper bound for one segment, however far its ends lie outside the clip box.
    const int64_t reach = int64_t(clip.Width()) + clip.Height();
    int64_t cost = kCallCost;
    for (size_t i = 1; i < device.size(); ++i)
        cost += std::min<int64_t>(reach, std::abs(int64_t(device[i].X) - device[i - 1].X) +
                                             std::abs(int64_t(device[i].Y) - device[i - 1].Y));
    // A segment from (0,0) to (30,40) adds 70 to the call's 64; a pen 2 wide makes it 268.
    Spend(cost * m_dc.Pen().Width);
    m_dc.Polyline(device);
}

void TPlayer::Polygons(const std::vector<std::vector<TPointD>>& polygons) {
    // All polygons are filled in one go, so that one can cut a hole in another, and before the
    // outlines, which would otherwise be painted over.
    if (m_state.Brush.Style != TBrushStyle::Null)
        FillPolygons(polygons);
    if (m_state.Pen.Style == TPenStyle::Null)
        return;
    for (const std::vector<TPointD>& polygon : polygons) {
        if (polygon.size() < 2)
            continue;
        std::vector<TPointD> closed = polygon;
        // Polyline leaves its ends open, so the first point is repeated to draw the closing side.
        closed.push_back(polygon.front());
        Polyline(closed);
    }
}

// Scanline fill of the pixels whose centres lie inside, by the even-odd or
// the winding rule.
void TPlayer::FillPolygons(const std::vector<std::vector<TPointD>>& polygons) {
    struct TEdge {
        double X0, Y0, X1, Y1;
        int Dir;
    };
    std::vector<TEdge> edges;
    double top = kMaxCoord, bottom = -kMaxCoord;
    for (const std::vector<TPointD>& polygon : polygons) {
        for (size_t i = 0; i < polygon.size(); ++i) {
            TPointD a = ToDevice(polygon[i].X, polygon[i].Y);
            // The modulo joins the last point to the first. Clamping both ends keeps the later
            // conversions of rows and columns to int32 in range.
            TPointD b = ToDevice(polygon[(i + 1) % polygon.size()].X, polygon[(i + 1) % polygon.size()].Y);
            a = {std::clamp(a.X, -kMaxCoord, kMaxCoord), std::clamp(a.Y, -kMaxCoord, kMaxCoord)};
            b = {std::clamp(b.X, -kMaxCoord, kMaxCoord), std::clamp(b.Y, -kMaxCoord, kMaxCoord)};
            // A level edge bounds no span on a scanline and would divide by zero in the slope
            // below.
            if (a.Y == b.Y)
                continue;
            // The direction is noted before the swap, which makes Y0 the upper end for the row
            // test; the winding rule needs the original one.
            const int dir = a.Y < b.Y ? 1 : -1;
            if (dir < 0)
                std::swap(a, b);
            edges.push_back({a.X, a.Y, b.X, b.Y, dir});
            top = std::min(top, a.Y);
            bottom = std::max(bottom, b.Y);
        }
    }
    if (edges.empty())
        return;
    const TRect clip = m_dc.ClipBox();
    const int32_t firstRow = std::max(clip.Top, int32_t(std::floor(top)));
    const int32_t endRow = std::min(clip.Bottom, int32_t(std::ceil(bottom)));
    if (firstRow >= endRow)
        return;
    // Every row tests every edge, so that work is charged even where nothing gets filled.
    Spend(int64_t(endRow - firstRow) * int64_t(edges.size()));
    std::vector<std::pair<double, int>> crossings;
    for (int32_t row = firstRow; row < endRow; ++row) {
        const double y = row + 0.5;
        crossings.clear();
        // The lower end is excluded, so a corner shared by two edges counts once: for edges 0 to
        // 2.5 and 2.5 to 5, row 2 (y = 2.5) meets only the second.
        for (const TEdge& e : edges)
            if (y >= e.Y0 && y < e.Y1)
                crossings.push_back({e.X0 + (y - e.Y0) * (e.X1 - e.X0) / (e.Y1 - e.Y0), e.Dir});
        std::sort(crossings.begin(), crossings.end());
        int winding = 0;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            // For two nested squares drawn in the same direction, the spans count 1, 2, 3 by
            // even-odd, leaving the inner one empty, but 1, 2, 1 by winding, filling it.
            winding += m_state.Winding ? crossings[i].second : 1;
            const bool inside = m_state.Winding ? winding != 0 : (winding & 1) != 0;
            if (!inside)
                continue;
            // Takes pixels whose centres lie between the crossings: 2.3 and 4.6 give 2 and 5, so
            // pixels 2 to 4. Shapes sharing an edge neither overlap nor leave a gap.
            const int32_t left = std::max(clip.Left, int32_t(std::ceil(crossings[i].first - 0.5)));
            const int32_t right = std::min(clip.Right, int32_t(std::ceil(crossings[i + 1].first - 0.5)));
            if (left >= right)
                continue;
            Spend(kCallCost + (right - left));
            m_dc.FillRect({left, row, right, row + 1}, m_state.Brush.Color);
        }
    }
}

void TPlayer::Rectangle(double l, double t, double r, double b, bool ellipse) {
    const TRect rect = DeviceRect(l, t, r, b);
    // An ellipse is charged for its whole bounding box.
    SpendArea(rect);
    ApplyPen();
    m_dc.SetBrush(m_state.Brush);
    if (ellipse)
        m_dc.Ellipse(rect);
    else
        m_dc.Rectangle(rect);
}

// Draws the source rectangle of the image stretched onto the device
// rectangle between two corners; corners in the other order mirror it.
void TPlayer::StretchImage(const TImage& image, TPointD from, TPointD to, TRect source, TRop rop) {
    // Keeps the rows and columns computed below inside the image's pixels.
    source.Left = std::max(source.Left, 0);
    source.Top = std::max(source.Top, 0);
    source.Right = std::min(source.Right, image.Width());
    source.Bottom = std::min(source.Bottom, image.Height());
    if (source.IsEmpty())
        return;
    int32_t left = Round(from.X), right = Round(to.X), top = Round(from.Y), bottom = Round(to.Y);
    const bool mirrorX = right < left, mirrorY = bottom < top;
    if (mirrorX)
        std::swap(left, right);
    if (mirrorY)
        std::swap(top, bottom);
    const TRect clip = m_dc.ClipBox();
    // Only this part is built and charged, so a huge stretch costs no more than the clip box.
    const TRect visible{std::max(left, clip.Left), std::max(top, clip.Top), std::min(right, clip.Right),
                        std::min(bottom, clip.Bottom)};
    if (visible.IsEmpty())
        return;
    Spend(kCallCost + int64_t(visible.Width()) * visible.Height());
    TImage part(visible.Width(), visible.Height(), TImageFormat::Argb32);
    // The ratio uses the full destination, not the visible part, so clipping does not shift the
    // picture. The visible part is not empty, so neither divisor is zero.
    const double fx = double(source.Width()) / (right - left), fy = double(source.Height()) / (bottom - top);
    std::vector<int32_t> columns(size_t(visible.Width()));
    for (int32_t x = 0; x < visible.Width(); ++x) {
        // Samples at pixel centres: 2 columns stretched to 4 give 0, 0, 1, 1, or 1, 1, 0, 0 when
        // mirrored. The minimum catches rounding at the far edge.
        int32_t at = std::min(source.Width() - 1, int32_t((visible.Left + x - left + 0.5) * fx));
        columns[size_t(x)] = source.Left + (mirrorX ? source.Width() - 1 - at : at);
    }
    for (int32_t y = 0; y < visible.Height(); ++y) {
        int32_t at = std::min(source.Height() - 1, int32_t((visible.Top + y - top + 0.5) * fy));
        const int32_t sy = source.Top + (mirrorY ? source.Height() - 1 - at : at);
        // Pixels are copied as whole 32-bit values, so the image must hold 32 bits per pixel.
        const auto* src = reinterpret_cast<const uint32_t*>(image.Bits() + int64_t(image.BytesPerLine()) * sy);
        auto* dst = reinterpret_cast<uint32_t*>(part.Bits() + int64_t(part.BytesPerLine()) * y);
        for (int32_t x = 0; x < visible.Width(); ++x)
            dst[x] = src[columns[size_t(x)]];
    }
    m_dc.DrawImage(visible.Left, visible.Top, part, {0, 0, visible.Width(), visible.Height()}, rop);
}

void TPlayer::PatBlt(TPointD from, TPointD to, TRop rop) {
    const TRect rect{Round(std::min(from.X, to.X)), Round(std::min(from.Y, to.Y)), Round(std::max(from.X, to.X)),
                     Round(std::max(from.Y, to.Y))};
    SpendArea(rect);
    m_dc.SetBrush(m_state.Brush);
    m_dc.PatBlt(rect, rop);
}

// Text at a device point; `dx` holds the logical advances (may be empty).
// Either wide or bytes is given.
void TPlayer::Text(TPointD at, std::u16string_view wide, std::string_view bytes, const std::vector<double>& dx,
                   uint32_t options, std::optional<TRect> rect) {
    const size_t count = wide.empty() ? bytes.size() : wide.size();
    Spend(int64_t(count) + 1);
    const TRegion* restoreClip = nullptr;
    TRegion savedClip;
    // The background is filled even when there are no characters to draw, and whatever the
    // background mode.
    if (rect && (options & kEtoOpaque) != 0)
        m_dc.FillRect(*rect, m_state.BkColor);
    if (rect && (options & kEtoClipped) != 0) {
        m_dc.GetClipRegion(savedClip);
        restoreClip = &savedClip;
        m_dc.IntersectClipRect(*rect);
    }
    // Either no font was selected yet or an earlier attempt to make it failed.
    if (!m_state.Font) {
        if (m_state.FontRequest.FaceName.empty())
            m_state.FontRequest.FaceName = "Arial";
        MakeFont();
    }
    if (m_state.Font && count > 0) {
        const uint32_t codePage = [&] {
            const uint32_t page = platform::CodePageOfCharset(m_state.FontRequest.Charset);
            return page == 0 ? 1252u : page;
        }();
        // In these code pages two bytes can form one character, so advances counted per byte would
        // not match the converted text and are not used.
        const bool doubleByte = codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
        // Advances placed by rounding the running sum, so that errors do not add up.
        std::vector<int32_t> advances;
        double logical = 0;
        int32_t placed = 0;
        // Signed, unlike ScaleX, so a mirrored axis gives negative advances.
        const double scale = ToDevice(1, 0).X - ToDevice(0, 0).X;
        if (dx.size() >= count && !(bytes.size() > 0 && doubleByte)) {
            for (size_t i = 0; i < count; ++i) {
                logical += dx[i];
                // Three advances of 1.4 pixels sum to 1.4, 2.8 and 4.2, placed at 1, 3 and 4:
                // steps of 1, 2, 1. Rounded singly they would end at 3.
                const int32_t next = Round(logical * scale);
                advances.push_back(next - placed);
                placed = next;
            }
        }
        std::u16string text = wide.empty() ? m_state.Font->CharsOfBytes(bytes, codePage) : std::u16string(wide);
        int64_t width = 0;
        if (!advances.empty())
            for (int32_t a : advances)
                width += a;
        else
            width = m_state.Font->TextWidth(text);
        const platform::TTextMetrics& metrics = m_state.Font->Metrics();
        const TRect clip = m_dc.ClipBox();
        Spend(int64_t(count) * (kCallCost + std::min(int64_t(metrics.Height) * metrics.Height,
                                                     int64_t(clip.Width()) * clip.Height())));
        int32_t x = Round(at.X), y = Round(at.Y);
        // kTaCenter contains the bit of kTaRight, so it is compared whole and tested first;
        // otherwise centred text would be right-aligned. kTaBaseline and kTaBottom below overlap
        // in the same way.
        if ((m_state.TextAlign & kTaCenter) == kTaCenter)
            x -= int32_t(width / 2);
        else if (m_state.TextAlign & kTaRight)
            x -= int32_t(width);
        if ((m_state.TextAlign & kTaBaseline) == kTaBaseline)
            y -= metrics.Ascent;
        else if (m_state.TextAlign & kTaBottom)
            y -= metrics.Height;
        m_dc.SetTextColor(m_state.TextColor);
        m_dc.SetBkColor(m_state.BkColor);
        m_dc.SetBkMode(m_state.BkMode);
        // Advances are passed only when there is one for each UTF-16 unit; otherwise the font's
        // own spacing applies.
        if (advances.size() == text.size())
            m_dc.ExtTextOut(x, y, text, advances);
        else
            m_dc.ExtTextOut(x, y, text);
    }
    if (restoreClip)
        m_dc.SetClipRegion(*restoreClip);
}

// Only the low four bits choose the style, so 0x10002 still gives dots. Both dash-dot variants
// share one style, and unknown values draw solid.
TPenStyle PenStyleOf(uint32_t style) {
    switch (style & 0x0F) {
    case 1: return TPenStyle::Dash;
    case 2: return TPenStyle::Dot;
    case 3:
    case 4: return TPenStyle::DashDot;
    case 5: return TPenStyle::Null;
    default: return TPenStyle::Solid;
    }
}

// The top byte of the colour is dropped, leaving the three colour channels.
TBrush BrushOf(uint32_t style, TColorRef color) {
    // FIXME: hatched and pattern brushes fill solid in their colour.
    return {style == 1 ? TBrushStyle::Null : TBrushStyle::Solid, color & 0xFFFFFF};
}

} // namespace metafile_play
