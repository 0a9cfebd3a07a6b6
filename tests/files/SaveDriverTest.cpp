/*
 * Tests the step below the commands: writing a document to a given path without a file dialog. The
 * rule throughout is that the old file stays whole until the new one is complete, and that a
 * failed or refused save leaves it byte for byte with nothing beside it. Failures are provoked by
 * the write hook, a file size limit, file and folder modes, and links; replies to message boxes
 * are queued in `Answers` and the messages collected in `Shown`. Some cases need the superuser and
 * others an ordinary user, so a run as either one skips a part.
 */
#include "FilesTestSupport.h"

#include "files/OutputWriter.h"
#include "files/SaveDriver.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

class SaveDriverTest : public FilesTest {
protected:
    // The write hooks are shared by the whole program, so a fault left in place would make the
    // saves of the next test fail.
    void TearDown() override {
        OutputWriteHooks() = {};
        FilesTest::TearDown();
    }
    // Asks for plain text up to the end of the main story. The end is taken at the time of the
    // call, so it has to be made after the text was edited. For two paragraphs the count is 2 and
    // `last` is 1, the index of the second; a story without paragraphs would give -1.
    TDocSavingOptions PlainSave(const TDoc& doc) {
        TDocSavingOptions o;
        o.Format = kFormatPlainText;
        const int32_t last = doc.StoryCounts[kStoryMain] - 1;
        o.Range.End = {last, doc.Par(last).CharCount(), 0, 0};
        return o;
    }
    static const char* kOld;
};
// Two lines without a closing line break, so that the break between them and the open end are both
// checked when the file is read back.
const char* SaveDriverTest::kOld = "the old contents\r\nstay";

// The replacement must carry over the mode 0640, clear the modified state and move the document's
// descriptor to the new file.
TEST_F(SaveDriverTest, SaveReplacesTheFileAndTheDocumentHoldsTheNewOne) {
    const std::string path = WriteFile("doc.txt", kOld);
    ::chmod(path.c_str(), 0640);
    bool ok = false;
    TDoc& doc = Open(path, kFormatPlainText, ok);
    ASSERT_TRUE(ok);
    doc.SetModified(true);
    // Appends to the second paragraph, index 1, so "stay" becomes "staynew " while the first line
    // comes back unchanged.
    doc.Par(1).Stream.Append("new ", 4);
    doc.Par(1).StreamChanged();
    ASSERT_EQ(WriteDocumentFile(doc, PlainSave(doc)), kSaveDone);
    EXPECT_EQ(ReadFile(path), "the old contents\r\nstaynew ");
    EXPECT_FALSE(doc.Modified);
    struct stat st{};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The kept descriptor refers to the new file.
    struct stat held{};
    ASSERT_GE(DocumentFile(doc).Fd, 0);
    ::fstat(DocumentFile(doc).Fd, &held);
    EXPECT_EQ(held.st_ino, st.st_ino);
}

// The new bytes must reach the file behind the link. Renaming onto the link itself would turn it
// into a plain file and leave real.txt with the old text.
TEST_F(SaveDriverTest, SymbolicLinkTargetIsFollowed) {
    const std::string real = WriteFile("real.txt", kOld);
    const std::string link = Folder + "link.txt";
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    TDoc& doc = OpenMemory("via the link", kFormatPlainText);
    ASSERT_EQ(WriteDocumentToFile(doc, PlainSave(doc), link), kSaveDone);
    struct stat st{};
    // lstat looks at the link and not at what it points to; stat would report the target and hide
    // a lost link.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(real), "via the link");
}

