#pragma once

// Private to foundation/pictures/Metafile*.cpp: the record reader and the
// player that draws enhanced and Windows metafiles onto a device context,
// with the limits that keep a damaged or hostile file from running away.

#include "foundation/pictures/Metafile.h"
#include "platform/DeviceContext.h"
#include "platform/Image.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace metafile_play {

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

inline bool Fits32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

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
std::optional<TDibInfo> ParseDibHeader(std::span<const uint8_t> data, uint32_t usage);
// A null image when the bits are too few for the header's size.
TImage DecodeDibBits(const TDibInfo& info, std::span<const uint8_t> bits);
TRop RopOf(uint32_t rop);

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

TPenStyle PenStyleOf(uint32_t style);
TBrush BrushOf(uint32_t style, TColorRef color);

} // namespace metafile_play
