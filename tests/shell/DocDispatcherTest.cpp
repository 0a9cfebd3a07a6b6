/*
 * Drives the shell's document registry through its public calls and checks what it keeps: open
 * documents, templates, recent lists, per-file data and view settings. The fixture gives a test
 * its own temporary folder and points the user's documents folder into it, so template files stay
 * apart from other tests. Message boxes are recorded or answered by a handler, and file dialogs by
 * a script, so a test can count the questions and check their wording. The registry and the
 * options are global and outlive a test, which is why many tests clear a list or put a value back
 * around their checks. Two tests of the format helpers need no registry state and run without the
 * fixture.
 */
#include "commands/CommandManager.h"
#include "document/Document.h"
#include "editing/Operations.h"
#include "files/FileServices.h"
#include "files/SaveCommands.h"
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/settings/FileList.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/settings/OptionsIo.h"
#include "foundation/settings/SettingsBlocks.h"
#include "foundation/system/Files.h"
#include "foundation/system/WebLinks.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/FileLocks.h"
#include "shell/DocDispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Each test works in a fresh folder of its own; the registry is the one the
// shell's start-up made.
class DocDispatcherTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters in place, so this has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/qul-registry-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = pattern;
        // Paths are built by plain concatenation, as in Folder + "a.rtf", so the trailing slash
        // has to be part of the value.
        Folder += "/";
        // The templates folder lies in the user's documents: one per test, as
        // tests run side by side.
        const char* documents = std::getenv("XDG_DOCUMENTS_DIR");
        // The text is copied before setenv runs, because setenv may invalidate the pointer that
        // getenv returned. The flag beside it tells an unset variable from an empty one, so that
        // TearDown can restore either state exactly.
        m_savedDocuments = documents ? documents : "";
        m_hadDocuments = documents != nullptr;
        setenv("XDG_DOCUMENTS_DIR", (Folder + "Documents").c_str(), 1);
        // Has to follow the change of the variable, here and in TearDown; a folder path remembered
        // from the earlier value would lead outside this test's folder.
        ResetFolderCaches();
        // Tests check ShownMessages() by index and by exact size, so the record has to start
        // empty.
        ClearShownMessages();
        ASSERT_NE(GetDocDispatcher(), nullptr);
    }
    // Also called by hand inside some loops, together with SetUp, to give the next case a fresh
    // fixture. The handlers go first: they capture locals of the test body by reference, and those
    // no longer exist when the framework calls this, so closing the documents must not reach them.
    void TearDown() override {
        SetMessageDialog(nullptr);
        SetFileDialogScript(nullptr);
        // Closes from the newest back to the oldest. The loop ends only because each close lowers
        // Count().
        while (Registry().Count() > 0)
            Registry().CloseDocument(*Registry().Documents().back(), true);
        fs::remove_all(Folder);
        if (m_hadDocuments)
            setenv("XDG_DOCUMENTS_DIR", m_savedDocuments.c_str(), 1);
        else
            unsetenv("XDG_DOCUMENTS_DIR");
        ResetFolderCaches();
    }

    // Fetches the global registry on each call. It is the same object before and after a TearDown
    // and SetUp pair, so only its contents are fresh.
    TDocDispatcher& Registry() { return *GetDocDispatcher(); }

    // Writes a one-paragraph RTF file, replacing one of the same name, and returns its full path.
    // The text goes in raw, so braces and backslashes would act as RTF syntax. A subfolder in the
    // name must already exist.
    std::string WriteRtf(const std::string& name, const std::string& text) {
        const std::string path = Folder + name;
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete on disk before a test opens it.
        std::ofstream(path, std::ios::binary) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 " << text << "\\par}";
        return path;
    }

    std::string Folder;

private:
    std::string m_savedDocuments;
    bool m_hadDocuments = false;
};

// Fills the registry to its limit, then checks that both ways in, opening and creating, are
// refused there and leave the count alone.
TEST_F(DocDispatcherTest, TheHundredthDocumentOpensAndTheNextShowsTheLimit) {
    for (int i = 0; i < kMaxOpenDocuments; ++i)
        ASSERT_TRUE(Registry().NewDocument("", 0, false)) << i;
    // Filling up to and including the last allowed document gives no warning; the message belongs
    // to the first one beyond it.
    EXPECT_TRUE(ShownMessages().empty());
    const std::string path = WriteRtf("more.rtf", "more");
    EXPECT_FALSE(Registry().OpenDocument(path, 7, kOpenFromUser));
    EXPECT_FALSE(Registry().NewDocument("", 0, false));
    EXPECT_EQ(Registry().Count(), kMaxOpenDocuments);
    // One message for each of the two refusals above.
    ASSERT_EQ(ShownMessages().size(), 2u);
    EXPECT_NE(ShownMessages()[0].Text.find("no more than 100 documents can be opened together"), std::string::npos);
    // A restored safe copy is let past the limit.
    EXPECT_TRUE(Registry().OpenDocument(path, 7, kOpenRestoredSafeCopy));
    EXPECT_EQ(Registry().Count(), kMaxOpenDocuments + 1);
}

