/*
 * Checks that an atomic write either replaces the whole file or leaves the old one as it was, with
 * no temporary file beside it. Failures are forced by a fault plan set just before the write. The
 * tests also cover file permissions and the error text.
 */
#include "platform/AtomicFile.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {
std::string ReadAll(const fs::path& p) {
    // Binary mode keeps "\r\n" as written. A file that cannot be opened reads as an empty string.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path FreshFolder(const char* name) {
    fs::path dir = ScratchFolder() / name;
    // Remains of an earlier run would upset the count of directory entries below.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}
} // namespace

TEST(AtomicFileTest, FaultsLeaveTheOldFileAndNoTemporary) {
    struct Case { platform::TAtomicFaultPlan Plan; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {{platform::TAtomicFault::AfterBytes, 0}, "nothing written"},
             {{platform::TAtomicFault::AfterBytes, 5}, "disk full half way"},
             {{platform::TAtomicFault::AtSync, 0}, "sync fails"},
             {{platform::TAtomicFault::AtRename, 0}, "rename fails"}}) {
        SCOPED_TRACE(c.Why);
        fs::path dir = FreshFolder("qul-atomic-fault");
        fs::path file = dir / "settings";
        ASSERT_TRUE(platform::WriteFileAtomically(file.string(), "old contents\r\n"));
        platform::SetAtomicWriteFault(c.Plan);
        std::string error;
        EXPECT_FALSE(platform::WriteFileAtomically(file.string(), "new contents that are longer", &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(ReadAll(file), "old contents\r\n");
        // The one entry is settings itself; a temporary left behind would make two.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
        // The fault was for one write only.
        EXPECT_TRUE(platform::WriteFileAtomically(file.string(), "next"));
        EXPECT_EQ(ReadAll(file), "next");
    }
}

TEST(AtomicFileTest, NewFileIsPrivateAndOldModeIsKept) {
    fs::path dir = FreshFolder("qul-atomic-mode");
    fs::path file = dir / "a";
    ASSERT_TRUE(platform::WriteFileAtomically(file.string(), "x"));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // Differs from the mode a new file gets, so the check after the second write can tell a kept
    // mode from a default one.
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read);
    ASSERT_TRUE(platform::WriteFileAtomically(file.string(), "y"));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_all | fs::perms::group_read);
}

TEST(AtomicFileTest, MissingFolderIsAnErrorNotACrash) {
    std::string error;
    EXPECT_FALSE(platform::WriteFileAtomically("/nonexistent-folder-qul/x", "data", &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos);
}
