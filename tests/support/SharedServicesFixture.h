#pragma once

#include "foundation/SharedServices.h"
#include "platform/Screen.h"

#include <gtest/gtest.h>

// The one set-up for tests that need the shared services (fonts, colours,
// kerning, the measuring context): the screen is pinned to 96 pixels per
// inch so that measurements follow by arithmetic.
class SharedServicesTest : public testing::Test {
protected:
    void SetUp() override {
        platform::SetScreenPixelsPerInchOverride(96);
        StartSharedServices();
    }
    void TearDown() override {
        FreeSharedServices();
        platform::SetScreenPixelsPerInchOverride(0);
    }
};
