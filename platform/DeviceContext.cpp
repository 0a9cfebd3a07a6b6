#include "platform/DeviceContext.h"
#include "platform/FontEngine.h"
#include "platform/PainterDevice_p.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRegion>

#include <map>
#include <optional>
#include <span>
#include <tuple>

namespace platform {

// ---- Regions ----

TRegion::TRegion() : m_impl(std::make_unique<TImpl>()) {}
TRegion::TRegion(const TRect& rect) : TRegion() { m_impl->Region = QRegion(ToQRect(rect)); }
TRegion::TRegion(const TRegion& other) : m_impl(std::make_unique<TImpl>(*other.m_impl)) {}
TRegion& TRegion::operator=(const TRegion& other) {
    m_impl->Region = other.m_impl->Region;
    return *this;
}
TRegion::~TRegion() = default;

TRegion TRegion::United(const TRegion& other) const { return MakeRegion(m_impl->Region.united(other.m_impl->Region)); }
TRegion TRegion::Intersected(const TRegion& other) const {
    return MakeRegion(m_impl->Region.intersected(other.m_impl->Region));
}
TRegion TRegion::Subtracted(const TRegion& other) const {
    return MakeRegion(m_impl->Region.subtracted(other.m_impl->Region));
}
TRegion TRegion::Offset(int32_t dx, int32_t dy) const { return MakeRegion(m_impl->Region.translated(dx, dy)); }
bool TRegion::Contains(int32_t x, int32_t y) const { return m_impl->Region.contains(QPoint(x, y)); }
bool TRegion::IsEmpty() const { return m_impl->Region.isEmpty(); }
TRect TRegion::BoundingRect() const { return FromQRect(m_impl->Region.boundingRect()); }
std::vector<TRect> TRegion::Rects() const {
    std::vector<TRect> rects;
    for (const QRect& r : m_impl->Region)
        rects.push_back(FromQRect(r));
    return rects;
}
bool TRegion::operator==(const TRegion& other) const { return m_impl->Region == other.m_impl->Region; }

TRegion MakeRegion(QRegion region) {
    TRegion made;
    const_cast<TRegion::TImpl&>(made.Impl()).Region = std::move(region);
    return made;
}

namespace {

TColorRef FromArgb(QRgb argb) { return Rgb(qRed(argb), qGreen(argb), qBlue(argb)); }

// Glyph outlines from exactly the file the text engine measured, one raw
// font per face and pixel size. Raw fonts must go before Qt's font engines
// do, so the cache is freed with the application object, never by a static
// destructor at exit (which runs after Qt's own).
struct TRawFontCache {
    std::map<std::tuple<std::string, int32_t, int32_t>, QRawFont> Fonts;
    std::map<std::pair<std::string, int32_t>, QByteArray> Files;
    // Face, em height and width, synthetic bold and italic, glyph.
    std::map<std::tuple<std::string, int32_t, int32_t, int32_t, bool, bool, uint32_t>, QPainterPath> Outlines;
    // By face and pixel size as Fonts, each glyph's ink from the baseline
    // (top and bottom, y down), filled as asked.
    std::map<std::tuple<std::string, int32_t, int32_t>, std::vector<std::optional<std::pair<float, float>>>> Ink;
};

TRawFontCache*& RawFontCache() {
    static TRawFontCache* cache = nullptr;
    return cache;
}

// The whole font file as the raw font reads it, mapped rather than copied
// (MappedFontFile): only the tables and glyphs drawn are ever read in, and
// the pages are those the text engine's face reads and those every other
// program that draws with the face shares. Empty when the file cannot be
// mapped.
QByteArray MappedFontBytes(const std::string& path) {
    const std::span<const uint8_t> file = MappedFontFile(path);
    return QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
}

} // namespace

const QRawFont& RawFontOf(const TFont& font) {
    using TKey = std::tuple<std::string, int32_t, int32_t>;
    if (!RawFontCache())
        RawFontCache() = new TRawFontCache;
    auto& cache = RawFontCache()->Fonts;
    auto& files = RawFontCache()->Files;
    const TFaceInfo& face = font.Face();
    TKey key{face.FilePath, face.FaceIndex, font.EmHeight()};
    if (auto found = cache.find(key); found != cache.end())
        return found->second;
    QByteArray& data = files[{face.FilePath, face.FaceIndex}];
    if (data.isEmpty() && face.FaceIndex == 0 && !face.FilePath.empty())
        data = MappedFontBytes(face.FilePath);
    if (data.isEmpty()) {
        // A raw font reads only the first face of a collection.
        const std::vector<uint8_t> bytes = font.FaceFileData();
        data = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }
    QRawFont raw(data, font.EmHeight(), QFont::PreferNoHinting);
    return cache.emplace(std::move(key), std::move(raw)).first->second;
}

// The rows a glyph's ink covers from the baseline, y down, as the raw font
// draws it (unhinted).
class TGlyphInk {
public:
    explicit TGlyphInk(const TFont& font) : m_font(font) {
        const TFaceInfo& face = font.Face();
        RawFontOf(font);
        m_rows = &RawFontCache()->Ink[{face.FilePath, face.FaceIndex, font.EmHeight()}];
    }
    std::pair<float, float> Rows(uint32_t glyph) {
        if (glyph >= m_rows->size())
            m_rows->resize(size_t(glyph) + 1);
        auto& rows = (*m_rows)[glyph];
        if (!rows) {
            const QRectF box = RawFontOf(m_font).boundingRect(glyph);
            rows = std::pair<float, float>(float(box.top()), float(box.bottom()));
        }
        return *rows;
    }

private:
    const TFont& m_font;
    std::vector<std::optional<std::pair<float, float>>>* m_rows;
};

const QPainterPath& GlyphPathOf(const TFont& font, uint32_t glyph) {
    if (!RawFontCache())
        RawFontCache() = new TRawFontCache;
    const TFaceInfo& face = font.Face();
    auto [found, made] = RawFontCache()->Outlines.try_emplace(
        {face.FilePath, face.FaceIndex, font.EmHeight(), font.EmWidth(), face.SyntheticBold, face.SyntheticItalic, glyph});
    if (!made)
        return found->second;
    QPainterPath& path = found->second;
    path.setFillRule(Qt::WindingFill);
    for (const TOutlineStep& step : font.GlyphOutline(glyph)) {
        switch (step.Kind) {
        case TOutlineStep::TKind::Move: path.moveTo(step.X[0], step.Y[0]); break;
        case TOutlineStep::TKind::Line: path.lineTo(step.X[0], step.Y[0]); break;
        case TOutlineStep::TKind::Quadratic: path.quadTo(step.X[0], step.Y[0], step.X[1], step.Y[1]); break;
        case TOutlineStep::TKind::Cubic:
            path.cubicTo(step.X[0], step.Y[0], step.X[1], step.Y[1], step.X[2], step.Y[2]);
            break;
        }
    }
    return path;
}

void FillGlyphOutlines(QPainter& p, int32_t x, int32_t y, const TFont& font, const std::vector<TTextCell>& cells,
                       QColor color) {
    p.setRenderHint(QPainter::Antialiasing, true);
    const double baseline = double(y) + font.Metrics().Ascent;
    for (const TTextCell& cell : cells) {
        const TFont& drawing = font.FontFor(cell.Code);
        const QPainterPath& path = GlyphPathOf(drawing, drawing.GlyphIndex(cell.Code));
        if (path.isEmpty())
            continue;
        p.fillPath(path.translated(double(x + cell.At), baseline), color);
    }
}

namespace {

QPainter::CompositionMode ModeOf(TRop rop) {
    switch (rop) {
    case TRop::SrcInvert:
    case TRop::PatInvert: return QPainter::RasterOp_SourceXorDestination;
    case TRop::SrcAnd: return QPainter::RasterOp_SourceAndDestination;
    case TRop::SrcPaint: return QPainter::RasterOp_SourceOrDestination;
    case TRop::DstInvert: return QPainter::RasterOp_NotDestination;
    default: return QPainter::CompositionMode_Source;
    }
}

class TImageDC final : public TPainterDevice<TMemoryDC> {
public:
    explicit TImageDC(TImage* image) { SelectImage(image); }

