/*
 * Checks where document windows are put and how the floating windows that go with them behave.
 * Tile rectangles are first tested as plain arithmetic; the other tests open real documents, run
 * commands by number and then read frame rectangles, show states, zoom and scroll positions.
 * Side-by-side state, the dispatcher's flags and the options are shared by the whole program, so
 * the tests set the options they depend on before they start the mode. Pending events are
 * processed after a command, before its result is read.
 */
#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "platform/DocViewWindow.h"
#include "platform/EventLoopHooks.h"
#include "platform/Keys.h"
#include "platform/Toolbar.h"
#include "shell/DocWindowTestSupport.h"
#include "shell/WindowArrangement.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using platform::TRect;

TEST(TilePlacesTest, RowsColumnsAndGrids) {
    struct TCase {
        int32_t Count;
        bool Horizontal;
        std::vector<TRect> Places;
    };
    // Rectangles are left, top, right, bottom in an area of 600 by 400. Four windows tiled
    // horizontally fill the grid column by column, while five tiled vertically fill it row by row:
    // 5 / 2 gives two in the first row, 300 wide, and the remaining three share the second at 200
    // each.
    const TCase cases[] = {
        {1, true, {{0, 0, 600, 400}}},
        {2, true, {{0, 0, 600, 200}, {0, 200, 600, 400}}},
        {2, false, {{0, 0, 300, 400}, {300, 0, 600, 400}}},
        {3, false, {{0, 0, 200, 400}, {200, 0, 400, 400}, {400, 0, 600, 400}}},
        {4, true, {{0, 0, 300, 200}, {0, 200, 300, 400}, {300, 0, 600, 200}, {300, 200, 600, 400}}},
        // The window left over goes to the last line.
        {5, false, {{0, 0, 300, 200}, {300, 0, 600, 200}, {0, 200, 200, 400}, {200, 200, 400, 400}, {400, 200, 600, 400}}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TilePlaces(c.Count, 600, 400, c.Horizontal), c.Places) << c.Count << " " << c.Horizontal;
    // No windows give an empty list, so the division into lines must not be reached with a count
    // of zero.
    EXPECT_TRUE(TilePlaces(0, 600, 400, true).empty());
}

class WindowArrangementTest : public DocWindowTest {
protected:
    // The floating windows go at the end, as the program's shutdown frees them.
    void TearDown() override {
        FreeWindowServices();
        DocWindowTest::TearDown();
    }
    static platform::TDocViewWindow& Window(TDoc& doc) { return Form(doc).Native(); }
    // The idle work's refresh: the document bar shows once two documents are open.
    void Settle() {
        Main->UpdateUI();
        platform::ProcessPendingEvents();
    }
    // Events are processed before returning, so that what a test reads next includes the work a
    // command left in the queue.
    static void Run(int32_t id) {
        CommandManager().ExecuteCommand(id);
        platform::ProcessPendingEvents();
    }
};

TEST_F(WindowArrangementTest, TilingAndCascadingPlaceEveryWindow) {
    TDoc& a = Open("alpha");
    TDoc& b = Open("beta");
    // The document bar takes its place before the tiling. If it appeared afterwards, the area
    // measured below could differ from the one the windows were tiled in.
    Settle();
    ASSERT_TRUE(CommandManager().IsCommandEnabled(90020));
    Run(90020);
    const platform::TPoint area = Window(a).FrameAreaFullSize();
    // Stacked: the active window (b) last, at the bottom.
    EXPECT_EQ(Window(a).FrameGeometry(), (TRect{0, 0, area.X, area.Y / 2}));
    EXPECT_EQ(Window(b).FrameGeometry(), (TRect{0, area.Y / 2, area.X, area.Y}));
    // Now the halves are side by side, and the active window is again the last one, on the right.
    Run(90040);
    EXPECT_EQ(Window(b).FrameGeometry(), (TRect{area.X / 2, 0, area.X, area.Y}));
    // Cascading starts the first window at the left edge and moves the next one a step to the
    // right without changing its width.
    Run(90000);
    const int32_t step = Window(a).CascadeStep();
    EXPECT_EQ(Window(a).FrameGeometry().Left, 0);
    EXPECT_EQ(Window(b).FrameGeometry().Left, step);
    EXPECT_EQ(Window(b).FrameGeometry().Width(), Window(a).FrameGeometry().Width());
}

TEST_F(WindowArrangementTest, BrowseObjectPickerSetsTheKindAndCloses) {
    TDoc& doc = Open("alpha");
    // Set before the picker opens, because the button shown down follows from it: a button's tag
    // is 4230 plus the kind, so kind 4 is 4234, and the click on 4232 further down stores 2.
    Options().Internal.NavObjType = 4;
    Run(kCmdSelectBrowseObject);
    TFloatingToolbar* picker = BrowseObjectPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->Showing());
    EXPECT_EQ(picker->Caption(), "Select object");
    ASSERT_EQ(picker->ImageButtons.size(), 12u);
    // Two rows of six: Find first, Section last.
    EXPECT_EQ(picker->ImageButtons.front()->Tag, 4230);
    EXPECT_EQ(picker->ImageButtons.back()->Tag, 4233);
    const platform::TScreenRect button = TDocForm::Of(doc)->BrowseObjectButtonRect();
    EXPECT_LE(picker->Left() + picker->Width(), button.Left) << "left of the browse-object button";
    for (platform::TToolButton* b : picker->ImageButtons)
        EXPECT_EQ(b->Down(), b->Tag == 4234) << b->Tag;

    platform::TToolButton* heading = picker->ImageButtons[1];
    ASSERT_EQ(heading->Tag, 4232);
    heading->Click();
    platform::ProcessPendingEvents();
    EXPECT_EQ(Options().Internal.NavObjType, 2);
    EXPECT_FALSE(picker->Showing()) << "choosing a kind closes the picker";
    Run(kCmdSelectBrowseObject);
    // Closing hides the picker and does not destroy it, which is why the pointer taken at the
    // first opening can still be used here.
    EXPECT_EQ(BrowseObjectPicker(), picker) << "made once";
    EXPECT_TRUE(picker->ImageButtons[1]->Down());
    // The picker also closes when a command is run through the command manager, with no click on
    // one of its buttons.
    Run(4241);
    EXPECT_FALSE(picker->Showing());
}

