/*
 * Asks the GUI toolkit for the usable part of the primary screen, or falls back on the whole
 * screen's size.
 */
#include "platform/WorkArea.h"

#include "platform/Screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform {

TScreenRect PrimaryWorkArea() {
    QScreen* screen = nullptr;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
        QGuiApplication::platformName() != QLatin1String("offscreen"))
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {0, 0, ScreenWidth(), ScreenHeight()};
    QRect r = screen->availableGeometry();
    // QRect::right() is left + width - 1, so the outside edges are summed instead.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

} // namespace platform
