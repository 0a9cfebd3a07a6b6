/*
 * Checks case mapping, comparison, collation keys and display names by locale tag. The levels of
 * comparison run from Sensitive through Insensitive, which still tells accents apart, to Loose,
 * which ignores them too.
 */
#include "platform/Locale.h"

#include <gtest/gtest.h>

using platform::TCaseSense;

TEST(LocaleTest, CaseMappingKeepsOneCharacterForOne) {
    struct Case { const char* Tag; std::u16string Text, Upper, Lower; };
    for (const Case& c : std::vector<Case>{
             {"en-US", u"Stra\u00DFe", u"STRA\u00DFE", u"stra\u00DFe"},
             {"tr-TR", u"iI", u"\u0130I", u"i\u0131"},
             {"en-US", u"iI", u"II", u"ii"},
             {"ru-RU", u"\u043F\u0440\u0438", u"\u041F\u0420\u0418", u"\u043F\u0440\u0438"},
             {"", u"\U00010428", u"\U00010400", u"\U00010428"}}) {
        SCOPED_TRACE(c.Tag);
        EXPECT_EQ(platform::UpperCase(c.Text, c.Tag), c.Upper);
        EXPECT_EQ(platform::LowerCase(c.Text, c.Tag), c.Lower);
    }
}

TEST(LocaleTest, CompareWithAndWithoutCase) {
    EXPECT_EQ(platform::CompareText(u"Abc", u"aBC", "en-US", TCaseSense::Insensitive), 0);
    EXPECT_NE(platform::CompareText(u"Abc", u"aBC", "en-US", TCaseSense::Sensitive), 0);
    EXPECT_NE(platform::CompareText(u"caf\u00E9", u"cafe", "fr-FR", TCaseSense::Insensitive), 0);
    // The hyphen counts; a collation that skips punctuation would call these equal.
    EXPECT_NE(platform::CompareText(u"a-b", u"ab", "en-US", TCaseSense::Insensitive), 0);
    // Alphabetical order, not code order, in which the capital B comes before a.
    EXPECT_LT(platform::CompareText(u"apple", u"Banana", "en-US", TCaseSense::Sensitive), 0);
}

TEST(LocaleTest, CollationKeysOrderAsCompareText) {
    const std::vector<std::u16string> texts{u"apple", u"Apple", u"\u00E4pple", u"banana", u"apple pie", u"b",
                                            u"", u"Zebra", u"zebra crossing", u"1st"};
    for (TCaseSense sense : {TCaseSense::Sensitive, TCaseSense::Insensitive}) {
        // Compares each of the ten texts with every one, itself included, in both orders: 100
        // pairs for each sense.
        for (const std::u16string& a : texts)
            for (const std::u16string& b : texts) {
                const int compared = platform::CompareText(a, b, "en-US", sense);
                const std::string ka = platform::CollationKey(a, "en-US", sense);
                const std::string kb = platform::CollationKey(b, "en-US", sense);
                // Keys are compared byte by byte as plain strings, so sorting by stored keys must
                // give the same order as CompareText, and equal keys must mean equal texts.
                EXPECT_EQ(compared < 0, ka < kb);
                EXPECT_EQ(compared == 0, ka == kb);
            }
    }
}

TEST(LocaleTest, LooseComparisonIgnoresCaseAndMarks) {
    EXPECT_EQ(platform::CompareText(u"Caf\u00E9", u"cafe", "fr-FR", TCaseSense::Loose), 0);
    EXPECT_NE(platform::CompareText(u"cafe", u"cafi", "fr-FR", TCaseSense::Loose), 0);
    struct Case { char16_t A, B; bool Same; };
    // The ligature ae is a letter of its own and not an a with a mark, so its key differs from
    // that of a.
    for (const Case& c : std::vector<Case>{{u'e', u'\u00E9', true},
                                           {u'E', u'\u00E9', true},
                                           {u'i', u'\u00EF', true},
                                           {u'e', u'f', false},
                                           {u'a', u'\u00E6', false}}) {
        SCOPED_TRACE(static_cast<int>(c.B));
        // Only equality of the keys matters; their values are not checked.
        EXPECT_EQ(platform::LooseCharKey(c.A, "en-US") == platform::LooseCharKey(c.B, "en-US"), c.Same);
    }
}

TEST(LocaleTest, DisplayNamesInEnglish) {
    EXPECT_EQ(platform::LocaleDisplayName("en-US"), "English (United States)");
    EXPECT_EQ(platform::LocaleDisplayName("fr-FR"), "French (France)");
    EXPECT_EQ(platform::LocaleDisplayName(""), "");
}
