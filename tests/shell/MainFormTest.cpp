/*
 * Checks the main window from outside: a test changes options, documents or menu data, asks the
 * form to refresh, and compares what the native frame, menus and panels then show. The fixture
 * makes a fresh form for a test and removes documents, form and option changes afterwards. The
 * options, document dispatcher, command manager, message queue and language history are shared by
 * the whole process, so a test that touches one outside the options puts it back itself where
 * later tests could notice. User actions are replaced by scripted dialogs, recording command
 * handlers and direct calls with panel coordinates. The usual order is options first, then
 * UpdateUI, then reading, because the panels are rebuilt in the refresh.
 */
#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "commands/CommandsStartup.h"
#include "commands/HotKeys.h"
#include "commands/ToolbarImages.h"
#include "commands/Toolbars.h"
#include "document/Document.h"
#include "document/Page.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/Statistics.h"
#include "editing/UndoServices.h"
#include "files/SaveCommands.h"
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/pictures/ResourcePictures.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/settings/SettingsBlocks.h"
#include "foundation/system/Resources.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/text/Languages.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Controls.h"
#include "shell/DocDispatcher.h"
#include "shell/DocForm.h"
#include "shell/DocProject.h"
#include "shell/MainForm.h"
#include "shell/StatusPanels.h"
#include "support/DrawnMenuItems.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// True when every pixel of the bitmap's part but those of its key colour
// (the part's bottom-left pixel) shows at (x, y) of the image.
bool ShowsKeyedPicture(const platform::TImage& image, int32_t x, int32_t y, const TBitmap& bitmap,
                       const platform::TRect& part) {
    // Bottom is exclusive, so the last row is Bottom - 1. For the part {0, 0, 11, 13} the key is
    // read at (0, 12).
    const uint32_t key = bitmap.PixelColor(part.Left, part.Bottom - 1);
    // Counts the pixels that were really compared; the result depends on it at the end.
    int32_t shown = 0;
    for (int32_t j = part.Top; j < part.Bottom; ++j)
        for (int32_t i = part.Left; i < part.Right; ++i) {
            const uint32_t c = bitmap.PixelColor(i, j);
            if (c == key)
                continue;
            // The mask drops the top byte of the image's pixel, so only the colour is compared
            // with the bitmap's value. Part coordinates are shifted to (x, y): with part.Left 42,
            // column 45 of the bitmap is looked up at x + 3.
            if ((image.Pixel(x + i - part.Left, y + j - part.Top) & 0xFFFFFF) != c)
                return false;
            ++shown;
        }
    // A part made of nothing but key colour compares no pixel and gives false. Without this an
    // empty cell would pass as a picture that is shown.
    return shown > 0;
}

using platform::TScreenRect;

// The main window as start-up makes it, offscreen.
class MainFormTest : public testing::Test {
protected:
    void SetUp() override {
        // Taken before the form exists, so option changes made by creating the form are undone as
        // well.
        m_saved = Options();
        // The program builds the character tables with its command line.
        BuildCharTables(UserDefaultLangId());
        // The form is owned by the program's own create and free functions; the fixture keeps just
        // its address.
        Form = &CreateMainForm();
        // The menu items have to exist before the refresh that gives them their enabled states.
        // Tests that read the menus straight away rely on both calls.
        Form->BuildMenus();
        Form->UpdateUI();
    }
    // Runs after failed tests too, so a test that stops at an ASSERT with documents still open
    // leaves none to the next one.
    void TearDown() override {
        // Document windows live in the frame: they go first, as at shutdown.
        while (GetDocDispatcher()->Count() > 0)
            GetDocDispatcher()->CloseDocument(*GetDocDispatcher()->Documents().back(), true);
        // The options are restored after the documents and the form are gone, because closing a
        // window writes to them: the last closed document sets Options().Maximize.
        FreeMainForm();
        Options() = m_saved;
    }

    // Gives the captions in menu order with their ampersands, so a comparison also checks the
    // access keys.
    static std::vector<std::string> TopCaptions(TMenu& menu) {
        std::vector<std::string> captions;
        for (int i = 0; i < menu.Items().Count(); ++i)
            captions.push_back(menu.Items().Item(i).Caption);
        return captions;
    }

    // Not owned. A test that frees and remakes the form has to store the new address here, since
    // the old one is then dangling.
    TMainForm* Form = nullptr;

private:
    // A full copy of the options, taken in SetUp and written back in TearDown, which lets tests
    // change them freely.
    TOptions m_saved;
};

TEST_F(MainFormTest, TitleSizeAndTopMenus) {
    EXPECT_EQ(GetMainForm(), Form);
    EXPECT_EQ(Form->Frame().Caption(), "Quillane Word Processor");
    int32_t width = 0, height = 0;
    Form->Frame().MinimumSize(width, height);
    EXPECT_EQ(width, 370);
    EXPECT_EQ(height, 370);
    EXPECT_EQ(TopCaptions(Form->MainMenu()), (std::vector<std::string>{"&File", "&Edit", "&View", "&Insert",
                                                                        "F&ormat", "&Tools", "&Window", "&Help"}));
    // The toolkit shows the same bar.
    const std::string dump = Form->MainMenuView()->Native().Dump();
    // rfind with start position 0 can match only at the very beginning, so this tests that the
    // dump starts with the File menu.
    EXPECT_EQ(dump.rfind("&File", 0), 0u) << dump;
    // The line break and two spaces place the item one level down in the dump, so the same words
    // in a top-level caption would not do.
    EXPECT_NE(dump.find("\n  &New Document"), std::string::npos) << dump;
}

// Every item shows what the command manager answers for its command.
TEST_F(MainFormTest, MenuItemsTakeTheCommandManagersStates) {
    int checked = 0;
    // The tree is walked with a list of menus still to visit instead of recursion. It starts at
    // the invisible root, whose children are the top menus.
    std::vector<TMenuItem*> pending{&Form->MainMenu().Items()};
    while (!pending.empty()) {
        TMenuItem& item = *pending.back();
        pending.pop_back();
        for (int i = 0; i < item.Count(); ++i) {
            TMenuItem& child = item.Item(i);
            // Pushed before the tag is looked at: a submenu's head can have tag 0 and be skipped
            // below, yet its children must still be visited.
            pending.push_back(&child);
            if (child.Tag == 0 || IsPlaceholderCommand(child.Tag))
                continue;
            EXPECT_EQ(child.Enabled, CommandManager().IsCommandEnabled(child.Tag)) << child.Caption;
            ++checked;
        }
    }
    // Guards against a walk that finds nothing. With an empty or cut-off menu the loop above would
    // pass without comparing an item.
    EXPECT_GT(checked, 200);
    EXPECT_FALSE(CommandManager().IsCommandEnabled(180)) << "Save needs a document";
}

// The submenus made at run time open with or without a document: View >
// Toolbars was greyed out because its own number was no command's.
TEST_F(MainFormTest, TheRunTimeSubmenusAreLive) {
    for (int32_t command : {kToolbarsCommand, kDocProjectCommand}) {
        TMenuItem* item = FindMenuItemByTag(Form->MainMenu(), command);
        // A fatal check, because the next lines use the pointer.
        ASSERT_NE(item, nullptr) << command;
        EXPECT_GT(item->Count(), 0) << item->Caption;
        EXPECT_TRUE(item->Enabled) << item->Caption;
    }
}

// A fake on top: the file commands' handler writes down what it runs.
class TRecordingFileCommands final : public TCommandHandler {
public:
    explicit TRecordingFileCommands(std::vector<int32_t>& ran) : m_ran(ran) {}
    void Execute(TCommandManager&, int32_t id) override { m_ran.push_back(id); }

private:
    // Belongs to the test that installs the handler. It has to be alive whenever a command reaches
    // this handler.
    std::vector<int32_t>& m_ran;
};

