// The Menus dialog's edits on the built-in main menu, the menu data it
// stores, and the New Commands dialog. Messages and the small input dialogs
// are answered by the test.
#include "commands/CommandManager.h"
#include "commands/MenuCustomize.h"
#include "commands/MenuCustomizeForm.h"
#include "foundation/base/Memory.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Controls.h"
#include "platform/PaintBox.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Tags of built-in commands that the tests look up or add. The same numbers go into the stored
// menu data, where 1300 is 0x0514 and so appears as the bytes 14 05 00 00.
constexpr int32_t kSaveDocument = 180, kOpenDocument = 120, kRecentDocuments = 1300;

// Searches depth first in menu order and returns the first item with the tag, so with duplicates
// the upper one wins. The level passed in is not tested itself. The result points into the live
// menu and is null when nothing matches.
TMenuItem* Find(TMenuItem& level, int32_t tag) {
    for (int i = 0; i < level.Count(); ++i) {
        if (level.Item(i).Tag == tag)
            return &level.Item(i);
        if (TMenuItem* found = Find(level.Item(i), tag))
            return found;
    }
    return nullptr;
}

// Takes the direct children alone, with captions as stored: the ampersand of the access key and
// any hot key text after a tab are part of the result.
std::vector<std::string> Captions(const TMenuItem& level) {
    std::vector<std::string> out;
    for (int i = 0; i < level.Count(); ++i)
        out.push_back(level.Item(i).Caption);
    return out;
}

// Gives each test an editor on the built-in menu and answers messages without a user. The settings
// it changes belong to the shared options, so they are saved before a test and put back after it.
class MenuCustomizeTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        // Both values are copied before anything is changed, because TearDown writes them back
        // whatever the test did to them.
        m_saved = Options().Internal.MainMenu;
        m_savedKeys = Options().Internal.ShowHotKeys;
        // An empty stored menu makes the editor load the built-in one, which is why the tests can
        // count on "&File" being the first menu.
        Options().Internal.MainMenu.clear();
        // The editor loads menus as the open dialog has them.
        SetCustomizingMenus(true);
        // The hook keeps a pointer to this fixture, so TearDown has to remove it before the object
        // goes away. Answer is read at the time of each message, so a test may change it between
        // two steps.
        SetMessageDialog([this](const TShownMessage& m) {
            Messages.push_back(m.Text);
            return TMessageAnswer(Answer);
        });
    }
    void TearDown() override {
        // Both hooks go first: a script or message handler left behind would be called by a later
        // test with captures that no longer exist.
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        SetCustomizingMenus(false);
        Options().Internal.MainMenu = m_saved;
        Options().Internal.ShowHotKeys = m_savedKeys;
        SharedServicesTest::TearDown();
    }
    // Looks the menu up afresh at each call. A reference kept from an earlier call must not be
    // used once the editor has loaded its menu again.
    TMenuItem& FileMenu(TMenuEditor& e) { return e.Menu().Items().Item(0); }

    std::vector<std::string> Messages;
    // Yes by default, which lets the restore question in the dialog go through without further
    // setup.
    uint16_t Answer = kResultYes;

private:
    std::vector<uint8_t> m_saved;
    bool m_savedKeys = true;
};

// --- Menu data --------------------------------------------------------------------

