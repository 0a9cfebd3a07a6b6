/*
 * Runs the application's main window: its frame, menus, dialogs, status bar, progress display,
 * full-screen mode and closing. The constructor wires the frame and the platform handlers to the
 * form, and the destructor takes them off again, as the handlers hold a bare pointer to it.
 * UpdateUI is the common refresh: it passes the command states on to the menus, toolbars, rulers,
 * status panels and document bar. The status bar shares one text and one mode between messages and
 * progress, so both can be set aside and put back. Closing asks the documents first, then the
 * clipboard, then the project.
 */
#include "shell/MainForm.h"

#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "commands/CommandsStartup.h"
#include "commands/HotKeys.h"
#include "commands/Toolbars.h"
#include "document/Document.h"
#include "files/FileServices.h"
#include "files/FormatCodes.h"
#include "files/SaveCommands.h"
#include "foundation/base/Errors.h"
#include "foundation/pictures/ResourcePictures.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/CommandLine.h"
#include "foundation/system/Files.h"
#include "foundation/system/Instances.h"
#include "foundation/system/UserActivity.h"
#include "foundation/text/Languages.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/ZovorOderForm.h"
#include "platform/Application.h"
#include "platform/Clipboard.h"
#include "platform/EventLoopHooks.h"
#include "shell/BulletModeForm.h"
#include "shell/ClipboardManager.h"
#include "shell/ControlBoard.h"
#include "shell/DocBar.h"
#include "shell/DocDispatcher.h"
#include "shell/DocForm.h"
#include "shell/DocProject.h"
#include "shell/GoToForm.h"
#include "shell/UpdateCheck.h"
#include "shell/ZovorOderPopup.h"

#include <algorithm>
#include <filesystem>

namespace {

// Set by the constructor itself, not after it, so code called while the form is being built
// already gets it from GetMainForm.
TMainForm* g_mainForm = nullptr;
std::unique_ptr<TMainForm>& Owned() {
    static std::unique_ptr<TMainForm> form;
    return form;
}

// Indexed by panel kind. These are the least widths; RefreshPanels takes a wider recorded one when
// a text has needed it.
constexpr int32_t kDefaultPanelWidths[kPanelKindCount] = {50, 50, 52, 30, 50, 100, 35, 60, 60, 60, 50, 50, 50};
constexpr int32_t kFillerWidth = 10000;
// Positions run from 0 to 49, whatever the total of the work is.
constexpr int32_t kProgressSteps = 50;
constexpr uint8_t kFullScreenMenu = 0x01, kFullScreenStatusBar = 0x40;

const char* const kOpenPictureFilter =
    "Bitmaps (*.bmp)|*.bmp|Enhanced Metafiles (*.emf)|*.emf|Windows Metafiles (*.wmf)|*.wmf|"
    "JPEG Pictures (*.jpg; *.jpeg)|*.jpg;*.jpeg|GIF Pictures (*.gif)|*.gif|PNG Pictures (*.png)|*.png|"
    "TIFF Pictures (*.tif; *.tiff)|*.tif;*.tiff|Photo CD Pictures (*.pcd)|*.pcd|PCX Pictures (*.pcx)|*.pcx|"
    "Targa Pictures (*.tga)|*.tga|"
    "All Picture Types|*.bmp;*.emf;*.wmf;*.jpg;*.jpeg;*.gif;*.png;*.tif;*.tiff;*.pcd;*.pcx;*.tga|"
    "All Files (*.*)|*.*";
const char* const kSavePictureFilter =
    "Bitmaps (*.bmp)|*.bmp|Enhanced Metafiles (*.emf)|*.emf|Windows Metafiles (*.wmf)|*.wmf|"
    "JPEG Pictures (*.jpg)|*.jpg|GIF Pictures (*.gif)|*.gif|PNG Pictures (*.png)|*.png|TIFF Pictures (*.tif)|*.tif";
// In the order of the entries in kSavePictureFilter. The two must stay in step, since the dialog
// reports only the number of the chosen entry.
const char* const kSavePictureExtensions[] = {"bmp", "emf", "wmf", "jpg", "gif", "png", "tif"};
const char* const kProjectFilter = "Quillane Document Project (*.qdpr)|*.qdpr";

// The typed name with the extension, without its folder.
std::string NameWithExtension(const std::string& typed, const std::string& ext) {
    // Only the last path part is kept: "C:/Texts/letter.doc" with "rtf" gives "letter.rtf". An
    // empty name stays empty rather than becoming ".rtf", and the callers then leave the dialog's
    // field alone.
    std::string name = std::filesystem::path(typed).filename().string();
    if (name.empty())
        return name;
    return RemoveFileExt(name) + "." + ext;
}

} // namespace

TMainForm* GetMainForm() { return g_mainForm; }

// The first call makes the form and later calls return the same one, until FreeMainForm drops it.
TMainForm& CreateMainForm() {
    if (!Owned())
        Owned() = std::make_unique<TMainForm>();
    return *Owned();
}

void FreeMainForm() {
    // The board lives in the main window's frame.
    FreeControlBoard();
    // The completion popup belongs to the main window.
    HideZovorOderPopup();
    FreeZovorOderForm();
    // Comes last, because the steps above still need the window. The destructor run from here also
    // clears the pointer behind GetMainForm.
    Owned().reset();
}

