/*
 * Checks the file and path helpers against a real scratch tree, so results are read back from the
 * file system and not only from return values. The fixture points the XDG folders into that tree
 * and empties the folder caches before and after each of its tests, because the helpers keep their
 * answers and would otherwise carry one test's paths into the next. Most tests lay out files, call
 * one helper and then look at both what changed and what had to stay. One test forks a second
 * process to check how the shared temporary folder is cleaned. The path and text tests at the end
 * need no fixture and run through tables of inputs and results.
 */
#include "foundation/system/Files.h"
#include "foundation/system/ProgramLocation.h"
#include "platform/Environment.h"
#include "platform/Folders.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A private home with its own XDG folders; the caches are reset on both ends
// so that no test sees another's folders.
class FilesTest : public testing::Test {
protected:
    // The order matters: the environment and the portable flag are set first and the caches
    // emptied last, so the first folder lookup of a test already sees the scratch paths.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quillane-files-XXXXXX").string();
        // mkdtemp replaces the X characters inside the buffer it is given, which is why the
        // pattern is a writable string and is used as the folder name afterwards. A failure ends
        // SetUp before any variable is changed.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern + "/";
        m_env.emplace_back("XDG_DATA_HOME", m_root + "data");
        m_env.emplace_back("XDG_CACHE_HOME", m_root + "cache");
        m_env.emplace_back("XDG_DOCUMENTS_DIR", m_root + "docs");
        // The colon list is searched from left to right, so sys1 outranks sys2; the test of
        // all-users files depends on this order.
        m_env.emplace_back("XDG_DATA_DIRS", m_root + "sys1:" + m_root + "sys2");
        // Kept so that TearDown can put it back after a test that pretends the program lies
        // elsewhere.
        m_programFile = ProgramFileName();
        SetPortable(false);
        ResetFolderCaches();
    }
    // Undoes every process-wide setting a test may have changed, whether or not the test itself
    // got as far as undoing it.
    void TearDown() override {
        SetAnotherInstanceCheck(nullptr);
        SetProgramFileName(m_programFile);
        SetPortable(false);
        platform::SetUserLocaleTagOverride("");
        ResetFolderCaches();
        m_env.clear();
        // With an error code remove_all reports failure instead of throwing, so a leftover that
        // can't be removed does not turn into an exception out of TearDown.
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    // Ends with a slash, so tests append names to it directly.
    std::string m_root;
    std::string m_programFile;
    // A list builds its elements in place and never moves them, so the scoped variables need be
    // neither copyable nor movable.
    std::list<TScopedEnv> m_env;
};

} // namespace

// Kinds 0 and 3 share the data folder, 4 and 5 lie under the documents folder, and numbers outside
// 0 to 5, here 6 and -1, give an empty string.
TEST_F(FilesTest, DataFoldersOfANormalInstallation) {
    const std::string data = m_root + "data/Quillane/";
    const std::string docs = m_root + "docs/Quillane/";
    struct Case { int Kind; std::string Folder; };
    for (const Case& c : std::vector<Case>{{0, data},
                                           {1, data + "Hidden/"},
                                           {2, data + "Public/"},
                                           {3, data},
                                           {4, docs},
                                           {5, docs + "Spellcheck/"},
                                           {6, ""},
                                           {-1, ""}}) {
        SCOPED_TRACE(c.Kind);
        EXPECT_EQ(GetDataFolder(c.Kind), c.Folder);
        // The scratch root starts empty, so a folder that exists now was made by the lookup
        // itself. The empty answers have no folder to look for.
        if (!c.Folder.empty()) {
            EXPECT_TRUE(fs::is_directory(c.Folder));
        }
    }
}

// A changed XDG_DATA_HOME alone has no effect once a folder has been asked for. Code that changes
// the environment, the portable flag or the program name has to call ResetFolderCaches before it
// relies on new paths.
TEST_F(FilesTest, DataFoldersAreCachedUntilReset) {
    const std::string first = GetDataFolder(3);
    TScopedEnv moved("XDG_DATA_HOME", m_root + "elsewhere");
    EXPECT_EQ(GetDataFolder(3), first);
    ResetFolderCaches();
    EXPECT_EQ(GetDataFolder(3), m_root + "elsewhere/Quillane/");
}

// In portable mode the document kinds 4 and 5 move beside the program too, where a normal
// installation keeps them apart from the data folder.
TEST_F(FilesTest, PortableCopyKeepsEverythingBesideTheProgram) {
    const std::string program = m_root + "stick/Q/";
    fs::create_directories(program);
    // ProgramFolder is the part of this name up to its last slash, so the program file itself need
    // not exist.
    SetProgramFileName(program + "quillane");
    SetPortable(true);
    EXPECT_EQ(ProgramFolder(), program);
    EXPECT_EQ(GetDataFolder(0), program);
    EXPECT_EQ(GetDataFolder(1), program + "Hidden/");
    EXPECT_EQ(GetDataFolder(3), program);
    EXPECT_EQ(GetDataFolder(4), program);
    EXPECT_EQ(GetDataFolder(5), program + "Spellcheck/");
    EXPECT_EQ(GetTempFolder(), program + "Temp/");
    EXPECT_TRUE(fs::is_directory(program + "Temp"));
    // The XDG data folder was never made, which shows that the portable lookups did not pass
    // through the normal ones on their way.
    EXPECT_FALSE(fs::exists(m_root + "data"));
}