// Opening a again returns false although nothing failed: true is kept for a document that was
// newly opened. What changes is the active document, which goes from b back to a.
TEST_F(DocDispatcherTest, AnOpenUnchangedFileIsOnlyActivated) {
    const std::string a = WriteRtf("a.rtf", "alpha");
    const std::string b = WriteRtf("b.rtf", "beta");
    ASSERT_TRUE(Registry().OpenDocument(a, 7, kOpenFromUser));
    TDoc* first = Registry().ActiveDocument();
    ASSERT_TRUE(Registry().OpenDocument(b, 7, kOpenFromUser));
    EXPECT_FALSE(Registry().OpenDocument(a, 7, kOpenFromUser));
    EXPECT_EQ(Registry().Count(), 2);
    EXPECT_EQ(Registry().ActiveDocument(), first);
    EXPECT_TRUE(ShownMessages().empty());
}

TEST_F(DocDispatcherTest, AnOpenModifiedFileAsksBeforeReverting) {
    for (uint16_t answer : {kResultNo, kResultYes}) {
        const std::string a = WriteRtf("a.rtf", "saved");
        ASSERT_TRUE(Registry().OpenDocument(a, 7, kOpenFromUser));
        TDoc* edited = Registry().ActiveDocument();
        // Only the modified mark is set, with the text untouched; that is enough to bring up the
        // question.
        edited->SetModified(true);
        std::vector<std::string> asked;
        SetMessageDialog([&](const TShownMessage& m) {
            asked.push_back(m.Text);
            return TMessageAnswer(answer);
        });
        const bool reopened = Registry().OpenDocument(a, 7, kOpenFromUser);
        EXPECT_EQ(reopened, answer == kResultYes);
        // Exactly one question per attempt, whichever answer is given.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_NE(asked[0].find("You are trying to open \"a.rtf\". This document is already being edited"),
                  std::string::npos);
        ASSERT_EQ(Registry().Count(), 1);
        // No keeps the edited document; Yes replaces it with the saved file.
        EXPECT_EQ(Registry().ActiveDocument()->Modified, answer == kResultNo);
        if (answer == kResultNo) {
            EXPECT_EQ(Registry().ActiveDocument(), edited);
        }
        // Restarts the fixture so that the second answer meets an empty registry and a new folder.
        // TearDown also removes the message handler, which refers to the vector that dies at the
        // end of this pass. The framework's own TearDown later matches the last SetUp.
        TearDown();
        SetUp();
    }
}

// On Linux the two names are two files: opening the second must not offer
// to revert the first.
TEST_F(DocDispatcherTest, NamesThatDifferInCaseAreTwoDocuments) {
    const std::string lower = WriteRtf("a.rtf", "lower");
    const std::string upper = WriteRtf("A.rtf", "upper");
    ASSERT_TRUE(Registry().OpenDocument(lower, 7, kOpenFromUser));
    // Without this mark the test would prove little: a match that ignored case would then merely
    // activate the first document, while a modified one brings up the revert question that the
    // message check would catch.
    Registry().ActiveDocument()->SetModified(true);
    EXPECT_TRUE(Registry().OpenDocument(upper, 7, kOpenFromUser));
    EXPECT_EQ(Registry().Count(), 2);
    EXPECT_TRUE(ShownMessages().empty());
    // Documents() is in the order of opening, so index 0 is the lower-case file and index 1 the
    // upper-case one.
    EXPECT_EQ(Registry().FindDocument(lower, true), Registry().Documents()[0].get());
    EXPECT_EQ(Registry().FindDocument(upper, true), Registry().Documents()[1].get());
}

