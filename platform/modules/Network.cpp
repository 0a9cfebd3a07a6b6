/*
 * Runs HTTP transfers on Qt's asynchronous network classes behind a blocking interface, and
 * exports a table with the transfer factory and a certificate loader. Opening prepares a manager
 * with its proxy and optional disk cache, sends a GET and waits in a local event loop for the
 * final headers; reading waits the same way for body bytes. Seeking sends a new request on the
 * same manager. One clock, started at opening, limits all these waits together, so the time a
 * caller spends between reads counts too.
 */
#include "platform/HttpTransfer_p.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace platform {

namespace {

// The reply keeps at most this much unread, so a fast server cannot make a
// slow reader hold its whole body.
constexpr qint64 kReadBufferSize = 1024 * 1024;

// 0 stands for no HTTP status: none has arrived yet, or the request failed before one could.
int StatusOf(QNetworkReply* reply) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

// The body's announced length, -1 when none. After a redirect the toolkit
// may keep the redirect's own length beside the final answer's ("0, 10");
// the last is the final answer's.
int64_t AnnouncedLength(QNetworkReply* reply) {
    const QByteArray raw = reply->rawHeader("Content-Length");
    if (raw.isEmpty())
        return -1;
    bool ok = false;
    const qlonglong length = raw.split(',').last().trimmed().toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}


// The reply is a child of Manager, so DropReply must run before Manager is reset; otherwise the
// manager would delete the reply and leave Reply dangling.
struct TTransferState {
    std::unique_ptr<QNetworkAccessManager> Manager;
    QNetworkReply* Reply = nullptr;
    THttpOpenOptions Options;
    QUrl Url;
    int64_t Length = -1;
    int Redirects = 0;
    bool Open = false;
    bool Refused = false;
    // Started by Open: one deadline for the whole transfer.
    QElapsedTimer Clock;

    void DropReply() {
        if (!Reply)
            return;
        // Disconnected first because abort() emits finished(), and no handler should run for a
        // reply that is being discarded.
        QObject::disconnect(Reply, nullptr, nullptr, nullptr);
        Reply->abort();
        delete Reply;
        Reply = nullptr;
    }

    // Runs this thread's events until the condition holds, the reply
    // reports something new or the transfer's deadline passes; false when it
    // has passed.
    bool WaitFor(const std::function<bool()>& done) {
        // The condition is tested before the clock, so bytes already buffered are still handed out
        // after the deadline.
        while (!done()) {
            const qint64 left = Options.TimeoutMs - Clock.elapsed();
            if (left <= 0 || !Reply)
                return false;
            // Each wake-up only leads to another test of the condition. With a limit of 30000 ms
            // and 12000 ms gone, the next round sleeps at most 18000 ms.
            QEventLoop loop;
            QTimer timer;
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
            QObject::connect(Reply, &QNetworkReply::readyRead, &loop, &QEventLoop::quit);
            QObject::connect(Reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            QObject::connect(Reply, &QNetworkReply::metaDataChanged, &loop, &QEventLoop::quit);
            QObject::connect(Reply, &QNetworkReply::redirected, &loop, &QEventLoop::quit);
            timer.start(static_cast<int>(left));
            loop.exec();
        }
        return true;
    }

    // A redirect status does not end the wait: after a 302 the loop goes on until the 200 behind
    // it. A finished reply ends it whatever its status, so a connection error or a refused
    // redirect does not use up the deadline.
    bool HeadersDone() const {
        if (!Reply)
            return true;
        if (Reply->isFinished())
            return true;
        const int status = StatusOf(Reply);
        return status != 0 && (status < 300 || status >= 400);
    }

    // Replaces the current reply with a request for the body from offset on, and returns once the
    // final headers are in. True for a 2xx status, or for a cache-only answer that has no error.
    // On failure the new reply stays in place until the caller drops it.
    bool Send(uint64_t offset) {
        DropReply();
        QNetworkRequest request(Url);
        // Under this policy a redirect is followed only after redirectAllowed() is emitted, which
        // leaves the decision to the handler below.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setMaximumRedirectsAllowed(Options.MaxRedirects);
        if (!Options.UserAgent.empty())
            request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(Options.UserAgent));
        // Offsets count bytes as sent, so the body must not be re-encoded.
        request.setRawHeader("Accept-Encoding", "identity");
        if (offset > 0) {
            // Offset 500 asks for "bytes=500-". Such a partial body is neither taken from the
            // cache nor stored there.
            request.setRawHeader("Range", QByteArray("bytes=") + QByteArray::number(qulonglong(offset)) + "-");
            request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
            request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        } else if (Options.Source == THttpSource::CacheOnly) {
            request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysCache);
        } else {
            request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        }
        Redirects = 0;
        Reply = Manager->get(request);
        Reply->setReadBufferSize(kReadBufferSize);
        QNetworkReply* reply = Reply;
        const bool fromHttps = Url.scheme().toLower() == QLatin1String("https");
        // Refuses a target that is not a web address, a step from https down to another scheme,
        // and one redirect too many: with a maximum of 5 the sixth fails. The abort finishes the
        // reply, which ends the wait in Send. The reply is also the context object, so the
        // connection ends with it.
        QObject::connect(reply, &QNetworkReply::redirected, reply, [this, reply, fromHttps](const QUrl& target) {
            const bool downgrade = fromHttps && target.scheme().toLower() != QLatin1String("https");
            if (!IsWebScheme(target) || downgrade || ++Redirects > Options.MaxRedirects) {
                reply->abort();
                return;
            }
            emit reply->redirectAllowed();
        });
        if (!WaitFor([this] { return HeadersDone(); }))
            return false;
        const int status = StatusOf(Reply);
        // A final status outside 2xx and 3xx counts as the server's refusal: 404 and 503 do, a
        // missing status after a network failure does not.
        Refused = status != 0 && status / 100 != 2 && (status < 300 || status >= 400);
        // A 2xx reply that has finished with an error still passes, so Read can deliver the bytes
        // that arrived before it returns -1.
        if (Reply->error() != QNetworkReply::NoError && !(Reply->isFinished() && StatusOf(Reply) / 100 == 2))
            return false;
        return StatusOf(Reply) / 100 == 2 || (Options.Source == THttpSource::CacheOnly && Reply->error() == QNetworkReply::NoError);
    }
};