TEST_F(MenuCustomizeTest, MenuDataKeepsCaptionsBeforeTheirTabAndReadsBack) {
    TMenu menu;
    TMenuItem& file = menu.Items().Add(std::make_unique<TMenuItem>("&File", 0));
    file.Add(std::make_unique<TMenuItem>("&Save\tCtrl+S", kSaveDocument));
    TMenuItem& recent = file.Add(std::make_unique<TMenuItem>("(list of recent documents)", kRecentDocuments));
    // This child exists to be dropped: the list it stands in is filled at run time, so its entries
    // do not belong in the data.
    recent.Add(std::make_unique<TMenuItem>("1 a.rtf", 1301));
    file.Add(std::make_unique<TMenuItem>("(Empty)", kEmptyPlaceholderCommand));
    // Longer than a one-byte length can tell. The writer has to cut it, and the check below
    // expects 253 of the 300 characters.
    file.Add(std::make_unique<TMenuItem>(std::string(300, 'x'), 203));
    TMemory data;
    WriteMenuData(menu, data);

    // Reading back as a working menu needs the customizing mode off. Four items were written under
    // File and three are expected, since the placeholder is skipped.
    SetCustomizingMenus(false);
    TMenu back;
    BuildMenuFromData(back, data.Data(), size_t(data.Size()));
    ASSERT_EQ(back.Items().Count(), 1);
    const TMenuItem& f = back.Items().Item(0);
    // The placeholder is stored but never built into a working menu.
    ASSERT_EQ(f.Count(), 3);
    EXPECT_EQ(f.Item(0).Caption, "&Save");
    EXPECT_EQ(f.Item(1).Tag, kRecentDocuments);
    EXPECT_EQ(f.Item(1).Count(), 0) << "a run-time list is stored without its entries";
    // A length byte of 254 or 255 would read as a submenu mark.
    EXPECT_EQ(f.Item(2).Caption, std::string(253, 'x'));

    const std::string bytes(reinterpret_cast<const char*>(data.Data()), size_t(data.Size()));
    // The record looked for is a length byte of 1, the caption "?", then 1300 as four bytes with
    // the lowest first. The explicit length of 6 is needed because the string holds zero bytes, at
    // which a plain literal would end.
    EXPECT_NE(bytes.find(std::string("\x01?\x14\x05\x00\x00", 6)), std::string::npos) << "1300 stored as \"?\"";
}

// --- Access keys ------------------------------------------------------------------

TEST_F(MenuCustomizeTest, AClashingAccessKeyMovesToTheFirstFreeCharacter) {
    // Others are the captions of the siblings already in the menu. Caption is the item to be fixed
    // and Expected its whole caption afterwards, hot key text included.
    struct Case {
        std::vector<std::string> Others;
        std::string Caption, Expected;
        const char* Why;
    };
    // Characters are tried from left to right. For "&Open Document..." beside "&Open" and
    // "&Print", O and p are taken and e is free, giving "Op&en Document...". In "&A&&B" the
    // doubled ampersand is passed over, so the mark lands before B and three ampersands stand in a
    // row. Text after the tab is not a candidate: K in "Ctrl+K" would be free but is not used.
    for (const Case& c : std::vector<Case>{
             {{"&Open"}, "&Open Document...", "O&pen Document...", "o is taken: p"},
             {{"&Open", "&Print"}, "&Open Document...", "Op&en Document...", "o and p taken: e"},
             {{"&Save"}, "&Open Document...", "&Open Document...", "no clash: unchanged"},
             {{"&Open"}, "Open", "Open", "no access key: unchanged"},
             {{"&A"}, "&A&&B\tCtrl+A", "A&&&B\tCtrl+A", "a doubled ampersand stays literal"},
             {{"&A", "&B"}, "&AB\tCtrl+K", "AB\tCtrl+K", "every key taken: none, the hot key untouched"},
         }) {
        SCOPED_TRACE(c.Why);
        TMenu menu;
        for (const std::string& other : c.Others)
            menu.Items().Add(std::make_unique<TMenuItem>(other, 1));
        // The item has to be in the menu before the call, as FixAccelerator gets nothing but the
        // item and must reach the siblings through it.
        TMenuItem& item = menu.Items().Add(std::make_unique<TMenuItem>(c.Caption, 2));
        FixAccelerator(item);
        EXPECT_EQ(item.Caption, c.Expected);
    }
}

TEST_F(MenuCustomizeTest, MenusOfTheBarSharingAnAccessKeyAreToldApartWhenTheMenuIsUpdated) {
    SetCustomizingMenus(false);
    TMenu menu(TMenu::TKind::Main);
    menu.Items().Add(std::make_unique<TMenuItem>("&File", 0));
    menu.Items().Add(std::make_unique<TMenuItem>("&Format", 0));
    CommandManager().UpdateMenu(menu);
    // The first menu keeps its key and the later one gives way: F is taken by "&File", so
    // "&Format" moves on to o.
    EXPECT_EQ(Captions(menu.Items()), (std::vector<std::string>{"&File", "F&ormat"}));
}

