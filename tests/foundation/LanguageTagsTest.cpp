/*
 * Checks the conversion between language tags such as en-US and numeric language ids in both
 * directions. Single cases cover the fallbacks for unknown or malformed tags, and the last test
 * walks both tables to show that each row can be found. The default-language test replaces the
 * user's locale tag through a platform override.
 */
#include "foundation/text/LanguageTags.h"
#include "platform/Environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

TEST(LanguageTagsTest, TagToLcid) {
    struct Case { const char* Tag; int32_t Id; const char* Why; };
    // The sub-language counts in steps of 1024 on top of the language number. German is 7, so an
    // unknown region gives 7 + 1024 = 0x0407.
    for (const Case& c : std::vector<Case>{
             {"en-US", 0x0409, "table row"},
             {"kok-IN", 0x0457, "three-letter language"},
             {"ko-KR", 0x0412, "neighbour of kok-IN in byte order"},
             {"af-ZA", 0x0436, "first row"},
             {"zu-ZA", 0x0435, "last row"},
             {"de-XX", 0x0407, "unknown region: sub-language 1"},
             {"EN-us", 0, "case matters"},
             {"fr", 0, "no dash"},
             {"1036", 1036, "decimal id"},
             {"", 0, "empty"},
             {"x-abc", 0, "dash too early"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(LanguageTagToLcid(c.Tag), c.Id);
    }
}

TEST(LanguageTagsTest, LcidToTagAndUserDefault) {
    EXPECT_EQ(LcidToLanguageTag(0x040C), "fr-FR");
    EXPECT_EQ(LcidToLanguageTag(12345), "12345");
    platform::SetUserLocaleTagOverride("cs-CZ");
    EXPECT_EQ(UserDefaultLangId(), 0x0405);
    platform::SetUserLocaleTagOverride("xx-YY");
    EXPECT_EQ(UserDefaultLangId(), kLangEnglishUS);
    platform::SetUserLocaleTagOverride("");
}

TEST(LanguageTagsTest, EveryTableRowIsFound) {
    // strcmp compares bytes, so ko-KR sorts before kok-IN because the dash is smaller than k.
    auto byTag = [](const TLangStrAndIntCode& a, const TLangStrAndIntCode& b) { return std::strcmp(a.Tag, b.Tag) < 0; };
    auto tags = LocaleTagTable();
    auto codes = LanguageCodeTable();
    // The row counts are pinned, so adding a row to either table means changing them here.
    EXPECT_EQ(tags.size(), 174u);
    EXPECT_EQ(codes.size(), 70u);
    EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end(), byTag)) << "binary search needs byte order";
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end(), byTag));
    for (const auto& row : tags) {
        SCOPED_TRACE(row.Tag);
        EXPECT_EQ(LanguageTagToLcid(row.Tag), row.Code);
        EXPECT_EQ(LcidToLanguageTag(row.Code), row.Tag) << "no two rows share an id";
    }
    for (const auto& row : codes) {
        SCOPED_TRACE(row.Tag);
        // The made-up region XX makes the lookup fall back to the language row with sub-language
        // 1, hence the added 1024.
        EXPECT_EQ(LanguageTagToLcid(std::string(row.Tag) + "-XX"), row.Code + 1024);
    }
}
