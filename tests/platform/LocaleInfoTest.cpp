/*
 * Checks number formatting by locale tag, and screen measures without a real display.
 */
#include "platform/LocaleInfo.h"
#include "platform/Screen.h"

#include <gtest/gtest.h>

TEST(LocaleInfoTest, NumberSeparators) {
    EXPECT_EQ(platform::LocaleDecimalSeparator("en-US"), ".");
    EXPECT_EQ(platform::LocaleDecimalSeparator("fr-FR"), ",");
    EXPECT_EQ(platform::LocaleThousandSeparator("en-US"), ",");
    EXPECT_EQ(platform::LocaleDigitGrouping("de-DE"), 3);
}

TEST(ScreenTest, OffscreenDefaults) {
    EXPECT_EQ(platform::ScreenPixelsPerInch(), 96);
    // The default must be read first, because this replaces the reported value for the whole
    // process.
    platform::SetScreenPixelsPerInchOverride(120);
    EXPECT_EQ(platform::ScreenPixelsPerInch(), 120);
    platform::SetScreenPixelsPerInchOverride(0);
    EXPECT_GE(platform::ScreenWidth(), 1024);
}
