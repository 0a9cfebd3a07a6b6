// The Lists dialog as the program installs it, worked by a script in the
// user's place; messages are recorded and answered by the test.
#include "dialogs/formatting/InsertSymbolFrm.h"
#include "dialogs/styles/ListDialogs.h"
#include "dialogs/styles/ListForm.h"
#include "dialogs/styles/ListGallery.h"

#include "commands/CommandDialogServices.h"
#include "commands/CommandManager.h"
#include "document/DocObjects.h"
#include "document/DocScript.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "editing/ListCommands.h"
#include "editing/Operations.h"
#include "files/OpenDriver.h"
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"
#include "support/PictureSupport.h"
#include "support/SharedServicesFixture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace platform;

// SetUp frees the gallery and clears its stored options, so entry numbers such as 7 or 15 stand
// for the same lists in each test. Run is the usual way in: it installs a script around the test's
// own steps and calls ShowListDialog on Doc. Tests that go through a command or another dialog
// install their own script instead.
class ListFormTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        FreeListGallery();
        Options().Loose.ListGallery.clear();
        Options().Internal.DefBulList = Options().Internal.DefNumList = Options().Internal.DefOutlList = 0;
        Options().Internal.LstGal_Modified = false;
        SetMessageDialog([this](const TShownMessage& m) {
            Messages.push_back(m.Text);
            // Answer is read when the message appears, not when the hook is set, so a test can
            // change it at any point before the message.
            return TMessageAnswer(Answer);
        });
        Doc = std::make_unique<TDoc>(THeadless::Yes);
    }
    // The scripts go first because they can refer to the fixture or to a test's local variables.
    // The gallery and the symbols window are freed here too, so that neither carries state into
    // the next test.
    void TearDown() override {
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        Doc.reset();
        FreeListGallery();
        FreeInsertSymbolForm();
        SharedServicesTest::TearDown();
    }

    // Opens the dialog, lets `work` act on it, then presses OK unless `work`
    // answered a modal result of its own.
    bool Run(TListDialogChoice& choice, uint8_t flags, const std::function<uint16_t(TListForm&)>& work,
             const TGenerateListPreviewOptions* options = nullptr) {
        // The callback is copied into the script. A nonzero result from it ends the dialog with
        // that value, while 0 means that OK should be pressed here. If OK is refused, ModalResult
        // is still 0 and that is what the script returns.
        SetDialogFormScript([work](TForm& form) {
            auto& f = dynamic_cast<TListForm&>(form);
            if (const uint16_t result = work(f))
                return result;
            f.ButtonRow->ButtonsByKind[kDlgOK]->Click();
            return f.ModalResult();
        });
        return ShowListDialog(choice, *Doc, "List", options, flags);
    }

    std::unique_ptr<TDoc> Doc;
    std::vector<std::string> Messages;
    // Unless a test says otherwise, questions are answered with yes.
    uint16_t Answer = kResultYes;
};

constexpr uint8_t kFull = kListDlgLowerHalf | kListDlgNoListCell;

TEST_F(ListFormTest, OkReturnsTheEditedCopyAndCancelWritesNothing) {
    auto given = CopyListLevels(ListGallery().Entry(7)); // "1."
    TListDialogChoice choice;
    choice.List = given.get();
    ASSERT_TRUE(Run(choice, kFull, [](TListForm& f) {
        f.StartAtUpDnEdt->SetText("4");
        // Zero leaves the closing to Run, which then presses OK.
        return uint16_t(0);
    }));
    ASSERT_TRUE(choice.Chosen);
    EXPECT_NE(choice.Chosen.get(), given.get()) << "the given list is never changed";
    EXPECT_EQ(choice.Chosen->Levels[0].StartNumber, 4);
    EXPECT_EQ(given->Levels[0].StartNumber, 1);
    EXPECT_TRUE(AutoListsEqual(*given, ListGallery().Entry(7), TStartNumbers::Compare));

    TListDialogChoice cancelled;
    cancelled.List = given.get();
    // A level other than the default makes it visible if a cancelled dialog wrote its level back.
    cancelled.Level = 3;
    EXPECT_FALSE(Run(cancelled, kFull, [](TListForm& f) {
        f.ChooseNumberStyle(1);
        // The value 2 ends the dialog as cancelled, so the style chosen just before must not reach
        // the caller.
        return uint16_t(2);
    }));
    EXPECT_FALSE(cancelled.Chosen);
    EXPECT_EQ(cancelled.Level, 3);
}

TEST_F(ListFormTest, InvalidEditKeepsTheDialogOpen) {
    auto given = CopyListLevels(ListGallery().Entry(9)); // upper Roman: start at least 1
    TListDialogChoice choice;
    choice.List = given.get();
    bool stayed = false;
    ASSERT_TRUE(Run(choice, kFull, [&stayed](TListForm& f) {
        f.StartAtUpDnEdt->SetText("40000");
        // This first click is refused: 40000 is out of range, so the modal result stays 0 and the
        // dialog remains open. The valid text then goes in, and Run's own click on OK succeeds.
        f.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        stayed = f.ModalResult() == 0;
        f.StartAtUpDnEdt->SetText("VII"); // shown in the level's own number style
        return uint16_t(0);
    }));
    EXPECT_TRUE(stayed);
    // Exactly one message shows that the refused click complained and that "VII", read as 7, did
    // not.
    EXPECT_EQ(Messages.size(), 1u) << "the edit's validation message";
    EXPECT_EQ(choice.Chosen->Levels[0].StartNumber, 7);
}

