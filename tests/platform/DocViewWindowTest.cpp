/*
 * Opens view windows and checks the pixels they show against what their handler was asked to
 * paint. The recording handler fills each requested rectangle with its current colour, so a colour
 * switched between steps tells fresh pixels from older ones. A change is followed by
 * ProcessPendingEvents or PaintNow before pixels are read. The last test leaves painting aside and
 * follows the application's modifier state while keys are sent to the window's widget.
 */
#include "platform/Controls.h"
#include "platform/DocViewWindow.h"
#include "platform/Keyboard.h"
#include "platform/Keys.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

// A handler that paints its rectangles in its colour (red unless told) and
// writes down what it was asked.
struct TRecordingHandler : platform::TDocViewHandler {
    void Resized(int32_t width, int32_t height) override { Sizes.push_back({width, height}); }
    void Paint(platform::TDeviceContext& surface, const platform::TRect& rect) override {
        surface.FillRect(rect, Color);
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
    platform::TColorRef Color = platform::Rgb(255, 0, 0);
    int Ticks = 0;
};

// Pixels read back are alpha, red, green, blue from the top byte down, so Rgb(0, 0, 255) is
// compared as 0xFF0000FF.
constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00;

// The area the handler was asked to paint since `from`, in pixels.
int64_t PaintedArea(const TRecordingHandler& handler, size_t from = 0) {
    // Overlapping rectangles count twice, so the sum is never below the area touched. `from` is
    // the number of requests recorded earlier, which are left out.
    int64_t area = 0;
    for (size_t i = from; i < handler.Painted.size(); ++i)
        area += int64_t(handler.Painted[i].Width()) * handler.Painted[i].Height();
    return area;
}

TEST(DocViewWindowTest, OpensPaintsThroughTheHandlerAndClosesOffscreen) {
    // Declared before the window, hence destroyed after it, as the window calls the handler.
    TRecordingHandler handler;
    platform::TDocViewWindow window(handler, 320, 200, "view");
    window.Show();
    window.SetCaretTimer(10);
    platform::ProcessPendingEvents();
    // Has to be read before Run, which leaves the window hidden and ShownPixels null.
    EXPECT_EQ(window.ShownPixels().Pixel(10, 10), kRed);
    EXPECT_EQ(window.Run(150), 0);
    EXPECT_FALSE(window.IsVisible()) << "closed when the time ran out";
    ASSERT_FALSE(handler.Sizes.empty());
    EXPECT_EQ(handler.Sizes.back(), (platform::TPoint{320, 200}));
    ASSERT_FALSE(handler.Painted.empty());
    EXPECT_TRUE(window.ShownPixels().IsNull()) << "a hidden window shows nothing";
    EXPECT_GT(handler.Ticks, 0);
}

// The view keeps no pixels of its own: what it shows again it asks of the
// handler, and only where something changed.
TEST(DocViewWindowTest, RepaintsOnlyWhatChangedThroughTheHandler) {
    TRecordingHandler handler;
    platform::TDocViewWindow window(handler, 320, 200, "view");
    window.Show();
    platform::ProcessPendingEvents();
    ASSERT_EQ(window.ShownPixels().Pixel(300, 190), kRed);
    // This invalidates nothing, so the window stays red, and a blue pixel below proves a repaint
    // of that very spot.
    handler.Color = platform::Rgb(0, 0, 255);

    struct Case {
        std::function<void()> Change;
        int64_t MostPainted;
        std::vector<std::pair<platform::TPoint, uint32_t>> Shown;
        const char* Why;
    };
    // The cases share one window and run in order: the mark's removal needs the mark of the case
    // before. Right and bottom edges lie outside a rectangle, so the caret {40, 20, 42, 40} is 2
    // by 20 pixels: 41,39 turns blue and 42,20 stays red. The mark's row is repainted blue by the
    // handler and then inverted, 0x0000FF to 0xFFFF00, which gives yellow; inverting the old red
    // would give cyan.
    for (const Case& c : std::vector<Case>{
             {[&] { window.SetCaret({40, 20, 42, 40}, 0, true); }, 2 * 20,
              {{{40, 20}, kBlue}, {{41, 39}, kBlue}, {{42, 20}, kRed}, {{39, 20}, kRed}},
              "a caret shown paints its rectangle alone (the pixels read leave the caret out)"},
             {[&] { window.SetCaret({40, 20, 42, 40}, 0, false); }, 2 * 20, {{{40, 20}, kBlue}},
              "and so does a caret taken off"},
             {[&] {
                  const platform::TRect r{100, 100, 110, 110};
                  window.Invalidate(&r);
              },
              100, {{{100, 100}, kBlue}, {{110, 100}, kRed}}, "an invalidated rectangle"},
             {[&] { window.SetMark(7, {0, 150, 320, 151}, [](platform::TDeviceContext& dc) {
                        dc.InvertRect({0, 150, 320, 151});
                    }); },
              320, {{{5, 150}, kYellow}, {{5, 151}, kRed}}, "a mark is laid over the handler's pixels"},
             {[&] { window.RemoveMark(7); }, 320, {{{5, 150}, kBlue}}, "and taken off"},
         }) {
        SCOPED_TRACE(c.Why);
        const size_t before = handler.Painted.size();
        c.Change();
        platform::ProcessPendingEvents();
        EXPECT_LE(PaintedArea(handler, before), c.MostPainted);
        const platform::TImage shown = window.ShownPixels();
        for (const auto& [at, argb] : c.Shown)
            EXPECT_EQ(shown.Pixel(at.X, at.Y), argb) << at.X << "," << at.Y;
    }
}

// A scroll moves the pixels that stay in view and asks the handler only for
// the strip it uncovered, also when a part marked before it is still unpainted.
TEST(DocViewWindowTest, AScrollMovesThePixelsAndPaintsWhatItUncovered) {
    TRecordingHandler handler;
    platform::TDocViewWindow window(handler, 320, 200, "view");
    window.Show();
    platform::ProcessPendingEvents();
    handler.Color = platform::Rgb(0, 0, 255);
    const platform::TRect band{0, 50, 320, 60};
    window.Invalidate(&band);
    platform::ProcessPendingEvents();
    handler.Color = platform::Rgb(255, 255, 0);
    const platform::TRect marked{0, 100, 320, 101};
    // No events run between this and Scroll, so row 100 is still unpainted when the pixels move,
    // and its pending repaint has to move along to row 80.
    window.Invalidate(&marked);
    const size_t before = handler.Painted.size();
    window.Scroll(0, -20);
    window.PaintNow();
    // Scrolling by -20 uncovers rows 180 to 199, and the marked row adds one: 320 * 21 = 6720
    // pixels, against 64000 for the whole window.
    EXPECT_LE(PaintedArea(handler, before), 320 * 21) << "the uncovered strip and the marked row";
    const platform::TImage shown = window.ShownPixels();
    // Band rows 50 to 59 land on 30 to 39, so rows 29 and 40 must still be red.
    EXPECT_EQ(shown.Pixel(5, 29), kRed);
    EXPECT_EQ(shown.Pixel(5, 30), kBlue) << "the band moved up";
    EXPECT_EQ(shown.Pixel(5, 39), kBlue);
    EXPECT_EQ(shown.Pixel(5, 40), kRed);
    EXPECT_EQ(shown.Pixel(5, 80), kYellow) << "the marked row moved with the pixels";
    // Row 100 now shows what was row 120; yellow here would mean the pending repaint had stayed at
    // its old place.
    EXPECT_EQ(shown.Pixel(5, 100), kRed);
    EXPECT_EQ(shown.Pixel(5, 180), kYellow) << "the strip uncovered";
    EXPECT_EQ(shown.Pixel(5, 179), kRed);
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
        // Without the fourth argument the key goes down; passing true sends its release.
        platform::SendKeyToWidget(view, c.Key, c.Shift);
        EXPECT_TRUE(platform::CurrentInputState().*c.Held);
        // A key typed with it held, as Alt and the pad's digits are.
        platform::SendKeyToWidget(view, platform::kVkNumpad0 + 1, c.Shift);
        platform::SendKeyToWidget(view, platform::kVkNumpad0 + 1, c.Shift, true);
        EXPECT_TRUE(platform::CurrentInputState().*c.Held);
        // The release carries a shift byte of 0, since the modifier itself is no longer down at
        // that point.
        platform::SendKeyToWidget(view, c.Key, 0, true);
        EXPECT_FALSE(platform::CurrentInputState().*c.Held) << "released";
        EXPECT_FALSE(platform::AltKeyDown());

        // A key sent with the modifier, whose own release is never sent.
        platform::SendKeyToWidget(view, 'A', c.Shift);
        // Releasing the letter leaves the modifier held; LetGoOfModifiers then clears it without a
        // release of its own.
        platform::SendKeyToWidget(view, 'A', c.Shift, true);
        EXPECT_TRUE(platform::CurrentInputState().*c.Held);
        platform::LetGoOfModifiers();
        EXPECT_FALSE(platform::CurrentInputState().*c.Held) << "let go";
    }
}

} // namespace
