#include "platform/HttpClient.h"
#include "platform/EmbeddedModule_p.h"
#include "platform/HttpTransfer_p.h"

#include <QCryptographicHash>
#include <QFile>

namespace platform {
namespace {

// The network's side, opened by the first connection opened or certificate
// added; null when the module cannot be opened (then nothing is fetched, as
// without a network).
const TNetworkModule* Network() {
    static const TNetworkModule* module = [] {
        auto entry = reinterpret_cast<const TNetworkModule* (*)()>(
            EmbeddedModuleEntry(TEmbeddedModule::Network, "QulNetworkModule"));
        return entry ? entry() : nullptr;
    }();
    return module;
}

} // namespace

bool IsHttpUrl(const std::string& url) {
    const QUrl parsed(QString::fromUtf8(url.c_str()), QUrl::StrictMode);
    return parsed.isValid() && IsWebScheme(parsed);
}

bool AddTrustedCertificates(const std::string& pemFile) {
    const TNetworkModule* network = Network();
    return network && network->AddTrustedCertificates(pemFile);
}

std::string FileSha256Hex(const std::string& file) {
    QFile in(QString::fromStdString(file));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&in))
        return {};
    return hash.result().toHex().toStdString();
}

// Made by the first Open, so that a connection that is never opened does not
// open the module.
struct THttpConnection::TImpl {
    std::unique_ptr<THttpTransfer> Transfer;
};

THttpConnection::THttpConnection() : m(std::make_unique<TImpl>()) {}

THttpConnection::~THttpConnection() = default;

bool THttpConnection::Open(const std::string& url, const THttpOpenOptions& options) {
    if (!m->Transfer) {
        const TNetworkModule* network = Network();
        if (!network)
            return false;
        m->Transfer = network->MakeTransfer();
    }
    return m->Transfer->Open(url, options);
}

bool THttpConnection::IsOpen() const { return m->Transfer && m->Transfer->IsOpen(); }

bool THttpConnection::Refused() const { return m->Transfer && m->Transfer->Refused(); }

int64_t THttpConnection::ContentLength() const { return m->Transfer ? m->Transfer->ContentLength() : -1; }

bool THttpConnection::SeekTo(uint64_t offset) { return m->Transfer && m->Transfer->SeekTo(offset); }

int64_t THttpConnection::Read(char* buffer, int64_t size) {
    return m->Transfer ? m->Transfer->Read(buffer, size) : -1;
}

void THttpConnection::Close() {
    if (m->Transfer)
        m->Transfer->Close();
}

} // namespace platform
