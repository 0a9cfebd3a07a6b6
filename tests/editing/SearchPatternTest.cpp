/*
 * Compiles find and replacement texts and checks the result, the error message and the shape of
 * the token tree. The compile functions read the global FindOptions and FindFormat and leave their
 * results in globals such as FindPatternRoot, ReplacePatternRoot and PatternError, so options must
 * be set before the call and results read before the next one. A replacement is checked against
 * the groups of the find pattern compiled last, which is why CompileFindPattern has to run first.
 */
#include "editing/SearchPattern.h"

#include "document/ParStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Options and formats are global, so they are reset before a test and again after it; otherwise a
// setting such as UseWildcards would leak into the next test.
struct PatternTest : ::testing::Test {
    void SetUp() override {
        FindOptions = {};
        FindFormat.Clear();
        ReplaceFormat.Clear();
    }
    void TearDown() override { SetUp(); }
};

TEST_F(PatternTest, CompileMessages) {
    struct Case {
        std::u16string Find;
        bool Wildcards;
        bool Ok;
        // An empty text with Ok false stands for a pattern that is refused without a message, such
        // as "<" alone or "(*)@".
        std::string Error;
    };
    // Counts must satisfy 1 <= minimum <= maximum, so {0}, {0,0} and {3,2} fail, and 99999999999
    // exceeds 32 bits and must be refused instead of wrapping. Caret codes are read in both modes,
    // while brackets, bars and repeats have a meaning only with wildcards: "(a)" compiles without
    // them as plain text.
    for (const Case& c : std::vector<Case>{
             {u"^", false, false, "\"^\" must be followed by a character to form a valid special character."},
             {u"^&", false, false, "\"^&\" is not allowed."},
             {u"^5", false, false, "\"^5\" is not allowed."},
             {u"^u5", false, false, "\"^u5\" is not allowed."},
             {u"^99999", false, false, "\"^99999\" is not allowed."},
             {u"^x", false, false, "\"^x\" is not allowed."},
             {u"a\x01", false, false, ""},
             {u"a{0,0}", true, false, "\"{0,0}\" is not allowed."},
             {u"a{0}", true, false, "\"{0}\" is not allowed."},
             {u"a{,2}", true, false, "\"{,2}\" is not allowed."},
             {u"a{3,2}", true, false, "\"{3,2}\" is not allowed."},
             {u"a{2x}", true, false, "\"{2x}\" is not allowed."},
             {u"a{2", true, false, "Missing closing bracket \"}\"."},
             {u"a{2,3 }", true, false, "Missing closing bracket \"}\"."},
             {u"a{99999999999}", true, false, "\"{99999999999}\" is not allowed."},
             {u"a{1,99999999999}", true, false, "\"{1,99999999999}\" is not allowed."},
             {u"{2}", true, false, "\"{\" must be preceded by a character."},
             {u"@", true, false, "\"@\" must be preceded by a character."},
             {u"a|@", true, false, "\"|@\" is not allowed."},
             {u"a|{2}", true, false, "\"|{\" is not allowed."},
             {u"[z-a]", true, false, "\"[...z-a...\" is not allowed."},
             {u"[a-^p]", true, false, "\"[...-^...\" is not allowed."},
             {u"[-a]", true, false, "\"[-\" is not allowed."},
             {u"[a--b]", true, false, "\"[...--\" is not allowed."},
             {u"[^p-a]", true, false, "\"[^...-\" is not allowed."},
             {u"[a-]", true, false, "\"...-]\" is not allowed."},
             {u"[^?]", true, false, "\"[...^?...]\" is not allowed."},
             {u"[]", true, false, "\"[]\" is not allowed."},
             {u"[ab", true, false, "Missing closing bracket \"]\"."},
             {u"[", true, false, "Missing closing bracket \"]\"."},
             {u"(a(b))", true, false, "\"(...(...)...)\" is not allowed."},
             {u"(ab", true, false, "Missing closing bracket \")\"."},
             {u"ab)", true, false, "Closing bracket \")\" with no opening bracket."},
             {u"ab]", true, false, "Closing bracket \"]\" with no opening bracket."},
             {u"ab}", true, false, "Closing bracket \"}\" with no opening bracket."},
             {u"(*)@", true, false, ""},
             {u"(*){1,}", true, false, ""},
             {u"(<)", true, false, ""},
             {u"<>", true, false, "\"<>\" is not allowed."},
             {u"<", true, false, ""},
             {u"a><b", true, false, "\"><\" is not allowed."},
             {u"<<<<a", true, false, "\"<<<<\" is not allowed."},
             {u"a<>", true, false, "\"<>\" is not allowed."},
             {u"a||b", true, false, "\"||\" is not allowed."},
             {u"(a|b)", true, false, "\"(...|...)\" is not allowed."},
             {u"a|b|c|d", true, false, "\"...|...|...|...\" is not allowed."},
             {u"a\\", true, false, "\"\\\" must be followed by a character."},
             {u"\\1", true, false, "\"\\1\" is not a valid group number."},
             {u"(a)\\0", true, false, "\"\\0\" is not a valid group number."},
             {u"(ab)@", true, true, ""},
             {u"(a)\\1", true, true, ""},
             {u"abc|def", true, true, ""},
             {u"<<a", true, true, ""},
             {u"(a)", false, true, ""},
         }) {
        SCOPED_TRACE(std::string(c.Find.begin(), c.Find.end()));
        FindOptions.UseWildcards = c.Wildcards;
        EXPECT_EQ(CompileFindPattern(c.Find), c.Ok);
        // Checked for good patterns too, so a successful compile must clear the message left by
        // the row before.
        EXPECT_EQ(PatternError, c.Error);
    }
}

