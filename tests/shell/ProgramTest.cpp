#include "document/SharedServices.h"
#include "foundation/system/CommandLine.h"
#include "foundation/system/Files.h"
#include "foundation/system/Instances.h"
#include "foundation/ui/MessageBoxes.h"
#include "shell/Program.h"

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The whole run in this process, settings neither read nor written. The run
// frees the shared services at its end; they are made again for the tests
// that follow.
class ProgramTest : public testing::Test {
protected:
    void TearDown() override {
        SetMessageDialog(nullptr);
        ParseCommandLine({"quillane"});
        StartSharedServices();
    }
    std::vector<std::string> Shown;
    void RecordMessages() {
        SetMessageDialog([this](const TShownMessage& m) {
            Shown.push_back(m.Text);
            return TMessageAnswer(kResultOK);
        });
    }
};

TEST_F(ProgramTest, TheShutDownSwitchEndsTheLoopAtTheEndOfStartUp) {
    RecordMessages();
    EXPECT_EQ(RunProgram({"quillane", "-dls", "-dss", "-sd"}), 0);
    EXPECT_TRUE(Shown.empty());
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

} // namespace
