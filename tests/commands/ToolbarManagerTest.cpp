/*
 * Runs the toolbar manager against a fake window width and checks the rows, panels, boxes and
 * menus it builds. A test usually opens a small RTF document, edits the stored slot settings or
 * the document's current formats, calls RebuildToolbars or UpdateButtonStates, and then looks
 * controls up by slot and command id. Commands that run are noted in Ran and their values in
 * ValueHandler, so a test clears Ran before an action it wants to judge alone. The manager and its
 * settings are reached through one global accessor, so the fixtures set them up and free the
 * toolbars around each test. The later tests cover the value boxes with their previews and the
 * drop-down menus.
 */
#include "CommandsTestSupport.h"
#include "support/DrawnMenuItems.h"
#include "commands/ToolbarShellServices.h"
#include "commands/Toolbars.h"
#include "document/CharFormats.h"
#include "document/Styles.h"
#include "foundation/drawing/Colors.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "foundation/ui/ScrollBars.h"
#include "platform/DocViewWindow.h"
#include "platform/Image.h"
#include "platform/Keys.h"
#include "platform/TextFit.h"
#include "platform/Toolbar.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int32_t Sep = kToolbarSeparator;
const char* const kRtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Some text.\\par}";

// The rows are filled to the main window's width; a fake on top gives
// them a width of the test's choosing and no main window to sit on.
class ToolbarManagerTest : public CommandsTest {
protected:
    // The base fixture is set up first and the width fake laid over it. The fake reads Width at
    // each call, so a test may change Width at any time before it rebuilds.
    void SetUp() override {
        CommandsTest::SetUp();
        ToolbarShellServices().ClientWidth = [this] { return Width; };
        ClearShownMessages();
    }
    // The toolbars go first, while the fixture and its width fake still exist. InstallCommands
    // comes last, after the base fixture has been torn down.
    void TearDown() override {
        ToolbarManager().FreeToolbars();
        CommandsTest::TearDown();
        InstallCommands();
    }
    TToolbarManager& M() { return ToolbarManager(); }
    // Uses at(), so a row that was never built throws and fails the test instead of reading past
    // the end.
    std::vector<int32_t> RowIds(int slot, size_t row) {
        std::vector<int32_t> ids;
        for (const TToolbarControl& c : M().Rows(slot).at(row).Controls)
            ids.push_back(c.Id);
        return ids;
    }
    // Only the Standard toolbar, with this list.
    void OnlyStandard(std::vector<int32_t> list) {
        // This changes the settings alone. The controls on screen follow at the next
        // RebuildToolbars, which the caller has to make.
        for (int s = 0; s < kStoredToolbarSlots; ++s)
            M().Settings.Slots[s].Visible = s == 0;
        M().Settings.Slots[0].Commands = std::move(list);
    }
    static platform::TKeyMessage Key(uint16_t key, uint8_t shift) { return {platform::TKeyNotification::KeyDown, key, shift}; }
    // One full press: the key goes down with the Ctrl bit set and comes up with it already
    // cleared. The clock does not move here, so two calls in a row are zero time apart unless the
    // test advances Now.
    void PressCtrl() {
        M().KeyDown(Key(platform::kVkControlKey, platform::kShiftByteCtrl));
        M().KeyUp(Key(platform::kVkControlKey, 0));
    }
    // True if the switch command ran at least once since Ran was last cleared, not only after the
    // latest press.
    bool Switched() const { return std::count(Ran.begin(), Ran.end(), kSwitchToolbarsId) > 0; }

    // Tests that want the commands to overflow lower this to 300 before they rebuild.
    int32_t Width = 1200;
};

TEST_F(ToolbarManagerTest, NarrowRowEndsWithSwitchAndMoreAndTheRestOverflows) {
    OpenActive(kRtf);
    Width = 300;
    M().RebuildToolbars();
    const std::vector<int32_t> first = RowIds(kToolbarStandard, 0);
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[first.size() - 2], kSwitchToolbarsId);
    EXPECT_EQ(first.back(), kMoreButtonsId);
    int32_t used = 1;
    for (const TToolbarControl& c : M().Rows(kToolbarStandard)[0].Controls)
        used += c.Width;
    // The sum starts at 1 and 47 pixels are added for the two buttons, so the widths in row 0 may
    // come to at most 246 of the 300 pixels.
    EXPECT_LE(used + 12 + 35, 294) << "room kept for Switch and More";
    // Every entry shows once: in row 0 or in the panel's rows of 150 pixels.
    std::vector<int32_t> shown;
    // Row 0 is the toolbar itself and the rows after it belong to the panel. More and the
    // separators are skipped, while Switch is collected like a command, so the built-in list has
    // to contain it for the comparison to hold.
    for (size_t r = 0; r < M().Rows(kToolbarStandard).size(); ++r) {
        int32_t rowUsed = 1;
        for (const TToolbarControl& c : M().Rows(kToolbarStandard)[r].Controls) {
            if (c.Id == kMoreButtonsId || c.Id == Sep)
                continue;
            shown.push_back(c.Id);
            rowUsed += c.Width;
            if (r > 0) {
                EXPECT_NE(c.Id, Sep) << "no separators in the panel";
            }
        }
        if (r > 0) {
            // The multiplication comes before the division so that whole-number arithmetic does
            // not lose the scale: if ScaleByDpi(96) gave 120, the limit would be 150 * 120 / 96 =
            // 187, plus the 1 that rowUsed starts with.
            EXPECT_LE(rowUsed, 150 * platform::ScaleByDpi(96) / 96 + 1) << "row " << r;
        }
    }
    std::vector<int32_t> expected;
    for (int32_t id : BuiltInToolbarCommands(kToolbarStandard))
        if (id != Sep)
            expected.push_back(id);
    // Sorting both lists leaves the order out of the comparison, but a command that is lost or
    // shown twice still makes them differ.
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
    ASSERT_NE(M().Panel(kToolbarStandard), nullptr);
    EXPECT_EQ(M().Panel(kToolbarStandard)->Width(), platform::ScaleByDpi(150) + 6);
}

