#include "platform/Menus.h"

#include <algorithm>

#include <gtest/gtest.h>

using namespace platform;

namespace {

TNativeMenuEntry Entry(std::u16string text, int32_t id, std::vector<TNativeMenuEntry> children = {}) {
    TNativeMenuEntry e;
    e.Text = std::move(text);
    e.Id = id;
    e.Separator = e.Text == u"-";
    e.HasSubmenu = !children.empty();
    e.Children = std::move(children);
    return e;
}

// Sizes every item 100 x 20 and paints it red.
struct RedPainter final : TMenuPainter {
    int Measured = 0;
    void Measure(int32_t, TMenuSurface&, bool, int32_t& width, int32_t& height) override {
        ++Measured;
        width = 100;
        height = 20;
    }
    void Paint(int32_t, TMenuSurface& surface, const TRect& rect, uint32_t, bool) override {
        surface.DC().FillRect(rect, Rgb(255, 0, 0));
    }
};

} // namespace

TEST(NativeMenuTest, BuildsAndDumpsTheTree) {
    TNativeMenu menu(TMenuKind::Bar);
    TNativeMenuEntry open = Entry(u"&Open...\tCtrl+O", 3);
    TNativeMenuEntry ruler = Entry(u"&Ruler", 5);
    ruler.Checked = true;
    TNativeMenuEntry exit = Entry(u"E&xit", 6);
    exit.Enabled = false;
    menu.Build({Entry(u"&File", 1, {Entry(u"&New", 2, {Entry(u"&Document", 7)}), open, Entry(u"-", 4), exit}),
                Entry(u"&View", 8, {ruler})});
    EXPECT_EQ(menu.Dump(), "&File\n  &New\n    &Document\n  &Open...\\tCtrl+O\n  -\n  E&xit [-]\n"
                           "&View\n  &Ruler [x]\n");
    int clicked = 0;
    menu.SetOnClick([&](int32_t id) { clicked = id; });
    EXPECT_TRUE(menu.Trigger(7));
    EXPECT_EQ(clicked, 7);
    EXPECT_FALSE(menu.Trigger(6)) << "a disabled item";
}

TEST(NativeMenuTest, APainterSizesAndDrawsTheItems) {
    TNativeMenu menu(TMenuKind::Popup);
    menu.Build({Entry(u"One", 1), Entry(u"Two\tF2", 2)});
    RedPainter painter;
    menu.SetPainter(&painter);
    const TRect r = menu.ItemRect(2);
    EXPECT_GT(painter.Measured, 0);
    EXPECT_EQ(r.Height(), 20);
    TImage image = menu.PaintItem(2, false);
    ASSERT_FALSE(image.IsNull());
    EXPECT_EQ(image.Pixel(1, 1) & 0xFFFFFF, 0xFF0000u);
    menu.SetPainter(nullptr);
}

// Over a drawn item that opens a submenu the toolkit draws the arrow, in the
// room the painter leaves at the item's right end; other items keep the
// painter's pixels there.
TEST(NativeMenuTest, ADrawnSubmenuItemShowsItsArrow) {
    TNativeMenu menu(TMenuKind::Popup);
    menu.Build({Entry(u"Plain", 1), Entry(u"More", 2, {Entry(u"Inner", 3)})});
    RedPainter painter;
    menu.SetPainter(&painter);
    menu.Popup(50, 50);
    ASSERT_TRUE(menu.IsPoppedUp());
    const TImage shot = menu.GrabPopup();
    auto notRed = [&](const TRect& item) {
        int count = 0;
        for (int32_t y = item.Top; y < item.Bottom; ++y)
            for (int32_t x = item.Right - SubmenuArrowRoom(); x < item.Right; ++x)
                count += (shot.Pixel(x, y) & 0xFFFFFF) != 0xFF0000u;
        return count;
    };
    EXPECT_EQ(notRed(menu.ItemRect(1)), 0);
    EXPECT_GT(notRed(menu.ItemRect(2)), 4) << "the arrow";
    menu.SetPainter(nullptr);
}

