#include "commands/MarkCommands.h"

#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "editing/Bookmarks.h"
#include "editing/EditOperations.h"
#include "editing/FieldUpdates.h"
#include "editing/Hyperlinks.h"
#include "editing/Marks.h"
#include "editing/NoteCommands.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/Typing.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kCmdCopyParFormat = 9020, kCmdPasteParFormat = 9040;
constexpr int32_t kCmdCopyFontFormat = 12020, kCmdPasteFontFormat = 12040;
constexpr int32_t kCmdCopyText = 3340;
constexpr uint8_t kNamePasteAllFormatting = 14;

constexpr const char* kNoteMarkInSelection =
    "Sorry, but this action is not possible when the selection includes the last paragraph mark of a "
    "footnote/endnote.";

bool InRange(int32_t id, int32_t from, int32_t to) { return id >= from && id <= to; }

// The fields whose results follow the pages: they are stale until the
// document is paginated.
bool DependsOnPages(uint8_t type) { return type == 10 || type == 26 || type == 37 || type == 66 || type == 72; }

std::vector<TObjectHandle> FieldsUnderMenu(TDoc& doc) {
    const TCommandShellServices& shell = CommandShellServices();
    std::vector<TObjectHandle> fields;
    if (shell.ContextFields)
        for (const uint32_t handle : shell.ContextFields(doc))
            if (doc.Fields.Get(handle))
                fields.push_back(handle);
    return fields;
}

void RefreshAfterSelecting(TDoc& doc) {
    doc.UpdateSelectionFormats();
    CommandShellServices().InvalidateUI();
    if (!doc.Flag(kFlagKeepSelection))
        if (TDocWindow* window = doc.Window())
            window->Invalidate(nullptr);
}

// One fragment per mark, in document order; false when no mark has a range.
bool SelectMarks(TDoc& doc, const std::vector<TObjectHandle>& marks) {
    std::vector<TFragment> ranges;
    for (const TObjectHandle mark : marks) {
        TFragment range;
        if (doc.MarkRange(mark, range))
            ranges.push_back(range);
    }
    if (ranges.empty())
        return false;
    std::sort(ranges.begin(), ranges.end(), [](const TFragment& a, const TFragment& b) { return a.Start < b.Start; });
    doc.Selection.SetCount(int32_t(ranges.size()));
    for (size_t i = 0; i < ranges.size(); ++i)
        doc.Selection.SetItem(int32_t(i), ranges[i]);
    doc.Selection.Normalize();
    const TFragment last = doc.Selection.Last();
    doc.Caret = last.End;
    RefreshAfterSelecting(doc);
    return true;
}

void CopyMarks(TCommandManager& manager, TDoc& doc, const std::vector<TObjectHandle>& marks) {
    TCompoundFragment saved;
    saved.Assign(doc.Selection);
    const TTextPos caret = doc.Caret;
    doc.PushFlags(kFlagKeepSelection);
    if (SelectMarks(doc, marks))
        manager.ExecuteCommand(kCmdCopyText);
    doc.Selection.Assign(saved);
    doc.Caret = caret;
    doc.PopFlags();
    RefreshAfterSelecting(doc);
}

bool SelectionHoldsLastNoteMark(const TDoc& doc) {
    for (int32_t i = 0; i < doc.Selection.Count(); ++i) {
        const TFragment f = doc.Selection.Item(i);
        if (!(f.Start == f.End) && HoldsLastNoteMark(doc, f))
            return true;
    }
    return false;
}

void DeleteMarks(TDoc& doc, const std::vector<TObjectHandle>& marks) {
    doc.PushFlags(kFlagKeepSelection);
    const bool selected = SelectMarks(doc, marks);
    doc.PopFlags();
    if (!selected)
        return;
    if (SelectionHoldsLastNoteMark(doc)) {
        ShowInfo(kNoteMarkInSelection);
        return;
    }
    TCompoundFragment fragments;
    fragments.Assign(doc.Selection);
    ExecuteCommand(doc, TDeleteTextArgs{&fragments, nullptr, 0});
}

