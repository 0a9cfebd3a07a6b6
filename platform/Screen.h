#pragma once

namespace platform {

// The primary screen. Without a display (offscreen tests) it reports a
// 1280 x 1024 screen at 96 pixels per inch.
int ScreenWidth();
int ScreenHeight();
int ScreenPixelsPerInch();

// Tests pin the resolution; 0 goes back to the real screen.
void SetScreenPixelsPerInchOverride(int ppi);

} // namespace platform
