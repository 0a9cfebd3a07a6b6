// Document projects as the program keeps them: the file format, and the
// registry and the project commands on the main window. Fakes on top are
// named where a test puts one.
#include "DocWindowTestSupport.h"

#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/settings/StoredFileNames.h"
#include "foundation/system/Files.h"
#include "foundation/ui/Menus.h"
#include "platform/AtomicFile.h"
#include "shell/DocProject.h"

#include <sys/stat.h>

#include <memory>

namespace {

namespace fs = std::filesystem;

// Opens in binary mode so the CR LF pairs that the tests compare arrive unchanged. A file that
// cannot be opened reads as an empty string, just as an empty file does.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// file is complete when the function returns.
void WriteAll(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Tells whether a file was replaced: a write that renames a new file into place gives the path
// another inode, even when the bytes are equal. Returns 0 when the path cannot be examined.
ino_t Inode(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(DocProjectFormatTest, NamesAreWrittenRelativeOrStoredAndReadBack) {
    const std::string documents = GetDataFolder(4);
    // One table serves both directions: Path and Active go in, Line is the text expected for them,
    // and reading that text must give Path and Active again.
    struct Case {
        std::string Path;
        bool Active;
        std::string Line;
        const char* Why;
    };
    const std::vector<Case> cases = {
        {"/p/Book/A.rtf", false, "A.rtf", "beside the project: its bare name"},
        {"/p/Book/Chapters/B.rtf", true, "*Chapters/B.rtf", "below it, relative; the active one starred"},
        {"/p/Book/%C.rtf", false, "./%C.rtf", "a relative name never reads as a stored one"},
        {documents + "Letters/D.rtf", false, EncodeStoredFileName(documents + "Letters/D.rtf"),
         "in the document folder: its stored form"},
        {"/elsewhere/E 50%.rtf", false, "/elsewhere/E 50%.rtf", "anywhere else: in full"},
    };
    std::vector<TDocProjectEntry> documentsIn;
    std::string expected;
    for (const Case& c : cases) {
        documentsIn.push_back({c.Path, c.Active});
        // The separator goes before each line except the first, which leaves none after the last.
        expected += (expected.empty() ? "" : "\r\n") + c.Line;
    }
    // Stored names begin with "%". That is why the relative name "%C.rtf" is written as
    // "./%C.rtf": without the prefix it would be read back as a stored one.
    ASSERT_EQ(EncodeStoredFileName(documents + "Letters/D.rtf").substr(0, 1), "%");
    const std::string text = DocProjectText(documentsIn, "/p/Book/Book.qdpr");
    EXPECT_EQ(text, expected) << "CR LF between lines, none after the last";

    // Read with the same project path as it was written, since relative names are resolved from
    // the project's folder.
    const std::vector<TDocProjectEntry> back = DocProjectEntries(text, "/p/Book/Book.qdpr");
    ASSERT_EQ(back.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Why);
        EXPECT_EQ(back[i].Path, cases[i].Path);
        EXPECT_EQ(back[i].Active, cases[i].Active);
    }
    EXPECT_EQ(DocProjectText({}, "/p/Book/Book.qdpr"), "") << "no documents: an empty file";
}

TEST(DocProjectFormatTest, ReadingTakesTheFirstHundredLinesAndBareNamesFromTheProjectFolder) {
    std::string text;
    // Writes 150 names, of which doc0 to doc99 must be kept and the rest dropped.
    for (int i = 0; i < 150; ++i)
        text += "doc" + std::to_string(i) + ".rtf\r\n";
    const std::vector<TDocProjectEntry> entries = DocProjectEntries(text, "/p/Book.qdpr");
    ASSERT_EQ(entries.size(), 100u);
    EXPECT_EQ(entries[0].Path, "/p/doc0.rtf");
    EXPECT_EQ(entries[99].Path, "/p/doc99.rtf");

    // Holds each kind of line break: a lone LF, a CR LF that ends an empty line, and a lone CR.
    // The star is taken off before "../b.rtf" is resolved, so from /p/q it becomes /p/b.rtf.
    const std::vector<TDocProjectEntry> loose = DocProjectEntries("a.rtf\n\r\n*../b.rtf\rc.rtf", "/p/q/Book.qdpr");
    ASSERT_EQ(loose.size(), 3u) << "a lone LF or CR breaks a line too; empty lines are skipped";
    EXPECT_EQ(loose[1].Path, "/p/b.rtf");
    EXPECT_TRUE(loose[1].Active);
    EXPECT_EQ(loose[2].Path, "/p/q/c.rtf");
}

TEST(DocProjectFormatTest, OnlyPrintableTextIsAProject) {
    struct Case {
        std::string Text;
        bool Project;
    };
    // An empty text counts as a project, as do bytes above the ASCII range in the UTF-8 name. A
    // zero byte, a tab, other control characters or one byte over the size limit rule a text out.
    // The zero byte case gives its length because a plain literal would end at the zero.
    for (const Case& c : std::vector<Case>{{"", true},
                                          {"/a.rtf\r\n*b.rtf", true},
                                          {"caf\xc3\xa9.rtf", true},
                                          {std::string("a\0b", 3), false},
                                          {"a\tb.rtf", false},
                                          {"PK\x03\x04", false},
                                          {std::string(kMaxDocProjectFileSize + 1, 'a'), false}}) {
        // Cut to 20 characters so the oversized case does not flood a failure message.
        SCOPED_TRACE(c.Text.substr(0, 20));
        EXPECT_EQ(IsDocProjectText(c.Text), c.Project);
    }
}

TEST(DocProjectFormatTest, ADocumentOnAnotherDriveIsLookedForOnTheProjectsDrive) {
    // The mount has three parts, so the first three parts of the path are exchanged for it and
    // /Letters/A.rtf stays. The root has no parts to exchange and leaves a path as it is, and "/x"
    // has fewer than three.
    EXPECT_EQ(PathOnMount("/media/u/D/Letters/A.rtf", "/media/u/E"), "/media/u/E/Letters/A.rtf");
    EXPECT_EQ(PathOnMount("/media/u/E/A.rtf", "/media/u/E"), "/media/u/E/A.rtf");
    EXPECT_EQ(PathOnMount("/home/u/A.rtf", "/"), "/home/u/A.rtf");
    EXPECT_EQ(PathOnMount("/x", "/media/u/E"), "/x") << "too short to have that drive";
}

// Runs projects against real files in the test folder, with the file and message dialogs answered
// by scripts. Tests act through the registry or by command number, then compare the project file,
// the open documents and the window's caption.
class DocProjectTest : public DocWindowTest {
protected:
    void TearDown() override {
        // The dialog script, the current project and the write fault are set outside the fixture,
        // so they are cleared here to keep them from reaching the next test.
        SetFileDialogScript(nullptr);
        SetCurrentDocProject(nullptr);
        platform::SetAtomicWriteFault({});
        DocWindowTest::TearDown();
    }
    std::string WriteRtf(const std::string& name, const std::string& text) {
        const std::string path = Folder + name;
        // Creates the folders in between, so a name such as "sub/b.rtf" works without further
        // preparation.
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << "{\\rtf1\\ansi{\\fonttbl{\\f0 " << kTestFontName << ";}}\\f0 " << text << "\\par}";
        return path;
    }
    // Relies on an opened document becoming the active one, and returns that one.
    TDoc& OpenFile(const std::string& path) {
        EXPECT_TRUE(Registry().OpenDocument(path, kFormatDetect, kOpenFromUser));
        return *Registry().ActiveDocument();
    }
    // Bare file names in the registry's own order, which several tests compare exactly.
    std::vector<std::string> OpenNames() {
        std::vector<std::string> names;
        for (const auto& doc : Registry().Documents())
            names.push_back(fs::path(doc->FileName).filename().string());
        return names;
    }
    static void Run(int32_t id) { CommandManager().ExecuteCommand(id); }
    void AnswerFileDialogs(const std::string& path) {
        // The path is captured by value, so the script stays valid after this call. It answers
        // each file dialog with OK and this one path, and gives back the filter that the dialog
        // asked with.
        SetFileDialogScript([path](const TFileDialogRequest& request) {
            TFileDialogAnswer answer;
            answer.Ok = true;
            answer.Files = {path};
            answer.FilterIndex = request.FilterIndex;
            return answer;
        });
    }
    // Each message box gets the same answer until this is called again. The vector is held by
    // pointer, so it has to outlive any message that may still be shown; null records nothing.
    void Answer(uint16_t result, std::vector<std::string>* asked = nullptr) {
        SetMessageDialog([result, asked](const TShownMessage& m) {
            if (asked)
                asked->push_back(m.Text);
            return TMessageAnswer(result);
        });
    }
};

TEST_F(DocProjectTest, SavingWritesTheNamedDocumentsAndLeavesAnUnchangedFileAlone) {
    const std::string a = WriteRtf("a.rtf", "alpha");
    const std::string b = WriteRtf("sub/b.rtf", "beta");
    OpenFile(a);
    OpenFile(b);
    ASSERT_TRUE(Registry().NewDocument("", kFormatRtf, false));
    // Makes b active again after the new document, since the star goes to the active one.
    Registry().ActivateDocument(b);
    TDocProject project;
    const std::string file = Folder + "Book.qdpr";
    ASSERT_TRUE(project.SaveToFile(file));
    EXPECT_EQ(ReadAll(file), "a.rtf\r\n*sub/b.rtf") << "the untitled document is left out";

    const ino_t before = Inode(file);
    // An unchanged project counts as saved, so this returns true although nothing is written.
    ASSERT_TRUE(project.SaveToFile(file));
    EXPECT_EQ(Inode(file), before) << "the same content is not written again";
    // Changing the active document moves the star, and that alone makes the content differ and the
    // file be written.
    Registry().ActivateDocument(a);
    ASSERT_TRUE(project.SaveToFile(file));
    EXPECT_EQ(ReadAll(file), "*a.rtf\r\nsub/b.rtf");
}

TEST_F(DocProjectTest, AFailedWriteAsksAndCancelOrIgnoreAnswer) {
    OpenFile(WriteRtf("a.rtf", "alpha"));
    const std::string file = Folder + "Book.qdpr";
    for (uint16_t answer : {kResultCancel, kResultIgnore}) {
        SCOPED_TRACE(answer);
        std::vector<std::string> asked;
        Answer(answer, &asked);
        // Set anew in each round, because a fault is used up by the write that it makes fail.
        platform::SetAtomicWriteFault({platform::TAtomicFault::AtRename});
        TDocProject project;
        // The file is missing after either answer. Ignore lets the caller go on with true, while
        // Cancel returns false.
        EXPECT_EQ(project.SaveToFile(file), answer == kResultIgnore);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], "Error writing file \"" + file + "\".");
        EXPECT_FALSE(fs::exists(file)) << "nothing half written";
    }
}

