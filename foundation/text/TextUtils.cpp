/*
 * Compares, searches, replaces and converts text held as bytes or as UTF-16. The ASCII comparisons
 * rest on one lower-casing function, and the hex readers on one digit function. Language-aware
 * upper-casing goes through UTF-16 and back to the language's code page, and the language-aware
 * equality test builds on it. Mac Roman conversion reads a table that is built on first use and
 * then shared by later calls. The UTF-8 routines replace malformed input with U+FFFD instead of
 * failing.
 */
#include "foundation/text/TextUtils.h"

#include "foundation/text/CodePages.h"
#include "foundation/text/LanguageServices.h"
#include "foundation/text/LanguageTags.h"
#include "platform/CodePage.h"
#include "platform/Locale.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

template <typename String, typename View>
String ReplaceAllIn(View text, View search, View replacement) {
    String result(text);
    // An empty search text matches at every position, so the loop below would never end.
    if (search.empty())
        return result;
    // Searching again from the start ends only while each round shortens the
    // text; a replacement that is not shorter than the search text (whether or
    // not it contains it) could make the text grow for ever, so then each
    // original occurrence is replaced once, left to right.
    bool singlePass = replacement.size() >= search.size();
    // Position the next search starts from. Removing "ab" from "aabb" finds it at 1, leaves "ab"
    // and goes back to 0, so the newly formed "ab" goes too and the result is empty. Replacing "a"
    // by "aa" in "aaa" steps over each replacement and ends with six letters.
    size_t from = 0;
    for (;;) {
        size_t at = result.find(search, from);
        if (at == String::npos)
            return result;
        result.replace(at, search.size(), replacement);
        if (singlePass) {
            from = at + replacement.size();
            continue;
        }
        // Nothing before the replaced place matched, so a new occurrence must
        // reach into the replacement: resuming just before it finds the same
        // first occurrence as a search from the start.
        from = at >= search.size() - 1 ? at - (search.size() - 1) : 0;
    }
}

// Must stay in ascending order for the binary search, and in step with kPlainCapitals, which is
// read at the same index: 0xC9 is entry 4, giving 'E'.
const unsigned char kAccentedCapitals[] = {0xC0, 0xC1, 0xC2, 0xC8, 0xC9, 0xCA, 0xCC, 0xCD,
                                           0xCE, 0xD2, 0xD3, 0xD4, 0xD9, 0xDA, 0xDB};
const char kPlainCapitals[] = "AAAEEEIIIOOOUUU";

// The plain capital for an accented one, or 0.
char PlainCapital(unsigned value) {
    const unsigned char* end = std::end(kAccentedCapitals);
    const unsigned char* it = std::lower_bound(std::begin(kAccentedCapitals), end, value);
    // The search stops at the first entry not below the value, so equality still has to be tested:
    // 0xC7, which is not listed, stops at 0xC8.
    if (it == end || *it != value)
        return 0;
    return kPlainCapitals[it - std::begin(kAccentedCapitals)];
}

// Built from the generated code-page tables, so that it covers every byte.
std::array<TMacRomanChar, 256> MakeMacRomanTable() {
    std::array<TMacRomanChar, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const char byte = static_cast<char>(i);
        const std::u16string wide = platform::CodePageToUtf16(platform::kCodePageMacRoman, std::string_view(&byte, 1));
        // A byte that does not convert to exactly one UTF-16 unit is entered as "?".
        const char16_t c = wide.size() == 1 ? wide[0] : u'?';
        const bool inAnsi = platform::CodePageHasChar(1252, c);
        const std::string ansi = platform::Utf16ToCodePage(1252, std::u16string(1, c));
        // -1 marks a character that code page 1252 lacks. The cast to uint8_t keeps bytes from
        // 0x80 up positive, so that 0xFF cannot be mistaken for that mark.
        table[static_cast<size_t>(i)] = {c, static_cast<int16_t>(inAnsi ? static_cast<uint8_t>(ansi[0]) : -1)};
    }
    return table;
}

