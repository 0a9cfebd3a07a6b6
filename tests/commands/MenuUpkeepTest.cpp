/*
 * Checks how the command manager keeps working menus up to date: hot key texts, click handlers,
 * undo captions, hidden items and the window, recent and favourites lists. Each menu test builds a
 * small menu whose tags name commands or mark the place of a list, lets the manager work on it and
 * reads the captions back. The lists come from callbacks in CommandShellServices. After a list has
 * changed, its state bit is raised, the matching Rebuild method inserts the entries, and
 * UpdateMenu then settles captions and visibility. The checks of bookmark and clip names share the
 * fixture, which records the messages they show.
 */
#include "CommandsTestSupport.h"
#include "commands/CommandIds.h"
#include "commands/ValueCommands.h"
#include "document/Fields.h"
#include "editing/Bookmarks.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "foundation/settings/FileList.h"
#include "foundation/system/Files.h"
#include "foundation/system/WebLinks.h"
#include "foundation/ui/Menus.h"
#include "foundation/ui/MessageBoxes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The program's handlers with the messages recorded; the main menu is one
// the test builds, handed to the manager as the main window's.
class MenuUpkeepTest : public CommandsTest {
protected:
    // The handlers are installed after the base class has set up its part, and messages left from
    // before are dropped so that Shown begins empty.
    void SetUp() override {
        CommandsTest::SetUp();
        InstallCommands();
        ClearShownMessages();
        SetMessageDialog([this](const TShownMessage& m) {
            Shown.push_back(m.Text);
            return TMessageAnswer(kResultOK);
        });
        // The Rebuild methods take no menu as an argument, so this callback is how they find the
        // one the test has filled. It returns a pointer to the fixture's member, and items added
        // later are therefore seen.
        CommandShellServices().MainMenu = [this] { return &Main; };
    }
    void TearDown() override {
        // The hook points to this fixture and has to go before the fixture does.
        SetMessageDialog(nullptr);
        CommandsTest::TearDown();
    }

    // Hands back the new item, so a test can keep it and watch its caption, state and click
    // handler while the manager works on the menu.
    static TMenuItem& Add(TMenuItem& parent, const std::string& caption, int32_t tag) {
        return parent.Add(std::make_unique<TMenuItem>(caption, tag));
    }
    // The captions of the item's children, "|" between, hidden ones left out.
    static std::string Captions(const TMenuItem& item) {
        std::string out;
        for (int i = 0; i < item.Count(); ++i) {
            if (!item.Item(i).Visible)
                continue;
            // Direct children only. A submenu counts as one caption, so its entries have to be
            // checked on their own.
            out += (out.empty() ? "" : "|") + item.Item(i).Caption;
        }
        return out;
    }

    TMenu Main{TMenu::TKind::Main};
    std::vector<std::string> Shown;
};

TEST_F(MenuUpkeepTest, AttachingShowsHotKeysOnce) {
    Options().Internal.ShowHotKeys = true;
    TMenuItem& file = Add(Main.Items(), "&File", 0);
    TMenuItem& save = Add(file, "&Save Document", kCmdSave);
    TMenuItem& window = Add(file, "Activate Document #&1", 90105);
    CommandManager().AttachMenu(Main);
    // Asked from the hot key manager rather than written out, so the test follows the key table.
    // The command needs at least one key, because the first one is taken.
    const std::string key = HotKeyManager().KeyCodeToText(HotKeyManager().GetCommandKeys(kCmdSave).front());
    EXPECT_EQ(save.Caption, "&Save Document\t" + key);
    EXPECT_EQ(window.Caption, "Activate Document #&1") << "the window entries never show keys";
    // Attaching also connects the click to the command. Tag 0 means no command, so the File menu
    // itself gets no handler.
    EXPECT_TRUE(save.OnClick);
    EXPECT_FALSE(file.OnClick) << "an item without a command";
    // Stands for a menu that was attached under other key settings. Attaching again must replace
    // the text after the tab and not add a second one.
    save.Caption = "&Save Document\tOld+Key";
    CommandManager().AttachMenu(Main);
    EXPECT_EQ(save.Caption, "&Save Document\t" + key) << "the old key text goes";
    // With the setting off, attaching takes the key text away again, tab included.
    Options().Internal.ShowHotKeys = false;
    CommandManager().AttachMenu(Main);
    EXPECT_EQ(save.Caption, "&Save Document");
}