// --- Edits ------------------------------------------------------------------------

TEST_F(MenuCustomizeTest, ASeparatorReplacesTheEmptyPlaceholderAndItsDeletionBringsItBack) {
    TMenuEditor e;
    e.Select(&FileMenu(e));
    ASSERT_TRUE(e.NewSubmenu("Mine"));
    // NewSubmenu leaves the placeholder inside the new submenu selected, so the submenu itself is
    // the parent of the selection. Other tests here rely on the same step.
    TMenuItem* mine = e.Selected()->Parent();
    EXPECT_EQ(Captions(*mine), std::vector<std::string>{"(Empty)"});
    // The placeholder stands for "no items" and is not an entry of its own, so it can be neither
    // renamed nor deleted.
    EXPECT_FALSE(e.Buttons().Rename);
    EXPECT_FALSE(e.Buttons().Delete);

    TMenuItem* parent = nullptr;
    int index = -1;
    // The arguments are the item under the mouse, whether the mouse is in its lower half, and the
    // item being dragged, null for a new command from the list. On success the call fills in the
    // parent and the index for the drop.
    ASSERT_TRUE(e.DropTarget(&mine->Item(0), false, nullptr, parent, index));
    e.DropCommand(kSeparatorEntry, *parent, index);
    EXPECT_EQ(Captions(*mine), std::vector<std::string>{"-"});
    EXPECT_FALSE(e.Buttons().Rename) << "a separator has no caption to rename";

    // Works without another Select because DropCommand left the new separator selected.
    e.DeleteSelected();
    EXPECT_EQ(Captions(*mine), std::vector<std::string>{"(Empty)"});
    EXPECT_TRUE(e.Modified);
}

TEST_F(MenuCustomizeTest, AFullSubmenuTakesNoMoreItemsWhileOthersStillDo) {
    TMenuEditor e;
    TMenuItem& file = FileMenu(e);
    // Filled directly rather than through the editor, so the limit is reached exactly, however
    // many items the built-in File menu has.
    while (file.Count() < kMaxSubmenuItems)
        file.Add(std::make_unique<TMenuItem>("x", 100));
    e.Select(&file.Item(3));
    EXPECT_FALSE(e.Buttons().Add);
    EXPECT_FALSE(e.Buttons().NewSubmenu);
    // The limit holds in the call too and not just in the button state: a null result means that
    // nothing was added.
    EXPECT_EQ(e.AddCommand(kSaveDocument), nullptr);
    TMenuItem* parent = nullptr;
    int index = -1;
    EXPECT_FALSE(e.DropTarget(&file.Item(5), false, nullptr, parent, index));

    TMenuItem& edit = e.Menu().Items().Item(1);
    // The limit concerns the receiving menu. An item dragged out of the full File menu may still
    // go to Edit, and the lower half of item 0 there means the slot after it, index 1.
    ASSERT_TRUE(e.DropTarget(&edit.Item(0), true, &file.Item(3), parent, index));
    EXPECT_EQ(parent, &edit);
    EXPECT_EQ(index, 1);
}

