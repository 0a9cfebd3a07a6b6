/*
 * Drives the toolbar customizing form without a user and checks what reaches the toolbars. Some
 * tests build the form and call its handlers directly; others open it through
 * ShowCustomizeToolbarsDialog, with a script that acts on the form and returns the dialog's
 * result. Edits go into the form's Working copy, whose current list is WorkingList(), and Apply or
 * Accept carries them into the Settings of the shared toolbar manager. That manager outlives a
 * test, so the fixture resets it before and after. The remaining tests cover how list items are
 * cut, drawn and hinted.
 */
#include "CommandsTestSupport.h"
#include "commands/CommandManager.h"
#include "commands/CommandsStartup.h"
#include "commands/ToolbarCustomizeForm.h"
#include "commands/ToolbarShellServices.h"
#include "commands/Toolbars.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Controls.h"
#include "platform/Image.h"
#include "platform/PaintBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

constexpr int32_t Sep = kToolbarSeparator;
const char* const kRtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Some text.\\par}";

// The command ids are kept as item data, so this gives them in list order, ready to compare with a
// command vector.
std::vector<int32_t> Values(const platform::TListBox& list) {
    std::vector<int32_t> ids;
    for (int i = 0; i < list.ItemCount(); ++i)
        ids.push_back(int32_t(list.ItemData(i)));
    return ids;
}

// Gives the first match, or -1 when the id is absent. A separator can stand in a list several
// times, so the result identifies an entry only for ids that occur once.
int IndexOf(const platform::TListBox& list, int32_t id) {
    const std::vector<int32_t> ids = Values(list);
    const auto it = std::find(ids.begin(), ids.end(), id);
    return it == ids.end() ? -1 : int(it - ids.begin());
}

// The toolbars fill a main window's width; a fake on top gives them one.
class ToolbarCustomizeFormTest : public CommandsTest {
protected:
    // The rebuild comes last, when the width, the default settings and an open document are all in
    // place.
    void SetUp() override {
        CommandsTest::SetUp();
        ToolbarShellServices().ClientWidth = [] { return 1200; };
        M().Settings.SetDefaults();
        M().AlternativeSet = false;
        M().CustomizeSlot = 0;
        M().Flags = 0;
        OpenActive(kRtf);
        M().RebuildToolbars();
    }
    // The script goes first, so that it cannot answer a later dialog. The manager's settings and
    // the list of new commands are shared state and would leak into the next test. The handlers
    // are installed again only after the base class has finished its own clean-up.
    void TearDown() override {
        SetDialogFormScript(nullptr);
        M().FreeToolbars();
        M().Settings.SetDefaults();
        M().AlternativeSet = false;
        M().CustomizeSlot = 0;
        CommandManager().NewCommands.clear();
        CommandsTest::TearDown();
        InstallCommands();
    }
    static TToolbarManager& M() { return ToolbarManager(); }
    // Runs the dialog with the script standing for the user.
    static void Run(std::function<uint16_t(TCustomizeToolbarForm&)> user) {
        // The script is copied into the lambda because the lambda is kept after this parameter's
        // scope would matter to the caller. The cast to a reference throws std::bad_cast if some
        // other form is shown, so a script never acts on the wrong dialog.
        SetDialogFormScript([user](platform::TForm& f) { return user(dynamic_cast<TCustomizeToolbarForm&>(f)); });
        ShowCustomizeToolbarsDialog();
    }
};

