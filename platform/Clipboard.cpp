#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>

#include <utility>

namespace platform {
namespace {

std::function<void()> g_changeHandler;
QMetaObject::Connection g_connection;

QClipboard* SystemClipboard() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr; }

} // namespace

bool ClipboardHasText() {
    QClipboard* clipboard = SystemClipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasText();
}

std::string ClipboardText() {
    QClipboard* clipboard = SystemClipboard();
    return clipboard ? clipboard->text().toStdString() : std::string();
}

void SetClipboardText(const std::string& utf8) {
    if (QClipboard* clipboard = SystemClipboard())
        clipboard->setText(QString::fromStdString(utf8));
}

void SetClipboardChangeHandler(std::function<void()> handler) {
    g_changeHandler = std::move(handler);
    QClipboard* clipboard = SystemClipboard();
    if (!clipboard)
        return;
    if (!g_changeHandler) {
        QObject::disconnect(g_connection);
        g_connection = {};
        return;
    }
    if (!g_connection)
        g_connection = QObject::connect(clipboard, &QClipboard::dataChanged, [] {
            if (g_changeHandler)
                g_changeHandler();
        });
}

} // namespace platform