TEST_F(MenuUpkeepTest, ContextMenuClicksAreMarkedForTheirCommand) {
    std::vector<uint32_t> states;
    CommandManager().SetHandler(TCommandBlock::File, std::make_unique<TRecordingHandler>(Ran));
    struct TStateHandler final : TCommandHandler {
        std::vector<uint32_t>& States;
        explicit TStateHandler(std::vector<uint32_t>& s) : States(s) {}
        // The bit is set just while the command runs, so it has to be read inside Execute. The
        // mask leaves out the other state bits, which this test does not control.
        void Execute(TCommandManager& m, int32_t) override { States.push_back(m.State & kCmdStateFromPopup); }
    };
    CommandManager().SetHandler(TCommandBlock::File, std::make_unique<TStateHandler>(states));
    OpenActive("{\\rtf1 text\\par}");
    // Both items have the same command, so the kind of the menu they are in is all that can make
    // the recorded states differ.
    TMenu popup(TMenu::TKind::Popup);
    TMenuItem& inPopup = Add(popup.Items(), "&New", 100);
    TMenuItem& inMain = Add(Main.Items(), "&New", 100);
    CommandManager().AttachMenu(popup);
    CommandManager().AttachMenu(Main);
    // The context menu goes first. The 0 recorded for the main menu then also shows that the mark
    // did not last into the next command.
    inPopup.OnClick(inPopup);
    inMain.OnClick(inMain);
    EXPECT_EQ(states, (std::vector<uint32_t>{kCmdStateFromPopup, 0}));
    EXPECT_FALSE(CommandManager().HasState(kCmdStateFromPopup)) << "cleared after the command";
}

TEST_F(MenuUpkeepTest, UndoCaptionsFollowTheUndoList) {
    TDoc& doc = OpenActive("{\\rtf1 text\\par}");
    // Keeps hot key text out of the captions, so they can be compared whole.
    Options().Internal.ShowHotKeys = false;
    TMenuItem& undo = Add(Main.Items(), "&Undo", 3840);
    TMenuItem& redo = Add(Main.Items(), "&Redo", 3860);
    CommandManager().UpdateMenu(Main);
    // With an empty undo list the item is disabled and its caption replaced altogether, not just
    // cut back to "&Undo".
    EXPECT_FALSE(undo.Enabled);
    EXPECT_EQ(undo.Caption, "No operation to undo");
    EXPECT_EQ(redo.Caption, "No operation to redo");

    // The outline level commits its step in a headless document too.
    CommandManager().ExecuteCommandWithParam(kCmdOutlineLevelValue, TVarCommand_Param("", 2));
    // Without an undo step the captions below would fail for the wrong reason, so the test ends
    // here in that case.
    ASSERT_TRUE(CanUndo(doc));
    CommandManager().UpdateMenu(Main);
    EXPECT_TRUE(undo.Enabled);
    // The first update had overwritten "&Undo", so the caption is put together again from the
    // command and the name of the operation rather than extended.
    EXPECT_EQ(undo.Caption, "&Undo " + std::string(OperationNames[5]));
    // Goes straight to the document, past the menu. The captions are out of date until the next
    // UpdateMenu, and the step then shows under Redo.
    Undo(doc, TUndoRefresh::No);
    CommandManager().UpdateMenu(Main);
    EXPECT_EQ(redo.Caption, "&Redo " + std::string(OperationNames[5]));
    EXPECT_EQ(undo.Caption, "No operation to undo");
}

