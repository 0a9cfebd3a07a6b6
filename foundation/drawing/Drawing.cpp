#include "foundation/drawing/Drawing.h"

#include "platform/Cursor.h"
#include "platform/WorkArea.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

using platform::TDeviceContext;
using platform::TPoint;
using platform::TRect;
using platform::TRegion;

namespace {

platform::TColorRef ColorRef(TColor color) { return static_cast<platform::TColorRef>(color) & 0x00FFFFFFu; }

int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The first step k >= 0 of a pattern at start + k * step whose pixels (reaching
// `reach` further on) can touch `low`. It may come out a step early, never late.
int64_t FirstStepReaching(int64_t start, int64_t step, int64_t low, int64_t reach) {
    const int64_t distance = low - reach - start;
    return distance > 0 ? distance / step : 0;
}

// Pixel patterns along one row or column. Only the part inside the clip box
// is walked, so a far-flung range costs no more than the surface is wide.
// `plot` gets the coordinate and the index of the step.
template <typename TPlot>
void WalkPattern(int64_t from, int64_t to, int64_t step, int64_t reach, int64_t low, int64_t high, TPlot plot) {
    for (int64_t k = FirstStepReaching(from, step, low, reach);; ++k) {
        const int64_t at = from + k * step;
        if (at > to || at >= high)
            return;
        plot(at, k);
    }
}

// The five-pixel group of the dotted lines: colour 2, 1, 2, 1, 1.
constexpr std::array<bool, 5> kDottedGroupUsesColor1 = {false, true, false, true, true};

void SetPixel(TDeviceContext& dc, int64_t x, int64_t y, platform::TColorRef color) {
    dc.SetPixel(ClampToInt32(x), ClampToInt32(y), color);
}

void DrawEveryNthPixel(TDeviceContext& dc, int32_t xFrom, int32_t xTo, TColor color, int32_t y, int64_t step) {
    const TRect box = dc.ClipBox();
    if (box.IsEmpty() || y < box.Top || y >= box.Bottom)
        return;
    const platform::TColorRef ref = ColorRef(color);
    WalkPattern(xFrom, xTo, step, 0, box.Left, box.Right, [&](int64_t x, int64_t) { SetPixel(dc, x, y, ref); });
}

// A filled rectangle given in 64 bits, cut to what can be drawn on first so
// that no side overflows on its way to the context.
void FillClipped(TDeviceContext& dc, int64_t left, int64_t top, int64_t right, int64_t bottom,
                 platform::TColorRef color) {
    const TRect box = dc.ClipBox();
    const TRect rect{ClampToInt32(std::max<int64_t>(left, box.Left)), ClampToInt32(std::max<int64_t>(top, box.Top)),
                     ClampToInt32(std::min<int64_t>(right, box.Right)),
                     ClampToInt32(std::min<int64_t>(bottom, box.Bottom))};
    if (!rect.IsEmpty())
        dc.FillRect(rect, color);
}

// Draws with a solid pen and puts the caller's pen back.
class TPenScope {
public:
    TPenScope(TDeviceContext& dc, TColor color, int32_t width) : m_dc(dc), m_saved(dc.Pen()) {
        dc.SetPen({platform::TPenStyle::Solid, width, ColorRef(color)});
    }
    ~TPenScope() { m_dc.SetPen(m_saved); }
    TPenScope(const TPenScope&) = delete;
    TPenScope& operator=(const TPenScope&) = delete;

private:
    TDeviceContext& m_dc;
    platform::TPen m_saved;
};

// Kept between calls: wavy underlines are drawn for every line on screen.
std::vector<TPoint>& WavePoints() {
    static std::vector<TPoint> points;
    return points;
}

// One channel of the blend. `a` is the background's channel, `b` the
// complement of the colour's; `carry` is what earlier channels could not absorb.
uint8_t BlendChannel(int32_t a, int32_t b, bool dark, bool secondPass, int32_t& carry) {
    if (dark && a + b <= 255) {
        if (a >= 32)
            return static_cast<uint8_t>(a + b);
        // b * 2.5, halves rounded up.
        return static_cast<uint8_t>(std::min(255, a + (b * 5 + 1) / 2));
    }
    if (a >= b) {
        int32_t channel = a - b;
        if (secondPass && carry > 0 && channel > 0) {
            const int32_t taken = std::min(channel, carry);
            channel -= taken;
            carry -= taken;
        }
        return static_cast<uint8_t>(channel);
    }
    if (a > 128) {
        carry += b - a;
        return 0;
    }
    carry += std::max(0, a + b - 255);
    return static_cast<uint8_t>(std::min(255, a + b));
}

} // namespace

// ---- Geometry and input ----

TRegion ExcludeRectFromRegion(const TRect& rect, const TRegion& region) { return region.Subtracted(TRegion(rect)); }

bool ClipRectTo(TRect& rect, const TRect& clip) {
    rect.Left = std::max(rect.Left, clip.Left);
    rect.Right = std::min(rect.Right, clip.Right);
    if (rect.Left >= rect.Right)
        return false;
    rect.Top = std::max(rect.Top, clip.Top);
    rect.Bottom = std::min(rect.Bottom, clip.Bottom);
    return rect.Top < rect.Bottom;
}

bool PointsEqual(const TPoint& a, const TPoint& b) { return a.X == b.X && a.Y == b.Y; }

void WorkspaceToScreenRect(const TRect& rect, TRect& result) {
    // Work-area coordinates start at the work area's top-left corner, which
    // panels and docks on the top or left edge move away from the screen's.
    const platform::TScreenRect area = platform::PrimaryWorkArea();
    result = {rect.Left + area.Left, rect.Top + area.Top, rect.Right + area.Left, rect.Bottom + area.Top};
}

void GetCursorPosition(TPoint& point) { point = platform::CursorPosition(); }

// ---- Colours ----

TColor BlendColorOnBackground(TColor color, TColor background) {
    const std::array<int32_t, 3> backs = {BlueOf(background), GreenOf(background), RedOf(background)};
    const std::array<int32_t, 3> complements = {255 - BlueOf(color), 255 - GreenOf(color), 255 - RedOf(color)};
    const bool dark = backs[0] + backs[1] + backs[2] < 384;
    int32_t carry = 0;
    std::array<uint8_t, 3> channels{};
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < 3; ++i)
            channels[i] = BlendChannel(backs[i], complements[i], dark, pass == 1, carry);
        if (carry <= 0)
            break;
    }
    return RgbColor(channels[2], channels[1], channels[0]);
}

