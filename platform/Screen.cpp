/*
 * Reports the primary screen's size and resolution, falling back to fixed values when there is no
 * GUI application, no screen or only the offscreen platform. An override above 0 replaces the
 * resolution but not the size.
 */
#include "platform/Screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform {
namespace {
int g_ppiOverride = 0;

QScreen* Primary() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return nullptr;
    return QGuiApplication::primaryScreen();
}
} // namespace

int ScreenWidth() {
    QScreen* s = Primary();
    return s ? s->geometry().width() : 1280;
}

int ScreenHeight() {
    QScreen* s = Primary();
    return s ? s->geometry().height() : 1024;
}

int ScreenPixelsPerInch() {
    if (g_ppiOverride > 0)
        return g_ppiOverride;
    QScreen* s = Primary();
    // Adding 0.5 before the cast rounds to the nearest integer: 95.6 gives 96.
    return s ? static_cast<int>(s->logicalDotsPerInchY() + 0.5) : 96;
}

void SetScreenPixelsPerInchOverride(int ppi) { g_ppiOverride = ppi; }

} // namespace platform