TEST_F(ToolbarManagerTest, PicturelessCommandsShareSixGenericPictures) {
    // Seven commands for six pictures, so the last one shows what happens when the pictures run
    // out.
    OnlyStandard({4025, 4030, 233, 225, 325, 1270, 643});
    M().RebuildToolbars();
    const int32_t first = M().GetButtonImages().ButtonImageIndex(kFirstGenericPicture);
    std::vector<int32_t> images;
    for (const TToolbarControl& c : M().Rows(0)[0].Controls)
        images.push_back(c.Button->ImageIndex);
    // Pictures are handed out in the order of the row and start over after the sixth: the seventh
    // command, 643, gets the same picture as the first, 4025.
    EXPECT_EQ(images, (std::vector<int32_t>{first, first + 1, first + 2, first + 3, first + 4, first + 5, first}));
}

TEST_F(ToolbarManagerTest, BackAndForwardStayOnceAdded) {
    OpenActive(kRtf);
    bool navigable = true;
    // The lambda holds navigable by reference, so setting it to false below takes effect at the
    // next rebuild without installing a new fake.
    CommandShellServices().CanNavigate = [&](TDoc&, bool) { return navigable; };
    M().RebuildToolbars();
    auto hasBack = [&] {
        const std::vector<int32_t> ids = M().Rows(kToolbarExtended)[0].Controls.empty() ? std::vector<int32_t>()
                                                                                         : RowIds(kToolbarExtended, 0);
        return M().FindControl(kToolbarExtended, 4546) && M().FindControl(kToolbarExtended, 4547);
    };
    EXPECT_TRUE(hasBack()) << "on the last visible main toolbar";
    // The pair belongs to one toolbar only. With the default settings that is the Extended one, so
    // the Standard toolbar must not have it as well.
    EXPECT_FALSE(M().FindControl(kToolbarStandard, 4546));
    navigable = false;
    M().RebuildToolbars();
    EXPECT_TRUE(hasBack()) << "kept while disabled";
}

TEST_F(ToolbarManagerTest, ShownSlotsFollowPreviewHeadersAndFullScreen) {
    TDoc& doc = OpenActive(kRtf);
    M().RebuildToolbars();
    // The result is a bit mask with one bit per slot: 0b00111 means that slots 0, 1 and 2 are
    // shown.
    EXPECT_EQ(M().ShownSlots(), 0b00111);
    for (int s = 0; s < kStoredToolbarSlots; ++s)
        M().Settings.Slots[s].Visible = false;
    doc.PrintPreview = true;
    M().UpdateToolbars();
    EXPECT_EQ(M().ShownSlots(), 1 << kToolbarPreview) << "preview shows with the main toolbars hidden";
    doc.PrintPreview = false;
    bool full = true;
    ToolbarShellServices().ToolbarsHiddenByFullScreen = [&] { return full; };
    // Slot 0 is made visible again so that the empty mask below can come only from full screen,
    // not from every slot being switched off.
    M().Settings.Slots[0].Visible = true;
    M().UpdateToolbars();
    EXPECT_EQ(M().ShownSlots(), 0);
    // No time passes between these presses, so they would count as a double press if the toolbars
    // were shown. CtrlState staying 0 means the detector does not even begin to count.
    PressCtrl();
    PressCtrl();
    EXPECT_EQ(M().CtrlState, 0) << "double Ctrl does nothing while the toolbars are hidden";
    EXPECT_FALSE(Switched());
}

TEST_F(ToolbarManagerTest, DoubleCtrlSwitchesOnlyWithinTheDoubleClickTime) {
    // One more than the double-click time, the smallest whole step that is too slow.
    const uint64_t slow = uint64_t(platform::DoubleClickTime()) + 1;
    PressCtrl();
    Now += slow;
    PressCtrl();
    EXPECT_FALSE(Switched()) << "slower than the double-click time";
    // The press that came too late is not thrown away but starts a new pair, so a third press 50
    // later completes it.
    Now += 50;
    PressCtrl();
    EXPECT_TRUE(Switched()) << "a quick press after a slow one";

    Ran.clear();
    // Both the record of run commands and the detector are reset, or the switch that just happened
    // would spill over into the next part.
    M().CtrlState = 0;
    PressCtrl();
    // C goes down and up with Ctrl held, and then Ctrl is let go. The next press comes only 10
    // later, within the double-click time, so it is the other key that has to prevent the switch.
    M().KeyDown(Key('C', platform::kShiftByteCtrl));
    M().KeyUp(Key('C', platform::kShiftByteCtrl));
    M().KeyUp(Key(platform::kVkControlKey, 0));
    Now += 10;
    PressCtrl();
    EXPECT_FALSE(Switched()) << "Ctrl+C between resets the detector";

    // Ran is known to hold no switch here, so it needs no clearing. The clock stands still between
    // the two presses, which leaves the setting as the reason that nothing runs.
    M().Settings.DblCtrl = false;
    PressCtrl();
    PressCtrl();
    EXPECT_FALSE(Switched());
}