TEST_F(DocProjectTest, OpeningAProjectReplacesTheDocumentsAndActivatesTheStarredOne) {
    const std::string a = WriteRtf("a.rtf", "alpha");
    const std::string b = WriteRtf("b.rtf", "beta");
    const std::string c = WriteRtf("c.rtf", "gamma");
    // Opened before the project and not listed in it, so that its closing can be seen.
    OpenFile(c);
    const std::string book = Folder + "Book.qdpr";
    WriteAll(book, "a.rtf\r\n*b.rtf");
    ASSERT_TRUE(Registry().OpenPath(book));
    EXPECT_EQ(OpenNames(), (std::vector<std::string>{"a.rtf", "b.rtf"})) << "c.rtf was closed";
    ASSERT_NE(CurrentDocProject(), nullptr);
    EXPECT_EQ(CurrentDocProject()->FileName, book);
    EXPECT_EQ(Registry().ActiveDocument()->FileName, b);
    EXPECT_EQ(Main->Frame().Caption(), "Quillane Word Processor - [Project \"Book\"]");
    EXPECT_FALSE(Registry().OpenPath(book)) << "the current project again: nothing";

    // Another project writes the current one first.
    const std::string other = Folder + "Other.qdpr";
    WriteAll(other, "c.rtf");
    // The star in memory now belongs to a, while the file still has it on b. Nothing saves the
    // project here, so the new content found below must come from opening the other one.
    Registry().ActivateDocument(a);
    ASSERT_TRUE(Registry().OpenPath(other));
    EXPECT_EQ(ReadAll(book), "*a.rtf\r\nb.rtf");
    EXPECT_EQ(OpenNames(), (std::vector<std::string>{"c.rtf"}));
    EXPECT_EQ(Main->Frame().Caption(), "Quillane Word Processor - [Project \"Other\"]");
}

