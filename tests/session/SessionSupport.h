#pragma once

// A user's session with the built program: its own X server (the server picks
// a free display, so sessions run side by side), a window manager, private
// home and XDG folders, the program started as the user starts it, and keys,
// mouse clicks, window titles and screen grabs through the X tools a user's
// desktop has (xdotool, xprop, ImageMagick's import).

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <cstddef>
#include <string>
#include <vector>

namespace session {

using namespace std::chrono_literals;

// The device pixel ratio of the sessions' screen: 2 when QUL_SESSION_RATIO
// is 2 (the screen then has twice the pixels each way and the program is
// told to draw at that ratio), else 1. Screen coordinates are device pixels.
int ScreenRatio();

// How many times slower the program runs in this build than in the plain
// one: the sanitizer build's checks make each start, window and save several
// times slower, so every wait for what the program shows is that much longer
// there. 1 in the plain build.
int SlowBuildFactor();

// Polls until `done` holds; false when the limit (times the build's
// slowness) passed first.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20000ms,
               std::chrono::milliseconds step = 25ms);

// A child process, killed and reaped when the object goes.
class TChild {
public:
    TChild() = default;
    // Runs the program (found on PATH) with the current environment.
    explicit TChild(const std::vector<std::string>& argv);
    ~TChild();
    TChild(TChild&& other) noexcept;
    TChild& operator=(TChild&& other) noexcept;

    pid_t Pid() const { return m_pid; }
    bool Running();
    // The exit status once the child ended within the limit.
    std::optional<int> WaitForExit(std::chrono::milliseconds limit);
    void Kill(int signal = 9);

private:
    pid_t m_pid = 0;
    std::optional<int> m_status;
};

struct TWindow {
    std::string Id;
    std::string Name;
};

// CPU time (user and system, in seconds) and resident memory (bytes) of a
// process, from /proc.
struct TProcessUse {
    double CpuSeconds = 0;
    int64_t ResidentBytes = 0;
};
std::optional<TProcessUse> ProcessUse(pid_t pid);

// Runs a shell command with the session's environment; its standard output.
std::string Shell(const std::string& command, int* status = nullptr);
std::string Quote(const std::string& text);

class SessionTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The program as the user starts it: plain arguments (file names).
    TChild& StartProgram(const std::vector<std::string>& args = {});
    // The main window of the program started last, once it shows a title
    // that contains `title`.
    std::string WaitForMainWindow(const std::string& title = "Quillane");

    // Visible windows that have a name.
    std::vector<TWindow> Windows();
    std::string WindowName(const std::string& id);
    std::optional<TWindow> FindWindow(const std::function<bool(const TWindow&)>& match);
    std::optional<TWindow> WaitForWindow(const std::function<bool(const TWindow&)>& match,
                                         std::chrono::milliseconds limit = 20000ms);
    // A window whose name contains `part`.
    std::optional<TWindow> WaitForWindowNamed(const std::string& part, std::chrono::milliseconds limit = 20000ms);
    bool WaitForWindowGone(const std::string& id, std::chrono::milliseconds limit = 10000ms);
    // The window that has the keyboard focus.
    std::string FocusedWindow();
    void Activate(const std::string& id);

    // xdotool key names, space-separated: "ctrl+b", "alt+f x Return".
    void Keys(const std::string& keys);
    void Type(const std::string& text);
    void Click(int x, int y);
    struct TGeometry {
        int X = 0, Y = 0, Width = 0, Height = 0;
    };
    TGeometry Geometry(const std::string& id);

    // The whole screen as a PNG file in the session folder, kept when the
    // test fails; its path.
    std::string Grab(const std::string& name);
    // The share (0..1) of dark pixels in a rectangle of a grab.
    double InkIn(const std::string& grab, int x, int y, int width, int height);

    // The session's folders.
    std::string Home() const { return m_root + "/home"; }
    std::string Folder() const { return m_root; }
    std::string Write(const std::string& name, const std::string& text);
    std::string ReadFile(const std::string& path);
    // A settings file the next start reads: "Section" → "i:Key=Value" lines.
    void WriteSettings(const std::vector<std::pair<std::string, std::vector<std::string>>>& sections);

    std::string Display() const { return m_display; }

private:
    void StartServer();
    std::string m_root;
    std::string m_display;
    std::vector<std::pair<const char*, std::optional<std::string>>> m_savedEnv;
    TChild m_server;
    TChild m_windowManager;
    std::vector<TChild> m_programs;
};

// The main menu as the program builds it from its resource: top-level menus
// and their items, separators and placeholder lists left out (the lists come
// last in their menus and carry no letters).
struct TMenuItem {
    std::string Caption;
    int Id = 0;
    char Letter = 0; // upper case; 0 for none
};
struct TTopMenu {
    std::string Caption;
    char Letter = 0;
    std::vector<TMenuItem> Items;
};
std::vector<TTopMenu> ReadMainMenu();
char MnemonicOf(const std::string& caption);
// The keys that choose an item: a letter that one item has triggers it; a
// shared letter moves along the items that have it, and Enter triggers. An
// item without a letter is reached by Down from the top. Both skip disabled
// items: the caller makes a state where the items before are enabled.
std::string KeysFor(const TTopMenu& menu, size_t index);
// The keys for the main menu's item of a command; empty when none has it.
std::string MenuKeys(int commandId);

// The text of a document file read back by our own readers, paragraphs
// separated by "\n", list paragraphs starting with "•\t".
std::string DocumentText(const std::string& path);
struct TDocumentFacts {
    std::string Text;
    int32_t ListParagraphs = 0;
    int32_t NoteParagraphs = 0; // paragraphs of the footnote story
    std::string NoteText;
    bool BoldSomewhere = false;
};
std::optional<TDocumentFacts> ReadDocument(const std::string& path);

} // namespace session