TEST_F(MenuUpkeepTest, StatesHiddenMarkersAndContextOnlyRows) {
    OpenActive("{\\rtf1 text\\par}");
    // Marks where the recent documents go. It is no entry itself, so the update hides it even
    // though no list was built.
    TMenuItem& marker = Add(Main.Items(), "", kCmdRecentList);
    TMenuItem& statusBar = Add(Main.Items(), "&Status Bar", 6140);
    // The caption "x" is there to be replaced, as the update sets this command's text itself.
    TMenuItem& install = Add(Main.Items(), "x", kCmdInstallTo);
    TMenuItem& customize = Add(Main.Items(), "&Customize...", 6220);
    CommandManager().UpdateMenu(Main);
    EXPECT_FALSE(marker.Visible);
    EXPECT_EQ(install.Caption, "Install to Removable Drive...");
    EXPECT_TRUE(customize.Visible);
    CommandManager().SetState(kCmdStateHideCustomizeItem, true);
    CommandManager().UpdateMenu(Main);
    EXPECT_FALSE(customize.Visible) << "state bit 10 hides it";

    TMenu popup(TMenu::TKind::Popup);
    TMenuItem& popupStatusBar = Add(popup.Items(), "&Status Bar", 6140);
    // Set beforehand, so that the check sees the update take the mark away and not merely find it
    // missing.
    popupStatusBar.Checked = true;
    CommandManager().UpdateMenu(popup);
    EXPECT_FALSE(popupStatusBar.Checked) << "in a context menu the item hides the element";
    (void)statusBar;
}

TEST_F(MenuUpkeepTest, TenDocumentsListNineAndOther) {
    // Each document opened becomes the active one, so the tenth is active at the end, just past
    // the nine that the menu lists by name.
    for (int i = 0; i < 10; ++i)
        OpenActive("{\\rtf1 text\\par}").FileName = "/docs/Doc" + std::to_string(i) + ".rtf";
    CommandShellServices().Documents = [this] {
        std::vector<TDoc*> list;
        for (auto& d : Docs)
            list.push_back(d.get());
        return list;
    };
    TMenuItem& window = Add(Main.Items(), "&Window", 0);
    Add(window, "&Cascade", 90000);
    // The two markers give the manager the place of the window list. They have to be in the menu
    // before the rebuild.
    Add(window, "", kCmdWindowList);
    Add(window, "", kCmdWindowListEntry);
    // Tells the manager that the list is out of date. The rebuild takes the bit down again, so it
    // has to be raised before each rebuild here.
    CommandManager().SetState(kCmdStateWindowsChanged, true);
    CommandManager().RebuildWindowMenu();
    EXPECT_FALSE(CommandManager().HasState(kCmdStateWindowsChanged));
    int entries = 0;
    TMenuItem* other = nullptr;
    for (int i = 0; i < window.Count(); ++i) {
        TMenuItem& item = window.Item(i);
        // Nine tags, 90105 to 90113, for the numbered entries. The number in the caption is the
        // tag less 90104, so 90105 begins with "&1 " and 90113 with "&9 ". A result of 0 from
        // rfind at position 0 means that the caption starts with that text.
        if (item.Tag >= 90105 && item.Tag <= 90113) {
            ++entries;
            EXPECT_EQ(item.Caption.rfind("&" + std::to_string(item.Tag - 90104) + " ", 0), 0u) << item.Caption;
        }
        // The tag of the entry for the remaining documents. It takes the check mark when the
        // active document has no entry of its own.
        if (item.Tag == 90100)
            other = &item;
    }
    EXPECT_EQ(entries, 9);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->Checked) << "the tenth, the active one, is not among the nine";

    // Rebuilding replaces the list rather than adding a second one.
    CommandManager().SetState(kCmdStateWindowsChanged, true);
    CommandManager().RebuildWindowMenu();
    int again = 0;
    // The comparison adds 1 for a match and 0 otherwise, so the sum is the number of such entries
    // in the menu.
    for (int i = 0; i < window.Count(); ++i)
        again += window.Item(i).Tag == 90100;
    EXPECT_EQ(again, 1);
}