TEST_F(ToolbarManagerTest, OpeningTheFontBoxSwitchesToTheSetThatHasIt) {
    OpenActive(kRtf);
    TSingleToolbarSettings& formatting = M().Settings.Slots[kToolbarFormatting];
    // The font box moves from the main list to the alternative one, so the set in use at the
    // rebuild does not have it. Erasing after remove takes out every copy of the id, not just the
    // first.
    formatting.Commands.erase(std::remove(formatting.Commands.begin(), formatting.Commands.end(), 212100),
                              formatting.Commands.end());
    formatting.AlternativeCommands.insert(formatting.AlternativeCommands.begin(), 212100);
    M().RebuildToolbars();
    EXPECT_TRUE(M().OpenToolbarControl(212100));
    EXPECT_TRUE(M().AlternativeSet);
    // The box is looked up only after the call, because it comes onto the row when the sets are
    // switched.
    const TToolbarControl* box = M().FindControl(kToolbarFormatting, 212100);
    ASSERT_TRUE(box && box->Box);
    EXPECT_TRUE(box->Box->DroppedDown());
    EXPECT_FALSE(M().OpenToolbarControl(9080)) << "a button without an arrow";
}

// Regression: the lists opened only as wide as their boxes, cutting long
// names ("Noto S...CJK HK").
TEST_F(ToolbarManagerTest, BoxListsOpenWideEnoughForTheirItems) {
    OpenActive(kRtf);
    M().RebuildToolbars();
    for (int32_t id : {212100, 209050}) {
        SCOPED_TRACE(id);
        const TToolbarControl* box = M().FindControl(kToolbarFormatting, id);
        ASSERT_TRUE(box && box->Box);
        // The item is added to a box that is already built, so the list's width has to follow the
        // items it holds now and not those it was filled with.
        box->Box->AddItem(u"A name much longer than any toolbar box is wide");
        EXPECT_GT(box->Box->DropDownWidth(), box->Box->Width() + 12);
    }
}

TEST_F(ToolbarManagerTest, ButtonStatesFollowTheCommands) {
    TDoc& doc = OpenActive(kRtf);
    // Alignment 2 is right-aligned: button 9082 must be down and 9080, another button for
    // alignment, must not.
    doc.CurParFormat[kParAlignment] = 2;
    // The undefined value stands for a selection in which the format varies. The Bold button then
    // shows the mixed state.
    doc.CurCharFormat[kCharBold] = kUndefinedAttr;
    M().RebuildToolbars();
    M().UpdateButtonStates();
    const TToolbarControl* undo = M().FindControl(kToolbarStandard, 3840);
    ASSERT_TRUE(undo && undo->Button);
    EXPECT_FALSE(undo->Button->Enabled()) << "nothing to undo";
    // The customizing flag overrides what the commands report. Once it is cleared, the next update
    // lets the commands decide again.
    M().Flags |= kTbCustomizing;
    M().UpdateButtonStates();
    EXPECT_TRUE(undo->Button->Enabled()) << "all enabled while customising";
    M().Flags &= ~kTbCustomizing;
    M().UpdateButtonStates();
    const TToolbarControl* right = M().FindControl(kToolbarFormatting, 9082);
    ASSERT_TRUE(right && right->Button);
    EXPECT_TRUE(right->Button->Down()) << "the paragraph is right-aligned";
    EXPECT_FALSE(M().FindControl(kToolbarFormatting, 9080)->Button->Down());
    EXPECT_TRUE(M().FindControl(kToolbarFormatting, 12120)->Button->Mixed()) << "bold and not bold";
    EXPECT_TRUE(M().FindControl(kToolbarFormatting, 704)->Button->HasArrow()) << "704 always has an arrow";
    // The setting takes the arrow from 100, but 705 keeps its own whatever the setting says.
    M().Settings.DropDownMenus = false;
    EXPECT_FALSE(M().HasDropDown(100));
    EXPECT_TRUE(M().HasDropDown(705));
}

// Rows rebuilt with no document open (the window resized while a start-up
// question waits) offer none of the editing commands.
TEST_F(ToolbarManagerTest, RebuiltRowsTakeTheCommandsStatesAtOnce) {
    // UpdateButtonStates is deliberately absent: the rebuild itself must leave the new buttons in
    // the right state.
    M().RebuildToolbars();
    for (int32_t id : {3840, 3860, 3420, 3340, 3360}) {
        SCOPED_TRACE(id);
        const TToolbarControl* c = M().FindControl(kToolbarStandard, id);
        ASSERT_TRUE(c && c->Control);
        EXPECT_FALSE(c->Control->Enabled());
    }
}

