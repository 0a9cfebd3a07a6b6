#pragma once

#include <optional>

// The current state of the modifier keys and mouse buttons.
namespace platform {

struct TInputState {
    bool Shift = false, Control = false, Alt = false;
    bool LeftButton = false, RightButton = false, MiddleButton = false;
};

// Nothing is pressed when no GUI application object exists.
TInputState CurrentInputState();

// Tests pin the state; none goes back to the real keyboard and mouse.
void SetInputStateOverride(std::optional<TInputState> state);

} // namespace platform
