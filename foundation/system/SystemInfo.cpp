#include "foundation/system/SystemInfo.h"

#include "foundation/base/Arithmetic.h"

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
