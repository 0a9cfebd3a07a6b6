/*
 * Checks what happens when a command id is executed: which ids reach a handler, and what the
 * manager does around the run, such as renewing the activity time and hiding popups. Most tests
 * compare the fixture's Ran list with the ids they expect. Tests that call InstallCommands() put
 * the program's own handlers in place first, so they look at enabled states or at a shown message
 * instead. Services are swapped for lambdas that count or record calls.
 */
#include "CommandsTestSupport.h"
#include "document/Selection.h"
#include "editing/ShellHooks.h"
#include "files/FileServices.h"
#include "foundation/ui/CommandServices.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Clipboard.h"

#include <gtest/gtest.h>

namespace {

class CommandDispatchTest : public CommandsTest {};

// The ids sit on both sides of the block edges, such as 2999 and 3000 or 17999 and 18000, so a
// range that is off by one fails here.
TEST_F(CommandDispatchTest, BlocksAtTheirEdges) {
    TDoc& doc = OpenActive("{\\rtf1 text\\par}");
    (void)doc;
    struct Case { int32_t Id; bool Reaches; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {99, false, "below the file block"},
             {100, true, "the first file command"},
             {2999, true, "the file handler takes the last id of its block"},
             {3000, true, "the editing handler"},
             {5999, true, "the last editing id"},
             {17999, true, "the last picture and section id"},
             {18000, false, "between the blocks"},
             {92999, true, "the last window id"},
             {93000, false, "between the blocks"},
             {103000, false, "above the help block"},
             {206100, false, "a value command needs its value"},
         }) {
        SCOPED_TRACE(c.Why);
        // Ran is compared as a whole list, so ids left from the row before would spoil the match.
        Ran.clear();
        CommandManager().ExecuteCommand(c.Id);
        EXPECT_EQ(Ran == std::vector<int32_t>{c.Id}, c.Reaches);
    }
    Ran.clear();
    // The same id that did not run in the table runs once a value comes with it, and the number
    // must arrive unchanged.
    CommandManager().ExecuteCommandWithParam(206100, {"", 150});
    EXPECT_EQ(Ran, std::vector<int32_t>{206100});
    EXPECT_EQ(ValueHandler->LastParam.number, 150);
}

TEST_F(CommandDispatchTest, EveryCommandRenewsTheLastActionTime) {
    // The test sets the clock itself, so the two times prove that each command stamped its own
    // moment.
    Now = 5000;
    CommandManager().ExecuteCommand(180); // no document: disabled
    EXPECT_TRUE(Ran.empty());
    EXPECT_EQ(LastUserActivity(), 5000u) << "also for a command that did not run";
    Now = 6000;
    CommandManager().ExecuteCommand(120);
    EXPECT_EQ(Ran, std::vector<int32_t>{120});
    EXPECT_EQ(LastUserActivity(), 6000u);
}

TEST_F(CommandDispatchTest, EditingAndFormattingCommandsDropClickAndType) {
    OpenActive("{\\rtf1 text\\par}");
    int cleared = 0;
    CommandShellServices().ClearClickAndType = [&](TDoc&) { ++cleared; };
    int hidden = 0;
    const auto saved = SelectionServices().HideTypingPopups;
    SelectionServices().HideTypingPopups = [&] { ++hidden; };
    for (int32_t id : {3000, 6000, 90000, 12120})
        CommandManager().ExecuteCommand(id);
    // The saved hook goes back because the fake refers to a counter that ends with this test.
    SelectionServices().HideTypingPopups = saved;
    EXPECT_EQ(cleared, 2) << "3000 and 12120, not 6000 or 90000";
    EXPECT_EQ(hidden, 4) << "every command hides the typing popups";
}

