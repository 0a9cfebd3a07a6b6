#include "platform/PdfDevice.h"
#include "platform/PainterDevice_p.h"
#include "platform/PdfWriter_p.h"

#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPagedPaintDevice>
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
        found->second.CharOfGlyph = pdf::CharsOfGlyphs(file);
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

// Writes the page description itself: each run of text is one text object
// of glyph indexes at the layout's own places, in fonts embedded once for
// the whole file as subsets of the glyphs used; lines, fills, clipping and
// pictures are the PDF operators they stand for. Device pixels are the
// user space (y down), scaled to points by the page's matrix.
class TPdfDC final : public TPainterDevice<TPdfDevice> {
public:
    TPdfDC(int32_t width, int32_t height, int32_t ppi) : m_width(width), m_height(height), m_ppi(ppi) {}
    ~TPdfDC() override { Finish(); }

    bool Open(const std::string& fileName, const std::string& title) {
        if (!m_writer.Open(fileName, title))
            return false;
        m_open = true;
        BeginPage();
        return true;
    }

    void NewPage() override {
        if (!m_open)
            return;
        EndPage();
        BeginPage();
    }
    void NewPage(int32_t width, int32_t height) override {
        if (!m_open || width <= 0 || height <= 0)
            return;
        EndPage();
        m_width = width;
        m_height = height;
        BeginPage();
    }
    bool Finish() override {
        if (!m_open)
            return m_ok;
        EndPage();
        m_open = false;
        m_ok = m_writer.Finish();
        return m_ok;
    }

    int32_t Width() const override { return m_width; }
    int32_t Height() const override { return m_height; }
    const TImage* SurfaceImage() const override { return nullptr; }

    void Polyline(std::span<const TPoint> points) override {
        if (points.size() < 2 || m_pen.Style == TPenStyle::Null || !m_open)
            return;
        Prepare();
        SetStroke();
        std::string& out = m_writer.Content();
        // Pixel centres, as a raster device lights them.
        for (size_t i = 0; i < points.size(); ++i) {
            pdf::AppendNumber(out, DrawnCoordinate(points[i].X) + 0.5);
            out += ' ';
            pdf::AppendNumber(out, DrawnCoordinate(points[i].Y) + 0.5);
            out += i == 0 ? " m\n" : " l\n";
        }
        out += "S\n";
    }
    void Rectangle(const TRect& drawn) override {
        const TRect rect = DrawnRect(drawn);
        if (rect.IsEmpty() || !m_open)
            return;
        if (m_brush.Style == TBrushStyle::Solid)
            FillRect(rect, m_brush.Color);
        if (m_pen.Style == TPenStyle::Null)
            return;
        Prepare();
        SetStroke();
        const double inset = std::max(1, m_pen.Width) / 2.0;
        AppendRect(rect.Left + inset, rect.Top + inset, rect.Width() - 2 * inset, rect.Height() - 2 * inset);
        m_writer.Content() += "S\n";
    }
    void Ellipse(const TRect& drawn) override {
        const TRect rect = DrawnRect(drawn);
        if (rect.IsEmpty() || !m_open)
            return;
        const bool fill = m_brush.Style == TBrushStyle::Solid, stroke = m_pen.Style != TPenStyle::Null;
        if (!fill && !stroke)
            return;
        Prepare();
        if (fill)
            SetFill(m_brush.Color);
        if (stroke)
            SetStroke();
        // Four cubic arcs, the control points at the usual 0.5523 of the radius.
        const double rx = rect.Width() / 2.0, ry = rect.Height() / 2.0;
        const double cx = rect.Left + rx, cy = rect.Top + ry, k = 0.5522847498;
        std::string& out = m_writer.Content();
        auto point = [&](double px, double py) {
            pdf::AppendNumber(out, px, 2);
            out += ' ';
            pdf::AppendNumber(out, py, 2);
            out += ' ';
        };
        point(cx + rx, cy);
        out += "m\n";
        const double arcs[4][6] = {
            {cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry},
            {cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy},
            {cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry},
            {cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy},
        };
        for (const auto& arc : arcs) {
            point(arc[0], arc[1]);
            point(arc[2], arc[3]);
            point(arc[4], arc[5]);
            out += "c\n";
        }
        out += fill && stroke ? "b\n" : fill ? "f\n" : "s\n";
    }
    void FillRect(const TRect& drawn, TColorRef color) override {
        const TRect rect = DrawnRect(drawn);
        if (rect.IsEmpty() || !m_open)
            return;
        Prepare();
        SetFill(color);
        AppendRect(rect.Left, rect.Top, rect.Width(), rect.Height());
        m_writer.Content() += "f\n";
    }
    void FillRegion(const TRegion& region, TColorRef color) override {
        if (region.Impl().Region.isEmpty() || !m_open)
            return;
        Prepare();
        SetFill(color);
        for (const QRect& r : region.Impl().Region)
            AppendRect(r.left(), r.top(), r.width(), r.height());
        m_writer.Content() += "f\n";
    }
    // Inverting the white paper gives black.
    void InvertRegion(const TRegion& region) override { FillRegion(region, 0); }
    // A focus rectangle is a screen cue; paper shows none.
    void DrawFocusRect(const TRect&) override {}
    TColorRef GetPixel(int32_t, int32_t) const override { return kInvalidColor; }
    void SetPixel(int32_t x, int32_t y, TColorRef color) override { FillRect({x, y, x + 1, y + 1}, color); }