class TQtTransfer final : public THttpTransfer {
public:
    ~TQtTransfer() override { Close(); }

    bool Open(const std::string& url, const THttpOpenOptions& options) override {
        Close();
        m.Refused = false;
        // QEventLoop, on which the waits depend, needs an application object.
        if (!QCoreApplication::instance())
            return false;
        m.Url = QUrl(QString::fromUtf8(url.c_str()), QUrl::StrictMode);
        if (!m.Url.isValid() || !IsWebScheme(m.Url))
            return false;
        m.Options = options;
        m.Clock.start();
        m.Manager = std::make_unique<QNetworkAccessManager>();
        if (options.Access == THttpAccess::Direct) {
            m.Manager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        } else {
            const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(m.Url));
            if (!proxies.isEmpty())
                m.Manager->setProxy(proxies.first());
        }
        if (!options.CacheFolder.empty()) {
            // The manager takes ownership of the cache, so Close frees both.
            auto* cache = new QNetworkDiskCache(m.Manager.get());
            cache->setCacheDirectory(QString::fromStdString(options.CacheFolder));
            m.Manager->setCache(cache);
        }
        if (!m.Send(0)) {
            const bool refused = m.Refused;
            Close();
            m.Refused = refused;
            return false;
        }
        m.Length = AnnouncedLength(m.Reply);
        m.Open = true;
        return true;
    }

    bool IsOpen() const override { return m.Open; }

    // Close leaves this flag as it is, so a caller can still ask after a failed Open whether the
    // server refused.
    bool Refused() const override { return m.Refused; }

    int64_t ContentLength() const override { return m.Length; }

    // The old reply is dropped before the new answer is known, so after false the former reading
    // position is lost.
    bool SeekTo(uint64_t offset) override {
        if (!m.Open)
            return false;
        if (offset == 0)
            return m.Send(0);
        // A server that ignores the range answers 200 with the body from byte 0, so only 206 is
        // accepted.
        if (!m.Send(offset) || StatusOf(m.Reply) != 206)
            return false;
        // "bytes first-last/total": the range must start where we stopped and
        // belong to a body of the length we know.
        static const QRegularExpression range(QStringLiteral("^bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)$"));
        const QRegularExpressionMatch match = range.match(QString::fromLatin1(m.Reply->rawHeader("Content-Range")).trimmed());
        if (!match.hasMatch() || match.captured(1).toULongLong() != offset)
            return false;
        // For offset 500 of a 2000-byte body, "bytes 500-1999/2000" passes; a total of 2100 fails,
        // as it belongs to a different body. A total of "*" or an unknown Length cannot be
        // compared and is accepted.
        return match.captured(3) == QLatin1String("*") || m.Length < 0 || match.captured(3).toLongLong() == m.Length;
    }

    // Returns the number of bytes read, which may be less than size, 0 at the end of the body, and
    // -1 for an error, a passed deadline or a size below 1.
    int64_t Read(char* buffer, int64_t size) override {
        if (!m.Open || !m.Reply || size <= 0)
            return -1;
        if (!m.WaitFor([this] { return m.Reply->bytesAvailable() > 0 || m.Reply->isFinished(); }))
            return -1;
        if (m.Reply->bytesAvailable() > 0)
            return m.Reply->read(buffer, size);
        return m.Reply->error() == QNetworkReply::NoError ? 0 : -1;
    }

    void Close() override {
        m.DropReply();
        m.Manager.reset();
        m.Open = false;
        m.Length = -1;
    }

private:
    TTransferState m;
};

// Adds to the process-wide default TLS configuration, keeping the authorities already in it; false
// when the file yields no certificate.
bool TrustCertificates(const std::string& pemFile) {
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(QString::fromStdString(pemFile));
    if (certificates.isEmpty())
        return false;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return true;
}

std::unique_ptr<THttpTransfer> MakeTransfer() { return std::make_unique<TQtTransfer>(); }

} // namespace
} // namespace platform

extern "C" __attribute__((visibility("default"))) const platform::TNetworkModule* QulNetworkModule() {
    static const platform::TNetworkModule module{platform::MakeTransfer, platform::TrustCertificates};
    return &module;
}
