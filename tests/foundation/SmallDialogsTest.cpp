/*
 * Drives the small dialogs without a person at the screen. Where a dialog is opened by a function
 * call, a form script receives the form, works its controls and returns the modal result, 1 for OK
 * and 2 for Cancel. Other tests build the form directly and call its methods. Message boxes and
 * the list of open documents are replaced through similar hooks, which are process-wide and are
 * cleared after each test.
 */
#include "foundation/dialogs/About.h"
#include "foundation/dialogs/BrowseStringList.h"
#include "foundation/dialogs/ChooseLang.h"
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/dialogs/StrListEdit.h"
#include "foundation/dialogs/WindowList.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"

#include "document/Document.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Cuts each UTF-16 unit down to one byte, which is right for ASCII captions alone. Tests with
// accented names compare the wide strings directly.
std::string Narrow(const std::u16string& w) { return std::string(w.begin(), w.end()); }

// Each test works the dialogs through the form script, as a person would.
class SmallDialogsTest : public testing::Test {
protected:
    // The scripts capture local variables of the test by reference, so a hook that outlived its
    // test would use dead objects.
    void TearDown() override {
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        SetOpenDocumentsSource(nullptr);
        ResetOptionsHolder();
    }
};

// Going through the button runs the form's own OK handling, including validators and questions.
// Whether the form agreed to close is then read from its modal result, where 0 means it stays
// open.
void ClickOK(TStdDlgForm& form) { form.ButtonRow->ButtonsByKind[kDlgOK]->Click(); }

TEST_F(SmallDialogsTest, InputStringKeepsTheDialogOpenWhenTheValidatorRefuses) {
    std::vector<uint16_t> afterOK;
    // The result is recorded inside the script because the form belongs to the running call.
    // Returning 2 afterwards ends the dialog as cancelled, so the caller's text must keep its old
    // value.
    SetDialogFormScript([&](platform::TForm& f) -> uint16_t {
        auto& form = dynamic_cast<TStrEditForm&>(f);
        EXPECT_EQ(form.Caption(), "Bookmark");
        form.StrEdt->SetText("bad name");
        ClickOK(form);
        afterOK.push_back(form.ModalResult());
        return 2; // then Cancel
    });
    std::string text = "start";
    EXPECT_FALSE(InputString(text, "Bookmark", [](const std::string& t) { return t.find(' ') == std::string::npos; }));
    EXPECT_EQ(afterOK, std::vector<uint16_t>{0}) << "OK refused: the dialog stays";
    EXPECT_EQ(text, "start");

    SetDialogFormScript([](platform::TForm& f) -> uint16_t {
        auto& form = dynamic_cast<TStrEditForm&>(f);
        form.StrEdt->SetText("a-much-longer-name-than-forty-characters-in-all");
        ClickOK(form);
        return form.ModalResult();
    });
    // The limit is a global variable read by the call and not a parameter, so it is set just
    // before and put back right after. The 47 characters typed are cut to 40 and the dialog still
    // accepts them.
    InputStringMaxLength = 40;
    EXPECT_TRUE(InputString(text, "Bookmark"));
    InputStringMaxLength = 0;
    EXPECT_EQ(text.size(), 40u);
}

TEST_F(SmallDialogsTest, StringListEditorButtonsLoadingAndTheUnaddedText) {
    const std::string file = (ScratchFolder() / "qul-strlist.txt").string();
    // The file is unsorted and has a repeated line and an empty one. Loading replaces the three
    // items already listed, sorts the lines and leaves out the repeat and the blank.
    std::ofstream(file) << "b\na\n\na\n";
    TStrLstEditForm form({"x", "y"}, nullptr, nullptr);
    // Setting the text updates the buttons at once: a listed text can be deleted but not added,
    // and a new one can be added.
    form.StrEdt->SetText("x");
    EXPECT_FALSE(form.AddBtn->Enabled()) << "already listed";
    EXPECT_TRUE(form.DelBtn->Enabled());
    form.StrEdt->SetText("new");
    EXPECT_TRUE(form.AddBtn->Enabled());
    form.AddClick();
    EXPECT_EQ(form.Items(), (std::vector<std::string>{"new", "x", "y"}));
    form.LoadFromFile(file);
    EXPECT_EQ(form.Items(), (std::vector<std::string>{"a", "b"}));
    std::filesystem::remove(file);

    std::vector<std::string> asked;
    SetMessageDialog([&](const TShownMessage& m) {
        asked.push_back(m.Text);
        return TMessageAnswer(kResultNo);
    });
    // Text that was typed but not added would be lost on OK, so the form asks first and quotes it.
    form.StrEdt->SetText("typed");
    ClickOK(form);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("\"typed\""), std::string::npos);
    EXPECT_EQ(form.ModalResult(), 0) << "No keeps the dialog open";
}

