/*
 * Builds a TMessageDlgForm from a request and drives it through its click and key methods, then
 * checks the controls' rectangles, the window's position and the recorded result. YesNoRequest
 * supplies the basic request and OptionalRequest adds a check box and an explanation to it; tests
 * alter their own copy before building a form. Controls are read through OfKind, which returns
 * copies, so a test has to fetch them again after a click to see the new state.
 */
#include "platform/MessageDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace platform {
namespace {

using TKind = TMessageDlgControl::TKind;

// Each button is its caption, modal result, default flag and cancel flag: Yes gives 6 and is the
// default, No gives 7 and answers Esc.
TMessageDlgRequest YesNoRequest(const std::string& text) {
    TMessageDlgRequest r;
    r.Caption = "Confirm";
    r.Text = text;
    r.Icon = TMessageIcon::Question;
    r.Buttons = {{"&Yes", 6, true, false}, {"&No", 7, false, true}};
    r.Screen = {0, 0, 1280, 1024};
    r.WorkArea = {0, 0, 1280, 1024};
    return r;
}

TMessageDlgRequest OptionalRequest() {
    TMessageDlgRequest r = YesNoRequest("Do you want to enable Spellcheck-As-You-Type?");
    r.CheckBox = "Do not a&sk again";
    r.CheckBoxWidth = 110;
    // The marks leave only text and line breaks: each ^p becomes one "\n", while ^b, ^d, ^R and
    // the lone ^ at the end vanish.
    r.Explanation = "Please click (^bYes^d or ^bNo^d).^p^p^b^RCaution!^d Text^";
    return r;
}

// Keeps the order of form.Controls(), so buttons[0] is the first button of the request.
std::vector<TMessageDlgControl> OfKind(const TMessageDlgForm& form, TKind kind) {
    std::vector<TMessageDlgControl> found;
    for (const TMessageDlgControl& c : form.Controls())
        if (c.Kind == kind)
            found.push_back(c);
    return found;
}

int Width(const TScreenRect& r) { return r.Right - r.Left; }
int Height(const TScreenRect& r) { return r.Bottom - r.Top; }

TEST(MessageDialogTest, LayoutOfIconTextAndButtons) {
    TMessageDlgForm form(YesNoRequest("Document \"a.rtf\" has been modified. Save changes?"));
    EXPECT_EQ(form.Caption(), "Confirm");
    auto icon = OfKind(form, TKind::Icon);
    auto text = OfKind(form, TKind::Text);
    auto buttons = OfKind(form, TKind::Button);
    // ASSERT rather than EXPECT: the test must stop here if a control is absent, since the lines
    // below index these vectors.
    ASSERT_EQ(icon.size(), 1u);
    ASSERT_EQ(text.size(), 1u);
    ASSERT_EQ(buttons.size(), 2u);

    // The icon sits at the margins; the text starts one margin right of it.
    int hMargin = icon[0].Bounds.Left, vMargin = icon[0].Bounds.Top;
    EXPECT_GT(hMargin, 0);
    EXPECT_EQ(Width(icon[0].Bounds), 32);
    EXPECT_EQ(text[0].Bounds.Left, 2 * hMargin + 32);
    EXPECT_EQ(text[0].Bounds.Top, vMargin);
    EXPECT_EQ(text[0].Text, "Document \"a.rtf\" has been modified. Save changes?");

    // One line of text is shorter than the icon: the buttons sit a margin
    // below the icon, the row is centred, and a margin is left below it.
    EXPECT_EQ(buttons[0].Bounds.Top, vMargin + 32 + vMargin);
    EXPECT_EQ(form.ClientHeight(), buttons[0].Bounds.Bottom + vMargin);
    // Compares the free space on both sides of the row. An odd remainder cannot be halved: 101
    // pixels split into 50 and 51, hence the tolerance of 1.
    EXPECT_NEAR(buttons[0].Bounds.Left, form.ClientWidth() - buttons[1].Bounds.Right, 1);
    EXPECT_GE(form.ClientWidth(), text[0].Bounds.Right + hMargin);
    EXPECT_TRUE(buttons[0].Default);
    EXPECT_TRUE(buttons[0].Focused);
    EXPECT_TRUE(buttons[1].Cancel);
    for (const TMessageDlgControl& c : form.Controls()) {
        EXPECT_GE(Width(c.Bounds), c.NeededWidth) << c.Text;
        EXPECT_GE(Height(c.Bounds), c.NeededHeight) << c.Text;
    }

    // Centred on the main window's screen.
    EXPECT_NEAR(form.Left(), 640 - form.ClientWidth() / 2, 1);
    EXPECT_NEAR(form.Top(), 512 - form.ClientHeight() / 2, 1);
}

TEST(MessageDialogTest, LongTextWrapsInsideTheTextWidth) {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "Several words of a long message ";
    text += "\rand a line of its own";
    TMessageDlgForm form(YesNoRequest(text));
    auto shown = OfKind(form, TKind::Text);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_LE(Width(shown[0].Bounds), 450);
    // The 40 repeats make 1280 characters; in five lines of 450 pixels each would have less than 2
    // pixels, so the text must be taller than a few lines.
    EXPECT_GT(Height(shown[0].Bounds), 5 * 11);
    EXPECT_GE(Height(shown[0].Bounds), shown[0].NeededHeight);
    EXPECT_NE(shown[0].Text.find('\n'), std::string::npos) << "\"\\r\" breaks the line";
}

TEST(MessageDialogTest, WaysToLeaveTheWindow) {
    struct Case {
        const char* Why;
        // A plain function pointer, so the lambdas in the table can capture nothing.
        void (*Act)(TMessageDlgForm&);
        uint16_t Result;
        // Index into the request's Buttons, or -1 when no button ended the dialog.
        int Button;
        bool ByEscKey;
    };
    for (const Case& c : std::vector<Case>{
             {"Yes", [](TMessageDlgForm& f) { f.ClickButton(0); }, 6, 0, false},
             {"No", [](TMessageDlgForm& f) { f.ClickButton(1); }, 7, 1, false},
             {"Esc presses the cancel button", [](TMessageDlgForm& f) { f.PressEscKey(); }, 7, 1, true},
             {"the letter n presses &No", [](TMessageDlgForm& f) { f.PressLetterKey('n'); }, 7, 1, false},
             {"a capital Y presses &Yes", [](TMessageDlgForm& f) { f.PressLetterKey('Y'); }, 6, 0, false},
             {"close box presses none", [](TMessageDlgForm& f) { f.CloseWithCloseBox(); }, 2, -1, false},
         }) {
        SCOPED_TRACE(c.Why);
        TMessageDlgForm form(OptionalRequest());
        // Ticked before leaving, so that each way out, Esc and the close box included, has to
        // report the tick.
        form.ClickCheckBox();
        c.Act(form);
        EXPECT_EQ(form.Result().ModalResult, c.Result);
        EXPECT_EQ(form.Result().Button, c.Button);
        EXPECT_EQ(form.Result().ByEscKey, c.ByEscKey);
        EXPECT_TRUE(form.Result().CheckBoxTicked);
    }

    // Without a cancel button Esc does nothing, and a button without a
    // modal result does not leave the window.
    TMessageDlgRequest r = YesNoRequest("x");
    r.Buttons = {{"&Retry", 4, true, false}, {"&Help", 0, false, false}};
    TMessageDlgForm form(r);
    form.PressEscKey();
    form.PressLetterKey('x');
    // The e occurs in both "&Retry" and "&Help" but follows no &, so it must press neither.
    form.PressLetterKey('e');
    EXPECT_EQ(form.Result().Button, -1) << "only a marked letter presses a button";
    // Help has modal result 0: the click leaves Button at -1, and the form still accepts the click
    // on Retry after it.
    form.ClickButton(1);
    EXPECT_EQ(form.Result().Button, -1);
    form.ClickButton(0);
    EXPECT_EQ(form.Result().ModalResult, 4);
}

TEST(MessageDialogTest, TickingTheBoxOpensTheExplanationBelow) {
    TMessageDlgRequest r = OptionalRequest();
    TMessageDlgForm form(r);
    int closedHeight = form.ClientHeight();
    int closedTop = form.Top();
    auto view = OfKind(form, TKind::Explanation);
    ASSERT_EQ(view.size(), 1u);
    EXPECT_FALSE(view[0].Visible);
    EXPECT_EQ(view[0].Bounds.Top, closedHeight) << "just below the visible area";
    EXPECT_EQ(view[0].Text, "Please click (Yes or No).\n\nCaution! Text") << "marks are dropped";
    auto checkBox = OfKind(form, TKind::CheckBox);
    ASSERT_EQ(checkBox.size(), 1u);
    EXPECT_GE(Width(checkBox[0].Bounds), 110);
    EXPECT_EQ(checkBox[0].Bounds.Bottom, OfKind(form, TKind::Button)[0].Bounds.Bottom);

    form.ClickCheckBox();
    // The copies taken before the click still say hidden.
    view = OfKind(form, TKind::Explanation);
    auto bevel = OfKind(form, TKind::Bevel);
    ASSERT_EQ(bevel.size(), 1u);
    EXPECT_TRUE(view[0].Visible);
    EXPECT_TRUE(bevel[0].Visible);
    // Of the 8 pixels below the view the bevel takes 2, as it reaches that far outside the view,
    // which leaves 6 under the frame.
    EXPECT_EQ(form.ClientHeight(), view[0].Bounds.Bottom + 8);
    EXPECT_EQ(bevel[0].Bounds.Left, view[0].Bounds.Left - 2);
    EXPECT_EQ(bevel[0].Bounds.Bottom, view[0].Bounds.Bottom + 2);
    EXPECT_GE(Height(view[0].Bounds), view[0].NeededHeight);
    // With room below, the window grows downwards only and its top edge stays put.
    EXPECT_EQ(form.Top(), closedTop);

    form.ClickCheckBox();
    EXPECT_EQ(form.ClientHeight(), closedHeight);
    EXPECT_FALSE(OfKind(form, TKind::Explanation)[0].Visible);

    // A short work area pushes the opened window up.
    r.WorkArea = {0, 0, 1280, 600};
    TMessageDlgForm low(r);
    low.ClickCheckBox();
    EXPECT_LE(low.Top() + low.ClientHeight(), 600);
}

TEST(MessageDialogTest, OkAloneBoxHasNoExplanation) {
    TMessageDlgRequest r = YesNoRequest("The Quillane hyphenation module is not installed.");
    // One button can be both default and cancel. Explanation stays unset in this request, so
    // ticking the box has nothing to open.
    r.Buttons = {{"OK", 1, true, true}};
    r.CheckBox = "Do not &show this message again";
    r.CheckBoxWidth = 180;
    TMessageDlgForm form(r);
    int height = form.ClientHeight();
    form.ClickCheckBox();
    EXPECT_EQ(form.ClientHeight(), height);
    EXPECT_TRUE(OfKind(form, TKind::Explanation).empty());
    auto box = OfKind(form, TKind::CheckBox);
    ASSERT_EQ(box.size(), 1u);
    // CheckBoxWidth is a lower limit, not the final width: a caption that needs more than 180
    // pixels widens the box.
    EXPECT_GE(Width(box[0].Bounds), 180);
    EXPECT_GE(Width(box[0].Bounds), box[0].NeededWidth) << "regression: the caption was cut off at 180 pixels";
    // The buttons start right of the box and its margins.
    EXPECT_GT(OfKind(form, TKind::Button)[0].Bounds.Left, box[0].Bounds.Right);
}

TEST(MessageDialogTest, NoPersonOffscreen) {
    EXPECT_FALSE(CanShowModalWindows());
    SetApplicationTerminating(true);
    EXPECT_TRUE(ApplicationTerminating());
    // Put back because the flag is not tied to a form and would stay set for later tests in the
    // process. The check above is an EXPECT, so this line runs even when it fails.
    SetApplicationTerminating(false);
    EXPECT_FALSE(ApplicationTerminating());
}

} // namespace
} // namespace platform
