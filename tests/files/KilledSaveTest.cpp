/*
 * Checks what is left on disk when a save is cut off. A forked child saves a large document, halts
 * at a chosen point and reports through a pipe; the parent then kills it and reads the target and
 * the temporary files. Later saves into the same folder show when a leftover is removed and when a
 * live writer's file is spared. The last test calls the cleanup directly on files made by hand.
 */
#include "FilesTestSupport.h"

#include "files/FilesStartup.h"
#include "files/OutputWriter.h"
#include "files/SaveDriver.h"
#include "files/SaveTargets.h"
#include "platform/FileLocks.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Where a child process stops its save: a stage of the driver, or inside the
// writes once the first buffer is on disk.
struct TStop {
    // Empty means the stop lies in the writes, which have no stage of their own.
    std::optional<TSaveStage> Stage;
    const char* Why;
};

class KilledSaveTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        InstallFileFormats();
    }
    void TearDown() override {
        // Takes care of children left over when an ASSERT ended a test early. They wait for ever,
        // so they have to be killed, and waitpid keeps them from staying as zombies.
        for (pid_t child : Children) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        SaveStageHook() = nullptr;
        OutputWriteHooks() = {};
        FilesTest::TearDown();
    }

    static TDocSavingOptions RtfSave(const TDoc& doc) {
        TDocSavingOptions o;
        o.Format = kFormatRtf;
        const int32_t last = doc.StoryCounts[kStoryMain] - 1;
        // The end is the last main-text paragraph with all its characters, so the whole text is
        // saved; the start keeps its default.
        o.Range.End = {last, doc.Par(last).CharCount(), 0, 0};
        o.Flags = kSaveCopy;
        return o;
    }

    // A document of several megabytes: its save takes many buffers.
    TDoc& LargeDoc() {
        std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}";
        // At about 70 bytes a paragraph this makes some two megabytes of RTF.
        for (int i = 0; i < 30000; ++i)
            rtf += "\\pard paragraph " + std::to_string(i) + " with words to fill the line nicely and more\\par\n";
        rtf += "}";
        return OpenMemory(rtf, kFormatRtf);
    }

    // Forks a child that saves the document to the path and stops where told,
    // holding its temporary file as a saving instance does; returns once it
    // has stopped. The child never gets past the stop.
    pid_t SaveAndStop(TDoc& doc, const std::string& path, const TStop& stop) {
        // The pipe must exist before the fork so that both processes hold its ends.
        int pipeFds[2];
        EXPECT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeFds[0]);
            const int tell = pipeFds[1];
            // One byte tells the parent that the stop is reached. pause returns after a handled
            // signal, hence the loop; the process stays alive with its files open and its locks
            // held.
            auto halt = [tell] {
                const char byte = 's';
                (void)!::write(tell, &byte, 1);
                for (;;)
                    ::pause();
            };
            if (stop.Stage) {
                SaveStageHook() = [halt, wanted = *stop.Stage](TSaveStage stage) {
                    if (stage == wanted)
                        halt();
                };
            } else {
                // Halts on the second call, when the first buffer has been written. The count
                // lives in the lambda, which is why it is mutable.
                OutputWriteHooks().Observer = [halt, writes = 0](int32_t) mutable {
                    if (++writes == 2)
                        halt();
                };
            }
            // If the save gets past its stop, _exit ends the child without running the test
            // framework's or the parent's cleanup in the copied process.
            WriteDocumentToFile(doc, RtfSave(doc), path);
            ::_exit(3); // the save ran past its stop
        }
        // Recorded at once, so TearDown finds the child whatever happens next. The parent then
        // closes its own write end; otherwise a child that exited early would not show as end of
        // file on the pipe.
        Children.push_back(child);
        ::close(pipeFds[1]);
        pollfd p{pipeFds[0], POLLIN, 0};
        char byte = 0;
        // Waits up to a minute. If the child has exited, poll still reports the pipe, but read
        // gives 0 bytes, so this is false.
        const bool stopped = ::poll(&p, 1, 60000) == 1 && ::read(pipeFds[0], &byte, 1) == 1;
        ::close(pipeFds[0]);
        EXPECT_TRUE(stopped) << stop.Why << ": the child did not reach its stop";
        return child;
    }

    void Kill(pid_t child) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // A reaped process number can be given to another process, so TearDown must not signal it
        // again.
        std::erase(Children, child);
    }

    std::vector<std::string> Temporaries() const {
        std::vector<std::string> names;
        // The order of a directory listing is unspecified; the tests compare lists of at most one
        // name, so it does not matter.
        for (const auto& e : fs::directory_iterator(Folder))
            if (IsSaveTemporaryName(e.path().filename().string()))
                names.push_back(e.path().string());
        return names;
    }

    std::vector<pid_t> Children;
};

