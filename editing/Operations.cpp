#include "editing/Operations.h"

#include "document/Document.h"
#include "document/Fields.h"
#include "document/PostActions.h"
#include "editing/FieldUpdates.h"
#include "editing/Marks.h"
#include "editing/UndoServices.h"
#include "foundation/base/Seams.h"
#include "foundation/settings/OptionsHolder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

const std::array<std::string_view, kOperationNameCount> OperationNames = {
    "operation", "change page settings", "save selection to file", "save picture to file",
    "shrink page count", "format paragraph", "format tabs", "apply style",
    "format document style list", "font format", "format brush", "highlight",
    "font color", "paste", "paste all formatting", "text input",
    "insert symbol", "insert picture", "insert file", "insert function",
    "delete text", "Drag & Drop", "replace text", "Find/Replace",
    "duplicate text", "join paragraphs", "split paragraphs", "sort paragraphs",
    "update style", "convert between keyboard layouts", "upper case", "lower case",
    "invert case", "change case (sentence)", "change case (heading)", "change font character set",
    "calculate expression", "format picture", "apply document template", "spellcheck",
    "change language", "change default language", "Click & Type formatting", "AutoCorrect",
    "format sections", "format bookmarks", "format hyperlinks", "deactivate hyperlinks",
    "Table Of Contents", "insert field", "remove fields", "update fields",
    "change section break", "Header and Footer", "Same as Previous", "Page Numbers",
    "Envelope", "Add to Clip Library", "Insert Clip", "Hyphenation",
    "Lists", "move paragraphs", "footnotes/endnotes", "thesaurus",
};

namespace {

// Program-wide, so that serials stay unique across documents.
uint32_t g_lastSerial = 0;

// The field types whose results follow the document rather than the text.
bool IsDependentFieldType(int32_t type) {
    switch (type) {
    case kFieldTypeStyleRef: case kFieldTypeTitle: case kFieldTypeSubject: case kFieldTypeAuthor:
    case kFieldTypeKeywords: case kFieldTypeComments: case kFieldTypeLastSavedBy:
    case kFieldTypeCreateDate: case kFieldTypeSaveDate: case kFieldTypePrintDate:
    case kFieldTypeNumPages: case kFieldTypeNumWords: case kFieldTypeNumChars:
    case kFieldTypeFileName: case kFieldTypeDate: case kFieldTypeTime: case kFieldTypePage:
    case kFieldTypePageRef: case kFieldTypeSection: case kFieldTypeSectionPages:
    case kFieldTypeFileSize: case kFieldTypeNoteRef:
        return true;
    default:
        return false;
    }
}

void* HandleAsObject(TObjectHandle handle) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(handle));
}
TObjectHandle ObjectAsHandle(void* object) {
    return static_cast<TObjectHandle>(reinterpret_cast<uintptr_t>(object));
}

std::string ProgressText(const char* pattern, uint8_t nameIndex) {
    const std::string_view name = OperationNames[nameIndex < kOperationNameCount ? nameIndex : 0];
    std::string text = pattern;
    const size_t at = text.find("%s");
    text.replace(at, 2, name);
    return text;
}

int32_t OperationCount(TDoc& doc) { return static_cast<int32_t>(UndoStoreOf(doc).UndoList.size()); }
TOperation& OperationAt(TDoc& doc, int32_t index) { return *UndoStoreOf(doc).UndoList[static_cast<size_t>(index)]; }

bool CaretsAdjacent(const TOperation& a, const TOperation& b) {
    return a.CaretAfter.Par == b.CaretAfter.Par && std::abs(a.CaretAfter.Offset - b.CaretAfter.Offset) < 2;
}

// The refresh an undo or redo asks for: back to the selection the operation
// had on that side.
void RequestRefresh(TDoc& doc, const TCompoundFragment& before, const TCompoundFragment& selection,
                    const TTextPos& caret) {
    TPostActions& request = doc.LatestPostActions();
    if (!before.IsCaretOnly()) {
        const int32_t endPar = before.First().End.Par;
        if ((request.ReflowFrom != TPostActions::kNone && request.ReflowFrom > endPar) ||
            (request.ReflowFrom == TPostActions::kNone && doc.DirtyLines().Size() > 0))
            request.FullRefresh = true;
    }
    request.Selection.Assign(selection);
    request.Caret = caret;
    doc.MergePostActions();
}

// Markers that pointed into operations about to be dropped become unreachable.
void ForgetMarkersAfter(TDoc& doc, int32_t index) {
    for (int32_t* marker : {&doc.SavedUndoPos, &doc.SafeCopyUndoPos, &doc.FurtherUndoPos})
        if (*marker != kNoUndoMarker && *marker > index)
            *marker = kNoUndoMarker;
}

