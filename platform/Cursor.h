#pragma once

#include "platform/DeviceContext.h"

#include <cstddef>
#include <cstdint>

namespace platform {

class TControl;

// Where the mouse pointer is, in screen pixels. Without a display (offscreen
// tests) it is wherever the platform last put it, usually (0, 0).
TPoint CursorPosition();

// Ids of the application's cursor table. 0 leaves the cursor to the
// control (the arrow); 1 to 7 are the system's cursors; the program's own
// cursors follow from 8.
using TCursorId = int32_t;
constexpr TCursorId crDefault = 0, crArrow = 1, crSizeNESW = 2, crSizeNS = 3, crSizeNWSE = 4, crSizeWE = 5,
                    crWait = 6, crNo = 7;

// Gives the control the cursor and, when the pointer is over the control,
// shows it at once instead of at the next move of the mouse. An id that
// the table does not hold shows the arrow.
void SetCursorNow(TControl& control, TCursorId cursor);

// Gives a program cursor (8 and up) its picture: PNG bytes and the hot
// spot within it. Without a picture the id shows the nearest system shape.
void SetProgramCursorImage(TCursorId cursor, const uint8_t* png, size_t size, int32_t hotX, int32_t hotY);

// The id last given to the control (crDefault when none was).
TCursorId ControlCursor(const TControl& control);

// The cursor that the control's window shows now, as an id of the system
// part of the table (crArrow for the window's default; crDefault for a
// cursor outside that part).
TCursorId ShownCursor(const TControl& control);

} // namespace platform