TEST_F(ListFormTest, MixedSelectionShowsItsTextAndAKindStartsFromTheGallery) {
    TListDialogChoice choice;
    // The mixed state is passed in place of a list, so the dialog opens without a current one and
    // none of the kind buttons is checked.
    choice.List = kMixedList;
    ASSERT_TRUE(Run(choice, kFull, [](TListForm& f) {
        EXPECT_EQ(f.ShownNoListText(), 2);
        EXPECT_EQ(f.ShownPanel(), 3);
        for (TRadioButton* kind : f.KindBtns)
            EXPECT_FALSE(kind->Checked()) << "no kind without a current list";
        f.ChooseKind(1);
        EXPECT_EQ(f.ShownPanel(), 2);
        // Start numbers are compared as well, so the new current list must match the default
        // gallery entry for kind 1 completely, not just in its look.
        EXPECT_TRUE(AutoListsEqual(*f.Current(), ListGallery().Entry(ListGallery().DefaultEntry(1)),
                                   TStartNumbers::Compare));
        return uint16_t(0);
    }));
    ASSERT_TRUE(choice.Chosen);
    EXPECT_EQ(choice.Chosen->Kind(), 1);

    TListDialogChoice untouched;
    untouched.List = kMixedList;
    // OK is pressed without any edit, which must not be taken as a choice of "no list".
    ASSERT_TRUE(Run(untouched, kFull, [](TListForm&) { return uint16_t(0); }));
    EXPECT_FALSE(untouched.Chosen);
    EXPECT_TRUE(untouched.Mixed) << "a mixed selection stays mixed when nothing was chosen";
}

TEST_F(ListFormTest, NumberStyleAndLevelNumbersKeepTheirPlaceholder) {
    struct Case {
        std::u16string Text;
        std::u16string After;
        const char* Why;
    };
    // A level's number is held in its text as the character whose code is the level index, so
    // level 0 uses U+0000. The expected strings give their length because a constructor without
    // one would stop at that null character. For ")" the result is two characters long, the
    // placeholder followed by the mark.
    for (const Case& c : std::vector<Case>{
             {u")", std::u16string(u"\u0000)", 2), "before a lone closing mark"},
             {u"a)", std::u16string(u"a)\u0000", 3), "after a letter and its mark"},
             {u"", std::u16string(u"\u0000", 1), "an empty text"}}) {
        SCOPED_TRACE(c.Why);
        auto given = CopyListLevels(ListGallery().Entry(7));
        given->Levels[0].LevelText = c.Text;
        // The value 255 stands for no number, so choosing style 0 has to put the missing
        // placeholder back into the text.
        given->Levels[0].NumberFormat = 255;
        TListDialogChoice choice;
        choice.List = given.get();
        ASSERT_TRUE(Run(choice, kFull, [](TListForm& f) {
            f.ChooseNumberStyle(0);
            return uint16_t(0);
        }));
        EXPECT_EQ(choice.Chosen->Levels[0].LevelText, c.After);
    }

    auto outline = CopyListLevels(ListGallery().Entry(15)); // 1. 1.1. ...
    TListDialogChoice choice;
    choice.List = outline.get();
    choice.Level = 1;
    ASSERT_TRUE(Run(choice, kFull, [](TListForm& f) {
        // The text of level 1 starts as U+0000, a dot, U+0001 and a dot. Choosing no number
        // removes U+0001 alone, which leaves three characters: the parent's placeholder and both
        // dots.
        f.ChooseNumberStyle(255);
        EXPECT_EQ(f.CurrentLevelRecord()->LevelText, std::u16string(u"\u0000..", 3)) << "its own number goes";
        EXPECT_FALSE(f.StartAtUpDnEdt->Enabled());
        // Caret position 1 lies just after the parent's placeholder. Inserting there gives U+0000,
        // U+0001 and two dots, so the Backspace at position 2 further down deletes exactly the
        // level's own placeholder.
        f.LevelText->SetCaret(1);
        f.InsertLevelNumber(1);
        EXPECT_EQ(f.CurrentLevelRecord()->NumberFormat, 0) << "back to 1, 2, 3";
        EXPECT_TRUE(f.StartAtUpDnEdt->Enabled());
        // Typing away the own placeholder turns the style to "(None)".
        f.LevelText->SetCaret(2);
        f.LevelText->KeyDown(kVkBack, 0);
        EXPECT_EQ(f.CurrentLevelRecord()->NumberFormat, 255);
        return uint16_t(0);
    }));
    EXPECT_EQ(choice.Level, 1);
    EXPECT_EQ(choice.Chosen->Levels[1].LevelText, std::u16string(u"\u0000..", 3));
}

TEST_F(ListFormTest, OutlineLevelsSwitchKindAndIndentsKeepTheMarker) {
    auto outline = CopyListLevels(ListGallery().Entry(15));
    // This is a copy of the level, taken before the dialog runs, to compare with the level that
    // comes back after switching to a bullet and back again.
    const TListLevel numbered = outline->Levels[2];
    TListDialogChoice choice;
    choice.List = outline.get();
    choice.Level = 2;
    ASSERT_TRUE(Run(choice, kFull, [](TListForm& f) {
        f.ChooseLevelType(false);
        EXPECT_EQ(f.ShownPanel(), 1);
        // The text indent moves; the bullet stays where it was.
        TParFormat& p = f.CurrentLevelRecord()->LevelParFormat;
        // The marker stands at the left indent plus the first-line indent. If the left indent
        // grows by 100, the first-line indent must shrink by 100 to keep that sum. The format is
        // held by reference, so the checks below see the values after the edit.
        const int32_t marker = p[kParLeftIndent] + p[kParFirstIndent];
        f.IndentTextUpDnEdt->SetText("2");
        EXPECT_NE(p[kParLeftIndent], 1080);
        EXPECT_EQ(p[kParLeftIndent] + p[kParFirstIndent], marker);
        // Going back to a numbered level must restore its earlier text and number format, not
        // start from a default.
        f.ChooseLevelType(true);
        return uint16_t(0);
    }));
    const TListLevel& back = choice.Chosen->Levels[2];
    EXPECT_EQ(back.LevelText, numbered.LevelText) << "the level's numbered format comes back";
    EXPECT_EQ(back.NumberFormat, numbered.NumberFormat);
}

