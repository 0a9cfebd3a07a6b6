#include "platform/Application.h"

#include <QApplication>

#include <cstdlib>
#include <memory>

namespace platform {
namespace {
std::unique_ptr<QApplication> g_app;
}

void StartApplication(int& argc, char** argv, TDisplay display) {
    if (g_app || QCoreApplication::instance())
        return;
    if (display == TDisplay::Offscreen && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    g_app = std::make_unique<QApplication>(argc, argv);
}

// Defined beside the drawing code that fills it.
void FreeRawFontCache();

void StopApplication() {
    FreeRawFontCache();
    g_app.reset();
}

bool ApplicationExists() { return QCoreApplication::instance() != nullptr; }

} // namespace platform