void DropRedoTail(TDoc& doc) {
    auto& list = UndoStoreOf(doc).UndoList;
    // Newest first, as they were made on top of each other.
    while (static_cast<int32_t>(list.size()) > doc.UndoPos + 1)
        list.pop_back();
}

void AfterUndoOrRedo(TDoc& doc) {
    doc.SetFlag(kFlagSafeCopyStale, doc.UndoPos != doc.SafeCopyUndoPos);
    doc.SetFlag(kFlagMarksStale, true);
    doc.SetFlag(kFlagKeyboardLayoutChanged, false);
    DocEditingServices().RestartBackgroundSpellcheck(doc);
    doc.EndSensitiveOperation();
}

void RefreshKeepingView(TDoc& doc, bool keepView) {
    if (keepView)
        doc.PushFlags(kFlagKeepView);
    doc.RefreshAfterChange();
    if (keepView)
        doc.PopFlags();
}

} // namespace

// --- TOperation ----------------------------------------------------------------

TOperation::TOperation(TDoc& doc, uint8_t nameIndex) : Serial(++g_lastSerial), Doc(doc), NameIndex(nameIndex) {
    SelectionBefore.Assign(doc.Selection);
    CaretBefore = doc.Caret;
    if (doc.IsEditingHeaderFooter()) {
        FieldScopeBefore = doc.EditedHeaderFooter;
        FieldResultsBefore = std::make_unique<TWideStringList>();
        SnapshotFieldResults(*FieldResultsBefore);
    }
}

TOperation::~TOperation() {
    if (LinkedOperation && LinkedOperation->LinkedOperation == this)
        LinkedOperation->LinkedOperation = nullptr;
    while (!Steps.empty())
        Steps.pop_back();
}

void TOperation::Finish() {
    if (!Doc.IsEditingHeaderFooter())
        return;
    FieldScopeAfter = Doc.EditedHeaderFooter;
    FieldResultsAfter = std::make_unique<TWideStringList>();
    SnapshotFieldResults(*FieldResultsAfter);
}

void TOperation::SnapshotFieldResults(TWideStringList& list) {
    const TFragment range = Doc.EditedHeaderFooterRange();
    const int32_t last = std::min(range.End.Par, Doc.ParCount() - 1);
    for (int32_t p = std::max(range.Start.Par, 0); p <= last; ++p) {
        TPar& par = Doc.Par(p);
        par.Normalize();
        TStreamWalker walker(par.Stream);
        TStreamElement e;
        while (walker.Next(e)) {
            if (!e.IsItem || e.Kind != kItemRangeStart)
                continue;
            const TField* field = Doc.Fields.Get(e.Value);
            if (!field || field->Kind != kFieldOrdinary || field->Type >= 96 || !IsDependentFieldType(field->Type))
                continue;
            TFragment result;
            if (!MarkRange(Doc, e.Value, result))
                continue;
            std::u16string text;
            Doc.FragmentTextW(result, TDoc::TLineMode::Normal, text);
            list.AddObject(text, HandleAsObject(e.Value));
        }
    }
}

void TOperation::RestoreFieldResults(const TWideStringList* list, TObjectHandle scope) {
    if (!list)
        return;
    for (int i = list->Count() - 1; i >= 0; --i)
        if (TField* field = Doc.Fields.Get(ObjectAsHandle(list->GetObject(i))))
            field->RangeText = list->GetString(i);
    Doc.SetFlag(kFlagRestoringFields, true);
    BeginOperation(Doc, nullptr);
    TFragment range;
    if (MarkRange(Doc, scope, range)) {
        Doc.PushPostActions();
        UpdateDependentFields(Doc, range);
        Doc.PopPostActions();
    }
    EndOperation(Doc);
    Doc.SetFlag(kFlagRestoringFields, false);
}

