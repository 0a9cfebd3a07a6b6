/*
 * Drives the controls and forms without a desktop, by calling the same entry points that user
 * input would reach. Text goes in wide or in the control code page and is read back both ways,
 * while keys, choices and close requests pass through hooks and handlers that count or alter them.
 * The code page and the key route hook are process-wide, so a test that needs one sets it before
 * use. An owner deletes its components and a parent only holds them for display, which is why many
 * controls here are made with new and never deleted.
 */
#include "platform/ComboList.h"
#include "platform/Controls.h"
#include "platform/Forms.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace platform;

TEST(FormsTest, WideTextRoundTripsAndAnsiTextConverts) {
    SetControlCodePage(1252);
    TEdit edit(nullptr);
    TMemo memo(nullptr);
    TLabel label(nullptr);
    TComboBox combo(nullptr);
    // Six Cyrillic letters, a space, U+00E9 and U+4E2D. In 1252 only the space and U+00E9 have a
    // byte, so the 8-bit text has six question marks, then the space, E9 and one more question
    // mark.
    const std::u16string cyrillic = u"\u041f\u0440\u0438\u0432\u0435\u0442 \u00e9\u4e2d";
    for (TControl* c : std::vector<TControl*>{&edit, &memo, &label, &combo}) {
        c->SetWideText(cyrillic);
        EXPECT_EQ(c->WideText(), cyrillic);
        // The 8-bit text is the code page's conversion: no Cyrillic in 1252.
        EXPECT_EQ(c->Text(), "?????? \xe9?");
    }
    // The other direction: the byte E9 is read in the code page set above, and the wide text
    // follows from it.
    edit.SetText("caf\xe9");
    EXPECT_EQ(edit.WideText(), u"caf\u00e9");
}

TEST(FormsTest, ComboChoiceCountsFromTheItemTheListOpenedOn) {
    // The desktop's list moves the box's current item before it reports the
    // choice (SetItemIndex stands in for that here); the choice must still
    // tell the owner, and a cancel must put the item back.
    TComboBox combo(nullptr, TComboStyle::DropDownList);
    for (const char16_t* item : {u"one", u"two", u"three"})
        combo.AddItem(item);
    combo.SetItemIndex(0);
    int changes = 0;
    combo.OnChange = [&](TComponent*) { ++changes; };
    // Opening the list remembers item 0. The choice is judged against that and not against the
    // current item, which is already 2 by the time DoEndChoice runs.
    combo.DoDropDown();
    combo.SetItemIndex(2);
    combo.DoHighlight(2);
    combo.DoEndChoice(true);
    EXPECT_EQ(changes, 1) << "regression: a mouse choice fired nothing";
    EXPECT_EQ(combo.ItemIndex(), 2);
    combo.DoDropDown();
    combo.SetItemIndex(1);
    // A false argument cancels: the item goes from 1 back to 2, the one current at opening, and
    // the owner hears nothing.
    combo.DoEndChoice(false);
    EXPECT_EQ(combo.ItemIndex(), 2) << "a cancel keeps the item the list opened on";
    EXPECT_EQ(changes, 1);
    combo.DoDropDown();
    combo.DoEndChoice(true);
    EXPECT_EQ(changes, 1) << "the same item again changes nothing";
}

// A padded list opens as wide as its widest item plus the padding, but
// never narrower than the box; without a padding it keeps the box's width.
TEST(FormsTest, PaddedComboListFitsItsWidestItem) {
    TComboBox combo(nullptr);
    combo.SetBounds(0, 0, 60, 22);
    combo.AddItem(u"A");
    EXPECT_EQ(combo.DropDownWidth(), 60);
    // One letter plus 12 pixels is still narrower than 60, so the box's width decides.
    SetComboListPadding(combo, 12);
    EXPECT_EQ(combo.DropDownWidth(), 60) << "short items: the box's width";
    combo.AddItem(u"A face name far longer than the box");
    const int padded = combo.DropDownWidth();
    EXPECT_GT(padded, 60);
    // Going from 12 to 20 adds exactly 8 because the list is already wider than the box; below
    // that width the difference would be hidden.
    SetComboListPadding(combo, 20);
    EXPECT_EQ(combo.DropDownWidth(), padded + 8) << "the padding adds to the text width";
    // A negative padding switches the fitting off, so the long item no longer counts.
    SetComboListPadding(combo, -1);
    EXPECT_EQ(combo.DropDownWidth(), 60);
}

