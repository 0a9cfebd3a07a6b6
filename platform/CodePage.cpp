/*
 * Converts between code pages and UTF-16 by one of three routes, tried in the same order both
 * ways: arithmetic for the symbol page, table lookup for single-byte pages, iconv for double-byte
 * ones. The lead and trail byte ranges kept here decide how many bytes go when iconv rejects a
 * sequence, so they have to fit the pages named to iconv. Reverse tables and double-byte rows are
 * built at first use, each under its own mutex, and kept for the life of the program.
 */
#include "platform/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {
namespace {

#include "platform/CodePageTables.inc"

const TSingleByteTable* FindSingleByte(uint32_t codePage) {
    for (const auto& table : kSingleByteTables)
        if (table.CodePage == codePage)
            return &table;
    return nullptr;
}

// Null doubles as the answer "not a double-byte page", which the support tests and both
// conversions rely on.
const char* DoubleByteName(uint32_t codePage) {
    switch (codePage) {
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    default: return nullptr;
    }
}

bool InByteRange(uint8_t b, uint8_t low, uint8_t high) { return b >= low && b <= high; }

bool IsTrailByte(uint32_t codePage, uint8_t b) {
    switch (codePage) {
    case 932: return InByteRange(b, 0x40, 0x7E) || InByteRange(b, 0x80, 0xFC);
    case 936: return InByteRange(b, 0x40, 0x7E) || InByteRange(b, 0x80, 0xFE);
    case 949: return InByteRange(b, 0x41, 0x5A) || InByteRange(b, 0x61, 0x7A) || InByteRange(b, 0x81, 0xFE);
    case 950: return InByteRange(b, 0x40, 0x7E) || InByteRange(b, 0xA1, 0xFE);
    default: return false;
    }
}

// The exact reverse of a byte table, sorted by character. Where two bytes give
// the same character the lower byte wins.
using TReverse = std::vector<std::pair<char16_t, uint8_t>>;

// The reference stays good after the lock is released: std::map does not move its entries, and an
// entry is not changed once filled.
const TReverse& ReverseOf(const TSingleByteTable& table) {
    static std::mutex lock;
    static std::map<uint32_t, TReverse> cache;
    std::lock_guard<std::mutex> guard(lock);
    auto [it, added] = cache.try_emplace(table.CodePage);
    if (added) {
        TReverse& reverse = it->second;
        for (int b = 0; b < 256; ++b)
            reverse.emplace_back(table.ToUnicode[b], static_cast<uint8_t>(b));
        // Pairs go in by rising byte and the sort is stable, so the lowest byte of equal
        // characters stands first and is the one std::unique keeps.
        std::stable_sort(reverse.begin(), reverse.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        reverse.erase(std::unique(reverse.begin(), reverse.end(),
                                  [](const auto& x, const auto& y) { return x.first == y.first; }),
                      reverse.end());
    }
    return it->second;
}

// Binary search, so the table must be sorted by character; out is left untouched when the
// character is absent.
bool EncodeSingle(const TReverse& reverse, char16_t c, char& out) {
    auto it = std::lower_bound(reverse.begin(), reverse.end(), c,
                               [](const auto& row, char16_t key) { return row.first < key; });
    if (it == reverse.end() || it->first != c)
        return false;
    out = static_cast<char>(it->second);
    return true;
}

// Symbol fonts keep their glyphs in the private-use block U+F020 to U+F0FF.
std::u16string SymbolToUtf16(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        auto b = static_cast<uint8_t>(ch);
        // Bytes below 0x20 stay as they are; 0x41 becomes U+F041.
        out.push_back(static_cast<char16_t>(b < 0x20 ? b : 0xF000 + b));
    }
    return out;
}

std::string Utf16ToSymbol(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        // U+F041 goes back to 0x41 by its low byte, while a plain "A" (U+0041) lies outside both
        // ranges and becomes "?".
        if (c < 0x20 || (c >= 0xF020 && c <= 0xF0FF))
            out.push_back(static_cast<char>(c & 0xFF));
        else
            out.push_back('?');
    }
    return out;
}