void UpdateFieldUnderMenu(TDoc& doc, const std::vector<TObjectHandle>& fields) {
    const TField* field = doc.Fields.Get(fields.front());
    if (DependsOnPages(field->Type))
        doc.RepaginateAll();
    TFieldTypeSet only{};
    only.set(field->Type);
    TUpdateFieldsArgs args;
    args.Kinds = KindsOfFieldTypes(only);
    TFragment range;
    if (!doc.HasSelection()) {
        if (!doc.MarkRange(fields.front(), range))
            return;
        args.Range = &range;
    }
    ExecuteCommand(doc, args);
}

// Copy all formatting copies both; pasting them is one undo step named for
// the pair.
void PasteAllFormatting(TCommandManager& manager, TDoc& doc) {
    const uint32_t before = LastOperationSerial(doc);
    manager.ExecuteCommand(kCmdPasteParFormat);
    const uint32_t middle = LastOperationSerial(doc);
    manager.ExecuteCommand(kCmdPasteFontFormat);
    const uint32_t after = LastOperationSerial(doc);
    const auto& list = UndoList(doc);
    if (after == before || list.empty())
        return;
    list.back()->NameIndex = kNamePasteAllFormatting;
    if (middle != before && after != middle && list.size() >= 2) {
        list.back()->JoinedWithPrevious = 1;
        list[list.size() - 2]->NameIndex = kNamePasteAllFormatting;
    }
}

// --- Notes ----------------------------------------------------------------------

struct TNoteEntry {
    TObjectHandle Reference = kNoObject;
    TFragment ReferenceRange;
    TFragment TextRange;
};

std::vector<TNoteEntry> ListNotes(TDoc& doc, bool endnotes) {
    std::vector<TNoteEntry> notes;
    for (const TObjectHandle handle : doc.FieldsByStart()) {
        const TField* field = doc.Fields.Get(handle);
        if (!field || field->Kind != kFieldNoteReference || bool(field->Endnote) != endnotes)
            continue;
        TNoteEntry entry;
        entry.Reference = handle;
        if (!doc.MarkRange(handle, entry.ReferenceRange) || !doc.MarkRange(field->Note, entry.TextRange))
            continue;
        notes.push_back(entry);
    }
    std::sort(notes.begin(), notes.end(), [](const TNoteEntry& a, const TNoteEntry& b) {
        return a.ReferenceRange.Start < b.ReferenceRange.Start;
    });
    return notes;
}