TMainForm::TMainForm() {
    g_mainForm = this;
    m_frame.SetCaption("Quillane Word Processor");
    m_frame.SetClientSize(592, 434);
    m_frame.SetMinimumSize(kMainFormMinSize, kMainFormMinSize);
    m_frame.OnCloseQuery = [this] { return CloseQuery(); };
    m_frame.OnClosed = [] { platform::QuitEventLoop(); };
    m_frame.OnDrawPanel = [this](int32_t index, platform::TDeviceContext& dc, const platform::TRect& rect) {
        StatusBarDrawPanel(index, dc, rect);
    };
    m_frame.OnStatusBarDblClick = [this](int32_t x, int32_t y) { StatusBarDblClick(x, y); };
    m_frame.OnStatusBarContextMenu = [this](int32_t x, int32_t y) { StatusBarPopup(x, y); };
    // Kept without a project name; UpdateCaption builds each later caption from this text, so
    // project names don't pile up.
    BaseCaption = m_frame.Caption();
    SetUpDialogs();
    InstallHooks();
    StartTimers();
    CreateDocBar();
    // The toolbar rows under the menu bar, refitted whenever the width changes.
    ToolbarManager().CreateDropDownMenus();
    ToolbarManager().RebuildToolbars();
    // Set after the first build of the toolbars. A change of height alone rebuilds nothing, and
    // the new width is stored before the rebuild, so a resize event raised by it at the same width
    // ends here.
    m_frame.OnResized = [this] {
        if (m_frame.ClientWidth() != m_toolbarWidth) {
            m_toolbarWidth = m_frame.ClientWidth();
            ToolbarManager().RebuildToolbars();
        }
    };
}

// The handlers capture this form and are kept by the platform layer, outside the form's own
// lifetime. A handler added here needs its counterpart in RemoveHooks.
void TMainForm::InstallHooks() {
    m_frame.SetAcceptsDrops(Options().DragDrop);
    m_frame.OnFilesDropped = [this](const std::vector<std::string>& files) { FilesDropped(files); };
    m_frame.OnPaletteChanged = [this] { SystemColorsChanged(); };
    platform::SetIdleHandler([this] { DoIdleWork(); });
    platform::SetEventExceptionHandler([this](std::exception_ptr error) { HandleException(error); });
    platform::SetActivationHandler([this](bool active) { ApplicationActivated(active); });
    platform::SetEndSessionHandler([this] { return QueryEndSession(); });
    SetInstanceRequestHandler(
        [this](uint32_t code, const std::string& fileName) { return HandleInstanceRequest(code, fileName); });
    // Only marks the state as out of date; the paste commands and the display catch up at a later
    // refresh. During termination or an emergency save the change is ignored.
    platform::SetClipboardChangeHandler([this] {
        if (Terminating || EmergencySaveRunning)
            return;
        CommandManager().State |= kCmdStatePasteStale;
        ClipboardChanged = true;
        ClipboardChangeTick = 0;
        NoteUserActivity();
        InvalidateUI();
    });
}

// Called from the destructor before the members go, so no event reaches a form that is partly
// destroyed.
void TMainForm::RemoveHooks() {
    platform::SetClipboardChangeHandler(nullptr);
    SetInstanceRequestHandler(nullptr);
    platform::SetEndSessionHandler(nullptr);
    platform::SetActivationHandler(nullptr);
    platform::SetEventExceptionHandler(nullptr);
    platform::SetIdleHandler(nullptr);
    m_frame.OnFilesDropped = nullptr;
    m_frame.OnPaletteChanged = nullptr;
}

// Gives each dialog its fixed properties first and then what comes from the registry. Without a
// registry the function stops halfway, and the dialogs have neither document filters nor folder
// histories.
void TMainForm::SetUpDialogs() {
    TDocDispatcher* registry = GetDocDispatcher();
    const TLooseSettings& o = Options().Loose;
    OpenDocDlg.DefaultExt = "rtf";
    OpenDocDlg.Options = kOfnAllowMultiSelect | kOfnPathMustExist | kOfnFileMustExist;
    OpenDocDlg.Title = "Open Document";
    OpenDocDlg.FilterIndex = o.OpenDocDlgFilter;
    OpenPicDlg.Filter = kOpenPictureFilter;
    OpenPicDlg.Options = kOfnAllowMultiSelect | kOfnPathMustExist | kOfnFileMustExist;
    OpenPicDlg.Title = "Open Picture";
    OpenPicDlg.FilterIndex = o.OpenPictDlgFilter;
    SaveAsDlg.DefaultExt = "rtf";
    SaveAsDlg.OnTypeChange = [this](platform::TFileDialogHandle& d, int32_t i) { SaveAsDlgTypeChange(d, i); };
    SavePictDlg.DefaultExt = "bmp";
    SavePictDlg.Filter = kSavePictureFilter;
    SavePictDlg.Title = "Save Picture As";
    SavePictDlg.OnTypeChange = [this](platform::TFileDialogHandle& d, int32_t i) { SavePictDlgTypeChange(d, i); };
    SaveAsZipDlg.DefaultExt = "zip";
    SaveAsZipDlg.Filter = "Zip Files (*.zip)|*.zip|";
    SaveAsZipDlg.Title = "Save Document(s) As Zip...";
    SaveAsWebDlg.DefaultExt = "htm";
    SaveAsWebDlg.Filter = "Web Page (*.htm; *.html)|*.htm;*.html";
    SaveAsWebDlg.Title = "Save Document As Web Page...";
    SaveAsEbookDlg.DefaultExt = "epub";
    SaveAsEbookDlg.Filter = "eBook (*.epub)|*.epub";
    SaveAsEbookDlg.Title = "Save Document As eBook...";
    OpenDocProjectDlg.DefaultExt = "qdpr";
    OpenDocProjectDlg.Filter = kProjectFilter;
    OpenDocProjectDlg.Options = kOfnAllowMultiSelect | kOfnPathMustExist;
    OpenDocProjectDlg.Title = "Open Document Project";
    SaveDocProjectDlg.DefaultExt = "qdpr";
    SaveDocProjectDlg.Filter = kProjectFilter;
    SaveDocProjectDlg.Title = "Save Document Project As...";
    using TDialogs = std::initializer_list<TExOpenDialog*>;
    for (TExOpenDialog* d : TDialogs{&SaveAsZipDlg, &SaveAsWebDlg, &SaveAsEbookDlg, &OpenDocProjectDlg, &SaveDocProjectDlg})
        d->ShowPreview = false;
    if (!registry)
        return;
    // The registry builds the document filters and keeps the folder histories.
    OpenDocDlg.Filter = registry->OpenFilter;
    SaveAsDlg.Filter = registry->SaveFilter;
    // The dialogs keep pointers to lists the registry owns, so the registry must live as long as
    // the dialogs are used. Dialogs given the same list share their recent folders: opening a
    // document and opening a project use one, and all the document and project save dialogs
    // another.
    OpenDocDlg.FolderHistory = OpenDocProjectDlg.FolderHistory = &registry->OpenFolders();
    for (TExOpenDialog* d : TDialogs{&SaveAsDlg, &SaveAsZipDlg, &SaveAsWebDlg, &SaveAsEbookDlg, &SaveDocProjectDlg})
        d->FolderHistory = &registry->SaveFolders();
    OpenPicDlg.FolderHistory = SavePictDlg.FolderHistory = &registry->PictureFolders();
}

