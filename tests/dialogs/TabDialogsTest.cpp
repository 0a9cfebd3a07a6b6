/*
 * Drives the tab stop dialogs and the tabs command through a form script and checks the table
 * index, default width and messages that come out. A typical test interns a table of packed stops,
 * puts its index in a TTabChange and hands that to Run with work for the main form. That work can
 * open the position form, which lands in the same script and takes its answer from a queue on the
 * fixture. Results are read by turning the index back into stops. The script and message hook are
 * shared by the program, so they are cleared after a test.
 */
#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "dialogs/styles/EditTabs.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/PaperSizes.h"
#include "editing/Operations.h"
#include "files/OpenDriver.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/ui/MessageBoxes.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform;

// The tab dialogs as the program installs them, worked by a script in place
// of the person; the position dialog is answered by `Positions` in turn
// (empty text for Cancel) and messages are recorded.
class TabDialogsTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        SetMessageDialog([this](const TShownMessage& m) {
            Messages.push_back(m.Text);
            return TMessageAnswer(kResultOK);
        });
    }
    void TearDown() override {
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        SharedServicesTest::TearDown();
    }

    // Runs the tabs dialog with `work`, answering the position dialog from
    // Positions (twips; -1 cancels).
    bool Run(TTabChange& change, bool hideDefault, const std::function<uint16_t(TEditTabsForm&)>& work,
             int32_t select = int32_t(kNoTabStop)) {
        SetDialogFormScript([this, work](TForm& form) -> uint16_t {
            // The script is entered again while work is still running: a click on add or modify
            // opens the position form inside the tabs form. The form's type tells the two calls
            // apart.
            if (auto* tabs = dynamic_cast<TEditTabsForm*>(&form))
                return work(*tabs);
            auto& position = dynamic_cast<TEditTabStopForm&>(form);
            // Noted before the answer is typed, so it is what the dialog itself offered; -1 stands
            // for an empty box.
            StartPositions.push_back(position.TabStopUpDnEdt->Empty() ? -1 : MeasureUnitToTwips(position.TabStopUpDnEdt->Value()));
            // An exhausted queue also cancels. With {} and with {-1} the dialog is cancelled
            // alike, but the second uses up its entry.
            if (Positions.empty() || Positions.front() < 0) {
                if (!Positions.empty())
                    Positions.erase(Positions.begin());
                return kResultCancel;
            }
            // Twips are turned into the current unit and formatted by the box itself, so the tests
            // do not depend on which unit is set.
            position.TabStopUpDnEdt->SetText(position.TabStopUpDnEdt->FormatValue(TwipsToMeasureUnit(Positions.front())));
            Positions.erase(Positions.begin());
            return OK(position);
        });
        return ShowTabsDialog(change, *TabManager(), select, hideDefault);
    }
    static uint16_t OK(TStdDlgForm& form) {
        // Clicking runs the form's own checks. When they refuse the input the result stays 0,
        // which the tests use to see that the dialog is still open.
        form.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        return form.ModalResult();
    }
    static int32_t Table(std::initializer_list<uint32_t> stops) {
        TTabTable table;
        for (uint32_t s : stops)
            table.Add(s);
        // Put in order before interning, so callers may list stops freely and later refer to them
        // by index in position order.
        table.Sort();
        return TabManager()->Intern(table);
    }
    static std::vector<uint32_t> Stops(int32_t index) {
        // An index without a table, such as -1, gives an empty list.
        const TTabTable* table = TabManager()->Table(index);
        return table ? table->Stops() : std::vector<uint32_t>{};
    }

    // Used up from the front, in twips. Unused entries would carry over into a later Run, so a
    // test with several runs assigns the queue afresh.
    std::vector<int32_t> Positions;
    std::vector<int32_t> StartPositions;
    std::vector<std::string> Messages;
};

TEST_F(TabDialogsTest, OkWithoutChangesGivesTheSameTableAndWidth) {
    TTabChange change;
    change.DefaultTab = 720;
    change.TabTable = Table({PackTabStop(1440, kTabRight, kLeaderDots), PackTabStop(2880, kTabBar, kLeaderNone)});
    // An unchanged table must come back under this very index, not merely with equal stops.
    const int32_t before = change.TabTable;
    ASSERT_TRUE(Run(change, false, [](TEditTabsForm& f) {
        EXPECT_EQ(f.TabStopLstBx->ItemCount(), 2);
        EXPECT_EQ(f.SelectedIndex(), 0) << "the first stop is selected";
        EXPECT_TRUE(f.RightAlignRadBtn->Checked());
        EXPECT_TRUE(f.DotsLeaderRadBtn->Checked());
        return OK(f);
    }));
    EXPECT_EQ(change.TabTable, before);
    EXPECT_EQ(change.DefaultTab, 720);
}