// The main menu and the held pop-up menus are drawn by the program, with
// the toolbar pictures before the captions, and every caption whole.
TEST_F(MainFormTest, MenusAreDrawnWithPicturesAndWholeCaptions) {
    TMenu& main = Form->MainMenu();
    EXPECT_TRUE(main.OwnerDraw);
    ASSERT_TRUE(main.Images && main.DisabledImages);
    TMenuView& view = *Form->MainMenuView();
    const TToolbarButtonImages& images = ToolbarManager().GetButtonImages();
    int pictures = 0;
    // Paints one item through its native view and checks it. Top-level items are checked for ink
    // alone, since the whole-caption and picture checks are for items inside a menu.
    auto check = [&](TMenuView& shown, TMenuItem& item, bool topLevel) {
        SCOPED_TRACE(item.Caption);
        const platform::TImage drawn = shown.Native().PaintItem(shown.IdOf(item), false);
        // A fatal failure inside a lambda leaves just the lambda, so the loops go on to the
        // remaining items.
        ASSERT_FALSE(drawn.IsNull());
        if (item.Enabled) {
            EXPECT_GT(InkedPixels(drawn), 10);
        }
        if (!topLevel) {
            // Both drawings have the same height, so an equal number of inked pixels means the
            // menu's width cut nothing off the caption.
            EXPECT_EQ(InkedPixels(drawn), InkedPixels(DrawnWide(item, drawn.Height()))) << "the caption whole";
        }
        const int32_t index = images.ButtonImageIndex(item.Tag);
        // Index 0 and negative values count as no picture here, so such items end at the next test
        // without a picture being looked for.
        const platform::TImage* picture = index > 0 ? images.Normal().Image(index) : nullptr;
        // The search uses the images of the normal state, so disabled items are left out of it.
        if (!picture || !item.Enabled || topLevel)
            return;
        ++pictures;
        EXPECT_TRUE(FindPicture(drawn, *picture, drawn.Height() + 2)) << "the picture in the image column";
    };
    for (int i = 0; i < main.Items().Count(); ++i) {
        TMenuItem& top = main.Items().Item(i);
        check(view, top, true);
        for (int j = 0; j < top.Count(); ++j)
            if (top.Item(j).Visible && !top.Item(j).IsSeparator())
                check(view, top.Item(j), false);
    }
    // Items without a picture return early from the check, so this makes sure the picture search
    // ran for a fair number of items.
    EXPECT_GE(pictures, 10);

    TMenuView& docBar = Form->GetPopupMenu("DOCBAR");
    TMenu& docBarMenu = Form->PopupMenuTree("DOCBAR");
    EXPECT_TRUE(docBarMenu.OwnerDraw && docBarMenu.Images);
    for (int i = 0; i < docBarMenu.Items().Count(); ++i)
        if (!docBarMenu.Items().Item(i).IsSeparator())
            check(docBar, docBarMenu.Items().Item(i), false);
}

TEST_F(MainFormTest, ChoosingAnItemRunsItsCommand) {
    std::vector<int32_t> ran;
    // The command manager takes ownership of the fake. From here on a File command is written to
    // the list and not carried out.
    CommandManager().SetHandler(TCommandBlock::File, std::make_unique<TRecordingFileCommands>(ran));
    // The enabled states are taken again with the fake in place, because the test needs the item
    // enabled before it can be chosen.
    Form->UpdateUI();
    TMenuItem* item = nullptr;
    TMenuItem& file = Form->MainMenu().Items().Item(0);
    for (int i = 0; i < file.Count(); ++i)
        if (file.Item(i).Tag == 100)
            item = &file.Item(i);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->Enabled);
    // Goes through the native menu with the view's id for the item, so the whole way from toolkit
    // to command handler is covered. A direct Execute call would skip the id mapping.
    ASSERT_TRUE(Form->MainMenuView()->Native().Trigger(Form->MainMenuView()->IdOf(*item)));
    // Comparing the whole list shows that the command ran exactly once and that no other File
    // command came with it.
    EXPECT_EQ(ran, std::vector<int32_t>{100});
}

TEST_F(MainFormTest, StatusBarPanelsFollowTheChosenSet) {
    struct TCase {
        uint16_t Set;
        std::vector<int32_t> Kinds;
    };
    // Bit n of the set chooses the panel of kind n. Bits 0 to 6 and 9 give eight panels in
    // ascending order, and the filler makes nine; bit 12 alone gives two.
    const TCase cases[] = {
        {(1 << 0) | (1 << 1) | (1 << 2) | (1 << 3) | (1 << 4) | (1 << 5) | (1 << 6) | (1 << 9),
         {0, 1, 2, 3, 4, 5, 6, 9, kFillerPanel}},
        {1 << 12, {12, kFillerPanel}},
        // No panel chosen: no filler either.
        {0, {}},
    };
    for (const TCase& c : cases) {
        Options().SBarPanels = c.Set;
        Form->UpdateUI();
        EXPECT_EQ(Form->PanelKinds(), c.Kinds) << c.Set;
        // The native bar must agree with the form's own list, filler included.
        EXPECT_EQ(Form->Frame().PanelCount(), static_cast<int32_t>(c.Kinds.size()));
    }
}

TEST_F(MainFormTest, PanelsShowTheActiveDocumentsState) {
    // Bits 2 and 3 give the modified and the insert-mode panels. PanelText takes a position in the
    // bar, not a kind, so they are read as 0 and 1.
    Options().SBarPanels = (1 << 2) | (1 << 3);
    Form->UpdateUI();
    EXPECT_EQ(Form->Frame().PanelText(0), "");
    EXPECT_EQ(Form->Frame().PanelText(1), "") << "no document, no values";
    ASSERT_TRUE(GetDocDispatcher()->NewDocument("", 0, false));
    GetActiveDocument()->SetModified(true);
    // The form is asked to refresh after the document's state changed, since the texts are
    // compared right afterwards.
    Form->UpdateUI();
    EXPECT_EQ(Form->Frame().PanelText(0), " Modified");
    EXPECT_EQ(Form->Frame().PanelText(1), " Ins");
    GetDocDispatcher()->CloseDocument(*GetActiveDocument(), true);
    Form->UpdateUI();
    EXPECT_EQ(Form->Frame().PanelText(0), "");
}

TEST_F(MainFormTest, AWideStatusTextWidensItsPanel) {
    Options().SBarPanels = 1 << 5;
    Form->UpdateUI();
    const int32_t before = Form->Frame().PanelWidth(0);
    // SetPanelText takes the panel's kind, 5, while the frame's calls take its position, 0, as it
    // is the one chosen panel. The text is too wide for the panel, which the following refresh has
    // to take into account.
    Form->SetPanelText(5, "A language name much wider than the panel");
    // The next refresh rebuilds the panels wider and sets the text again.
    Form->UpdateUI();
    Form->SetPanelText(5, "A language name much wider than the panel");
    EXPECT_GT(Form->Frame().PanelWidth(0), before);
    // This panel's text is shown with a space in front. Panel 6 in the message test shows its text
    // as given.
    EXPECT_EQ(Form->Frame().PanelText(0), " A language name much wider than the panel");
}

TEST_F(MainFormTest, ProgressMovesOnlyForwardAndPopRestoresTheStatus) {
    Form->PushStatus();
    Form->StartProgress(200, "Opening...");
    EXPECT_EQ(Form->StatusMode(), kStatusProgress);
    EXPECT_TRUE(Form->Frame().ProgressVisible());
    Form->UpdateProgress(100);
    // The bar's scale has fifty steps: 100 of 200 is half, so 100 * 50 / 200 = 25.
    EXPECT_EQ(Form->Frame().ProgressPosition(), 25);
    // 40 of 200 would be position 10, behind the 25 already shown, so the bar stays where it is.
    Form->UpdateProgress(40);
    EXPECT_EQ(Form->Frame().ProgressPosition(), 25);
    Form->EndProgress(true);
    // The end value is 49, the last step when counting from 0, although the work had been reported
    // only up to 100 of 200.
    EXPECT_EQ(Form->Frame().ProgressPosition(), 49);
    EXPECT_EQ(Form->StatusMode(), kStatusPanels);
    Form->PopStatus();
    EXPECT_EQ(Form->StatusMode(), kStatusPanels);
}

// Long work of the editing library (statistics here) shows its progress in
// the status bar and hands the bar back to the panels, filled, when it ends.
TEST_F(MainFormTest, EditingProgressEndsWithThePanels) {
    ASSERT_TRUE(GetDocDispatcher()->NewDocument("", 0, false));
    TDoc& doc = *GetDocDispatcher()->ActiveDocument();
    TDocStatistics statistics;
    // The test never starts a progress itself: the count reaches the main window's bar through the
    // services the editing library uses.
    CountStatistics(doc, statistics, TStatisticsDetail::Full);
    EXPECT_EQ(Form->Frame().ProgressPosition(), 49);
    EXPECT_EQ(Form->StatusMode(), kStatusPanels);
    EXPECT_FALSE(Form->Frame().ProgressVisible());
    // The library's own view of the progress has to end as well, not just the window's.
    EXPECT_FALSE(UndoServices().IsProgressActive());
}

