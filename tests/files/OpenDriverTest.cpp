/*
 * Opens documents from disk and from memory and checks what the opening leaves behind: a locked
 * descriptor, a read-only document, a document read from a copy, or nothing after a refusal. Tests
 * built on FilesTest put files into Folder, queue replies in Answers, call Open or OpenDocument,
 * and compare the messages in Shown with the state of the document. A document opened for editing
 * holds its file until CloseFileHandle, ForgetDocumentFile or its own destruction, so a test that
 * opens the same path for editing again must let go first. Other tests call the chunk reader and
 * the memory budget directly.
 */
#include "FilesTestSupport.h"

#include "document/DocWindowServices.h"
#include "files/FilesStartup.h"
#include "files/SaveDriver.h"
#include "foundation/system/Files.h"
#include "platform/FileLocks.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <stdexcept>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class OpenDriverTest : public FilesTest {};

TEST_F(OpenDriverTest, TextFileKeepsItsFileOpenAndLocked) {
    const std::string path = WriteFile("kept.txt", "one\r\ntwo");
    bool ok = false;
    TDoc& doc = Open(path, kFormatDetect, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(doc.DocFormat, kFormatPlainText);
    EXPECT_EQ(doc.FileName, path);
    EXPECT_GE(DocumentFile(doc).Fd, 0);
    // Counts the bytes on disk with the line end included: 3 + 2 + 3 = 8.
    EXPECT_EQ(DocumentFile(doc).SizeAtOpening, 8u);
    // The probe reports a lock that this same process holds through the document, so the tests
    // need no second process to see it.
    EXPECT_TRUE(platform::IsFileLockedByOthers(path));
    CloseFileHandle(doc);
    EXPECT_FALSE(platform::IsFileLockedByOthers(path));
}

TEST_F(OpenDriverTest, ReadOnlyOpeningClosesTheFileAfterReading) {
    const std::string path = WriteFile("ro.txt", "text");
    // The file itself could be written; the yes from this hook alone makes the opening read-only.
    // The flag then stays on the document while the descriptor is already closed.
    FileServices().OpenReadOnlyRequested = [] { return true; };
    bool ok = false;
    TDoc& doc = Open(path, kFormatPlainText, ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(doc.Flag(kFlagOpenedReadOnly));
    EXPECT_LT(DocumentFile(doc).Fd, 0);
}

// Nobody asks for read-only here: the missing write permission has to lead to the same state as
// the request in the test above.
TEST_F(OpenDriverTest, FileWithoutWriteAccessOpensReadOnly) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "file modes do not bind the superuser";
    const std::string path = WriteFile("mode.txt", "text");
    ::chmod(path.c_str(), 0444);
    bool ok = false;
    TDoc& doc = Open(path, kFormatPlainText, ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(doc.Flag(kFlagOpenedReadOnly));
    EXPECT_LT(DocumentFile(doc).Fd, 0);
}

TEST_F(OpenDriverTest, LockedFileOpensFromACopyWhenTheUserAgrees) {
    const std::string path = WriteFile("locked.txt", "held");
    // This second descriptor plays the other program. It is closed after Open has returned, so its
    // lock is in force during the whole opening.
    const int other = ::open(path.c_str(), O_RDONLY);
    ASSERT_TRUE(platform::LockFileForReading(other));
    Answers = {kResultYes};
    bool ok = false;
    TDoc& doc = Open(path, kFormatPlainText, ok);
    ::close(other);
    ASSERT_TRUE(ok);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0], "File \"" + path + "\" is used by another program. Make a copy?");
    EXPECT_TRUE(doc.Flag(kFlagOpenedFromCopy));
    // A document read from a copy has no hold on the original, hence no size and no descriptor,
    // yet FileName still gives the original path and not that of the copy.
    EXPECT_EQ(DocumentFile(doc).SizeAtOpening, 0u);
    EXPECT_LT(DocumentFile(doc).Fd, 0);
    EXPECT_EQ(doc.FileName, path);
    EXPECT_EQ(PlainOf(doc.Par(0)), "held");
}

