/*
 * Lets one user's running processes find each other and hand over a code and a file name through
 * Unix sockets. The socket files are the only register: Listen puts one into InstanceFolder, named
 * by marker, display and process id, and ListInstances reads the names back, removing those of
 * dead processes. SendInstanceRequest then asks one peer and waits for its answer. Both ends check
 * that the other runs as the same user, and waits on a socket end at a deadline. A listener
 * answers only while ServePending runs, called directly or, after ServeInEventLoop, by the event
 * loop.
 */
#include "platform/Instances.h"

#include "platform/Environment.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {

// The wire format, little-endian: a request is "QIR1", the code (4 bytes),
// the name's length (4 bytes) and the name; the answer is "QIA1" and the
// answer (4 bytes).
constexpr char kRequestMagic[4] = {'Q', 'I', 'R', '1'};
constexpr char kAnswerMagic[4] = {'Q', 'I', 'A', '1'};
constexpr size_t kHeaderSize = 12;

// A peer that connected must send its whole request within this time, so a
// stray client cannot hold up the instance that serves it.
constexpr int kRequestReadTimeout = 1000;

using TClock = std::chrono::steady_clock;

// Sole owner of a descriptor, with -1 for none. It cannot be copied, so that no descriptor is
// closed twice.
class TFd {
public:
    explicit TFd(int fd = -1) : m_fd(fd) {}
    ~TFd() { Reset(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return m_fd; }
    // Hands the descriptor over without closing it; the caller must close it from then on.
    int Release() {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes the held descriptor before taking the new one, so it must not be given the one it
    // already holds.
    void Reset(int fd = -1) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

void PutU32(std::string& out, uint32_t v) {
    // Lowest byte first, whatever the machine's own order: 0x01020304 is sent as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t GetU32(const char* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

// A folder of ours that nobody else may enter or replace: not a link, owned
// by this user, no rights for group or others.
bool IsPrivateFolder(const std::string& folder) {
    struct stat st{};
    if (::lstat(folder.c_str(), &st) != 0)
        return false;
    // Mode 0700 passes; 0750 does not, since 0750 & 077 leaves 050. As lstat does not follow
    // links, a link to a folder fails the first test.
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// Repeats the tests of IsPrivateFolder one at a time to word the warning. It looks at the folder
// anew, so it may already be gone; when no other reason applies, the rights are what is left.
const char* WhyNotPrivate(const std::string& folder) {
    struct stat st{};
    if (::lstat(folder.c_str(), &st) != 0)
        return "is gone";
    if (S_ISLNK(st.st_mode))
        return "is a symbolic link";
    if (!S_ISDIR(st.st_mode))
        return "is not a folder";
    if (st.st_uid != ::getuid())
        return "belongs to another user";
    return "may be entered by other users";
}

// Without the folder no instance finds another, and files opened from the
// desktop go to a new instance each time: the user is told once per process.
void WarnNoInstanceFolder(const std::string& folder, const std::string& why) {
    static std::once_flag once;
    std::call_once(once, [&] {
        std::fprintf(stderr,
                     "Quillane Word Processor: XDG_RUNTIME_DIR is not usable and the folder %s %s; running "
                     "instances cannot find each other, so files are not handed to one that is already running.\n",
                     folder.c_str(), why.c_str());
    });
}

// Strictly less, to leave room for the terminating zero.
bool FitsSocketPath(const std::string& path) { return path.size() < sizeof(sockaddr_un::sun_path); }

sockaddr_un SocketAddress(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path must have passed FitsSocketPath; the zeroed structure supplies the terminator.
    std::memcpy(addr.sun_path, path.data(), path.size());
    return addr;
}

int RemainingMs(TClock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    // Never negative, because poll would take a negative time as waiting without end.
    return left > 0 ? static_cast<int>(left) : 0;
}

bool WaitFor(int fd, short events, TClock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, RemainingMs(deadline));
        if (r > 0)
            return (p.revents & events) != 0 || (p.revents & (POLLHUP | POLLERR)) != 0;
        // An interrupted wait starts again with only the time that is left.
        if (r == 0 || errno != EINTR)
            return false;
    }
}

// True only when exactly size bytes have arrived. It reads first and waits only when nothing is
// there, so the deadline matters only when the peer falls behind.
bool ReadAll(int fd, char* data, size_t size, TClock::time_point deadline) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::recv(fd, data + done, size - done, MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        // The peer closed its end before sending everything.
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || !WaitFor(fd, POLLIN, deadline))
            return false;
    }
    return true;
}

bool WriteAll(int fd, const std::string& data, TClock::time_point deadline) {
    size_t done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL makes a peer that has gone an ordinary error; without it SIGPIPE would end
        // the process by default.
        ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || !WaitFor(fd, POLLOUT, deadline))
            return false;
    }
    return true;
}