// Opening a file takes the place of an empty first document, leaving a count of 1. A modified
// document, or one flagged as restored from a safe copy, may hold the user's work, so it stays and
// the count becomes 2.
TEST_F(DocDispatcherTest, TheEmptyStartDocumentMakesRoomOnlyWhenUntouched) {
    struct TCase {
        const char* Name;
        bool Modify;
        bool Restored;
        int32_t Count;
    };
    for (const TCase& c : {TCase{"untouched", false, false, 1}, TCase{"modified", true, false, 2},
                           TCase{"restored", false, true, 2}}) {
        SCOPED_TRACE(c.Name);
        // This counter belongs to the global registry, and zero makes the next document count as
        // the first one in each case, whatever was opened earlier.
        Registry().OpenedCount = 0;
        ASSERT_TRUE(Registry().NewDocument("", 0, false));
        // In the untouched case the open below replaces this document, so the reference must not
        // be used after it.
        TDoc& first = *Registry().ActiveDocument();
        if (c.Modify)
            first.SetModified(true);
        if (c.Restored)
            first.SetFlag(kFlagRestoredFromSafeCopy, true);
        ASSERT_TRUE(Registry().OpenDocument(WriteRtf("x.rtf", "x"), 7, kOpenFromUser));
        EXPECT_EQ(Registry().Count(), c.Count);
        TearDown();
        SetUp();
    }
}

TEST_F(DocDispatcherTest, APictureOpensAsAnUntitledDocumentNamedAfterIt) {
    const std::string photo = Folder + "Photo.jpg";
    // Just the opening bytes of a JPEG and no image data: the test is about the document's name
    // and flags, not the picture.
    std::ofstream(photo, std::ios::binary) << "\xFF\xD8\xFF";
    ASSERT_TRUE(Registry().OpenPath(photo));
    ASSERT_EQ(Registry().Count(), 1);
    TDoc& doc = *Registry().ActiveDocument();
    EXPECT_EQ(fs::path(doc.FileName).stem(), "Photo");
    EXPECT_EQ(fs::path(doc.FileName).extension(), ".rtf");
    // Folder ends in a slash, so its parent_path is the folder itself without the slash, in the
    // same form as the parent of a file in it. The untitled document must not be placed beside the
    // picture.
    EXPECT_NE(fs::path(doc.FileName).parent_path(), fs::path(Folder).parent_path());
    EXPECT_FALSE(doc.Modified);
    EXPECT_TRUE(doc.Flag(kFlagUntitled));
}

TEST_F(DocDispatcherTest, NewDocumentsComeFromTheFormatsTemplate) {
    ASSERT_TRUE(Registry().NewDocument("", 6, false));
    TDoc& text = *Registry().ActiveDocument();
    // Format 6 is plain text, the same number that opening a .txt file yields further down.
    EXPECT_EQ(text.DocFormat, 6);
    EXPECT_FALSE(text.Modified);
    // Filling the document from its template leaves no undo step, so a user cannot undo a new
    // document back to a blank one.
    EXPECT_TRUE(UndoList(text).empty());
    ASSERT_TRUE(Registry().NewDocument("", 0, false));
    // Two untitled documents open together need different file names, even when their formats
    // differ.
    EXPECT_NE(Registry().ActiveDocument()->FileName, text.FileName);
    // A missing template of the user's falls back to Normal, after saying so.
    Options().General.DefDocTemplates.Template_DOC = "Missing.rtf";
    // Format 1 is DOC, so this call reads the template name set just above. It still succeeds, and
    // the single message is how the user learns of the missing template.
    EXPECT_TRUE(Registry().NewDocument("", 1, false));
    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_NE(ShownMessages()[0].Text.find("Cannot open file"), std::string::npos);
}

// Holds a read lock on a template while the registry loads it, with a lock file beside it as a
// second sign of use. Templates are only read, so neither may bring up a question or a detour
// through a copy.
TEST_F(DocDispatcherTest, ATemplateThatAnotherProgramReadsStillLoadsWithoutAQuestion) {
    const std::string folder = TDocDispatcher::GetTemplatesFolder();
    fs::create_directories(folder);
    const std::string path = folder + "Held.rtf";
    std::ofstream(path, std::ios::binary) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 held words\\par}";
    const int holder = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    // The lock lasts as long as the descriptor, which is therefore closed only after the template
    // has been loaded.
    ASSERT_TRUE(platform::LockFileForReading(holder));
    // Another office program's lock file says the same.
    std::ofstream(folder + ".~lock.Held.rtf#") << ",desk7,jdoe,27.12.2026 22:14,file:///home/jdoe;";
    TDoc* doc = Registry().GetTemplateDocument("Held.rtf");
    ::close(holder);
    ASSERT_NE(doc, nullptr);
    // Ownership depends on registration: the registry owns a registered document, and otherwise
    // the caller must delete it. Holding null in the first case avoids a double delete.
    const std::unique_ptr<TDoc> owned(Registry().IsRegistered(doc) ? nullptr : doc);
    EXPECT_TRUE(ShownMessages().empty()) << "no question about a copy";
    EXPECT_FALSE(doc->Flag(kFlagOpenedFromCopy)) << "read in place, not through a copy";
}

