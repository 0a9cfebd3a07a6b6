/*
 * Pins down fixed tables and their lookups: the format names and file filters, the zoom names, the
 * Unicode blocks and the flags for single languages. The tables are read by position, so a row put
 * in or moved shows up here as a wrong text at a known index.
 */
#include "foundation/base/Constants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ConstantsTest, DocumentFormatTablesFollowTheFormatCodes) {
    EXPECT_STREQ(kDocumentFormatNames[0], "Rich Text Format");
    EXPECT_STREQ(kDocumentFormatNames[3], "OpenDocument ODF");
    EXPECT_STREQ(kDocumentFormatNames[6], "Plain Text");
    EXPECT_STREQ(kDocumentFormatFilters[4], "Encrypted Documents (*.cod)|*.cod");
    EXPECT_STREQ(kDocumentFormatFilters[6], "Text Files (*.txt)|*.txt");
    // Each filter is "description|pattern" with the pattern in the description.
    for (const char* filter : kDocumentFormatFilters) {
        SCOPED_TRACE(filter);
        std::string f = filter;
        size_t bar = f.find('|');
        // Stops here when there is no bar, because bar + 1 would wrap round to 0 and the pattern
        // would become the whole text.
        ASSERT_NE(bar, std::string::npos);
        // "Text Files (*.txt)|*.txt" is cut at the bar, and "(*.txt)" has to occur in the first
        // half.
        EXPECT_NE(f.substr(0, bar).find("(" + f.substr(bar + 1) + ")"), std::string::npos);
    }
    // The batch names have an order of their own: index 3 is the encrypted format here but
    // OpenDocument in the table above.
    EXPECT_STREQ(kBatchFormatNames[3], "Encrypted COD Documents");
}

TEST(ConstantsTest, ZoomKindNames) {
    struct Case { int32_t Kind; const char* Name; };
    for (const Case& c : std::vector<Case>{
             {0, ""}, {1, "Page Width"}, {2, "Text Width"}, {3, "Whole Pages"}, {4, "Two Pages"},
             {5, ""}, {-1, ""}}) {
        SCOPED_TRACE(c.Kind);
        EXPECT_STREQ(ZoomKindName(c.Kind), c.Name);
    }
}

TEST(ConstantsTest, UnicodeRangeIndex) {
    struct Case { uint32_t Code; int32_t Index; const char* Name; };
    for (const Case& c : std::vector<Case>{
             {0x0020, 0, "Basic Latin"},
             {0x007F, 0, "Basic Latin"},
             {0x0080, 1, "Latin-1"},
             {0x00E9, 1, "Latin-1"},
             {0x0416, 8, "Cyrillic"},
             {0x4E2D, 100, "CJK Unified Ideographs"},
             {0xD800, 106, "High Surrogates"},
             {0xFFEF, 119, "Halfwidth and Fullwidth Forms"}}) {
        SCOPED_TRACE(c.Code);
        // The index is used on the table next, so a wrong one ends the test first.
        ASSERT_EQ(UnicodeRangeIndex(c.Code), c.Index);
        EXPECT_STREQ(kUnicodeRanges[c.Index].Name, c.Name);
    }
    for (uint32_t code : {0x0000u, 0x001Fu, 0x07C0u, 0x08FFu, 0x1A20u, 0xA4D0u, 0xFFF0u, 0xFFFFu,
                          0x10000u}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(UnicodeRangeIndex(code), kNoUnicodeRange) << "control codes and gaps";
    }
}

TEST(ConstantsTest, EveryBlockFindsItself) {
    // Both ends belong to a block. Looking them up also finds blocks that overlap at an end, since
    // the lookup would then return the other one.
    for (int32_t i = 0; i < kUnicodeRangeCount; ++i) {
        SCOPED_TRACE(kUnicodeRanges[i].Name);
        EXPECT_EQ(UnicodeRangeIndex(kUnicodeRanges[i].First), i);
        EXPECT_EQ(UnicodeRangeIndex(kUnicodeRanges[i].Last), i);
    }
}

TEST(ConstantsTest, LanguageSpecificFlags) {
    EXPECT_EQ(kAutocorrectLangFlags[0].Language, 12);
    EXPECT_EQ(kAutocorrectLangFlags[0].FlagCount, 3);
    EXPECT_STREQ(kAutocorrectLangFlags[0].Captions[2], "Accept unaccented UPPERCASE characters (EDITION)");
    EXPECT_EQ(kAutocorrectLangFlags[1].Language, 10);
    // FlagCount tells how many of the captions count for the language.
    EXPECT_EQ(kAutocorrectLangFlags[1].FlagCount, 1);
    EXPECT_STREQ(kAutocorrectLangFlags[1].Captions[0],
                 "Replace \"a\" and \"o\" in ordinals with \"ª\" and \"º\" (\"1o\" >> \"1º\")");
    EXPECT_EQ(kSpellcheckLangFlags[0].Language, 12);
    EXPECT_EQ(kSpellcheckLangFlags[0].FlagCount, 1);
}