TEST_F(ToolbarManagerTest, UndoButtonsTakeTheMenusCaption) {
    OpenActive(kRtf);
    // A single ampersand marks the access key and is dropped from the hint, while a doubled one
    // stands for a real ampersand: "Re&do Bold && Italic" becomes "Redo Bold & Italic".
    ToolbarShellServices().MainMenuCaption = [](int32_t id) {
        return std::string(id == 3840 ? "&Undo Typing" : "Re&do Bold && Italic");
    };
    M().RebuildToolbars();
    M().UpdateButtonStates();
    EXPECT_EQ(M().FindControl(kToolbarStandard, 3840)->Button->Hint(), "Undo Typing");
    EXPECT_EQ(M().FindControl(kToolbarStandard, 3860)->Button->Hint(), "Redo Bold & Italic");
}

TEST_F(ToolbarManagerTest, MorePanelStaysWhileAPopupOpensAndHidesAfter) {
    OpenActive(kRtf);
    Width = 300;
    M().RebuildToolbars();
    // The reference points into the row's own list, so the toolbars must not be rebuilt while this
    // test still uses it.
    const TToolbarControl& more = M().Rows(kToolbarStandard)[0].Controls.back();
    ASSERT_EQ(more.Id, kMoreButtonsId);
    more.Speed->Click();
    platform::TDropDownPanel* panel = M().Panel(kToolbarStandard);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->IsShown());
    EXPECT_TRUE(more.Speed->Down());
    M().HideDropDownForms();
    EXPECT_TRUE(panel->IsShown()) << "flag bit 2 keeps it while it opens";
    // The test clears the flag by hand to mark the end of the opening. From then on a request to
    // hide takes effect and also releases the More button.
    M().Flags &= ~kTbOpeningPopup;
    M().HideDropDownForms();
    EXPECT_FALSE(panel->IsShown());
    EXPECT_FALSE(more.Speed->Down()) << "its button comes up again";
}

// --- Value boxes ---------------------------------------------------------------

class ToolbarBoxesTest : public ToolbarManagerTest {
protected:
    // Each call rebuilds the toolbar with just these two boxes, so id has to be one of them. Take
    // the reference anew after another call instead of keeping an older one.
    TAdvComboBox& Box(int32_t id) {
        OnlyStandard({206100, 212200});
        M().RebuildToolbars();
        const TToolbarControl* c = M().FindControl(kToolbarStandard, id);
        EXPECT_TRUE(c && c->Box);
        return *c->Box;
    }
    void Type(TAdvComboBox& box, const std::u16string& text) {
        box.SetText(text);
        // BoxKeyPress takes the key by reference and may set it to 0 once it has dealt with it, so
        // the key needs a variable of its own.
        uint16_t enter = platform::kVkReturn;
        M().BoxKeyPress(box, enter);
    }
};

TEST_F(ToolbarBoxesTest, TypedNumbersRunTheirCommandOrAreRefused) {
    OpenActive(kRtf);
    struct Case {
        int32_t Box;
        const char16_t* Typed;
        int32_t Number; // -1: no command
        const char* Message;
    };
    // Sizes are typed in points and passed on in half-points: 10.5 gives 21. For 1000.2 the double
    // is 2000.4, cut to 2000, the same as for 1000 points, so it is accepted. 0.5 would be one
    // half-point, below the minimum of 1 point, and is refused. A zoom may carry a blank and a
    // percent sign.
    for (const Case& c : std::vector<Case>{
             {206100, u"150 %", 150, ""},
             {206100, u"5", -1, "The number must be between 10% and 500%."},
             {206100, u"abc", -1, "The specified number is invalid."},
             {212200, u"10.5", 21, ""},
             {212200, u"12.5", 25, ""},
             {212200, u"1000.2", 2000, ""},
             {212200, u"0.4", -1, "The number must be between 1 and 1000."},
             {212200, u"0.5", -1, "The number must be between 1 and 1000."},
             {212200, u"x", -1, "The specified number is invalid."},
         }) {
        SCOPED_TRACE(std::string(c.Typed, c.Typed + std::char_traits<char16_t>::length(c.Typed)));
        Ran.clear();
        ClearShownMessages();
        // The box is built again for each case, so text left by the one before cannot affect the
        // result.
        Type(Box(c.Box), c.Typed);
        if (c.Number >= 0) {
            EXPECT_EQ(Ran, std::vector<int32_t>{c.Box});
            EXPECT_EQ(ValueHandler->LastParam.number, c.Number);
            EXPECT_TRUE(ShownMessages().empty());
        } else {
            // Refused input runs no command and shows exactly one message, so LastParam is not
            // looked at here: it would still hold the value of an earlier case.
            EXPECT_TRUE(Ran.empty());
            ASSERT_EQ(ShownMessages().size(), 1u);
            EXPECT_EQ(ShownMessages()[0].Text, c.Message);
        }
    }
}

