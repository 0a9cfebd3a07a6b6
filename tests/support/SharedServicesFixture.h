#pragma once

#include "document/SharedServices.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/LanguageTags.h"
#include "platform/Screen.h"

#include <gtest/gtest.h>

// The one set-up for tests that need the shared services (fonts, colours,
// kerning, the measuring context): the screen is pinned to 96 pixels per
// inch so that measurements follow by arithmetic.
class SharedServicesTest : public testing::Test {
protected:
    void SetUp() override {
        platform::SetScreenPixelsPerInchOverride(96);
        // The program builds the character tables with its command line.
        BuildCharTables(UserDefaultLangId());
        StartSharedServices();
    }
    void TearDown() override {
        FreeSharedServices();
        platform::SetScreenPixelsPerInchOverride(0);
    }
};