TEST(FormsTest, EqualTextNotifiesNobody) {
    TEdit edit(nullptr);
    int changes = 0;
    edit.OnChange = [&](TComponent*) { ++changes; };
    edit.SetWideText(u"abc");
    // The second call sets what is already there, so the count stays at 1. This lets a handler set
    // the same text again without starting a loop.
    edit.SetWideText(u"abc");
    EXPECT_EQ(changes, 1);
}

TEST(FormsTest, KeyPressSeesOneByte) {
    // The handler gets a single byte it may change. Setting it to 0 swallows the key, leaving it
    // as it was keeps the typed character, and another value replaces it. U+0416 does not fit and
    // is shown as FF, so an unchanged FF must give back U+0416 and not U+00FF.
    struct Case { char16_t Typed; char Seen; char Set; bool Swallowed; char16_t Result; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {u'a', 'a', 0, true, u'a', "swallowed by the handler"},
             {u'\u0416', '\xff', '\xff', false, u'\u0416', "beyond U+00FF: 255, still typed as itself"},
             {u'\u00e9', '\xe9', '\xe9', false, u'\u00e9', "Latin-1 as itself"},
             {u'a', 'a', 'b', false, u'b', "replaced by the handler"}}) {
        SCOPED_TRACE(c.Why);
        TEdit edit(nullptr);
        char seen = 0;
        edit.OnKeyPress = [&](TComponent*, char& key) {
            seen = key;
            // The handler writes in every row, so a row that means "left alone" has Set equal to
            // Seen.
            key = c.Set;
        };
        char16_t typed = c.Typed;
        EXPECT_EQ(edit.DispatchKeyPress(typed), c.Swallowed);
        EXPECT_EQ(seen, c.Seen);
        // After a swallowed key the character is of no further use, so its value is not checked.
        if (!c.Swallowed) {
            EXPECT_EQ(typed, c.Result);
        }
    }
}

TEST(FormsTest, RoutedKeysGoNoFurther) {
    TEdit edit(nullptr);
    edit.RouteKeys = true;
    std::vector<uint16_t> routed, seen;
    SetKeyRouteHook([&](TControl& target, uint16_t key, TShiftState shift) {
        routed.push_back(key);
        // Returning true claims the key, and OnKeyDown is then not called. Ctrl+B is claimed and
        // Ctrl+C is passed on, so the hook sees both and the handler sees C alone.
        return target.RouteKeys && key == 'B' && shift == ssCtrl;
    });
    edit.OnKeyDown = [&](TComponent*, uint16_t& key, TShiftState) { seen.push_back(key); };
    EXPECT_TRUE(edit.DispatchKeyDown('B', ssCtrl));
    EXPECT_FALSE(edit.DispatchKeyDown('C', ssCtrl));
    // The hook refers to local variables of this test, so it has to be removed before they go out
    // of scope.
    SetKeyRouteHook(nullptr);
    EXPECT_EQ(routed, (std::vector<uint16_t>{'B', 'C'}));
    EXPECT_EQ(seen, std::vector<uint16_t>{'C'});
}

