/*
 * Checks how locale identifiers, charsets, ANSI code pages and UTF-16 text are turned into one
 * another. The code under test answers partly from program-wide state (UserCodePage, UserCharset,
 * the run splitting switch and the locale override), which tests change and the fixture puts back.
 * Runs come out as one byte per UTF-16 unit plus two parallel lists, the run ends and their code
 * pages. They are compared with literal results first, then with a slow model that converts unit
 * by unit through CodePageForChar and WideToAnsi.
 */
#include "foundation/text/CodePages.h"

#include "platform/Environment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Pins the user's locale and puts the program-wide code page back afterwards.
class CodePagesTest : public testing::Test {
protected:
    // gtest calls this after a failed assertion as well, so a test may leave the globals changed
    // at any point. The page and the charset are put back together because they describe the same
    // setting.
    void TearDown() override {
        platform::SetUserLocaleTagOverride("");
        SetCodePageRunSplitting(false);
        UserCodePage = 1252;
        UserCharset = kAnsiCharset;
    }
};

} // namespace

// The whole identifier counts, not just its language bits: 0x0C1A and 0x081A share the language
// 0x1A but give 1251 and 1250. Zero means no ANSI page, for 0x0439 as for the unknown 0x7777. Bits
// above the low word do not matter, so 0x00010407 gives the 1252 of 0x0407.
TEST_F(CodePagesTest, LocaleAnsiCodePage) {
    struct Case { int32_t Lcid; uint32_t CodePage; };
    for (const Case& c : std::vector<Case>{
             {0x0409, 1252}, {0x0407, 1252}, {0x0405, 1250}, {0x0415, 1250}, {0x0419, 1251},
             {0x0408, 1253}, {0x041F, 1254}, {0x040D, 1255}, {0x0401, 1256}, {0x0425, 1257},
             {0x0426, 1257}, {0x0427, 1257}, {0x042A, 1258}, {0x041E, 874},  {0x0411, 932},
             {0x0804, 936},  {0x1004, 936},  {0x0404, 950},  {0x0C04, 950},  {0x1404, 950},
             {0x0412, 949},  {0x0C1A, 1251}, {0x081A, 1250}, {0x201A, 1251}, {0x141A, 1250},
             {0x041A, 1250}, {0x082C, 1251}, {0x042C, 1254}, {0x0843, 1251}, {0x0443, 1254},
             {0x0439, 0},    {0x0437, 0},    {0x7777, 0},    {0x00010407, 1252}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.Lcid);
        EXPECT_EQ(LocaleAnsiCodePage(c.Lcid), c.CodePage);
    }
    // 0x0400 stands for the user's default locale, so its answer comes from the override: cs-CZ
    // gives 1250, as 0x0405 does in the table.
    platform::SetUserLocaleTagOverride("cs-CZ");
    EXPECT_EQ(LocaleAnsiCodePage(0x0400), 1250u);
}

TEST_F(CodePagesTest, LocaleCharsetWithAndWithoutFallback) {
    EXPECT_EQ(LocaleCharset(0x0419, TCharsetFallback::No), kRussianCharset);
    EXPECT_EQ(LocaleCharset(0x0411, TCharsetFallback::No), kShiftJisCharset);
    EXPECT_EQ(LocaleCharset(0x0439, TCharsetFallback::No), 0);
    platform::SetUserLocaleTagOverride("ru-RU");
    EXPECT_EQ(LocaleCharset(0x0439, TCharsetFallback::System), kRussianCharset);
    // System puts the user's locale first even where the given one has a page: 0x0409 maps to 1252
    // above, yet the Russian charset is returned.
    EXPECT_EQ(LocaleCharset(0x0409, TCharsetFallback::System), kRussianCharset);
}

TEST_F(CodePagesTest, UserCodePageFromTheLocale) {
    struct Case { const char* Tag; uint32_t CodePage; uint8_t Charset; };
    for (const Case& c : std::vector<Case>{{"el-GR", 1253, kGreekCharset},
                                           {"ja-JP", 932, kShiftJisCharset},
                                           {"en-US", 1252, kAnsiCharset},
                                           {"hi-IN", 1252, kAnsiCharset}}) {
        SCOPED_TRACE(c.Tag);
        platform::SetUserLocaleTagOverride(c.Tag);
        // The tag has to be set before this call, which copies the locale's page into the globals.
        // For hi-IN, a locale without an ANSI page, they become 1252 and the ANSI charset.
        InitUserCodePage();
        EXPECT_EQ(UserCodePage, c.CodePage);
        EXPECT_EQ(UserCharset, c.Charset);
    }
}

