/*
 * Sends right clicks and key presses to the controls of a shown form and checks what their
 * OnContextPopup handlers receive. The handlers append to one shared Calls list, so a step that
 * expects a call clears the list first, sends one input and then reads the sender and the screen
 * point from the first entry.
 */
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Keys.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace {

// A shown form with one control of each kind whose toolkit widget keeps
// inner widgets of its own (the box's edit, the list's viewport).
struct TPopupForm {
    TPopupForm() : Form(nullptr) {
        Edit = new TEdit(&Form);
        Combo = new TComboBox(&Form, TComboStyle::DropDown);
        List = new TListBox(&Form);
        Check = new TCheckBox(&Form);
        int top = 8;
        for (TControl* c : Controls()) {
            c->SetParent(&Form);
            c->SetBounds(8, top, 160, c == List ? 80 : 24);
            // Height() is read back after SetBounds, so the next control starts 8 pixels below the
            // height this one really took, whatever was asked for.
            top += c->Height() + 8;
            c->OnContextPopup = [this](TComponent* sender, int32_t x, int32_t y) {
                Calls.push_back({sender, x, y});
            };
        }
        List->AddItem(u"one");
        Form.SetBounds(0, 0, 200, 240);
        Form.Show();
        // Events left over from showing the form are handled here, before a test sends input of
        // its own.
        ProcessPendingEvents();
    }
    std::vector<TControl*> Controls() const { return {Edit, Combo, List, Check}; }

    struct TCall {
        TComponent* Sender;
        int32_t X, Y;
    };
    TForm Form;
    TEdit* Edit;
    TComboBox* Combo;
    TListBox* List;
    TCheckBox* Check;
    std::vector<TCall> Calls;
};

} // namespace

TEST(ContextPopupTest, ARightClickReachesTheControlFromItsInnerWidgets) {
    TPopupForm f;
    for (TControl* c : f.Controls()) {
        SCOPED_TRACE(c == f.Combo ? "the box's own edit" : c == f.List ? "the list's viewport" : "a plain widget");
        f.Calls.clear();
        SendContextMenuToControl(*c, 10, 10);
        // A request reported by both the inner widget and its control would count as two. ASSERT
        // also ends the test before Calls[0] is read from an empty list.
        ASSERT_EQ(f.Calls.size(), 1u);
        EXPECT_EQ(f.Calls[0].Sender, c);
        int x = 0, y = 0;
        ClientOriginOnScreen(*c, x, y);
        EXPECT_NEAR(f.Calls[0].X, x + 10, 2) << "at the clicked point";
        EXPECT_NEAR(f.Calls[0].Y, y + 10, 2);
    }
}

TEST(ContextPopupTest, TheMenuKeysOpenItBelowTheControl) {
    struct Case {
        uint16_t Key;
        uint8_t Shift;
        bool Opens;
        const char* Why;
    };
    TPopupForm f;
    for (const Case& c : std::vector<Case>{{kVkApps, 0, true, "the menu key"},
                                           {kVkF10, kShiftByteShift, true, "Shift+F10"},
                                           {kVkF10, 0, false, "F10 alone is the menu bar's"},
                                           {'A', 0, false, "a letter is typed"}}) {
        SCOPED_TRACE(c.Why);
        f.Calls.clear();
        SendKeyToWidget(f.Edit->Widget(), c.Key, c.Shift);
        ASSERT_EQ(f.Calls.size(), c.Opens ? 1u : 0u);
        if (!c.Opens)
            continue;
        int x = 0, y = 0;
        ClientOriginOnScreen(*f.Edit, x, y);
        // A key has no clicked point, so the expected place is the control's lower left corner:
        // its client origin moved down by its height.
        EXPECT_NEAR(f.Calls[0].X, x, 2);
        EXPECT_NEAR(f.Calls[0].Y, y + f.Edit->Height(), 2);
    }
}

TEST(ContextPopupTest, DisabledOrWithoutHandlerNothingIsCalled) {
    TPopupForm f;
    f.Check->SetEnabled(false);
    SendContextMenuToControl(*f.Check, 4, 4);
    EXPECT_TRUE(f.Calls.empty()) << "a disabled control offers no menu";
    // With the handler gone, the mouse and the menu key must both pass without a call.
    f.Edit->OnContextPopup = nullptr;
    SendContextMenuToControl(*f.Edit, 4, 4);
    SendKeyToWidget(f.Edit->Widget(), kVkApps, 0);
    EXPECT_TRUE(f.Calls.empty());
}
