/*
 * Turns document values into the pieces of an HTML page: colours and numbers as CSS text, UTF-16
 * text as escaped UTF-8, and symbol characters as PNG bytes. Escaped text is appended to the
 * caller's string, so several calls build one page. For a symbol the caller reduces the format,
 * looks it up among the glyphs drawn so far, and draws and stores a new one when the lookup gives
 * null.
 */
#include "formats/HTML.h"

#include "foundation/base/Arithmetic.h"
#include "foundation/drawing/Colors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/pictures/ColorReduction.h"
#include "foundation/pictures/Png.h"
#include "foundation/text/TextUtils.h"
#include "platform/DeviceContext.h"
#include "platform/FontEngine.h"
#include "platform/Image.h"

#include <algorithm>
#include <charconv>
#include <cmath>

const std::array<THTML_Color, 16> kHtmlColors = {{
    {0x000000, "black"},
    {0x000080, "maroon"},
    {0x008000, "green"},
    {0x800000, "navy"},
    {0xC0C0C0, "silver"},
    {0x0000FF, "red"},
    {0x00FF00, "lime"},
    {0xFF0000, "blue"},
    {0x808080, "gray"},
    {0x800080, "purple"},
    {0x008080, "olive"},
    {0x808000, "teal"},
    {0xFFFFFF, "white"},
    {0xFF00FF, "fuchsia"},
    {0x00FFFF, "yellow"},
    {0xFFFF00, "aqua"},
}};

// The codes from 0x84 to 0x94 are Windows-1252 positions; the quotes among them stand again under
// their Unicode values from 0x2018 on, so text that kept such a code still gets its entity. A new
// row must go in by code, or the lookup stops before it.
const std::array<THTML_ReservedChar, 16> kHtmlReservedChars = {{
    {0x22, "&quot;"},
    {0x26, "&amp;"},
    {0x3C, "&lt;"},
    {0x3E, "&gt;"},
    {0x84, "&bdquo;"},
    {0x85, "&hellip;"},
    {0x91, "&lsquo;"},
    {0x92, "&rsquo;"},
    {0x93, "&ldquo;"},
    {0x94, "&rdquo;"},
    {0xA0, "&nbsp;"},
    {0x2018, "&lsquo;"},
    {0x2019, "&rsquo;"},
    {0x201C, "&ldquo;"},
    {0x201D, "&rdquo;"},
    {0x201E, "&bdquo;"},
}};

std::string ColorToHtml(uint32_t color) {
    for (const THTML_Color& row : kHtmlColors)
        if (row.Color == color)
            return row.Name;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text = "#";
    // Red is in the low byte, so the shifts run upwards to give red, green, blue: 0x00A5FF becomes
    // #ffa500.
    for (const int shift : {0, 8, 16}) {
        const uint32_t part = (color >> shift) & 0xFF;
        text += kHex[part >> 4];
        text += kHex[part & 15];
    }
    return text;
}

const char* HtmlReservedEntity(char16_t c) {
    for (const THTML_ReservedChar& row : kHtmlReservedChars) {
        if (row.Code > c)
            break;
        if (row.Code == c)
            return row.Entity;
    }
    return nullptr;
}

std::string HtmlNumber(double value) {
    if (!std::isfinite(value))
        return "0";
    // to_chars never consults the locale, so the separator is "." even while
    // the user's locale says ",".
    char buffer[64];
    // Fifteen digits hide binary rounding noise: 0.1 + 0.2 comes out as 0.3.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string text(buffer, result.ptr);
    if (text == "-0")
        text = "0";
    return text;
}

namespace {

void AppendUtf8(std::u16string_view text, std::string& out) {
    if (text.empty())
        return;
    const size_t at = out.size();
    // A UTF-16 unit needs at most three bytes and a surrogate pair four for its two units, so this
    // room suffices; the second resize cuts what was not used.
    out.resize(at + text.size() * 3);
    const size_t written = WideToUtf8Buffer(text.data(), text.size(), out.data() + at, text.size() * 3);
    out.resize(at + written);
}

} // namespace

