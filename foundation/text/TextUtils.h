#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Search and compare.

// Compares the first length bytes as signed bytes: -1 or 1 at the first
// difference; when all are equal, 0 if a ends there (its next byte is zero or
// it has no more bytes), else 1.
int CompareBytes(std::string_view a, const char* b, size_t length);

// Zero-based index of the first occurrence within count units, -1 when none.
int IndexOfByte(const char* buffer, char byte, size_t count);
int IndexOfWideChar(const char16_t* buffer, char16_t c, size_t count);

// The number of leading bytes that are 32 or above.
size_t PrintableRunLength(const char* buffer, size_t length);

// False when the lengths differ; else both upper-cased for the language and
// compared byte for byte.
bool SameTextForLanguage(int32_t langId, const char* a, const char* b, size_t lengthA,
                         size_t lengthB);

// Replacing and line breaks.

// Replaces the first occurrence again and again, each round searching from the
// start, so that an occurrence formed by a replacement and its neighbours is
// replaced too ("--" by "-" turns "---" into "-"). When the replacement holds
// the search text that would never end; then each occurrence of the original
// text is replaced once, from left to right. An empty search changes nothing.
std::string ReplaceAll(std::string_view text, std::string_view search, std::string_view replacement);
std::u16string ReplaceAllW(std::u16string_view text, std::u16string_view search,
                           std::u16string_view replacement);

std::string ReplaceChar(std::string_view text, char oldChar, char newChar);

// Multi-line texts in the settings keep their line breaks as "||".
std::string UnescapeLineBreaks(std::string_view text); // "||" to CR LF
std::string EscapeLineBreaks(std::string_view text);   // CR LF to "||"

// A whole number with its thousands separated by blanks: "1 234 567".
std::string FormatGroupedNumber(double number);

// Case mapping.

// ASCII case only, for names, keys and switches: bytes outside A to Z and a to
// z stay as they are, whatever the code page or the locale.
char LowerAscii(char c);
std::string LowerAscii(std::string_view text);
// -1, 0 or 1, byte by byte as unsigned after lowering; a proper prefix orders
// first.
int CompareAsciiNoCase(std::string_view a, std::string_view b);
bool SameTextAscii(std::string_view a, std::string_view b);
bool StartsWithAsciiNoCase(std::string_view text, std::string_view prefix);

// Upper case in the language's locale and code page, one byte for one; for
// French with the AutoCorrect option that accepts unaccented capitals, the
// accented capitals then lose their accents.
std::string UpperCaseForLanguage(int32_t langId, std::string_view text);

// "ÀÁÂÈÉÊÌÍÎÒÓÔÙÚÛ" (code page 1252) to "AAAEEEIIIOOOUUU"; source and
// destination may be the same. The 16-bit form matches the same letters.
void RemoveCapitalAccents(const char* source, char* destination, size_t count);
void RemoveCapitalAccents(const char16_t* source, char16_t* destination, size_t count);

// A Mac OS Roman byte as a character: its UTF-16 value and its code page 1252
// byte, or -1 where 1252 lacks it (the Apple logo, "∞", "π", "ﬁ" ...).
struct TMacRomanChar {
    char16_t Unicode;
    int16_t Ansi;
};
TMacRomanChar MacRomanChar(uint8_t byte);

// Mac OS Roman bytes to their code page 1252 counterparts; source and
// destination may be the same. A character 1252 lacks becomes "?": readers
// that can keep 16-bit text take it whole from MacRomanChar.
void MacRomanToAnsi(const char* source, char* destination, size_t count);

// Hexadecimal codings.

// Four upper-case digits per character, low byte first: U+00E9 gives "E900".
// The value of a hexadecimal digit in either case; -1 for any other character.
int HexDigit(char c);
std::string WideToHex(std::u16string_view text);
// The inverse: length div 4 characters; a digit that is not hexadecimal counts 0.
std::u16string HexToWide(std::string_view text);

constexpr int32_t kHexToIntInvalid = INT32_MIN; // 0x80000000
// The value of a hexadecimal text, most significant digit first; digits
// before the last eight add nothing. kHexToIntInvalid for an empty text, any
// other character, or a value above 0x7FFFFFFF.
int32_t HexToInt(std::string_view text);

// UTF-8.

// UTF-8 of the 16-bit text into a buffer of destinationSize bytes; a character
// that no longer fits is left out with all that follows. A surrogate pair
// gives four bytes, a lone surrogate U+FFFD. Returns the bytes written.
size_t WideToUtf8Buffer(const char16_t* text, size_t count, char* destination,
                        size_t destinationSize);
std::string WideToUtf8(std::u16string_view text);

// Decodes up to the first zero byte. Characters beyond U+FFFF become
// surrogate pairs; each invalid sequence (a stray continuation byte, a cut
// sequence, an overlong form, an encoded surrogate, a value above U+10FFFF)
// becomes one U+FFFD.
std::u16string Utf8ToWide(std::string_view text);
