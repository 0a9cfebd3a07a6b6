/*
 * Checks the uninstaller against a small installation built in a private temporary folder. The
 * first two tests cover its building blocks: a log line is parsed into a kind and a path, and the
 * path is accepted only if it lies inside the install folder. The fixture then points the
 * environment and the program name at the private folder, writes files, links and a log with
 * hostile entries, and answers the message boxes itself. Each fixture test changes one condition,
 * calls Uninstall() and looks at what is left on disk and which messages were shown.
 */
#include "foundation/system/FileAssociations.h"
#include "foundation/system/Files.h"
#include "foundation/system/Instances.h"
#include "foundation/system/ProgramLocation.h"
#include "foundation/system/Uninstall.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/UserRegistry.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <optional>

namespace fs = std::filesystem;

namespace {

TEST(InstallLogTest, OnlyCanonicalNamesInsideTheFolderAreTaken) {
    // An empty Relative stands for refusal. The folder itself gives the same result, so a caller
    // cannot tell the two apart from the returned string.
    struct Case {
        std::string Name;
        std::string Relative;
        const char* Why;
    };
    // The prefix is compared with its slash: "/opt/qx/file" starts with "/opt/q" but not with
    // "/opt/q/". Names with "..", "." or a doubled slash are refused, not normalised first, while
    // one trailing slash is dropped, so "/opt/q/lib/" gives "lib".
    for (const Case& c : std::vector<Case>{
             {"/opt/q/quillane", "quillane", "a file of the folder"},
             {"/opt/q/lib/x.so", "lib/x.so", "below a sub-folder"},
             {"/opt/q/lib/", "lib", "a folder with its slash"},
             {"/opt/q", "", "the folder itself"},
             {"/opt/q/", "", "the folder itself with its slash"},
             {"/opt/q/../etc/passwd", "", "climbs out"},
             {"/opt/q/./x", "", "not normalised"},
             {"/opt/q//x", "", "a doubled slash"},
             {"/opt/qx/file", "", "a neighbour whose name starts alike"},
             {"/etc/passwd", "", "outside"},
             {"opt/q/x", "", "relative"},
             {"", "", "empty"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(PathInsideInstallFolder(c.Name, "/opt/q/"), c.Relative);
    }
}

TEST(InstallLogTest, LinesNameWhatTheInstallationDid) {
    // A log with CR LF line ends leaves the "\r" on a line cut at "\n"; it must not become part of
    // the path.
    TInstallLogEntry file = ParseInstallLogLine("File Copy: /opt/q/quillane\r");
    EXPECT_EQ(file.Kind, TInstallLogEntry::TKind::FileCopy);
    EXPECT_EQ(file.Path, "/opt/q/quillane");
    TInstallLogEntry dir = ParseInstallLogLine("Made Dir: /opt/q/lib");
    EXPECT_EQ(dir.Kind, TInstallLogEntry::TKind::MadeDir);
    EXPECT_EQ(dir.Path, "/opt/q/lib");
    EXPECT_EQ(ParseInstallLogLine("Copied: /x").Kind, TInstallLogEntry::TKind::None);
}

// An installed copy in a private folder with its own home; the message
// boxes answer from a script.
class UninstallTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qul-uninst-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real folder name from here on.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern + "/";
        // The XDG rules want the runtime folder open to its owner only, hence mode 0700.
        fs::create_directories(m_root + "run");
        ::chmod((m_root + "run").c_str(), 0700);
        m_env.emplace_back("XDG_RUNTIME_DIR", m_root + "run");
        m_env.emplace_back("HOME", m_root + "home");
        m_env.emplace_back("XDG_CONFIG_HOME", m_root + "config");
        m_env.emplace_back("XDG_DATA_HOME", m_root + "data");
        m_env.emplace_back("XDG_DOCUMENTS_DIR", m_root + "home/Documents");
        // This folder is not created, so a helper program looked up through PATH is not found.
        m_env.emplace_back("PATH", m_root + "nobin");
        m_savedProgram = ProgramFileName();
        m_install = m_root + "opt/quillane/";
        SetProgramFileName(m_install + "quillane");
        // The resets come after the new environment and program name are set, so that nothing
        // remembered from the real home is used below.
        ResetFolderCaches();
        platform::ResetCurrentUserRegistry();
        ClearShownMessages();
        // m_answer is read when a box is shown, not here, so a test can still change it after
        // SetUp.
        SetMessageDialog([this](const TShownMessage& m) {
            return TMessageAnswer(m.Kind == kMsgConfirm ? m_answer : kResultOK);
        });

        WriteTextFile(m_install + "quillane", "program");
        WriteTextFile(m_install + "lib/words.dic", "words");
        WriteTextFile(m_install + "lib/mine.txt", "the user's own file, never logged");
        // Writing a file and deleting it again leaves an empty folder behind.
        WriteTextFile(m_install + "empty/keep", "");
        fs::remove(m_install + "empty/keep");
        WriteTextFile(m_root + "victim/secret.txt", "outside");
        WriteTextFile(m_root + "outside.txt", "outside");
        // Both links lie inside the install folder but lead out of it, so a check of the name
        // alone would accept "link/secret.txt".
        fs::create_directory_symlink(m_root + "victim", m_install + "link");
        fs::create_symlink(m_root + "outside.txt", m_install + "shortcut");
        // Folders are logged before their contents, so they can go only after the files. The last
        // entries try to get out: from opt/quillane/, "../../outside.txt" is outside.txt in
        // m_root, and the two after it name outside paths directly.
        WriteTextFile(m_install + kInstallLogName,
                  "Made Dir: " + m_install + "\n"
                  "Made Dir: " + m_install + "lib\n"
                  "Made Dir: " + m_install + "empty\n"
                  "File Copy: " + m_install + "quillane\n"
                  "File Copy: " + m_install + "lib/words.dic\n"
                  "File Copy: " + m_install + "link/secret.txt\n"
                  "Made Dir: " + m_install + "link\n"
                  "File Copy: " + m_install + "shortcut\n"
                  "File Copy: " + m_install + "../../outside.txt\n"
                  "File Copy: " + m_root + "outside.txt\n"
                  "Made Dir: " + m_root + "victim\n");
    }
    // The environment is put back before the caches are reset, so later tests start from the real
    // values. remove_all deletes links without following them and, given ec, does not throw.
    void TearDown() override {
        SetMessageDialog(nullptr);
        ClearShownMessages();
        SetProgramFileName(m_savedProgram);
        m_env.clear();
        ResetFolderCaches();
        platform::ResetCurrentUserRegistry();
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    std::vector<std::string> MessageTexts() {
        std::vector<std::string> texts;
        for (const TShownMessage& m : ShownMessages())
            texts.push_back(m.Text);
        return texts;
    }

    std::string m_root, m_install, m_savedProgram;
    uint16_t m_answer = kResultYes;
    std::list<TScopedEnv> m_env;
};

const char* const kConfirm =
    "Are you sure that you want to completely remove Quillane Word Processor from your computer?";

TEST_F(UninstallTest, RemovesWhatTheLogListsInsideTheFolderOnly) {
    // Creates the desktop entry and the registry file, so that their absence afterwards proves
    // something.
    AssociateFromCommandLine("doc");
    ASSERT_TRUE(fs::exists(DesktopEntryFileName()));
    const std::string registry = platform::CurrentUserRegistryFileName();
    ASSERT_TRUE(fs::exists(registry));

    Uninstall();

    EXPECT_FALSE(fs::exists(m_install + "quillane")) << "the running program's file goes at once";
    EXPECT_FALSE(fs::exists(m_install + "lib/words.dic"));
    EXPECT_FALSE(fs::exists(m_install + "empty"));
    EXPECT_FALSE(fs::exists(m_install + kInstallLogName));
    // is_symlink looks at the link itself, whereas exists would follow it to outside.txt.
    EXPECT_FALSE(fs::is_symlink(m_install + "shortcut")) << "a link is removed as a link";
    EXPECT_TRUE(fs::exists(m_install + "lib/mine.txt")) << "its folder is not empty, so both stay";
    EXPECT_TRUE(fs::exists(m_root + "victim/secret.txt")) << "never reached through a link";
    EXPECT_TRUE(fs::is_symlink(m_install + "link")) << "a link is no folder to remove";
    EXPECT_TRUE(fs::exists(m_root + "outside.txt"));
    EXPECT_TRUE(fs::exists(m_root + "victim"));

    EXPECT_FALSE(fs::exists(DesktopEntryFileName()));
    EXPECT_FALSE(fs::exists(registry));
    // Drops what is held in memory, so the next call shows what is really stored.
    platform::ResetCurrentUserRegistry();
    EXPECT_EQ(AssociatedExtensions(), "");

    // Stops here on a wrong count, since the next lines index the list.
    ASSERT_EQ(MessageTexts().size(), 2u);
    EXPECT_EQ(MessageTexts()[0], kConfirm);
    EXPECT_EQ(MessageTexts()[1], "Uninstallation complete.\rYou might need to remove the following folder "
                                 "manually:\r\r" +
                                     GetDataFolder(4));
}

TEST_F(UninstallTest, EmptiedProgramFolderIsRemoved) {
    // Removes only the link, not victim behind it. With this and mine.txt gone, nothing unlisted
    // keeps the folder from being emptied, and log entries whose files are missing do not stop the
    // run.
    fs::remove_all(m_install + "link");
    fs::remove(m_install + "lib/mine.txt");
    Uninstall();
    EXPECT_FALSE(fs::exists(m_install));
}

TEST_F(UninstallTest, OnlyYesGoesOn) {
    m_answer = kResultNo;
    Uninstall();
    EXPECT_TRUE(fs::exists(m_install + "quillane"));
    EXPECT_TRUE(fs::exists(m_install + kInstallLogName));
    // One message only: after No there is neither a closing message nor an error.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kConfirm});
}

// The question comes before the log is opened, so the user has already agreed when the error
// appears, and the program file is still there.
TEST_F(UninstallTest, MissingLogIsReportedWithItsName) {
    fs::remove(m_install + kInstallLogName);
    Uninstall();
    EXPECT_TRUE(fs::exists(m_install + "quillane"));
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{kConfirm, "Cannot open install log file (\"" + m_install +
                                                                      kInstallLogName + "\").\rUnable to uninstall."}));
}

TEST_F(UninstallTest, RunningInstanceStopsIt) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The other instance has to be a separate process, so a child plays it and the pipe tells the
    // parent when it has tried to listen.
    pid_t pid = ::fork();
    if (pid == 0) {
        platform::TInstanceListener listener;
        bool ok = listener.Listen(kInstanceMarker, nullptr);
        (void)!::write(ready[1], ok ? "1" : "0", 1);
        // The child must not return into the test framework, so it serves requests until the
        // parent's SIGTERM ends it.
        for (;;)
            listener.ServePending(1000);
    }
    char c = 0;
    // Blocks until the child has written its byte, which it does after Listen() has returned.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    Uninstall();
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);

    EXPECT_TRUE(fs::exists(m_install + "quillane"));
    // The confirmation is absent from the list, so running instances are looked for before the
    // question is asked.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"There are running instances of Quillane Word Processor "
                                                       "on your computer.\rPlease close them first."});
}

} // namespace