    void ExtTextOut(int32_t x, int32_t y, std::u16string_view text, std::span<const int32_t> advances) override {
        std::u16string drawn;
        if (!m_open || !TextCells(x, y, text, advances, drawn, m_cells, m_runPen))
            return;
        if (m_bkMode == TBkMode::Opaque) {
            const int64_t left = std::min<int64_t>(0, m_runPen), right = std::max<int64_t>(0, m_runPen);
            FillRect({DrawnCoordinate(x + left), y, DrawnCoordinate(x + right), y + m_font->Metrics().Height},
                     m_bkColor);
        }
        if (m_cells.empty())
            return;
        const bool synthetic = HasSyntheticStyle(*m_font);
        if (synthetic)
            FillOutlines(x, y);
        WriteGlyphs(x, y, synthetic);
    }

protected:
    // Everything this device draws is written as PDF operators: no painter is had.
    void PaintWith(const TDrawRef&) override {}
    void DrawTextCells(QPainter&, int32_t, int32_t, const std::vector<TTextCell>&) override {}

    // Paper has no raster operations: inverting the white page gives black,
    // the others paint their colour.
    void FillByRop(const TRect& rect, TColorRef color, TRop rop) override {
        FillRect(rect, rop == TRop::DstInvert ? Rgb(0, 0, 0) : color);
    }
    void BlitImage(int32_t x, int32_t y, const TImage& image, const QRect& inside, TRop rop) override {
        if (!m_open)
            return;
        const TImage argb = image.Format() == TImageFormat::Argb32 ? image : image.ToArgb32();
        // Drawn opaque: the device-context pictures keep no meaningful alpha.
        std::string rgb;
        rgb.resize(size_t(inside.width()) * size_t(inside.height()) * 3);
        char* to = rgb.data();
        for (int row = inside.top(); row <= inside.bottom(); ++row) {
            const uint8_t* from = argb.Bits() + size_t(row) * size_t(argb.BytesPerLine()) + size_t(inside.left()) * 4;
            for (int column = 0; column < inside.width(); ++column, from += 4) {
                *to++ = static_cast<char>(from[2]);
                *to++ = static_cast<char>(from[1]);
                *to++ = static_cast<char>(from[0]);
            }
        }
        const int32_t number = m_writer.ImageOf(std::move(rgb), inside.width(), inside.height());
        Prepare();
        std::string& out = m_writer.Content();
        out += "q ";
        if (const pdf::TBlend blend = BlendOf(rop); blend != pdf::TBlend::Normal) {
            out += "/GS";
            pdf::AppendInt(out, m_writer.BlendStateOf(blend));
            out += " gs ";
        }
        // The unit square's top edge is the picture's first row.
        pdf::AppendInt(out, inside.width());
        out += " 0 0 ";
        pdf::AppendInt(out, -inside.height());
        out += ' ';
        pdf::AppendInt(out, x);
        out += ' ';
        pdf::AppendInt(out, int64_t(y) + inside.height());
        out += " cm /Im";
        pdf::AppendInt(out, number);
        out += " Do Q\n";
    }

private:
    static pdf::TBlend BlendOf(TRop rop) {
        // The blend modes that come closest to AND, OR and XOR on a light page.
        switch (rop) {
        case TRop::SrcAnd: return pdf::TBlend::Multiply;
        case TRop::SrcPaint: return pdf::TBlend::Screen;
        case TRop::SrcInvert: return pdf::TBlend::Difference;
        default: return pdf::TBlend::Normal;
        }
    }

    void BeginPage() {
        const double points = 72.0 / m_ppi;
        m_writer.BeginPage(m_width * points, m_height * points);
        std::string& out = m_writer.Content();
        // Device pixels from the top left, y down.
        pdf::AppendNumber(out, points, 6);
        out += " 0 0 ";
        pdf::AppendNumber(out, -points, 6);
        out += " 0 ";
        pdf::AppendNumber(out, m_height * points, 4);
        out += " cm\nq\n";
        m_written = TWrittenState();
    }
    void EndPage() {
        EndText();
        m_writer.Content() += "Q\n";
        m_writer.EndPage();
    }