// What a save does with the file a path names: a read-only one is never
// replaced, even by the superuser, and a link that names nothing gets its file
// made, or the message says why not.
TEST_F(SaveDriverTest, ReadOnlyTargetsAndLinksToNothing) {
    enum class TSetUp { Plain, Link, LinkToMissingFolder, LinkLoop };
    struct Case {
        const char* Why;
        TSetUp SetUp;
        mode_t Mode; // of the file that exists, 0 when none does
        int32_t Result;
        std::string Message; // "%s" is the path saved to, "%t" the link's file
    };
    const std::string readOnly = "Document \"%s\" was opened as read-only.";
    // The modes are picked for their write bits: 0444 and 0555 have none, while 0464 has the
    // group's (0020) but not the owner's. That last one binds an ordinary owner and not the
    // superuser, so it is left out when the test runs as root.
    for (const Case& c : std::vector<Case>{
             {"writable", TSetUp::Plain, 0644, kSaveDone, ""},
             {"made read-only by the user", TSetUp::Plain, 0444, kSaveFailed, readOnly},
             {"no write bit for anyone", TSetUp::Plain, 0555, kSaveFailed, readOnly},
             {"only the group may write", TSetUp::Plain, 0464, kSaveFailed, readOnly},
             {"a link to a read-only file", TSetUp::Link, 0444, kSaveFailed, readOnly},
             {"a link to a file not made yet", TSetUp::Link, 0, kSaveDone, ""},
             {"a link into a missing folder", TSetUp::LinkToMissingFolder, 0, kSaveFailed,
              "Cannot create file \"%t\".\rNo such file or directory"},
             {"links in a loop", TSetUp::LinkLoop, 0, kSaveFailed,
              "Cannot create file \"%s\".\rToo many levels of symbolic links"}}) {
        SCOPED_TRACE(c.Why);
        std::system(("rm -rf " + Folder + "*").c_str());
        Shown.clear();
        const std::string path = Folder + "doc.txt";
        // `path` is the name saved to and `file` the one that should hold the bytes; they differ
        // as soon as a link is involved.
        std::string file = path;
        switch (c.SetUp) {
        case TSetUp::Plain: break;
        case TSetUp::Link: file = Folder + "real.txt"; break;
        case TSetUp::LinkToMissingFolder: file = Folder + "gone/real.txt"; break;
        case TSetUp::LinkLoop:
            // loop.txt points to doc.txt, and the link made after the switch points doc.txt back
            // to loop.txt, which closes the loop.
            file = Folder + "loop.txt";
            ASSERT_EQ(::symlink(path.c_str(), file.c_str()), 0);
            break;
        }
        if (file != path) {
            ASSERT_EQ(::symlink(file.c_str(), path.c_str()), 0);
        }
        if (c.Mode) {
            // WriteFile takes a name relative to the test's folder, so the folder is cut off the
            // front. The mode is set afterwards, as a read-only file could not be filled.
            WriteFile(file.substr(Folder.size()), kOld);
            ::chmod(file.c_str(), c.Mode);
        }
        // The superuser may write a file that has a write bit for anyone.
        if (::geteuid() == 0 && (c.Mode & 0222) != 0 && c.Result != kSaveDone)
            continue;
        TDoc& doc = OpenMemory("new", kFormatPlainText);
        EXPECT_EQ(WriteDocumentToFile(doc, PlainSave(doc), path), c.Result);
        std::string message = c.Message;
        if (const auto at = message.find("%s"); at != std::string::npos)
            message.replace(at, 2, path);
        if (const auto at = message.find("%t"); at != std::string::npos)
            message.replace(at, 2, file);
        EXPECT_EQ(Shown, message.empty() ? std::vector<std::string>{} : std::vector<std::string>{message});
        // When no file existed and the save failed, there is nothing to read, so the contents are
        // checked only in the other cases.
        if (c.Result == kSaveDone || c.Mode) {
            EXPECT_EQ(ReadFile(file), c.Result == kSaveDone ? "new" : kOld);
        }
        struct stat st{};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), file != path) << "a link stays a link";
        // Applies to refused and successful saves alike: neither may change the mode of a file
        // that was there before.
        if (c.Mode) {
            ASSERT_EQ(::stat(file.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.Mode);
        }
    }
}

// The first block is cut short after 1000 bytes, as on a disk that fills up, and any later one
// writes nothing. Retry starts again from offset 0 and fails the same way, so two messages are
// expected.
TEST_F(SaveDriverTest, FullDiskLeavesTheOldFileByteIdentical) {
    const std::string path = WriteFile("full.txt", kOld);
    TDoc& doc = OpenMemory(std::string(200000, 'n'), kFormatPlainText);
    OutputWriteHooks().Fault = [](int64_t offset, int32_t, int32_t& written, int& error) {
        written = offset == 0 ? 1000 : 0;
        error = ENOSPC;
        return true;
    };
    Answers = {kResultRetry, kResultCancel};
    EXPECT_EQ(WriteDocumentToFile(doc, PlainSave(doc), path), kSaveFailed);
    EXPECT_EQ(Shown.size(), 2u);
    EXPECT_EQ(ReadFile(path), kOld);
    // Nothing is left beside it.
    EXPECT_EQ(std::system(("test $(ls -A " + Folder + " | wc -l) -eq 1").c_str()), 0);
}