bool PeerIsThisUser(int fd) {
    ucred cred{};
    socklen_t length = sizeof(cred);
    // The user id comes from the kernel, not from anything the peer sends.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof(cred))
        return false;
    return cred.uid == ::getuid();
}

// Busy: the listener's queue is full, so it is alive but cannot be asked now.
enum class TConnect { Connected, Busy, Refused, Failed };

// A non-blocking connection, so that a listener with a full queue cannot
// hold the caller.
TConnect Connect(const std::string& path, TFd& fd, TClock::time_point deadline) {
    if (!FitsSocketPath(path))
        return TConnect::Failed;
    fd.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.Get() < 0)
        return TConnect::Failed;
    sockaddr_un addr = SocketAddress(path);
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0)
        return TConnect::Connected;
    // No one listens on the socket, or its file is gone. ListInstances removes the file on this
    // result, so other errors must not be reported as Refused.
    if (errno == ECONNREFUSED || errno == ENOENT)
        return TConnect::Refused;
    // A non-blocking Unix socket reports a full queue this way.
    if (errno == EAGAIN)
        return TConnect::Busy;
    if (errno != EINPROGRESS)
        return TConnect::Failed;
    if (!WaitFor(fd.Get(), POLLOUT, deadline))
        return TConnect::Failed;
    // Becoming writable only means that the attempt has ended; SO_ERROR holds its outcome.
    int error = 0;
    socklen_t length = sizeof(error);
    if (::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return TConnect::Failed;
    if (error == ECONNREFUSED)
        return TConnect::Refused;
    return error == 0 ? TConnect::Connected : TConnect::Failed;
}

// What the socket names of the marker's instances on this display begin with.
std::string ChannelPrefix(const std::string& marker) { return marker + "@" + InstanceDisplay() + "-"; }

// "<marker>@<display>-<digits>": the process id, or 0 when the name is not
// one of the instances asked for.
int32_t ProcessIdOfName(const std::string& name, const std::string& marker, TInstanceDisplays displays) {
    // For marker "qw" on display "wayland-0", the name "qw@wayland-0-1234" gives 1234.
    const std::string prefix = marker + "@";
    if (name.compare(0, prefix.size(), prefix) != 0)
        return 0;
    size_t digits = 0;
    if (displays == TInstanceDisplays::This) {
        const std::string own = ChannelPrefix(marker);
        if (name.compare(0, own.size(), own) != 0)
            return 0;
        digits = own.size();
    } else {
        // A display name may itself contain dashes, so the last one is taken. A dash before the
        // end of the prefix belongs to the marker and does not count.
        const size_t dash = name.rfind('-');
        if (dash == std::string::npos || dash < prefix.size())
            return 0;
        digits = dash + 1;
    }
    if (digits >= name.size())
        return 0;
    int64_t pid = 0;
    for (size_t i = digits; i < name.size(); ++i) {
        // Any other character rejects the name, which also keeps Listen's ".new" sockets out of
        // the lists. The bound stops long numbers before they overflow: 2147483648 still gets
        // through the loop and is turned down after it.
        if (name[i] < '0' || name[i] > '9' || pid > INT32_MAX / 10)
            return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid <= INT32_MAX ? static_cast<int32_t>(pid) : 0;
}

// Signal 0 only asks whether the process exists. A process that may not be signalled gives EPERM
// and so counts as running. The id must be positive, as 0 and negative values address groups.
bool ProcessIsGone(int32_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

} // namespace

std::string InstanceDisplay() {
    std::string display = GetEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.empty()) {
        display = GetEnvironmentVariable("DISPLAY");
        // "host:number.screen": the screens of one number share the desktop.
        const size_t colon = display.rfind(':');
        // ":0.1" becomes ":0". The search starts at the colon, so dots in a host name stay:
        // "my.host:10.0" becomes "my.host:10". Without a dot find gives npos, which min turns into
        // the length, so nothing is erased.
        if (colon != std::string::npos)
            display.erase(std::min(display.size(), display.find('.', colon)));
    }
    // WAYLAND_DISPLAY may be a path, and a slash cannot be part of the socket's file name.
    std::replace(display.begin(), display.end(), '/', '_');
    return display;
}

// The result ends in a slash, so names can be appended directly, or is empty when no private
// folder can be had. User 1000 without a usable XDG_RUNTIME_DIR gets "/tmp/quillane-1000/".
std::string InstanceFolder() {
    std::string runtime = GetEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.empty() && runtime[0] == '/' && IsPrivateFolder(runtime))
        return runtime.back() == '/' ? runtime : runtime + "/";
    std::string own = "/tmp/quillane-" + std::to_string(::getuid());
    // An existing entry is no error yet; it has to pass the check below.
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
        WarnNoInstanceFolder(own, std::string("cannot be made (") + std::strerror(errno) + ")");
        return "";
    }
    // An existing entry of that name may belong to someone else or be a link.
    if (!IsPrivateFolder(own)) {
        WarnNoInstanceFolder(own, WhyNotPrivate(own));
        return "";
    }
    return own + "/";
}

