/*
 * Routes the control board's format palette, list and style commands to the code that runs them,
 * by wrapping the two hooks through which commands reach the document dialogs. The palette and the
 * style panel have runners of their own, while the list commands start here. Those act on the list
 * panel's own document and highlighted list, not on the document passed to the hook, and do
 * nothing without a panel or a document.
 */
#include "dialogs/panels/PanelCommands.h"

#include "commands/CommandDialogServices.h"
#include "commands/CommandShellServices.h"
#include "dialogs/panels/FormatPalPanel.h"
#include "dialogs/panels/ListPanel.h"
#include "dialogs/panels/StylePanel.h"
#include "dialogs/styles/ListDialogs.h"
#include "dialogs/styles/ListForm.h"
#include "dialogs/styles/ListGallery.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "editing/EditOperations.h"
#include "editing/ListCommands.h"
#include "editing/OperationEntry.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

constexpr int32_t kCmdSelectListParagraphs = 9330, kCmdIncludeInList = 9331, kCmdNewListFormat = 9332,
                  kCmdUseListTemplate = 9333, kCmdEditHighlightedList = 9334, kCmdRemoveHighlightedList = 9335;
constexpr int32_t kAllListKinds = 3;

// The ids have to stay consecutive, because this is a plain range test from 9330 to 9335.
bool IsListPanelCommand(int32_t id) { return id >= kCmdSelectListParagraphs && id <= kCmdRemoveHighlightedList; }

// Has to accept the same ids as RunPanelCommand: an id accepted here no longer reaches the hooks
// that were installed earlier.
bool IsPanelCommand(int32_t id) {
    return IsFormatPaletteCommand(id) || IsListPanelCommand(id) || IsStylePanelCommand(id);
}

void FocusDocument(TDoc& doc) {
    if (doc.Window())
        doc.Window()->SetFocus();
}

// A new list for the selection from the gallery's current list of the
// panel's kind (of the highlighted list's kind when the panel shows all).
void NewListFormat(TDoc& doc, TListManager& panel) {
    if (!ListFormatEditable(doc))
        return;
    const bool allKinds = Options().LstMan_ShowLists >= kAllListKinds;
    int32_t kind = allKinds ? 0 : Options().LstMan_ShowLists;
    // With filter 1 the kind is 1 and stays fixed in the dialog. With filter 3 a highlighted list
    // of kind 2 gives 2, and no highlight gives 0.
    if (allKinds)
        if (const TAutoList* highlighted = doc.Lists.Get(panel.HighlightedList()))
            kind = std::clamp(highlighted->Kind(), 0, kAllListKinds - 1);
    LoadListGallery(false);
    const int32_t entry = ListGallery().DefaultEntry(kind);
    // The dialog gets a copy of the gallery entry, or an empty list when the kind has no default
    // entry. The choice holds only a raw pointer, so this owner has to outlive the dialog.
    std::unique_ptr<TAutoList> start =
        entry >= 0 ? CopyListLevels(ListGallery().Entry(entry)) : std::make_unique<TAutoList>();
    TListDialogChoice choice;
    choice.List = start.get();
    const uint8_t flags = allKinds ? kListDlgLowerHalf : kListDlgLowerHalf | kListDlgFixedKind;
    if (!ShowListDialog(choice, doc, "New List Format", nullptr, flags) || !choice.Chosen)
        return;
    // The document takes the chosen list over first, since the command names it by handle.
    const TAutoListHandle added = doc.Lists.Add(std::move(choice.Chosen));
    ExecuteCommand(doc, TApplyListArgs{added});
}

// The highlighted list edited with the level formats its paragraphs share.
void EditHighlightedList(TDoc& doc, TAutoListHandle handle) {
    const TAutoList* list = doc.Lists.Get(handle);
    if (!list)
        return;
    // The dialog shows this separate list, and the document's own goes along in the options;
    // nothing in the document changes until the command below.
    std::unique_ptr<TAutoList> shown = ListWithSharedIndents(doc, handle, *list, false);
    TListDialogChoice choice;
    choice.List = shown.get();
    TGenerateListPreviewOptions options;
    options.DocumentList = list;
    if (!ShowListDialog(choice, doc, "Edit List Format", &options, 0) || !choice.Chosen)
        return;
    // The command gets a raw pointer; the choice still owns the list while it runs.
    ExecuteCommand(doc, TFormatAutoListArgs{handle, choice.Chosen.get()});
}

void RunListPanelCommand(int32_t id) {
    TListManager* panel = ListManager();
    TDoc* doc = panel ? panel->Document() : nullptr;
    if (!panel || !doc)
        return;
    const TAutoListHandle list = panel->HighlightedList();
    switch (id) {
    case kCmdSelectListParagraphs: panel->SelectListParagraphs(); break;
    case kCmdIncludeInList:
        if (list == kNoAutoList || !ListFormatEditable(*doc))
            break;
        // A list used by a style is refused with a message; the focus returns to the document
        // either way.
        if (StyleUsesList(*doc, list))
            ShowInfo("Sorry but you cannot include the document selection in a style-controlled list.");
        else
            ExecuteCommand(*doc, TApplyListArgs{list});
        FocusDocument(*doc);
        break;
    case kCmdNewListFormat: NewListFormat(*doc, *panel); break;
    case kCmdUseListTemplate:
        if (list == kNoAutoList)
            break;
        ExecuteCommand(*doc, TStartNewListArgs{list});
        // Follows the command, which still needs the handle read above; the panel then has no
        // highlight for this document.
        panel->ForgetHighlight();
        FocusDocument(*doc);
        break;
    case kCmdEditHighlightedList:
        if (list != kNoAutoList)
            EditHighlightedList(*doc, list);
        break;
    case kCmdRemoveHighlightedList:
        if (list == kNoAutoList)
            break;
        ExecuteCommand(*doc, TRemoveListArgs{list});
        FocusDocument(*doc);
        break;
    default: break;
    }
}

void RunPanelCommand(int32_t id) {
    if (IsFormatPaletteCommand(id))
        RunFormatPaletteCommand(id);
    else if (IsStylePanelCommand(id))
        RunStylePanelCommand(id);
    else if (IsListPanelCommand(id)) {
        RunListPanelCommand(id);
        // Runs after each list command, even one that found nothing to do.
        if (CommandShellServices().InvalidateUI)
            CommandShellServices().InvalidateUI();
    }
}

} // namespace

void InstallPanelCommands() {
    TCommandDialogServices& s = CommandDialogServices();
    // The earlier hooks are copied before being replaced, so the new ones can pass on ids that are
    // not the panels'. Either may be empty, hence the tests before the calls.
    auto has = s.HasDocumentDialog;
    auto run = s.RunDocumentDialog;
    s.HasDocumentDialog = [has](int32_t id) { return IsPanelCommand(id) || (has && has(id)); };
    s.RunDocumentDialog = [has, run](int32_t id, TDoc& doc) {
        if (IsPanelCommand(id))
            RunPanelCommand(id);
        else if (has && run && has(id))
            run(id, doc);
    };
}
