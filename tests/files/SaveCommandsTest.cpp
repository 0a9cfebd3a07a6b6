/*
 * Runs the save commands on real files and checks three things: what the user was told, which
 * bytes reached the disk and in what state the document was left. A test queues the user's replies
 * beforehand, file names in `Dialog` and message box buttons in `Answers`, and afterwards reads
 * `Requests` for the file dialogs opened and `Shown` for the messages. An empty name cancels the
 * dialog, and so does a dialog for which nothing was queued. Since these lists go on growing
 * within a test, a loop over cases clears what it counts at the start of a round. Inode numbers
 * tell a file that was replaced by a new one from a file that was left alone.
 */
#include "SaveCommandsFixture.h"

#include "document/DocWindowServices.h"
#include "files/EncryptedDocument.h"
#include "files/OutputWriter.h"
#include "files/PasswordDialogs.h"
#include "files/SaveCommands.h"
#include "files/SaveTargets.h"
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/system/Files.h"
#include "platform/AtomicFile.h"
#include "platform/FileLocks.h"

#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Messages are compared in full, so a change in the wording that the commands show has to be made
// here as well.
const std::string kReadOnly = "Document \"%s\" was opened as read-only.";

// Fills a pattern that takes a single value; the values go to FillMessage as a list.
std::string With(const std::string& pattern, const std::string& value) {
    return FillMessage(pattern.c_str(), {value});
}

// Characters that a file name cannot take become blanks one for one, and the ends are trimmed. In
// "Notes a/b: why?" the colon and the blank after it give the two blanks before "why", and the
// question mark at the end vanishes. In the second case the RTF escapes 93 and 94 are curly
// quotes, which turn into blanks too, and the exclamation mark ends the sentence. Empty text falls
// back to the document's own name, Doc01.
TEST_F(SaveCommandsTest, UntitledDocumentProposesItsFirstSentenceAsTheName) {
    struct Case {
        const char* Text;
        const char* Proposed;
    };
    for (const Case& c : std::vector<Case>{
             {"Notes a/b: why?", "Notes a b  why.rtf"},
             {"  <Plans> for \\'93May\\'94! More text.", "Plans  for  May.rtf"},
             {"", "Doc01.rtf"}}) {
        SCOPED_TRACE(c.Text);
        // Without this the checks below would read the request of the first case again through
        // at(0).
        Requests.clear();
        TDoc& doc = Untitled(c.Text);
        // No reply is queued, so the dialog is cancelled at once; the request it recorded is all
        // that the checks need.
        EXPECT_EQ(SaveDocument(doc), kSaveCancelled);
        EXPECT_EQ(ProposedName(), c.Proposed);
        EXPECT_EQ(platform::FolderOf(Requests.at(0).FileName) + "/", Folder) << "in the document folder";
        EXPECT_EQ(Requests.at(0).Title, "Save Document As");
    }
}

// The same text gives different results by use: a title only loses its control characters, while a
// file name also loses the slash and the question mark. In the third case "]", the blank and "{"
// between x and y become three blanks. Text made of control characters alone ends up empty after
// trimming.
TEST_F(SaveCommandsTest, TitleAndFileNameSanitising) {
    struct Case {
        const char* Text;
        TTitleUse Use;
        const char* Result;
    };
    for (const Case& c : std::vector<Case>{
             {"a\tb/c?", TTitleUse::Title, "a b/c?"},
             {"a\tb/c?", TTitleUse::FileName, "a b c"},
             {" [x] {y} |z| \"q\" \\ ", TTitleUse::FileName, "x   y   z   q"},
             {"\x01\x02", TTitleUse::Title, ""}}) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(SanitizeTitleText(c.Text, c.Use), c.Result);
    }
    // A title is cut at 100 characters: 150 letters go in, 100 come out, while the folder and the
    // extension are taken from the path passed in.
    TDoc& doc = Untitled(std::string(150, 'w'));
    EXPECT_EQ(TitleFromFirstText(doc, "/d/Doc01.rtf", false), "/d/" + std::string(100, 'w') + ".rtf");
}

