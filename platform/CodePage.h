#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Conversions between Windows code pages and UTF-16, byte for byte as Windows
// makes them: generated tables for the single-byte pages (874, 1250 to 1258,
// Mac Roman 10000, OEM 437 and 850, symbol 42), the C library's converters for
// the double-byte pages (932, 936, 949, 950).
namespace platform {

constexpr uint32_t kCodePageSymbol = 42;
constexpr uint32_t kCodePageMacRoman = 10000;

bool IsCodePageSupported(uint32_t codePage);
bool IsDoubleByteCodePage(uint32_t codePage);

// Whether the byte opens a two-byte character in the page; false for every
// byte of a single-byte page.
bool IsLeadByte(uint32_t codePage, uint8_t byte);
// The bytes of the character that starts the text: 2 for a lead byte with a
// trail byte the page allows after it, else 1 (0 for an empty text). A lead
// byte without a valid trail stands alone, as the page's converter reads it.
size_t CharByteLength(uint32_t codePage, std::string_view bytes);
// The character of a lead and a trail byte, as CodePageToUtf16 gives it, from
// a table made once per lead byte: layout asks for every character it
// measures.
char16_t DoubleByteChar(uint32_t codePage, uint8_t lead, uint8_t trail);

// Bytes to UTF-16. A byte sequence a double-byte page cannot decode becomes
// "?"; an unsupported code page gives an empty text.
std::u16string CodePageToUtf16(uint32_t codePage, std::string_view bytes);

// UTF-16 to bytes; a character the page lacks (or a lone surrogate) becomes
// "?" (each half of a pair on its own). An unsupported code page gives an empty text.
std::string Utf16ToCodePage(uint32_t codePage, std::u16string_view text);

// Whether the character survives a round trip through the page unchanged.
bool CodePageHasChar(uint32_t codePage, char16_t c);

} // namespace platform