// Runs while the dialog is open, when the user picks another type, and changes the extension of
// the name typed so far.
void TMainForm::SaveAsDlgTypeChange(platform::TFileDialogHandle& dialog, int32_t filterIndex) {
    const std::string ext = DocumentFormatExt(SaveFilterIndexToFormat(filterIndex));
    const std::string name = NameWithExtension(dialog.FileNameText(), ext);
    if (!name.empty())
        dialog.SetFileNameText(name);
}

void TMainForm::SavePictDlgTypeChange(platform::TFileDialogHandle& dialog, int32_t filterIndex) {
    // The filter index counts from 1: entry 4, JPEG, takes kSavePictureExtensions[3], "jpg". An
    // index outside the table leaves the name as it is.
    if (filterIndex < 1 || filterIndex > int32_t(std::size(kSavePictureExtensions)))
        return;
    const std::string name = NameWithExtension(dialog.FileNameText(), kSavePictureExtensions[filterIndex - 1]);
    if (!name.empty())
        dialog.SetFileNameText(name);
}

// Takes the form apart against the order of its making. OnResized goes first, since a width change
// while the toolbars are being freed would build them again.
TMainForm::~TMainForm() {
    m_frame.OnResized = nullptr;
    ToolbarManager().FreeToolbars();
    StopTimers();
    RemoveHooks();
    m_frame.OnCloseQuery = nullptr;
    m_frame.OnClosed = nullptr;
    m_frame.OnDrawPanel = nullptr;
    m_frame.OnStatusBarDblClick = nullptr;
    m_frame.OnStatusBarContextMenu = nullptr;
    // Another form's pointer is left alone.
    if (g_mainForm == this)
        g_mainForm = nullptr;
}

namespace {

// Commands that came with a release, placed next to an anchor in a
// customised menu that an older release stored.
struct TMenuUpgrade {
    // The release that brought the command; it is offered only to menus last used by an older one.
    int32_t Release;
    int32_t Command;
    int32_t Anchor;
    // True places the command right after the anchor, false right before it.
    bool After;
};
// The order matters: command 647 is anchored to 660, which the row before it may just have
// inserted. With the two rows swapped, a menu without 660 would not get 647 in the same pass.
constexpr TMenuUpgrade kMenuUpgrades[] = {
    {10605001, 8100, 6000, true}, {10605001, 8101, 6020, false}, {10605001, 233, 231, true},
    {10605008, 660, 650, true},   {10606001, 647, 660, true},
};

// True when anything was inserted.
bool InsertNewCommands(TMenu& menu, int32_t lastRun) {
    bool inserted = false;
    for (const TMenuUpgrade& u : kMenuUpgrades) {
        // With a last run of 10605001 the first three rows are skipped, and 660 and 647 are still
        // tried.
        if (u.Release <= lastRun)
            continue;
        TMenuItem* anchor = FindMenuItemByTag(menu, u.Anchor);
        // The user may have removed the anchor from the customised menu; the new command is then
        // left out.
        if (!anchor || !anchor->Parent())
            continue;
        TMenuItem& level = *anchor->Parent();
        const int index = anchor->IndexInParent();
        // The place where an earlier insertion would have put the command. For an anchor at index
        // 3, "after" looks at item 4 and inserts at 4; "before" looks at item 2 and inserts at 3,
        // which moves the anchor to 4. A command already standing there is not added twice.
        const int neighbour = u.After ? index + 1 : index - 1;
        if (neighbour >= 0 && neighbour < level.Count() && level.Item(neighbour).Tag == u.Command)
            continue;
        const std::string caption =
            HotKeyManager().CaptionWithHotKey(u.Command, CommandManager().GetMenuCaption(u.Command, TAmpersands::Keep));
        level.Insert(u.After ? index + 1 : index, std::make_unique<TMenuItem>(caption, u.Command));
        inserted = true;
    }
    return inserted;
}

} // namespace

void TMainForm::BuildMenus() {
    // The view is built over the menu's items, so it has to go before they are cleared.
    m_menuView.reset();
    m_mainMenu.Items().Clear();
    // A reference into the options, so the assignment below changes the stored menu itself.
    std::vector<uint8_t>& stored = Options().Internal.MainMenu;
    bool built = false;
    if (!stored.empty()) {
        try {
            MenuServices().SetMenuImages(m_mainMenu, true);
            const bool changed = BuildMenuFromData(m_mainMenu, stored.data(), stored.size());
            // New commands are added only during start-up. A rebuild later in the run, such as
            // after the user has taken one of them out, doesn't bring it back.
            const bool inserted = StartupInProgress && InsertNewCommands(m_mainMenu, Options().Internal.LastRunVer);
            if (changed || inserted)
                stored = MenuToData(m_mainMenu);
            built = true;
        } catch (const EFormatError&) {
            // A damaged customised menu stays stored; the built-in one shows.
            m_mainMenu.Items().Clear();
        }
    }
    // Reached with no customised menu stored as well as with one that could not be read.
    if (!built)
        LoadMenuFromResource(m_mainMenu, "MAIN", true);
    TCommandManager& commands = CommandManager();
    commands.AttachMenu(m_mainMenu);
    // The generated lists are made afresh for the new menu.
    commands.SetState(kCmdStateFavoritesChanged | kCmdStateRecentChanged | kCmdStateWindowsChanged, true);
    // Runs before the view is made, so the generated lists and the command states are in the tree
    // when Build reads it.
    RefreshMenuStates(m_mainMenu);
    m_menuView = std::make_unique<TMenuView>(m_mainMenu, m_frame.NativeWidget());
    m_menuView->OnClick = [](TMenuItem& item) {
        if (item.OnClick)
            item.OnClick(item);
    };
    m_menuView->Build();
    m_frame.SetMenuBar(m_menuView->Native().NativeWidget());
    m_frame.SetMenuBarVisible(!FullScreen || (Options().FS_GUI & kFullScreenMenu));
    // Made now, so the document bar and the status bar have them at hand.
    GetPopupMenu("DOCBAR");
    GetPopupMenu("STATBAR");
}

