/*
 * Checks the lookup tables that sort 8-bit character codes into word delimiters, punctuation,
 * digits and the like, and the small functions beside them. The tables are global and are filled
 * by BuildCharTables for a language id; the fixture does that before each of its tests, and some
 * tests then rebuild or alter them. The CharSetsTest cases use constant sets and functions, so
 * they run without the fixture. Expected values are spelled out as numbers, mostly at the edges
 * where membership changes.
 */
#include "foundation/text/CharTables.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// In a Windows language id the low 10 bits are the language and the bits above are the region:
// 0x0C0A and 0x080A share language 0x0A and differ only in region, 3 against 2.
constexpr int32_t kSpanishSpain = 0x0C0A;
constexpr int32_t kSpanishMexico = 0x080A;
constexpr int32_t kEnglishUS = 0x0409;

class CharTablesTest : public testing::Test {
protected:
    // Rebuilding here keeps the Spanish marks or dialog quotes set by one test from showing up in
    // the next.
    void SetUp() override { BuildCharTables(kEnglishUS); }
};

// Collects the codes with a non-zero entry in ascending order, so comparing the result with a list
// also proves that no other code is a member. The table must have 256 entries.
std::vector<int> Members(const TCharTable& table) {
    std::vector<int> members;
    for (int c = 0; c < 256; ++c)
        if (table[c])
            members.push_back(c);
    return members;
}

} // namespace

TEST_F(CharTablesTest, SetsAtTheirBoundaries) {
    // Table is a reference, so a row reads the live global table and not a copy of it.
    struct Case { const TCharTable& Table; uint8_t Code; uint8_t Member; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {WordDelimiterChars, 1, 0, "below the special codes"},
             {WordDelimiterChars, 2, 1, "paragraph end"},
             {WordDelimiterChars, 16, 0, "optional hyphen keeps a word whole"},
             {WordDelimiterChars, 18, 0, "a 16-bit character is part of a word"},
             {WordDelimiterChars, 39, 0, "apostrophe keeps a word whole"},
             {WordDelimiterChars, 45, 1, "hyphen"},
             {WordDelimiterChars, 65, 0, "letter"},
             {WordDelimiterChars, 187, 1, "guillemet"},
             {WordDelimiterChars, 191, 0, "inverted question mark outside Spanish"},
             {WordDelimiterCharsNoSpace, 32, 0, "no blank"},
             {WordDelimiterCharsNoSpace, 33, 1, "else the same"},
             {BreakAfterChars, 45, 1, "after a hyphen"},
             {BreakAfterChars, 17, 0, "not after a note mark"},
             {BlankChars, 12, 1, "no-break space"},
             {BlankChars, 13, 0, "non-breaking hyphen"},
             {LeadingPunctChars, 128, 1, "euro sign"},
             {LeadingPunctChars2, 128, 0, "the second set leaves out the euro"},
             {TrailingPunctChars, 58, 1, "colon"},
             {TrailingPunctChars2, 58, 0, "the second set leaves out the colon"},
             {TrailingPunctChars2, 61, 1, "equals"},
             {PlainTextChars, 31, 0, "control"},
             {PlainTextChars, 32, 1, "blank"},
             {PlainTextChars, 92, 0, "backslash"},
             {PlainTextChars, 124, 1, "bar"},
             {PlainTextChars, 150, 0, "en dash becomes a code"},
             {PlainTextChars, 160, 0, "no-break space becomes a code"},
             {PlainTextChars, 255, 1, "last"},
             {FileNameBadChars, 47, 1, "slash"},
             {FileNameBadChars, 92, 1, "backslash"},
             {FileNameBadChars, 46, 0, "dot"}}) {
        // The code is widened to int because a uint8_t would be streamed as a character.
        SCOPED_TRACE(testing::Message() << c.Why << " (" << int(c.Code) << ")");
        EXPECT_EQ(c.Table[c.Code], c.Member);
    }
    EXPECT_EQ(Members(ObjectCodeChars), (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Members(SentenceEndChars), (std::vector<int>{33, 46, 63}));
    EXPECT_EQ(Members(DigitChars), (std::vector<int>{48, 49, 50, 51, 52, 53, 54, 55, 56, 57}));
}