TEST_F(MenuCustomizeTest, DropsOntoTheItemItselfItsSubtreeOrItsOwnSlotsAreRefused) {
    TMenuEditor e;
    TMenuItem& file = FileMenu(e);
    e.Select(&file.Item(0));
    // A submenu is needed as the dragged item, because only an item with children can be dropped
    // into its own subtree.
    ASSERT_TRUE(e.NewSubmenu("Outer"));
    TMenuItem* outer = e.Selected()->Parent();
    TMenuItem* parent = nullptr;
    int index = -1;
    EXPECT_FALSE(e.DropTarget(outer, false, outer, parent, index)) << "onto itself";
    // Allowing this would hang the submenu below itself and cut both off from the menu.
    EXPECT_FALSE(e.DropTarget(&outer->Item(0), false, outer, parent, index)) << "into its own submenu";
    EXPECT_FALSE(e.DropTarget(&e.Menu().Items().Item(2), false, outer, parent, index)) << "onto the bar";
    TMenuItem& first = file.Item(0);
    // The upper half of item 1 is the slot between items 0 and 1. Putting item 0 there would leave
    // the order as it was, so it does not count as a move.
    EXPECT_FALSE(e.DropTarget(&file.Item(1), false, &first, parent, index)) << "the slot after itself";
    EXPECT_FALSE(e.DropTarget(&first, true, &first, parent, index)) << "its own slot";

    // Moving down within its submenu lands before the target's lower half.
    ASSERT_TRUE(e.DropTarget(&file.Item(3), true, &first, parent, index));
    // Copied before the move, so that the check does not depend on what the reference stands for
    // afterwards.
    const std::string caption = first.Caption;
    // Before the move, the slot after item 3 is number 4. Taking the dragged item out of position
    // 0 shifts the others up by one, so it ends at position 3.
    e.DropItem(first, *parent, index);
    EXPECT_EQ(file.Item(3).Caption, caption);
}

TEST_F(MenuCustomizeTest, ASecondSaveDocumentInTheFileMenuIsReportedAndMarked) {
    TMenuEditor e;
    TMenuItem& file = FileMenu(e);
    e.Select(&file.Item(0));
    // Adding a command twice is allowed. The repetition is found by CheckDuplicates, which returns
    // the text instead of showing it.
    ASSERT_NE(e.AddCommand(kSaveDocument), nullptr);
    const std::string message = e.CheckDuplicates();
    // The command is named once although two items carry it. Line breaks are single carriage
    // returns, and the name is the command's hint rather than the caption of either item.
    EXPECT_EQ(message, "The current menu contains the following duplicate command(s):\r\r" +
                           CommandManager().GetCommandHint(kSaveDocument) +
                           "\r\rYou might wish to remove duplicate entries.");
    // Both the built-in item and the added one are marked, so the user can choose which to remove.
    ASSERT_EQ(e.Duplicates().size(), 2u);
    for (const TMenuItem* item : e.Duplicates())
        EXPECT_EQ(item->Tag, kSaveDocument);
    e.Select(&file.Item(0));
    EXPECT_TRUE(e.Duplicates().empty()) << "a new selection clears the marks";
}

TEST_F(MenuCustomizeTest, AnAddedOpenCommandTakesAFreeAccessKey) {
    TMenuEditor e;
    TMenuItem& file = FileMenu(e);
    const TMenuItem* open = Find(file, kOpenDocument);
    ASSERT_NE(open, nullptr);
    // A precondition of the test: unless the built-in item holds O, there is no clash for the
    // added one to avoid.
    ASSERT_EQ(CaptionAccelerator(open->Caption), 'O');
    e.Select(&file.Item(0));
    TMenuItem* added = e.AddCommand(kOpenDocument);
    ASSERT_NE(added, nullptr);
    EXPECT_NE(CaptionAccelerator(added->Caption), 'O');
    // Zero means no access key. Without this check, an item that had simply lost its key would
    // pass the one above.
    EXPECT_NE(CaptionAccelerator(added->Caption), 0);
}

TEST_F(MenuCustomizeTest, RenamingKeepsTheHotKeyPartAndRefusesAnEmptyCaption) {
    TMenuEditor e;
    TMenuItem* save = Find(FileMenu(e), kSaveDocument);
    ASSERT_NE(save, nullptr);
    e.Select(save);
    // Set by hand so that there is a known hot key part to keep, whatever the hot key settings
    // are.
    save->Caption = "&Save Document\tCtrl+S";
    // A refusal shows the message and leaves the caption alone, hot key part included.
    EXPECT_FALSE(e.RenameSelected(""));
    EXPECT_EQ(Messages, std::vector<std::string>{"Please specify a nonempty menu item caption."});
    EXPECT_EQ(save->Caption, "&Save Document\tCtrl+S");
    ASSERT_TRUE(e.RenameSelected("Keep"));
    EXPECT_EQ(save->Caption.substr(save->Caption.find('\t')), "\tCtrl+S");
    std::string shown = save->Caption.substr(0, save->Caption.find('\t'));
    // The new caption may be given an access key, and which letter gets it depends on the
    // siblings. The ampersand is therefore removed before the text is compared.
    shown.erase(std::remove(shown.begin(), shown.end(), '&'), shown.end());
    EXPECT_EQ(shown, "Keep");
}

