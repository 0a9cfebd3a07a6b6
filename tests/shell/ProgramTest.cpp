#include "document/SharedServices.h"
#include "foundation/system/CommandLine.h"
#include "foundation/system/Files.h"
#include "foundation/ui/MessageBoxes.h"
#include "shell/Program.h"

#include <gtest/gtest.h>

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

} // namespace