TEST_F(ListFormTest, FlagsFixTheKindAndGuardOk) {
    auto given = CopyListLevels(ListGallery().Entry(0));
    TListDialogChoice fixed;
    fixed.List = given.get();
    // With the kind fixed, the button for the given list's kind stays visible and the other two
    // are hidden.
    ASSERT_TRUE(Run(fixed, kListDlgFixedKind, [](TListForm& f) {
        EXPECT_TRUE(f.KindBtns[0]->Visible());
        EXPECT_FALSE(f.KindBtns[1]->Visible());
        EXPECT_FALSE(f.KindBtns[2]->Visible());
        return uint16_t(0);
    }));
    // The choice has no list at all, and flags of 0 leave out the lower half. OK is then disabled
    // until a kind is chosen, as there would be nothing to return.
    TListDialogChoice none;
    EXPECT_FALSE(Run(none, 0, [](TListForm& f) {
        EXPECT_FALSE(f.ButtonRow->ButtonsByKind[kDlgOK]->Enabled()) << "no list and no lower half";
        f.ChooseKind(2);
        EXPECT_TRUE(f.ButtonRow->ButtonsByKind[kDlgOK]->Enabled());
        return uint16_t(2);
    }));
}

TEST_F(ListFormTest, GalleryCommandsOfTheLowerHalf) {
    auto given = CopyListLevels(ListGallery().Entry(8));
    TListDialogChoice choice;
    choice.List = given.get();
    // The yes answer matters here, because the first command asks before it adds a list that the
    // gallery already holds.
    Answer = kResultYes;
    EXPECT_FALSE(Run(choice, kFull, [this](TListForm& f) {
        EXPECT_EQ(f.Cells().size(), 8u) << "no-list cell and the seven numbered lists";
        // The current list is an unchanged copy of entry 8, so adding it triggers the question
        // about identical formatting. After the yes the gallery holds 20 entries while the dialog
        // is still open: gallery commands take effect at once and do not wait for OK.
        f.RunCommand(9500);
        EXPECT_NE(Messages.back().find("already contains a list with identical formatting"), std::string::npos);
        EXPECT_EQ(ListGallery().Count(), 20);
        EXPECT_EQ(f.ButtonRow->ButtonsByKind[kDlgCancel]->Caption(), "Close");

        // The default entry cannot be deleted.
        f.SelectCell(1);
        // Cells holds gallery indexes by position in the row. Cell 0 is the no-list cell, so cell
        // 1 is the first numbered entry.
        EXPECT_TRUE(ListGallery().IsDefault(f.Cells()[1]));
        EXPECT_FALSE(f.CommandEnabled(9507)) << "already the default";
        EXPECT_FALSE(f.CommandEnabled(9505)) << "the first of its kind";
        // Unlike the two disabled commands above, this one can be run on the default entry. It
        // refuses with a message, and the count stays at 20.
        f.RunCommand(9504);
        EXPECT_EQ(Messages.back(),
                  "The selected list cannot be deleted because it is the default simple numbered list in the List "
                  "Gallery.");
        EXPECT_EQ(ListGallery().Count(), 20);

        // Loading an entry makes it the current list.
        f.SelectCell(4);
        f.RunCommand(9501);
        EXPECT_TRUE(AutoListsEqual(*f.Current(), ListGallery().Entry(f.Cells()[4]), TStartNumbers::Compare));
        f.SelectCell(0);
        // The same command on the no-list cell clears the current list instead of loading one.
        f.RunCommand(9501);
        EXPECT_EQ(f.Current(), nullptr) << "the no-list cell";

        // This command drops the entry added above: the count returns to 19 and the gallery no
        // longer counts as changed.
        f.RunCommand(9508);
        EXPECT_EQ(ListGallery().Count(), 19);
        EXPECT_FALSE(ListGallery().Changed());
        return uint16_t(2);
    }));
    EXPECT_FALSE(choice.Chosen);
}

// A cut-off list under the mouse offers its whole view; one that fits does not.
TEST_F(ListFormTest, ACutOffListShowsWholeUnderTheMouse) {
    auto outline = CopyListLevels(ListGallery().Entry(15));
    TListDialogChoice choice;
    choice.List = outline.get();
    choice.Level = 6;
    Run(choice, kFull, [](TListForm& f) {
        f.PreviewPntBx->Render();
        f.LstBx->Render();
        f.HoverPreview(*f.LstBx, 10, 10);
        // The button may not exist yet or may exist hidden. Either is accepted, since both mean
        // that nothing is offered for this cell.
        EXPECT_TRUE(!f.FullPreviewBtn || !f.FullPreviewBtn->Visible()) << "the no-list cell is never cut off";

        f.HoverPreview(*f.PreviewPntBx, 10, 10);
        EXPECT_TRUE(f.FullPreviewBtn && f.FullPreviewBtn->Visible()) << "nine levels do not fit the preview";
        // An EXPECT failure does not stop the script, and ASSERT cannot be used in a lambda that
        // returns a value. The null case therefore has to leave before the button is used.
        if (!f.FullPreviewBtn)
            return uint16_t(2);
        // The button sits 30 units in from the right and bottom edges of the preview. For a
        // preview at left 100 with width 200, its left would be 270.
        EXPECT_EQ(f.FullPreviewBtn->Left(), f.PreviewPntBx->Left() + f.PreviewPntBx->Width() - 30);
        EXPECT_EQ(f.FullPreviewBtn->Top(), f.PreviewPntBx->Top() + f.PreviewPntBx->Height() - 30);
        f.FullPreviewBtn->Click();
        EXPECT_FALSE(f.FullPreviewBtn->Visible());
        const THintWindow* full = f.FullPreview();
        EXPECT_TRUE(full && full->Visible());
        if (full) {
            // The full view is sized by its content, so it must be taller than the preview that
            // cut the list off.
            EXPECT_GT(full->Height(), f.PreviewPntBx->Height()) << "as tall as all nine levels";
            EXPECT_GT(full->PaintCount(), 0);
        }
        // The handler is called directly, in place of a real click on the preview.
        f.PreviewPntBx->OnMouseDown(*f.PreviewPntBx, 5, 5);
        EXPECT_FALSE(full && full->Visible()) << "a click puts it away";
        return uint16_t(2);
    });
}

