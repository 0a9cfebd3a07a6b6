// The document window as a target of drags from anywhere and as the source
// of a drag that leaves it.
#include "shell/DocDragDrop.h"

#include "commands/CommandManager.h"
#include "document/Document.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/Primitives.h"
#include "editing/Typing.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/text/TextUtils.h"
#include "shell/ClipboardManager.h"
#include "shell/DocDispatcher.h"
#include "shell/DocForm.h"
#include "shell/MainForm.h"

using platform::TDragMessage;
using platform::TMouseMessage;

namespace {

constexpr int32_t kCmdInsertClip = 5200;
constexpr int32_t kCmdDelete = 3200;
constexpr int32_t kEventDrop = 10020;
constexpr uint8_t kNameDragDrop = 21;

// Ctrl without Shift gives a copy. Any other key state, Ctrl with Shift included, gives a move
// when `allowed` has that bit and a copy when it does not.
uint32_t EffectFor(uint32_t keys, uint32_t allowed) {
    if ((keys & TMouseMessage::kControl) && !(keys & TMouseMessage::kShift))
        return platform::kDropCopy;
    return (allowed & platform::kDropMove) ? platform::kDropMove : platform::kDropCopy;
}

// The manager reads the dragged data for the length of one call.
struct TDataObjectSlot {
    explicit TDataObjectSlot(const platform::TMimeSource* data) {
        ClipboardManager().SetDataObject(data);
    }
    // Runs on every way out of the scope, exceptions included. The manager is closed while the
    // data object is still set, and only then is the pointer dropped, so it does not outlive the
    // call that supplied it.
    ~TDataObjectSlot() {
        ClipboardManager().Close();
        ClipboardManager().SetDataObject(nullptr);
    }
};

// The newest entry of the undo list, or null when the list is empty. Callers compare the pointer
// before and after a command to learn whether the command added an operation.
TOperation* LastOperation(TDoc& doc) {
    const auto& list = UndoList(doc);
    return list.empty() ? nullptr : list.back().get();
}

} // namespace

// One instance serves all document windows. DragOut fills it before the drag starts, the drop adds
// its operation, and FinishDragOut clears it again.
TDragState& DragState() {
    static TDragState state;
    return state;
}

// Enter decides once whether the data is usable and stores that in DropAccepted; Move and Drop
// rely on it. Enter then falls into Move, so the first point already shows a drop caret and
// returns an effect.
uint32_t TDocForm::DragMessage(const TDragMessage& message) {
    if (!IsAlive())
        return platform::kDropNone;
    TDoc& doc = *Doc;
    TClipboardManager& manager = ClipboardManager();
    switch (message.Kind) {
    case TDragMessage::Enter: {
        DropAllowed = message.Allowed;
        DropAccepted = false;
        if (!Options().DragDrop)
            return DropLastEffect = platform::kDropNone;
        {
            TDataObjectSlot slot(message.Data);
            manager.Open(0);
            // A library clip counts as droppable even when ContentKind reports nothing to paste,
            // so both are asked while the manager is open.
            DropOffersClip = manager.HasFormat(kClipFormatClipLib);
            DropAccepted = (manager.ContentKind() != kClipNothing || DropOffersClip) &&
                           (message.Allowed & (platform::kDropCopy | platform::kDropMove));
        }
        if (!DropAccepted)
            return DropLastEffect = platform::kDropNone;
        HideCaret();
        Set(TextDrag | OleDragOver, true);
        Set(DragStatusShown, false);
        [[fallthrough]];
    }
    case TDragMessage::Move: {
        if (!DropAccepted)
            return platform::kDropNone;
        // The mouse handling moves the drop caret and scrolls near the edges.
        TMouseMessage move;
        move.Kind = TMouseMessage::Move;
        move.X = message.X;
        move.Y = message.Y;
        // The left button is added so that the simulated move reads as a drag with the button
        // held.
        move.Keys = message.Keys | TMouseMessage::kLeft;
        // Far off any screen, yet half the minimum, so that subtracting it from a coordinate still
        // fits: 2000 + 1073741824 does not overflow.
        DownScreenX = DownScreenY = INT32_MIN / 2;
        // When this window is also the drag's source, the flag is lifted for the one call and put
        // back, so the move is handled like that of a drag from elsewhere.
        const bool wasOut = Has(OleDragOut);
        Set(OleDragOut, false);
        WMMouseMove(move);
        Set(OleDragOut, wasOut);
        return DropLastEffect = EffectFor(message.Keys, DropAllowed);
    }
    case TDragMessage::Leave:
        CancelMouseMode();
        return platform::kDropNone;
    case TDragMessage::Drop:
        break;
    }

    CancelMouseMode();
    if (!DropAccepted)
        return platform::kDropNone;
    // Worked out again from the keys of the drop itself, which may differ from those of the last
    // move.
    const uint32_t effect = EffectFor(message.Keys, DropAllowed);
    // A drag that came back to its own window moves as the window's own drop,
    // and the source is told nothing happened so that it deletes nothing.
    if (message.FromThisWindow && Has(OleDragOut)) {
        Set(OleDragOut, false);
        const uint32_t state = TextDrag | DropCaretShown | (effect == platform::kDropCopy ? uint32_t(DragCopy) : 0u);
        if (doc.HasSelection())
            Drop(state);
        // DragOut is still waiting in StartDrag at this point, so its flag is set again;
        // FinishDragOut clears it for good.
        Set(OleDragOut, true);
        return platform::kDropNone;
    }
    TDataObjectSlot slot(message.Data);
    manager.Open(0);
    // Everything needed is read into locals here, because the manager is closed before the
    // document is touched and the paste opens it anew.
    const bool pastable = manager.ContentKind() != kClipNothing;
    const bool clip = manager.HasFormat(kClipFormatClipLib);
    const std::vector<std::string> files = manager.FileList();
    const TClipContentKind kind = manager.ContentKind();
    manager.Close();
    doc.PushFlags(kFlagKeepView);
    doc.SetFlag(kFlagKeepView, true);
    doc.PlaceCaret(doc.Caret, TDoc::kCaretClearSelection);
    doc.PopFlags();
    TSoundManager* sounds = SoundManager();
    if (sounds)
        sounds->DisableSounds();
    try {
        if (pastable && kind != kClipFiles) {
            manager.Open(0);
            // Source is set only while a drag from one of this program's windows runs. Then a
            // paste that really added an operation is recorded, for FinishDragOut to link with the
            // deletion.
            const TOperation* before = LastOperation(doc);
            PasteClipboard(doc, TPastePlain::No, 0);
            if (DragState().Source && LastOperation(doc) != before)
                DragState().DropOperation = LastOperation(doc);
        } else if (clip) {
            CommandManager().ExecuteCommand(kCmdInsertClip);
        } else if (!files.empty()) {
            // Ctrl asks for links to the files.
            if ((message.Keys & TMouseMessage::kControl) && !(message.Keys & TMouseMessage::kShift)) {
                if (TDocDispatcher* registry = GetDocDispatcher())
                    registry->InsertDroppedFiles(doc, files, TDocDispatcher::kDropHyperlinks);
            } else {
                InsertFilesAtCaret(doc, files);
            }
        }
    } catch (...) {
        // Sounds are switched on again on the failing path too; otherwise the disabling above
        // would have no counterpart.
        if (sounds)
            sounds->EnableSounds();
        throw;
    }
    if (sounds)
        sounds->EnableSounds();
    PlayEvent(kEventDrop);
    // The source learns the effect from this value; on a move it deletes its selection.
    return effect;
}