// The refusal has to be repeated for as long as the user picks the same name. One message comes
// from the save itself and one from each of the two times "ro.rtf" is chosen, which makes three;
// "other.rtf" then goes through.
TEST_F(SaveCommandsTest, ReadOnlyDocumentTellsSoAndOffersSaveAsUntilAnotherName) {
    TDoc& doc = Saved("ro.rtf", "kept");
    doc.SetFlag(kFlagOpenedReadOnly, true);
    doc.SetModified(true);
    const std::string before = ReadFile(doc.FileName);
    Dialog = {{"ro.rtf"}, {"ro.rtf"}, {"other.rtf"}};
    EXPECT_EQ(SaveDocument(doc), kSaveDone);
    const std::string message = With(kReadOnly, Folder + "ro.rtf");
    EXPECT_EQ(Shown, (std::vector<std::string>{message, message, message}));
    // The refused file must keep its bytes through all the attempts, not just after the first.
    EXPECT_EQ(ReadFile(Folder + "ro.rtf"), before);
    EXPECT_EQ(doc.FileName, Folder + "other.rtf");
    // The flag speaks of the file that was opened, so it must go once the document lives under
    // another name; otherwise the next plain save would be refused too.
    EXPECT_FALSE(doc.Flag(kFlagOpenedReadOnly));
    EXPECT_FALSE(doc.Modified);
    EXPECT_NE(ReadFile(Folder + "other.rtf").find("kept"), std::string::npos);
}

// Another office program's lock file appeared after the document was opened
// (or was left behind by it): the save says who holds the file and goes on
// through Save As, which refuses that name too, and the lock file stays.
TEST_F(SaveCommandsTest, AnotherProgramsLockFileSendsTheSaveToSaveAsNamingItsHolder) {
    TDoc& doc = Saved("shared.rtf", "mine");
    // The lock file is written only after the document has been set up, so it is the save that has
    // to notice it.
    doc.SetModified(true);
    const std::string before = ReadFile(doc.FileName);
    const std::string lock = Folder + ".~lock.shared.rtf#";
    WriteFile(".~lock.shared.rtf#", ",desk7,jdoe,27.12.2026 22:14,file:///home/jdoe;");
    // The same message is expected twice: once when the plain save finds the lock, and once when
    // the dialog returns the name that is still locked.
    Dialog = {{"shared.rtf"}, {"mine.rtf"}};
    EXPECT_EQ(SaveDocument(doc), kSaveDone);
    const std::string message = With("File \"%s\" is used by another program.", Folder + "shared.rtf") +
                                "\r\rThe file is locked by jdoe on desk7 (lock file \"" + lock + "\").";
    EXPECT_EQ(Shown, (std::vector<std::string>{message, message}));
    EXPECT_EQ(ReadFile(Folder + "shared.rtf"), before);
    EXPECT_EQ(doc.FileName, Folder + "mine.rtf");
    EXPECT_FALSE(doc.Modified);
    EXPECT_TRUE(std::filesystem::exists(lock)) << "another program's lock file is never removed";
}

// A file that another window holds open cannot be chosen in Save As.
TEST_F(SaveCommandsTest, SaveAsRefusesAFileThatAnotherWindowHolds) {
    TDoc& doc = Saved("mine.rtf", "mine");
    const std::string held = WriteFile("held.rtf", "{\\rtf1 theirs\\par}");
    // The lock is taken through a descriptor of its own, which plays the other window. It must
    // stay open until the command has returned, because closing it gives up the lock.
    const int other = ::open(held.c_str(), O_RDONLY);
    ASSERT_TRUE(platform::LockFileForReading(other));
    // After the refusal the dialog opens again, and the empty second reply cancels it. This is why
    // the command reports a cancel and not a failure.
    Dialog = {{"held.rtf"}, {""}};
    EXPECT_EQ(SaveDocumentAs(doc, doc.FileName, true, ""), kSaveCancelled);
    ::close(other);
    EXPECT_EQ(Shown, std::vector<std::string>{With("File \"%s\" is used by another program.", held)});
    EXPECT_EQ(ReadFile(held), "{\\rtf1 theirs\\par}");
    EXPECT_EQ(doc.FileName, Folder + "mine.rtf");
}

// The write bits are removed when the document is already set up and no read-only flag is set by
// hand, so the save has to look at the file's mode at that moment.
TEST_F(SaveCommandsTest, FileWithoutWriteBitCountsAsReadOnly) {
    TDoc& doc = Saved("locked.rtf", "kept");
    ::chmod(doc.FileName.c_str(), 0444);
    doc.SetModified(true);
    EXPECT_EQ(SaveDocument(doc), kSaveCancelled);
    EXPECT_EQ(Shown, std::vector<std::string>{With(kReadOnly, doc.FileName)});
    // One request shows that the refusal led on to Save As, which was cancelled for want of a
    // reply.
    EXPECT_EQ(Requests.size(), 1u);
}

