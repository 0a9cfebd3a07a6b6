#include "platform/PdfDevice.h"

#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegion>

#include <algorithm>
#include <map>
#include <optional>

namespace platform {

namespace {

QColor ToQColor(TColorRef color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

QRect ToQRect(const TRect& r) { return r.IsEmpty() ? QRect() : QRect(r.Left, r.Top, r.Width(), r.Height()); }

TRect FromQRect(const QRect& r) {
    if (r.isEmpty())
        return {};
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The family name under which Qt knows a font file, registered once. The
// PDF writer embeds the face it draws with, so text is drawn in exactly the
// file the text library measured.
QString FamilyOfFile(const TFaceInfo& face) {
    static std::map<std::string, QString> families;
    if (auto found = families.find(face.FilePath); found != families.end())
        return found->second;
    QString family = QString::fromStdString(face.FamilyName);
    const int id = QFontDatabase::addApplicationFont(QString::fromStdString(face.FilePath));
    if (id >= 0) {
        const QStringList names = QFontDatabase::applicationFontFamilies(id);
        if (!names.isEmpty())
            family = names.first();
    }
    families.emplace(face.FilePath, family);
    return family;
}

QFont QtFontOf(const TFont& font) {
    const TFaceInfo& face = font.Face();
    QFont q(FamilyOfFile(face));
    if (!face.StyleName.empty())
        q.setStyleName(QString::fromStdString(face.StyleName));
    q.setWeight(static_cast<QFont::Weight>(std::clamp(face.Weight, 1, 1000)));
    q.setItalic(face.Italic);
    q.setPixelSize(std::max(1, font.EmHeight()));
    const int stretch = font.EmHeight() > 0 ? font.EmWidth() * 100 / font.EmHeight() : 100;
    if (stretch != 100)
        q.setStretch(std::clamp(stretch, 1, 4000));
    q.setKerning(false);
    q.setHintingPreference(QFont::PreferNoHinting);
    q.setStyleStrategy(QFont::NoFontMerging);
    return q;
}

// Raster operations a PDF can express: copying, and the blend modes that
// come closest to AND, OR and XOR on a light page.
QPainter::CompositionMode BlendOf(TRop rop) {
    switch (rop) {
    case TRop::SrcAnd: return QPainter::CompositionMode_Multiply;
    case TRop::SrcPaint: return QPainter::CompositionMode_Screen;
    case TRop::SrcInvert: return QPainter::CompositionMode_Difference;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

class TPdfDC final : public TPdfDevice {
public:
    TPdfDC(const std::string& fileName, int32_t width, int32_t height, int32_t ppi)
        : m_writer(QString::fromStdString(fileName)), m_width(width), m_height(height) {
        m_writer.setResolution(ppi);
        m_writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // The paper in points, so that `width` pixels span it at `ppi`.
        const QSizeF points(double(width) * 72.0 / ppi, double(height) * 72.0 / ppi);
        m_writer.setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
        m_writer.setCreator(QStringLiteral("Quillane"));
        m_ok = m_painter.begin(&m_writer);
    }
    ~TPdfDC() override { Finish(); }

    bool Started() const { return m_ok; }

    void NewPage() override {
        if (m_painter.isActive())
            m_writer.newPage();
    }
    bool Finish() override {
        if (m_painter.isActive())
            m_ok = m_painter.end() && m_ok;
        return m_ok;
    }

    int32_t Width() const override { return m_width; }
    int32_t Height() const override { return m_height; }
    const TImage* SurfaceImage() const override { return nullptr; }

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

    void SetClipRegion(const TRegion& region) override { m_clip = QRegion(ToRegion(region)); }
    void RemoveClipRegion() override { m_clip.reset(); }
    bool GetClipRegion(TRegion& region) const override {
        if (!m_clip)
            return false;
        TRegion made;
        for (const QRect& r : *m_clip)
            made = made.United(TRegion(FromQRect(r)));
        region = made;
        return true;
    }
    void IntersectClipRect(const TRect& rect) override {
        m_clip = (m_clip ? *m_clip : QRegion(Bounds())).intersected(ToQRect(rect));
    }
    void ExcludeClipRect(const TRect& rect) override {
        m_clip = (m_clip ? *m_clip : QRegion(Bounds())).subtracted(ToQRect(rect));
    }
    TRect ClipBox() const override {
        return FromQRect(m_clip ? m_clip->boundingRect().intersected(Bounds()) : Bounds());
    }

    void MoveTo(int32_t x, int32_t y) override { m_position = {x, y}; }
    void LineTo(int32_t x, int32_t y) override {
        const TPoint points[2] = {m_position, {x, y}};
        Polyline(points);
        m_position = {x, y};
    }
    void Polyline(std::span<const TPoint> points) override {
        if (points.size() < 2 || m_pen.Style == TPenStyle::Null)
            return;
        Paint([&](QPainter& p) {
            p.setPen(QtPen());
            QList<QPointF> q;
            // Pixel centres, as a raster device lights them.
            for (const TPoint& point : points)
                q.push_back(QPointF(point.X + 0.5, point.Y + 0.5));
            p.drawPolyline(q.data(), static_cast<int>(q.size()));
        });
    }
    void Rectangle(const TRect& rect) override {
        if (rect.IsEmpty())
            return;
        Paint([&](QPainter& p) {
            if (m_brush.Style == TBrushStyle::Solid)
                p.fillRect(ToQRect(rect), ToQColor(m_brush.Color));
            if (m_pen.Style == TPenStyle::Null)
                return;
            p.setPen(QtPen());
            p.setBrush(Qt::NoBrush);
            const double inset = std::max(1, m_pen.Width) / 2.0;
            p.drawRect(QRectF(rect.Left + inset, rect.Top + inset, rect.Width() - 2 * inset,
                              rect.Height() - 2 * inset));
        });
    }
    void Ellipse(const TRect& rect) override {
        if (rect.IsEmpty())
            return;
        Paint([&](QPainter& p) {
            p.setPen(QtPen());
            p.setBrush(m_brush.Style == TBrushStyle::Solid ? QBrush(ToQColor(m_brush.Color)) : QBrush(Qt::NoBrush));
            p.drawEllipse(QRectF(rect.Left, rect.Top, rect.Width(), rect.Height()));
        });
    }
    void FillRect(const TRect& rect, TColorRef color) override {
        if (!rect.IsEmpty())
            Paint([&](QPainter& p) { p.fillRect(ToQRect(rect), ToQColor(color)); });
    }
    void FillRegion(const TRegion& region, TColorRef color) override {
        Paint([&](QPainter& p) {
            for (const TRect& r : region.Rects())
                p.fillRect(ToQRect(r), ToQColor(color));
        });
    }
    // Inverting the white paper gives black.
    void InvertRect(const TRect& rect) override { FillRect(rect, 0); }
    void InvertRegion(const TRegion& region) override { FillRegion(region, 0); }
    // A focus rectangle is a screen cue; paper shows none.
    void DrawFocusRect(const TRect&) override {}
    void PatBlt(const TRect& rect, TRop rop) override {
        switch (rop) {
        case TRop::Blackness:
        case TRop::DstInvert: FillRect(rect, 0); break;
        case TRop::Whiteness: FillRect(rect, Rgb(255, 255, 255)); break;
        case TRop::PatCopy:
        case TRop::PatInvert:
            if (m_brush.Style == TBrushStyle::Solid)
                FillRect(rect, m_brush.Color);
            break;
        default: break;
        }
    }
    void BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, const TDeviceContext& source, int32_t sx,
                int32_t sy, TRop rop) override {
        if (const TImage* image = source.SurfaceImage(); image && width > 0 && height > 0)
            DrawImage(x, y, *image, {sx, sy, sx + width, sy + height}, rop);
    }
    void DrawImage(int32_t x, int32_t y, const TImage& image, const TRect& sourceRect, TRop rop) override {
        if (image.IsNull() || sourceRect.IsEmpty())
            return;
        if (rop == TRop::DstInvert || rop == TRop::PatCopy || rop == TRop::PatInvert || rop == TRop::Blackness ||
            rop == TRop::Whiteness) {
            PatBlt({x, y, x + sourceRect.Width(), y + sourceRect.Height()}, rop);
            return;
        }
        const QRect wanted = ToQRect(sourceRect);
        const QRect inside = wanted.intersected(QRect(0, 0, image.Width(), image.Height()));
        if (inside.isEmpty())
            return;
        const TImage argb = image.Format() == TImageFormat::Argb32 ? image : image.ToArgb32();
        // Drawn opaque: the device-context pictures keep no meaningful alpha.
        const QImage view = QImage(argb.Bits(), argb.Width(), argb.Height(), argb.BytesPerLine(),
                                   QImage::Format_RGB32)
                                .copy(inside);
        Paint([&](QPainter& p) {
            p.setCompositionMode(BlendOf(rop));
            p.drawImage(QPoint(x + inside.left() - wanted.left(), y + inside.top() - wanted.top()), view);
        });
    }
    TColorRef GetPixel(int32_t, int32_t) const override { return kInvalidColor; }
    void SetPixel(int32_t x, int32_t y, TColorRef color) override { FillRect({x, y, x + 1, y + 1}, color); }

    // Each character is written at its own place with drawText, so the file
    // holds the characters themselves and the places our advances give,
    // not those of another shaping.
    void ExtTextOut(int32_t x, int32_t y, std::u16string_view text, std::span<const int32_t> advances) override {
        if (m_font == nullptr || text.empty())
            return;
        std::vector<int32_t> own;
        if (advances.size() < text.size()) {
            m_font->Advances(text, own);
            std::copy(advances.begin(), advances.end(), own.begin());
            advances = own;
        }
        const TTextMetrics& metrics = m_font->Metrics();
        Paint([&](QPainter& p) {
            int64_t pen = 0;
            std::vector<std::pair<int64_t, QString>> cells;
            for (size_t i = 0; i < text.size(); ++i) {
                QString c{QChar(text[i])};
                const int64_t at = pen;
                pen += advances[i];
                if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                    text[i + 1] < 0xE000) {
                    c += QChar(text[++i]);
                    pen += advances[i];
                }
                cells.emplace_back(at, c);
            }
            if (m_bkMode == TBkMode::Opaque) {
                const int64_t left = std::min<int64_t>(0, pen), right = std::max<int64_t>(0, pen);
                p.fillRect(QRect(int(x + left), y, int(right - left), metrics.Height), ToQColor(m_bkColor));
            }
            p.setFont(QtFontOf(*m_font));
            p.setPen(ToQColor(m_textColor));
            for (const auto& [at, c] : cells)
                p.drawText(QPointF(double(x + at), double(y + metrics.Ascent)), c);
        });
    }
    void ExtTextOutBytes(int32_t x, int32_t y, std::string_view bytes, uint32_t codePage,
                         std::span<const int32_t> advances) override {
        if (m_font != nullptr)
            ExtTextOut(x, y, m_font->CharsOfBytes(bytes, codePage), advances);
    }

private:
    QRect Bounds() const { return QRect(0, 0, m_width, m_height); }

    static QRegion ToRegion(const TRegion& region) {
        QRegion q;
        for (const TRect& r : region.Rects())
            q += ToQRect(r);
        return q;
    }

    QPen QtPen() const {
        if (m_pen.Style == TPenStyle::Null)
            return Qt::NoPen;
        QPen pen(ToQColor(m_pen.Color));
        pen.setWidth(std::max(1, m_pen.Width));
        pen.setCapStyle(m_pen.Width <= 1 ? Qt::FlatCap : Qt::RoundCap);
        switch (m_pen.Style) {
        case TPenStyle::Dash: pen.setStyle(Qt::DashLine); break;
        case TPenStyle::Dot: pen.setStyle(Qt::DotLine); break;
        case TPenStyle::DashDot: pen.setStyle(Qt::DashDotLine); break;
        default: break;
        }
        return pen;
    }

    template <typename TDraw>
    void Paint(TDraw draw) {
        if (!m_painter.isActive())
            return;
        m_painter.save();
        if (m_clip)
            m_painter.setClipRegion(*m_clip);
        draw(m_painter);
        m_painter.restore();
    }

    QPdfWriter m_writer;
    QPainter m_painter;
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_ok = false;
    TFontRef m_font;
    TColorRef m_textColor = 0;
    TColorRef m_bkColor = Rgb(255, 255, 255);
    TBkMode m_bkMode = TBkMode::Opaque;
    TPen m_pen;
    TBrush m_brush;
    std::optional<QRegion> m_clip;
    TPoint m_position;
};

} // namespace

std::unique_ptr<TPdfDevice> CreatePdfDevice(const std::string& fileName, int32_t width, int32_t height,
                                            int32_t pixelsPerInch) {
    if (width <= 0 || height <= 0 || pixelsPerInch <= 0)
        return nullptr;
    auto device = std::make_unique<TPdfDC>(fileName, width, height, pixelsPerInch);
    if (!device->Started())
        return nullptr;
    return device;
}

} // namespace platform
