#pragma once

// A tiny HTTP/1.1 server on 127.0.0.1 for the download tests: one thread,
// one connection at a time, each answer made by the test's handler. Nothing
// reaches beyond this machine. With TLS it shows a certificate for 127.0.0.1
// made for this run (TestCertificate), which a client trusts only when the
// test adds it to the trusted certificates.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <cerrno>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct THttpTestRequest {
    std::string Method;
    std::string Path; // with its query
    std::string Range; // the Range header's value, empty when none
};

struct THttpTestResponse {
    int Status = 200;
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;
    // Sends only this many bytes of the body, then closes (-1: the whole body).
    int64_t CutAfter = -1;
    // Adds a Content-Length of the whole body.
    bool SendLength = true;
    // Sends the body one byte at a time, this long apart (0: at once).
    int DripMs = 0;
    // Sends the body again and again until the client goes away.
    bool Endless = false;
};

// A certificate and key for 127.0.0.1, made once per name and run with the
// openssl tool: "trusted" for the one a test trusts, any other name for one it
// does not. The certificate file; empty when the tool is missing.
inline std::string TestCertificate(const std::string& name = "trusted") {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qul-tls-" + std::to_string(::getpid()));
    const std::string cert = (folder / (name + ".pem")).string();
    if (std::filesystem::exists(cert))
        return cert;
    std::filesystem::create_directories(folder);
    const std::string key = (folder / (name + ".key")).string();
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
                                "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                                key + "' -out '" + cert + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return {};
    return cert;
}

class TLocalHttpServer {
public:
    using THandler = std::function<THttpTestResponse(const THttpTestRequest&)>;