TEST_F(DocProjectTest, ADamagedOrMissingProjectFileChangesNothing) {
    OpenFile(WriteRtf("a.rtf", "alpha"));
    const std::string binary = Folder + "Binary.qdpr";
    // The length is given because the bytes end in zeros, which a plain literal would drop.
    WriteAll(binary, std::string("\x89PNG\r\n\x1a\n\0\0", 10));
    std::vector<std::string> asked;
    Answer(kResultCancel, &asked);
    EXPECT_FALSE(Registry().OpenPath(binary));
    // A file that can be read but is no project gives false without a message. The missing file
    // and the pipe below do bring one up.
    EXPECT_TRUE(asked.empty()) << "not a project: refused quietly";
    const std::string missing = Folder + "Missing.qdpr";
    EXPECT_FALSE(Registry().OpenPath(missing));
    EXPECT_EQ(asked, (std::vector<std::string>{"Cannot open file \"" + missing + "\"."}));
    // A pipe with a project's name is no file to wait on.
    const std::string pipe = Folder + "Pipe.qdpr";
    // Opening a pipe for reading normally waits until something writes to it, so the test would
    // hang here if the program tried to read it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(Registry().OpenPath(pipe));
    EXPECT_EQ(asked.back(), "Cannot open file \"" + pipe + "\".");
    EXPECT_EQ(OpenNames(), (std::vector<std::string>{"a.rtf"}));
    EXPECT_EQ(CurrentDocProject(), nullptr);
}

