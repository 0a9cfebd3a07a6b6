#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Running instances of the program find each other through local sockets:
// each one listens on "<marker>@<display>-<process id>" in a private per-user
// folder, and a request (a code and an optional file name) gets one integer
// back. Only processes of the same user on the same display are talked to: a
// file handed to an instance on another display would open in a window the
// user cannot see.
namespace platform {

// The longest file name a request may carry, in bytes.
constexpr size_t kMaxInstanceFileName = 4096;

// How long a sender waits for a connection and an answer, in milliseconds;
// an instance that does not answer in time counts as having answered 0.
constexpr int kInstanceAnswerTimeout = 5000;

// The folder that holds the sockets, ending in "/": $XDG_RUNTIME_DIR when it
// is a folder of this user that nobody else may enter, else /tmp/quillane-<uid>/
// (created with mode 0700 and checked the same way). Empty when neither can
// be used; then no instance is found and none listens, and the first call
// says so on stderr, naming the folder and why it cannot be used.
std::string InstanceFolder();

// The display this process's windows go to, as instances are told apart:
// $WAYLAND_DISPLAY, else $DISPLAY without its screen number (":0.0" and ":0"
// are one display), with any "/" made "_"; empty without either.
std::string InstanceDisplay();

struct TInstancePeer {
    std::string SocketName; // full name of the socket file
    int32_t ProcessId = 0;
};

// This display's instances, or those of every display of this user (what
// they share is the user's: settings, temporary files, the program itself).
enum class TInstanceDisplays { This, Any };

// The other listening instances carrying the marker, oldest first. A socket
// whose process is gone, or at which nobody listens any more (left by an
// instance that was killed), is removed and not listed.
std::vector<TInstancePeer> ListInstances(const std::string& marker,
                                         TInstanceDisplays displays = TInstanceDisplays::This);

// Sends one request and waits for its answer. False (answer 0) when the peer
// cannot be reached, is another user or gives no answer in time.
bool SendInstanceRequest(const TInstancePeer& peer, uint32_t code, const std::string& fileName,
                         int32_t& answer);

// Answers one request; called on the thread that serves the listener.
using TInstanceRequestHandler = std::function<int32_t(uint32_t code, const std::string& fileName)>;

class TInstanceListener {
public:
    TInstanceListener();
    ~TInstanceListener(); // stops listening and removes the socket
    TInstanceListener(const TInstanceListener&) = delete;
    TInstanceListener& operator=(const TInstanceListener&) = delete;

    // Listens as "<marker>@<display>-<this process id>"; false when the folder is not
    // usable or the socket cannot be made.
    bool Listen(const std::string& marker, TInstanceRequestHandler handler);
    void Close();
    bool IsListening() const;
    const std::string& SocketName() const;

    // Serves the requests that arrive within the time-out (0: only those
    // already waiting); the number served.
    int ServePending(int timeoutMs);

    // From now on the application's event loop serves the requests, so the
    // handler runs on the user-interface thread. Needs the application object.
    void ServeInEventLoop();

private:
    struct TImpl;
    std::unique_ptr<TImpl> m;
};

} // namespace platform