TEST_F(TabDialogsTest, AGivenStopIsSelected) {
    TTabChange change;
    change.TabTable = Table({PackTabStop(720, kTabLeft, kLeaderNone), PackTabStop(1440, kTabCenter, kLeaderNone)});
    // The result of Run is ignored, as the checks sit inside the script and the dialog is simply
    // cancelled afterwards.
    Run(change, false, [](TEditTabsForm& f) {
        EXPECT_EQ(f.SelectedIndex(), 1);
        EXPECT_TRUE(f.CenterAlignRadBtn->Checked());
        return uint16_t(kResultCancel);
    }, 1);
}

TEST_F(TabDialogsTest, CancelLeavesTheSettings) {
    TTabChange change;
    change.DefaultTab = 720;
    change.TabTable = Table({PackTabStop(1440, kTabLeft, kLeaderNone)});
    // The deletion below happens in the open form; comparing with this copy shows that it does not
    // reach the caller's settings on Cancel.
    const TTabChange before = change;
    EXPECT_FALSE(Run(change, false, [](TEditTabsForm& f) {
        f.DelTabStopBtnClick();
        return uint16_t(kResultCancel);
    }));
    EXPECT_EQ(change.TabTable, before.TabTable);
    EXPECT_EQ(change.DefaultTab, before.DefaultTab);
}

TEST_F(TabDialogsTest, EditingTheTable) {
    // With no stop asked for, the dialog starts on the first one, so cases that do not pick an
    // item act on this stop at 1440. Deleting it, for example, moves the selection to 2880.
    const uint32_t left1 = PackTabStop(1440, kTabLeft, kLeaderNone);
    const uint32_t center2 = PackTabStop(2880, kTabCenter, kLeaderHyphens);
    struct Case {
        const char* Why;
        std::vector<int32_t> Positions;
        std::function<void(TEditTabsForm&)> Work;
        std::vector<uint32_t> Expected;
        int32_t SelectedPosition;
    };
    // Expected is the whole table after OK, and SelectedPosition is the stop left selected just
    // before OK, so a case checks both the edit and where the selection ends up.
    for (const Case& c : std::vector<Case>{
             {"add puts a left stop in order", {720},
              [](TEditTabsForm& f) { f.AddTabStopBtnClick(); },
              {PackTabStop(720, kTabLeft, kLeaderNone), left1, center2}, 720},
             {"adding at an existing position only selects it", {2880},
              [](TEditTabsForm& f) { f.AddTabStopBtnClick(); }, {left1, center2}, 2880},
             {"a cancelled position adds nothing", {-1},
              [](TEditTabsForm& f) { f.AddTabStopBtnClick(); }, {left1, center2}, 1440},
             {"modify moves the stop with its kind", {4320},
              [](TEditTabsForm& f) {
                  // Item 1 is the centred stop at 2880. Moved to 4320, it keeps its centre
                  // alignment and hyphen leader.
                  f.TabStopLstBx->SetItemIndex(1);
                  f.EditTabStopBtnClick();
              },
              {left1, PackTabStop(4320, kTabCenter, kLeaderHyphens)}, 4320},
             {"moving onto another stop merges into that one", {1440},
              [](TEditTabsForm& f) {
                  // The centred stop at 2880 is moved to 1440, where a left stop already stands.
                  // That one survives with its own alignment and leader, so a single stop remains.
                  f.TabStopLstBx->SetItemIndex(1);
                  f.EditTabStopBtnClick();
              },
              {left1}, 1440},
             {"delete removes the selected stop", {},
              [](TEditTabsForm& f) { f.DelTabStopBtnClick(); }, {center2}, 2880},
             {"an alignment button retypes the selected stop", {},
              [](TEditTabsForm& f) { f.DecimalAlignRadBtn->SetChecked(true); },
              {PackTabStop(1440, kTabDecimal, kLeaderNone), center2}, 1440},
             {"a leader button sets the leader", {},
              [](TEditTabsForm& f) { f.UlineLeaderRadBtn->SetChecked(true); },
              {PackTabStop(1440, kTabLeft, kLeaderUnderline), center2}, 1440},
         }) {
        SCOPED_TRACE(c.Why);
        // Replaced for each case, so an answer left by one cannot feed the next.
        Positions = c.Positions;
        TTabChange change;
        change.TabTable = Table({left1, center2});
        int32_t selected = -1;
        ASSERT_TRUE(Run(change, false, [&](TEditTabsForm& f) {
            c.Work(f);
            const int32_t i = f.SelectedIndex();
            // Taken as a position and not an index, since adding or merging shifts the indices. It
            // is read before OK, while the form is still open.
            selected = i >= 0 ? TabStopPosition(f.Table().Stop(i)) : -1;
            return OK(f);
        }));
        EXPECT_EQ(Stops(change.TabTable), c.Expected);
        EXPECT_EQ(selected, c.SelectedPosition);
        EXPECT_TRUE(Messages.empty());
    }
}

