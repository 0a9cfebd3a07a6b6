// The Factory Settings command's restart: the dialog and the main window are
// fakes on top of the program's configuration, which this library's tests
// do not have.
#include "CommandsTestSupport.h"
#include "commands/CommandDialogServices.h"
#include "commands/CommandIds.h"
#include "commands/FileCommands.h"
#include "foundation/system/CommandLine.h"
#include "foundation/system/ProgramLocation.h"
#include "foundation/ui/FormBase.h"

#include <gtest/gtest.h>

namespace {

class FactorySettingsCommandTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        // The base SetUp() has to run first, because it puts a recording handler on this block,
        // which the real one replaces here.
        CommandManager().SetHandler(TCommandBlock::File, MakeFileCommandHandler());
        CommandShellServices().CloseMainWindow = [this] { ++Closes; };
        CommandShellServices().MainWindowCloseAccepted = [this] { return CloseGoesAhead; };
        CommandDialogServices().ShowFactorySettings = [this] { return Result; };
        PendingProgram.clear();
        PendingParameters.clear();
    }
    void TearDown() override {
        PendingProgram.clear();
        PendingParameters.clear();
        // The command line is global, so switches parsed by a test are dropped by parsing one that
        // has only the program's name.
        ParseCommandLine({"quillane"});
        ResetCommandDialogServices();
        ResetCommandShellServices();
        CommandsTest::TearDown();
    }
    uint16_t Result = kSwitchToFactorySettings;
    bool CloseGoesAhead = true;
    int Closes = 0;
};

TEST_F(FactorySettingsCommandTest, RestartsOnTheFactorySettingsOnceTheWindowCloses) {
    CommandManager().ExecuteCommand(kCmdFactorySettings);
    EXPECT_EQ(Closes, 1);
    EXPECT_EQ(PendingProgram, ProgramFileName());
    EXPECT_EQ(PendingOrigin, TPendingOrigin::OwnProgram);
    EXPECT_EQ(PendingParameters, "-dls");
}

TEST_F(FactorySettingsCommandTest, AnIniStoreIsNamedForTheNextRun) {
    ParseCommandLine({"quillane", "-ssi", "-sfn", "/tmp/q.ini"});
    CommandManager().ExecuteCommand(kCmdFactorySettings);
    // The switches that name the settings store are carried over behind -dls, with the file name
    // in quotes.
    EXPECT_EQ(PendingParameters, "-dls -ssi -sfn \"/tmp/q.ini\"");
}

// A refused close is still asked for once but must leave nothing pending. With a dialog result
// other than kSwitchToFactorySettings the window is not asked at all, so Closes stays at 1.
TEST_F(FactorySettingsCommandTest, NothingStartsWhenTheCloseIsCancelledOrTheDialogClosed) {
    CloseGoesAhead = false;
    CommandManager().ExecuteCommand(kCmdFactorySettings);
    EXPECT_EQ(Closes, 1);
    EXPECT_TRUE(PendingProgram.empty()) << "no restart at a later exit";
    CloseGoesAhead = true;
    Result = 2;
    CommandManager().ExecuteCommand(kCmdFactorySettings);
    EXPECT_EQ(Closes, 1);
    EXPECT_TRUE(PendingProgram.empty());
}

} // namespace