    // The drawing state the page's content has set, so that only changes are written.
    struct TWrittenState {
        std::optional<QRegion> Clip;
        std::optional<TColorRef> Fill, Stroke;
        int32_t LineWidth = -1;
        int32_t Cap = -1;
        TPenStyle Dashes = TPenStyle::Solid;
        bool Join = false;
        int32_t Font = 0;
        int32_t RenderMode = 0;
        bool InText = false;
    };

    void EndText() {
        if (!m_written.InText)
            return;
        m_writer.Content() += "ET\n";
        m_written.InText = false;
    }
    // Ends any text and applies the clip region; a changed clip restores the
    // state saved at the page's start (so everything set since is unset).
    void Prepare() {
        EndText();
        SyncClip();
    }
    void SyncClip() {
        if (m_written.Clip == m_clip)
            return;
        EndText();
        std::string& out = m_writer.Content();
        out += "Q q\n";
        m_written = TWrittenState();
        m_written.Clip = m_clip;
        if (!m_clip)
            return;
        if (m_clip->isEmpty())
            out += "0 0 0 0 re";
        for (const QRect& r : *m_clip)
            AppendRect(r.left(), r.top(), r.width(), r.height());
        out += "W n\n";
    }

    void AppendColor(TColorRef color) {
        std::string& out = m_writer.Content();
        for (const int shift : {0, 8, 16}) {
            pdf::AppendNumber(out, double((color >> shift) & 0xFF) / 255.0, 3);
            out += ' ';
        }
    }
    void SetFill(TColorRef color) {
        if (m_written.Fill == color)
            return;
        AppendColor(color);
        m_writer.Content() += "rg\n";
        m_written.Fill = color;
    }
    void SetStroke() {
        std::string& out = m_writer.Content();
        if (m_written.Stroke != m_pen.Color) {
            AppendColor(m_pen.Color);
            out += "RG\n";
            m_written.Stroke = m_pen.Color;
        }
        const int32_t width = DrawnCoordinate(std::max(1, m_pen.Width));
        if (m_written.LineWidth != width) {
            pdf::AppendInt(out, width);
            out += " w\n";
            m_written.LineWidth = width;
        }
        // A thin pen leaves out its end point; a wide one has round ends.
        const int32_t cap = m_pen.Width <= 1 ? 0 : 1;
        if (m_written.Cap != cap) {
            pdf::AppendInt(out, cap);
            out += " J\n";
            m_written.Cap = cap;
        }
        if (!m_written.Join) {
            out += "2 j\n"; // bevelled corners, as a painter's pen has by default
            m_written.Join = true;
        }
        if (m_written.Dashes != m_pen.Style) {
            // Dash patterns in pen widths.
            static constexpr struct {
                TPenStyle Style;
                double Pattern[4];
                int Count;
            } kDashes[] = {{TPenStyle::Dash, {4, 2}, 2}, {TPenStyle::Dot, {1, 2}, 2}, {TPenStyle::DashDot, {4, 2, 1, 2}, 4}};
            out += '[';
            for (const auto& dashes : kDashes) {
                if (dashes.Style != m_pen.Style)
                    continue;
                for (int i = 0; i < dashes.Count; ++i) {
                    if (i)
                        out += ' ';
                    pdf::AppendNumber(out, dashes.Pattern[i] * width);
                }
            }
            out += "] 0 d\n";
            m_written.Dashes = m_pen.Style;
        }
    }
    void AppendRect(double x, double y, double width, double height) {
        std::string& out = m_writer.Content();
        pdf::AppendNumber(out, x, 2);
        out += ' ';
        pdf::AppendNumber(out, y, 2);
        out += ' ';
        pdf::AppendNumber(out, width, 2);
        out += ' ';
        pdf::AppendNumber(out, height, 2);
        out += " re\n";
    }

