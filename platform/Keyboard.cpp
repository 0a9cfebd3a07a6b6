#include "platform/Keyboard.h"

#include <QGuiApplication>

namespace platform {
namespace {
std::optional<TInputState> g_override;
bool g_altGr = false;
bool g_numLock = true;
} // namespace

void TrackLockKeys(int key, int modifiers, bool press) {
    if (key == Qt::Key_AltGr) {
        g_altGr = press;
        return;
    }
    if (modifiers & Qt::GroupSwitchModifier)
        g_altGr = true;
    if (!press || !(modifiers & Qt::KeypadModifier))
        return;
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

} // namespace platform