TEST_F(ToolbarBoxesTest, AChosenZoomItemPassesItsModeApartFromThePercent) {
    OpenActive(kRtf);
    TAdvComboBox& zoom = Box(206100);
    M().UpdateButtonStates();
    int pageWidth = -1;
    // The item is found by its text, so the test does not depend on where the modes stand in the
    // list.
    for (int i = 0; i < zoom.ItemCount(); ++i)
        if (zoom.ItemText(i) == u"Page Width")
            pageWidth = i;
    ASSERT_GE(pageWidth, 0);
    zoom.SetItemIndex(pageWidth);
    Ran.clear();
    uint16_t enter = platform::kVkReturn;
    M().BoxKeyPress(zoom, enter);
    ASSERT_EQ(Ran, std::vector<int32_t>{206100});
    // The choice travels in mode, while number stays an ordinary percentage. A handler must look
    // at mode first, or it would take Page Width for a plain 100%.
    EXPECT_EQ(ValueHandler->LastParam.mode, kZoomPageWidth);
    EXPECT_EQ(ValueHandler->LastParam.number, 100);
}

TEST_F(ToolbarBoxesTest, BoxesShowTheDocumentsValues) {
    TDoc& doc = OpenActive(kRtf);
    doc.Zoom = 150;
    TAdvComboBox& zoom = Box(206100);
    M().UpdateButtonStates();
    EXPECT_EQ(zoom.GetText(), u"150%");
    EXPECT_EQ(zoom.ItemCount(), 13) << "nine percents and four modes in page view";
    doc.CurCharFormat[kCharSize] = 24;
    // This call rebuilds the toolbar, which is why the zoom box is checked before it and not used
    // afterwards.
    TAdvComboBox& size = Box(212200);
    M().UpdateButtonStates();
    EXPECT_EQ(size.GetText(), u"12") << "24 half-points";
    uint16_t esc = platform::kVkEscape;
    M().BoxKeyPress(size, esc);
    EXPECT_EQ(esc, 0) << "Esc is swallowed";
}

TEST_F(ToolbarBoxesTest, TheFontAndZoomBoxesShowTheirValuesWhole) {
    OpenActive(kRtf);
    OnlyStandard({206100, 212100});
    M().RebuildToolbars();
    // 500% is the highest zoom that the box accepts when typed, so it is tested along with the
    // common 100%.
    for (const auto& [id, text] : std::vector<std::pair<int32_t, std::u16string>>{
             {212100, u"Times New Roman"}, {206100, u"100%"}, {206100, u"500%"}}) {
        SCOPED_TRACE(id);
        const TToolbarControl* c = M().FindControl(kToolbarStandard, id);
        ASSERT_TRUE(c && c->Box);
        c->Box->SetText(text);
        EXPECT_LE(platform::NeededTextWidth(*c->Box), c->Box->Width())
            << "regression: the boxes took the desktop's larger font and cut \"Times New Rom\"";
    }
}

TEST_F(ToolbarBoxesTest, SizePreviewDrawsTheSizeLarger) {
    OpenActive(kRtf);
    // The program's main window takes the options' colour scheme at start-up.
    TColorScheme scheme;
    scheme.LoadFromText(Options().Colors);
    ASSERT_TRUE(ColorManager());
    ColorManager()->ApplyOptionsScheme(scheme);
    TAdvComboBox& size = Box(212200);
    TComboBoxHint* hint = nullptr;
    // The preview window is found among the components that the box owns, by its type.
    for (platform::TComponent* c : size.Components())
        if (auto* h = dynamic_cast<TComboBoxHint*>(c))
            hint = h;
    ASSERT_TRUE(hint) << "the size box has a preview";
    // Counts the pixels that differ from the one at (3, 3), which is taken as the background. The
    // preview must therefore leave that corner free of text. The image is declared before the
    // device context that draws on it, so it outlives it.
    auto inkOf = [&](int item) {
        platform::TImage image(200, 120, platform::TImageFormat::Argb32);
        auto dc = platform::CreateMemoryDC(&image);
        M().PaintBoxPreview(*hint, *dc, item);
        int ink = 0;
        const uint32_t page = image.Pixel(3, 3);
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                ink += image.Pixel(x, y) != page;
        return ink;
    };
    const int small = inkOf(0), large = inkOf(size.ItemCount() - 1);
    EXPECT_GT(small, 0);
    // Ink grows roughly with the square of the size, so a factor of four is easily reached if each
    // item is drawn at its true size. The test relies on the list running from small to large.
    EXPECT_GT(large, small * 4) << "drawn at its own size";
}

TEST_F(ToolbarBoxesTest, TheUnderlineBoxDrawsEachKindAsASample) {
    OpenActive(kRtf);
    OnlyStandard({212400});
    M().RebuildToolbars();
    const TToolbarControl* c = M().FindControl(kToolbarStandard, 212400);
    ASSERT_TRUE(c && c->Box);
    TAdvComboBox& box = *c->Box;
    ASSERT_TRUE(box.ItemPainter()) << "owner-drawn";
    ASSERT_EQ(box.ItemCount(), 18);
    // Returns the pixel rows that hold at least one dark pixel. The cell is filled with white
    // first, so whatever the painter leaves alone does not count as ink.
    auto inkRows = [&](int index) {
        platform::TImage cell(85, 18, platform::TImageFormat::Argb32);
        cell.Fill(0xFFFFFFFFu);
        box.ItemPainter()(box, cell, index, false);
        std::vector<int> rows;
        for (int y = 0; y < cell.Height(); ++y) {
            int ink = 0;
            for (int x = 0; x < cell.Width(); ++x)
                ink += (cell.Pixel(x, y) & 0xFF) < 0x80;
            if (ink > 0)
                rows.push_back(y);
        }
        return rows;
    };
    const std::vector<int> single = inkRows(2), doubled = inkRows(3);
    ASSERT_FALSE(single.empty()) << "a line, not a name";
    EXPECT_GT(doubled.size(), single.size()) << "a double line has two rows of ink";
    // Written text covers many pixel rows, whereas a line sample covers only a few, so more than
    // three rows tells the two apart.
    EXPECT_GT(inkRows(0).size(), 3u) << "(None) is written";
}

