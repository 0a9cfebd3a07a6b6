/*
 * Cuts RTF control words out of a byte buffer, finds their numbers in an index, and converts bytes
 * to and from hex digits. IsControlWordStart tests the position, ParseControlWord fills a token,
 * and that token then goes to FindRtfControlWord for the word number and to ControlWordValue for
 * the parameter. A token points into the text and holds no copy, so the buffer must outlive it.
 * Lookup matches lower-case names only, which is why parsing rewrites the letters first. The
 * shared state is a constant class table and an index built on first use.
 */
#include "files/RtfTokenizer.h"

#include "foundation/drawing/FontManager.h"
#include "foundation/text/Formats.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Serves as test and conversion at once: 0 means the byte is not an ASCII letter.
constexpr uint8_t LowerLetter(uint8_t c) {
    if (c >= 'a' && c <= 'z')
        return c;
    if (c >= 'A' && c <= 'Z')
        return static_cast<uint8_t>(c - 'A' + 'a');
    return 0;
}

constexpr bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// 255 marks a byte that is no hex digit; real values stop at 15.
constexpr uint8_t HexValue(uint8_t c) {
    if (c >= '0' && c <= '9')
        return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<uint8_t>(c - 'A' + 10);
    return 255;
}

// The tests cover all 256 byte values, so a lookup needs no range check. Byte 127 falls through to
// text.
constexpr std::array<uint8_t, 256> MakeCharClass() {
    std::array<uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        if (c < 32)
            table[c] = kRtfControl;
        else if (c >= 128)
            table[c] = kRtfHigh;
        else if (c == '\\' || c == '{' || c == '}')
            table[c] = kRtfEscaped;
        else
            table[c] = kRtfText;
    }
    return table;
}

// A pair whose second character is no hex digit takes 0 for it.
uint8_t HexPair(uint8_t high, uint8_t low) {
    const uint8_t h = HexValue(high);
    const uint8_t l = HexValue(low);
    return static_cast<uint8_t>(((h == 255 ? 0 : h) << 4) | (l == 255 ? 0 : l));
}

const char kHexDigits[] = "0123456789abcdef";
const uint8_t kParText[] = {'p', 'a', 'r'};

} // namespace

const std::array<uint8_t, 256> RtfCharClass = MakeCharClass();

// Relies on RtfWordNames being sorted and in lower-case letters: words sharing two letters must be
// adjacent for First to Last to describe one range, and Find searches that range by halves.
TTagStrs::TTagStrs() {
    m_oneLetter.fill(-1);
    for (int32_t number = 0; number < kRtfWordCount; ++number) {
        const std::string_view word = RtfWordNames[number];
        const int first = word[0] - 'a';
        if (word.size() == 1) {
            m_oneLetter[first] = number;
            continue;
        }
        // One slot per letter pair: "par" goes to 15 * 26 + 0 = 390.
        TBucket& bucket = m_buckets[first * 26 + (word[1] - 'a')];
        if (word.size() == 2) {
            bucket.Own = number;
            continue;
        }
        bucket.Last = number;
        if (bucket.First < 0)
            bucket.First = number;
        // Rest points into the word table's own characters, past the two letters the bucket
        // already settles. Length still counts the whole name.
        m_entries[number] = {word.data() + 2, static_cast<int32_t>(word.size())};
    }
}

int32_t TTagStrs::Find(const TRtfToken& token) const {
    const int32_t n = token.NameLength;
    if (n < 1 || !token.Start)
        return -1;
    const int first = token.Start[0] - 'a';
    if (first < 0 || first >= 26)
        return -1;
    if (n == 1)
        return m_oneLetter[first];
    const int second = token.Start[1] - 'a';
    if (second < 0 || second >= 26)
        return -1;
    const TBucket& bucket = m_buckets[first * 26 + second];
    if (n == 2)
        return bucket.Own;
    int32_t lo = bucket.First;
    int32_t hi = bucket.Last;
    if (lo < 0)
        return -1;
    const char* name = reinterpret_cast<const char*>(token.Start) + 2;
    while (hi >= lo) {
        const int32_t mid = (lo + hi) / 2;
        const TEntry& entry = m_entries[mid];
        const int32_t restLength = entry.Length - 2;
        const int32_t common = std::min(restLength, n - 2);
        int order = std::memcmp(entry.Rest, name, static_cast<size_t>(common));
        // When the shared part is equal, the shorter name sorts first. Looking for "pard" at "par"
        // compares one byte, "r", then gets -1 and moves on to the upper half.
        if (order == 0)
            order = restLength == n - 2 ? 0 : (restLength < n - 2 ? -1 : 1);
        if (order < 0)
            lo = mid + 1;
        else if (order > 0)
            hi = mid - 1;
        else
            return mid;
    }
    return -1;
}

const TTagStrs& RtfControlWords() {
    // Built on the first call, and the language makes that initialization thread-safe.
    static const TTagStrs words;
    return words;
}

int32_t FindRtfControlWord(const TRtfToken& token) { return RtfControlWords().Find(token); }

