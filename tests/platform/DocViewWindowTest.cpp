#include "platform/DocViewWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A handler that paints its rectangles red and writes down what it was asked.
struct TRecordingHandler : platform::TDocViewHandler {
    void Resized(int32_t width, int32_t height) override { Sizes.push_back({width, height}); }
    void Paint(platform::TDeviceContext& surface, const platform::TRect& rect) override {
        surface.FillRect(rect, platform::Rgb(255, 0, 0));
        Painted.push_back(rect);
    }
    void KeyMessage(platform::TKeyMessage&, const platform::TKeyEventInfo&) override {}
    bool WantsShortcutKey(const platform::TKeyMessage&) override { return true; }
    void InputMethodCommit(const std::u16string&) override {}
    platform::TRect InputCursorRect() override { return {}; }
    void FocusChanged(bool) override {}
    void CaretTimer() override { ++Ticks; }
    void CloseRequested() override {}
    void Activated() override {}

    std::vector<platform::TPoint> Sizes;
    std::vector<platform::TRect> Painted;
    int Ticks = 0;
};

TEST(DocViewWindowTest, OpensPaintsThroughTheHandlerAndClosesOffscreen) {
    TRecordingHandler handler;
    platform::TDocViewWindow window(handler, 320, 200, "view");
    window.Show();
    window.SetCaretTimer(10);
    EXPECT_EQ(window.Run(150), 0);
    EXPECT_FALSE(window.IsVisible()) << "closed when the time ran out";
    ASSERT_FALSE(handler.Sizes.empty());
    EXPECT_EQ(handler.Sizes.back(), (platform::TPoint{320, 200}));
    ASSERT_FALSE(handler.Painted.empty());
    EXPECT_EQ(window.Surface().GetPixel(10, 10) & 0xFFFFFF, platform::Rgb(255, 0, 0));
    EXPECT_GT(handler.Ticks, 0);
}

} // namespace
