#pragma once

#include "files/RtfWords.h"

#include <array>
#include <cstdint>

// The byte-level side of RTF that the reader and the writer share: the
// control-word index, the tokenizer, the character classes of RTF text and
// the hex codecs.

// One control word cut out of the text after its backslash.
struct TRtfToken {
    const uint8_t* Start = nullptr; // the first letter
    // Bytes after the backslash: name, parameter and the one space that ends it.
    int32_t Length = 0;
    int32_t NameLength = 0;
};

// Longer names and parameters end the word where the limit is reached, so a
// token never grows without bound and a parameter never overflows its digits.
constexpr int32_t kMaxRtfNameLetters = 32;
constexpr int32_t kMaxRtfParameterDigits = 10;
// A token is at most this long: name, sign, digits and the closing space.
constexpr int32_t kMaxRtfTokenLength = kMaxRtfNameLetters + 1 + kMaxRtfParameterDigits + 1;

// The lookup index over the word table; RtfControlWords is the one instance.
class TTagStrs {
public:
    TTagStrs();
    // The word number of the token's name (lower case), -1 when unknown.
    int32_t Find(const TRtfToken& token) const;

private:
    struct TBucket {
        int32_t Own = -1;   // the two-letter word
        int32_t First = -1; // longer words with these two letters
        int32_t Last = -1;
    };
    struct TEntry {
        const char* Rest = nullptr; // the third character
        int32_t Length = 0;
    };
    std::array<int32_t, 26> m_oneLetter;
    std::array<TBucket, 26 * 26> m_buckets;
    std::array<TEntry, kRtfWordCount> m_entries;
};

const TTagStrs& RtfControlWords();

// RTF character classes.
enum TRtfCharClass : uint8_t { kRtfControl = 0, kRtfText = 1, kRtfEscaped = 2, kRtfHigh = 3 };
extern const std::array<uint8_t, 256> RtfCharClass;

int32_t FindRtfControlWord(const TRtfToken& token);

// Cuts one control word starting at p (the byte after the backslash) and
// lower-cases its name in place. Nothing at or past end is read. The caller
// has checked IsControlWordStart.
void ParseControlWord(uint8_t* p, const uint8_t* end, TRtfToken& token);

// A backslash followed by a letter; "{\*".
bool IsControlWordStart(const uint8_t* p, const uint8_t* end);
bool IsIgnorableDestinationStart(const uint8_t* p, const uint8_t* end);

int32_t ParameterLength(const TRtfToken& token);
// The signed decimal parameter, 0 without one; saturates at the int32 range.
int32_t ControlWordValue(const TRtfToken& token);
// On/off words: a bare word means on.
int32_t ControlWordValueOrOne(const TRtfToken& token);

// The "par" token, for a backslash before a line end.
const TRtfToken& ParToken();

// Decodes pairs of hex digits until maximum bytes are made, the text ends or
// a pair does not start with a hex digit (which stays unread). Returns the
// bytes made and advances the cursor by two per byte.
int32_t HexToBytes(const uint8_t*& cursor, const uint8_t* end, uint8_t* buffer, int32_t maximum);
// Two lower-case digits per byte, high nibble first.
void BytesToHex(const uint8_t* bytes, char* output, int32_t count);

// Decodes the run of "\'hh" escapes at p in place (one byte for every four)
// and returns the length left; (length - result) / 4 escapes were decoded.
int32_t DecodeHexEscapes(uint8_t* p, int32_t length);
// Each byte as "\'hh", lower-case digits: 4 * count characters.
void EncodeHexEscapes(const uint8_t* bytes, char* output, int32_t count);

// Leading bytes of class text or high, at most limit.
int32_t CountRtfTextChars(const uint8_t* bytes, int32_t limit);
int32_t CountHighBytes(const uint8_t* bytes, int32_t limit);

// Whether a font registry entry's code page is a double-byte one, whose lead
// and trail bytes text must keep together. False for no font, and without a
// font manager (a headless read).
bool IsDoubleByteFont(int32_t font);
