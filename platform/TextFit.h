#pragma once

#include "platform/Controls.h"

#include <string>

namespace platform {

// The width and height in pixels that a control needs to show its text
// whole in its own font: one line each, an accelerator "&" not counted, a
// button's frame and a check box's indicator added.
int NeededTextWidth(const TControl& control);
int NeededTextHeight(const TControl& control);

} // namespace platform
