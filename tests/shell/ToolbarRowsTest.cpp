/*
 * Lays out the toolbars of a real main form at a chosen client width and checks which controls
 * stay in the docked row, which go to the panel, and whether a click or a typed value reaches its
 * command. The fixture puts recorders in place of the handlers of two command blocks, and both
 * write to one shared list that the tests compare with the runs they expect. A test calls Resize
 * before it reads rows or looks up controls, because the rows are rebuilt there for the new width.
 */
#include "commands/CommandManager.h"
#include "commands/CommandsStartup.h"
#include "commands/Toolbars.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/ScrollBars.h"
#include "platform/EventLoopHooks.h"
#include "platform/Toolbar.h"
#include "shell/DocDispatcher.h"
#include "shell/MainForm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A fake on top of the program's configuration: the character and value
// blocks write down what runs, since their own commands are other work.
class TRecorder final : public TCommandHandler {
public:
    explicit TRecorder(std::vector<std::pair<int32_t, int32_t>>& ran) : m_ran(ran) {}
    // A run without a parameter is written down with 0, so a click on Bold gives {12120, 0} while
    // a zoom typed as 200 gives {206100, 200}.
    void Execute(TCommandManager&, int32_t id) override { m_ran.push_back({id, 0}); }
    void ExecuteWithParam(TCommandManager&, int32_t id, const TVarCommand_Param& p) override {
        m_ran.push_back({id, p.number});
    }

private:
    // The list belongs to the fixture and the recorder to the command manager, so the recorder
    // must not run once the fixture is gone.
    std::vector<std::pair<int32_t, int32_t>>& m_ran;
};

// Writes the picture as a PPM when QUL_TOOLBAR_SHOTS names a folder.
void KeepShot(const platform::TImage& image, const std::string& name) {
    const char* folder = std::getenv("QUL_TOOLBAR_SHOTS");
    if (!folder)
        return;
    // The folder is not created here. If it is missing, the stream fails to open, the writes do
    // nothing and the test goes on.
    std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
    out << "P6\n" << image.Width() << " " << image.Height() << "\n255\n";
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const uint32_t p = image.Pixel(x, y);
            // The casts keep the low eight bits of each shift and the alpha byte is dropped:
            // 0xFF102030 is written as 10 20 30 in hex.
            const char rgb[3] = {char(p >> 16), char(p >> 8), char(p)};
            out.write(rgb, 3);
        }
}

class ToolbarRowsTest : public testing::Test {
protected:
    void SetUp() override {
        m_saved = Options();
        Form = &CreateMainForm();
        Form->BuildMenus();
        CommandManager().SetHandler(TCommandBlock::Character, std::make_unique<TRecorder>(Ran));
        CommandManager().SetHandler(TCommandBlock::Value, std::make_unique<TRecorder>(Ran));
        Form->Show();
    }
    void TearDown() override {
        // Documents go from the last to the first while the form still exists. The loop ends
        // because each close takes one off the dispatcher's count.
        while (GetDocDispatcher()->Count() > 0)
            GetDocDispatcher()->CloseDocument(*GetDocDispatcher()->Documents().back(), true);
        FreeMainForm();
        // Restored after the form is freed, so option changes made while closing are undone as
        // well.
        Options() = m_saved;
        InstallCommands();
    }
    void Resize(int width) {
        // The status bar's panels would keep the window wider; the layout
        // it leaves behind settles at the first events.
        Form->Frame().SetStatusBarVisible(false);
        platform::ProcessEventsWaiting(10);
        Form->Frame().SetClientSize(width, 500);
        platform::ProcessEventsWaiting(10);
        ToolbarManager().RebuildToolbars();
        Form->UpdateUI();
    }
    // Row 0 is the docked row; in a narrow window the rows after it are those of the drop-down
    // panel.
    static std::vector<int32_t> RowIds(int slot, size_t row) {
        std::vector<int32_t> ids;
        for (const TToolbarControl& c : ToolbarManager().Rows(slot)[row].Controls)
            ids.push_back(c.Id);
        return ids;
    }

    TMainForm* Form = nullptr;
    // Pairs of command id and parameter number, in the order the commands ran.
    std::vector<std::pair<int32_t, int32_t>> Ran;

private:
    TOptions m_saved;
};

TEST_F(ToolbarRowsTest, WideWindowShowsThreeRowsUnderTheMenu) {
    Resize(1024);
    TToolbarManager& m = ToolbarManager();
    // One bit for each slot shown: three slots give 0b111.
    EXPECT_EQ(m.ShownSlots(), 0b111);
    EXPECT_GT(m.GetDockedToolbarsHeight(), 3 * 22);
    EXPECT_GE(Form->GetDocumentArea().Top, m.GetDockedToolbarsHeight()) << "the documents start below the rows";
    const std::vector<int32_t> standard = RowIds(kToolbarStandard, 0);
    EXPECT_EQ(standard.front(), 100);
    KeepShot(Form->Frame().Grab(), "main-1024");
}

TEST_F(ToolbarRowsTest, NarrowWindowEndsTheRowWithSwitchAndMore) {
    Resize(400);
    const std::vector<int32_t> row = RowIds(kToolbarStandard, 0);
    // The check below takes size() - 2, which would wrap round on an empty row. Three entries also
    // mean that at least one control stays in front of the two closing buttons.
    ASSERT_GE(row.size(), 3u);
    EXPECT_EQ(row[row.size() - 2], kSwitchToolbarsId);
    EXPECT_EQ(row.back(), kMoreButtonsId);
    // Without a second row the loop below would run zero times and prove nothing about separators.
    ASSERT_GT(ToolbarManager().Rows(kToolbarStandard).size(), 1u) << "the rest went to the drop-down panel";
    for (size_t r = 1; r < ToolbarManager().Rows(kToolbarStandard).size(); ++r)
        for (int32_t id : RowIds(kToolbarStandard, r))
            EXPECT_NE(id, kToolbarSeparator) << "no separators in the panel";
    KeepShot(Form->Frame().Grab(), "main-400");
}

TEST_F(ToolbarRowsTest, ClickingBoldRunsItsCommand) {
    ASSERT_TRUE(GetDocDispatcher()->NewDocument("", 0, false));
    Resize(1024);
    const TToolbarControl* bold = ToolbarManager().FindControl(kToolbarFormatting, 12120);
    ASSERT_TRUE(bold && bold->Button);
    bold->Button->Click();
    // The whole list is compared, so a second run of the command, or another one from the two
    // recorded blocks, fails the test too.
    EXPECT_EQ(Ran, (std::vector<std::pair<int32_t, int32_t>>{{12120, 0}}));
}

TEST_F(ToolbarRowsTest, TypedZoomRunsTheZoomCommand) {
    ASSERT_TRUE(GetDocDispatcher()->NewDocument("", 0, false));
    Resize(1024);
    const TToolbarControl* zoom = ToolbarManager().FindControl(kToolbarStandard, 206100);
    ASSERT_TRUE(zoom && zoom->Box);
    zoom->Box->SetText(u"200%");
    uint16_t enter = platform::kVkReturn;
    // The key is passed by reference and comes back as 0 once it is handled. The box's text "200%"
    // reaches the command as the number 200.
    ToolbarManager().BoxKeyPress(*zoom->Box, enter);
    EXPECT_EQ(enter, 0) << "Enter is swallowed";
    EXPECT_EQ(Ran, (std::vector<std::pair<int32_t, int32_t>>{{206100, 200}}));
}

} // namespace