// Peers come oldest socket first, without the calling process. Looking also cleans up: sockets of
// dead instances are deleted on the way.
std::vector<TInstancePeer> ListInstances(const std::string& marker, TInstanceDisplays displays) {
    std::vector<TInstancePeer> peers;
    const std::string folder = InstanceFolder();
    if (folder.empty() || marker.empty())
        return peers;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return peers;
    struct TFound {
        TInstancePeer Peer;
        timespec Modified;
    };
    std::vector<TFound> found;
    const int32_t self = static_cast<int32_t>(::getpid());
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        int32_t pid = ProcessIdOfName(name, marker, displays);
        if (pid <= 0 || pid == self)
            continue;
        std::string path = folder + name;
        struct stat st{};
        // Only sockets of this user are considered, so nothing else that happens to have a
        // matching name is removed below.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid())
            continue;
        if (ProcessIsGone(pid)) {
            ::unlink(path.c_str());
            continue;
        }
        // The process id may have been reused: only a socket that still
        // accepts connections belongs to a running instance.
        TFd probe;
        // Each probe has a time limit of its own. It sends nothing and is closed at the end of the
        // round; the instance's Serve then finds no request and gives no answer.
        TConnect c = Connect(path, probe, TClock::now() + std::chrono::milliseconds(kInstanceAnswerTimeout));
        if (c == TConnect::Refused) {
            ::unlink(path.c_str());
            continue;
        }
        // It is not clear whether anyone is there, so the socket is neither listed nor removed. A
        // busy one is listed, since a full queue shows that it is listening.
        if (c == TConnect::Failed)
            continue;
        found.push_back({{path, pid}, st.st_mtim});
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(), [](const TFound& a, const TFound& b) {
        if (a.Modified.tv_sec != b.Modified.tv_sec)
            return a.Modified.tv_sec < b.Modified.tv_sec;
        if (a.Modified.tv_nsec != b.Modified.tv_nsec)
            return a.Modified.tv_nsec < b.Modified.tv_nsec;
        // Equal times are decided by the process id, so that the order does not depend on how the
        // folder is read.
        return a.Peer.ProcessId < b.Peer.ProcessId;
    });
    for (TFound& f : found)
        peers.push_back(std::move(f.Peer));
    return peers;
}

bool SendInstanceRequest(const TInstancePeer& peer, uint32_t code, const std::string& fileName,
                         int32_t& answer) {
    // Stays 0 whenever the call returns false. False does not prove that the request went
    // unhandled: the peer's handler may have run and its answer come too late.
    answer = 0;
    if (fileName.size() > kMaxInstanceFileName)
        return false;
    // One deadline covers connecting, sending and the answer, including the time the peer's
    // handler takes.
    const auto deadline = TClock::now() + std::chrono::milliseconds(kInstanceAnswerTimeout);
    TFd fd;
    // The peer's user is checked before the file name is sent. A busy peer is a failure here,
    // although ListInstances lists it.
    if (Connect(peer.SocketName, fd, deadline) != TConnect::Connected || !PeerIsThisUser(fd.Get()))
        return false;
    std::string request(kRequestMagic, 4);
    PutU32(request, code);
    PutU32(request, static_cast<uint32_t>(fileName.size()));
    request += fileName;
    if (!WriteAll(fd.Get(), request, deadline))
        return false;
    char reply[8];
    if (!ReadAll(fd.Get(), reply, sizeof(reply), deadline) || std::memcmp(reply, kAnswerMagic, 4) != 0)
        return false;
    answer = static_cast<int32_t>(GetU32(reply + 4));
    return true;
}

struct TInstanceListener::TImpl {
    TFd Fd;
    std::string SocketName;
    // Device and inode identify the socket file made by Listen, so that Close can tell it from a
    // later one of the same name.
    dev_t Device = 0;
    ino_t Inode = 0;
    TInstanceRequestHandler Handler;
    std::unique_ptr<QSocketNotifier> Notifier;