// A document opened in the middle of a long task has a progress of its own;
// the task's progress, text and bar come back after it.
TEST_F(MainFormTest, KeptProgressComesBackAfterAnInnerOne) {
    Form->StartProgress(100, "Saving document ...");
    Form->UpdateProgress(50);
    EXPECT_TRUE(UndoServices().IsProgressActive());
    // Has to come before the inner StartProgress, which replaces the maximum, the text and the
    // position. The inner progress is ended before RestoreProgress brings these back.
    Form->SaveProgress();
    Form->StartProgress(10, "Loading template ...");
    Form->EndProgress(true);
    Form->RestoreProgress();
    EXPECT_EQ(Form->StatusMode(), kStatusProgress);
    EXPECT_EQ(Form->GetStatusText(), "Saving document ...");
    EXPECT_EQ(Form->Frame().ProgressPosition(), 25);
    // Shows that the maximum came back too: 60 * 50 / 100 = 30. Measured against the inner
    // progress's maximum of 10, the value would be far past the end.
    Form->UpdateProgress(60);
    EXPECT_EQ(Form->Frame().ProgressPosition(), 30);
    Form->EndProgress(false);
    // Nothing kept: restoring leaves the panels alone.
    Form->RestoreProgress();
    EXPECT_EQ(Form->StatusMode(), kStatusPanels);
}

TEST_F(MainFormTest, TheTitleNamesTheCurrentProject) {
    auto project = std::make_unique<TDocProject>();
    project->FileName = "/home/u/Books/Book.qdpr";
    // Ownership moves to the program, so the project pointer is empty from here on. The title uses
    // the file name without folder and extension: Book.qdpr gives Book.
    SetCurrentDocProject(std::move(project));
    Form->UpdateCaption();
    EXPECT_EQ(Form->Frame().Caption(), "Quillane Word Processor - [Project \"Book\"]");
    // The current project is shared by the process and is not reset by TearDown. Clearing it also
    // shows that the title loses its bracketed part.
    SetCurrentDocProject(nullptr);
    Form->UpdateCaption();
    EXPECT_EQ(Form->Frame().Caption(), "Quillane Word Processor");
}

// Messages meet the main window: a shown one clears panel 6 and asks for a
// refresh; queued ones come out one at a time, in order, and none while
// another is up. The message window is a script on top.
TEST_F(MainFormTest, MessagesClearPanelSixAndQueuedOnesShowOneAtATime) {
    Options().SBarPanels = 1 << 6;
    Form->UpdateUI();
    Form->SetPanelText(6, "17");
    ASSERT_EQ(Form->Frame().PanelText(0), "17");
    std::vector<std::string> shown;
    // Starts as true so that a false later on proves the script ran and its nested call was
    // refused.
    bool nestedShown = true;
    // The script stands in for the message window. While it runs a message counts as being up, so
    // its own call of ShowQueuedMessage is the re-entry under test.
    SetMessageDialog([&](const TShownMessage& m) {
        // A message with an optional button is written with its number, so the second one below
        // becomes second#26.
        shown.push_back(m.Text + (m.OptionalId == kNoButton ? "" : "#" + std::to_string(m.OptionalId)));
        nestedShown = Form->ShowQueuedMessage();
        return TMessageAnswer(kResultOK);
    });
    // Messages left by earlier work would otherwise come out before the two queued here.
    MessageQueue().clear();
    ShowInfo("now");
    EXPECT_EQ(Form->Frame().PanelText(0), "");
    EXPECT_TRUE(Form->UIRefreshNeeded);

    shown.clear();
    QueueMessage("first", kMsgWarning, kButtonsOK);
    QueueMessage("second", kMsgWarning, kButtonsOK, 26);
    EXPECT_TRUE(Form->ShowQueuedMessage());
    // The second message was still waiting during the nested call, so false comes from the guard
    // and not from an empty queue.
    EXPECT_FALSE(nestedShown) << "the step does not re-enter while a message is up";
    EXPECT_EQ(shown, (std::vector<std::string>{"first"}));
    EXPECT_TRUE(Form->ShowQueuedMessage());
    // With both messages shown, the step reports false and does not call the script, as the
    // unchanged list below confirms.
    EXPECT_FALSE(Form->ShowQueuedMessage());
    EXPECT_EQ(shown, (std::vector<std::string>{"first", "second#26"}));
    EXPECT_TRUE(MessageQueue().empty());
    // The script holds references to this test's variables, so it has to be removed before they go
    // out of scope.
    SetMessageDialog(nullptr);
}

// Messages, forms and popups take the main window's monitor.
TEST_F(MainFormTest, MessagesAndFormsArePlacedOnTheMainWindow) {
    const TScreenRect screen = Form->Frame().ScreenRect();
    TShownMessage message;
    message.Text = "x";
    message.Buttons = kButtonsOK;
    const TScreenRect messageScreen = MessageDlgRequest(message).Screen;
    // Sizes are compared here, not positions: this asks for a screen as large as the main
    // window's.
    EXPECT_EQ(messageScreen.Right - messageScreen.Left, screen.Right - screen.Left);
    EXPECT_EQ(messageScreen.Bottom - messageScreen.Top, screen.Bottom - screen.Top);

    TScreenRect work;
    GetWorkArea(work);
    const TScreenRect frameWork = Form->Frame().WorkArea();
    EXPECT_EQ(work.Right, frameWork.Right);
    EXPECT_EQ(work.Bottom, frameWork.Bottom);

    Form->Frame().SetNormalBounds(100, 50, 600, 400);
    const TScreenRect window = Form->Frame().WindowRect();
    // The form is centred across the window and ends at its lower edge, or at the top of the
    // status bar when above is true. For a window 600 wide and a form 200 wide, the left edge is
    // (600 - 200) / 2 = 200 from the window's.
    for (bool above : {false, true}) {
        SCOPED_TRACE(above);
        TFormEx form(nullptr);
        form.SetBounds(0, 0, 200, 100);
        FormServices().PlaceFormAtBottom(form, above);
        EXPECT_EQ(form.Left(), window.Left + (window.Right - window.Left - 200) / 2);
        const int32_t bottom = window.Bottom - (above ? Form->Frame().StatusBarHeight() : 0);
        EXPECT_EQ(form.Top(), bottom - 100);
    }
    // With a status bar of height 0 the two cases above would expect the same position and prove
    // nothing about the flag.
    EXPECT_GT(Form->Frame().StatusBarHeight(), 0);
}

// Dialogs come up where their kind places them each time they show:
// standard dialogs over the main window, the ones that ask for it in the
// middle of the main window's screen, the rest where their code put them.
TEST_F(MainFormTest, FormsComeUpWhereTheirPositionPlacesThem) {
    Form->Frame().SetNormalBounds(100, 50, 600, 400);
    Form->Frame().Show();
    const TScreenRect window = Form->Frame().WindowRect();
    const TScreenRect screen = Form->Frame().ScreenRect();
    struct TCase {
        const char* Why;
        std::function<std::unique_ptr<TFormEx>()> Make;
        TScreenRect Area;
    };
    // Right is 0 in this area alone, and the loop takes that as the sign that the form must stay
    // at (7, 9) and not be centred.
    const TScreenRect designed{7, 9, 0, 0};
    for (const TCase& c : std::vector<TCase>{
             {"a standard dialog", [] { return std::make_unique<TStdDlgForm>(nullptr, 200, 100); }, window},
             {"centred on the screen",
              [] {
                  auto form = std::make_unique<TStdDlgForm>(nullptr, 200, 100);
                  form->Position = TFormPosition::ScreenCenter;
                  return form;
              },
              screen},
             {"placed by its own code", [] { return std::make_unique<TFormEx>(nullptr); }, designed}}) {
        SCOPED_TRACE(c.Why);
        std::unique_ptr<TFormEx> form = c.Make();
        form->SetBounds(7, 9, 200, 100);
        // Shown twice, because the position has to be worked out at each showing and not just at
        // the first.
        for (int showing = 0; showing < 2; ++showing) {
            form->Show();
            if (c.Area.Right == 0) {
                EXPECT_EQ(form->Left(), 7);
                EXPECT_EQ(form->Top(), 9);
            } else {
                // The form's own width and height are used after showing, so the check still holds
                // if its size is no longer the 200 by 100 set above.
                EXPECT_EQ(form->Left(), c.Area.Left + (c.Area.Right - c.Area.Left - form->Width()) / 2);
                EXPECT_EQ(form->Top(), c.Area.Top + (c.Area.Bottom - c.Area.Top - form->Height()) / 2);
            }
            form->Hide();
            // Moves the form away from where it was placed. Without this the second showing would
            // pass even if it placed nothing.
            form->SetBounds(7, 9, 200, 100);
        }
    }
}

