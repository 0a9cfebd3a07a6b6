/*
 * Tests how recently used files and folders are kept: the short forms in which names are stored,
 * the repair of names after a portable drive moves, and the list's own rules for adding, saving,
 * loading and pruning. The fixture points the document and settings folders into a temporary
 * directory. Portable mode, the program drive and the folder caches are shared by the whole
 * process, so the fixture resets them between tests.
 */
#include "foundation/settings/FileList.h"
#include "foundation/settings/IniFile.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/settings/StoredFileNames.h"
#include "foundation/system/Files.h"
#include "foundation/system/ProgramLocation.h"
#include "platform/UserRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class FileListTest : public testing::Test {
protected:
    void SetUp() override {
        // The process ID keeps test programs running side by side apart. Clearing the folder first
        // removes what an earlier process with the same ID may have left.
        m_dir = fs::temp_directory_path() / ("qul-filelist-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "docs");
        setenv("XDG_DOCUMENTS_DIR", (m_dir / "docs").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        // Must follow the setenv calls, because folders looked up earlier would otherwise still be
        // used.
        ResetFolderCaches();
        platform::ResetCurrentUserRegistry();
        m_program = ProgramFileName();
    }
    void TearDown() override {
        SetPortable(false);
        // Tests here replace the program's drive, so the program name noted in SetUp is set again
        // for the tests that follow.
        SetProgramFileName(m_program);
        ResetFolderCaches();
        platform::ResetCurrentUserRegistry();
        fs::remove_all(m_dir);
    }
    fs::path m_dir;
    std::string m_program;
};

} // namespace

TEST_F(FileListTest, StoredNames) {
    std::string docs = GetDataFolder(4);
    ASSERT_EQ(docs, (m_dir / "docs" / "Quillane").string() + "/");
    struct Case { std::string Name, Stored; bool Portable; const char* Why; };
    // One percent sign stands for the document folder, two for the program's drive, and the latter
    // applies just in portable mode. The STICKER case shows that a drive matches up to a slash,
    // not as a mere prefix. Each case is checked in both directions.
    for (const Case& c : std::vector<Case>{
             {docs + "Letters/a.rtf", "%Letters/a.rtf", false, "inside the document folder"},
             {"/elsewhere/b.rtf", "/elsewhere/b.rtf", false, "anywhere else"},
             {"/media/u/STICK/Docs/b.rtf", "%%/Docs/b.rtf", true, "portable: on the program's drive"},
             {"/media/u/STICKER/b.rtf", "/media/u/STICKER/b.rtf", true, "a longer drive name is another drive"},
             {"/media/u/STICK/Docs/b.rtf", "/media/u/STICK/Docs/b.rtf", false, "not portable"}}) {
        SCOPED_TRACE(c.Why);
        SetPortable(c.Portable);
        SetProgramDrive("/media/u/STICK");
        EXPECT_EQ(EncodeStoredFileName(c.Name), c.Stored);
        EXPECT_EQ(DecodeStoredFileName(c.Stored), c.Name);
    }
}

TEST_F(FileListTest, PortableDriveMove) {
    fs::path stick = m_dir / "media" / "NEW";
    fs::create_directories(stick / "Docs");
    std::ofstream(stick / "Docs" / "a.rtf") << "x";
    SetPortable(true);
    SetProgramDrive(stick.string());
    // The OLD folder is never created. The name is repaired because the same path below the drive,
    // Docs/a.rtf, exists under NEW.
    std::string old = (m_dir / "media" / "OLD" / "Docs" / "a.rtf").string();
    std::string name = old;
    FixPortableDriveLetter(name);
    EXPECT_EQ(name, (stick / "Docs" / "a.rtf").string());
    std::string missing = (m_dir / "media" / "OLD" / "Docs" / "none.rtf").string();
    name = missing;
    FixPortableDriveLetter(name);
    EXPECT_EQ(name, missing) << "changed only when the file is found";
    SetPortable(false);
    name = old;
    FixPortableDriveLetter(name);
    EXPECT_EQ(name, old);
}