void TMainForm::EndOfStartUp() {
    // Cleared before the early return, so the closing that may follow already runs outside
    // start-up.
    StartupInProgress = false;
    if (IsSwitchPresent(TSwitch::ShutDown) || CloseWhenStarted) {
        Close();
        return;
    }
    const TInternalOptions& o = Options().Internal;
    // Tips are requested from the sixth run on, and not when the program was started with files to
    // open.
    if (o.AdviseAtStartUp && CommandLineFiles.empty() && o.RunCount > 5)
        TipsRequested = true;
    CommandManager().ShowNewCommands();
}

namespace {

// The document windows' places before full screen, put back after it.
struct TWindowPlacement {
    // May point to a document closed in the meantime, so it is only compared with the registry's
    // documents until a match is found.
    const TDoc* Doc = nullptr;
    platform::TRect Frame;
    // For state 0 the frame rectangle is put back too; for other values the state alone is enough.
    int32_t ShowState = 0;
};
std::vector<TWindowPlacement> g_fullScreenPlacements;

} // namespace

// Command 7000. The document windows come back where they were, for those
// still open.
void TMainForm::ToggleFullScreen() {
    FullScreen = !FullScreen;
    TDocDispatcher* registry = GetDocDispatcher();
    if (FullScreen) {
        // Recorded before the frame switches, while the windows still have their old places.
        g_fullScreenPlacements.clear();
        if (registry)
            for (const auto& doc : registry->Documents())
                if (TDocForm* form = TDocForm::Of(*doc))
                    g_fullScreenPlacements.push_back(
                        {doc.get(), form->Native().FrameGeometry(), form->Native().ShowState()});
    }
    m_frame.SetFullScreen(FullScreen);
    m_frame.SetMenuBarVisible(!FullScreen || (Options().FS_GUI & kFullScreenMenu));
    if (!FullScreen) {
        for (const TWindowPlacement& placed : g_fullScreenPlacements) {
            // Looked up by address, without touching the document, which may have been closed
            // during full screen. Windows opened since then have no entry and stay where they are.
            const bool open = registry && std::any_of(registry->Documents().begin(), registry->Documents().end(),
                                                      [&](const auto& doc) { return doc.get() == placed.Doc; });
            TDocForm* form = open ? TDocForm::Of(*placed.Doc) : nullptr;
            if (!form)
                continue;
            if (placed.ShowState == 0) {
                // The state comes first, so that the rectangle is applied to a window already back
                // in its normal state.
                form->Native().SetShowState(0);
                form->Native().SetFrameGeometry(placed.Frame);
            } else {
                form->Native().SetShowState(placed.ShowState);
            }
        }
        g_fullScreenPlacements.clear();
        // Restoring the windows one after another can leave a different one on top, so the active
        // document's is raised last.
        if (TDoc* active = registry ? registry->ActiveDocument() : nullptr)
            if (TDocForm* form = TDocForm::Of(*active))
                form->Native().BringToFront();
    }
    // The status bar and the document bar have full-screen rules of their own, which are applied
    // in this refresh.
    UpdateUI();
}

void TMainForm::RefreshMenuStates(TMenu& menu) {
    TCommandManager& commands = CommandManager();
    // Only the main menu holds the generated lists; a pop-up menu goes straight to the update of
    // its states.
    if (&menu == &m_mainMenu) {
        // The window list follows the open documents, the active one and
        // their captions.
        std::vector<std::string> windows;
        if (TDocDispatcher* registry = GetDocDispatcher()) {
            // With a.rtf and an active b.rtf the list is "a.rtf", "*b.rtf". Comparing these texts
            // with the last ones finds an opened, closed, moved, renamed or newly activated
            // document in one test.
            for (const auto& doc : registry->Documents())
                windows.push_back((doc.get() == registry->ActiveDocument() ? "*" : "") + DocumentCaption(*doc));
        }
        if (windows != m_listedWindows) {
            m_listedWindows = std::move(windows);
            commands.SetState(kCmdStateWindowsChanged, true);
        }
        // The lists are made before UpdateMenu, so their new items get their states in the same
        // pass.
        commands.RebuildFavoritesMenu();
        commands.RebuildRecentMenu();
        commands.RebuildWindowMenu();
    }
    commands.UpdateMenu(menu);
}

void TMainForm::SetStatusMode(uint8_t mode) {
    m_statusMode = mode;
    const bool shown = Options().Loose.ViewFlags.StatusBar;
    // Any mode but the panels shows the one shared text over the whole bar.
    m_frame.SetSimpleText(mode != kStatusPanels, m_statusText);
    // The text is measured only for a progress bar to place: every
    // keystroke sets the mode again.
    const bool progress = mode == kStatusProgress && shown;
    // The bar starts 20 pixels after the end of the text, so the text has to be set before this
    // function is called.
    m_frame.ShowProgress(progress, progress ? m_frame.StatusTextWidth(m_statusText) + 20 : 0);
}

std::string TMainForm::GetStatusText() const { return m_statusText; }

// In panel mode the text is only remembered; it appears when the mode changes.
void TMainForm::SetStatusText(const std::string& text) {
    m_statusText = text;
    m_frame.SetSimpleText(m_statusMode != kStatusPanels, text);
}

