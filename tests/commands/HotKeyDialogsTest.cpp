// The hot-key dialogs on the program's hot-key tables: assigning, moving,
// removing and restoring keys, the refusals, and Cancel. Messages are
// answered by the test.
#include "CommandsTestSupport.h"
#include "commands/CommandDialogServices.h"
#include "commands/HotKeyDialogs.h"
#include "commands/ToolbarCustomizeForm.h"
#include "commands/Toolbars.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/drawing/Colors.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Clipboard.h"
#include "platform/Image.h"
#include "platform/Toolbar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace {

// A key code holds the modifiers in its low byte, 4 for Ctrl and 6 for Ctrl with Alt, and the key
// in the next byte. Ctrl+S is therefore 0x53, the letter S, above 0x04.
constexpr uint32_t kCtrlS = 0x5304, kF2 = 0x7100, kF7 = 0x7600;
constexpr uint32_t kCtrlHome = 0x2404, kCtrlAltHome = 0x2406, kEsc = 0x1B00;
// A two-stroke key puts its second letter in a third byte: 0x4E4B04 reads as Ctrl (0x04) with K
// (0x4B), then N (0x4E).
constexpr uint32_t kCtrlKN = 0x4E4B04;
constexpr int32_t kSave = 180, kSpellcheck = 800, kNew = 100, kNextMisspelling = 845;

// Lets the dialogs run without a user. Messages are recorded and answered with Answer, and the
// forms are driven by setting their controls and calling the click handlers. Assignments go
// straight into the shared hot-key manager, so Keys shows them before a dialog is closed.
class HotKeyDialogsTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        // The callback captures the fixture and reads Answer at the moment a message appears, so a
        // test can change the reply between two assignments.
        SetMessageDialog([this](const TShownMessage& m) {
            Messages.push_back(m.Text);
            return TMessageAnswer(Answer);
        });
        // Keys that no default owns.
        std::vector<uint32_t> free;
        // The three keys come from the far end of the list, away from the first entries that the
        // choosing dialog offers. With fewer than three free keys the index wraps round and at()
        // throws, which ends the test before it works with a wrong code.
        HotKeyManager().ListFreeKeys(free, false);
        FreeA = free.at(free.size() - 1);
        FreeB = free.at(free.size() - 2);
        FreeC = free.at(free.size() - 3);
    }
    void TearDown() override {
        // The hooks hold lambdas that capture the fixture, so they are removed while it still
        // exists.
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        // OK rebuilt the toolbars; their controls go before the application does.
        ToolbarManager().FreeToolbars();
        CommandsTest::TearDown();
    }
    // Finds an item by the data attached to it and not by its position, so a test does not depend
    // on the order of the list. The click handlers are called by hand after SetItemIndex, because
    // they fill the command list and bring the rest of the form in line with the new selection.
    static void Choose(THotKeysFrm& form, int row, intptr_t data) {
        form.CatLstBx->SetItemIndex(row);
        form.CatLstBxClick();
        for (int i = 0; i < form.CmdLstBx->ItemCount(); ++i)
            if (form.CmdLstBx->ItemData(i) == data) {
                form.CmdLstBx->SetItemIndex(i);
                form.CmdLstBxClick();
                return;
            }
        // Records a failure but does not stop the caller, which goes on with whatever was selected
        // before.
        ADD_FAILURE() << "no item " << data;
    }
    // Follows the steps of a user: enter the key, let the form update its Assign button, press it.
    // The handler is called directly, so it runs whether or not the button is enabled.
    static void Assign(THotKeysFrm& form, uint32_t key) {
        form.HotKey->SetHotKey(key);
        form.UpdateAssignBtn();
        form.AssignBtnClick();
    }
    std::vector<uint32_t> Keys(int32_t id) { return HotKeyManager().GetCommandKeys(id); }

    std::vector<std::string> Messages;
    uint16_t Answer = kResultYes;
    uint32_t FreeA = 0, FreeB = 0, FreeC = 0;
};