TEST_F(ListFormTest, AssociatedStyleListTakesTheEditedLevels) {
    auto shared = CopyListLevels(ListGallery().Entry(15));
    auto other = CopyListLevels(ListGallery().Entry(17));
    TListDialogChoice choice;
    // These are raw pointers to lists owned by this test. The dialog may write into them, so both
    // must outlive the call to Run.
    choice.StyleControlled = {shared.get(), other.get()};
    choice.StyleName = "Heading 1";
    TStyle style(nullptr);
    TGenerateListPreviewOptions options;
    options.Style = &style;
    ASSERT_TRUE(Run(
        choice, kFull,
        [this](TListForm& f) {
            EXPECT_EQ(f.ShownNoListText(), 4) << "a style with style-controlled lists";
            // The second lower tab shows the style-controlled lists. Cell 0 there is the first one
            // passed in, which is why shared is expected as the association at the end.
            f.ShowLowerTab(1);
            f.SelectCell(0);
            f.RunCommand(9520);
            EXPECT_NE(Messages.back().find("A word of caution. You have associated the \"Heading 1\" style"),
                      std::string::npos);
            EXPECT_NE(f.AssociatedList(), nullptr);
            // Associating and ending the association exclude each other: once 9520 has run it is
            // disabled, and 9521 becomes available.
            EXPECT_FALSE(f.CommandEnabled(9520)) << "already associated";
            EXPECT_TRUE(f.CommandEnabled(9521));
            f.ChooseLevel(0);
            f.ChooseNumberStyle(1);
            return uint16_t(0);
        },
        &options));
    // The result comes back as the association and Chosen stays empty. In contrast to a plain
    // given list, which is never changed, the edit is written into the shared list itself.
    EXPECT_EQ(choice.Associated, shared.get());
    EXPECT_FALSE(choice.Chosen);
    EXPECT_EQ(shared->Levels[0].NumberFormat, 1) << "the shared list holds the edited format";
}

TEST_F(ListFormTest, LevelTextEditorEditsWholeCharacters) {
    TPaintBox box(nullptr);
    box.SetBounds(0, 0, 60, 22);
    TLevelTextEdit editor(box);
    int changes = 0;
    // The counter tells real edits from key presses that changed nothing.
    editor.OnChange = [&changes](TLevelTextEdit&) { ++changes; };
    // The source supplies the colour and the text drawn for a placeholder. Here each placeholder
    // is drawn as "1".
    editor.PlaceholderSource = [](char16_t) { return std::pair<TColorRef, std::u16string>{0, u"1"}; };

    // The text is still empty, so Backspace and Delete have nothing to remove and must not report
    // a change.
    editor.KeyDown(kVkBack, 0);
    editor.KeyDown(kVkDelete, 0);
    EXPECT_EQ(changes, 0) << "nothing to delete at either end";

    editor.Paste(u"ab\ncd");
    EXPECT_EQ(editor.Chars(), u"ab") << "the first line only";
    // U+0001 is the code that stands for the number of level 1. Accepting it as typed text would
    // add a level number by accident.
    editor.TypeChar(u'\u0001');
    EXPECT_EQ(editor.Chars(), u"ab") << "placeholders are never typed";

    // The leading null character is a placeholder, and the long text after it cannot fit in a box
    // 60 wide, so End has to scroll.
    editor.SetChars(std::u16string(1, u'\0') + u"-wide-text-that-overflows");
    editor.KeyDown(kVkEnd, 0);
    EXPECT_GT(editor.FirstVisible(), 0) << "the end scrolls into view";
    editor.KeyDown(kVkHome, 0);
    EXPECT_EQ(editor.FirstVisible(), 0);

    // The text now holds 255 characters, which is the limit. Both typing and pasting must leave
    // the length alone, and together they may report one change at most.
    editor.SetChars(std::u16string(255, u'x'));
    editor.SetCaret(255);
    const int before = changes;
    editor.TypeChar(u'y');
    editor.Paste(u"zz");
    EXPECT_EQ(editor.Chars().size(), 255u);
    EXPECT_EQ(editor.Chars().find(u'y'), std::u16string::npos);
    EXPECT_LE(changes - before, 1);
}