TEST_F(WindowArrangementTest, TheBrowseObjectButtonStaysDownWhileThePickerIsOpen) {
    TDoc& doc = Open("alpha");
    TDocForm& form = *TDocForm::Of(doc);
    struct Case {
        std::function<void(TFloatingToolbar&)> Close;
        const char* Why;
    };
    // Four separate ways to close the picker, and the button in the document window has to come up
    // after each. The picker is opened anew for each case, so none depends on how the one before
    // it ended.
    for (const Case& c : std::vector<Case>{
             {[](TFloatingToolbar& p) { p.ImageButtons[1]->Click(); }, "a kind is chosen"},
             {[](TFloatingToolbar& p) { platform::SendKeyToWidget(p.Widget(), 'A', 0); }, "a key is pressed"},
             {[](TFloatingToolbar& p) { p.DoActivate(false); }, "the picker loses the focus"},
             {[](TFloatingToolbar&) { ShowBrowseObjectPicker(false); }, "the picker is closed"}}) {
        SCOPED_TRACE(c.Why);
        Run(kCmdSelectBrowseObject);
        TFloatingToolbar* picker = BrowseObjectPicker();
        ASSERT_TRUE(picker && picker->Showing());
        EXPECT_TRUE(form.BrowseObjectButtonDown());
        // The focus case calls DoActivate directly and so does not depend on the desktop moving
        // the focus.
        c.Close(*picker);
        platform::ProcessPendingEvents();
        EXPECT_FALSE(picker->Showing());
        EXPECT_FALSE(form.BrowseObjectButtonDown()) << "the button is released";
    }
}

TEST_F(WindowArrangementTest, TheWheelOverThePickerScrollsTheDocument) {
    std::string body;
    // Enough lines to make the document taller than its window; otherwise there would be nowhere
    // to scroll.
    for (int i = 0; i < 80; ++i)
        body += "line\\par ";
    TDoc& doc = Open(body);
    Run(kCmdSelectBrowseObject);
    TFloatingToolbar* picker = BrowseObjectPicker();
    ASSERT_TRUE(picker && picker->Showing());
    // Read with the picker already open, so that a scroll caused by opening it would not count as
    // the wheel's.
    const int32_t before = doc.ScrollPos.Y;
    // The event goes to the picker's own widget and -120 is one notch, so the document can move
    // only if the picker passes the wheel on.
    platform::SendWheelToWidget(picker->Widget(), {2, 2}, -120, 0);
    platform::ProcessPendingEvents();
    EXPECT_GT(doc.ScrollPos.Y, before) << "a notch towards the user scrolls down";
}

TEST_F(WindowArrangementTest, ShowStatesAndMinimizeAll) {
    TDoc& a = Open("alpha");
    TDoc& b = Open("beta");
    Run(90162);
    // States are 0 for normal, 1 for minimised and 2 for maximised. The command for the state a
    // window already has is disabled, as the next check shows.
    EXPECT_EQ(Window(b).ShowState(), 2);
    EXPECT_FALSE(CommandManager().IsCommandEnabled(90162));
    Run(90160);
    EXPECT_EQ(Window(b).ShowState(), 0);
    // Restoring all has nothing to do while no window is minimised. It becomes enabled after 90060
    // and is disabled again once it has run.
    EXPECT_FALSE(CommandManager().IsCommandEnabled(90080));
    Run(90060);
    EXPECT_EQ(Window(a).ShowState(), 1);
    EXPECT_EQ(Window(b).ShowState(), 1);
    EXPECT_FALSE(CommandManager().IsCommandEnabled(90060));
    EXPECT_TRUE(CommandManager().IsCommandEnabled(90080));
    Run(90080);
    EXPECT_EQ(Window(a).ShowState(), 0);
    EXPECT_EQ(Window(b).ShowState(), 0);
    EXPECT_FALSE(CommandManager().IsCommandEnabled(90080));
}

