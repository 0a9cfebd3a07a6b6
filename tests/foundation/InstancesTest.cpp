/*
 * Drives the hand-off of documents from a newly started program to one that already runs, through
 * sockets in a private runtime folder. TReceiver forks a child that listens there, answers from a
 * table and logs its requests into a pipe, while InstancesTest supplies the folders and RunProgram
 * spawns the built program into them. A test starts its receivers, lets FindOtherInstance or the
 * program question them, and then reads the log with Requests, which also ends the receiver. The
 * environment has to be set before a receiver starts, because the child takes it over at the fork.
 */
#include "foundation/system/CommandLine.h"
#include "foundation/system/Instances.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <optional>
#include <thread>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Reads until end of file, going on after an interrupted read; another error ends it with what has
// been read so far. On a pipe, end of file comes only when the last write end is closed, so the
// writer has to be gone first.
std::string ReadAllFromFd(int fd) {
    std::string out;
    char buffer[512];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n > 0)
            out.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            return out;
    }
}

// A running instance played by a child process: it answers from a table
// (codes not in it answer 0) and reports every request that reached its
// handler as "code:name" lines.
class TReceiver {
public:
    // Returns in the parent once the child has reported whether it listens, so a test can send
    // requests at once. The child stays in the serving loop and never returns into the test; a
    // signal ends it. If a pipe or the fork fails, m_pid stays -1 and Listening() is false.
    explicit TReceiver(std::map<uint32_t, int32_t> answers) {
        int log[2], ready[2];
        if (::pipe(log) != 0 || ::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(log[0]);
            ::close(ready[0]);
            // The line is written before the answer is given, so a sender that has its answer can
            // rely on the request being logged. A direct write leaves nothing in a buffer that
            // would be lost when the child is killed.
            SetInstanceRequestHandler([answers, fd = log[1]](uint32_t code, const std::string& name) {
                std::string line = std::to_string(code) + ":" + name + "\n";
                (void)!::write(fd, line.data(), line.size());
                auto it = answers.find(code);
                return it == answers.end() ? 0 : it->second;
            });
            platform::TInstanceListener listener;
            bool ok = listener.Listen(kInstanceMarker, AnswerInstanceRequest);
            (void)!::write(ready[1], ok ? "1" : "0", 1);
            ::close(ready[1]);
            for (;;)
                listener.ServePending(1000);
        }
        ::close(log[1]);
        ::close(ready[1]);
        m_log = log[0];
        char c = 0;
        // Blocks until the child writes its byte. The parent's own write end is closed above, so a
        // child that dies early gives end of file here and not an endless wait.
        m_listening = ::read(ready[0], &c, 1) == 1 && c == '1';
        ::close(ready[0]);
    }
    ~TReceiver() {
        Kill(SIGTERM);
        if (m_log >= 0)
            ::close(m_log);
    }

    bool Listening() const { return m_listening; }
    pid_t Pid() const { return m_pid; }

    // Waiting for the child makes sure that it is gone and its end of the log closed on return.
    // Setting m_pid to -1 makes later calls do nothing; the test at the top matters because kill()
    // takes 0 and -1 as whole groups of processes.
    void Kill(int signal) {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, signal);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    // The requests handled, in order; ends the process.
    std::string Requests() {
        // The child holds the write end of the log, so reading before it has ended would block.
        Kill(SIGTERM);
        std::string out = ReadAllFromFd(m_log);
        ::close(m_log);
        m_log = -1;
        return out;
    }

private:
    pid_t m_pid = -1;
    // The read end of the log, owned by this object; -1 once Requests has closed it.
    int m_log = -1;
    bool m_listening = false;
};