void TDocForm::DragOut() {
    TDoc& doc = *Doc;
    if (Has(AutoScrollTimer))
        m_window.SetDragTimer(0);
    Set(AutoScrollTimer, false);
    EraseDropCaret();
    Set(OleDragOut, true);
    if (TMainForm* main = GetMainForm())
        main->SetStatusMode(kStatusPanels);
    TClipboardManager& manager = ClipboardManager();
    // The selection is rendered before the drag starts, so the target gets the content as it was
    // then. The shared pointer lets the callback keep the bytes alive however often it is copied.
    std::vector<platform::TMimeItem> items = manager.RenderSelection(doc);
    std::vector<std::string> types;
    for (const platform::TMimeItem& item : items)
        types.push_back(item.Type);
    DragState() = {Doc, nullptr};
    auto shared = std::make_shared<std::vector<platform::TMimeItem>>(std::move(items));
    const uint32_t effect = m_window.StartDrag(
        types,
        [shared](const std::string& type) {
            for (const platform::TMimeItem& item : *shared)
                if (item.Type == type)
                    return item.Bytes;
            return std::string();
        },
        platform::kDropCopy | platform::kDropMove);
    // If the document was detached or the program began closing during the drag, nothing is
    // deleted and only the shared state is cleared.
    if (!IsAlive()) {
        DragState() = {};
        return;
    }
    FinishDragOut(effect);
}

// Completes a move by deleting the dragged selection; after a copy or a refused drop it just
// resets the state.
void TDocForm::FinishDragOut(uint32_t effect) {
    TDoc& doc = *Doc;
    if (effect == platform::kDropMove && doc.HasSelection()) {
        TOperation* target = DragState().DropOperation;
        const TOperation* before = LastOperation(doc);
        // The override makes the deletion carry the drag-and-drop name in the undo list, and it is
        // lifted right after so later operations keep their own names.
        UndoStoreOf(doc).UndoNameOverride = kNameDragDrop;
        CommandManager().CommandDocument = &doc;
        CommandManager().ExecuteCommand(kCmdDelete);
        CommandManager().CommandDocument = nullptr;
        UndoStoreOf(doc).UndoNameOverride = kNoNameOverride;
        TOperation* deletion = LastOperation(doc);
        // Links are made only if the deletion added an operation and the drop was made in this
        // program. Dragging from A to B ties A's deletion to B's paste, and each names the other's
        // document to activate on undo and redo.
        if (deletion && deletion != before && target) {
            deletion->LinkedOperation = target;
            target->LinkedOperation = deletion;
            deletion->ActivateOnUndo = deletion->ActivateOnRedo = &target->Doc;
            target->ActivateOnUndo = target->ActivateOnRedo = &doc;
            target->NameIndex = kNameDragDrop;
        }
    }
    DragState() = {};
    Set(OleDragOut | TextDrag | DragCopy | ClickPending, false);
}