// A save to the same path puts a new file in place of the old one, and the descriptor that the
// document keeps must move along with it. If it stayed on the old inode, the document would go on
// holding a file that no longer has a name.
TEST_F(SaveCommandsTest, SaveOfAnUnchangedPathRewritesTheKeptFile) {
    TDoc& doc = Saved("plain.rtf", "one");
    doc.SetModified(true);
    struct stat before{};
    ::stat(doc.FileName.c_str(), &before);
    EXPECT_EQ(SaveDocument(doc), kSaveDone);
    EXPECT_TRUE(Requests.empty());
    EXPECT_FALSE(doc.Modified);
    // Stops the test here if no descriptor is kept, since fstat on -1 would leave `held` zeroed
    // and the comparison below would mislead.
    ASSERT_GE(DocumentFile(doc).Fd, 0);
    struct stat held{};
    ::fstat(DocumentFile(doc).Fd, &held);
    struct stat now{};
    ::stat(doc.FileName.c_str(), &now);
    EXPECT_EQ(held.st_ino, now.st_ino) << "the document holds the new file";
    EXPECT_NE(now.st_ino, before.st_ino) << "the file was replaced, not overwritten";
}

// A plain save of a document lying in a temporary folder must not put it back there: it opens Save
// As with the same file name moved to the document folder. "systmp/" below the test's folder and
// the program's own temporary folder both count as such; "kept/" is the counter-example that is
// saved directly.
TEST_F(SaveCommandsTest, DocumentInATemporaryFolderIsSavedAsIntoTheDocumentFolder) {
    struct Case {
        std::string Place;
        bool Dialog;
    };
    for (const Case& c : std::vector<Case>{{"systmp/", true}, {GetTempFolder(), true}, {"kept/", false}}) {
        SCOPED_TRACE(c.Place);
        Requests.clear();
        // GetTempFolder() gives an absolute path and is used as it is; the other two places are
        // relative and are put below the test's folder.
        const std::string folder = c.Place[0] == '/' ? c.Place : Folder + c.Place;
        CreateFolderTree(folder);
        SaveStringToFile(folder + "draft.rtf", "{\\rtf1\\ansi draft\\par}");
        bool ok = false;
        TDoc& doc = Open(folder + "draft.rtf", kFormatRtf, ok);
        ASSERT_TRUE(ok);
        doc.SetModified(true);
        EXPECT_EQ(SaveDocument(doc), c.Dialog ? kSaveCancelled : kSaveDone);
        // Asserted rather than expected, because the next check indexes the first request.
        ASSERT_EQ(Requests.size(), c.Dialog ? 1u : 0u);
        if (c.Dialog) {
            EXPECT_EQ(Requests[0].FileName, Folder + "draft.rtf");
        }
        // The document lets go of its file before the draft is unlinked.
        ForgetDocumentFile(doc);
        ::unlink((folder + "draft.rtf").c_str());
    }
}

// A format that cannot be written does not end the command. After the message it falls back to the
// default format of the options, and everything must follow that switch: the proposed extension,
// the dialog's filter, the document's format and the bytes written.
TEST_F(SaveCommandsTest, OdtDocumentIsRefusedAndSavedAsTheDefaultFormat) {
    TDoc& doc = Saved("report.odt", "odt text");
    doc.DocFormat = kFormatOdt;
    // Set here so that the expected fallback does not depend on what the options hold by default.
    Options().General.DefDocTemplates.DefDocFmt = kFormatRtf;
    Dialog = {{"report.rtf"}};
    EXPECT_EQ(SaveDocumentAs(doc, doc.FileName, false, ""), kSaveDone);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_NE(Shown[0].find("does not support saving documents in the \"OpenDocument"), std::string::npos)
        << Shown[0];
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(ProposedName(), "report.rtf");
    EXPECT_EQ(Requests[0].FilterIndex, FormatToSaveFilterIndex(kFormatRtf));
    EXPECT_EQ(doc.DocFormat, kFormatRtf);
    EXPECT_EQ(doc.FileName, Folder + "report.rtf");
    // rfind with start position 0 can match only at the very beginning, so this tests for a
    // prefix: the file really is RTF and not just named so.
    EXPECT_EQ(ReadFile(doc.FileName).rfind("{\\rtf1", 0), 0u);
    // A format change left pending would show that the switch to RTF was never completed.
    EXPECT_FALSE(doc.Flag(kFlagFormatChangePending));
}

// The copy gets its own name and format, here plain text through the filter index, so the file
// holds the bare words without RTF. The document must keep its path, its format and its modified
// state, since its own file has still not been saved.
TEST_F(SaveCommandsTest, SaveCopyAsLeavesTheDocumentAsItWas) {
    TDoc& doc = Saved("orig.rtf", "copy me");
    doc.SetModified(true);
    const std::string name = doc.FileName;
    Dialog = {{"copy.txt", FormatToSaveFilterIndex(kFormatPlainText)}};
    EXPECT_EQ(SaveCopyAs(doc), kSaveDone);
    EXPECT_EQ(Requests.at(0).Title, "Save Copy As...");
    EXPECT_EQ(ProposedName(), "orig.rtf");
    EXPECT_EQ(ReadFile(Folder + "copy.txt"), "copy me");
    EXPECT_EQ(doc.FileName, name);
    EXPECT_EQ(doc.DocFormat, kFormatRtf);
    EXPECT_TRUE(doc.Modified);
    EXPECT_EQ(DocumentFile(doc).Path, name);
}

