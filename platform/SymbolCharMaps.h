#pragma once

#include <array>
#include <string_view>

// What the characters of the common symbol-encoded faces are in Unicode, for
// drawing their text when the face itself is not installed: byte (or U+F000 +
// byte) n of "Symbol" text is the Greek letter or operator that face has
// there, of "Wingdings" text the dingbat.
namespace platform {

// Bytes 0x20 to 0xFF; 0 where no Unicode character stands for the glyph.
using TSymbolTable = std::array<char32_t, 224>;

// The table of a symbol face by name (letter case ignored); null for any
// other name.
const TSymbolTable* SymbolTableOf(std::string_view faceName);

// The Unicode character for a character of text in that face: a byte
// 0x20 to 0xFF or its private-use form U+F020 to U+F0FF. Any other character,
// and one the table leaves empty, stays as it is.
char32_t SymbolToUnicode(const TSymbolTable& table, char32_t c);

} // namespace platform
