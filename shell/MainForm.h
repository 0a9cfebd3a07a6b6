#pragma once

#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/dialogs/ExtDlgs.h"
#include "foundation/ui/Menus.h"
#include "platform/MainFrame.h"

#include "shell/StatusPanels.h"

#include <array>
#include <exception>
#include <map>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDoc;
class TDocBar;
namespace platform {
class TIntervalTimer;
}

// The main window's timers by id, with their intervals in milliseconds.
enum TMainTimer : int32_t {
    kTimerUpkeep = 1,
    kTimerFontSort = 2,
    kTimerSpellStep = 9,
    kTimerSpellAnim = 10,
    kTimerAutoScroll = 11,
    kTimerCallback = 12,
    kTimerDocBarHover = 13,
    kTimerPeriodic = 100,
};

// Set while the exception hook saves and closes the document whose sensitive
// operation failed; timers, idle work and other instances wait meanwhile.
extern bool EmergencySaveRunning;

constexpr int32_t kMainFormMinSize = 370;
constexpr int32_t kPanelKindCount = 13;
// The panel kind of the filler after the chosen panels.
constexpr int32_t kFillerPanel = -1;

enum TStatusMode : uint8_t { kStatusPanels = 0, kStatusProgress = 1, kStatusText = 2 };

// The main window: the frame that holds every document window, its menus,
// the status bar with its panels and progress bar, and the title.
class TMainForm {
public:
    TMainForm();
    ~TMainForm();
    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    // The main menu: the user's customised one ("MainMenu"), else the
    // "_MENU" resource "MAIN"; choosing an item runs its command. During
    // start-up a customised menu takes the commands added since the last run.
    void BuildMenus();
    TMenu& MainMenu() { return m_mainMenu; }
    TMenuView* MainMenuView() { return m_menuView.get(); }

    // --- Status bar ---
    void SetStatusMode(uint8_t mode);
    uint8_t StatusMode() const { return m_statusMode; }
    std::string GetStatusText() const;
    void SetStatusText(const std::string& text);
    void PushStatus();
    void PopStatus();
    // The panel of a kind, or -1.
    int32_t FindPanel(int32_t kind) const;
    void SetPanelText(int32_t kind, const std::string& text);
    const std::vector<int32_t>& PanelKinds() const { return m_panelKinds; }
    // The kind of the panel under a status bar point; 255 for none.
    uint8_t PanelAtPoint(int32_t x, int32_t y) const;
    bool IsStatusIconOn(int32_t icon) const;
    // The rectangle of the panel at that index, in status bar coordinates.
    void GetPanelRect(int32_t index, platform::TRect& rect) const;
    // The owner-drawn panels: the status icons and the spelling icon.
    void StatusBarDrawPanel(int32_t index, platform::TDeviceContext& dc, const platform::TRect& rect);
    // By the panel under the point: Go To, save, insert mode, language, next
    // misspelling, word count.
    void StatusBarDblClick(int32_t x, int32_t y);
    // The pop-up menu's resource for a panel kind ("" for none).
    std::string StatusBarMenuName(uint8_t kind) const;
    // Shows the status bar's pop-up menu for the point; null when none shows.
    TMenuView* StatusBarPopup(int32_t x, int32_t y);
    // A pop-up menu from the "_MENU" resource, made on first use; choosing
    // an item runs its command.
    TMenuView& GetPopupMenu(const std::string& name);
    // The item tree of such a menu, made on first use and kept.
    TMenu& PopupMenuTree(const std::string& name);

    // --- Progress ---
    void StartProgress(int32_t total, const std::string& message);
    void UpdateProgress(int32_t done);
    void EndProgress(bool fill);
    // While a document opens during another long task, that task's progress
    // is kept and brought back afterwards.
    void SaveProgress();
    void RestoreProgress();
    bool ProgressRunning() const { return m_statusMode == kStatusProgress; }

    // While another window has the focus (Go To), the active document keeps
    // showing its caret.
    void ShowFakeCaret();
    void HideFakeCaret();

