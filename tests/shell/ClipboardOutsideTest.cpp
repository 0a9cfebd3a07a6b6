// The clipboard as other programs see it: the built program runs on its own
// X server (Xvfb), keys come from xdotool, and xclip and LibreOffice read and
// fill the clipboard. Skipped where those programs are missing.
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
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool Installed(const char* tool) { return fs::exists(std::string("/usr/bin/") + tool); }

// Runs a command line with the display set; its standard output. The limit
// only stops a tool that hangs: a loaded machine may take long.
std::string RunOn(const std::string& display, const std::string& command, int limitSeconds = 120) {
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

pid_t Spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return 0;
    return pid;
}

void Stop(pid_t& pid) {
    if (pid <= 0)
        return;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = 0;
}

class ClipboardOutsideTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        for (const char* tool : {"Xvfb", "xclip", "xdotool"})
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
    std::string Clip(const std::string& type) {
        return RunOn(m_display, "xclip -selection clipboard -o -t '" + type + "'", 20);
    }
    // Whether the program holds the clipboard: only it offers rich text here.
    bool OursOnClipboard() { return Clip("TARGETS").find("text/rtf") != std::string::npos; }
    // Copies everything and waits until the copy holds the clipboard.
    bool CopyAll() {
        Keys("ctrl+a ctrl+c");
        return WaitFor([&] { return OursOnClipboard(); });
    }
    // xclip stays behind to serve the selection; the clipboard is its own once
    // it offers the type instead of our formats.
    void SetClip(const std::string& type, const std::string& file) {
        const std::string line = "DISPLAY=" + m_display + " xclip -selection clipboard -i -t '" + type + "' '" + file +
                                 "' </dev/null >/dev/null 2>&1";
        EXPECT_EQ(std::system(line.c_str()), 0);
        EXPECT_TRUE(WaitFor([&] {
            const std::string targets = Clip("TARGETS");
            return targets.find(type) != std::string::npos && targets.find("text/rtf") == std::string::npos;
        })) << "xclip never held the clipboard";
    }
    // The text without the line end of the last paragraph mark.
    std::string ClipText() {
        std::string text = Clip("text/plain");
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    }

    std::string m_display;
    pid_t m_server = 0;
    pid_t m_program = 0;
};

TEST_F(ClipboardOutsideTest, OtherProgramsReadOurFormatsAndWeReadTheirs) {
    const std::string doc = m_runtime + "/outside.rtf";
    std::ofstream(doc) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs48 Hello {\\b outside} world\\par}";
    ASSERT_TRUE(StartProgram(doc));
    ASSERT_TRUE(CopyAll()) << "the copy never reached the clipboard";
    const std::string targets = Clip("TARGETS");
    EXPECT_NE(targets.find("text/rtf"), std::string::npos) << targets;
    EXPECT_NE(targets.find("text/plain;charset=utf-8"), std::string::npos) << targets;
    EXPECT_EQ(ClipText(), "Hello outside world");
    const std::string rtf = Clip("text/rtf");
    ASSERT_EQ(rtf.rfind("{\\rtf", 0), 0u);

    if (Installed("soffice")) {
        const std::string copied = m_runtime + "/copied.rtf";
        std::ofstream(copied, std::ios::binary) << rtf;
        RunOn(m_display, "soffice -env:UserInstallation=file://" + m_runtime + "/lo --headless --convert-to txt:Text --outdir " +
                           m_runtime + "/lo-out " + copied);
        std::ifstream in(m_runtime + "/lo-out/copied.txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string read = text.str();
        if (read.rfind("\xEF\xBB\xBF", 0) == 0)
            read.erase(0, 3);
        while (!read.empty() && (read.back() == '\n' || read.back() == '\r'))
            read.pop_back();
        EXPECT_EQ(read, "Hello outside world") << "LibreOffice reads our rich text";
    }

    // Text and a picture that xclip offers paste in; HTML alone does not yet.
    // Each paste is copied back before the clipboard changes again, so that
    // the next offer cannot arrive before the paste has read the last one.
    const std::string text = m_runtime + "/text.txt";
    std::ofstream(text) << " pasted";
    SetClip("text/plain", text);
    Keys("ctrl+End ctrl+v");
    ASSERT_TRUE(CopyAll());
    EXPECT_EQ(ClipText(), "Hello outside world pasted");
    const std::string html = m_runtime + "/page.html";
    std::ofstream(html) << "<b>not yet</b>";
    SetClip("text/html", html);
    Keys("ctrl+End ctrl+v");
    ASSERT_TRUE(CopyAll());
    EXPECT_EQ(ClipText(), "Hello outside world pasted");

    const std::string png = m_runtime + "/red.png";
    if (Installed("convert") && std::system(("convert -size 8x6 xc:red " + png + " 2>/dev/null").c_str()) == 0) {
        SetClip("image/png", png);
        Keys("ctrl+End ctrl+v");
        ASSERT_TRUE(CopyAll());
        EXPECT_NE(Clip("text/rtf").find("\\pict"), std::string::npos) << "the picture was pasted";
    }
}

} // namespace
