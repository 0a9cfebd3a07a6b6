#include "platform/Keyboard.h"

#include <QGuiApplication>

namespace platform {
namespace {
std::optional<TInputState> g_override;
} // namespace

TInputState CurrentInputState() {
    if (g_override)
        return *g_override;
    TInputState state;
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