TEST_F(ToolbarCustomizeFormTest, OpensOnTheRememberedToolbarAndOffersOnlyWhatItLacks) {
    M().CustomizeSlot = kToolbarFormatting;
    // The ASSERT macros return without a value, so a script, which has to return a result, can use
    // only the EXPECT ones.
    Run([](TCustomizeToolbarForm& form) -> uint16_t {
        EXPECT_TRUE(M().Flags & kTbCustomizing);
        EXPECT_EQ(form.PanelCmbBx->ItemIndex(), kToolbarFormatting);
        EXPECT_EQ(Values(*form.PanelCmdLstBx), M().Settings.Slots[kToolbarFormatting].Commands);
        const std::vector<int32_t> offered = Values(*form.AvailCmdLstBx);
        EXPECT_EQ(offered.front(), Sep);
        EXPECT_EQ(form.AvailCmdLstBx->ItemText(0), u"Separator");
        // Entry 0 is skipped because the separator is exempt from the rule: it stays on offer even
        // when the toolbar already has one.
        for (size_t i = 1; i < offered.size(); ++i) {
            const auto& onBar = M().Settings.Slots[kToolbarFormatting].Commands;
            EXPECT_EQ(std::count(onBar.begin(), onBar.end(), offered[i]), 0) << offered[i];
            EXPECT_FALSE(IsPlaceholderCommand(offered[i])) << offered[i];
        }
        // "All Commands": the seven rows once each, sorted by name.
        form.SelectCategory(7);
        std::vector<std::u16string> names;
        // Starts at 1 again, since the separator stands on top regardless of its name and would
        // upset the sort check.
        for (int i = 1; i < form.AvailCmdLstBx->ItemCount(); ++i)
            names.push_back(form.AvailCmdLstBx->ItemText(i));
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
        const std::vector<int32_t> all = Values(*form.AvailCmdLstBx);
        // A set drops duplicates, so the two sizes agree only if no id is listed twice.
        EXPECT_EQ(std::set<int32_t>(all.begin(), all.end()).size(), all.size());
        EXPECT_EQ(IndexOf(*form.AvailCmdLstBx, 660), -1);
        EXPECT_EQ(IndexOf(*form.AvailCmdLstBx, 90400), -1);
        // The box and the form are told separately. The toolbar selected here is the one
        // CustomizeSlot must hold once the dialog has closed.
        form.PanelCmbBx->SetItemIndex(kToolbarExtended);
        form.SelectToolbar(kToolbarExtended);
        return kResultOK;
    });
    EXPECT_FALSE(M().Flags & kTbCustomizing);
    EXPECT_EQ(M().CustomizeSlot, kToolbarExtended) << "the next opening starts there";
}

TEST_F(ToolbarCustomizeFormTest, AddingAndRemovingMovesCommandsBetweenTheLists) {
    TCustomizeToolbarForm form;
    // Separator twice: both land on the toolbar, and it stays available at the top.
    const size_t before = form.WorkingList().size();
    // New entries go in front of the chosen one: with a, b, c and b chosen, two separators give a,
    // Sep, Sep, b, c.
    form.PanelCmdLstBx->SetItemIndex(1);
    for (int k = 0; k < 2; ++k) {
        form.AvailCmdLstBx->SetItemIndex(0);
        form.AddCmdBtnClick();
        EXPECT_EQ(form.AvailCmdLstBx->ItemData(0), Sep);
    }
    EXPECT_EQ(form.WorkingList().size(), before + 2);
    EXPECT_EQ(form.WorkingList()[1], Sep);
    EXPECT_EQ(form.WorkingList()[2], Sep);
    EXPECT_TRUE(form.Changed);

    // A command goes in at the chosen entry; the next command is chosen.
    ASSERT_GE(form.AvailCmdLstBx->ItemCount(), 3);
    form.AvailCmdLstBx->SetItemIndex(1);
    const int32_t id = int32_t(form.AvailCmdLstBx->ItemData(1));
    // Read before adding, because the added command leaves the available list and the ones after
    // it move up.
    const int32_t next = int32_t(form.AvailCmdLstBx->ItemData(2));
    // Entry 3 is the one right after the two separators, so the command lands between them and it.
    form.PanelCmdLstBx->SetItemIndex(3);
    form.AddCmdBtnClick();
    EXPECT_EQ(form.WorkingList()[3], id);
    EXPECT_EQ(form.PanelCmdLstBx->ItemIndex(), 3);
    EXPECT_EQ(IndexOf(*form.AvailCmdLstBx, id), -1) << "on the toolbar, so no longer offered";
    EXPECT_EQ(form.AvailCmdLstBx->ItemData(form.AvailCmdLstBx->ItemIndex()), next);

    // The last offered command: the one before it is chosen.
    const int last = form.AvailCmdLstBx->ItemCount() - 1;
    const int32_t beforeLast = int32_t(form.AvailCmdLstBx->ItemData(last - 1));
    form.AvailCmdLstBx->SetItemIndex(last);
    form.AddCmdBtnClick();
    EXPECT_EQ(form.AvailCmdLstBx->ItemData(form.AvailCmdLstBx->ItemIndex()), beforeLast);

    // Removing offers it again, chosen, and chooses the entry after it.
    const int at = IndexOf(*form.PanelCmdLstBx, id);
    // The command went in at 3, then the last offered one was added at the same chosen entry and
    // pushed it to 4.
    ASSERT_EQ(at, 4) << "the later command went in before it";
    form.PanelCmdLstBx->SetItemIndex(at);
    // Also read beforehand: after the removal this entry slides from at + 1 to at, where the
    // selection is expected to stay.
    const int32_t after = form.WorkingList()[size_t(at) + 1];
    form.RmvCmdBtnClick();
    EXPECT_NE(IndexOf(*form.AvailCmdLstBx, id), -1);
    EXPECT_EQ(form.AvailCmdLstBx->ItemData(form.AvailCmdLstBx->ItemIndex()), id);
    EXPECT_EQ(form.PanelCmdLstBx->ItemIndex(), at);
    EXPECT_EQ(form.PanelCmdLstBx->ItemData(at), after);
    EXPECT_EQ(M().Settings.Slots[0].Commands.size(), before) << "nothing reaches the toolbars before Apply";
}