TEST_F(MenuCustomizeTest, SubmenusAreMadeAtMostFiveLevelsBelowTheBar) {
    TMenuEditor e;
    e.Select(&FileMenu(e));
    for (int level = 1; level <= kMaxSubmenuDepth; ++level) {
        SCOPED_TRACE(level);
        ASSERT_TRUE(e.Buttons().NewSubmenu);
        // Each call selects the placeholder in the submenu just made, so the next one goes a level
        // deeper. Bar items have depth 0 and File's items depth 1, so the placeholder is at depth
        // 2 after the first round and at 6 after the fifth, where the button goes off.
        ASSERT_TRUE(e.NewSubmenu("Level"));
        EXPECT_EQ(TMenuEditor::Depth(*e.Selected()), level + 1);
    }
    EXPECT_FALSE(e.Buttons().NewSubmenu);
}

TEST_F(MenuCustomizeTest, KeysMoveTheSelectionAroundTheMenus) {
    TMenuEditor e;
    TMenuItem& bar = e.Menu().Items();
    TMenuItem& file = bar.Item(0);
    struct Case {
        uint16_t Key;
        TMenuItem* From;
        TMenuItem* To;
        const char* Why;
    };
    // The item pointers are taken once for all cases. That works because the keys change the
    // selection and not the menu. Left and Right go to the first item of the neighbouring menu,
    // and Left from the first menu of the bar wraps round to the last.
    for (const Case& c : std::vector<Case>{
             {platform::kVkEnd, &file.Item(0), &file.Item(file.Count() - 1), "End: the last item"},
             {platform::kVkHome, &file.Item(4), &file.Item(0), "Home: the first item"},
             {platform::kVkUp, &file.Item(0), &file.Item(file.Count() - 1), "Up wraps to the last"},
             {platform::kVkDown, &file.Item(file.Count() - 1), &file.Item(0), "Down wraps to the first"},
             {platform::kVkLeft, &file.Item(0), &bar.Item(bar.Count() - 1).Item(0), "Left of the first menu: the last"},
             {platform::kVkRight, &file.Item(0), &bar.Item(1).Item(0), "Right: the next menu"},
         }) {
        SCOPED_TRACE(c.Why);
        e.Select(c.From);
        e.NavigateKey(c.Key);
        EXPECT_EQ(e.Selected(), c.To);
    }
}

TEST_F(MenuCustomizeTest, TheLayoutPutsTheBarInARowAndEachSubmenuInAColumnOfOneWidth) {
    TMenuEditor e;
    // The caller measures and the editor places. Fixed sizes of 5 per byte of caption and 18 per
    // row keep the result independent of fonts. A separator reports 4 on purpose, below the least
    // row height of 10.
    e.LayOut([](TMenuItem& item, bool, int32_t& w, int32_t& h) {
        w = int32_t(item.Caption.size()) * 5;
        h = item.IsSeparator() ? 4 : 18;
    });
    TMenuItem& bar = e.Menu().Items();
    EXPECT_EQ(e.RectOf(bar.Item(0)).Left, 5);
    EXPECT_EQ(e.RectOf(bar.Item(1)).Left, e.RectOf(bar.Item(0)).Right);
    TMenuItem& file = bar.Item(0);
    const platform::TRect first = e.RectOf(file.Item(0));
    // The column hangs 2 to the right of its menu's left edge and 2 below its bottom edge.
    EXPECT_EQ(first.Left, e.RectOf(bar.Item(0)).Left + 2);
    EXPECT_EQ(first.Top, e.RectOf(bar.Item(0)).Bottom + 2);
    for (int i = 1; i < file.Count(); ++i) {
        EXPECT_EQ(e.RectOf(file.Item(i)).Width(), first.Width());
        // Rows touch without a gap, so no point inside the column falls between two items.
        EXPECT_EQ(e.RectOf(file.Item(i)).Top, e.RectOf(file.Item(i - 1)).Bottom);
        EXPECT_GE(e.RectOf(file.Item(i)).Height(), 10) << "at least 10 high";
    }
    // Looks up a point by the same layout that gave the rectangle. Nothing was selected before, so
    // a fresh editor already has the File menu open.
    EXPECT_EQ(e.ItemAt(first.Left + 1, first.Top + 1), &file.Item(0));
}

