/*
 * Checks two ways in which a file counts as locked by others: a read lock held through a file
 * descriptor, and an office lock file lying beside the document. Each test works on a document in
 * its own temporary folder. An office lock file yields a holder whenever it exists, even when it
 * is empty.
 */
#include "platform/FileLocks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

class FileLocksTest : public testing::Test {
protected:
    void SetUp() override {
        // An array rather than a pointer to the literal, since mkdtemp writes the chosen name into
        // it.
        char pattern[] = "/tmp/qul-locks-XXXXXX";
        Folder = ::mkdtemp(pattern);
        Path = Folder + "/doc.rtf";
        std::ofstream(Path) << "x";
    }
    void TearDown() override { std::system(("rm -rf " + Folder).c_str()); }
    std::string Folder;
    std::string Path;
};

TEST_F(FileLocksTest, ReadLockMarksTheFileForOthersButNotForItsHolder) {
    EXPECT_FALSE(platform::IsFileLockedByOthers(Path));
    const int fd = ::open(Path.c_str(), O_RDONLY);
    ASSERT_TRUE(platform::LockFileForReading(fd));
    EXPECT_TRUE(platform::IsFileLockedByOthers(Path));
    // Passing the holder's own descriptor leaves its lock out of the answer; without it the same
    // lock counts as another's.
    EXPECT_FALSE(platform::IsFileLockedByOthers(Path, fd));
    // The holder's lock survives the test.
    EXPECT_TRUE(platform::IsFileLockedByOthers(Path));
    platform::UnlockFile(fd);
    EXPECT_FALSE(platform::IsFileLockedByOthers(Path));
    ::close(fd);
}

TEST_F(FileLocksTest, OfficeLockFileCounts) {
    EXPECT_EQ(platform::OfficeLockFileName("/a/b/doc.rtf"), "/a/b/.~lock.doc.rtf#");
    std::ofstream(platform::OfficeLockFileName(Path)) << "owner";
    EXPECT_TRUE(platform::IsFileLockedByOthers(Path));
}

TEST_F(FileLocksTest, OfficeLockFileNamesItsHolder) {
    EXPECT_FALSE(platform::ReadOfficeLock(Path).has_value()) << "no lock file";
    struct Case {
        std::string Text;
        std::string User, Host;
        const char* Why;
    };
    // The line is split at commas into name, host and account. An empty name falls back to the
    // account, so ",desk7,jdoe" gives user jdoe on desk7.
    for (const Case& c : std::vector<Case>{
             {",desk7,jdoe,27.12.2026 22:14,file:///home/jdoe/.config/suite/4;", "jdoe", "desk7",
              "no name given: the account"},
             {"Jane Doe,desk7,jdoe,27.12.2026 22:14,file:///home/jdoe;", "Jane Doe", "desk7", "the name given"},
             {",laptop,anna;\nanything after the line", "anna", "laptop", "one line only"},
             {"", "", "", "an empty lock file still locks"},
             {"garbage", "garbage", "", "fields missing"}}) {
        SCOPED_TRACE(c.Why);
        // The stream is a temporary, closed at the end of the statement, so the text is written
        // before ReadOfficeLock runs.
        std::ofstream(platform::OfficeLockFileName(Path), std::ios::trunc) << c.Text;
        const std::optional<platform::TOfficeLockHolder> holder = platform::ReadOfficeLock(Path);
        ASSERT_TRUE(holder.has_value());
        EXPECT_EQ(holder->User, c.User);
        EXPECT_EQ(holder->Host, c.Host);
        EXPECT_TRUE(platform::IsFileLockedByOthers(Path));
    }
}

} // namespace
