#pragma once

#include "platform/FontEngine.h"
#include "platform/Image.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

// Drawing in device pixels, the way the document engine and the drawing
// helpers expect of a device context: a selected font, pen and brush, text
// colour and background mode, raster operations and a clip region. Colours
// are 0x00BBGGRR values.
namespace platform {

using TColorRef = uint32_t;

constexpr TColorRef Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return TColorRef(r) | (TColorRef(g) << 8) | (TColorRef(b) << 16);
}
constexpr TColorRef kInvalidColor = 0xFFFFFFFF;

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TPoint&) const = default;
};

// Right and bottom are outside the rectangle.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Left >= Right || Top >= Bottom; }
    bool operator==(const TRect&) const = default;
};

// A set of pixels made of rectangles.
class TRegion {
public:
    TRegion();
    explicit TRegion(const TRect& rect);
    TRegion(const TRegion& other);
    TRegion& operator=(const TRegion& other);
    ~TRegion();

    TRegion United(const TRegion& other) const;
    TRegion Intersected(const TRegion& other) const;
    TRegion Subtracted(const TRegion& other) const;
    TRegion Offset(int32_t dx, int32_t dy) const;
    bool Contains(int32_t x, int32_t y) const;
    bool IsEmpty() const;
    TRect BoundingRect() const;
    std::vector<TRect> Rects() const;
    bool operator==(const TRegion& other) const;

    struct TImpl;
    const TImpl& Impl() const { return *m_impl; }

private:
    std::unique_ptr<TImpl> m_impl;
};

enum class TPenStyle { Solid, Dash, Dot, DashDot, Null };
struct TPen {
    TPenStyle Style = TPenStyle::Solid;
    int32_t Width = 1;
    TColorRef Color = 0;
};

enum class TBrushStyle { Solid, Null };
struct TBrush {
    TBrushStyle Style = TBrushStyle::Solid;
    TColorRef Color = Rgb(255, 255, 255);
};

enum class TBkMode { Transparent, Opaque };

// Raster operations of blits and pattern fills. Source means the other
// device context or image, pattern the selected brush.
enum class TRop {
    SrcCopy,   // source
    SrcInvert, // source XOR destination
    SrcAnd,    // source AND destination
    SrcPaint,  // source OR destination
    DstInvert, // NOT destination
    PatCopy,   // brush
    PatInvert, // brush XOR destination
    Blackness,
    Whiteness,
};

class TDeviceContext {
public:
    virtual ~TDeviceContext() = default;

    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // The picture drawn on, when it is one (a blit source); nullptr otherwise.
    virtual const TImage* SurfaceImage() const = 0;

    virtual void SelectFont(TFontRef font) = 0;
    virtual const TFontRef& Font() const = 0;
    virtual void SetTextColor(TColorRef color) = 0;
    virtual TColorRef TextColor() const = 0;
    virtual void SetBkColor(TColorRef color) = 0;
    virtual TColorRef BkColor() const = 0;
    virtual void SetBkMode(TBkMode mode) = 0;
    virtual TBkMode BkMode() const = 0;
    virtual void SetPen(const TPen& pen) = 0;
    virtual const TPen& Pen() const = 0;
    virtual void SetBrush(const TBrush& brush) = 0;
    virtual const TBrush& Brush() const = 0;

    // Clipping. Without a clip region the whole surface is drawn on.
    virtual void SetClipRegion(const TRegion& region) = 0;
    virtual void RemoveClipRegion() = 0;
    // False when there is no clip region.
    virtual bool GetClipRegion(TRegion& region) const = 0;
    virtual void IntersectClipRect(const TRect& rect) = 0;
    virtual void ExcludeClipRect(const TRect& rect) = 0;
    // What can be drawn on: the clip region's bounds within the surface.
    virtual TRect ClipBox() const = 0;

    // Lines with the pen; the last point of a line is not drawn.
    virtual void MoveTo(int32_t x, int32_t y) = 0;
    virtual void LineTo(int32_t x, int32_t y) = 0;
    virtual void Polyline(std::span<const TPoint> points) = 0;
    // Outlined with the pen inside the rectangle, filled with the brush.
    virtual void Rectangle(const TRect& rect) = 0;
    virtual void Ellipse(const TRect& rect) = 0;
    virtual void FillRect(const TRect& rect, TColorRef color) = 0;
    virtual void FillRegion(const TRegion& region, TColorRef color) = 0;
    virtual void InvertRect(const TRect& rect) = 0;
    virtual void InvertRegion(const TRegion& region) = 0;
    // Every second pixel of the rectangle's outline inverted: drawing it twice restores.
    virtual void DrawFocusRect(const TRect& rect) = 0;
    // Fills with the brush (or black, white, inverted destination) by the raster operation.
    virtual void PatBlt(const TRect& rect, TRop rop) = 0;

    // Copies width x height pixels from the source at (sx, sy) to (x, y) by
    // the raster operation. Overlapping source and destination are allowed.
    virtual void BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, const TDeviceContext& source,
                        int32_t sx, int32_t sy, TRop rop) = 0;
    virtual void DrawImage(int32_t x, int32_t y, const TImage& image, const TRect& sourceRect, TRop rop) = 0;

    // kInvalidColor outside the surface or the clip region.
    virtual TColorRef GetPixel(int32_t x, int32_t y) const = 0;
    virtual void SetPixel(int32_t x, int32_t y, TColorRef color) = 0;

    // Draws text in the selected font with its cell's top-left at (x, y). The
    // advances (one per UTF-16 unit, as TFont::Advances gives) place each
    // character; without them the font's own widths are used. In opaque mode
    // the cell behind the text is filled with the background colour first.
    virtual void ExtTextOut(int32_t x, int32_t y, std::u16string_view text, std::span<const int32_t> advances = {}) = 0;
    // 8-bit text of a code page, as the font maps its bytes (symbol fonts: U+F000 + byte).
    virtual void ExtTextOutBytes(int32_t x, int32_t y, std::string_view bytes, uint32_t codePage,
                                 std::span<const int32_t> advances = {}) = 0;
};

// A device context in memory that draws on a 32-bit image.
class TMemoryDC : public TDeviceContext {
public:
    // Makes the image the surface and returns the previous one. The image
    // must outlive its selection; nullptr leaves nothing to draw on. An indexed
    // image cannot be drawn on and is refused (the previous one stays).
    virtual TImage* SelectImage(TImage* image) = 0;
    // Keeps every drawing within the region, whatever clip is selected (the
    // part of a window being painted); nullptr lifts it. The clip region and
    // its box read as before, the selected clip alone and that clip within
    // the region.
    virtual void SetBaseClip(const TRegion* region) = 0;
};

std::unique_ptr<TMemoryDC> CreateMemoryDC(TImage* image = nullptr);

} // namespace platform