TEST_F(SmallDialogsTest, LanguageChooserOffersNoneAndCountsOK) {
    SetDialogFormScript([](platform::TForm& f) -> uint16_t {
        auto& form = dynamic_cast<TChooseLangForm&>(f);
        bool none = false;
        for (const auto& item : form.LangLstBx->Items())
            none = none || (Narrow(item.Text) == "<none>" && item.Data == kLanguageNone);
        EXPECT_TRUE(none);
        EXPECT_EQ(form.SelectedLanguage(), 0x0409) << "the given language is selected";
        return 1;
    });
    // The variable is both the initial selection and the result. Choosing the same language again
    // returns false, unless the flag that counts OK as a choice is given; then it returns true and
    // the language goes to the front of the history.
    int32_t language = 0x0409;
    EXPECT_FALSE(ChooseLanguage(language, kChooseLangAddNone, "Language", 0)) << "the same language: no change";
    EXPECT_TRUE(ChooseLanguage(language, kChooseLangAddNone | kChooseLangOkIsChoice, "Language", 0));
    EXPECT_EQ(language, 0x0409);
    EXPECT_EQ(GetLangManager().History().front(), 0x0409);
}

TEST_F(SmallDialogsTest, WindowListLeavesTheActiveDocumentOut) {
    TDoc only;
    SetOpenDocumentsSource([&] { return TOpenDocuments{{&only}, 0}; });
    int listed = -1;
    SetDialogFormScript([&](platform::TForm& f) -> uint16_t {
        listed = dynamic_cast<TWindowListForm&>(f).WndLstBx->ItemCount();
        return 1;
    });
    // The document passed in is left out of the list. As it is the only one open, the list is
    // empty and OK has nothing to return. With a null pointer below, the same document is listed
    // and returned.
    EXPECT_EQ(ChooseDocumentWindow("View Side by Side With ...", &only, 0), nullptr);
    EXPECT_EQ(listed, 0);
    EXPECT_EQ(ChooseDocumentWindow("Activate Window", nullptr, 35000), &only);
}

// File and folder names are UTF-8: the lists show their letters, and the
// history takes back what it showed.
TEST_F(SmallDialogsTest, WindowListAndFolderHistoryShowNamesWithAccents) {
    TDoc named;
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // escape before it.
    named.FileName = "/tmp/\xC3\x9C" "bung.rtf";
    SetOpenDocumentsSource([&] { return TOpenDocuments{{&named}, 0}; });
    std::u16string shown;
    SetDialogFormScript([&](platform::TForm& f) -> uint16_t {
        shown = dynamic_cast<TWindowListForm&>(f).WndLstBx->ItemText(0);
        return 2;
    });
    ChooseDocumentWindow("Activate Window", nullptr, 35000);
    EXPECT_EQ(shown, u"/tmp/\u00DC" "bung.rtf");
    SetOpenDocumentsSource(nullptr);

    TFileList history(true);
    history.Items = {"/d/caf\xC3\xA9/", "/d/plain/"};
    std::vector<std::u16string> listed;
    SetDialogFormScript([&](platform::TForm& f) -> uint16_t {
        // The list box is found by walking the form's controls, which needs no knowledge of the
        // form's class.
        for (platform::TControl* c : f.Controls())
            if (auto* list = dynamic_cast<platform::TListBox*>(c))
                for (int i = 0; i < list->ItemCount(); ++i)
                    listed.push_back(list->ItemText(i));
        return 1;
    });
    ASSERT_TRUE(EditFolderHistory(history));
    EXPECT_EQ(listed, (std::vector<std::u16string>{u"/d/caf\u00E9/", u"/d/plain/"}));
    // OK writes the history back from the list, so the names have to be turned into UTF-8 again
    // without loss.
    EXPECT_EQ(history.Items, (std::vector<std::string>{"/d/caf\xC3\xA9/", "/d/plain/"}));
}

TEST_F(SmallDialogsTest, AboutBoxShowsVersionAndCipherStrength) {
    TAboutForm about(nullptr);
    EXPECT_EQ(about.Caption(), "About Quillane");
    EXPECT_NE(about.Lbl->Caption().find("(version 1.6.6.4)"), std::string::npos);
    EXPECT_NE(about.Lbl->Caption().find("Cipher strength: 256-bit"), std::string::npos);
    EXPECT_EQ(about.OKBtn->ModalResult, 1);
    // One button serves as default and cancel button, so Enter and Escape both close the box.
    EXPECT_TRUE(about.OKBtn->Default() && about.OKBtn->Cancel());
}

