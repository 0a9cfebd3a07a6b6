#pragma once

#include <cstdint>
#include <optional>

// The current state of the modifier keys and mouse buttons.
namespace platform {

// A lock key's light, where the desktop tells it.
enum class TLockState : uint8_t { Unknown, Off, On };

struct TInputState {
    bool Shift = false, Control = false, Alt = false;
    // The right Alt key (AltGr) is held; Num Lock is on. The toolkit reports
    // neither, so both follow the key events the program receives: AltGr
    // from its presses and releases, Num Lock from what the numeric pad's
    // keys send (digits with Num Lock on, cursor keys without).
    bool AltGr = false, NumLock = true;
    // Caps Lock as the last key event's native modifier bits gave it; only
    // the X11 desktop reports them, elsewhere it stays unknown.
    TLockState CapsLock = TLockState::Unknown;
    bool LeftButton = false, RightButton = false, MiddleButton = false;
};

// Nothing is pressed when no GUI application object exists.
TInputState CurrentInputState();

// The key handling reports each toolkit key event (Qt key, modifier bits).
void TrackLockKeys(int toolkitKey, int modifiers, bool press);
// The native modifier bits of a key event (QKeyEvent::nativeModifiers) of
// the toolkit key, pressed or released.
void TrackNativeModifiers(int toolkitKey, uint32_t nativeModifiers, bool press);

// Tests pin the state; none goes back to the real keyboard and mouse.
void SetInputStateOverride(std::optional<TInputState> state);

// Turns Caps Lock off on the desktop's keyboard; false where the desktop
// offers no way (only X11 does). A pinned state is switched instead.
bool SwitchCapsLockOff();
// Helpers of SwitchCapsLockOff: the pinned state's Caps Lock goes off (false
// when nothing is pinned); the tracked state learns that the light is off.
bool PinnedCapsLockOff();
void NoteCapsLockOff();

} // namespace platform
