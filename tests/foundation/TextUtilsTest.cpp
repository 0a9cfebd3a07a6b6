/*
 * Checks the text helpers: byte and case-blind comparison, searching and replacing, settings
 * escapes, number formatting, capitals by language, and conversions between Mac Roman, Windows
 * code pages, hex, UTF-8 and UTF-16. Most tests run a table of inputs and expected results, and
 * SCOPED_TRACE names the row that failed. The capitals depend on a process-wide language hook,
 * which its fixture resets after each test.
 */
#include "foundation/text/TextUtils.h"

#include "foundation/text/LanguageServices.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// The length counts bytes of b, and a counts as larger when it goes on beyond them. Being signed,
// 0xE9 is -23 and orders before 'a'.
TEST(TextUtilsTest, CompareBytes) {
    struct Case { std::string A; const char* B; size_t Length; int Result; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {"par", "par", 3, 0, "a ends after the compared bytes"},
             {"pard", "par", 3, 1, "a goes on"},
             {"pa", "pb", 2, -1, "smaller at the first difference"},
             {"pc", "pb", 2, 1, "larger at the first difference"},
             {"p\xE9", "pa", 2, -1, "bytes compare signed"},
             {"pa", "pa\0", 3, 0, "a past its end counts as zero bytes"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(CompareBytes(c.A, c.B, c.Length), c.Result);
    }
}

TEST(TextUtilsTest, AsciiCaseLeavesOtherBytes) {
    EXPECT_EQ(LowerAscii("Times NEW Roman \xC9\xE9[@]"), "times new roman \xC9\xE9[@]");
    struct Case { const char* A; const char* B; int Compare; bool Prefix; const char* Why; };
    // Letters are compared as small letters: '[' is 0x5B and comes before 'a' at 0x61, but would
    // come after a capital 'A' at 0x41. Unlike in CompareBytes, bytes count as unsigned here, so
    // 0xE9 follows 'z'.
    for (const Case& c : std::vector<Case>{
             {"ARIAL", "arial", 0, true, "only case differs"},
             {"Arial", "Arial Black", -1, false, "a proper prefix orders first"},
             {"Arial Black", "arial", 1, true, "the longer text starts with the shorter"},
             {"\xC9", "\xE9", -1, false, "an accented capital is not lowered"},
             {"\xE9", "z", 1, false, "bytes above 127 order after ASCII"},
             {"[", "a", -1, false, "'[' lies between the capitals and the small letters"},
             {"", "", 0, true, "empty texts"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(CompareAsciiNoCase(c.A, c.B), c.Compare);
        // Swapping the texts must turn the sign round, or sorting with this comparison would be
        // inconsistent.
        EXPECT_EQ(CompareAsciiNoCase(c.B, c.A), -c.Compare);
        EXPECT_EQ(SameTextAscii(c.A, c.B), c.Compare == 0);
        EXPECT_EQ(StartsWithAsciiNoCase(c.A, c.B), c.Prefix);
    }
}

TEST(TextUtilsTest, SearchWithinCount) {
    EXPECT_EQ(IndexOfByte("abcabc", 'c', 6), 2);
    // The byte is in the text, but beyond the two bytes that may be searched.
    EXPECT_EQ(IndexOfByte("abcabc", 'c', 2), -1);
    EXPECT_EQ(IndexOfWideChar(u"x\u0416y", u'\u0416', 3), 1);
    EXPECT_EQ(IndexOfWideChar(u"xy", u'z', 2), -1);
    // The accented letter counts as printable and the tab ends the run, hence 3.
    EXPECT_EQ(PrintableRunLength("ab\xE9\tc", 5), 3u);
    EXPECT_EQ(PrintableRunLength("", 0), 0u);
}

TEST(TextUtilsTest, ReplaceAll) {
    struct Case { std::string Text, Search, Replacement, Result; const char* Why; };
    // A shrinking replacement is repeated until the search text is gone: "a---b" becomes "a--b"
    // and then "a-b". One that grows the text makes a single pass, since repeating might never
    // end: "aab" becomes "abbaa", which still holds an "ab" that is left alone.
    for (const Case& c : std::vector<Case>{
             {"a--b", "--", "-", "a-b", "a pair"},
             {"a---b", "--", "-", "a-b", "a run of three re-searched from the start"},
             {"a----b", "--", "-", "a-b", "a run of four"},
             {"xaxbx", "x", "", "ab", "empty replacement deletes"},
             {"abc", "", "z", "abc", "empty search changes nothing"},
             {"aba", "a", "aa", "aabaa", "replacement holding the search ends"},
             {"ab", "b", "abba", "aabba", "replacement holding the search at its end"},
             {"none", "x", "y", "none", "no occurrence"},
             {"aab", "ab", "bbaa", "abbaa", "a growing replacement that would regrow the search text ends"},
             {"\r\n\r\n", "\r\n", "||", "||||", "equal length, once per occurrence"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(ReplaceAll(c.Text, c.Search, c.Replacement), c.Result);
    }
    EXPECT_EQ(ReplaceAllW(u"\u0416--\u0416---", u"--", u"-"), u"\u0416-\u0416-");
    EXPECT_EQ(ReplaceAllW(u"aa", u"a", u"ba"), u"baba");
    EXPECT_EQ(ReplaceChar("a.b.c", '.', '/'), "a/b/c");
}

TEST(TextUtilsTest, LineBreaksInSettings) {
    EXPECT_EQ(EscapeLineBreaks("one\r\ntwo\r\n"), "one||two||");
    // Bars are taken in pairs from the left, so of three the last one stays a bar.
    EXPECT_EQ(UnescapeLineBreaks("one||two|||"), "one\r\ntwo\r\n|");
    // A single bar survives the round trip because only a pair stands for a line break.
    const std::string text = "first\r\nsecond | third\r\n\r\n";
    EXPECT_EQ(UnescapeLineBreaks(EscapeLineBreaks(text)), text);
}

TEST(TextUtilsTest, FormatGroupedNumber) {
    struct Case { double Number; const char* Text; };
    // Rounding comes before grouping, so 999999.6 gains a digit and a second gap. Halves round
    // away from zero, and -0.4 rounds to a plain 0 without a minus sign.
    for (const Case& c : std::vector<Case>{{0, "0"}, {999, "999"}, {1000, "1 000"},
                                           {1234567, "1 234 567"}, {-1234, "-1 234"},
                                           {2.5, "3"}, {-0.4, "0"}, {999999.6, "1 000 000"}}) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(FormatGroupedNumber(c.Number), c.Text);
    }
}

class UpperCaseTest : public testing::Test {
protected:
    // The hook is shared by the whole process. A French option left behind would change the
    // results of the other tests that use this fixture.
    void TearDown() override { LanguageServices().AutocorrectOptionWord = [](int32_t) { return 0u; }; }
};

TEST_F(UpperCaseTest, InTheLanguagesCodePage) {
    struct Case { int32_t LangId; std::string Text, Upper; const char* Why; };
    // The language picks the code page, so the same byte can have different capitals. In 1254 "i"
    // becomes the dotted capital 0xDD and the dotless 0xFD becomes a plain "I". The literal with
    // 0xDF is split because a hex escape would otherwise swallow the "e" after it.
    for (const Case& c : std::vector<Case>{
             {0x0409, "abc\xE9\xFF", "ABC\xC9\x9F", "1252, y with diaeresis has a capital there"},
             {0x0409, "stra\xDF" "e \xB5", "STRA\xDF" "E \xB5", "no capital in the page: kept"},
             {0x041F, "i\xFD", "\xDDI", "Turkish dotted and dotless i in 1254"},
             {0x0419, "\xEF\xF0\xE8", "\xCF\xD0\xC8", "Russian in 1251"},
             {0x040C, "\xE9l\xE8ve", "\xC9L\xC8VE", "French keeps accents by default"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(UpperCaseForLanguage(c.LangId, c.Text), c.Upper);
    }
}

TEST_F(UpperCaseTest, FrenchOptionDropsAccentsOfCapitals) {
    // The low ten bits of a language id are the primary language, and 12 is French. Both 0x040C
    // and 0x0C0C match, while German 0x0407 gives 7 and keeps its accents.
    LanguageServices().AutocorrectOptionWord = [](int32_t langId) {
        return (langId & 0x3FF) == 12 ? kAutocorrectUnaccentedCapitals : 0u;
    };
    // The cedilla is no accent in this sense: the small letter becomes 0xC7, not "C".
    EXPECT_EQ(UpperCaseForLanguage(0x040C, "\xE9l\xE8ve \xE7"), "ELEVE \xC7");
    EXPECT_EQ(UpperCaseForLanguage(0x0C0C, "\xE0"), "A");
    EXPECT_EQ(UpperCaseForLanguage(0x0407, "\xE9"), "\xC9"); // only French
    // The comparison follows the same option; without it the test below finds these two texts
    // different.
    EXPECT_TRUE(SameTextForLanguage(0x040C, "\xC9L\xC8VE", "eleve", 5, 5));
}

TEST_F(UpperCaseTest, SameTextForLanguage) {
    EXPECT_TRUE(SameTextForLanguage(0x0409, "Word", "wORD", 4, 4));
    EXPECT_FALSE(SameTextForLanguage(0x0409, "Word", "Words", 4, 5));
    EXPECT_FALSE(SameTextForLanguage(0x040C, "\xC9L\xC8VE", "eleve", 5, 5));
}

TEST(TextUtilsTest, RemoveCapitalAccents) {
    char text[] = "\xC0\xC1\xC2\xC8\xC9\xCA\xCC\xCD\xCE\xD2\xD3\xD4\xD9\xDA\xDB\xC7\xE9Z";
    // Source and target are the same buffer, so the conversion has to work in place.
    RemoveCapitalAccents(text, text, std::strlen(text));
    // Only grave, acute and circumflex on the capitals A, E, I, O and U go. The cedilla and the
    // small letter stay.
    EXPECT_STREQ(text, "AAAEEEIIIOOOUUU\xC7\xE9Z");
    std::u16string wide = u"\u00C9\u00DB\u0116\u00E9";
    std::u16string out(wide.size(), u'\0');
    RemoveCapitalAccents(wide.data(), out.data(), wide.size());
    // U+0116, an E with a dot above, is outside that set and is kept.
    EXPECT_EQ(out, u"EU\u0116\u00E9");
}

TEST(TextUtilsTest, MacRomanToAnsi) {
    // Quotes, dashes, ellipsis, bullet and trade mark were once left as they
    // stood, so "\xD4as is\xD5" read as "Ôas isÕ".
    const char mac[] = "A\x80\x8E\xD4\xD5\xD2\xD3\xD0\xD1\xC9\xA5\xAA\xCA\xDB\xB0\xFF";
    // Zero-filled and one byte longer than what is converted, so the result ends in a zero byte
    // and can be read as a string.
    char out[sizeof mac] = {};
    MacRomanToAnsi(mac, out, sizeof mac - 1);
    EXPECT_EQ(std::string(out), std::string("A\xC4\xE9\x91\x92\x93\x94\x96\x97\x85\x95\x99\xA0\x80??"))
        << "characters 1252 lacks become \"?\"";
    char untouched[] = "xy";
    // A count of 0 must write nothing, not even a terminator.
    MacRomanToAnsi("\x80\x80", untouched, 0);
    EXPECT_STREQ(untouched, "xy");
    EXPECT_EQ(MacRomanChar(0xB0).Unicode, u'\u221E');
    EXPECT_EQ(MacRomanChar(0xB0).Ansi, -1);
    EXPECT_EQ(MacRomanChar(0xF0).Unicode, u'\uF8FF') << "the Apple logo";
}

// Every byte against Python's mac_roman and cp1252 codecs: the Unicode
// character, and its 1252 byte or -1 where 1252 has none.
TEST(TextUtilsTest, MacRomanMatchesPythonByteForByte) {
    const char* script =
        "python3 -c \"import sys\n"
        "for b in range(256):\n"
        "    c = bytes([b]).decode('mac_roman')\n"
        "    try: a = c.encode('cp1252')[0]\n"
        "    except UnicodeEncodeError: a = -1\n"
        "    sys.stdout.write('%d %d\\n' % (ord(c), a))\" 2>/dev/null";
    // When python3 cannot be run the pipe still opens but yields no pairs, which leads to the skip
    // below and not to a failure.
    FILE* pipe = popen(script, "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::pair<int, int>> expected;
    int unicode = 0, ansi = 0;
    while (fscanf(pipe, "%d %d", &unicode, &ansi) == 2)
        expected.emplace_back(unicode, ansi);
    pclose(pipe);
    if (expected.empty())
        GTEST_SKIP() << "python3 is not installed (Debian package python3)";
    // Fatal on a mismatch, because the loop indexes the list by byte value.
    ASSERT_EQ(expected.size(), 256u);
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const TMacRomanChar c = MacRomanChar(static_cast<uint8_t>(b));
        EXPECT_EQ(int(c.Unicode), expected[size_t(b)].first);
        EXPECT_EQ(int(c.Ansi), expected[size_t(b)].second);
    }
}

// Each UTF-16 unit becomes four hex digits with its low byte first, so U+0416 is written "1604".
// Reading accepts small hex digits as well.
TEST(TextUtilsTest, HexCodings) {
    EXPECT_EQ(WideToHex(u"\u00E9"), "E900");
    EXPECT_EQ(WideToHex(u"A\u0416"), "41001604");
    EXPECT_EQ(HexToWide("E900"), u"\u00E9");
    EXPECT_EQ(HexToWide("e9001604ab"), u"\u00E9\u0416"); // a partial group is dropped
    const std::u16string text = u"x\uFFFF\u0000\u1234";
    EXPECT_EQ(HexToWide(WideToHex(text)), text);
}

TEST(TextUtilsTest, HexToInt) {
    struct Case { const char* Text; int32_t Value; };
    // Only the low 32 bits are kept, so the leading 1 of "123456789" falls away. A result with its
    // top bit set is invalid, which rules out "80000000" and the row of twelve F's.
    for (const Case& c : std::vector<Case>{{"1f", 31}, {"1F", 31}, {"0", 0},
                                           {"7FFFFFFF", 0x7FFFFFFF},
                                           {"123456789", 0x23456789},
                                           {"", kHexToIntInvalid}, {"G", kHexToIntInvalid},
                                           {"1 ", kHexToIntInvalid},
                                           {"80000000", kHexToIntInvalid},
                                           {"FFFFFFFFFFFF", kHexToIntInvalid}}) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(HexToInt(c.Text), c.Value);
    }
}

TEST(TextUtilsTest, Utf8ToWide) {
    struct Case { std::string Bytes; std::u16string Wide; const char* Why; };
    // A sequence that begins properly but is cut short gives one U+FFFD for all its bytes, as with
    // E2 82 before "a". Bytes that can form no character at all, such as overlong forms and
    // encoded surrogates, give one each. The strings with zero bytes are built with a length,
    // since a plain literal would end at the first zero.
    for (const Case& c : std::vector<Case>{
             {"\xC3\xA9", u"\u00E9", "two bytes"},
             {"\xE2\x82\xAC", u"\u20AC", "three bytes"},
             {"\xF0\x9F\x98\x80", u"\U0001F600", "four bytes make a surrogate pair"},
             {"a\x80" "b", u"a\uFFFDb", "stray continuation byte"},
             {"a\xC3", u"a\uFFFD", "cut short by the end"},
             {"\xE2\x82" "a", u"\uFFFDa", "cut short by a plain byte"},
             {"\xC0\xAF", u"\uFFFD\uFFFD", "overlong two-byte form"},
             {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", "overlong three-byte form"},
             {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", "encoded surrogate"},
             {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", "beyond U+10FFFF"},
             {std::string("ab\0cd", 5), u"ab", "stops at the first zero byte"},
             {std::string("\xC3\0\xA9", 3), u"\uFFFD", "zero inside a sequence"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(Utf8ToWide(c.Bytes), c.Wide);
    }
}

TEST(TextUtilsTest, WideToUtf8) {
    EXPECT_EQ(WideToUtf8(u"a\u00E9\u20AC"), "a\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(WideToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
    // Half of a surrogate pair has no UTF-8 form and becomes EF BF BD, the encoding of U+FFFD; the
    // text after it goes on as usual.
    EXPECT_EQ(WideToUtf8(std::u16string(1, u'\xD83D') + u"x"), "\xEF\xBF\xBDx");
    // Each lone half is replaced separately, so three of them give nine bytes.
    EXPECT_EQ(WideToUtf8(std::u16string(3, u'\xDC00')), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    const std::u16string text = u"caf\u00E9 \u0416 \U0001F600";
    EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
}

TEST(TextUtilsTest, WideToUtf8BufferStopsAtItsEnd) {
    char buffer[5];
    std::memset(buffer, '#', sizeof buffer);
    const std::u16string text = u"a\u00E9\u20AC";
    // With room for four bytes, "a" takes 1 and the accented letter 2. The euro sign needs 3 more
    // and is left out whole, so the count is 3.
    EXPECT_EQ(WideToUtf8Buffer(text.data(), text.size(), buffer, 4), 3u);
    // The byte left over inside the limit keeps its '#', so no terminator is written and callers
    // must use the returned count.
    EXPECT_EQ(std::string(buffer, 5), "a\xC3\xA9##");
}
