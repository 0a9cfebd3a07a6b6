// The built program run as separate processes: handing files to a running
// instance, a crashed instance's leftovers, and what the next start makes of
// them. Every process a test starts is killed and reaped when the test ends.
#include "ProgramTestSupport.h"
#include "foundation/system/Files.h"
#include "foundation/system/Instances.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/FileLocks.h"
#include "shell/MainForm.h"
#include "shell/Program.h"

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One run of the built program, offscreen, in the test's own folders.
class TProgramProcess {
public:
    explicit TProgramProcess(const std::vector<std::string>& args) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::vector<std::string> all{QUL_PROGRAM_FILE};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, QUL_PROGRAM_FILE, nullptr, nullptr, argv.data(), environ) != 0)
            m_pid = 0;
    }
    ~TProgramProcess() { Kill(); }
    TProgramProcess(const TProgramProcess&) = delete;
    TProgramProcess& operator=(const TProgramProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    bool Started() const { return m_pid > 0; }
    // The exit status once the process ended within the limit.
    std::optional<int> WaitForExit(std::chrono::milliseconds limit = 5000ms) {
        if (m_status)
            return m_status;
        WaitFor([this] {
            int status = 0;
            if (m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_status = status;
                m_pid = 0;
            }
            return m_status.has_value();
        }, limit);
        return m_status;
    }
    void Kill() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_status = status;
        m_pid = 0;
    }

private:
    pid_t m_pid = 0;
    std::optional<int> m_status;
};

class ProgramInstancesTest : public ProgramTest {
protected:
    // The instance socket of a process, in the per-user runtime folder.
    std::optional<fs::path> SocketOf(pid_t pid) const {
        const std::string suffix = "-" + std::to_string(pid);
        std::error_code ec;
        for (fs::directory_iterator it(m_runtime, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                it->is_socket())
                return it->path();
        }
        return std::nullopt;
    }
    bool Listens(pid_t pid) const {
        const std::optional<TOtherInstance> found = FindOtherInstance(kFindAnyInstance);
        return found && found->ProcessId == pid;
    }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = m_runtime + "/home/" + name;
        std::ofstream(path) << text;
        return path;
    }
};

TEST_F(ProgramInstancesTest, ASecondStartHandsItsFileToTheRunningInstanceAndEnds) {
    const std::string file = Write("letter.rtf", "{\\rtf1 Dear reader\\par}");
    TProgramProcess first({"-dss", "-n"});
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(WaitFor([&] { return Listens(first.Pid()); })) << "the first instance never listened";
    ASSERT_FALSE(platform::IsFileLockedByOthers(file));

    TProgramProcess second({"-dss", file});
    ASSERT_TRUE(second.Started());
    const std::optional<int> status = second.WaitForExit();
    ASSERT_TRUE(status.has_value()) << "the second start did not end";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    // The first instance keeps the documents it opens locked for reading.
    EXPECT_TRUE(WaitFor([&] { return platform::IsFileLockedByOthers(file); })) << "the file never reached the first";
    // Still the only instance: the second never made a window of its own.
    EXPECT_TRUE(Listens(first.Pid()));
    EXPECT_FALSE(first.WaitForExit(0ms).has_value());
}

TEST_F(ProgramInstancesTest, AKilledInstancesSocketDoesNotBlockTheNextStart) {
    const std::string file = Write("notes.rtf", "{\\rtf1 Notes\\par}");
    TProgramProcess crashed({"-dss", "-n"});
    ASSERT_TRUE(crashed.Started());
    ASSERT_TRUE(WaitFor([&] { return Listens(crashed.Pid()); }));
    const std::optional<fs::path> stale = SocketOf(crashed.Pid());
    ASSERT_TRUE(stale.has_value());
    crashed.Kill();
    ASSERT_TRUE(fs::exists(*stale)) << "a killed process leaves its socket behind";

    // The next start with a file opens it itself and becomes the instance.
    TProgramProcess next({"-dss", file});
    ASSERT_TRUE(next.Started());
    EXPECT_TRUE(WaitFor([&] { return Listens(next.Pid()); })) << "the next start never listened";
    EXPECT_TRUE(WaitFor([&] { return platform::IsFileLockedByOthers(file); }));
    EXPECT_FALSE(next.WaitForExit(0ms).has_value());
    EXPECT_FALSE(fs::exists(*stale));
}

// A killed instance cannot remove its safe copies; the next start offers
// them. The safe copy is put in the temporary folder by the test: the killed
// program cannot be made to edit a document from outside, and timed writing
// of safe copies is covered with the test clock in the main window's tests.
TEST_F(ProgramInstancesTest, TheNextStartAfterAKillOffersTheSafeCopiesLeftBehind) {
    TProgramProcess crashed({"-dss", "-n"});
    ASSERT_TRUE(crashed.Started());
    ASSERT_TRUE(WaitFor([&] { return Listens(crashed.Pid()); }));
    const std::string copy = MakeTempFileNameOfKind(1);
    std::ofstream(copy) << "{\\rtf1 Unsaved work\\par}";
    crashed.Kill();

    RecordMessages();
    TProgramHooks hooks;
    hooks.InLoop = [] { GetMainForm()->Close(); };
    EXPECT_EQ(RunProgram({"quillane", "-dls", "-dss", "-n"}, hooks), 0);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0], "Quillane has found Safe Copies (1). Restore documents?");
    // Not restored: the answer was no Yes, and the copy is gone.
    EXPECT_FALSE(fs::exists(copy));
}

} // namespace
