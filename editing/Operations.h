#pragma once

#include "document/Line.h"
#include "document/TextPos.h"
#include "foundation/text/WideStringList.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class TDoc;

// The marker value of a state that undo and redo cannot reach.
constexpr int32_t kNoUndoMarker = INT32_MIN; // 0x80000000

// The undo names, shown after "&Undo " and "&Redo " and in the progress text.
constexpr int kOperationNameCount = 64;
extern const std::array<std::string_view, kOperationNameCount> OperationNames;

// The name index a command may leave for the operation entry: none.
constexpr uint8_t kNoNameOverride = 255;

// One recorded change. A step holds the state the document does not have
// now; each call swaps it with the live state, so the same call undoes and
// redoes. A step is made holding the new state, applied once with Redo and
// then handed to AddSubOperation.
class TSubOperation {
public:
    explicit TSubOperation(TDoc& doc) : Doc(doc) {}
    virtual ~TSubOperation() = default;
    TSubOperation(const TSubOperation&) = delete;
    TSubOperation& operator=(const TSubOperation&) = delete;

    virtual void Undo() = 0;
    virtual void Redo() { Undo(); }

    TDoc& Doc;
};

// One command's change: its steps and the selection and caret around it.
class TOperation {
public:
    // Takes the next serial number and the document's selection and caret;
    // in header/footer editing also the results of the dependent fields there.
    TOperation(TDoc& doc, uint8_t nameIndex);
    ~TOperation();
    TOperation(const TOperation&) = delete;
    TOperation& operator=(const TOperation&) = delete;

    bool IsEmpty() const { return Steps.empty(); }
    // Long operations show progress while they are undone or redone.
    bool IsLong() const { return Steps.size() >= 50; }
    // Records the header/footer state after the change; called before committing.
    void Finish();
    // Pairs of (result text, field) of the dependent fields in the header or
    // footer being edited.
    void SnapshotFieldResults(TWideStringList& list);
    void RestoreFieldResults(const TWideStringList* list, TObjectHandle scope);
    void Undo();
    void Redo();

    std::unique_ptr<TWideStringList> FieldResultsBefore;
    std::unique_ptr<TWideStringList> FieldResultsAfter;
    TObjectHandle FieldScopeBefore = kNoObject;
    TObjectHandle FieldScopeAfter = kNoObject;
    uint32_t Serial = 0;
    // Set by the key handling on the operation it just committed: one typed
    // or key-deleted character above 32, a space (or deleted no-break space),
    // and whether the key was Delete or Backspace.
    uint8_t WordChar = 0;
    uint8_t SpaceChar = 0;
    uint8_t IsDeletion = 0;
    uint8_t JoinedWithPrevious = 0;
    std::vector<std::unique_ptr<TSubOperation>> Steps;
    TDoc& Doc;
    uint8_t NameIndex = 0;
    TCompoundFragment SelectionBefore;
    TCompoundFragment SelectionAfter;
    TTextPos CaretBefore;
    TTextPos CaretAfter;
    uint8_t ScrollToCaret = 1;
    // The other half of a move between two documents; each points to the other.
    TOperation* LinkedOperation = nullptr;
    TDoc* ActivateOnUndo = nullptr;
    TDoc* ActivateOnRedo = nullptr;
};

// The undo list of one document. UndoIndex and the three markers are the
// document's UndoPos, SavedUndoPos, SafeCopyUndoPos and FurtherUndoPos (the
// backup marker).
class TUndoStore {
public:
    TUndoStore() = default;
    ~TUndoStore();
    TUndoStore(const TUndoStore&) = delete;
    TUndoStore& operator=(const TUndoStore&) = delete;

    // Committed operations, oldest first.
    std::vector<std::unique_ptr<TOperation>> UndoList;
    // A stack; null entries record nothing. The creator owns the operations.
    std::vector<TOperation*> OpenOperations;
    uint8_t UndoNameOverride = kNoNameOverride;
    // The operations opened by the document engine's own brackets.
    std::vector<std::unique_ptr<TOperation>> BracketOperations;
};

// The document's store, made on first use.
TUndoStore& UndoStoreOf(TDoc& doc);
const std::vector<std::unique_ptr<TOperation>>& UndoList(TDoc& doc);

// The protocol of a change: make an operation, BeginOperation, apply the
// steps (each added with AddSubOperation), EndOperation, Finish, then
// CommitOperation, which frees an operation without steps.
void BeginOperation(TDoc& doc, TOperation* op);
// Without an open operation (or under a null one) the step is freed at once;
// the change it made stays and cannot be undone.
void AddSubOperation(TDoc& doc, std::unique_ptr<TSubOperation> step);
void EndOperation(TDoc& doc);
TOperation* CurrentOperation(TDoc& doc);
// An operation scope is open that records nothing.
bool IsRecordingSuspended(TDoc& doc);
void CommitOperation(TDoc& doc, std::unique_ptr<TOperation> op);

// The last committed operation's serial (done or not); 0 for an empty list.
uint32_t LastOperationSerial(TDoc& doc);
// The serial of the operation redo would run next; 0 when none.
uint32_t NextRedoSerial(TDoc& doc);
bool CanUndo(const TDoc& doc);
bool CanRedo(TDoc& doc);

enum class TUndoRefresh { No, Yes };
void Undo(TDoc& doc, TUndoRefresh refresh = TUndoRefresh::Yes);
void Redo(TDoc& doc);
void UndoAll(TDoc& doc);
void RedoAll(TDoc& doc);
// Drops the done operations (the redo tail stays); markers beyond them move down.
void ClearUndoHistory(TDoc& doc);
// Drops the operations that redo would run.
void ClearRedoHistory(TDoc& doc);

// Puts the operation brackets and the recording test of the document engine
// on this undo list.
void InstallEditingServices();