// The registry of open documents is not linked here: a fake on top answers
// for one other open document, by exact name as the registry does.
TEST_F(SaveCommandsTest, OpenDocumentsNamesAreRefused) {
    const std::string other = Folder + "open.rtf";
    // Compares exactly, so "OPEN.rtf" is not taken for the open "open.rtf".
    DocShellServices().IsDocumentOpen = [other](const std::string& path, const TDoc*) { return path == other; };
    const std::string warning = With(
        "You cannot overwrite open documents. A document with same name (\"%s\") is already open from the same "
        "folder. You can either save the present document to a different name, or retain the same name for this "
        "second document by saving it to a different folder.",
        other);
    struct Case {
        const char* Why;
        std::function<int32_t(TDoc&)> Command;
    };
    for (const Case& c : std::vector<Case>{
             {"Save Copy As", [](TDoc& d) { return SaveCopyAs(d); }},
             {"Save As", [](TDoc& d) { return SaveDocumentAs(d, d.FileName, true, ""); }}}) {
        SCOPED_TRACE(c.Why);
        // Both cases save to OPEN.rtf, so the file of the earlier one is removed along with its
        // messages; otherwise the size check at the end could pass on a leftover.
        Shown.clear();
        ::unlink((Folder + "OPEN.rtf").c_str());
        TDoc& doc = Saved(std::string(c.Why) + ".rtf", "text");
        Dialog = {{"open.rtf"}, {"OPEN.rtf"}};
        EXPECT_EQ(c.Command(doc), kSaveDone);
        EXPECT_EQ(Shown, std::vector<std::string>{warning}) << "a name differing in case is another file";
        // The open document exists only in the fake and has no file, so any file by this name
        // would come from the refused choice. The pair of checks needs a file system that tells
        // upper from lower case.
        EXPECT_EQ(GetFileSizeByName(other), kNoFileSize);
        EXPECT_NE(GetFileSizeByName(Folder + "OPEN.rtf"), kNoFileSize);
    }
}

// Retry runs the attempt again and meets the same missing folder, hence two equal messages. Cancel
// in the error box gives kSaveFailed, unlike a cancelled file dialog, which gives kSaveCancelled.
TEST_F(SaveCommandsTest, FolderThatCannotTakeTheFileOffersRetryAndCancel) {
    TDoc& doc = Saved("here.rtf", "text");
    doc.SetModified(true);
    // Compared again after the failure: the document must still hold the very descriptor it had,
    // and not merely one for the same path.
    const int fd = DocumentFile(doc).Fd;
    Dialog = {{Folder + "missing/there.rtf"}};
    Answers = {kResultRetry, kResultCancel};
    EXPECT_EQ(SaveDocumentAs(doc, doc.FileName, true, ""), kSaveFailed);
    const std::string message = With("Cannot create file \"%s\".", Folder + "missing/there.rtf");
    EXPECT_EQ(Shown, (std::vector<std::string>{message, message}));
    EXPECT_EQ(doc.FileName, Folder + "here.rtf");
    EXPECT_EQ(DocumentFile(doc).Fd, fd);
    EXPECT_TRUE(doc.Modified);
}

TEST_F(SaveCommandsTest, FailedWriteLeavesNoFileAndTheDocumentAsBefore) {
    TDoc& doc = Saved("before.rtf", "text");
    doc.SetModified(true);
    const int fd = DocumentFile(doc).Fd;
    // Returning true makes the hook's outcome count in place of a real write, so the very first
    // block already fails with a full disk.
    OutputWriteHooks().Fault = [](int64_t, int32_t, int32_t&, int& error) {
        error = ENOSPC;
        return true;
    };
    Answers = {kResultCancel};
    Dialog = {{"after.rtf"}};
    EXPECT_EQ(SaveDocumentAs(doc, doc.FileName, true, ""), kSaveFailed);
    // The new name must not appear at all, not even as an empty or partial file.
    EXPECT_EQ(GetFileSizeByName(Folder + "after.rtf"), kNoFileSize);
    EXPECT_EQ(doc.FileName, Folder + "before.rtf");
    // Name, descriptor and registered path may change only once the new file is complete. If one
    // of them moved early, the next plain save would go to a file that was never made.
    EXPECT_EQ(DocumentFile(doc).Fd, fd);
    EXPECT_EQ(DocumentFile(doc).Path, Folder + "before.rtf");
    EXPECT_TRUE(doc.Modified);
    EXPECT_FALSE(doc.Flag(kFlagUntitled));
}

