#include "foundation/pictures/Metafile.h"

#include "foundation/base/Errors.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

using platform::TBkMode;
using platform::TBrush;
using platform::TBrushStyle;
using platform::TColorRef;
using platform::TDeviceContext;
using platform::TFontRef;
using platform::TFontRequest;
using platform::TImage;
using platform::TImageFormat;
using platform::TPen;
using platform::TPenStyle;
using platform::TPoint;
using platform::TRect;
using platform::TRegion;
using platform::TRop;

namespace {

bool Fits32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }


constexpr uint32_t kMaxSaveDepth = 256;
constexpr uint32_t kMaxPolygons = 4096;
constexpr uint32_t kMaxTextChars = 8192;
// Device coordinates are kept well inside int32 so that sums cannot wrap.
constexpr double kMaxCoord = double(1 << 22);
// What one call onto the device context costs besides its pixels.
constexpr int64_t kCallCost = 64;

constexpr uint32_t kEmfSignature = 0x464D4520;
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint32_t kEmfHeaderSize = 88;

// The play ends: the record chain is damaged or the work budget is spent.
struct EStopPlay {};
// A record is too short for its own fields; the chain around it is intact.
struct ESkipRecord {};

// Little-endian reads within one span; reading past its end skips the record.
class TReader {
public:
    explicit TReader(std::span<const uint8_t> data, size_t pos = 0) : m_data(data), m_pos(pos) {}

    size_t Pos() const { return m_pos; }
    size_t Size() const { return m_data.size(); }
    size_t Remaining() const { return m_pos <= m_data.size() ? m_data.size() - m_pos : 0; }
    void Seek(size_t pos) {
        if (pos > m_data.size())
            throw ESkipRecord();
        m_pos = pos;
    }
    std::span<const uint8_t> Bytes(size_t count) {
        if (count > Remaining())
            throw ESkipRecord();
        std::span<const uint8_t> result = m_data.subspan(m_pos, count);
        m_pos += count;
        return result;
    }
    uint8_t U8() { return Bytes(1)[0]; }
    uint16_t U16() {
        auto b = Bytes(2);
        return uint16_t(b[0] | (b[1] << 8));
    }
    int16_t I16() { return int16_t(U16()); }
    uint32_t U32() {
        auto b = Bytes(4);
        return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    }
    int32_t I32() { return int32_t(U32()); }

private:
    std::span<const uint8_t> m_data;
    size_t m_pos;
};

class TWriter {
public:
    void U16(uint16_t v) {
        m_bytes.push_back(uint8_t(v));
        m_bytes.push_back(uint8_t(v >> 8));
    }
    void U32(uint32_t v) {
        U16(uint16_t(v));
        U16(uint16_t(v >> 16));
    }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void PutU32At(size_t pos, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m_bytes[pos + i] = uint8_t(v >> (8 * i));
    }
    size_t Size() const { return m_bytes.size(); }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// ---------------------------------------------------------------------------
// Device-independent bitmaps

struct TDibInfo {
    int32_t Width = 0;
    int32_t Height = 0; // positive
    bool TopDown = false;
    uint16_t BitCount = 0;
    uint32_t Masks[3] = {0, 0, 0};
    std::vector<uint32_t> Palette; // 0xFFRRGGBB
    size_t HeaderBytes = 0;        // header, masks and colour table
};

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kDibRgbColors = 0;

// Reads a DIB header with its masks and colour table. Only BI_RGB and
// BI_BITFIELDS are drawn: compressed bitmaps are refused.
std::optional<TDibInfo> ParseDibHeader(std::span<const uint8_t> data, uint32_t usage) {
    if (usage != kDibRgbColors)
        return std::nullopt; // FIXME: palette-index colour tables need the selected palette
    TReader r(data);
    TDibInfo info;
    const uint32_t size = r.U32();
    uint32_t compression = kBiRgb, colorsUsed = 0;
    bool core = false;
    if (size == 12) {
        core = true;
        info.Width = r.U16();
        const int16_t height = r.I16();
        info.Height = height;
        r.U16();
        info.BitCount = r.U16();
    } else if (size >= 40 && size <= 124) {
        info.Width = r.I32();
        info.Height = r.I32();
        r.U16();
        info.BitCount = r.U16();
        compression = r.U32();
        r.U32();
        r.U32();
        r.U32();
        colorsUsed = r.U32();
        r.U32();
        if (size >= 52)
            for (uint32_t& mask : info.Masks)
                mask = r.U32();
        r.Seek(size);
    } else {
        return std::nullopt;
    }
    if (info.Width <= 0 || info.Height == 0 || info.Height == INT32_MIN)
        return std::nullopt;
    if (info.Height < 0) {
        info.TopDown = true;
        info.Height = -info.Height;
    }
    if (int64_t(info.Width) * info.Height > kMetafileMaxDibPixels)
        return std::nullopt;
    switch (info.BitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
        if (compression != kBiRgb)
            return std::nullopt;
        break;
    case 16:
    case 32:
        if (compression == kBiBitfields && size == 40)
            for (uint32_t& mask : info.Masks)
                mask = r.U32();
        else if (compression == kBiRgb) {
            if (info.BitCount == 16) {
                info.Masks[0] = 0x7C00, info.Masks[1] = 0x03E0, info.Masks[2] = 0x001F;
            } else {
                info.Masks[0] = 0xFF0000, info.Masks[1] = 0xFF00, info.Masks[2] = 0xFF;
            }
        } else if (compression != kBiBitfields)
            return std::nullopt;
        break;
    default: return std::nullopt;
    }
    if (info.BitCount <= 8) {
        const uint32_t maxColors = 1u << info.BitCount;
        uint32_t count = colorsUsed == 0 || core ? maxColors : std::min(colorsUsed, maxColors);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t b = r.U8(), g = r.U8(), red = r.U8();
            if (!core)
                r.U8();
            info.Palette.push_back(0xFF000000u | (uint32_t(red) << 16) | (uint32_t(g) << 8) | b);
        }
        info.Palette.resize(maxColors, 0xFF000000u);
    }
    info.HeaderBytes = r.Pos();
    return info;
}

uint8_t MaskedChannel(uint32_t value, uint32_t mask) {
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const uint32_t max = mask >> shift;
    const uint32_t v = (value & mask) >> shift;
    return uint8_t((uint64_t(v) * 255 + max / 2) / max);
}

// A null image when the bits are too few for the header's size.
TImage DecodeDibBits(const TDibInfo& info, std::span<const uint8_t> bits) {
    const int64_t stride = ((int64_t(info.Width) * info.BitCount + 31) / 32) * 4;
    if (stride * info.Height > int64_t(bits.size()))
        return TImage();
    TImage image(info.Width, info.Height, TImageFormat::Argb32);
    for (int32_t row = 0; row < info.Height; ++row) {
        const uint8_t* src = bits.data() + stride * row;
        const int32_t y = info.TopDown ? row : info.Height - 1 - row;
        auto* dst = reinterpret_cast<uint32_t*>(image.Bits() + int64_t(image.BytesPerLine()) * y);
        for (int32_t x = 0; x < info.Width; ++x) {
            uint32_t argb = 0;
            switch (info.BitCount) {
            case 1: argb = info.Palette[(src[x >> 3] >> (7 - (x & 7))) & 1]; break;
            case 4: argb = info.Palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF]; break;
            case 8: argb = info.Palette[src[x]]; break;
            case 24: argb = 0xFF000000u | (uint32_t(src[3 * x + 2]) << 16) | (uint32_t(src[3 * x + 1]) << 8) | src[3 * x]; break;
            case 16:
            case 32: {
                const uint32_t v = info.BitCount == 16
                                       ? uint32_t(src[2 * x] | (src[2 * x + 1] << 8))
                                       : uint32_t(src[4 * x]) | (uint32_t(src[4 * x + 1]) << 8) |
                                             (uint32_t(src[4 * x + 2]) << 16) | (uint32_t(src[4 * x + 3]) << 24);
                argb = 0xFF000000u | (uint32_t(MaskedChannel(v, info.Masks[0])) << 16) |
                       (uint32_t(MaskedChannel(v, info.Masks[1])) << 8) | MaskedChannel(v, info.Masks[2]);
                break;
            }
            }
            dst[x] = argb;
        }
    }
    return image;
}