void TOperation::Undo() {
    TCompoundFragment before;
    before.Assign(Doc.Selection);
    const TTextPos caret = Doc.Caret;
    RestoreFieldResults(FieldResultsAfter.get(), FieldScopeAfter);
    Doc.Caret = caret;

    TUndoServices& services = UndoServices();
    const int32_t total = static_cast<int32_t>(Steps.size());
    const bool progress = IsLong() && !services.IsProgressActive();
    if (progress)
        services.StartProgress(total, ProgressText("Undoing %s ...", NameIndex));
    for (int32_t i = total - 1; i >= 0; --i) {
        const TTextPos c = Doc.Caret;
        const bool wasInHeaders = c.Par >= 0 && c.Par < Doc.ParCount() &&
                                  Doc.StoryOfParagraph(c.Par) == kStoryHeadersFooters;
        Steps[static_cast<size_t>(i)]->Undo();
        const TTextPos now = Doc.Caret;
        // A step inside a header must not leave the caret there when the
        // change was made elsewhere.
        if (!wasInHeaders && now.Par >= 0 && now.Par < Doc.ParCount() &&
            Doc.StoryOfParagraph(now.Par) == kStoryHeadersFooters)
            Doc.Caret = c;
        if (progress)
            services.UpdateProgress(total - i);
    }
    if (progress)
        services.EndProgress(true);

    RequestRefresh(Doc, before, SelectionBefore, CaretBefore);

    if (LinkedOperation && !Doc.Flag(kFlagLinkedUndo)) {
        TDoc& other = LinkedOperation->Doc;
        if (other.UndoPos >= 0 && other.UndoPos < OperationCount(other) &&
            &OperationAt(other, other.UndoPos) == LinkedOperation) {
            other.SetFlag(kFlagLinkedUndo, true);
            ::Undo(other, TUndoRefresh::Yes);
            other.SetFlag(kFlagLinkedUndo, false);
            if (ActivateOnUndo)
                services.ActivateAtNextUpkeep(*ActivateOnUndo);
        }
    }
}

void TOperation::Redo() {
    TCompoundFragment before;
    before.Assign(Doc.Selection);
    const TTextPos caret = Doc.Caret;
    RestoreFieldResults(FieldResultsBefore.get(), FieldScopeBefore);
    Doc.Caret = caret;

    TUndoServices& services = UndoServices();
    const int32_t total = static_cast<int32_t>(Steps.size());
    const bool progress = IsLong() && !services.IsProgressActive();
    if (progress)
        services.StartProgress(total, ProgressText("Redoing %s ...", NameIndex));
    for (int32_t i = 0; i < total; ++i) {
        const TTextPos c = Doc.Caret;
        const bool wasInHeaders = c.Par >= 0 && c.Par < Doc.ParCount() &&
                                  Doc.StoryOfParagraph(c.Par) == kStoryHeadersFooters;
        if (progress)
            services.UpdateProgress(i);
        Steps[static_cast<size_t>(i)]->Redo();
        const TTextPos now = Doc.Caret;
        if (!wasInHeaders && now.Par >= 0 && now.Par < Doc.ParCount() &&
            Doc.StoryOfParagraph(now.Par) == kStoryHeadersFooters)
            Doc.Caret = c;
    }
    if (progress)
        services.EndProgress(true);

    RequestRefresh(Doc, before, SelectionAfter, CaretAfter);

    if (LinkedOperation && !Doc.Flag(kFlagLinkedUndo)) {
        TDoc& other = LinkedOperation->Doc;
        const int32_t next = other.UndoPos + 1;
        if (next >= 0 && next < OperationCount(other) && &OperationAt(other, next) == LinkedOperation) {
            other.SetFlag(kFlagLinkedUndo, true);
            ::Redo(other);
            other.SetFlag(kFlagLinkedUndo, false);
            if (ActivateOnRedo)
                services.ActivateAtNextUpkeep(*ActivateOnRedo);
        }
    }
}

// --- The store -------------------------------------------------------------------

TUndoStore::~TUndoStore() {
    // Newest first: a later step may refer to what an earlier one holds.
    while (!UndoList.empty())
        UndoList.pop_back();
}

TUndoStore& UndoStoreOf(TDoc& doc) {
    if (!doc.UndoStore)
        doc.UndoStore = std::make_shared<TUndoStore>();
    return *doc.UndoStore;
}

const std::vector<std::unique_ptr<TOperation>>& UndoList(TDoc& doc) { return UndoStoreOf(doc).UndoList; }

void BeginOperation(TDoc& doc, TOperation* op) { UndoStoreOf(doc).OpenOperations.push_back(op); }

void AddSubOperation(TDoc& doc, std::unique_ptr<TSubOperation> step) {
    if (TOperation* op = CurrentOperation(doc))
        op->Steps.push_back(std::move(step));
    // Otherwise the step goes out of scope here: the change stays unrecorded.
}

void EndOperation(TDoc& doc) {
    auto& open = UndoStoreOf(doc).OpenOperations;
    if (!open.empty())
        open.pop_back();
}

TOperation* CurrentOperation(TDoc& doc) {
    auto& open = UndoStoreOf(doc).OpenOperations;
    return open.empty() ? nullptr : open.back();
}

bool IsRecordingSuspended(TDoc& doc) {
    auto& open = UndoStoreOf(doc).OpenOperations;
    return !open.empty() && open.back() == nullptr;
}