// A reader of a file (a conversion, a preview, printing) beside the windows
// and the other readers of it: no question, no copy, no lock left behind.
TEST_F(OpenDriverTest, AReaderNeitherTakesNorMindsTheLocksOfOthers) {
    const std::string path = WriteFile("shared.txt", "both");
    // The document outlives the call, so the first reader still exists when the window opens the
    // file, and a handle or lock it had kept would show in the checks below.
    auto read = [&](bool& ok) -> TDoc& {
        TDoc& doc = NewDoc();
        TDocOpeningOptions o;
        o.Source = kSourceFile;
        o.Format = kFormatPlainText;
        o.FileName = path;
        o.ReadingOnly = true;
        ok = OpenDocument(doc, o);
        return doc;
    };
    bool ok = false;
    TDoc& first = read(ok);
    ASSERT_TRUE(ok);
    EXPECT_LT(DocumentFile(first).Fd, 0) << "a reader keeps no handle";
    EXPECT_FALSE(platform::IsFileLockedByOthers(path)) << "nor a lock";
    TDoc& window = Open(path, kFormatPlainText, ok);
    ASSERT_TRUE(ok);
    EXPECT_FALSE(window.Flag(kFlagOpenedFromCopy)) << "a window after a reader opens the file itself";
    ASSERT_TRUE(platform::IsFileLockedByOthers(path));
    // Two reasons that would stop a window now stand at once: the lock held by the first window
    // and an office lock file, named ".~lock." plus the file name plus "#".
    WriteFile(".~lock.shared.txt#", ",desk7,jdoe,27.12.2026 22:14,file:///home/jdoe;");
    TDoc& second = read(ok);
    ASSERT_TRUE(ok) << "the window's lock and another program's lock file do not stop a reader";
    EXPECT_FALSE(second.Flag(kFlagOpenedFromCopy));
    EXPECT_EQ(PlainOf(second.Par(0)), "both");
    EXPECT_TRUE(Shown.empty());
    // Both holders have to go before the last probe, which then shows that the second reader left
    // no lock of its own.
    CloseFileHandle(window);
    ::unlink((Folder + ".~lock.shared.txt#").c_str());
    EXPECT_FALSE(platform::IsFileLockedByOthers(path));
}

// The window's question names who holds the file when another office
// program's lock file is the reason, so a stale one can be told apart.
TEST_F(OpenDriverTest, TheQuestionNamesTheHolderOfAnOfficeLockFile) {
    const std::string path = WriteFile("theirs.txt", "held");
    // The second field is the machine and the third the user; the question names them the other
    // way round. No descriptor locks the file in this test, so the lock file alone has to bring up
    // the question.
    WriteFile(".~lock.theirs.txt#", ",desk7,jdoe,27.12.2026 22:14,file:///home/jdoe;");
    Answers = {kResultYes};
    bool ok = false;
    TDoc& doc = Open(path, kFormatPlainText, ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0], "File \"" + path + "\" is used by another program. Make a copy?\r\rThe file is locked by jdoe on "
                        "desk7 (lock file \"" + Folder + ".~lock.theirs.txt#\").");
    EXPECT_TRUE(doc.Flag(kFlagOpenedFromCopy));
    EXPECT_EQ(ReadFile(Folder + ".~lock.theirs.txt#"), ",desk7,jdoe,27.12.2026 22:14,file:///home/jdoe;")
        << "another program's lock file is only read";
}

// A fault while a locked file is being opened from its copy (here the
// progress bar throws) must not leave the copy in the temporary folder.
// Points the temporary folder into the test's own folder, so that other test
// programs running at the same time cannot add or take copies there.
class PrivateTempFolder {
public:
    // The old value is saved before it is overwritten, and the folder caches are reset after the
    // change so that GetTempFolder follows the new value.
    explicit PrivateTempFolder(const std::string& cacheHome) {
        if (const char* value = ::getenv("XDG_CACHE_HOME"))
            m_saved = value;
        ::setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1);
        ResetFolderCaches();
    }
    // Without the second reset, later tests in the same process could go on using a folder that
    // belongs to this one.
    ~PrivateTempFolder() {
        if (m_saved)
            ::setenv("XDG_CACHE_HOME", m_saved->c_str(), 1);
        else
            ::unsetenv("XDG_CACHE_HOME");
        ResetFolderCaches();
    }