// --- The dialog -------------------------------------------------------------------

TEST_F(MenuCustomizeTest, OkStoresTheEditedMenuAndCancelLeavesTheStoredOne) {
    // Switched off here so that the test can see the dialog turn the mode on while it is open and
    // off again when it closes.
    SetCustomizingMenus(false);
    // The script runs in place of the user, and its return value becomes the result of the dialog.
    SetDialogFormScript([](platform::TForm& f) -> uint16_t {
        auto& form = dynamic_cast<TCustomizeMenuFrm&>(f);
        EXPECT_TRUE(CustomizingMenus());
        form.Editor.Select(&form.Editor.Menu().Items().Item(0).Item(0));
        form.DelBtnClick();
        return kResultOK;
    });
    ShowMenusDialog();
    EXPECT_FALSE(CustomizingMenus());
    // A copy, since the second run needs the bytes from before to compare with.
    const std::vector<uint8_t> stored = Options().Internal.MainMenu;
    ASSERT_FALSE(stored.empty());
    TMenu menu;
    BuildMenuFromData(menu, stored.data(), stored.size());
    // Find goes through all submenus, so this also shows that the item was not just moved
    // somewhere else.
    EXPECT_EQ(Find(menu.Items(), 100), nullptr) << "the deleted first File item is gone";

    // The second run starts from the stored menu and deletes again, but ends with Cancel, so the
    // deletion must not reach the options.
    SetDialogFormScript([](platform::TForm& f) -> uint16_t {
        dynamic_cast<TCustomizeMenuFrm&>(f).DelBtnClick();
        return kResultCancel;
    });
    ShowMenusDialog();
    EXPECT_EQ(Options().Internal.MainMenu, stored);
}

TEST_F(MenuCustomizeTest, RestoreDefaultDiscardsTheStoredMenuEvenWhenTheDialogIsCancelled) {
    SetCustomizingMenus(false);
    // One bar item in the stored form: the caption's length, its characters and a four-byte
    // command number. Its caption differs from the first built-in menu, so it shows which of the
    // two the editor has loaded.
    Options().Internal.MainMenu = {3, 'A', 'b', 'c', 0, 0, 0, 0};
    SetDialogFormScript([this](platform::TForm& f) -> uint16_t {
        auto& form = dynamic_cast<TCustomizeMenuFrm&>(f);
        EXPECT_EQ(form.Editor.Menu().Items().Item(0).Caption, "Abc");
        // Asks first and goes on because the fixture answers Yes. The editor then loads the
        // built-in menu, so the items are fetched from the form again below.
        form.RestoreBtnClick();
        EXPECT_EQ(Messages, std::vector<std::string>{"Do you want to restore the original main menus of Quillane?"});
        EXPECT_EQ(form.Editor.Menu().Items().Item(0).Caption, "&File");
        // A restored menu does not count as edited, since there is nothing in it that would need
        // storing.
        EXPECT_FALSE(form.Editor.Modified);
        return kResultCancel;
    });
    ShowMenusDialog();
    // The stored menu is emptied by the button itself and not on OK, so Cancel cannot bring it
    // back.
    EXPECT_TRUE(Options().Internal.MainMenu.empty()) << "the next start shows the built-in menu";
}

