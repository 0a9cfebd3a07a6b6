#include "ProgramTestSupport.h"
#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "commands/HotKeys.h"
#include "document/SharedServices.h"
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/settings/IniFile.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/CommandLine.h"
#include "foundation/system/Files.h"
#include "foundation/system/Instances.h"
#include "foundation/ui/Menus.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Keys.h"
#include "shell/DocDispatcher.h"
#include "shell/DocForm.h"
#include "shell/MainForm.h"
#include "shell/Program.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;


TEST_F(ProgramTest, TheShutDownSwitchEndsTheLoopAtTheEndOfStartUp) {
    RecordMessages();
    EXPECT_EQ(RunProgram({"quillane", "-dls", "-dss", "-sd"}), 0);
    EXPECT_TRUE(Shown.empty()) << (Shown.empty() ? std::string() : Shown.front());
}

// The program finds its lexicons beside itself wherever it runs from; building
// the program alone (as tools/run does) must make them, or every start on a
// fresh profile asks about a missing dictionary.
TEST(ProgramFiles, TheLexiconsLieBesideTheBuiltProgram) {
    const fs::path folder = fs::path(QUL_PROGRAM_FILE).parent_path() / "lexicons";
    for (const char* name : {"english.zlx", "us.zlx", "uk.zlx"})
        EXPECT_TRUE(fs::is_regular_file(folder / name)) << (folder / name).string();
}