// Owns one iconv descriptor; copying is deleted because two copies would close it twice.
// iconv_open reports failure as -1, so test Valid() before using Handle().
class TIconv {
public:
    TIconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~TIconv() {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;
    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Handle() const { return m_cd; }

private:
    iconv_t m_cd;
};

// Runs iconv over the input; at each sequence it cannot convert, skip() says
// how many input bytes to drop and the replacement is written instead.
template <typename Skip>
std::string RunIconv(TIconv& cd, const char* input, size_t length, std::string_view replacement,
                     Skip skip) {
    std::string out;
    out.reserve(length * 2 + 8);
    char buffer[1024];
    iconv(cd.Handle(), nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(input);
    size_t left = length;
    // skip() has to return at least 1 while input is left, or the loop would stand still; both
    // callers' functions do.
    while (left > 0) {
        char* dst = buffer;
        size_t room = sizeof buffer;
        size_t rc = iconv(cd.Handle(), &in, &left, &dst, &room);
        // Appended before the result is looked at, because on an error the buffer still holds what
        // was converted up to the bad sequence.
        out.append(buffer, dst);
        if (rc != static_cast<size_t>(-1))
            continue;
        // The buffer was full; in and left have already moved past the converted part, so the next
        // round carries on with an empty buffer.
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (a sequence cut short by the end).
        size_t drop = std::min(left, skip(in, left));
        in += drop;
        left -= drop;
        out.append(replacement);
        // Null arguments put the converter back in its initial state, so that the failed sequence
        // leaves nothing behind for the next one.
        iconv(cd.Handle(), nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = buffer;
    size_t room = sizeof buffer;
    // Null input with an output buffer writes out whatever the converter still has to add at the
    // end of the text.
    iconv(cd.Handle(), nullptr, nullptr, &dst, &room);
    out.append(buffer, dst);
    return out;
}

std::u16string DoubleByteToUtf16(uint32_t codePage, const char* name, std::string_view bytes) {
    TIconv cd("UTF-16LE", name);
    if (!cd.Valid())
        return {};
    // A pair the page leaves unassigned is still one character, so that text
    // keeps one character per lead and trail byte.
    auto skip = [codePage](const char* at, size_t left) { return CharByteLength(codePage, std::string_view(at, left)); };
    // The replacement is "?" as two little-endian bytes; its length is spelled out because the
    // literal would otherwise end at the zero.
    std::string utf16 = RunIconv(cd, bytes.data(), bytes.size(), std::string_view("?\0", 2), skip);
    std::u16string out(utf16.size() / 2, u'\0');
    // Joined by hand, so the machine's own byte order does not matter: 0x42 0x30 gives 0x42 |
    // 0x3000 = U+3042.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<uint8_t>(utf16[2 * i]) |
                                       static_cast<uint8_t>(utf16[2 * i + 1]) << 8);
    return out;
}

std::string Utf16ToDoubleByte(const char* name, std::u16string_view text) {
    TIconv cd(name, "UTF-16LE");
    if (!cd.Valid())
        return {};
    std::string input;
    input.reserve(text.size() * 2);
    for (char16_t c : text) {
        input.push_back(static_cast<char>(c & 0xFF));
        input.push_back(static_cast<char>(c >> 8));
    }
    // A character the page lacks is one unit, or two for a surrogate pair.
    auto skip = [](const char* at, size_t left) -> size_t {
        // A pair needs four bytes. The units are read low byte first, as written above: 3D D8 00
        // DE reads as D83D DE00, a pair, so 4 bytes go at once.
        if (left >= 4) {
            auto hi = static_cast<char16_t>(static_cast<uint8_t>(at[0]) | static_cast<uint8_t>(at[1]) << 8);
            auto lo = static_cast<char16_t>(static_cast<uint8_t>(at[2]) | static_cast<uint8_t>(at[3]) << 8);
            if (hi >= 0xD800 && hi <= 0xDBFF && lo >= 0xDC00 && lo <= 0xDFFF)
                return 4;
        }
        return 2;
    };
    return RunIconv(cd, input.data(), input.size(), "?", skip);
}

} // namespace

bool IsCodePageSupported(uint32_t codePage) {
    return codePage == kCodePageSymbol || FindSingleByte(codePage) || DoubleByteName(codePage);
}

bool IsDoubleByteCodePage(uint32_t codePage) { return DoubleByteName(codePage) != nullptr; }

bool IsLeadByte(uint32_t codePage, uint8_t byte) {
    switch (codePage) {
    // The gap between the two ranges covers 0xA1 to 0xDF, which are the page's one-byte katakana.
    case 932: return InByteRange(byte, 0x81, 0x9F) || InByteRange(byte, 0xE0, 0xFC);
    case 936:
    case 949:
    case 950: return InByteRange(byte, 0x81, 0xFE);
    default: return false;
    }
}

// In page 932, 0x82 0xA0 gives 2, but 0x82 0x20 gives 1: 0x20 is no trail byte and is left to be
// read as a character of its own.
size_t CharByteLength(uint32_t codePage, std::string_view bytes) {
    if (bytes.empty())
        return 0;
    const auto lead = static_cast<uint8_t>(bytes[0]);
    return bytes.size() >= 2 && IsLeadByte(codePage, lead) && IsTrailByte(codePage, static_cast<uint8_t>(bytes[1])) ? 2
                                                                                                                 : 1;
}

// Fills the row for all 256 trail bytes when a lead byte is first asked for. A pair that does not
// decode to exactly one unit is stored as "?", which covers a first byte that is no lead byte,
// since the two then decode apart. The lock is held during the conversion, so CodePageToUtf16 must
// not come to call this function.
char16_t DoubleByteChar(uint32_t codePage, uint8_t lead, uint8_t trail) {
    using TRow = std::array<char16_t, 256>;
    static std::mutex lock;
    static std::map<std::pair<uint32_t, uint8_t>, TRow> rows;
    std::lock_guard<std::mutex> guard(lock);
    auto [it, added] = rows.try_emplace({codePage, lead});
    if (added) {
        for (int t = 0; t < 256; ++t) {
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(t)};
            const std::u16string one = CodePageToUtf16(codePage, std::string_view(pair, 2));
            it->second[static_cast<size_t>(t)] = one.size() == 1 ? one[0] : u'?';
        }
    }
    return it->second[trail];
}

std::u16string CodePageToUtf16(uint32_t codePage, std::string_view bytes) {
    if (codePage == kCodePageSymbol)
        return SymbolToUtf16(bytes);
    if (const TSingleByteTable* table = FindSingleByte(codePage)) {
        std::u16string out;
        out.reserve(bytes.size());
        for (char ch : bytes)
            out.push_back(table->ToUnicode[static_cast<uint8_t>(ch)]);
        return out;
    }
    if (const char* name = DoubleByteName(codePage))
        return DoubleByteToUtf16(codePage, name, bytes);
    return {};
}

std::string Utf16ToCodePage(uint32_t codePage, std::u16string_view text) {
    if (codePage == kCodePageSymbol)
        return Utf16ToSymbol(text);
    if (const TSingleByteTable* table = FindSingleByte(codePage)) {
        const TReverse& reverse = ReverseOf(*table);
        std::string out;
        out.reserve(text.size());
        for (char16_t c : text) {
            char b;
            if (EncodeSingle(reverse, c, b)) {
                out.push_back(b);
                continue;
            }
            // One "?" per unit, so that a caller's positions stay one byte per unit.
            out.push_back('?');
        }
        return out;
    }
    if (const char* name = DoubleByteName(codePage))
        return Utf16ToDoubleByte(name, text);
    return {};
}

bool CodePageHasChar(uint32_t codePage, char16_t c) {
    if (!IsCodePageSupported(codePage))
        return false;
    std::u16string one(1, c);
    // A character the page lacks turns into the byte for "?" and decodes to something other than
    // itself, so the comparison fails.
    return CodePageToUtf16(codePage, Utf16ToCodePage(codePage, one)) == one;
}

} // namespace platform