TEST_F(KilledSaveTest, TargetIsOldOrNewAndTheNextSaveRemovesTheLeftover) {
    TDoc& doc = LargeDoc();
    const std::string reference = Folder + "reference.rtf";
    ASSERT_EQ(WriteDocumentToFile(doc, RtfSave(doc), reference), kSaveDone);
    const std::string fresh = ReadFile(reference);
    // With more than four buffers a second write is certain, and the stop inside the writes can be
    // reached.
    ASSERT_GT(fresh.size(), 4u * kOutputBufferSize) << "the save must take many buffers";
    const std::string old = "{\\rtf1 the old document\\par}";

    struct Case {
        TStop Stop;
        bool Replaced; // the target holds the new document
    };
    // Up to the rename the old document must be whole under its name; from the rename on, the new
    // one.
    for (const Case& c : std::vector<Case>{
             {{TSaveStage::TemporaryCreated, "temporary file made, nothing written"}, false},
             {{std::nullopt, "half way through the writes"}, false},
             {{TSaveStage::Written, "written, not synced"}, false},
             {{TSaveStage::Synced, "synced, not renamed"}, false},
             {{TSaveStage::Renamed, "renamed, folder not synced"}, true}}) {
        SCOPED_TRACE(c.Stop.Why);
        const std::string target = WriteFile("doc.rtf", old);
        Kill(SaveAndStop(doc, target, c.Stop));
        EXPECT_EQ(ReadFile(target), c.Replaced ? fresh : old);
        // The rename uses up the temporary name, so nothing is left over in that case; in the
        // others one file stays behind.
        EXPECT_EQ(Temporaries().size(), c.Replaced ? 0u : 1u);

        // The next save into the folder, of another file, clears it.
        TDoc& other = OpenMemory("{\\rtf1 other\\par}", kFormatRtf);
        ASSERT_EQ(WriteDocumentToFile(other, RtfSave(other), Folder + "other.rtf"), kSaveDone);
        EXPECT_TRUE(Temporaries().empty());
        // Read a second time to show that clearing the folder left the target alone.
        EXPECT_EQ(ReadFile(target), c.Replaced ? fresh : old);
    }
}

TEST_F(KilledSaveTest, AnotherInstancesSaveInProgressIsLeftAlone) {
    TDoc& doc = LargeDoc();
    const std::string target = WriteFile("doc.rtf", "{\\rtf1 old\\par}");
    // The child is not killed here, so it still holds its temporary file open and locked during
    // the next save.
    const pid_t saving = SaveAndStop(doc, target, {std::nullopt, "another instance half way"});
    const std::vector<std::string> inProgress = Temporaries();
    ASSERT_EQ(inProgress.size(), 1u);

    TDoc& other = OpenMemory("{\\rtf1 other\\par}", kFormatRtf);
    ASSERT_EQ(WriteDocumentToFile(other, RtfSave(other), Folder + "other.rtf"), kSaveDone);
    EXPECT_EQ(Temporaries(), inProgress) << "its lock says it is still being written";

    Kill(saving);
    // The same save as before; the difference is that the writer is dead and its lock went with
    // it, so the file now counts as a leftover.
    ASSERT_EQ(WriteDocumentToFile(other, RtfSave(other), Folder + "other.rtf"), kSaveDone);
    EXPECT_TRUE(Temporaries().empty());
}