void CaretTo(TDoc& doc, const TTextPos& pos) {
    doc.SetCaretAt(pos.Par, pos.Offset, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    doc.ScrollCaretIntoView(1);
    CommandShellServices().InvalidateUI();
}

bool Holds(const TFragment& range, const TTextPos& pos) { return !(pos < range.Start) && !(range.End < pos); }

// 5065-5070: go to the current note, or step to the previous or next one.
void NavigateNotes(TDoc& doc, int32_t id) {
    const bool endnotes = id == 5066 || id == 5069 || id == 5070;
    const std::vector<TNoteEntry> notes = ListNotes(doc, endnotes);
    if (notes.empty())
        return;
    const int story = endnotes ? kStoryEndnotes : kStoryFootnotes;
    const TTextPos caret = doc.Caret;
    const bool inNotes = doc.StoryOfParagraph(caret.Par) == story;
    const int32_t last = int32_t(notes.size()) - 1;
    int32_t previous = 0, next = last, current = 0;
    if (inNotes) {
        for (int32_t i = 0; i <= last; ++i)
            if (Holds(notes[size_t(i)].TextRange, caret))
                current = i;
        previous = std::max(current - 1, 0);
        next = std::min(current + 1, last);
    } else {
        for (int32_t i = 0; i <= last; ++i)
            if (notes[size_t(i)].ReferenceRange.Start < caret)
                previous = i;
        for (int32_t i = last; i >= 0; --i)
            if (caret < notes[size_t(i)].ReferenceRange.Start)
                next = i;
        current = next;
        for (int32_t i = 0; i <= last; ++i)
            if (notes[size_t(i)].ReferenceRange.Start == caret)
                current = i;
        // A caret just behind a reference mark means that note.
        const bool goTo = id == 5065 || id == 5066;
        if (goTo && caret < notes[size_t(current)].ReferenceRange.Start && current > 0 &&
            notes[size_t(current - 1)].ReferenceRange.End == caret)
            current = current - 1;
    }
    const bool goTo = id == 5065 || id == 5066;
    const bool backwards = id == 5067 || id == 5069;
    const TNoteEntry& target = notes[size_t(goTo ? current : backwards ? previous : next)];
    const bool toReference = goTo ? inNotes : !inNotes;
    CaretTo(doc, toReference ? target.ReferenceRange.Start : target.TextRange.Start);
}

// 5051, 5052: a note with an automatic mark; from inside a note, its
// reference instead.
void InsertAutomaticNote(TDoc& doc, int32_t id) {
    const int story = doc.StoryOfParagraph(doc.Caret.Par);
    if (story == kStoryFootnotes || story == kStoryEndnotes) {
        for (const TNoteEntry& note : ListNotes(doc, story == kStoryEndnotes))
            if (Holds(note.TextRange, doc.Caret)) {
                CaretTo(doc, note.ReferenceRange.Start);
                return;
            }
        return;
    }
    TInsertNote_Options options;
    options.Story = id == 5052 ? 2 : 1;
    ExecuteCommand(doc, TInsertNoteArgs{&options});
}

} // namespace

bool IsMarkCommand(int32_t id) {
    switch (id) {
    case 3510: case 3511: case 3570: case 3571: case 4510: case 4511: case 4546: case 4547:
    case 4900: case 4910: case 4915: case 4920: case 4925: case 5000: case 5051: case 5052:
        return true;
    default: return InRange(id, 4230, 4241) || InRange(id, 5065, 5070);
    }
}

void RunMarkCommand(TCommandManager& manager, TDoc& doc, int32_t id) {
    if (InRange(id, 4230, 4241)) {
        Options().Internal.NavObjType = uint8_t(id - 4230);
        CommandShellServices().InvalidateUI();
        return;
    }
    if (InRange(id, 5065, 5070)) {
        NavigateNotes(doc, id);
        return;
    }
    if (InRange(id, 4900, 4925)) {
        const std::vector<TObjectHandle> fields = FieldsUnderMenu(doc);
        if (fields.empty())
            return;
        switch (id) {
        case 4900: UpdateFieldUnderMenu(doc, fields); break;
        case 4910: SelectMarks(doc, fields); break;
        case 4915: CopyMarks(manager, doc, fields); break;
        case 4920: ExecuteCommand(doc, TRemoveFieldsArgs{fields}); break;
        case 4925: DeleteMarks(doc, fields); break;
        default: break;
        }
        return;
    }
    switch (id) {
    case 3510:
        manager.ExecuteCommand(kCmdCopyParFormat);
        manager.ExecuteCommand(kCmdCopyFontFormat);
        break;
    case 3511: PasteAllFormatting(manager, doc); break;
    case 3570: ExecuteCommand(doc, TInsertFieldArgs{kFieldTypePage, std::string()}); break;
    case 3571: ExecuteCommand(doc, TInsertFieldArgs{kFieldTypeNumPages, std::string()}); break;
    case 4510: PreviousBookmark(doc); break;
    case 4511: NextBookmark(doc); break;
    case 4546: LinkBack(doc); break;
    case 4547: LinkForward(doc); break;
    case 5000: UpdateFieldsInSelection(doc); break;
    case 5051:
    case 5052: InsertAutomaticNote(doc, id); break;
    default: break;
    }
}
