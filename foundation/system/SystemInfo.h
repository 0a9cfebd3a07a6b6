#pragma once

#include <cstdint>

// Version flags of the system the program runs on. The program only runs
// where all of them hold; the rest of the program still tests them.
// ReadWindowsVersion sets them at start-up.
void ReadWindowsVersion();
bool IsWindows2000OrLater();
bool IsWindowsXPOrLater();
bool IsWindowsVistaOrLater();
bool IsWindows7OrLater();
bool IsWindows8OrLater();

// Virtual key codes answered by IsKeyDown.
constexpr int32_t kVkLButton = 0x01, kVkRButton = 0x02, kVkMButton = 0x04;
constexpr int32_t kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12; // kVkMenu is Alt
constexpr int32_t kVkLShift = 0xA0, kVkRShift = 0xA1, kVkLControl = 0xA2, kVkRControl = 0xA3,
                  kVkLMenu = 0xA4, kVkRMenu = 0xA5;

// True while the key or mouse button is held; false for keys whose state is
// not known (every key other than those above).
bool IsKeyDown(int32_t virtualKey);

// Shift-state bits of GetAsyncShiftState.
constexpr uint16_t kShiftBitShift = 1 << 0;
constexpr uint16_t kShiftBitCtrl = 1 << 2;
constexpr uint16_t kShiftBitLeftButton = 1 << 3;
constexpr uint16_t kShiftBitRightButton = 1 << 4;

// The Shift and Ctrl keys and the left and right mouse buttons held now.
uint16_t GetAsyncShiftState();

// A length in pixels at 96 pixels per inch, scaled to the screen's
// resolution; halves round away from zero.
int32_t ScaleByDpi(int32_t value);