TEST_F(HotKeyDialogsTest, AnOwnedKeyMovesOnlyWhenTheUserAgrees) {
    THotKeysFrm form;
    Choose(form, kHotKeyAllCommandsRow, kSpellcheck);
    // Ctrl+S belongs to the save command. After No both key lists must be as they were; the same
    // assignment is then repeated with Yes, and the key leaves its owner and goes to the end of
    // the new command's list.
    Answer = kResultNo;
    Assign(form, kCtrlS);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "The \"Ctrl+S\" hot key is already assigned to the \"" +
                               CommandManager().GetCommandHint(kSave) + "\" command.\rWould you like to reassign this "
                               "hot key to the \"" + CommandManager().GetCommandHint(kSpellcheck) + "\" command?")
        << "key, owner and new item are named";
    EXPECT_EQ(Keys(kSave), (std::vector<uint32_t>{kCtrlS, kF2}));
    EXPECT_EQ(Keys(kSpellcheck), std::vector<uint32_t>{kF7});

    Answer = kResultYes;
    Assign(form, kCtrlS);
    EXPECT_EQ(Keys(kSave), std::vector<uint32_t>{kF2});
    EXPECT_EQ(Keys(kSpellcheck), (std::vector<uint32_t>{kF7, kCtrlS}));
    EXPECT_EQ(form.AssignedLstBx->ItemCount(), 2);
    EXPECT_EQ(form.HotKey->ShownKeyCode(), 0u) << "the key box is cleared after assigning";
}

TEST_F(HotKeyDialogsTest, ReservedAndSystemWideRefusalsChangeNothing) {
    // Taken tells whether the command has the key afterwards. A null Message leaves the text
    // unchecked, and the word two-stroke stands for the longer text that is put together below
    // from the command's hint.
    struct Case { int32_t Command; uint32_t Key; bool Taken; const char* Message; };
    const std::string prefixes = "Ctrl+K\rCtrl+Shift+K\rShift+Alt+K";
    // Similar keys get different answers: Ctrl+Home is reserved while Ctrl+Alt+Home is accepted,
    // and Ctrl+K, N is refused for one command and accepted for another. The refusal comes first,
    // so the key is still free for the last row.
    for (const Case& c : std::vector<Case>{
             {kNew, kCtrlHome, false, "The \"Ctrl+Home\" hot key is reserved. Please choose another hot key."},
             {kNew, kEsc, false, nullptr},
             {kNew, kCtrlAltHome, true, nullptr},
             {kNextMisspelling, kCtrlKN, false, "two-stroke"},
             {kNew, kCtrlKN, true, nullptr}}) {
        SCOPED_TRACE(DefaultKeyCodeText(c.Key));
        Messages.clear();
        THotKeysFrm form;
        Choose(form, kHotKeyAllCommandsRow, c.Command);
        // Read again on each pass, because the manager keeps the keys accepted in earlier rows
        // although the form is a new one.
        const std::vector<uint32_t> before = Keys(c.Command);
        form.HotKey->SetHotKey(c.Key);
        form.UpdateAssignBtn();
        form.AssignBtnClick();
        const std::vector<uint32_t> after = Keys(c.Command);
        EXPECT_EQ(std::find(after.begin(), after.end(), c.Key) != after.end(), c.Taken);
        if (!c.Taken) {
            EXPECT_EQ(after, before);
        }
        if (c.Message && std::string(c.Message) == "two-stroke") {
            ASSERT_EQ(Messages.size(), 1u);
            EXPECT_EQ(Messages[0], "The \"" + CommandManager().GetCommandHint(kNextMisspelling) +
                                       "\" operation cannot be associated with\ra hot key containing any of the "
                                       "following components:\r\r" + prefixes);
        } else if (c.Message) {
            EXPECT_EQ(Messages, std::vector<std::string>{c.Message});
        }
    }
}

