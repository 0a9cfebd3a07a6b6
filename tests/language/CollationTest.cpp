/*
 * Checks the weights that words are sorted by, language by language. The tables are compared byte
 * for byte with what the collator gives, the built rows are checked for order and for covering the
 * known locale tags, and short word lists are sorted to see the resulting order. A language's
 * weights belong to one code page, so the first two tests get it through the same helper.
 */
#include "foundation/text/CodePages.h"
#include "foundation/text/LanguageTags.h"
#include "language/Collation.h"
#include "language/CollationWeights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A locale without an ANSI code page of its own gives 0; 1252 is then used, so that there are
// always 256 single bytes to weigh.
uint32_t CodePageOf(int32_t lcid) {
    const uint32_t codePage = LocaleAnsiCodePage(lcid);
    return codePage ? codePage : 1252;
}

// The tables of every language id hold the weights the collator gives now,
// whether the build made them or the collator is asked at run time.
TEST(CollationTest, EveryLanguageWeighsAsItsCollator) {
    std::vector<int32_t> ids = {0x7FFF, 0x0400}; // an id the tables do not know, the user's default
    for (const TLangStrAndIntCode& row : LocaleTagTable())
        ids.push_back(row.Code);
    for (const int32_t lcid : ids) {
        SCOPED_TRACE(lcid);
        const std::array<uint16_t, 256> expected =
            CollationWeightsFromCollator(LcidToLocaleTag(lcid), SingleByteChars(CodePageOf(lcid)));
        const TLangTables tables(lcid);
        // Differences are counted and reported once for each language, which keeps a wrong table
        // from printing up to 256 failures.
        int wrong = 0;
        for (int b = 0; b < 256; ++b)
            wrong += tables.Weight(static_cast<uint8_t>(b)) != expected[b];
        EXPECT_EQ(wrong, 0) << LcidToLocaleTag(lcid) << " in code page " << CodePageOf(lcid);
    }
}

TEST(CollationTest, BuiltRowsAreSortedAndCoverEveryTag) {
    const std::span<const TBuiltCollation> rows = BuiltCollations();
    ASSERT_FALSE(rows.empty());
    // The order must be strict, by tag and then by code page, so a repeated pair fails as well as
    // a misplaced one.
    for (size_t i = 1; i < rows.size(); ++i) {
        const std::string a = rows[i - 1].Tag, b = rows[i].Tag;
        EXPECT_TRUE(a < b || (a == b && rows[i - 1].CodePage < rows[i].CodePage)) << a << " before " << b;
    }
    // Tag and code page must match in the same row: a tag built for another code page does not
    // count, as the same byte may be another letter there.
    for (const TLangStrAndIntCode& row : LocaleTagTable()) {
        const std::string tag = LcidToLocaleTag(row.Code);
        const uint32_t codePage = CodePageOf(row.Code);
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                                [&](const TBuiltCollation& r) { return r.Tag == tag && r.CodePage == codePage; }))
            << tag << " in code page " << codePage;
    }
}

// Words in each language's order as a lexicon sorts them: letter case
// ignored, accented letters where the language puts them.
TEST(CollationTest, LexiconsSortInTheLanguagesOrder) {
    struct Case {
        int32_t Lcid;
        std::vector<std::string> Sorted;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {0x0409, {"apple", "Banana", "cote", "cotton", "c\xF4te", "dog"},
              "English: an accented letter after its plain one, before the next letter"},
             {0x041D, {"zon", "\xE5r", "\xE4pple", "\xF6l"}, "Swedish: \xE5, \xE4 and \xF6 come after z"},
             {0x0407, {"azur", "\xE4rger", "bauer"}, "German: \xE4 goes with a"},
             {0x0C0A, {"nube", "\xF1u", "oso"}, "Spanish: \xF1 is a letter between n and o"}}) {
        SCOPED_TRACE(c.Why);
        const TLangTables& tables = LangTables(c.Lcid);
        // The words go in backwards. A stable sort leaves words that compare equal in the order it
        // met them, so two words wrongly given equal weight would stay reversed and fail the test.
        std::vector<std::string> words(c.Sorted.rbegin(), c.Sorted.rend());
        std::stable_sort(words.begin(), words.end(),
                         [&](const std::string& a, const std::string& b) { return tables.Compare(a, b) < 0; });
        EXPECT_EQ(words, c.Sorted);
        EXPECT_EQ(tables.Compare("Apple", "aPPLE"), 0) << "letter case is ignored";
    }
}

} // namespace