// A private runtime folder, home and XDG folders, so that neither the
// instances of other tests nor the user's own are seen.
class InstancesTest : public testing::Test {
protected:
    // mkdtemp writes the final name into the pattern, hence the changeable string. The runtime
    // folder gets mode 0700 because XDG_RUNTIME_DIR has to be accessible to its user alone.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qul-inst-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern + "/";
        fs::create_directories(m_root + "run");
        ::chmod((m_root + "run").c_str(), 0700);
        fs::create_directories(m_root + "home");
        m_env.emplace_back("XDG_RUNTIME_DIR", m_root + "run");
        // The program runs without a display, and instances are found per
        // display: the receivers here must be on the same one.
        m_env.emplace_back("DISPLAY", nullptr);
        m_env.emplace_back("WAYLAND_DISPLAY", nullptr);
        m_document = m_root + "letter.rtf";
        std::ofstream(m_document) << "{\\rtf1 x}";
    }
    void TearDown() override {
        // The command line is kept outside the fixture, so arguments parsed by a test are replaced
        // with a bare program name. The error code keeps a failed removal from throwing.
        m_env.clear();
        ParseCommandLine({"quillane"});
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    // Runs the built program with the arguments and the private folders;
    // its exit code, or -1 when it did not end normally.
    int RunProgram(const std::vector<std::string>& args) {
        std::vector<std::string> words{QUL_PROGRAM_FILE};
        words.insert(words.end(), args.begin(), args.end());
        // The first of two entries with one name is the one a program sees,
        // so the inherited ones that are replaced are left out: with the
        // suite's folders the program's clean-up at its end took the
        // temporary files of the tests running beside it.
        const std::vector<std::string> replaced{"DISPLAY",       "WAYLAND_DISPLAY", "HOME",           "XDG_CONFIG_HOME",
                                                "XDG_DATA_HOME", "XDG_CACHE_HOME",  "QT_QPA_PLATFORM"};
        // XDG_RUNTIME_DIR is not among the replaced names: the program inherits it from this
        // process and so looks for sockets where the receivers put theirs.
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            if (std::find(replaced.begin(), replaced.end(), name) == replaced.end())
                env.push_back(entry);
        }
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.push_back(std::string(name) + "=" + m_root + "home/" + name);
        env.push_back("QT_QPA_PLATFORM=offscreen");
        // These arrays point into the strings of words and env, so they are filled only once both
        // are complete; adding a string later could move the others and leave dangling pointers.
        // Both end with a null pointer, as posix_spawn requires.
        std::vector<char*> argv, envp;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = 0;
        // posix_spawn takes a path without searching PATH, and returns an error number, zero
        // meaning success.
        if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
            return -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<std::string> SocketsLeft() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_root + "run"))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::string m_root;
    std::string m_document;
    // A list builds its elements in place and does not move them as it grows.
    std::list<TScopedEnv> m_env;
};

TEST_F(InstancesTest, FindsInstancesByWhatTheyAnswer) {
    EXPECT_FALSE(FindOtherInstance(kFindAnyInstance)) << "nobody runs yet";
    // The two tables tell the modes apart: busy is started first and says yes only to the
    // test-copy question, willing only to the one about documents.
    TReceiver busy({{kRequestIsTestCopy, 1}});
    TReceiver willing({{kRequestCanTakeDocuments, 0x101}});
    ASSERT_TRUE(busy.Listening());
    ASSERT_TRUE(willing.Listening());

    struct Case {
        int Mode;
        pid_t Expected;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {kFindAnyInstance, busy.Pid(), "mode 0 takes the first running instance"},
             {kFindInstanceForOpen, willing.Pid(), "the first one cannot take documents"},
             {kFindInstanceForPrint, willing.Pid(), "printing asks the same question"},
             {kFindTestCopy, busy.Pid(), "request 6"},
             {7, 0, "no such mode"}}) {
        SCOPED_TRACE(c.Why);
        std::optional<TOtherInstance> found = FindOtherInstance(c.Mode);
        // Process id 0 stands for "none found", which is what the unknown mode 7 has to give.
        EXPECT_EQ(found ? found->ProcessId : 0, c.Expected);
    }
}

TEST_F(InstancesTest, LowByteOfTheAnswerDecidesWhetherDocumentsAreTaken) {
    // 0x100 is not zero, but its low byte is, so it means no; the 0x101 in the test above has the
    // low byte 1 and means yes.
    TReceiver refuses({{kRequestCanTakeDocuments, 0x100}});
    ASSERT_TRUE(refuses.Listening());
    EXPECT_FALSE(FindOtherInstance(kFindInstanceForOpen));
}

TEST_F(InstancesTest, SecondProgramHandsItsFileToTheFirstWillingInstance) {
    TReceiver busy({});
    TReceiver willing({{kRequestCanTakeDocuments, 1}});
    ASSERT_TRUE(busy.Listening() && willing.Listening());

    EXPECT_EQ(RunProgram({m_document}), 0);
    // Requests are logged as code and name. Busy answers 0 to request 1 and is left alone after
    // it; willing answers 1 and goes on to receive 4, 0 and then 2 with the document's name.
    EXPECT_EQ(busy.Requests(), "1:\n");
    EXPECT_EQ(willing.Requests(), "1:\n4:\n0:\n2:" + m_document + "\n");
    // Both receivers have been ended by Requests, and a process ended by a signal leaves its
    // socket file behind, so two remain.
    EXPECT_EQ(SocketsLeft().size(), 2u) << "only the receivers' sockets, none of the program's";
}

