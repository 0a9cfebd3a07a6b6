#include "platform/FileLocks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

class FileLocksTest : public testing::Test {
protected:
    void SetUp() override {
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

} // namespace
