#include "foundation/LanguageTags.h"
#include "platform/Environment.h"

#include <gtest/gtest.h>

TEST(LanguageTagsTest, TagToLcid) {
    struct Case { const char* Tag; int32_t Id; const char* Why; };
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