TEST(FormsTest, EnterAndEscPressTheFormsButtons) {
    TForm form(nullptr);
    auto* ok = new TButton(&form);
    ok->SetParent(&form);
    ok->ModalResult = 1;
    ok->SetDefault(true);
    auto* cancel = new TButton(&form);
    cancel->SetParent(&form);
    cancel->ModalResult = 2;
    cancel->SetCancel(true);
    EXPECT_EQ(form.DefaultButton(), ok);
    EXPECT_EQ(form.CancelButton(), cancel);
    struct Case { uint16_t Key; uint16_t Result; };
    for (const Case& c : std::vector<Case>{{kVkReturn, 1}, {kVkEscape, 2}}) {
        // The result is cleared first, so a value left by the previous key cannot pass for this
        // one.
        form.SetModalResult(0);
        EXPECT_TRUE(form.PressDialogKey(c.Key));
        EXPECT_EQ(form.ModalResult(), c.Result);
    }
    ok->SetEnabled(false);
    EXPECT_FALSE(form.PressDialogKey(kVkReturn)) << "a disabled default button is not pressed";
}

TEST(FormsTest, CloseQueryCanKeepAFormOpen) {
    TForm form(nullptr);
    bool allow = false;
    // The handler reads the flag at the time of each close, so changing it later is enough to let
    // the second Close through.
    form.OnCloseQuery = [&](TComponent*, bool& canClose) { canClose = allow; };
    form.Show();
    form.Close();
    EXPECT_TRUE(form.Showing());
    allow = true;
    form.Close();
    EXPECT_FALSE(form.Showing());
}

TEST(FormsTest, OwnersFreeTheirComponents) {
    int freed = 0;
    // Counts its own destruction in a variable declared outside the form's block, which therefore
    // outlives the form.
    struct TCounted : TComponent {
        TCounted(TComponent* owner, int& freed) : TComponent(owner), Freed(freed) {}
        ~TCounted() override { ++Freed; }
        int& Freed;
    };
    {
        TForm form(nullptr);
        new TCounted(&form, freed);
        auto* early = new TCounted(&form, freed);
        // Deleting a component early must take it off its owner's list; otherwise the form would
        // delete it a second time at the end of the block.
        delete early;
        EXPECT_EQ(form.ComponentCount(), 1);
        auto* edit = new TEdit(&form);
        edit->SetParent(&form);
        EXPECT_EQ(form.Controls().size(), 1u);
    }
    // One was deleted by hand and one by the form's destructor.
    EXPECT_EQ(freed, 2);
}

TEST(FormsTest, PagesListsAndTrees) {
    TForm form(nullptr);
    auto* pages = new TPageControl(&form);
    pages->SetParent(&form);
    EXPECT_EQ(pages->ActivePageIndex(), -1);
    auto* first = new TTabSheet(&form, pages, "First");
    auto* second = new TTabSheet(&form, pages, "Second");
    EXPECT_EQ(second->Text(), "Second");
    pages->SetActivePage(second);
    EXPECT_EQ(pages->ActivePageIndex(), 1);
    // Deleting a sheet removes it from its pages, and the sheets behind it move up: the second
    // goes from index 1 to 0.
    delete first;
    EXPECT_EQ(pages->PageCount(), 1);
    EXPECT_EQ(second->PageIndex(), 0);

    TListBox list(nullptr);
    list.SetItems({{u"one", 1}, {u"two", 2}});
    list.SetItemIndex(1);
    EXPECT_EQ(list.ItemIndex(), 1);
    EXPECT_EQ(list.Items()[1].Data, 2);

    TTreeView tree(nullptr);
    TTreeView::TNodeId root = tree.AddNode(0, u"root", 7);
    TTreeView::TNodeId child = tree.AddNode(root, u"child");
    // Id 0 as a parent means the top level, and as a result it means that no node was made, here
    // because parent 99 does not exist.
    EXPECT_EQ(tree.AddNode(99, u"orphan"), 0);
    tree.SetSelected(child);
    EXPECT_EQ(tree.Selected(), child);
    EXPECT_EQ(tree.NodeData(root), 7);
    EXPECT_EQ(tree.NodeText(child), u"child");
}