// A bullet list and styles that differ by one format each from "Plain".
const char* const kStyleRtf =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
    "{\\*\\listtable{\\list\\listsimple1{\\listlevel\\levelnfc23{\\leveltext\\'01\\'b7;}{\\levelnumbers;}"
    "\\fi-360\\li720}\\listid5}}{\\*\\listoverridetable{\\listoverride\\listid5\\listoverridecount0\\ls1}}"
    "{\\stylesheet{\\s0\\f0\\fs24 Normal;}{\\s1\\f0\\fs24 Plain;}{\\s2\\ls1\\f0\\fs24 Plaix;}"
    "{\\s3\\qc\\f0\\fs24 Plaiy;}{\\s4\\li2000\\f0\\fs24 Plaiz;}{\\s5\\b\\f0\\fs48 Plaiw;}"
    "{\\s6\\f0\\fs24 A style whose name is far wider than the preview window;}{\\s7 \\'dcber;}}"
    "\\pard\\s1 Some text.\\par}";

TEST_F(ToolbarBoxesTest, TheStylePreviewLaysTheNameOutInTheStylesFormats) {
    TDoc& doc = OpenActive(kStyleRtf);
    ASSERT_TRUE(doc.Styles);
    // An unknown name is reported as a failure but does not stop the test; index 0 is returned so
    // that the lines after it still have a style to work on.
    auto index = [&](const char* name) {
        for (int32_t i = 0; i < doc.Styles->Count(); ++i)
            if ((*doc.Styles)[i].DisplayName == name)
                return i;
        ADD_FAILURE() << name;
        return 0;
    };
    auto sample = [&](const char* name) { return StylePreviewSample(doc, index(name), 0xFFFFFF); };
    const platform::TImage plain = sample("Plain");
    ASSERT_GT(plain.Width(), 10);
    // The style names differ from "Plain" only in their last letter, so their widths are nearly
    // the same and a difference of 3 pixels is allowed for that letter. Anything beyond it comes
    // from the format.
    struct Case { const char* Style; int MinExtraWidth, MaxExtraWidth; bool Taller; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {"Plaix", 12, 200, false, "the list's bullet stands before the name"},
             {"Plaiy", -3, 3, false, "a centred style is drawn from the left all the same"},
             {"Plaiz", -3, 3, false, "the indent is not drawn as blank room"},
             {"Plaiw", 10, 200, true, "bold at twice the size"}}) {
        SCOPED_TRACE(c.Why);
        const platform::TImage s = sample(c.Style);
        EXPECT_GE(s.Width() - plain.Width(), c.MinExtraWidth);
        EXPECT_LE(s.Width() - plain.Width(), c.MaxExtraWidth);
        // The limit lies halfway between the same height and double: with a plain sample 20 pixels
        // high, only one above 30 counts as taller. The 24-point style passes it, and a bullet or
        // an indent must not.
        EXPECT_EQ(s.Height() > plain.Height() * 3 / 2, c.Taller) << s.Height() << " " << plain.Height();
    }
    // Count() is one past the last style. An index out of range gives an empty image instead of
    // reading beyond the list.
    EXPECT_EQ(StylePreviewSample(doc, doc.Styles->Count(), 0xFFFFFF).Width(), 0) << "no such style";
    // The literal is split after \xdc because a hex escape takes in every hex digit that follows,
    // and the b and e of "ber" are hex digits too.
    EXPECT_EQ(StylePreviewText(doc, index("\xdc" "ber")), u"\u00dcber") << "names are in the user's code page";

    // A reference into the document's own list, so the hot key set here is seen by the calls that
    // follow.
    TStyle& style = (*doc.Styles)[index("Plain")];
    style.HotKey = 0x3106; // Ctrl+Alt+1
    EXPECT_EQ(StylePreviewText(doc, index("Plain")),
              u"Plain (" + Utf8ToWide(HotKeyManager().KeyCodeToText(0x3106)) + u")");
    EXPECT_GT(sample("Plain").Width(), plain.Width() + 20) << "the hot key is written too";
}

TEST_F(ToolbarBoxesTest, TheStyleBoxShowsNamesBeyondAsciiInTheProgramsCodePage) {
    TDoc& doc = OpenActive(kStyleRtf);
    OnlyStandard({209050});
    M().RebuildToolbars();
    const TToolbarControl* c = M().FindControl(kToolbarStandard, 209050);
    ASSERT_TRUE(c && c->Box);
    int32_t item = -1;
    for (int i = 0; i < c->Box->ItemCount(); ++i)
        if (c->Box->ItemText(i) == u"\u00dcber")
            item = i;
    ASSERT_GE(item, 0) << "regression: each byte was widened as a signed char, so \\'dc showed as U+FFDC";
    // An item's data is the index of its style in the document, while the paragraph stores the
    // number found in that style's own paragraph format. The two need not be equal, so the number
    // is read through the style.
    doc.CurParFormat[kParStyle] = (*doc.Styles)[int32_t(c->Box->ItemData(item))].ParFormat[kParStyle];
    M().UpdateButtonStates();
    EXPECT_EQ(c->Box->GetText(), u"\u00dcber");
}

