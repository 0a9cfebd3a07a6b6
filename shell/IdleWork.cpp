// The main window's work for when the message queue runs empty: the deferred
// requests that other parts of the program leave in its flags, carried out
// in a fixed order, once per burst of messages.
#include "shell/MainForm.h"

#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "document/Document.h"
#include "document/Page.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/UserActivity.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/SpellcheckManager.h"
#include "platform/Application.h"
#include "platform/Cursor.h"
#include "shell/ClipboardManager.h"
#include "shell/DocBar.h"
#include "shell/DocDispatcher.h"
#include "shell/DocForm.h"

namespace {

constexpr int32_t kCmdTips = 101100;

const char* const kDropOnDocButton =
    "Sorry, but you cannot drop an item onto a document button.\r\rBut if you drag the item over a document button "
    "without releasing the mouse button for about a second, the corresponding document window will be activated "
    "and you can then drag the item into the document window.";

// Scrolls the view to the edited header or footer area of its page, with a
// margin above and below, so that the user sees where typing goes.
void ScrollToEditedHeaderFooter(TDoc& doc) {
    constexpr int32_t kMargin = 15;
    if (!doc.IsEditingHeaderFooter() || !doc.Window() || doc.EditedPage < 0 || doc.EditedPage >= doc.PageCount())
        return;
    const TPage& page = *doc.Pages[static_cast<size_t>(doc.EditedPage)];
    const TFragment range = doc.EditedHeaderFooterRange();
    int32_t top = INT32_MAX, bottom = INT32_MIN;
    for (int32_t p = std::max(0, range.Start.Par); p <= range.End.Par && p < doc.ParCount(); ++p)
        for (const auto& line : doc.Par(p).Lines) {
            if (line->Page.Get() != &page)
                continue;
            const int32_t lineTop = page.ViewRect.Top + doc.ApplyZoom(line->Y);
            top = std::min(top, lineTop);
            bottom = std::max(bottom, lineTop + line->DrawHeight());
        }
    if (top > bottom)
        return;
    // Only the vertical position moves: the area spans the page's width.
    const int32_t left = doc.ScrollPos.X;
    const platform::TRect area{left, top - kMargin, left + doc.Window()->ViewRect().Width(), bottom + kMargin};
    doc.ScrollTo(doc.ScrollPositionToShow(area, 0));
}

} // namespace

void TMainForm::DoIdleWork() {
    if (Terminating || StartupInProgress || EmergencySaveRunning || GetMainForm() != this)
        return;
    TDocDispatcher* registry = GetDocDispatcher();

    // 1. The clipboard changed: a new content goes to the history; the paste
    // commands' states follow.
    if (ClipboardChanged && TimeSinceUserActivity(50)) {
        ClipboardChanged = false;
        TClipboardManager& clipboard = ClipboardManager();
        if ((clipboard.Collecting || Options().ClprdHstr) && clipboard.Open(0)) {
            if (clipboard.HasChanged()) {
                if (clipboard.Collecting)
                    clipboard.CollectIntoRezudiDude();
                else
                    clipboard.AddHistoryItem();
            }
            clipboard.Close();
        }
        InvalidateUI();
    }
    // 3. Per document: a window waiting to show its caret shows it.
    if (registry)
        for (auto it = registry->Documents().rbegin(); it != registry->Documents().rend(); ++it)
            if (TDocForm* window = TDocForm::Of(**it))
                if (window->Has(TDocForm::CaretPending))
                    window->ShowCaret();
    // 4. However many changes asked for it, one refresh.
    if (UIRefreshNeeded || StyleBoxRefreshNeeded) {
        StyleBoxRefreshNeeded = false;
        UpdateUI();
        ++UIRefreshCount;
    }
    if (HeaderFooterScrollPending) {
        HeaderFooterScrollPending = false;
        if (TDoc* doc = registry ? registry->ActiveDocument() : nullptr)
            ScrollToEditedHeaderFooter(*doc);
    }
    RestoreCursorNeeded = false;
    SideBySideRestoreNeeded = false;
    NoteScrollNeeded = false;
    // 8, 9. Cleared first: a command not available must not be asked for again.
    if (TipsRequested) {
        TipsRequested = false;
        CommandManager().ExecuteCommand(kCmdTips);
    }
    if (RezudiDudeRequested) {
        RezudiDudeRequested = false;
        CommandManager().ExecuteCommand(kCmdShowRezudiDude);
    }
    // 12. One queued message at a time; a message box's own loop idles too.
    ShowQueuedMessage();
    if (RelayoutAllNeeded) {
        RelayoutAllNeeded = false;
        if (registry)
            registry->RelayoutAll();
    }
    if (m_frame.IsEnabled())
        ProgressShown = false;
    // 16. The next misspelling, once the user pauses.
    if (SpellMenuPending && TimeSinceUserActivity(10)) {
        SpellMenuPending = false;
        if (registry && registry->ActiveDocument())
            GetSpellcheckManager().GoToNextSpellingProblem();
        NoteUserActivity();
    }
    // 18. Waits until the document can be activated.
    if (DocToActivate && registry) {
        TDoc* doc = DocToActivate;
        DocToActivate = nullptr;
        if (registry->IsRegistered(doc)) {
            registry->SetActiveDocument(doc);
            doc->Activate();
            if (TDocWindow* window = doc->Window())
                window->BringToFront();
        }
    }
    if (DocButtonDropRefused) {
        DocButtonDropRefused = false;
        ShowInfo(kDropOnDocButton);
    }
    // 19. The close button of a document button goes once the pointer left it.
    if (DocBar().HotDoc()) {
        const platform::TPoint at = DocBar().ScreenToClient(platform::CursorPosition());
        DocBar().CheckHotButton(at.X, at.Y);
    }
}
