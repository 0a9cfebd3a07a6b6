/*
 * Drives the keyboard layout dialog directly, through ChooseKeyLayouts and through the text
 * conversion command. Where the dialog is run by other code, a script set with SetDialogFormScript
 * plays the user: it gets the form, acts on it and returns the modal result. Tests call Use first,
 * which pins the desktop layouts and refreshes the shared layout manager, and then take layouts
 * from that manager with At. TearDown removes both the script and the pinned layouts, since they
 * would otherwise carry over into later tests.
 */
#include "document/DocScript.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/ConvertText.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/ui/KeyboardLayouts.h"
#include "language/KeyLayoutDialog.h"
#include "platform/KeyboardLayouts.h"
#include "tests/support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// The desktop is pinned to a set of layouts for each test.
class KeyLayoutDialogTest : public SharedServicesTest {
protected:
    // The refresh has to follow the override, so that the manager's list is built from the pinned
    // layouts.
    void Use(const char* layouts) {
        platform::SetDesktopLayoutsOverride(std::string(layouts), std::string());
        LayoutManager().Refresh();
    }
    // The script goes first because one test's script refers to a local variable of that test and
    // must not run after it. The manager is refreshed once more after the override is lifted,
    // while the shared services are still up.
    void TearDown() override {
        SetDialogFormScript(nullptr);
        platform::SetDesktopLayoutsOverride(std::nullopt);
        LayoutManager().Refresh();
        SharedServicesTest::TearDown();
    }
    // The manager keeps ownership of the layout. An index beyond the pinned list throws instead of
    // returning a bad pointer.
    TLayout* At(size_t i) { return LayoutManager().Layouts().at(i).get(); }
    // The row is selected before the click, so that the form's click handling finds the new
    // selection.
    static void Pick(platform::TListBox& list, int index) {
        list.SetItemIndex(index);
        list.Click();
    }
};

TEST_F(KeyLayoutDialogTest, ListsTheLayoutsAndKeepsSourceAndDestinationApart) {
    Use("us,ru,de");
    TChooseKeyLayoutForm form(At(0), At(1));
    EXPECT_EQ(form.Caption(), "Convert Between Keyboard Layouts");
    ASSERT_EQ(form.SrcLayoutLstBx->ItemCount(), 3);
    EXPECT_EQ(form.DestLayoutLstBx->ItemCount(), 3);
    EXPECT_EQ(form.SrcLayoutLstBx->ItemIndex(), 0);
    EXPECT_EQ(form.DestLayoutLstBx->ItemIndex(), 1);
    struct Step { bool Source; int Index; TLayout* Src; TLayout* Dest; const char* Why; };
    // The steps build on each other, starting from source 0 and destination 1. Picking 1 as source
    // collides with the destination, which moves to 0. Destination 2 is free, so nothing else
    // moves. Destination 1 then collides with the source, which moves to 0.
    for (const Step& s : std::vector<Step>{
             {true, 1, At(1), At(0), "the destination's layout as source: the destination becomes the first other"},
             {false, 2, At(1), At(2), "a different destination changes nothing else"},
             {false, 1, At(0), At(1), "the source's layout as destination: the source becomes the first other"},
             {true, 0, At(0), At(1), "the same source again"}}) {
        SCOPED_TRACE(s.Why);
        Pick(s.Source ? *form.SrcLayoutLstBx : *form.DestLayoutLstBx, s.Index);
        EXPECT_EQ(form.SourceLayout, s.Src);
        EXPECT_EQ(form.DestLayout, s.Dest);
        // Each row carries its layout's pointer as item data. Checking both lists shows that the
        // one not clicked has moved its selection along with the form's field.
        EXPECT_EQ(form.SrcLayoutLstBx->ItemData(form.SrcLayoutLstBx->ItemIndex()), reinterpret_cast<intptr_t>(s.Src));
        EXPECT_EQ(form.DestLayoutLstBx->ItemData(form.DestLayoutLstBx->ItemIndex()), reinterpret_cast<intptr_t>(s.Dest));
        EXPECT_NE(form.SourceLayout, form.DestLayout);
    }
}

TEST_F(KeyLayoutDialogTest, OkReturnsTheChoiceAndCancelKeepsTheCallersLayouts) {
    Use("us,ru");
    TLayout* source = At(0);
    TLayout* dest = At(1);
    // The script changes the source before it cancels; otherwise unchanged layouts afterwards
    // would prove nothing. The cast to a reference throws if some other form is shown.
    SetDialogFormScript([](platform::TForm& f) {
        auto& form = dynamic_cast<TChooseKeyLayoutForm&>(f);
        form.SrcLayoutLstBx->SetItemIndex(1);
        form.SrcLayoutLstBx->Click();
        return uint16_t(2);
    });
    EXPECT_FALSE(ChooseKeyLayouts(source, dest));
    EXPECT_EQ(source, At(0));
    EXPECT_EQ(dest, At(1));

    SetDialogFormScript([](platform::TForm& f) {
        auto& form = dynamic_cast<TChooseKeyLayoutForm&>(f);
        Pick(*form.SrcLayoutLstBx, 1);
        // Clicking the button is what sets the modal result, which the script then passes on as
        // the dialog's answer.
        form.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        return form.ModalResult();
    });
    EXPECT_TRUE(ChooseKeyLayouts(source, dest));
    EXPECT_EQ(source, At(1));
    EXPECT_EQ(dest, At(0)) << "with two layouts the destination becomes the other one";
}

TEST_F(KeyLayoutDialogTest, DoubleClickActsAsOk) {
    Use("us,ru");
    TChooseKeyLayoutForm form(At(0), At(1));
    // Calls the handler directly, with the list as sender, and leaves the selection as it was.
    form.DestLayoutLstBx->OnDblClick(form.DestLayoutLstBx);
    EXPECT_EQ(form.ModalResult(), 1);
}

TEST_F(KeyLayoutDialogTest, TheConversionAsksTheDialogAndUndoesInOneStep) {
    Use("us,ru");
    TDoc doc;
    BuildDocumentFromScript("par\ntext \"ghbdtn\"\n", doc);
    // The 6 is the length of "ghbdtn", so the whole word is selected.
    doc.SetSelection(0, 0, TDoc::kSelReplace, 6, 0);
    auto text = [&doc] {
        const TMemory& t = doc.Par(0).PlainText();
        // Leaves out the last byte of the plain text. The max keeps an empty buffer from giving a
        // length of -1, which would become a huge size.
        return std::string(reinterpret_cast<const char*>(t.Data()), std::max(0, t.Size() - 1));
    };
    const std::string before = text();
    int runs = 0;
    SetDialogFormScript([&runs](platform::TForm& f) {
        auto& form = dynamic_cast<TChooseKeyLayoutForm&>(f);
        ++runs;
        // The dialog opens with the second layout as destination, so the script can accept it
        // without picking anything.
        EXPECT_EQ(form.DestLayoutLstBx->ItemIndex(), 1);
        form.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        return form.ModalResult();
    });
    const TConvertTextChoice choose{1, 0, 0, 0};
    ExecuteCommand(doc, TConvertTextArgs{nullptr, nullptr, kConvertKeyboardLayout, kConvertRestoreSelection, &choose});
    EXPECT_EQ(runs, 1);
    EXPECT_NE(text(), before) << "typed on the Russian layout";
    // Length is counted in bytes: six before the conversion and six after.
    EXPECT_EQ(text().size(), before.size());
    // A single Undo has to bring the old text back, so the conversion must form one undo step.
    Undo(doc);
    EXPECT_EQ(text(), before);
}

} // namespace
