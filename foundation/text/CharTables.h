#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

// Process-wide tables indexed by an 8-bit character code of the document
// text. Codes 2 to 21 are the special-character codes (2 paragraph end ...
// 21 four-per-em space); 255 means no code. The sets hold 1 for a member and
// 0 otherwise. All are zero until BuildCharTables runs (ParseCommandLine
// runs it at start-up) and change afterwards only through the two dialog
// quote routines.
using TCharTable = std::array<uint8_t, 256>;

extern TCharTable WordDelimiterChars;
extern TCharTable WordDelimiterCharsNoSpace; // WordDelimiterChars without 32
extern TCharTable ObjectCodeChars;
extern TCharTable BreakAfterChars;
extern TCharTable SentenceEndChars;
extern TCharTable BlankChars;
extern TCharTable LeadingPunctChars;
extern TCharTable TrailingPunctChars;
extern TCharTable LeadingPunctChars2;
extern TCharTable TrailingPunctChars2;
extern TCharTable DigitChars;
extern TCharTable PlainTextChars;
extern TCharTable FileNameBadChars;
extern TCharTable LowerCaseMap;    // ASCII capitals to small letters, others to themselves
extern TCharTable LetterLowerMap;  // ASCII letters to small letters, others to 0
extern TCharTable HexDigitValue;   // hex digits to 0-15, others to 255
extern TCharTable CodeDisplayChar; // special-character code to the character drawn, or 0
extern TCharTable CharToCode;      // input character to special-character code, or 0

// Builds every table for a user locale; a Spanish one (primary language 10)
// also counts the inverted marks 161 and 191 as word delimiters and leading
// punctuation.
void BuildCharTables(int32_t userLangId);

// A constant set of 8-bit codes.
class TCharSet {
public:
    constexpr TCharSet(std::initializer_list<uint8_t> members) {
        for (uint8_t c : members)
            m_bits[c >> 6] |= uint64_t{1} << (c & 63);
    }
    constexpr bool Contains(uint8_t c) const { return (m_bits[c >> 6] >> (c & 63)) & 1; }

private:
    std::array<uint64_t, 4> m_bits{};
};

inline constexpr TCharSet InvertedMarks{161, 191};
inline constexpr TCharSet QuoteChars{34, 39, 96, 132, 145, 146, 147, 148, 171, 187};
inline constexpr TCharSet ControlCodeSet{2, 3, 4, 5, 10, 11, 16, 17};

// The special-character code of a 16-bit character (tab, dashes, no-break
// space and hyphens, the typographic spaces), 255 when it has none.
uint8_t SpecialCharCode(char16_t c);

// The index of the language's table of date and time formats: 2 French, 1
// English (United States), 0 any other.
int32_t LanguageQuoteRule(int32_t langId);

// While suppressed, the apostrophes and single quotes (39, 96, 145, 146)
// split words: both word-delimiter tables count them. Restoring takes them
// out again, their normal state.
void SuppressDialogQuoteChars();
void RestoreDialogQuoteChars();

// The default set of status-bar panels: 0x027F, with 0x0800 and 0x1000 added
// on a screen at least 1024 pixels wide (the primary screen when no width is
// given).
uint16_t DefaultStatusBarPanels();
uint16_t DefaultStatusBarPanels(int screenWidth);
