/*
 * Gives a test a private X session and drives the program in it from outside. SetUp builds a
 * temporary folder, points the environment at it and starts the X server and then the window
 * manager; the program's processes inherit that environment, so it must be complete before they
 * are forked. Input, window listings and grabs go through Shell to command-line tools, and since
 * these report nothing when the program catches up, the waiting methods poll through WaitUntil.
 * The menu functions turn a menu text file into key strings for Keys. ReadDocument loads a saved
 * file into the test process itself, which is why SetUp also starts the shared services there.
 */
#include "SessionSupport.h"

#include "document/Document.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "document/SharedServices.h"
#include "files/OpenDriver.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/Formats.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/ui/MessageBoxes.h"
#include "support/CorpusText.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace session {

namespace fs = std::filesystem;

int SlowBuildFactor() { return QUL_SLOW_BUILD; }

// The condition is tested before the clock, so a limit of 0 still gives one test (Running relies
// on this), and a condition that comes true during the last sleep still counts. The limit is
// stretched but the step is not: 10000ms at a factor of 3 waits up to 30 seconds. The steady clock
// keeps changes of the system time out of it.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit, std::chrono::milliseconds step) {
    const auto end = std::chrono::steady_clock::now() + limit * SlowBuildFactor();
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

// --- Children ----------------------------------------------------------------

namespace {

// The program file a name stands for, searched on PATH as a shell does.
std::string FindOnPath(const std::string& name) {
    // A name with a slash is a path already and is not searched for.
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // An empty entry in PATH, as in "/bin::/usr/bin", means the current folder.
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    // execve does not search PATH, so a bare name that is not in the current folder makes the
    // child end with 127.
    return name;
}

} // namespace

// Needs at least the program's name in argv. The search on PATH and the argument array are
// finished before the fork because they allocate memory, which the child must not do between fork
// and exec.
TChild::TChild(const std::vector<std::string>& argv) {
    // execve takes pointers to writable characters, so the strings are copied. The copy must not
    // grow or change once args points into it.
    std::vector<std::string> all = argv;
    const std::string file = FindOnPath(all.front());
    std::vector<char*> args;
    for (std::string& a : all)
        args.push_back(a.data());
    args.push_back(nullptr);
    // Taken before the fork, so the child can tell whether its parent is still the same process.
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        // Only calls that are safe between fork and exec. The child dies
        // with the test process, whatever ends it (a crash, a time-out's
        // kill), so no X server or program outlives its test; its own
        // process group lets a kill reach whatever it started.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that died before prctl took effect sends no death signal any more. The child
        // then has another parent by now, and ends itself.
        if (::getppid() != parent)
            ::_exit(127);
        // The program's own chatter stays out of the test's output; a server
        // or program that fails says so by what the test then misses.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execve(file.c_str(), args.data(), environ);
        ::_exit(127);
    }
    // A failed fork gives -1. Zero stands for "no child" in the other methods, and Kill must not
    // pass -1 on.
    if (m_pid < 0)
        m_pid = 0;
}

TChild::~TChild() { Kill(); }

// The source gives up the process number, so one object alone kills and reaps the child.
// m_programs depends on this when it grows and moves its elements.
TChild::TChild(TChild&& other) noexcept : m_pid(other.m_pid), m_status(other.m_status) { other.m_pid = 0; }

// The child held so far is ended first, since its number would be lost with the assignment.
TChild& TChild::operator=(TChild&& other) noexcept {
    if (this != &other) {
        Kill();
        m_pid = other.m_pid;
        m_status = other.m_status;
        other.m_pid = 0;
    }
    return *this;
}

// A limit of zero makes this a single look. It also reaps a child that has ended, after which
// Pid() is 0.
bool TChild::Running() { return m_pid > 0 && !WaitForExit(0ms).has_value(); }