TEST_F(HotKeyDialogsTest, RestoringACommandTakesItsDefaultKeysBack) {
    THotKeysFrm form;
    Choose(form, kHotKeyAllCommandsRow, kSave);
    EXPECT_FALSE(form.RestoreBtn->Enabled()) << "the keys are the defaults";
    // The assigned list follows the order of the command's keys, so index 1 is F2 and Ctrl+S
    // remains after the removal.
    form.AssignedLstBx->SetItemIndex(1);
    form.RmvBtnClick();
    EXPECT_EQ(Keys(kSave), std::vector<uint32_t>{kCtrlS});
    EXPECT_TRUE(form.RestoreBtn->Enabled());
    // Gives F2 to another command directly through the manager. Restoring must then do more than
    // add the key back: it also has to take it from the new owner, or two commands would claim the
    // same key.
    HotKeyManager().AddCommandKey(kSpellcheck, kF2);

    form.RestoreBtnClick();
    EXPECT_EQ(Keys(kSave), (std::vector<uint32_t>{kCtrlS, kF2}));
    EXPECT_EQ(Keys(kSpellcheck), std::vector<uint32_t>{kF7}) << "F2 was taken back";
    EXPECT_EQ(HotKeyManager().FindCommandByKey(kF2), kSave);
    EXPECT_FALSE(form.RestoreBtn->Enabled());
}

TEST_F(HotKeyDialogsTest, AValueHasAtMostOneKey) {
    THotKeysFrm form;
    // Value kinds have consecutive rows behind the command categories, so the row of a kind is its
    // number added to kHotKeyFirstValueRow.
    form.CatLstBx->SetItemIndex(kHotKeyFirstValueRow + kValueFontSize);
    form.CatLstBxClick();
    ASSERT_GT(form.CmdLstBx->ItemCount(), 0);
    form.CmdLstBx->SetItemIndex(0);
    form.CmdLstBxClick();
    const TVarCommand_Param size = form.SelectedParam();
    // Sizes are held in half points: 24 reads "12 pt" and 21 reads "10.5 pt".
    EXPECT_EQ(WideToUtf8(form.CmdLstBx->ItemText(0)), std::to_string(size.number / 2) + (size.number % 2 ? ".5" : "") + " pt");
    // A command can collect several keys, but a value keeps one. The second assignment replaces
    // the first without a question and leaves a single entry with FreeB.
    Assign(form, FreeA);
    Assign(form, FreeB);
    int line = -1;
    EXPECT_EQ(HotKeyManager().FindComplexHotKey(kValueFontSize, size, line), FreeB);
    EXPECT_EQ(HotKeyManager().ComplexHotKeys[kValueFontSize].size(), 1u);
    EXPECT_TRUE(Messages.empty()) << (Messages.empty() ? "" : Messages[0]);

    form.RmvBtnClick();
    EXPECT_EQ(HotKeyManager().FindComplexHotKey(kValueFontSize, size, line), 0u);
    EXPECT_FALSE(form.RmvBtn->Enabled());
}

TEST_F(HotKeyDialogsTest, ColourListsStartWithTheAutomaticEntry) {
    THotKeysFrm form;
    // Writing out std::pair makes both elements hold a const char pointer, so literals of
    // different lengths fit into one list.
    for (auto [kind, first] : {std::pair{kValueFontColor, "Auto"}, std::pair{kValueHighlight, "(None)"}}) {
        form.CatLstBx->SetItemIndex(kHotKeyFirstValueRow + kind);
        form.CatLstBxClick();
        EXPECT_EQ(WideToUtf8(form.CmdLstBx->ItemText(0)), first);
        EXPECT_EQ(int32_t(form.CmdLstBx->ItemData(0)), kAutoColor);
        EXPECT_NE(WideToUtf8(form.CmdLstBx->ItemText(1)), "Black") << "the palette from its second colour on";
    }
}

TEST_F(HotKeyDialogsTest, CommandListsLeaveOutValueCommands) {
    THotKeysFrm form;
    form.CatLstBx->SetItemIndex(kHotKeyAllCommandsRow);
    form.CatLstBxClick();
    // Guards the loop below, which would pass on an empty list without checking anything.
    ASSERT_GT(form.CmdLstBx->ItemCount(), 100);
    for (int i = 0; i < form.CmdLstBx->ItemCount(); ++i) {
        EXPECT_LT(form.CmdLstBx->ItemData(i), 200000);
        EXPECT_NE(form.CmdLstBx->ItemData(i), 6263);
    }
}