// Every row is checked in both directions, so a charset or page may appear in the table just once.
TEST_F(CodePagesTest, CharsetsAndCodePages) {
    struct Case { uint8_t Charset; uint32_t CodePage; };
    for (const Case& c : std::vector<Case>{
             {kAnsiCharset, 1252}, {kEastEuropeCharset, 1250}, {kRussianCharset, 1251},
             {kGreekCharset, 1253}, {kTurkishCharset, 1254}, {kHebrewCharset, 1255},
             {kArabicCharset, 1256}, {kBalticCharset, 1257}, {kVietnameseCharset, 1258},
             {kThaiCharset, 874}, {kShiftJisCharset, 932}, {kGb2312Charset, 936},
             {kHangulCharset, 949}, {kChineseBig5Charset, 950}, {kMacCharset, 10000},
             {kSymbolCharset, 42}, {kOemCharset, 437}}) {
        SCOPED_TRACE(int(c.Charset));
        EXPECT_EQ(CharsetToCodePage(c.Charset), c.CodePage);
        EXPECT_EQ(CodePageToCharset(c.CodePage), c.Charset);
    }
    // The default charset answers with UserCodePage, and a page without a charset of its own, such
    // as 65001, answers with UserCharset.
    UserCodePage = 1251;
    UserCharset = kRussianCharset;
    EXPECT_EQ(CharsetToCodePage(kDefaultCharset), 1251u);
    EXPECT_EQ(CodePageToCharset(65001), kRussianCharset);
}

TEST_F(CodePagesTest, LocaleLanguageName) {
    EXPECT_EQ(LocaleLanguageName(0x0409), "English (United States)");
    EXPECT_EQ(LocaleLanguageName(0x0407), "German (Germany)");
    // The closing bracket is left out of the search so that more words may follow "Latin" in the
    // name.
    EXPECT_NE(LocaleLanguageName(0x081A).find("Serbian (Latin"), std::string::npos);
    EXPECT_EQ(LocaleLanguageName(0x7777), "");
    EXPECT_EQ(LcidToLocaleTag(0x0C1A), "sr-Cyrl-CS");
}

TEST_F(CodePagesTest, CodePageForChar) {
    struct Case { char16_t Char; uint32_t CodePage; };
    // Ranges have holes: 0x0386 and 0x03CE give 1253, but 0x0387 between them gets the default. So
    // does the en dash 0x2013, although page 1252 has a byte for it.
    for (const Case& c : std::vector<Case>{
             {u'A', 1252}, {0x00FF, 1252}, {0x0152, 1252}, {0x20AC, 1252}, {0x201E, 1252},
             {0x0104, 1250}, {0x0141, 1250}, {0x02DD, 1250}, {0x0100, 1257}, {0x0173, 1257},
             {0x011E, 1254}, {0x0131, 1254}, {0x0386, 1253}, {0x03CE, 1253}, {0x0416, 1251},
             {0x0491, 1251}, {0x05D0, 1255}, {0x0627, 1256}, {0x06D2, 1256},
             {0x0108, 7}, {0x014E, 7}, {0x0387, 7}, {0x040D, 7}, {0x2013, 7}, {0x4E2D, 7}}) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.Char));
        // The default 7 is no page in the table, so a fallback cannot pass for a real match.
        EXPECT_EQ(CodePageForChar(c.Char, 7), c.CodePage);
    }
}

TEST_F(CodePagesTest, RunSplittingModeLeavesDashesAndNoBreakSpaceToTheDefault) {
    // 0x96 and 0x97 are control code points with the byte values that page 1252 gives to the en
    // and em dash; they are not 0x2013 and 0x2014.
    for (char16_t c : {u'\u0096', u'\u0097', u'\u00A0'}) {
        EXPECT_EQ(CodePageForChar(c, 7), 1252u);
        SetCodePageRunSplitting(true);
        EXPECT_EQ(CodePageForChar(c, 7), 7u);
        // Switched off inside the loop because the first check of the next round expects the
        // normal mode.
        SetCodePageRunSplitting(false);
    }
}

TEST_F(CodePagesTest, WideToAnsiRuns) {
    const std::u16string text = u"ab\u0416\u0417";
    std::string out(text.size(), '\0');
    // The stray 9 in both lists shows that the call replaces old contents instead of adding to
    // them.
    std::vector<size_t> ends{9};
    std::vector<uint32_t> pages{9};
    WideToAnsiRuns(text.data(), out.data(), text.size(), ends, pages);
    // Ends are exclusive positions in the whole text: units 0 and 1 form the 1252 run ending at 2,
    // units 2 and 3 the 1251 run ending at 4.
    EXPECT_EQ(ends, (std::vector<size_t>{2, 4}));
    EXPECT_EQ(pages, (std::vector<uint32_t>{1252, 1251}));
    EXPECT_EQ(out, "ab\xC6\xC7");

    const std::u16string cjk = u"\u4E2D\u6587";
    std::string bytes(cjk.size(), '\0');
    WideToAnsiRuns(cjk.data(), bytes.data(), cjk.size(), ends, pages);
    EXPECT_EQ(ends, (std::vector<size_t>{2}));
    // No page claims either character, so both share one run marked kNoCodePage, and each place
    // gets a question mark.
    EXPECT_EQ(pages, (std::vector<uint32_t>{kNoCodePage}));
    EXPECT_EQ(bytes, "??");
}