// ---- Lines ----

void DrawAlternatePixels(TDeviceContext& dc, int32_t xFrom, int32_t xTo, TColor color, int32_t y) {
    DrawEveryNthPixel(dc, xFrom, xTo, color, y, 2);
}

void DrawEveryThirdPixel(TDeviceContext& dc, int32_t xFrom, int32_t xTo, TColor color, int32_t y) {
    DrawEveryNthPixel(dc, xFrom, xTo, color, y, 3);
}

void DrawDottedHLine(TDeviceContext& dc, int32_t xFrom, int32_t xTo, TColor color1, TColor color2, int32_t y) {
    const TRect box = dc.ClipBox();
    if (box.IsEmpty() || y < box.Top || y >= box.Bottom)
        return;
    const platform::TColorRef ref1 = ColorRef(color1), ref2 = ColorRef(color2);
    WalkPattern(xFrom, xTo, 5, 4, box.Left, box.Right, [&](int64_t x, int64_t) {
        for (size_t i = 0; i < kDottedGroupUsesColor1.size(); ++i)
            SetPixel(dc, x + int64_t(i), y, kDottedGroupUsesColor1[i] ? ref1 : ref2);
    });
}

void DrawDotPairVLine(TDeviceContext& dc, int32_t x, int32_t yFrom, TColor color, int32_t yTo) {
    const TRect box = dc.ClipBox();
    if (box.IsEmpty() || x < box.Left || x >= box.Right)
        return;
    const platform::TColorRef ref = ColorRef(color);
    WalkPattern(yFrom, yTo, 5, 2, box.Top, box.Bottom, [&](int64_t y, int64_t) {
        SetPixel(dc, x, y, ref);
        SetPixel(dc, x, y + 2, ref);
    });
}