TEST_F(CommandDispatchTest, UnbuiltBlocksAreDisabled) {
    InstallCommands(); // the program's own handlers
    OpenActive("{\\rtf1 text\\par}");
    EXPECT_TRUE(CommandManager().IsCommandEnabled(120)) << "the file commands are built";
    EXPECT_FALSE(CommandManager().IsCommandEnabled(640)) << "the Options dialog comes with the dialogs library";
    EXPECT_TRUE(CommandManager().IsCommandEnabled(6000)) << "the view block is built";
    EXPECT_TRUE(CommandManager().IsCommandEnabled(6220)) << "the Customize Toolbars dialog is built";
    EXPECT_FALSE(CommandManager().IsCommandEnabled(12000)) << "the font dialog comes with the dialogs library";
    EXPECT_FALSE(CommandManager().IsCommandEnabled(90000)) << "no window arrangement is installed";
    EXPECT_TRUE(CommandManager().IsCommandEnabled(206100)) << "the value commands are built";
    // Enabled does not mean handled: 99 counts as enabled, yet executing it reaches no handler in
    // the edge test above.
    EXPECT_TRUE(CommandManager().IsCommandEnabled(99)) << "ids outside the blocks are enabled";
}

TEST_F(CommandDispatchTest, ClipboardMessagesBecomeCommands) {
    // Tests before this one in the program may have copied something.
    platform::ClearClipboard();
    TDoc& doc = OpenActive("{\\rtf1 text\\par}");
    // Cut, copy and clear need selected text; the end is given as offset 2 in paragraph 0.
    doc.SetSelection(0, 0, 0, 2, 0);
    const platform::TClipboardRequest requests[] = {platform::TClipboardRequest::Cut, platform::TClipboardRequest::Copy,
                                                    platform::TClipboardRequest::Paste,
                                                    platform::TClipboardRequest::Clear};
    // Each request must be reported as handled, even the paste that runs nothing, so four requests
    // leave three ids in Ran.
    for (platform::TClipboardRequest r : requests)
        EXPECT_TRUE(FormServices().HandleClipboardMessage(r));
    EXPECT_EQ(Ran, (std::vector<int32_t>{3420, 3340, 3200})) << "paste is disabled with nothing to paste";
}

TEST_F(CommandDispatchTest, StateBitsReachTheLowerLayers) {
    TCommandManager& m = CommandManager();
    // 225 is 0xE1, so bits 0, 5, 6 and 7 are on at the start; the test pins this before changing
    // any.
    EXPECT_EQ(m.State, 225u);
    m.SetState(kCmdStateExporting, true);
    EXPECT_TRUE(CommandServices().ExportingSettings());
    EXPECT_FALSE(EditingShellHooks().SelectPastedText());
    m.SetState(kCmdStateSelectPasted, true);
    EXPECT_TRUE(EditingShellHooks().SelectPastedText());
    // Cleared first, so that the check below can pass only if the file service's call raised the
    // bit. Here the signal runs upwards, from the lower layer to the manager.
    m.SetState(kCmdStateRecentChanged, false);
    FileServices().SetRecentDocumentsChanged();
    EXPECT_TRUE(m.HasState(kCmdStateRecentChanged));
}

} // namespace

namespace {

TEST_F(CommandDispatchTest, WordCountShowsTheDocumentsStatistics) {
    InstallCommands(); // the program's own handlers
    OpenActive("{\\rtf1 one two three\\par}");
    std::vector<std::string> shown;
    SetMessageDialog([&shown](const TShownMessage& m) {
        shown.push_back(m.Text);
        return TMessageAnswer(kResultOK);
    });
    ASSERT_TRUE(CommandManager().IsCommandEnabled(600));
    CommandManager().ExecuteCommand(600);
    // The fake dialog writes to a local list, so it is taken out before the ASSERT below, which
    // may leave the test early.
    SetMessageDialog(nullptr);
    ASSERT_EQ(shown.size(), 1u);
    // Looks for the count of the three words and not for the wording of the message.
    EXPECT_NE(shown[0].find('3'), std::string::npos) << shown[0];
}

} // namespace