// Runs over mixed text are what converting each unit on its own gives: the
// quick way through ASCII changes neither the runs nor the bytes.
TEST_F(CodePagesTest, RunsOfMixedTextAreThoseOfEachUnitAlone) {
    for (const bool splitting : {false, true}) {
        SetCodePageRunSplitting(splitting);
        for (const std::u16string& text : std::vector<std::u16string>{
                 u"plain ascii only", u"caf\u00E9 na\u00EFve \u20AC\u2014 end.", u"a\u00ADb\u00A0c\u2013d",
                 u"ab\u0416\u0417cd\u03B1", u"\u4E2Dx\u6587", std::u16string(u"\x01\x1F\x7F\x80", 4),
                 // ASCII goes four units at a time: other units at each place of a four.
                 u"0123456\u00E9abcdefg\u0416hijklmn\u00A0opq\u4E2Drstuvwxyz\u0080\u00FF\u0100ABCD.",
                 u"01234\u00E9abc\u0416hijk\u2013\u2014lmnopqrstu"}) {
            SCOPED_TRACE(splitting ? "run splitting" : "no run splitting");
            // No sample text contains '#', so a place that was never written shows up as a
            // difference.
            std::string bytes(text.size(), '#');
            std::vector<size_t> ends;
            std::vector<uint32_t> pages;
            WideToAnsiRuns(text.data(), bytes.data(), text.size(), ends, pages);
            std::string wantBytes;
            std::vector<size_t> wantEnds;
            std::vector<uint32_t> wantPages;
            for (size_t i = 0; i < text.size(); ++i) {
                const uint32_t page = CodePageForChar(text[i], kNoCodePage);
                std::string one;
                // A unit that no page claims is converted with the program page, though its run
                // keeps the kNoCodePage mark.
                WideToAnsi(std::u16string_view(text).substr(i, 1), page == kNoCodePage ? UserCodePage : page, one);
                // Each unit owns exactly one byte, so a result of another length is replaced by a
                // question mark.
                wantBytes += one.size() == 1 ? one : "?";
                // The same page as before stretches the last run, another page opens a new one.
                // The units "ab", two Cyrillic letters and "cd" give the ends 2, 4 and 6.
                if (!wantPages.empty() && wantPages.back() == page)
                    wantEnds.back() = i + 1;
                else {
                    wantPages.push_back(page);
                    wantEnds.push_back(i + 1);
                }
            }
            EXPECT_EQ(bytes, wantBytes);
            EXPECT_EQ(ends, wantEnds);
            EXPECT_EQ(pages, wantPages);
        }
    }
    SetCodePageRunSplitting(false);
}

// A double-byte program code page would need two bytes for a character that
// has one place in the destination.
TEST_F(CodePagesTest, RunsInADoubleBytePageKeepTheirPlaces) {
    UserCodePage = 932;
    const std::u16string text = u"\u3042\u3044a";
    // One byte more than the text needs: the last '#' must survive, which shows that nothing is
    // written past the third place.
    char buffer[4] = {'#', '#', '#', '#'};
    std::vector<size_t> ends;
    std::vector<uint32_t> pages;
    WideToAnsiRuns(text.data(), buffer, text.size(), ends, pages);
    EXPECT_EQ(std::string(buffer, 4), "??a#");
    // The letter a still opens a 1252 run although the program page is 932.
    EXPECT_EQ(pages, (std::vector<uint32_t>{kNoCodePage, 1252}));
}

TEST_F(CodePagesTest, WideToAnsiAndBack) {
    std::string text;
    // The result is the number of bytes, not of characters: two characters give 2 here and 4 in
    // page 932 below.
    EXPECT_EQ(WideToAnsi(u"\u00E9\u20AC", 1252, text), 2u);
    EXPECT_EQ(text, "\xE9\x80");
    EXPECT_EQ(AnsiToWide("\xE9\x80", 1252), u"\u00E9\u20AC");
    EXPECT_EQ(WideToAnsi(u"\u3042\u3044", 932, text), 4u);
    EXPECT_EQ(text, "\x82\xA0\x82\xA2");
    UserCodePage = 1251;
    // Page 0 means UserCodePage in both directions, so 0x0416 becomes the 1251 byte C6 and comes
    // back.
    EXPECT_EQ(WideToAnsi(u"\u0416", 0, text), 1u);
    EXPECT_EQ(text, "\xC6");
    EXPECT_EQ(AnsiToWide("\xC6", 0), u"\u0416");
}
