/*
 * Tests the favourites, which are link files in a folder tree under the user's data folder,
 * together with the dialogs that choose a subfolder and clear out dead links. The fixture points
 * XDG_DATA_HOME to a temporary folder, so the tests work on a tree of their own. Dialogs are
 * answered by a script that receives the form, may select an entry and returns a result: 1
 * accepts, 2 cancels. The chosen subfolder passes through PickFavoritesSubfolder into the options
 * and decides where the link is written, which the tests check on disk with FavoriteLinkFile.
 */
#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "commands/ValueCommands.h"
#include "document/Document.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/system/WebLinks.h"
#include "foundation/text/TextUtils.h"
#include "shell/DocDispatcher.h"
#include "shell/Favorites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The favourites folder lies in the user's data folder: one per test.
class FavoritesDialogTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qul-favs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = std::string(pattern) + "/";
        const char* old = std::getenv("XDG_DATA_HOME");
        m_hadData = old != nullptr;
        // Copied, because setenv below may invalidate the pointer from getenv. m_hadData keeps a
        // variable that was unset apart from one that was empty, so TearDown can restore either.
        m_oldData = old ? old : "";
        setenv("XDG_DATA_HOME", (Folder + "data").c_str(), 1);
        // Has to follow setenv: a folder remembered from before would still lead to the old place.
        // TearDown resets again for the same reason.
        ResetFolderCaches();
        m_savedLast = Options().Internal.LastFavSubfolder;
    }
    void TearDown() override {
        // Comes first, because a script may hold references to local variables of the test that
        // has just ended.
        SetDialogFormScript(nullptr);
        Options().Internal.LastFavSubfolder = m_savedLast;
        // Closing takes the document out of the registry, so the count falls and back() is fetched
        // anew each time.
        while (GetDocDispatcher()->Count() > 0)
            GetDocDispatcher()->CloseDocument(*GetDocDispatcher()->Documents().back(), true);
        if (m_hadData)
            setenv("XDG_DATA_HOME", m_oldData.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        ResetFolderCaches();
        fs::remove_all(Folder);
    }

    // Parents are created too: "Work/Drafts" makes Work as well. The names are simply appended,
    // since FavoritesFolder() ends with a slash.
    static void MakeFolders(const std::vector<std::string>& relative) {
        for (const std::string& r : relative)
            fs::create_directories(FavoritesFolder() + r);
    }
    std::string WriteFile(const std::string& name) {
        std::ofstream(Folder + name) << "{\\rtf1 x\\par}";
        return Folder + name;
    }
    static std::vector<std::string> Shown(const TAddToFavFrm& form) {
        std::vector<std::string> items;
        for (int i = 0; i < form.LstBx->ItemCount(); ++i)
            items.push_back(WideToUtf8(form.LstBx->ItemText(i)));
        return items;
    }

    std::string Folder;

private:
    bool m_hadData = false;
    std::string m_oldData;
    std::string m_savedLast;
};

TEST_F(FavoritesDialogTest, SubfoldersAreListedDepthFirstAndIndentedByLevel) {
    MakeFolders({"Work/Drafts", "Home"});
    std::vector<std::string> folders = ListFavoritesSubfolders();
    // Home, Work and Work/Drafts, plus the empty string that stands for the favourites folder
    // itself.
    ASSERT_EQ(folders.size(), 4u);
    EXPECT_EQ(folders[0], "");
    // Work's subfolder follows Work, before any later sibling.
    const auto work = std::find(folders.begin(), folders.end(), "Work/");
    ASSERT_NE(work, folders.end());
    EXPECT_EQ(*(work + 1), "Work/Drafts/");

    // The checks above leave the order of Home and Work open; sorting fixes it for the exact
    // comparison below.
    std::sort(folders.begin(), folders.end());
    TAddToFavFrm form(nullptr);
    form.SetFolders(folders, "Work/Drafts/");
    // Five spaces per level: Home and Work have five, Drafts has ten. Only the last part of the
    // path is shown.
    EXPECT_EQ(Shown(form), (std::vector<std::string>{"Favorites", "     Home", "     Work", "          Drafts"}));
    EXPECT_EQ(form.Chosen(), "Work/Drafts/");
    // A remembered folder that is gone selects the favourites folder itself.
    form.SetFolders(folders, "Gone/");
    EXPECT_EQ(form.Chosen(), "");
}

TEST_F(FavoritesDialogTest, TheChoiceIsRememberedOnlyOnOk) {
    MakeFolders({"Work"});
    Options().Internal.LastFavSubfolder = "";
    // Cancel has to run before OK: once OK has stored "Work/", the cancelled round could no longer
    // find the empty value it expects.
    for (const uint16_t result : {uint16_t(2), uint16_t(1)}) {
        SetDialogFormScript([&](platform::TForm& form) -> uint16_t {
            // Entry 0 is the favourites folder itself, so 1 is Work. The cast to a reference
            // throws if some other dialog appears.
            dynamic_cast<TAddToFavFrm&>(form).LstBx->SetItemIndex(1);
            return result;
        });
        std::string subfolder = "unchanged";
        EXPECT_EQ(PickFavoritesSubfolder(subfolder), result == 1);
        EXPECT_EQ(Options().Internal.LastFavSubfolder, result == 1 ? "Work/" : "");
        if (result == 1) {
            EXPECT_EQ(subfolder, "Work/");
        }
    }
}