// The result is the raw status of waitpid, not the exit code: a child that ended with 127 gives
// 32512 (127 * 256), to be taken apart with WEXITSTATUS. It is kept, so later calls return it at
// once; nullopt means the child still runs or was never started.
std::optional<int> TChild::WaitForExit(std::chrono::milliseconds limit) {
    WaitUntil([this] {
        if (m_status)
            return true;
        int status = 0;
        if (m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_status = status;
            // Once reaped, the number may go to an unrelated process, so it is forgotten and Kill
            // does nothing from here on.
            m_pid = 0;
        }
        return m_status.has_value();
    }, limit, 10ms);
    return m_status;
}

void TChild::Kill(int signal) {
    // This guard matters: kill with 0 would signal the test's own process group, and with -1
    // nearly every process of the user. Below, the group is signalled first and then the child by
    // itself, which may not have reached setpgid yet.
    if (m_pid <= 0)
        return;
    ::kill(-m_pid, signal);
    ::kill(m_pid, signal);
    // This wait has no limit, so the signal passed must be one that ends the child.
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_status = status;
    m_pid = 0;
}

std::optional<TProcessUse> ProcessUse(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return std::nullopt;
    // The fields after the command name, which may hold blanks, in brackets.
    const size_t close = line.rfind(')');
    // The last bracket is the right one, as the command name may hold brackets too.
    if (close == std::string::npos)
        return std::nullopt;
    // Skipping the bracket and the blank makes the state, field 3, the first one read. Field n is
    // therefore at index n - 3: utime at 11, stime at 12 and rss at 21, which is why at least 22
    // are needed.
    std::istringstream rest(line.substr(close + 2));
    std::vector<std::string> fields;
    for (std::string f; rest >> f;)
        fields.push_back(f);
    // Field 3 is the state; utime and stime are fields 14 and 15, rss 24.
    if (fields.size() < 22)
        return std::nullopt;
    // The times are counted in clock ticks: 250 of user and 50 of system time at 100 ticks a
    // second make 3 seconds.
    const double tick = double(::sysconf(_SC_CLK_TCK));
    TProcessUse use;
    use.CpuSeconds = (std::stod(fields[11]) + std::stod(fields[12])) / tick;
    // rss counts pages: 1000 pages of 4096 bytes are 4096000 bytes.
    use.ResidentBytes = std::stoll(fields[21]) * ::sysconf(_SC_PAGESIZE);
    return use;
}

// Within single quotes the shell takes everything literally except the quote itself, so that one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Blocks until the command closes its output, with no time limit. The status is that of pclose, so
// an exit code of 1 arrives as 256; -1 means that the shell could not be started.
std::string Shell(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) {
        if (status)
            *status = -1;
        return out;
    }
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    const int result = ::pclose(pipe);
    if (status)
        *status = result;
    return out;
}

namespace {

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Variables and their folders below m_root. Home() and WriteSettings spell out "/home" and
// "/config" again, so a change here must be made there too. m_savedEnv keeps the name pointers
// until TearDown, which string literals allow.
constexpr std::pair<const char*, const char*> kPrivateFolders[] = {
    {"XDG_RUNTIME_DIR", "/runtime"}, {"XDG_CACHE_HOME", "/cache"},     {"HOME", "/home"},
    {"XDG_DOCUMENTS_DIR", "/home/Documents"}, {"XDG_DATA_HOME", "/data"}, {"XDG_CONFIG_HOME", "/config"}};

} // namespace

// --- The session -------------------------------------------------------------

int ScreenRatio() {
    const char* value = std::getenv("QUL_SESSION_RATIO");
    const int ratio = value ? std::atoi(value) : 1;
    // Values other than 2, among them text that atoi reads as 0, count as 1.
    return ratio == 2 ? 2 : 1;
}