const std::array<TMacRomanChar, 256>& MacRomanTable() {
    // A function-local static is initialised once, on the first call, even when several threads
    // arrive together.
    static const std::array<TMacRomanChar, 256> kTable = MakeMacRomanTable();
    return kTable;
}

// A character that is not a hex digit counts as 0, so this cannot report an error: "4G" gives 64.
int HexPair(char high, char low) {
    return std::max(HexDigit(high), 0) * 16 + std::max(HexDigit(low), 0);
}

const char kHexDigits[] = "0123456789ABCDEF";

// Appends the UTF-8 of a code point; false when it does not fit.
bool PutUtf8(uint32_t cp, char* out, size_t& used, size_t size) {
    // The sequence is built here first, so that either all of it or nothing reaches the output.
    // U+20AC takes the three-byte form and becomes E2 82 AC.
    char bytes[4];
    size_t n;
    if (cp < 0x80) {
        bytes[0] = static_cast<char>(cp);
        n = 1;
    } else if (cp < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | cp >> 6);
        bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
        n = 2;
    } else if (cp < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | cp >> 12);
        bytes[1] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
        n = 3;
    } else {
        bytes[0] = static_cast<char>(0xF0 | cp >> 18);
        bytes[1] = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
        n = 4;
    }
    // The caller keeps used at or below size, so the unsigned subtraction cannot wrap.
    if (size - used < n)
        return false;
    std::copy(bytes, bytes + n, out + used);
    used += n;
    return true;
}

} // namespace

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Compares as signed bytes, so 0x80 and above sort before ASCII. A shorter first text is treated
// as padded with zeros, while b must have length readable bytes.
int CompareBytes(std::string_view a, const char* b, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        auto x = static_cast<signed char>(i < a.size() ? a[i] : 0);
        auto y = static_cast<signed char>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With the first length bytes equal, the first text is greater if it goes on with a non-zero
    // byte: "abc" against "ab" with length 2 gives 1.
    return length >= a.size() || a[length] == 0 ? 0 : 1;
}

int IndexOfByte(const char* buffer, char byte, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (buffer[i] == byte)
            return static_cast<int>(i);
    return -1;
}

int IndexOfWideChar(const char16_t* buffer, char16_t c, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (buffer[i] == c)
            return static_cast<int>(i);
    return -1;
}

// Stops at the first control character below 32. The unsigned cast lets bytes from 0x80 up count
// as part of the run, where a signed char would end it.
size_t PrintableRunLength(const char* buffer, size_t length) {
    size_t n = 0;
    while (n < length && static_cast<unsigned char>(buffer[n]) >= 32)
        ++n;
    return n;
}

// Byte lengths are compared first, so texts of different length differ whatever their upper-case
// forms are.
bool SameTextForLanguage(int32_t langId, const char* a, const char* b, size_t lengthA,
                         size_t lengthB) {
    if (lengthA != lengthB)
        return false;
    return UpperCaseForLanguage(langId, std::string_view(a, lengthA)) ==
           UpperCaseForLanguage(langId, std::string_view(b, lengthB));
}

std::string ReplaceAll(std::string_view text, std::string_view search, std::string_view replacement) {
    return ReplaceAllIn<std::string>(text, search, replacement);
}

std::u16string ReplaceAllW(std::u16string_view text, std::u16string_view search,
                           std::u16string_view replacement) {
    return ReplaceAllIn<std::u16string>(text, search, replacement);
}

std::string ReplaceChar(std::string_view text, char oldChar, char newChar) {
    std::string result(text);
    std::replace(result.begin(), result.end(), oldChar, newChar);
    return result;
}

// Search and replacement are equally long, so one pass from the left is made: "|||" becomes a line
// break followed by "|".
std::string UnescapeLineBreaks(std::string_view text) { return ReplaceAll(text, "||", "\r\n"); }

std::string EscapeLineBreaks(std::string_view text) { return ReplaceAll(text, "\r\n", "||"); }

