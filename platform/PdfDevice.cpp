#include "platform/PdfDevice.h"
#include "platform/PainterDevice_p.h"

#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QRegion>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

namespace platform {

namespace {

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

// The copy of a symbol face that maps its glyphs to Unicode, registered with
// Qt once per face, and for each glyph the character that asks for it.
struct TUnicodeFace {
    QString Family; // empty when the copy could not be made
    std::map<uint32_t, char16_t> CharOfGlyph;
};

// Reads back the one format 4 subtable of the copy: one segment per
// character, each glyph by its delta.
std::map<uint32_t, char16_t> CharsOfGlyphs(const std::vector<uint8_t>& file) {
    std::map<uint32_t, char16_t> chars;
    auto u16 = [&](size_t at) { return at + 2 <= file.size() ? uint32_t(file[at] << 8 | file[at + 1]) : 0u; };
    auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    const uint32_t tables = u16(4);
    for (uint32_t i = 0; i < tables; ++i) {
        if (u32(12 + 16 * i) != 0x636D6170) // 'cmap'
            continue;
        const size_t sub = u32(12 + 16 * i + 8) + u32(u32(12 + 16 * i + 8) + 8);
        const uint32_t segments = u16(sub + 6) / 2;
        const size_t ends = sub + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments;
        for (uint32_t k = 0; k < segments; ++k) {
            const uint32_t c = u16(starts + 2 * k);
            if (c == 0xFFFF || c != u16(ends + 2 * k))
                continue;
            chars.emplace((c + u16(deltas + 2 * k)) & 0xFFFF, static_cast<char16_t>(c));
        }
    }
    return chars;
}

const TUnicodeFace& UnicodeFaceOf(const TFont& font) {
    static std::map<std::pair<std::string, int32_t>, TUnicodeFace> faces;
    const TFaceInfo& face = font.Face();
    auto [found, made] = faces.try_emplace({face.FilePath, face.FaceIndex});
    if (!made)
        return found->second;
    const std::vector<uint8_t> file = font.SymbolFaceAsUnicodeFile();
    const int id = QFontDatabase::addApplicationFontFromData(
        QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size())));
    if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty()) {
        found->second.Family = QFontDatabase::applicationFontFamilies(id).first();
        found->second.CharOfGlyph = CharsOfGlyphs(file);
    }
    return found->second;
}