// The same call gives three different answers without a cache reset in between, so this search
// looks at the disk each time. The folder name below the system folders is written in lower case,
// unlike the one in the user's data folder.
TEST_F(FilesTest, AllUsersFilesAreFoundInTheSystemDataFolders) {
    EXPECT_EQ(FindAllUsersDataFile("Quillane.ini"), "");
    WriteTextFile(m_root + "sys2/quillane/Quillane.ini", "[Internal]\n");
    EXPECT_EQ(FindAllUsersDataFile("Quillane.ini"), m_root + "sys2/quillane/Quillane.ini");
    // Both files exist now, and the one in the earlier folder of XDG_DATA_DIRS wins.
    WriteTextFile(m_root + "sys1/quillane/Quillane.ini", "[Internal]\n");
    EXPECT_EQ(FindAllUsersDataFile("Quillane.ini"), m_root + "sys1/quillane/Quillane.ini");
}

TEST_F(FilesTest, TempFolderIsPrivateToTheUser) {
    const std::string folder = GetTempFolder();
    EXPECT_EQ(folder, m_root + "cache/quillane/tmp/");
    struct stat info {};
    ASSERT_EQ(lstat(folder.c_str(), &info), 0);
    // The mask strips the file type bits from st_mode and leaves the permissions: full access for
    // the owner and none for the group or others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(FilesTest, TempFolderOpenToOthersIsClosed) {
    fs::create_directories(m_root + "cache/quillane/tmp");
    // A separate chmod is needed because the umask would take bits away from the mode at creation;
    // chmod sets exactly 0777.
    chmod((m_root + "cache/quillane/tmp").c_str(), 0777);
    EXPECT_EQ(GetTempFolder(), m_root + "cache/quillane/tmp/");
    struct stat info {};
    ASSERT_EQ(lstat((m_root + "cache/quillane/tmp").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// The folder stays unused when its name is a symbolic link, since files written there would land
// wherever the link points. The lookup falls back to the documents folder itself, without the
// Quillane subfolder.
TEST_F(FilesTest, TempFolderThatIsALinkIsNotUsed) {
    fs::create_directories(m_root + "cache/quillane");
    fs::create_directories(m_root + "planted");
    fs::create_directory_symlink(m_root + "planted", m_root + "cache/quillane/tmp");
    EXPECT_EQ(GetTempFolder(), m_root + "docs/");
    // The returned name is of no interest here; the call is made for its side effect, which must
    // not show up in the linked folder.
    MakeTempFileName(".tmp");
    EXPECT_TRUE(fs::is_empty(m_root + "planted"));
}

TEST_F(FilesTest, TempFileNamesIncreaseAndAreTakenExclusively) {
    const std::string folder = GetTempFolder();
    const std::string first = MakeTempFileName(".rtf");
    // rfind with position 0 can match only at the start, so a result of 0 means that the name
    // begins with the folder and the prefix.
    ASSERT_EQ(first.rfind(folder + "~Qul", 0), 0u);
    // Skips the four characters of "~Qul"; stoi then stops at the dot, so "~Qul12.rtf" gives 12.
    // Reading the first number keeps the test independent of where the counter stands.
    const int n = std::stoi(first.substr(folder.size() + 4));
    EXPECT_EQ(first, folder + "~Qul" + std::to_string(n) + ".rtf");
    EXPECT_EQ(MakeTempFileName(".rtf"), folder + "~Qul" + std::to_string(n + 1) + ".rtf");

    // The file is made at once, empty and for the user alone.
    struct stat info {};
    ASSERT_EQ(stat(first.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Names taken by someone else are passed over and left as they are.
    const std::string taken = folder + "~Qul" + std::to_string(n + 2) + ".rtf";
    WriteTextFile(taken, "someone else's");
    // The link points to a file that does not exist. A check that follows links would call the
    // name free, and creating through it would make the target file, which is looked for below.
    fs::create_symlink(m_root + "target", folder + "~Qul" + std::to_string(n + 3) + ".rtf");
    EXPECT_EQ(MakeTempFileName(".rtf"), folder + "~Qul" + std::to_string(n + 4) + ".rtf");
    EXPECT_EQ(ReadTextFile(taken), "someone else's");
    EXPECT_FALSE(fs::exists(m_root + "target"));

    // One counter serves all three functions: n + 2 and n + 3 were used up by the taken names, so
    // the name without a tilde gets n + 5 and the safe copy n + 6.
    const std::string plain = MakeTempFileNameNoTilde(".bat");
    EXPECT_EQ(plain, folder + "Qul" + std::to_string(n + 5) + ".bat");
    const std::string safeCopy = MakeTempFileNameOfKind(1);
    EXPECT_EQ(safeCopy, folder + "~Qul" + std::to_string(n + 6) + ".qvd");
}

// Unlike the file names, subfolder numbers start at 0 and are looked for on disk. A plain file
// blocks a number as well: with ~Qul0 made and ~Qul1 written, the next folder is ~Qul2. The
// returned path has no trailing slash.
TEST_F(FilesTest, TempSubfoldersTakeTheFirstFreeNumber) {
    const std::string folder = GetTempFolder();
    EXPECT_EQ(MakeTempSubfolder(), folder + "~Qul0");
    WriteTextFile(folder + "~Qul1", "");
    EXPECT_EQ(MakeTempSubfolder(), folder + "~Qul2");
    struct stat info {};
    ASSERT_EQ(stat((folder + "~Qul2").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(FilesTest, DeleteTempFilesRemovesOnlyPrefixedEntriesAndNeverFollowsLinks) {
    const std::string folder = GetTempFolder();
    const std::string outside = m_root + "outside/";
    // Nothing else makes this folder, so the tests rely on WriteTextFile creating missing parent
    // folders.
    WriteTextFile(outside + "precious.txt", "keep");
    WriteTextFile(outside + "tree/inner.txt", "keep");
    WriteTextFile(folder + "~Qul5.qvd", "safe copy");
    WriteTextFile(folder + "~Qul6/a/b.txt", "nested");
    // Two ways lead out of the temporary folder: this link deep inside a prefixed tree, and ~Qul8
    // at the top level. Deletion has to remove the links themselves and leave what they point to.
    fs::create_directory_symlink(outside + "tree", folder + "~Qul6/a/link");
    fs::create_symlink(outside + "precious.txt", folder + "~Qul7.lnk");
    fs::create_directory_symlink(outside, folder + "~Qul8");
    WriteTextFile(folder + "mine.txt", "not ours");
    WriteTextFile(folder + "Qul9.bat", "no tilde");
    WriteTextFile(folder + "Quillane Word Processor Setup.exe", "setup");

    // While another instance is reported nothing is deleted, not even the setup program.
    SetAnotherInstanceCheck([] { return true; });
    DeleteTempFiles();
    EXPECT_TRUE(fs::exists(folder + "~Qul5.qvd"));
    EXPECT_TRUE(fs::exists(folder + "Quillane Word Processor Setup.exe"));

    // Without a check function the deletion goes ahead.
    SetAnotherInstanceCheck(nullptr);
    DeleteTempFiles();
    // The setup program is removed by its own name, as it lacks the "~Qul" prefix that marks the
    // other entries.
    for (const char* gone : {"~Qul5.qvd", "~Qul6", "~Qul7.lnk", "~Qul8", "Quillane Word Processor Setup.exe"}) {
        SCOPED_TRACE(gone);
        // symlink_status looks at the entry itself. A plain exists follows links, so a link left
        // behind with its target gone would be taken for removed.
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder + gone)));
    }
    EXPECT_TRUE(fs::exists(folder + "mine.txt"));
    EXPECT_TRUE(fs::exists(folder + "Qul9.bat"));
    EXPECT_EQ(ReadTextFile(outside + "precious.txt"), "keep");
    EXPECT_EQ(ReadTextFile(outside + "tree/inner.txt"), "keep");
}

// Regression: a program ending while another process of ours still had
// picture data files in the shared folder deleted them, and that process
// then saved its document without the pictures. The other process here is a
// child that makes a temporary file and waits.
TEST_F(FilesTest, DeleteTempFilesLeavesTheFilesOfAProcessStillUsingTheFolder) {
    // The child sends its file name through the first pipe; the second holds the child until the
    // parent closes its writing end. Index 0 is for reading and 1 for writing.
    int named[2], release[2];
    ASSERT_EQ(pipe(named), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child has copies of all four ends. If it kept its copy of release[1], its own read
        // below would never see the end of the pipe and it would wait forever.
        close(named[0]);
        close(release[1]);
        // Its own hold on the folder, as a separate process would have.
        ResetFolderCaches();
        const std::string name = MakeTempFileName(".tmp");
        const ssize_t written = write(named[1], name.data(), name.size());
        // Closing tells the parent that the name is complete, since its loop reads until the end
        // of the pipe.
        close(named[1]);
        char byte;
        // No byte is ever sent: read returns 0 when the parent closes its end, which leaves the
        // loop. Only a call interrupted by a signal is repeated.
        while (read(release[0], &byte, 1) < 0 && errno == EINTR) {
        }
        // _exit leaves at once, so the child runs neither the fixture's TearDown nor the exit
        // handlers it inherited; TearDown would remove the scratch tree under the parent. Status 0
        // means that the whole name was written.
        _exit(written == static_cast<ssize_t>(name.size()) ? 0 : 1);
    }
    // The parent must drop its own writing end, or the read loop would not end even after the
    // child has closed its copy.
    close(named[1]);
    close(release[0]);
    std::string name;
    char buffer[256];
    // Blocks until the child has closed the pipe, so the child's temporary file is sure to exist
    // before the deletion is tried.
    for (ssize_t got; (got = read(named[0], buffer, sizeof buffer)) > 0;)
        name.append(buffer, static_cast<size_t>(got));
    close(named[0]);
    // The prefix shows that both processes share one folder; without that the next check would
    // prove nothing.
    EXPECT_EQ(name.rfind(GetTempFolder() + "~Qul", 0), 0u) << name;

    DeleteTempFiles();
    EXPECT_TRUE(!name.empty() && fs::exists(name)) << "the other process still needs its file";

    // This was the last open writing end, so the child's read returns 0 and the child exits.
    close(release[1]);
    int status = 0;
    // The second deletion has to come after the child has ended, because its hold on the folder
    // lasts as long as the process.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    DeleteTempFiles();
    EXPECT_FALSE(fs::exists(name)) << "once it has ended its file is left over";
}

TEST_F(FilesTest, DeleteFolderTreeRemovesALinkedFolderAsALink) {
    WriteTextFile(m_root + "target/file.txt", "keep");
    WriteTextFile(m_root + "tree/sub/file.txt", "gone");
    fs::create_directory_symlink(m_root + "target", m_root + "link");
    // The trailing slash is the point here: path lookup takes "link/" as the folder behind the
    // link, so the slash must not lead the deletion into the target.
    DeleteFolderTree(m_root + "link/");
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_root + "link")));
    DeleteFolderTree(m_root + "tree/");
    EXPECT_FALSE(fs::exists(m_root + "tree"));
    EXPECT_EQ(ReadTextFile(m_root + "target/file.txt"), "keep");
}

TEST_F(FilesTest, CopyFolderTreeCopiesAndMoves) {
    // Shared is the text expected in the target's shared.txt, and SourceLeft tells whether the
    // source's entries remain.
    struct Case { TOverwrite Overwrite; TCopyMode Mode; const char* Shared; bool SourceLeft; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {TOverwrite::No, TCopyMode::Copy, "old", true, "existing target kept"},
             {TOverwrite::Yes, TCopyMode::Copy, "new", true, "existing target replaced"},
             {TOverwrite::No, TCopyMode::Move, "old", false, "a move drops a source whose target exists"},
             {TOverwrite::Yes, TCopyMode::Move, "new", false, "a move with overwrite replaces"}}) {
        SCOPED_TRACE(c.Why);
        const std::string from = m_root + "from/", to = m_root + "to/";
        // Both trees are built anew for each case, since a move empties the source and a copy
        // fills the target.
        fs::remove_all(from);
        fs::remove_all(to);
        // The two files of the same name differ in text, so reading the target tells which of them
        // won.
        WriteTextFile(from + "shared.txt", "new");
        WriteTextFile(from + "sub/deep/only.txt", "only");
        fs::create_directories(from + "empty");
        WriteTextFile(to + "shared.txt", "old");

        CopyFolderTree(from, to, c.Overwrite, c.Mode);
        EXPECT_EQ(ReadTextFile(to + "shared.txt"), c.Shared);
        EXPECT_EQ(ReadTextFile(to + "sub/deep/only.txt"), "only");
        // A folder without files is carried over as well, so copying can't work from a list of
        // files alone.
        EXPECT_TRUE(fs::is_directory(to + "empty"));
        EXPECT_EQ(fs::exists(from + "shared.txt"), c.SourceLeft);
        EXPECT_EQ(fs::exists(from + "sub"), c.SourceLeft);
        EXPECT_TRUE(fs::is_directory(from)); // the top folder itself stays
    }
}

// The target lies inside the source. A copy that listed folders while writing would meet its own
// output and go on into sub/copy/sub/copy, so the contents have to be settled before the first
// write.
TEST_F(FilesTest, CopyFolderTreeIntoItselfCopiesOnlyWhatWasThere) {
    const std::string from = m_root + "from/";
    WriteTextFile(from + "a.txt", "a");
    WriteTextFile(from + "sub/b.txt", "b");
    CopyFolderTree(from, from + "sub/copy/", TOverwrite::No, TCopyMode::Copy);
    EXPECT_EQ(ReadTextFile(from + "sub/copy/a.txt"), "a");
    EXPECT_EQ(ReadTextFile(from + "sub/copy/sub/b.txt"), "b");
    EXPECT_FALSE(fs::exists(from + "sub/copy/sub/copy"));
}

TEST_F(FilesTest, MoveIntoAMissingDestinationCreatesIt) {
    const std::string from = m_root + "from/";
    WriteTextFile(from + "a.txt", "a");
    // Two levels of the target are missing and its path has no trailing slash; both are accepted.
    CopyFolderTree(from, m_root + "new/deeper", TOverwrite::No, TCopyMode::Move);
    EXPECT_EQ(ReadTextFile(m_root + "new/deeper/a.txt"), "a");
    EXPECT_FALSE(fs::exists(from + "a.txt"));
}

TEST_F(FilesTest, ListFilesRecursiveMatchesMasksAndReportsEmptyFolders) {
    const std::string top = m_root + "top/";
    WriteTextFile(top + "A.RTF", "");
    WriteTextFile(top + "b.txt", "");
    WriteTextFile(top + "README", "");
    WriteTextFile(top + "sub/c.rtf", "");
    WriteTextFile(top + "other/d.txt", "");
    fs::create_directories(top + "empty");
    fs::create_directories(top + "sub/nested");
    // A link to a folder that holds a match: entering it would list c.rtf a second time as
    // zlink/c.rtf.
    fs::create_directory_symlink(top + "sub", top + "zlink");

    std::vector<std::string> rtf;
    ListFilesRecursive(top, "*.rtf", rtf, TEmptyFolders::Skip);
    // The mask ignores case, as A.RTF shows, and files of the top folder come before those of its
    // subfolders in this list.
    EXPECT_EQ(rtf, (std::vector<std::string>{top + "A.RTF", top + "sub/c.rtf"}));

    std::vector<std::string> withEmpty;
    // Empty means without a match, not without files: other/ holds d.txt and is still reported.
    // Reported folders end with a slash, and the missing slash of the top folder is supplied.
    ListFilesRecursive(m_root + "top", "*.rtf", withEmpty, TEmptyFolders::Include);
    EXPECT_EQ(withEmpty, (std::vector<std::string>{top + "A.RTF", top + "empty/", top + "other/",
                                                   top + "sub/c.rtf", top + "sub/nested/"}));

    std::vector<std::string> all;
    ListFilesRecursive(top, "*.*", all, TEmptyFolders::Skip);
    // The six are A.RTF, README, b.txt, other/d.txt, sub/c.rtf and zlink. So "*.*" takes every
    // name, with or without a dot.
    EXPECT_EQ(all.size(), 6u); // README has no dot; the link is listed, not entered
}

TEST_F(FilesTest, EmptyFoldersAreFoundAndRemoved) {
    const std::string top = m_root + "top/";
    fs::create_directories(top + "empty");
    WriteTextFile(top + "full/x", "");
    WriteTextFile(top + ".hidden/y", "");
    // The top folder holds no file directly, so subfolders count as content too.
    EXPECT_FALSE(IsFolderEmpty(top));
    EXPECT_TRUE(IsFolderEmpty(top + "empty"));
    RemoveEmptySubfolders(top);
    EXPECT_FALSE(fs::exists(top + "empty"));
    EXPECT_TRUE(fs::exists(top + "full/x"));
    // A folder whose name starts with a dot is judged by its contents like the others and stays
    // because of y.
    EXPECT_TRUE(fs::exists(top + ".hidden/y"));
}

TEST_F(FilesTest, CreateFolderTreeAndFolderExists) {
    EXPECT_FALSE(FolderExists(m_root + "a/b/c"));
    CreateFolderTree(m_root + "a/b/c/");
    EXPECT_TRUE(FolderExists(m_root + "a/b/c"));
    WriteTextFile(m_root + "file", "");
    // A plain file of that name is not a folder, and an empty path gives false.
    EXPECT_FALSE(FolderExists(m_root + "file"));
    EXPECT_FALSE(FolderExists(""));
}

TEST_F(FilesTest, CurrentFolderStack) {
    const std::string start = GetCurrentFolder();
    ASSERT_EQ(start.back(), '/');
    PushCurrentFolder();
    ASSERT_EQ(chdir(m_root.c_str()), 0);
    // The system reports the working folder with links resolved, while the scratch path may run
    // through one, so the expected path is made canonical first.
    EXPECT_EQ(GetCurrentFolder(), fs::canonical(m_root).string() + "/");
    PopCurrentFolder();
    EXPECT_EQ(GetCurrentFolder(), start);
    PopCurrentFolder(); // an empty stack changes nothing
    EXPECT_EQ(GetCurrentFolder(), start);
}

TEST_F(FilesTest, FileSizesAndContents) {
    WriteTextFile(m_root + "a", "hello");
    WriteTextFile(m_root + "b", "hello");
    WriteTextFile(m_root + "c", "hellp");
    WriteTextFile(m_root + "d", "hello!");
    WriteTextFile(m_root + "e", "");
    EXPECT_EQ(GetFileSizeByName(m_root + "a"), 5u);
    EXPECT_EQ(GetFileSizeByName(m_root + "missing"), kNoFileSize);
    // A folder has no file size and gives the same result as a missing file.
    EXPECT_EQ(GetFileSizeByName(m_root), kNoFileSize);

    // The cluster size depends on the file system the tests run on, so the expected sizes below
    // are multiples of it and not fixed numbers.
    const uint32_t cluster = GetClusterSize(m_root);
    ASSERT_GT(cluster, 0u);
    // Five bytes take up a whole cluster and an empty file none.
    EXPECT_EQ(FileSizeOnDisk(m_root + "a"), cluster);
    EXPECT_EQ(FileSizeOnDisk(m_root + "e"), 0u);
    EXPECT_EQ(FileSizeOnDisk(m_root + "missing"), 0u);
    WriteTextFile(m_root + "tree/x", std::string(cluster + 1, 'x'));
    WriteTextFile(m_root + "tree/sub/y", "y");
    // One byte more than a cluster takes two clusters and the single byte of y one. With clusters
    // of 4096 bytes that is 8192 + 4096 = 12288; the folders themselves add nothing.
    EXPECT_EQ(GetFolderSizeOnDisk(m_root + "tree"), 3u * cluster);

    struct Case { const char* A; const char* B; bool Same; };
    // File c differs from a only in its last byte and d only by being longer, so neither comparing
    // sizes nor comparing a common start is enough. A missing file equals nothing.
    for (const Case& c : std::vector<Case>{{"a", "b", true}, {"a", "c", false}, {"a", "d", false},
                                           {"e", "e", true}, {"a", "missing", false}}) {
        SCOPED_TRACE(std::string(c.A) + " " + c.B);
        EXPECT_EQ(SameFileContents(m_root + c.A, m_root + c.B), c.Same);
    }

    // The explicit length keeps the zero byte, which would otherwise end the string after "x". The
    // file held six bytes before, so reading back three shows that the old contents are replaced
    // and not just overwritten at the start.
    EXPECT_TRUE(SaveStringToFile(m_root + "d", std::string("x\0y", 3)));
    EXPECT_EQ(ReadTextFile(m_root + "d"), std::string("x\0y", 3));
    // The missing folder is not created; the failure is reported through the result.
    EXPECT_FALSE(SaveStringToFile(m_root + "nofolder/f", "x"));
}

TEST_F(FilesTest, RewindFileHandle) {
    WriteTextFile(m_root + "f", "abc");
    int fd = open((m_root + "f").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    char c;
    ASSERT_EQ(read(fd, &c, 1), 1);
    EXPECT_TRUE(RewindFileHandle(fd));
    // Without the rewind this read would return 'b', since the first one moved the position on.
    ASSERT_EQ(read(fd, &c, 1), 1);
    EXPECT_EQ(c, 'a');
    close(fd);
    // The descriptor is closed by now, so moving its position fails and the function returns
    // false.
    EXPECT_FALSE(RewindFileHandle(fd));
}

TEST_F(FilesTest, FileDatesAreLocalTimeAtTwoSecondPrecision) {
    // An optional lets the test end the time zone setting before the scope ends, so that tzset can
    // be called after it.
    std::optional<TScopedEnv> zone;
    zone.emplace("TZ", "UTC");
    // The C library keeps the zone it has read; tzset makes it read TZ again. With UTC the local
    // fields equal those in the comment below.
    tzset();
    WriteTextFile(m_root + "f", "");
    // 2024-05-01 09:05:03 UTC, 0.7 s
    timespec times[2] = {{1714554303, 700000000}, {1714554303, 700000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, (m_root + "f").c_str(), times, 0), 0);
    TDateParts p = DecodeDateTime(GetFileModifiedDate(m_root + "f"));
    EXPECT_EQ(p.Year, 2024);
    EXPECT_EQ(p.Month, 5);
    EXPECT_EQ(p.Day, 1);
    EXPECT_EQ(p.Hour, 9);
    EXPECT_EQ(p.Minute, 5);
    // The file's 3.7 seconds drop to the even second below, 2, and no milliseconds remain.
    EXPECT_EQ(p.Second, 2);
    EXPECT_EQ(p.Millisecond, 0);

    const TDateTime before = Now();
    // A missing file gets the current time and not a zero date, so the answer is no earlier than
    // the moment before the call.
    EXPECT_GE(GetFileCreatedDate(m_root + "missing"), before);
    // Without a birth time the creation date is the modification date; with
    // one it is when the file was made, which cannot be after now.
    EXPECT_LE(GetFileCreatedDate(m_root + "f"), Now());
    // The variable must be put back before tzset runs, or the library would keep UTC for later
    // tests.
    zone.reset();
    tzset();
}

TEST(FileTimeTest, DateTimeToSecondsCountsFromDayOneOfYearOne) {
    EXPECT_EQ(DateTimeToSeconds(0.0), 693594LL * 86400);
    // Day 0 of TDateTime is day 693594 of this count. So 1.75 is 693595 whole days plus 0.75 *
    // 86400 = 64800 seconds.
    EXPECT_EQ(DateTimeToSeconds(1.75), 693595LL * 86400 + 64800);
    EXPECT_EQ(DateTimeToSeconds(-693593.0), 86400); // 1 January of year 1
    EXPECT_EQ(DateTimeToSeconds(45413.0 + 1.5 / 86400), 739007LL * 86400 + 1); // part of a second dropped
}

TEST_F(FilesTest, RemovableDriveFromSysfs) {
    // The device number of the scratch folder's own file system is needed, because the made-up
    // sysfs tree must have an entry under exactly that number to be found.
    struct stat info {};
    ASSERT_EQ(stat(m_root.c_str(), &info), 0);
    const std::string sys = m_root + "sys/";
    // The path runs through usb2 while the removable file says 0. IsRemovableDrive still answers
    // true and GetDriveTypeOfFile Fixed, so the two functions do not answer the same question.
    const std::string disk = sys + "devices/pci0000:00/0000:00:14.0/usb2/2-1/host6/block/sdz";
    fs::create_directories(disk + "/sdz1");
    WriteTextFile(disk + "/removable", "0\n");
    WriteTextFile(disk + "/sdz1/partition", "1\n");
    fs::create_directories(sys + "dev/block");
    // The entry is a link from major:minor to the partition's folder, and the bus shows only in
    // the path the link resolves to.
    fs::create_directory_symlink(disk + "/sdz1", sys + "dev/block/" + std::to_string(major(info.st_dev)) + ":" +
                                                     std::to_string(minor(info.st_dev)));
    platform::SetSysfsRootOverride(sys);
    // The file and its folders do not exist yet, so the answer has to come from the nearest folder
    // above that does.
    EXPECT_TRUE(IsRemovableDrive(m_root + "not/yet/there.rtf"));
    EXPECT_EQ(GetDriveTypeOfFile(m_root), TDriveType::Fixed);

    // Answers are kept per device.
    platform::SetSysfsRootOverride(m_root + "nothing");
    EXPECT_TRUE(IsRemovableDrive(m_root));
    // The old answer survives the switch to a tree without entries until this reset; then the
    // device is looked up again, not found, and taken as not removable.
    ResetFolderCaches();
    EXPECT_FALSE(IsRemovableDrive(m_root));
    platform::SetSysfsRootOverride("");
}

TEST(PathTextTest, SplitPathComponents) {
    struct Case { std::string Path; std::vector<std::string> Parts; };
    // A leading slash gives an empty first component, so the path can be joined again as absolute.
    // A trailing slash adds nothing, while a doubled slash inside leaves an empty component.
    for (const Case& c : std::vector<Case>{{"/a/b/", {"", "a", "b"}},
                                           {"/", {""}},
                                           {"a/b", {"a", "b"}},
                                           {"a//b/", {"a", "", "b"}},
                                           {"", {}}}) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(SplitPathComponents(c.Path), c.Parts);
    }
}

TEST(PathTextTest, SmallPathHelpers) {
    struct Case { std::string Name, WithoutExt; };
    // Only the last extension goes. A dot in a folder name does not count, nor does one that
    // starts the file name, but a lone dot at the end is removed.
    for (const Case& c : std::vector<Case>{{"/a/report.rtf", "/a/report"},
                                           {"/a/archive.tar.gz", "/a/archive.tar"},
                                           {"/a.b/readme", "/a.b/readme"},
                                           {"/a/.profile", "/a/.profile"},
                                           {"name.", "name"},
                                           {"plain", "plain"}}) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(RemoveFileExt(c.Name), c.WithoutExt);
    }
    std::string path = "/a";
    AddTrailingBackslash(path);
    // The second call must add nothing, so callers need not check for a slash first.
    AddTrailingBackslash(path);
    EXPECT_EQ(path, "/a/");
    std::string empty;
    // An empty path stays empty; adding a slash would turn "no folder" into the root.
    AddTrailingBackslash(empty);
    EXPECT_EQ(empty, "");

    // Case is ignored beyond ASCII as well, which a comparison byte by byte in UTF-8 would not
    // manage for Ä and ä.
    EXPECT_TRUE(SamePath("/Home/Ärger.RTF", "/home/ärger.rtf"));
    EXPECT_FALSE(SamePath("/home/a.rtf", "/home/b.rtf"));

    const std::string guid = NewGuidText();
    // The usual text form without braces: 32 hexadecimal digits and four hyphens.
    EXPECT_EQ(guid.size(), 36u);
    EXPECT_NE(guid, NewGuidText());
}

