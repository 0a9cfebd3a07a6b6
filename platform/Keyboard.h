#pragma once

#include <optional>

// The current state of the modifier keys and mouse buttons.
namespace platform {

struct TInputState {
    bool Shift = false, Control = false, Alt = false;
    // The right Alt key (AltGr) is held; Num Lock is on. The toolkit reports
    // neither, so both follow the key events the program receives: AltGr
    // from its presses and releases, Num Lock from what the numeric pad's
    // keys send (digits with Num Lock on, cursor keys without).
    bool AltGr = false, NumLock = true;
    bool LeftButton = false, RightButton = false, MiddleButton = false;
};

// Nothing is pressed when no GUI application object exists.
TInputState CurrentInputState();

// The key handling reports each toolkit key event (Qt key, modifier bits).
void TrackLockKeys(int toolkitKey, int modifiers, bool press);

// Tests pin the state; none goes back to the real keyboard and mouse.
void SetInputStateOverride(std::optional<TInputState> state);

} // namespace platform
