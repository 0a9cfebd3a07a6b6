// Kept apart from the other keyboard code: the X11 headers define macros
// (None, Bool, KeyPress ...) that clash with the toolkit's names.
#include "platform/Keyboard.h"

#include <QGuiApplication>
#include <qguiapplication_platform.h>

#include <X11/XKBlib.h>

namespace platform {

bool SwitchCapsLockOff() {
    if (PinnedCapsLockOff())
        return true;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    // Releasing the lock modifier is what a press and release of the key
    // does to a lit Caps Lock, without sending the key to other programs.
    if (!XkbLockModifiers(display, XkbUseCoreKbd, LockMask, 0))
        return false;
    XFlush(display);
    NoteCapsLockOff();
    return true;
}

} // namespace platform