// A form larger than the main window or hanging off the screen stays on the
// screen, its title bar first.
TEST_F(MainFormTest, CentredFormsStayOnTheScreen) {
    const TScreenRect screen{0, 0, 1000, 700};
    struct TCase {
        const char* Why;
        int Width, Height;
        TScreenRect Area;
        int Left, Top;
    };
    // The origin is the centre of the area, pulled back onto the screen. Second case: 800 + (400 -
    // 300) / 2 = 850 would end at 1150, so X becomes 1000 - 300 = 700; likewise Y goes from 650 to
    // 700 - 200 = 500. In the last case the centre is (-100, -50) and the form cannot fit, so the
    // left and top edges win and give (0, 0).
    for (const TCase& c : std::vector<TCase>{
             {"inside the area", 200, 100, {100, 100, 500, 300}, 200, 150},
             {"area off the right and bottom", 300, 200, {800, 600, 1200, 900}, 700, 500},
             {"area off the left and top", 300, 200, {-400, -300, 100, 100}, 0, 0},
             {"larger than the screen", 1200, 800, screen, 0, 0}}) {
        SCOPED_TRACE(c.Why);
        const platform::TPoint origin = CenteredFormOrigin(c.Width, c.Height, c.Area, screen);
        EXPECT_EQ(origin.X, c.Left);
        EXPECT_EQ(origin.Y, c.Top);
    }
}

// A document saved under a new name shows it in its window's title and, with
// the window maximised, in the main window's title.
TEST_F(MainFormTest, SaveAsShowsTheNewNameInTheTitles) {
    const std::string folder = (ScratchFolder() / "saveas").string();
    std::filesystem::create_directories(folder);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is opened below.
    std::ofstream(folder + "/old.rtf") << "{\\rtf1 text\\par}";
    // Set before opening, as a new document window takes its state from this option. The main
    // title names the document in brackets when its window is maximised.
    Options().Maximize = true;
    Form->Frame().Show();
    ASSERT_TRUE(GetDocDispatcher()->OpenDocument(folder + "/old.rtf", 7, kOpenFromUser));
    TDoc& doc = *GetDocDispatcher()->ActiveDocument();
    ASSERT_NE(TDocForm::Of(doc), nullptr);
    // Answers the file dialog at once with the new name. The script refers to a local variable and
    // is therefore removed right after the save.
    SetFileDialogScript([&](const TFileDialogRequest&) {
        TFileDialogAnswer answer;
        answer.Ok = true;
        answer.Files = {folder + "/new.rtf"};
        return answer;
    });
    EXPECT_EQ(SaveDocumentAs(doc, doc.FileName, true, ""), kSaveDone);
    SetFileDialogScript(nullptr);
    // Read without a refresh in between: the save itself has to update both titles.
    EXPECT_EQ(TDocForm::Of(doc)->Native().Title(), "new.rtf");
    ASSERT_TRUE(Form->Frame().ActiveSubWindowMaximized());
    EXPECT_EQ(Form->Frame().Caption(), "Quillane Word Processor - [new.rtf]");
    std::filesystem::remove_all(folder);
}

// A running dialog's file-name box, for the type-change handlers.
class TFakeDialogHandle final : public platform::TFileDialogHandle {
public:
    std::string CurrentFolder() const override { return "/home/u/"; }
    std::string FileNameText() const override { return Name; }
    void SetFileNameText(const std::string& text) override { Name = text; }
    void GoToFolder(const std::string&) override {}
    int FilterIndex() const override { return 0; }
    int Width() const override { return 600; }
    int Height() const override { return 400; }
    // Both the input and the result: the test writes the typed name here, and the type-change
    // handler reads and replaces it through the two text methods.
    std::string Name;
};

// Choosing a type in a save dialog gives the typed name that type's
// extension, without its folder; an empty name stays empty.
TEST_F(MainFormTest, SaveDialogsGiveTheTypedNameTheChosenExtension) {
    struct TCase {
        bool Picture;
        const char* Typed;
        int32_t Index;
        const char* Shown;
    };
    // Just the last extension is replaced, so report.v2.txt becomes report.v2.cod, and a name
    // without one gets one added. The index counts from 1. The last case uses 8, past the seven
    // entries of the picture filter, and the name stays as typed.
    for (const TCase& c : {TCase{false, "/home/u/Letter.rtf", 2, "Letter.doc"},
                           TCase{false, "Letter", 3, "Letter.docx"},
                           TCase{false, "report.v2.txt", 4, "report.v2.cod"},
                           TCase{false, "notes.rtf", 5, "notes.txt"},
                           TCase{false, "", 2, ""},
                           TCase{true, "shot.bmp", 6, "shot.png"},
                           TCase{true, "/tmp/shot", 4, "shot.jpg"},
                           TCase{true, "shot.bmp", 8, "shot.bmp"}}) {
        SCOPED_TRACE(c.Typed);
        TFakeDialogHandle handle;
        handle.Name = c.Typed;
        // The cast gives both sides of the choice a common type, so dialog refers to the form's
        // own dialog and not to a copy.
        TExOpenDialog& dialog = c.Picture ? static_cast<TExOpenDialog&>(Form->SavePictDlg) : Form->SaveAsDlg;
        ASSERT_TRUE(dialog.OnTypeChange);
        dialog.OnTypeChange(handle, c.Index);
        EXPECT_EQ(handle.Name, c.Shown);
    }
}

TEST_F(MainFormTest, TheCommonDialogsAsTheWindowMakesThem) {
    EXPECT_EQ(Form->OpenDocDlg.Title, "Open Document");
    EXPECT_EQ(Form->OpenDocDlg.Filter, GetDocDispatcher()->OpenFilter);
    EXPECT_EQ(Form->SaveAsDlg.Filter, GetDocDispatcher()->SaveFilter);
    EXPECT_EQ(ParseFilter(Form->OpenPicDlg.Filter).size(), 12u);
    // ParseFilter's list counts from 0 and the dialogs' FilterIndex from 1, so this entry 10 is
    // the type that the next test finds chosen as 11.
    EXPECT_EQ(ParseFilter(Form->OpenPicDlg.Filter)[10].Name, "All Picture Types");
    EXPECT_EQ(ParseFilter(Form->SavePictDlg.Filter).size(), 7u);
    EXPECT_EQ(Form->SaveAsEbookDlg.Filter, "eBook (*.epub)|*.epub");
    EXPECT_FALSE(Form->SaveAsZipDlg.ShowPreview);
    EXPECT_TRUE(Form->OpenDocDlg.ShowPreview);
    EXPECT_TRUE(Form->SaveAsWebDlg.Options & kOfnOverwritePrompt);
    // Addresses are compared: the dialogs have to share the dispatcher's folder lists, so that a
    // folder added through one side is seen by the other.
    EXPECT_EQ(Form->OpenDocDlg.FolderHistory, &GetDocDispatcher()->OpenFolders());
    EXPECT_EQ(Form->SaveAsDlg.FolderHistory, &GetDocDispatcher()->SaveFolders());
    EXPECT_EQ(Form->SavePictDlg.FolderHistory, &GetDocDispatcher()->PictureFolders());
}

// The open dialogs' chosen types come back at the next start; a save
// dialog's folder goes into the save history.
TEST_F(MainFormTest, DialogTypesAreRememberedAndSaveFoldersKept) {
    EXPECT_EQ(Form->OpenDocDlg.FilterIndex, 8) << "All Document Types";
    EXPECT_EQ(Form->OpenPicDlg.FilterIndex, 11) << "All Picture Types";
    // Serves both dialogs below. The two folders differ, so the history shows which dialog added
    // to it.
    SetFileDialogScript([](const TFileDialogRequest& r) {
        TFileDialogAnswer a;
        a.Ok = true;
        a.Files = {r.Kind == TFileDialogKind::Save ? "/srv/out/saved.rtf" : "/srv/in/a.txt"};
        a.FilterIndex = 7;
        return a;
    });
    GetDocDispatcher()->SaveFolders().Items.clear();
    ASSERT_TRUE(Form->OpenDocDlg.Execute());
    ASSERT_TRUE(Form->SaveAsDlg.Execute());
    SetFileDialogScript(nullptr);
    // Holds just the save dialog's folder, with its closing slash and without the file name. The
    // open dialog's /srv/in/ is not in the save history.
    EXPECT_EQ(GetDocDispatcher()->SaveFolders().Items, (std::vector<std::string>{"/srv/out/"}));
    // Copies the chosen types from the dialogs into the options. It has to run before the form is
    // freed, because the dialogs go with it.
    Form->RememberPlacement();
    EXPECT_EQ(Options().Loose.OpenDocDlgFilter, 7);
    FreeMainForm();
    // The new form has to take its types from the options, which is what a restart does. TearDown
    // frees this one in place of the first.
    Form = &CreateMainForm();
    EXPECT_EQ(Form->OpenDocDlg.FilterIndex, 7);
}