// Calls may be nested, and only the outermost one stores the status. In panel mode there is no
// text worth keeping, so an empty one is stored.
void TMainForm::PushStatus() {
    if (m_pushCount++ == 0) {
        m_pushedMode = m_statusMode;
        m_pushedText = m_statusMode != kStatusPanels ? m_statusText : std::string();
    }
}

void TMainForm::PopStatus() {
    // A pop without a push does nothing. After two pushes the first pop only lowers the count from
    // 2 to 1, and the second restores the stored status.
    if (m_pushCount == 0 || --m_pushCount > 0)
        return;
    if (m_pushedMode != kStatusPanels)
        m_statusText = m_pushedText;
    SetStatusMode(m_pushedMode);
}

// Turns a panel kind into its position in the frame, which depends on the panels the user has
// chosen; -1 when that kind is not shown.
int32_t TMainForm::FindPanel(int32_t kind) const {
    for (size_t i = 0; i < m_panelKinds.size(); ++i)
        if (m_panelKinds[i] == kind)
            return static_cast<int32_t>(i);
    return -1;
}

void TMainForm::MessageShown() {
    SetPanelText(6, "");
    InvalidateUI();
}

// Shows at most one message and tells whether it did. The message stays at the front of the queue
// while its box is open, and MessageShowing turns away a second call made from the box's event
// loop.
bool TMainForm::ShowQueuedMessage() {
    std::deque<TQueuedMessage>& queue = MessageQueue();
    if (queue.empty() || MessageShowing)
        return false;
    const TQueuedMessage message = queue.front();
    MessageShowing = true;
    try {
        if (message.OptionalId == kNoButton)
            ShowMessageBox(message.Text, message.Kind, message.Buttons);
        else
            ShowOptionalMessage(message.Text, message.Kind, message.OptionalId);
    } catch (...) {
        // A box that fails is dropped from the queue as well, otherwise the same message would
        // fail again at each attempt.
        MessageShowing = false;
        queue.pop_front();
        throw;
    }
    MessageShowing = false;
    queue.pop_front();
    return true;
}

// A text wider than its panel widens the panel for the rest of the run.
void TMainForm::SetPanelText(int32_t kind, const std::string& text) {
    // A kind that is not among the shown panels is ignored, so callers need not check the user's
    // choice.
    const int32_t index = FindPanel(kind);
    if (index < 0 || kind < 0)
        return;
    const bool owner = kind == 4 || kind == 6;
    const std::string shown = !owner && !text.empty() ? " " + text : text;
    const int32_t width = m_frame.StatusTextWidth(shown);
    // Eight pixels are kept for the margins. A text of 60 in a panel of 50 exceeds 42, so 68 is
    // recorded. The second test lets widths only grow and asks for no rebuild when the recorded
    // width is already enough.
    if (width > m_frame.PanelWidth(index) - 8 && width + 8 > m_panelWidths[size_t(kind)]) {
        m_panelWidths[size_t(kind)] = width + 8;
        // Marks the built panels as out of date; the panels themselves are changed by
        // RefreshPanels, not here.
        m_shownPanelSet = 0xFFFF;
    }
    m_frame.SetPanelText(index, shown);
}

void TMainForm::RefreshPanels() {
    TDoc* doc = GetActiveDocument();
    const TLooseSettings& o = Options().Loose;
    // Print preview has its own setting for the status bar.
    const bool shown = (doc && doc->PrintPreview ? o.PreviewViewFlags : o.ViewFlags).StatusBar;
    if (!shown || (FullScreen && !(Options().FS_GUI & kFullScreenStatusBar))) {
        m_frame.SetStatusBarVisible(false);
        return;
    }
    // Another view mode measures other things: the position panels start narrow.
    if (doc && doc->ViewMode != m_shownViewMode) {
        m_panelWidths[kPanelPageSection] = m_panelWidths[kPanelLineColumn] = 0;
        m_shownViewMode = doc->ViewMode;
        m_shownPanelSet = 0xFFFF;
    }
    const uint16_t set = Options().SBarPanels;
    // Rebuilt only when the chosen set differs from the one built or was marked out of date.
    // Otherwise just the texts are set below.
    if (set != m_shownPanelSet) {
        std::vector<platform::TFramePanel> panels;
        m_panelKinds.clear();
        for (int32_t kind = 0; kind < kPanelKindCount; ++kind) {
            if (!(set & (1u << kind)))
                continue;
            // A kind with a default of 50 and a recorded width of 68 gets 68; a recorded 20 would
            // leave it at 50.
            const int32_t width = std::max(kDefaultPanelWidths[kind], m_panelWidths[size_t(kind)]);
            panels.push_back({width, kind == kPanelStatusIcons || kind == kPanelSpellcheck});
            m_panelKinds.push_back(kind);
        }
        if (!panels.empty()) {
            panels.push_back({kFillerWidth, false});
            // The filler gets an entry too, so that m_panelKinds and the frame's panels keep the
            // same indexes.
            m_panelKinds.push_back(kFillerPanel);
        }
        m_frame.SetPanels(panels);
        m_shownPanelSet = set;
    }
    m_panelState.InsertMode = InsertMode;
    for (int32_t kind : m_panelKinds)
        if (kind != kFillerPanel)
            SetPanelText(kind, doc ? StatusPanelText(*doc, kind, m_panelState) : std::string());
    // A text that widened its panel rebuilds the panels once.
    if (m_shownPanelSet != set)
        RefreshPanels();
    m_frame.SetStatusBarVisible(true);
}

void TMainForm::GetPanelRect(int32_t index, platform::TRect& rect) const { rect = m_frame.PanelRect(index); }

// Returns the panel's kind, not its position; 255 stands for a point outside the panels or on an
// entry with a negative kind.
uint8_t TMainForm::PanelAtPoint(int32_t x, int32_t y) const {
    const int32_t index = m_frame.PanelAtPoint(x, y);
    if (index < 0 || index >= int32_t(m_panelKinds.size()) || m_panelKinds[size_t(index)] < 0)
        return 255;
    return static_cast<uint8_t>(m_panelKinds[size_t(index)]);
}