TEST_F(MenuCustomizeTest, TogglingHotKeysDropsMovesAndCancelRestoresTheSetting) {
    SetCustomizingMenus(false);
    Options().Internal.ShowHotKeys = true;
    SetDialogFormScript([](platform::TForm& f) -> uint16_t {
        auto& form = dynamic_cast<TCustomizeMenuFrm&>(f);
        TMenuItem& file = form.Editor.Menu().Items().Item(0);
        const std::string first = file.Item(0).Caption;
        form.Editor.Select(&file.Item(0));
        form.MoveClick(1);
        EXPECT_NE(form.Editor.Menu().Items().Item(0).Item(0).Caption, first);
        // Takes effect at once: the setting changes and the editor loads its menu again, which
        // loses the move made before. The items are looked up anew afterwards for that reason.
        form.ShowHotKeyChkBx->SetChecked(false);
        EXPECT_FALSE(Options().Internal.ShowHotKeys);
        // Compared up to the tab, as the hot key text goes when the setting is off. A caption
        // without a tab is compared whole, because find then gives npos.
        EXPECT_EQ(form.Editor.Menu().Items().Item(0).Item(0).Caption.substr(0, first.find('\t')),
                  first.substr(0, first.find('\t')));
        return kResultCancel;
    });
    ShowMenusDialog();
    EXPECT_TRUE(Options().Internal.ShowHotKeys);
}

TEST_F(MenuCustomizeTest, AnItemDraggedOutOfThePictureIsDeletedUnlessEscCancelledTheDrag) {
    SetCustomizingMenus(false);
    // Both runs end with Cancel, so the second starts with the same menu as the first.
    for (bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc first" : "released outside");
        SetDialogFormScript([esc](platform::TForm& f) -> uint16_t {
            auto& form = dynamic_cast<TCustomizeMenuFrm&>(f);
            TMenuItem& file = form.Editor.Menu().Items().Item(0);
            const int count = file.Count();
            // The mouse positions are in picture coordinates, the same as the editor's rectangles,
            // and 2 inwards from the corner is within the item.
            const platform::TRect r = form.Editor.RectOf(file.Item(0));
            form.PictureMouseDown(r.Left + 2, r.Top + 2);
            EXPECT_TRUE(form.DragRunning());
            // The drag first moves 28 down within the picture and leaves it afterwards, so it is
            // under way before the release outside is tried.
            form.PictureMouseMove(r.Left + 2, r.Top + 30);
            form.PictureMouseMove(-1, -1);
            if (esc)
                form.PictureKeyDown(platform::kVkEscape);
            form.PictureMouseUp(-1, -1);
            EXPECT_FALSE(form.DragRunning());
            EXPECT_EQ(file.Count(), esc ? count : count - 1);
            return kResultCancel;
        });
        ShowMenusDialog();
    }
}

TEST_F(MenuCustomizeTest, ASeparatorDraggedFromTheListGoesWhereItIsDropped) {
    SetCustomizingMenus(false);
    SetDialogFormScript([](platform::TForm& f) -> uint16_t {
        auto& form = dynamic_cast<TCustomizeMenuFrm&>(f);
        TMenuItem& file = form.Editor.Menu().Items().Item(0);
        const int count = file.Count();
        const platform::TRect second = form.Editor.RectOf(file.Item(1));
        // Row 0 of the command list is the separator in each category, so no category has to be
        // chosen first.
        form.CmdLstBx->SetItemIndex(0);
        form.StartListDrag();
        form.ListDragOver(second.Left + 2, second.Top + 1);
        // Leaving the picture must withdraw the drop place and coming back must find it again. The
        // count below shows that this inserts one separator and not two.
        form.ListDragOver(-1, -1);
        form.ListDragOver(second.Left + 2, second.Top + 1);
        form.EndListDrag();
        EXPECT_EQ(file.Count(), count + 1);
        EXPECT_TRUE(file.Item(1).IsSeparator()) << "before the item in whose upper half it was dropped";
        EXPECT_EQ(form.Editor.Selected(), &file.Item(1));

        form.StartListDrag();
        form.ListDragOver(-1, -1);
        form.EndListDrag();
        EXPECT_EQ(file.Count(), count + 1) << "dropped nowhere: nothing";
        return kResultCancel;
    });
    ShowMenusDialog();
}