// The panels count as the Word Count command does: a dash or a comma
// standing alone is no word.
TEST_F(MainFormTest, TheWordPanelCountsByTheStatisticsWordRule) {
    const std::string path = ScratchFolder() / "qul-words.rtf";
    // Split at the spaces, the text has five pieces, but the dash and the comma do not count,
    // which leaves three words.
    std::ofstream(path) << "{\\rtf1\\ansi one - two , three\\par}";
    ASSERT_TRUE(GetDocDispatcher()->OpenDocument(path, 7, kOpenFromUser));
    TDoc& doc = *GetActiveDocument();
    Options().SBarPanels = 1u << kPanelWords;
    Form->UpdateUI();
    TDocStatistics statistics;
    // Counted separately from the panel, so the two ways of counting are checked against the same
    // number.
    CountStatistics(doc, statistics, TStatisticsDetail::Quiet);
    EXPECT_EQ(statistics.Words, 3);
    // FindPanel turns a panel's kind into its position in the bar, which is what the frame's calls
    // expect.
    EXPECT_EQ(Form->Frame().PanelText(Form->FindPanel(kPanelWords)), " Words: 3");
    GetDocDispatcher()->CloseDocument(doc, true);
    std::filesystem::remove(path);
}

// The counts follow each edit at the next refresh, undo included, though
// the paragraphs keep theirs between refreshes.
TEST_F(MainFormTest, TheCountPanelsFollowEditsAndUndo) {
    const std::string path = ScratchFolder() / "qul-count-edits.rtf";
    // The counts expected below are 7 characters for the first paragraph and 5 for the second, 12
    // in all: the paragraph ends are not counted.
    std::ofstream(path) << "{\\rtf1\\ansi one two\\par three\\par}";
    ASSERT_TRUE(GetDocDispatcher()->OpenDocument(path, 7, kOpenFromUser));
    TDoc& doc = *GetActiveDocument();
    Options().SBarPanels = (1u << kPanelWords) | (1u << kPanelCharsWithSpaces);
    // Refreshes before reading, so each comparison below covers exactly the edit made since the
    // one before.
    auto shown = [&] {
        Form->UpdateUI();
        return Form->Frame().PanelText(Form->FindPanel(kPanelWords)) + "|" +
               Form->Frame().PanelText(Form->FindPanel(kPanelCharsWithSpaces));
    };
    EXPECT_EQ(shown(), " Words: 3| Chars: 12");
    // Places the caret at the start of the second paragraph, as paragraphs count from 0.
    doc.SetCaretAt(1, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    TMemory typed;
    // Five bytes with the space, so the typed text becomes a word of its own: one more word and 12
    // + 5 = 17 characters.
    typed.SetData("four ", 5);
    ExecuteCommand(doc, TInputTextArgs{&typed, 0});
    EXPECT_EQ(shown(), " Words: 4| Chars: 17");
    Undo(doc);
    EXPECT_EQ(shown(), " Words: 3| Chars: 12");
    GetDocDispatcher()->CloseDocument(doc, true);
    std::filesystem::remove(path);
}

// Every panel's value for one document, in both views.
TEST_F(MainFormTest, PanelValuesOfTheActiveDocument) {
    const std::string path = ScratchFolder() / "qul-panels.rtf";
    // The two spaces in a row matter: 3 + 3 + 5 = 11 characters without spaces, and 14 with the
    // three spaces, while the words stay at three.
    std::ofstream(path) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 one two  three\\par}";
    ASSERT_TRUE(GetDocDispatcher()->OpenDocument(path, 7, kOpenFromUser));
    TDoc& doc = *GetActiveDocument();
    // Sets bits 0 to 12, so all thirteen kinds of panel are present and FindPanel can find each
    // kind asked for below.
    Options().SBarPanels = 0x1FFF;
    struct TCase {
        int32_t Kind;
        uint8_t View;
        std::string Text;
    };
    // Taken from the file on disk, so the expected text stays right when the sample text above is
    // changed.
    const std::string size = std::to_string(std::filesystem::file_size(path)) + " bytes";
    for (const TCase& c : {TCase{kPanelPageSection, kViewPrintLayout, " Page 1/1   Sec 1/1"},
                           TCase{kPanelPageSection, kViewDraft, " Sec 1/1"},
                           TCase{kPanelLineColumn, kViewDraft, " Line 1   Col 1"},
                           TCase{kPanelModified, kViewDraft, ""},
                           TCase{kPanelInsertMode, kViewDraft, " Ins"},
                           TCase{kPanelStatusIcons, kViewDraft, "000"},
                           TCase{kPanelCharsWithoutSpaces, kViewDraft, " Chars: 11"},
                           TCase{kPanelCharsWithSpaces, kViewDraft, " Chars: 14"},
                           TCase{kPanelWords, kViewDraft, " Words: 3"},
                           TCase{kPanelFileSize, kViewDraft, " " + size},
                           TCase{kPanelWritingTime, kViewDraft, " 00:00:00"},
                           TCase{kPanelWritingSpeed, kViewDraft, ""}}) {
        SCOPED_TRACE(c.Kind);
        // The view decides what some panels say: print layout gives page and section, draft the
        // section alone. The refresh after it brings the new text into the bar.
        doc.SetViewMode(c.View);
        Form->UpdateUI();
        EXPECT_EQ(Form->Frame().PanelText(Form->FindPanel(c.Kind)), c.Text);
    }
    doc.SetViewMode(kViewPrintLayout);
    Form->UpdateUI();
    const std::string at = Form->Frame().PanelText(Form->FindPanel(kPanelLineColumn));
    EXPECT_EQ(at.rfind(" At ", 0), 0u) << at;
    EXPECT_NE(at.find("  Line 1  Col 1"), std::string::npos) << at;
    // The language at the caret, named as the language lists name it.
    const std::string language = GetLangManager().LanguageName(doc.LanguageAt(0, 0));
    EXPECT_FALSE(language.empty());
    EXPECT_EQ(Form->Frame().PanelText(Form->FindPanel(kPanelLanguage)), " " + language);
    // An untitled document has no file size.
    ASSERT_TRUE(GetDocDispatcher()->NewDocument("", 0, false));
    // The new document is now the active one, so the panels describe it and no longer the opened
    // file.
    Form->UpdateUI();
    EXPECT_EQ(Form->Frame().PanelText(Form->FindPanel(kPanelFileSize)), "");
    std::filesystem::remove(path);
}