// The kernel refuses the bytes past a file size limit part way through a
// long save, while later blocks are being made: the save fails with the
// message, as often as the user retries, and leaves the old file alone with
// nothing beside it. The limit binds a child process of its own.
TEST_F(SaveDriverTest, FileSizeLimitPartWayFailsTheSaveAndLeavesNoTemporary) {
    const std::string path = WriteFile("limited.txt", kOld);
    std::string text;
    // At least eight buffers of text against a limit of two and a half: the write passes the first
    // blocks and is stopped inside the third, with plenty still to come.
    for (int i = 0; text.size() < 8u * kOutputBufferSize; ++i)
        text += "line " + std::to_string(i) + " of a long text\r\n";
    TDoc& doc = OpenMemory(text, kFormatPlainText);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process when it writes past the limit. Ignored, it lets
        // the write return an error that the save can report.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = 5 * kOutputBufferSize / 2;
        const rlimit size{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &size);
        Answers = {kResultRetry, kResultCancel};
        // Test failures recorded in the child would not reach the parent, so each failed check
        // sets a bit of the exit code. For example, 5 would mean that the save did not fail and
        // that the old file changed. Leaving through _exit skips the cleanup that belongs to the
        // parent, which still needs the folder.
        int failed = 0;
        if (WriteDocumentToFile(doc, PlainSave(doc), path) != kSaveFailed)
            failed |= 1;
        if (Shown != std::vector<std::string>(2, "Error writing file \"" + path + "\"."))
            failed |= 2;
        if (ReadFile(path) != kOld)
            failed |= 4;
        namespace fs = std::filesystem;
        // Exactly one entry, the old file, may be in the folder; a temporary file from either
        // attempt would raise the count.
        if (std::distance(fs::directory_iterator(Folder), fs::directory_iterator()) != 1)
            failed |= 8;
        ::_exit(failed);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code means something only if the child ended normally, so this is asserted before
    // it is read.
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    const int failed = WEXITSTATUS(status);
    EXPECT_FALSE(failed & 1) << "the save did not fail";
    EXPECT_FALSE(failed & 2) << "not one message per attempt";
    EXPECT_FALSE(failed & 4) << "the old file changed";
    EXPECT_FALSE(failed & 8) << "something was left beside the old file";
}

TEST_F(SaveDriverTest, ReadOnlyFolderLeavesTheOldFile) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "folder modes do not bind the superuser";
    const std::string path = WriteFile("ro.txt", kOld);
    ::chmod(Folder.c_str(), 0555);
    TDoc& doc = OpenMemory("new", kFormatPlainText);
    Answers = {kResultCancel};
    // The file itself stays writable, but nothing can be created beside it. The folder gets its
    // write bit back right after the save, before any check, so that an assertion that stops the
    // test cannot leave a folder that resists cleaning up.
    EXPECT_EQ(WriteDocumentToFile(doc, PlainSave(doc), path), kSaveFailed);
    ::chmod(Folder.c_str(), 0755);
    EXPECT_EQ(ReadFile(path), kOld);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0], "Error writing file \"" + path + "\".");
}

// A true result means that the save must not go on in that format, either because it cannot be
// written or because the user said No to losing something.
TEST_F(SaveDriverTest, FormatLossWarningAndRefusal) {
    TDoc& doc = OpenMemory("plain words", kFormatPlainText);
    EXPECT_TRUE(WarnFormatLoss(doc, nullptr, kFormatOdt));
    EXPECT_EQ(Shown.back(), "This version of Quillane does not support saving documents in the \"OpenDocument ODF\" "
                            "format. Please choose another format.");
    Shown.clear();
    // Plain text into plain text loses nothing, so there is neither a message nor a reason to
    // stop.
    EXPECT_FALSE(WarnFormatLoss(doc, nullptr, kFormatPlainText));
    EXPECT_TRUE(Shown.empty());

    // U+263A has no ANSI equivalent, so saving as plain text would now lose it.
    AppendObjectRecord(doc.Par(0).Stream, kItemWideChar, 0x263A);
    doc.Par(0).StreamChanged();
    Answers = {kResultNo};
    EXPECT_TRUE(WarnFormatLoss(doc, nullptr, kFormatPlainText));
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_NE(Shown[0].find("\r\n* UNICODE characters that cannot be converted to ANSI."), std::string::npos);
    // The message lists only losses that this document would really suffer, and it has no font
    // formatting.
    EXPECT_EQ(Shown[0].find("Font formatting"), std::string::npos);
    // Once per document.
    EXPECT_FALSE(WarnFormatLoss(doc, nullptr, kFormatPlainText));
    // The call just before returned false without a new message, although the answer had been No:
    // once asked, the document is not asked about again.
    EXPECT_EQ(Shown.size(), 1u);
}