// For "fs-24 " NameLength becomes 2 and Length 6. The text must be writable, since letters are
// lowered where they stand.
void ParseControlWord(uint8_t* p, const uint8_t* end, TRtfToken& token) {
    token.Start = p;
    uint8_t* q = p;
    while (q < end && q - p < kMaxRtfNameLetters) {
        const uint8_t lower = LowerLetter(*q);
        if (!lower)
            break;
        *q++ = lower;
    }
    token.NameLength = static_cast<int32_t>(q - p);
    if (q < end && *q == ' ') {
        token.Length = token.NameLength + 1;
        return;
    }
    if (q < end && *q == '-')
        ++q;
    const uint8_t* digits = q;
    // An eleventh digit is left in the text after the token.
    while (q < end && IsDigit(*q) && q - digits < kMaxRtfParameterDigits)
        ++q;
    if (q < end && *q == ' ')
        ++q;
    token.Length = static_cast<int32_t>(q - p);
}

bool IsControlWordStart(const uint8_t* p, const uint8_t* end) {
    return end - p >= 2 && p[0] == '\\' && LowerLetter(p[1]) != 0;
}

bool IsIgnorableDestinationStart(const uint8_t* p, const uint8_t* end) {
    return end - p >= 3 && p[0] == '{' && p[1] == '\\' && p[2] == '*';
}

// Counts the sign and digits without the closing space: "fs24 " gives 5 - 2 - 1 = 2.
int32_t ParameterLength(const TRtfToken& token) {
    if (token.Length > 0 && token.Start[token.Length - 1] == ' ')
        return token.Length - token.NameLength - 1;
    return token.Length - token.NameLength;
}

int32_t ControlWordValue(const TRtfToken& token) {
    const uint8_t* p = token.Start + token.NameLength;
    const uint8_t* end = token.Start + token.Length;
    bool negative = false;
    if (p < end && *p == '-') {
        negative = true;
        ++p;
    }
    // Ten digits can exceed 32 bits, so the sum is kept in 64 and clamped at the end: 9999999999
    // becomes 2147483647.
    int64_t sum = 0;
    for (; p < end && IsDigit(*p); ++p)
        sum = sum * 10 + (*p - '0');
    if (negative)
        sum = -sum;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// "b" gives 1 but "b0" gives 0, so the test is on the parameter's length, not its value.
int32_t ControlWordValueOrOne(const TRtfToken& token) {
    return ParameterLength(token) == 0 ? 1 : ControlWordValue(token);
}

const TRtfToken& ParToken() {
    static const TRtfToken token{kParText, 3, 3};
    return token;
}

int32_t HexToBytes(const uint8_t*& cursor, const uint8_t* end, uint8_t* buffer, int32_t maximum) {
    int32_t made = 0;
    // A lone last digit stays unread. Only the first digit of a pair can stop the loop: "4g" still
    // yields 0x40.
    while (made < maximum && end - cursor >= 2 && HexValue(cursor[0]) != 255) {
        buffer[made++] = HexPair(cursor[0], cursor[1]);
        cursor += 2;
    }
    return made;
}

// The output needs room for 2 * count characters; no terminating zero is written.
void BytesToHex(const uint8_t* bytes, char* output, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        *output++ = kHexDigits[bytes[i] >> 4];
        *output++ = kHexDigits[bytes[i] & 15];
    }
}

int32_t DecodeHexEscapes(uint8_t* p, int32_t length) {
    uint8_t* write = p;
    const uint8_t* read = p;
    // Writing cannot overtake reading, as each step writes one byte and reads four. From the nine
    // bytes of "\'e9\'e8x" two bytes land at p and 1 is returned; the "x" stays at p + 8. Unlike
    // in HexToBytes, a bad first digit does not end the run but counts as 0.
    while (length >= 4 && read[0] == '\\' && read[1] == '\'') {
        *write++ = HexPair(read[2], read[3]);
        read += 4;
        length -= 4;
    }
    return length;
}

void EncodeHexEscapes(const uint8_t* bytes, char* output, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        *output++ = '\\';
        *output++ = '\'';
        *output++ = kHexDigits[bytes[i] >> 4];
        *output++ = kHexDigits[bytes[i] & 15];
    }
}

int32_t CountRtfTextChars(const uint8_t* bytes, int32_t limit) {
    int32_t n = 0;
    // The limit is tested before the byte is read, so a limit of zero reads nothing.
    while (n < limit && RtfCharClass[bytes[n]] == kRtfText)
        ++n;
    return n;
}

int32_t CountHighBytes(const uint8_t* bytes, int32_t limit) {
    int32_t n = 0;
    while (n < limit && RtfCharClass[bytes[n]] == kRtfHigh)
        ++n;
    return n;
}

bool IsDoubleByteFont(int32_t font) {
    // The manager's existence is checked before FontManager() is called, and a negative index
    // never reaches CodePageOf.
    if (font == kUndefinedAttr || font < 0 || !FontManagerExists())
        return false;
    return platform::IsDoubleByteCodePage(FontManager().CodePageOf(font));
}