// The panel's text holds one character per icon, with '1' for on: in "010" only icon 1 is on. The
// same text drives the drawing in StatusBarDrawPanel.
bool TMainForm::IsStatusIconOn(int32_t icon) const {
    const int32_t index = FindPanel(kPanelStatusIcons);
    const std::string text = m_frame.PanelText(index);
    return index >= 0 && icon >= 0 && icon < int32_t(text.size()) && text[size_t(icon)] == '1';
}

namespace {

constexpr int32_t kIconCell = 15;
constexpr int32_t kSpellCell = 21;

// One icon centred in its 15-pixel cell, keyed by its bottom-left pixel.
void DrawStatusIcon(platform::TDeviceContext& dc, int32_t icon, const platform::TRect& rect) {
    const TBitmap& bitmap = GetStatusBarIcons().StatusIcon(icon);
    // For a panel starting at 100, icon 2 has its cell at 130, and a bitmap 9 pixels wide is drawn
    // at 133.
    const int32_t left = rect.Left + kIconCell * icon;
    DrawTransparentBitmap(dc, left + (kIconCell - bitmap.Width()) / 2, rect.Top + (rect.Height() - bitmap.Height()) / 2,
                          bitmap);
}

// The cell of the spelling strip for the background check's state; while
// checking, the animation frame moves along the cells after it.
void DrawSpellIcon(platform::TDeviceContext& dc, int32_t state, int32_t frame, const platform::TRect& rect) {
    const TBitmap& strip = GetStatusBarIcons().SpellcheckStrip();
    const int32_t cells = strip.Width() / kSpellCell;
    // State 5 with animation frame 2 takes cell 7, the pixels from 147 up to 168 of the strip. A
    // cell beyond the strip's end draws nothing.
    const int32_t cell = state == 5 ? state + frame : state;
    if (cell < 0 || cell >= cells || strip.Height() <= 0)
        return;
    const platform::TRect source{kSpellCell * cell, 0, kSpellCell * (cell + 1), strip.Height()};
    // The transparent colour is read from the bottom-left pixel of the chosen cell, so each cell
    // may have its own.
    DrawKeyedBitmap(dc, rect.Left + (rect.Width() - kSpellCell) / 2, rect.Top + (rect.Height() - strip.Height()) / 2,
                    strip, source, strip.PixelColor(source.Left, strip.Height() - 1));
}

} // namespace

void TMainForm::StatusBarDrawPanel(int32_t index, platform::TDeviceContext& dc, const platform::TRect& rect) {
    if (index < 0 || index >= int32_t(m_panelKinds.size()))
        return;
    const std::string text = m_frame.PanelText(index);
    if (m_panelKinds[size_t(index)] == kPanelStatusIcons) {
        // Both limits are needed: there are three icons, and the text may be shorter, or empty
        // without a document.
        for (int32_t icon = 0; icon < 3 && icon < int32_t(text.size()); ++icon)
            if (text[size_t(icon)] == '1')
                DrawStatusIcon(dc, icon, rect);
        return;
    }
    TDoc* doc = GetActiveDocument();
    if (m_panelKinds[size_t(index)] != kPanelSpellcheck || !doc || doc->PrintPreview)
        return;
    const bool checking = Options().Flags2 & (1u << 7);
    // With background checking switched off, the cell for state 0 is drawn whatever the document
    // has recorded.
    const int32_t state = checking ? doc->SpellCheckState : 0;
    DrawSpellIcon(dc, state, m_panelState.SpellAnimFrame, rect);
}

void TMainForm::StatusBarDblClick(int32_t x, int32_t y) {
    TDoc* doc = GetActiveDocument();
    if (!doc)
        return;
    TCommandManager& commands = CommandManager();
    switch (PanelAtPoint(x, y)) {
    case kPanelPageSection: {
        // Print layout: the left half goes to a page, the right half to a
        // section (a page when there is one section).
        int32_t kind = kGoToSection;
        if (doc->ViewMode != kViewDraft) {
            platform::TRect r;
            GetPanelRect(m_frame.PanelAtPoint(x, y), r);
            // In a panel 80 pixels wide starting at 0, x = 39 goes to a page and x = 40 to a
            // section, provided there are at least two.
            kind = x < r.Left + r.Width() / 2 || doc->SectionCount() <= 1 ? kGoToPage : kGoToSection;
        }
        commands.ExecuteCommandWithParam(kCmdGoToValue, TVarCommand_Param{"", kind});
        break;
    }
    case kPanelLineColumn:
        commands.ExecuteCommandWithParam(kCmdGoToValue, TVarCommand_Param{"", kGoToLine});
        break;
    case kPanelModified:
        if (doc->Modified)
            commands.ExecuteCommand(kCmdSave);
        break;
    case kPanelInsertMode:
        commands.ExecuteCommand(kCmdToggleInsert);
        break;
    case kPanelLanguage:
        commands.ExecuteCommand(kCmdLanguage);
        break;
    case kPanelSpellcheck:
        if (!doc->PrintPreview) {
            HotKeyManager().UnregisterEscapeHotKey();
            commands.ExecuteCommand(kCmdShowNextMisspelling);
        }
        break;
    case kPanelCharsWithoutSpaces:
    case kPanelCharsWithSpaces:
    case kPanelWords:
    case kPanelFileSize:
        commands.ExecuteCommand(kCmdWordCount);
        break;
    default:
        break;
    }
}

// An empty name means that no menu opens for the panel. A point outside the panels arrives as 255
// and gets the general menu.
std::string TMainForm::StatusBarMenuName(uint8_t kind) const {
    switch (kind) {
    // FIXME: the navigation history list (kinds 0 and 1) comes with its
    // owner. The language panel opens the toolbars' language menu instead.
    case kPanelPageSection:
    case kPanelLineColumn:
    case kPanelLanguage:
        return "";
    case kPanelSpellcheck: {
        const TDoc* doc = GetActiveDocument();
        return doc && doc->PrintPreview ? "" : "STATBAR_SPLCHCK";
    }
    case kPanelWritingTime:
    case kPanelWritingSpeed:
        return "STATBAR_WRITINGDATA";
    default:
        return "STATBAR";
    }
}