TEST_F(ListFormTest, BulletSymbolAndPictureSize) {
    TListLevel level;
    level.NumberFormat = 23;
    // Any handle other than kNoObject will do. It marks the level as having a picture bullet, so
    // that the reset to a character bullet can be seen.
    level.PictureBullet = 3;
    // The symbols window picks the character, in the level's font ("Arial"
    // while it has none).
    std::string face;
    SetDialogFormScript([&face](TForm& form) {
        auto& w = dynamic_cast<TInsertSymbolForm&>(form);
        face = w.CharMap->FaceName;
        // The code is typed in decimal: 8226 is hexadecimal 2022, the bullet character expected
        // below.
        w.CodeEdt->SetWideText(u"8226");
        w.InsertBtnClick();
        return w.ModalResult();
    });
    ASSERT_TRUE(ChooseLevelBulletSymbol(level));
    EXPECT_EQ(face, "Arial");
    EXPECT_EQ(level.LevelText, u"\u2022");
    EXPECT_EQ(level.PictureBullet, kNoObject) << "back to a character bullet";
    // The text is copied so that the cancelled second run can be compared with it.
    const std::u16string chosen = level.LevelText;
    SetDialogFormScript([](TForm& form) {
        auto& w = dynamic_cast<TInsertSymbolForm&>(form);
        w.CloseBtnClick();
        return w.ModalResult();
    });
    EXPECT_FALSE(ChooseLevelBulletSymbol(level)) << "cancelled";
    EXPECT_EQ(level.LevelText, chosen);

    TAutoList list;
    list.SingleLevel = 1;
    list.Levels[0] = level;
    // The two sizes lie on either side of the upper limit: 2000 is accepted and 2001 is refused.
    for (const auto& [text, accepted] : std::vector<std::pair<std::string, bool>>{{"2000", true}, {"2001", false}}) {
        SCOPED_TRACE(text);
        Messages.clear();
        bool stayed = false;
        // The structured binding is copied into a variable of its own, because before C++20 a
        // lambda cannot capture a structured binding directly.
        SetDialogFormScript([&, text = text](TForm& form) {
            auto& f = dynamic_cast<TStdDlgForm&>(form);
            // The form is known here only by its base class, so its controls are found by
            // searching the components: the radio button by caption, the edit by type.
            for (TComponent* c : f.Components())
                if (auto* radio = dynamic_cast<TRadioButton*>(c); radio && radio->Text() == "&Fixed size:")
                    radio->SetChecked(true);
            for (TComponent* c : f.Components())
                if (auto* edit = dynamic_cast<TUpDownEdit*>(c))
                    edit->SetText(text);
            f.ButtonRow->ButtonsByKind[kDlgOK]->Click();
            stayed = f.ModalResult() == 0;
            // A refused OK leaves the form open with a modal result of 0. The script then ends it
            // with 2, so the call returns as cancelled.
            return stayed ? uint16_t(2) : f.ModalResult();
        });
        EXPECT_EQ(ShowBulletPictureSizeDialog(list, 0, *Doc, nullptr, kPreviewSingleSymbol), accepted);
        EXPECT_EQ(stayed, !accepted);
        if (accepted) {
            // The size is stored as twice the number typed: 2000 becomes 4000.
            EXPECT_EQ(list.Levels[0].MarkerFormat[kCharSize], 4000);
        }
    }
}

// A gallery cell clicked and then OK gives that cell's list, as Load then OK
// would; a change of the list after the click is what OK gives instead.
TEST_F(ListFormTest, OkTakesTheGalleryCellClickedLast) {
    // The cells' places in the row, as the mouse finds them.
    const auto click = [](TListForm& f, int32_t cell) { f.LstBx->OnMouseDown(*f.LstBx, cell * 104 + 10, 20); };
    // The given list is a copy of entry 7, the first numbered one. The dialog then opens on the
    // numbered entries, so cell 2 is a different entry from the one given.
    const auto given = CopyListLevels(ListGallery().Entry(7)); // "1."
    enum TExpect { kEntry, kNoList, kEdited };
    struct Case {
        const char* Why;
        bool GivenList;
        int32_t Cell; // among the cells shown at opening
        bool EditAfter;
        TExpect Expect;
    };
    for (const Case& c : std::vector<Case>{
             {"no list yet: the clicked entry", false, 1, false, kEntry},
             {"a list given: another entry clicked replaces it", true, 2, false, kEntry},
             {"the no-list cell clicked removes the list", true, 0, false, kNoList},
             {"an edit after the click wins", true, 2, true, kEdited},
         }) {
        SCOPED_TRACE(c.Why);
        TListDialogChoice choice;
        choice.List = c.GivenList ? given.get() : nullptr;
        int32_t entry = -1;
        ASSERT_TRUE(Run(choice, kFull, [&](TListForm& f) {
            EXPECT_LT(c.Cell, int32_t(f.Cells().size()));
            // The gallery index is read before the click, while the row is still as it was at
            // opening. The no-list cell has a negative index, which is why the entry case checks
            // for at least 0.
            entry = f.Cells()[size_t(c.Cell)];
            // Cells are 104 wide, so cell 2 is hit at 2 * 104 + 10 = 218.
            click(f, c.Cell);
            EXPECT_EQ(f.SelectedCell(), c.Cell);
            if (c.EditAfter)
                f.StartAtUpDnEdt->SetText("4");
            return uint16_t(0);
        }));
        switch (c.Expect) {
        case kEntry:
            ASSERT_TRUE(choice.Chosen);
            ASSERT_GE(entry, 0);
            EXPECT_TRUE(AutoListsEqual(*choice.Chosen, ListGallery().Entry(entry), TStartNumbers::Compare));
            break;
        case kNoList:
            EXPECT_FALSE(choice.Chosen);
            EXPECT_FALSE(choice.Mixed);
            break;
        case kEdited:
            ASSERT_TRUE(choice.Chosen);
            EXPECT_EQ(choice.Chosen->Levels[0].StartNumber, 4);
            // Start numbers are left out of the comparison because the edit changed the start to
            // 4. The rest must still match the given list.
            EXPECT_TRUE(AutoListsEqual(*choice.Chosen, *given, TStartNumbers::Ignore)) << "not the clicked entry";
            break;
        }
    }

    // Cancel after a click writes nothing.
    TListDialogChoice cancelled;
    EXPECT_FALSE(Run(cancelled, kFull, [&](TListForm& f) {
        click(f, 1);
        return uint16_t(2);
    }));
    EXPECT_FALSE(cancelled.Chosen);
}

