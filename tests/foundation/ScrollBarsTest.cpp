/*
 * Drives scroll bars, combo boxes with their preview hint, and wide-text controls by calling their
 * event methods directly, without real mouse or keyboard input. Results are read back from the
 * controls or counted in callbacks. The toolbar services, played events and idle handler are
 * shared by the whole process, so tests that replace the services reset them when done. A preview
 * reads its combo's highlight when it idles, so the drop-down, highlight and idle calls must come
 * in that order.
 */
#include "foundation/ui/ScrollBars.h"

#include "foundation/sound/Sounds.h"
#include "foundation/ui/FormBase.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

TEST(ScrollBarsTest, ScrollCodesMoveWithin32BitRange) {
    struct Case { TScrollCode Code; int32_t Thumb; int32_t Expect; const char* Why; };
    // Every case starts at 100000 in the range 0 to 200000, with steps of 10 and 500. Bottom goes
    // to Max itself; the page size is not subtracted here, as it is for the wheel.
    for (const Case& c : std::vector<Case>{
             {TScrollCode::LineUp, 0, 99990, "a line up"},
             {TScrollCode::LineDown, 0, 100010, "a line down"},
             {TScrollCode::PageUp, 0, 99500, "a page up"},
             {TScrollCode::PageDown, 0, 100500, "a page down"},
             {TScrollCode::ThumbTrack, 150000, 150000, "dragged beyond 16 bits"},
             {TScrollCode::ThumbPosition, 199999, 199999, "dropped near the end"},
             {TScrollCode::ThumbTrack, 250000, 200000, "dragged past Max: clamped"},
             {TScrollCode::Top, 0, 0, "to the top"},
             {TScrollCode::Bottom, 0, 200000, "to the bottom"},
             {TScrollCode::EndScroll, 5, 100000, "other codes leave it"}}) {
        SCOPED_TRACE(c.Why);
        TScrollBar95 bar(nullptr, TScrollBarKind::Vertical);
        bar.SetParams(100000, 0, 200000);
        bar.SmallChange = 10;
        bar.LargeChange = 500;
        int changes = 0;
        // Attached after SetParams, so setting the starting position is not counted.
        bar.OnChange = [&](TComponent*) { ++changes; };
        std::vector<int32_t> dragged;
        bar.OnTrackBarDragEvent = [&](TComponent*, int32_t p) { dragged.push_back(p); };
        bar.DoScroll(c.Code, c.Thumb);
        EXPECT_EQ(bar.Position(), c.Expect);
        // OnChange reports real movement only: a code that leaves the position alone must not fire
        // it.
        EXPECT_EQ(changes, c.Expect != 100000 ? 1 : 0);
        // A drag reports the raw thumb value before clamping, so 250000 is passed on although the
        // position stops at 200000. Dropping the thumb reports no drag.
        EXPECT_EQ(dragged, c.Code == TScrollCode::ThumbTrack ? std::vector<int32_t>{c.Thumb} : std::vector<int32_t>{});
    }
}

TEST(ScrollBarsTest, PageSizeAndWheel) {
    TScrollBar95 bar(nullptr, TScrollBarKind::Vertical);
    EXPECT_EQ(bar.PageSize(), 18);
    bar.SetPageSize(200);
    EXPECT_EQ(bar.ControlPageSize(), 200);
    bar.SetParams(0, 0, 1000);
    bar.SmallChange = 20;
    // Lines per wheel notch are a system setting, so it is read here. One notch is 120 units; with
    // 3 lines and a step of 20 it moves the position by 60.
    int lines = WheelScrollLines();
    bar.DoMouseWheel(-120); // toward the user: down
    EXPECT_EQ(bar.Position(), 20 * lines);
    // A hundred notches overshoot the range by far. The limit is 1000 - 200 = 800, where the last
    // page is fully in view.
    bar.DoMouseWheel(-120 * 100);
    EXPECT_EQ(bar.Position(), 800) << "never beyond Max - PageSize";
    bar.DoMouseWheel(120 * 100);
    EXPECT_EQ(bar.Position(), 0);
}