TEST_F(ToolbarCustomizeFormTest, EmptiedToolbarDisablesRemoveAndIsHiddenAfterApply) {
    // Set before the form is built, since the form opens on the toolbar remembered here.
    M().CustomizeSlot = kToolbarExtended;
    TCustomizeToolbarForm form;
    ASSERT_TRUE(M().IsToolbarShown(kToolbarExtended));
    // Taking the last entry keeps the chosen index valid in every round, and the loop ends because
    // each removal shortens the working list.
    while (!form.WorkingList().empty()) {
        form.PanelCmdLstBx->SetItemIndex(form.PanelCmdLstBx->ItemCount() - 1);
        form.RmvCmdBtnClick();
    }
    EXPECT_EQ(form.PanelCmdLstBx->ItemCount(), 0);
    EXPECT_EQ(form.PanelCmdLstBx->ItemIndex(), -1);
    EXPECT_FALSE(form.RmvCmdBtn->Enabled());
    EXPECT_FALSE(form.UpBtn->Enabled());
    EXPECT_FALSE(form.DownBtn->Enabled());
    EXPECT_FALSE(form.AvailableListAccepts(*form.PanelCmdLstBx)) << "nothing to drag back";
    // Applying sets Applied and clears Changed, so the form then counts as having no pending
    // edits.
    form.Apply();
    EXPECT_TRUE(form.Applied);
    EXPECT_FALSE(form.Changed);
    EXPECT_FALSE(M().IsToolbarShown(kToolbarExtended));
}

TEST_F(ToolbarCustomizeFormTest, CancelAfterApplyRestoresTheToolbarsAsOpened) {
    // A copy, since Apply rewrites the live list that it is compared with at the end.
    const std::vector<int32_t> standard = M().Settings.Slots[0].Commands;
    Run([](TCustomizeToolbarForm& form) -> uint16_t {
        form.Working.LargeButtons = true;
        form.PanelCmdLstBx->SetItemIndex(0);
        form.RmvCmdBtnClick();
        form.Apply();
        EXPECT_TRUE(M().Settings.LargeButtons);
        // A second round of edits and a second Apply follow, so Cancel has to return to the state
        // at opening, not to the one before the latest Apply.
        form.RestoreDefault();
        form.PanelCmdLstBx->SetItemIndex(0);
        form.RmvCmdBtnClick();
        form.Apply();
        return kResultCancel;
    });
    EXPECT_FALSE(M().Settings.LargeButtons);
    EXPECT_EQ(M().Settings.Slots[0].Commands, standard);
}