TEST_F(SaveDriverTest, CopyLeavesTheDocumentAsItWas) {
    TDoc& doc = OpenMemory("copy me", kFormatPlainText);
    doc.SetModified(true);
    // Set to a format other than the one written, so that a copy wrongly passing its format on to
    // the document would be noticed.
    doc.DocFormat = kFormatRtf;
    TDocSavingOptions o = PlainSave(doc);
    o.Flags = kSaveCopy;
    ASSERT_EQ(WriteDocumentToFile(doc, o, Folder + "copy.txt"), kSaveDone);
    EXPECT_TRUE(doc.Modified);
    EXPECT_EQ(doc.DocFormat, kFormatRtf);
    EXPECT_EQ(ReadFile(Folder + "copy.txt"), "copy me");
}

} // namespace

namespace {

// The user the ownership cases give files to; only the superuser can.
bool CanGiveFilesAway() { return ::geteuid() == 0; }
// Any user number other than that of the running test would do. chown takes the bare number, so no
// account has to exist for it.
constexpr uid_t kNobody = 65534;

const std::string kInPlaceQuestion =
    "\"%s\" belongs to another user or has other names (hard links). Saving writes into the file itself so that "
    "it keeps its owner and its names; a copy of what it holds now is kept beside it until the save is complete."
    "\r\rSave into the file?";

// Lists hidden files as well, so a leftover whose name begins with a dot is seen. The names are
// sorted because the directory gives them in no fixed order.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// A link planted in a sticky folder that anyone may write is followed only
// when the kernel would follow it: when it is ours or the folder owner's.
TEST_F(SaveDriverTest, LinksOthersPlantedInSharedFoldersAreRefused) {
    if (!CanGiveFilesAway())
        GTEST_SKIP() << "a link of another owner can be made only by the superuser";
    struct Case {
        const char* Why;
        mode_t FolderMode;
        uid_t FolderOwner;
        uid_t LinkOwner;
        bool Followed;
    };
    // The guard applies only where the folder is both sticky and writable by everyone. 01777 meets
    // this, and there the link's owner decides; 0777 lacks the sticky bit and 01755 the write bit
    // for others, so in both a stranger's link is followed.
    for (const Case& c : std::vector<Case>{
             {"another user's link in a sticky shared folder", 01777, 0, kNobody, false},
             {"our own link there", 01777, 0, 0, true},
             {"the folder owner's link", 01777, kNobody, kNobody, true},
             {"a shared folder without the sticky bit", 0777, 0, kNobody, true},
             {"a sticky folder only its owner writes", 01755, 0, kNobody, true}}) {
        SCOPED_TRACE(c.Why);
        std::system(("rm -rf " + Folder + "*").c_str());
        Shown.clear();
        const std::string shared = Folder + "shared";
        // Made narrow and opened up by chmod later, since the mode given to mkdir is cut by the
        // umask.
        ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
        const std::string victim = WriteFile("victim.txt", kOld);
        const std::string link = shared + "/doc.txt";
        ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
        // lchown changes the link itself. A plain chown would follow it and give away victim.txt,
        // and the case would no longer be about the link.
        ASSERT_EQ(::lchown(link.c_str(), c.LinkOwner, c.LinkOwner), 0);
        ASSERT_EQ(::chown(shared.c_str(), c.FolderOwner, c.FolderOwner), 0);
        ASSERT_EQ(::chmod(shared.c_str(), c.FolderMode), 0);
        TDoc& doc = OpenMemory("new", kFormatPlainText);
        EXPECT_EQ(WriteDocumentToFile(doc, PlainSave(doc), link), c.Followed ? kSaveDone : kSaveFailed);
        // Besides the refusal, the file behind the link must be untouched: an error reported after
        // the write would come too late.
        EXPECT_EQ(ReadFile(victim), c.Followed ? "new" : kOld);
        if (!c.Followed) {
            EXPECT_EQ(Shown, std::vector<std::string>{"Cannot create file \"" + link + "\".\rPermission denied"});
        }
        // Where the kernel guards links, it agrees.
        std::ifstream guard("/proc/sys/fs/protected_symlinks");
        int protectedLinks = 0;
        // The comparison with the kernel is made only where its setting can be read and is 1;
        // elsewhere the kernel would follow the links that the program refuses.
        if (guard >> protectedLinks && protectedLinks == 1) {
            const int fd = ::open(link.c_str(), O_RDONLY | O_CLOEXEC);
            EXPECT_EQ(fd >= 0, c.Followed) << "the kernel's own rule";
            if (fd >= 0)
                ::close(fd);
        }
    }
}

// A file of another user that we may write, or one with a second name, is
// written in place when the user says so: it keeps its owner, its inode and
// so its other names; the copy of its old bytes is gone after the save.
TEST_F(SaveDriverTest, OtherUsersFilesAndHardLinksAreWrittenInPlaceAfterAsking) {
    struct Case {
        const char* Why;
        bool OtherOwner;
        bool SecondName;
        std::vector<uint16_t> Answers;
        int32_t Result;
        bool Asked;
    };
    // Either a foreign owner or a second name is enough to bring up the question. No gives
    // kSaveCancelled and not kSaveFailed, as it is the user's choice.
    for (const Case& c : std::vector<Case>{
             {"our own file: replaced without a question", false, false, {}, kSaveDone, false},
             {"a second name, Yes", false, true, {kResultYes}, kSaveDone, true},
             {"a second name, No", false, true, {kResultNo}, kSaveCancelled, true},
             {"another user's file, Yes", true, false, {kResultYes}, kSaveDone, true},
             {"another user's file, No", true, false, {kResultNo}, kSaveCancelled, true}}) {
        SCOPED_TRACE(c.Why);
        if (c.OtherOwner && !CanGiveFilesAway()) {
            std::cout << "skipped: only the superuser can give the file to another user\n";
            continue;
        }
        std::system(("rm -rf " + Folder + "*").c_str());
        Shown.clear();
        const std::string path = WriteFile("doc.txt", kOld);
        ::chmod(path.c_str(), 0666);
        const std::string other = Folder + "other-name.txt";
        if (c.SecondName) {
            // A hard link is a second name for the same inode. Replacing doc.txt by a new file
            // would leave this name with the old text, which is what writing in place avoids.
            ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
        }
        if (c.OtherOwner) {
            ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
        }
        // Taken after the owner and the names are set up, so that it shows the file exactly as the
        // save will find it.
        struct stat before{};
        ::stat(path.c_str(), &before);
        Answers = c.Answers;
        TDoc& doc = OpenMemory("new", kFormatPlainText);
        EXPECT_EQ(WriteDocumentToFile(doc, PlainSave(doc), path), c.Result);
        EXPECT_EQ(Shown, c.Asked ? std::vector<std::string>{FillMessage(kInPlaceQuestion.c_str(), {path})}
                                 : std::vector<std::string>{});
        const bool written = c.Result == kSaveDone;
        EXPECT_EQ(ReadFile(path), written ? "new" : kOld);
        struct stat after{};
        ::stat(path.c_str(), &after);
        // Holds for No as well as Yes: in both cases it is still the same file, and only its
        // contents may differ. Without a question the file was replaced, so its inode must have
        // changed.
        if (c.Asked) {
            EXPECT_EQ(after.st_ino, before.st_ino) << "the same file";
            EXPECT_EQ(after.st_uid, before.st_uid) << "its owner kept";
            EXPECT_EQ(after.st_mode & 07777, 0666u);
        } else {
            EXPECT_NE(after.st_ino, before.st_ino) << "replaced by a new file";
        }
        if (c.SecondName) {
            EXPECT_EQ(ReadFile(other), written ? "new" : kOld) << "the other name shows the same";
        }
        // Written in sorted order, to match what FilesIn returns.
        std::vector<std::string> expected{"doc.txt"};
        if (c.SecondName)
            expected.push_back("other-name.txt");
        EXPECT_EQ(FilesIn(Folder), expected) << "neither a temporary file nor the copy aside is left";
    }
}