std::string FormatGroupedNumber(double number) {
    if (std::isnan(number))
        return "NAN";
    if (std::isinf(number))
        return number < 0 ? "-INF" : "INF";
    // The largest finite double has 309 digits before the point, so this holds any value that gets
    // here.
    char digits[400];
    // Halves round away from zero.
    double rounded = std::round(number);
    std::snprintf(digits, sizeof digits, "%.0f", std::fabs(rounded));
    std::string plain(digits);
    std::string out;
    // The sign comes from the rounded value: -0.4 rounds to negative zero, which is not below 0,
    // and shows as "0".
    if (rounded < 0)
        out.push_back('-');
    for (size_t i = 0; i < plain.size(); ++i) {
        // Groups are counted from the right end. For 1234567 the digits left are 6 at index 1 and
        // 3 at index 4, giving "1 234 567".
        if (i > 0 && (plain.size() - i) % 3 == 0)
            out.push_back(' ');
        out.push_back(plain[i]);
    }
    return out;
}

// Works on A to Z alone, independent of any locale; bytes from 0x80 up pass unchanged.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = LowerAscii(c);
    return lower;
}

// Bytes are compared unsigned after lower-casing, unlike in CompareBytes, so 0x80 and above sort
// after ASCII, and "_" sorts before the letters. When one text is the beginning of the other, the
// shorter comes first.
int CompareAsciiNoCase(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(LowerAscii(a[i]));
        const auto y = static_cast<unsigned char>(LowerAscii(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameTextAscii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareAsciiNoCase(a, b) == 0;
}

bool StartsWithAsciiNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameTextAscii(text.substr(0, prefix.size()), prefix);
}

std::string UpperCaseForLanguage(int32_t langId, std::string_view text) {
    uint32_t codePage = LocaleAnsiCodePage(langId);
    // A code page of 0 cannot be used for the conversion, so the user's code page takes its place.
    if (!codePage)
        codePage = UserCodePage;
    std::u16string wide = AnsiToWide(text, codePage);
    std::u16string upper = platform::UpperCase(wide, LcidToLocaleTag(langId));
    // A capital the code page lacks would turn into "?": keep the letter.
    for (size_t i = 0; i < upper.size() && i < wide.size(); ++i)
        if (upper[i] != wide[i] && !platform::CodePageHasChar(codePage, upper[i]))
            upper[i] = wide[i];
    std::string result;
    WideToAnsi(upper, codePage, result);
    // For French (12), the autocorrect option decides whether capitals lose their accents. This
    // comes after upper-casing, so that letters which were lower-case in the input are covered
    // too. Source and destination may be the same buffer because each byte depends on its own
    // position alone.
    if (PrimaryLanguage(langId) == 12 &&
        (LanguageServices().AutocorrectOptionWord(langId) & kAutocorrectUnaccentedCapitals))
        RemoveCapitalAccents(result.data(), result.data(), result.size());
    return result;
}

void RemoveCapitalAccents(const char* source, char* destination, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        char plain = PlainCapital(static_cast<unsigned char>(source[i]));
        destination[i] = plain ? plain : source[i];
    }
}

void RemoveCapitalAccents(const char16_t* source, char16_t* destination, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // The listed values are the same letters in Unicode's first 256 code points, so the byte
        // table serves UTF-16 as well.
        char plain = source[i] < 0x100 ? PlainCapital(source[i]) : 0;
        destination[i] = plain ? static_cast<char16_t>(plain) : source[i];
    }
}

TMacRomanChar MacRomanChar(uint8_t byte) { return MacRomanTable()[byte]; }

// One byte yields one byte, so the destination needs room for count bytes. Characters without a
// code page 1252 form become "?".
void MacRomanToAnsi(const char* source, char* destination, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const int16_t ansi = MacRomanChar(static_cast<uint8_t>(source[i])).Ansi;
        destination[i] = ansi < 0 ? '?' : static_cast<char>(ansi);
    }
}

// Writes four digits per unit, low byte first, as the unit lies in little-endian memory: U+20AC
// becomes "AC20".
std::string WideToHex(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 4);
    for (char16_t c : text) {
        out.push_back(kHexDigits[c >> 4 & 0xF]);
        out.push_back(kHexDigits[c & 0xF]);
        out.push_back(kHexDigits[c >> 12 & 0xF]);
        out.push_back(kHexDigits[c >> 8 & 0xF]);
    }
    return out;
}

