#pragma once

#include "platform/HttpClient.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <string>

// What of the HTTP client needs Qt Network: the module modules/Network.cpp,
// opened by the first connection that is opened (platform/HttpClient.cpp).
namespace platform {

// An http or https address with a host: the only ones fetched.
inline bool IsWebScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

// One connection's transfer; THttpConnection's calls, one for one.
class THttpTransfer {
public:
    virtual ~THttpTransfer() = default;
    virtual bool Open(const std::string& url, const THttpOpenOptions& options) = 0;
    virtual bool IsOpen() const = 0;
    virtual bool Refused() const = 0;
    virtual int64_t ContentLength() const = 0;
    virtual bool SeekTo(uint64_t offset) = 0;
    virtual int64_t Read(char* buffer, int64_t size) = 0;
    virtual void Close() = 0;
};

struct TNetworkModule {
    std::unique_ptr<THttpTransfer> (*MakeTransfer)();
    bool (*AddTrustedCertificates)(const std::string& pemFile);
};

} // namespace platform

// The module's one entry point.
extern "C" const platform::TNetworkModule* QulNetworkModule();
