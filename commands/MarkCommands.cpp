/*
 * Runs the editor commands that work on marked spans of a document, such as fields, hyperlinks,
 * notes and tables of contents, and those that browse from object to object or copy and paste all
 * formatting. RunMarkCommand takes a command id and passes it to a helper; IsMarkCommand tells
 * which ids belong here. The menu commands ask the shell services for the handles under the menu,
 * drop those the document no longer knows, and turn the rest into text ranges. Those ranges become
 * the selection, a caret position or the arguments of an editing operation. Helpers share the
 * document's caret, selection and flags, so one that only borrows them must put them back.
 */
#include "commands/MarkCommands.h"

#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Line.h"
#include "document/Page.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "document/Styles.h"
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
#include "foundation/system/SystemInfo.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/OverusedWordsForm.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// These ids go back through the command manager, so copying and pasting all formatting, and
// copying marks, reuse the existing commands instead of repeating their work.
constexpr int32_t kCmdCopyParFormat = 9020, kCmdPasteParFormat = 9040;
constexpr int32_t kCmdCopyFontFormat = 12020, kCmdPasteFontFormat = 12040;
constexpr int32_t kCmdCopyText = 3340;
// Index of the undo name that PasteAllFormatting writes into the entries it finds on the undo
// list.
constexpr uint8_t kNamePasteAllFormatting = 14;

constexpr const char* kNoteMarkInSelection =
    "Sorry, but this action is not possible when the selection includes the last paragraph mark of a "
    "footnote/endnote.";

// Both ends count: 4230 and 4241 are inside the range 4230 to 4241.
bool InRange(int32_t id, int32_t from, int32_t to) { return id >= from && id <= to; }

// The fields whose results follow the pages: they are stale until the
// document is paginated.
bool DependsOnPages(uint8_t type) { return type == 10 || type == 26 || type == 37 || type == 66 || type == 72; }

// The shell may have no ContextFields callback installed; the list is then empty, and
// RunMarkCommand stops on an empty list before anything asks for its front. Handles that no longer
// resolve are dropped here, which is why UpdateFieldUnderMenu can use the field pointer without a
// null test.
std::vector<TObjectHandle> FieldsUnderMenu(TDoc& doc) {
    const TCommandShellServices& shell = CommandShellServices();
    std::vector<TObjectHandle> fields;
    if (shell.ContextFields)
        for (const uint32_t handle : shell.ContextFields(doc))
            if (doc.Fields.Get(handle))
                fields.push_back(handle);
    return fields;
}

// The formats and the user interface are refreshed in any case, but the window is repainted only
// while kFlagKeepSelection is off. Callers that change the selection for a moment push that flag
// so the change does not flash on screen.
void RefreshAfterSelecting(TDoc& doc) {
    doc.UpdateSelectionFormats();
    CommandShellServices().InvalidateUI();
    if (!doc.Flag(kFlagKeepSelection))
        if (TDocWindow* window = doc.Window())
            window->Invalidate(nullptr);
}

// One fragment per mark, in document order; false when no mark has a range.
bool SelectMarks(TDoc& doc, const std::vector<TObjectHandle>& marks) {
    // Marks without a range are left out. The ranges are gathered before the selection is touched,
    // so a false result leaves the selection and caret as they were, and callers must then not
    // copy or delete, since they would act on the user's own selection.
    std::vector<TFragment> ranges;
    for (const TObjectHandle mark : marks) {
        TFragment range;
        if (doc.MarkRange(mark, range))
            ranges.push_back(range);
    }
    if (ranges.empty())
        return false;
    // The handles come in whatever order the caller has them: marks starting at offsets 40 and 12
    // of one paragraph are stored as 12, then 40. The caret relies on this, as it goes to the end
    // of the last fragment.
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

// Borrows the selection: it saves the selection and caret, selects the marks, runs the ordinary
// text copy and restores both. When no mark has a range the copy is skipped, so the clipboard does
// not receive the user's selection by mistake.
void CopyMarks(TCommandManager& manager, TDoc& doc, const std::vector<TObjectHandle>& marks) {
    TCompoundFragment saved;
    saved.Assign(doc.Selection);
    const TTextPos caret = doc.Caret;
    doc.PushFlags(kFlagKeepSelection);
    if (SelectMarks(doc, marks))
        manager.ExecuteCommand(kCmdCopyText);
    doc.Selection.Assign(saved);
    doc.Caret = caret;
    // The flag must come off before the last refresh; otherwise that refresh would skip the
    // repaint as well.
    doc.PopFlags();
    RefreshAfterSelecting(doc);
}

bool SelectionHoldsLastNoteMark(const TDoc& doc) {
    for (int32_t i = 0; i < doc.Selection.Count(); ++i) {
        const TFragment f = doc.Selection.Item(i);
        // An empty fragment deletes nothing, so it cannot take a note's last paragraph mark and is
        // not tested.
        if (!(f.Start == f.End) && HoldsLastNoteMark(doc, f))
            return true;
    }
    return false;
}

// Deletes by way of the selection. The flag is held only while the marks are being selected, and
// the selection is not put back afterwards, unlike in CopyMarks. If a fragment holds the last mark
// of a note, the whole deletion is refused with a message, not just that fragment.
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
    // The operation gets its own copy of the fragments, so its argument does not point into the
    // live selection that the deletion may change.
    TCompoundFragment fragments;
    fragments.Assign(doc.Selection);
    ExecuteCommand(doc, TDeleteTextArgs{&fragments, nullptr, 0});
}