TEST_F(InstancesTest, PrintingToAMinimisedInstanceMinimisesItAgain) {
    TReceiver willing({{kRequestCanTakeDocuments, 1}, {kRequestIsMinimized, 1}});
    ASSERT_TRUE(willing.Listening());
    const std::string second = m_root + "second.rtf";
    std::ofstream(second) << "{\\rtf1 y}";

    EXPECT_EQ(RunProgram({"-p", m_document, second}), 0);
    // Request 5 comes once, after the last file. The receiver in the test above answers 0 to
    // kRequestIsMinimized and gets no such request.
    EXPECT_EQ(willing.Requests(), "1:\n4:\n0:\n3:" + m_document + "\n3:" + second + "\n5:\n");
}

TEST_F(InstancesTest, ProgramOpensItsFilesItselfWhenNobodyTakesThem) {
    TReceiver first({});
    // Being minimised must not matter for an instance that takes no documents: it is asked request
    // 1 and nothing else.
    TReceiver second({{kRequestIsMinimized, 1}});
    ASSERT_TRUE(first.Listening() && second.Listening());

    // The ShutDown switch closes the window at the end of start-up.
    EXPECT_EQ(RunProgram({m_document, "-sd"}), 0);
    EXPECT_EQ(first.Requests(), "1:\n");
    EXPECT_EQ(second.Requests(), "1:\n");
    EXPECT_EQ(SocketsLeft().size(), 2u) << "the program removed its own socket when it ended";
    EXPECT_FALSE(FindOtherInstance(kFindAnyInstance)) << "and the receivers' are stale now";
}

TEST_F(InstancesTest, SomeStartsNeverHandOff) {
    const std::string project = m_root + "book.QDPR";
    std::ofstream(project) << "x";
    struct Case {
        std::vector<std::string> Args;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {{m_document, project}, "a document project is opened by this instance"},
             {{"-p", "-npd", m_document}, "printing without the print dialog"},
             {{"-pt", m_document, "Printer"}, "printing to a named printer"},
             {{"-n"}, "no files"}}) {
        SCOPED_TRACE(c.Why);
        // A new receiver for each case, since Requests ends it. It would accept documents, so its
        // empty log shows that the start was ruled out before anybody was asked.
        TReceiver willing({{kRequestCanTakeDocuments, 1}});
        ASSERT_TRUE(willing.Listening());
        std::vector<std::string> args{"quillane"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        // The hand-off is called in this process and works from the command line parsed here, so
        // no program has to be spawned.
        ParseCommandLine(args);
        EXPECT_FALSE(HandOffToRunningInstance());
        EXPECT_EQ(willing.Requests(), "");
    }
}

TEST_F(InstancesTest, SocketOfAKilledInstanceIsNotCountedAndIsRemoved) {
    TReceiver killed({{kRequestCanTakeDocuments, 1}});
    ASSERT_TRUE(killed.Listening());
    // SIGKILL cannot be caught, so the child has no chance to remove its socket.
    killed.Kill(SIGKILL);
    ASSERT_EQ(SocketsLeft().size(), 1u) << "a killed instance leaves its socket";

    EXPECT_FALSE(FindOtherInstance(kFindAnyInstance));
    EXPECT_EQ(SocketsLeft().size(), 0u);

    // The search above has removed the first socket. A second one shows that a start of the
    // program clears it too.
    TReceiver killedAgain({{kRequestCanTakeDocuments, 1}});
    ASSERT_TRUE(killedAgain.Listening());
    killedAgain.Kill(SIGKILL);
    // Alone, the program clears its temporary folder at its end: the private
    // one, not the one of the tests beside it.
    const std::string leftOver = m_root + "home/XDG_CACHE_HOME/quillane/tmp/~Qul1.tmp";
    WriteTextFile(leftOver, "");
    EXPECT_EQ(RunProgram({m_document, "-sd"}), 0) << "the next start goes on by itself";
    EXPECT_EQ(SocketsLeft().size(), 0u);
    EXPECT_FALSE(fs::exists(leftOver));
}

