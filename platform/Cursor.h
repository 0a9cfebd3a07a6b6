#pragma once

#include "platform/DeviceContext.h"

namespace platform {

// Where the mouse pointer is, in screen pixels. Without a display (offscreen
// tests) it is wherever the platform last put it, usually (0, 0).
TPoint CursorPosition();

} // namespace platform