TEST_F(MenuUpkeepTest, RecentDocumentsComeWithTheirCleaners) {
    TFileList recent(false);
    recent.Items = {"/docs/first.rtf", "/docs/second.rtf"};
    // Answers for the documents list and gives null for the others. The list is captured by
    // reference, so the changes made to it further down are seen by the next rebuild.
    CommandShellServices().RecentList = [&recent](TRecentList which) -> TFileList* {
        return which == TRecentList::Documents ? &recent : nullptr;
    };
    std::vector<std::string> opened;
    CommandShellServices().OpenDocument = [&opened](const std::string& path, int32_t, uint32_t) {
        opened.push_back(path);
        return true;
    };
    // Captions are then bare file names, which keeps the expected text short. The entry must still
    // open the full path.
    Options().General.FullPaths = false;
    // As the built-in menu has it: the list's place at the end of the File
    // menu, after a separator.
    TMenuItem& file = Add(Main.Items(), "&File", 0);
    Add(file, "E&xit", kCmdExit);
    Add(file, "-", 0);
    Add(file, "", kCmdRecentList);
    // The order matters: the rebuild puts the entries at the marker, and the update after it
    // decides what is visible.
    CommandManager().RebuildRecentMenu();
    CommandManager().UpdateMenu(Main);
    // The separator in front is the menu's own. The one before the two cleaners comes with the
    // list.
    EXPECT_EQ(Captions(file), "E&xit|-|first.rtf|second.rtf|-|Remove Obsolete|Remove All");
    for (int i = 0; i < file.Count(); ++i)
        if (file.Item(i).Caption == "second.rtf")
            file.Item(i).OnClick(file.Item(i));
    // The item shows "second.rtf" but passes on the whole path, so two files of the same name in
    // different folders stay apart.
    EXPECT_EQ(opened, std::vector<std::string>{"/docs/second.rtf"});

    // Emptied behind the manager's back, so the state bit has to be raised for the menu to follow.
    recent.Items.clear();
    CommandManager().SetState(kCmdStateRecentChanged, true);
    CommandManager().RebuildRecentMenu();
    CommandManager().UpdateMenu(Main);
    EXPECT_EQ(Captions(file), "E&xit") << "an empty list leaves no separator behind";
    recent.Items = {"/docs/third.rtf"};
    CommandManager().SetState(kCmdStateRecentChanged, true);
    CommandManager().RebuildRecentMenu();
    CommandManager().UpdateMenu(Main);
    // The list comes back at its old place together with the separator, so emptying it must not
    // lose the marker.
    EXPECT_EQ(Captions(file), "E&xit|-|third.rtf|-|Remove Obsolete|Remove All");
}

// File names are UTF-8: the window and recent lists show their letters, not
// their bytes read in the user's code page.
TEST_F(MenuUpkeepTest, WindowAndRecentListsShowAccentedFileNames) {
    // The literal is split after the second byte because b is a hexadecimal digit, and the escape
    // would otherwise run on into the name.
    OpenActive("{\\rtf1 text\\par}").FileName = "/docs/\xC3\x9C" "bung.rtf";
    CommandShellServices().Documents = [this] { return std::vector<TDoc*>{Docs.front().get()}; };
    TFileList recent(false);
    recent.Items = {"/docs/caf\xC3\xA9.rtf"};
    CommandShellServices().RecentList = [&recent](TRecentList which) -> TFileList* {
        return which == TRecentList::Documents ? &recent : nullptr;
    };
    Options().General.FullPaths = false;
    TMenuItem& window = Add(Main.Items(), "&Window", 0);
    Add(window, "", kCmdWindowList);
    Add(window, "", kCmdWindowListEntry);
    TMenuItem& file = Add(Main.Items(), "&File", 0);
    Add(file, "", kCmdRecentList);
    CommandManager().SetState(kCmdStateWindowsChanged, true);
    CommandManager().RebuildWindowMenu();
    CommandManager().RebuildRecentMenu();
    std::vector<std::u16string> shown;
    // The window menu is read before the File menu, which fixes the order of the two results. The
    // filter on ".rtf" passes over markers, separators and the cleaners.
    for (TMenuItem* menu : {&window, &file})
        for (int i = 0; i < menu->Count(); ++i)
            if (menu->Item(i).Caption.find(".rtf") != std::string::npos)
                shown.push_back(menu->Item(i).ShownText());
    ASSERT_EQ(shown.size(), 2u);
    // Searched for and not compared whole, because a window entry has its number in front of the
    // name. The recent entry below has none.
    EXPECT_NE(shown[0].find(u"\u00DC" "bung.rtf"), std::u16string::npos);
    EXPECT_EQ(shown[1], u"caf\u00E9.rtf");
}

