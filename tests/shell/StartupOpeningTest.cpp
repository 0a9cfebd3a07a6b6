#include "ProgramTestSupport.h"
#include "document/Document.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/CommandLine.h"
#include "foundation/system/Files.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/FileLocks.h"
#include "shell/DocDispatcher.h"
#include "shell/DocProject.h"
#include "shell/MainForm.h"
#include "shell/Program.h"
#include "shell/StartupOpening.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;

const char* const kRestoreQuestion = "Quillane has found Safe Copies (%d). Restore documents?";

std::string Question(size_t count) {
    std::string text = kRestoreQuestion;
    return text.replace(text.find("%d"), 2, std::to_string(count));
}

// The program's settings and data live in folders of the test, so that a
// run that reads and writes them starts from nothing.
class StartupOpeningTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const char* old = std::getenv(name);
            m_saved.emplace_back(name, old ? old : "");
            const std::string folder = m_runtime + "/" + name;
            fs::create_directories(folder);
            ::setenv(name, folder.c_str(), 1);
        }
        ResetFolderCaches();
        platform::ResetCurrentUserRegistry();
        Folder = m_runtime + "/docs/";
        fs::create_directories(Folder);
        // A restored document is modified: the close at the end of a run
        // leaves it unsaved.
        SetMessageDialog([this](const TShownMessage& m) {
            if (m.Text.find("has been modified. Save changes?") != std::string::npos)
                return TMessageAnswer(kResultNo);
            Shown.push_back(m.Text);
            return TMessageAnswer(Answer);
        });
    }
    void TearDown() override {
        for (const auto& [name, value] : m_saved)
            if (value.empty())
                ::unsetenv(name.c_str());
            else
                ::setenv(name.c_str(), value.c_str(), 1);
        ProgramTest::TearDown();
    }
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(Folder + name, std::ios::binary) << "{\\rtf1\\ansi " << text << "\\par}";
        return Folder + name;
    }
    // A safe copy a killed run left: in the temporary folder, held by nobody.
    std::string LeaveSafeCopy(const std::string& name, const std::string& content) {
        const std::string path = GetTempFolder() + name;
        fs::create_directories(GetTempFolder());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    struct TState {
        std::vector<std::string> Names;
        std::string Active;
        std::vector<bool> Restored;
        std::string Caption;
    };
    TState Run(const std::vector<std::string>& args) {
        TState state;
        TProgramHooks hooks;
        hooks.InLoop = [&] {
            TDocDispatcher& registry = *GetDocDispatcher();
            for (const auto& doc : registry.Documents()) {
                state.Names.push_back(doc->FileName);
                state.Restored.push_back(doc->Flag(kFlagRestoredFromSafeCopy));
            }
            if (registry.ActiveDocument())
                state.Active = registry.ActiveDocument()->FileName;
            state.Caption = GetMainForm()->Frame().Caption();
            GetMainForm()->Close();
        };
        std::vector<std::string> full{"quillane"};
        full.insert(full.end(), args.begin(), args.end());
        EXPECT_EQ(RunProgram(full, hooks), 0);
        return state;
    }
    std::string Folder;
    uint16_t Answer = kResultNo;

private:
    std::vector<std::pair<std::string, std::string>> m_saved;
};

TEST_F(StartupOpeningTest, SafeCopiesOfAKilledRunAreOfferedYesRestoresNoDeletes) {
    for (uint16_t answer : {kResultYes, kResultNo}) {
        SCOPED_TRACE(answer == kResultYes ? "Yes" : "No");
        Shown.clear();
        Answer = answer;
        const std::string copy = LeaveSafeCopy("~Qul7.qvd", "{\\rtf1\\ansi Lost work\\par}");
        const std::string empty = LeaveSafeCopy("~Qul8.qvd", "");
        const TState state = Run({"-dls", "-dss", "-n"});
        ASSERT_FALSE(Shown.empty());
        EXPECT_EQ(Shown[0], Question(1)) << "the empty one is not counted";
        EXPECT_FALSE(fs::exists(empty)) << "an empty safe copy is deleted silently";
        if (answer == kResultYes) {
            ASSERT_EQ(state.Names.size(), 1u);
            EXPECT_TRUE(state.Restored[0]);
        } else {
            EXPECT_TRUE(state.Names.empty());
            EXPECT_FALSE(fs::exists(copy));
        }
        std::error_code ignored;
        fs::remove(copy, ignored);
    }
}