void DrawDottedVLine(TDeviceContext& dc, int32_t x, int32_t yFrom, TColor color1, TColor color2, int32_t yTo) {
    const TRect box = dc.ClipBox();
    if (box.IsEmpty() || x < box.Left || x >= box.Right)
        return;
    const platform::TColorRef ref1 = ColorRef(color1), ref2 = ColorRef(color2);
    WalkPattern(yFrom, yTo, 5, 4, box.Top, box.Bottom, [&](int64_t y, int64_t) {
        for (size_t i = 0; i < kDottedGroupUsesColor1.size(); ++i)
            SetPixel(dc, x, y + int64_t(i), kDottedGroupUsesColor1[i] ? ref1 : ref2);
    });
}

void DrawWavyLine(TDeviceContext& dc, int32_t xFrom, int32_t xTo, TColor color, int32_t penWidth,
                  int32_t amplitude, int32_t period, int32_t phase, int32_t baseY) {
    // Points come every half period: with a period of 0 or 1 there is no step.
    if (period < 2)
        return;
    const int64_t amp = amplitude, width = penWidth, base = baseY;
    // The band the wave can reach, cut to what can be drawn on, so that the
    // rectangle handed to the context stays small whatever the arguments.
    const TRect visible = dc.ClipBox();
    const TRect band{ClampToInt32(std::max<int64_t>(xFrom, visible.Left)),
                     ClampToInt32(std::max<int64_t>(base - 2 * amp - width - 1, visible.Top)),
                     ClampToInt32(std::min<int64_t>(int64_t(xTo) + 1, visible.Right)),
                     ClampToInt32(std::min<int64_t>(base + 2 * amp + width + 2, visible.Bottom))};
    if (band.IsEmpty())
        return;

    TRegion savedClip;
    const bool hadClip = dc.GetClipRegion(savedClip);
    dc.IntersectClipRect(band);
    const TRect box = dc.ClipBox();
    if (!box.IsEmpty()) {
        const int64_t step = period / 2;
        const int64_t first = xFrom - ((int64_t(xFrom) + phase) % period);
        const int64_t last = xTo + int64_t(period) - ((int64_t(xTo) + phase) % period);
        // Points far outside the box change nothing that shows; one beyond
        // each side keeps the segments that cross the edge.
        const int64_t reach = period + std::abs(width);
        const bool flatTop = penWidth >= 3 && period >= 3 && amplitude >= 3;
        std::vector<TPoint>& points = WavePoints();
        points.clear();
        for (int64_t x = first + FirstStepReaching(first, step, box.Left, reach) * step; x <= last; x += step) {
            const bool low = std::abs(x + phase) % period == 0;
            int64_t y = low ? base + amp : base - amp;
            if (flatTop) {
                // A wide pen would round the tips; two points give a top as wide as the pen.
                y += low ? -(width / 2) : width / 2;
                points.push_back({ClampToInt32(x + 1 - width / 2), ClampToInt32(y)});
                points.push_back({ClampToInt32(x + width - 1), ClampToInt32(y)});
            } else {
                points.push_back({ClampToInt32(x), ClampToInt32(y)});
            }
            if (x > int64_t(box.Right) + reach)
                break;
        }
        TPenScope pen(dc, color, penWidth);
        dc.Polyline(points);
    }
    if (hadClip)
        dc.SetClipRegion(savedClip);
    else
        dc.RemoveClipRegion();
}