TEST_F(TabDialogsTest, ModifyStartsAtTheStopAndAddStartsEmpty) {
    // Both position dialogs are cancelled, because the test is about the values they open with.
    Positions = {-1, -1};
    TTabChange change;
    change.TabTable = Table({PackTabStop(1440, kTabLeft, kLeaderNone)});
    Run(change, false, [](TEditTabsForm& f) {
        f.AddTabStopBtnClick();
        // The list's double-click handler is called directly and must act like modify: the box
        // opens with 1440, after the empty one from add.
        f.TabStopLstBx->OnDblClick(f.TabStopLstBx);
        return OK(f);
    });
    EXPECT_EQ(StartPositions, (std::vector<int32_t>{-1, 1440}));
}

TEST_F(TabDialogsTest, BarStopsKeepTheirStoredLeader) {
    TTabChange change;
    change.TabTable = Table({PackTabStop(1440, kTabBar, kLeaderDots)});
    ASSERT_TRUE(Run(change, false, [](TEditTabsForm& f) {
        EXPECT_TRUE(f.BarAlignRadBtn->Checked());
        EXPECT_FALSE(f.DotsLeaderRadBtn->Enabled()) << "a bar stop has no leader to choose";
        EXPECT_FALSE(f.DotsLeaderRadBtn->Checked());
        // Changing the kind brings the leader choice back, and the dots stored under the bar stop
        // reappear. Clearing the stored leader along with the disabled buttons would lose them.
        f.LeftAlignRadBtn->SetChecked(true);
        EXPECT_TRUE(f.DotsLeaderRadBtn->Enabled());
        return OK(f);
    }));
    EXPECT_EQ(Stops(change.TabTable), (std::vector<uint32_t>{PackTabStop(1440, kTabLeft, kLeaderDots)}));
}

TEST_F(TabDialogsTest, AFullTableRefusesAnotherStop) {
    TTabTable table;
    // Fills the table up to its limit at 100, 200 and so on, already in ascending order, so no
    // sort is needed before interning.
    for (int32_t i = 1; i <= MaxTabStops; ++i)
        table.Add(PackTabStop(100 * i, kTabLeft, kLeaderNone));
    TTabChange change;
    change.TabTable = TabManager()->Intern(table);
    // Not a position in the table, so the request really is for one more stop and not a selection
    // of an existing one.
    Positions = {9000};
    ASSERT_TRUE(Run(change, false, [](TEditTabsForm& f) {
        f.AddTabStopBtnClick();
        return OK(f);
    }));
    EXPECT_EQ(Messages, (std::vector<std::string>{"The Number of Tab Positions in a Tab Table cannot exceed 50."}));
    EXPECT_EQ(StartPositions.size(), 0u) << "the position dialog never opens";
    // The refused stop leaves the full table as it was, and OK still returns it.
    EXPECT_EQ(int32_t(Stops(change.TabTable).size()), MaxTabStops);
}

TEST_F(TabDialogsTest, AnEmptiedTableIsNone) {
    TTabChange change;
    change.TabTable = Table({PackTabStop(1440, kTabLeft, kLeaderNone)});
    ASSERT_TRUE(Run(change, false, [](TEditTabsForm& f) {
        f.DelTabStopBtnClick();
        // With no stop selected there is nothing to modify or retype, so the buttons are disabled
        // and no alignment stays checked.
        EXPECT_FALSE(f.EditTabStopBtn->Enabled());
        EXPECT_FALSE(f.LeftAlignRadBtn->Enabled());
        EXPECT_FALSE(f.LeftAlignRadBtn->Checked());
        return OK(f);
    }));
    // A table without stops is given back as -1, the same value that stands for no table on the
    // way in, and not as the index of an empty table.
    EXPECT_EQ(change.TabTable, -1);
}