// The favourites folder below a data folder of the test's own.
class FavoritesMenuTest : public MenuUpkeepTest {
protected:
    void SetUp() override {
        MenuUpkeepTest::SetUp();
        // The process number keeps test runs at the same time out of each other's folders.
        // Whatever an earlier run with the same number left is removed next.
        m_data = fs::temp_directory_path() / ("qul-favmenu-" + std::to_string(::getpid()));
        fs::remove_all(m_data);
        const char* old = std::getenv("XDG_DATA_HOME");
        // Copied into a string, because setenv may invalidate the pointer from getenv. The
        // optional tells a variable that was not set from one set to nothing.
        m_old = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("XDG_DATA_HOME", m_data.c_str(), 1);
        // Has to follow the change of the variable, so that folders looked up from here on come
        // from the new value.
        ResetFolderCaches();
    }
    // Undoes SetUp in an order that matters: first the variable, then the folder lookup that
    // depends on it, then the files.
    void TearDown() override {
        if (m_old)
            setenv("XDG_DATA_HOME", m_old->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        ResetFolderCaches();
        fs::remove_all(m_data);
        MenuUpkeepTest::TearDown();
    }
    // Creates the link below the favourites folder together with any subfolder in its path. A
    // failed ASSERT here leaves this helper and marks the test as failed, but the test itself goes
    // on.
    void Link(const std::string& relative, const std::string& target) {
        const fs::path file = fs::path(FavoritesFolder()) / relative;
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(CreateShellLink(file.string(), target, "", "", ""));
    }
    fs::path m_data;
    std::optional<std::string> m_old;
};

TEST_F(FavoritesMenuTest, SubfoldersFirstAndEmptyFoldersSaySo) {
    // Created in another order than the menu should show, so the expected order cannot come from
    // that of creation. The menu drops ".desktop" from the names.
    Link("zeta.rtf.desktop", "/docs/zeta.rtf");
    Link("Alpha.rtf.desktop", "/docs/Alpha.rtf");
    Link("Work/report.rtf.desktop", "/docs/report.rtf");
    // A folder without links, which must still appear and say that it is empty.
    fs::create_directories(fs::path(FavoritesFolder()) / "Archive");
    TMenuItem& favorites = Add(Main.Items(), "F&avorites", 0);
    Add(favorites, "&Add to Favorites...", 1245);
    Add(favorites, "-", 0);
    Add(favorites, "", kCmdFavoritesList);
    Add(favorites, "-", 0);
    Add(favorites, "", kCmdRecentList);
    CommandManager().SetState(kCmdStateFavoritesChanged, true);
    CommandManager().RebuildFavoritesMenu();
    EXPECT_FALSE(CommandManager().HasState(kCmdStateFavoritesChanged));
    CommandManager().UpdateMenu(Main);
    EXPECT_EQ(Captions(favorites), "&Add to Favorites...|-|Archive|Work|Alpha.rtf|zeta.rtf|-")
        << "one separator on each side; the recent documents' place stays after it";
    // The marker is hidden, so it is missing from the captions above, but it is still the last
    // child. The recent documents would have no place without it.
    EXPECT_EQ(favorites.Item(favorites.Count() - 1).Tag, kCmdRecentList);
    const TMenuItem* archive = nullptr;
    for (int i = 0; i < favorites.Count(); ++i)
        if (favorites.Item(i).Caption == "Archive")
            archive = &favorites.Item(i);
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(archive->Count(), 1);
    EXPECT_EQ(archive->Item(0).Caption, "(Empty)");
    // Shown for information and disabled, so it cannot be chosen.
    EXPECT_FALSE(archive->Item(0).Enabled);

    // Opening one goes through the registry as a document.
    std::vector<std::string> opened;
    CommandShellServices().OpenDocument = [&opened](const std::string& path, int32_t, uint32_t) {
        opened.push_back(path);
        return true;
    };
    for (int i = 0; i < favorites.Count(); ++i)
        if (favorites.Item(i).Caption == "zeta.rtf")
            favorites.Item(i).OnClick(favorites.Item(i));
    // What is opened is the target of the link and not the path of the link file.
    EXPECT_EQ(opened, std::vector<std::string>{"/docs/zeta.rtf"});
}

TEST_F(MenuUpkeepTest, BookmarkNames) {
    TDoc& doc = OpenActive("{\\rtf1 some text\\par}");
    doc.SetSelection(0, 0, 0, 4, 0);
    AddBookmark(doc, "taken");
    struct Case { std::string Name; bool Accepted; std::string After; const char* Message; };
    // Each name breaks one rule, except the first, which is accepted with its space turned into an
    // underscore. "Taken" is refused because of the bookmark "taken" made above, so case makes no
    // difference between names.
    for (const Case& c : std::vector<Case>{
             {"my mark", true, "my_mark", ""},
             {"2nd", false, "2nd", "Sorry but bookmark names must begin with a letter."},
             {"a-b", false, "a-b", "Sorry but bookmark names cannot contain the following character:\r\r-"},
             {"", false, "", "Please specify a name for the bookmark."},
             {"_picturebullets", false, "_picturebullets",
              "\"_picturebullets\" is a reserved bookmark name. Please choose another name."},
             {"Taken", false, "Taken", "Bookmark \"Taken\" already exists. Please choose another name."}}) {
        SCOPED_TRACE(c.Name);
        Shown.clear();
        // A copy, because the check writes the corrected name back into its argument. Refused
        // names come back unchanged.
        std::string text = c.Name;
        EXPECT_EQ(ValidateBookmarkName(text), c.Accepted);
        EXPECT_EQ(text, c.After);
        EXPECT_EQ(Shown.empty() ? std::string() : Shown[0], c.Message);
    }
}

TEST_F(MenuUpkeepTest, ClipNames) {
    const fs::path folder = fs::temp_directory_path() / ("qul-clips-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // The file is closed at the end of the statement, so it exists by the time names are compared
    // with the folder.
    std::ofstream(folder / "Greeting.rtf") << "x";
    std::ofstream(folder / "Other.rtf") << "x";
    // Makes Greeting the clip being edited, which the check treats differently from the other
    // files in its folder.
    CommandShellServices().CurrentClipFile = [&folder] { return (folder / "Greeting.rtf").string(); };
    struct Case { std::string Name; bool Accepted; const char* Message; };
    // "greeting" is the current clip's own name but for case, and is refused without a message.
    // "other" meets another file and gets one, although the file is written "Other". The last name
    // is 129 characters long and over the limit.
    for (const Case& c : std::vector<Case>{
             {"Fresh", true, ""},
             {"what?", false, "The clip name contains invalid character: \"?\""},
             {"greeting", false, ""},
             {"other", false,
              "A clip with same name (\"other\") is already present in the current clip folder. Please choose a "
              "different name."},
             {"", false, "Please specify a non-blank clip name."},
             {std::string(129, 'a'), false, "The clip name is too long."}}) {
        SCOPED_TRACE(c.Name);
        Shown.clear();
        std::string text = c.Name;
        EXPECT_EQ(ValidateClipName(text), c.Accepted);
        EXPECT_EQ(Shown.empty() ? std::string() : Shown[0], c.Message);
    }
    fs::remove_all(folder);
}

} // namespace
