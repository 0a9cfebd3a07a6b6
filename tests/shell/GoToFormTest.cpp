// The Go To window over documents opened as the program opens them: target
// numbers, the counted items of each kind, the buttons and the caret moves.
#include "DocWindowTestSupport.h"

#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "editing/Bookmarks.h"
#include "foundation/ui/NumericInput.h"
#include "shell/GoToForm.h"

#include <gtest/gtest.h>

namespace {

class GoToFormTest : public DocWindowTest {
protected:
    // The Go To window outlives a single test unless freed, and it goes before the documents it
    // works on are closed.
    void TearDown() override {
        FreeGoToForm();
        DocWindowTest::TearDown();
    }
    // Opens the window through the command, as a menu would, with the kind as its parameter. The
    // reference is good until TearDown frees the window.
    TGoToForm& ShowKind(uint8_t kind) {
        CommandManager().ExecuteCommandWithParam(kCmdGoToValue, TVarCommand_Param{"", kind});
        EXPECT_NE(GoToForm(), nullptr);
        return *GoToForm();
    }
    // Puts the text into the number edit and presses the button, which reads the text at that
    // moment: a number, a signed step, or nothing for the next item.
    void Go(TGoToForm& form, const std::string& text) {
        form.NumUpDnEdt->SetText(text);
        form.GoToBtnClick();
    }
};

TEST(GoToTargetIndexTest, AbsoluteRelativeAndEmpty) {
    // The caret on page 5 of 9: current index 4.
    const struct {
        const char* Text;
        int32_t Target;
    } cases[] = {{"+2", 6}, {"-10", 0}, {"+10", 8}, {"", 5}, {"3", 2}, {"-1", 3}, {"12", 11}};
    // Plain numbers count from 1 and the result from 0, so "3" gives 2. Signed steps start at
    // index 4 and stay within 0 to 8: "-10" gives 0, "+10" gives 8. An absolute number is not cut,
    // so "12" gives 11 though there are 9 items.
    for (const auto& c : cases) {
        int32_t target = -1;
        EXPECT_TRUE(GoToTargetIndex(c.Text, 4, 9, target)) << c.Text;
        EXPECT_EQ(target, c.Target) << c.Text;
    }
    int32_t target = 0;
    // "0" is refused because typed numbers start at 1; a sign needs digits after it, and digits
    // may not be followed by letters.
    for (const char* bad : {"x", "+", "2a", "0", "--2"})
        EXPECT_FALSE(GoToTargetIndex(bad, 4, 9, target)) << bad;
}

TEST_F(GoToFormTest, PagesAbsoluteAndRelative) {
    std::string body;
    // The page break stands before each page but the first, so nine texts give exactly nine pages.
    for (int i = 1; i <= 9; ++i)
        body += (i > 1 ? "\\page " : "") + std::string("page") + std::to_string(i);
    TDoc& doc = Open(body);
    TGoToForm& form = ShowKind(kGoToPage);
    const TGoToTargets pages = CollectGoToTargets(doc, kGoToPage);
    ASSERT_EQ(pages.Maximum, 9);
    Go(form, "5");
    // Page 5 is entry 4, as the list of starts counts from 0.
    EXPECT_EQ(doc.Caret.Par, pages.Starts[4].Par);
    EXPECT_EQ(form.CurrentIndex, 4);
    // Each signed step starts from where the last one ended: 4 to 6, then back past the first page
    // to 0, then past the last to 8.
    Go(form, "+2");
    EXPECT_EQ(form.CurrentIndex, 6);
    Go(form, "-10");
    EXPECT_EQ(form.CurrentIndex, 0);
    Go(form, "+10");
    EXPECT_EQ(form.CurrentIndex, 8);
    EXPECT_FALSE(doc.HasSelection());
    // At the last page an empty edit offers no Next.
    form.NumUpDnEdt->SetText("");
    form.RefreshGoTo();
    EXPECT_EQ(form.GoToBtn->Caption(), "&Next");
    EXPECT_FALSE(form.GoToBtn->Enabled());
    EXPECT_TRUE(form.PrevBtn->Enabled());
    form.PrevBtnClick();
    EXPECT_EQ(form.CurrentIndex, 7);
}

TEST_F(GoToFormTest, EmptyParagraphsAreNotCounted) {
    // Paragraph 1 is empty, so the second counted paragraph is paragraph 2, the one with "b".
    TDoc& doc = Open("a\\par \\par b");
    TGoToForm& form = ShowKind(kGoToParagraph);
    Go(form, "2");
    EXPECT_EQ(doc.Caret.Par, 2);
    EXPECT_EQ(doc.Caret.Offset, 0);
    // Past the last counted paragraph: the body's last one.
    Go(form, "7");
    EXPECT_EQ(doc.Caret.Par, 2);
}

TEST_F(GoToFormTest, DraftViewHasNoPageItem) {
    TDoc& doc = Open("one");
    TGoToForm& form = ShowKind(kGoToSection);
    EXPECT_EQ(form.GoToLstBx->ItemCount(), 7);
    doc.SetViewMode(kViewDraft);
    form.RefreshGoTo();
    ASSERT_EQ(form.GoToLstBx->ItemCount(), 6);
    EXPECT_EQ(form.GoToLstBx->ItemText(0), u"Section");
    // Without the Page entry, Section moves from the second place to the first. The window must
    // keep the chosen kind and not the chosen row.
    EXPECT_EQ(form.Kind(), kGoToSection);
    doc.SetViewMode(kViewPrintLayout);
    form.RefreshGoTo();
    ASSERT_EQ(form.GoToLstBx->ItemCount(), 7);
    EXPECT_EQ(form.GoToLstBx->ItemText(0), u"Page");
    EXPECT_EQ(form.Kind(), kGoToSection);
}

TEST_F(GoToFormTest, BookmarksByNameAndNoBookmarks) {
    TDoc& doc = Open("first\\par second\\par third");
    TGoToForm& form = ShowKind(kGoToBookmark);
    EXPECT_TRUE(form.NameCmbBx->Visible());
    EXPECT_FALSE(form.NumUpDnEdt->Visible());
    EXPECT_FALSE(form.PrevBtn->Enabled());
    EXPECT_FALSE(form.GoToBtn->Enabled());

    CaretAt(doc, 2, 0);
    // Selects "third" so that the bookmark covers a range. The caret then goes back to the start,
    // or the jump below would prove nothing.
    doc.SetSelection(2, 0, TDoc::kSelReplace, 5, 2);
    AddBookmark(doc, "Third");
    CaretAt(doc, 0, 0);
    form.RefreshGoTo();
    ASSERT_EQ(form.NameCmbBx->ItemCount(), 1);
    EXPECT_TRUE(form.GoToBtn->Enabled());
    EXPECT_EQ(form.GoToBtn->Caption(), "&Go");
    form.GoToBtnClick();
    EXPECT_EQ(doc.Caret.Par, 2);
    // Going to a bookmark that covers a range selects that range again.
    EXPECT_TRUE(doc.HasSelection());
}

TEST_F(GoToFormTest, NotesWithoutAnyDisableNext) {
    TDoc& doc = Open("no notes here");
    TGoToForm& form = ShowKind(kGoToFootnote);
    EXPECT_FALSE(form.GoToBtn->Enabled());
    // Even with a number typed, a kind without any items keeps the caption for the next item and
    // leaves the button disabled.
    form.NumUpDnEdt->SetText("1");
    form.RefreshGoTo();
    EXPECT_EQ(form.GoToBtn->Caption(), "&Next");
    EXPECT_FALSE(form.GoToBtn->Enabled());
    EXPECT_EQ(CollectGoToTargets(doc, kGoToEndnote).Maximum, 0);
}

TEST_F(GoToFormTest, FootnotesInOrder) {
    TDoc& doc = Open("a{\\chftn{\\footnote \\pard\\plain\\f0\\fs24 {\\chftn} one}}\\par b{\\chftn{\\footnote "
                     "\\pard\\plain\\f0\\fs24 {\\chftn} two}}");
    const TGoToTargets notes = CollectGoToTargets(doc, kGoToFootnote);
    ASSERT_EQ(notes.Maximum, 2);
    TGoToForm& form = ShowKind(kGoToFootnote);
    Go(form, "2");
    // The jump leads to the text of the note, which lies in a story of its own, and not to its
    // mark in the body.
    EXPECT_EQ(doc.StoryOfParagraph(doc.Caret.Par), kStoryFootnotes);
    EXPECT_EQ(doc.Caret.Par, notes.Starts[1].Par);
    EXPECT_EQ(form.CurrentIndex, 1);
}

TEST_F(GoToFormTest, CommandOpensTheWindowOnItsLastKind) {
    Open("text");
    ShowKind(kGoToLine);
    // Hiding keeps the window and its kind, while freeing it would lose both. The command without
    // a parameter must come back to lines.
    GoToForm()->Hide();
    CommandManager().ExecuteCommand(4500);
    EXPECT_TRUE(GoToForm()->Visible());
    EXPECT_EQ(GoToForm()->Kind(), kGoToLine);
    EXPECT_EQ(GoToForm()->NumLbl->Caption(), "&Enter line number:");
    // Nothing typed yet: the button goes to the next line.
    EXPECT_EQ(GoToForm()->NumUpDnEdt->Text(), "");
    EXPECT_EQ(GoToForm()->GoToBtn->Caption(), "&Next");
}

} // namespace

