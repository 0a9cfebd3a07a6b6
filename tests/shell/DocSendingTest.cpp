/*
 * Checks how open documents are turned into files for mailing or zipping: which go as their own
 * file, which as temporary copies, how copies and archive entries are named, and when copies are
 * deleted. The tests open small RTF files through the fixture, address them by their index in the
 * registry, then inspect the prepared files, the archive or the attachments a recorder received.
 * The registry, mail sender, message list and temporary folder outlive a single test, so set-up
 * clears the messages and tear-down drops the sender and closes the documents.
 */
#include "document/DocFlags.h"
#include "document/Document.h"
#include "files/SaveCommands.h"
#include "formats/Zip.h"
#include "foundation/system/Files.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/MailSender.h"
#include "shell/DocDispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Documents of the registry that start-up made, in a folder of the test's own.
class DocSendingTest : public testing::Test {
protected:
    void SetUp() override {
        // A writable array, not a pointer to a literal, because mkdtemp overwrites the six X's
        // with the name it made.
        char pattern[] = "/tmp/qul-sending-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The closing slash lets the tests append file names directly.
        Folder = std::string(pattern) + "/";
        ClearShownMessages();
    }
    void TearDown() override {
        // An installed sender points to a recorder local to the test body, which is already
        // destroyed here, so it goes before anything else runs.
        platform::SetMailSender(nullptr);
        SetMessageDialog(nullptr);
        // A document left open would shift the indices the next test passes, such as {0}.
        while (Registry().Count() > 0)
            Registry().CloseDocument(*Registry().Documents().back(), true);
        fs::remove_all(Folder);
    }

    TDocDispatcher& Registry() { return *GetDocDispatcher(); }

    // Writes the text unescaped into a minimal RTF file, so it must itself be valid RTF. The
    // reference is to the registry's last document and holds only until that document is closed.
    TDoc& Open(const std::string& relative, const std::string& text) {
        const std::string path = Folder + relative;
        // The relative name may include a folder, as in "one/letter.rtf".
        fs::create_directories(fs::path(path).parent_path());
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is opened as a document.
        std::ofstream(path, std::ios::binary) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 " << text << "\\par}";
        EXPECT_TRUE(Registry().OpenDocument(path, 7, kOpenFromUser));
        return *Registry().Documents().back();
    }
    TDoc& NewDocument() {
        EXPECT_TRUE(Registry().NewDocument("", 0, false));
        return *Registry().Documents().back();
    }

    // The archive's entry names, sorted, and whether each holds the text.
    static std::vector<std::string> Entries(const std::string& archive, const std::string& text) {
        std::vector<std::string> names;
        const int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
        // An archive that can't be opened gives an empty list, so the caller's comparison fails.
        if (fd < 0)
            return names;
        TUnpackedZip zip(fd, MakeTempSubfolder() + "/");
        for (size_t i = 0; i < zip.Count(); ++i) {
            std::vector<uint8_t> bytes;
            const std::string name = zip.File(i).Name;
            zip.ReadEntry(name, bytes);
            const std::string content(bytes.begin(), bytes.end());
            // For example, "b.rtf" containing the text becomes "b.rtf+", otherwise "b.rtf-".
            names.push_back(name + (content.find(text) != std::string::npos ? "+" : "-"));
        }
        fs::remove_all(zip.TargetFolder());
        ::close(fd);
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string Folder;
};

TEST_F(DocSendingTest, SavedFilesGoAsTheyAreAndOthersAsTemporaryCopies) {
    TDoc& saved = Open("saved.rtf", "kept");
    TDoc& modified = Open("changed.rtf", "changed");
    // The file on disk now counts as out of date, so this document has to go as a copy.
    modified.SetModified(true);
    TDoc& untitled = NewDocument();
    std::vector<TDocDispatcher::TPreparedFile> files;
    ASSERT_TRUE(Registry().PrepareFilesForSending({0, 1, 2}, files));
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].Path, saved.FileName);
    EXPECT_FALSE(files[0].Temporary);
    EXPECT_EQ(files[1].Path, GetTempFolder() + "changed.rtf");
    EXPECT_TRUE(files[1].Temporary);
    EXPECT_EQ(fs::path(files[2].Path).filename(), fs::path(untitled.FileName).filename());
    EXPECT_TRUE(fs::exists(files[2].Path));
    // Only entries marked Temporary are removed; the first path is the user's own file and must
    // survive.
    TDocDispatcher::DeleteTemporaryCopies(files);
    EXPECT_TRUE(fs::exists(files[0].Path));
    EXPECT_FALSE(fs::exists(files[1].Path));
    EXPECT_FALSE(fs::exists(files[2].Path));
    // Preparing never touched the documents themselves.
    EXPECT_TRUE(modified.Modified);
    EXPECT_TRUE(untitled.Flag(kFlagUntitled));
}

TEST_F(DocSendingTest, SameNamesInTwoFoldersKeepTheirNamesInTheArchive) {
    Open("one/letter.rtf", "first").SetModified(true);
    Open("two/letter.rtf", "second").SetModified(true);
    std::vector<TDocDispatcher::TPreparedFile> files;
    ASSERT_TRUE(Registry().PrepareFilesForSending({0, 1}, files));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(fs::path(files[0].Path).filename(), "letter.rtf");
    // Both copies would be "letter.rtf" in one temporary folder, so the second gets a generated
    // name with the same extension. Inside the archive it is numbered instead, as "letter
    // (2).rtf".
    const std::string second = fs::path(files[1].Path).filename().string();
    EXPECT_EQ(second.rfind("~Qul", 0), 0u) << second;
    EXPECT_EQ(fs::path(second).extension(), ".rtf");
    TDocDispatcher::DeleteTemporaryCopies(files);

    const std::string archive = Folder + "both.zip";
    ASSERT_TRUE(Registry().SaveAllAsZip(archive));
    // The numbered name sorts first because a space comes before a full stop.
    EXPECT_EQ(Entries(archive, "first"), (std::vector<std::string>{"letter (2).rtf-", "letter.rtf+"}));
    EXPECT_EQ(Entries(archive, "second"), (std::vector<std::string>{"letter (2).rtf+", "letter.rtf-"}));
    EXPECT_FALSE(fs::exists(GetTempFolder() + "letter.rtf"));
}