TRop RopOf(uint32_t rop) {
    switch (rop) {
    case 0x00EE0086: return TRop::SrcPaint;
    case 0x008800C6: return TRop::SrcAnd;
    case 0x00660046: return TRop::SrcInvert;
    case 0x00550009: return TRop::DstInvert;
    case 0x00F00021: return TRop::PatCopy;
    case 0x005A0049: return TRop::PatInvert;
    case 0x00000042: return TRop::Blackness;
    case 0x00FF0062: return TRop::Whiteness;
    default: return TRop::SrcCopy; // FIXME: the other ternary operations
    }
}

// ---------------------------------------------------------------------------
// The player

struct TPointD {
    double X = 0;
    double Y = 0;
};

enum class TObjectKind { Empty, Pen, Brush, Font, Other };

struct TObject {
    TObjectKind Kind = TObjectKind::Empty;
    TPen Pen;           // width in logical units
    TBrush Brush;
    TFontRequest Font;  // heights in logical units
};

// Mapping modes as the records number them.
enum : int32_t {
    kMmText = 1, kMmLoMetric, kMmHiMetric, kMmLoEnglish, kMmHiEnglish, kMmTwips, kMmIsotropic, kMmAnisotropic
};

constexpr uint32_t kTaRight = 2, kTaCenter = 6, kTaBottom = 8, kTaBaseline = 24;
constexpr uint32_t kEtoOpaque = 2, kEtoClipped = 4, kEtoPdy = 0x2000;

struct TState {
    int32_t MapMode = kMmText;
    TPointD WindowOrg, WindowExt{1, 1}, ViewportOrg, ViewportExt{1, 1};
    TPen Pen;
    TBrush Brush;
    TFontRequest FontRequest;
    TFontRef Font;
    TColorRef TextColor = 0;
    TColorRef BkColor = platform::Rgb(255, 255, 255);
    TBkMode BkMode = TBkMode::Opaque;
    uint32_t TextAlign = 0;
    bool Winding = false;
    TRegion Clip;
    TPointD Current; // device
};

class TPlayer {
public:
    TPlayer(TDeviceContext& dc, const TRect& dest, bool enhanced) : m_dc(dc), m_dest(dest), m_enhanced(enhanced) {}

    void PlayEnhanced(std::span<const uint8_t> bytes);
    void PlayWindows(std::span<const uint8_t> bytes, uint32_t recordStart, const TRect& window, bool placeable);

private:
    // Mapping
    void SetReference(double devX, double devY, double mmX, double mmY, const TRect& frame);
    TPointD Extents(TPointD& viewport) const;
    TPointD ToDevice(double x, double y) const;
    double ScaleX() const;
    double ScaleY() const;
    static int32_t Round(double v) { return int32_t(std::lround(std::clamp(v, -kMaxCoord, kMaxCoord))); }
    TPoint DevicePoint(double x, double y) const {
        const TPointD p = ToDevice(x, y);
        return {Round(p.X), Round(p.Y)};
    }
    TRect DeviceRect(double l, double t, double r, double b) const;
    void SetMapMode(int32_t mode);

    // State
    void Spend(int64_t work) {
        m_work += work;
        if (m_work > kMetafileMaxWork)
            throw EStopPlay();
    }
    // Drawing costs the pixels it can reach and a fixed amount per call.
    void SpendArea(const TRect& rect);
    void SaveDC();
    void LineTo(TPoint to);
    void RestoreDC(int32_t which);
    void ApplyPen();
    void SelectObject(const TObject& object);
    void SelectStock(uint32_t index);
    void MakeFont();
    void IntersectClip(const TRect& rect);
    void ExcludeClip(const TRect& rect);

    // Drawing
    void Polyline(const std::vector<TPointD>& points);
    void Polygons(const std::vector<std::vector<TPointD>>& polygons);
    void FillPolygons(const std::vector<std::vector<TPointD>>& polygons);
    void Rectangle(double l, double t, double r, double b, bool ellipse);
    void StretchImage(const TImage& image, TPointD from, TPointD to, TRect source, TRop rop);
    void PatBlt(TPointD from, TPointD to, TRop rop);
    void Text(TPointD at, std::u16string_view wide, std::string_view bytes, const std::vector<double>& dx,
              uint32_t options, std::optional<TRect> rect);

    // Objects
    uint32_t CreateSlot(); // the lowest free slot of a Windows metafile's table
    TObject* Slot(uint32_t index) { return index < m_objects.size() ? &m_objects[index] : nullptr; }

    // Records
    void EmfRecord(uint32_t type, TReader& r);
    void EmfPolyRecord(uint32_t type, TReader& r);
    void EmfPolyPolygon(TReader& r, bool small);
    void EmfText(TReader& r);
    void EmfDib(uint32_t type, TReader& r);
    void WmfRecord(uint16_t function, TReader& r);
    void WmfText(TReader& r, bool extended);
    void WmfDib(uint16_t function, TReader& r, uint32_t words);
    std::vector<TPointD> ReadPoints(TReader& r, uint32_t count, bool small);

    TDeviceContext& m_dc;
    TRect m_dest;
    bool m_enhanced;
    TState m_state;
    std::vector<TState> m_saved;
    std::vector<TObject> m_objects;
    int64_t m_work = 0;
    // Enhanced: reference device pixels per millimetre and the frame in its pixels.
    double m_pixelsPerMmX = 1, m_pixelsPerMmY = 1;
    double m_frameLeft = 0, m_frameTop = 0, m_frameScaleX = 1, m_frameScaleY = 1;
};

// The effective window extent; `viewport` gets the viewport extent.
TPointD TPlayer::Extents(TPointD& viewport) const {
    const TState& s = m_state;
    double units = 0;
    switch (s.MapMode) {
    case kMmLoMetric: units = 10; break;
    case kMmHiMetric: units = 100; break;
    case kMmLoEnglish: units = 100 / 25.4; break;
    case kMmHiEnglish: units = 1000 / 25.4; break;
    case kMmTwips: units = 1440 / 25.4; break;
    case kMmIsotropic: {
        viewport = s.ViewportExt;
        // The same scale on both axes: the smaller one, keeping the signs.
        const double sx = std::abs(viewport.X / s.WindowExt.X), sy = std::abs(viewport.Y / s.WindowExt.Y);
        const double scale = std::min(sx, sy);
        viewport.X = std::copysign(scale * std::abs(s.WindowExt.X), viewport.X);
        viewport.Y = std::copysign(scale * std::abs(s.WindowExt.Y), viewport.Y);
        return s.WindowExt;
    }
    case kMmAnisotropic: viewport = s.ViewportExt; return s.WindowExt;
    default: viewport = {1, 1}; return {1, 1};
    }
    // Fixed units per millimetre; y grows upwards.
    viewport = {m_pixelsPerMmX, -m_pixelsPerMmY};
    return {units, units};
}