TEST_F(HotKeyDialogsTest, CancelPutsCommandAndValueKeysBackButNotClearedSymbols) {
    HotKeyManager().SetSymbolHotKey(169, "Arial", FreeA);
    // The script stands in for the user while the dialog is shown, and its return value says how
    // the dialog was closed. A dynamic_cast to a reference throws if some other form comes up.
    SetDialogFormScript([this](platform::TForm& f) -> uint16_t {
        auto& form = dynamic_cast<THotKeysFrm&>(f);
        Choose(form, kHotKeyAllCommandsRow, kSpellcheck);
        // Three assignments with different owners: Ctrl+S belongs to a command and FreeA to a
        // symbol, so each asks once, while FreeB is free and asks nothing. That makes the two
        // messages counted below.
        Assign(form, kCtrlS);
        Assign(form, FreeA);
        form.CatLstBx->SetItemIndex(kHotKeyFirstValueRow + kValueFontSize);
        form.CatLstBxClick();
        Assign(form, FreeB);
        return kResultCancel;
    });
    ShowHotKeysDialog();
    EXPECT_EQ(Messages.size(), 2u) << "Ctrl+S and the symbol's key were asked for";
    // Cancel brings back the command lists and the value table. The symbol's line was deleted when
    // FreeA went to the command, and since Cancel does not cover symbols, looking it up gives 0.
    EXPECT_EQ(Keys(kSave), (std::vector<uint32_t>{kCtrlS, kF2}));
    EXPECT_EQ(Keys(kSpellcheck), std::vector<uint32_t>{kF7});
    EXPECT_TRUE(HotKeyManager().ComplexHotKeys[kValueFontSize].empty());
    int line = -1;
    EXPECT_EQ(HotKeyManager().FindSymbolHotKey(169, "Arial", line), 0u) << "the symbol's line stays deleted";

    // The same assignment closed with OK is kept, which shows that it was Cancel that took the
    // earlier one back.
    SetDialogFormScript([](platform::TForm& f) -> uint16_t {
        auto& form = dynamic_cast<THotKeysFrm&>(f);
        Choose(form, kHotKeyAllCommandsRow, kSpellcheck);
        Assign(form, kCtrlS);
        return kResultOK;
    });
    ShowHotKeysDialog();
    EXPECT_EQ(Keys(kSpellcheck), (std::vector<uint32_t>{kF7, kCtrlS}));
}

TEST_F(HotKeyDialogsTest, RestoreAllEmptiesOverridesAndValueKeysAfterAsking) {
    // One entry of each sort, a command key, a value key and a symbol key, so the final checks can
    // tell what the reset clears: the first two go and the symbol's line remains.
    HotKeyManager().AddCommandKey(kNew, FreeA);
    HotKeyManager().AddComplexHotKey(kValueFontSize, TVarCommand_Param("", 24), FreeB);
    HotKeyManager().SetSymbolHotKey(169, "Arial", kCtrlAltHome);
    THotKeysFrm form;
    Answer = kResultNo;
    form.RestoreAllBtnClick();
    EXPECT_EQ(Messages, std::vector<std::string>{"Do you want to restore the original hot keys of Quillane?"});
    // Two keys are the default one and FreeA, so answering No has left the added key in place.
    EXPECT_EQ(Keys(kNew).size(), 2u);
    Answer = kResultYes;
    form.RestoreAllBtnClick();
    EXPECT_EQ(Keys(kNew), HotKeyManager().GetDefaultKeys(kNew));
    EXPECT_TRUE(HotKeyManager().ComplexHotKeys[kValueFontSize].empty());
    EXPECT_EQ(HotKeyManager().SymbolHotKeys.size(), 1u) << "symbol lines stay";
}

