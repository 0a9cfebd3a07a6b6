/*
 * Checks that both clocks can be replaced by fixed sources and restored, and that clipboard text
 * survives a round trip and reports its changes.
 */
#include "platform/Clipboard.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace platform;

TEST(ClockTest, TestSourcesReplaceBothClocksUntilCleared) {
    const uint64_t before = TickCount();
    SetTickSource([] { return uint64_t(42); });
    SetWallClockSource([] { return int64_t(1'700'000'000) * 1'000'000'000; });
    EXPECT_EQ(TickCount(), 42u);
    EXPECT_EQ(WallClockNanoseconds(), int64_t(1'700'000'000) * 1'000'000'000);
    // The sources stay in force until cleared, so leaving them would freeze time for later tests
    // in the process.
    SetTickSource(nullptr);
    SetWallClockSource(nullptr);
    EXPECT_GE(TickCount(), before) << "back on the steady clock";
    EXPECT_GT(WallClockNanoseconds(), int64_t(1'700'000'000) * 1'000'000'000);
}

TEST(ClipboardTest, TextRoundTripsAndEachChangeIsReported) {
    int changes = 0;
    SetClipboardChangeHandler([&changes] { ++changes; });
    const std::string text = "Grüße ελληνικά 漢字";
    SetClipboardText(text);
    EXPECT_TRUE(ClipboardHasText());
    EXPECT_EQ(ClipboardText(), text);
    EXPECT_GE(changes, 1);
    const int seen = changes;
    // The handler holds a reference to the local counter, so it must be removed before the test
    // returns.
    SetClipboardChangeHandler(nullptr);
    SetClipboardText("other");
    EXPECT_EQ(changes, seen) << "a removed handler hears nothing";
    EXPECT_EQ(ClipboardText(), "other");
}