// Each block builds a new form, so Applied starts out false, and each form opens on the settings
// the block before it left behind.
TEST_F(ToolbarCustomizeFormTest, OkAppliesOnlyWhatChanged) {
    {
        TCustomizeToolbarForm form;
        form.Accept();
        EXPECT_FALSE(form.Applied) << "nothing changed: no rebuild";
    }
    {
        TCustomizeToolbarForm form;
        // The opposite of the live value, so this box is the only difference Accept can find.
        form.ShowHotKeyChkBx->SetChecked(!M().Settings.ShowHotKeys);
        const bool wanted = form.ShowHotKeyChkBx->Checked();
        form.Accept();
        EXPECT_TRUE(form.Applied);
        EXPECT_EQ(M().Settings.ShowHotKeys, wanted);
    }
    {
        TCustomizeToolbarForm form;
        form.PanelCmdLstBx->SetItemIndex(1);
        // Entry 1 changes places with entry 0. The list is copied afterwards, as the order Accept
        // has to deliver.
        form.MoveEntry(-1);
        const std::vector<int32_t> moved = form.WorkingList();
        form.Accept();
        EXPECT_EQ(M().Settings.Slots[0].Commands, moved);
    }
}

TEST_F(ToolbarCustomizeFormTest, AlternativePageSwitchesTheLiveToolbarsAndStaysSwitched) {
    Run([](TCustomizeToolbarForm& form) -> uint16_t {
        // Changing the page acts on the live manager at once, unlike edits to the lists. That is
        // why AlternativeSet is still true after Cancel while the removed command is back.
        form.SelectPage(1);
        EXPECT_TRUE(M().AlternativeSet);
        EXPECT_EQ(Values(*form.PanelCmdLstBx), M().Settings.Slots[0].AlternativeCommands);
        form.PanelCmdLstBx->SetItemIndex(0);
        form.RmvCmdBtnClick();
        EXPECT_EQ(form.Working.Slots[0].Commands, M().Settings.Slots[0].Commands) << "the main set is untouched";
        return kResultCancel;
    });
    EXPECT_TRUE(M().AlternativeSet);
    EXPECT_EQ(M().Settings.Slots[0].AlternativeCommands, BuiltInToolbarAlternativeCommands(0));
}

TEST_F(ToolbarCustomizeFormTest, UpAndDownSwapWithTheNeighbour) {
    TCustomizeToolbarForm form;
    const std::vector<int32_t> start = form.WorkingList();
    ASSERT_GE(start.size(), 3u);
    form.PanelCmdLstBx->SetItemIndex(0);
    form.FillToolbarList(start[0]);
    EXPECT_FALSE(form.UpBtn->Enabled());
    EXPECT_TRUE(form.DownBtn->Enabled());
    // With a, b, c this gives b, a, c, and the selection follows the moved entry to 1. Moving back
    // by -1 must then restore the starting order exactly.
    form.MoveEntry(1);
    EXPECT_EQ(form.WorkingList()[1], start[0]);
    EXPECT_EQ(form.WorkingList()[0], start[1]);
    EXPECT_EQ(form.PanelCmdLstBx->ItemIndex(), 1);
    EXPECT_TRUE(form.UpBtn->Enabled());
    form.MoveEntry(-1);
    EXPECT_EQ(form.WorkingList(), start);
    form.MoveEntry(-1); // at the top: nothing
    EXPECT_EQ(form.WorkingList(), start);
}