TEST_F(DocProjectTest, AMissingDocumentIsSkippedAndANestedProjectIgnored) {
    WriteRtf("a.rtf", "alpha");
    WriteRtf("b.rtf", "beta");
    WriteRtf("c.rtf", "gamma");
    // The inner project names b.rtf, which the outer one does not. If nested projects were
    // followed, b.rtf would turn up among the open names.
    WriteAll(Folder + "Inner.qdpr", "b.rtf");
    const std::string book = Folder + "Book.qdpr";
    WriteAll(book, "a.rtf\r\ngone.rtf\r\nInner.qdpr\r\nc.rtf");
    // The missing gone.rtf brings up a message, which needs an answer for the opening to go on.
    Answer(kResultCancel);
    ASSERT_TRUE(Registry().OpenPath(book));
    EXPECT_EQ(OpenNames(), (std::vector<std::string>{"a.rtf", "c.rtf"}));
    EXPECT_FALSE(ShownMessages().empty()) << "the open driver reported the missing file";
    EXPECT_EQ(CurrentDocProject()->FileName, book);
}

TEST_F(DocProjectTest, ARefusedCloseOrAnUnwritableCurrentProjectStopsBeforeClosingAnything) {
    WriteRtf("a.rtf", "alpha");
    WriteRtf("b.rtf", "beta");
    const std::string book = Folder + "Book.qdpr";
    WriteAll(book, "a.rtf");
    ASSERT_TRUE(Registry().OpenPath(book));
    const std::string other = Folder + "Other.qdpr";
    WriteAll(other, "b.rtf");

    // A modified document whose save question is cancelled stays.
    Registry().ActiveDocument()->SetModified(true);
    // Cancels the save question, and the same answer serves the failed write further down.
    Answer(kResultCancel);
    EXPECT_FALSE(Registry().OpenPath(other));
    EXPECT_EQ(OpenNames(), (std::vector<std::string>{"a.rtf"}));
    // Cleared so that the second attempt gets past the save question and reaches the writing of
    // the project.
    Registry().ActiveDocument()->SetModified(false);

    // The current project, whose active document is now marked, cannot be
    // written and the user cancels.
    platform::SetAtomicWriteFault({platform::TAtomicFault::AtRename});
    // The file holds "a.rtf" while the project would now write "*a.rtf", so a write is due and
    // fails. That a.rtf is still open shows the write comes before any closing.
    EXPECT_FALSE(Registry().OpenPath(other));
    EXPECT_EQ(OpenNames(), (std::vector<std::string>{"a.rtf"}));
    EXPECT_EQ(CurrentDocProject()->FileName, book);
}