    // --- Caption and refresh ---
    // The base caption, or with a current document project its name in brackets.
    void UpdateCaption();
    void InvalidateUI() { UIRefreshNeeded = true; }
    // After every message box: panel 6 cleared, the interface marked for refresh.
    void MessageShown();
    // The idle work's message step: the first queued message, unless one is
    // showing already (a message box runs its own loop, which idles too).
    // True when one was shown.
    bool ShowQueuedMessage();
    void UpdateUI();
    // The save dialogs' file types: the typed name takes the chosen type's
    // extension.
    void SaveAsDlgTypeChange(platform::TFileDialogHandle& dialog, int32_t filterIndex);
    void SavePictDlgTypeChange(platform::TFileDialogHandle& dialog, int32_t filterIndex);
    // Once the loop runs: start-up is over; with the ShutDown switch the
    // window closes, else tips may be due and new commands are shown.
    void EndOfStartUp();
    // The window part of full screen: the whole screen, the menu and the
    // status bar only when "FS_GUI" keeps them.
    void ToggleFullScreen();
    // The frame's close query: every document window's own question about
    // unsaved changes, then FormCloseQuery; false keeps the window open.
    bool CloseQuery();
    bool FormCloseQuery();
    void Show();
    void Close();
    // Into the options before they are saved.
    void RememberPlacement();

    // --- Timers, hooks and messages from other instances ---
    // Every timer of the window starts with it; their jobs wait for the end
    // of start-up.
    void StartTimers();
    void StopTimers();
    bool IsTimerRunning(int32_t id) const;
    int32_t TimerInterval(int32_t id) const;
    // Starts (again) or stops one timer of the table.
    void StartTimer(int32_t id, int32_t intervalMs);
    void StopTimer(int32_t id);
    void OnTimer(int32_t id);
    // Timer 100: backups, then safe copies when "AutoSave" minutes passed.
    void PeriodicPass();
    void BackupPass();
    void SafeCopyPass();
    // An exception that escaped an event handler. Inside a sensitive
    // operation its document is saved as far as the user wants, then closed.
    void HandleException(std::exception_ptr error);
    // Requests from another instance (TInstanceRequest codes).
    int32_t HandleInstanceRequest(uint32_t code, const std::string& fileName);
    void BringToFront();
    void ApplicationActivated(bool active);
    // The session ends: true when every document could be closed.
    bool QueryEndSession();
    void FilesDropped(const std::vector<std::string>& files);
    void SystemColorsChanged();
    // Timer 9: one step of the active document's background spell check or
    // of its language scan. Timer 10: the spelling icon's next frame.
    void SpellCheckStep();
    void SpellAnimationStep();
    // Set while the spell-check dialog runs.
    bool SpellCheckPaused = false;
    // Background work that freed much of what it made has ended: the heap
    // hands its free pages back once the user rests.
    bool HeapTrimDue = false;
    // Called when the message queue runs empty, in a fixed order of steps.
    void DoIdleWork();
    // How many times the idle work refreshed the interface.
    int32_t UIRefreshCount = 0;

    // --- Document bar ---
    TDocBar& DocBar() { return *m_docBar; }
    // The bar as the options and the registry stand: its buttons when the
    // list changed, the active button, side, thickness and visibility.
    void UpdateDocBar();

    platform::TMainFrame& Frame() { return m_frame; }
    // The area left for document windows: the client area without the menu,
    // the toolbars, the document bar and the status bar.
    platform::TRect GetDocumentArea() const { return m_frame.DocumentAreaRect(); }

    // The common dialogs of the main window.
    TExOpenDialog OpenDocDlg;
    TOpenPictureDialog OpenPicDlg;
    TExSaveDialog SaveAsDlg;
    TSavePictureDialog SavePictDlg;
    TExSaveDialog SaveAsZipDlg;
    TExSaveDialog SaveAsWebDlg;
    TExSaveDialog SaveAsEbookDlg;
    TExOpenDialog OpenDocProjectDlg;
    TExSaveDialog SaveDocProjectDlg;