TEST_F(PatternTest, CaretCodesAndMappedCharacters) {
    struct Case {
        std::u16string Find;
        uint16_t Code;
        bool Caret;
    };
    // Different spellings lead to the same code, and FromCaretCode tells them apart. "^u8212" is
    // the decimal number of U+2014, the em dash; "^0150" is the en dash in the Windows code page,
    // the same as a typed U+2013. Letters are case-sensitive: "^l" is a line break, "^L" a class
    // of characters.
    for (const Case& c : std::vector<Case>{{u"^^", u'^', true},
                                           {u"^t", kCodeTab, true},
                                           {u"\t", kCodeTab, false},
                                           {u"^13", kCodeParEnd, true},
                                           {u"^p", kCodeParEnd, true},
                                           {u"^u8212", kCodeEmDash, true},
                                           {u"^0150", kCodeEnDash, true},
                                           {u"\u2013", kCodeEnDash, false},
                                           {u"^l", kCodeLineBreak, true},
                                           {u"^L", kPatLower, true},
                                           {u"\u00AD", kCodeNonBreakingHyphen, false},
                                           {u"^-", kCodeOptionalHyphen, true}}) {
        SCOPED_TRACE(std::string(c.Find.begin(), c.Find.end()));
        ASSERT_TRUE(CompileFindPattern(c.Find)) << PatternError;
        ASSERT_EQ(FindPatternRoot.Children.size(), 1u);
        EXPECT_EQ(FindPatternRoot.Children[0]->Code, c.Code);
        EXPECT_EQ(FindPatternRoot.Children[0]->FromCaretCode, c.Caret);
    }
    ASSERT_TRUE(CompileFindPattern(u"a^-b"));
    // An optional hyphen in the pattern turns skipping off, since the search must then see
    // hyphens. The next compile without one turns it on again.
    EXPECT_FALSE(SkipOptionalHyphens);
    ASSERT_TRUE(CompileFindPattern(u"ab"));
    EXPECT_TRUE(SkipOptionalHyphens);
}