void CommitOperation(TDoc& doc, std::unique_ptr<TOperation> op) {
    if (!op || op->IsEmpty())
        return;
    doc.SetModified(true);
    op->SelectionAfter.Assign(doc.Selection);
    op->CaretAfter = doc.Caret;
    op->ScrollToCaret = doc.Flag(kFlagKeepView) ? 0 : 1;
    ForgetMarkersAfter(doc, doc.UndoPos);
    DropRedoTail(doc);
    UndoStoreOf(doc).UndoList.push_back(std::move(op));
    ++doc.UndoPos;
    doc.SetFlag(kFlagSafeCopyStale, true);
    doc.SetFlag(kFlagMarksStale, true);
    doc.SetFlag(kFlagKeyboardLayoutChanged, false);
    UndoServices().InvalidateUI();
}

uint32_t LastOperationSerial(TDoc& doc) {
    auto& list = UndoStoreOf(doc).UndoList;
    return list.empty() ? 0 : list.back()->Serial;
}

uint32_t NextRedoSerial(TDoc& doc) {
    const int32_t next = doc.UndoPos + 1;
    return next < OperationCount(doc) ? OperationAt(doc, next).Serial : 0;
}

bool CanUndo(const TDoc& doc) { return doc.UndoPos >= 0; }
bool CanRedo(TDoc& doc) { return doc.UndoPos < OperationCount(doc) - 1; }

// --- Undo and redo commands --------------------------------------------------------

void Undo(TDoc& doc, TUndoRefresh refresh) {
    doc.BeginSensitiveOperation();
    doc.SetFlag(kFlagUndoing, true);
    doc.SetFlag(kFlagUndoOrRedo, true);
    const bool group = Options().GroupUndo;
    int32_t n = 0;
    int32_t s = 0;
    TOperation* last = nullptr;
    while (doc.UndoPos >= 0) {
        TOperation& o = OperationAt(doc, doc.UndoPos);
        o.Undo();
        --doc.UndoPos;
        ++n;
        if (o.SpaceChar)
            ++s;
        last = &o;
        if (doc.UndoPos < 0)
            break;
        const TOperation& p = OperationAt(doc, doc.UndoPos);
        const bool typingRun = (p.WordChar && o.WordChar) || (p.WordChar && o.SpaceChar && n == 1 && s == 1) ||
                               (p.SpaceChar && o.WordChar && s == 0);
        if (group && p.IsDeletion == o.IsDeletion && typingRun && CaretsAdjacent(p, o))
            continue;
        if (o.JoinedWithPrevious)
            continue;
        break;
    }
    if (n == 1 && last && (last->WordChar || last->SpaceChar))
        doc.SetFlag(kFlagTypingRefresh, true);
    const bool keepView = last && !last->ScrollToCaret;
    if (refresh == TUndoRefresh::Yes) {
        if (keepView)
            doc.PushFlags(kFlagKeepView);
        doc.RefreshAfterChange();
        if (keepView)
            doc.PopFlags();
    }
    doc.SetFlag(kFlagUndoing, false);
    doc.SetFlag(kFlagUndoOrRedo, false);
    doc.SetFlag(kFlagTypingRefresh, false);
    if (refresh == TUndoRefresh::Yes) {
        doc.SetModified(doc.UndoPos != doc.SavedUndoPos);
        if (!doc.Flag(kFlagLinkedUndo))
            UndoServices().UpdateUI();
    }
    AfterUndoOrRedo(doc);
}

void Redo(TDoc& doc) {
    doc.BeginSensitiveOperation();
    doc.SetFlag(kFlagUndoOrRedo, true);
    const bool group = Options().GroupUndo;
    int32_t n = 0;
    int32_t s = 0;
    TOperation* last = nullptr;
    while (doc.UndoPos < OperationCount(doc) - 1) {
        TOperation& o = OperationAt(doc, doc.UndoPos + 1);
        o.Redo();
        ++doc.UndoPos;
        ++n;
        if (o.SpaceChar)
            ++s;
        last = &o;
        if (doc.UndoPos + 1 >= OperationCount(doc))
            break;
        const TOperation& next = OperationAt(doc, doc.UndoPos + 1);
        const bool typingRun = (o.WordChar && next.WordChar) || (o.WordChar && next.SpaceChar && s == 0) ||
                               (o.SpaceChar && next.WordChar && n == 1 && s == 1);
        if (group && next.IsDeletion == o.IsDeletion && typingRun && CaretsAdjacent(o, next))
            continue;
        if (next.JoinedWithPrevious)
            continue;
        break;
    }
    if (n == 1 && last && (last->WordChar || last->SpaceChar))
        doc.SetFlag(kFlagTypingRefresh, true);
    RefreshKeepingView(doc, last && !last->ScrollToCaret);
    doc.SetFlag(kFlagUndoOrRedo, false);
    doc.SetFlag(kFlagTypingRefresh, false);
    doc.SetModified(doc.UndoPos != doc.SavedUndoPos);
    if (!doc.Flag(kFlagLinkedUndo))
        UndoServices().UpdateUI();
    AfterUndoOrRedo(doc);
}