private:
    // Empty means the variable was not set at all. A variable set to an empty string is kept as a
    // value and restored as such.
    std::optional<std::string> m_saved;
};

TEST_F(OpenDriverTest, AFaultWhileOpeningLeavesNoCopyBehind) {
    // Has to come before the first listing, since both listings and the opening must look in the
    // same folder.
    const PrivateTempFolder temp(Folder + "cache");
    const std::string path = WriteFile("held.txt", "held");
    const int other = ::open(path.c_str(), O_RDONLY);
    ASSERT_TRUE(platform::LockFileForReading(other));
    // With the error code passed in, a folder that does not exist yet gives an empty list instead
    // of an exception. The prefix leaves other files in the folder out of the comparison.
    auto temporaries = [] {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(GetTempFolder(), ec))
            if (entry.path().filename().string().rfind("~Qul", 0) == 0)
                names.push_back(entry.path().filename().string());
        return names;
    };
    const std::vector<std::string> before = temporaries();
    // A reference, so the assignment below changes the service itself; "installed" is the copy
    // that is put back.
    auto& progress = DocShellServices().StartProgress;
    const auto installed = progress;
    progress = [](int32_t) { throw std::runtime_error("progress fault"); };
    Answers = {kResultYes};
    bool ok = false;
    // EXPECT_THROW also catches an exception of another type and goes on, so the hook is restored
    // and the other descriptor closed even when the check fails.
    EXPECT_THROW(Open(path, kFormatPlainText, ok), std::runtime_error);
    progress = installed;
    ::close(other);
    EXPECT_EQ(Shown.size(), 1u) << "the copy was offered";
    EXPECT_EQ(temporaries(), before);
}

TEST_F(OpenDriverTest, LockedFileAnsweredNoIsNotOpened) {
    const std::string path = WriteFile("locked.txt", "held");
    // The content has none of the comma-separated fields, but the file still has to count as a
    // lock.
    WriteFile(".~lock.locked.txt#", "office");
    Answers = {kResultNo};
    // Starts as the opposite of the expected result, so an Open that left it untouched would fail
    // the check.
    bool ok = true;
    Open(path, kFormatPlainText, ok);
    EXPECT_FALSE(ok);
}

TEST_F(OpenDriverTest, MissingFileOffersRetryThenFails) {
    bool ok = true;
    // No reply is queued, so the message has to appear once and end the opening rather than come
    // back again and again.
    Open(Folder + "absent.txt", kFormatPlainText, ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0], "Cannot open file \"" + Folder + "absent.txt\".");
}

TEST_F(OpenDriverTest, FifoIsRefusedWithoutBlocking) {
    const std::string path = Folder + "pipe.txt";
    // A blocking open of a FIFO for reading waits for a writer. None comes here, so such an open
    // would hang the test program instead of failing a check.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    bool ok = true;
    Open(path, kFormatPlainText, ok);
    EXPECT_FALSE(ok);
}