TEST(ScrollBarsTest, EndOfDragReportsCancelMode) {
    TScrollBar95 bar(nullptr);
    int cancels = 0;
    bar.OnCancelMode = [&](TComponent*) { ++cancels; };
    bar.DoReleaseCapture();
    bar.CancelMode();
    // Losing the mouse capture and an explicit cancel both end in the same callback, once each.
    EXPECT_EQ(cancels, 2);
}

namespace {

class AdvComboTest : public testing::Test {
protected:
    void SetUp() override {
        ResetToolbarListServices();
        ClearPlayedEvents();
        Combo.SetItems({{u"Arial", 0}, {u"Courier New", 0}, {u"Times New Roman", 0}});
        Combo.SetItemIndex(0);
        // Connected last, so choosing the initial item in SetUp does not add to Changes.
        Combo.OnChange = [this](TComponent*) { ++Changes; };
    }
    void TearDown() override { ResetToolbarListServices(); }
    TAdvComboBox Combo{nullptr};
    int Changes = 0;
};

} // namespace

TEST_F(AdvComboTest, CancelledChoiceChangesNothing) {
    Combo.DoDropDown();
    // Opening the list plays exactly one sound event; SetUp cleared the record of earlier ones.
    EXPECT_EQ(PlayedEvents(), std::vector<int32_t>{410});
    // Highlighting is only a preview. The item index changes when the choice ends with true, so
    // cancelling has nothing to undo.
    Combo.DoHighlight(2);
    Combo.DoEndChoice(false);
    EXPECT_TRUE(Combo.ClosedByCancel);
    EXPECT_EQ(Combo.ItemIndex(), 0);
    EXPECT_EQ(Combo.GetText(), u"Arial");
    EXPECT_EQ(Changes, 0);
    // The edit keeps its text after the cancel until the next drop-down.
    Combo.SetText(u"Courier New");
    // The new text was ignored because ClosedByCancel is still set; the next drop-down clears the
    // flag.
    EXPECT_EQ(Combo.GetText(), u"Arial");
    Combo.DoDropDown();
    EXPECT_FALSE(Combo.ClosedByCancel);
    Combo.DoHighlight(1);
    Combo.DoEndChoice(true);
    EXPECT_EQ(Combo.ItemIndex(), 1);
    EXPECT_EQ(Changes, 1);
}

TEST_F(AdvComboTest, ArrowKeysOpenAClosedList) {
    // The Down key is used up by opening the list. It must not also move the selection, or an Esc
    // right after it would leave a different item.
    EXPECT_TRUE(Combo.DispatchKeyDown(kVkDown, 0));
    EXPECT_TRUE(Combo.DroppedDown());
    EXPECT_EQ(Combo.ItemIndex(), 0) << "no item was chosen";
    EXPECT_TRUE(Combo.DispatchKeyDown(kVkEscape, 0));
    EXPECT_FALSE(Combo.DroppedDown());
    EXPECT_EQ(Changes, 0);
}

TEST_F(AdvComboTest, CancelOnAToolbarHandsEscToTheToolbar) {
    int kept = 0;
    // Fakes a combo on a popup toolbar. The lambdas below capture locals of this test, and
    // TearDown drops them.
    ToolbarListServices().IsOnToolbar = [](const TControl&) { return true; };
    ToolbarListServices().IsOnPopupToolbar = [](const TControl&) { return true; };
    ToolbarListServices().KeepPopupToolbarOpen = [&] { ++kept; };
    std::vector<uint16_t> keys;
    Combo.OnKeyDown = [&](TComponent*, uint16_t& key, TShiftState) { keys.push_back(key); };
    Combo.DoDropDown();
    Combo.DoEndChoice(false);
    EXPECT_EQ(kept, 1);
    EXPECT_TRUE(keys.empty()) << "the Esc comes after the current event";
    // The Esc is queued, not sent from inside DoEndChoice, so it reaches OnKeyDown only when the
    // pending events run.
    ProcessPendingEvents();
    EXPECT_EQ(keys, std::vector<uint16_t>{kVkEscape});
}

