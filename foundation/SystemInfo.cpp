#include "foundation/SystemInfo.h"

#include "platform/Keyboard.h"
#include "platform/Screen.h"

#include <cstdlib>
#include <limits>

namespace {

// Every system the program builds for has what the flags ask, so they start
// out true; ReadWindowsVersion keeps the start-up step in its place.
struct TVersionFlags {
    bool Win2000 = true, WinXP = true, WinVista = true, Win7 = true, Win8 = true;
};
TVersionFlags g_version;

// value * numerator / denominator in 64 bits, halves away from zero; -1 when
// the result does not fit (as the Windows routine answers).
int32_t MulDiv(int32_t value, int32_t numerator, int32_t denominator) {
    if (denominator == 0)
        return -1;
    int64_t product = static_cast<int64_t>(value) * numerator;
    int64_t half = std::llabs(static_cast<int64_t>(denominator)) / 2;
    bool negative = (product < 0) != (denominator < 0);
    int64_t magnitude = (std::llabs(product) + half) / std::llabs(static_cast<int64_t>(denominator));
    int64_t result = negative ? -magnitude : magnitude;
    if (result > std::numeric_limits<int32_t>::max() || result < std::numeric_limits<int32_t>::min())
        return -1;
    return static_cast<int32_t>(result);
}

} // namespace

void ReadWindowsVersion() { g_version = TVersionFlags{}; }
bool IsWindows2000OrLater() { return g_version.Win2000; }
bool IsWindowsXPOrLater() { return g_version.WinXP; }
bool IsWindowsVistaOrLater() { return g_version.WinVista; }
bool IsWindows7OrLater() { return g_version.Win7; }
bool IsWindows8OrLater() { return g_version.Win8; }

bool IsKeyDown(int32_t virtualKey) {
    const platform::TInputState state = platform::CurrentInputState();
    switch (virtualKey) {
    case kVkLButton:
        return state.LeftButton;
    case kVkRButton:
        return state.RightButton;
    case kVkMButton:
        return state.MiddleButton;
    // The platform does not tell the left key from the right one.
    case kVkShift:
    case kVkLShift:
    case kVkRShift:
        return state.Shift;
    case kVkControl:
    case kVkLControl:
    case kVkRControl:
        return state.Control;
    case kVkMenu:
    case kVkLMenu:
    case kVkRMenu:
        return state.Alt;
    default:
        return false;
    }
}

uint16_t GetAsyncShiftState() {
    const platform::TInputState state = platform::CurrentInputState();
    uint16_t bits = 0;
    if (state.Shift)
        bits |= kShiftBitShift;
    if (state.Control)
        bits |= kShiftBitCtrl;
    if (state.LeftButton)
        bits |= kShiftBitLeftButton;
    if (state.RightButton)
        bits |= kShiftBitRightButton;
    return bits;
}

int32_t ScaleByDpi(int32_t value) { return MulDiv(value, platform::ScreenPixelsPerInch(), 96); }
