/*
 * Carries out the formatting steps recorded for a click in empty space, switches the default
 * language, and returns the caret to the last change. The steps run in order through the ordinary
 * insert and format routines, and later ones may rely on paragraphs that earlier ones added. The
 * caret and selection to end with are handed over through the document's post actions after the
 * last step. The install routine at the end connects the first two tasks to their command numbers.
 */
#include "editing/ClickAndType.h"

#include "document/DocFlags.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/PostActions.h"
#include "document/TabManager.h"
#include "editing/EditOperations.h"
#include "editing/FormatCommands.h"
#include "editing/FormatSteps.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/PageCommands.h"
#include "editing/Primitives.h"
#include "foundation/text/Languages.h"

#include <algorithm>
#include <memory>

namespace {

// Runs from the start of the first paragraph to the mark of the last, whose index is one less than
// its character count.
TFragment WholeParagraphs(const TDoc& doc, int32_t first, int32_t last) {
    return TFragment{{first, 0, 0, 0}, {last, std::max(0, doc.Par(last).CharCount() - 1), 0, 0}};
}

// The offset of the character that ends the caret's line: the paragraph
// mark, or the break that ends the line.
int32_t LineEndOffset(TDoc& doc) {
    TPar& par = doc.Par(doc.Caret.Par);
    const int32_t line = doc.Caret.Line;
    if (line >= 0 && line < par.LineCount()) {
        // A line that starts at 20 and has 15 characters ends at 34. A caret line that is out of
        // range or empty falls back to the paragraph mark.
        const TLine& l = *par.Lines[static_cast<size_t>(line)];
        if (l.CharCount > 0)
            return l.FirstChar + l.CharCount - 1;
    }
    return std::max(0, par.CharCount() - 1);
}

void AddEmptyParagraphs(TDoc& doc, int32_t count, int32_t target) {
    const int32_t first = doc.Caret.Par;
    // Inserting before the character that ends the line leaves the text of that line in the
    // caret's paragraph.
    const TTextPos at{first, LineEndOffset(doc), 0, 0};
    std::string text;
    for (int32_t i = 0; i < count; ++i)
        text += "\r\n";
    TMemory memory;
    memory.Append(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
    doc.PrepareTypingFormat(at, TDoc::TTypingStart::Fresh);
    InsertPlainText(doc, memory, at, 0);
    doc.SetFlag(kFlagKeepCharFormat, false);
    // Read after the insertion, so that the count includes the new paragraphs.
    const int32_t last = std::min(target, doc.ParCount() - 1);
    if (last <= first)
        return;
    TParFormat noList;
    ResetParFormat(noList);
    // The new paragraphs are taken out of any list. The range starts at first + 1, so the caret's
    // own paragraph keeps its list.
    noList[kParList] = 0;
    const TFragment range = WholeParagraphs(doc, first + 1, last);
    FormatParagraphs(doc, nullptr, &range, noList);
}

// Sets one slot in an otherwise reset format and applies it to the whole paragraph.
void SetParagraphSlot(TDoc& doc, int32_t par, int slot, int32_t value) {
    TParFormat format;
    ResetParFormat(format);
    format[slot] = value;
    const TFragment range = WholeParagraphs(doc, par, par);
    FormatParagraphs(doc, nullptr, &range, format);
}

void TypeTab(TDoc& doc, int32_t par, int32_t offset) {
    // The furthest place is the paragraph mark, so the tab lands before it even when the offset is
    // too large.
    const TTextPos at{par, std::clamp(offset, 0, std::max(0, doc.Par(par).CharCount() - 1)), 0, 0};
    doc.PrepareTypingFormat(at, TDoc::TTypingStart::Fresh);
    TMemory tab;
    tab.AppendByte(9);
    InsertPlainText(doc, tab, at, 0);
}

void ChangeTabStops(TDoc& doc, int32_t par, const TClickAndTypeAction& action) {
    TTabManager* tabs = TabManager();
    if (!tabs)
        return;
    // The changes are made to a copy, which is then interned. A paragraph without a table starts
    // from an empty one.
    TTabTable table;
    if (const TTabTable* own = tabs->Table(doc.Par(par).Format[kParTabTable]))
        table.Assign(*own);
    if (action.Kind == kClickRemoveTabs) {
        // Works from the last stop backwards and halts at the first one below the limit, which
        // needs ascending order: from 1000, 3000 and 4000 a limit of 3000 leaves 1000.
        while (table.Count() > 0 && TabStopPosition(table.Stop(table.Count() - 1)) >= action.Value)
            table.Remove(TabStopPosition(table.Stop(table.Count() - 1)));
    } else {
        // A stop already at this position is removed first, so that the new type replaces it.
        // Sorting restores the order that the removal loop above relies on.
        table.Remove(action.Value);
        table.Add(PackTabStop(action.Value, static_cast<uint8_t>(action.Value2 & 0xFF), kLeaderNone));
        table.Sort();
    }
    TCompoundFragment paragraph;
    const TFragment range = WholeParagraphs(doc, par, par);
    paragraph.SetSingle(range.Start.Par, range.Start.Offset, range.End.Par, range.End.Offset);
    FormatTabs(doc, TTabChange{doc.DefaultTabWidth, tabs->Intern(table), &paragraph});
}

} // namespace

void SetDefaultLanguage(TDoc& doc, int32_t language) {
    // Mapped before the comparison, so that asking for no language twice does not record a second
    // change.
    if (language == kNoLanguage)
        language = 0;
    if (doc.ChosenLanguage == language || !CurrentOperation(doc))
        return;
    auto step = std::make_unique<TChangeDefLangOperation>(doc, language);
    // Redo makes the change itself, and the finished step then joins the open operation.
    step->Redo();
    AddSubOperation(doc, std::move(step));
    TPostActions& request = doc.LatestPostActions();
    // Names the caret and selection as they are now, so the change of language moves neither.
    request.Caret = doc.Caret;
    request.Selection.Assign(doc.Selection);
    doc.MergePostActions();
}

void ApplyClickAndType(TDoc& doc, const TClickAndTypeRecord& record) {
    int32_t caretOffset = TPostActions::kNone;
    const int32_t count = std::clamp(record.Count, 0, static_cast<int32_t>(record.Actions.size()));
    for (int32_t i = 0; i < count; ++i) {
        const TClickAndTypeAction& action = record.Actions[static_cast<size_t>(i)];
        // Worked out anew for each action, since paragraphs may have been added: with target 5 in
        // a document of 3 it is 2, and after 3 more it is 5.
        const int32_t target = std::clamp(record.TargetPar, 0, doc.ParCount() - 1);
        switch (action.Kind) {
        case kClickAddParagraphs:
            // Receives the target unclamped, because the paragraph may not exist until this step
            // has run.
            if (action.Value > 0)
                AddEmptyParagraphs(doc, action.Value, record.TargetPar);
            break;
        case kClickAlignment: SetParagraphSlot(doc, target, kParAlignment, action.Value); break;
        case kClickFirstIndent: SetParagraphSlot(doc, target, kParFirstIndent, action.Value); break;
        case kClickTypeTab: TypeTab(doc, target, action.Value); break;
        case kClickRemoveTabs:
        case kClickSetTab: ChangeTabStops(doc, target, action); break;
        case kClickCaretOffset: caretOffset = action.Value; break;
        default: break;
        }
    }
    TPostActions& request = doc.LatestPostActions();
    TTextPos caret = doc.Caret;
    // The offset applies to the paragraph where the caret stands after the steps, and is checked
    // against that paragraph's final length.
    if (caretOffset != TPostActions::kNone) {
        const TPar& par = doc.Par(caret.Par);
        caret = TTextPos{caret.Par, std::clamp(caretOffset, 0, std::max(0, par.CharCount() - 1)), 0, 0};
    }
    request.Caret = caret;
    request.Selection.Clear();
    doc.MergePostActions();
}

void GoToLastModification(TDoc& doc) {
    const auto& list = UndoList(doc);
    TTextPos target;
    // UndoPos is the index of the last operation still done. Below 0 everything is undone, and the
    // caret from before the first operation is used.
    if (doc.UndoPos >= 0 && doc.UndoPos < static_cast<int32_t>(list.size()))
        target = list[static_cast<size_t>(doc.UndoPos)]->CaretAfter;
    else if (doc.UndoPos < 0 && !list.empty())
        target = list.front()->CaretBefore;
    else {
        doc.PlaceCaret(doc.Caret, TDoc::kCaretIfMoved | TDoc::kCaretClearSelection);
        return;
    }
    // Does nothing when the recorded paragraph is gone or belongs to another story than the caret.
    if (target.Par < 0 || target.Par >= doc.ParCount() ||
        doc.StoryOfParagraph(target.Par) != doc.StoryOfParagraph(doc.Caret.Par))
        return;
    // The paragraph may have become shorter since the position was recorded.
    const int32_t offset = std::clamp(target.Offset, 0, std::max(0, doc.Par(target.Par).CharCount() - 1));
    doc.SetCaretAt(target.Par, offset, TDoc::kCaretIfMoved | TDoc::kCaretClearSelection, target.Line);
}

void InstallClickAndType() {
    SetCommandRoutine<kOpSetDefaultLanguage>(
        [](TCommandContext& c, const TSetDefaultLanguageArgs& args) { SetDefaultLanguage(c.Doc, args.Language); });
    SetCommandRoutine<kOpClickAndType>([](TCommandContext& c, const TClickAndTypeArgs& args) {
        if (!args.Record)
            return;
        ApplyClickAndType(c.Doc, *args.Record);
        // The flag is set only when the steps have recorded something in the open operation.
        if (const TOperation* op = CurrentOperation(c.Doc); op && !op->IsEmpty())
            c.Doc.SetFlag(kFlagClickAndTypeApplied, true);
    });
}