TEST_F(CharTablesTest, Maps) {
    EXPECT_EQ(LowerCaseMap['A'], 'a');
    EXPECT_EQ(LowerCaseMap['Z'], 'z');
    EXPECT_EQ(LowerCaseMap['a'], 'a');
    EXPECT_EQ(LowerCaseMap[0xC4], 0xC4) << "only ASCII";
    EXPECT_EQ(LowerCaseMap[0], 0);
    EXPECT_EQ(LetterLowerMap['Q'], 'q');
    EXPECT_EQ(LetterLowerMap['q'], 'q');
    // Unlike LowerCaseMap, which returns other characters unchanged, this map gives 0 for anything
    // but an ASCII letter, so it can also serve as a letter test.
    EXPECT_EQ(LetterLowerMap['5'], 0);
    EXPECT_EQ(LetterLowerMap[0xE4], 0);

    struct Hex { char C; uint8_t Value; };
    // 255 marks a character that is no hex digit; 0 could not, since it is the value of '0'. The
    // same goes for the NUL character, which must not pass as a zero.
    for (const Hex& h : std::vector<Hex>{
             {'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15}, {'g', 255},
             {'G', 255}, {' ', 255}, {'\0', 255}}) {
        SCOPED_TRACE(h.C);
        EXPECT_EQ(HexDigitValue[static_cast<uint8_t>(h.C)], h.Value);
    }

    EXPECT_EQ(CodeDisplayChar[2], 182);
    EXPECT_EQ(CodeDisplayChar[5], 164);
    EXPECT_EQ(CodeDisplayChar[16], 45);
    EXPECT_EQ(CodeDisplayChar[3], 0) << "no substitute";
    EXPECT_EQ(CharToCode[11], 7);
    EXPECT_EQ(CharToCode[160], 12);
    EXPECT_EQ(CharToCode[31], 16);
    EXPECT_EQ(CharToCode['a'], 0);
}

TEST_F(CharTablesTest, SpanishLocaleAddsInvertedMarks) {
    for (int32_t id : {kSpanishSpain, kSpanishMexico}) {
        SCOPED_TRACE(id);
        BuildCharTables(id);
        for (int c : {161, 191}) {
            EXPECT_EQ(WordDelimiterChars[c], 1);
            EXPECT_EQ(WordDelimiterCharsNoSpace[c], 1);
            EXPECT_EQ(LeadingPunctChars[c], 1);
            // The inverted marks join only the first leading set; the second set and the trailing
            // set stay as they are in English.
            EXPECT_EQ(LeadingPunctChars2[c], 0);
            EXPECT_EQ(TrailingPunctChars[c], 0);
        }
    }
    BuildCharTables(kEnglishUS);
    EXPECT_EQ(WordDelimiterChars[161], 0) << "rebuilding starts afresh";
    EXPECT_EQ(LeadingPunctChars[191], 0);
}

TEST_F(CharTablesTest, DialogQuotesSplitWordsWhileSuppressed) {
    const std::vector<int> quotes{39, 96, 145, 146};
    SuppressDialogQuoteChars();
    for (int c : quotes) {
        EXPECT_EQ(WordDelimiterChars[c], 1) << c;
        EXPECT_EQ(WordDelimiterCharsNoSpace[c], 1) << c;
    }
    RestoreDialogQuoteChars();
    for (int c : quotes) {
        EXPECT_EQ(WordDelimiterChars[c], 0) << c;
        EXPECT_EQ(WordDelimiterCharsNoSpace[c], 0) << c;
    }
    // These two checks show that restoring touches only the four quotes: 34 was a delimiter before
    // and stays one, and the blank does not slip into the set without spaces.
    EXPECT_EQ(WordDelimiterChars[34], 1) << "the double quote stays a delimiter";
    EXPECT_EQ(WordDelimiterCharsNoSpace[32], 0);
}

TEST(CharSetsTest, ConstantSets) {
    EXPECT_TRUE(InvertedMarks.Contains(161));
    EXPECT_TRUE(InvertedMarks.Contains(191));
    EXPECT_FALSE(InvertedMarks.Contains(33));
    for (int c : {34, 39, 96, 132, 145, 146, 147, 148, 171, 187})
        EXPECT_TRUE(QuoteChars.Contains(static_cast<uint8_t>(c))) << c;
    EXPECT_FALSE(QuoteChars.Contains(149));
    for (int c : {2, 3, 4, 5, 10, 11, 16, 17})
        EXPECT_TRUE(ControlCodeSet.Contains(static_cast<uint8_t>(c))) << c;
    EXPECT_FALSE(ControlCodeSet.Contains(6));
    EXPECT_FALSE(ControlCodeSet.Contains(255));
}

TEST(CharSetsTest, SpecialCharCode) {
    struct Case { char16_t C; uint8_t Code; };
    // Input is a character, output a code, and the two number ranges must not be mixed up: 160
    // gives code 12, yet character 13 has no code and gives 255. Dashes are accepted both as
    // Windows-1252 values and as Unicode, so 150 and 0x2013 both give 15. 0x2004 sits in a gap
    // between two mapped spaces.
    for (const Case& c : std::vector<Case>{
             {9, 9}, {150, 15}, {0x2013, 15}, {151, 14}, {0x2014, 14}, {160, 12},
             {173, 13}, {0x2011, 13}, {0x2002, 19}, {0x2003, 20}, {0x2005, 21},
             {u'x', 255}, {0x2004, 255}, {0x2010, 255}, {13, 255}, {0xFFFF, 255}}) {
        SCOPED_TRACE(int(c.C));
        EXPECT_EQ(SpecialCharCode(c.C), c.Code);
    }
}

TEST(CharSetsTest, LanguageQuoteRule) {
    struct Case { int32_t Id; int32_t Rule; const char* Why; };
    // For French the language part 0x0C alone decides, even with region 0. English needs the
    // region too: 0x0409 gives 1 but 0x0809 gives 0.
    for (const Case& c : std::vector<Case>{
             {0x040C, 2, "French of France"},
             {0x080C, 2, "French of Belgium"},
             {0x0409, 1, "English, United States"},
             {0x0809, 0, "English, United Kingdom"},
             {0x0407, 0, "German"},
             {0x000C, 2, "French without a region"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(LanguageQuoteRule(c.Id), c.Rule);
    }
}

TEST(CharSetsTest, DefaultStatusBarPanels) {
    // The step lies at a width of 1024, where 0x1A7F adds the bits 0x1800 to 0x027F and drops
    // none.
    EXPECT_EQ(DefaultStatusBarPanels(1023), 0x027F);
    EXPECT_EQ(DefaultStatusBarPanels(1024), 0x1A7F);
    // Without a display the primary screen is 1280 pixels wide.
    EXPECT_EQ(DefaultStatusBarPanels(), 0x1A7F);
}
