#pragma once

#include "platform/Controls.h"

namespace platform {

// With a padding set, the combo box's list opens as wide as its widest
// item's text plus the padding, never narrower than the box; -1 keeps the
// box's width (the default).
void SetComboListPadding(TComboBox& combo, int padding);

} // namespace platform