TEST(PathTextTest, ShortenPathToWidthWithFixedWidthText) {
    // Every character one pixel wide.
    const TTextWidth measure = [](const std::string& text) {
        return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
            // Counts the bytes that start a UTF-8 character and skips continuation bytes, which
            // look like 10xxxxxx. The two bytes C3 A9 therefore count as one pixel.
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    };
    // In the third row the whole path is 31 wide. Replacing "user" alone leaves 30, still over 25,
    // so "documents" goes too and 20 remain. The width is not a hard limit: the shortened name
    // keeps its last ten characters after three dots, so the fourth row shows 18 pixels for a
    // width of 15.
    struct Case { std::string Path; TPathDisplay Display; int Width; std::string Shown; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {"/home/user/documents/report.rtf", TPathDisplay::FileName, 100, "report.rtf", "file name alone"},
             {"/home/user/documents/report.rtf", TPathDisplay::FullPath, 100,
              "/home/user/documents/report.rtf", "fits whole"},
             {"/home/user/documents/report.rtf", TPathDisplay::FullPath, 25, "/home/.../report.rtf",
              "middle components dropped"},
             {"/a/averyveryverylongname.rtf", TPathDisplay::FullPath, 15, "/.../...ngname.rtf",
              "first component dropped, then the name cut to ten characters"},
             {"verylongfilename.txt", TPathDisplay::FileName, 12, "...lename.txt", "name cut at its start"},
             {"/home/user/some/deep/folder/", TPathDisplay::FileName, 20, "/home/.../folder/",
              "a folder is always shown whole"},
             {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9.txt",
              TPathDisplay::FileName, 13, "...\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9.txt",
              "cut by whole characters, never inside one"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(ShortenPathToWidth(c.Path, measure, c.Width, c.Display), c.Shown);
    }
}

TEST(PathTextTest, FormatFileSize) {
    struct Case { uint64_t Size; const char* Locale; std::string Text; };
    // Bytes are shown up to 65534; 65535 / 1024 = 63.999 then rounds to 64 KB. The row with 5243
    // extra bytes sits just above half a hundredth, 20.005 MB, and rounds up to 20.01. Only the
    // decimal sign follows the locale; the grouping of thousands is the same in both.
    for (const Case& c : std::vector<Case>{{0, "en-US", "0 bytes"},
                                           {1000, "en-US", "1 000 bytes"},
                                           {65534, "en-US", "65 534 bytes"},
                                           {65535, "en-US", "64 KB"},
                                           {1536000, "en-US", "1 500 KB"},
                                           {1048576, "en-US", "1 MB"},
                                           {2097152, "en-US", "2 MB"},
                                           {16777215, "en-US", "16.00 MB"},
                                           {20971520, "en-US", "20.00 MB"},
                                           {5368709120ULL, "en-US", "5 120.00 MB"},
                                           {20971520 + 5243, "en-US", "20.01 MB"},
                                           {20971520, "fr-FR", "20,00 MB"},
                                           {1000, "fr-FR", "1 000 bytes"}}) {
        SCOPED_TRACE(std::to_string(c.Size) + " " + c.Locale);
        platform::SetUserLocaleTagOverride(c.Locale);
        EXPECT_EQ(FormatFileSize(c.Size), c.Text);
    }
    platform::SetUserLocaleTagOverride("fr-FR");
    // Only the dot is replaced, and the comma already in the text stays as it is.
    EXPECT_EQ(LocalizeDecimalSeparator("1.5, 2"), "1,5, 2");
    EXPECT_EQ(LocalizeDecimalSeparator("12 in"), "12 in");
    platform::SetUserLocaleTagOverride("");
}

TEST(PathTextTest, MenuCaptions) {
    struct Case { std::string Caption, Text; };
    // A single & marks the shortcut letter and is dropped, even at the end, while a doubled one
    // stands for a real &. The text after the tab goes into brackets.
    for (const Case& c : std::vector<Case>{{"&Open...\tCtrl+O", "Open... (Ctrl+O)"},
                                           {"Tom && Jerry", "Tom & Jerry"},
                                           {"&Save", "Save"},
                                           {"Trailing&", "Trailing"},
                                           {"Plain", "Plain"}}) {
        SCOPED_TRACE(c.Caption);
        EXPECT_EQ(MenuCaptionToText(c.Caption), c.Text);
    }
    struct EscapeCase { std::string Text, Caption; };
    // A menu item whose caption is just "-" is a separator line, so that one text gets a space
    // added. "--" has no such meaning and stays.
    for (const EscapeCase& c : std::vector<EscapeCase>{
             {"Tom & Jerry", "Tom && Jerry"}, {"-", "- "}, {"--", "--"}, {"&&", "&&&&"}, {"", ""}}) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(EscapeMenuCaption(c.Text), c.Caption);
        // The added space is not taken off again, so "-" is the one text here that does not
        // survive the round trip.
        if (c.Text != "-") {
            EXPECT_EQ(MenuCaptionToText(EscapeMenuCaption(c.Text)), c.Text);
        }
    }
}