TEST_F(DocSendingTest, AnArchiveThatCannotBeWrittenFailsAndLeavesNothing) {
    Open("a.rtf", "alpha").SetModified(true);
    // The folder "missing" is never created, so the archive can't be either.
    const std::string archive = Folder + "missing/a.zip";
    EXPECT_FALSE(Registry().SaveDocumentsAsZip({0}, archive));
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_FALSE(fs::exists(GetTempFolder() + "a.rtf"));
}

TEST_F(DocSendingTest, OnlyTheChosenDocumentGoesIntoTheArchive) {
    Open("a.rtf", "alpha");
    Open("b.rtf", "beta");
    const std::string archive = Folder + "b.zip";
    ASSERT_TRUE(Registry().SaveDocumentsAsZip({1}, archive));
    EXPECT_EQ(Entries(archive, "beta"), (std::vector<std::string>{"b.rtf+"}));
}

// The desktop's mail program is replaced by a recorder of the attachments
// it would receive, each with whether it existed then.
struct TMailRecorder {
    std::vector<std::string> Files;
    // Noted during the call, since copies may be deleted by the time sending returns.
    std::vector<bool> Existed;
    platform::TMailResult Answer = platform::TMailResult::Started;
    void Install() {
        // Captures the recorder by pointer, so Answer may be changed after installing, but the
        // recorder must outlive every send.
        platform::SetMailSender([this](const std::vector<std::string>& files) {
            Files = files;
            for (const std::string& f : files)
                Existed.push_back(fs::exists(f));
            return Answer;
        });
    }
};

TEST_F(DocSendingTest, AnUntitledDocumentIsMailedUnderItsName) {
    TDoc& untitled = NewDocument();
    TMailRecorder mail;
    mail.Install();
    Registry().SendByEmail({0});
    ASSERT_EQ(mail.Files.size(), 1u);
    EXPECT_TRUE(mail.Existed[0]);
    EXPECT_EQ(fs::path(mail.Files[0]).filename(), fs::path(untitled.FileName).filename());
    // The mail program reads it later: the copy stays, in the temporary folder.
    EXPECT_EQ(mail.Files[0].rfind(GetTempFolder(), 0), 0u);
    EXPECT_TRUE(fs::exists(mail.Files[0]));
    EXPECT_TRUE(ShownMessages().empty());
}

TEST_F(DocSendingTest, AFailedHandOffDeletesTheCopiesAndSaysSo) {
    // Modified, so that a temporary copy is made; otherwise the attachment would be the user's own
    // file, which must not be deleted.
    Open("a.rtf", "alpha").SetModified(true);
    TMailRecorder mail;
    mail.Answer = platform::TMailResult::Failed;
    mail.Install();
    Registry().SendAllByEmail();
    ASSERT_EQ(mail.Files.size(), 1u);
    EXPECT_FALSE(fs::exists(mail.Files[0]));
    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_EQ(ShownMessages()[0].Text, "Quillane could not start your mail program.");
}

TEST_F(DocSendingTest, ZippedMailSendsOneArchiveNamedAfterTheDocument) {
    Open("report.rtf", "numbers");
    TMailRecorder mail;
    mail.Install();
    Registry().SendZippedByEmail({0});
    ASSERT_EQ(mail.Files.size(), 1u);
    EXPECT_EQ(fs::path(mail.Files[0]).filename(), "report.zip");
    // Reading the archive after the send also shows that a successful hand-off leaves it in place.
    EXPECT_EQ(Entries(mail.Files[0], "numbers"), (std::vector<std::string>{"report.rtf+"}));
}

TEST_F(DocSendingTest, WithoutAMailProgramNothingIsSent) {
    Open("a.rtf", "alpha").SetModified(true);
    // Copied into a string because setenv may invalidate the pointer getenv returned.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // No folder of the search path holds the desktop's hand-off program.
    setenv("PATH", Folder.c_str(), 1);
    // A temporary folder of its own: tests running beside this one write theirs.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const std::string oldCache = cache ? cache : "";
    setenv("XDG_CACHE_HOME", (Folder + "cache").c_str(), 1);
    // Makes the temporary folder be worked out again from the changed environment.
    ResetFolderCaches();
    const size_t before = std::distance(fs::directory_iterator(GetTempFolder()), fs::directory_iterator());
    Registry().SendByEmail({0});
    Registry().SendZippedByEmail({0});
    const long after = long(std::distance(fs::directory_iterator(GetTempFolder()), fs::directory_iterator()));
    // The environment is restored before the assertions, as a failing ASSERT returns at once and
    // would leave later tests with the wrong search path.
    setenv("PATH", path.c_str(), 1);
    if (cache)
        setenv("XDG_CACHE_HOME", oldCache.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
    ResetFolderCaches();
    // One message for each of the two attempts, plain and zipped.
    ASSERT_EQ(ShownMessages().size(), 2u);
    EXPECT_NE(ShownMessages()[0].Text.find("no mail program is set up"), std::string::npos);
    // An equal count of folder entries means neither attempt left a copy or an archive behind.
    EXPECT_EQ(after, long(before));
}

} // namespace