// Loading an entry from the view of all kinds leaves the cells as they are:
// the loaded entry stays the selected one.
TEST_F(ListFormTest, LoadingAnEntryKeepsTheCellsAndItsSelection) {
    // No list is given, so the row shows entries of all kinds.
    TListDialogChoice choice;
    ASSERT_TRUE(Run(choice, kFull, [](TListForm& f) {
        // This is a copy, so the row can be compared after the load even if the form rebuilds its
        // own vector.
        const std::vector<int32_t> before = f.Cells();
        const auto numbered = std::find_if(before.begin(), before.end(), [](int32_t index) {
            // The index is tested first because the no-list cell has a negative one, which does
            // not name a gallery entry.
            return index >= 0 && ListGallery().Entry(index).Kind() == 1;
        });
        EXPECT_NE(numbered, before.end());
        const int32_t cell = int32_t(numbered - before.begin());
        f.SelectCell(cell);
        f.RunCommand(9501);
        EXPECT_EQ(f.Cells(), before);
        EXPECT_EQ(f.SelectedCell(), cell);
        EXPECT_TRUE(f.Current() && f.Current()->Kind() == 1);
        return uint16_t(0);
    }));
    ASSERT_TRUE(choice.Chosen);
}

// The List command on a document: one operation, undone as one.
TEST_F(ListFormTest, ListCommandAppliesTheChoiceAsOneUndoStep) {
    // The headless document from SetUp is replaced by an ordinary one for the command to work on.
    Doc = std::make_unique<TDoc>();
    BuildDocumentFromScript("par\ntext \"one\"\npar\ntext \"two\"\n", *Doc);
    Doc->RebuildSectionRanges();
    Doc->RefreshAfterChange();
    // The selection runs from position 0 of paragraph 0 to position 3 of paragraph 1. Both texts
    // are three characters long, so both paragraphs are covered in full.
    Doc->SetSelection(0, 0, TDoc::kSelReplace, 3, 1);
    SetDialogFormScript([](TForm& form) {
        auto& f = dynamic_cast<TListForm&>(form);
        EXPECT_EQ(f.ShownNoListText(), 1);
        f.ChooseKind(1);
        f.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        return f.ModalResult();
    });
    ASSERT_TRUE(CommandDialogServices().ListDialogCommand);
    CommandDialogServices().ListDialogCommand(*Doc);
    ASSERT_NE(Doc->Par(0).Format[kParList], kUndefinedAttr);
    // Equal handles show that the two paragraphs joined one list and did not get a list each.
    EXPECT_EQ(Doc->Par(0).Format[kParList], Doc->Par(1).Format[kParList]);
    EXPECT_EQ(UndoList(*Doc).size(), 1u);
    Undo(*Doc);
    // Either value means that the paragraph has no list, so undo may restore the attribute as
    // undefined or as an explicit "none".
    EXPECT_TRUE(Doc->Par(0).Format[kParList] == kUndefinedAttr || Doc->Par(0).Format[kParList] == kNoAutoList);

    // Cancel leaves the document as it was.
    SetDialogFormScript([](TForm&) { return uint16_t(2); });
    CommandDialogServices().ListDialogCommand(*Doc);
    EXPECT_TRUE(Doc->Par(0).Format[kParList] == kUndefinedAttr || Doc->Par(0).Format[kParList] == kNoAutoList);
}

} // namespace

namespace {

// The style editor's "List..." on a style that shares its list with another:
// the shared list is the association, and its edited levels reach the
// document's list as one undoable change.
TEST_F(ListFormTest, StyleSharingAListEditsTheSharedList) {
    Doc = std::make_unique<TDoc>();
    BuildDocumentFromScript("style Alpha\nstyle Beta\npar style=Alpha\ntext \"a\"\n", *Doc);
    Doc->RebuildSectionRanges();
    Doc->RefreshAfterChange();
    // The document takes ownership of the copy and returns the handle through which both styles
    // refer to it.
    const TAutoListHandle shared = Doc->Lists.Add(CopyListLevels(ListGallery().Entry(15)));
    TStyleList& styles = *Doc->Styles;
    const int32_t alpha = styles.IndexOfName("Alpha"), beta = styles.IndexOfName("Beta");
    for (int32_t s : {alpha, beta}) {
        styles[s].ParFormat[kParList] = shared;
        // Alpha uses level 0 of the shared list and Beta level 1. The dialog is opened for Alpha,
        // so it must start at level 0.
        styles[s].ParFormat[kParListLevel] = s == alpha ? 0 : 1;
    }
    SetDialogFormScript([](TForm& form) {
        auto& f = dynamic_cast<TListForm&>(form);
        EXPECT_NE(f.AssociatedList(), nullptr) << "Beta's list is Alpha's own";
        EXPECT_EQ(f.CurrentLevel(), 0);
        f.ChooseNumberStyle(3);
        f.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        return f.ModalResult();
    });
    EditStyleListFormat(*Doc, alpha);
    // The original handle still finds the list, now with the new format. The list was changed in
    // place, not replaced by a new one for Alpha alone.
    EXPECT_EQ(Doc->Lists.Get(shared)->Levels[0].NumberFormat, 3) << "Beta's list took the edit";
    EXPECT_EQ(UndoList(*Doc).size(), 1u);
}

} // namespace

