#pragma once

// The built program on an X server of its own (Xvfb), driven by xdotool as a
// user drives it. Skipped where those programs are missing.
#include "ProgramTestSupport.h"
#include "foundation/system/Instances.h"
#include "platform/FileLocks.h"
#include "platform/Instances.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace xprogram {

inline bool Installed(const char* tool) { return std::filesystem::exists(std::string("/usr/bin/") + tool); }

// Runs a command line with the display set; its standard output. The limit
// only stops a tool that hangs: a loaded machine may take long.
inline std::string RunOn(const std::string& display, const std::string& command, int limitSeconds = 120) {
    const std::string line =
        "DISPLAY=" + display + " timeout " + std::to_string(limitSeconds) + " " + command + " 2>/dev/null";
    std::string out;
    if (FILE* pipe = ::popen(line.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        size_t n = 0;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            out.append(buffer.data(), n);
        ::pclose(pipe);
    }
    return out;
}

inline pid_t Spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return 0;
    return pid;
}

inline void Stop(pid_t& pid) {
    if (pid <= 0)
        return;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = 0;
}

class XProgramTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        for (const char* tool : {"Xvfb", "xdotool"})
            if (!Installed(tool))
                GTEST_SKIP() << tool << " is not installed (tools/setup --tests installs it)";
        // The server takes a free display number itself and says which once
        // it accepts connections: two servers started at once never share
        // one. Keys never repeat: a loaded machine may hold a key down long.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        ::fcntl(ready[0], F_SETFD, FD_CLOEXEC);
        m_server = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", "1024x768x24",
                          "-nolisten", "tcp", "-ardelay", "60000"});
        ::close(ready[1]);
        std::string number;
        pollfd wait{ready[0], POLLIN, 0};
        char c = 0;
        while (m_server > 0 && ::poll(&wait, 1, 120000) == 1 && ::read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(ready[0]);
        if (number.empty())
            GTEST_SKIP() << "Xvfb did not start";
        m_display = ":" + number;
    }
    void TearDown() override {
        Stop(m_program);
        Stop(m_server);
        ProgramTest::TearDown();
    }
    // The program on the display with the document open, its window clicked.
    // The window shows before the document opens: the document is open once
    // the program holds its file, and the program's loop runs once it
    // answers a question from outside. Only then does a click reach the page.
    bool StartProgram(const std::string& file) {
        {
            // Only the program is on the display; this process stays offscreen.
            TScopedEnv display("DISPLAY", m_display), platform("QT_QPA_PLATFORM", "xcb");
            m_program = Spawn({QUL_PROGRAM_FILE, file, "-dls", "-dss"});
        }
        if (m_program <= 0)
            return false;
        if (!WaitFor([&] { return platform::IsFileLockedByOthers(file); }))
            return false;
        const std::string window = RunOn(m_display, "xdotool search --sync --onlyvisible --name Quillane");
        if (window.empty())
            return false;
        if (!WaitFor([&] { return ProgramAnswers(); }))
            return false;
        RunOn(m_display, "xdotool mousemove 512 300 click 1");
        return true;
    }
    bool ProgramAnswers() const {
        // Instances are listed per display.
        TScopedEnv display("DISPLAY", m_display);
        for (const platform::TInstancePeer& peer : platform::ListInstances(kInstanceMarker)) {
            int32_t answer = 0;
            if (peer.ProcessId == m_program && platform::SendInstanceRequest(peer, kRequestIsMinimized, "", answer))
                return true;
        }
        return false;
    }
    // The program takes the keys in the order they were sent.
    void Keys(const std::string& keys) { RunOn(m_display, "xdotool key --delay 60 " + keys); }

protected:
    std::string m_display;
    pid_t m_server = 0;
    pid_t m_program = 0;
};

} // namespace xprogram