// The first field under the menu decides the type, and only that type is updated. With no
// selection the update is confined to that field's own range; with a selection the range argument
// stays unset.
void UpdateFieldUnderMenu(TDoc& doc, const std::vector<TObjectHandle>& fields) {
    const TField* field = doc.Fields.Get(fields.front());
    if (DependsOnPages(field->Type))
        doc.RepaginateAll();
    TFieldTypeSet only{};
    only.set(field->Type);
    TUpdateFieldsArgs args;
    args.Kinds = KindsOfFieldTypes(only);
    // Declared outside the branch because args.Range may point to it, and it must live until
    // ExecuteCommand has run.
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
    // Either paste may record nothing, so the serial of the last operation is read before, between
    // and after them. Serials 7, 8, 9 mean both were recorded: both entries get the name and the
    // second is joined to the first. Serials 7, 7, 8 or 7, 8, 8 mean one was recorded: it is
    // renamed but not joined, as joining would tie it to an unrelated earlier step. Serials 7, 7,
    // 7 leave the undo list alone.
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
    // The handle of the reference field in the text. ListNotes stores an entry only when both
    // ranges were found, so users of an entry need not check them.
    TObjectHandle Reference = kNoObject;
    TFragment ReferenceRange;
    TFragment TextRange;
};

// Returns the footnotes or the endnotes, never both, ordered by where their references stand.
// NavigateNotes depends on that order, since it treats neighbouring indexes as the previous and
// next note.
std::vector<TNoteEntry> ListNotes(TDoc& doc, bool endnotes) {
    std::vector<TNoteEntry> notes;
    for (const TObjectHandle handle : doc.FieldsByStart()) {
        const TField* field = doc.Fields.Get(handle);
        if (!field || field->Kind != kFieldNoteReference || bool(field->Endnote) != endnotes)
            continue;
        TNoteEntry entry;
        entry.Reference = handle;
        // A note whose reference or text has no range is left out, because there would be nowhere
        // to put the caret.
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

// Both ends are inside: a range from offset 5 to 9 holds a caret at 5 and one at 9.
bool Holds(const TFragment& range, const TTextPos& pos) { return !(pos < range.Start) && !(range.End < pos); }

// 5065-5070: go to the current note, or step to the previous or next one.
void NavigateNotes(TDoc& doc, int32_t id) {
    const bool endnotes = id == 5066 || id == 5069 || id == 5070;
    const std::vector<TNoteEntry> notes = ListNotes(doc, endnotes);
    if (notes.empty())
        return;
    // The same command acts differently inside and outside the notes. Within the matching note
    // story the caret is compared with the note texts; elsewhere, including in the other kind of
    // note, it is compared with the reference positions.
    const int story = endnotes ? kStoryEndnotes : kStoryFootnotes;
    const TTextPos caret = doc.Caret;
    const bool inNotes = doc.StoryOfParagraph(caret.Par) == story;
    const int32_t last = int32_t(notes.size()) - 1;
    // These defaults hold when nothing lies on one side of the caret: before the first reference,
    // stepping back goes to the first note, and behind the last one, stepping on goes to the last.
    // There is no wrapping round.
    int32_t previous = 0, next = last, current = 0;
    if (inNotes) {
        for (int32_t i = 0; i <= last; ++i)
            if (Holds(notes[size_t(i)].TextRange, caret))
                current = i;
        previous = std::max(current - 1, 0);
        next = std::min(current + 1, last);
    } else {
        // This loop runs upwards and keeps the last hit, the nearest reference before the caret.
        // The next one runs downwards and so ends on the nearest reference after it.
        for (int32_t i = 0; i <= last; ++i)
            if (notes[size_t(i)].ReferenceRange.Start < caret)
                previous = i;
        for (int32_t i = last; i >= 0; --i)
            if (caret < notes[size_t(i)].ReferenceRange.Start)
                next = i;
        // Going to the current note from plain text means the next reference, unless the caret
        // stands exactly at the start of one.
        current = next;
        for (int32_t i = 0; i <= last; ++i)
            if (notes[size_t(i)].ReferenceRange.Start == caret)
                current = i;
        // A caret just behind a reference mark means that note.
        const bool goTo = id == 5065 || id == 5066;
        // With one-character references at offsets 10, 20 and 30 and the caret at 21, current is
        // first 2, the reference at 30. The caret lies before it and the reference at 20 ends at
        // 21, so current becomes 1.
        if (goTo && caret < notes[size_t(current)].ReferenceRange.Start && current > 0 &&
            notes[size_t(current - 1)].ReferenceRange.End == caret)
            current = current - 1;
    }
    const bool goTo = id == 5065 || id == 5066;
    const bool backwards = id == 5067 || id == 5069;
    const TNoteEntry& target = notes[size_t(goTo ? current : backwards ? previous : next)];
    // Going to a note crosses over, from reference to text or from text to reference. Stepping
    // stays on the side where the caret is.
    const bool toReference = goTo ? inNotes : !inNotes;
    CaretTo(doc, toReference ? target.ReferenceRange.Start : target.TextRange.Start);
}

// 5051, 5052: a note with an automatic mark; from inside a note, its
// reference instead.
void InsertAutomaticNote(TDoc& doc, int32_t id) {
    // Inside a footnote or endnote no new note is inserted, whichever of the two ids was given.
    // The caret goes to the reference of the note that holds it, or stays put if none does.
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

// --- Browsing by object kind ----------------------------------------------------------

enum TBrowseKind : uint8_t {
    // The values are the command ids 4230 to 4241 less 4230, and Browse tests runs of them with <=
    // and >=. Reordering them would break both the stored choice and those tests.
    kBrowseFind = 0, kBrowseGraphic = 1, kBrowseHeading = 2, kBrowseSection = 3, kBrowsePage = 4,
    kBrowseField = 5, kBrowseHyperlink = 6, kBrowseBookmark = 7, kBrowseFootnote = 8, kBrowseEndnote = 9,
    kBrowseRepetition = 10, kBrowseOverlongSentence = 11,
};

// The nearest candidate start before (after) the caret; false when none.
bool NearestStart(const std::vector<TFragment>& candidates, const TTextPos& caret, bool forward, TFragment& found) {
    // The comparison is strict, so a candidate that starts exactly at the caret does not count and
    // repeated browsing moves on. The list may be in any order. While any is false, found holds
    // nothing useful and is not compared.
    bool any = false;
    for (const TFragment& c : candidates) {
        if (forward ? !(caret < c.Start) : !(c.Start < caret))
            continue;
        if (!any || (forward ? c.Start < found.Start : found.Start < c.Start))
            found = c;
        any = true;
    }
    return any;
}

std::vector<TFragment> FieldCandidates(TDoc& doc, uint8_t kind) {
    std::vector<TFragment> list;
    for (const TObjectHandle h : doc.FieldsByStart()) {
        const TField* f = doc.Fields.Get(h);
        TFragment range;
        if (!f || !doc.MarkRange(h, range))
            continue;
        // The tests run in order. Bookmarks are told by their kind alone; for the other two browse
        // kinds only ordinary fields count and symbol fields are dropped. What remains is split
        // into hyperlinks and everything else, so browsing by field does not stop at hyperlinks.
        const bool wanted = kind == kBrowseBookmark ? f->Kind == kFieldBookmark
                            : f->Kind != kFieldOrdinary || f->Type == kFieldTypeSymbol ? false
                            : kind == kBrowseHyperlink ? f->Type == kFieldTypeHyperlink
                                                       : f->Type != kFieldTypeHyperlink;
        if (wanted)
            list.push_back(range);
    }
    return list;
}

// Returns empty ranges at paragraph starts, which makes Browse place a caret instead of selecting
// text. Only the main text is covered: a section that begins behind its last paragraph is skipped.
std::vector<TFragment> ParagraphCandidates(TDoc& doc, uint8_t kind) {
    std::vector<TFragment> list;
    const int32_t last = doc.StoryLastParagraph(kStoryMain);
    if (kind == kBrowseSection) {
        // The section list is read right after this, so it has to be rebuilt first to match the
        // present paragraphs.
        doc.RebuildSectionRanges();
        for (const TSection* section : doc.SectionRanges()) {
            const int32_t first = section->FirstPar;
            if (first <= last)
                list.push_back(TFragment{{first, 0, 0, 0}, {first, 0, 0, 0}});
        }
        return list;
    }
    for (int32_t p = 0; p <= last; ++p) {
        const int32_t style = doc.Par(p).Format[kParStyle];
        if (doc.Styles && doc.Styles->ValidIndex(style) && (*doc.Styles)[style].IsHeading())
            list.push_back(TFragment{{p, 0, 0, 0}, {p, 0, 0, 0}});
    }
    return list;
}

// Every picture and embedded object of the main text, one character each.
std::vector<TFragment> ObjectCandidates(TDoc& doc) {
    std::vector<TFragment> list;
    const int32_t last = doc.StoryLastParagraph(kStoryMain);
    for (int32_t p = 0; p <= last; ++p) {
        const TPar& par = doc.Par(p);
        const uint8_t* text = par.PlainText().Data();
        for (int32_t i = 0; i < par.CharCount(); ++i)
            if (text[i] == kCodePicture || text[i] == kCodeOleObject)
                list.push_back(TFragment{{p, i, 0, 0}, {p, i + 1, 0, 0}});
    }
    return list;
}

// The repetitions and overlong sentences are the overused-words window's to find.
void BrowseOverusedWords(uint8_t kind, bool forward) {
    TOverusedWordsForm& form = ShowOverusedWordsForm();
    // The window is shown before its page is switched and its search button is triggered, so the
    // search runs on the page for the wanted kind.
    form.ShowFloating();
    const bool repetitions = kind == kBrowseRepetition;
    form.PgCtrl->SetActivePageIndex(repetitions ? TOverusedWordsForm::kRepetitionsPage
                                                : TOverusedWordsForm::kSentencesPage);
    if (repetitions)
        form.FindWordBtnClick(forward);
    else
        form.FindSentBtnClick(forward);
}

void BrowsePage(TDoc& doc, bool forward) {
    if (doc.ViewMode != kViewPrintLayout || doc.PageCount() == 0)
        return;
    const int32_t from = std::clamp(doc.Caret.Page, 0, doc.PageCount() - 1);
    // The target stays within the document. Going back from page 0 gives page 0 again, so the
    // caret moves to the start of that page.
    const int32_t target = std::clamp(from + (forward ? 1 : -1), 0, doc.PageCount() - 1);
    platform::TRect rect;
    doc.PageRect(target, rect);
    doc.ScrollToY(std::max(0, rect.Top - 10));
    const TPage& page = *doc.Pages[size_t(target)];
    // The view has already scrolled by now. While a header or footer is being edited, or when the
    // page has no main lines, the caret stays where it is.
    if (doc.IsEditingHeaderFooter() || page.MainLines.empty())
        return;
    const TLine& line = *page.MainLines.front();
    const int32_t par = line.Par ? line.Par->Index : 0;
    // With Shift held, the selection runs from the existing anchor to the start of the target
    // page. SetSelection takes the end offset before the end paragraph, the reverse of the order
    // at its start.
    if (IsKeyDown(kVkShift))
        doc.SetSelection(doc.SelectionAnchor.Par, doc.SelectionAnchor.Offset, TDoc::kSelReplace, line.FirstChar, par);
    else
        doc.SetCaretAt(par, line.FirstChar, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
}

// Where a picture or object of one character shows, in view coordinates:
// the text band of its line (which its height sets) between its left and
// right edges; empty when it is not laid out.
platform::TRect ObjectViewRect(TDoc& doc, const TFragment& object) {
    // Measuring works by moving the document's caret to each edge and having its point calculated,
    // so the caret and its point are saved here and put back before any return.
    const TTextPos keepCaret = doc.Caret;
    const platform::TPoint keepPoint = doc.CaretPoint;
    TTextPos start = object.Start, end = object.End;
    doc.ResolvePosition(start, false);
    doc.ResolvePosition(end, true);
    auto xAt = [&doc](const TTextPos& at) {
        doc.Caret = at;
        doc.CalcCaretPoint();
        return doc.CaretPoint.X;
    };
    // A marker value: if it is still there after the left edge was calculated, no point was set
    // and the object counts as not laid out.
    doc.CaretPoint = {INT32_MIN, 0};
    const int32_t left = xAt(start), right = xAt(end);
    doc.Caret = keepCaret;
    doc.CaretPoint = keepPoint;
    if (left == INT32_MIN || start.Page < 0 || start.Page >= doc.PageCount() || start.Line < 0 ||
        start.Line >= doc.Par(start.Par).LineCount())
        return {};
    const TLine& line = *doc.Par(start.Par).Lines[size_t(start.Line)];
    // The line's position is scaled by the zoom and then added to the page's top, which is already
    // in view coordinates. Scaling the sum would apply the zoom to the page top too.
    const int32_t pageTop = doc.Pages[size_t(start.Page)]->ViewRect.Top;
    const int32_t top = line.Y + line.TextTop();
    return {std::min(left, right), pageTop + doc.ApplyZoom(top), std::max(left, right),
            pageTop + doc.ApplyZoom(top + line.Ascent + line.Descent)};
}

// A picture taller than the caret's margin may stay cut off after the caret
// is in view: the view moves on until the whole picture shows (its top,
// when it is taller than the view).
void ScrollObjectIntoView(TDoc& doc, const TFragment& object) {
    TDocWindow* window = doc.Window();
    if (!window || doc.Flag(kFlagKeepView))
        return;
    const platform::TRect r = ObjectViewRect(doc, object);
    // ObjectViewRect reports an object that is not laid out as an empty rectangle, which has no
    // height.
    if (r.Height() <= 0)
        return;
    const platform::TRect view = window->ViewRect();
    const platform::TRect visible{doc.ScrollPos.X, doc.ScrollPos.Y, doc.ScrollPos.X + view.Width(),
                                  doc.ScrollPos.Y + view.Height()};
    if (r.Left >= visible.Left && r.Right <= visible.Right && r.Top >= visible.Top && r.Bottom <= visible.Bottom)
        return;
    doc.ScrollTo(doc.ScrollPositionToShow(r, 0));
}

// 4225, 4226: the previous or next object of the browse kind.
void Browse(TCommandManager& manager, TDoc& doc, bool forward) {
    const uint8_t kind = Options().Internal.NavObjType;
    // The earlier value of the browsing state is put back at the end instead of false, so a call
    // made while browsing is already on does not switch it off.
    const bool quiet = manager.HasState(kCmdStateBrowsing);
    manager.SetState(kCmdStateBrowsing, true);
    if (kind == kBrowseFind) {
        CommandShellServices().BrowseFind(!forward);
    } else if (kind == kBrowseRepetition || kind == kBrowseOverlongSentence) {
        BrowseOverusedWords(kind, forward);
    } else if (kind == kBrowseFootnote || kind == kBrowseEndnote) {
        NavigateNotes(doc, kind == kBrowseFootnote ? (forward ? 5068 : 5067) : (forward ? 5070 : 5069));
    } else if (kind == kBrowsePage) {
        if (doc.IsEditingHeaderFooter() && doc.ViewMode != kViewPrintLayout)
            doc.ToggleHeaderFooterMode(kNoObject, doc.Caret.Page, nullptr);
        doc.RepaginateAll();
        BrowsePage(doc, forward);
    } else if (kind >= kBrowseGraphic && kind <= kBrowseBookmark) {
        if (doc.IsEditingHeaderFooter())
            doc.ToggleHeaderFooterMode(kNoObject, doc.Caret.Page, nullptr);
        // Candidates are gathered and positions shown only after the document is laid out again,
        // since the scrolling that follows needs current lines and pages.
        doc.RepaginateAll();
        const std::vector<TFragment> candidates = kind == kBrowseGraphic    ? ObjectCandidates(doc)
                                                  : kind <= kBrowseSection ? ParagraphCandidates(doc, kind)
                                                                           : FieldCandidates(doc, kind);
        // With a selection the search starts from its far edge in the direction of travel, so the
        // object selected by the last step is not found again.
        TTextPos from = doc.HasSelection() ? (forward ? doc.Selection.Last().End : doc.Selection.First().Start)
                                           : doc.Caret;
        // Headings and sections step by paragraph: back from inside one goes to the one before.
        if (kind >= kBrowseHeading && kind <= kBrowseSection && !forward)
            from.Offset = 0;
        // A picture right behind a bare caret is the next one; a selected one is passed.
        if (kind == kBrowseGraphic && forward && !doc.HasSelection())
            --from.Offset;
        TFragment found;
        if (NearestStart(candidates, from, forward, found)) {
            // Headings and sections have empty ranges and get a caret, and so do bookmarks,
            // whatever their length. Pictures and fields are selected whole.
            if (found.Start == found.End || kind == kBrowseBookmark)
                doc.SetCaretAt(found.Start.Par, found.Start.Offset, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
            else
                doc.SetSelection(found.Start.Par, found.Start.Offset, TDoc::kSelReplace, found.End.Offset,
                                 found.End.Par);
            doc.ScrollCaretIntoView(forward ? 6 : 5);
            if (kind == kBrowseGraphic)
                ScrollObjectIntoView(doc, found);
        } else {
            if (kind == kBrowseBookmark)
                doc.ClearSelection(0);
            doc.ScrollCaretIntoView(forward ? 5 : 2);
        }
        RefreshAfterSelecting(doc);
    }
    manager.SetState(kCmdStateBrowsing, quiet);
    CommandShellServices().InvalidateUI();
}

// 4220: the page centred in the view, at the same height.
void CenterHorizontally(TDoc& doc) {
    TDocWindow* window = doc.Window();
    if (!window || doc.PageCount() == 0)
        return;
    const platform::TRect client = window->ClientRect();
    platform::TRect page;
    doc.PageRect(std::clamp(doc.Caret.Page, 0, doc.PageCount() - 1), page);
    const int32_t viewWidth = client.Right - client.Left, pageWidth = page.Right - page.Left;
    // A page 800 wide with its left edge at 50, in a view 1000 wide, gives 50 - 100 = -50, which
    // ClampScrollPos then brings into the permitted range. A page 1400 wide gives 50 + 200 = 250,
    // so equal parts are cut off on both sides.
    doc.ScrollTo(doc.ClampScrollPos({page.Left - (viewWidth - pageWidth) / 2, doc.ScrollPos.Y}));
}

// 3805: from the first character of the caret's page to the end of its last line.
void SelectCurrentPage(TDoc& doc) {
    if (doc.PageCount() == 0)
        return;
    const TPage& page = *doc.Pages[size_t(std::clamp(doc.Caret.Page, 0, doc.PageCount() - 1))];
    if (page.MainLines.empty())
        return;
    const TLine& first = *page.MainLines.front();
    const TLine& last = *page.MainLines.back();
    if (!first.Par || !last.Par)
        return;
    int32_t endOffset = last.FirstChar + last.CharCount;
    // The last paragraph's mark is not taken.
    endOffset = std::min(endOffset, last.Par->CharCount() - 1);
    doc.SetSelection(first.Par->Index, first.FirstChar, TDoc::kSelReplace, endOffset, last.Par->Index);
}

// --- Hyperlinks and notes under the menu -------------------------------------------

std::vector<TObjectHandle> Live(TDoc& doc, const std::vector<uint32_t>& handles) {
    std::vector<TObjectHandle> marks;
    for (const uint32_t handle : handles)
        if (doc.Fields.Get(handle))
            marks.push_back(handle);
    return marks;
}

void RunHyperlinkCommand(TCommandManager& manager, TDoc& doc, int32_t id) {
    const std::vector<TObjectHandle> links = Live(doc, CommandShellServices().ContextHyperlinks(doc));
    if (links.empty())
        return;
    switch (id) {
    // Following uses only the first link under the menu; the other commands take the whole list.
    case 4545: FollowHyperlink(doc, links.front()); break;
    case 4550: SelectMarks(doc, links); break;
    case 4555: CopyMarks(manager, doc, links); break;
    case 4560: ExecuteCommand(doc, TDeactivateHyperlinksArgs{links}); break;
    case 4561: ExecuteCommand(doc, TShowHyperlinkAddressesArgs{links}); break;
    case 4565: DeleteMarks(doc, links); break;
    default: break;
    }
}

// The note references under the menu, and those of the note texts there.
std::vector<TObjectHandle> ReferencesUnderMenu(TDoc& doc) {
    const TCommandShellServices& shell = CommandShellServices();
    std::vector<TObjectHandle> refs = Live(doc, shell.ContextNoteReferences(doc));
    for (const TObjectHandle note : Live(doc, shell.ContextNotes(doc)))
        if (const TField* field = doc.Fields.Get(note); field && doc.Fields.Get(field->Reference))
            if (std::find(refs.begin(), refs.end(), field->Reference) == refs.end())
                refs.push_back(field->Reference);
    return refs;
}

void RunNoteCommand(TDoc& doc, int32_t id) {
    const TCommandShellServices& shell = CommandShellServices();
    // 5055 and 5056 go from a reference to its note text, for footnotes and endnotes in turn; 5060
    // and 5061 go back from the text to the reference. The first note of the right kind that has a
    // range is used.
    if (id == 5055 || id == 5056) {
        for (const TObjectHandle ref : Live(doc, shell.ContextNoteReferences(doc))) {
            const TField* field = doc.Fields.Get(ref);
            TFragment text;
            if (bool(field->Endnote) == (id == 5056) && doc.MarkRange(field->Note, text)) {
                CaretTo(doc, text.Start);
                return;
            }
        }
        return;
    }
    if (id == 5060 || id == 5061) {
        for (const TObjectHandle note : Live(doc, shell.ContextNotes(doc))) {
            const TField* field = doc.Fields.Get(note);
            TFragment reference;
            if (bool(field->Endnote) == (id == 5061) && doc.MarkRange(field->Reference, reference)) {
                CaretTo(doc, reference.Start);
                return;
            }
        }
        return;
    }
    const std::vector<TObjectHandle> refs = ReferencesUnderMenu(doc);
    if (refs.empty())
        return;
    if (id == 5062) {
        std::vector<TFragment> ranges;
        for (const TObjectHandle ref : refs)
            if (TFragment range; doc.MarkRange(ref, range))
                ranges.push_back(range);
        if (ranges.empty())
            return;
        // The references are put in document order before they become one compound fragment, so a
        // single operation deletes them all.
        std::sort(ranges.begin(), ranges.end(), [](const TFragment& a, const TFragment& b) { return a.Start < b.Start; });
        TCompoundFragment fragments;
        fragments.SetCount(int32_t(ranges.size()));
        for (size_t i = 0; i < ranges.size(); ++i)
            fragments.SetItem(int32_t(i), ranges[i]);
        fragments.Normalize();
        ExecuteCommand(doc, TDeleteTextArgs{&fragments, nullptr, 0});
        return;
    }
    // 5057 makes endnotes footnotes, 5058 the other way, 5059 swaps both.
    std::vector<uint32_t> notes;
    for (const TObjectHandle ref : refs) {
        const TField* field = doc.Fields.Get(ref);
        // With one footnote and one endnote under the menu, 5057 takes the endnote, 5058 the
        // footnote and 5059 both. The operation is given the handles of the notes, not of their
        // references.
        const bool wanted = id == 5059 || (id == 5057 ? field->Endnote != 0 : field->Endnote == 0);
        if (wanted && doc.Fields.Get(field->Note))
            notes.push_back(field->Note);
    }
    if (!notes.empty())
        ExecuteCommand(doc, TConvertNotesArgs{&notes});
}

// 4620: the table under the menu, else the one at the caret, else the
// document's first, is built again from the headings, keeping its look.
void UpdateWholeContents(TDoc& doc) {
    const std::vector<TObjectHandle> underMenu = Live(doc, CommandShellServices().ContextContents(doc));
    TObjectHandle table = underMenu.empty() ? kNoObject : underMenu.front();
    TFragment range;
    if (table == kNoObject)
        table = doc.MarkAtPosition(doc.Caret, &range, {}, kFieldTypeTOC, kFieldOrdinary);
    if (table == kNoObject)
        for (const TObjectHandle h : doc.FieldsByStart())
            if (const TField* f = doc.Fields.Get(h); f && f->Kind == kFieldOrdinary && f->Type == kFieldTypeTOC) {
                table = h;
                break;
            }
    // The range is read again here because the table may have come from the menu or from the
    // search through the fields, where MarkAtPosition did not fill it in.
    if (table == kNoObject || !doc.MarkRange(table, range))
        return;
    // The operation replaces the table that holds the character before the caret.
    doc.SetCaretAt(range.Start.Par, range.Start.Offset + 1, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    ExecuteCommand(doc, TTableOfContentsArgs{&Options().Internal.TOC, nullptr, 1});
}

// 4630 to 4655 on the table of contents under the menu.
void RunContentsCommand(TCommandManager& manager, TDoc& doc, int32_t id) {
    // The menu may offer several tables, but the commands here act on the first.
    const std::vector<TObjectHandle> tables = Live(doc, CommandShellServices().ContextContents(doc));
    if (tables.empty())
        return;
    const std::vector<TObjectHandle> first{tables.front()};
    switch (id) {
    case 4630: {
        TFragment range;
        if (!doc.MarkRange(tables.front(), range))
            return;
        // Only the page references inside the table are updated, so its entries are not rebuilt as
        // they are by 4620. Their results come from the pages, hence the layout first.
        doc.RepaginateAll();
        TFieldTypeSet pageReferences{};
        pageReferences.set(37);
        TUpdateFieldsArgs args;
        args.Range = &range;
        args.Kinds = KindsOfFieldTypes(pageReferences);
        ExecuteCommand(doc, args);
        break;
    }
    case 4640: SelectMarks(doc, first); break;
    case 4645: CopyMarks(manager, doc, first); break;
    case 4650: ExecuteCommand(doc, TRemoveTableOfContentsArgs{tables.front()}); break;
    case 4655: {
        // The table becomes text, then that text goes: one undo step.
        TFragment range;
        // The range must be read before the table is removed, because afterwards the mark that
        // gives it is gone. The deletion then uses these saved positions.
        if (!doc.MarkRange(tables.front(), range))
            return;
        const uint32_t before = LastOperationSerial(doc);
        ExecuteCommand(doc, TRemoveTableOfContentsArgs{tables.front()});
        const uint32_t converted = LastOperationSerial(doc);
        TCompoundFragment fragments;
        fragments.SetSingle(range.Start.Par, range.Start.Offset, range.End.Par, range.End.Offset);
        ExecuteCommand(doc, TDeleteTextArgs{&fragments, nullptr, 0});
        // The deletion is joined only if both operations were recorded. Serials 4, 5, 6 join it to
        // the removal; with 4, 4, 5 the removal left no entry, and joining would undo an unrelated
        // step along with the deletion.
        if (converted != before && LastOperationSerial(doc) != converted)
            UndoList(doc).back()->JoinedWithPrevious = 1;
        break;
    }
    default: break;
    }
}

} // namespace

// Ids that fall between the listed ones are refused here: 4912 gives false, although
// RunMarkCommand would place it in its block for fields and then do nothing with it.
bool IsMarkCommand(int32_t id) {
    switch (id) {
    case 3510: case 3511: case 3570: case 3571: case 4510: case 4511: case 4546: case 4547:
    case 4900: case 4910: case 4915: case 4920: case 4925: case 5000: case 5051: case 5052:
        return true;
    case 3805: case 4220: case 4225: case 4226: case 4227: return true;
    case 4545: case 4550: case 4555: case 4560: case 4561: case 4565: return true;
    case 4620: case 4630: case 4640: case 4645: case 4650: case 4655: return true;
    default: return InRange(id, 4230, 4241) || InRange(id, 5055, 5062) || InRange(id, 5065, 5070);
    }
}

void RunMarkCommand(TCommandManager& manager, TDoc& doc, int32_t id) {
    if (InRange(id, 4230, 4241)) {
        // The id itself carries the choice: 4236 stores 6, browsing by hyperlink. Nothing moves
        // yet; 4225 and 4226 read the stored kind later.
        Options().Internal.NavObjType = uint8_t(id - 4230);
        CommandShellServices().ShowBrowseObjectPicker(false);
        CommandShellServices().InvalidateUI();
        return;
    }
    if (InRange(id, 5065, 5070)) {
        NavigateNotes(doc, id);
        return;
    }
    if (InRange(id, 5055, 5062)) {
        RunNoteCommand(doc, id);
        return;
    }
    if (InRange(id, 4630, 4655)) {
        RunContentsCommand(manager, doc, id);
        return;
    }
    if (InRange(id, 4545, 4565)) {
        RunHyperlinkCommand(manager, doc, id);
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
    case 4225:
    case 4226: Browse(manager, doc, id == 4226); break;
    case 4227: CommandShellServices().ShowBrowseObjectPicker(true); break;
    case 4620: UpdateWholeContents(doc); break;
    case 4220: CenterHorizontally(doc); break;
    case 3805: SelectCurrentPage(doc); break;
    case 3510:
        // Paragraph and font formatting are copied by their own commands, one after the other, and
        // PasteAllFormatting pastes them in the same order.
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
