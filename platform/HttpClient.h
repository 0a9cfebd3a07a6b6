#pragma once

#include <cstdint>
#include <memory>
#include <string>

// One HTTP or HTTPS request read in blocks, blocking the calling thread
// (which may be any thread once the application object exists). Only http
// and https addresses are fetched, redirects are limited and never lead to
// another scheme or from https to http, and only a 2xx answer counts.
namespace platform {

// How the connection reaches the server: through the desktop's proxy
// settings, or straight.
enum class THttpAccess : uint8_t { Preconfigured, Direct };
// From the server (storing the answer in the cache folder when one is
// given), or from the cache folder only.
enum class THttpSource : uint8_t { Network, CacheOnly };

struct THttpOpenOptions {
    THttpAccess Access = THttpAccess::Preconfigured;
    THttpSource Source = THttpSource::Network;
    std::string CacheFolder; // empty: no cache
    std::string UserAgent;
    // The longest the whole transfer may take, from Open through every seek
    // and read, in milliseconds: a server that drips bytes cannot hold it
    // longer.
    int32_t TimeoutMs = 30'000;
    int32_t MaxRedirects = 5;
};

class THttpConnection {
public:
    THttpConnection();
    ~THttpConnection();
    THttpConnection(const THttpConnection&) = delete;
    THttpConnection& operator=(const THttpConnection&) = delete;

    // Sends the request and waits for the answer's headers; true for a 2xx
    // answer of an http or https address.
    bool Open(const std::string& url, const THttpOpenOptions& options);
    bool IsOpen() const;
    // After a failed Open: the server answered, but not with a 2xx answer
    // (another way of reaching it would get the same answer).
    bool Refused() const;
    // The announced length of the body; -1 when the server gave none.
    int64_t ContentLength() const;
    // Asks the server again for the body from the offset on; true only when
    // it answers with exactly that range (then ContentLength stays the
    // whole length).
    bool SeekTo(uint64_t offset);
    // Up to size bytes of the body: the count read, 0 at its end, -1 when
    // the connection failed or timed out.
    int64_t Read(char* buffer, int64_t size);
    void Close();

private:
    struct TImpl;
    std::unique_ptr<TImpl> m;
};

// True for an absolute http or https address with a host.
bool IsHttpUrl(const std::string& url);

// Adds the certificates of a PEM file to those a server's certificate may
// chain to, for this process; the system's stay trusted and every other
// check stays. False when the file holds none.
bool AddTrustedCertificates(const std::string& pemFile);

// The SHA-256 of a file's bytes as 64 lower-case hex digits; empty when the
// file cannot be read. Checks what a download brought.
std::string FileSha256Hex(const std::string& file);

} // namespace platform