// After an edit only the pages near it are placed until the user rests: the
// total the status bar shows is the one placing the rest gives, even when
// the edit took pages away.
TEST_F(MainFormTest, PageTotalFollowsAnEditBeforeThePagesArePlaced) {
    const std::string path = ScratchFolder() / "qul-page-total.rtf";
    {
        std::ofstream out(path);
        out << "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24\n";
        for (int i = 0; i < 3000; ++i)
            out << "\\pard\\sa120 Paragraph " << i << " holds a few words.\\par\n";
        out << "}";
    }
    ASSERT_TRUE(GetDocDispatcher()->OpenDocument(path, 7, kOpenFromUser));
    TDoc& doc = *GetActiveDocument();
    Options().SBarPanels = 1u << kPanelPageSection;
    // The page total is part of this panel's text in print layout; in draft the first slash would
    // belong to the section numbers.
    doc.SetViewMode(kViewPrintLayout);
    // Places all pages, so the total taken next is exact and can serve as the value to compare
    // with.
    doc.RepaginateAll();
    const int32_t before = doc.PageCount();
    // The document must be long enough for pages to be left unplaced after an edit on page 2.
    ASSERT_GE(before, 20);
    const auto total = [&] {
        Form->UpdateUI();
        const std::string text = Form->Frame().PanelText(Form->FindPanel(kPanelPageSection));
        const size_t slash = text.find('/');
        // The first slash is the page total's, and atoi stops at the first character that is no
        // digit: " Page 2/85   Sec 1/1" gives 85. A text without a slash gives -1, which no page
        // count can equal.
        return slash == std::string::npos ? -1 : std::atoi(text.c_str() + slash + 1);
    };
    EXPECT_EQ(total(), before);

    // About a page and a half of paragraphs deleted on page 2.
    int32_t first = -1;
    // Looks on the second page for a line that begins its paragraph. A paragraph carried over from
    // page 1 has a higher line index there and is passed over.
    for (const TLine* line : doc.Pages.at(1)->MainLines)
        if (line->LineIndex == 0) {
            first = line->Par->Index;
            break;
        }
    ASSERT_GE(first, 0);
    const int32_t perPage = static_cast<int32_t>(doc.Pages.at(1)->MainLines.size());
    // Selects from the start of one paragraph to the start of another, so whole paragraphs go.
    // With 40 lines on the page, 40 * 3 / 2 = 60 paragraphs are taken.
    doc.SetSelection(first, 0, TDoc::kSelReplace, 0, first + perPage * 3 / 2);
    ExecuteCommand(doc, TDeleteTextArgs{&doc.Selection, nullptr, 0});
    // If all pages were already placed, the total would be exact anyway and the comparison below
    // would show nothing.
    ASSERT_FALSE(doc.Flag(kFlagPaginationComplete)) << "the later pages wait to be placed";
    // Has to be read before RepaginateAll: it is the total given while later pages still wait, and
    // it is compared with the exact one afterwards.
    const int32_t shown = total();
    doc.RepaginateAll();
    EXPECT_LT(doc.PageCount(), before);
    EXPECT_EQ(shown, doc.PageCount());
    EXPECT_EQ(total(), doc.PageCount());
    GetDocDispatcher()->CloseDocument(doc, true);
    std::filesystem::remove(path);
}

// These are plain functions of two numbers, so the test needs no main window and does not use the
// fixture.
TEST(StatusPanelTextTest, WritingTimeAndSpeed) {
    struct TCase {
        double Ms;
        int32_t Typed;
        const char* Time;
        const char* Speed;
    };
    // Both values are cut, not rounded: 3723999 ms is 01:02:03, and 100 * 60000 / 3723999 = 1.6
    // gives 1. The speed appears from 15 seconds on: 14999 ms gives none, 15000 ms with 500
    // characters gives 500 * 4 = 2000. With nothing typed the speed text is empty at any of these
    // times.
    for (const TCase& c : {TCase{0, 0, "00:00:00", ""},
                           TCase{3723999, 100, "01:02:03", "1 chars/min"},
                           TCase{14999, 500, "00:00:14", ""},
                           TCase{15000, 500, "00:00:15", "2000 chars/min"},
                           TCase{90000, 0, "00:01:30", ""}}) {
        SCOPED_TRACE(c.Ms);
        EXPECT_EQ(WritingTimeText(c.Ms), c.Time);
        EXPECT_EQ(WritingSpeedText(c.Typed, c.Ms), c.Speed);
    }
}

// A file's stored writing statistics come back when it is opened.
TEST_F(MainFormTest, StoredWritingDataShowsForTheOpenedFile) {
    const std::string path = ScratchFolder() / "qul-writing.rtf";
    std::ofstream(path) << "{\\rtf1 text\\par}";
    TWritingDataEntry entry;
    entry.FileName = path;
    entry.Record = {90, 0, 0, 0, 0xD2, 0x04, 0, 0, 0, 0, 0, 0}; // 90 s, 1234 characters
    // Has to be in place before the file is opened, since the document takes its values from the
    // stored entry at that point. The entry is found by the same path that is opened below.
    OptionsHolder().WritingData = {entry};
    ASSERT_TRUE(GetDocDispatcher()->OpenDocument(path, 7, kOpenFromUser));
    // The document keeps its time in milliseconds, so the 90 stored seconds become 90000.
    EXPECT_EQ(GetActiveDocument()->EditingTime, 90000);
    EXPECT_EQ(GetActiveDocument()->TypedChars, 1234);
    Options().SBarPanels = (1 << kPanelWritingTime) | (1 << kPanelWritingSpeed);
    Form->UpdateUI();
    EXPECT_EQ(Form->Frame().PanelText(0), " 00:01:30");
    // 1234 * 60 / 90 = 822.67, cut to 822.
    EXPECT_EQ(Form->Frame().PanelText(1), " 822 chars/min");
    // The stored entries are held outside Options(), so TearDown does not restore them and the
    // test clears them itself.
    OptionsHolder().WritingData.clear();
    std::filesystem::remove(path);
}

// The status icons are drawn in 15-pixel cells, only those that are on.
TEST_F(MainFormTest, TheStatusIconsPanelDrawsTheIconsThatAreOn) {
    ASSERT_TRUE(GetDocDispatcher()->NewDocument("", 0, false));
    GetActiveDocument()->DocFormat = 4; // encrypted
    Options().SBarPanels = 1 << kPanelStatusIcons;
    Form->Show();
    Form->UpdateUI();
    // Lets the window take up its size and layout before the panel is painted.
    platform::ProcessPendingEvents();
    EXPECT_FALSE(Form->IsStatusIconOn(kIconSafeCopy));
    EXPECT_TRUE(Form->IsStatusIconOn(kIconEncrypted));
    const platform::TImage image = Form->Frame().PaintPanel(0);
    // Three cells of 15 pixels take 45. The panel must be wider, because its right edge supplies
    // the background colour for the comparison below.
    ASSERT_GT(image.Width(), 45);
    // True when any pixel of the cell differs from the panel's top-right corner, which lies beyond
    // the three cells and so shows plain background.
    auto cellDrawn = [&image](int cell) {
        const uint32_t background = image.Pixel(image.Width() - 1, 0);
        for (int y = 0; y < image.Height(); ++y)
            for (int x = cell * 15; x < cell * 15 + 15; ++x)
                if (image.Pixel(x, y) != background)
                    return true;
        return false;
    };
    EXPECT_FALSE(cellDrawn(0));
    EXPECT_FALSE(cellDrawn(1));
    EXPECT_TRUE(cellDrawn(2));
    // The padlock is the status bar's own picture, centred in its cell with
    // its key colour left out.
    const TBitmap& lock = GetStatusBarIcons().StatusIcon(kIconEncrypted);
    ASSERT_EQ(lock.Width(), 11);
    ASSERT_EQ(lock.Height(), 13);
    // The third cell starts at 2 * 15 = 30, and the 11-pixel picture is centred in it: (15 - 11) /
    // 2 = 2, so it starts at 32.
    EXPECT_TRUE(ShowsKeyedPicture(image, 30 + 2, (image.Height() - 13) / 2, lock, {0, 0, 11, 13}));
}

// The spelling panel shows the strip's cell of the background check's state,
// the first cell while checking as you type is off.
TEST_F(MainFormTest, TheSpellingPanelDrawsTheCellOfTheCheckState) {
    ASSERT_TRUE(GetDocDispatcher()->NewDocument("", 0, false));
    Options().SBarPanels = 1 << kPanelSpellcheck;
    Form->Show();
    Form->UpdateUI();
    platform::ProcessPendingEvents();
    const TBitmap& strip = GetStatusBarIcons().SpellcheckStrip();
    // The strip is eleven cells of 21 pixels in a row, 11 * 21 = 231.
    ASSERT_EQ(strip.Width(), 231);
    ASSERT_EQ(strip.Height(), 13);
    const uint32_t flags = Options().Flags2;
    struct TCase { bool Checking; uint8_t State; int32_t Cell; };
    // While checking is on, the state is the cell's number: state 4 takes the columns from 84 up
    // to 105. The last case keeps state 4 but turns checking off, and cell 0 has to win.
    for (const TCase& c : {TCase{true, 2, 2}, TCase{true, 4, 4}, TCase{false, 4, 0}}) {
        SCOPED_TRACE(int(c.State));
        // Bit 7 turns checking on or off and the other bits keep their saved values.
        Options().Flags2 = c.Checking ? flags | (1u << 7) : flags & ~(1u << 7);
        GetActiveDocument()->SpellCheckState = c.State;
        // Painted without a refresh in between, so the drawing itself has to read the option and
        // the document's state.
        const platform::TImage image = Form->Frame().PaintPanel(0);
        const int32_t x = (image.Width() - 21) / 2, y = (image.Height() - 13) / 2;
        EXPECT_TRUE(ShowsKeyedPicture(image, x, y, strip, {21 * c.Cell, 0, 21 * c.Cell + 21, 13}));
    }
    Options().Flags2 = flags;
}