// A running instance holds its safe copies open; another one's search skips
// them. The lock belongs to the open file, so a descriptor of this process
// stands for the other instance.
TEST_F(StartupOpeningTest, SafeCopiesAnotherInstanceHoldsAreNotListed) {
    const std::string held = LeaveSafeCopy("~Qul3.qvd", "{\\rtf1 held\\par}");
    const std::string orphan = LeaveSafeCopy("~Qul4.qvd", "{\\rtf1 orphan\\par}");
    const int fd = ::open(held.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(platform::LockFileForReading(fd));
    Answer = kResultYes;
    const TState state = Run({"-dls", "-dss", "-n"});
    ::close(fd);
    ASSERT_FALSE(Shown.empty());
    EXPECT_EQ(Shown[0], Question(1));
    EXPECT_EQ(state.Restored, (std::vector<bool>{true})) << "the orphan only";
}

// The previous run's documents come back, the active one active again; the
// templates' standard files are written when missing.
TEST_F(StartupOpeningTest, TheNextRunReloadsThePreviousDocumentsAndWritesTheTemplates) {
    const std::string a = Write("a.rtf", "Alpha"), b = Write("b.rtf", "Beta");
    const TState first = Run({a, b});
    EXPECT_EQ(first.Active, b);
    const std::string templates = TDocDispatcher::GetTemplatesFolder();
    EXPECT_TRUE(fs::exists(templates + "Normal.rtf"));
    EXPECT_TRUE(fs::exists(templates + "Plain.rtf"));
    const TState second = Run({});
    EXPECT_EQ(second.Names, (std::vector<std::string>{a, b}));
    EXPECT_EQ(second.Active, b);
    EXPECT_TRUE(Shown.empty()) << testing::PrintToString(Shown);
}

// A project on the command line opens its documents; closing writes it, and
// the next run reopens the project rather than its documents one by one.
TEST_F(StartupOpeningTest, AProjectOpensFromTheCommandLineAndIsReloadedNextTime) {
    const std::string a = Write("a.rtf", "Alpha"), b = Write("b.rtf", "Beta");
    // A project none of whose documents opens is dropped again.
    std::ofstream(Folder + "Gone.qdpr", std::ios::binary) << "gone.rtf";
    const TState gone = Run({Folder + "Gone.qdpr"});
    EXPECT_EQ(gone.Caption.find("Project"), std::string::npos) << gone.Caption;

    const std::string book = Folder + "Book.qdpr";
    std::ofstream(book, std::ios::binary) << "*a.rtf\r\nb.rtf";
    const TState first = Run({book});
    EXPECT_EQ(first.Names, (std::vector<std::string>{a, b}));
    EXPECT_EQ(first.Active, a);
    // The frame's title goes on with the maximised window's name.
    EXPECT_EQ(first.Caption.rfind("Quillane Word Processor - [Project \"Book\"]", 0), 0u) << first.Caption;
    std::ofstream(book, std::ios::binary) << "b.rtf\r\n*a.rtf";
    const TState second = Run({});
    EXPECT_EQ(second.Names, (std::vector<std::string>{b, a})) << "the project's order, as it is now";
    EXPECT_EQ(second.Active, a);
    EXPECT_EQ(second.Caption.rfind("Quillane Word Processor - [Project \"Book\"]", 0), 0u) << second.Caption;
    EXPECT_EQ(CurrentDocProject(), nullptr) << "dropped when the program ended";
}

// A path with blanks passed without quotes arrives as two entries.
TEST_F(StartupOpeningTest, TwoMissingEntriesEndingInADocumentExtensionAskToReassociate) {
    Answer = kResultNo;
    Run({Folder + "My", "Letters/Note.rtf", "-dls", "-dss"});
    const std::string question =
        "Quillane was not able to open documents from the command-line.\r\rIf you double-clicked a document in "
        "Windows Explorer or on the Desktop, it is probably that \".rtf\" documents were not properly associated "
        "with Quillane.\r\rQuillane can fix this problem.\r\rPress \"Yes\" to reassociate Quillane with \".rtf\" "
        "documents. Press \"No\" to make no changes.";
    EXPECT_NE(std::find(Shown.begin(), Shown.end(), question), Shown.end()) << testing::PrintToString(Shown);
}

TEST(ResolveCommandLinePathTest, RelativeNamesAreTakenFromTheFolderTheProgramStartedIn) {
    const std::string started = fs::current_path().string();
    ParseCommandLine({"quillane"});
    // Loading the options has since entered the stored start folder.
    fs::current_path("/tmp");
    struct TCase {
        std::string Name, Expected;
    };
    for (const TCase& c : {TCase{"note.rtf", started + "/note.rtf"}, TCase{"sub/../note.rtf", started + "/note.rtf"},
                           TCase{"/tmp/x/./note.rtf", "/tmp/x/note.rtf"}, TCase{"", ""}}) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ResolveCommandLinePath(c.Name), c.Expected);
    }
    fs::current_path(started);
}

} // namespace
