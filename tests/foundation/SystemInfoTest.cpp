/*
 * Checks the Windows-style system queries: version flags, held keys and buttons, and scaling by
 * screen resolution. Most input and resolution tests pin a known state through a scoped object,
 * query it and release it at the end of the scope, so nothing leaks into the next test.
 */
#include "foundation/system/SystemInfo.h"

#include "platform/Keyboard.h"
#include "platform/Screen.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// Pins the keyboard and mouse for one test and lets go afterwards.
class PinnedInput {
public:
    explicit PinnedInput(const platform::TInputState& state) { platform::SetInputStateOverride(state); }
    // Clears the override instead of restoring an earlier one, so pins must not be nested.
    ~PinnedInput() { platform::SetInputStateOverride(std::nullopt); }
};

class PinnedDpi {
public:
    explicit PinnedDpi(int ppi) { platform::SetScreenPixelsPerInchOverride(ppi); }
    // Zero stands for "no override" and brings back the real resolution.
    ~PinnedDpi() { platform::SetScreenPixelsPerInchOverride(0); }
};

} // namespace

TEST(SystemInfoTest, AllVersionFlagsHold) {
    ReadWindowsVersion();
    EXPECT_TRUE(IsWindows2000OrLater());
    EXPECT_TRUE(IsWindowsXPOrLater());
    EXPECT_TRUE(IsWindowsVistaOrLater());
    EXPECT_TRUE(IsWindows7OrLater());
    EXPECT_TRUE(IsWindows8OrLater());
}

TEST(SystemInfoTest, ShiftStateBits) {
    struct Case { platform::TInputState State; uint16_t Bits; const char* Why; };
    platform::TInputState ctrlRight;
    ctrlRight.Control = ctrlRight.RightButton = true;
    platform::TInputState shiftLeftAlt;
    shiftLeftAlt.Shift = shiftLeftAlt.LeftButton = shiftLeftAlt.Alt = shiftLeftAlt.MiddleButton = true;
    // Shift is bit 0, Ctrl bit 2, the left button bit 3 and the right button bit 4.
    for (const Case& c : std::vector<Case>{
             {{}, 0, "nothing held"},
             {ctrlRight, (1 << 2) | (1 << 4), "Ctrl and the right button"},
             {shiftLeftAlt, (1 << 0) | (1 << 3), "Alt and the middle button have no bit"}}) {
        SCOPED_TRACE(c.Why);
        PinnedInput pin(c.State);
        EXPECT_EQ(GetAsyncShiftState(), c.Bits);
    }
}

TEST(SystemInfoTest, IsKeyDownMapsVirtualKeys) {
    platform::TInputState state;
    state.Control = state.RightButton = true;
    PinnedInput pin(state);
    EXPECT_TRUE(IsKeyDown(kVkControl));
    // The state does not tell left from right, so a held Ctrl also answers for the right Ctrl key.
    EXPECT_TRUE(IsKeyDown(kVkRControl));
    EXPECT_TRUE(IsKeyDown(kVkRButton));
    EXPECT_FALSE(IsKeyDown(kVkShift));
    EXPECT_FALSE(IsKeyDown(kVkMenu));
    EXPECT_FALSE(IsKeyDown(kVkLButton));
    EXPECT_FALSE(IsKeyDown('A'));
}

TEST(SystemInfoTest, NothingHeldOnTheOffscreenDisplay) {
    // Nothing is pinned here; the answer comes from the platform itself.
    EXPECT_FALSE(IsKeyDown(kVkShift));
    EXPECT_EQ(GetAsyncShiftState(), 0);
}

TEST(SystemInfoTest, ScaleByDpiRoundsHalvesAwayFromZero) {
    struct Case { int Ppi; int32_t Value, Expected; };
    // The factor is the resolution over 96: 15 at 144 gives 22.5 and so 23, while -1 at 120 gives
    // -1.25 and so -1.
    for (const Case& c : std::vector<Case>{
             {96, 28, 28}, {120, 28, 35}, {144, 15, 23}, {120, 2, 3}, // 2.5 -> 3
             {120, -2, -3}, {120, -1, -1}, {144, 0, 0}, {192, 57, 114},
             {192, INT_MAX, -1}}) { // does not fit: the Windows answer
        SCOPED_TRACE(testing::Message() << c.Value << " at " << c.Ppi);
        PinnedDpi pin(c.Ppi);
        EXPECT_EQ(ScaleByDpi(c.Value), c.Expected);
    }
}