TEST_F(SmallDialogsTest, AboutBoxShowsItsPictureInAFrame) {
    TAboutForm about(nullptr);
    ASSERT_EQ(about.Picture().Width(), 120);
    ASSERT_EQ(about.Picture().Height(), 300);
    EXPECT_EQ(about.PictureBox->Left(), 9);
    EXPECT_EQ(about.PictureBox->Top(), 9);
    const platform::TImage face = about.PictureBox->Render();
    ASSERT_EQ(face.Width(), 122);
    ASSERT_EQ(face.Height(), 302);
    // Masks off the alpha byte so that pixels can be compared with plain colours. The frame is one
    // pixel wide, which makes the 120 x 300 picture 122 x 302 and shifts picture point (x, y) to
    // (x + 1, y + 1).
    auto rgb = [&](int x, int y) { return face.Pixel(x, y) & 0xFFFFFFu; };
    EXPECT_EQ(rgb(0, 150), 0xC0C0C0u) << "left edge silver";
    EXPECT_EQ(rgb(60, 0), 0xC0C0C0u) << "top edge silver";
    EXPECT_EQ(rgb(121, 150), 0x404040u) << "right edge dark grey";
    EXPECT_EQ(rgb(60, 301), 0x404040u) << "bottom edge dark grey";
    for (auto [x, y] : {std::pair{0, 0}, {59, 149}, {119, 299}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_EQ(rgb(x + 1, y + 1), about.Picture().PixelColor(x, y)) << "the picture at (10, 10) of the form";
    }
}

TEST_F(SmallDialogsTest, PopupListGeometryTypeAheadAndMemory) {
    std::vector<std::string> marks = {"Alpha", "Beta", "Bravo", "Charlie"};
    int picked = -1;
    {
        TBrowseStrListForm popup({"one", "two", "three"}, 10, 10, nullptr, 13, 1000, 800);
        EXPECT_FALSE(popup.HasArrows);
        EXPECT_EQ(popup.VisibleRows, 3);
        EXPECT_EQ(popup.Height(), 3 * popup.RowHeight + 6);
        EXPECT_EQ(popup.Selected, 0);
    }
    {
        TBrowseStrListForm popup(marks, 10, 10, [&](int i) { picked = i; }, 13, 1000, 800);
        // Typed characters add up: "b" finds Beta, "br" finds Bravo, and "brz" finds nothing,
        // which beeps and leaves the selection where it was.
        popup.TypeCharacter('b');
        EXPECT_EQ(popup.Selected, 1);
        popup.TypeCharacter('r');
        EXPECT_EQ(popup.Selected, 2) << "type-ahead moves to the first match";
        popup.TypeCharacter('z');
        EXPECT_TRUE(popup.Beeped);
        EXPECT_TRUE(popup.SearchText.empty()) << "no match empties the typed text";
        EXPECT_EQ(popup.Selected, 2);
        popup.ListKeyDown(platform::kVkReturn);
        EXPECT_EQ(picked, 2);
    }
    {
        TBrowseStrListForm popup(marks, 10, 10, nullptr, 13, 1000, 800);
        EXPECT_EQ(popup.Selected, 2) << "the same list comes back at its selection";
    }
    // Bravo moves from index 2 to 3 and Beta takes its old place. Selecting by the remembered
    // index alone would mark the wrong item.
    marks.insert(marks.begin(), "Aardvark");
    {
        TBrowseStrListForm popup(marks, 10, 10, nullptr, 13, 1000, 800);
        EXPECT_EQ(popup.Selected, popup.FirstRow) << "the remembered text moved: the first visible item";
    }
    // Two rows below 790 would pass the bottom at 800.
    TBrowseStrListForm low({"a", "b"}, 10, 790, nullptr, 13, 1000, 800);
    EXPECT_EQ(low.Top(), 790 - low.Height()) << "near the bottom it opens above the point";
}

TEST_F(SmallDialogsTest, PopupArrowsRepeatWhileHeld) {
    std::vector<std::string> many;
    for (int i = 0; i < 200; ++i)
        many.push_back("item " + std::to_string(i));
    // Two hundred rows do not fit into a height of 800, so the popup gets its scroll arrows.
    TBrowseStrListForm popup(many, 0, 0, nullptr, 13, 1000, 800);
    ASSERT_TRUE(popup.HasArrows);
    const auto centre = [&](int arrow) {
        const auto& r = popup.ArrowRects[static_cast<size_t>(arrow)];
        return std::pair<int, int>{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    };
    auto [lx, ly] = centre(3); // line down
    popup.MouseDown(lx, ly);
    // The ticks are called by hand in place of a timer. The first is a delay, so three ticks move
    // two lines.
    popup.RepeatTick();
    EXPECT_EQ(popup.FirstRow, 0) << "the first tick only counts";
    popup.RepeatTick();
    popup.RepeatTick();
    EXPECT_EQ(popup.FirstRow, 2);
    popup.MouseUp(lx, ly);
    EXPECT_EQ(popup.FirstRow, 2) << "no extra line on release after repeating";
    auto [px, py] = centre(4); // page down
    popup.MouseDown(px, py);
    popup.RepeatTick();
    popup.RepeatTick();
    popup.MouseUp(px, py);
    // Two ticks give one page and the release another. A page is one row less than is visible, so
    // one row stays in view, and the count starts from the 2 lines scrolled before.
    EXPECT_EQ(popup.FirstRow, 2 + 2 * (popup.VisibleRows - 1)) << "page arrows also scroll on release";
}

} // namespace
