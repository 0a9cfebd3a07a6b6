/*
 * Puts a fake content object behind TRichViewerWidget and checks what comes out the other side:
 * the grabbed pixels, the sizes the content was laid out for, and the dialog bounds derived from
 * its height. The widget takes ownership of its content, so the tests observe it through a vector
 * they keep themselves. The last test reaches the content by way of a message dialog, using a
 * viewer factory that stays installed until it is replaced.
 */
#include "platform/RichViewerWidget.h"

#include "platform/MessageDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

// Paints a background and one black square, and records what it was told.
struct TFakeContent final : TViewerContent {
    // Borrowed: the vector must outlive the widget that owns this content. Null means sizes are
    // not recorded.
    std::vector<std::pair<int32_t, int32_t>>* Sizes = nullptr;
    int32_t LinesHeight = 0;

    void Resized(int32_t width, int32_t height) override {
        if (Sizes)
            Sizes->emplace_back(width, height);
    }
    // Grows with the width, so a caller that ignores its argument is noticed: with LinesHeight 57,
    // a width of 250 gives 59.
    int32_t HeightForWidth(int32_t width) override { return LinesHeight + width / 100; }
    void Paint(TDeviceContext& dc) override {
        dc.FillRect({0, 0, dc.Width(), dc.Height()}, Rgb(255, 255, 200));
        // Right and bottom edges are exclusive, so the square covers pixels 2 to 5 and pixel (6,
        // 6) is already background.
        dc.FillRect({2, 2, 6, 6}, Rgb(0, 0, 0));
    }
};

TEST(RichViewerWidgetTest, ShowsWhatItsContentPaints) {
    std::vector<std::pair<int32_t, int32_t>> sizes;
    auto content = std::make_unique<TFakeContent>();
    content->Sizes = &sizes;
    TRichViewerWidget widget(nullptr, std::move(content));
    widget.SetBounds(0, 0, 40, 20);
    TImage shown = widget.Grab();
    ASSERT_EQ(shown.Width(), 40);
    ASSERT_EQ(shown.Height(), 20);
    ASSERT_FALSE(sizes.empty()) << "laid out before the first paint";
    // Only the last size counts, since the widget may lay out more than once before it is grabbed.
    EXPECT_EQ(sizes.back(), (std::pair<int32_t, int32_t>{40, 20}));
    EXPECT_EQ(shown.Pixel(3, 3), 0xFF000000u);
    // The background's blue of 200 is 0xC8, under an opaque alpha byte.
    EXPECT_EQ(shown.Pixel(6, 6), 0xFFFFFFC8u);
    EXPECT_EQ(shown.Pixel(39, 19), 0xFFFFFFC8u);

    widget.SetBounds(0, 0, 60, 20);
    widget.Grab();
    EXPECT_EQ(sizes.back(), (std::pair<int32_t, int32_t>{60, 20})) << "a new size lays out again";
}

TEST(RichViewerWidgetTest, SurvivesItsParentWidget) {
    auto parent = std::make_unique<TRichViewerWidget>(nullptr, std::make_unique<TFakeContent>());
    TRichViewerWidget child(parent->NativeWidget(), std::make_unique<TFakeContent>());
    child.SetBounds(0, 0, 10, 10);
    EXPECT_NE(child.NativeWidget(), nullptr);
    // The child object lives on the stack and outlasts its native widget, so each later call has
    // to cope with a null one.
    parent.reset(); // takes the child's widget with it
    EXPECT_EQ(child.NativeWidget(), nullptr);
    EXPECT_TRUE(child.Grab().IsNull());
    child.SetBounds(0, 0, 20, 20);
    child.Repaint();
}

TEST(RichViewerWidgetTest, HostsTheMessageWindowsExplanation) {
    TMessageDlgRequest r;
    r.Buttons = {{"&Yes", 6, true, false}, {"&No", 7, false, true}};
    r.CheckBox = "Do not a&sk again";
    r.CheckBoxWidth = 110;
    r.Explanation = "^bYes^d";
    r.Screen = r.WorkArea = {0, 0, 1280, 1024};
    TMarkedTextLook asked;
    // The factory holds a reference to the local variable asked, so it must be replaced before
    // this test returns.
    SetMarkedTextViewerFactory([&](const std::string&, const TMarkedTextLook& look) {
        asked = look;
        auto content = std::make_unique<TFakeContent>();
        content->LinesHeight = 57;
        return std::unique_ptr<TViewerContent>(std::move(content));
    });
    {
        TMessageDlgForm form(r);
        form.ClickCheckBox();
        for (const TMessageDlgControl& c : form.Controls()) {
            if (c.Kind != TMessageDlgControl::TKind::Explanation)
                continue;
            EXPECT_TRUE(c.Visible);
            EXPECT_EQ(c.Text, "Yes") << "inspected without its marks";
            int width = c.Bounds.Right - c.Bounds.Left;
            EXPECT_EQ(c.Bounds.Bottom - c.Bounds.Top, 57 + width / 100) << "the content decides the height";
            EXPECT_EQ(form.ClientHeight(), c.Bounds.Bottom + 8);
        }
    }
    // The look was copied inside the factory, so it can still be read after the form is gone.
    EXPECT_EQ(asked.HeaderHeight, 0);
    EXPECT_EQ(asked.Margin, 4);
    EXPECT_EQ(asked.FontSize, 8);

    // A factory that cannot make a viewer leaves the plain explanation.
    SetMarkedTextViewerFactory([](const std::string&, const TMarkedTextLook&) { return nullptr; });
    TMessageDlgForm plain(r);
    plain.ClickCheckBox();
    bool found = false;
    for (const TMessageDlgControl& c : plain.Controls())
        if (c.Kind == TMessageDlgControl::TKind::Explanation) {
            // Without this flag the loop would pass even if the form had no explanation control.
            found = true;
            EXPECT_TRUE(c.Visible);
            EXPECT_GE(c.Bounds.Bottom - c.Bounds.Top, c.NeededHeight);
        }
    EXPECT_TRUE(found);
    SetMarkedTextViewerFactory(nullptr);
}

} // namespace
} // namespace platform