TEST_F(FileListTest, MostRecentlyUsedRules) {
    TFileList list(false);
    // Newest names go to the front, so the list runs from /d/9 to /d/0. Adding /d/new makes eleven
    // and drops /d/0, which leaves /d/1 last.
    for (int i = 0; i < 10; ++i)
        list.Add("/d/" + std::to_string(i), 10);
    EXPECT_EQ(list.Items.front(), "/d/9");
    list.Add("/d/new", 10);
    EXPECT_EQ(list.Items.size(), 10u);
    EXPECT_EQ(list.Items.back(), "/d/1") << "the oldest is dropped";
    // Matches /d/5 without regard to case. The entry moves to the front in the new spelling, and
    // /d/1 stays because the count does not grow.
    list.Add("/D/5", 10);
    EXPECT_EQ(list.Items.size(), 10u) << "a listed name moves up and nothing is dropped";
    EXPECT_EQ(list.Items.front(), "/D/5");
    EXPECT_EQ(list.Items.back(), "/d/1");
    list.Add("/d/x", 0);
    EXPECT_TRUE(list.Items.empty()) << "keeping none empties the list";
    list.Locked = true;
    list.Add("/d/y", 10);
    EXPECT_TRUE(list.Items.empty());
}

TEST_F(FileListTest, SaveAndLoadThroughBothBackEnds) {
    std::string docs = GetDataFolder(4);
    TFileList list(true);
    list.Items = {docs + "a/", "/x/b/", "/x/c/"};
    list.Locked = true;
    {
        // Values are named by letters from A, so five old entries reach E and the three new ones
        // end at C. Saving the shorter list must delete D, or loading would pick up old names. The
        // block ends the writers' lives before the stores are opened again.
        TRegistryEx reg;
        reg.OpenSection("RecentDocs");
        TFileList longer(true);
        for (int i = 0; i < 5; ++i)
            longer.Items.push_back("/old/" + std::to_string(i));
        longer.Save(reg);
        list.Save(reg);
        TIniFile ini((m_dir / "lists.ini").string(), true);
        ini.OpenSection("RecentDocs");
        list.Save(ini);
        ASSERT_TRUE(ini.Save());
    }
    TRegistryEx reg;
    reg.OpenSection("RecentDocs");
    EXPECT_EQ(reg.ReadString("D", "gone"), "gone") << "entries of a longer earlier list are removed";
    EXPECT_EQ(reg.ReadString("A", ""), "%a/");
    TIniFile ini((m_dir / "lists.ini").string(), false);
    ini.OpenSection("RecentDocs");
    // The casts give both pointers the base type, which the braced list needs, so that one loop
    // checks both back ends, the lock flag included.
    for (TSettingsStorage* store : {static_cast<TSettingsStorage*>(&reg), static_cast<TSettingsStorage*>(&ini)}) {
        TFileList back(true);
        back.Load(*store);
        EXPECT_EQ(back.Items, list.Items);
        EXPECT_TRUE(back.Locked);
    }
}

TEST_F(FileListTest, RemoveMissing) {
    fs::create_directories(m_dir / "here");
    std::ofstream(m_dir / "here" / "f.rtf") << "x";
    TFileList files(false);
    // The constructor flag tells files (false) from folders (true). Folder names carry a closing
    // slash, and the check for existence has to cope with it.
    files.Items = {(m_dir / "here" / "f.rtf").string(), (m_dir / "gone.rtf").string()};
    files.RemoveMissing();
    EXPECT_EQ(files.Items, std::vector<std::string>{(m_dir / "here" / "f.rtf").string()});
    TFileList folders(true);
    folders.Items = {(m_dir / "here").string() + "/", (m_dir / "nowhere").string() + "/"};
    folders.RemoveMissing();
    EXPECT_EQ(folders.Items.size(), 1u);
}