TEST_F(OpenDriverTest, BinaryQuestionFollowsTheControlBytes) {
    struct Case {
        std::string Bytes;
        bool Asks;
    };
    // Control bytes do not all count as binary: 0x1F passes, while 0x11 and a zero byte bring up
    // the question. Behind the FF FE mark the zero bytes are halves of UTF-16 characters and pass.
    // Strings with zero bytes state their length, 10 and 8, because a plain literal would end at
    // the first zero.
    for (const Case& c : std::vector<Case>{
             {"text \x1F with an optional hyphen", false},
             {"text \x11 with a device control", true},
             {std::string("nul \0 byte", 10), true},
             {std::string("\xFF\xFEu\0t\0f\0", 8), false},
         }) {
        SCOPED_TRACE(c.Bytes);
        Shown.clear();
        Answers = {kResultYes};
        bool ok = false;
        Open(WriteFile("b.txt", c.Bytes), kFormatDetect, ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(Shown.size(), c.Asks ? 1u : 0u);
        // The next round writes b.txt again. A document still holding it would make Open ask about
        // a copy and spoil the count in Shown.
        for (auto& doc : Docs)
            ForgetDocumentFile(*doc);
    }
}

TEST_F(OpenDriverTest, BinaryQuestionAnsweredNoCancels) {
    bool ok = true;
    TDocOpeningOptions o;
    Answers = {kResultNo};
    // The options are passed in so that the outcome can be read back from Format, where a no to
    // the question leaves kFormatCancelled.
    Open(WriteFile("b.txt", "bin\x01"), kFormatDetect, ok, &o);
    EXPECT_FALSE(ok);
    EXPECT_EQ(o.Format, kFormatCancelled);
}

TEST_F(OpenDriverTest, RtfSignatureNeedsMoreThanFiveBytes) {
    TDocOpeningOptions o;
    bool ok = false;
    // These 10 bytes are recognised as RTF; the second file ends right after the five bytes of the
    // signature and is taken as plain text.
    Open(WriteFile("ten.txt", "{\\RtF1 abc"), kFormatDetect, ok, &o);
    EXPECT_TRUE(ok);
    EXPECT_EQ(o.Format, kFormatRtf) << "the signature in any case";
    Open(WriteFile("five.txt", "{\\rtf"), kFormatDetect, ok, &o);
    EXPECT_TRUE(ok);
    EXPECT_EQ(o.Format, kFormatPlainText);
}

TEST_F(OpenDriverTest, MismatchQuestionOffersDetection) {
    const std::string path = WriteFile("plain.rtf", "not rtf at all");
    TDocOpeningOptions o;
    bool ok = false;
    // Name and requested format both say RTF but the content does not. A yes starts detection,
    // which changes Format in the options from kFormatRtf to kFormatPlainText.
    Answers = {kResultYes};
    Open(path, kFormatRtf, ok, &o);
    EXPECT_TRUE(ok);
    ASSERT_FALSE(Shown.empty());
    EXPECT_EQ(Shown[0], "File \"" + path +
                            "\" is not a valid file in format \"Rich Text Format\". Attempt to detect real format of "
                            "the file?");
    EXPECT_EQ(o.Format, kFormatPlainText);

    // The first document holds the file; it lets it go.
    ForgetDocumentFile(*Docs.front());
    TDoc& doc = NewDoc();
    // With this flag the same mismatch is settled without a question: the opening fails and Format
    // tells why.
    doc.SetFlag(kFlagCancelOnMismatch, true);
    TDocOpeningOptions quiet;
    quiet.FileName = path;
    quiet.Format = kFormatRtf;
    Shown.clear();
    EXPECT_FALSE(OpenDocument(doc, quiet));
    EXPECT_EQ(quiet.Format, kFormatCancelled);
    EXPECT_TRUE(Shown.empty());
}

TEST_F(OpenDriverTest, FinalParagraphMarkAndParagraphCount) {
    InstallFileFormats();
    // Count is the number of paragraphs closed by a mark, stored as \x02, and can be one less than
    // the paragraphs in the story. "a\r\nb" gives a closed "a" and an open "b", so the count is 1;
    // with EndWithMark the "b" is closed too and it is 2. Text that already ends in a line end
    // gets no second mark.
    struct Case {
        std::string Bytes;
        bool EndWithMark;
        int32_t Count;
        std::string Last;
        int32_t Format = kFormatPlainText;
    };
    for (const Case& c : std::vector<Case>{
             {"a\r\nb", false, 1, "b"},
             {"a\r\nb", true, 2, "b\x02"},
             {"a\r\nb\r\n", false, 2, "b\x02"},
             {"a\r\nb\r\n", true, 2, "b\x02"},
             // Regression: the RTF reader appends its paragraphs without
             // counting them, and the empty one behind the last "\par" stayed.
             {"{\\rtf1 a\\par b\\par}", false, 2, "b\x02", kFormatRtf},
             {"{\\rtf1 a\\par b}", false, 1, "b", kFormatRtf},
             {"{\\rtf1 a\\par b}", true, 2, "b\x02", kFormatRtf},
         }) {
        SCOPED_TRACE(c.Bytes + (c.EndWithMark ? " with mark" : ""));
        TDoc& doc = NewDoc();
        // The window flag is what makes the opening close the last paragraph.
        doc.SetFlag(kFlagHasWindow, c.EndWithMark);
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = c.Format;
        o.Buffer = reinterpret_cast<const uint8_t*>(c.Bytes.data());
        o.Length = static_cast<int32_t>(c.Bytes.size());
        ASSERT_TRUE(OpenDocument(doc, o));
        EXPECT_EQ(o.ParagraphCount, c.Count);
        EXPECT_EQ(PlainOf(doc.Par(doc.StoryCounts[kStoryMain] - 1)), c.Last);
    }
}

TEST_F(OpenDriverTest, RtfKeepsNoEmptyParagraphAfterItsLastEnd) {
    InstallFileFormats();
    struct Case {
        const char* Rtf;
        int32_t Paragraphs; // of the main text
        const char* Plain;  // saved as plain text
        const char* Why;
    };
    // The expected texts hold one line break fewer than there are paragraphs: the table row has 3
    // paragraphs, A, B and the row end, and 2 breaks. An empty paragraph left over would thus show
    // twice, in the count and as one more line end in the saved text.
    for (const Case& c : std::vector<Case>{
             {R"({\rtf1 one\par two})", 2, "one\r\ntwo", "a plain end"},
             {R"({\rtf1 one\par two\par})", 2, "one\r\ntwo", "the empty paragraph after the last \\par goes"},
             {R"({\rtf1\trowd\cellx1000\cellx2000 A\cell B\cell\row})", 3, "A\r\nB\r\n",
              "a table's last \\row: its cells and its row end stay"},
             {R"({\rtf1{\header HEADER\par}})", 1, "", "a file with a header only keeps one main paragraph"},
             {R"({\rtf1})", 1, "", "an empty document"},
             {R"({\rtf1 one\sect})", 2, "one\r\n", "a section break keeps the paragraph after it"},
             {R"({\rtf1 one\par{\*\bkmkstart b}{\*\bkmkend b}})", 2, "one\r\n",
              "a paragraph that holds a bookmark stays with it"},
         }) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = OpenMemory(c.Rtf, kFormatRtf);
        EXPECT_EQ(doc.StoryCounts[kStoryMain], c.Paragraphs);
        TDocSavingOptions save;
        save.Format = kFormatPlainText;
        const int32_t last = doc.StoryCounts[kStoryMain] - 1;
        // The range ends behind the last character of the last main paragraph, so an empty
        // paragraph at the end is saved as well and cannot hide.
        save.Range.End = {last, doc.Par(last).CharCount(), 0, 0};
        save.Flags = kSaveCopy;
        const std::string path = Folder + "saved.txt";
        ASSERT_EQ(WriteDocumentToFile(doc, save, path), kSaveDone);
        EXPECT_EQ(ReadFile(path), c.Plain);
    }
}

