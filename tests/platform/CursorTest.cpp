/*
 * Sets cursors on two panels of one form and compares the cursor a control holds with the one its
 * window shows. The fixture puts one panel under the pointer, and the test bodies run only where
 * the pointer already rests near the screen's top left corner, since nothing here moves it.
 */
#include "platform/Controls.h"
#include "platform/Cursor.h"
#include "platform/Forms.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

// A shown form at the screen's corner with one panel under the pointer and
// one away from it.
class CursorTest : public testing::Test {
protected:
    void SetUp() override {
        m_form.SetBounds(0, 0, 300, 200);
        m_under.SetParent(&m_form);
        m_under.SetBounds(0, 0, 100, 100);
        m_away.SetParent(&m_form);
        m_away.SetBounds(150, 100, 100, 100);
        m_form.Show();
        const TPoint pointer = CursorPosition();
        // The limit of 50 keeps the pointer well inside the 100 pixel panel. A skip in SetUp also
        // keeps the test body from running.
        if (pointer.X < 0 || pointer.X >= 50 || pointer.Y < 0 || pointer.Y >= 50)
            GTEST_SKIP() << "the pointer is not at the screen's corner";
    }

    // Declared before the panels, the form is built first and destroyed last.
    TForm m_form{nullptr};
    TPanel m_under{&m_form};
    TPanel m_away{&m_form};
};

TEST_F(CursorTest, TheControlUnderThePointerShowsItsCursorAtOnce) {
    struct Case { TCursorId Set, Shown; const char* Why; };
    // The cases run in turn on one panel, so the second crWait must replace the arrow again. For
    // crDefault and 50 the control still reports the id it was given, while the arrow is shown.
    for (const Case& c : std::vector<Case>{{crWait, crWait, "wait"},
                                           {crSizeNESW, crSizeNESW, "size NE-SW"},
                                           {crSizeNS, crSizeNS, "size N-S"},
                                           {crSizeNWSE, crSizeNWSE, "size NW-SE"},
                                           {crSizeWE, crSizeWE, "size W-E"},
                                           {crNo, crNo, "not allowed"},
                                           {crArrow, crArrow, "arrow"},
                                           {crWait, crWait, "wait again"},
                                           {crDefault, crArrow, "the control's default is the arrow"},
                                           {50, crArrow, "an id the table does not hold"}}) {
        SCOPED_TRACE(c.Why);
        SetCursorNow(m_under, c.Set);
        EXPECT_EQ(ControlCursor(m_under), c.Set);
        EXPECT_EQ(ShownCursor(m_under), c.Shown) << "shown without a move of the mouse";
    }
}

TEST_F(CursorTest, AControlAwayFromThePointerKeepsItForLater) {
    SetCursorNow(m_under, crWait);
    SetCursorNow(m_away, crNo);
    EXPECT_EQ(ControlCursor(m_away), crNo);
    EXPECT_EQ(ShownCursor(m_away), crWait) << "the window still shows the cursor of the control under the pointer";
    EXPECT_EQ(ControlCursor(m_under), crWait);
}
