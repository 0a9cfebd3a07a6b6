#pragma once

#include "platform/Controls.h"

#include <string>

namespace platform {

// The width and height in pixels that a control needs to show its text
// whole in its own font: one line each, an accelerator "&" not counted, a
// button's frame, a check box's indicator and a combo box's frame and arrow
// added. A word-wrapped label needs the height of its lines at its width.
int NeededTextWidth(const TControl& control);
int NeededTextHeight(const TControl& control);

} // namespace platform
