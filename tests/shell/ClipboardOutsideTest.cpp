// The clipboard as other programs see it: the built program runs on its own
// X server (Xvfb), keys come from xdotool, and xclip and LibreOffice read and
// fill the clipboard. Skipped where those programs are missing.
#include "XProgramTestSupport.h"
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

using namespace xprogram;

class ClipboardOutsideTest : public XProgramTest {
protected:
    void SetUp() override {
        XProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!Installed("xclip"))
            GTEST_SKIP() << "xclip is not installed (tools/setup --tests installs it)";
    }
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
