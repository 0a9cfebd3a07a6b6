/*
 * Wraps the desktop clipboard in free functions, each of which fetches the clipboard afresh
 * through SystemClipboard and falls back to false, an empty value, null or no action when there is
 * none. Data of other types is read through a source laid over the toolkit's data object. Two
 * things outlive a call: the change handler with its single signal connection, and a weak pointer
 * to the data object last set by type, which the ownership test consults.
 */
#include "platform/Clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <utility>

namespace platform {
namespace {

std::function<void()> g_changeHandler;
QMetaObject::Connection g_connection;
// What this program put there last; the desktop's owner test does not
// answer on every platform.
QPointer<QMimeData> g_ours;

// A plain QCoreApplication fails the cast just as a missing one does, so a console program gets
// null instead of a call into QGuiApplication.
QClipboard* SystemClipboard() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr; }

class TClipboardSource final : public TMimeSource {
public:
    explicit TClipboardSource(const QMimeData* data) : m_data(data) {}
    std::vector<std::string> Formats() const override {
        std::vector<std::string> out;
        for (const QString& f : m_data->formats())
            out.push_back(f.toStdString());
        return out;
    }
    std::string Data(const std::string& type) const override {
        const QByteArray bytes = m_data->data(QString::fromStdString(type));
        // The explicit size keeps zero bytes inside binary formats.
        return std::string(bytes.constData(), size_t(bytes.size()));
    }
    std::vector<std::string> Urls() const override {
        std::vector<std::string> out;
        for (const QUrl& url : m_data->urls())
            out.push_back(url.isLocalFile() ? "file://" + url.toLocalFile().toStdString() : url.toString().toStdString());
        return out;
    }

private:
    // Borrowed, not owned: a source must not be used after the data object is gone, which for the
    // clipboard can be as soon as its content changes.
    const QMimeData* m_data;
};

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
    // Stored before the clipboard is looked up, so without an application the handler is kept but
    // not connected until a later call.
    g_changeHandler = std::move(handler);
    QClipboard* clipboard = SystemClipboard();
    if (!clipboard)
        return;
    if (!g_changeHandler) {
        QObject::disconnect(g_connection);
        g_connection = {};
        return;
    }
    // One connection serves all handlers, because the lambda reads g_changeHandler at each signal.
    if (!g_connection)
        g_connection = QObject::connect(clipboard, &QClipboard::dataChanged, [] {
            if (g_changeHandler)
                g_changeHandler();
        });
}

const std::function<void()>& ClipboardChangeHandler() { return g_changeHandler; }

std::unique_ptr<TMimeSource> MimeSourceOf(const void* mimeData) {
    if (!mimeData)
        return nullptr;
    return std::make_unique<TClipboardSource>(static_cast<const QMimeData*>(mimeData));
}

std::unique_ptr<TMimeSource> ClipboardSource() {
    QClipboard* clipboard = SystemClipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data)
        return nullptr;
    return std::make_unique<TClipboardSource>(data);
}

void SetClipboardItems(const std::vector<TMimeItem>& items) {
    QClipboard* clipboard = SystemClipboard();
    if (!clipboard)
        return;
    auto* data = new QMimeData;
    for (const TMimeItem& item : items)
        data->setData(QString::fromStdString(item.Type), QByteArray(item.Bytes.data(), qsizetype(item.Bytes.size())));
    // The clipboard takes ownership here; g_ours only watches the object and turns null once it is
    // deleted.
    clipboard->setMimeData(data);
    g_ours = data;
}

bool ClipboardOwned() {
    QClipboard* clipboard = SystemClipboard();
    // g_ours is tested first, since a null pointer would otherwise equal a null mimeData().
    return clipboard && (clipboard->ownsClipboard() || (g_ours && clipboard->mimeData() == g_ours.data()));
}

void ClearClipboard() {
    if (QClipboard* clipboard = SystemClipboard())
        clipboard->clear();
}

std::string PictureToPng(const std::string& bytes) {
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), qsizetype(bytes.size())))
        return {};
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return std::string(out.constData(), size_t(out.size()));
}

} // namespace platform