TEST_F(DocDispatcherTest, DialogFiltersListTheFormats) {
    // Each entry is a description and its mask, parted by a bar. The *.dot mask has no entry of
    // its own and appears only in the combined one.
    EXPECT_EQ(Registry().OpenFilter,
              "Rich Text Format (*.rtf)|*.rtf|MS Word DOC (*.doc)|*.doc|MS Word DOCX (*.docx)|*.docx|"
              "OpenDocument ODF (*.odt)|*.odt|Encrypted Documents (*.cod)|*.cod|Windows Write (*.wri)|*.wri|"
              "Text Files (*.txt)|*.txt|All Document Types|*.rtf;*.doc;*.docx;*.dot;*.odt;*.cod;*.wri;*.txt|"
              "All Files (*.*)|*.*");
    // ODT and WRI can be opened but not saved, so they are left out here. That shifts the
    // positions of the formats after them.
    EXPECT_EQ(Registry().SaveFilter,
              "Rich Text Format (*.rtf)|*.rtf|MS Word DOC (*.doc)|*.doc|MS Word DOCX (*.docx)|*.docx|"
              "Encrypted Documents (*.cod)|*.cod|Text Files (*.txt)|*.txt");
}

TEST(DocFormatHelpers, SaveFilterIndexesSkipTheReadOnlyFormats) {
    // Formats count from 0 and filter positions from 1, less the unsavable formats passed on the
    // way. Format 4 (COD) has ODT before it, so 4 + 1 - 1 = 4; format 6 (TXT) has ODT and WRI
    // before it, so 6 + 1 - 2 = 5.
    const std::pair<int32_t, int32_t> rows[] = {{0, 1}, {1, 2}, {2, 3}, {4, 4}, {6, 5}};
    for (auto [format, index] : rows) {
        EXPECT_EQ(FormatToSaveFilterIndex(format), index) << format;
        EXPECT_EQ(SaveFilterIndexToFormat(index), format) << index;
    }
    EXPECT_EQ(FormatIndexByName("DOCX"), 2);
    // Names match by exact case. The value for "not found" is the lowest 32-bit integer, so
    // callers can test for a negative number.
    EXPECT_EQ(FormatIndexByName("docx"), static_cast<int32_t>(0x80000000u));
}

TEST(DocFormatHelpers, ExtensionsAreClassified) {
    struct TCase {
        const char* Path;
        bool Document;
        uint8_t Picture;
        bool WebOrMedia;
        bool Project;
    };
    // Extensions are compared without regard to case. A picture type of 255 means the file is no
    // picture. The last row is a hidden file whose whole name is ".rtf": the leading dot starts no
    // extension, so it is not a document.
    const TCase cases[] = {
        {"/d/a.RTF", true, 255, false, false},  {"/d/a.docx", true, 255, false, false},
        {"/d/a.JPEG", false, 3, false, false},  {"/d/a.tif", false, 6, false, false},
        {"/d/a.html", false, 255, true, false}, {"/d/Book.QDPR", false, 255, false, true},
        {"/d/noext", false, 255, false, false}, {"/d/.rtf", false, 255, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(HasDocumentExtension(c.Path), c.Document);
        EXPECT_EQ(PictureTypeByExtension(c.Path), c.Picture);
        EXPECT_EQ(IsWebOrMediaFile(c.Path), c.WebOrMedia);
        EXPECT_EQ(IsProjectFile(c.Path), c.Project);
    }
}

// Begins and ends are counted: after two begins and one end the operation is still running, and
// only the second end finishes it. The calls go in through the shell services and the result is
// read from the registry.
TEST_F(DocDispatcherTest, SensitiveOperationsNestAndReachTheRegistry) {
    ASSERT_TRUE(Registry().NewDocument("", 0, false));
    TDoc& doc = *Registry().ActiveDocument();
    DocShellServices().BeginSensitiveOperation(doc);
    DocShellServices().BeginSensitiveOperation(doc);
    DocShellServices().EndSensitiveOperation(doc);
    EXPECT_TRUE(Registry().IsInSensitiveOperation());
    EXPECT_EQ(Registry().SensitiveDocument, &doc);
    DocShellServices().EndSensitiveOperation(doc);
    EXPECT_FALSE(Registry().IsInSensitiveOperation());
}

} // namespace