TEST_F(DocProjectTest, AProjectMovedToAnotherDriveOpensItsDocumentsThere) {
    // The test needs /dev/shm to be a mount of its own and not the one that holds /tmp; otherwise
    // it is skipped.
    const std::string mount = MountPointOf("/dev/shm");
    if (mount != "/dev/shm" || MountPointOf("/tmp") == mount)
        GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the X
    // characters.
    char pattern[] = "/dev/shm/qul-project-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string name = fs::path(folder).filename().string();
    WriteAll(folder + "/A.rtf", "{\\rtf1 moved\\par}");
    // Written on a drive mounted at /media/gone, which is no longer there.
    const std::string book = folder + "/Book.qdpr";
    // The mount /dev/shm has two parts, so /media/gone is exchanged for it and the rest of the
    // name leads to the file just written.
    WriteAll(book, "/media/gone/" + name + "/A.rtf");
    const bool opened = Registry().OpenPath(book);
    const std::vector<std::string> names = OpenNames();
    // The results are taken before the clean-up and checked after it, so a failed check does not
    // leave the folder behind in /dev/shm.
    const std::string first = Registry().Count() ? Registry().Documents()[0]->FileName : "";
    while (Registry().Count() > 0)
        Registry().CloseDocument(*Registry().Documents().back(), true);
    SetCurrentDocProject(nullptr);
    fs::remove_all(folder);
    EXPECT_TRUE(opened);
    EXPECT_EQ(first, folder + "/A.rtf");
}

TEST_F(DocProjectTest, TheProjectCommandsAreEnabledWithAProject) {
    // Making and opening a project need none to be current. The other three commands act on the
    // current project, so they stay disabled until there is one.
    for (int32_t id : {1311, 1312})
        EXPECT_TRUE(CommandManager().IsCommandEnabled(id)) << id;
    for (int32_t id : {1313, 1314, 1315})
        EXPECT_FALSE(CommandManager().IsCommandEnabled(id)) << id;
    WriteRtf("a.rtf", "alpha");
    const std::string book = Folder + "Book.qdpr";
    WriteAll(book, "a.rtf");
    AnswerFileDialogs(book);
    // Opens the project through the scripted file dialog, after which all five commands must be
    // enabled.
    Run(1312);
    ASSERT_NE(CurrentDocProject(), nullptr);
    for (int32_t id : {1311, 1312, 1313, 1314, 1315})
        EXPECT_TRUE(CommandManager().IsCommandEnabled(id)) << id;
}

TEST_F(DocProjectTest, TheFileMenuHoldsTheProjectCommands) {
    // Builds the menus just when they are still empty, so they are not filled twice.
    if (Main->MainMenu().Items().Count() == 0)
        Main->BuildMenus();
    TMenuItem* submenu = FindMenuItemByTag(Main->MainMenu(), 1310);
    ASSERT_NE(submenu, nullptr);
    EXPECT_EQ(submenu->Caption, "Document Project");
    std::vector<int32_t> ids;
    for (int i = 0; i < submenu->Count(); ++i)
        ids.push_back(submenu->Item(i).Tag);
    EXPECT_EQ(ids, (std::vector<int32_t>{1311, 1312, 1313, 1314, 1315}));

    // Chosen as a click chooses it.
    WriteRtf("a.rtf", "alpha");
    const std::string book = Folder + "Book.qdpr";
    WriteAll(book, "a.rtf");
    AnswerFileDialogs(book);
    // The refresh sets the enabled state of the items, so it has to run before that state is read,
    // both here and after the project is open.
    Main->UpdateUI();
    ASSERT_TRUE(submenu->Enabled) << "the submenu itself";
    ASSERT_TRUE(submenu->Item(1).Enabled);
    // Triggers the native item by its id and then runs the pending events, so the command goes
    // through the menu and not through a direct call. Item 1 is command 1312.
    ASSERT_TRUE(Main->MainMenuView()->Native().Trigger(Main->MainMenuView()->IdOf(submenu->Item(1))));
    platform::ProcessPendingEvents();
    EXPECT_EQ(OpenNames(), (std::vector<std::string>{"a.rtf"}));
    Main->UpdateUI();
    EXPECT_TRUE(submenu->Item(4).Enabled) << "Close with a project open";
}