namespace {

// One side of the dashed frame: `count` pixels from (x, y) on in steps of
// (dx, dy), the first of them at `phase` in the 8-pixel dash pattern.
void DrawDashedSide(TDeviceContext& dc, const TRect& box, platform::TColorRef color, int64_t x, int64_t y,
                    int dx, int dy, int64_t count, int64_t phase) {
    if (count <= 0)
        return;
    // The steps whose pixel lies inside the box, along the side's own axis.
    int64_t from = 0, to = count;
    auto limit = [&](int64_t start, int direction, int64_t low, int64_t high) {
        if (direction > 0) {
            from = std::max(from, low - start);
            to = std::min(to, high - start);
        } else {
            from = std::max(from, start - high + 1);
            to = std::min(to, start - low + 1);
        }
    };
    if (dx != 0) {
        if (y < box.Top || y >= box.Bottom)
            return;
        limit(x, dx, box.Left, box.Right);
    } else {
        if (x < box.Left || x >= box.Right)
            return;
        limit(y, dy, box.Top, box.Bottom);
    }
    for (int64_t i = from; i < to; ++i)
        if ((phase + i) % 8 < 4)
            SetPixel(dc, x + dx * i, y + dy * i, color);
}

} // namespace

void DrawDashedFrame(TDeviceContext& dc, int32_t left, int32_t top, const TSolidBrush& brush, int32_t bottom,
                     int32_t right) {
    const TRect box = dc.ClipBox();
    if (box.IsEmpty() || left >= right || top >= bottom)
        return;
    const platform::TColorRef color = ColorRef(brush.Color);
    const int64_t width = int64_t(right) - left, height = int64_t(bottom) - top;
    // Each pixel of the outline once, clockwise; a frame one pixel wide or
    // high has only its top row or right column.
    int64_t phase = 0;
    DrawDashedSide(dc, box, color, left, top, 1, 0, width, phase);
    phase += width;
    DrawDashedSide(dc, box, color, int64_t(right) - 1, int64_t(top) + 1, 0, 1, height - 1, phase);
    phase += height - 1;
    if (height > 1) {
        DrawDashedSide(dc, box, color, int64_t(right) - 2, int64_t(bottom) - 1, -1, 0, width - 1, phase);
        phase += width - 1;
    }
    if (width > 1)
        DrawDashedSide(dc, box, color, left, int64_t(bottom) - 2, 0, -1, height - 2, phase);
}

void DrawEtchedHLine(TDeviceContext& dc, int32_t xFrom, int32_t xTo, int32_t y) {
    const TColor highlight = SystemColor(TSystemColor::ButtonHighlight);
    {
        TPenScope pen(dc, SystemColor(TSystemColor::ButtonShadow), 1);
        dc.MoveTo(xFrom, y);
        dc.LineTo(xTo, y);
    }
    TPenScope pen(dc, highlight, 1);
    dc.MoveTo(xFrom, y + 1);
    dc.LineTo(xTo, y + 1);
}

void Draw3DFrame(TDeviceContext& dc, const TRect& rect, TColor color1, TColor color2) {
    const int32_t right = rect.Right - 1, bottom = rect.Bottom - 1;
    {
        TPenScope pen(dc, color1, 1);
        const TPoint light[] = {{rect.Left, bottom}, {rect.Left, rect.Top}, {right, rect.Top}};
        dc.Polyline(light);
    }
    TPenScope pen(dc, color2, 1);
    const TPoint dark[] = {{right, rect.Top}, {right, bottom}, {rect.Left, bottom}};
    dc.Polyline(dark);
}

