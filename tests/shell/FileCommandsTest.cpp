// The file commands as the program runs them, on the main window and its
// registry; fakes on top are named where a test puts one.
#include "DocWindowTestSupport.h"

#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "commands/HotKeys.h"
#include "editing/Operations.h"
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/sound/Sounds.h"
#include "platform/Keyboard.h"

#include <algorithm>
#include <fstream>

namespace {

constexpr uint16_t kVkReturn = 13;

class FileCommandsTest : public DocWindowTest {
protected:
    void TearDown() override {
        SetFileDialogScript(nullptr);
        platform::SetInputStateOverride(std::nullopt);
        DocWindowTest::TearDown();
    }
    static void Run(int32_t id) { CommandManager().ExecuteCommand(id); }
    static bool Played(int32_t event) {
        const std::vector<int32_t>& played = PlayedEvents();
        return std::find(played.begin(), played.end(), event) != played.end();
    }
    // The Save As and Open dialogs answer with this file, as a person would.
    void AnswerFileDialogs(const std::string& path) {
        SetFileDialogScript([path](const TFileDialogRequest& request) {
            TFileDialogAnswer answer;
            answer.Ok = true;
            answer.Files = {path};
            answer.FilterIndex = request.FilterIndex;
            return answer;
        });
    }
    void CancelFileDialogs() {
        SetFileDialogScript([](const TFileDialogRequest&) { return TFileDialogAnswer{}; });
    }
};

TEST_F(FileCommandsTest, NewWithTheTemplatesOptionChoosesATemplate) {
    // A fake chooser on top records what it was asked.
    std::vector<std::string> titles;
    CommandShellServices().ChooseTemplateFile = [&titles](std::string&, const std::string& title) {
        titles.push_back(title);
        return false;
    };
    Options().General.AlwaysShowTemplWnd = true;
    Run(100);
    Run(105);
    EXPECT_EQ(titles, (std::vector<std::string>{"Create Document From Template", "Create Document From Template"}));
    EXPECT_EQ(Registry().Count(), 0) << "cancelled: no document";

    Options().General.AlwaysShowTemplWnd = false;
    ClearPlayedEvents();
    Run(100);
    EXPECT_EQ(Registry().Count(), 1);
    EXPECT_TRUE(Played(2000));
    Run(1006);
    ASSERT_EQ(Registry().Count(), 2);
    EXPECT_EQ(Registry().ActiveDocument()->DocFormat, kFormatPlainText);
    EXPECT_FALSE(CommandManager().IsCommandEnabled(1003)) << "no new documents in a format that cannot be written";
}

TEST_F(FileCommandsTest, CloseAllAsksEveryWindowBeforeClosingAny) {
    Open("one");
    TDoc& second = Open("two");
    Open("three");
    // A fake close query on top: the second window refuses.
    std::vector<TDoc*> asked;
    CommandShellServices().CloseQuery = [&](TDoc& doc) {
        asked.push_back(&doc);
        return &doc != &second;
    };
    Run(160);
    EXPECT_EQ(asked.size(), 2u) << "the first refusal ends the command";
    EXPECT_EQ(Registry().Count(), 3) << "nothing closed";

    CommandShellServices().CloseQuery = [](TDoc&) { return true; };
    TDoc* active = Registry().ActiveDocument();
    platform::TInputState ctrl;
    ctrl.Control = true;
    platform::SetInputStateOverride(ctrl);
    HotKeyManager().State |= THotKeyManager::kDispatching;
    Run(160);
    EXPECT_EQ(Registry().Count(), 0) << "inside a hot key Ctrl counts as released";
    HotKeyManager().State &= uint8_t(~THotKeyManager::kDispatching);

    Open("one");
    Open("two");
    active = Registry().ActiveDocument();
    Run(160);
    ASSERT_EQ(Registry().Count(), 1) << "Ctrl keeps the active document";
    EXPECT_EQ(Registry().ActiveDocument(), active);
}

TEST_F(FileCommandsTest, SaveSoundsOnlyWhenItSaved) {
    // The test folder is a temporary one, so every save asks for a name.
    TDoc& doc = Open("text");
    struct Case {
        std::function<void()> Answer;
        bool Sound;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {[&] { CancelFileDialogs(); }, false, "the Save As dialog cancelled (1)"},
             {[&] {
                  AnswerFileDialogs(Folder + "missing/folder/x.rtf");
                  SetMessageDialog([](const TShownMessage&) { return TMessageAnswer{kResultCancel}; });
              },
              false, "failed (2)"},
             {[&] { AnswerFileDialogs(Folder + "saved.rtf"); }, true, "saved (0)"},
         }) {
        SCOPED_TRACE(c.Why);
        c.Answer();
        doc.SetModified(true);
        ClearPlayedEvents();
        Run(180);
        EXPECT_EQ(Played(kEventSaveDocument), c.Sound);
    }
    EXPECT_TRUE(std::filesystem::exists(Folder + "saved.rtf"));
}

