/*
 * Implements the drawing operations that the memory and PDF devices share, on top of a Qt painter.
 * Public calls check and clamp their input, then hand the work to Paint, FillByRop, BlitImage or
 * DrawTextCells. Sums that could leave 32 bits are made in 64 bits and passed through
 * DrawnCoordinate, and a value it would change counts as beyond every surface. Text given as bytes
 * is first turned into UTF-16, then into positioned cells, and only then drawn. The clip, pen,
 * brush, font and current position are state that later calls build on.
 */
#include "platform/PainterDevice_p.h"

#include "platform/CodePage.h"

#include <algorithm>

namespace platform {

// False means no clip was ever set, and region is left untouched. A clip that has shrunk to
// nothing still returns true, with an empty region.
template <typename TInterface>
bool TPainterDevice<TInterface>::GetClipRegion(TRegion& region) const {
    if (!m_clip)
        return false;
    region = MakeRegion(*m_clip);
    return true;
}

template <typename TInterface>
void TPainterDevice<TInterface>::IntersectClipRect(const TRect& rect) {
    // Without a clip the whole surface is the starting point. Clips only narrow here: 0..100 cut
    // with 50..200 leaves 50..100. ClipChanged must follow every change of m_clip.
    m_clip = (m_clip ? *m_clip : QRegion(Bounds())).intersected(ToQRect(rect));
    ClipChanged();
}

template <typename TInterface>
void TPainterDevice<TInterface>::ExcludeClipRect(const TRect& rect) {
    m_clip = (m_clip ? *m_clip : QRegion(Bounds())).subtracted(ToQRect(rect));
    ClipChanged();
}

// Measures m_drawClip, not the m_clip that GetClipRegion reports. The result is one enclosing
// rectangle, so it may cover areas that ExcludeClipRect took out.
template <typename TInterface>
TRect TPainterDevice<TInterface>::ClipBox() const {
    return FromQRect(m_drawClip ? m_drawClip->boundingRect().intersected(Bounds()) : Bounds());
}

template <typename TInterface>
void TPainterDevice<TInterface>::LineTo(int32_t x, int32_t y) {
    const TPoint points[2] = {m_position, {x, y}};
    // In a template, "this->" puts off the lookup of Polyline until the base class is known. The
    // position moves on afterwards even if the pen draws nothing.
    this->Polyline(points);
    m_position = {x, y};
}

template <typename TInterface>
void TPainterDevice<TInterface>::FillRect(const TRect& rect, TColorRef color) {
    if (!rect.IsEmpty())
        Paint([&](QPainter& p) { p.fillRect(ToQRect(rect), ToQColor(color)); });
}

template <typename TInterface>
void TPainterDevice<TInterface>::FillRegion(const TRegion& region, TColorRef color) {
    Paint([&](QPainter& p) {
        // The rectangles of a QRegion do not overlap, so no pixel is filled twice.
        for (const QRect& r : region.Impl().Region)
            p.fillRect(r, ToQColor(color));
    });
}

template <typename TInterface>
void TPainterDevice<TInterface>::PatBlt(const TRect& rect, TRop rop) {
    if (rect.IsEmpty())
        return;
    TColorRef color = m_brush.Color;
    switch (rop) {
    case TRop::Blackness: color = Rgb(0, 0, 0); break;
    case TRop::Whiteness: color = Rgb(255, 255, 255); break;
    case TRop::PatCopy:
    case TRop::PatInvert:
        // A null brush stops only the two pattern operations; blackness, whiteness and inversion
        // do not depend on the brush and go on.
        if (m_brush.Style == TBrushStyle::Null)
            return;
        break;
    case TRop::DstInvert: break;
    default: return; // the operations with a source need one
    }
    FillByRop(rect, color, rop);
}

template <typename TInterface>
void TPainterDevice<TInterface>::BitBlt(int32_t x, int32_t y, int32_t width, int32_t height,
                                        const TDeviceContext& source, int32_t sx, int32_t sy, TRop rop) {
    const TImage* image = source.SurfaceImage();
    if (image == nullptr || width <= 0 || height <= 0)
        return;
    // Beyond the bound the source rectangle only runs past the image's edge.
    DrawImage(x, y, *image, {sx, sy, DrawnCoordinate(int64_t(sx) + width), DrawnCoordinate(int64_t(sy) + height)}, rop);
}

template <typename TInterface>
void TPainterDevice<TInterface>::DrawImage(int32_t x, int32_t y, const TImage& image, const TRect& sourceRect,
                                           TRop rop) {
    if (image.IsNull() || sourceRect.IsEmpty())
        return;
    const int64_t width = int64_t(sourceRect.Right) - sourceRect.Left;
    const int64_t height = int64_t(sourceRect.Bottom) - sourceRect.Top;
    if (rop == TRop::DstInvert || rop == TRop::PatCopy || rop == TRop::PatInvert || rop == TRop::Blackness ||
        rop == TRop::Whiteness) {
        // These operations ignore the image's pixels but fill the full size of the source
        // rectangle, even where it runs past the image: a rectangle 200 wide over an image 50 wide
        // still fills 200.
        PatBlt({DrawnCoordinate(x), DrawnCoordinate(y), DrawnCoordinate(x + width), DrawnCoordinate(y + height)}, rop);
        return;
    }
    // Only the part of the source rectangle inside the image is copied;
    // the rest of the destination stays as it was.
    const int64_t left = std::max<int64_t>(sourceRect.Left, 0), top = std::max<int64_t>(sourceRect.Top, 0);
    // Example: a source from -10 to 40 over an image 30 wide, drawn at x = 100, is cut to 0..30.
    // Then toX is 100 + (0 - -10) = 110, so the copied pixels keep their place relative to the
    // uncut rectangle.
    const int64_t right = std::min<int64_t>(sourceRect.Right, image.Width());
    const int64_t bottom = std::min<int64_t>(sourceRect.Bottom, image.Height());
    if (left >= right || top >= bottom)
        return;
    // A part placed beyond every surface shows nothing.
    const int64_t toX = x + (left - sourceRect.Left), toY = y + (top - sourceRect.Top);
    if (toX != DrawnCoordinate(toX) || toY != DrawnCoordinate(toY))
        return;
    BlitImage(int32_t(toX), int32_t(toY), image, QRect(int(left), int(top), int(right - left), int(bottom - top)), rop);
}

template <typename TInterface>
bool TPainterDevice<TInterface>::TextCells(int32_t x, int32_t y, std::u16string_view text,
                                           std::span<const int32_t> advances, std::u16string& drawn,
                                           std::vector<TTextCell>& cells, int64_t& pen) const {
    if (m_font == nullptr || text.empty())
        return false;
    std::vector<int32_t> own;
    if (m_font->HasSymbolStandIns()) {
        // The characters that stand in may lie beyond 16 bits: a surrogate
        // pair then carries the character's advance on its first unit.
        own.assign(advances.begin(), advances.end());
        std::vector<int32_t> advancesOfDrawn;
        for (size_t i = 0; i < text.size(); ++i) {
            const char32_t c = m_font->DrawnChar(text[i]);
            const int32_t advance = i < own.size() ? own[i] : m_font->CharWidth(c);
            if (c > 0xFFFF) {
                // Splits the code point into a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
                // whose upper bits give 0xD83D and lower ten bits 0xDE00.
                drawn.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
                drawn.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
                advancesOfDrawn.insert(advancesOfDrawn.end(), {advance, 0});
            } else {
                drawn.push_back(static_cast<char16_t>(c));
                advancesOfDrawn.push_back(advance);
            }
        }
        text = drawn;
        // From here on there is one advance for each unit of drawn, so the block below, which
        // would overwrite own while advances still views it, is not entered.
        own = std::move(advancesOfDrawn);
        advances = own;
    }
    if (advances.size() < text.size()) {
        // Measures the whole text, then puts the caller's advances over the first ones. With five
        // units and three advances given, the last two come from the font.
        m_font->Advances(text, own);
        std::copy(advances.begin(), advances.end(), own.begin());
        advances = own;
    }
    cells.clear();
    cells.reserve(text.size());
    pen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        TTextCell cell{pen, text[i], text.substr(i, 1)};
        pen += advances[i];
        if (cell.Code >= 0xD800 && cell.Code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // Joins a valid pair into one cell and skips its second unit, adding both advances to
            // pen. A lone surrogate stays a cell of its own.
            cell.Code = 0x10000 + ((cell.Code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            cell.Units = text.substr(i, 2);
            pen += advances[++i];
        }
        // A character placed beyond every surface is not drawn at all.
        if (x + cell.At == DrawnCoordinate(x + cell.At))
            cells.push_back(cell);
    }
    const int32_t height = m_font->Metrics().Height;
    return int64_t(y) + height == DrawnCoordinate(int64_t(y) + height);
}

template <typename TInterface>
void TPainterDevice<TInterface>::ExtTextOut(int32_t x, int32_t y, std::u16string_view text,
                                            std::span<const int32_t> advances) {
    std::u16string drawn;
    std::vector<TTextCell> cells;
    int64_t pen = 0;
    if (!TextCells(x, y, text, advances, drawn, cells, pen))
        return;
    const TTextMetrics& metrics = m_font->Metrics();
    if (!cells.empty())
        KeepCellsThatMayShow(y, cells);
    const bool shows = !cells.empty();
    if (!shows && m_bkMode != TBkMode::Opaque)
        return;
    Paint([&](QPainter& p) {
        if (m_bkMode == TBkMode::Opaque) {
            // The background spans the full advance, including characters that are not drawn. A
            // negative pen turns the span round: x = 100 and pen = -40 fill 60 to 100. It is
            // painted before the text so as not to cover it.
            const int64_t left = std::min<int64_t>(0, pen), right = std::max<int64_t>(0, pen);
            p.fillRect(ToQRect({DrawnCoordinate(x + left), y, DrawnCoordinate(x + right), y + metrics.Height}),
                       ToQColor(m_bkColor));
        }
        if (shows)
            DrawTextCells(p, x, y, cells);
    });
}

template <typename TInterface>
void TPainterDevice<TInterface>::ExtTextOutBytes(int32_t x, int32_t y, std::string_view bytes, uint32_t codePage,
                                                 std::span<const int32_t> advances) {
    if (m_font == nullptr)
        return;
    std::u16string chars = m_font->CharsOfBytes(bytes, codePage);
    // The advances can go on unchanged when they do not cover all bytes, when each byte gave one
    // character, or when the code page or font has no two-byte characters. TextCells fills in any
    // that are lacking.
    if (advances.size() < bytes.size() || chars.size() == bytes.size() || !IsDoubleByteCodePage(codePage) ||
        m_font->Face().Symbol) {
        ExtTextOut(x, y, chars, advances);
        return;
    }
    // The advances are one per byte: a character of two bytes moves on by both.
    std::vector<int32_t> own;
    own.reserve(chars.size());
    size_t at = 0;
    while (at < bytes.size() && own.size() < chars.size()) {
        const bool pair = CharByteLength(codePage, bytes.substr(at)) == 2;
        // Bytes of one, two and one per character with advances 6, 7, 7, 6 become 6, 14, 6.
        own.push_back(pair ? advances[at] + advances[at + 1] : advances[at]);
        at += pair ? 2 : 1;
    }
    ExtTextOut(x, y, chars, own);
}

template <typename TInterface>
QPen TPainterDevice<TInterface>::QtPen() const {
    if (m_pen.Style == TPenStyle::Null)
        return Qt::NoPen;
    QPen pen(ToQColor(m_pen.Color));
    // A thin pen leaves out its end point; a wide one has round ends.
    pen.setWidth(DrawnCoordinate(std::max(1, m_pen.Width)));
    pen.setCapStyle(m_pen.Width <= 1 ? Qt::FlatCap : Qt::RoundCap);
    switch (m_pen.Style) {
    case TPenStyle::Dash: pen.setStyle(Qt::DashLine); break;
    case TPenStyle::Dot: pen.setStyle(Qt::DotLine); break;
    case TPenStyle::DashDot: pen.setStyle(Qt::DashDotLine); break;
    default: break;
    }
    return pen;
}

// The member bodies are visible only in this source file, so each device type that uses the
// template needs its instantiation here or its calls will not link.
template class TPainterDevice<TMemoryDC>;
template class TPainterDevice<TPdfDevice>;

} // namespace platform