TEST_F(ToolbarCustomizeFormTest, DraggingWithinTheToolbarList) {
    TCustomizeToolbarForm form;
    const std::vector<int32_t> start = form.WorkingList();
    ASSERT_GE(start.size(), 4u);
    // From is the dragged row, Y the drop height in pixels and To the row's final index. Y picks a
    // gap counted before the row is taken out: row 0 dropped at gap 3 ends at 2, so a, b, c, d
    // becomes b, c, a, d. Row 3 dropped at gap 1 gives a, d, b, c. Gaps 0 and 1 both leave row 0
    // where it is, so they are refused and To equals From.
    struct Case {
        int From, Y;
        bool Accepted;
        int To;
    } cases[] = {
        {0, 0, false, 0},                          // its own row
        {0, kCommandListRowHeight, false, 0},      // the row after it
        {0, 3 * kCommandListRowHeight, true, 2},   // later: one less
        {3, kCommandListRowHeight + 5, true, 1},   // earlier; y rounds to the nearer gap
        {1, 100000, true, int(start.size()) - 1},  // past the end
    };
    for (const Case& c : cases) {
        // The working list is replaced directly, so the list box has to be refilled to match it
        // before the next case.
        form.WorkingList() = start;
        form.FillToolbarList(start[0]);
        // With the list scrolled to the top, Y counts from row 0, as the table assumes.
        form.PanelCmdLstBx->SetTopIndex(0);
        form.PanelCmdLstBx->SetItemIndex(c.From);
        EXPECT_EQ(form.ToolbarListDragOver(*form.PanelCmdLstBx, c.Y), c.Accepted) << c.From << " " << c.Y;
        EXPECT_EQ(form.DragDestImg->Visible(), c.Accepted);
        // The drop is made even where the drag was refused, and must then leave the order as it
        // was.
        form.ToolbarListDrop(*form.PanelCmdLstBx, c.Y);
        EXPECT_FALSE(form.DragDestImg->Visible()) << "hidden when the drag ends";
        EXPECT_EQ(form.WorkingList()[size_t(c.To)], start[size_t(c.From)]) << c.From << " " << c.Y;
        EXPECT_EQ(form.WorkingList().size(), start.size());
    }
    // From the available list: dropped at the row; on the available list: removed.
    form.WorkingList() = start;
    form.FillToolbarList(start[0]);
    form.AvailCmdLstBx->SetItemIndex(1);
    const int32_t id = int32_t(form.AvailCmdLstBx->ItemData(1));
    // Two row heights mean gap 2, so the command becomes entry 2 of the toolbar.
    form.ToolbarListDrop(*form.AvailCmdLstBx, 2 * kCommandListRowHeight);
    EXPECT_EQ(form.WorkingList()[2], id);
    EXPECT_FALSE(form.AvailableListAccepts(*form.AvailCmdLstBx));
    // The list gets back to its start only if the drop above left the new entry chosen, because
    // the chosen entry is what is removed here.
    form.AvailableListDrop(*form.PanelCmdLstBx);
    EXPECT_EQ(form.WorkingList(), start);
}