    std::string BaseCaption;
    // 0 insert, 1 overwrite.
    uint8_t InsertMode = 0;
    bool FullScreen = false;
    bool UIRefreshNeeded = false;
    bool UISuspended = false;
    bool ProgressShown = false;
    bool MessageShowing = false;
    bool Closing = false;
    bool StartupInProgress = true;
    bool TipsRequested = false;
    bool DocBarRebuildNeeded = false;
    bool DocBarSelectNeeded = false;
    bool CloseAccepted = false;
    // A printing run ends once its documents are printed.
    bool CloseWhenStarted = false;
    // Set by the application's termination; UpdateUI does nothing then.
    bool Terminating = false;
    // Deferred work for the idle pass.
    bool ClipboardChanged = false;
    uint64_t ClipboardChangeTick = 0;
    bool StyleBoxRefreshNeeded = false;
    // A toolbar's drop-down panel is open.
    bool ToolbarDropDownOpen = false;
    bool RestoreCursorNeeded = false;
    // Header and footer editing began or moved: its area comes into view.
    bool HeaderFooterScrollPending = false;
    bool SideBySideRestoreNeeded = false;
    bool NoteScrollNeeded = false;
    bool RezudiDudeRequested = false;
    bool ClipLibraryRefreshNeeded = false;
    bool RelayoutAllNeeded = false;
    bool SpellMenuPending = false;
    bool DocButtonDropRefused = false;
    bool SendDownKeyPending = false;
    bool BackupPassRunning = false;
    TDoc* DocToActivate = nullptr;
    uint64_t LastSafeCopyTick = 0;
    uint8_t SpellAnimFrame = 0;
    // A control's optional call every 150 ms.
    std::function<void()> Timer12Callback;

private:
    void SetUpDialogs();
    void InstallHooks();
    void RemoveHooks();
    void DocumentUpkeep(TDoc& doc);
    // False when the copy could not be written.
    bool BackUpDocument(TDoc& doc);
    // The generated lists (of the main menu) and the items' states.
    void RefreshMenuStates(TMenu& menu);
    void RefreshPanels();
    void CreateDocBar();

    platform::TMainFrame m_frame;
    std::map<std::string, std::pair<std::unique_ptr<TMenu>, std::unique_ptr<TMenuView>>> m_popupMenus;
    TPanelState m_panelState;
    TMenu m_mainMenu{TMenu::TKind::Main};
    // The documents the window list was built for ("*" marks the active one).
    std::vector<std::string> m_listedWindows;
    std::unique_ptr<TMenuView> m_menuView;
    uint8_t m_statusMode = kStatusPanels;
    std::string m_statusText;
    int32_t m_pushCount = 0;
    uint8_t m_pushedMode = kStatusPanels;
    std::string m_pushedText;
    uint16_t m_shownPanelSet = 0xFFFF;
    uint8_t m_shownViewMode = 0;
    std::array<int32_t, kPanelKindCount> m_panelWidths{};
    std::vector<int32_t> m_panelKinds;
    int32_t m_progressTotal = 0;
    int32_t m_progressPosition = 0;
    struct TSavedProgress {
        bool Saved = false;
        uint8_t Mode = kStatusPanels;
        int32_t Position = 0;
        int32_t Total = 0;
        std::string Message;
    } m_savedProgress;
    std::map<int32_t, std::unique_ptr<platform::TIntervalTimer>> m_timers;
    // The width the toolbar rows were last fitted to.
    int32_t m_toolbarWidth = -1;
    // Per document: the tick of its last backup.
    std::map<const TDoc*, uint64_t> m_lastBackup;
    std::unique_ptr<TDocBar> m_docBar;
    // The options the bar was last built with.
    bool m_docBarExts = false;
    bool m_docBarFlat = true;
};

// Every document window's caption: its name ("FullPaths": the whole path)
// with "(copy)", "(read-only)" or "(restored)" as the document is.
std::string DocumentCaption(const TDoc& doc);
void UpdateDocumentCaptions();
// Whether the frame's active document window fills the document area.
bool IsActiveDocWindowMaximized();

// Null before the main window is made and after it is freed.
TMainForm* GetMainForm();
// Made by the program's start-up, freed at shutdown.
TMainForm& CreateMainForm();
void FreeMainForm();