TEST_F(FileCommandsTest, SaveToBackupsCopiesTheDocumentIntoTheBackupFolder) {
    TDoc& doc = Open("text");
    // The program's settings name the folder; here it lies in the test folder.
    Options().Loose.BackupFolder = Folder + "Backup/";
    const std::string folder = GetBackupFolder();
    std::error_code error;
    Run(235);
    int copies = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file())
            copies += entry.path().filename().string().find("doc1") != std::string::npos;
    EXPECT_EQ(copies, 1);
    EXPECT_FALSE(doc.Flag(kFlagForcedBackup));
    EXPECT_FALSE(doc.Flag(kFlagBackupInProgress));
}

TEST_F(FileCommandsTest, ResetWritingTime) {
    TDoc& one = Open("one");
    TDoc& two = Open("two");
    one.TypedChars = 5;
    two.TypedChars = 7;
    Run(1400);
    EXPECT_EQ(two.TypedChars, 0) << "the active document";
    EXPECT_EQ(one.TypedChars, 5);
    Run(1401);
    EXPECT_EQ(one.TypedChars, 0);
}

TEST_F(FileCommandsTest, RecentListCleaners) {
    TFileList& recent = Registry().RecentDocs();
    const std::string kept = Folder + "kept.rtf";
    std::ofstream(kept) << "{\\rtf1 x}";
    recent.Items = {kept, Folder + "gone.rtf"};
    CommandManager().SetState(kCmdStateRecentChanged, false);
    Run(340);
    EXPECT_EQ(recent.Items, std::vector<std::string>{kept});
    EXPECT_TRUE(CommandManager().HasState(kCmdStateRecentChanged));
    Run(343);
    EXPECT_TRUE(recent.Items.empty());
}

// Runs the main menu's item of the command as a click on it does.
void ChooseMenuItem(TMainForm& main, int32_t command) {
    if (main.MainMenu().Items().Count() == 0)
        main.BuildMenus();
    main.UpdateUI();
    std::function<TMenuItem*(TMenuItem&)> find = [&](TMenuItem& item) -> TMenuItem* {
        for (int i = 0; i < item.Count(); ++i) {
            if (item.Item(i).Tag == command)
                return &item.Item(i);
            if (TMenuItem* inner = find(item.Item(i)))
                return inner;
        }
        return nullptr;
    };
    TMenuItem* item = find(main.MainMenu().Items());
    ASSERT_NE(item, nullptr) << command;
    ASSERT_TRUE(item->Enabled) << command;
    ASSERT_TRUE(main.MainMenuView()->Native().Trigger(main.MainMenuView()->IdOf(*item)));
    platform::ProcessPendingEvents();
}

// The first hot key of the command, pressed in the document's window.
void PressHotKeyOf(TDoc& doc, int32_t command) {
    const std::vector<uint32_t> keys = HotKeyManager().GetCommandKeys(command);
    ASSERT_FALSE(keys.empty()) << command;
    const uint16_t key = uint16_t((keys[0] >> 8) & 0xFF);
    const uint8_t shift = uint8_t(keys[0] & 0xFF);
    platform::SendKeyToWidget(TDocForm::Of(doc)->Native().NativeWidget(), key, shift);
    // A command that closed the window leaves no one for the release.
    if (GetDocDispatcher()->IsRegistered(&doc))
        platform::SendKeyToWidget(TDocForm::Of(doc)->Native().NativeWidget(), key, shift, true);
    platform::ProcessPendingEvents();
}

// The way a person works, from an empty program to a saved file opened
// again: the File menu where no document window has the keys, hot keys in
// the document's window.
TEST_F(FileCommandsTest, TypeUndoSaveCloseAndReopen) {
    ChooseMenuItem(*Main, 100);
    ASSERT_EQ(Registry().Count(), 1) << "File, New";
    TDoc& doc = *Registry().ActiveDocument();
    Type(doc, "First");
    Press(doc, kVkReturn);
    Type(doc, "Second");
    ASSERT_EQ(doc.ParCount(), 2);
    PressHotKeyOf(doc, 3840);
    EXPECT_EQ(Text(doc, 1), "") << "the typed word undoes as one step";
    PressHotKeyOf(doc, 3860);
    EXPECT_EQ(Text(doc, 1), "Second");

    const std::string path = Folder + "typed.rtf";
    AnswerFileDialogs(path);
    PressHotKeyOf(doc, 180);
    ASSERT_TRUE(std::filesystem::exists(path)) << "Save with the Save As answer";
    EXPECT_EQ(doc.FileName, path);
    PressHotKeyOf(doc, 140);
    ASSERT_EQ(Registry().Count(), 0) << "Close";

    ChooseMenuItem(*Main, 120);
    ASSERT_EQ(Registry().Count(), 1) << "File, Open";
    TDoc& again = *Registry().ActiveDocument();
    ASSERT_EQ(again.ParCount(), 2);
    EXPECT_EQ(Text(again, 0), "First");
    EXPECT_EQ(Text(again, 1), "Second");
    EXPECT_NE(DocumentCaption(again).find("typed.rtf"), std::string::npos);

    // The reopened document closes by its hot key as well.
    PressHotKeyOf(again, 140);
    ASSERT_EQ(Registry().Count(), 0);
}

} // namespace