    int32_t Width() const override { return m_image != nullptr ? m_image->Width() : 0; }
    int32_t Height() const override { return m_image != nullptr ? m_image->Height() : 0; }
    const TImage* SurfaceImage() const override { return m_image; }

    TImage* SelectImage(TImage* image) override {
        if (image != nullptr && image->Format() != TImageFormat::Argb32)
            return nullptr;
        TImage* previous = m_image;
        m_image = image;
        return previous;
    }
    void SetBaseClip(const TRegion* region) override {
        if (region)
            m_baseClip = region->Impl().Region;
        else
            m_baseClip.reset();
        ClipChanged();
    }

    void Polyline(std::span<const TPoint> points) override;
    void Rectangle(const TRect& rect) override;
    void Ellipse(const TRect& rect) override;
    void InvertRegion(const TRegion& region) override {
        Paint([&](QPainter& p) {
            p.setCompositionMode(QPainter::RasterOp_NotDestination);
            for (const QRect& r : region.Impl().Region)
                p.fillRect(r, Qt::black);
        });
    }
    void DrawFocusRect(const TRect& rect) override;
    TColorRef GetPixel(int32_t x, int32_t y) const override {
        if (!Visible(x, y))
            return kInvalidColor;
        return FromArgb(m_image->Pixel(x, y));
    }
    void SetPixel(int32_t x, int32_t y, TColorRef color) override {
        if (Visible(x, y))
            m_image->SetPixel(x, y, 0xFF000000 | qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
    }

protected:
    void PaintWith(const TDrawRef& draw) override {
        if (m_image == nullptr || m_image->IsNull())
            return;
        QImage surface = Surface();
        QPainter painter(&surface);
        draw(painter);
    }
    void FillByRop(const TRect& rect, TColorRef color, TRop rop) override {
        Paint([&](QPainter& p) {
            p.setCompositionMode(ModeOf(rop));
            p.fillRect(ToQRect(rect), ToQColor(color));
        });
    }
    void BlitImage(int32_t x, int32_t y, const TImage& image, const QRect& inside, TRop rop) override;
    void DrawTextCells(QPainter& p, int32_t x, int32_t y, const std::vector<TTextCell>& cells) override;
    void KeepCellsThatMayShow(int32_t y, std::vector<TTextCell>& cells) const override;

private:
    void ThinSegment(TPoint from, TPoint to);

    bool Visible(int32_t x, int32_t y) const {
        return m_image != nullptr && Bounds().contains(x, y) && (!m_drawClip || m_drawClip->contains(QPoint(x, y)));
    }

    // The surface as a QImage over the image's own pixels: nothing is copied.
    QImage Surface() const {
        return QImage(m_image->Bits(), m_image->Width(), m_image->Height(), m_image->BytesPerLine(),
                      QImage::Format_ARGB32_Premultiplied);
    }

    // Lines on pixels join round.
    QPen RoundPen() const {
        QPen pen = QtPen();
        pen.setJoinStyle(Qt::RoundJoin);
        return pen;
    }

    void BlitFrom(int32_t x, int32_t y, const QImage& source, const QRect& sourceRect, TRop rop) {
        Paint([&](QPainter& p) {
            p.setCompositionMode(ModeOf(rop));
            p.drawImage(QPoint(x, y), source, sourceRect);
        });
    }

    TImage* m_image = nullptr;
};

// A thin solid segment pixel by pixel, from its first point up to but not
// including its last, whichever way it runs (Qt leaves out the lower end).
void TImageDC::ThinSegment(TPoint from, TPoint to) {
    const uint32_t argb = 0xFF000000 | qRgb(m_pen.Color & 0xFF, (m_pen.Color >> 8) & 0xFF, (m_pen.Color >> 16) & 0xFF);
    const int64_t dx = std::abs(int64_t(to.X) - from.X), dy = -std::abs(int64_t(to.Y) - from.Y);
    const int32_t sx = from.X < to.X ? 1 : -1, sy = from.Y < to.Y ? 1 : -1;
    int64_t error = dx + dy;
    int32_t x = from.X, y = from.Y;
    while (x != to.X || y != to.Y) {
        if (Visible(x, y))
            m_image->SetPixel(x, y, argb);
        const int64_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

void TImageDC::Polyline(std::span<const TPoint> points) {
    if (points.size() < 2 || m_pen.Style == TPenStyle::Null || m_image == nullptr)
        return;
    // Pixel by pixel only while the walk stays short: a far-flung point is
    // left to the painter, which clips before it walks.
    const int64_t limit = 4 * (int64_t(Width()) + Height()) + 4096;
    auto shortWalk = [&](const TPoint& a, const TPoint& b) {
        return std::abs(int64_t(a.X) - b.X) + std::abs(int64_t(a.Y) - b.Y) <= limit;
    };
    if (m_pen.Style == TPenStyle::Solid && m_pen.Width <= 1) {
        bool allShort = true;
        for (size_t i = 1; i < points.size() && allShort; ++i)
            allShort = shortWalk(points[i - 1], points[i]);
        if (allShort) {
            for (size_t i = 1; i < points.size(); ++i)
                ThinSegment(points[i - 1], points[i]);
            return;
        }
    }
    Paint([&](QPainter& p) {
        p.setPen(RoundPen());
        QList<QPoint> qpoints;
        qpoints.reserve(static_cast<qsizetype>(points.size()));
        for (const TPoint& point : points)
            qpoints.push_back(QPoint(point.X, point.Y));
        p.drawPolyline(qpoints.data(), static_cast<int>(qpoints.size()));
    });
}

void TImageDC::Rectangle(const TRect& drawn) {
    const TRect rect = DrawnRect(drawn);
    if (rect.IsEmpty())
        return;
    Paint([&](QPainter& p) {
        if (m_brush.Style == TBrushStyle::Solid)
            p.fillRect(ToQRect(rect), ToQColor(m_brush.Color));
        if (m_pen.Style == TPenStyle::Null)
            return;
        QPen pen = QtPen();
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The outline lies inside the rectangle: a 1-pixel pen covers Left..Right-1.
        const int inset = DrawnCoordinate(std::max(1, m_pen.Width)) / 2;
        p.drawRect(QRect(rect.Left + inset, rect.Top + inset, rect.Width() - 1 - 2 * inset,
                         rect.Height() - 1 - 2 * inset));
    });
}

void TImageDC::Ellipse(const TRect& drawn) {
    const TRect rect = DrawnRect(drawn);
    if (rect.IsEmpty())
        return;
    // The rasteriser walks the whole outline, however little of it is
    // visible: one that misses the clip box is not drawn at all, so that a
    // metafile's ellipses of millions of pixels off the picture cost nothing.
    const int32_t pen = m_pen.Style == TPenStyle::Null ? 0 : DrawnCoordinate(std::max(1, m_pen.Width));
    const TRect clip = ClipBox();
    if (int64_t(rect.Right) + pen <= clip.Left || int64_t(rect.Left) - pen >= clip.Right ||
        int64_t(rect.Bottom) + pen <= clip.Top || int64_t(rect.Top) - pen >= clip.Bottom)
        return;
    // Nor does it skip what lies outside the clip: an ellipse far larger
    // than the clip box goes as its four curves, which the rasteriser
    // clips, so that a metafile's huge ellipse over a small picture costs
    // no more than a small one.
    const bool huge = int64_t(rect.Width()) + rect.Height() > 4 * (int64_t(clip.Width()) + clip.Height()) + 4096;
    Paint([&](QPainter& p) {
        p.setPen(RoundPen());
        p.setBrush(m_brush.Style == TBrushStyle::Solid ? QBrush(ToQColor(m_brush.Color)) : QBrush(Qt::NoBrush));
        const QRect bounds(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1);
        if (!huge) {
            p.drawEllipse(bounds);
            return;
        }
        QPainterPath outline;
        outline.addEllipse(QRectF(bounds));
        p.drawPath(outline);
    });
}

void TImageDC::DrawFocusRect(const TRect& rect) {
    if (m_image == nullptr || rect.IsEmpty())
        return;
    auto invert = [&](int32_t x, int32_t y) {
        if (((x + y) & 1) == 0 && Visible(x, y))
            m_image->SetPixel(x, y, m_image->Pixel(x, y) ^ 0x00FFFFFF);
    };
    // Each outline pixel is visited once, so a second call undoes the first.
    for (int32_t x = rect.Left; x < rect.Right; ++x) {
        invert(x, rect.Top);
        if (rect.Bottom - 1 > rect.Top)
            invert(x, rect.Bottom - 1);
    }
    for (int32_t y = rect.Top + 1; y < rect.Bottom - 1; ++y) {
        invert(rect.Left, y);
        if (rect.Right - 1 > rect.Left)
            invert(rect.Right - 1, y);
    }
}

void TImageDC::BlitImage(int32_t x, int32_t y, const TImage& image, const QRect& inside, TRop rop) {
    if (&image == m_image || image.Format() != TImageFormat::Argb32) {
        // A blit within one image reads a copy, so overlapping areas come out whole.
        const TImage argb = image.Format() == TImageFormat::Argb32 ? image : image.ToArgb32();
        const QImage view(argb.Bits(), argb.Width(), argb.Height(), argb.BytesPerLine(),
                          QImage::Format_ARGB32_Premultiplied);
        BlitFrom(x, y, view.copy(inside), QRect(0, 0, inside.width(), inside.height()), rop);
        return;
    }
    const QImage view(image.Bits(), image.Width(), image.Height(), image.BytesPerLine(),
                      QImage::Format_ARGB32_Premultiplied);
    BlitFrom(x, y, view, inside, rop);
}

void TImageDC::KeepCellsThatMayShow(int32_t y, std::vector<TTextCell>& cells) const {
    if (m_image == nullptr || m_image->IsNull()) {
        cells.clear();
        return;
    }
    QRect visible = Bounds();
    if (m_drawClip)
        visible = visible.intersected(m_drawClip->boundingRect());
    if (visible.isEmpty()) {
        cells.clear();
        return;
    }
    const TTextMetrics& metrics = m_font->Metrics();
    // Outlines drawn by our own filling are emboldened and slanted: not
    // judged. Nor is text whose cells lie within the visible rows.
    if (HasSyntheticStyle(*m_font) || (y >= visible.top() && y + metrics.Height <= visible.bottom() + 1))
        return;
    // Antialiasing and the glyph images' own rounding reach a pixel beyond
    // the outline's box; two keep clear of that.
    constexpr float kMargin = 2;
    const float baseline = float(y) + float(metrics.Ascent);
    TGlyphInk own(*m_font);
    std::optional<TGlyphInk> other;
    const TFont* otherFont = nullptr;
    std::erase_if(cells, [&](const TTextCell& cell) {
        const uint32_t glyph = m_font->GlyphIndex(cell.Code);
        std::pair<float, float> rows;
        if (glyph != 0) {
            rows = own.Rows(glyph);
        } else {
            // A stand-in face draws the character, on the same baseline.
            const TFont& font = m_font->FontFor(cell.Code);
            if (&font == m_font.get()) {
                rows = own.Rows(0);
            } else {
                if (otherFont != &font) {
                    other.emplace(font);
                    otherFont = &font;
                }
                rows = other->Rows(font.GlyphIndex(cell.Code));
            }
        }
        return baseline + rows.second + kMargin <= float(visible.top()) ||
               baseline + rows.first - kMargin >= float(visible.bottom() + 1);
    });
}

void TImageDC::DrawTextCells(QPainter& p, int32_t x, int32_t y, const std::vector<TTextCell>& cells) {
    if (HasSyntheticStyle(*m_font)) {
        FillGlyphOutlines(p, x, y, *m_font, cells, ToQColor(m_textColor));
        return;
    }
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setPen(ToQColor(m_textColor));
    p.translate(x, double(y) + m_font->Metrics().Ascent);
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(static_cast<qsizetype>(cells.size()));
    positions.reserve(static_cast<qsizetype>(cells.size()));
    auto draw = [&](const TFont& font, double stretch) {
        QGlyphRun run;
        run.setRawFont(RawFontOf(font));
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        p.scale(stretch, 1.0);
        p.drawGlyphRun(QPointF(0, 0), run);
    };
    const double stretch = GlyphStretch(*m_font);
    bool lacking = false;
    for (const TTextCell& cell : cells) {
        const uint32_t glyph = m_font->GlyphIndex(cell.Code);
        lacking |= glyph == 0;
        glyphs.push_back(glyph);
        positions.push_back(QPointF(double(cell.At) / stretch, 0));
    }
    if (!lacking) {
        draw(*m_font, stretch);
        return;
    }
    // One glyph run per stretch of characters that one face draws; the faces
    // standing in for missing characters share the selected font's baseline.
    const QTransform base = p.transform();
    for (size_t start = 0; start < cells.size();) {
        const TFont& font = m_font->FontFor(cells[start].Code);
        const double own = GlyphStretch(font);
        glyphs.clear();
        positions.clear();
        size_t end = start;
        for (; end < cells.size() && &m_font->FontFor(cells[end].Code) == &font; ++end) {
            glyphs.push_back(font.GlyphIndex(cells[end].Code));
            positions.push_back(QPointF(double(cells[end].At) / own, 0));
        }
        p.setTransform(base);
        draw(font, own);
        start = end;
    }
}

} // namespace

std::unique_ptr<TMemoryDC> CreateMemoryDC(TImage* image) { return std::make_unique<TImageDC>(image); }

void FreeRawFontCache() {
    delete RawFontCache();
    RawFontCache() = nullptr;
}

} // namespace platform
