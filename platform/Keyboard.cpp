/*
 * Combines two sources into one input state: Shift, Ctrl, Alt and the mouse buttons are asked of
 * the toolkit on each call, while AltGr, Num Lock and Caps Lock are remembered from the key events
 * reported to the two Track functions. A pinned state replaces both sources completely.
 */
#include "platform/Keyboard.h"

#include <QGuiApplication>

namespace platform {
namespace {
std::optional<TInputState> g_override;
bool g_altGr = false;
bool g_numLock = true;
TLockState g_capsLock = TLockState::Unknown;
// The X11 core protocol's Lock modifier bit.
constexpr uint32_t kX11LockMask = 0x2;
} // namespace

void TrackNativeModifiers(int key, uint32_t nativeModifiers, bool press) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // The bits are the state before the event: pressing Caps Lock turns the
    // light the other way.
    bool on = nativeModifiers & kX11LockMask;
    if (key == Qt::Key_CapsLock && press)
        on = !on;
    g_capsLock = on ? TLockState::On : TLockState::Off;
}

void TrackLockKeys(int key, int modifiers, bool press) {
    if (key == Qt::Key_AltGr) {
        g_altGr = press;
        return;
    }
    // The modifier can only set the flag; it is cleared by the release of AltGr itself.
    if (modifiers & Qt::GroupSwitchModifier)
        g_altGr = true;
    if (!press || !(modifiers & Qt::KeypadModifier))
        return;
    // Keypad 7 sends Key_7 with Num Lock on and Key_Home with it off. Keys such as plus send the
    // same either way, so they leave the flag alone.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        g_numLock = true;
    else if ((key >= Qt::Key_Home && key <= Qt::Key_PageDown) || key == Qt::Key_Clear || key == Qt::Key_Insert)
        g_numLock = false;
}

TInputState CurrentInputState() {
    if (g_override)
        return *g_override;
    TInputState state;
    state.AltGr = g_altGr;
    state.NumLock = g_numLock;
    state.CapsLock = g_capsLock;
    // Without a GUI application the toolkit cannot be asked; the remembered lock states are still
    // returned.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return state;
    const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    state.Shift = keys.testFlag(Qt::ShiftModifier);
    state.Control = keys.testFlag(Qt::ControlModifier);
    state.Alt = keys.testFlag(Qt::AltModifier);
    state.LeftButton = buttons.testFlag(Qt::LeftButton);
    state.RightButton = buttons.testFlag(Qt::RightButton);
    state.MiddleButton = buttons.testFlag(Qt::MiddleButton);
    return state;
}

void SetInputStateOverride(std::optional<TInputState> state) { g_override = state; }

bool PinnedCapsLockOff() {
    if (!g_override)
        return false;
    g_override->CapsLock = TLockState::Off;
    return true;
}

void NoteCapsLockOff() { g_capsLock = TLockState::Off; }

} // namespace platform