// Reads the digit order of WideToHex, so "AC20" gives U+20AC. One to three digits left over at the
// end are dropped, and a non-hex character counts as 0.
std::u16string HexToWide(std::string_view text) {
    std::u16string out(text.size() / 4, u'\0');
    for (size_t i = 0; i < out.size(); ++i) {
        const char* p = text.data() + 4 * i;
        out[i] = static_cast<char16_t>(HexPair(p[0], p[1]) | HexPair(p[2], p[3]) << 8);
    }
    return out;
}

// Stricter than HexPair: empty text or any non-hex character gives kHexToIntInvalid.
int32_t HexToInt(std::string_view text) {
    if (text.empty())
        return kHexToIntInvalid;
    uint32_t value = 0;
    for (char c : text) {
        int digit = HexDigit(c);
        if (digit < 0)
            return kHexToIntInvalid;
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    // "7FFFFFFF" is the largest value returned; "80000000" would not fit a positive int32_t and
    // gives kHexToIntInvalid.
    return value > 0x7FFFFFFFu ? kHexToIntInvalid : static_cast<int32_t>(value);
}

// Returns the number of bytes written and adds no terminating zero. Output ends before the first
// character that does not fit, so it never stops inside a sequence.
size_t WideToUtf8Buffer(const char16_t* text, size_t count, char* destination,
                        size_t destinationSize) {
    size_t used = 0;
    for (size_t i = 0; i < count; ++i) {
        uint32_t cp = text[i];
        // A pair is joined only when its second half lies within count. D83D DE00 gives 0x10000 +
        // 0xF400 + 0x200 = U+1F600, and the extra step of i skips the second half.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A surrogate without its partner has no valid UTF-8 form.
            cp = 0xFFFD;
        }
        if (!PutUtf8(cp, destination, used, destinationSize))
            break;
    }
    return used;
}

std::string WideToUtf8(std::u16string_view text) {
    // Three bytes per unit is the worst case, so the buffer cannot run out; the resize then cuts
    // it to the bytes used.
    std::string out(text.size() * 3, '\0'); // a pair takes 4 bytes for 2 units
    out.resize(WideToUtf8Buffer(text.data(), text.size(), out.data(), out.size()));
    return out;
}

std::u16string Utf8ToWide(std::string_view text) {
    std::u16string out;
    // No sequence yields more UTF-16 units than it has bytes, so this room is enough.
    out.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    auto byteAt = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    // A zero byte ends the text even when more bytes follow.
    while (i < n && byteAt(i) != 0) {
        unsigned lead = byteAt(i);
        if (lead < 0x80) {
            out.push_back(static_cast<char16_t>(lead));
            ++i;
            continue;
        }
        size_t length;
        uint32_t cp;
        unsigned low = 0x80, high = 0xBF; // the allowed range of the second byte
        // 0xC0 and 0xC1 could only start overlong forms of ASCII, so they fall through to the
        // invalid leads.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
            if (lead == 0xE0)
                low = 0xA0; // overlong below
            if (lead == 0xED)
                high = 0x9F; // surrogates above
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90;
            if (lead == 0xF4)
                high = 0x8F; // beyond U+10FFFF above
        } else {
            out.push_back(u'\uFFFD'); // a stray continuation byte or an invalid lead
            ++i;
            continue;
        }
        // Counts the bytes accepted so far, the lead included.
        size_t k = 1;
        for (; k < length; ++k) {
            if (i + k >= n)
                break;
            unsigned b = byteAt(i + k);
            unsigned lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
            if (b < lo || b > hi)
                break;
            cp = cp << 6 | (b & 0x3F);
        }
        // Moves past the accepted bytes only, so the byte that broke the sequence is decoded
        // afresh: E2 82 41 gives U+FFFD and then "A".
        i += k;
        if (k < length) {
            out.push_back(u'\uFFFD');
            continue;
        }
        // Code points beyond 16 bits need a surrogate pair: 10 bits go into the high half and 10
        // into the low half.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}