TEST_F(PatternTest, ReplacementRules) {
    struct Case {
        std::u16string Find, Replace;
        bool Wildcards, Ok;
        std::string Error;
    };
    // "\1" needs a group in the find text, so it fails after "a" and works after "(a)(b)". It is
    // also refused when the find text has alternatives, as in "(a)|(b)", and when "^&" stands in
    // the same replacement.
    for (const Case& c : std::vector<Case>{
             {u"a", u"^b", false, false, "\"^b\" is not allowed."},
             {u"a", u"^1", false, false, "\"^1\" is not allowed."},
             {u"a", u"^2", false, false, "\"^2\" is not allowed."},
             {u"a", u"\\1", true, false, "\"\\1\" is not a valid group number."},
             {u"(a)|(b)", u"\\1", true, false, "\"\\1\" is not allowed."},
             {u"(a)(b)", u"^&\\1", true, false, "\"^&...\\n\" is not allowed."},
             {u"(a)(b)", u"\\1x\\2", true, true, ""},
             {u"a", u"*?", true, true, ""},
             {u"a", u"^&^c", false, true, ""},
         }) {
        SCOPED_TRACE(std::string(c.Replace.begin(), c.Replace.end()));
        FindOptions.UseWildcards = c.Wildcards;
        ASSERT_TRUE(CompileFindPattern(c.Find)) << PatternError;
        EXPECT_EQ(CompileReplacePattern(c.Replace), c.Ok);
        EXPECT_EQ(PatternError, c.Error);
    }
    FindOptions.UseWildcards = true;
    ASSERT_TRUE(CompileFindPattern(u"a"));
    ASSERT_TRUE(CompileReplacePattern(u"*"));
    // Wildcard signs have no special meaning in a replacement, even with wildcards on, so the
    // asterisk becomes an ordinary character.
    EXPECT_EQ(ReplacePatternRoot.Children[0]->Kind, kTokenChar);
    EXPECT_EQ(ReplacePatternRoot.Children[0]->Code, u'*');
}

TEST_F(PatternTest, TreeShapes) {
    FindOptions.UseWildcards = true;
    ASSERT_TRUE(CompileFindPattern(u"a{2,}"));
    EXPECT_TRUE(FindPatternRoot.Children[0]->Greedy);
    EXPECT_EQ(FindPatternRoot.Children[0]->Maximum, kUnbounded);
    ASSERT_TRUE(CompileFindPattern(u"a@"));
    EXPECT_FALSE(FindPatternRoot.Children[0]->Greedy);
    // Braces make a repeat greedy for a plain character, as in "a{2,}" above, but not for "?".
    ASSERT_TRUE(CompileFindPattern(u"?{1,}"));
    EXPECT_FALSE(FindPatternRoot.Children[0]->Greedy);
    ASSERT_TRUE(CompileFindPattern(u"abc|def"));
    // Three characters stand before the bar, hence 3.
    EXPECT_EQ(FindPatternRoot.FirstBar, 3);
    ASSERT_TRUE(CompileFindPattern(u"[a-z]"));
    // This refers into the global tree, so it has to be used before the next compile.
    const auto& ranges = FindPatternRoot.Children[0]->Ranges;
    // An entry packs both ends of a range into 16 bits each, so a single character appears twice:
    // 0xE6 gives 0x00E600E6. The letters æ (U+00E6) and œ (U+0153) must be part of a to z although
    // their codes lie outside it.
    EXPECT_NE(std::find(ranges.begin(), ranges.end(), 0xE6u | 0xE6u << 16), ranges.end());
    EXPECT_NE(std::find(ranges.begin(), ranges.end(), 0x153u | 0x153u << 16), ranges.end());

    FindOptions.UseWildcards = false;
    ASSERT_TRUE(CompileFindPattern(u"(a)"));
    // Without wildcards the brackets are characters of their own: "(", "a" and ")".
    EXPECT_EQ(FindPatternRoot.Children.size(), 3u);

    // The empty find text with only character attributes: the longest run.
    FindFormat.Chars[kCharBold] = 1;
    ASSERT_TRUE(CompileFindPattern(u""));
    EXPECT_TRUE(DefaultPatternUsed);
    ASSERT_EQ(FindPatternRoot.Children.size(), 1u);
    EXPECT_TRUE(FindPatternRoot.Children[0]->Greedy);
    EXPECT_TRUE(FindPatternRoot.Children[0]->IsAnyChar());

    // Whole words bind only where the pattern starts or ends with a word character.
    FindFormat.Clear();
    FindOptions.WholeWords = true;
    ASSERT_TRUE(CompileFindPattern(u"-ab"));
    // The hyphen, "a", "b" and a word end make four. No word start is added, because the pattern
    // begins with a hyphen.
    ASSERT_EQ(FindPatternRoot.Children.size(), 4u);
    EXPECT_EQ(FindPatternRoot.Children[0]->Kind, kTokenChar);
    EXPECT_EQ(FindPatternRoot.Children[3]->Kind, kTokenWordEnd);
}

} // namespace