// A fake on top: every block's handler writes down what it runs, with the value.
class TRecordingCommands final : public TCommandHandler {
public:
    explicit TRecordingCommands(std::vector<std::pair<int32_t, int32_t>>& ran) : m_ran(ran) {}
    // Stores -1 to mark a command run without a value, which keeps it apart from one run with the
    // value 0.
    void Execute(TCommandManager&, int32_t id) override { m_ran.push_back({id, -1}); }
    void ExecuteWithParam(TCommandManager&, int32_t id, const TVarCommand_Param& p) override {
        m_ran.push_back({id, p.number});
    }

private:
    // Shared by the handlers of several blocks and owned by the test, so the runs of all of them
    // stand in one list in the order they happened.
    std::vector<std::pair<int32_t, int32_t>>& m_ran;
};

TEST_F(MainFormTest, DoubleClicksOnThePanelsRunTheirCommands) {
    std::vector<std::pair<int32_t, int32_t>> ran;
    for (TCommandBlock block : {TCommandBlock::File, TCommandBlock::Editing, TCommandBlock::Character,
                                TCommandBlock::Value})
        CommandManager().SetHandler(block, std::make_unique<TRecordingCommands>(ran));
    ASSERT_TRUE(GetDocDispatcher()->NewDocument("", 0, false));
    TDoc& doc = *GetActiveDocument();
    doc.SetModified(true);
    Options().SBarPanels = 0x1FFF;
    Form->Show();
    Form->UpdateUI();
    platform::ProcessPendingEvents();
    // Double-clicks two pixels inside the left or right edge of a panel, at half its height. The
    // list is emptied first and returned as a copy, so a result holds just the commands of that
    // one click.
    auto click = [&](int32_t kind, bool rightHalf = false) {
        const platform::TRect r = Form->Frame().PanelRect(Form->FindPanel(kind));
        ran.clear();
        Form->StatusBarDblClick(rightHalf ? r.Right - 2 : r.Left + 2, (r.Top + r.Bottom) / 2);
        return ran;
    };
    using TRan = std::vector<std::pair<int32_t, int32_t>>;
    // The value says what to go to: 0 a page, 1 a section, 3 a line. The panel's right half is
    // tried next because it shows the section.
    EXPECT_EQ(click(kPanelPageSection), (TRan{{kCmdGoToValue, 0}})) << "left half: a page";
    EXPECT_EQ(click(kPanelPageSection, true), (TRan{{kCmdGoToValue, 0}})) << "one section: a page all the same";
    EXPECT_EQ(click(kPanelLineColumn), (TRan{{kCmdGoToValue, 3}}));
    EXPECT_EQ(click(kPanelModified), (TRan{{kCmdSave, -1}}));
    EXPECT_EQ(click(kPanelInsertMode), (TRan{{kCmdToggleInsert, -1}}));
    EXPECT_EQ(click(kPanelWords), (TRan{{kCmdWordCount, -1}}));
    EXPECT_EQ(click(kPanelWritingTime), TRan{});
    doc.SetModified(false);
    EXPECT_EQ(click(kPanelModified), TRan{}) << "an unmodified document is not saved";
    doc.SetViewMode(kViewDraft);
    // The panel has to be rebuilt for the draft view before the click, as its text and with it the
    // meaning of a click have changed.
    Form->UpdateUI();
    platform::ProcessPendingEvents();
    EXPECT_EQ(click(kPanelPageSection), (TRan{{kCmdGoToValue, 1}})) << "draft: a section";
}

TEST_F(MainFormTest, TheStatusBarsPopupMenuFollowsThePanel) {
    struct TCase {
        uint8_t Kind;
        const char* Menu;
    };
    // The page panel has no menu and gets an empty name. Kind 255 is none of the thirteen that can
    // be chosen and falls back to the general menu.
    for (const TCase& c : {TCase{kPanelPageSection, ""}, TCase{kPanelModified, "STATBAR"},
                           TCase{kPanelSpellcheck, "STATBAR_SPLCHCK"}, TCase{kPanelWritingTime, "STATBAR_WRITINGDATA"},
                           TCase{kPanelWritingSpeed, "STATBAR_WRITINGDATA"}, TCase{255, "STATBAR"}}) {
        SCOPED_TRACE(int(c.Kind));
        EXPECT_EQ(Form->StatusBarMenuName(c.Kind), c.Menu);
    }
    // The captions; the states are the command manager's.
    std::string statusBar = Form->GetPopupMenu("STATBAR").Native().Dump();
    // Takes the disabled marks out of the dump, one per pass until none is left, so the comparison
    // is about the captions alone.
    for (size_t at; (at = statusBar.find(" [-]")) != std::string::npos;)
        statusBar.erase(at, 4);
    // In a context menu the item hides the status bar: it is never checked there.
    EXPECT_EQ(statusBar, "&Customize Status Bar...\n-\n&Status Bar\n");
    const std::string docBar = Form->GetPopupMenu("DOCBAR").Native().Dump();
    EXPECT_EQ(docBar.rfind("&Hide Document Bar", 0), 0u) << docBar;
    EXPECT_NE(docBar.find("&Position\n  &Top"), std::string::npos) << docBar;

    Options().SBarPanels = 1 << kPanelModified;
    Form->Show();
    Form->UpdateUI();
    platform::ProcessPendingEvents();
    const platform::TRect r = Form->Frame().PanelRect(0);
    // Returns the menu it has popped up at this point of the bar, or null when there is none to
    // show.
    TMenuView* shown = Form->StatusBarPopup(r.Left + 2, r.Top + 2);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->Native().IsPoppedUp());
}

TEST_F(MainFormTest, TheLanguagePanelPopsUpTheRecentLanguages) {
    TLangManager& langs = GetLangManager();
    // A copy, because the history belongs to the language manager and is not restored by TearDown.
    const std::vector<int32_t> savedHistory = langs.History();
    Options().SBarPanels = 1 << kPanelLanguage;
    Form->Show();
    Form->UpdateUI();
    platform::ProcessPendingEvents();
    const platform::TRect r = Form->Frame().PanelRect(0);
    // An empty history is the first case: the panel then offers no menu at all, not even one with
    // just the clearing command.
    langs.ClearHistory();
    EXPECT_EQ(Form->StatusBarPopup(r.Left + 2, r.Top + 2), nullptr) << "no language used yet: no menu";
    langs.AddToHistory(1031);
    TMenuView* shown = Form->StatusBarPopup(r.Left + 2, r.Top + 2);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->Native().IsPoppedUp());
    const std::string items = shown->Native().Dump();
    EXPECT_EQ(items.rfind(langs.LanguageName(1031), 0), 0u) << items;
    EXPECT_NE(items.find("Clear Language History"), std::string::npos) << items;
    langs.ClearHistory();
    // Added back from last to first, which gives the saved order when each addition goes to the
    // front of the list.
    for (auto it = savedHistory.rbegin(); it != savedHistory.rend(); ++it)
        langs.AddToHistory(*it);
}

// The customised menu's items, one "id" per item and "[...]" around a submenu.
std::string MenuShape(const TMenuItem& level) {
    // Calls itself for submenus. A File menu with tag 0 that holds 231 and 650 becomes "0 [231
    // 650]", so one string checks the items, their order and their nesting.
    std::string out;
    for (int i = 0; i < level.Count(); ++i) {
        out += (out.empty() ? "" : " ") + std::to_string(level.Item(i).Tag);
        if (level.Item(i).Count() > 0)
            out += " [" + MenuShape(level.Item(i)) + "]";
    }
    return out;
}

// A menu that a release before 1.6.5.1 stored: File with Save As eBook and
// File Associations, View with Show Special Symbols and Page Margin Borders.
std::vector<uint8_t> OldCustomisedMenu() {
    // The menus' heads have tag 0, as they run no command. The result is in the stored form that
    // the options hold and BuildMenus reads.
    TMenu menu(TMenu::TKind::Main);
    TMenuItem& file = menu.Items().Add(std::make_unique<TMenuItem>("&File", 0));
    file.Add(std::make_unique<TMenuItem>("Save As &eBook...", 231));
    file.Add(std::make_unique<TMenuItem>("File &Associations...", 650));
    TMenuItem& view = menu.Items().Add(std::make_unique<TMenuItem>("&View", 0));
    view.Add(std::make_unique<TMenuItem>("Show Special &Symbols", 6000));
    view.Add(std::make_unique<TMenuItem>("Page &Margin Borders", 6020));
    return MenuToData(menu);
}