TEST_F(HotKeyDialogsTest, OkWithACapturedUnassignedKeyAsksFirst) {
    THotKeysFrm form;
    Choose(form, kHotKeyAllCommandsRow, kNew);
    // Puts a key into the box without assigning it, which is the state that OK has to notice.
    form.HotKey->SetHotKey(FreeA);
    form.UpdateAssignBtn();
    ASSERT_TRUE(form.AssignBtn->Enabled());
    TDlgButton* ok = form.ButtonRow->ButtonsByKind[kDlgOK];
    ASSERT_NE(ok, nullptr);
    Answer = kResultNo;
    form.DlgButtonClick(ok);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "Are you sure that you want to close this dialog without assigning the \"" +
                           DefaultKeyCodeText(FreeA) + "\" hot key to the \"" + WideToUtf8(form.CmdLstBx->ItemText(form.CmdLstBx->ItemIndex())) +
                           "\" command?");
    // A modal result of 0 keeps the dialog open, so answering No returns the user to the form.
    EXPECT_EQ(form.ModalResult(), 0);
    form.HotKey->SetHotKey(HotKeyManager().GetCommandKeys(kNew).front());
    form.UpdateAssignBtn();
    EXPECT_FALSE(form.AssignBtn->Enabled()) << "the command has that key already";
}

TEST_F(HotKeyDialogsTest, TheHotKeyDialogChecksOnlyAChangedKey) {
    HotKeyManager().SetSymbolHotKey(169, "Arial", FreeA);
    // Start is the key the dialog opens with and Pressed the one in the box when OK is clicked.
    // Result is the modal result afterwards, 0 for still open and 1 for closed, and Messages
    // counts the boxes shown.
    struct Case { uint32_t Start, Pressed; uint16_t Answer; uint16_t Result; size_t Messages; };
    // The two Ctrl+S rows must stay in this order: Yes takes the key away from the save command,
    // and a No row after it would find the key free. The check behind the loop relies on the same
    // change.
    for (const Case& c : std::vector<Case>{
             {FreeA, FreeA, kResultYes, 1, 0},      // unchanged: nothing asked
             {FreeA, kCtrlHome, kResultYes, 0, 1},    // reserved: stays open
             {0, kCtrlS, kResultNo, 0, 1},              // owned, No: stays open
             {0, kCtrlS, kResultYes, 1, 1},             // owned, Yes: taken away
             {0, FreeC, kResultYes, 1, 0}}) {          // free
        SCOPED_TRACE(DefaultKeyCodeText(c.Pressed));
        Messages.clear();
        Answer = c.Answer;
        THotKeyForm form(c.Start, "'Arial' symbol #174", true);
        // Sets the result that a pressed OK button would bring, before its handler runs. The
        // handler refuses by putting it back to 0, so starting at 1 makes both outcomes visible.
        form.SetModalResult(1);
        form.HotKey->SetHotKey(c.Pressed);
        form.DlgButtonClick(form.ButtonRow->ButtonsByKind[kDlgOK]);
        EXPECT_EQ(form.ModalResult(), c.Result);
        EXPECT_EQ(Messages.size(), c.Messages);
    }
    EXPECT_EQ(Keys(kSave), std::vector<uint32_t>{kF2});
}

TEST_F(HotKeyDialogsTest, ChooseOffersOnlyFreeKeys) {
    // The symbol gets its key before the dialog lists the free ones, so FreeA must be missing
    // there just like Ctrl+S, which a command owns.
    HotKeyManager().SetSymbolHotKey(169, "Arial", FreeA);
    SetDialogFormScript([this](platform::TForm& f) -> uint16_t {
        auto& form = dynamic_cast<TChooseHotKeyFrm&>(f);
        EXPECT_EQ(form.LstBx->ItemIndex(), 0);
        EXPECT_EQ(std::count(form.Keys.begin(), form.Keys.end(), FreeA), 0);
        EXPECT_EQ(std::count(form.Keys.begin(), form.Keys.end(), kCtrlS), 0);
        // Takes row 1 and not the preselected row 0, so the returned key proves that the selection
        // was read.
        form.LstBx->SetItemIndex(1);
        return kResultOK;
    });
    std::vector<uint32_t> free;
    HotKeyManager().ListFreeKeys(free, false);
    uint32_t key = 0;
    ASSERT_TRUE(ChooseFreeHotKey(key, false));
    EXPECT_EQ(key, free.at(1));
}

