#pragma once

// A tiny HTTP/1.1 server on 127.0.0.1 for the download tests: one thread,
// one connection at a time, each answer made by the test's handler. Nothing
// reaches beyond this machine.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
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
};

class TLocalHttpServer {
public:
    using THandler = std::function<THttpTestResponse(const THttpTestRequest&)>;

    explicit TLocalHttpServer(THandler handler) : m_handler(std::move(handler)) {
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
    }

    // "127.0.0.1:port", a host as the downloads take it.
    std::string Host() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::string Url(const std::string& path) const { return "http://" + Host() + path; }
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
            Handle(client);
            ::close(client);
        }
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
                pollfd p{client, POLLIN, 0};
                if (m_stop || ::poll(&p, 1, 2000) <= 0)
                    return;
                char chunk[4096];
                const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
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
            out += cut ? response.Body.substr(0, static_cast<size_t>(response.CutAfter)) : response.Body;
            size_t sent = 0;
            while (sent < out.size()) {
                const ssize_t n = ::send(client, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    return;
                sent += static_cast<size_t>(n);
            }
            if (cut || !response.SendLength)
                return;
        }
    }

    THandler m_handler;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<THttpTestRequest> m_requests;
};