void AppendHtmlText(std::u16string_view text, std::string& out) {
    std::u16string plain;
    plain.reserve(text.size());
    auto flush = [&] {
        AppendUtf8(plain, out);
        plain.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        // The test reads the source text, not the replaced character, so the last space of a run
        // stays ordinary and a line can still break there. A run split over two calls is not seen
        // as one.
        if (c == u' ' && i + 1 < text.size() && text[i + 1] == u' ')
            c = 0xA0;
        if (const char* entity = HtmlReservedEntity(c)) {
            flush();
            out += entity;
            continue;
        }
        plain += c;
    }
    flush();
}

void AppendHtmlAttrText(std::u16string_view text, std::string& out) {
    size_t from = 0;
    // The extra pass at the end writes what follows the last quote.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'"')
            continue;
        AppendUtf8(text.substr(from, i - from), out);
        if (i < text.size())
            out += "&quot;";
        from = i + 1;
    }
}

TCharFormat SymbolGlyphFormat(const TCharFormat& format) {
    TCharFormat reduced;
    // Undefined slots compare equal, so two runs that differ in, say, underline share one picture.
    reduced.Slot.fill(kUndefinedAttr);
    for (const int slot : {kCharFont, kCharSize, kCharBold, kCharItalic, kCharColor})
        reduced[slot] = format[slot];
    return reduced;
}

const TSymbolGlyph* FindSymbolGlyph(const std::vector<TSymbolGlyph>& glyphs, const TCharFormat& format,
                                    uint32_t key) {
    for (auto it = glyphs.rbegin(); it != glyphs.rend(); ++it)
        if (it->Key == key && it->Format.Slot == format.Slot)
            return &*it;
    return nullptr;
}

std::vector<uint8_t> DrawSymbolGlyphPng(const TCharFormat& format, uint32_t key) {
    platform::TFontRequest request;
    if (FontManagerExists() && format[kCharFont] >= 0 &&
        format[kCharFont] < static_cast<int32_t>(FontManager().Registry().size())) {
        const TRegFont& entry = FontManager().Entry(format[kCharFont]);
        request.FaceName = FontManager().GetName(entry);
        request.Charset = entry.LogFontCharset;
    }
    // Sizes are half-points: 24 gives 12 points and 16 pixels; an odd size loses its half, 21
    // giving 10 points.
    const int32_t halfPoints = format[kCharSize] == kUndefinedAttr ? 24 : format[kCharSize];
    const int32_t points = std::max(1, halfPoints / 2);
    // The page shows pictures at 96 pixels per inch.
    request.Height = -std::max(1, MulDiv(points, 96, 72));
    request.Weight = format[kCharBold] == 1 ? 700 : 400;
    request.Italic = format[kCharItalic] == 1;
    const platform::TFontRef font = platform::MakeFont(request);

    const std::u16string text(1, static_cast<char16_t>(key & 0xFFFF));
    const int32_t width = std::max(1, font->TextWidth(text));
    const int32_t height = std::max(1, font->Metrics().Height);
    platform::TImage image(width, height, platform::TImageFormat::Argb32);
    image.Fill(0xFFFFFFFF);
    {
        // The device context ends with this block, before the pixels are read below.
        auto dc = platform::CreateMemoryDC(&image);
        dc->SelectFont(font);
        dc->SetBkMode(platform::TBkMode::Transparent);
        const int32_t color = format[kCharColor];
        dc->SetTextColor(color == kUndefinedAttr || color == kColorAuto ? 0u : static_cast<uint32_t>(color) & 0xFFFFFF);
        dc->ExtTextOut(0, 0, text);
    }
    TPNGImage png(width, height, TPixelFormat::pf24bit);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = png.ScanLine(y);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = image.Pixel(x, y);
            // Both layouts keep blue in the lowest byte, so the bytes go over in order and alpha
            // is dropped.
            row[3 * x] = static_cast<uint8_t>(p);
            row[3 * x + 1] = static_cast<uint8_t>(p >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(p >> 16);
        }
    }
    ReduceBitmapToExactPalette(png);
    std::vector<uint8_t> bytes;
    png.SaveToStream(bytes);
    return bytes;
}