TEST_F(OpenDriverTest, LargeFileIsReadAcrossChunks) {
    std::string text;
    // Makes 348,890 bytes: 7 x 30,000 for "line " and the line ends, plus 138,890 digits. That is
    // several chunks, and the numbering lets a lost or doubled line show in the count or in the
    // last paragraph.
    for (int i = 0; i < 30000; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    bool ok = false;
    TDocOpeningOptions o;
    TDoc& doc = Open(WriteFile("big.txt", text), kFormatPlainText, ok, &o);
    ASSERT_TRUE(ok);
    EXPECT_EQ(o.ParagraphCount, 30000);
    EXPECT_EQ(PlainOf(doc.Par(29999)), "line 29999\x02");
}

// The RTF reader refills the buffer as it nears the end of a chunk; the
// progress bar hears of every fiftieth of the file once, up to its end.
TEST_F(OpenDriverTest, LargeRtfFileIsReadAcrossChunksWithFiftyProgressSteps) {
    std::string rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < 8000; ++i)
        rtf += "{\\b paragraph}{\\i " + std::to_string(i) + "}\\par\n";
    rtf += "}";
    // Guards the fixture: should kReadChunkSize grow, the test fails here instead of passing with
    // too few refills.
    ASSERT_GT(rtf.size(), size_t{3 * kReadChunkSize});
    DocShellServices().Calls.clear();
    bool ok = false;
    TDoc& doc = Open(WriteFile("big.rtf", rtf), kFormatRtf, ok);
    ASSERT_TRUE(ok);
    ASSERT_GE(doc.StoryCounts[kStoryMain], 8000);
    EXPECT_EQ(PlainOf(doc.Par(0)), "paragraph0\x02");
    EXPECT_EQ(PlainOf(doc.Par(7999)), "paragraph7999\x02");
    std::vector<int64_t> reported;
    // The service logs its calls as text. "UpdateProgress " has 15 characters, so the byte
    // position starts at index 15.
    for (const std::string& call : DocShellServices().Calls)
        if (call.rfind("UpdateProgress ", 0) == 0)
            reported.push_back(std::stoll(call.substr(15)));
    ASSERT_FALSE(reported.empty());
    // Fiftieths 0 to 50 make at most 51 reports.
    EXPECT_LE(reported.size(), size_t{51});
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_EQ(reported.back(), static_cast<int64_t>(rtf.size()));
}