TEST_F(FavoritesDialogTest, WithoutSubfoldersNothingIsAsked) {
    bool asked = false;
    // Would cancel if it were called, so the true result below also shows that no dialog was
    // involved.
    SetDialogFormScript([&](platform::TForm&) -> uint16_t {
        asked = true;
        return 2;
    });
    std::string subfolder = "x";
    EXPECT_TRUE(PickFavoritesSubfolder(subfolder));
    // The old "x" must be overwritten: an empty subfolder means the favourites folder itself.
    EXPECT_EQ(subfolder, "");
    EXPECT_FALSE(asked);
}

TEST_F(FavoritesDialogTest, CancellingTheFolderChoiceAddsNothing) {
    MakeFolders({"Work"});
    const std::string path = WriteFile("letter.rtf");
    ASSERT_TRUE(GetDocDispatcher()->OpenDocument(path, 7, kOpenFromUser));
    SetDialogFormScript([](platform::TForm&) -> uint16_t { return 2; });
    AddDocumentToFavorites(*GetDocDispatcher()->Documents().back());
    // Looks in both places, so a link put into the top folder after a cancel would be noticed too.
    EXPECT_FALSE(fs::exists(FavoriteLinkFile(path, "")));
    EXPECT_FALSE(fs::exists(FavoriteLinkFile(path, "Work/")));

    SetDialogFormScript([](platform::TForm& form) -> uint16_t {
        dynamic_cast<TAddToFavFrm&>(form).LstBx->SetItemIndex(1);
        return 1;
    });
    AddDocumentToFavorites(*GetDocDispatcher()->Documents().back());
    EXPECT_TRUE(fs::exists(FavoriteLinkFile(path, "Work/")));
}

TEST_F(FavoritesDialogTest, TheMenuCommandsReachTheDialogs) {
    MakeFolders({"Home", "Work"});
    const std::string path = WriteFile("memo.rtf");
    ASSERT_TRUE(GetDocDispatcher()->OpenDocument(path, 7, kOpenFromUser));
    std::vector<std::string> captions;
    SetDialogFormScript([&](platform::TForm& form) -> uint16_t {
        captions.push_back(form.Caption());
        // One script serves both dialogs. For the second the cast gives null and the form is just
        // accepted. Entry 2 is Work, after the favourites folder and Home.
        if (auto* add = dynamic_cast<TAddToFavFrm*>(&form))
            add->LstBx->SetItemIndex(2);
        return 1;
    });
    ASSERT_TRUE(CommandManager().IsCommandEnabled(1260));
    CommandManager().ExecuteCommand(1260);
    EXPECT_TRUE(fs::exists(FavoriteLinkFile(path, "Work/")));
    CommandManager().ExecuteCommand(1270);
    EXPECT_EQ(captions, (std::vector<std::string>{"Add to Favorites", "Organize Favorites"}));
}

TEST_F(FavoritesDialogTest, RemoveObsoleteDeletesOnlyLinksToMissingDocuments) {
    MakeFolders({"Work", "Empty"});
    const std::string kept = WriteFile("kept.rtf");
    const std::string gone = WriteFile("gone.rtf");
    // Three links for two documents: the one to be deleted is linked from Work and from the top
    // folder, so the clean-up has to search at both levels.
    for (const auto& [file, sub] : {std::pair{kept, "Work/"}, std::pair{gone, "Work/"}, std::pair{gone, ""}}) {
        TVarCommand_Param param(file);
        // With the folder given in the parameter the command writes the link there; no dialog
        // script is set in this test.
        param.folder = sub;
        CommandManager().ExecuteCommandWithParam(kCmdAddToFavorites, param);
    }
    // Deleted only after the links exist, so that two of them now point to nothing.
    fs::remove(gone);
    TOrgFavForm form(nullptr);
    // The dialog shows the path without its closing slash.
    EXPECT_EQ(form.FldrEdt->Text() + "/", FavoritesFolder());
    ASSERT_TRUE(form.RmvBtn->Enabled());
    form.RmvBtnClick();
    EXPECT_TRUE(fs::exists(FavoriteLinkFile(kept, "Work/")));
    EXPECT_FALSE(fs::exists(FavoriteLinkFile(gone, "Work/")));
    EXPECT_FALSE(fs::exists(FavoriteLinkFile(gone, "")));
    // Only links are removed; a subfolder that holds none stays.
    EXPECT_TRUE(fs::is_directory(FavoritesFolder() + "Empty"));
    // Once per opening of the dialog.
    EXPECT_FALSE(form.RmvBtn->Enabled());
    EXPECT_TRUE(CommandManager().HasState(kCmdStateFavoritesChanged));
}

} // namespace