// The parent process is certain to be another live one, so a check of the id alone would take this
// socket for a running instance.
TEST_F(InstancesTest, SocketOfAnotherProcessWithTheSameIdIsStale) {
    // A socket nobody listens on, named after a process that is alive (the
    // id was reused): only a connection tells.
    std::string name = m_root + "run/" + kInstanceMarker + "@" + platform::InstanceDisplay() + "-" +
                       std::to_string(::getppid());
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zeroed, so that the path copied below, at most one byte shorter than the field, stays
    // terminated.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, name.c_str(), sizeof(addr.sun_path) - 1);
    // Binding creates the socket file, and closing the descriptor does not remove it. Without a
    // listen() a connection is refused, which marks the socket as stale.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::close(fd);

    EXPECT_FALSE(FindOtherInstance(kFindAnyInstance));
    EXPECT_FALSE(fs::exists(name));
}

TEST_F(InstancesTest, RequestsToOpenOrPrintMustNameAnExistingRegularFile) {
    fs::create_directories(m_root + "folder");
    fs::create_symlink(m_document, m_root + "link.rtf");
    std::vector<std::string> reached;
    // The handler says 1 to whatever reaches it, so an answer of 0 below comes from the check made
    // before it. The name with a zero byte is a telling case: cut at that byte, it would name the
    // existing document.
    SetInstanceRequestHandler([&](uint32_t code, const std::string& name) {
        reached.push_back(std::to_string(code) + ":" + name);
        return 1;
    });
    struct Case {
        uint32_t Code;
        std::string Name;
        bool Accepted;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {kRequestOpenFile, m_document, true, "a document"},
             {kRequestPrintFile, m_root + "link.rtf", true, "a link to a document"},
             {kRequestOpenFile, m_root + "missing.rtf", false, "a missing file"},
             {kRequestPrintFile, m_root + "folder", false, "a folder"},
             {kRequestOpenFile, "letter.rtf", false, "a name relative to the sender's folder"},
             {kRequestOpenFile, "", false, "no name"},
             {kRequestOpenFile, m_document + std::string(1, '\0') + "x", false, "a name with a zero byte"},
             {kRequestIsTestCopy + 1, "", false, "an unknown request"},
             {kRequestBringToFront, "", true, "a request without a file"}}) {
        SCOPED_TRACE(c.Why);
        reached.clear();
        EXPECT_EQ(AnswerInstanceRequest(c.Code, c.Name), c.Accepted ? 1 : 0);
        EXPECT_EQ(reached.size(), c.Accepted ? 1u : 0u);
    }
    // The handler refers to the local list, so it has to be taken out before the test returns.
    SetInstanceRequestHandler(nullptr);
    EXPECT_EQ(AnswerInstanceRequest(kRequestCanTakeDocuments, ""), 0) << "the default cannot take documents";
}

TEST_F(InstancesTest, PeerRequestForAFolderOrMissingFileNeverReachesTheHandler) {
    fs::create_directories(m_root + "folder");
    // The table answers 1 to kRequestOpenFile, so the two zeros below can only come from a refusal
    // before the handler; the log confirms it by holding just the document.
    TReceiver receiver({{kRequestOpenFile, 1}});
    ASSERT_TRUE(receiver.Listening());
    std::optional<TOtherInstance> other = FindOtherInstance(kFindAnyInstance);
    ASSERT_TRUE(other);
    EXPECT_EQ(SendInstanceRequest(*other, kRequestOpenFile, m_root + "folder"), 0);
    EXPECT_EQ(SendInstanceRequest(*other, kRequestOpenFile, m_root + "missing.rtf"), 0);
    EXPECT_EQ(SendInstanceRequest(*other, kRequestOpenFile, m_document), 1);
    EXPECT_EQ(receiver.Requests(), "2:" + m_document + "\n");
}

TEST(VersionToNumberTest, WeighsThePartsFromTheLeft) {
    struct Case {
        const char* Text;
        int64_t Number;
    };
    for (const Case& c : std::vector<Case>{{"1.6.6.4", 10606004},
                                           {"2.0", 20000000},
                                           {"10.0.0.1", 100000001},
                                           {"", 0},
                                           {"1.2.3.4.5", 10203009},
                                           {"1.x.3", 10003000},
                                           {"1..3", 10003000},
                                           {"99999999999.1", 100000}}) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(VersionToNumber(c.Text), c.Number);
    }
}

} // namespace