TEST_F(OpenDriverTest, ReadChunksKeepTheUnreadTail) {
    // The context is filled by hand with what ReadNextChunk works on. The options and the memory
    // block are locals it merely points to, so they have to live as long as it is used.
    TDocReadContext c;
    TDocOpeningOptions o;
    const std::string path = WriteFile("chunks.bin", std::string(70000, 'x') + "tail");
    o.FileName = path;
    c.Options = &o;
    c.Fd = ::open(path.c_str(), O_RDONLY);
    c.FileSize = 70004;
    TMemory block;
    block.SetSize(kSharedReadBufferSize);
    c.ReadBlock = &block;
    c.Buffer = block.Data();
    ReadNextChunk(c);
    EXPECT_EQ(c.BufferLength, kReadChunkSize);
    // Leaves ten bytes unread, as a parser does near the end of a chunk. The next call keeps them
    // at the front of the buffer, so the buffer now starts at file offset kReadChunkSize - 10 and
    // reaches to the end of the file. Finding "tail" in the last four bytes shows that the new
    // data joined on without a gap.
    c.Position = c.BufferLength - 10;
    ReadNextChunk(c);
    EXPECT_EQ(c.BufferFileOffset, kReadChunkSize - 10);
    EXPECT_EQ(c.BufferLength, 70004 - (kReadChunkSize - 10));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.Buffer + c.BufferLength - 4), 4), "tail");
    ::close(c.Fd);
}

TEST_F(OpenDriverTest, MemoryBudgetFollowsTheSourceSize) {
    // The three values fix a base of 64 MB, 50 bytes for each source byte (12,000,000 x 50 =
    // 600,000,000) and a cap of 2 GB, which the 10,000,000,000 for the last size would pass.
    EXPECT_EQ(DocumentMemoryBudget(0), int64_t{64} << 20);
    EXPECT_EQ(DocumentMemoryBudget(12'000'000), (int64_t{64} << 20) + 600'000'000);
    EXPECT_EQ(DocumentMemoryBudget(200'000'000), int64_t{2} << 30);
}