TEST_F(HotKeyDialogsTest, SymbolLinesAreReplacedAppendedAndDeleted) {
    THotKeyManager& h = HotKeyManager();
    // A line is looked up by character code and font. The third call meets the existing line for
    // 169 and changes its key, so three calls leave two lines; a key of 0 later removes that line.
    h.SetSymbolHotKey(169, "Arial", FreeA);
    h.SetSymbolHotKey(174, "Arial", FreeB);
    h.SetSymbolHotKey(169, "Arial", kCtrlAltHome);
    EXPECT_EQ(h.SymbolHotKeys.size(), 2u);
    int line = -1;
    EXPECT_EQ(h.FindSymbolHotKey(169, "Arial", line), kCtrlAltHome);
    h.SetSymbolHotKey(169, "Arial", 0);
    EXPECT_EQ(h.FindSymbolHotKey(169, "Arial", line), 0u);
    // Changes are carried over to the options as text: font, character code and decimal key code,
    // separated by tabs. The entry for 174 is the one left.
    EXPECT_EQ(Options().Loose.SymbolHotKeys, "Arial\t174\t" + std::to_string(FreeB));
}

TEST_F(HotKeyDialogsTest, AssignedListShowsEachKeyOnceAndMarksTheUsersKeys) {
    HotKeyManager().AddCommandKey(kNew, FreeA);
    HotKeyManager().SetSymbolHotKey(169, "Arial", FreeB);
    const std::vector<TAssignedHotKeyLine> lines = AssignedHotKeyLines();
    // Counts exact matches, so a result of 1 means both present and not repeated.
    auto find = [&lines](const std::string& text) {
        return std::count_if(lines.begin(), lines.end(), [&](const TAssignedHotKeyLine& l) { return l.Text == text; });
    };
    // Also gives false for a text that is not in the list. A check for false therefore needs a
    // count beside it, as Ctrl+S has below.
    auto bold = [&lines](const std::string& text) {
        for (const TAssignedHotKeyLine& l : lines)
            if (l.Text == text)
                return l.Bold;
        return false;
    };
    const std::string hint8050 = CommandManager().GetCommandHint(8050);
    for (uint32_t key : HotKeyManager().GetCommandKeys(8050))
        EXPECT_EQ(find(DefaultKeyCodeText(key) + "\t" + hint8050), 1) << "listed in two rows, shown once";
    const std::string added = DefaultKeyCodeText(FreeA) + "\t" + CommandManager().GetCommandHint(kNew);
    EXPECT_TRUE(bold(added));
    EXPECT_FALSE(bold("Ctrl+S\t" + CommandManager().GetCommandHint(kSave)));
    EXPECT_EQ(find("Ctrl+S\t" + CommandManager().GetCommandHint(kSave)), 1);
    EXPECT_TRUE(bold(DefaultKeyCodeText(FreeB) + "\t'Arial' symbol #169"));
    // The order ignores case. The cast to uint8_t is needed because std::tolower is undefined for
    // negative values, which a char of non-ASCII text can have.
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
        return std::lexicographical_compare(a.Text.begin(), a.Text.end(), b.Text.begin(), b.Text.end(),
                                            [](char x, char y) { return std::tolower(uint8_t(x)) < std::tolower(uint8_t(y)); });
    }));
}

} // namespace

namespace {

TEST_F(HotKeyDialogsTest, CopyToClipboardPutsTheLinesWithTabsAndLineBreaks) {
    TAssignedHotKeysForm form;
    ASSERT_FALSE(form.Lines.empty());
    form.CopyBtnClick();
    const std::string text = platform::ClipboardText();
    if (text.empty())
        GTEST_SKIP() << "no desktop clipboard in this test run";
    // The desktop's clipboard holds the lines with its own line ends.
    EXPECT_EQ(text.substr(0, form.Lines[0].Text.size() + 1), form.Lines[0].Text + "\n");
    EXPECT_NE(text.find(form.Lines.back().Text), std::string::npos);
}

} // namespace