TEST_F(KilledSaveTest, OnlyUnlockedRegularFilesOfOursWithTheNameAreLeftovers) {
    enum class TKind { File, LockedFile, Link, Folder, OtherOwner };
    struct Case {
        const char* Name;
        TKind Kind;
        bool Removed;
    };
    const std::vector<Case> cases{
        {".a.rtf.qul-Ab12Cd", TKind::File, true},
        {".b c.txt.qul-000000", TKind::File, true},
        {".c.rtf.qul-Xy34Zw", TKind::LockedFile, false},
        {".d.rtf.qul-Ab12C", TKind::File, false},   // five random characters
        {"e.rtf.qul-Ab12Cd", TKind::File, false},   // no leading dot
        {".f.rtf.qul-Ab1-Cd", TKind::File, false},  // not mkstemp's characters
        {".g.rtf.tmp-Ab12Cd", TKind::File, false},  // another program's pattern
        {".h.rtf.qul-Ln12Kk", TKind::Link, false},
        {".i.rtf.qul-Dr12Qq", TKind::Folder, false},
        {".j.rtf.qul-Ot12Hr", TKind::OtherOwner, false},
    };
    // Giving a file to another owner takes the superuser. Without it the last file stays ours and
    // is removed like any leftover.
    const bool root = ::geteuid() == 0;
    std::vector<int> held;
    for (const Case& c : cases) {
        const std::string path = Folder + c.Name;
        switch (c.Kind) {
        case TKind::File: WriteFile(c.Name, "left over"); break;
        case TKind::LockedFile: {
            WriteFile(c.Name, "being written");
            // An open-file-description lock conflicts with any other open
            // file, in this process or another, as a saving instance's does.
            const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_TRUE(platform::LockFileForWriting(fd));
            // The descriptor stays open until the end of the test, because closing it would
            // release the lock.
            held.push_back(fd);
            break;
        }
        case TKind::Link:
            WriteFile("link-target", "kept");
            // The link has a matching name and points to an ordinary file, so a check that
            // followed it would take it for a leftover.
            ASSERT_EQ(::symlink((Folder + "link-target").c_str(), path.c_str()), 0);
            break;
        case TKind::Folder: fs::create_directory(path); break;
        case TKind::OtherOwner:
            WriteFile(c.Name, "someone else's");
            if (root) {
                ASSERT_EQ(::chown(path.c_str(), 54321, 54321), 0);
            }
            break;
        }
    }
    // Two entries are marked as removed; without the superuser the other owner's file makes it
    // three.
    const int expected = static_cast<int>(std::count_if(cases.begin(), cases.end(), [&](const Case& c) {
        return c.Removed || (c.Kind == TKind::OtherOwner && !root);
    }));
    EXPECT_EQ(RemoveLeftoverTemporaries(Folder), expected);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Kind == TKind::OtherOwner && !root)
            continue; // without the superuser every file here is ours
        struct stat st{};
        // lstat looks at the link itself, not at what it points to; a failure means the name is
        // gone.
        EXPECT_EQ(::lstat((Folder + c.Name).c_str(), &st) != 0, c.Removed);
    }
    EXPECT_EQ(ReadFile(Folder + "link-target"), "kept");
    // Closing the descriptors releases the lock, and the one file that becomes removable is the
    // one that was held.
    for (int fd : held)
        ::close(fd);
    // Once its writer is gone, the locked one is a leftover too.
    EXPECT_EQ(RemoveLeftoverTemporaries(Folder), 1);
}

} // namespace