TEST_F(WindowArrangementTest, SideBySideSplitsTheAreaAndEndingRestoresTheWindows) {
    for (const bool leftAndRight : {true, false}) {
        Options().Internal.SideBySide_Orientation = leftAndRight;
        Options().Internal.SideBySide_Zoom = 80;
        Options().Internal.SideBySide_ZoomKind = 0;
        TDoc& a = Open("alpha");
        TDoc& b = Open("beta");
        // One window gets a place of its own and the other is maximised, so that ending the mode
        // has to bring back both a rectangle and a show state.
        Window(a).SetFrameGeometry({10, 10, 300, 300});
        Window(b).SetShowState(2);
        const int32_t zoomBefore = b.Zoom;
        Settle();
        Run(kCmdSideBySide);
        ASSERT_EQ(SideBySideState().Doc, &b); // the active one first
        ASSERT_EQ(SideBySideState().Other, &a);
        EXPECT_NE(GetDocDispatcher()->Flags & kDispSideBySide, 0);
        ASSERT_NE(SideBySideToolbar(), nullptr);
        EXPECT_TRUE(SideBySideToolbar()->Showing());
        const platform::TPoint area = Window(a).FrameAreaFullSize();
        // The pair shares the area less 4 pixels each way. An area of 1000 by 704 gives w = 996
        // and h = 700, so the windows meet at 498 when side by side and at 350 when stacked.
        const int32_t w = area.X - 4, h = area.Y - 4;
        // A maximised window has to return to the normal state first, or it could not take its
        // half.
        EXPECT_EQ(Window(b).ShowState(), 0);
        if (leftAndRight) {
            EXPECT_EQ(Window(b).FrameGeometry(), (TRect{0, 0, w / 2, h}));
            EXPECT_EQ(Window(a).FrameGeometry(), (TRect{w / 2, 0, w, h}));
        } else {
            EXPECT_EQ(Window(b).FrameGeometry(), (TRect{0, 0, w, h / 2}));
            EXPECT_EQ(Window(a).FrameGeometry(), (TRect{0, h / 2, w, h}));
        }
        EXPECT_EQ(a.Zoom, 80);
        EXPECT_EQ(b.Zoom, 80);
        EXPECT_EQ(GetActiveDocument(), &b);

        // The same command ends the mode. The toolbar is hidden but still exists, so it can be
        // asked whether it shows.
        Run(kCmdSideBySide);
        EXPECT_EQ(GetDocDispatcher()->Flags & kDispSideBySide, 0);
        EXPECT_FALSE(SideBySideToolbar()->Showing());
        EXPECT_EQ(Window(a).FrameGeometry(), (TRect{10, 10, 300, 300}));
        EXPECT_EQ(Window(b).ShowState(), 2);
        EXPECT_EQ(b.Zoom, zoomBefore);
        EXPECT_EQ(SideBySideState().Doc, nullptr);
        // The second orientation starts from a fresh form and fresh documents. The SetUp after the
        // last round leaves a fixture for the framework's own TearDown to take down.
        TearDown();
        SetUp();
    }
}

TEST_F(WindowArrangementTest, TheSideBySideWindowShowsPicturesWithHintsAndCheckedStates) {
    constexpr int32_t kCmdSyncScroll = 90401;
    Open("alpha");
    Open("beta");
    Settle();
    Run(kCmdSideBySide);
    ASSERT_NE(SideBySideToolbar(), nullptr);
    const auto& buttons = SideBySideToolbar()->Buttons;
    ASSERT_EQ(buttons.size(), 6u);
    for (const TFloatingToolbar::TCommandButton& b : buttons) {
        SCOPED_TRACE(b.Command);
        // Tiling borrows the window menu's pictures; only closing has none.
        EXPECT_EQ(b.Picture, b.Command != kCmdSideBySide);
        // A button with a picture has no text, so its hint, hot key included, is what names the
        // command to the user.
        if (b.Picture) {
            EXPECT_TRUE(b.Button->Text().empty());
            EXPECT_EQ(b.Button->Hint(), CommandManager().GetCommandHint(b.Command, kHintWithHotKey));
            EXPECT_EQ(b.Button->Width(), 23);
        } else {
            EXPECT_EQ(b.Button->Text(), "Close Side by Side");
        }
    }
    const TFloatingToolbar::TCommandButton& sync = buttons.front();
    ASSERT_EQ(sync.Command, kCmdSyncScroll);
    // Brings the button in line with the option first. After the click below there is no such
    // call, so the click itself has to refresh the button.
    SideBySideToolbar()->UpdateButtons();
    EXPECT_EQ(sync.Button->Down(), CommandManager().IsCommandChecked(kCmdSyncScroll));
    SideBySideToolbar()->ButtonClick(kCmdSyncScroll);
    EXPECT_EQ(sync.Button->Down(), CommandManager().IsCommandChecked(kCmdSyncScroll)) << "follows the toggle";
    // Ends the mode while both documents are still open.
    Run(kCmdSideBySide);
}