TEST(CommandListText, CutTextsEndInDotsWithoutTrailingSeparators) {
    // One unit per character makes the widths easy to follow.
    const auto width = [](std::u16string_view t) { return int32_t(t.size()) * 10; };
    // A whole text may fill the room exactly, as "Bold" does with 40 in 40. A cut one is expected
    // to stay below it: "Insert P..." takes 110 of 120, although "Insert Pa..." would come to
    // exactly 120. The dots are shown even when they alone, at 30, exceed the room of 10.
    struct Case {
        std::u16string Text;
        int32_t Room;
        std::u16string Shown;
    } cases[] = {
        {u"Bold", 40, u"Bold"},
        {u"Bold", 100, u"Bold"},
        {u"Insert Page Break", 120, u"Insert P..."},
        {u"Insert, Page", 110, u"Insert..."}, // "Insert, " loses its comma and blank
        {u"Paste", 10, u"..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitListItemText(c.Text, c.Room, width), c.Shown);
}

TEST_F(ToolbarCustomizeFormTest, CommandItemsShowPictureCellsAndMarkNewCommands) {
    TCustomizeToolbarForm form;
    platform::TListBox& list = *form.PanelCmdLstBx;
    // Finds the first entry that has a picture; the index is negative for those without one, and
    // the loop stops as soon as one is found.
    int withPicture = -1;
    for (int i = 0; i < list.ItemCount() && withPicture < 0; ++i)
        if (M().GetButtonImages().ButtonImageIndex(int32_t(list.ItemData(i))) >= 0)
            withPicture = i;
    ASSERT_GE(withPicture, 0);
    const uint32_t white = 0xFFFFFFFFu;
    // Draws one item on a white image, so whatever is not white afterwards was put there by the
    // drawing.
    auto draw = [&](int index) {
        platform::TImage cell(200, kCommandListRowHeight, platform::TImageFormat::Argb32);
        cell.Fill(white);
        DrawCommandListItem(list, cell, index, false);
        return cell;
    };
    // Counts over the full height in the columns from x0 up to but not including x1. The mask
    // leaves alpha out of the comparison.
    auto coloured = [](const platform::TImage& cell, int x0, int x1) {
        int n = 0;
        for (int y = 0; y < cell.Height(); ++y)
            for (int x = x0; x < x1; ++x)
                n += (cell.Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        return n;
    };
    EXPECT_GT(coloured(draw(withPicture), 2, 25), 20) << "a raised cell with the picture";
    EXPECT_GT(coloured(draw(withPicture), 28, 200), 0) << "the text";

    // A new command's cell gets the red frame unless the manager says not to.
    const int32_t id = int32_t(list.ItemData(withPicture));
    // One pixel on the edge of the cell is enough to tell whether the frame was drawn.
    auto red = [](const platform::TImage& cell) { return (cell.Pixel(2, 1) & 0xFFFFFF) == 0xFF0000; };
    EXPECT_FALSE(red(draw(withPicture)));
    CommandManager().NewCommands = {id};
    EXPECT_TRUE(red(draw(withPicture)));
    M().Flags |= kTbNoNewMarks;
    EXPECT_FALSE(red(draw(withPicture)));
    M().Flags &= ~kTbNoNewMarks;

    // Inserted straight into the working list, so the list box shows the separator as item 0 only
    // after the refill.
    form.WorkingList().insert(form.WorkingList().begin(), Sep);
    form.FillToolbarList(Sep);
    EXPECT_EQ(coloured(draw(0), 0, 28), 0) << "a separator has no picture";
}

TEST_F(ToolbarCustomizeFormTest, OnlyCutOffItemsHintTheirFullText) {
    TCustomizeToolbarForm form;
    platform::TListBox& list = *form.PanelCmdLstBx;
    const std::u16string longText(80, u'W');
    // Two known items replace the toolbar's own: one that fits easily and one of 80 wide letters
    // that does not.
    list.SetItems({{u"Bold", 12000}, {longText, 12010}});
    // Half a row height aims at the middle of row 0, and one and a half at the middle of row 1. An
    // empty result means no hint.
    EXPECT_EQ(UpdateListItemHint(list, 40, kCommandListRowHeight / 2), u"");
    EXPECT_EQ(UpdateListItemHint(list, 40, kCommandListRowHeight + kCommandListRowHeight / 2), longText);
    EXPECT_EQ(UpdateListItemHint(list, 40, 6 * kCommandListRowHeight), u"") << "below the items";
}

TEST_F(ToolbarCustomizeFormTest, CustomizeCommandOpensTheDialog) {
    InstallCommands(); // the program's own handlers
    ASSERT_TRUE(CommandManager().IsCommandEnabled(6220));
    int runs = 0;
    SetDialogFormScript([&runs](platform::TForm& f) -> uint16_t {
        // Casting a pointer gives null for any other form, so runs counts only the customizing
        // dialog.
        runs += dynamic_cast<TCustomizeToolbarForm*>(&f) != nullptr;
        return kResultCancel;
    });
    CommandManager().ExecuteCommand(6220);
    EXPECT_EQ(runs, 1);
}

} // namespace