// What the window holds once start-up is over.
TEST_F(ProgramTest, StartUpOpensTheCommandLineFilesOrOneEmptyDocument) {
    RecordMessages();
    const std::string folder = fs::temp_directory_path() / ("qul-start-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string a = folder + "/a.rtf", b = folder + "/b.rtf";
    std::ofstream(a) << "{\\rtf1 a\\par}";
    std::ofstream(b) << "{\\rtf1 b\\par}";
    struct TCase {
        std::vector<std::string> Files;
        std::vector<std::string> Switches;
        int32_t Documents;
    };
    for (const TCase& c : {TCase{{a, b}, {}, 2}, TCase{{}, {}, 1}, TCase{{}, {"-n"}, 0}}) {
        std::vector<std::string> args{"quillane"};
        args.insert(args.end(), c.Files.begin(), c.Files.end());
        args.insert(args.end(), {"-dls", "-dss"});
        args.insert(args.end(), c.Switches.begin(), c.Switches.end());
        int32_t documents = -1;
        bool shown = false;
        TProgramHooks hooks;
        hooks.InLoop = [&] {
            documents = GetDocDispatcher()->Count();
            shown = GetMainForm()->Frame().Visible();
            GetMainForm()->Close();
        };
        EXPECT_EQ(RunProgram(args, hooks), 0);
        EXPECT_EQ(documents, c.Documents) << args.size();
        EXPECT_TRUE(shown);
    }
    EXPECT_TRUE(Shown.empty());
    fs::remove_all(folder);
}

// An exception inside the loop reaches the outer handler; the final steps
// still run and clean this instance's temporary files.
TEST_F(ProgramTest, AnExceptionInTheLoopIsShownAndTheFinalStepsRun) {
    RecordMessages();
    const std::string leftover = GetTempFolder() + "~QulLeftOver.tmp";
    std::ofstream(leftover) << "x";
    ASSERT_TRUE(fs::exists(leftover));
    TProgramHooks hooks;
    hooks.InLoop = [] { throw std::runtime_error("boom"); };
    ClearShownMessages();
    EXPECT_EQ(RunProgram({"quillane", "-dls", "-dss", "-n"}, hooks), 0);
    // The loop has ended: the message is the plain one of a terminating program.
    ASSERT_EQ(ShownMessages().size(), 1u);
    EXPECT_EQ(ShownMessages()[0].Text, "Exception:\rboom");
    EXPECT_FALSE(fs::exists(leftover));
}

// While another instance runs, the temporary files may be its own.
TEST_F(ProgramTest, AnotherRunningInstanceKeepsTheTemporaryFiles) {
    RecordMessages();
    char program[] = QUL_PROGRAM_FILE;
    char noDocument[] = "-n";
    char* argv[] = {program, noDocument, nullptr};
    pid_t other = 0;
    ASSERT_EQ(posix_spawn(&other, program, nullptr, nullptr, argv, environ), 0);
    for (int i = 0; i < 100 && !FindOtherInstance(kFindAnyInstance); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool running = FindOtherInstance(kFindAnyInstance).has_value();
    const std::string leftover = GetTempFolder() + "~QulOfTheOther.tmp";
    std::ofstream(leftover) << "x";
    TProgramHooks hooks;
    hooks.InLoop = [] { throw std::runtime_error("boom"); };
    RunProgram({"quillane", "-dls", "-dss", "-n"}, hooks);
    ::kill(other, SIGTERM);
    int status = 0;
    ::waitpid(other, &status, 0);
    ASSERT_TRUE(running) << "the other instance never listened";
    EXPECT_TRUE(fs::exists(leftover));
    fs::remove(leftover);
}

// What the store holds reaches the running program: the user's hot keys,
// the customised menu with the commands new since its release, and the new
// commands are listed once the loop runs. A first run counts as the current
// release and lists none.
TEST_F(ProgramTest, StoredHotKeysAndMenuReachTheRunningProgram) {
    RecordMessages();
    const std::string folder = fs::temp_directory_path() / ("qul-stored-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string ini = folder + "/Quillane.ini";
    constexpr uint32_t kF7 = 0x7600;
    {
        const TOptions saved = Options();
        Options().Loose.HotKeyOverridesEx = {180, 0, 0, 0, 1, 0, 0, 0, 0x00, 0x76, 0, 0, 0, 0, 0, 0};
        TMenu menu(TMenu::TKind::Main);
        TMenuItem& view = menu.Items().Add(std::make_unique<TMenuItem>("&View", 0));
        view.Add(std::make_unique<TMenuItem>("Show Special &Symbols", 6000));
        Options().Internal.MainMenu = MenuToData(menu);
        TIniFile store(ini, true);
        store.RootPath = kSettingsRootPath;
        SaveOptions(Options(), store);
        ASSERT_TRUE(store.Save());
        Options() = saved;
    }
    auto setLastRun = [&ini](const std::string& line) {
        std::ifstream in(ini);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t at = text.find("LastRunVer=");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, text.find('\n', at) - at, line);
        std::ofstream(ini, std::ios::trunc) << text;
    };
    struct TCase {
        const char* LastRun;
        bool NewCommands;
    };
    for (const TCase& c : {TCase{"LastRunVer=10605000", true}, TCase{"LastRunVer=0", false}}) {
        SCOPED_TRACE(c.LastRun);
        setLastRun(c.LastRun);
        int32_t command = 0;
        bool draftView = false;
        size_t newCommands = 0;
        TProgramHooks hooks;
        hooks.InLoop = [&] {
            command = HotKeyManager().FindCommandByKey(kF7);
            draftView = FindMenuItemByTag(GetMainForm()->MainMenu(), 8100) != nullptr;
            newCommands = CommandManager().NewCommands.size();
            GetMainForm()->Close();
        };
        // The run chooses its store from its switches.
        ResetOptionsHolder();
        EXPECT_EQ(RunProgram({"quillane", "-lsi", "-sfn", ini, "-dss"}, hooks), 0);
        EXPECT_EQ(command, 180);
        EXPECT_EQ(draftView, c.NewCommands);
        EXPECT_EQ(newCommands > 0, c.NewCommands);
    }
    EXPECT_TRUE(Shown.empty());
    ResetOptionsHolder();
    fs::remove_all(folder);
}

// The full-screen switch starts the window in full screen, without the
// menu and status bar the default setting does not keep.
TEST_F(ProgramTest, TheFullScreenSwitchStartsInFullScreen) {
    RecordMessages();
    bool fullScreen = false, menu = true;
    TProgramHooks hooks;
    hooks.InLoop = [&] {
        fullScreen = GetMainForm()->FullScreen;
        menu = GetMainForm()->Frame().MenuBarVisible();
        GetMainForm()->Close();
    };
    EXPECT_EQ(RunProgram({"quillane", "-dls", "-dss", "-fs"}, hooks), 0);
    EXPECT_TRUE(fullScreen);
    EXPECT_FALSE(menu);
    EXPECT_TRUE(Shown.empty());
}


// File > Exit asks each modified document first: Cancel keeps the program
// and its documents, No ends it with the files as they were, Yes saves each.
TEST_F(ProgramTest, ExitAsksEveryModifiedDocumentFirst) {
    const std::string folder = m_runtime + "/home/exit";
    fs::create_directories(folder);
    const std::string a = folder + "/a.rtf", b = folder + "/b.rtf";
    auto read = [](const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Files in a temporary folder are saved through Save As, which proposes
    // the documents folder: the user keeps the file where it was.
    SetFileDialogScript([&](const TFileDialogRequest& request) {
        TFileDialogAnswer answer;
        answer.Ok = true;
        answer.Files = {folder + "/" + fs::path(request.FileName).filename().string()};
        return answer;
    });
    struct TCase {
        uint16_t Answer;
        bool EndsAtOnce;
        bool Saved;
    };
    for (const TCase& c : {TCase{kResultCancel, false, false}, TCase{kResultNo, true, false},
                           TCase{kResultYes, true, true}}) {
        SCOPED_TRACE(c.Answer);
        std::ofstream(a) << "{\\rtf1 alpha\\par}";
        std::ofstream(b) << "{\\rtf1 beta\\par}";
        const std::string beforeA = read(a), beforeB = read(b);
        std::vector<std::string> asked;
        uint16_t answer = c.Answer;
        SetMessageDialog([&](const TShownMessage& m) {
            asked.push_back(m.Text);
            // Yes also to replacing the file with the saved one.
            return TMessageAnswer(m.Text.find("has been modified") != std::string::npos ? answer : kResultYes);
        });
        bool openAfterExit = false;
        int32_t documentsAfterExit = 0;
        TProgramHooks hooks;
        hooks.InLoop = [&] {
            for (const auto& doc : GetDocDispatcher()->Documents()) {
                void* widget = TDocForm::Of(*doc)->Native().NativeWidget();
                platform::SendKeyToWidget(widget, 'X', 0);
                platform::SendKeyToWidget(widget, 'X', 0, true);
            }
            CommandManager().ExecuteCommand(kCmdExit);
            openAfterExit = !GetMainForm()->CloseAccepted;
            documentsAfterExit = GetDocDispatcher()->Count();
            if (openAfterExit) {
                answer = kResultNo;
                GetMainForm()->Close();
            }
        };
        EXPECT_EQ(RunProgram({"quillane", a, b, "-dls", "-dss"}, hooks), 0);
        EXPECT_EQ(!openAfterExit, c.EndsAtOnce);
        EXPECT_EQ(documentsAfterExit, 2);
        // Cancel stops at the first question; the exit after it asks both.
        asked.erase(std::remove_if(asked.begin(), asked.end(),
                                   [](const std::string& q) { return q.find("has been modified") == std::string::npos; }),
                    asked.end());
        ASSERT_GE(asked.size(), 2u);
        EXPECT_NE(asked.front().find("\"a.rtf\" has been modified. Save changes?"), std::string::npos) << asked.front();
        EXPECT_NE(asked.back().find("\"b.rtf\" has been modified. Save changes?"), std::string::npos) << asked.back();
        EXPECT_EQ(asked.size(), c.EndsAtOnce ? 2u : 3u) << asked.back();
        EXPECT_EQ(read(a) != beforeA, c.Saved);
        EXPECT_EQ(read(b) != beforeB, c.Saved);
    }
    SetFileDialogScript(nullptr);
}

} // namespace