    // The ink of emboldened or slanted glyphs is their outlines, as the screen draws them.
    void FillOutlines(int32_t x, int32_t y) {
        Prepare();
        SetFill(m_textColor);
        std::string& out = m_writer.Content();
        const double baseline = double(y) + m_font->Metrics().Ascent;
        bool any = false;
        for (const TTextCell& cell : m_cells) {
            const TFont& font = m_font->FontFor(cell.Code);
            const double ox = double(x + cell.At);
            for (const TOutlineStep& step : font.GlyphOutline(font.GlyphIndex(cell.Code))) {
                const int count = step.Kind == TOutlineStep::TKind::Cubic ? 3 : step.Kind == TOutlineStep::TKind::Quadratic ? 2 : 1;
                double px[3], py[3];
                for (int i = 0; i < count; ++i) {
                    px[i] = ox + step.X[size_t(i)];
                    py[i] = baseline + step.Y[size_t(i)];
                }
                if (step.Kind == TOutlineStep::TKind::Quadratic) {
                    // A quadratic arc as the cubic it equals, from the current point.
                    const double cx = px[0], cy = py[0];
                    px[0] = m_lastX + 2.0 / 3 * (cx - m_lastX);
                    py[0] = m_lastY + 2.0 / 3 * (cy - m_lastY);
                    px[2] = px[1];
                    py[2] = py[1];
                    px[1] = px[2] + 2.0 / 3 * (cx - px[2]);
                    py[1] = py[2] + 2.0 / 3 * (cy - py[2]);
                }
                const int written = step.Kind == TOutlineStep::TKind::Quadratic ? 3 : count;
                for (int i = 0; i < written; ++i) {
                    pdf::AppendNumber(out, px[i], 2);
                    out += ' ';
                    pdf::AppendNumber(out, py[i], 2);
                    out += ' ';
                }
                out += step.Kind == TOutlineStep::TKind::Move ? "m\n" : step.Kind == TOutlineStep::TKind::Line ? "l\n" : "c\n";
                m_lastX = px[written - 1];
                m_lastY = py[written - 1];
                any = true;
            }
        }
        if (any)
            out += "f\n";
    }

    // The cells as glyph runs, one per face that draws them: each glyph
    // moves the pen by its width in the font resource, which is its advance
    // in the layout, and a number between glyphs puts back what the layout
    // moved otherwise (kerning, justified spaces). Unseen over outlines.
    void WriteGlyphs(int32_t x, int32_t y, bool unseen) {
        SyncClip();
        std::string& out = m_writer.Content();
        if (!m_written.InText) {
            out += "BT\n";
            m_written.InText = true;
        }
        SetFill(m_textColor);
        const int32_t mode = unseen ? 3 : 0;
        if (m_written.RenderMode != mode) {
            pdf::AppendInt(out, mode);
            out += " Tr\n";
            m_written.RenderMode = mode;
        }
        const int32_t baseline = y + m_font->Metrics().Ascent;
        for (size_t start = 0; start < m_cells.size();) {
            const TFont& font = m_font->FontFor(m_cells[start].Code);
            pdf::TFontResource& resource = m_writer.FontOf(font);
            if (m_written.Font != resource.Number) {
                out += "/F";
                pdf::AppendInt(out, resource.Number);
                out += " 1 Tf\n";
                m_written.Font = resource.Number;
            }
            const double scale = resource.Scale / 1000.0; // pixels per width unit
            double pen = double(x + m_cells[start].At);
            pdf::AppendInt(out, std::max(1, font.EmWidth()));
            out += " 0 0 ";
            pdf::AppendInt(out, -std::max(1, font.EmHeight()));
            out += ' ';
            pdf::AppendInt(out, x + m_cells[start].At);
            out += ' ';
            pdf::AppendInt(out, baseline);
            out += " Tm[(";
            size_t end = start;
            for (; end < m_cells.size(); ++end) {
                const TTextCell& cell = m_cells[end];
                if (end > start && &m_font->FontFor(cell.Code) != &font)
                    break;
                const double target = double(x + cell.At);
                if (end > start) {
                    // The pen is kept at most a unit past the layout's place, never
                    // short of it: a reader that snaps glyphs to a fraction of a
                    // pixel then puts them where the screen does.
                    const double moved = (target - pen) / scale;
                    if (moved > 1e-6 || moved <= -1) {
                        const int64_t units = -static_cast<int64_t>(std::ceil(moved - 1e-6));
                        out += ')';
                        pdf::AppendInt(out, units);
                        out += '(';
                        pen -= double(units) * scale;
                    }
                }
                const pdf::TGlyphUse& use = m_writer.UseChar(resource, font, cell.Code);
                pen += use.Width * scale;
                for (const uint8_t byte : {uint8_t(use.Code >> 8), uint8_t(use.Code)}) {
                    // Literal strings take any byte; these four are read otherwise.
                    if (byte == '(' || byte == ')' || byte == '\\')
                        out += '\\';
                    if (byte == '\r')
                        out += "\\r";
                    else
                        out += static_cast<char>(byte);
                }
            }
            out += ")]TJ\n";
            start = end;
        }
    }

    pdf::TPdfWriter m_writer;
    TWrittenState m_written;
    std::vector<TTextCell> m_cells;
    int64_t m_runPen = 0;
    double m_lastX = 0, m_lastY = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_ppi = 0;
    bool m_open = false;
    bool m_ok = false;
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
                                            int32_t pixelsPerInch, const std::string& title) {
    if (width <= 0 || height <= 0 || pixelsPerInch <= 0)
        return nullptr;
    auto device = std::make_unique<TPdfDC>(width, height, pixelsPerInch);
    if (!device->Open(fileName, title))
        return nullptr;
    return device;
}

} // namespace platform