    // certificate: TestCertificate's file (its key beside it) for TLS.
    explicit TLocalHttpServer(THandler handler, const std::string& certificate = {}) : m_handler(std::move(handler)) {
        if (!certificate.empty()) {
            m_tls = SSL_CTX_new(TLS_server_method());
            const std::string key = certificate.substr(0, certificate.size() - 4) + ".key";
            SSL_CTX_use_certificate_file(m_tls, certificate.c_str(), SSL_FILETYPE_PEM);
            SSL_CTX_use_PrivateKey_file(m_tls, key.c_str(), SSL_FILETYPE_PEM);
        }
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        ::listen(m_socket, 8);
        m_thread = std::thread([this] { Serve(); });
    }
    ~TLocalHttpServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_socket);
        if (m_tls)
            SSL_CTX_free(m_tls);
    }

    // "127.0.0.1:port", a host as the downloads take it.
    std::string Host() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::string Url(const std::string& path) const { return (m_tls ? "https://" : "http://") + Host() + path; }
    std::vector<THttpTestRequest> Requests() {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void Serve() {
        while (!m_stop) {
            pollfd p{m_socket, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int client = ::accept(m_socket, nullptr, nullptr);
            if (client < 0)
                continue;
            // Short waits on the socket, so that a stalled client never
            // keeps the server from stopping.
            timeval wait{0, 100'000};
            ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            if (m_tls) {
                m_ssl = SSL_new(m_tls);
                SSL_set_fd(m_ssl, client);
                bool accepted = false;
                for (int i = 0; i < 50 && !m_stop && !accepted; ++i) {
                    const int r = SSL_accept(m_ssl);
                    accepted = r == 1;
                    if (r <= 0 && SSL_get_error(m_ssl, r) != SSL_ERROR_WANT_READ &&
                        SSL_get_error(m_ssl, r) != SSL_ERROR_WANT_WRITE)
                        break;
                }
                if (accepted)
                    Handle(client);
                SSL_shutdown(m_ssl);
                SSL_free(m_ssl);
                m_ssl = nullptr;
                ERR_clear_error();
            } else {
                Handle(client);
            }
            ::close(client);
        }
    }

    // Up to size bytes of the request, waiting up to 2 s; 0 or less at its end.
    ssize_t Receive(int client, char* buffer, size_t size) {
        for (int i = 0; i < 20 && !m_stop; ++i) {
            if (m_ssl) {
                const int n = SSL_read(m_ssl, buffer, static_cast<int>(size));
                if (n > 0)
                    return n;
                if (SSL_get_error(m_ssl, n) != SSL_ERROR_WANT_READ)
                    return -1;
                continue;
            }
            const ssize_t n = ::recv(client, buffer, size, 0);
            if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                return n;
        }
        return -1;
    }

    bool Send(int client, const std::string& out) {
        if (m_ssl) {
            size_t sent = 0;
            while (sent < out.size()) {
                if (m_stop)
                    return false;
                const int n = SSL_write(m_ssl, out.data() + sent, static_cast<int>(out.size() - sent));
                if (n > 0) {
                    sent += static_cast<size_t>(n);
                    continue;
                }
                if (SSL_get_error(m_ssl, n) != SSL_ERROR_WANT_WRITE)
                    return false;
            }
            return true;
        }
        size_t sent = 0;
        while (sent < out.size()) {
            // A client that stops reading must not keep the server from stopping.
            pollfd p{client, POLLOUT, 0};
            if (m_stop)
                return false;
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::send(client, out.data() + sent, out.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    static std::string Lower(std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    void Handle(int client) {
        // Keeps answering requests on the connection until the client closes it.
        std::string buffer;
        for (;;) {
            size_t end;
            while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
                char chunk[4096];
                const ssize_t n = Receive(client, chunk, sizeof chunk);
                if (n <= 0)
                    return;
                buffer.append(chunk, static_cast<size_t>(n));
            }
            const std::string head = buffer.substr(0, end);
            buffer.erase(0, end + 4);
            THttpTestRequest request;
            const size_t firstSpace = head.find(' ');
            const size_t secondSpace = head.find(' ', firstSpace + 1);
            request.Method = head.substr(0, firstSpace);
            request.Path = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
            size_t at = head.find("\r\n");
            while (at != std::string::npos) {
                const size_t next = head.find("\r\n", at + 2);
                const std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
                const size_t colon = line.find(':');
                if (colon != std::string::npos && Lower(line.substr(0, colon)) == "range")
                    request.Range = line.substr(line.find_first_not_of(' ', colon + 1));
                at = next;
            }
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(request);
            }
            const THttpTestResponse response = m_handler(request);
            std::string out = "HTTP/1.1 " + std::to_string(response.Status) + " X\r\n";
            for (const auto& [name, value] : response.Headers)
                out += name + ": " + value + "\r\n";
            if (response.SendLength)
                out += "Content-Length: " + std::to_string(response.Body.size()) + "\r\n";
            else
                out += "Connection: close\r\n";
            out += "\r\n";
            const bool cut = response.CutAfter >= 0;
            const std::string body = cut ? response.Body.substr(0, static_cast<size_t>(response.CutAfter)) : response.Body;
            if (response.DripMs <= 0 && !response.Endless) {
                out += body;
                if (!Send(client, out))
                    return;
            } else {
                if (!Send(client, out))
                    return;
                do {
                    for (size_t i = 0; i < body.size(); i += response.DripMs > 0 ? 1 : body.size()) {
                        if (m_stop)
                            return;
                        if (response.DripMs > 0)
                            std::this_thread::sleep_for(std::chrono::milliseconds(response.DripMs));
                        if (!Send(client, body.substr(i, response.DripMs > 0 ? 1 : body.size())))
                            return;
                    }
                } while (response.Endless && !body.empty());
            }
            if (cut || !response.SendLength || response.Endless)
                return;
        }
    }

    THandler m_handler;
    int m_socket = -1;
    int m_port = 0;
    SSL_CTX* m_tls = nullptr;
    SSL* m_ssl = nullptr; // the connection being served, with TLS
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<THttpTestRequest> m_requests;
};