namespace {

// Turns a colour with red in its low byte into an opaque ARGB pixel with blue there, so that it
// can be compared with drawn pixels. Red, 0x0000FF, becomes 0xFFFF0000; green stays in its place.
uint32_t Argb(platform::TColorRef c) { return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

TEST_F(HotKeyDialogsTest, TheFontsRowIsTallerAndItsRuleBelongsToIt) {
    THotKeysFrm form;
    // The rows above the first value row share one height, so this product is the top of the Fonts
    // row. The cases probe both sides of its edges: one pixel above the top is still the row
    // before, and the top plus the Fonts height is already the next row.
    const int fontsTop = kHotKeyFirstValueRow * kHotKeyCategoryRowHeight;
    struct Case { int Y, Row; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {1, 0, "first category"},
             {fontsTop - 1, kHotKeyAllCommandsRow, "All Commands is a plain row"},
             {fontsTop + 2, kHotKeyFirstValueRow, "the rule above Fonts is part of its row"},
             {fontsTop + kHotKeyFontsRowHeight - 1, kHotKeyFirstValueRow, "Fonts' own text"},
             {fontsTop + kHotKeyFontsRowHeight, kHotKeyFirstValueRow + 1, "Font Sizes follows the tall row"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(form.CatLstBx->ItemAt(20, c.Y), c.Row);
    }
}

TEST_F(HotKeyDialogsTest, TheKeyBoxIsGreyedWhileNoItemIsChosen) {
    THotKeysFrm form;
    EXPECT_EQ(platform::ControlHint(*form.ChooseBtn), "Choose from the list of unused hot keys");
    Choose(form, kHotKeyAllCommandsRow, kSave);
    EXPECT_TRUE(form.HotKey->Edit().Enabled());
    // An index of -1 clears the choice. The click handler then has no item that could receive a
    // key, so it has to disable both the key box and the Choose button.
    form.CmdLstBx->SetItemIndex(-1);
    form.CmdLstBxClick();
    EXPECT_FALSE(form.HotKey->Edit().Enabled());
    EXPECT_FALSE(form.ChooseBtn->Enabled());

    THotKeyForm single(0, "item", false);
    EXPECT_EQ(platform::ControlHint(*single.ChooseBtn), "Choose from the list of unused hot keys");
}

TEST_F(HotKeyDialogsTest, ColourItemsShowASwatchOfTheirColour) {
    THotKeysFrm form;
    // The mask drops the top byte and leaves the three colour channels that Argb converts.
    const platform::TColorRef autoText = ColorManager()->CurrentPalette().Color(kSchemeAutoText) & 0xFFFFFF;
    const platform::TColorRef page = ColorManager()->CurrentPalette().Color(kSchemePageBackground) & 0xFFFFFF;
    struct Case { int Kind; int Item; platform::TColorRef Swatch; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {kValueFontColor, 0, autoText, "Auto shows the automatic text colour"},
             {kValueHighlight, 0, page, "(None) shows the automatic highlight colour"},
             {kValueFontColor, 1, platform::TColorRef(NamedColor(1).Color) & 0xFFFFFF, "a named colour"}}) {
        SCOPED_TRACE(c.Why);
        form.CatLstBx->SetItemIndex(kHotKeyFirstValueRow + c.Kind);
        form.CatLstBxClick();
        // The item is drawn into an off-screen image that is first filled with white, so a pixel
        // of another colour must come from the drawing. The first pixel read lies inside the
        // swatch, at half the row's height, and the one at (3, 1) on its frame.
        platform::TImage cell(190, kCommandListRowHeight, platform::TImageFormat::Argb32);
        cell.Fill(0xFFFFFFFFu);
        form.CmdLstBxDrawItem(cell, c.Item, false);
        EXPECT_EQ(cell.Pixel(12, kCommandListRowHeight / 2), Argb(c.Swatch));
        EXPECT_EQ(cell.Pixel(3, 1), Argb(platform::Rgb(192, 192, 192))) << "silver frame";
    }
}

} // namespace