void SessionTest::SetUp() {
    // "command -v" prints where a tool is and prints nothing when it is missing. The skip comes
    // before m_root is set, which tells TearDown that there is no folder to remove.
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "import"})
        if (Shell(std::string("command -v ") + tool).empty())
            GTEST_SKIP() << tool << " is missing: tools/setup --tests installs it";
    // mkdtemp replaces the X's in the string itself, hence the copy that can be written to.
    std::string folder = (fs::temp_directory_path() / "qul-session-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    m_root = folder;
    for (const auto& [name, sub] : kPrivateFolders) {
        const char* old = std::getenv(name);
        // nullopt records that the variable was not set, so that TearDown unsets it instead of
        // leaving it empty.
        m_savedEnv.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        fs::create_directories(m_root + sub);
        ::setenv(name, (m_root + sub).c_str(), 1);
    }
    // The XDG rules want the runtime folder open to its owner alone.
    fs::permissions(m_root + "/runtime", fs::perms::owner_all);
    // A temporary folder of its own, apart from the home: the program treats
    // documents in the temporary folder as copies that need a name to save.
    fs::create_directories(m_root + "/tmp");
    // DISPLAY is saved here although StartServer sets it later, and WAYLAND_DISPLAY goes so that
    // programs do not find the desktop's own session.
    for (const char* name : {"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "TMPDIR", "QT_SCALE_FACTOR"}) {
        const char* old = std::getenv(name);
        m_savedEnv.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("TMPDIR", (m_root + "/tmp").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // A screen at ratio 2 asks the toolkit for it as a high-DPI screen does.
    if (ScreenRatio() != 1)
        ::setenv("QT_SCALE_FACTOR", std::to_string(ScreenRatio()).c_str(), 1);
    else
        ::unsetenv("QT_SCALE_FACTOR");
    fs::create_directories(m_root + "/grabs");
    // Our readers read the saved files back with the fonts and tables.
    BuildCharTables(UserDefaultLangId());
    StartSharedServices();
    // Stays last: a failed ASSERT in StartServer leaves that function but not this one, so a step
    // added below would run without a display.
    StartServer();
}

void SessionTest::StartServer() {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The server writes the display it chose to the pipe once it listens.
    const std::string screen = std::to_string(1280 * ScreenRatio()) + "x" + std::to_string(1024 * ScreenRatio()) + "x24";
    // The server inherits the pipe's write end and gets its number as text. The test closes its
    // own copy right after, so that a server that dies ends the pipe and the loop below stops at
    // once instead of waiting out its time.
    m_server = TChild({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp",
                       "-noreset"});
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // This limit does not go through WaitUntil, so it is the same 20 seconds in a slow build.
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end && number.find('\n') == std::string::npos) {
        // Waking every 200ms lets the loop look at the deadline while the server is silent.
        if (::poll(&p, 1, 200) <= 0)
            continue;
        char c[16];
        // The number may come in pieces, such as "5" and then "7\n"; the newline tells that it is
        // complete.
        const ssize_t n = ::read(fds[0], c, sizeof c);
        if (n <= 0)
            break;
        number.append(c, size_t(n));
    }
    ::close(fds[0]);
    ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb never said its display";
    // "57\n" becomes ":57". DISPLAY must be set before the window manager starts, and the tools
    // run by Shell read it too.
    m_display = ":" + Trimmed(number);
    ::setenv("DISPLAY", m_display.c_str(), 1);
    m_windowManager = TChild({"openbox", "--sm-disable"});
    // The manager is ready once it announces itself on the root window.
    ASSERT_TRUE(WaitUntil([] {
        return Shell("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
    })) << "the window manager never started on " << m_display;
}

// Also runs after a skip or a failure in SetUp. Programs go first, then the window manager and
// then the server, so that none loses its display while it is still running.
void SessionTest::TearDown() {
    FreeSharedServices();
    m_programs.clear();
    m_windowManager.Kill();
    m_server.Kill();
    for (const auto& [name, old] : m_savedEnv) {
        if (old)
            ::setenv(name, old->c_str(), 1);
        else
            ::unsetenv(name);
    }
    if (m_root.empty())
        return;
    if (HasFailure()) {
        std::printf("session folder kept: %s (grabs in grabs/)\n", m_root.c_str());
        return;
    }
    // With an error code, remove_all does not throw over a file it cannot delete.
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

// The reference is good until the next StartProgram, which may move the elements of m_programs. A
// test with two programs should not hold on to the first one.
TChild& SessionTest::StartProgram(const std::vector<std::string>& args) {
    std::vector<std::string> argv{QUL_PROGRAM_FILE};
    argv.insert(argv.end(), args.begin(), args.end());
    m_programs.emplace_back(argv);
    return m_programs.back();
}

// Empty when no such window came within the default limit. With several programs running, the
// title is what tells their windows apart.
std::string SessionTest::WaitForMainWindow(const std::string& title) {
    const std::optional<TWindow> w = WaitForWindow([&](const TWindow& w) {
        return w.Name.rfind("Quillane Word Processor", 0) == 0 && w.Name.find(title) != std::string::npos;
    });
    return w ? w->Id : std::string();
}

// The pattern "." needs one character to match, which keeps windows without a name out of the
// list.
std::vector<TWindow> SessionTest::Windows() {
    std::vector<TWindow> out;
    // One shell for the list and the names: a window may go between the two.
    const std::string list =
        Shell("for w in $(xdotool search --onlyvisible --name .); do "
              "printf '%s\\t' $w; xdotool getwindowname $w; done");
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || tab + 1 >= line.size())
            continue;
        out.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return out;
}

std::string SessionTest::WindowName(const std::string& id) {
    return Trimmed(Shell("xdotool getwindowname " + id));
}

std::optional<TWindow> SessionTest::FindWindow(const std::function<bool(const TWindow&)>& match) {
    for (const TWindow& w : Windows())
        if (match(w))
            return w;
    return std::nullopt;
}

std::optional<TWindow> SessionTest::WaitForWindow(const std::function<bool(const TWindow&)>& match,
                                                  std::chrono::milliseconds limit) {
    std::optional<TWindow> found;
    // The listing is taken anew on each round, and the match that ended the wait is the one
    // returned.
    WaitUntil([&] { return (found = FindWindow(match)).has_value(); }, limit, 50ms);
    return found;
}

std::optional<TWindow> SessionTest::WaitForWindowNamed(const std::string& part, std::chrono::milliseconds limit) {
    return WaitForWindow([&](const TWindow& w) { return w.Name.find(part) != std::string::npos; }, limit);
}

// Gone means missing from Windows(), so a window that is hidden or has lost its name counts as
// well.
bool SessionTest::WaitForWindowGone(const std::string& id, std::chrono::milliseconds limit) {
    return WaitUntil([&] {
        for (const TWindow& w : Windows())
            if (w.Id == id)
                return false;
        return true;
    }, limit, 50ms);
}

std::string SessionTest::FocusedWindow() { return Trimmed(Shell("xdotool getwindowfocus")); }

void SessionTest::Activate(const std::string& id) { Shell("xdotool windowactivate --sync " + id); }

// The keys are left unquoted on purpose: the shell splits them at the blanks, and xdotool presses
// them one after the other.
void SessionTest::Keys(const std::string& keys) { Shell("xdotool key --delay 40 " + keys); }

// The "--" ends the options, so text that starts with a dash is typed too.
void SessionTest::Type(const std::string& text) { Shell("xdotool type --delay 15 -- " + Quote(text)); }

void SessionTest::Click(int x, int y) {
    Shell("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

// Lines are matched by what stands before their first colon. Width and height must match whole,
// with xwininfo's two leading blanks. For a window that no longer exists all values stay 0.
SessionTest::TGeometry SessionTest::Geometry(const std::string& id) {
    // xwininfo gives the client area's place on the screen; xdotool's
    // geometry counts the window manager's frame twice.
    TGeometry g;
    std::istringstream lines(Shell("xwininfo -id " + id));
    for (std::string line; std::getline(lines, line);) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string key = line.substr(0, colon);
        const int value = std::atoi(line.c_str() + colon + 1);
        if (key.find("Absolute upper-left X") != std::string::npos)
            g.X = value;
        else if (key.find("Absolute upper-left Y") != std::string::npos)
            g.Y = value;
        else if (key == "  Width")
            g.Width = value;
        else if (key == "  Height")
            g.Height = value;
    }
    return g;
}

std::string SessionTest::Grab(const std::string& name) {
    const std::string path = m_root + "/grabs/" + name + ".png";
    Shell("import -window root " + Quote(path));
    return path;
}

// The crop is turned into pure black and white and then inverted, so dark pixels count 1 and light
// ones 0, and the mean is their share: 250 dark pixels in a 100 by 10 rectangle give 0.25. The
// result is -1 when convert printed nothing. Coordinates are those of the grab, in device pixels.
double SessionTest::InkIn(const std::string& grab, int x, int y, int width, int height) {
    const std::string geometry =
        std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y);
    const std::string mean = Shell("convert " + Quote(grab) + " -crop " + geometry +
                                   " +repage -colorspace Gray -threshold 50% -negate -format '%[fx:mean]' info:");
    return mean.empty() ? -1 : std::atof(mean.c_str());
}

std::string SessionTest::Write(const std::string& name, const std::string& text) {
    const std::string path = Home() + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the text is written
    // out before a program is given the path.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A file that cannot be opened reads as an empty string.
std::string SessionTest::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces the whole settings file, so one call must carry every section a test wants, and it must
// come before StartProgram. The keys are written as given, one to a line below their section, and
// a backslash in a section's name is doubled in the file.
void SessionTest::WriteSettings(const std::vector<std::pair<std::string, std::vector<std::string>>>& sections) {
    const std::string folder = m_root + "/config/Quillane Word Processor";
    fs::create_directories(folder);
    std::ofstream out(folder + "/registry", std::ios::binary);
    out << "QULREG 1\n[Software]\n[Software\\\\Quillane Word Processor]\n";
    for (const auto& [section, keys] : sections) {
        out << "[Software\\\\Quillane Word Processor\\\\" << section << "]\n";
        for (const std::string& key : keys)
            out << key << "\n";
    }
}

// --- The main menu ---------------------------------------------------------

char MnemonicOf(const std::string& caption) {
    // Stopping one short of the end means that a lone "&" at the end marks nothing.
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&')
            continue;
        // A doubled "&" stands for the character itself, so both are passed over: "Fonts &&
        // &Colors" gives C.
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        return char(std::toupper(static_cast<unsigned char>(caption[i + 1])));
    }
    return 0;
}

// The file has a menu's caption at the left margin and its items one tab in, with the command's
// number after the last tab. Lines further in are left out. A file that cannot be opened gives no
// menus.
std::vector<TTopMenu> ReadMainMenu() {
    std::vector<TTopMenu> menus;
    std::ifstream in(QUL_MAIN_MENU_FILE);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        size_t depth = 0;
        while (depth < line.size() && line[depth] == '\t')
            ++depth;
        const std::string body = line.substr(depth);
        if (depth == 0) {
            menus.push_back({body, MnemonicOf(body), {}});
            continue;
        }
        if (depth != 1 || menus.empty() || body == "-" || body.rfind("(list of", 0) == 0)
            continue;
        const size_t tab = body.rfind('\t');
        if (tab == std::string::npos)
            continue;
        TMenuItem item;
        item.Caption = body.substr(0, tab);
        item.Id = std::atoi(body.c_str() + tab + 1);
        item.Letter = MnemonicOf(item.Caption);
        menus.back().Items.push_back(item);
    }
    return menus;
}

std::string KeysFor(const TTopMenu& menu, size_t index) {
    const auto key = [](char c) {
        return std::string(1, char(std::tolower(static_cast<unsigned char>(c))));
    };
    const char letter = menu.Items[index].Letter;
    if (letter == 0) {
        std::string keys = "alt+" + key(menu.Letter);
        for (size_t i = 0; i <= index; ++i)
            keys += " Down";
        return keys + " Return";
    }
    int before = 0, total = 0;
    for (size_t i = 0; i < menu.Items.size(); ++i) {
        if (menu.Items[i].Letter != letter)
            continue;
        ++total;
        if (i < index)
            ++before;
    }
    // A menu opened by keyboard has its first item current, and a letter
    // moves to the next item after the current one that has it: the first
    // item, when it has the letter, comes round last.
    const bool firstHasIt = menu.Items[0].Letter == letter;
    // With the letters S, P, S, S the first item has S, so index 2 needs one press, index 3 two,
    // and index 0 three, a full round. With P, S, S the first item lacks it, so index 1 needs one
    // press and index 2 two.
    const int presses = total == 1 ? 1 : firstHasIt ? (index == 0 ? total : before) : before + 1;
    std::string keys = "alt+" + key(menu.Letter);
    for (int i = 0; i < presses; ++i)
        keys += " " + key(letter);
    // A letter that one item has triggers it at once, and a Return after it would go to the window
    // that opened.
    if (total > 1)
        keys += " Return";
    return keys;
}

std::string MenuKeys(int commandId) {
    for (const TTopMenu& menu : ReadMainMenu())
        for (size_t i = 0; i < menu.Items.size(); ++i)
            if (menu.Items[i].Id == commandId)
                return KeysFor(menu, i);
    return {};
}

// --- Reading back ------------------------------------------------------------

std::optional<TDocumentFacts> ReadDocument(const std::string& path) {
    // A copy: the running program keeps its open documents locked.
    const fs::path copy = fs::path(path).parent_path() / ("readback-" + fs::path(path).filename().string());
    // With an error code, a file that is not there yet gives nullopt instead of an exception, so
    // callers can poll for it.
    std::error_code ec;
    fs::copy_file(path, copy, fs::copy_options::overwrite_existing, ec);
    if (ec)
        return std::nullopt;
    // Declared before the document and thus destroyed after it, so the copy is deleted on every
    // way out once the document has let go of it.
    struct TRemove {
        fs::path Path;
        ~TRemove() {
            std::error_code ignored;
            fs::remove(Path, ignored);
        }
    } remove{copy};
    // Our readers ask nothing of a user here.
    SetMessageDialog([](const TShownMessage&) { return TMessageAnswer(kResultCancel); });
    TDoc doc(THeadless::Yes);
    TDocOpeningOptions o;
    o.Source = kSourceFile;
    o.Format = kFormatDetect;
    o.FileName = copy.string();
    const bool opened = OpenDocument(doc, o);
    // Taken back before the early return, so the handler does not outlast the opening on either
    // path.
    SetMessageDialog(nullptr);
    if (!opened)
        return std::nullopt;
    doc.RepaginateAll();
    TDocumentFacts facts;
    facts.Text = corpus_text::Utf16ToUtf8(corpus_text::BodyText(doc));
    // The main story starts at paragraph 0, so its count is also its end.
    const int32_t main = doc.StoryCounts[kStoryMain];
    for (int32_t i = 0; i < main && i < doc.ParCount(); ++i) {
        const TPar& par = doc.Par(i);
        const int32_t list = par.Format[kParList];
        if (list != 0 && list != kUndefinedAttr)
            ++facts.ListParagraphs;
        TStreamWalker walker(par.Stream);
        TStreamElement e;
        while (walker.Next(e))
            if (e.IsItem && e.Kind == kCharBold && e.Value != 0)
                facts.BoldSomewhere = true;
    }
    // Paragraph numbers run through the whole document: a footnote story that starts at 10 with 3
    // paragraphs covers 10 to 12.
    const int32_t first = doc.StoryFirstParagraph(kStoryFootnotes);
    facts.NoteParagraphs = doc.StoryCounts[kStoryFootnotes];
    for (int32_t i = first; i < first + facts.NoteParagraphs && i < doc.ParCount(); ++i) {
        const TPar& par = doc.Par(i);
        TStreamWalker walker(par.Stream);
        TStreamElement e;
        // Elements that are not items are runs of text, given as a place and length in the stream.
        // Their bytes are taken over as they are, while Text above is converted to UTF-8.
        while (walker.Next(e))
            if (!e.IsItem)
                facts.NoteText.append(reinterpret_cast<const char*>(par.Stream.Data()) + e.Offset, size_t(e.Length));
        facts.NoteText += '\n';
    }
    return facts;
}

// A file that cannot be read and a document without text both give an empty string; ReadDocument
// tells them apart.
std::string DocumentText(const std::string& path) {
    const std::optional<TDocumentFacts> facts = ReadDocument(path);
    return facts ? facts->Text : std::string();
}

} // namespace session
