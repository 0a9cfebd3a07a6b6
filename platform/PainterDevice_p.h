#pragma once

// Private to platform/*.cpp: the device-context state and the drawing that
// the memory and PDF devices share over a QPainter.

#include "platform/DeviceContext.h"
#include "platform/PdfDevice.h"

#include <QColor>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRect>
#include <QRegion>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

struct TRegion::TImpl {
    QRegion Region;
};

TRegion MakeRegion(QRegion region);

inline QColor ToQColor(TColorRef color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

// What reaches Qt, whatever a damaged file asks for: its rasteriser works
// in fixed point, so coordinates far beyond any surface overflow it, and it
// fails on glyphs far wider than tall (a null copy while it renders them).
// Every shape, clip and text call of the devices takes its geometry through
// these bounds. The widest stretch is also the most a QFont takes (4000 %).
constexpr int64_t kMaxDrawnCoordinate = int64_t(1) << 24;
constexpr double kMaxGlyphStretch = 40;

inline int32_t DrawnCoordinate(int64_t value) {
    return static_cast<int32_t>(std::clamp(value, -kMaxDrawnCoordinate, kMaxDrawnCoordinate));
}

// Clamping leaves every pixel of a surface as it was: the bounds lie far outside.
inline TRect DrawnRect(const TRect& r) {
    return {DrawnCoordinate(r.Left), DrawnCoordinate(r.Top), DrawnCoordinate(r.Right), DrawnCoordinate(r.Bottom)};
}

inline QRect ToQRect(const TRect& rect) {
    const TRect r = DrawnRect(rect);
    return r.IsEmpty() ? QRect() : QRect(r.Left, r.Top, r.Width(), r.Height());
}

// How much wider than tall the selected font's glyphs are drawn.
inline double GlyphStretch(const TFont& font) {
    const double stretch = double(std::max(1, font.EmWidth())) / std::max(1, font.EmHeight());
    return std::clamp(stretch, 1 / kMaxGlyphStretch, kMaxGlyphStretch);
}

inline TRect FromQRect(const QRect& r) {
    if (r.isEmpty())
        return {};
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// One character of a text run: a code point (a surrogate pair joined) with
// its UTF-16 units and its place from the start of the run.
struct TTextCell {
    int64_t At = 0;
    char32_t Code = 0;
    std::u16string_view Units;
};

// The glyph outlines of exactly the file the text engine measured, one raw
// font per face and pixel size; kept until FreeRawFontCache.
const QRawFont& RawFontOf(const TFont& font);

// Emboldened or slanted glyphs come from their outlines: no rasteriser makes
// them the way the widths of the text engine assume.
inline bool HasSyntheticStyle(const TFont& font) { return font.Face().SyntheticBold || font.Face().SyntheticItalic; }
// A glyph's outline as drawn (synthetic styles applied), pen at the origin.
const QPainterPath& GlyphPathOf(const TFont& font, uint32_t glyph);
// Fills the outlines of the cells' glyphs, each in the face that draws it,
// the run's cell top-left at (x, y).
void FillGlyphOutlines(QPainter& p, int32_t x, int32_t y, const TFont& font, const std::vector<TTextCell>& cells,
                       QColor color);

// A drawing step handed to the device, which supplies the painter.
class TDrawRef {
public:
    template <typename TDraw>
    explicit TDrawRef(TDraw& draw)
        : m_context(&draw), m_invoke([](void* context, QPainter& p) { (*static_cast<TDraw*>(context))(p); }) {}
    void operator()(QPainter& p) const { m_invoke(m_context, p); }

private:
    void* m_context;
    void (*m_invoke)(void*, QPainter&);
};

// TInterface is the public device-context class the device implements
// (TMemoryDC, TPdfDevice). The devices differ only in how a painter is had,
// how raster operations and pictures come out, and how text is written.
template <typename TInterface>
class TPainterDevice : public TInterface {
public:
    void SelectFont(TFontRef font) override { m_font = std::move(font); }
    const TFontRef& Font() const override { return m_font; }
    void SetTextColor(TColorRef color) override { m_textColor = color; }
    TColorRef TextColor() const override { return m_textColor; }
    void SetBkColor(TColorRef color) override { m_bkColor = color; }
    TColorRef BkColor() const override { return m_bkColor; }
    void SetBkMode(TBkMode mode) override { m_bkMode = mode; }
    TBkMode BkMode() const override { return m_bkMode; }
    void SetPen(const TPen& pen) override { m_pen = pen; }
    const TPen& Pen() const override { return m_pen; }
    void SetBrush(const TBrush& brush) override { m_brush = brush; }
    const TBrush& Brush() const override { return m_brush; }

    void SetClipRegion(const TRegion& region) override {
        m_clip = region.Impl().Region;
        ClipChanged();
    }
    void RemoveClipRegion() override {
        m_clip.reset();
        ClipChanged();
    }
    bool GetClipRegion(TRegion& region) const override;
    void IntersectClipRect(const TRect& rect) override;
    void ExcludeClipRect(const TRect& rect) override;
    TRect ClipBox() const override;

    void MoveTo(int32_t x, int32_t y) override { m_position = {x, y}; }
    void LineTo(int32_t x, int32_t y) override;
    void FillRect(const TRect& rect, TColorRef color) override;
    void FillRegion(const TRegion& region, TColorRef color) override;
    void InvertRect(const TRect& rect) override { PatBlt(rect, TRop::DstInvert); }
    void PatBlt(const TRect& rect, TRop rop) override;
    void BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, const TDeviceContext& source, int32_t sx,
                int32_t sy, TRop rop) override;
    void DrawImage(int32_t x, int32_t y, const TImage& image, const TRect& sourceRect, TRop rop) override;
    void ExtTextOut(int32_t x, int32_t y, std::u16string_view text, std::span<const int32_t> advances) override;
    void ExtTextOutBytes(int32_t x, int32_t y, std::string_view bytes, uint32_t codePage,
                         std::span<const int32_t> advances) override;

protected:
    // Calls draw with a painter on the surface, or not at all when there is
    // nothing to draw on. The clip region is applied by Paint.
    virtual void PaintWith(const TDrawRef& draw) = 0;
    // Fills the rectangle (not empty) with the colour by a raster operation
    // that needs no source.
    virtual void FillByRop(const TRect& rect, TColorRef color, TRop rop) = 0;
    // Copies the part `inside` of the image (within its bounds, not empty)
    // to (x, y) by a raster operation with a source.
    virtual void BlitImage(int32_t x, int32_t y, const TImage& image, const QRect& inside, TRop rop) = 0;
    // Draws the cells in the selected font, the run's cell top-left at (x, y);
    // the background has been filled already.
    virtual void DrawTextCells(QPainter& p, int32_t x, int32_t y, const std::vector<TTextCell>& cells) = 0;
    // Leaves out the cells whose glyphs, their cell top at y, surely leave no
    // mark on the surface: a line's neighbours drawn into its bitmap reach it
    // with a few descenders at most, and the rest of their text is skipped.
    virtual void KeepCellsThatMayShow(int32_t, std::vector<TTextCell>&) const {}

    // The cells of text in the selected font drawn at (x, y), their views
    // into `text` or `drawn`, and where the pen ends; false when nothing of
    // it can show.
    bool TextCells(int32_t x, int32_t y, std::u16string_view text, std::span<const int32_t> advances,
                   std::u16string& drawn, std::vector<TTextCell>& cells, int64_t& pen) const;

    template <typename TDraw>
    void Paint(TDraw draw) {
        auto clipped = [&](QPainter& p) {
            if (m_drawClip)
                p.setClipRegion(*m_drawClip);
            draw(p);
        };
        PaintWith(TDrawRef(clipped));
    }

    QRect Bounds() const { return QRect(0, 0, this->Width(), this->Height()); }
    // The selected pen in Qt terms, without a join style (the devices differ there).
    QPen QtPen() const;

    TFontRef m_font;
    TColorRef m_textColor = 0;
    TColorRef m_bkColor = Rgb(255, 255, 255);
    TBkMode m_bkMode = TBkMode::Opaque;
    TPen m_pen;
    TBrush m_brush;
    // To be called whenever m_clip or m_baseClip changes.
    void ClipChanged() {
        if (!m_baseClip)
            m_drawClip = m_clip;
        else
            m_drawClip = m_clip ? m_clip->intersected(*m_baseClip) : *m_baseClip;
    }

    // The clip selected, the base clip it lies within, and the two together
    // (what drawing obeys).
    std::optional<QRegion> m_clip;
    std::optional<QRegion> m_baseClip;
    std::optional<QRegion> m_drawClip;
    TPoint m_position;
};

// A device drawing on `device` (a PDF writer or a printer set up by the
// caller, which keeps it until the device is freed); `resize` gives it the
// paper of a page of a new size. Null when painting cannot start.
std::unique_ptr<TPdfDevice> CreatePagedDevice(QPagedPaintDevice& device, int32_t width, int32_t height,
                                              std::function<void(int32_t, int32_t)> resize);

extern template class TPainterDevice<TMemoryDC>;
extern template class TPainterDevice<TPdfDevice>;

} // namespace platform