    // One connection: the request is read within its time limit, checked,
    // answered and the connection closed. Anything malformed gets no answer.
    void Serve(int client) {
        // Takes over the descriptor, so every return below closes the connection.
        TFd fd(client);
        if (!PeerIsThisUser(client))
            return;
        const auto deadline = TClock::now() + std::chrono::milliseconds(kRequestReadTimeout);
        char header[kHeaderSize];
        if (!ReadAll(client, header, sizeof(header), deadline) || std::memcmp(header, kRequestMagic, 4) != 0)
            return;
        uint32_t code = GetU32(header + 4);
        uint32_t length = GetU32(header + 8);
        // Checked before the string is made, so that a peer's number cannot demand an arbitrary
        // amount of memory.
        if (length > kMaxInstanceFileName)
            return;
        std::string name(length, '\0');
        if (length > 0 && !ReadAll(client, name.data(), length, deadline))
            return;
        // The handler runs inside ServePending, on the caller's thread; the next connection waits
        // until it returns. Without a handler the answer is 0.
        int32_t answer = Handler ? Handler(code, name) : 0;
        std::string reply(kAnswerMagic, 4);
        PutU32(reply, static_cast<uint32_t>(answer));
        // A new time limit, because the handler may have used up the one for reading.
        WriteAll(client, reply, TClock::now() + std::chrono::milliseconds(kRequestReadTimeout));
    }
};

TInstanceListener::TInstanceListener() : m(std::make_unique<TImpl>()) {}

TInstanceListener::~TInstanceListener() { Close(); }

bool TInstanceListener::Listen(const std::string& marker, TInstanceRequestHandler handler) {
    // An earlier socket is given up first, so a failed call leaves the listener closed even if it
    // was listening before.
    Close();
    const std::string folder = InstanceFolder();
    // A slash in the marker would lead to a path outside the folder.
    if (folder.empty() || marker.empty() || marker.find('/') != std::string::npos)
        return false;
    std::string path = folder + ChannelPrefix(marker) + std::to_string(::getpid());
    // Bound and made listening under a name no one lists, then renamed: a
    // socket under the listed name that refuses connections is taken for a
    // dead instance's and removed by whoever looks.
    const std::string unready = path + ".new";
    // The temporary name is the longer one, so when it fits the final name does too.
    if (!FitsSocketPath(unready))
        return false;
    TFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.Get() < 0)
        return false;
    // Sockets of these names were left by an earlier process with our id.
    ::unlink(unready.c_str());
    sockaddr_un addr = SocketAddress(unready);
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0)
        return false;
    ::chmod(unready.c_str(), 0600);
    struct stat st{};
    // The rename must follow listen, and it replaces a leftover under the final name in one step.
    // It keeps the inode, which is read afterwards for Close.
    if (::listen(fd.Get(), 16) != 0 || ::rename(unready.c_str(), path.c_str()) != 0 ||
        ::lstat(path.c_str(), &st) != 0) {
        ::unlink(unready.c_str());
        return false;
    }
    // The members change only after all steps have succeeded; until then the local TFd closes the
    // socket on every return.
    m->Fd.Reset(fd.Release());
    m->SocketName = path;
    m->Device = st.st_dev;
    m->Inode = st.st_ino;
    m->Handler = std::move(handler);
    return true;
}

void TInstanceListener::Close() {
    // The notifier watches the descriptor, so it must go before the descriptor is closed and its
    // number can be reused.
    m->Notifier.reset();
    if (m->Fd.Get() < 0)
        return;
    m->Fd.Reset();
    // Only our own socket is removed, not one that replaced it.
    struct stat st{};
    if (::lstat(m->SocketName.c_str(), &st) == 0 && st.st_dev == m->Device && st.st_ino == m->Inode)
        ::unlink(m->SocketName.c_str());
    m->SocketName.clear();
}

bool TInstanceListener::IsListening() const { return m->Fd.Get() >= 0; }

const std::string& TInstanceListener::SocketName() const { return m->SocketName; }

// Serves all waiting connections and goes on accepting new ones until the time is up; 0 or less
// serves just those already waiting. The time limits the waiting, not the serving, so a call can
// take longer. The count includes connections that got no answer, such as the probes of
// ListInstances.
int TInstanceListener::ServePending(int timeoutMs) {
    if (m->Fd.Get() < 0)
        return 0;
    const auto deadline = TClock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    int served = 0;
    for (;;) {
        int client = ::accept4(m->Fd.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client >= 0) {
            m->Serve(client);
            ++served;
            continue;
        }
        // The client gave up before it was accepted; others may still be waiting.
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || RemainingMs(deadline) == 0 ||
            !WaitFor(m->Fd.Get(), POLLIN, deadline))
            return served;
    }
}

// Does nothing before a successful Listen or without an application object. Close drops the
// notifier, so this has to be called again after each Listen.
void TInstanceListener::ServeInEventLoop() {
    if (m->Fd.Get() < 0 || !QCoreApplication::instance())
        return;
    m->Notifier = std::make_unique<QSocketNotifier>(m->Fd.Get(), QSocketNotifier::Read);
    // The handler then runs on the event loop, which stands still meanwhile; a client that is slow
    // to send can hold it for up to kRequestReadTimeout. The notifier belongs to this object's
    // data, so the captured pointer does not outlive the listener.
    QObject::connect(m->Notifier.get(), &QSocketNotifier::activated, [this] { ServePending(0); });
}

} // namespace platform
