#pragma once

namespace platform {

// A rectangle in screen pixels; Right and Bottom lie just outside it.
struct TScreenRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The part of the primary screen that windows may cover: the screen without
// the desktop's panels and docks. Without a display (offscreen tests) it is
// the whole 1280 x 1024 screen that platform/Screen.h reports.
TScreenRect PrimaryWorkArea();

} // namespace platform