TEST_F(ToolbarBoxesTest, TheStylePreviewGrowsForALongName) {
    TDoc& doc = OpenActive(kStyleRtf);
    // The program's main window takes the options' colour scheme at start-up.
    TColorScheme scheme;
    scheme.LoadFromText(Options().Colors);
    ASSERT_TRUE(ColorManager());
    ColorManager()->ApplyOptionsScheme(scheme);
    OnlyStandard({209050});
    M().RebuildToolbars();
    const TToolbarControl* c = M().FindControl(kToolbarStandard, 209050);
    ASSERT_TRUE(c && c->Box);
    TAdvComboBox& box = *c->Box;
    TComboBoxHint* hint = nullptr;
    for (platform::TComponent* child : box.Components())
        if (auto* h = dynamic_cast<TComboBoxHint*>(child))
            hint = h;
    ASSERT_TRUE(hint) << "the style box has a preview";
    int32_t longName = -1, shortName = -1;
    for (int i = 0; i < box.ItemCount(); ++i) {
        // Only the style with the very long name has more than 40 characters, so its length is
        // enough to find it.
        if (box.ItemText(i).size() > 40)
            longName = i;
        if (box.ItemText(i) == u"Plain")
            shortName = i;
    }
    ASSERT_GE(longName, 0);
    ASSERT_GE(shortName, 0);
    // Sets the starting size that the window is measured against: 200 pixels wide and 30 high.
    hint->SetBounds(0, 0, 200, 30);
    box.SetItemIndex(shortName);
    // Idle is called by hand, as no message loop runs here. It fits the window to the item
    // selected at that moment, so the selection has to be made first.
    hint->Idle();
    const platform::TImage narrow = StylePreviewSample(doc, int32_t(box.ItemData(shortName)), 0xFFFFFF);
    EXPECT_EQ(hint->Width(), 200) << "a short name fits";
    // The height is the sample's plus 20 pixels, but never below the starting 30: a sample 8 high
    // leaves 30, and one 19 high gives 39.
    EXPECT_EQ(hint->Height(), std::max(30, narrow.Height() + 20));
    box.SetItemIndex(longName);
    hint->Idle();
    const platform::TImage wide = StylePreviewSample(doc, int32_t(box.ItemData(longName)), 0xFFFFFF);
    EXPECT_GT(wide.Width(), 200);
    EXPECT_EQ(hint->Width(), wide.Width() + 20) << "the window grows to the line and 10 pixels each side";
}

// --- Drop-down menus -------------------------------------------------------------

TEST_F(ToolbarManagerTest, MenusWithNothingToOfferSayEmpty) {
    OpenActive(kRtf);
    for (const auto& [which, id] : std::vector<std::pair<TDropDownMenu, int32_t>>{
             {TDropDownMenu::General, 3620},     // no recent inserted files
             {TDropDownMenu::FormatPalette, 702}, // no format palette
         }) {
        SCOPED_TRACE(id);
        // The menu is filled when it is about to open, so its items may only be read after this
        // call.
        M().DropDownMenuPopup(which, id);
        TMenuItem& items = M().Menu(which).Items();
        ASSERT_EQ(items.Count(), 1);
        EXPECT_EQ(items.Item(0).Caption, "(Empty)");
        EXPECT_FALSE(items.Item(0).Enabled);
    }
    M().DropDownMenuPopup(TDropDownMenu::General, 4020);
    TMenuItem* invert = FindMenuItemByTag(M().Menu(TDropDownMenu::General), 4020);
    ASSERT_TRUE(invert);
    EXPECT_TRUE(invert->Default) << "the button's own command is the default";
    // The General menu also served 3620 above and is filled again for each command. The exact
    // count would give away an "(Empty)" entry left over from before.
    EXPECT_EQ(M().Menu(TDropDownMenu::General).Items().Count(), 6);
}

TEST_F(ToolbarManagerTest, UnderlineMenuChecksTheCurrentKindAndSetsOne) {
    TDoc& doc = OpenActive(kRtf);
    doc.CurCharFormat[kCharUnderline] = 3;
    M().DropDownMenuPopup(TDropDownMenu::Underline, 12160);
    TMenu& menu = M().Menu(TDropDownMenu::Underline);
    ASSERT_EQ(menu.Items().Count(), 18);
    EXPECT_TRUE(menu.Items().Item(3).Checked) << "double";
    TMenuView& view = M().MenuView(TDropDownMenu::Underline);
    // The view has to be built before its items can be found by id or painted.
    view.Build();
    const platform::TImage single = view.Native().PaintItem(view.IdOf(menu.Items().Item(2)), false);
    ASSERT_FALSE(single.IsNull());
    EXPECT_EQ(single.Width() >= 100, true);
    int ink = 0;
    for (int x = 0; x < single.Width(); ++x)
        for (int y = 0; y < single.Height(); ++y)
            ink += (single.Pixel(x, y) & 0xFF) < 0x60;
    EXPECT_GT(ink, 20) << "the item is drawn as a sample";
    ASSERT_TRUE(view.OnClick);
    view.OnClick(menu.Items().Item(15));
    EXPECT_EQ(Ran, std::vector<int32_t>{212400});
    // The place in the menu is not the value sent: item 15 passes 11. Code that handles a click
    // must not use the item's index as the underline kind.
    EXPECT_EQ(ValueHandler->LastParam.number, 11) << "wave";
}

