#include "platform/Application.h"

#include "platform/Instances.h"
#include "platform/MessageDialog.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTimer>

#include <exception>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

namespace platform {

// Beside the hooks that install them.
bool DeliverEventException(std::exception_ptr error);
void CountDeliveredEvent();

namespace {
// An exception that a posted call let escape; the toolkit's loop cannot
// carry it, so the loop ends and RunEventLoop rethrows it.
std::exception_ptr g_escaped;

// Every event passes here, so an exception that escapes its handler is
// caught before it would unwind through the toolkit.
class TApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        CountDeliveredEvent();
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            std::exception_ptr error = std::current_exception();
            if (!DeliverEventException(error) && !g_escaped) {
                g_escaped = error;
                QCoreApplication::exit(1);
            }
            return false;
        }
    }
};
std::unique_ptr<QApplication> g_app;

// The toolkit looks for a runtime folder of its own and complains on stderr
// when the environment names none. The program's private folder, where its
// instance sockets live, is decided first and named to it. A folder the
// session names is left alone: the session's other services are found
// through it.
void NameRuntimeFolder() {
    const char* named = std::getenv("XDG_RUNTIME_DIR");
    if (named && *named)
        return;
    std::string folder = InstanceFolder();
    if (folder.empty())
        return;
    folder.pop_back();
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}
} // namespace

void StartApplication(int& argc, char** argv, TDisplay display) {
    if (g_app || QCoreApplication::instance())
        return;
    if (display == TDisplay::Offscreen && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    NameRuntimeFolder();
    g_app = std::make_unique<TApplication>(argc, argv);
}

// Defined beside the drawing code that fills it.
void FreeRawFontCache();

void StopApplication() {
    FreeRawFontCache();
    g_app.reset();
}

bool ApplicationExists() { return QCoreApplication::instance() != nullptr; }

namespace {
std::string g_title;
}

// Kept apart from the toolkit's display name, which the window system's
// title would repeat after every window's own title, the program's name
// and all.
void SetApplicationTitle(const std::string& title) { g_title = title; }
std::string ApplicationTitle() { return g_title; }

void SetApplicationIcon(const uint8_t* png, size_t size) {
    QImage image;
    if (!png || size == 0 || size > (size_t(1) << 24) || !image.loadFromData(png, int(size), "PNG"))
        return;
    QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));
}

void RunEventLoop() {
    if (!QCoreApplication::instance())
        return;
    g_escaped = nullptr;
    // The program ends its loop itself when the main window closes; a closed
    // message box or a tool window must not end it, nor a quit left over
    // from an earlier loop.
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::removePostedEvents(nullptr, QEvent::Quit);
    SetApplicationTerminating(false);
    QCoreApplication::exec();
    if (std::exception_ptr escaped = std::exchange(g_escaped, nullptr))
        std::rethrow_exception(escaped);
}

void QuitEventLoop() {
    if (QCoreApplication::instance())
        QCoreApplication::quit();
}

void PostToEventLoop(std::function<void()> call) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !call)
        return;
    QTimer::singleShot(0, app, [call = std::move(call)] {
        if (g_escaped)
            return;
        try {
            call();
        } catch (...) {
            g_escaped = std::current_exception();
            QCoreApplication::exit(1);
        }
    });
}

} // namespace platform