namespace {

// A plain-text file takes its defaults from the text format's template, here
// a user's Plain.rtf with a style of its own.
TEST_F(DocDispatcherTest, PlainTextTakesTheTextTemplatesStyles) {
    const std::string templ = TDocDispatcher::GetTemplatesFolder() + "Plain.rtf";
    fs::create_directories(TDocDispatcher::GetTemplatesFolder());
    // "Distinct" is defined in this template alone, so finding it in the opened text file shows
    // where the styles came from.
    std::ofstream(templ) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}"
                            "{\\s15\\f0\\fs20 Distinct;}}\\f0 x\\par}";
    const std::string path = Folder + "note.txt";
    std::ofstream(path) << "plain words";
    ASSERT_TRUE(Registry().OpenDocument(path, 7, kOpenFromUser));
    TDoc& doc = *Registry().ActiveDocument();
    // The template has been read by now, and the document keeps its own style table, so the check
    // below does not need the file.
    fs::remove(templ);
    EXPECT_EQ(doc.DocFormat, 6);
    // A found style has an index of 0 or more.
    EXPECT_GE(doc.Styles->IndexOfName("Distinct"), 0);
}

// Opening fills the recent documents and the Open dialog's folders, most
// recent first; a save goes through the file services; no-history opens and
// a kept length of 0 leave the lists alone.
TEST_F(DocDispatcherTest, OpeningAndSavingFillTheHistories) {
    const int32_t savedKeep = Options().General.DocsToKeep;
    // Both lists outlast the documents of earlier tests, so they are emptied for the exact
    // comparisons below.
    Registry().RecentDocs().Items.clear();
    Registry().OpenFolders().Items.clear();
    fs::create_directory(Folder + "sub");
    const std::string a = WriteRtf("a.rtf", "alpha");
    const std::string b = WriteRtf("sub/b.rtf", "beta");
    const std::string c = WriteRtf("c.rtf", "gamma");
    ASSERT_TRUE(Registry().OpenDocument(a, 7, kOpenFromUser));
    ASSERT_TRUE(Registry().OpenDocument(b, 7, kOpenFromUser));
    ASSERT_TRUE(Registry().OpenDocument(c, 7, kOpenNoHistory));
    EXPECT_EQ(Registry().RecentDocs().Items, (std::vector<std::string>{b, a}));
    // After a the list is {Folder}, after b it is {sub, Folder}. File c lies in Folder, so
    // recording it would have moved Folder to the front; the order shows that the third open left
    // no trace.
    EXPECT_EQ(Registry().OpenFolders().Items, (std::vector<std::string>{Folder + "sub/", Folder}));
    // Compares addresses, not contents: the registry must hand out the very list that lives in the
    // options, or entries would not be saved.
    EXPECT_EQ(&Registry().RecentDocs(), &OptionsHolder().RecentDocs) << "saved with the options";

    FileServices().AddRecentDocument(a);
    // Adding a file that is already listed moves it to the front without a duplicate: {b, a}
    // becomes {a, b}.
    EXPECT_EQ(Registry().RecentDocs().Items, (std::vector<std::string>{a, b}));
    Options().General.DocsToKeep = 0;
    FileServices().AddRecentDocument(c);
    // With a kept length of 0, adding c does more than skip c: the two earlier entries are trimmed
    // away as well.
    EXPECT_TRUE(Registry().RecentDocs().Items.empty());
    Options().General.DocsToKeep = savedKeep;
}

TEST_F(DocDispatcherTest, TheReadOnlyBoxAndInsertingReachTheOpenDriver) {
    const std::string a = WriteRtf("a.rtf", "alpha");
    EXPECT_FALSE(FileServices().OpenReadOnlyRequested());
    Registry().OpenReadOnly = true;
    EXPECT_TRUE(FileServices().OpenReadOnlyRequested());
    // The result is kept and checked only after the box is cleared, since a failed ASSERT returns
    // at once and would leave the global switch on for later tests.
    const bool opened = Registry().OpenDocument(a, 7, kOpenFromUser);
    Registry().OpenReadOnly = false;
    ASSERT_TRUE(opened);
    EXPECT_TRUE(Registry().ActiveDocument()->Flag(kFlagOpenedReadOnly));

    EXPECT_FALSE(FileServices().SilentOpening());
    // One bit is set and later cleared by mask, so the registry's other flags keep their values.
    Registry().Flags |= kDispInsertingFile;
    EXPECT_TRUE(FileServices().SilentOpening());
    Registry().Flags &= ~kDispInsertingFile;
}

// The options read stored format names through the registry's table: exact
// upper-case names, read-only formats not savable.
TEST_F(DocDispatcherTest, StoredFormatNamesAreTheRegistrysNames) {
    struct TCase {
        const char* Name;
        int32_t Format;
        bool Savable;
    };
    // The options code reaches the format table through this set of functions. The test compares
    // it with the direct helper and with fixed numbers, so neither can drift unnoticed.
    const TFormatNameServices& s = FormatNameServices();
    for (const TCase& c : {TCase{"RTF", 0, true}, TCase{"DOCX", 2, true}, TCase{"COD", 4, true},
                           TCase{"ODT", 3, false}, TCase{"WRI", 5, false}, TCase{"docx", int32_t(0x80000000u), false}}) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(s.FormatIndexByName(c.Name), FormatIndexByName(c.Name));
        EXPECT_EQ(s.FormatIndexByName(c.Name), c.Format);
        // The "not found" value is negative and no valid format index, so it must not be passed
        // on. The last row's Savable value is therefore never compared.
        if (c.Format >= 0) {
            EXPECT_EQ(s.IsSavableFormat(c.Format), c.Savable);
        }
    }
}