TEST(FormsTest, ScrollBarKeepsItsPositionInRange) {
    TScrollBar bar(nullptr);
    int changes = 0;
    bar.OnChange = [&](TComponent*) { ++changes; };
    // The arguments are position, minimum and maximum, so 500000 is cut to 100000.
    bar.SetParams(500000, 0, 100000);
    EXPECT_EQ(bar.Position(), 100000);
    // A maximum of 20 below the minimum of 50 is raised to 50, which leaves 50 as the sole
    // position. The owner is told once for this call, though both limits and the position move.
    bar.SetParams(10, 50, 20);
    EXPECT_EQ(bar.Min(), 50);
    EXPECT_EQ(bar.Max(), 50);
    EXPECT_EQ(bar.Position(), 50);
    EXPECT_EQ(changes, 2);
}

TEST(FormsTest, LabelsShowTheirCaptionWithoutAccessKeyMarks) {
    struct Case { std::u16string Caption, Shown; const char* Why; };
    // Marks are read from left to right: in "&&&Next" the first two make one ampersand and the
    // third marks the N.
    for (const Case& c : std::vector<Case>{
             {u"&Folders:", u"Folders:", "mark before the first letter"},
             {u"Sound sche&me:", u"Sound scheme:", "mark inside a word"},
             {u"Fish && Chips", u"Fish & Chips", "a doubled mark is one ampersand"},
             {u"&&&Next", u"&Next", "a literal ampersand, then a marked letter"},
             {u"Trailing&", u"Trailing", "a mark with no letter after it"},
             {u"No marks", u"No marks", "plain text as it is"}}) {
        SCOPED_TRACE(c.Why);
        TLabel label(nullptr);
        label.SetWideText(c.Caption);
        EXPECT_EQ(label.ShownText(), c.Shown);
        EXPECT_EQ(label.WideText(), c.Caption) << "the caption keeps its marks";
    }
    TLabel label(nullptr);
    label.SetCaption("&Open");
    label.SetCaption("&&Open");
    EXPECT_EQ(label.ShownText(), u"&Open") << "a new caption replaces what is shown";
    EXPECT_EQ(label.Caption(), "&&Open");
}

TEST(FormsTest, AFormIsHiddenUntilShownAndItsControlsFollowTheirOwnFlag) {
    TForm form(nullptr);
    auto* button = new TButton(&form);
    button->SetParent(&form);
    auto* hidden = new TButton(&form);
    hidden->SetParent(&form);
    hidden->SetVisible(false);
    struct Step {
        const char* What;
        std::function<void()> Do;
        bool Form, Button, Hidden;
    };
    // The steps act on one form in this order, so each starts from the state the previous one
    // left.
    for (const Step& step : std::vector<Step>{
             {"made", [] {}, false, true, false},
             {"shown", [&] { form.Show(); }, true, true, false},
             {"hidden", [&] { form.Hide(); }, false, true, false},
             {"shown again", [&] { form.Show(); }, true, true, false},
             {"closed", [&] { form.Close(); }, false, true, false}}) {
        SCOPED_TRACE(step.What);
        step.Do();
        EXPECT_EQ(form.Visible(), step.Form);
        EXPECT_EQ(form.Showing(), step.Form);
        EXPECT_EQ(button->Visible(), step.Button) << "a control's own flag, whatever its form does";
        // A control shows only when its own flag and its form both allow it, so hiding the form
        // leaves the flag at true and showing it again brings the button back.
        EXPECT_EQ(button->Showing(), step.Form && step.Button);
        EXPECT_EQ(hidden->Visible(), step.Hidden);
        EXPECT_FALSE(hidden->Showing());
    }
}

TEST(FormsTest, AControlMadeWithoutAParentIsVisibleOnceParented) {
    TForm form(nullptr);
    form.Show();
    // The button has no owner, so the form will not delete it. Being declared after the form, it
    // is destroyed first, while its parent still exists.
    TButton button(nullptr);
    EXPECT_TRUE(button.Visible());
    button.SetParent(&form);
    EXPECT_TRUE(button.Showing());
}