TPointD TPlayer::ToDevice(double x, double y) const {
    const TState& s = m_state;
    if (!m_enhanced) {
        // The window of a Windows metafile is mapped straight onto the destination.
        return {m_dest.Left + (x - s.WindowOrg.X) * m_dest.Width() / s.WindowExt.X,
                m_dest.Top + (y - s.WindowOrg.Y) * m_dest.Height() / s.WindowExt.Y};
    }
    TPointD viewport;
    const TPointD window = Extents(viewport);
    const double px = (x - s.WindowOrg.X) * viewport.X / window.X + s.ViewportOrg.X;
    const double py = (y - s.WindowOrg.Y) * viewport.Y / window.Y + s.ViewportOrg.Y;
    return {m_dest.Left + (px - m_frameLeft) * m_frameScaleX, m_dest.Top + (py - m_frameTop) * m_frameScaleY};
}

double TPlayer::ScaleX() const {
    const TPointD a = ToDevice(0, 0), b = ToDevice(1, 0);
    return std::abs(b.X - a.X);
}

double TPlayer::ScaleY() const {
    const TPointD a = ToDevice(0, 0), b = ToDevice(0, 1);
    return std::abs(b.Y - a.Y);
}

TRect TPlayer::DeviceRect(double l, double t, double r, double b) const {
    const TPoint a = DevicePoint(l, t), c = DevicePoint(r, b);
    return {std::min(a.X, c.X), std::min(a.Y, c.Y), std::max(a.X, c.X), std::max(a.Y, c.Y)};
}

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

void TPlayer::SetMapMode(int32_t mode) {
    if (mode >= kMmText && mode <= kMmAnisotropic)
        m_state.MapMode = mode;
}

void TPlayer::SpendArea(const TRect& rect) {
    const TRect clip = m_dc.ClipBox();
    const int64_t width = std::max(0, std::min(rect.Right, clip.Right) - std::max(rect.Left, clip.Left));
    const int64_t height = std::max(0, std::min(rect.Bottom, clip.Bottom) - std::max(rect.Top, clip.Top));
    Spend(kCallCost + width * height);
}

void TPlayer::LineTo(TPoint to) {
    ApplyPen();
    const TRect clip = m_dc.ClipBox();
    Spend((kCallCost + int64_t(clip.Width()) + clip.Height()) * m_dc.Pen().Width);
    m_dc.LineTo(to.X, to.Y);
}

void TPlayer::SaveDC() {
    if (m_saved.size() >= kMaxSaveDepth)
        return;
    m_dc.GetClipRegion(m_state.Clip);
    m_saved.push_back(m_state);
}

// A negative index counts back from the last save, a positive one is the
// position among the saves.
void TPlayer::RestoreDC(int32_t which) {
    int64_t keep = which < 0 ? int64_t(m_saved.size()) + which : int64_t(which) - 1;
    if (keep < 0 || keep >= int64_t(m_saved.size()))
        return;
    m_state = m_saved[size_t(keep)];
    m_saved.resize(size_t(keep));
    m_dc.SetClipRegion(m_state.Clip);
    m_dc.SetTextColor(m_state.TextColor);
    m_dc.SetBkColor(m_state.BkColor);
    m_dc.SetBkMode(m_state.BkMode);
    m_dc.SetBrush(m_state.Brush);
    if (m_state.Font)
        m_dc.SelectFont(m_state.Font);
}

void TPlayer::ApplyPen() {
    TPen pen = m_state.Pen;
    pen.Width = pen.Width <= 1 ? 1 : std::clamp(Round(pen.Width * ScaleX()), 1, 1 << 12);
    m_dc.SetPen(pen);
}

void TPlayer::MakeFont() {
    TFontRequest request = m_state.FontRequest;
    auto scale = [](int32_t value, double by) {
        if (value == 0)
            return 0;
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
        m_state.Font = nullptr;
    }
}

