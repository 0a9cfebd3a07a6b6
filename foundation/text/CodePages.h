#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// GDI charset numbers, as fonts and the file formats name them.
constexpr uint8_t kAnsiCharset = 0;
constexpr uint8_t kDefaultCharset = 1;
constexpr uint8_t kSymbolCharset = 2;
constexpr uint8_t kMacCharset = 77;
constexpr uint8_t kShiftJisCharset = 128;
constexpr uint8_t kHangulCharset = 129;
constexpr uint8_t kJohabCharset = 130;
constexpr uint8_t kGb2312Charset = 134;
constexpr uint8_t kChineseBig5Charset = 136;
constexpr uint8_t kGreekCharset = 161;
constexpr uint8_t kTurkishCharset = 162;
constexpr uint8_t kVietnameseCharset = 163;
constexpr uint8_t kHebrewCharset = 177;
constexpr uint8_t kArabicCharset = 178;
constexpr uint8_t kBalticCharset = 186;
constexpr uint8_t kRussianCharset = 204;
constexpr uint8_t kThaiCharset = 222;
constexpr uint8_t kEastEuropeCharset = 238;
constexpr uint8_t kOemCharset = 255;

// A code page found for no character of the table.
constexpr uint32_t kNoCodePage = 0x80000000u;

// The program's default charset and code page; set from the user's locale at
// the start-up of shared services.
extern uint8_t UserCharset;
extern uint32_t UserCodePage;
void InitUserCodePage();

// The locale's default ANSI code page; 0 when the locale has none (languages
// written only in Unicode) or is unknown. 0, 0x0400 and 0x0800 name the
// user's own locale.
uint32_t LocaleAnsiCodePage(int32_t lcid);

enum class TCharsetFallback { No, System };
// The charset of the locale's code page; with the system fallback, a result of
// 0 becomes the charset of the system's code page.
uint8_t LocaleCharset(int32_t lcid, TCharsetFallback fallback);

// The locale's language name in English, "English (United States)", in the
// program's code page; empty when unknown.
std::string LocaleLanguageName(int32_t lcid);

// The language tag of a language id in the form the locale services read
// ("sr-Latn-CS"); empty for an unknown id.
std::string LcidToLocaleTag(int32_t lcid);

uint8_t CodePageToCharset(uint32_t codePage);
uint32_t CharsetToCodePage(uint8_t charset);

// The DOCX and ODT readers set this while they split text into code-page runs:
// then U+0096, U+0097 and U+00A0 never start a run of their own.
void SetCodePageRunSplitting(bool on);
bool CodePageRunSplitting();

// The Windows ANSI code page a character is written in; the default for the
// characters the table does not list.
uint32_t CodePageForChar(char16_t c, uint32_t defaultCodePage);

// The code page of a run of ASCII, which keeps every character as its byte.
uint32_t AsciiRunCodePage();

// Splits the text into runs of one code page and converts each in place, one
// byte per character; a run of unlisted characters reports kNoCodePage and is
// converted with the program's code page.
void WideToAnsiRuns(const char16_t* text, char* destination, size_t count,
                    std::vector<size_t>& runEnds, std::vector<uint32_t>& codePages);

// Code page 0 is the program's code page. WideToAnsi returns the byte count.
size_t WideToAnsi(std::u16string_view text, uint32_t codePage, std::string& result);
std::u16string AnsiToWide(std::string_view text, uint32_t codePage);