namespace {

struct TUnderlinePiece {
    int32_t Offset;
    int32_t Length;
};

struct TUnderlinePattern {
    int32_t Period;
    std::array<TUnderlinePiece, 3> Pieces;
    int32_t PieceCount;
};

// The dotted and dashed kinds, by kind code; the thick variants share the pattern.
const TUnderlinePattern* PatternOfUnderline(int32_t underline) {
    static constexpr TUnderlinePattern kDots{4, {{{0, 2}}}, 1};
    static constexpr TUnderlinePattern kDashes{12, {{{0, 8}}}, 1};
    static constexpr TUnderlinePattern kDashDot{14, {{{0, 8}, {10, 2}}}, 2};
    static constexpr TUnderlinePattern kDashDotDot{18, {{{0, 8}, {10, 2}, {14, 2}}}, 3};
    static constexpr TUnderlinePattern kLongDashes{20, {{{0, 12}}}, 1};
    switch (underline) {
    case 4: case 20: return &kDots;
    case 7: case 23: return &kDashes;
    case 9: case 25: return &kDashDot;
    case 10: case 26: return &kDashDotDot;
    case 39: case 55: return &kLongDashes;
    default: return nullptr;
    }
}

bool IsThickUnderline(int32_t underline) {
    return underline == 20 || underline == 23 || underline == 25 || underline == 26 || underline == 55;
}

void DrawSampleText(TDeviceContext& dc, const TRect& rect, std::u16string_view text, bool centre) {
    const platform::TFontRef& font = dc.Font();
    if (font == nullptr)
        return;
    const int64_t width = int64_t(rect.Right) - rect.Left, height = int64_t(rect.Bottom) - rect.Top;
    const int32_t x = centre ? ClampToInt32(rect.Left + (width - font->TextWidth(text)) / 2) : rect.Left;
    const int32_t y = ClampToInt32(rect.Top + (height - font->Metrics().Height) / 2);
    const platform::TBkMode savedMode = dc.BkMode();
    dc.SetBkMode(platform::TBkMode::Transparent);
    dc.ExtTextOut(x, y, text);
    dc.SetBkMode(savedMode);
}

void DrawPiecedSample(TDeviceContext& dc, const TRect& rect, const TUnderlinePattern& pattern, int64_t middle,
                      int32_t height, platform::TColorRef color) {
    const int64_t repeats = (int64_t(rect.Right) - rect.Left) / pattern.Period + 1;
    const TRect box = dc.ClipBox();
    for (int64_t r = FirstStepReaching(rect.Left, pattern.Period, box.Left, pattern.Period); r < repeats; ++r) {
        const int64_t start = rect.Left + r * pattern.Period;
        if (start >= box.Right)
            return;
        for (int32_t i = 0; i < pattern.PieceCount; ++i) {
            const int64_t from = start + pattern.Pieces[i].Offset;
            const int64_t to = std::min<int64_t>(from + pattern.Pieces[i].Length, rect.Right);
            FillClipped(dc, from, middle, to, middle + height, color);
        }
    }
}

} // namespace

void DrawUnderlineSample(TDeviceContext& dc, const TRect& rect, int32_t underline, bool centre) {
    const int64_t middle = rect.Top + (int64_t(rect.Bottom) - rect.Top) / 2;
    const platform::TColorRef color = dc.Brush().Color;
    const TColor wave = static_cast<TColor>(color);
    const int32_t waveRight = ClampToInt32(int64_t(rect.Right) - 1);
    switch (underline) {
    case 0: DrawSampleText(dc, rect, u"(None)", centre); return;
    case 2: DrawSampleText(dc, rect, u"Words only", centre); return;
    case 1: FillClipped(dc, rect.Left, middle, rect.Right, middle + 1, color); return;
    case 6: FillClipped(dc, rect.Left, middle, rect.Right, middle + 2, color); return;
    case 3:
        FillClipped(dc, rect.Left, middle - 1, rect.Right, middle, color);
        FillClipped(dc, rect.Left, middle + 1, rect.Right, middle + 2, color);
        return;
    case 11: DrawWavyLine(dc, rect.Left, waveRight, wave, 1, 1, 6, rect.Left, ClampToInt32(middle)); return;
    case 27: DrawWavyLine(dc, rect.Left, waveRight, wave, 2, 1, 6, rect.Left, ClampToInt32(middle)); return;
    case 43:
        DrawWavyLine(dc, rect.Left, waveRight, wave, 1, 1, 6, rect.Left, ClampToInt32(middle - 2));
        DrawWavyLine(dc, rect.Left, waveRight, wave, 1, 1, 6, rect.Left, ClampToInt32(middle + 2));
        return;
    default: break;
    }
    if (const TUnderlinePattern* pattern = PatternOfUnderline(underline))
        DrawPiecedSample(dc, rect, *pattern, middle, IsThickUnderline(underline) ? 2 : 1, color);
}