QFont QtFontOf(const TFont& font) {
    const TFaceInfo& face = font.Face();
    QFont q(FamilyOfFile(face));
    if (!face.StyleName.empty())
        q.setStyleName(QString::fromStdString(face.StyleName));
    q.setWeight(static_cast<QFont::Weight>(std::clamp(face.Weight, 1, 1000)));
    q.setItalic(face.Italic);
    q.setPixelSize(std::max(1, font.EmHeight()));
    const int stretch = std::max(1, static_cast<int>(std::lround(100 * GlyphStretch(font))));
    if (stretch != 100)
        q.setStretch(stretch);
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

// Draws on a paged device (a PDF writer, a printer) that its owner has set
// up and keeps until this ends; `resize` gives the device the paper of a
// page of a new size.
class TPagedDC : public TPainterDevice<TPdfDevice> {
public:
    TPagedDC(QPagedPaintDevice& device, int32_t width, int32_t height, std::function<void(int32_t, int32_t)> resize)
        : m_device(device), m_resize(std::move(resize)), m_width(width), m_height(height) {}
    ~TPagedDC() override { Finish(); }

    bool Begin() {
        m_ok = m_painter.begin(&m_device);
        return m_ok;
    }

    void NewPage() override {
        if (m_painter.isActive())
            m_device.newPage();
    }
    void NewPage(int32_t width, int32_t height) override {
        if (!m_painter.isActive() || width <= 0 || height <= 0)
            return;
        if (m_resize)
            m_resize(width, height);
        m_width = width;
        m_height = height;
        m_device.newPage();
    }
    bool Finish() override {
        if (m_painter.isActive())
            m_ok = m_painter.end() && m_ok;
        return m_ok;
    }

    int32_t Width() const override { return m_width; }
    int32_t Height() const override { return m_height; }
    const TImage* SurfaceImage() const override { return nullptr; }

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
    void Rectangle(const TRect& drawn) override {
        const TRect rect = DrawnRect(drawn);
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
    void Ellipse(const TRect& drawn) override {
        const TRect rect = DrawnRect(drawn);
        if (rect.IsEmpty())
            return;
        Paint([&](QPainter& p) {
            p.setPen(QtPen());
            p.setBrush(m_brush.Style == TBrushStyle::Solid ? QBrush(ToQColor(m_brush.Color)) : QBrush(Qt::NoBrush));
            p.drawEllipse(QRectF(rect.Left, rect.Top, rect.Width(), rect.Height()));
        });
    }
    // Inverting the white paper gives black.
    void InvertRegion(const TRegion& region) override { FillRegion(region, 0); }
    // A focus rectangle is a screen cue; paper shows none.
    void DrawFocusRect(const TRect&) override {}
    TColorRef GetPixel(int32_t, int32_t) const override { return kInvalidColor; }
    void SetPixel(int32_t x, int32_t y, TColorRef color) override { FillRect({x, y, x + 1, y + 1}, color); }

protected:
    void PaintWith(const TDrawRef& draw) override {
        if (!m_painter.isActive())
            return;
        m_painter.save();
        draw(m_painter);
        m_painter.restore();
    }
    // Paper has no raster operations: inverting the white page gives black,
    // the others paint their colour.
    void FillByRop(const TRect& rect, TColorRef color, TRop rop) override {
        FillRect(rect, rop == TRop::DstInvert ? Rgb(0, 0, 0) : color);
    }
    void BlitImage(int32_t x, int32_t y, const TImage& image, const QRect& inside, TRop rop) override {
        const TImage argb = image.Format() == TImageFormat::Argb32 ? image : image.ToArgb32();
        // Drawn opaque: the device-context pictures keep no meaningful alpha.
        const QImage view = QImage(argb.Bits(), argb.Width(), argb.Height(), argb.BytesPerLine(),
                                   QImage::Format_RGB32)
                                .copy(inside);
        Paint([&](QPainter& p) {
            p.setCompositionMode(BlendOf(rop));
            p.drawImage(QPoint(x, y), view);
        });
    }
    // Each character is written at its own place with drawText, so the file
    // holds the characters themselves and the places our advances give,
    // not those of another shaping.
    void DrawTextCells(QPainter& p, int32_t x, int32_t y, const std::vector<TTextCell>& cells) override {
        if (m_font->Face().Symbol) {
            DrawSymbolCells(p, x, y, cells);
            return;
        }
        if (HasSyntheticStyle(*m_font)) {
            // The ink is the outlines the screen shows; the characters are
            // written over them unseen, so that the text can still be found.
            FillGlyphOutlines(p, x, y, *m_font, cells, ToQColor(m_textColor));
            DrawCharacters(p, x, y, cells, Qt::transparent);
            return;
        }
        DrawCharacters(p, x, y, cells, ToQColor(m_textColor));
    }

private:
    void DrawCharacters(QPainter& p, int32_t x, int32_t y, const std::vector<TTextCell>& cells, QColor color) {
        const int32_t ascent = m_font->Metrics().Ascent;
        const TFont* current = m_font.get();
        p.setFont(QtFontOf(*current));
        p.setPen(color);
        for (const TTextCell& cell : cells) {
            // A character the face lacks is written in the face that stands in for it.
            if (const TFont& font = m_font->FontFor(cell.Code); &font != current) {
                current = &font;
                p.setFont(QtFontOf(font));
            }
            const QString c(reinterpret_cast<const QChar*>(cell.Units.data()), static_cast<qsizetype>(cell.Units.size()));
            p.drawText(QPointF(double(x + cell.At), double(y + ascent)), c);
        }
    }

    // A symbol face's text is written in the copy of the face whose
    // character map gives its glyphs as the Unicode characters they stand
    // for: the glyphs the screen draws, and text that reads back as "•"
    // where the screen shows one. Asked by its own characters (U+F000 +
    // byte), the face has neither glyphs nor text to give a PDF.
    void DrawSymbolCells(QPainter& p, int32_t x, int32_t y, const std::vector<TTextCell>& cells) {
        const TUnicodeFace& unicode = UnicodeFaceOf(*m_font);
        if (unicode.Family.isEmpty()) {
            DrawCharacters(p, x, y, cells, ToQColor(m_textColor));
            return;
        }
        QFont q(unicode.Family);
        q.setPixelSize(std::max(1, m_font->EmHeight()));
        const int stretch = std::max(1, static_cast<int>(std::lround(100 * GlyphStretch(*m_font))));
        if (stretch != 100)
            q.setStretch(stretch);
        q.setKerning(false);
        q.setHintingPreference(QFont::PreferNoHinting);
        q.setStyleStrategy(QFont::NoFontMerging);
        p.setFont(q);
        // Emboldened or slanted, the outlines are the ink and the text is written unseen over them.
        const bool synthetic = HasSyntheticStyle(*m_font);
        if (synthetic)
            FillGlyphOutlines(p, x, y, *m_font, cells, ToQColor(m_textColor));
        p.setPen(synthetic ? QColor(Qt::transparent) : ToQColor(m_textColor));
        const double baseline = double(y) + m_font->Metrics().Ascent;
        for (const TTextCell& cell : cells) {
            const auto found = unicode.CharOfGlyph.find(m_font->GlyphIndex(cell.Code));
            if (found == unicode.CharOfGlyph.end())
                continue;
            p.drawText(QPointF(double(x + cell.At), baseline), QString(QChar(found->second)));
        }
    }

    QPagedPaintDevice& m_device;
    std::function<void(int32_t, int32_t)> m_resize;
    QPainter m_painter;
    int32_t m_width = 0;
    int32_t m_height = 0;

protected:
    bool m_ok = false;
};

// The paper in points, so that `width` pixels span it at `ppi`.
QPageSize PaperOfPixels(int32_t width, int32_t height, int32_t ppi) {
    const QSizeF points(double(width) * 72.0 / ppi, double(height) * 72.0 / ppi);
    return QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch);
}

// The writer is a base made before the drawing device and freed after it.
struct TPdfWriterHolder {
    explicit TPdfWriterHolder(const std::string& fileName) : Writer(QString::fromStdString(fileName)) {}
    QPdfWriter Writer;
};

class TPdfDC final : private TPdfWriterHolder, public TPagedDC {
public:
    TPdfDC(const std::string& fileName, int32_t width, int32_t height, int32_t ppi)
        : TPdfWriterHolder(fileName), TPagedDC(Writer, width, height, [this, ppi](int32_t w, int32_t h) {
              Writer.setPageSize(PaperOfPixels(w, h, ppi));
          }) {
        Writer.setResolution(ppi);
        Writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        Writer.setPageSize(PaperOfPixels(width, height, ppi));
        Writer.setCreator(QStringLiteral("Quillane"));
        Begin();
    }
    ~TPdfDC() override { Finish(); }
    bool Started() const { return m_ok; }
};

} // namespace

std::unique_ptr<TPdfDevice> CreatePagedDevice(QPagedPaintDevice& device, int32_t width, int32_t height,
                                              std::function<void(int32_t, int32_t)> resize) {
    if (width <= 0 || height <= 0)
        return nullptr;
    auto dc = std::make_unique<TPagedDC>(device, width, height, std::move(resize));
    if (!dc->Begin())
        return nullptr;
    return dc;
}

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
