/*
 * Supplies the toolbar button pictures and the colour bars drawn over two of them. The constructor
 * reads tables that tie command ids to picture positions, and LoadImages fills the normal and
 * greyed lists from one strip when they are first needed. ButtonImageIndex turns an id into a
 * position in those lists, so the id table and the strip must have the same order. The colour bar
 * is worked out anew at each drawing from the current format brush or the options.
 */
#include "commands/ToolbarImages.h"

#include "commands/ToolbarSettings.h"
#include "document/CharFormats.h"
#include "foundation/drawing/Colors.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Resources.h"
#include "foundation/text/Formats.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>

namespace {

using platform::TImage;
using platform::TImageFormat;
using platform::TImageList;

// The lines of a text table, comments and blank lines left out.
std::vector<std::string> TableLines(const char* name, const char* type) {
    const TResourceBlock block = LoadResourceData(name, type);
    std::vector<std::string> lines;
    // A resource that is not found gives an empty table, not an error.
    if (!block.Data)
        return lines;
    std::istringstream in(std::string(reinterpret_cast<const char*>(block.Data), block.Size));
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

TImage StripResource(const char* name) {
    const TResourceBlock block = LoadResourceData(name, "BITMAP");
    return platform::DecodePngImage(block.Data, block.Size);
}

TImage GreyedStrip(const TImage& strip) { return GreyedPicture(strip); }

// One strip into its 16-pixel list and, when asked, its 32-pixel list.
void LoadStrip(const TImage& strip, TImageList& small, TImageList& large, bool wantLarge) {
    // Only an empty list is filled; adding the strip a second time would append its pictures
    // again.
    if (small.Empty())
        small.AddStrip(strip);
    if (wantLarge && large.Empty())
        large.AddStrip(platform::ScaledImage(strip, strip.Width() * 2, strip.Height() * 2));
}

uint8_t Channel(uint32_t argb, int shift) { return uint8_t((argb >> shift) & 0xFF); }



} // namespace

// A pixel as straight (not premultiplied) ARGB, read from the stored bits.
uint32_t StraightPixel(const TImage& image, int32_t x, int32_t y) {
    // Copied with memcpy, since the bits are plain bytes. The offset assumes 4 bytes per pixel, so
    // other formats must be converted first.
    uint32_t p;
    std::memcpy(&p, image.Bits() + size_t(y) * size_t(image.BytesPerLine()) + size_t(x) * 4, 4);
    const uint32_t a = p >> 24;
    if (a == 0 || a == 255)
        return a == 0 ? 0 : p;
    // Undoes the premultiplication with rounding: a stored 64 at alpha 128 gives (64 * 255 + 64) /
    // 128 = 128. The cap holds a channel larger than its alpha at 255.
    auto un = [&](int shift) { return std::min<uint32_t>(255, (Channel(p, shift) * 255 + a / 2) / a) << shift; };
    return a << 24 | un(16) | un(8) | un(0);
}

TToolbarButtonImages::TToolbarButtonImages() {
    // The position of an id in this table is its picture index. The table must be in ascending
    // order, because ButtonImageIndex searches it by halves and nothing sorts it here.
    for (const std::string& line : TableLines("TOOLBARIMAGECOMMANDS", "TOOLBARIMAGECOMMANDS"))
        m_ids.push_back(int32_t(std::stoll(line)));
    for (const std::string& line : TableLines("TOOLBARIMAGEALIASES", "TOOLBARIMAGECOMMANDS")) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos)
            m_aliases.emplace_back(int32_t(std::stoll(line.substr(0, tab))), int32_t(std::stoll(line.substr(tab + 1))));
    }
    // Sorted by id for the lower_bound in ButtonImageIndex.
    std::sort(m_aliases.begin(), m_aliases.end());
}

void TToolbarButtonImages::LoadImages(const TToolbarSettings& settings) {
    const bool large = settings.LargeButtons;
    // The large lists are filled only once large buttons are in use; when all that is needed is
    // there, the strip is not decoded again.
    const bool needNormal = m_normal.Empty() || (large && m_largeNormal.Empty());
    const bool needGreyed = m_greyed.Empty() || (large && m_largeGreyed.Empty());
    if (!needNormal && !needGreyed)
        return;
    const TImage strip = StripResource("NORMALTOOLBARIMAGES");
    if (needNormal)
        LoadStrip(strip, m_normal, m_largeNormal, large);
    if (needGreyed)
        LoadStrip(GreyedStrip(strip), m_greyed, m_largeGreyed, large);
}