// Returns the view it opened, or null when nothing was shown. The point comes relative to the
// status bar and is turned into screen coordinates for the pop-up.
TMenuView* TMainForm::StatusBarPopup(int32_t x, int32_t y) {
    const uint8_t kind = PanelAtPoint(x, y);
    if (kind == kPanelLanguage) {
        // The recently used languages, applied to the selection as from the
        // toolbar's language button; nothing without any.
        if (GetLangManager().History().empty())
            return nullptr;
        TToolbarManager& toolbars = ToolbarManager();
        toolbars.DropDownMenuPopup(TDropDownMenu::Language, 12440);
        TMenuView& view = toolbars.MenuView(TDropDownMenu::Language);
        view.Build();
        const platform::TPoint at = m_frame.StatusBarToScreen(x, y);
        view.Native().Popup(at.X, at.Y);
        return &view;
    }
    const std::string name = StatusBarMenuName(kind);
    if (name.empty())
        return nullptr;
    TMenuView& view = GetPopupMenu(name);
    const platform::TPoint at = m_frame.StatusBarToScreen(x, y);
    view.Native().Popup(at.X, at.Y);
    return &view;
}

// Gives the item tree instead of the view. A menu already made is returned without refreshing its
// states; a missing one is made by GetPopupMenu first.
TMenu& TMainForm::PopupMenuTree(const std::string& name) {
    const auto it = m_popupMenus.find(name);
    if (it != m_popupMenus.end() && it->second.first)
        return *it->second.first;
    GetPopupMenu(name);
    return *m_popupMenus[name].first;
}

// Each menu is loaded at its first use and kept under its name. The tree is made before the view
// that refers to it, and later calls only bring states and view up to date.
TMenuView& TMainForm::GetPopupMenu(const std::string& name) {
    auto& slot = m_popupMenus[name];
    if (!slot.first) {
        slot.first = std::make_unique<TMenu>(TMenu::TKind::Popup);
        LoadMenuFromResource(*slot.first, name, true);
        CommandManager().AttachMenu(*slot.first);
        slot.second = std::make_unique<TMenuView>(*slot.first, m_frame.NativeWidget());
        slot.second->OnClick = [](TMenuItem& item) {
            if (item.OnClick)
                item.OnClick(item);
        };
    }
    // The items' states as the commands stand now.
    RefreshMenuStates(*slot.first);
    slot.second->Build();
    return *slot.second;
}

void TMainForm::StartProgress(int32_t total, const std::string& message) {
    if (!Options().Loose.ViewFlags.StatusBar)
        return;
    m_frame.SetProgressRange(0, kProgressSteps - 1);
    m_frame.SetProgressPosition(0);
    m_progressPosition = 0;
    m_progressTotal = total;
    // Set before the mode, because SetStatusMode measures this text to find where the progress bar
    // begins.
    m_statusText = message;
    SetStatusMode(kStatusProgress);
    ProgressShown = true;
}

void TMainForm::UpdateProgress(int32_t done) {
    if (!Options().Loose.ViewFlags.StatusBar || m_progressTotal <= 0)
        return;
    // For a total of 200, 100 done gives 25, and 200 done gives 50, which is limited to 49 below.
    // The 64-bit product keeps large counts from overflowing.
    const int32_t position = static_cast<int32_t>(int64_t(done) * kProgressSteps / m_progressTotal);
    // The bar only moves forward, and calls that don't reach the next step cost no redraw.
    if (position > m_progressPosition) {
        m_progressPosition = std::min(position, kProgressSteps - 1);
        m_frame.SetProgressPosition(m_progressPosition);
    }
}

void TMainForm::EndProgress(bool fill) {
    if (!Options().Loose.ViewFlags.StatusBar)
        return;
    // Fills the bar to its end for work that finished before its last reported step.
    if (fill)
        m_frame.SetProgressPosition(kProgressSteps - 1);
    SetStatusMode(kStatusPanels);
    ProgressShown = false;
}

void TMainForm::ShowFakeCaret() {
    if (TDoc* doc = GetActiveDocument())
        if (TDocForm* form = TDocForm::Of(*doc))
            form->ShowFakeCaret();
}

// Every window, as the active document may have changed meanwhile.
void TMainForm::HideFakeCaret() {
    if (const TDocDispatcher* registry = GetDocDispatcher())
        for (const auto& doc : registry->Documents())
            if (TDocForm* form = TDocForm::Of(*doc))
                form->HideFakeCaret();
}

// There is a single place to save to, so a second call before RestoreProgress replaces the first.
void TMainForm::SaveProgress() {
    m_savedProgress = {true, m_statusMode, m_progressPosition, m_progressTotal, m_statusText};
}

void TMainForm::RestoreProgress() {
    if (!m_savedProgress.Saved)
        return;
    // Copied out and cleared before use, so one save is restored only once.
    const TSavedProgress saved = m_savedProgress;
    m_savedProgress = {};
    m_progressTotal = saved.Total;
    m_progressPosition = saved.Position;
    m_statusText = saved.Message;
    if (saved.Mode == kStatusProgress) {
        m_frame.SetProgressRange(0, kProgressSteps - 1);
        m_frame.SetProgressPosition(saved.Position);
        ProgressShown = true;
    }
    // Comes last, as it shows and places the bar by the text and range set above.
    SetStatusMode(saved.Mode);
}

void TMainForm::UpdateCaption() {
    const TDocProject* current = CurrentDocProject();
    if (!current) {
        m_frame.SetCaption(BaseCaption);
        return;
    }
    // With "Thesis.qdpr" open, the caption reads: Quillane Word Processor - [Project "Thesis"].
    const std::string project = std::filesystem::path(current->FileName).stem().string();
    m_frame.SetCaption(FillMessage("%s - [Project \"%s\"]", {BaseCaption, project}));
}