// Files whose model would pass the budget are refused with a message that
// names the limit, and the document keeps nothing of them. The budget is
// set small (256 KB) for the test through SetDocumentMemoryBudgetForTests,
// so that small fixtures pass it.
TEST_F(OpenDriverTest, FilesPastTheMemoryBudgetAreRefused) {
    // The RTF reader comes with the program's start-up of the file formats.
    InstallFileFormats();
    // A failed ASSERT leaves the test early, but the destructor still runs, so the small budget
    // does not reach later tests.
    struct TBudget {
        TBudget() { SetDocumentMemoryBudgetForTests(256 << 10); }
        ~TBudget() { SetDocumentMemoryBudgetForTests(0); }
    } budget;
    auto repeat = [](int n, const std::string& one) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += one;
        return out;
    };
    std::string bookmarks = "{\\rtf1 ";
    for (int i = 0; i < 4000; ++i)
        bookmarks += "{\\*\\bkmkstart b" + std::to_string(i) + "}{\\*\\bkmkend b" + std::to_string(i) + "}";
    struct Case {
        const char* Name;
        std::string Bytes;
        int32_t Format;
        bool Refused;
    };
    // What counts is the size of the model, not of the file: lines.txt has 10,000 bytes but 5000
    // paragraphs, which pass 262,144 bytes once a paragraph costs 53 or more. The names differ, so
    // a document of an earlier round does not stand in the way of the next.
    for (const Case& c : std::vector<Case>{
             {"small.rtf", "{\\rtf1 One\\par Two\\par}", kFormatRtf, false},
             {"pars.rtf", "{\\rtf1 " + repeat(5000, "\\par ") + "}", kFormatRtf, true},
             {"sects.rtf", "{\\rtf1 " + repeat(3000, "\\sect ") + "}", kFormatRtf, true},
             {"notes.rtf", "{\\rtf1 x" + repeat(3000, "{\\footnote n}") + "}", kFormatRtf, true},
             {"marks.rtf", bookmarks + "}", kFormatRtf, true},
             {"lines.txt", repeat(5000, "\r\n"), kFormatPlainText, true},
             {"short.txt", repeat(20, "line\r\n"), kFormatPlainText, false},
         }) {
        SCOPED_TRACE(c.Name);
        Shown.clear();
        bool ok = !c.Refused;
        TDoc& doc = Open(WriteFile(c.Name, c.Bytes), c.Format, ok);
        EXPECT_EQ(ok, !c.Refused);
        if (!c.Refused)
            continue;
        ASSERT_EQ(Shown.size(), 1u);
        EXPECT_NE(Shown[0].find("cannot be opened"), std::string::npos) << Shown[0];
        // 256 KB is less than a megabyte, and the message gives it as 1 MB, not 0.
        EXPECT_NE(Shown[0].find("the 1 MB of memory"), std::string::npos) << Shown[0];
        EXPECT_EQ(doc.ParCount(), 1);
        EXPECT_EQ(doc.Par(0).CharCount(), 0);
        int marks = 0;
        // Handles start at 1 and Get can give null below End(), so the live fields have to be
        // counted one by one.
        for (TObjectHandle h = 1; h < doc.Fields.End(); ++h)
            marks += doc.Fields.Get(h) != nullptr;
        EXPECT_EQ(marks, 0);
        EXPECT_EQ(doc.SectionCount(), 1);
    }
}

} // namespace

// A document freed without anyone forgetting its file still closes it, so
// that no descriptor (and no lock on the file) outlives the document.
TEST(DocumentFilesTest, ADestroyedDocumentClosesItsFile) {
    int fd = -1;
    {
        TDoc doc(THeadless::Yes);
        fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        // A failed open would leave -1, for which fcntl reports EBADF too, and the test would pass
        // without testing anything.
        ASSERT_GE(fd, 0);
        // From here the document owns the descriptor; the test itself does not close it.
        DocumentFile(doc).Fd = fd;
    }
    errno = 0;
    // Has to follow the scope directly, because the system gives a freed descriptor number to the
    // next file opened.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}