// The templates folder and below, each listed mask, then the built-in
// templates' paths that have no file; the open documents after them.
TEST_F(DocDispatcherTest, TemplatesAreListedFromTheFolderAndItsSubfolders) {
    const std::string templates = TDocDispatcher::GetTemplatesFolder();
    fs::remove_all(templates);
    fs::create_directories(templates + "Letters");
    // The files are only listed, not opened, so one letter of content will do. picture.png matches
    // none of the masks and has to be absent from the result.
    for (const char* name : {"Normal.rtf", "Letters/Formal.docx", "Letters/notes.txt", "picture.png"})
        std::ofstream(templates + name) << "x";
    std::vector<std::string> list;
    Registry().ListTemplates(list);
    // Removing the folder leaves the second half of the test with just the two built-in names.
    fs::remove_all(templates);
    // The file system returns directory entries in no fixed order, so the list is sorted before
    // the exact comparison.
    std::sort(list.begin(), list.end());
    // Normal.rtf is built in and also exists as a file, yet is listed once. Plain.rtf has no file
    // here and still appears.
    EXPECT_EQ(list, (std::vector<std::string>{templates + "Letters/Formal.docx", templates + "Letters/notes.txt",
                                              templates + "Normal.rtf", templates + "Plain.rtf"}));

    const std::string open = WriteRtf("open.rtf", "open");
    ASSERT_TRUE(Registry().OpenDocument(open, 7, kOpenFromUser));
    list.clear();
    Registry().ListTemplatesAndDocuments(list);
    // No sorting this time: the order itself is checked, templates before open documents.
    EXPECT_EQ(list, (std::vector<std::string>{templates + "Normal.rtf", templates + "Plain.rtf", open}));
}

// A file outside the templates folder is refused with the folder named and
// the dialog asks again; the chosen name is relative to the folder.
TEST_F(DocDispatcherTest, AChosenTemplateMustLieInTheTemplatesFolder) {
    const std::string templates = TDocDispatcher::GetTemplatesFolder();
    fs::create_directories(templates + "Letters");
    std::ofstream(templates + "Letters/Formal.rtf") << "x";
    std::vector<TFileDialogRequest> asked;
    SetFileDialogScript([&](const TFileDialogRequest& r) {
        asked.push_back(r);
        TFileDialogAnswer a;
        a.Ok = true;
        // The request was stored just above, so a size of 1 marks the first call. It offers a file
        // outside the folder, and the second call offers a valid one.
        a.Files = {asked.size() == 1 ? WriteRtf("outside.rtf", "x") : templates + "Letters/Formal.rtf"};
        return a;
    });
    std::string name;
    EXPECT_TRUE(Registry().ChooseTemplateFile(name, "Choose Template"));
    EXPECT_EQ(name, "Letters/Formal.rtf");
    // Two requests for one call: after the refusal the chooser loops back to the dialog instead of
    // giving up.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].Title, "Choose Template");
    EXPECT_EQ(asked[0].InitialDir, templates);
    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_EQ(ShownMessages()[0].Text, "Document templates should be stored under this folder (or any of its "
                                       "subfolders):\r\r" + templates);

    // Cancel leaves the name; the dialog starts in the current template's folder.
    asked.clear();
    SetFileDialogScript([&](const TFileDialogRequest& r) {
        asked.push_back(r);
        return TFileDialogAnswer{};
    });
    // The name still holds the template chosen above, which supplies both the start folder and the
    // preselected file checked below.
    EXPECT_FALSE(Registry().ChooseTemplateFile(name, "Choose Template"));
    EXPECT_EQ(name, "Letters/Formal.rtf");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].InitialDir, templates + "Letters/");
    EXPECT_EQ(asked[0].FileName, templates + "Letters/Formal.rtf");
    fs::remove_all(templates);
}

