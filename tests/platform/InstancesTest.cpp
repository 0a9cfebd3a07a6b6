/*
 * Checks how running instances find and talk to each other through Unix sockets kept in a folder
 * private to one user. Most of the tests point XDG_RUNTIME_DIR at a temporary folder and start a
 * listener there, then either send raw bytes to its socket or look it up and send a request. Where
 * another user or another instance is needed, a forked child plays it, since user id, environment
 * and process id belong to a process. The child reports back by exit status or through a pipe, and
 * leaves by _exit or a signal so that it never runs on into the test framework.
 */
#include "platform/Instances.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

using namespace platform;

namespace {

class TScopedRuntimeDir : public TScopedEnv {
public:
    explicit TScopedRuntimeDir(const std::string& value) : TScopedEnv("XDG_RUNTIME_DIR", value) {}
};

// The display variables a process sees; null removes one.
struct TScopedDisplay {
    TScopedDisplay(const char* wayland, const char* x) : Wayland("WAYLAND_DISPLAY", wayland), X("DISPLAY", x) {}
    TScopedEnv Wayland, X;
};

// Returns a new folder with exactly the given mode, or an empty string if it cannot be made; the
// caller removes it. mkdtemp creates the folder as 0700, so chmod sets the wanted mode afterwards,
// which the umask does not narrow.
std::string MakeFolder(mode_t mode) {
    std::string pattern = (fs::temp_directory_path() / "qul-sock-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return "";
    ::chmod(pattern.c_str(), mode);
    // mkdtemp has replaced the X characters in place, so the pattern now holds the real path.
    return pattern;
}

TEST(InstanceFolderTest, RuntimeFolderIsUsedOnlyWhenPrivate) {
    const std::string own = "/tmp/quillane-" + std::to_string(::getuid()) + "/";
    std::string open = MakeFolder(0755), closed = MakeFolder(0700);
    {
        TScopedRuntimeDir env(closed);
        EXPECT_EQ(InstanceFolder(), closed + "/");
    }
    {
        TScopedRuntimeDir env(open);
        EXPECT_EQ(InstanceFolder(), own) << "others may enter it";
    }
    {
        // A relative path would name a different folder in each working directory, so it must lead
        // to the fallback as well.
        TScopedRuntimeDir env("relative/run");
        EXPECT_EQ(InstanceFolder(), own);
    }
    // The fallback was returned twice above, so it must exist by now. lstat looks at the entry
    // itself: a symbolic link there would show its own mode, not that of its target.
    struct stat st{};
    ASSERT_EQ(::lstat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    fs::remove_all(open);
    fs::remove_all(closed);
}

// What a user is told when the fallback folder, /tmp/quillane-<uid>, is not
// theirs. Only the superuser can stand for two users: a child process takes
// an unused user id and finds the folder that the test prepared for it.
TEST(InstanceFolderTest, UnusableFallbackFolderIsReportedOnce) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to act as another user";
    // Taking the id from the process id keeps test runs side by side from usually sharing a
    // folder: process 12345 acts as user 54345.
    const uid_t user = 54000 + static_cast<uid_t>(::getpid() % 1000);
    const std::string own = "/tmp/quillane-" + std::to_string(user);
    enum class TSetUp { OthersFolder, OpenFolder, Link, File, Private };
    struct Case {
        const char* Why;
        TSetUp SetUp;
        const char* Reason; // null: usable, nothing said
    };
    for (const Case& c : std::vector<Case>{
             {"pre-created by another user", TSetUp::OthersFolder, "belongs to another user"},
             {"open to others", TSetUp::OpenFolder, "may be entered by other users"},
             {"a link to a folder of the user", TSetUp::Link, "is a symbolic link"},
             {"a file", TSetUp::File, "is not a folder"},
             {"the user's private folder", TSetUp::Private, nullptr}}) {
        SCOPED_TRACE(c.Why);
        // Clears what the previous case, or an earlier run with the same id, left under this name.
        fs::remove_all(own);
        // The link's target is itself private and owned by the user, so in the link case the link
        // is the only thing wrong.
        const std::string linked = MakeFolder(0700);
        ASSERT_EQ(::chown(linked.c_str(), user, user), 0);
        switch (c.SetUp) {
        // Made by the superuser and not handed over, so the mode is right and only the owner is
        // wrong.
        case TSetUp::OthersFolder: ASSERT_EQ(::mkdir(own.c_str(), 0700), 0); break;
        case TSetUp::OpenFolder:
        case TSetUp::Private:
            ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
            ASSERT_EQ(::chmod(own.c_str(), c.SetUp == TSetUp::Private ? 0700 : 0755), 0);
            ASSERT_EQ(::chown(own.c_str(), user, user), 0);
            break;
        // The link belongs to the superuser, as does the file in the next case. Both expect their
        // kind as the reason and not their owner, so the kind of entry has to be judged before its
        // ownership.
        case TSetUp::Link: ASSERT_EQ(::symlink(linked.c_str(), own.c_str()), 0); break;
        // If open fails it gives -1, close(-1) fails too, and the assertion catches both.
        case TSetUp::File: ASSERT_EQ(::close(::open(own.c_str(), O_CREAT | O_WRONLY, 0600)), 0); break;
        }
        const std::string messages = MakeFolder(0700) + "/stderr";
        const pid_t child = ::fork();
        // The child must open its message file before it changes user: the folder around it is
        // 0700 and belongs to the superuser.
        if (child == 0) {
            const int fd = ::open(messages.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
            ::dup2(fd, 2);
            // The group goes first, because after setuid the process no longer has the right to
            // change it.
            if (::setgid(user) != 0 || ::setuid(user) != 0)
                ::_exit(9);
            unsetenv("XDG_RUNTIME_DIR");
            // Asks three times and then starts a listener, so a message printed at every use would
            // show up more than once.
            int empty = 0;
            for (int i = 0; i < 3; ++i)
                empty += InstanceFolder().empty();
            TInstanceListener listener;
            // The exit status tells the parent what happened: 0 when the folder was refused each
            // time and nothing listens, 1 when it was given each time and the listener runs, 8 for
            // any mixture, 9 when the change of user failed.
            const bool listens = listener.Listen("qul-test", nullptr);
            ::_exit(empty == 3 && !listens ? 0 : empty == 0 && listens ? 1 : 8);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        std::ifstream in(messages);
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!c.Reason) {
            EXPECT_EQ(WEXITSTATUS(status), 1) << "the folder is used";
            EXPECT_EQ(said, "");
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 0) << "no folder, no listener";
            EXPECT_EQ(said, "Quillane Word Processor: XDG_RUNTIME_DIR is not usable and the folder " + own + " " +
                                c.Reason +
                                "; running instances cannot find each other, so files are not handed to one "
                                "that is already running.\n")
                << "one line, however often the folder is asked for";
        }
        fs::remove_all(fs::path(messages).parent_path());
        fs::remove_all(linked);
    }
    fs::remove_all(own);
}

// A raw client that sends whatever bytes it is given and reads what comes back.
std::string RawExchange(const std::string& socketName, const std::string& bytes) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The structure was zeroed and the last byte is never written, so the path stays terminated
    // even when a long name is cut.
    std::strncpy(addr.sun_path, socketName.c_str(), sizeof(addr.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        // Differs from the empty string, which means that the listener took the connection and
        // closed it without an answer.
        return "<no connection>";
    }
    (void)!::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    std::string reply;
    char buffer[64];
    ssize_t n;
    // The sending side is already shut down, so the listener sees the end of the request while the
    // reply can still arrive. The loop ends when the listener closes its end or on an error.
    while ((n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0)
        reply.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return reply;
}

// Builds a request: the magic, code and length as 32-bit numbers with the low byte first, then the
// name. Request(4, 3, "abc") is 15 bytes: QIR1, 04 00 00 00, 03 00 00 00, abc. The length is
// passed separately so that a test can announce more bytes than it sends.
std::string Request(uint32_t code, uint32_t length, const std::string& name) {
    std::string out = "QIR1";
    for (uint32_t v : {code, length})
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out + name;
}

TEST(InstanceListenerTest, MalformedRequestsGetNoAnswerAndNeverReachTheHandler) {
    std::string folder = MakeFolder(0700);
    TScopedRuntimeDir env(folder);
    int calls = 0;
    TInstanceListener listener;
    // The answer depends on both arguments: code 4 with the three characters of "abc" gives 7, the
    // number in the expected reply below.
    ASSERT_TRUE(listener.Listen("test marker", [&](uint32_t code, const std::string& name) {
        ++calls;
        return static_cast<int32_t>(code + name.size());
    }));
    EXPECT_EQ(listener.SocketName(), folder + "/test marker@" + InstanceDisplay() + "-" + std::to_string(::getpid()));

    struct Case {
        std::string Bytes;
        std::string Reply;
        const char* Why;
    };
    // The size is given because the reply contains zero bytes, at which a plain literal would end.
    const std::string answer7("QIA1\x07\0\0\0", 8);
    // The overlong name is sent in full and with its true length, so only the size limit can
    // refuse it. The wrong-magic case keeps the rest of a valid header.
    for (const Case& c : std::vector<Case>{
             {Request(4, 3, "abc"), answer7, "a well-formed request"},
             {Request(4, 3, "ab"), "", "the name is cut short"},
             {Request(4, kMaxInstanceFileName + 1, std::string(kMaxInstanceFileName + 1, 'x')), "",
              "a name longer than any file name"},
             {"QIX1" + Request(4, 0, "").substr(4), "", "not our magic"},
             {"QI", "", "a header cut short"}}) {
        SCOPED_TRACE(c.Why);
        calls = 0;
        std::string reply;
        // The client blocks until the listener closes the connection, so it needs a thread of its
        // own while this one serves.
        std::thread client([&] { reply = RawExchange(listener.SocketName(), c.Bytes); });
        // Repeats until a connection has been dealt with. A refused request has to count as well,
        // or this loop would not end.
        while (listener.ServePending(100) == 0) {
        }
        // The client thread writes the reply, so it may be read only after the join.
        client.join();
        EXPECT_EQ(reply, c.Reply);
        EXPECT_EQ(calls, c.Reply.empty() ? 0 : 1);
    }

    std::string name = listener.SocketName();
    listener.Close();
    EXPECT_FALSE(fs::exists(name)) << "closing removes the socket";
    fs::remove_all(folder);
}

TEST(InstanceListenerTest, OwnProcessIsNotListedAndTooLongFileNamesAreNotSent) {
    std::string folder = MakeFolder(0700);
    TScopedRuntimeDir env(folder);
    TInstanceListener listener;
    ASSERT_TRUE(listener.Listen("test marker", nullptr));
    // The listener is running in this very folder and on this display, so the list is empty only
    // because the caller's own process is left out.
    EXPECT_TRUE(ListInstances("test marker").empty());
    // Starts at a value other than zero, so the check below proves that a refused send resets the
    // answer.
    int32_t answer = 5;
    EXPECT_FALSE(SendInstanceRequest({listener.SocketName(), 1}, 2, std::string(kMaxInstanceFileName + 1, 'x'),
                                     answer));
    EXPECT_EQ(answer, 0);
    fs::remove_all(folder);
}

TEST(InstanceDisplayTest, NamesTheDesktopTheWindowsGoTo) {
    struct Case {
        const char* Wayland;
        const char* X;
        std::string Display;
        const char* Why;
    };
    // Only a dot after the colon starts a screen number: localhost:10.1 becomes localhost:10,
    // while host.example:2 keeps its dot.
    for (const Case& c : std::vector<Case>{
             {nullptr, ":0", ":0", "an X display"},
             {nullptr, ":0.0", ":0", "the screen number is one desktop's"},
             {nullptr, "localhost:10.1", "localhost:10", "a forwarded display"},
             {nullptr, "host.example:2", "host.example:2", "a dot in the host name stays"},
             {"wayland-1", ":0", "wayland-1", "Wayland first: its X server is a helper"},
             {"", ":1", ":1", "an empty Wayland name is none"},
             {"/run/user/5/wayland-0", nullptr, "_run_user_5_wayland-0", "no folders in a socket name"},
             {nullptr, nullptr, "", "no display at all"}}) {
        SCOPED_TRACE(c.Why);
        TScopedDisplay display(c.Wayland, c.X);
        EXPECT_EQ(InstanceDisplay(), c.Display);
    }
}

// An instance is found from its own display only; the screen number of an
// X display does not matter.
TEST(InstanceListenerTest, InstancesAreFoundOnTheirOwnDisplayOnly) {
    std::string folder = MakeFolder(0700);
    TScopedRuntimeDir env(folder);
    // The child writes one byte once it has tried to listen, so the parent does not look for it
    // too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t other = ::fork();
    if (other == 0) {
        TScopedDisplay display(nullptr, ":7.0");
        TInstanceListener listener;
        const char ok = listener.Listen("test marker", [](uint32_t, const std::string&) { return 1; }) ? 1 : 0;
        (void)!::write(ready[1], &ok, 1);
        // Serves until the parent kills it. SIGKILL runs no destructors, so the socket file may
        // remain until the folder is removed.
        for (;;)
            listener.ServePending(1000);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(ok, 1);
    struct Case {
        const char* Wayland;
        const char* X;
        bool Found;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {nullptr, ":7", true, "the same display"},
             {nullptr, ":7.1", true, "another screen of it"},
             {nullptr, ":8", false, "another display"},
             {"wayland-0", ":7", false, "a Wayland session"},
             {nullptr, nullptr, false, "no display"}}) {
        SCOPED_TRACE(c.Why);
        TScopedDisplay display(c.Wayland, c.X);
        const std::vector<TInstancePeer> peers = ListInstances("test marker");
        // Must stop the test on a mismatch, since peers[0] is used below.
        ASSERT_EQ(peers.size(), c.Found ? 1u : 0u);
        if (c.Found) {
            int32_t answer = 0;
            EXPECT_TRUE(SendInstanceRequest(peers[0], 1, "", answer));
            EXPECT_EQ(answer, 1);
        }
    }
    {
        // What all instances of the user share is asked of every display's.
        TScopedDisplay display("wayland-0", ":8");
        EXPECT_EQ(ListInstances("test marker", TInstanceDisplays::Any).size(), 1u);
    }
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    fs::remove_all(folder);
}

} // namespace

namespace {

// Another instance looks for listeners while this one starts: the look must
// never take the starting listener's socket for a dead one and remove it.
TEST(InstanceListenerTest, AListenerStartingWhileOthersLookKeepsItsSocket) {
    std::string folder = MakeFolder(0700);
    TScopedRuntimeDir env(folder);
    // Each start is a process of its own, as instances are: one process
    // listening again under its own name could be taken for the dead one it
    // replaced.
    const pid_t child = ::fork();
    // The child starts 500 listeners one after another while the parent keeps looking for
    // instances in the same folder, so that looks fall into every stage of a start.
    if (child == 0) {
        int lost = 0;
        for (int i = 0; i < 500; ++i) {
            const pid_t start = ::fork();
            if (start == 0) {
                // Succeeds only if the socket file is still there after Listen. _exit skips the
                // destructor, so these processes do not close their listeners and the looks meet
                // dead sockets beside starting ones.
                TInstanceListener listener;
                ::_exit(listener.Listen("test marker", nullptr) && fs::exists(listener.SocketName()) ? 0 : 1);
            }
            int status = 0;
            // A failed fork or a crash counts as lost too, so a start that never happened cannot
            // pass.
            if (start < 0 || ::waitpid(start, &status, 0) != start || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
                ++lost;
        }
        ::_exit(lost == 0 ? 0 : 1);
    }
    int status = 0;
    // WNOHANG gives 0 as long as the child runs, which keeps the looks going for just as long as
    // listeners are starting.
    while (::waitpid(child, &status, WNOHANG) == 0)
        ListInstances("test marker");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a look removed the socket of a listener that was starting";
    fs::remove_all(folder);
}

} // namespace
