#pragma once

// What every HTML page the program writes shares: colour names, the character
// entities, numbers in CSS, escaping of text into UTF-8 and the small PNG
// pictures that stand in for characters of symbol fonts. The HTML writer and
// the eBook export both build on it.

#include "foundation/text/Formats.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Colours are Windows colour values: red in the low byte, then green, then blue.
struct THTML_Color {
    uint32_t Color;
    const char* Name;
};
extern const std::array<THTML_Color, 16> kHtmlColors;

// Ascending by code, so a search can stop at the first code above the one
// looked for.
struct THTML_ReservedChar {
    char16_t Code;
    const char* Entity;
};
extern const std::array<THTML_ReservedChar, 16> kHtmlReservedChars;

// The colour's name when it matches a named colour exactly, else "#rrggbb" in
// lower case. The automatic colour and "none" are the caller's to resolve.
std::string ColorToHtml(uint32_t color);

// The entity of a reserved character; null for any other character.
const char* HtmlReservedEntity(char16_t c);

// A number for CSS: the shortest form with at most 15 significant digits and
// "." as the decimal separator whatever the locale (0.5, 1.25, 12).
std::string HtmlNumber(double value);

// Page text as UTF-8: of a run of n spaces the first n-1 become no-break
// spaces, and reserved characters become their entities (so those spaces read
// "&nbsp;"). A surrogate pair becomes one four-byte character.
void AppendHtmlText(std::u16string_view text, std::string& out);
// An attribute value as UTF-8: only double quotes become "&quot;".
void AppendHtmlAttrText(std::u16string_view text, std::string& out);

// One symbol-font character drawn as a PNG picture, kept per export so that
// the same character in the same look is drawn once.
struct TSymbolGlyph {
    // Only font, size, bold, italic and colour are set; the other slots are
    // undefined.
    TCharFormat Format{};
    // The character's code; a byte of a symbol font is 0xF000 plus the byte.
    uint32_t Key = 0;
    // Relative to the page's folder.
    std::string FileName;
};

// The run format cut down to what a glyph picture depends on.
TCharFormat SymbolGlyphFormat(const TCharFormat& format);
// The glyph drawn earlier with that reduced format and key, searched from the
// newest; null when none.
const TSymbolGlyph* FindSymbolGlyph(const std::vector<TSymbolGlyph>& glyphs, const TCharFormat& format,
                                    uint32_t key);
// The character drawn black (or in the format's colour) on white at the
// top left of a picture as large as its text extent, reduced to an exact
// palette, as PNG file bytes. The format is a reduced one.
std::vector<uint8_t> DrawSymbolGlyphPng(const TCharFormat& format, uint32_t key);
