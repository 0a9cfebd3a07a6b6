/*
 * Fills the process-wide tables that classify and map 8-bit character codes, and answers a few
 * small questions about languages and screen width. BuildCharTables assigns every table from lists
 * of code runs and pairs, replacing what was there. The dialog quote routines then change two of
 * those tables in place, so they belong after the build, and a later build undoes a suppression.
 */
#include "foundation/text/CharTables.h"

#include "foundation/text/LanguageTags.h"
#include "platform/Screen.h"

#include <string_view>

TCharTable WordDelimiterChars{};
TCharTable WordDelimiterCharsNoSpace{};
TCharTable ObjectCodeChars{};
TCharTable BreakAfterChars{};
TCharTable SentenceEndChars{};
TCharTable BlankChars{};
TCharTable LeadingPunctChars{};
TCharTable TrailingPunctChars{};
TCharTable LeadingPunctChars2{};
TCharTable TrailingPunctChars2{};
TCharTable DigitChars{};
TCharTable PlainTextChars{};
TCharTable FileNameBadChars{};
TCharTable LowerCaseMap{};
TCharTable LetterLowerMap{};
TCharTable HexDigitValue{};
TCharTable CodeDisplayChar{};
TCharTable CharToCode{};

namespace {

constexpr int32_t kLangSpanish = 10;
constexpr int32_t kLangFrench = 12;
// A full language id, unlike the two primary languages above.
constexpr int32_t kLangIdEnglishUS = 1033;

// An inclusive run of codes; a single code is a run of one.
struct TRun {
    uint8_t First, Last;
    constexpr TRun(uint8_t c) : First(c), Last(c) {}
    constexpr TRun(uint8_t first, uint8_t last) : First(first), Last(last) {}
};

using TRuns = std::initializer_list<TRun>;

TCharTable SetOf(TRuns runs) {
    TCharTable table{};
    // The counter is an int because a run may end at 255, as in PlainTextChars; a uint8_t would
    // wrap to 0 and never pass the end.
    for (const TRun& r : runs)
        for (int c = r.First; c <= r.Last; ++c)
            table[c] = 1;
    return table;
}

struct TPair {
    uint8_t From, To;
};

TCharTable MapOf(std::initializer_list<TPair> pairs) {
    TCharTable table{};
    for (const TPair& p : pairs)
        table[p.From] = p.To;
    return table;
}

// None of these is in the WordDelimiterChars list of BuildCharTables, so writing 0 brings back the
// built state.
constexpr uint8_t kDialogQuotes[] = {39, 96, 145, 146};

void SetDialogQuotes(uint8_t member) {
    for (uint8_t c : kDialogQuotes) {
        WordDelimiterChars[c] = member;
        WordDelimiterCharsNoSpace[c] = member;
    }
}

} // namespace