namespace {

std::string WriteSmallPng() {
    const std::string path = (ScratchFolder() / "list-bullet-test.png").string();
    std::ofstream out(path, std::ios::binary);
    const std::string hex = kSmallPngHex;
    // Two hexadecimal digits make one byte: "4e" is written as 78. The stream is closed when the
    // function returns, so the file is complete by the time the caller opens it. The caller
    // removes it.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.put(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return path;
}

// A gallery entry's picture is the gallery document's: the list the dialog
// hands back holds a copy in the dialog's document.
TEST_F(ListFormTest, ALoadedGalleryPictureBulletComesWithItsPicture) {
    TListGallery& g = ListGallery();
    TDoc& galleryDoc = g.Document();
    auto picture = std::make_unique<TDocPicture>(galleryDoc);
    picture->Width = picture->Height = 150;
    const std::vector<uint8_t> bytes = PngBytes(10, 10, 5);
    picture->Picture->StoreData(bytes.data(), bytes.size());
    auto entry = CopyListLevels(g.Entry(0));
    // The handle belongs to the gallery's document and means nothing in another one, so the
    // picture has to be copied when the list moves to the dialog's document.
    entry->Levels[0].PictureBullet = galleryDoc.Objects.Add(std::move(picture));
    const int32_t at = g.Add(*entry, galleryDoc);
    const TDocObject* kept = galleryDoc.Objects.Get(g.Entry(at).Levels[0].PictureBullet);
    ASSERT_NE(kept, nullptr);
    TListDialogChoice choice;
    ASSERT_TRUE(Run(choice, kFull, [at](TListForm& f) {
        const auto& cells = f.Cells();
        // The row holds gallery indexes, so the new entry's index has to be turned into its cell
        // position before it can be selected.
        const auto it = std::find(cells.begin(), cells.end(), at);
        EXPECT_NE(it, cells.end());
        f.SelectCell(int32_t(it - cells.begin()));
        f.RunCommand(9501);
        return uint16_t(0);
    }));
    ASSERT_TRUE(choice.Chosen);
    const TDocObject* bullet = Doc->Objects.Get(choice.Chosen->Levels[0].PictureBullet);
    ASSERT_NE(bullet, nullptr) << "an object of the dialog's document";
    // The two pointers must differ while the pictures are equal: that is a copy, not an object
    // shared between the documents.
    EXPECT_NE(bullet, kept);
    EXPECT_TRUE(PictureBulletsEqual(bullet, kept));
}

TEST_F(ListFormTest, PictureBulletComesFromTheFileAndIsDrawn) {
    const std::string png = WriteSmallPng();
    TListLevel level;
    level.NumberFormat = 23;
    level.LevelText.assign(1, u'\u00B7');
    // The path does not exist, so the remembered picture counts as gone.
    Options().Internal.LastBulPic = "/nonexistent/old.png";
    // The starting text shows whether the file dialog was asked at all: an empty name afterwards
    // must have come from the request.
    std::string offered = "unset";
    SetFileDialogScript([&offered](const TFileDialogRequest& r) {
        offered = r.FileName;
        // The default answer carries no OK, so the choice counts as cancelled and the level keeps
        // its bullet.
        return TFileDialogAnswer{};
    });
    EXPECT_FALSE(ChooseLevelBulletPicture(level, *Doc));
    EXPECT_EQ(offered, "") << "a remembered file that is gone is not offered";
    EXPECT_EQ(level.PictureBullet, kNoObject);
    EXPECT_EQ(Options().Internal.LastBulPic, "") << "the vanished file is forgotten";

    SetFileDialogScript([&png](const TFileDialogRequest&) {
        TFileDialogAnswer a;
        a.Ok = true;
        a.Files = {png};
        a.FilterIndex = 6; // PNG
        return a;
    });
    ASSERT_TRUE(ChooseLevelBulletPicture(level, *Doc));
    // The script refers to the local path by reference, so it is removed as soon as it has served.
    SetFileDialogScript(nullptr);
    EXPECT_EQ(Options().Internal.LastBulPic, png);
    ASSERT_NE(level.PictureBullet, kNoObject);

    TAutoList list;
    list.SingleLevel = 1;
    list.Levels[0] = level;
    list.Levels[0].MarkerFormat[kCharSize] = 24;
    TImage image(60, 60, TImageFormat::Argb32);
    auto dc = CreateMemoryDC(&image);
    // The list is drawn into a square of 60 by 60, so pixel 30,30 is the middle of the symbol and
    // pixel 1,1 is background.
    DrawListPreview(&list, 0, *Doc, nullptr, nullptr, kPreviewSingleSymbol, 1, TRect{0, 0, 60, 60}, *dc);
    dc.reset();
    // The mask drops the alpha byte, so only the colours are compared.
    const uint32_t centre = image.Pixel(30, 30) & 0xFFFFFF;
    EXPECT_NE(centre, image.Pixel(1, 1) & 0xFFFFFF) << "the picture covers the centre";
    EXPECT_NE(centre, 0x808080u) << "the picture itself, not its stand-in box";
    std::filesystem::remove(png);
}

} // namespace

namespace {

// A bulleted list of three items, opened as a document the commands run on.
class ListBulletCommandTest : public ListFormTest {
protected:
    void SetUp() override {
        ListFormTest::SetUp();
        Doc = std::make_unique<TDoc>();
        // The list table defines a single-level list with id 2 and a bullet (number format 23),
        // whose level text is a length byte of 1 followed by the character B7. The override table
        // maps \ls1 to that list, and the three paragraphs refer to it through \ls1, so they share
        // one list.
        const std::string rtf =
            "{\\rtf1{\\*\\listtable{\\list\\listsimple1{\\listlevel\\levelnfc23{\\leveltext\\'01\\'b7;}"
            "{\\levelnumbers;}}\\listid2}}{\\*\\listoverridetable{\\listoverride\\listid2\\listoverridecount0\\ls1}}"
            "\\pard\\ls1 one\\par\\pard\\ls1 two\\par\\pard\\ls1 three\\par}";
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = 0;
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = int32_t(rtf.size());
        ASSERT_TRUE(OpenDocument(*Doc, o));
        // The lambda captures the fixture and not the document pointer, so it follows whatever Doc
        // holds at the time of the call.
        DocShellServices().ActiveDocument = [this] { return Doc.get(); };
        // The original handle and bullet text are kept, so tests can tell a list changed in place
        // from a paragraph moved to another list.
        List = Doc->Par(0).Format[kParList];
        ASSERT_NE(Doc->Lists.Get(List), nullptr);
        Bullet = Doc->Lists.Get(List)->Levels[0].LevelText;
    }
    void TearDown() override {
        // The service is cleared first because the base TearDown destroys the document it hands
        // out.
        DocShellServices().ActiveDocument = nullptr;
        ListFormTest::TearDown();
    }
    // An empty code stands for closing the symbols window without a choice. The code is copied
    // into the script, so the argument need not live until the window opens.
    static void PickSymbol(const std::u16string& code) {
        SetDialogFormScript([code](TForm& form) {
            auto& w = dynamic_cast<TInsertSymbolForm&>(form);
            if (code.empty()) {
                w.CloseBtnClick();
            } else {
                w.CodeEdt->SetWideText(code);
                w.InsertBtnClick();
            }
            return w.ModalResult();
        });
    }
    // This looks up the paragraph's current list, not the one remembered in List, so it shows the
    // bullet that applies after a split. A paragraph without a list gives an empty string.
    std::u16string TextOf(int32_t par) const {
        const TAutoList* list = Doc->Lists.Get(Doc->Par(par).Format[kParList]);
        return list ? list->Levels[0].LevelText : std::u16string();
    }