TEST_F(DocDispatcherTest, ATemplatesFolderThatCannotBeMadeIsReported) {
    // A file where the folder should be.
    std::string templates = TDocDispatcher::GetTemplatesFolder();
    // The path ends in a slash; without it the same name can be used for an ordinary file, which
    // then blocks the folder.
    templates.pop_back();
    // The stream does not create folders, so the parent has to exist for the blocking file to be
    // written.
    fs::create_directories(fs::path(templates).parent_path());
    std::ofstream(templates) << "x";
    // Acts as a trap: the chooser must stop at the missing folder, so any call to the dialog fails
    // the test.
    SetFileDialogScript([](const TFileDialogRequest&) -> TFileDialogAnswer {
        ADD_FAILURE() << "no dialog without the folder";
        return {};
    });
    std::string name = "Letter.rtf";
    EXPECT_FALSE(Registry().ChooseTemplateFile(name, "Choose Template"));
    EXPECT_EQ(name, "Letter.rtf");
    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_EQ(ShownMessages()[0].Text, "Cannot create folder \"" + TDocDispatcher::GetTemplatesFolder() + "\".");
}

// No leaves the template alone; Yes changes the default format's template
// and writes it, the built-in one into the templates folder.
TEST_F(DocDispatcherTest, AChangeGoesIntoTheDefaultTemplateOnlyOnYes) {
    const std::string normal = TDocDispatcher::GetTemplatesFolder() + "Normal.rtf";
    fs::remove_all(TDocDispatcher::GetTemplatesFolder());
    // No has to come first. Yes writes Normal.rtf, and the check that the file does not exist
    // after No would fail if it ran second.
    for (uint16_t answer : {kResultNo, kResultYes}) {
        std::vector<std::string> asked;
        SetMessageDialog([&](const TShownMessage& m) {
            asked.push_back(m.Text);
            return TMessageAnswer(answer);
        });
        int changed = 0;
        // The callback makes the change to the template document it is given. The counter shows
        // that it does not run after No and runs once after Yes.
        const bool saved = Registry().ApplyToDefaultTemplate("Default font: Arial.", [&](TDoc& doc) {
            ++changed;
            doc.Props.Title = "Changed template";
        });
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], "Default font: Arial.\r\rThis change will affect all new documents created from the "
                            "\"Normal.rtf\" template.");
        EXPECT_EQ(saved, answer == kResultYes);
        EXPECT_EQ(changed, answer == kResultYes ? 1 : 0);
        EXPECT_EQ(fs::exists(normal), answer == kResultYes);
    }
    // Reads back the file left by the Yes pass, to show that the change reached the disk and not
    // just the template in memory.
    std::ifstream in(normal);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Changed template"), std::string::npos);
    fs::remove_all(TDocDispatcher::GetTemplatesFolder());
}

// Closing marks the window list for rebuilding; the last close leaves no
// active document.
TEST_F(DocDispatcherTest, ClosingMarksTheWindowListAndTheLastLeavesNoActiveDocument) {
    ASSERT_TRUE(Registry().NewDocument("", 0, false));
    ASSERT_TRUE(Registry().NewDocument("", 0, false));
    // Cleared after both documents exist, so the bit seen below can only come from the close.
    CommandManager().State &= ~kCmdStateWindowsChanged;
    Registry().CloseDocument(*Registry().ActiveDocument(), true);
    EXPECT_TRUE(CommandManager().State & kCmdStateWindowsChanged);
    // With one document left, that one becomes active.
    EXPECT_NE(Registry().ActiveDocument(), nullptr);
    Registry().CloseDocument(*Registry().ActiveDocument(), true);
    EXPECT_EQ(Registry().ActiveDocument(), nullptr);
    EXPECT_EQ(Registry().Count(), 0);
}

// Files dropped on the main window open one by one, a desktop link as the
// file it names, until the limit stops them.
TEST_F(DocDispatcherTest, DroppedFilesOpenAndALinkOpensItsTarget) {
    const std::string a = WriteRtf("a.rtf", "alpha");
    const std::string b = WriteRtf("b.rtf", "beta");
    const std::string link = Folder + "b.desktop";
    // The link's own name is b.desktop, so the file name checks below can tell the target from the
    // link.
    ASSERT_TRUE(CreateShellLink(link, b, "", Folder, "b"));
    Registry().OpenDroppedFiles({a, link}, TDocDispatcher::kDropOpen);
    ASSERT_EQ(Registry().Count(), 2);
    EXPECT_EQ(Registry().Documents()[0]->FileName, a);
    EXPECT_EQ(Registry().Documents()[1]->FileName, b);

    // Two documents are already open from the first drop, so this adds only as many as still fit.
    while (Registry().Count() < kMaxOpenDocuments)
        ASSERT_TRUE(Registry().NewDocument("", 0, false));
    // Both files are beyond the limit, yet one message is expected: the drop stops at the first
    // refusal and does not try the second file.
    Registry().OpenDroppedFiles({WriteRtf("c.rtf", "c"), WriteRtf("d.rtf", "d")}, TDocDispatcher::kDropOpen);
    EXPECT_EQ(Registry().Count(), kMaxOpenDocuments);
    EXPECT_EQ(ShownMessages().size(), 1u) << "one limit message stops the drop";
}