// Here the Word and DOCX writers are the files library's stand-ins: a save in
// their formats must still say that it failed.
TEST_F(SaveCommandsTest, FormatWithoutAWriterTellsTheFailure) {
    TDoc& doc = Saved("story.rtf", "text");
    doc.SetModified(true);
    // The filter index asks for DOCX, so the failure comes from the writer and not from the choice
    // of name.
    Dialog = {{"story.docx", FormatToSaveFilterIndex(kFormatDocx)}};
    Answers = {kResultCancel};
    EXPECT_EQ(SaveDocumentAs(doc, doc.FileName, true, ""), kSaveFailed);
    EXPECT_EQ(Shown, std::vector<std::string>{With("Error writing file \"%s\".", Folder + "story.docx")});
    EXPECT_EQ(GetFileSizeByName(Folder + "story.docx"), kNoFileSize);
    EXPECT_EQ(doc.FileName, Folder + "story.rtf");
    // The format must not stay switched to DOCX, or later plain saves would fail in the same way.
    EXPECT_EQ(doc.DocFormat, kFormatRtf);
}

// Follows one safe copy through its life: none without a change, one after a change, none written
// again while nothing changes, a rewrite under the same name, and removal by a real save.
TEST_F(SaveCommandsTest, SafeCopiesFollowChangesAndGoWithTheSave) {
    TDoc& doc = Saved("safe.rtf", "first");
    WriteSafeCopy(doc);
    EXPECT_FALSE(doc.Flag(kFlagHasSafeCopy)) << "nothing changed yet";

    Change(doc);
    // Sounds played so far are dropped, so that exactly one auto-save event can be expected
    // further down.
    ClearPlayedEvents();
    WriteSafeCopy(doc);
    ASSERT_TRUE(doc.Flag(kFlagHasSafeCopy));
    const std::string copy = doc.SafeCopyFileName;
    // The copy goes to the temporary folder and is known by the "~Qul" prefix and the ".qvd"
    // extension.
    EXPECT_EQ(platform::FolderOf(copy) + "/", GetTempFolder());
    EXPECT_EQ(platform::NameOf(copy).rfind("~Qul", 0), 0u);
    EXPECT_EQ(copy.substr(copy.size() - 4), ".qvd");
    struct stat first{};
    ASSERT_EQ(::stat(copy.c_str(), &first), 0);
    // Only the owner may read or write the copy, as it carries the document's text into the
    // temporary folder.
    EXPECT_EQ(first.st_mode & 0777, 0600u);
    EXPECT_NE(ReadFile(copy).find("first"), std::string::npos);
    EXPECT_TRUE(platform::IsFileLockedByOthers(copy)) << "held while the document is open";
    EXPECT_EQ(PlayedEvents(), std::vector<int32_t>{kEventAutoSave});
    // Writing the copy must not make it the document's own file: name and registered path stay on
    // safe.rtf.
    EXPECT_EQ(doc.FileName, Folder + "safe.rtf");
    EXPECT_EQ(DocumentFile(doc).Path, Folder + "safe.rtf");

    // The inode serves as proof. A rewrite makes a new file, as the later step shows, so an equal
    // number means that nothing was written.
    WriteSafeCopy(doc);
    struct stat same{};
    ::stat(copy.c_str(), &same);
    EXPECT_EQ(same.st_ino, first.st_ino) << "no change since the last one: not written";

    // Real text is added this time, so the rewritten copy can be told from the first one by its
    // contents. The second argument is the length in bytes.
    doc.Par(0).Stream.Append("more", 4);
    doc.Par(0).StreamChanged();
    Change(doc);
    WriteSafeCopy(doc);
    EXPECT_EQ(doc.SafeCopyFileName, copy) << "rewritten in place of the old one";
    struct stat second{};
    ::stat(copy.c_str(), &second);
    EXPECT_NE(second.st_ino, first.st_ino);
    // The rewrite made a new file, so the narrow mode has to be set anew and is checked again.
    EXPECT_EQ(second.st_mode & 0777, 0600u);
    EXPECT_NE(ReadFile(copy).find("more"), std::string::npos);

    EXPECT_EQ(SaveDocument(doc), kSaveDone);
    EXPECT_EQ(GetFileSizeByName(copy), kNoFileSize);
    EXPECT_FALSE(doc.Flag(kFlagHasSafeCopy));
    // The descriptor that kept the copy locked has to be closed along with the deletion; -1 marks
    // that none is held.
    EXPECT_EQ(DocumentFile(doc).SafeCopyFd, -1);
}