TEST_F(WindowArrangementTest, SwitchingPairsKeepsTheFirstSavedStateAndClosingEndsIt) {
    TDoc& a = Open("alpha");
    TDoc& b = Open("beta");
    Window(a).SetFrameGeometry({10, 10, 300, 300});
    // The two rectangles differ, so a mix-up of the windows on restoring would show.
    Window(b).SetFrameGeometry({20, 20, 320, 320});
    SetSideBySide(&a, &b);
    // Swapping sets up the pair again; what is saved stays from before.
    Run(90406);
    EXPECT_EQ(SideBySideState().Doc, &b);
    // Two null documents end the mode. Had the swap saved the places again, the windows would come
    // back here as halves of the area and not at the rectangles set above.
    SetSideBySide(nullptr, nullptr);
    EXPECT_EQ(Window(a).FrameGeometry(), (TRect{10, 10, 300, 300}));
    EXPECT_EQ(Window(b).FrameGeometry(), (TRect{20, 20, 320, 320}));

    SetSideBySide(&a, &b);
    // Closing one of the pair ends the mode without a command, and the window that stays gets its
    // old place back. Only a is read from here on.
    GetDocDispatcher()->CloseDocument(b, true);
    platform::ProcessPendingEvents();
    EXPECT_EQ(GetDocDispatcher()->Flags & kDispSideBySide, 0);
    EXPECT_EQ(SideBySideState().Doc, nullptr);
    EXPECT_EQ(Window(a).FrameGeometry(), (TRect{10, 10, 300, 300}));
}

TEST_F(WindowArrangementTest, SynchronisedScrollingMovesThePartnerAndKeepsTheDistance) {
    TDoc& a = Open(Paragraphs(1500, "alpha"));
    TDoc& b = Open(Paragraphs(1500, "beta"));
    // Set before the pair is made, so that the first scroll moves one window alone and the command
    // below switches synchronising on, not off.
    Options().Internal.SideBySide_SyncScroll = false;
    Options().Internal.SideBySide_Zoom = 100;
    Options().Internal.SideBySide_ZoomKind = kZoomPercent;
    SetSideBySide(&b, &a);
    EXPECT_EQ(a.SideBySideOffset, 0);
    EXPECT_EQ(b.SideBySideOffset, 0);
    // Every page laid out, so that the scroll range holds the positions used.
    a.RepaginateAll();
    b.RepaginateAll();
    // The positions used go up to 1000 plus the distance between the windows. In a shorter
    // document a scroll could stop at the end and the sums below would not hold.
    ASSERT_GT(b.ScrollExtent.Y, 3000);

    const int32_t aStart = a.ScrollPos.Y;
    b.ScrollTo({0, 300});
    EXPECT_EQ(a.ScrollPos.Y, aStart) << "not synchronised yet";
    // Switching it on keeps the distance the two windows have now.
    Run(90401);
    ASSERT_TRUE(Options().Internal.SideBySide_SyncScroll);
    // A window's offset is added to its own position to get its partner's, so the two offsets are
    // opposites. With aStart at 0 the distance is -300: scrolling b to 500 puts a at 200, and
    // scrolling a to 1000 puts b at 1300.
    const int32_t distance = aStart - 300;
    EXPECT_EQ(b.SideBySideOffset, distance);
    EXPECT_EQ(a.SideBySideOffset, -distance);

    b.ScrollTo({0, 500});
    EXPECT_EQ(a.ScrollPos.Y, 500 + distance) << "the partner follows at its distance";
    a.ScrollTo({0, 1000});
    EXPECT_EQ(b.ScrollPos.Y, 1000 - distance) << "either side leads";

    Run(90401);
    // A scroll to 0 would move b if the two were still tied; b has to stay where the last
    // synchronised scroll left it.
    a.ScrollTo({0, 0});
    EXPECT_EQ(b.ScrollPos.Y, 1000 - distance) << "switched off: the windows scroll apart";
    SetSideBySide(nullptr, nullptr);
}

} // namespace
