/*
 * Checks the list of data folders, and its order, that ProgramDataFolders derives from the
 * program's file name. The first case replaces that name through SetProgramFileName and compares
 * whole lists; the second uses the running test's own path. The name outlives a single case, so
 * the fixture saves and restores it around each one.
 */
#include "foundation/system/ProgramLocation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts the running program's file back after a case moved it elsewhere.
class ProgramDataFoldersTest : public testing::Test {
protected:
    void TearDown() override { SetProgramFileName(m_program); }
    // Read while the fixture is constructed, before the test body can change the name.
    const std::string m_program = ProgramFileName();
};

TEST_F(ProgramDataFoldersTest, InstalledAndPortableCopiesLookBesideThemselvesFirst) {
    struct Case {
        const char* Program;
        std::vector<std::string> Folders;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {"/usr/bin/quillane", {"/usr/bin/", "/usr/share/quillane/"}, "a package's copy"},
             {"/home/ann/.local/bin/quillane", {"/home/ann/.local/bin/", "/home/ann/.local/share/quillane/"},
              "an install into the user's prefix"},
             {"/media/stick/Quillane/quillane", {"/media/stick/Quillane/"}, "a portable copy keeps its data beside it"},
             {"/opt/bin-tools/quillane", {"/opt/bin-tools/"}, "only a folder named bin has a share folder"}}) {
        SCOPED_TRACE(c.Why);
        SetProgramFileName(c.Program);
        EXPECT_EQ(ProgramDataFolders(), c.Folders);
    }
}

TEST_F(ProgramDataFoldersTest, ProgramsOfTheBuildTreeAlsoFindTheDataTheBuildMade) {
    const std::vector<std::string> folders = ProgramDataFolders();
    // ASSERT rather than EXPECT, as front() and back() below need a non-empty list.
    ASSERT_EQ(folders.size(), 2u) << "beside the test, then the build's program folder";
    // The + 1 keeps the trailing slash, which the returned folders carry too.
    EXPECT_EQ(folders.front(), m_program.substr(0, m_program.find_last_of('/') + 1));
    EXPECT_EQ(folders.back().substr(folders.back().size() - 5), "/app/");
}

} // namespace