// A document brought back from a safe copy is not written straight over the original: each save
// goes through Save As until one succeeds. Until then the copy may be the sole place where the
// recovered text exists, so a cancel must leave it alone.
TEST_F(SaveCommandsTest, RestoredSafeCopyIsSavedThroughSaveAsAndThenDeleted) {
    TDoc& doc = Saved("restored.rtf", "recovered");
    Change(doc);
    WriteSafeCopy(doc);
    const std::string copy = doc.SafeCopyFileName;
    doc.SetFlag(kFlagRestoredFromSafeCopy, true);
    // The two replies serve two separate commands: the empty one cancels the first save, the name
    // completes the second.
    Dialog = {{""}, {"restored.rtf"}};
    EXPECT_EQ(SaveDocument(doc), kSaveCancelled);
    EXPECT_NE(GetFileSizeByName(copy), kNoFileSize) << "a cancelled save keeps it";
    EXPECT_EQ(SaveDocument(doc), kSaveDone);
    EXPECT_EQ(Requests.size(), 2u);
    EXPECT_EQ(GetFileSizeByName(copy), kNoFileSize);
    EXPECT_FALSE(doc.Flag(kFlagRestoredFromSafeCopy));
}

// The safe copy of an encrypted document must be encrypted as well, or its text would lie readable
// in the temporary folder. The copy is then opened like any file to show that the password really
// guards it and that the text survives.
TEST_F(SaveCommandsTest, SafeCopyOfAnEncryptedDocumentNeedsItsPassword) {
    TDoc& doc = OpenMemory("{\\rtf1\\ansi secret words\\par}", kFormatRtf);
    // The document is made in memory and only told that it is an encrypted file; no vault.cod is
    // written, since name, format and password are what this test sets for the copy.
    doc.FileName = Folder + "vault.cod";
    doc.DocFormat = kFormatEncrypted;
    ScramblePassword("correct horse", doc.Password);
    Change(doc);
    WriteSafeCopy(doc);
    ASSERT_TRUE(doc.Flag(kFlagHasSafeCopy));
    const std::string bytes = ReadFile(doc.SafeCopyFileName);
    EXPECT_EQ(bytes.substr(0, kEncryptedSignatureSize), kEncryptedSignature);
    // A signature alone would not prove encryption, so the words themselves are searched for too.
    EXPECT_EQ(bytes.find("secret"), std::string::npos);

    std::deque<std::string> typed = {"wrong", "correct horse"};
    SetPasswordDialogScript([&typed](platform::TForm& form) {
        auto& dialog = dynamic_cast<TEncPswdForOpeningForm&>(form);
        // When the passwords run out, the dialog is cancelled. Should the right one be refused,
        // the opening then fails instead of asking forever.
        if (typed.empty()) {
            dialog.ButtonRow->ButtonsByKind[kDlgCancel]->Click();
            return;
        }
        dialog.PasswordEdt->SetPassword(typed.front());
        typed.pop_front();
        dialog.ButtonRow->ButtonsByKind[kDlgOK]->Click();
    });
    // The safe copy is held by its document: the opening offers a copy.
    Answers = {kResultYes, kResultYes};
    bool ok = false;
    TDoc& back = Open(doc.SafeCopyFileName, kFormatDetect, ok);
    ASSERT_TRUE(ok) << testing::PrintToString(Shown);
    EXPECT_TRUE(typed.empty()) << "the wrong password was refused";
    // The first twelve characters are exactly "secret words"; whatever may follow in the paragraph
    // does not matter here.
    EXPECT_EQ(PlainOf(back.Par(0)).substr(0, 12), "secret words");
}

TEST_F(SaveCommandsTest, SaveAsTemplateStaysInTheTemplatesFolder) {
    // The registry's templates folder lies in the user's document folder; a
    // fake on top puts it in the test's folder.
    const std::string templates = Folder + "Templates/";
    FileServices().TemplatesFolder = [templates] { return templates; };
    TDoc& doc = Saved("letter.rtf", "Dear");
    // The first choice lies beside the templates folder and is refused with a message; the second
    // lies inside it and is accepted.
    Dialog = {{Folder + "letter.rtf"}, {templates + "Letter.rtf"}};
    EXPECT_EQ(SaveAsTemplate(doc), kSaveDone);
    EXPECT_EQ(Requests.at(0).Title, "Save Document As Template...");
    EXPECT_EQ(Requests.at(0).FileName, templates + "letter.rtf");
    EXPECT_EQ(Shown, std::vector<std::string>{With("Document templates should be stored under this folder (or any "
                                                   "of its subfolders):\r\r%s",
                                                   templates)});
    EXPECT_NE(ReadFile(templates + "Letter.rtf").find("Dear"), std::string::npos);
    // Saving as a template works like saving a copy: the document stays with its own file.
    EXPECT_EQ(doc.FileName, Folder + "letter.rtf");
}

} // namespace