    TAutoListHandle List = kNoAutoList;
    std::u16string Bullet;
};

TEST_F(ListBulletCommandTest, ASymbolChangesTheWholeListOrSplitsOffTheSelectedItems) {
    // All items selected: the list itself takes the symbol, undone as one step.
    Doc->SetSelection(0, 0, TDoc::kSelReplace, 5, 2);
    Doc->UpdateSelectionFormats();
    ASSERT_TRUE(CommandManager().IsCommandEnabled(9530));
    // Decimal 9632 is hexadecimal 25A0, the black square expected below.
    PickSymbol(u"9632");
    CommandManager().ExecuteCommand(9530);
    // The handle is unchanged for all three paragraphs, so the new symbol went into the existing
    // list.
    for (int32_t p = 0; p < 3; ++p)
        EXPECT_EQ(Doc->Par(p).Format[kParList], List) << p;
    EXPECT_EQ(TextOf(0), u"\u25A0");
    ASSERT_EQ(UndoList(*Doc).size(), 1u);
    Undo(*Doc);
    EXPECT_EQ(TextOf(0), Bullet);

    // One item: it leaves for a new list with the symbol, the others keep theirs.
    Doc->SetCaretAt(1, 1, 0, 0);
    Doc->SetSelection(1, 1, TDoc::kSelReplace, 1, 1);
    Doc->UpdateSelectionFormats();
    PickSymbol(u"9632");
    CommandManager().ExecuteCommand(9530);
    // A new handle for the middle paragraph alone shows the split: changing the list in place
    // would have altered its neighbours too.
    EXPECT_NE(Doc->Par(1).Format[kParList], List);
    EXPECT_EQ(TextOf(1), u"\u25A0");
    EXPECT_EQ(Doc->Par(0).Format[kParList], List);
    EXPECT_EQ(Doc->Par(2).Format[kParList], List);
    EXPECT_EQ(TextOf(2), Bullet);
    Undo(*Doc);
    EXPECT_EQ(Doc->Par(1).Format[kParList], List);

    // Closing the symbols window changes nothing.
    const size_t steps = UndoList(*Doc).size();
    PickSymbol(u"");
    CommandManager().ExecuteCommand(9530);
    EXPECT_EQ(UndoList(*Doc).size(), steps);
    EXPECT_EQ(Doc->Par(1).Format[kParList], List);
}

TEST_F(ListBulletCommandTest, APictureBulletComesFromAFile) {
    const std::string png = WriteSmallPng();
    SetFileDialogScript([&png](const TFileDialogRequest&) {
        TFileDialogAnswer a;
        a.Ok = true;
        a.Files = {png};
        a.FilterIndex = 6;
        return a;
    });
    // The selection covers all three items, up to position 5 at the end of "three", so the picture
    // goes into the existing list and the old handle can be used to find it.
    Doc->SetSelection(0, 0, TDoc::kSelReplace, 5, 2);
    Doc->UpdateSelectionFormats();
    CommandManager().ExecuteCommand(9531);
    SetFileDialogScript(nullptr);
    std::filesystem::remove(png);
    const TListLevel& level = Doc->Lists.Get(List)->Levels[0];
    EXPECT_NE(Doc->Objects.Get(level.PictureBullet), nullptr);
    EXPECT_TRUE(CommandManager().IsCommandEnabled(9532)) << "a picture bullet can be copied";
    EXPECT_EQ(UndoList(*Doc).size(), 1u);
}

// Edit List Format on one item shows the whole list's indents; on several,
// the List dialog looks at the selected ones.
TEST_F(ListBulletCommandTest, EditListFormatTellsTheDialogWhetherOneItemIsSelected) {
    std::vector<bool> oneItem;
    SetDialogFormScript([&oneItem](TForm& form) {
        EXPECT_NE(dynamic_cast<TListForm*>(&form), nullptr);
        // The state is recorded while the dialog is open. It holds just for that time, and the
        // check after both runs expects it to be off again.
        oneItem.push_back(CommandManager().HasState(kCmdStateOneListPar));
        return uint16_t(2);
    });
    Doc->SetCaretAt(1, 1, 0, 0);
    Doc->SetSelection(1, 1, TDoc::kSelReplace, 1, 1);
    Doc->UpdateSelectionFormats();
    ASSERT_TRUE(CommandManager().IsCommandEnabled(9534));
    CommandManager().ExecuteCommand(9534);
    // The selection now runs from paragraph 0 into paragraph 1, so two items are covered and the
    // second recorded value must be false.
    Doc->SetSelection(0, 0, TDoc::kSelReplace, 2, 1);
    Doc->UpdateSelectionFormats();
    CommandManager().ExecuteCommand(9534);
    EXPECT_EQ(oneItem, (std::vector<bool>{true, false}));
    EXPECT_FALSE(CommandManager().HasState(kCmdStateOneListPar));
    EXPECT_TRUE(UndoList(*Doc).empty()) << "cancelled";
}

} // namespace