// The eBook details stay sorted by file name, as the settings write them; an
// empty block removes a file's entry.
TEST_F(DocDispatcherTest, EbookDetailsAndWritingDataAreKeptPerFile) {
    std::vector<TEbookMetaEntry>& meta = OptionsHolder().EbookMeta;
    meta.clear();
    // Entries are added out of order on purpose, and the second call for /b.rtf must replace its
    // data rather than add a fourth entry.
    Registry().SetEbookMeta("/b.rtf", {2});
    Registry().SetEbookMeta("/a.rtf", {1});
    Registry().SetEbookMeta("/c.rtf", {3});
    Registry().SetEbookMeta("/b.rtf", {4, 4});
    ASSERT_EQ(meta.size(), 3u);
    EXPECT_EQ(meta[0].FileName, "/a.rtf");
    // Index 1 is /b.rtf once the entries are sorted, now with the newer data.
    EXPECT_EQ(meta[1].Data, (std::vector<uint8_t>{4, 4}));
    Registry().SetEbookMeta("/a.rtf", {});
    ASSERT_EQ(meta.size(), 2u);
    EXPECT_EQ(Registry().EbookMetaFor("/a.rtf"), nullptr);
    ASSERT_NE(Registry().EbookMetaFor("/c.rtf"), nullptr);
    meta.clear();

    std::vector<TWritingDataEntry>& writing = OptionsHolder().WritingData;
    writing.clear();
    writing.push_back({"/a.rtf", {}});
    writing.push_back({"/b.rtf", {}});
    // The pointer leads into the vector itself, so it is good only until the vector next changes,
    // as it does on the following call.
    EXPECT_EQ(Registry().WritingDataFor("/b.rtf"), &writing[1]);
    Registry().ForgetWritingData("/a.rtf");
    ASSERT_EQ(writing.size(), 1u);
    EXPECT_EQ(Registry().WritingDataFor("/a.rtf"), nullptr);
    writing.clear();
}

TEST_F(DocDispatcherTest, FormattingMarksComeBackAsTheyWere) {
    TOptions& o = Options();
    // A mix of on and off is used so that turning everything on, or falling back to defaults,
    // could not pass for a true restore. MarginBorders starts off and has to stay off.
    o.SpecSymbols = true;
    o.MarginBorders = false;
    o.FldShading = 1;
    Registry().HideFormattingMarks();
    EXPECT_FALSE(o.SpecSymbols);
    EXPECT_EQ(o.FldShading, 0);
    Registry().RestoreFormattingMarks();
    EXPECT_TRUE(o.SpecSymbols);
    EXPECT_FALSE(o.MarginBorders);
    EXPECT_EQ(o.FldShading, 1);
    Registry().RestoreFormattingMarks();
    EXPECT_TRUE(o.SpecSymbols) << "a second restore changes nothing";
}

// Print preview and the normal view each keep their own view elements.
TEST_F(DocDispatcherTest, ViewOptionsFollowTheDocumentsMode) {
    ASSERT_TRUE(Registry().NewDocument("", 0, false));
    TDoc& doc = *Registry().ActiveDocument();
    TLooseSettings& o = Options().Loose;
    // A full copy taken before the changes; the reference beside it edits the live options.
    const TLooseSettings saved = o;
    // The two sets differ in four of their five values, so applying the wrong one shows up in the
    // comparisons.
    o.ViewFlags = TViewFlags{true, false, 3, true, 0};
    o.PreviewViewFlags = TViewFlags{false, false, 0, false, 3};
    for (bool preview : {true, false}) {
        SCOPED_TRACE(preview);
        doc.PrintPreview = preview;
        Registry().ApplyViewOptions(doc);
        const TViewFlags& wanted = preview ? o.PreviewViewFlags : o.ViewFlags;
        // AppliedViewFlags holds the set last applied to the window, so it shows the outcome of
        // the call and not just the stored options.
        EXPECT_EQ(AppliedViewFlags.Ruler, wanted.Ruler);
        EXPECT_EQ(AppliedViewFlags.ScrollBars, wanted.ScrollBars);
        EXPECT_EQ(AppliedViewFlags.StatusBar, wanted.StatusBar);
    }
    o = saved;
    // Restoring the options alone would leave the last test set in effect, so the saved flags are
    // applied again too.
    OptionsHolder().ApplyViewFlags(o.ViewFlags);
}

} // namespace