TEST(ComboHintTest, PreviewGoesLeftOnlyInTheRightHalf) {
    TScreenRect screen{0, 0, 1280, 1024};
    struct Case { int ComboLeft; int Expect; const char* Why; };
    // The preview goes at the combo's left plus the third argument; the fourth is its own width.
    // 930 + 150 + 200 is 1280, just the screen edge, and still fits. 1100 would end at 1450, so
    // the preview flips to 1100 - 200 = 900. Both conditions are needed: a combo at 500 lies left
    // of the middle at 640 and keeps its preview on the right even when it runs off the screen.
    for (const Case& c : std::vector<Case>{{100, 100 + 150, "room on the right"},
                                           {1100, 1100 - 200, "would cross the right edge"},
                                           {930, 930 + 150, "fits exactly up to the edge"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(ComboHintLeft(c.ComboLeft, 120, 150, 200, screen) , c.Expect);
    }
    // Crossing the edge but left of the middle: stays on the right.
    EXPECT_EQ(ComboHintLeft(500, 120, 900, 200, screen), 1400);
}

TEST(ComboHintTest, PreviewFollowsTheHighlightedItem) {
    ResetToolbarListServices();
    TAdvComboBox combo(nullptr);
    combo.SetItems({{u"a", 0}, {u"b", 0}, {u"c", 0}});
    std::vector<int> painted;
    auto* hint = new TComboBoxHint(combo, [&](TComboBoxHint&, TDeviceContext&, int index) { painted.push_back(index); }, 30, 200);
    combo.DoDropDown();
    EXPECT_TRUE(hint->Visible());
    EXPECT_EQ(hint->Width(), 200);
    EXPECT_EQ(hint->Height(), 30);
    // Nothing has been highlighted yet, so this idle call paints nothing.
    hint->Idle();
    combo.DoHighlight(2);
    hint->Idle();
    // The second idle call finds the same item and must not paint again; otherwise the preview
    // would be redrawn whenever the program is idle.
    hint->Idle();
    EXPECT_EQ(painted, (std::vector<int>{2}));
    combo.DoEndChoice(true);
    EXPECT_FALSE(hint->Visible());
    EXPECT_FALSE(IdleHandler()) << "the idle hook is handed back";

    ToolbarListServices().IsOnToolbar = [](const TControl&) { return true; };
    // The preview setting comes from the toolbar services, so the combo has to count as being on a
    // toolbar for this to take effect.
    ToolbarListServices().ListPreviewsOn = [] { return false; };
    combo.DoDropDown();
    EXPECT_FALSE(hint->Visible()) << "previews switched off";
    combo.DoEndChoice(false);
    // There is no fixture here to restore the shared services, so the test does it itself.
    ResetToolbarListServices();
}

TEST(UnicodeControlsTest, WideItemsAndTextRoundTrip) {
    TWideStringList list;
    int a = 0, b = 0;
    list.AddObject(u"\u0391\u03b8\u03ae\u03bd\u03b1", &a);
    list.AddObject(u"\u6771\u4eac", &b);
    TComboBoxW combo(nullptr);
    combo.SetWideItems(list);
    TWideStringList back;
    // The stale entry proves that GetWideItems replaces the list instead of adding to it.
    back.Add(u"stale");
    combo.GetWideItems(back);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.GetString(0), list.GetString(0));
    // The attached object comes back as the same pointer, not as a copy.
    EXPECT_EQ(back.GetObject(1), &b);

    TListBoxW listBox(nullptr);
    listBox.SetWideItems(list);
    EXPECT_EQ(listBox.ItemText(1), u"\u6771\u4eac");

    TEditW edit(nullptr);
    TLabelW label(nullptr);
    TMemoW memo(nullptr);
    edit.SetText(u"\u0416\u0443\u043a");
    label.SetText(u"\u0416\u0443\u043a");
    memo.SetText(u"\u0416\u0443\u043a\n2");
    EXPECT_EQ(edit.GetText(), u"\u0416\u0443\u043a");
    EXPECT_EQ(label.GetText(), u"\u0416\u0443\u043a");
    EXPECT_EQ(memo.GetText(), u"\u0416\u0443\u043a\n2");
    // Start and length, not start and end: one character from position 1 is selected, so the
    // replacement swaps the middle letter and the text stays three characters long.
    edit.SetSelection(1, 1);
    edit.ReplaceSelection(u"\u00df");
    EXPECT_EQ(edit.GetText(), u"\u0416\u00df\u043a");
}