namespace {

// While Go To is the active window the document still shows its caret, at
// each place the dialog moves it to; deactivating stops that.
TEST_F(GoToFormTest, TheDocumentShowsItsCaretWhileGoToIsActive) {
    TDoc& doc = Open("page1\\page page2\\page page3");
    TGoToForm& form = ShowKind(kGoToPage);
    platform::TDocViewWindow& window = Form(doc).Native();
    form.FormActivate();
    EXPECT_TRUE(Form(doc).Has(TDocForm::FakeCaretShown));
    EXPECT_TRUE(window.CaretVisible());
    // Works out the caret's place in the window from the document: its height in the text, plus
    // the top of the view, less what is scrolled away. It is computed anew on each call, as going
    // to a page can change the scroll position.
    const auto caretTop = [&] { return doc.CaretPoint.Y + Form(doc).ViewRect().Top - doc.ScrollPos.Y; };
    EXPECT_EQ(window.CaretRect().Top, caretTop());
    const TTextPos first = doc.Caret;
    Go(form, "3");
    // Makes sure the caret really moved, or the checks after it would pass on the old position.
    ASSERT_FALSE(doc.Caret == first);
    EXPECT_TRUE(window.CaretVisible());
    EXPECT_EQ(window.CaretRect().Top, caretTop());
    form.FormDeactivate();
    EXPECT_FALSE(Form(doc).Has(TDocForm::FakeCaretShown));
    // After deactivation the form's own rule decides again whether the caret shows, so the test
    // compares with that rule and not with a fixed value.
    EXPECT_EQ(window.CaretVisible(), Form(doc).ShouldShowCaret());
}

} // namespace
