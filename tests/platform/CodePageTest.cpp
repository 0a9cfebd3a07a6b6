/*
 * Checks conversion between Windows code pages and UTF-16 in both directions, for single-byte and
 * double-byte pages. Besides ordinary characters it covers bytes without an assigned character,
 * text the page cannot hold, damaged pairs and unknown page numbers. CharByteLength is tested
 * separately, as the way to step through bytes one character at a time.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::CodePageToUtf16;
using platform::Utf16ToCodePage;

// Bytes as Windows decodes them, including those a strict decoder rejects.
TEST(CodePageTest, SingleByteTablesMatchWindows) {
    struct Case { uint32_t CodePage; uint8_t Byte; char16_t Char; };
    // Bytes without a character of their own still decode to something unique: 0x81 in 1252
    // becomes U+0081, and others land in the private use area. Page 42 adds 0xF000 to a printable
    // byte, so 0x41 gives 0xF041, but leaves the control byte 0x0D alone.
    for (const Case& c : std::vector<Case>{
             {1252, 0x80, 0x20AC}, {1252, 0x81, 0x0081}, {1252, 0x8D, 0x008D}, {1252, 0x9F, 0x0178},
             {1252, 0xE9, 0x00E9}, {1250, 0x8A, 0x0160}, {1250, 0x83, 0x0083}, {1251, 0xC0, 0x0410},
             {1251, 0x98, 0x0098}, {1253, 0xA2, 0x0386}, {1253, 0xAA, 0xF8F9}, {1253, 0xFF, 0xF8FB},
             {1254, 0xD0, 0x011E}, {1255, 0xCA, 0x05BA}, {1255, 0xD9, 0xF88D}, {1255, 0xFD, 0x200E},
             {1256, 0x81, 0x067E}, {1257, 0xA1, 0xF8FC}, {1257, 0xC2, 0x0100}, {1258, 0xCC, 0x0300},
             {874, 0xA1, 0x0E01}, {874, 0x81, 0x0081}, {874, 0xDB, 0xF8C1}, {874, 0xFF, 0xF8C8},
             {10000, 0x80, 0x00C4}, {10000, 0xA5, 0x2022}, {437, 0x01, 0x0001}, {437, 0xB0, 0x2591},
             {850, 0xD5, 0x0131}, {42, 0x41, 0xF041}, {42, 0x0D, 0x000D}}) {
        SCOPED_TRACE(testing::Message() << c.CodePage << " byte " << int(c.Byte));
        std::string byte(1, static_cast<char>(c.Byte));
        EXPECT_EQ(CodePageToUtf16(c.CodePage, byte), std::u16string(1, c.Char));
        EXPECT_EQ(Utf16ToCodePage(c.CodePage, std::u16string(1, c.Char)), byte);
    }
}

// The way back works only if no two bytes of a page share a character, so one duplicate in a table
// would fail here.
TEST(CodePageTest, EverySingleByteSurvivesARoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    for (uint32_t codePage : {874u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u, 1257u,
                              1258u, 10000u, 437u, 850u}) {
        SCOPED_TRACE(codePage);
        std::u16string wide = CodePageToUtf16(codePage, all);
        ASSERT_EQ(wide.size(), 256u);
        EXPECT_EQ(Utf16ToCodePage(codePage, wide), all);
    }
}

TEST(CodePageTest, MissingCharactersBecomeQuestionMarks) {
    // U+0100 is not reduced to a plain A; each character the page lacks becomes its own question
    // mark.
    EXPECT_EQ(Utf16ToCodePage(1252, u"A\u0100\u4E00"), "A??");
    EXPECT_EQ(Utf16ToCodePage(1251, u"\u00E9"), "?");
    // Each half of a pair on its own, so the text keeps one byte per unit.
    EXPECT_EQ(Utf16ToCodePage(1252, u"\U0001F600"), "??");
    // Here a surrogate pair gives one question mark, unlike the two from the single-byte page
    // above.
    EXPECT_EQ(Utf16ToCodePage(932, u"a\U0001F600b"), "a?b");
}

TEST(CodePageTest, DoubleBytePagesMatchWindows) {
    struct Case { uint32_t CodePage; std::u16string Text; std::string Bytes; };
    for (const Case& c : std::vector<Case>{
             {932, u"\u3042", "\x82\xA0"},          // hiragana a
             {932, u"\uFF71", "\xB1"},              // half-width katakana a
             {932, u"\uFF5E", "\x81\x60"},          // Windows' wave dash
             {932, u"\\", "\\"},
             {936, u"\u4E2D", "\xD6\xD0"},
             {936, u"\u20AC", "\x80"},
             {949, u"\uAC00", "\xB0\xA1"},
             {950, u"\u4E2D", "\xA4\xA4"},
             {950, u"abc", "abc"}}) {
        SCOPED_TRACE(testing::Message() << c.CodePage);
        // Both directions are checked with the same row, so each pair must be the preferred
        // mapping both ways.
        EXPECT_EQ(Utf16ToCodePage(c.CodePage, c.Text), c.Bytes);
        EXPECT_EQ(CodePageToUtf16(c.CodePage, c.Bytes), c.Text);
    }
}

TEST(CodePageTest, LeadAndTrailBytes) {
    struct Case { uint32_t CodePage; std::string Bytes; size_t Length; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {932, "\x82\xA0", 2, "hiragana"},
             {932, "\x83\x5D", 2, "a trail byte in the ASCII range"},
             {932, "\xB1\x82", 1, "half-width katakana stands alone"},
             {932, "\x82", 1, "a lead byte cut off by the end"},
             {932, "\x82 ", 1, "a lead byte before a byte that cannot trail"},
             {936, "\x81\x81", 2, "in 936 a byte may lead and trail"},
             {949, "\xB0\x5B", 1, "949 allows no punctuation as trail"},
             {950, "\xA4\x80", 1, "950 allows no 0x80 as trail"},
             {1252, "\x82\xA0", 1, "single-byte pages have no lead bytes"},
             {932, "", 0, "nothing"}}) {
        SCOPED_TRACE(c.Why);
        // The length is 0 only for empty input in these cases. A lead byte without a valid trail
        // counts as 1, so a loop that advances by this length still moves past damaged text.
        EXPECT_EQ(platform::CharByteLength(c.CodePage, c.Bytes), c.Length);
    }
    // A pair the page leaves unassigned is one unknown character, not two.
    EXPECT_EQ(CodePageToUtf16(932, "\x85\x40" "a"), u"?a");
    EXPECT_EQ(platform::DoubleByteChar(932, 0x82, 0xA0), u'\u3042');
    EXPECT_EQ(platform::DoubleByteChar(936, 0xD6, 0xD0), u'\u4E2D');
    // An unassigned pair gives a question mark here too, in line with the string conversion.
    EXPECT_EQ(platform::DoubleByteChar(932, 0x85, 0x40), u'?');
}

TEST(CodePageTest, DamagedDoubleByteTextAndUnknownPages) {
    EXPECT_EQ(CodePageToUtf16(932, "a\x82"), u"a?"); // lead byte cut off by the end
    // An unknown page gives an empty result, just as empty input would. Callers that must tell the
    // two apart have to ask IsCodePageSupported first.
    EXPECT_TRUE(CodePageToUtf16(12345, "abc").empty());
    EXPECT_TRUE(Utf16ToCodePage(12345, u"abc").empty());
    // 65001 is the Windows number for UTF-8, which these tables do not handle.
    EXPECT_FALSE(platform::IsCodePageSupported(65001));
    EXPECT_TRUE(platform::IsDoubleByteCodePage(949));
    EXPECT_TRUE(platform::CodePageHasChar(1252, u'\u20AC'));
    EXPECT_FALSE(platform::CodePageHasChar(1252, u'\u0100'));
}