// The New button's drop-down: every caption inked whole (the longest,
// "Encrypted Document (COD)", was cut short), and the template command's
// toolbar picture in the image column.
TEST_F(ToolbarManagerTest, TheNewMenuShowsWholeCaptionsAndTheToolbarPictures) {
    OpenActive(kRtf);
    M().DropDownMenuPopup(TDropDownMenu::General, 100);
    TMenu& menu = M().Menu(TDropDownMenu::General);
    ASSERT_TRUE(menu.OwnerDraw);
    ASSERT_TRUE(menu.Images && menu.DisabledImages) << "the toolbar pictures";
    TMenuView& view = M().MenuView(TDropDownMenu::General);
    view.Build();
    const TToolbarButtonImages& images = M().GetButtonImages();
    int pictures = 0;
    for (int i = 0; i < menu.Items().Count(); ++i) {
        TMenuItem& item = menu.Items().Item(i);
        if (item.IsSeparator())
            continue;
        SCOPED_TRACE(item.Caption);
        const platform::TImage shown = view.Native().PaintItem(view.IdOf(item), false);
        ASSERT_FALSE(shown.IsNull());
        // Checked first because two blank pictures would also have equal ink and pass the
        // comparison below.
        EXPECT_GT(InkedPixels(shown), 20);
        // The same item is drawn with ample width for comparison. A caption cut short in the menu
        // would have less ink than that one.
        EXPECT_EQ(InkedPixels(shown), InkedPixels(DrawnWide(item, shown.Height()))) << "the caption whole";
        const platform::TImage* picture = images.Normal().Image(images.ButtonImageIndex(item.Tag));
        // Items without a toolbar picture of their own have had their caption checked by now and
        // skip only the picture part.
        if (!picture || images.ButtonImageIndex(item.Tag) <= 0)
            continue;
        ++pictures;
        const std::optional<platform::TPoint> at = FindPicture(shown, *picture, shown.Height() + 2);
        ASSERT_TRUE(at) << "the picture in the image column";
        // The right edge of a 16-pixel picture must lie in the left quarter of the item: in one
        // 240 pixels wide, a picture at 4 ends at 20, well before 60.
        EXPECT_LT(at->X + 16, shown.Width() / 4);
    }
    // Without this the loop could skip the picture check for each item and the test would still
    // pass.
    EXPECT_GE(pictures, 1) << "Create From Template has a picture";
}

TEST_F(ToolbarManagerTest, ColumnsMenuOpensInTwoColumns) {
    OpenActive(kRtf);
    M().DropDownMenuPopup(TDropDownMenu::Columns, 15600);
    TMenuView& view = M().MenuView(TDropDownMenu::Columns);
    view.Build();
    view.Native().Popup(100, 100);
    EXPECT_TRUE(view.Native().IsPoppedUp());
    // The column count is read while the menu is open, after Popup has laid it out.
    EXPECT_EQ(view.Native().PopupColumnCount(), 2) << "\"2 columns\" starts the second";
    const platform::TImage shot = view.Native().GrabPopup();
    EXPECT_GT(shot.Width(), shot.Height() / 2);
}

// The result lists the entries that begin a new column. The first column begins at 0 and is not
// listed, so four columns give three numbers. Five entries need 115 of the 300 pixels, which makes
// one column and an empty list.
TEST(ToolbarMenuColumnsTest, TallMenusSplitIntoEqualColumns) {
    // 40 palette entries of 23 pixels in 300 pixels of room: 12 rows fit,
    // so four columns of ten.
    EXPECT_EQ(MenuColumnStarts(40, 23, 300), (std::vector<int32_t>{10, 20, 30}));
    EXPECT_TRUE(MenuColumnStarts(5, 23, 300).empty());
}

} // namespace

namespace {

TEST_F(ToolbarManagerTest, PickedHighlightTurnsTheMarkerOnOrAppliesIt) {
    TDoc& doc = OpenActive(kRtf);
    // A fake on top: the main window's mouse tool.
    const TTypingServices saved = TypingServices();
    int32_t mode = 0;
    TypingServices().MouseToolMode = [&] { return mode; };
    // Tells ColorPicked which button's palette the colour came from, as no palette is really
    // opened here.
    M().DroppedId = 704;
    M().ColorPicked(0x00FF00);
    EXPECT_EQ(Options().Internal.HiliteCol, 0x00FF00);
    EXPECT_EQ(Ran, std::vector<int32_t>{704}) << "the marker mode goes on";
    Ran.clear();
    // The fake reads mode by reference, so the marker tool counts as active from here on. The same
    // pick then runs 12500 on the selection instead of 704.
    mode = kMouseToolHighlight;
    doc.SelectAll();
    M().ColorPicked(0x0000FF);
    EXPECT_EQ(Ran, std::vector<int32_t>{12500}) << "in the marker mode the selection is highlighted at once";
    TypingServices() = saved;
}

} // namespace