void BuildCharTables(int32_t userLangId) {
    const bool spanish = PrimaryLanguage(userLangId) == kLangSpanish;

    WordDelimiterChars = SetOf({{2, 15}, 17, {19, 21}, {32, 37}, {40, 47}, {58, 64}, {91, 95},
                                {123, 126}, 128, 130, 132, 133, 147, 148, 153, 169, 171, 174,
                                187});
    LeadingPunctChars = SetOf({{2, 9}, 12, 13, {19, 21}, 32, 35, 36, 40, 42, 43, 45, 47, 61, 64,
                               91, 94, 95, 123, 126, 128, 132, 147, 171});
    if (spanish) {
        for (uint8_t c : {161, 191}) {
            WordDelimiterChars[c] = 1;
            LeadingPunctChars[c] = 1;
        }
    }
    // Copied after the Spanish additions so that 161 and 191 reach both tables; only the space
    // then differs.
    WordDelimiterCharsNoSpace = WordDelimiterChars;
    WordDelimiterCharsNoSpace[32] = 0;

    // The inner braces make one run; {2, 8} alone would mean just the two codes 2 and 8.
    ObjectCodeChars = SetOf({{2, 8}});
    BreakAfterChars = SetOf({9, {14, 16}, {19, 21}, 32, 45});
    SentenceEndChars = SetOf({33, 46, 63});
    BlankChars = SetOf({{2, 9}, 12, {19, 21}, 32});
    TrailingPunctChars = SetOf({{2, 9}, 12, 13, 17, {19, 21}, 32, 33, 37, {41, 47}, 58, 59, 63,
                                64, {93, 95}, 125, 126, 130, 148, 187});
    LeadingPunctChars2 = SetOf({{2, 9}, 12, 13, {19, 21}, 32, 35, 40, 42, 43, 45, 47, 61, 64, 91,
                                94, 95, 123, 126, 132, 147});
    TrailingPunctChars2 = SetOf({{2, 9}, 12, 13, 17, {19, 21}, 32, {41, 47}, 59, 61, 64,
                                 {93, 95}, 125, 126, 130, 148});
    DigitChars = SetOf({{48, 57}});
    PlainTextChars = SetOf({{32, 91}, {93, 122}, 124, {126, 149}, {152, 159}, {161, 255}});
    FileNameBadChars = SetOf({34, 42, 47, 58, 60, 62, 63, {91, 93}, {123, 125}, 132, 147, 148,
                              171, 187});

    // A 0 in LetterLowerMap also tells that the code is no letter: 'Q' (81) gives 113 in both
    // maps, '5' (53) gives 53 and 0.
    for (int c = 0; c < 256; ++c) {
        const bool upper = c >= 'A' && c <= 'Z';
        const bool lower = c >= 'a' && c <= 'z';
        LowerCaseMap[c] = static_cast<uint8_t>(upper ? c - 'A' + 'a' : c);
        LetterLowerMap[c] = static_cast<uint8_t>(upper ? c - 'A' + 'a' : lower ? c : 0);
    }

    // Filled first because 0 is a valid digit value and cannot stand for "no digit".
    HexDigitValue.fill(255);
    for (std::string_view digits : {"0123456789abcdef", "0123456789ABCDEF"})
        for (size_t i = 0; i < digits.size(); ++i)
            HexDigitValue[static_cast<uint8_t>(digits[i])] = static_cast<uint8_t>(i);

    CodeDisplayChar =
        MapOf({{2, 182}, {4, 164}, {5, 164}, {12, 176}, {13, 150}, {14, 151}, {15, 150}, {16, 45}});
    CharToCode = MapOf({{9, 9}, {11, 7}, {12, 8}, {15, 6}, {16, 13}, {31, 16}, {150, 15},
                        {151, 14}, {160, 12}});
}

// "No code" is 255 here but 0 in CharToCode, so the two results need different tests.
uint8_t SpecialCharCode(char16_t c) {
    switch (c) {
    case 9: return 9;
    case 150: case 0x2013: return 15;
    case 151: case 0x2014: return 14;
    case 160: return 12;
    case 173: case 0x2011: return 13;
    case 0x2002: return 19;
    case 0x2003: return 20;
    case 0x2005: return 21;
    default: return 255;
    }
}

// French matches by primary language, English only by the whole id: 2057, British English, gives
// 0.
int32_t LanguageQuoteRule(int32_t langId) {
    if (PrimaryLanguage(langId) == kLangFrench)
        return 2;
    if (langId == kLangIdEnglishUS)
        return 1;
    return 0;
}

// No count is kept: one restore ends any number of suppressions.
void SuppressDialogQuoteChars() { SetDialogQuotes(1); }

void RestoreDialogQuoteChars() { SetDialogQuotes(0); }

uint16_t DefaultStatusBarPanels(int screenWidth) {
    uint16_t panels = 0x027F;
    // A width of 1023 gives 0x027F, 1024 gives 0x1A7F.
    if (screenWidth >= 1024)
        panels |= 0x0800 | 0x1000;
    return panels;
}

uint16_t DefaultStatusBarPanels() { return DefaultStatusBarPanels(platform::ScreenWidth()); }