TEST_F(MainFormTest, ACustomisedMenuTakesTheCommandsNewSinceItsRelease) {
    struct TCase {
        int32_t LastRun;
        bool Startup;
        const char* Shape;
        bool Rewritten;
    };
    // The first case gains 233, 660, 647, 8100 and 8101; the second, from a later version, just
    // 660 and 647; the third nothing. The last has the oldest version again but is no start-up, so
    // nothing is added and the stored data stays as it was.
    for (const TCase& c : {TCase{10605000, true, "0 [231 233 650 660 647] 0 [6000 8100 8101 6020]", true},
                           TCase{10605005, true, "0 [231 650 660 647] 0 [6000 6020]", true},
                           TCase{10606004, true, "0 [231 650] 0 [6000 6020]", false},
                           TCase{10605000, false, "0 [231 650] 0 [6000 6020]", false}}) {
        SCOPED_TRACE(c.LastRun);
        // Made anew for each case, because BuildMenus can replace the stored menu with an extended
        // one.
        const std::vector<uint8_t> old = OldCustomisedMenu();
        Options().Internal.MainMenu = old;
        Options().Internal.LastRunVer = c.LastRun;
        Form->StartupInProgress = c.Startup;
        Form->BuildMenus();
        EXPECT_EQ(MenuShape(Form->MainMenu().Items()), c.Shape);
        // An upgraded menu has to be written back to the options, while one without additions must
        // keep its bytes.
        EXPECT_EQ(Options().Internal.MainMenu != old, c.Rewritten);
        // The stored menu reads back as shown, and a second start adds nothing.
        Form->BuildMenus();
        // The version and the start-up flag are unchanged since the first build, so the same
        // additions come up again and have to be recognised as already present.
        EXPECT_EQ(MenuShape(Form->MainMenu().Items()), c.Shape);
    }
    TMenuItem* added = FindMenuItemByTag(Form->MainMenu(), 660);
    EXPECT_EQ(added, nullptr) << "the last case inserted nothing";
    Options().Internal.MainMenu = OldCustomisedMenu();
    Options().Internal.LastRunVer = 10605000;
    Form->StartupInProgress = true;
    Form->BuildMenus();
    ASSERT_NE(FindMenuItemByTag(Form->MainMenu(), 8100), nullptr);
    // An inserted item gets its caption from the command manager with the ampersand kept, and its
    // shortcut from the hot-key manager, like an item made by the program.
    EXPECT_EQ(FindMenuItemByTag(Form->MainMenu(), 8100)->Caption,
              HotKeyManager().CaptionWithHotKey(8100, CommandManager().GetMenuCaption(8100, TAmpersands::Keep)));

    // Damaged data leaves the stored menu and shows the built-in one.
    Options().Internal.MainMenu = {5, 'a', 'b'};
    Form->BuildMenus();
    // The stored bytes are kept as they were: a menu that cannot be read is not overwritten by the
    // built-in one.
    EXPECT_EQ(Options().Internal.MainMenu, (std::vector<uint8_t>{5, 'a', 'b'}));
    EXPECT_EQ(TopCaptions(Form->MainMenu()).size(), 8u);
    Options().Internal.MainMenu.clear();
}

// The commands a later release added to the menu, and the two whose caption
// is made at run time, stand in the built-in menu where an upgrade of a
// customised one puts them.
TEST_F(MainFormTest, TheBuiltInMenuHoldsTheAddedAndRunTimeCaptionedCommands) {
    struct TCase {
        int32_t Command;
        int32_t Before;
    };
    // The second number is the command that must stand directly before the first; 0 asks just for
    // the item to be there.
    for (const TCase& c : {TCase{8100, 0}, TCase{8101, 0}, TCase{233, 231}, TCase{660, 650},
                           TCase{647, 0}, TCase{3745, 0}, TCase{90400, 90080}}) {
        SCOPED_TRACE(c.Command);
        TMenuItem* item = FindMenuItemByTag(Form->MainMenu(), c.Command);
        ASSERT_NE(item, nullptr);
        if (c.Before == 0)
            continue;
        TMenuItem* parent = item->Parent();
        ASSERT_NE(parent, nullptr);
        const int at = item->IndexInParent();
        // The item must not be the first of its menu, since the next line reads the one before it.
        ASSERT_GT(at, 0);
        EXPECT_EQ(parent->Item(at - 1).Tag, c.Before);
    }
}

TEST_F(MainFormTest, FullScreenHidesWhatTheSettingDoesNotKeep) {
    struct TCase {
        uint8_t Keep;
        bool Menu;
        bool StatusBar;
    };
    // At least one panel has to be chosen, so that there is a status bar whose hiding can be seen.
    Options().SBarPanels = 1 << kPanelInsertMode;
    Form->Show();
    for (const TCase& c : {TCase{0x80, false, false}, TCase{0x80 | 0x01 | 0x40, true, true}}) {
        SCOPED_TRACE(int(c.Keep));
        Options().FS_GUI = c.Keep;
        // A toggle, so each case depends on the one before having left full screen, which the
        // close query below does.
        Form->ToggleFullScreen();
        platform::ProcessPendingEvents();
        EXPECT_TRUE(Form->FullScreen);
        // The command side asks its shell services and not the form, so both have to report the
        // same state.
        EXPECT_TRUE(CommandShellServices().FullScreen());
        EXPECT_TRUE(Form->Frame().IsFullScreen());
        EXPECT_EQ(Form->Frame().MenuBarVisible(), c.Menu);
        EXPECT_EQ(Form->Frame().StatusBarVisible(), c.StatusBar);
        // Closing leaves full screen first.
        EXPECT_TRUE(Form->FormCloseQuery());
        platform::ProcessPendingEvents();
        EXPECT_FALSE(Form->FullScreen);
        EXPECT_FALSE(Form->Frame().IsFullScreen());
        // Both bars return whatever the setting kept, also in the first case, where they had been
        // hidden.
        EXPECT_TRUE(Form->Frame().MenuBarVisible());
        EXPECT_TRUE(Form->Frame().StatusBarVisible());
    }
}

TEST_F(MainFormTest, TheEndOfStartUpAsksForTipsAfterFiveRuns) {
    struct TCase {
        int32_t Runs;
        bool Advise;
        bool Tips;
    };
    // Makes this a run of the same version as the last, so the cases differ in nothing but the run
    // count and the setting.
    Options().Internal.LastRunVer = kCurrentRunVersion;
    // Tips come when the count is above five: 5 gives none and 6 does, unless the setting turns
    // them off.
    for (const TCase& c : {TCase{5, true, false}, TCase{6, true, true}, TCase{6, false, false}}) {
        SCOPED_TRACE(c.Runs);
        Options().Internal.RunCount = c.Runs;
        Options().Internal.AdviseAtStartUp = c.Advise;
        Form->StartupInProgress = true;
        // Cleared for each case, so that a request from the case before cannot pass for a new one.
        Form->TipsRequested = false;
        Form->EndOfStartUp();
        EXPECT_FALSE(Form->StartupInProgress);
        EXPECT_EQ(Form->TipsRequested, c.Tips);
    }
}

// Closing the last document remembers whether its window was maximised, so
// that the next new document opens the same way.
TEST_F(MainFormTest, TheLastClosedWindowDecidesHowTheNextOpens) {
    Form->Show();
    for (bool maximized : {true, false}) {
        SCOPED_TRACE(maximized);
        Options().Maximize = maximized;
        ASSERT_TRUE(GetDocDispatcher()->NewDocument("", 0, false));
        platform::ProcessPendingEvents();
        EXPECT_EQ(IsActiveDocWindowMaximized(), maximized);
        // Turned to the opposite of the window's state, so the value found after closing can only
        // have been written by the close.
        Options().Maximize = !maximized;
        GetDocDispatcher()->CloseDocument(*GetActiveDocument(), true);
        EXPECT_EQ(Options().Maximize, maximized);
    }
    const platform::TRect area = Form->GetDocumentArea();
    EXPECT_GT(area.Width(), 0);
    // The area is measured in the frame with the menu bar at the top, so documents must begin
    // lower than 0.
    EXPECT_GT(area.Top, 0) << "below the menu bar";
}

} // namespace