void UndoAll(TDoc& doc) {
    doc.BeginSensitiveOperation();
    doc.SetFlag(kFlagUndoing, true);
    doc.SetFlag(kFlagUndoOrRedo, true);
    for (; doc.UndoPos >= 0; --doc.UndoPos)
        OperationAt(doc, doc.UndoPos).Undo();
    doc.UndoPos = -1;
    RefreshKeepingView(doc, OperationCount(doc) == 0 || !OperationAt(doc, 0).ScrollToCaret);
    doc.SetFlag(kFlagUndoing, false);
    doc.SetFlag(kFlagUndoOrRedo, false);
    doc.SetModified(-1 != doc.SavedUndoPos);
    UndoServices().UpdateUI();
    AfterUndoOrRedo(doc);
}

void RedoAll(TDoc& doc) {
    doc.BeginSensitiveOperation();
    doc.SetFlag(kFlagUndoOrRedo, true);
    const int32_t count = OperationCount(doc);
    for (; doc.UndoPos < count - 1; ++doc.UndoPos)
        OperationAt(doc, doc.UndoPos + 1).Redo();
    doc.UndoPos = count - 1;
    RefreshKeepingView(doc, count == 0 || !OperationAt(doc, count - 1).ScrollToCaret);
    doc.SetFlag(kFlagUndoOrRedo, false);
    doc.SetModified(doc.UndoPos != doc.SavedUndoPos);
    UndoServices().UpdateUI();
    AfterUndoOrRedo(doc);
}

void ClearUndoHistory(TDoc& doc) {
    const int32_t done = doc.UndoPos + 1;
    // A marker at the current state stays reachable: it becomes -1, the state
    // with nothing left to undo.
    for (int32_t* marker : {&doc.SavedUndoPos, &doc.SafeCopyUndoPos, &doc.FurtherUndoPos})
        if (*marker != kNoUndoMarker)
            *marker = *marker >= doc.UndoPos ? *marker - done : kNoUndoMarker;
    auto& list = UndoStoreOf(doc).UndoList;
    // Newest of the done ones first.
    for (int32_t i = done - 1; i >= 0; --i)
        list[static_cast<size_t>(i)].reset();
    list.erase(list.begin(), list.begin() + done);
    doc.UndoPos = -1;
    UndoServices().InvalidateUI();
}

void ClearRedoHistory(TDoc& doc) {
    ForgetMarkersAfter(doc, doc.UndoPos);
    DropRedoTail(doc);
    UndoServices().InvalidateUI();
}

// --- Wiring ----------------------------------------------------------------------------

void InstallEditingServices() {
    TDocEditingServices& e = DocEditingServices();
    // The engine's own brackets: the operations they open are kept here
    // until their end, which commits them.
    e.BeginOperation = [](TDoc& doc, int32_t nameCode) {
        const uint8_t index = nameCode >= 0 && nameCode < kOperationNameCount ? static_cast<uint8_t>(nameCode) : 0;
        auto op = std::make_unique<TOperation>(doc, index);
        BeginOperation(doc, op.get());
        UndoStoreOf(doc).BracketOperations.push_back(std::move(op));
    };
    e.EndOperation = [](TDoc& doc, bool changed) {
        auto& brackets = UndoStoreOf(doc).BracketOperations;
        if (brackets.empty())
            return;
        std::unique_ptr<TOperation> op = std::move(brackets.back());
        brackets.pop_back();
        EndOperation(doc);
        op->Finish();
        // A change made without steps cannot be undone but still counts.
        if (changed && op->IsEmpty())
            doc.SetModified(true);
        CommitOperation(doc, std::move(op));
    };
    RefreshServices().ScopeRecordsNothing = [](const TDoc& doc) {
        return doc.UndoStore && !doc.UndoStore->OpenOperations.empty() && doc.UndoStore->OpenOperations.back() == nullptr;
    };
    RecordSeams({"TDocEditingServices.BeginOperation", "TDocEditingServices.EndOperation",
                 "TRefreshServices.ScopeRecordsNothing"});
}