TEST_F(DocProjectTest, NewSaveAsAndCloseRunOnTheCurrentProject) {
    const std::string a = WriteRtf("a.rtf", "alpha");
    OpenFile(a);
    const std::string book = Folder + "Book.qdpr";
    AnswerFileDialogs(book);
    // The new project takes its name from the dialog and the documents already open stay in it,
    // but no file exists until command 1313 saves it.
    Run(1311);
    ASSERT_NE(CurrentDocProject(), nullptr);
    EXPECT_EQ(CurrentDocProject()->FileName, book);
    EXPECT_FALSE(fs::exists(book)) << "written on save, not when made";
    EXPECT_EQ(OpenNames(), (std::vector<std::string>{"a.rtf"})) << "the open documents stay";

    Run(1313);
    EXPECT_EQ(ReadAll(book), "*a.rtf");
    const std::string copy = Folder + "Copy.qdpr";
    AnswerFileDialogs(copy);
    // Saving under another name also makes the copy the current project, so the caption and later
    // commands refer to Copy.
    Run(1314);
    EXPECT_EQ(CurrentDocProject()->FileName, copy);
    EXPECT_EQ(ReadAll(copy), "*a.rtf");
    EXPECT_EQ(Main->Frame().Caption(), "Quillane Word Processor - [Project \"Copy\"]");

    // A modified document makes closing the project ask first. Cancel keeps everything; No closes
    // the document unsaved and the project with it.
    Registry().ActiveDocument()->SetModified(true);
    Answer(kResultCancel);
    Run(1315);
    EXPECT_NE(CurrentDocProject(), nullptr) << "a document refused to close";
    Answer(kResultNo);
    Run(1315);
    EXPECT_EQ(CurrentDocProject(), nullptr);
    EXPECT_EQ(Registry().Count(), 0);
    EXPECT_EQ(Main->Frame().Caption(), "Quillane Word Processor");
}

TEST_F(DocProjectTest, ClosingTheLastDocumentAsksAboutTheProject) {
    WriteRtf("a.rtf", "alpha");
    WriteRtf("b.rtf", "beta");
    const std::string book = Folder + "Book.qdpr";
    WriteAll(book, "a.rtf\r\nb.rtf");
    ASSERT_TRUE(Registry().OpenPath(book));
    std::vector<std::string> asked;
    Answer(kResultNo, &asked);
    // Command 140 closes one document at a time. The question about the project comes up only with
    // the second call, which takes away the last one.
    Run(140);
    EXPECT_TRUE(asked.empty()) << "one document is still open";
    Run(140);
    EXPECT_EQ(asked, (std::vector<std::string>{"Would you like to close the active document project \"Book\"?"}));
    EXPECT_NE(CurrentDocProject(), nullptr) << "No keeps the project without documents";

    // The project is still current after the answer No, so the reopened document gives it
    // something to close again.
    ASSERT_TRUE(Registry().OpenDocument(Folder + "a.rtf", kFormatDetect, kOpenFromUser));
    asked.clear();
    Answer(kResultYes, &asked);
    Run(160);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(CurrentDocProject(), nullptr);
    // The file listed two documents at the start. It is empty now because the project was written
    // after its last document had gone.
    EXPECT_EQ(ReadAll(book), "") << "written as it was left: without documents";
}

TEST_F(DocProjectTest, SaveAllAndTheMainWindowsCloseWriteTheProject) {
    WriteRtf("a.rtf", "alpha");
    const std::string b = WriteRtf("b.rtf", "beta");
    const std::string book = Folder + "Book.qdpr";
    WriteAll(book, "a.rtf");
    ASSERT_TRUE(Registry().OpenPath(book));
    // Save All runs while some document needs saving.
    OpenFile(b).SetModified(true);
    // b.rtf was opened last and is active, so saving everything adds it to the project with the
    // star.
    Run(220);
    EXPECT_EQ(ReadAll(book), "a.rtf\r\n*b.rtf");
    // Moves the star again, so the project differs from its file and closing the window has
    // something to write.
    Registry().ActivateDocument(Folder + "a.rtf");
    platform::SetAtomicWriteFault({platform::TAtomicFault::AtRename});
    Answer(kResultCancel);
    EXPECT_FALSE(Main->FormCloseQuery()) << "the project could not be written";
    // The fault was used up by the first attempt, so this second one writes the project and lets
    // the window close.
    EXPECT_TRUE(Main->FormCloseQuery());
    EXPECT_EQ(ReadAll(book), "*a.rtf\r\nb.rtf");
}

} // namespace
