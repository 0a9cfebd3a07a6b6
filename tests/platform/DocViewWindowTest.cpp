#include "platform/DocViewWindow.h"
#include "platform/Keyboard.h"
#include "platform/Keys.h"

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

// A modifier pressed and released through the key sender is held only in
// between: once let go, no later click of the application sees it held.
TEST(DocViewWindowTest, ASentModifierIsHeldUntilItsRelease) {
    struct Case {
        uint16_t Key;
        uint8_t Shift;
        bool platform::TInputState::*Held;
        const char* Name;
    };
    TRecordingHandler handler;
    platform::TDocViewWindow window(handler, 320, 200, "view");
    void* view = window.NativeWidget();
    for (const Case& c : {Case{platform::kVkAltKey, platform::kShiftByteAlt, &platform::TInputState::Alt, "Alt"},
                          Case{platform::kVkShiftKey, platform::kShiftByteShift, &platform::TInputState::Shift, "Shift"},
                          Case{platform::kVkControlKey, platform::kShiftByteCtrl, &platform::TInputState::Control,
                               "Ctrl"}}) {
        SCOPED_TRACE(c.Name);
        platform::SendKeyToWidget(view, c.Key, c.Shift);
        EXPECT_TRUE(platform::CurrentInputState().*c.Held);
        // A key typed with it held, as Alt and the pad's digits are.
        platform::SendKeyToWidget(view, platform::kVkNumpad0 + 1, c.Shift);
        platform::SendKeyToWidget(view, platform::kVkNumpad0 + 1, c.Shift, true);
        EXPECT_TRUE(platform::CurrentInputState().*c.Held);
        platform::SendKeyToWidget(view, c.Key, 0, true);
        EXPECT_FALSE(platform::CurrentInputState().*c.Held) << "released";
        EXPECT_FALSE(platform::AltKeyDown());

        // A key sent with the modifier, whose own release is never sent.
        platform::SendKeyToWidget(view, 'A', c.Shift);
        platform::SendKeyToWidget(view, 'A', c.Shift, true);
        EXPECT_TRUE(platform::CurrentInputState().*c.Held);
        platform::LetGoOfModifiers();
        EXPECT_FALSE(platform::CurrentInputState().*c.Held) << "let go";
    }
}

} // namespace
