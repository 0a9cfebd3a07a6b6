#pragma once

namespace platform {

// Milliseconds between two flips of a blinking caret: half the desktop's
// cursor flash cycle. 0 when the desktop turned blinking off; 530 without a
// running GUI application.
int CaretBlinkTime();

} // namespace platform