int32_t TToolbarButtonImages::ButtonImageIndex(int32_t id) const {
    // INT32_MIN makes the search pair the smallest one for this id, so it finds the id's first
    // alias. An alias is followed once, not through a chain.
    const auto alias = std::lower_bound(m_aliases.begin(), m_aliases.end(), std::make_pair(id, INT32_MIN));
    if (alias != m_aliases.end() && alias->first == id)
        id = alias->second;
    int32_t low = 0, high = int32_t(m_ids.size()) - 1;
    while (high >= low) {
        const int32_t middle = (low + high) / 2;
        if (m_ids[size_t(middle)] < id)
            low = middle + 1;
        else if (m_ids[size_t(middle)] == id)
            return middle;
        else
            high = middle - 1;
    }
    return -1;
}

void TToolbarButtonImages::GetButtonBitmap(int32_t id, TImage& bitmap) const {
    bitmap = TImage(16, 16, TImageFormat::Argb32);
    // An id without a picture leaves the bitmap filled with the mask colour.
    bitmap.Fill(kGlyphMaskArgb);
    const TImage* picture = m_normal.Image(ButtonImageIndex(id));
    if (!picture)
        return;
    // Alpha over olive, so that the glyph keeps the mask colour where the
    // picture is clear.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const uint32_t p = StraightPixel(*picture, x, y);
            const uint32_t a = p >> 24;
            if (a == 0)
                continue;
            // A channel of 200 at alpha 128 over a mask channel of 0 gives 200 * 128 / 255 = 100.
            // The result is stored fully opaque.
            auto mix = [&](int shift) {
                return uint32_t((Channel(p, shift) * a + Channel(kGlyphMaskArgb, shift) * (255 - a)) / 255) << shift;
            };
            bitmap.SetPixel(x, y, 0xFF000000u | mix(16) | mix(8) | mix(0));
        }
}

TImage GreyedPicture(const TImage& picture) {
    const TImage source = picture.Format() == TImageFormat::Argb32 ? picture : picture.ToArgb32();
    TImage out(source.Width(), source.Height(), TImageFormat::Argb32);
    for (int32_t y = 0; y < source.Height(); ++y)
        for (int32_t x = 0; x < source.Width(); ++x) {
            const uint32_t p = StraightPixel(source, x, y);
            // The weights add up to 1000, so white stays 255. Halving and adding 128 then lifts
            // black to 128 and keeps white at 255, and the alpha is halved as well.
            const uint32_t grey = (Channel(p, 16) * 299 + Channel(p, 8) * 587 + Channel(p, 0) * 114) / 1000;
            const uint32_t light = 128 + grey / 2;
            out.SetPixel(x, y, ((p >> 24) / 2) << 24 | light << 16 | light << 8 | light);
        }
    return out;
}

std::optional<platform::TColorRef> ColorBarColor(int32_t id) {
    if (id != 704 && id != 705)
        return std::nullopt;
    const bool highlight = id == 704;
    int32_t color;
    TTypingServices& typing = TypingServices();
    // While the format brush is the active mouse tool its own colours are shown, otherwise those
    // last set in the options. Both callbacks are tested before use, as they may be unset.
    if (typing.MouseToolMode && typing.MouseToolMode() == kMouseToolFormatBrush && typing.FormatBrush)
        color = typing.FormatBrush()[highlight ? kCharHighlight : kCharColor];
    else
        color = highlight ? Options().Internal.HiliteCol : Options().Internal.FontCol;
    if (color == kUndefinedAttr)
        return std::nullopt;
    // The automatic colour is looked up in the current palette; without a colour manager it is
    // white for the highlight and black for the text.
    if (color == kColorAuto) {
        TColorManager* colors = ColorManager();
        if (colors)
            color = colors->CurrentPalette().Color(highlight ? kSchemePageBackground : kSchemeAutoText);
        else
            color = highlight ? 0xFFFFFF : 0;
    }
    return platform::TColorRef(uint32_t(color) & 0xFFFFFF);
}

platform::TRect ColorBarRect(const platform::TRect& rect) {
    // All measures come from the height, so in a wide cell the bar stays at the left. A height of
    // 22 gives 3 to 19 across and 14 to 18 down, counted from the corner.
    const int32_t h = rect.Bottom - rect.Top;
    return {rect.Left + h / 7, rect.Top + 2 * h / 3, rect.Left + h - h / 7, rect.Top + 2 * h / 3 + h / 5};
}

void DrawColorBar(platform::TDeviceContext& dc, const platform::TRect& rect, int32_t id) {
    // Callers may pass any id; one without a colour leaves the picture as it is.
    if (const std::optional<platform::TColorRef> color = ColorBarColor(id))
        dc.FillRect(ColorBarRect(rect), *color);
}