TEST_F(MenuCustomizeTest, ThePictureShowsTheSelectedPathOnTheWorkspaceColour) {
    SetCustomizingMenus(false);
    SetDialogFormScript([](platform::TForm& f) -> uint16_t {
        auto& form = dynamic_cast<TCustomizeMenuFrm&>(f);
        const platform::TImage picture = form.RenderPicture();
        // A point near the lower right corner, beyond the open menu, shows the background: opaque,
        // with AB in each colour channel.
        EXPECT_EQ(picture.Pixel(picture.Width() - 2, picture.Height() - 2), 0xFFABABABu);
        const platform::TRect r = form.Editor.RectOf(form.Editor.Menu().Items().Item(0).Item(0));
        EXPECT_NE(picture.Pixel(r.Left + 1, r.Top + 1), 0xFFABABABu) << "the File menu is drawn";
        return kResultCancel;
    });
    ShowMenusDialog();
}

TEST_F(MenuCustomizeTest, TheCommandListStartsWithSeparatorAndLeavesOutValueCommands) {
    SetCustomizingMenus(false);
    SetDialogFormScript([](platform::TForm& f) -> uint16_t {
        auto& form = dynamic_cast<TCustomizeMenuFrm&>(f);
        for (int category = 0; category < 9; ++category) {
            SCOPED_TRACE(category);
            form.CmdCmbBx->SetItemIndex(category);
            // Called explicitly after the category is set, so the check does not depend on the
            // combo box reporting a change made by code.
            form.FillCommandList();
            EXPECT_EQ(form.CmdLstBx->ItemText(0), u"Separator");
            // No row was chosen by the test, so filling the list must itself select the first one.
            EXPECT_EQ(form.ChosenCommand(), kSeparatorEntry);
            for (int i = 1; i < form.CmdLstBx->ItemCount(); ++i) {
                const intptr_t id = form.CmdLstBx->ItemData(i);
                EXPECT_TRUE(id < 200000 && id != 6263) << id;
            }
        }
        return kResultCancel;
    });
    ShowMenusDialog();
}

// --- New commands -------------------------------------------------------------------

TEST_F(MenuCustomizeTest, AnUpdateFromAnOldReleaseListsSixNewCommandsNewestFirst) {
    std::vector<std::u16string> listed;
    // The rows are copied out while the form exists, because it cannot be asked after the dialog
    // has closed.
    SetDialogFormScript([&listed](platform::TForm& f) -> uint16_t {
        auto& form = dynamic_cast<TNewCmdFrm&>(f);
        for (int i = 0; i < form.LstBx->ItemCount(); ++i)
            listed.push_back(form.LstBx->ItemText(i));
        EXPECT_EQ(form.LstBx->ItemIndex(), 0);
        EXPECT_EQ(form.LstBx->ItemData(0), 647);
        return kResultOK;
    });
    // Saved and restored by hand, as the fixture looks after the main menu and the hot key setting
    // but not this one. The checks in the script do not leave the test, so the restoring line is
    // reached even if they fail.
    const int32_t lastRun = Options().Internal.LastRunVer;
    Options().Internal.LastRunVer = 10604000;
    // The manager is shared between tests, so anything left in the list would be counted with what
    // this call finds.
    CommandManager().NewCommands.clear();
    CommandManager().ShowNewCommands();
    Options().Internal.LastRunVer = lastRun;
    // Stops here when the dialog did not open or had no rows, because the next check reads the
    // first entry.
    ASSERT_EQ(listed.size(), 6u);
    EXPECT_NE(listed[0].find(u"(Category: "), std::u16string::npos);
}

} // namespace