// A copy written under a borrowed name (a backup, a safe copy, a part) must
// not let the user interface see that name: the document bar and captions
// rebuild from the document's name whenever the interface refreshes. A fake
// on top of the shell's refresh notes the name each refresh sees.
TEST_F(SaveCommandsTest, WritesUnderABorrowedNameRefreshOnlyWithTheOwnName) {
    TDoc& doc = Saved("own.rtf", "keep my name");
    const std::string own = doc.FileName;
    std::vector<std::string> seen;
    // Kept so that it can be put back at the end, because the fake refers to `doc` and `seen`,
    // which are gone when the test returns.
    const auto oldUpdate = FileServices().UpdateUI;
    FileServices().UpdateUI = [&doc, &seen] { seen.push_back(doc.FileName); };

    struct TWrite {
        const char* What;
        std::function<void()> Run;
    };
    const std::string temp = MakeTempFileNameOfKind(0);
    // All three writes run on one document in this order, so a name that one of them failed to
    // give back would show up in the next. The safe copy needs a change first, as without one
    // nothing is written and no refresh would come.
    const TWrite writes[] = {
        {"backup copy", [&] { EXPECT_EQ(SaveCopyToFile(doc, temp, 0), kSaveDone); }},
        {"safe copy", [&] { Change(doc); WriteSafeCopy(doc); }},
        {"part", [&] { EXPECT_TRUE(WriteRangeToFile(doc, doc.BodyRange(), Folder + "part.rtf", kFormatRtf)); }},
    };
    for (const TWrite& w : writes) {
        seen.clear();
        w.Run();
        // Without this the loop over the names would pass even if no refresh happened.
        EXPECT_FALSE(seen.empty()) << w.What << ": the interface refreshes after the write";
        for (const std::string& name : seen)
            EXPECT_EQ(name, own) << w.What;
        EXPECT_EQ(doc.FileName, own) << w.What;
    }
    ::unlink(temp.c_str());

    // The next save writes the document's own file.
    doc.Par(0).Stream.Append(" more", 5);
    doc.Par(0).StreamChanged();
    doc.SetModified(true);
    // A borrowed name left behind would send this save to another file, and the new text would be
    // missing from own.rtf.
    EXPECT_EQ(SaveDocument(doc), kSaveDone);
    EXPECT_NE(ReadFile(own).find("more"), std::string::npos);
    FileServices().UpdateUI = oldUpdate;
}