TEST_F(TabDialogsTest, DefaultWidthBox) {
    TTabChange change;
    change.DefaultTab = 720;
    change.TabTable = -1;
    ASSERT_TRUE(Run(change, false, [](TEditTabsForm& f) {
        f.DefTabStopUpDnEdt->SetText("abc");
        // The first OK is refused and records the message; the script then corrects the width in
        // the same open form and presses again.
        EXPECT_EQ(OK(f), 0) << "an invalid width keeps the dialog open";
        f.DefTabStopUpDnEdt->SetText(f.DefTabStopUpDnEdt->FormatValue(TwipsToMeasureUnit(1440)));
        return OK(f);
    }));
    EXPECT_EQ(Messages, (std::vector<std::string>{"The specified number is invalid."}));
    EXPECT_EQ(change.DefaultTab, 1440);

    // Hidden, as the style editor asks: never checked and never returned.
    change.DefaultTab = 333;
    ASSERT_TRUE(Run(change, true, [](TEditTabsForm& f) {
        EXPECT_FALSE(f.DefTabStopUpDnEdt->Visible());
        EXPECT_FALSE(f.DefTabStopLbl->Visible());
        return OK(f);
    }));
    EXPECT_EQ(change.DefaultTab, 333);
}

TEST_F(TabDialogsTest, APositionOutsideTheRangeIsRefused) {
    // The position dialog is shown on its own here, so this script expects that form directly and
    // takes no answers from the queue.
    SetDialogFormScript([](TForm& form) -> uint16_t {
        auto& f = dynamic_cast<TEditTabStopForm&>(form);
        f.TabStopUpDnEdt->SetText(f.TabStopUpDnEdt->FormatValue(TwipsToMeasureUnit(40000)));
        EXPECT_EQ(OK(f), 0);
        f.TabStopUpDnEdt->SetText("");
        EXPECT_EQ(OK(f), 0) << "an empty box is no position";
        f.TabStopUpDnEdt->SetText(f.TabStopUpDnEdt->FormatValue(TwipsToMeasureUnit(2160)));
        return OK(f);
    });
    // Begins right-aligned with dots but comes back as a plain left stop: the dialog replaces the
    // whole packed value. A caller that wants to keep alignment and leader must put them back
    // itself.
    uint32_t stop = PackTabStop(1440, kTabRight, kLeaderDots);
    ASSERT_TRUE(ShowTabPositionDialog(stop));
    EXPECT_EQ(stop, PackTabStop(2160, kTabLeft, kLeaderNone));
    // One message for the value out of range and one for the empty box; the accepted 2160 adds
    // none.
    EXPECT_EQ(Messages.size(), 2u);
}

// The "&Tabs..." command: the dialog on the caret paragraph, applied as one
// undoable change.
TEST_F(TabDialogsTest, TabsCommandIsOneUndoableChange) {
    const std::string rtf = "{\\rtf1\\ansi\\deftab720{\\fonttbl{\\f0 Times New Roman;}}\\pard\\tx1440 one\\par}";
    TDoc doc;
    TDocOpeningOptions o;
    o.Source = kSourceMemory;
    o.Format = 0;
    o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
    o.Length = static_cast<int32_t>(rtf.size());
    ASSERT_TRUE(OpenDocument(doc, o));
    // The function refers to the local document, so the services must be reset before this test
    // ends.
    DocShellServices().ActiveDocument = [&doc] { return &doc; };
    doc.UpdateSelectionFormats();
    // The paragraph stores the index of an interned table, so undo can be checked by comparing
    // this number.
    const int32_t before = doc.Par(0).Format[kParTabTable];
    ASSERT_EQ(Stops(before).size(), 1u);

    Positions = {2880};
    SetDialogFormScript([](TForm& form) -> uint16_t {
        if (auto* tabs = dynamic_cast<TEditTabsForm*>(&form)) {
            tabs->AddTabStopBtnClick();
            return OK(*tabs);
        }
        auto& position = dynamic_cast<TEditTabStopForm&>(form);
        position.TabStopUpDnEdt->SetText(position.TabStopUpDnEdt->FormatValue(TwipsToMeasureUnit(2880)));
        return OK(position);
    });
    // Going through the command manager tests the installed command with its undo record, not just
    // the dialog.
    CommandManager().ExecuteCommand(9280);
    EXPECT_EQ(Stops(doc.Par(0).Format[kParTabTable]),
              (std::vector<uint32_t>{PackTabStop(1440, kTabLeft, kLeaderNone), PackTabStop(2880, kTabLeft, kLeaderNone)}));
    ASSERT_TRUE(CanUndo(doc));
    Undo(doc);
    EXPECT_EQ(doc.Par(0).Format[kParTabTable], before);
    // The history is empty after one undo, so the command recorded a single change and loading the
    // document recorded none.
    EXPECT_FALSE(CanUndo(doc));
    ResetDocShellServices();
}

} // namespace