void TPlayer::SelectObject(const TObject& object) {
    switch (object.Kind) {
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

void TPlayer::SelectStock(uint32_t index) {
    TObject object;
    auto brush = [&](TColorRef color) {
        object.Kind = TObjectKind::Brush;
        object.Brush = {TBrushStyle::Solid, color};
    };
    auto pen = [&](TPenStyle style, TColorRef color) {
        object.Kind = TObjectKind::Pen;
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
    default: return;
    }
    SelectObject(object);
}

void TPlayer::IntersectClip(const TRect& rect) { m_dc.IntersectClipRect(rect); }
void TPlayer::ExcludeClip(const TRect& rect) { m_dc.ExcludeClipRect(rect); }

uint32_t TPlayer::CreateSlot() {
    for (uint32_t i = 0; i < m_objects.size(); ++i)
        if (m_objects[i].Kind == TObjectKind::Empty)
            return i;
    return UINT32_MAX;
}

std::vector<TPointD> TPlayer::ReadPoints(TReader& r, uint32_t count, bool small) {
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
    const int64_t reach = int64_t(clip.Width()) + clip.Height();
    int64_t cost = kCallCost;
    for (size_t i = 1; i < device.size(); ++i)
        cost += std::min<int64_t>(reach, std::abs(int64_t(device[i].X) - device[i - 1].X) +
                                             std::abs(int64_t(device[i].Y) - device[i - 1].Y));
    Spend(cost * m_dc.Pen().Width);
    m_dc.Polyline(device);
}

void TPlayer::Polygons(const std::vector<std::vector<TPointD>>& polygons) {
    if (m_state.Brush.Style != TBrushStyle::Null)
        FillPolygons(polygons);
    if (m_state.Pen.Style == TPenStyle::Null)
        return;
    for (const std::vector<TPointD>& polygon : polygons) {
        if (polygon.size() < 2)
            continue;
        std::vector<TPointD> closed = polygon;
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
            TPointD b = ToDevice(polygon[(i + 1) % polygon.size()].X, polygon[(i + 1) % polygon.size()].Y);
            a = {std::clamp(a.X, -kMaxCoord, kMaxCoord), std::clamp(a.Y, -kMaxCoord, kMaxCoord)};
            b = {std::clamp(b.X, -kMaxCoord, kMaxCoord), std::clamp(b.Y, -kMaxCoord, kMaxCoord)};
            if (a.Y == b.Y)
                continue;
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
    Spend(int64_t(endRow - firstRow) * int64_t(edges.size()));
    std::vector<std::pair<double, int>> crossings;
    for (int32_t row = firstRow; row < endRow; ++row) {
        const double y = row + 0.5;
        crossings.clear();
        for (const TEdge& e : edges)
            if (y >= e.Y0 && y < e.Y1)
                crossings.push_back({e.X0 + (y - e.Y0) * (e.X1 - e.X0) / (e.Y1 - e.Y0), e.Dir});
        std::sort(crossings.begin(), crossings.end());
        int winding = 0;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += m_state.Winding ? crossings[i].second : 1;
            const bool inside = m_state.Winding ? winding != 0 : (winding & 1) != 0;
            if (!inside)
                continue;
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
    const TRect visible{std::max(left, clip.Left), std::max(top, clip.Top), std::min(right, clip.Right),
                        std::min(bottom, clip.Bottom)};
    if (visible.IsEmpty())
        return;
    Spend(kCallCost + int64_t(visible.Width()) * visible.Height());
    TImage part(visible.Width(), visible.Height(), TImageFormat::Argb32);
    const double fx = double(source.Width()) / (right - left), fy = double(source.Height()) / (bottom - top);
    std::vector<int32_t> columns(size_t(visible.Width()));
    for (int32_t x = 0; x < visible.Width(); ++x) {
        int32_t at = std::min(source.Width() - 1, int32_t((visible.Left + x - left + 0.5) * fx));
        columns[size_t(x)] = source.Left + (mirrorX ? source.Width() - 1 - at : at);
    }
    for (int32_t y = 0; y < visible.Height(); ++y) {
        int32_t at = std::min(source.Height() - 1, int32_t((visible.Top + y - top + 0.5) * fy));
        const int32_t sy = source.Top + (mirrorY ? source.Height() - 1 - at : at);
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
    if (rect && (options & kEtoOpaque) != 0)
        m_dc.FillRect(*rect, m_state.BkColor);
    if (rect && (options & kEtoClipped) != 0) {
        m_dc.GetClipRegion(savedClip);
        restoreClip = &savedClip;
        m_dc.IntersectClipRect(*rect);
    }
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
        const bool doubleByte = codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
        // Advances placed by rounding the running sum, so that errors do not add up.
        std::vector<int32_t> advances;
        double logical = 0;
        int32_t placed = 0;
        const double scale = ToDevice(1, 0).X - ToDevice(0, 0).X;
        if (dx.size() >= count && !(bytes.size() > 0 && doubleByte)) {
            for (size_t i = 0; i < count; ++i) {
                logical += dx[i];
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
        if (advances.size() == text.size())
            m_dc.ExtTextOut(x, y, text, advances);
        else
            m_dc.ExtTextOut(x, y, text);
    }
    if (restoreClip)
        m_dc.SetClipRegion(*restoreClip);
}

// ---------------------------------------------------------------------------
// Enhanced metafile records

enum : uint32_t {
    kEmrHeader = 1, kEmrPolygon = 3, kEmrPolyline = 4, kEmrPolyPolygon = 8, kEmrSetWindowExtEx = 9,
    kEmrSetWindowOrgEx = 10, kEmrSetViewportExtEx = 11, kEmrSetViewportOrgEx = 12, kEmrEof = 14,
    kEmrSetMapMode = 17, kEmrSetBkMode = 18, kEmrSetPolyFillMode = 19, kEmrSetTextAlign = 22,
    kEmrSetTextColor = 24, kEmrSetBkColor = 25, kEmrMoveToEx = 27, kEmrExcludeClipRect = 29,
    kEmrIntersectClipRect = 30, kEmrSaveDC = 33, kEmrRestoreDC = 34, kEmrSelectObject = 37, kEmrCreatePen = 38,
    kEmrCreateBrushIndirect = 39, kEmrDeleteObject = 40, kEmrEllipse = 42, kEmrRectangle = 43, kEmrLineTo = 54,
    kEmrBitBlt = 76, kEmrSetDIBitsToDevice = 80, kEmrStretchDIBits = 81, kEmrExtCreateFontIndirectW = 82,
    kEmrExtTextOutW = 84, kEmrPolygon16 = 86, kEmrPolyline16 = 87, kEmrPolyPolygon16 = 91, kEmrExtCreatePen = 95,
};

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

TBrush BrushOf(uint32_t style, TColorRef color) {
    // FIXME: hatched and pattern brushes fill solid in their colour.
    return {style == 1 ? TBrushStyle::Null : TBrushStyle::Solid, color & 0xFFFFFF};
}

void TPlayer::PlayEnhanced(std::span<const uint8_t> bytes) {
    TReader header(bytes);
    header.Seek(24);
    TRect frame{header.I32(), header.I32(), header.I32(), header.I32()};
    header.Seek(56);
    const uint32_t handles = std::min<uint32_t>(header.U16(), kMetafileMaxObjects);
    header.Seek(72);
    const int32_t devX = header.I32(), devY = header.I32(), mmX = header.I32(), mmY = header.I32();
    m_objects.resize(handles);
    SetReference(devX > 0 ? devX : 96, devY > 0 ? devY : 96, mmX > 0 ? mmX : 25.4, mmY > 0 ? mmY : 25.4, frame);

    // The header's size was checked when loading.
    size_t pos = TReader(bytes, 4).U32();
    for (uint32_t records = 0; records < kMetafileMaxRecords && pos + 8 <= bytes.size(); ++records) {
        TReader head(bytes, pos);
        const uint32_t type = head.U32(), size = head.U32();
        // A size that does not fit the file means the chain cannot be followed.
        if (size < 8 || size % 4 != 0 || size > bytes.size() - pos)
            return;
        if (type == kEmrEof)
            return;
        TReader record(bytes.subspan(pos, size), 8);
        Spend(1);
        try {
            EmfRecord(type, record);
        } catch (const ESkipRecord&) {
        }
        pos += size;
    }
}

void TPlayer::EmfRecord(uint32_t type, TReader& r) {
    switch (type) {
    case kEmrSetWindowExtEx:
    case kEmrSetViewportExtEx: {
        const int32_t x = r.I32(), y = r.I32();
        if (x == 0 || y == 0)
            return;
        (type == kEmrSetWindowExtEx ? m_state.WindowExt : m_state.ViewportExt) = {double(x), double(y)};
        return;
    }
    case kEmrSetWindowOrgEx:
    case kEmrSetViewportOrgEx: {
        const int32_t x = r.I32(), y = r.I32();
        (type == kEmrSetWindowOrgEx ? m_state.WindowOrg : m_state.ViewportOrg) = {double(x), double(y)};
        return;
    }
    case kEmrSetMapMode: SetMapMode(r.I32()); return;
    case kEmrSetBkMode: m_state.BkMode = r.U32() == 1 ? TBkMode::Transparent : TBkMode::Opaque; return;
    case kEmrSetPolyFillMode: m_state.Winding = r.U32() == 2; return;
    case kEmrSetTextAlign: m_state.TextAlign = r.U32(); return;
    case kEmrSetTextColor: m_state.TextColor = r.U32() & 0xFFFFFF; return;
    case kEmrSetBkColor: m_state.BkColor = r.U32() & 0xFFFFFF; return;
    case kEmrMoveToEx: {
        const int32_t x = r.I32(), y = r.I32();
        const TPoint p = DevicePoint(x, y);
        m_dc.MoveTo(p.X, p.Y);
        return;
    }
    case kEmrLineTo: {
        const int32_t x = r.I32(), y = r.I32();
        LineTo(DevicePoint(x, y));
        return;
    }
    case kEmrIntersectClipRect:
    case kEmrExcludeClipRect: {
        const int32_t l = r.I32(), t = r.I32(), rr = r.I32(), b = r.I32();
        const TRect rect = DeviceRect(l, t, rr, b);
        type == kEmrIntersectClipRect ? IntersectClip(rect) : ExcludeClip(rect);
        return;
    }
    case kEmrSaveDC: SaveDC(); return;
    case kEmrRestoreDC: RestoreDC(r.I32()); return;
    case kEmrSelectObject: {
        const uint32_t index = r.U32();
        if (index & 0x80000000u)
            SelectStock(index & 0x7FFFFFFFu);
        else if (const TObject* object = Slot(index))
            SelectObject(*object);
        return;
    }
    case kEmrDeleteObject:
        if (TObject* object = Slot(r.U32()))
            *object = TObject();
        return;
    case kEmrCreatePen: {
        const uint32_t index = r.U32(), style = r.U32();
        const int32_t width = r.I32();
        r.I32();
        const uint32_t color = r.U32();
        if (TObject* object = Slot(index)) {
            object->Kind = TObjectKind::Pen;
            object->Pen = {PenStyleOf(style), std::clamp(width, 0, 1 << 20), color & 0xFFFFFF};
        }
        return;
    }
    case kEmrExtCreatePen: {
        const uint32_t index = r.U32();
        r.Seek(28);
        const uint32_t style = r.U32(), width = r.U32();
        r.U32();
        const uint32_t color = r.U32();
        if (TObject* object = Slot(index)) {
            object->Kind = TObjectKind::Pen;
            object->Pen = {PenStyleOf(style), int32_t(std::min<uint32_t>(width, 1 << 20)), color & 0xFFFFFF};
        }
        return;
    }
    case kEmrCreateBrushIndirect: {
        const uint32_t index = r.U32(), style = r.U32(), color = r.U32();
        if (TObject* object = Slot(index)) {
            object->Kind = TObjectKind::Brush;
            object->Brush = BrushOf(style, color);
        }
        return;
    }
    case kEmrExtCreateFontIndirectW: {
        const uint32_t index = r.U32();
        TFontRequest font;
        font.Height = std::clamp(r.I32(), -(1 << 20), 1 << 20);
        font.Width = std::clamp(r.I32(), -(1 << 20), 1 << 20);
        r.I32();
        r.I32();
        font.Weight = std::clamp(r.I32(), 0, 1000);
        font.Italic = r.U8() != 0;
        r.U8();
        r.U8();
        font.Charset = r.U8();
        r.Bytes(4);
        std::u16string face;
        for (int i = 0; i < 32; ++i) {
            const char16_t c = r.U16();
            if (c == 0)
                break;
            face.push_back(c);
        }
        font.FaceName = WideToUtf8(face);
        if (TObject* object = Slot(index)) {
            object->Kind = TObjectKind::Font;
            object->Font = font;
        }
        return;
    }
    case kEmrRectangle:
    case kEmrEllipse: {
        const int32_t l = r.I32(), t = r.I32(), rr = r.I32(), b = r.I32();
        Rectangle(l, t, rr, b, type == kEmrEllipse);
        return;
    }
    case kEmrPolygon:
    case kEmrPolyline:
    case kEmrPolygon16:
    case kEmrPolyline16: EmfPolyRecord(type, r); return;
    case kEmrPolyPolygon:
    case kEmrPolyPolygon16: EmfPolyPolygon(r, type == kEmrPolyPolygon16); return;
    case kEmrExtTextOutW: EmfText(r); return;
    case kEmrBitBlt:
    case kEmrSetDIBitsToDevice:
    case kEmrStretchDIBits: EmfDib(type, r); return;
    default: return; // records we do not draw are skipped
    }
}

void TPlayer::EmfPolyRecord(uint32_t type, TReader& r) {
    r.Seek(24);
    const bool small = type == kEmrPolygon16 || type == kEmrPolyline16;
    const std::vector<TPointD> points = ReadPoints(r, r.U32(), small);
    if (type == kEmrPolyline || type == kEmrPolyline16)
        Polyline(points);
    else
        Polygons({points});
}

void TPlayer::EmfPolyPolygon(TReader& r, bool small) {
    r.Seek(24);
    const uint32_t polygons = r.U32(), total = r.U32();
    if (polygons > kMaxPolygons || total > kMetafileMaxPolyPoints || uint64_t(polygons) * 4 > r.Remaining())
        throw ESkipRecord();
    std::vector<uint32_t> counts(polygons);
    uint64_t sum = 0;
    for (uint32_t& count : counts) {
        count = r.U32();
        sum += count;
    }
    if (sum != total)
        throw ESkipRecord();
    std::vector<std::vector<TPointD>> list;
    for (uint32_t count : counts)
        list.push_back(ReadPoints(r, count, small));
    Polygons(list);
}

void TPlayer::EmfText(TReader& r) {
    r.Seek(36);
    const int32_t x = r.I32(), y = r.I32();
    const uint32_t count = r.U32(), offString = r.U32(), options = r.U32();
    const int32_t l = r.I32(), t = r.I32(), rr = r.I32(), b = r.I32();
    const uint32_t offDx = r.U32();
    if (count > kMaxTextChars)
        throw ESkipRecord();
    std::u16string text;
    r.Seek(offString);
    for (uint32_t i = 0; i < count; ++i)
        text.push_back(char16_t(r.U16()));
    std::vector<double> dx;
    if (offDx != 0 && count > 0) {
        r.Seek(offDx);
        const uint32_t stride = (options & kEtoPdy) ? 2 : 1;
        if (uint64_t(count) * stride * 4 <= r.Remaining())
            for (uint32_t i = 0; i < count; ++i) {
                dx.push_back(r.I32());
                if (stride == 2)
                    r.I32(); // FIXME: vertical advances
            }
    }
    std::optional<TRect> rect;
    if (options & (kEtoOpaque | kEtoClipped))
        rect = DeviceRect(l, t, rr, b);
    Text(ToDevice(x, y), text.empty() ? std::u16string_view() : text, {}, dx, options, rect);
}

void TPlayer::EmfDib(uint32_t type, TReader& r) {
    r.Seek(24);
    int32_t xDest = r.I32(), yDest = r.I32(), cxDest = 0, cyDest = 0, xSrc = 0, ySrc = 0, cxSrc = 0, cySrc = 0;
    uint32_t rop = 0x00CC0020, offBmi = 0, cbBmi = 0, offBits = 0, cbBits = 0, usage = 0;
    if (type == kEmrBitBlt) {
        cxDest = r.I32();
        cyDest = r.I32();
        rop = r.U32();
        xSrc = r.I32();
        ySrc = r.I32();
        r.Bytes(24); // the source transform: FIXME
        r.U32();
        usage = r.U32();
        offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
        cxSrc = cxDest;
        cySrc = cyDest;
    } else {
        xSrc = r.I32();
        ySrc = r.I32();
        cxSrc = r.I32();
        cySrc = r.I32();
        offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32(), usage = r.U32();
        if (type == kEmrStretchDIBits) {
            rop = r.U32();
            cxDest = r.I32();
            cyDest = r.I32();
        } else {
            cxDest = cxSrc;
            cyDest = cySrc;
        }
    }
    const TPointD from = ToDevice(xDest, yDest);
    const TPointD to = ToDevice(double(xDest) + cxDest, double(yDest) + cyDest);
    const TRop op = RopOf(rop);
    if (cbBmi == 0) {
        if (op != TRop::SrcCopy && op != TRop::SrcAnd && op != TRop::SrcPaint && op != TRop::SrcInvert)
            PatBlt(from, to, op);
        return;
    }
    r.Seek(offBmi);
    const std::span<const uint8_t> header = r.Bytes(cbBmi);
    r.Seek(offBits);
    const std::span<const uint8_t> bits = r.Bytes(cbBits);
    const std::optional<TDibInfo> info = ParseDibHeader(header, usage);
    if (!info)
        return;
    Spend(int64_t(info->Width) * info->Height);
    const TImage image = DecodeDibBits(*info, bits);
    if (image.IsNull())
        return;
    // Source rows count from the bottom of a bottom-up bitmap.
    // Source coordinates come from the file: a rectangle that does not fit
    // 32 bits cannot select any pixels.
    const int64_t top = info->TopDown ? int64_t{ySrc} : int64_t{info->Height} - ySrc - cySrc;
    if (!Fits32(top) || !Fits32(int64_t{xSrc} + cxSrc) || !Fits32(top + cySrc))
        return;
    StretchImage(image, from, to,
                 {xSrc, int32_t(top), int32_t(int64_t{xSrc} + cxSrc), int32_t(top + cySrc)}, op);
}

// ---------------------------------------------------------------------------
// Windows metafile records

enum : uint16_t {
    kMetaEof = 0x0000, kMetaSaveDC = 0x001E, kMetaSetBkMode = 0x0102, kMetaSetMapMode = 0x0103,
    kMetaSetPolyFillMode = 0x0106, kMetaRestoreDC = 0x0127, kMetaSelectObject = 0x012D,
    kMetaSetTextAlign = 0x012E, kMetaDeleteObject = 0x01F0, kMetaSetBkColor = 0x0201, kMetaSetTextColor = 0x0209,
    kMetaSetWindowOrg = 0x020B, kMetaSetWindowExt = 0x020C, kMetaLineTo = 0x0213, kMetaMoveTo = 0x0214,
    kMetaCreatePenIndirect = 0x02FA, kMetaCreateFontIndirect = 0x02FB, kMetaCreateBrushIndirect = 0x02FC,
    kMetaPolygon = 0x0324, kMetaPolyline = 0x0325, kMetaExcludeClipRect = 0x0415, kMetaIntersectClipRect = 0x0416,
    kMetaEllipse = 0x0418, kMetaRectangle = 0x041B, kMetaTextOut = 0x0521, kMetaPolyPolygon = 0x0538,
    kMetaExtTextOut = 0x0A32, kMetaDibBitBlt = 0x0940, kMetaDibStretchBlt = 0x0B41, kMetaStretchDib = 0x0F43,
    // Records that take a slot of the object table without being drawn with.
    kMetaCreatePalette = 0x00F7, kMetaCreatePatternBrush = 0x01F9, kMetaDibCreatePatternBrush = 0x0142,
    kMetaCreateRegion = 0x06FF,
};

void TPlayer::PlayWindows(std::span<const uint8_t> bytes, uint32_t recordStart, const TRect& window, bool placeable) {
    TReader header(bytes, recordStart - 18 + 6);
    header.U32();
    m_objects.resize(std::min<uint32_t>(header.U16(), kMetafileMaxObjects));
    if (placeable || !window.IsEmpty()) {
        m_state.WindowOrg = {double(window.Left), double(window.Top)};
        m_state.WindowExt = {double(window.Width()), double(window.Height())};
    } else {
        m_state.WindowExt = {double(m_dest.Width()), double(m_dest.Height())};
    }
    size_t pos = recordStart;
    for (uint32_t records = 0; records < kMetafileMaxRecords && pos + 6 <= bytes.size(); ++records) {
        TReader head(bytes, pos);
        const uint32_t words = head.U32();
        const uint16_t function = head.U16();
        if (words < 3 || uint64_t(words) * 2 > bytes.size() - pos)
            return;
        if (function == kMetaEof)
            return;
        TReader record(bytes.subspan(pos, size_t(words) * 2), 6);
        Spend(1);
        try {
            WmfRecord(function, record);
        } catch (const ESkipRecord&) {
        }
        pos += size_t(words) * 2;
    }
}

void TPlayer::WmfRecord(uint16_t function, TReader& r) {
    switch (function) {
    case kMetaSetWindowOrg: {
        const int16_t y = r.I16(), x = r.I16();
        m_state.WindowOrg = {double(x), double(y)};
        return;
    }
    case kMetaSetWindowExt: {
        const int16_t y = r.I16(), x = r.I16();
        if (x != 0 && y != 0)
            m_state.WindowExt = {double(x), double(y)};
        return;
    }
        case kMetaSetMapMode: return; // the window alone maps a Windows metafile onto the destination
    case kMetaSetBkMode: m_state.BkMode = r.U16() == 1 ? TBkMode::Transparent : TBkMode::Opaque; return;
    case kMetaSetPolyFillMode: m_state.Winding = r.U16() == 2; return;
    case kMetaSetTextAlign: m_state.TextAlign = r.U16(); return;
    case kMetaSetTextColor: m_state.TextColor = r.U32() & 0xFFFFFF; return;
    case kMetaSetBkColor: m_state.BkColor = r.U32() & 0xFFFFFF; return;
    case kMetaSaveDC: SaveDC(); return;
    case kMetaRestoreDC: RestoreDC(r.I16()); return;
    case kMetaMoveTo:
    case kMetaLineTo: {
        const int16_t y = r.I16(), x = r.I16();
        const TPoint p = DevicePoint(x, y);
        if (function == kMetaMoveTo) {
            m_dc.MoveTo(p.X, p.Y);
        } else {
            LineTo(p);
        }
        return;
    }
    case kMetaIntersectClipRect:
    case kMetaExcludeClipRect:
    case kMetaRectangle:
    case kMetaEllipse: {
        const int16_t b = r.I16(), rr = r.I16(), t = r.I16(), l = r.I16();
        if (function == kMetaRectangle || function == kMetaEllipse)
            Rectangle(l, t, rr, b, function == kMetaEllipse);
        else if (function == kMetaIntersectClipRect)
            IntersectClip(DeviceRect(l, t, rr, b));
        else
            ExcludeClip(DeviceRect(l, t, rr, b));
        return;
    }
    case kMetaSelectObject:
        if (const TObject* object = Slot(r.U16()))
            SelectObject(*object);
        return;
    case kMetaDeleteObject:
        if (TObject* object = Slot(r.U16()))
            *object = TObject();
        return;
    case kMetaCreatePenIndirect:
    case kMetaCreateBrushIndirect:
    case kMetaCreateFontIndirect:
    case kMetaCreatePalette:
    case kMetaCreatePatternBrush:
    case kMetaDibCreatePatternBrush:
    case kMetaCreateRegion: {
        TObject object;
        object.Kind = TObjectKind::Other;
        if (function == kMetaCreatePenIndirect) {
            const uint16_t style = r.U16();
            const int16_t width = r.I16();
            r.I16();
            object.Kind = TObjectKind::Pen;
            object.Pen = {PenStyleOf(style), std::max<int32_t>(0, width), r.U32() & 0xFFFFFF};
        } else if (function == kMetaCreateBrushIndirect) {
            const uint16_t style = r.U16();
            object.Kind = TObjectKind::Brush;
            object.Brush = BrushOf(style, r.U32());
        } else if (function == kMetaCreateFontIndirect) {
            object.Kind = TObjectKind::Font;
            object.Font.Height = r.I16();
            object.Font.Width = r.I16();
            r.I16();
            r.I16();
            object.Font.Weight = std::clamp<int32_t>(r.I16(), 0, 1000);
            object.Font.Italic = r.U8() != 0;
            r.U8();
            r.U8();
            object.Font.Charset = r.U8();
            r.Bytes(4);
            std::string face;
            while (face.size() < 32 && r.Remaining() > 0) {
                const char c = char(r.U8());
                if (c == 0)
                    break;
                face.push_back(c);
            }
            object.Font.FaceName = WideToUtf8(AnsiToWide(face, 1252));
        }
        // A record that takes a slot always takes one, even one we cannot use,
        // so that later indexes stay right.
        if (const uint32_t slot = CreateSlot(); slot != UINT32_MAX)
            m_objects[slot] = object;
        return;
    }
    case kMetaPolygon:
    case kMetaPolyline: {
        const std::vector<TPointD> points = ReadPoints(r, r.U16(), true);
        if (function == kMetaPolyline)
            Polyline(points);
        else
            Polygons({points});
        return;
    }
    case kMetaPolyPolygon: {
        const uint16_t polygons = r.U16();
        if (polygons > kMaxPolygons || size_t(polygons) * 2 > r.Remaining())
            throw ESkipRecord();
        std::vector<uint16_t> counts(polygons);
        for (uint16_t& count : counts)
            count = r.U16();
        std::vector<std::vector<TPointD>> list;
        uint64_t total = 0;
        for (uint16_t count : counts) {
            total += count;
            if (total > kMetafileMaxPolyPoints)
                throw ESkipRecord();
            list.push_back(ReadPoints(r, count, true));
        }
        Polygons(list);
        return;
    }
    case kMetaTextOut:
    case kMetaExtTextOut: WmfText(r, function == kMetaExtTextOut); return;
    case kMetaDibBitBlt:
    case kMetaDibStretchBlt:
    case kMetaStretchDib: WmfDib(function, r, uint32_t(r.Size() / 2)); return;
    default: return;
    }
}

void TPlayer::WmfText(TReader& r, bool extended) {
    int16_t x = 0, y = 0;
    uint16_t options = 0;
    std::optional<TRect> rect;
    std::string_view bytes;
    std::vector<double> dx;
    auto readString = [&](int16_t length) {
        if (length < 0 || uint16_t(length) > kMaxTextChars)
            throw ESkipRecord();
        const auto span = r.Bytes(size_t(length));
        bytes = {reinterpret_cast<const char*>(span.data()), span.size()};
        if (length % 2 != 0 && r.Remaining() > 0)
            r.U8();
    };
    if (!extended) {
        readString(r.I16());
        y = r.I16();
        x = r.I16();
    } else {
        y = r.I16();
        x = r.I16();
        const int16_t length = r.I16();
        options = r.U16();
        if (options & (kEtoOpaque | kEtoClipped)) {
            const int16_t l = r.I16(), t = r.I16(), rr = r.I16(), b = r.I16();
            rect = DeviceRect(l, t, rr, b);
        }
        readString(length);
        if (r.Remaining() >= bytes.size() * 2)
            for (size_t i = 0; i < bytes.size(); ++i)
                dx.push_back(r.I16());
    }
    Text(ToDevice(x, y), {}, bytes, dx, options, rect);
}

void TPlayer::WmfDib(uint16_t function, TReader& r, uint32_t words) {
    // Without a bitmap the record fills with the brush; that form has one word more before the destination.
    const bool withoutBitmap = words == uint32_t(function >> 8) + 3u;
    const uint32_t rop = r.U32();
    uint16_t usage = 0;
    int16_t srcH = 0, srcW = 0, ySrc = 0, xSrc = 0, destH = 0, destW = 0;
    if (function == kMetaStretchDib)
        usage = r.U16();
    if (function == kMetaDibBitBlt) {
        ySrc = r.I16();
        xSrc = r.I16();
        if (withoutBitmap)
            r.I16();
        destH = srcH = r.I16();
        destW = srcW = r.I16();
    } else {
        srcH = r.I16();
        srcW = r.I16();
        ySrc = r.I16();
        xSrc = r.I16();
        if (withoutBitmap && function == kMetaDibStretchBlt)
            r.I16();
        destH = r.I16();
        destW = r.I16();
    }
    const int16_t yDest = r.I16(), xDest = r.I16();
    const TPointD from = ToDevice(xDest, yDest), to = ToDevice(double(xDest) + destW, double(yDest) + destH);
    const TRop op = RopOf(rop);
    if (withoutBitmap) {
        if (op != TRop::SrcCopy && op != TRop::SrcAnd && op != TRop::SrcPaint && op != TRop::SrcInvert)
            PatBlt(from, to, op);
        return;
    }
    const std::span<const uint8_t> dib = r.Bytes(r.Remaining());
    const std::optional<TDibInfo> info = ParseDibHeader(dib, usage);
    if (!info)
        return;
    Spend(int64_t(info->Width) * info->Height);
    const TImage image = DecodeDibBits(*info, dib.subspan(info->HeaderBytes));
    if (image.IsNull())
        return;
    // Source coordinates come from the file: a rectangle that does not fit
    // 32 bits cannot select any pixels.
    const int64_t top = info->TopDown ? int64_t{ySrc} : int64_t{info->Height} - ySrc - srcH;
    if (!Fits32(top) || !Fits32(int64_t{xSrc} + srcW) || !Fits32(top + srcH))
        return;
    StretchImage(image, from, to,
                 {xSrc, int32_t(top), int32_t(int64_t{xSrc} + srcW), int32_t(top + srcH)}, op);
}

// Puts back what playing changed on the caller's device context.
class TDcRestorer {
public:
    explicit TDcRestorer(TDeviceContext& dc)
        : m_dc(dc), m_font(dc.Font()), m_pen(dc.Pen()), m_brush(dc.Brush()), m_text(dc.TextColor()),
          m_bk(dc.BkColor()), m_mode(dc.BkMode()) {
        m_hadClip = dc.GetClipRegion(m_clip);
    }
    ~TDcRestorer() {
        m_dc.SelectFont(m_font);
        m_dc.SetPen(m_pen);
        m_dc.SetBrush(m_brush);
        m_dc.SetTextColor(m_text);
        m_dc.SetBkColor(m_bk);
        m_dc.SetBkMode(m_mode);
        if (m_hadClip)
            m_dc.SetClipRegion(m_clip);
        else
            m_dc.RemoveClipRegion();
    }
    TDcRestorer(const TDcRestorer&) = delete;
    TDcRestorer& operator=(const TDcRestorer&) = delete;

private:
    TDeviceContext& m_dc;
    TFontRef m_font;
    TPen m_pen;
    TBrush m_brush;
    TColorRef m_text, m_bk;
    TBkMode m_mode;
    TRegion m_clip;
    bool m_hadClip = false;
};

} // namespace

// ---------------------------------------------------------------------------
// TMetafile

TMetafile TMetafile::FromBytes(std::span<const uint8_t> bytes) {
    TMetafile metafile;
    metafile.m_bytes.assign(bytes.begin(), bytes.end());
    try {
        TReader r(bytes);
        if (bytes.size() >= kEmfHeaderSize && r.U32() == 1)
            metafile.LoadEnhanced();
        else
            metafile.LoadWindows();
    } catch (const ESkipRecord&) {
        throw EAbort();
    }
    return metafile;
}

void TMetafile::LoadEnhanced() {
    m_kind = TMetafileKind::Enhanced;
    TReader r(m_bytes, 4);
    const uint32_t size = r.U32();
    m_bounds = {r.I32(), r.I32(), r.I32(), r.I32()};
    m_frame = {r.I32(), r.I32(), r.I32(), r.I32()};
    if (r.U32() != kEmfSignature || size < kEmfHeaderSize || size % 4 != 0 || size > m_bytes.size())
        throw EAbort();
    // The header's bounds include their right and bottom edges.
    m_bounds.Right = int32_t(std::min<int64_t>(INT32_MAX, int64_t(m_bounds.Right) + 1));
    m_bounds.Bottom = int32_t(std::min<int64_t>(INT32_MAX, int64_t(m_bounds.Bottom) + 1));
    if (m_frame.IsEmpty())
        throw EAbort();
    if (int64_t(m_frame.Right) - m_frame.Left > INT32_MAX || int64_t(m_frame.Bottom) - m_frame.Top > INT32_MAX)
        throw EAbort();
}

void TMetafile::LoadWindows() {
    m_kind = TMetafileKind::Windows;
    TReader r(m_bytes);
    size_t start = 0;
    if (m_bytes.size() >= 22 && r.U32() == kPlaceableKey) {
        r.U16();
        const int16_t l = r.I16(), t = r.I16(), rr = r.I16(), b = r.I16();
        const uint16_t inch = r.U16();
        m_bounds = {std::min(l, rr), std::min(t, b), std::max(l, rr), std::max(t, b)};
        if (m_bounds.IsEmpty() || inch == 0)
            throw EAbort();
        m_frame = {0, 0, int32_t(int64_t(m_bounds.Width()) * 2540 / inch),
                   int32_t(int64_t(m_bounds.Height()) * 2540 / inch)};
        m_placeable = true;
        start = 22;
    }
    r.Seek(start);
    const uint16_t type = r.U16(), headerWords = r.U16();
    if ((type != 1 && type != 2) || headerWords != 9)
        throw EAbort();
    r.Seek(start + 18);
    m_recordStart = uint32_t(start + 18);
    if (m_placeable)
        return;
    // Without the placeable header the picture is where the records put the window.
    bool haveOrg = false, haveExt = false;
    int16_t ox = 0, oy = 0, ex = 0, ey = 0;
    size_t pos = m_recordStart;
    for (uint32_t records = 0; records < kMetafileMaxRecords && pos + 10 <= m_bytes.size(); ++records) {
        TReader head(m_bytes, pos);
        const uint32_t words = head.U32();
        const uint16_t function = head.U16();
        if (words < 3 || uint64_t(words) * 2 > m_bytes.size() - pos || function == kMetaEof)
            break;
        if (words >= 5 && (function == kMetaSetWindowOrg || function == kMetaSetWindowExt)) {
            const int16_t y = head.I16(), x = head.I16();
            if (function == kMetaSetWindowOrg && !haveOrg)
                haveOrg = true, ox = x, oy = y;
            if (function == kMetaSetWindowExt && !haveExt && x != 0 && y != 0)
                haveExt = true, ex = x, ey = y;
        }
        if (haveOrg && haveExt)
            break;
        pos += size_t(words) * 2;
    }
    if (haveExt) {
        m_bounds = {ox, oy, int32_t(ox) + ex, int32_t(oy) + ey};
        if (m_bounds.Right < m_bounds.Left)
            std::swap(m_bounds.Left, m_bounds.Right);
        if (m_bounds.Bottom < m_bounds.Top)
            std::swap(m_bounds.Top, m_bounds.Bottom);
        m_frame = {0, 0, int32_t(int64_t(m_bounds.Width()) * 2540 / 96), int32_t(int64_t(m_bounds.Height()) * 2540 / 96)};
    }
}

void TMetafile::Play(TDeviceContext& dc, const TRect& destination) const {
    if (m_bytes.empty() || destination.IsEmpty())
        return;
    TDcRestorer restorer(dc);
    dc.IntersectClipRect(destination);
    if (dc.ClipBox().IsEmpty())
        return;
    TPlayer player(dc, destination, m_kind == TMetafileKind::Enhanced);
    try {
        if (m_kind == TMetafileKind::Enhanced) {
            player.PlayEnhanced(m_bytes);
        } else {
            player.PlayWindows(m_bytes, m_recordStart, m_bounds, m_placeable);
        }
    } catch (const EStopPlay&) {
    } catch (const ESkipRecord&) {
    }
}

TMetafile TMetafile::FromBitmap(const TImage& source) {
    const TImage image = source.Format() == TImageFormat::Argb32 ? source : source.ToArgb32();
    const int32_t width = image.Width(), height = image.Height();
    if (int64_t(width) * height > kMetafileMaxDibPixels)
        throw platform::EImageTooLarge("bitmap too large for a metafile");
    // A reference device of exactly 96 dpi: 9600 pixels on 2540 mm.
    constexpr int32_t kDevicePixels = 9600, kDeviceMm = 2540;
    TWriter w;
    // Header
    w.U32(kEmrHeader);
    w.U32(kEmfHeaderSize);
    w.I32(0), w.I32(0), w.I32(width - 1), w.I32(height - 1);
    w.I32(0), w.I32(0), w.I32(int32_t(std::lround(width * 2540.0 / 96))),
        w.I32(int32_t(std::lround(height * 2540.0 / 96)));
    w.U32(kEmfSignature);
    w.U32(0x10000);
    const size_t bytesAt = w.Size();
    w.U32(0);  // bytes, filled in below
    w.U32(3);  // records
    w.U16(1);  // handles: the reserved slot 0
    w.U16(0);
    w.U32(0), w.U32(0), w.U32(0);
    w.I32(kDevicePixels), w.I32(kDevicePixels), w.I32(kDeviceMm), w.I32(kDeviceMm);
    // One stretch blit of a bottom-up 32-bit bitmap.
    constexpr uint32_t kFixed = 80, kInfo = 40;
    const uint32_t bitsSize = uint32_t(width) * uint32_t(height) * 4;
    w.U32(kEmrStretchDIBits);
    w.U32(kFixed + kInfo + bitsSize);
    w.I32(0), w.I32(0), w.I32(width - 1), w.I32(height - 1);
    w.I32(0), w.I32(0);           // destination
    w.I32(0), w.I32(0), w.I32(width), w.I32(height); // source
    w.U32(kFixed), w.U32(kInfo), w.U32(kFixed + kInfo), w.U32(bitsSize);
    w.U32(kDibRgbColors);
    w.U32(0x00CC0020);
    w.I32(width), w.I32(height);
    w.U32(kInfo);
    w.I32(width), w.I32(height);
    w.U16(1), w.U16(32);
    w.U32(kBiRgb), w.U32(bitsSize), w.U32(3780), w.U32(3780), w.U32(0), w.U32(0);
    for (int32_t y = height - 1; y >= 0; --y)
        for (int32_t x = 0; x < width; ++x)
            w.U32(image.Pixel(x, y) & 0x00FFFFFF);
    // End of file: no palette.
    w.U32(kEmrEof);
    w.U32(20);
    w.U32(0), w.U32(16), w.U32(20);
    w.PutU32At(bytesAt, uint32_t(w.Size()));
    TMetafile metafile;
    metafile.m_bytes = std::move(w.Bytes());
    metafile.LoadEnhanced();
    return metafile;
}