namespace {

const std::string kEditedElsewhere = "Document \"%s\" has been edited by another application. Saving will discard all "
                                     "changes made to that document by the other application. Save document?";

// Another program's ways of changing a file under an open document.
void ReplaceByRename(const std::string& path, const std::string& bytes) {
    // The path gets a new inode, while a descriptor the document holds still points to the old
    // file. A check that looked at that descriptor alone would miss the change.
    const std::string temp = path + ".other";
    // The unnamed stream is destroyed at the end of the statement, so the bytes are written out
    // and the file is closed before the rename.
    std::ofstream(temp, std::ios::binary) << bytes;
    ASSERT_EQ(std::rename(temp.c_str(), path.c_str()), 0);
}
void WriteInPlace(const std::string& path, const std::string& bytes) {
    // Truncating keeps the inode, so here only the size, the time and the contents can tell that
    // the file has changed.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
// The same size and bytes, only a later modification time: what a program
// that rewrites the file with equal length leaves when the clock is coarse.
void TouchLater(const std::string& path, const std::string&) {
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The access time is kept and the modification time moved on by five whole seconds, enough to
    // show on file systems that store coarse times.
    const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 5, st.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

} // namespace

// The question must come for each way of changing the file, and only then. Yes writes our text,
// Cancel leaves the other program's file, and No leaves it too but goes on to Save As.
TEST_F(SaveCommandsTest, SaveAsksBeforeReplacingAFileAnotherProgramChanged) {
    const std::string theirs = "{\\rtf1\\ansi theirs, a longer text\\par}";
    struct Case {
        const char* Why;
        // Null means that nobody touched the file. The helpers share one signature so that the
        // table can hold them.
        void (*Change)(const std::string&, const std::string&);
        std::vector<uint16_t> Answers;
        int32_t Result;
        bool Asked;
        bool OursWritten;
        bool Modified;
    };
    for (const Case& c : std::vector<Case>{
             {"unchanged: no question", nullptr, {}, kSaveDone, false, true, false},
             {"renamed over, Yes", ReplaceByRename, {kResultYes}, kSaveDone, true, true, false},
             {"written in place, Yes", WriteInPlace, {kResultYes}, kSaveDone, true, true, false},
             {"only touched, Yes", TouchLater, {kResultYes}, kSaveDone, true, true, false},
             {"renamed over, Cancel", ReplaceByRename, {kResultCancel}, kSaveCancelled, true, false, true},
             {"written in place, Cancel", WriteInPlace, {kResultCancel}, kSaveCancelled, true, false, true},
             {"written in place, No opens Save As", WriteInPlace, {kResultNo}, kSaveCancelled, true, false, true}}) {
        SCOPED_TRACE(c.Why);
        Requests.clear();
        Shown.clear();
        // The number of documents goes into the name, so that the cases do not work on each
        // other's files.
        TDoc& doc = Saved("c" + std::to_string(Docs.size()) + ".rtf", "ours");
        Change(doc);
        const std::string before = ReadFile(doc.FileName);
        if (c.Change)
            c.Change(doc.FileName, c.Change == TouchLater ? before : theirs);
        // Read after the outside change: these are the bytes that must still be there when the
        // user does not agree to replace them.
        const std::string outside = ReadFile(doc.FileName);
        Answers = c.Answers;
        EXPECT_EQ(SaveDocument(doc), c.Result);
        if (c.Asked)
            EXPECT_EQ(Shown, std::vector<std::string>{With(kEditedElsewhere, doc.FileName)});
        else
            EXPECT_TRUE(Shown.empty());
        // Only No opens the dialog. With no name queued it is cancelled, which is why No and
        // Cancel give the same result and the request count is needed to tell them apart.
        EXPECT_EQ(Requests.size(), c.Answers == std::vector<uint16_t>{kResultNo} ? 1u : 0u);
        const std::string now = ReadFile(doc.FileName);
        if (c.OursWritten)
            EXPECT_NE(now.find("ours"), std::string::npos);
        else
            EXPECT_EQ(now, outside) << "the other program's file stays";
        EXPECT_EQ(doc.Modified, c.Modified);
        // What the save wrote is the document's file now: the next save does
        // not ask about its own work.
        if (c.OursWritten) {
            Shown.clear();
            Change(doc);
            EXPECT_EQ(SaveDocument(doc), kSaveDone);
            EXPECT_TRUE(Shown.empty());
        }
    }
}

// A file replaced while the document is being written, after the question
// of the command: the last look before the rename still catches it.
TEST_F(SaveCommandsTest, FileReplacedDuringTheWriteIsAskedAboutBeforeTheRename) {
    const std::string theirs = "{\\rtf1\\ansi theirs\\par}";
    for (const uint16_t answer : {kResultCancel, kResultYes}) {
        SCOPED_TRACE(answer);
        TDoc& doc = Saved("during" + std::to_string(answer) + ".rtf", "ours");
        Change(doc);
        Shown.clear();
        // The stage is reached when the new bytes are written but not yet renamed into place. The
        // file was unchanged when the command began, so the one message expected must come from
        // the later check.
        SaveStageHook() = [&](TSaveStage stage) {
            if (stage == TSaveStage::Written)
                ReplaceByRename(doc.FileName, theirs);
        };
        Answers = {answer};
        const int32_t result = SaveDocument(doc);
        // Taken off at once, because the hook refers to the document and the text of this round by
        // reference.
        SaveStageHook() = nullptr;
        EXPECT_EQ(Shown, std::vector<std::string>{With(kEditedElsewhere, doc.FileName)});
        if (answer == kResultYes) {
            EXPECT_EQ(result, kSaveDone);
            EXPECT_NE(ReadFile(doc.FileName).find("ours"), std::string::npos);
        } else {
            EXPECT_EQ(result, kSaveCancelled);
            // A cancel this late must discard the bytes already written and leave the other
            // program's file under the name.
            EXPECT_EQ(ReadFile(doc.FileName), theirs);
            EXPECT_TRUE(doc.Modified);
        }
    }
}

// Save As to another name, and copies, replace what the user chose: they
// never compare with the file the document was read from.
TEST_F(SaveCommandsTest, CopiesAndOtherNamesDoNotAskAboutTheOwnFile) {
    TDoc& doc = Saved("own.rtf", "ours");
    // The document's own file really has changed, so any comparison with it would bring up the
    // question and fill `Shown`.
    WriteInPlace(doc.FileName, "{\\rtf1\\ansi theirs, changed\\par}");
    Change(doc);
    WriteSafeCopy(doc);
    EXPECT_EQ(SaveCopyToFile(doc, Folder + "copy.rtf", 0), kSaveDone);
    Dialog = {{"elsewhere.rtf"}};
    EXPECT_EQ(SaveDocumentAs(doc, doc.FileName, true, ""), kSaveDone);
    EXPECT_TRUE(Shown.empty());
    EXPECT_EQ(doc.FileName, Folder + "elsewhere.rtf");
    // Save As must also renew what later saves compare with. If it kept the state of own.rtf, this
    // plain save would ask about a file that nobody else touched.
    Change(doc);
    EXPECT_EQ(SaveDocument(doc), kSaveDone);
    EXPECT_TRUE(Shown.empty()) << "the new name's file is the document's own now";
}
