/*
 * Checks that making the program the default for file types, and giving those types back, leaves
 * the user's desktop settings as they should be. The parameterised tests run once per TTools value
 * against a throwaway home built by the fixture. They call the association functions in this
 * process and look at the outcome from two sides: the desktop's files under that home, and the
 * registry values that remember the previous default. One test starts the real program instead and
 * then undoes its work from here. A plain test compares the generated texts with the packaging
 * folder.
 */
#include "foundation/system/FileAssociations.h"
#include "platform/UserRegistry.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <optional>
#include <sstream>

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string RegString(const std::string& key, const std::string& name) {
    platform::TRegValue v;
    if (!platform::CurrentUserRegistry().ReadValue(key, name, v))
        return "<none>";
    return v.Data;
}

enum class TTools { Desktop, None };

// A private home whose desktop knows .doc and .txt, with or without the
// desktop's tools on the PATH (without them the program writes
// mimeapps.list itself).
class FileAssociationsTest : public testing::TestWithParam<TTools> {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards. The
        // slash added to m_root lets the tests build paths by plain joining.
        std::string pattern = (fs::temp_directory_path() / "qul-assoc-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern + "/";
        m_env.emplace_back("HOME", m_root + "home");
        m_env.emplace_back("XDG_CONFIG_HOME", m_root + "config");
        m_env.emplace_back("XDG_DATA_HOME", m_root + "data");
        m_env.emplace_back("XDG_DATA_DIRS", m_root + "system");
        if (GetParam() == TTools::None) {
            fs::create_directories(m_root + "nobin");
            m_env.emplace_back("PATH", m_root + "nobin");
        }
        // Each line is weight, type and glob. Extensions missing here, such as .qsn and .zqx, are
        // unknown to this desktop, and the tests rely on that.
        WriteTextFile(m_root + "system/mime/globs2",
                  "# comment\n50:application/msword:*.doc\n50:text/plain:*.txt\n50:application/rtf:*.rtf\n");
        // The two types differ on purpose: application/msword has a default to save and restore,
        // while text/plain has just an added association and so no default.
        WriteTextFile(m_root + "config/mimeapps.list", "[Added Associations]\ntext/plain=editor.desktop;\n\n"
                                                   "[Default Applications]\napplication/msword=writer.desktop;\n");
        // Comes after the variables are set, so that registry state kept from an earlier test is
        // not carried into the new home.
        platform::ResetCurrentUserRegistry();
    }
    void TearDown() override {
        platform::ResetCurrentUserRegistry();
        m_env.clear();
        // With an error code remove_all reports failure without throwing, so a leftover file
        // cannot turn a finished test into an exception.
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    std::string Default(const std::string& type) { return UserDefaultApplication(type); }

    std::string m_root;
    // A list builds each entry in place and does not move it when more are added, as a growing
    // vector would.
    std::list<TScopedEnv> m_env;
};

INSTANTIATE_TEST_SUITE_P(Tools, FileAssociationsTest, testing::Values(TTools::Desktop, TTools::None),
                         [](const auto& info) { return info.param == TTools::Desktop ? "Desktop" : "None"; });

TEST_P(FileAssociationsTest, TypesOfExtensions) {
    struct Case {
        const char* Extension;
        const char* Type;
    };
    // The leading dot is optional and case is ignored. The .qsn type is the program's own, since
    // globs2 lacks it; an unknown extension, a slash or a space gives an empty string.
    for (const Case& c : std::vector<Case>{{"doc", "application/msword"},
                                           {".DOC", "application/msword"},
                                           {".qsn", "application/x-quillane-sound-scheme"},
                                           {".zqx", ""},
                                           {"a/b", ""},
                                           {"x y", ""}}) {
        SCOPED_TRACE(c.Extension);
        EXPECT_EQ(MimeTypeOfExtension(c.Extension), c.Type);
    }
}

TEST_P(FileAssociationsTest, AssociatingTwiceKeepsTheFirstHandlerAndRestoresIt) {
    AssociateFileType("DOC", TAssocRecord::Yes);
    // By now the default is already quillane.desktop. Saving that as the previous handler would
    // overwrite writer.desktop, and a restore would then hand the type back to the program itself.
    AssociateFileType(".doc", TAssocRecord::Yes);
    EXPECT_EQ(Default("application/msword"), "quillane.desktop");
    EXPECT_EQ(RegString("\\Software\\Classes\\.doc", "Quillane_Save"), "writer.desktop;");
    // Extensions are listed in lower case with a dot, each followed by a space, whatever spelling
    // the caller used.
    EXPECT_EQ(AssociatedExtensions(), ".doc ");

    RestoreAssociation("doc");
    EXPECT_EQ(Default("application/msword"), "writer.desktop;");
    EXPECT_EQ(RegString("\\Software\\Classes\\.doc", "Quillane_Save"), "<none>");
    EXPECT_EQ(RegString("\\Software\\Classes\\.doc", "Quillane_Last"), "<none>");
    EXPECT_EQ(AssociatedExtensions(), "");
    EXPECT_NE(ReadTextFile(MimeAppsListFileName()).find("text/plain=editor.desktop;"), std::string::npos)
        << "other entries stay";
}

TEST_P(FileAssociationsTest, RestoreLeavesATypeThatAnotherProgramTookOver) {
    AssociateFileType(".doc", TAssocRecord::Yes);
    // Stands in for another program changing the default after the association. The restore must
    // then keep other.desktop and not bring back the saved writer.desktop, yet still drop its
    // saved value.
    WriteTextFile(MimeAppsListFileName(), "[Default Applications]\napplication/msword=other.desktop\n");
    RestoreAssociation(".doc");
    EXPECT_EQ(Default("application/msword"), "other.desktop");
    EXPECT_EQ(RegString("\\Software\\Classes\\.doc", "Quillane_Save"), "<none>");
}

TEST_P(FileAssociationsTest, SwitchListRecordsOnlyTheNamedExtensions) {
    // Two underscores separate the extensions. The program's own types become defaults along with
    // the named ones, but AssociatedExtensions reports just .doc and .txt.
    AssociateFromCommandLine("doc__txt");
    EXPECT_EQ(AssociatedExtensions(), ".doc .txt ");
    for (const char* type : {"application/msword", "text/plain", "application/x-quillane-spellchecker",
                             "application/x-quillane-sound-scheme"}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(Default(type), "quillane.desktop");
    }
    EXPECT_EQ(Default("application/rtf"), "") << "not named";
    // The searched text runs from "MimeType=" to the line end, so it fails if a named type such as
    // application/msword is added a second time at either end.
    std::string entry = ReadTextFile(DesktopEntryFileName());
    EXPECT_NE(entry.find("MimeType=application/rtf;application/x-quillane-encrypted-document;"
                         "application/x-quillane-document-project;application/msword;"
                         "application/vnd.openxmlformats-officedocument.wordprocessingml.document;"
                         "application/vnd.oasis.opendocument.text;application/x-mswrite;text/plain;\n"),
              std::string::npos)
        << "the entry's own types once, in their order: " << entry;
    EXPECT_NE(ReadTextFile(MimePackageFileName()).find("<glob pattern=\"*.qsc\"/>"), std::string::npos);

    // Must undo the program's own types too, although they were not in the reported list. A type
    // without an earlier default ends with none, not with an empty entry's leftovers in the
    // registry.
    RemoveAllAssociations();
    EXPECT_EQ(AssociatedExtensions(), "");
    EXPECT_EQ(Default("application/msword"), "writer.desktop;");
    EXPECT_EQ(Default("text/plain"), "") << "it had no default of the user's";
    EXPECT_EQ(Default("application/x-quillane-sound-scheme"), "");
    EXPECT_EQ(RegString("\\Software\\Classes\\.qsc", "Quillane_Save"), "<none>");
}

TEST_P(FileAssociationsTest, EmptySwitchListAssociatesAllProgramTypes) {
    // An empty list means the default set, not nothing. None of these types has a default in the
    // fixture's mimeapps.list, so removal has to leave each of them empty.
    AssociateFromCommandLine("");
    EXPECT_EQ(AssociatedExtensions(), ".rtf .cod .qdpr ");
    for (const TProgramFileType& t : ProgramFileTypes()) {
        SCOPED_TRACE(t.Extension);
        EXPECT_EQ(Default(t.MimeType), "quillane.desktop");
    }
    RemoveAllAssociations();
    for (const TProgramFileType& t : ProgramFileTypes())
        EXPECT_EQ(Default(t.MimeType), "") << t.Extension;
}

TEST_P(FileAssociationsTest, UnknownExtensionGetsATypeOfOursUntilRestored) {
    // No type is known for zqx, so one is made from the extension and described in a package file
    // of its own. Restoring has to delete that file as well as the default.
    AssociateFileType("zqx", TAssocRecord::Yes);
    const std::string package = m_root + "data/mime/packages/quillane-extension-zqx.xml";
    EXPECT_NE(ReadTextFile(package).find("*.zqx"), std::string::npos);
    EXPECT_EQ(Default("application/x-quillane-extension-zqx"), "quillane.desktop");
    RestoreAssociation("zqx");
    EXPECT_FALSE(fs::exists(package));
    EXPECT_EQ(Default("application/x-quillane-extension-zqx"), "");
}

TEST_P(FileAssociationsTest, ExtensionsThatCannotBeNamedSafelyAreLeftAlone) {
    const std::string before = ReadTextFile(MimeAppsListFileName());
    // These would break the names and lists they are written into: a slash changes a path, a line
    // break starts another mimeapps.list entry, and a semicolon separates list items. Both calls
    // must ignore them, which the comparison of the whole file shows.
    for (const char* ext : {"a/b", "x\nimage/png=evil.desktop", "", "doc;txt"}) {
        SCOPED_TRACE(ext);
        AssociateFileType(ext, TAssocRecord::Yes);
        RestoreAssociation(ext);
    }
    EXPECT_EQ(ReadTextFile(MimeAppsListFileName()), before);
    EXPECT_EQ(AssociatedExtensions(), "");
}

// The program itself, started with the switch, writes the desktop's files;
// removing the associations afterwards gives the previous default back.
TEST_P(FileAssociationsTest, ProgramSwitchWritesTheDesktopFiles) {
    // argv and envp hold pointers into the strings of words and env, so those vectors must stay
    // unchanged until the spawn. Both pointer arrays need the closing null.
    std::vector<std::string> words{QUL_PROGRAM_FILE, "-assoc", "doc"};
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    // The child gets exactly these variables and inherits no others. PATH is read from this
    // process, so in the None run it is the empty nobin folder; the offscreen platform lets Qt
    // start without a display.
    std::vector<std::string> env{"HOME=" + m_root + "home", "XDG_CONFIG_HOME=" + m_root + "config",
                                 "XDG_DATA_HOME=" + m_root + "data", "XDG_DATA_DIRS=" + m_root + "system",
                                 "XDG_CACHE_HOME=" + m_root + "cache", "QT_QPA_PLATFORM=offscreen",
                                 "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "")};
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns an error number, not -1, and does not search PATH, so argv[0] has to be
    // a usable path.
    ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The files below are complete only once the child has ended, so its exit is waited for and
    // checked first.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::string entry = ReadTextFile(m_root + "data/applications/quillane.desktop");
    EXPECT_NE(entry.find(std::string("Exec=\"") + QUL_PROGRAM_FILE + "\" %F"), std::string::npos) << entry;
    EXPECT_TRUE(fs::exists(m_root + "data/mime/packages/quillane.xml"));
    EXPECT_EQ(Default("application/msword"), "quillane.desktop");

    // The child wrote its records from another process. Dropping this process's registry state
    // makes the next calls see them, and RemoveAllAssociations needs them to find writer.desktop.
    platform::ResetCurrentUserRegistry();
    EXPECT_EQ(AssociatedExtensions(), ".doc ");
    RemoveAllAssociations();
    EXPECT_EQ(Default("application/msword"), "writer.desktop;");
}

} // namespace

// The install ships the entry and the MIME package that the program writes
// for itself, so that "File Associations" and an installed copy describe the
// program alike; only the Exec word differs (the program names its own file).
TEST(DesktopFilesTest, ProgramWritesTheEntryAndTypesTheInstallShips) {
    // The comparison is exact, so a change to either generated text needs the same change in the
    // packaging folder, down to blanks and line ends.
    const std::string packaging = std::string(QUL_TEST_DATA) + "/../../packaging/";
    EXPECT_EQ(DesktopEntryText("quillane", DesktopEntryBaseTypes()), ReadTextFile(packaging + "quillane.desktop"));
    EXPECT_EQ(MimePackageText(), ReadTextFile(packaging + "quillane.xml"));
}

TEST_P(FileAssociationsTest, RegisteredEntryNamesTheProgramAndAnIconThatExists) {
    RegisterProgIds();
    const std::string entry = ReadTextFile(DesktopEntryFileName());
    // The line breaks around the key make this match a whole line, so a longer icon name or a full
    // path would fail.
    EXPECT_NE(entry.find("\nIcon=quillane\n"), std::string::npos) << entry;
    EXPECT_TRUE(fs::exists(m_root + "data/icons/hicolor/64x64/apps/quillane.png"))
        << "the theme name resolves for a copy that was never installed";
    UnregisterProgIds();
    EXPECT_FALSE(fs::exists(m_root + "data/icons/hicolor/64x64/apps/quillane.png"));
}