void TMainForm::UpdateUI() {
    if (Terminating || UISuspended)
        return;
    // Cleared before the work, so a request made by one of the steps below stays for the next
    // refresh.
    UIRefreshNeeded = false;
    if (TDoc* doc = GetActiveDocument())
        if (TDocDispatcher* registry = GetDocDispatcher())
            registry->ApplyViewOptions(*doc);
    // The states are settled in the tree first; the view is then built from them.
    RefreshMenuStates(m_mainMenu);
    if (m_menuView)
        m_menuView->Build();
    // A toolbar pop-up opened since the last update may hide again.
    ToolbarManager().Flags &= ~kTbOpeningPopup;
    ToolbarManager().UpdateToolbars();
    // The rulers follow what changed since the last refresh: a dialog's
    // indents or margins, another paragraph under the caret, a resize, a
    // zoom or a page arrangement.
    if (TDoc* doc = GetActiveDocument())
        if (TDocForm* window = TDocForm::Of(*doc))
            window->UpdateRulers();
    RefreshPanels();
    UpdateDocBar();
    UpdateControlBoard();
    RefreshBulletModeForm();
    if (TGoToForm* goTo = GoToForm(); goTo && goTo->Visible())
        goTo->RefreshGoTo();
}

bool TMainForm::CloseQuery() {
    // An earlier acceptance must not outlast a new attempt that the user cancels.
    CloseAccepted = false;
    TDocDispatcher* registry = GetDocDispatcher();
    if (!registry)
        return FormCloseQuery();
    // A modified document's question activates its window: the document
    // active when the user asked to close is the one to remember.
    TDoc* active = registry->ActiveDocument();
    // A copy, because the questions may close documents and so change the registry's list during
    // the loop. Each one is checked again before use for the same reason.
    std::vector<TDoc*> documents;
    for (const auto& doc : registry->Documents())
        documents.push_back(doc.get());
    for (TDoc* doc : documents)
        if (registry->IsRegistered(doc))
            if (TDocForm* window = TDocForm::Of(*doc); window && !window->FormCloseQuery())
                return false;
    if (!FormCloseQuery())
        return false;
    // FormCloseQuery has just stored the document active now. It is replaced by the one active at
    // the start, if that one is still open.
    if (registry->IsRegistered(active))
        registry->ActiveAtClose = active;
    return true;
}

bool TMainForm::FormCloseQuery() {
    CloseAccepted = false;
    // The shut-down switch accepts the closing without asking about the clipboard or the project.
    if (IsSwitchPresent(TSwitch::ShutDown))
        return CloseAccepted = true;
    Closing = true;
    // The first refusal ends the questions: the project is saved only if the clipboard manager
    // agrees, and the update check runs only if both allow the closing.
    bool allowed = ClipboardManager().CanQuit();
    if (allowed)
        if (TDocProject* project = CurrentDocProject())
            allowed = project->SaveToFile();
    if (allowed && !IsProcessElevated() && PendingProgram.empty() && IsUpdateCheckDue())
        RunUpdateCheck();
    if (allowed) {
        // Leaving full screen puts the document windows back in their earlier places before the
        // window closes.
        if (FullScreen)
            ToggleFullScreen();
        CloseAccepted = true;
        // Taken now: hiding the window moves the activation among its documents.
        if (TDocDispatcher* registry = GetDocDispatcher())
            registry->ActiveAtClose = registry->ActiveDocument();
    }
    Closing = false;
    return CloseAccepted;
}

// The stored state and normal bounds, unless the command line asks for a
// state; a stored size below the least one is not taken.
void TMainForm::Show() {
    const TLooseSettings& o = Options().Loose;
    // Both sizes must reach the minimum; otherwise the frame keeps the bounds it has, position
    // included.
    if (o.MainWndCX >= kMainFormMinSize && o.MainWndCY >= kMainFormMinSize)
        m_frame.SetNormalBounds(o.MainWndX, o.MainWndY, o.MainWndCX, o.MainWndCY);
    // The switch for a maximized window wins over the one for a restored window, and the stored
    // state counts only when neither is given.
    const bool maximized = IsSwitchPresent(TSwitch::Maximized) ||
                           (!IsSwitchPresent(TSwitch::Restored) && o.MainWndState == 2);
    if (maximized)
        m_frame.ShowMaximized();
    else
        m_frame.Show();
}

void TMainForm::RememberPlacement() {
    TLooseSettings& o = Options().Loose;
    o.OpenDocDlgFilter = OpenDocDlg.FilterIndex;
    o.OpenPictDlgFilter = OpenPicDlg.FilterIndex;
    // Show tests for the same 2. The normal bounds are stored for a maximized window too, so that
    // it can be restored to them in the next run.
    o.MainWndState = m_frame.IsMaximized() ? 2 : 0;
    m_frame.NormalBounds(o.MainWndX, o.MainWndY, o.MainWndCX, o.MainWndCY);
}
void TMainForm::Close() { m_frame.Close(); }

std::string DocumentCaption(const TDoc& doc) {
    const std::string name =
        Options().General.FullPaths ? doc.FileName : std::filesystem::path(doc.FileName).filename().string();
    // Only the first flag that applies is shown, so a read-only document opened from a copy reads
    // "letter.rtf (copy)".
    if (doc.Flag(kFlagOpenedFromCopy))
        return FillMessage("%s (copy)", {name});
    if (doc.Flag(kFlagOpenedReadOnly))
        return FillMessage("%s (read-only)", {name});
    if (doc.Flag(kFlagRestoredFromSafeCopy))
        return FillMessage("%s (restored)", {name});
    return name;
}

// False as well when there is no main window.
bool IsActiveDocWindowMaximized() {
    TMainForm* form = GetMainForm();
    return form && form->Frame().ActiveSubWindowMaximized();
}

void UpdateDocumentCaptions() {
    TDocDispatcher* registry = GetDocDispatcher();
    if (!registry)
        return;
    for (const auto& doc : registry->Documents())
        if (TDocForm* window = TDocForm::Of(*doc))
            window->Native().SetTitle(DocumentCaption(*doc));
    // The window titles are set directly above; the window list in the menu picks up the new
    // captions at the refresh asked for here.
    if (TMainForm* form = GetMainForm())
        form->InvalidateUI();
}