// The main window refreshes its menu after every change, also while a pop-up
// of it is open: items are updated where they are, level by level.
TEST(NativeMenuTest, ARebuildUpdatesTheItemsInPlace) {
    TNativeMenu menu(TMenuKind::Bar);
    menu.Build({Entry(u"&File", 1, {Entry(u"&Open", 2), Entry(u"&Close", 3)}), Entry(u"&View", 4, {Entry(u"&Ruler", 5)})});
    int clicked = 0;
    menu.SetOnClick([&](int32_t id) { clicked = id; });
    TNativeMenuEntry close = Entry(u"&Close all", 13);
    close.Enabled = false;
    // Same shape, new texts, states and numbers.
    menu.Build({Entry(u"&File", 11, {Entry(u"&Open...", 12), close}), Entry(u"&View", 14, {Entry(u"&Ruler", 15)})});
    EXPECT_EQ(menu.Dump(), "&File\n  &Open...\n  &Close all [-]\n&View\n  &Ruler\n");
    EXPECT_TRUE(menu.Trigger(12));
    EXPECT_EQ(clicked, 12) << "the new number";
    EXPECT_FALSE(menu.Trigger(13));
    // A submenu that gains items keeps the levels above it.
    menu.Build({Entry(u"&File", 11, {Entry(u"&Open...", 12), Entry(u"-", 16), Entry(u"E&xit", 17)}),
                Entry(u"&View", 14, {Entry(u"&Ruler", 15)})});
    EXPECT_EQ(menu.Dump(), "&File\n  &Open...\n  -\n  E&xit\n&View\n  &Ruler\n");
    EXPECT_TRUE(menu.Trigger(17));
    EXPECT_EQ(clicked, 17);
}

// Separators are drawn by their numbers as well: after a rebuild in place
// that renumbers the items, one that kept its old number was drawn as
// whichever item had that number now (the View menu showed zoom commands
// twice where its separators were).
TEST(NativeMenuTest, ARebuildRenumbersTheSeparators) {
    struct RecordingPainter final : TMenuPainter {
        std::vector<int32_t> Painted;
        void Measure(int32_t, TMenuSurface&, bool, int32_t& width, int32_t& height) override {
            width = 100;
            height = 20;
        }
        void Paint(int32_t id, TMenuSurface& surface, const TRect& rect, uint32_t, bool) override {
            Painted.push_back(id);
            surface.DC().FillRect(rect, Rgb(255, 0, 0));
        }
    } painter;
    TNativeMenu menu(TMenuKind::Popup);
    menu.Build({Entry(u"One", 1), Entry(u"-", 2), Entry(u"Two", 3)});
    menu.Build({Entry(u"One", 11), Entry(u"-", 12), Entry(u"Two", 13)});
    menu.SetPainter(&painter);
    menu.Popup(50, 50);
    ASSERT_TRUE(menu.IsPoppedUp());
    (void)menu.GrabPopup();
    menu.SetPainter(nullptr);
    for (int32_t old : {1, 2, 3})
        EXPECT_EQ(std::count(painter.Painted.begin(), painter.Painted.end(), old), 0) << old;
    EXPECT_GT(std::count(painter.Painted.begin(), painter.Painted.end(), 12), 0) << "the separator";
}

// A pop-up taller than the screen scrolls in one column; only items that
// start a column break it.
TEST(NativeMenuTest, ATooTallPopupKeepsOneColumn) {
    TNativeMenu menu(TMenuKind::Popup);
    std::vector<TNativeMenuEntry> entries;
    for (int32_t id = 1; id <= 200; ++id)
        entries.push_back(Entry(u"Item", id));
    menu.Build(entries);
    RedPainter painter;
    menu.SetPainter(&painter);
    const TRect first = menu.ItemRect(1);
    const TRect last = menu.ItemRect(200);
    EXPECT_EQ(last.Left, first.Left);
    EXPECT_GT(last.Top, first.Top);
    menu.SetPainter(nullptr);
}
