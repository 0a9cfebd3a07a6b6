/*
 * Carries out the commands that rearrange existing text: dragging or duplicating a range, joining,
 * splitting and sorting paragraphs, and shifting paragraphs up or down by one.
 * InstallMoveTextCommands binds each command to a routine here. A single dragged range moves in
 * one step, while a selection of several ranges is gathered into a stream, deleted range by range
 * and inserted at the target. Edits run from the end of the text towards its start where possible,
 * so that positions still to be handled stay valid. The routines finish by storing selection and
 * caret in the post actions.
 */
#include "editing/MoveText.h"

#include "document/Document.h"
#include "document/Line.h"
#include "document/ParStream.h"
#include "document/PostActions.h"
#include "editing/ListCommands.h"
#include "editing/Marks.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/Primitives.h"
#include "editing/ShellHooks.h"
#include "editing/TextSteps.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kMoveSelect = 0x0002;
constexpr uint16_t kMoveSmartSpacing = 0x0020;
constexpr uint16_t kMoveSmartOnWordBounds = 0x0040;
constexpr uint16_t kMoveCaretAtEnd = 0x1000;

// The count includes the paragraph mark: "ab" counts 3, so offset 2 stands before the mark and
// offset 3 behind it. The callers use CharCount - 1 as the last place inside a paragraph.
int32_t CharCount(const TDoc& doc, int32_t par) { return doc.Par(par).CharCount(); }

TTextPos At(int32_t par, int32_t offset) { return TTextPos{par, offset, 0, 0}; }

// Shifts a position at or after `at` by what smart spacing changed there.
void ShiftBySpacing(TTextPos& pos, const TTextPos& at, const TSmartSpacing& s) {
    if (pos.Par != at.Par || pos.Offset < at.Offset)
        return;
    // Blanks removed behind `at` count only as far as they lay before the position, and the result
    // cannot fall below the start of the removed blanks. With `at` at 10, the position at 11 and
    // two blanks removed after, min(2, 1) takes off one and the position lands on 10.
    pos.Offset = std::max(at.Offset - s.RemovedBefore, pos.Offset + s.Inserted - s.RemovedBefore -
                                                          std::min(s.RemovedAfter, pos.Offset - at.Offset));
}

// Moves one range to t as a single undoable step, then corrects the blanks at the places it
// touched. Positions outside the document, an empty range and a target inside or at the end of the
// range leave the text unchanged.
void DragMoveRange(TDoc& doc, TTextPos a, TTextPos b, const TTextPos& t, uint16_t flags) {
    if (doc.ParCount() == 0 || a.Par < 0 || b.Par >= doc.ParCount() || t.Par < 0 || t.Par >= doc.ParCount())
        return;
    if (CompareTextPos(b, a) < 0)
        std::swap(a, b);
    // The story's last paragraph mark never moves: the story would lose its end.
    const int story = doc.StoryOfParagraph(a.Par);
    const int32_t storyLast = doc.StoryLastParagraph(story);
    if (b.Par > storyLast)
        b = At(storyLast, CharCount(doc, storyLast));
    // The end is pulled back in front of the story's last mark, even if the rest of that paragraph
    // moves.
    if (b.Par == storyLast && b.Offset >= CharCount(doc, storyLast))
        b = At(storyLast, CharCount(doc, storyLast) - 1);
    if (CompareTextPos(a, b) == 0)
        return;
    // An end behind a paragraph mark is rewritten as the start of the next paragraph. The two name
    // the same place, but the comparisons with t below would treat them as different. The clamp
    // above ensures that a next paragraph exists in the story.
    if (b.Offset >= CharCount(doc, b.Par))
        b = At(b.Par + 1, 0);
    if (CompareTextPos(b, t) == 0)
        return;
    // Dropping inside the moved text would lose it.
    if (CompareTextPos(t, a) > 0 && CompareTextPos(t, b) < 0)
        return;

    auto step = std::make_unique<TMoveTextOperation>(doc);
    step->SourceStart = a;
    step->SourceEnd = b;
    step->Target = t;
    const bool marksTravel = doc.Flag(kFlagMarksGoWithText) && doc.Flag(kFlagKeepCollapsedMarks);
    // Both cuts open before Redo, while a, b and t still describe the text as it was.
    if (marksTravel) {
        BeginMarkCut(doc, a, b, TMarkCutMode::AllMarks);
        BeginMarkCut(doc, t, t, TMarkCutMode::FieldStarts);
    }
    step->Redo();
    // Redo leaves the step describing the way back: its source is now the text at its new place
    // and its target the place the text left. These are read here because the step is given away
    // on the next call.
    const TTextPos newStart = step->SourceStart;
    const TTextPos newEnd = step->SourceEnd;
    const TTextPos oldPlace = step->Target;
    AddSubOperation(doc, std::move(step));
    if (marksTravel) {
        // The cuts close in the reverse order of their opening. The one made at the target ends
        // behind the moved text, the one made around the source at the place the text came from.
        EndMarkCut(doc, newEnd, newEnd);
        EndMarkCut(doc, oldPlace, oldPlace);
    }
    doc.LatestPostActions().Selection.Clear();

    TTextPos selStart = newStart;
    TTextPos selEnd = newEnd;
    TTextPos caret;
    if (flags & kMoveSmartSpacing) {
        // The text went towards the end if the place it left now lies before it. This decides the
        // order of the three seams.
        const bool towardsEnd = CompareTextPos(oldPlace, newStart) < 0;
        // The seams from the last in the text to the first, so that each
        // correction leaves the positions before it alone.
        TTextPos seams[3] = {towardsEnd ? newEnd : oldPlace, towardsEnd ? newStart : newEnd,
                             towardsEnd ? oldPlace : newStart};
        // Holds where the blanks removed at the previous seam began; the starting value lies
        // behind any real position, so the first seam is taken. If a seam at 12 loses two blanks
        // before it, this becomes 10, and a next seam at 10 or 11 is skipped because its spacing
        // is already settled. Seams at the same position are thus handled once.
        TTextPos swallowedFrom = At(INT32_MAX, 0);
        for (TTextPos& seam : seams) {
            if (CompareTextPos(seam, swallowedFrom) >= 0)
                continue;
            // A blank inserted at the start seam moves both ends: for moved text from 5 to 8, the
            // start becomes 6 and the end 9, so the selection covers the moved text without the
            // new blank.
            const TSmartSpacing s = AdjustSmartSpacing(doc, seam);
            // A blank put in at the start seam stands before the moved text; one at
            // the end seam after it.
            if (CompareTextPos(selStart, seam) > 0)
                ShiftBySpacing(selStart, seam, s);
            else if (CompareTextPos(selStart, seam) == 0)
                selStart.Offset += s.Inserted - s.RemovedBefore;
            if (CompareTextPos(selEnd, seam) > 0)
                ShiftBySpacing(selEnd, seam, s);
            else if (CompareTextPos(selEnd, seam) == 0)
                selEnd.Offset -= s.RemovedBefore;
            swallowedFrom = At(seam.Par, seam.Offset - s.RemovedBefore);
        }
        // With smart spacing the caret goes to the end of the moved text, whether or not
        // kMoveCaretAtEnd is set.
        caret = selEnd;
    } else {
        caret = (flags & kMoveCaretAtEnd) ? selEnd : selStart;
    }
    if (flags & kMoveSelect) {
        doc.Selection.Clear();
        doc.Selection.SetSingle(selStart.Par, selStart.Offset, selEnd.Par, selEnd.Offset);
        doc.LatestPostActions().Selection.Assign(doc.Selection);
    } else {
        // The post actions' selection was cleared above and stays empty here; they receive just
        // the caret.
        doc.Selection.Clear();
        doc.Selection.SetSingle(caret.Par, caret.Offset, caret.Par, caret.Offset);
    }
    doc.Caret = caret;
    doc.LatestPostActions().Caret = caret;
    doc.MergePostActions();
}

// The ranges of a selection of several ranges as one stream of whole
// paragraphs, each range a paragraph of its own; a target inside a paragraph
// gets a paragraph break before them, so that they start a paragraph there.
bool GatherRanges(TDoc& doc, const TCompoundFragment& selection, const TTextPos& target, TMemory& stream,
                  int32_t& breaks) {
    breaks = 0;
    // The hook is given the document and not the ranges, so the wanted selection is put into the
    // document for the call. The user's own selection is put back on both ways out, including an
    // exception.
    TCompoundFragment current;
    current.Assign(doc.Selection);
    doc.Selection.Assign(selection);
    bool gathered = false;
    try {
        gathered = EditingShellHooks().GatherSelection(doc, target.Offset > 0, stream, breaks);
    } catch (...) {
        doc.Selection.Assign(current);
        throw;
    }
    doc.Selection.Assign(current);
    // An empty stream counts as failure, which keeps the callers from deleting ranges that have no
    // copy.
    return gathered && stream.Size() > 0;
}

// The select bit is handed to InsertContentAt unchanged, so kMoveSelect has to agree with the
// insertion's flag for selecting. Smart spacing comes from the options here and not from the
// caller's flags.
int32_t InsertFlags(uint16_t flags) {
    return (flags & kMoveSelect) | (Options().WiseCutPaste ? kInsertSmartSpacing : 0);
}

// Moves several ranges by copying them, deleting the originals and inserting the copy. While the
// originals disappear, t is recalculated after each deletion so that it keeps naming the same spot
// in the remaining text.
void DragMoveRanges(TDoc& doc, const TCompoundFragment& selection, TTextPos t, uint16_t flags) {
    if (t.Par < 0 || t.Par >= doc.ParCount())
        return;
    TMemory stream;
    int32_t breaks = 0;
    // The gathering copies the ranges' lists into the document behind its own.
    const TAutoListHandle firstAdded = doc.Lists.End();
    // Without the gathered copy the deleted ranges would be lost.
    if (!GatherRanges(doc, selection, t, stream, breaks))
        return;
    // The story is looked up before the deletions, while t still has its original paragraph
    // number.
    const int story = doc.StoryOfParagraph(t.Par);
    TCompoundFragment ranges;
    ranges.Assign(selection);
    ranges.Normalize();
    bool deleted = false;
    // Deleting from the last range to the first keeps the positions of the earlier ranges usable.
    for (int32_t i = ranges.Count() - 1; i >= 0; --i) {
        TFragment f = ranges.Item(i);
        if (i < ranges.Count() - 1 && deleted)
            ClipToCaret(doc, f);
        if (IsFragmentEmpty(f))
            continue;
        // Word bounds have to be tested before the deletion, because afterwards the range no
        // longer exists.
        const bool smart = (flags & kMoveSmartOnWordBounds) && doc.IsOnWordBounds(f);
        const int32_t parsBefore = doc.ParCount();
        if (!DeleteText(doc, nullptr, f.Start, kDeleteLastParMark, f.End))
            continue;
        deleted = true;
        const TSmartSpacing s = smart ? AdjustSmartSpacing(doc, f.Start) : TSmartSpacing{};
        if (CompareTextPos(t, f.End) >= 0) {
            if (t.Par == f.End.Par) {
                // The target shares the paragraph in which the range ended, so it joins the line
                // of the range's start. For a range from paragraph 3, offset 4 to paragraph 5,
                // offset 2 and a target at paragraph 5, offset 9, `past` is 7 and the new offset
                // 11 before spacing. The paragraph count falls by 2, which gives paragraph 3.
                const int32_t past = t.Offset - f.End.Offset;
                t.Offset = f.Start.Offset + past + s.Inserted - s.RemovedBefore - std::min(s.RemovedAfter, past);
            }
            t.Par += doc.ParCount() - parsBefore;
        } else if (CompareTextPos(t, f.Start) > 0) {
            // A target inside the deleted range has lost its place and takes the caret that the
            // deletion left.
            t = doc.Caret;
        }
    }
    // Keeps the insertion in front of the paragraph mark, also when the deletions shortened the
    // target's paragraph.
    t.Offset = std::clamp(t.Offset, 0, std::max(0, CharCount(doc, t.Par) - 1));
    doc.PrepareTypingFormat(t, TDoc::TTypingStart::Fresh);
    InsertContentAt(doc, stream, t, InsertFlags(flags), story, breaks);
    // Lists from firstAdded onwards came in with the gathered copy, so the handle had to be taken
    // before GatherRanges ran.
    MergeEquivalentLists(doc, nullptr, firstAdded);
}

// Works like DragMoveRanges without the deletions, so t needs no correction between gathering and
// inserting.
void DuplicateRanges(TDoc& doc, const TCompoundFragment& selection, const TTextPos& t, uint16_t flags) {
    if (t.Par < 0 || t.Par >= doc.ParCount())
        return;
    TMemory stream;
    int32_t breaks = 0;
    const TAutoListHandle firstAdded = doc.Lists.End();
    if (!GatherRanges(doc, selection, t, stream, breaks))
        return;
    doc.PrepareTypingFormat(t, TDoc::TTypingStart::Fresh);
    InsertContentAt(doc, stream, t, InsertFlags(flags), doc.StoryOfParagraph(t.Par), breaks);
    MergeEquivalentLists(doc, nullptr, firstAdded);
}

// Replaces the first "%s" in the text by the operation's name. A text without the placeholder
// comes back unchanged.
std::string OperationMessage(const char* text, const char* operation) {
    std::string out = text;
    const size_t at = out.find("%s");
    if (at != std::string::npos)
        out.replace(at, 2, operation);
    return out;
}

const char* const kNeedsParagraphs = "The \"%s\" operation can only be applied to a multiple selection of "
                                     "paragraphs.\rMake a selection of paragraphs and try again.";
const char* const kComplexMarks =
    "The \"%s\" operation cannot be applied to a selection containing complex bookmarks and fields.";
const char* const kSortBreaks =
    "The \"Sort paragraphs\" operation cannot be applied to paragraphs containing page, column or section breaks.";

bool TextHolds(const TDoc& doc, int32_t par, uint8_t code) {
    const TMemory& t = doc.Par(par).PlainText();
    const uint8_t* bytes = t.Data();
    return std::find(bytes, bytes + t.Size(), code) != bytes + t.Size();
}

// Gives the byte just before the paragraph mark, or 0 for a paragraph that consists of the mark
// alone. For "ab" and its mark the size is 3 and the byte at index 1, 'b', is returned.
uint8_t LastChar(const TDoc& doc, int32_t par) {
    const TMemory& t = doc.Par(par).PlainText();
    return t.Size() >= 2 ? t.Data()[t.Size() - 2] : 0;
}

bool InTable(const TDoc& doc, int32_t par) {
    return TextHolds(doc, par, kCodeCellEnd) || TextHolds(doc, par, kCodeRowEnd);
}

// A mark over more than one paragraph that starts or ends among the
// paragraphs would be torn apart by reordering them.
bool RangeHasComplexMarks(TDoc& doc, int32_t first, int32_t last) {
    for (TObjectHandle mark : doc.FieldsByStart()) {
        TFragment range;
        if (!doc.MarkRange(mark, range) || range.Start.Par == range.End.Par)
            continue;
        // A mark that spans the paragraphs from outside is harmless, since neither of its ends
        // moves. When sorting 4 to 7, a mark from 2 to 9 passes, while one from 2 to 5 stops the
        // sort.
        const bool startsIn = range.Start.Par >= first && range.Start.Par <= last;
        const bool endsIn = range.End.Par >= first && range.End.Par <= last;
        if (startsIn || endsIn)
            return true;
    }
    return false;
}

// Sorts the paragraphs in separate runs, so that text does not cross a cell or row end. The checks
// come first and change nothing; a refusal with a message leaves the document as it was. The
// result is true if at least one run of two or more paragraphs was sorted.
bool SortParagraphs(TDoc& doc, int32_t first, int32_t last, bool descending) {
    if (first >= last) {
        ShowInfo(OperationMessage(kNeedsParagraphs, "sort paragraphs"));
        return false;
    }
    if (first < 0 || last >= doc.ParCount())
        return false;
    if (RangeHasComplexMarks(doc, first, last)) {
        ShowInfo(OperationMessage(kComplexMarks, "sort paragraphs"));
        return false;
    }
    for (int32_t p = first; p <= last; ++p)
        if (TextHolds(doc, p, kCodeSectionBreak) || TextHolds(doc, p, kCodeColumnBreak) ||
            TextHolds(doc, p, kCodePageBreak)) {
            ShowInfo(kSortBreaks);
            return false;
        }
    bool sorted = false;
    for (int32_t p = first; p <= last;) {
        const uint8_t end = LastChar(doc, p);
        // A paragraph closed by a cell or row end keeps its place and cannot begin a run.
        if (end == kCodeCellEnd || end == kCodeRowEnd) {
            ++p;
            continue;
        }
        int32_t runEnd = p;
        if (InTable(doc, p)) {
            while (runEnd < last && LastChar(doc, runEnd) != kCodeCellEnd)
                ++runEnd;
        } else {
            // Outside a table the run stops before the next paragraph that holds a cell or row
            // end. With paragraphs 2 to 6 and a cell end closing 4, the runs are 2 to 3 and 5 to
            // 6.
            while (runEnd < last && !InTable(doc, runEnd + 1))
                ++runEnd;
        }
        if (runEnd > p) {
            auto step = std::make_unique<TSortParsOperation>(doc, p, runEnd, descending);
            step->Redo();
            AddSubOperation(doc, std::move(step));
            sorted = true;
        }
        p = runEnd + 1;
    }
    if (sorted) {
        // The caret keeps its paragraph number but goes to offset 0, since another text of another
        // length may stand there now.
        const TTextPos caret = At(doc.Caret.Par, 0);
        doc.Selection.Clear();
        doc.Selection.SetSingle(first, 0, last, CharCount(doc, last));
        doc.Caret = caret;
        doc.LatestPostActions().Selection.Assign(doc.Selection);
        doc.LatestPostActions().Caret = caret;
        doc.MergePostActions();
    }
    return sorted;
}

// Tabs and line breaks do not count as blanks, so a paragraph holding one is not a blank paragraph
// for JoinParagraphs.
bool IsBlankChar(uint8_t c) {
    return c == ' ' || c == kCodeNoBreakSpace || c == kCodeEnSpace || c == kCodeEmSpace ||
           c == kCodeQuarterEmSpace;
}

bool IsBlankParagraph(const TDoc& doc, int32_t par) {
    const TMemory& t = doc.Par(par).PlainText();
    // The loop stops before the mark; a paragraph with nothing but its mark is therefore blank.
    for (int32_t i = 0; i + 1 < t.Size(); ++i)
        if (!IsBlankChar(t.Data()[i]))
            return false;
    return true;
}

// Selects from the start of the first paragraph to just before the mark of the last, with the
// caret at that end. It expects the paragraph numbers as they are after the edit.
void SelectParagraphs(TDoc& doc, int32_t first, int32_t last) {
    doc.Selection.Clear();
    doc.Selection.SetSingle(first, 0, last, CharCount(doc, last) - 1);
    doc.Caret = At(last, CharCount(doc, last) - 1);
    doc.LatestPostActions().Selection.Assign(doc.Selection);
    doc.LatestPostActions().Caret = doc.Caret;
    doc.MergePostActions();
}

// Collapses the selection to the caret before text under it is changed, so that it does not keep
// positions that the edit makes stale.
void DropSelection(TDoc& doc) {
    doc.Selection.Clear();
    doc.Selection.SetSingle(doc.Caret.Par, doc.Caret.Offset, doc.Caret.Par, doc.Caret.Offset);
}

// Replaces the line break at the offset, and the blanks before it when given,
// by a paragraph break.
void LineBreakToParagraphBreak(TDoc& doc, int32_t par, int32_t from, int32_t lineBreak) {
    DeleteText(doc, nullptr, At(par, from), 0, At(par, lineBreak + 1));
    // The deletion closes the gap at `from`, so the new paragraph mark goes in there. When `from`
    // equals `lineBreak`, just the line break is replaced.
    const TTextPos at = At(par, from);
    doc.PrepareTypingFormat(at, TDoc::TTypingStart::Fresh);
    TMemory breakChar;
    breakChar.AppendByte('\r');
    doc.PushFlags(kFlagPlainInsert);
    InsertPlainText(doc, breakChar, at, 0);
    doc.PopFlags();
}

// The selected lines of one paragraph become a paragraph of their own; par
// then names it.
bool SplitOffSelectedLines(TDoc& doc, int32_t& par) {
    if (doc.Selection.Count() != 1)
        return false;
    const TFragment range = doc.Selection.First();
    if (range.Start.Par != par || range.End.Par != par || IsFragmentEmpty(range))
        return false;
    // This pointer serves for the scans below and must not be used once LineBreakToParagraphBreak
    // has changed the paragraph.
    const uint8_t* t = doc.Par(par).PlainText().Data();
    const int32_t length = CharCount(doc, par) - 1;
    // Widens the selection to whole lines. With line breaks at 2 and 5 and a selection from 3 to
    // 4, lineStart stays 3 and lineEnd becomes 5; the breaks at 5 and then 2 are replaced.
    int32_t lineStart = std::clamp(range.Start.Offset, 0, length);
    while (lineStart > 0 && t[lineStart - 1] != kCodeLineBreak)
        --lineStart;
    int32_t lineEnd = std::clamp(range.End.Offset, 0, length);
    while (lineEnd < length && t[lineEnd] != kCodeLineBreak)
        ++lineEnd;
    // The lines already make up the whole paragraph, so there is nothing to split off.
    if (lineStart == 0 && lineEnd == length)
        return false;
    DropSelection(doc);
    // The break behind the lines is replaced first, because replacing the one before them would
    // move lineEnd into another paragraph.
    if (lineEnd < length) {
        int32_t from = lineEnd;
        if (Options().WiseCutPaste)
            while (from > lineStart && IsBlankChar(t[from - 1]))
                --from;
        LineBreakToParagraphBreak(doc, par, from, lineEnd);
    }
    if (lineStart > 0) {
        LineBreakToParagraphBreak(doc, par, lineStart - 1, lineStart - 1);
        // The text before the lines keeps the old number, so the lines themselves are now one
        // paragraph further on.
        ++par;
    }
    return true;
}

// Deletes every line break of the paragraph that stands alone; a double one
// separates blocks and stays.
bool JoinLinesOf(TDoc& doc, int32_t par) {
    bool changed = false;
    // Starts at the last character before the mark and goes backwards, so a deletion does not
    // shift the offsets still to be visited. In "a|b||c", with | as the line break, the one at 1
    // goes and those at 3 and 4 stay.
    for (int32_t i = CharCount(doc, par) - 2; i >= 0; --i) {
        // Text and size are fetched anew on each pass because a deletion changes both.
        const uint8_t* t = doc.Par(par).PlainText().Data();
        const int32_t size = doc.Par(par).CharCount();
        if (t[i] != kCodeLineBreak || (i > 0 && t[i - 1] == kCodeLineBreak) ||
            (i + 1 < size && t[i + 1] == kCodeLineBreak))
            continue;
        if (!changed) {
            doc.Selection.Clear();
            doc.Selection.SetSingle(doc.Caret.Par, doc.Caret.Offset, doc.Caret.Par, doc.Caret.Offset);
        }
        DeleteText(doc, nullptr, At(par, i), kDeleteSmartSpacing, At(par, i + 1));
        changed = true;
    }
    return changed;
}

// With a selection, lone line breaks inside the paragraphs are removed first; then neighbouring
// paragraphs are joined. A part of one paragraph is split off beforehand, so that just the
// selected lines are joined.
void JoinParagraphs(TDoc& doc, int32_t first, int32_t last) {
    if (first < 0 || last >= doc.ParCount() || first > last)
        return;
    bool changed = false;
    if (doc.HasSelection()) {
        // SplitOffSelectedLines may advance `first` to the new paragraph, which is why `last` has
        // to follow it.
        if (first == last && SplitOffSelectedLines(doc, first)) {
            changed = true;
            last = first;
        }
        for (int32_t p = last; p >= first; --p)
            changed |= JoinLinesOf(doc, p);
    }
    if (first == last) {
        if (!changed)
            ShowInfo(OperationMessage(kNeedsParagraphs, "join paragraphs"));
        else
            SelectParagraphs(doc, first, first);
        return;
    }
    // Blank paragraphs separate the blocks that become one paragraph each.
    for (int32_t p = first; p < last;) {
        if (IsBlankParagraph(doc, p) || IsBlankParagraph(doc, p + 1)) {
            ++p;
            continue;
        }
        DeleteText(doc, nullptr, At(p, CharCount(doc, p) - 1), kDeleteSmartSpacing, At(p + 1, 0));
        changed = true;
        --last;
    }
    if (changed)
        SelectParagraphs(doc, first, last);
}

// Turns each laid-out line of the paragraphs into a paragraph of its own by inserting a paragraph
// break at the start of the second and later lines. If no paragraph has a second line, the text
// stays the same and the old selection returns.
void SplitParagraphs(TDoc& doc, int32_t first, int32_t last) {
    if (first < 0 || last >= doc.ParCount() || first > last)
        return;
    if (first == last && doc.Par(first).LineCount() == 0)
        return;
    TCompoundFragment remembered;
    remembered.Assign(doc.Selection);
    doc.Selection.Clear();
    doc.Selection.SetSingle(doc.Caret.Par, doc.Caret.Offset, doc.Caret.Par, doc.Caret.Offset);
    // Lays the paragraphs out as far as the last one.
    TTextPos end = At(last, CharCount(doc, last) - 1);
    doc.ResolvePosition(end, false);

    const int32_t flags = Options().WiseCutPaste ? kInsertSmartSpacing : 0;
    TMemory breakChar;
    breakChar.AppendByte('\r');
    int32_t added = 0;
    for (int32_t p = last; p >= first; --p) {
        const TPar& par = doc.Par(p);
        // The line starts are copied before the first insertion, because inserting changes the
        // paragraph whose lines are being read. They are then used from last to first, which keeps
        // the remaining offsets right.
        std::vector<int32_t> starts;
        for (int32_t i = 1; i < par.LineCount(); ++i)
            starts.push_back(par.Lines[i]->FirstChar);
        for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
            const TTextPos at = At(p, *it);
            doc.PrepareTypingFormat(at, TDoc::TTypingStart::Fresh);
            InsertPlainText(doc, breakChar, at, flags);
            ++added;
        }
    }
    if (added == 0) {
        doc.Selection.Assign(remembered);
        return;
    }
    // Each inserted break adds a paragraph. Paragraphs 2 and 3 with three and two lines gain 2 +
    // 1, so the last one is now 6.
    const int32_t newLast = last + added;
    doc.Selection.Clear();
    doc.Selection.SetSingle(first, 0, newLast, CharCount(doc, newLast) - 1);
    doc.Caret = At(newLast, CharCount(doc, newLast) - 1);
    doc.LatestPostActions().Selection.Assign(doc.Selection);
    doc.LatestPostActions().Caret = doc.Caret;
    doc.MergePostActions();
}

// Section ends matter in the main text and from two sections on; otherwise no paragraph counts as
// one.
bool EndsSection(TDoc& doc, int32_t par) {
    if (doc.StoryOfParagraph(par) != kStoryMain || doc.SectionCount() <= 1)
        return false;
    return doc.SectionOfParagraph(par).LastPar == par;
}

// Moves the selected paragraphs, or the caret's own when nothing is selected, past one neighbour.
// Directions other than -1 and 1 do nothing.
void MoveParagraphs(TDoc& doc, int32_t direction) {
    if (direction != -1 && direction != 1)
        return;
    const bool selected = doc.HasSelection();
    int32_t first = doc.Caret.Par;
    int32_t last = doc.Caret.Par;
    if (selected) {
        first = doc.Selection.First().Start.Par;
        last = doc.Selection.Last().End.Par;
    }
    if (first < 0 || last >= doc.ParCount())
        return;
    const int story = doc.StoryOfParagraph(first);
    const int32_t storyFirst = doc.StoryFirstParagraph(story);
    const int32_t storyLast = doc.StoryLastParagraph(story);
    // The story's last paragraph keeps its mark, and a section end keeps its
    // place before the story's last paragraph.
    if (direction < 0 && (first <= storyFirst || (EndsSection(doc, first - 1) && last >= storyLast)))
        return;
    if (direction > 0 && (last >= storyLast || (EndsSection(doc, last) && last >= storyLast - 1)))
        return;

    // The target is the paragraph before which the block goes, numbered as before the move. For
    // paragraphs 4 to 5 it is 3 on the way up and 7, behind paragraph 6, on the way down.
    auto step = std::make_unique<TMoveParsOperation>(doc, first, last - first + 1,
                                                     direction < 0 ? first - 1 : last + 2);
    step->Redo();
    AddSubOperation(doc, std::move(step));

    TCompoundFragment moved;
    moved.Assign(doc.Selection);
    // The text itself is unchanged, so the old selection fits again once its paragraph numbers are
    // shifted by one.
    for (int32_t i = 0; i < moved.Count(); ++i) {
        TFragment f = moved.Item(i);
        f.Start.Par += direction;
        f.End.Par += direction;
        moved.SetItem(i, f);
    }
    TTextPos caret = doc.Caret;
    caret.Par += direction;
    if (selected) {
        // The caret goes to the edge that leads the movement: the start when moving up, the end
        // when moving down.
        caret = direction < 0 ? moved.First().Start : moved.Last().End;
        doc.SetFlag(kFlagCaretKeepsPlace, true);
    }
    doc.SetFlag(kFlagScrollAroundCaret, true);
    doc.Selection.Assign(moved);
    doc.Caret = caret;
    doc.LatestPostActions().Selection.Assign(moved);
    doc.LatestPostActions().Caret = caret;
    doc.MergePostActions();
}

// The range as an insertion stream of its own, or false when it holds
// something a copy cannot own by itself (a section break, a picture or object,
// a note reference). Marks stay with the original. The range is taken out
// and put straight back, so the text is as it was.
bool CopyRange(TDoc& doc, const TTextPos& a, const TTextPos& b, TMemory& stream, int32_t& breaks) {
    TCompoundFragment selection;
    selection.Assign(doc.Selection);
    const TTextPos caret = doc.Caret;
    // The edge format is stored before the deletion, while the range still stands in the document.
    // It later opens the copied stream, so the copy begins in the formatting of its source.
    doc.StoreRangeEdgeFormats(TFragment{a, b});
    const TCharFormat startFormat = doc.RangeStartFormat;

    // The deletion is recorded in an operation of its own, whose steps supply the content and are
    // then undone and dropped.
    TOperation scratch(doc, 0);
    BeginOperation(doc, &scratch);
    doc.PushFlags(kFlagDeleteKeepsMarks);
    DeleteText(doc, nullptr, a, kDeleteKeepParFormats | kDeleteKeepNoteTexts, b);
    doc.PopFlags();
    EndOperation(doc);
    TMemory content;
    breaks = 0;
    // Searches from the last step backwards for the one that holds the removed content and its
    // number of paragraph breaks.
    for (auto it = scratch.Steps.rbegin(); it != scratch.Steps.rend(); ++it)
        if (auto* removed = dynamic_cast<TInsDelOperation*>(it->get())) {
            content.Assign(removed->Content);
            breaks = removed->ParagraphBreaks;
            break;
        }
    // The steps are undone in reverse, since each one expects the text as it left it.
    for (auto it = scratch.Steps.rbegin(); it != scratch.Steps.rend(); ++it)
        (*it)->Undo();
    // The document uses the restored objects again, so dropping the steps must not take those
    // objects along.
    doc.PushFlags(kFlagKeepStepObjects);
    scratch.Steps.clear();
    doc.PopFlags();
    doc.Selection.Assign(selection);
    doc.Caret = caret;
    doc.LatestPostActions().Selection.Clear();
    doc.LatestPostActions().Caret = caret;
    if (content.Size() == 0)
        return false;

    stream.SetSize(0);
    for (int slot = 0; slot < kCharSlotCount; ++slot)
        AppendObjectRecord(stream, static_cast<uint8_t>(slot), static_cast<uint32_t>(startFormat[slot]));
    const uint8_t* bytes = content.Data();
    const int32_t size = content.Size();
    for (int32_t i = 0; i < size;) {
        // A paragraph end is copied together with the format record behind it. Read byte by byte,
        // that record's contents could be mistaken for items or paragraph ends.
        if (bytes[i] == kStreamParEnd) {
            int32_t n = 1;
            if (i + 1 < size && bytes[i + 1] == kStreamParFormat)
                n += 1 + kStreamParFormatSize;
            if (i + n > size)
                return false;
            stream.Append(bytes + i, n);
            i += n;
            continue;
        }
        // A nonzero byte stands for itself; a zero byte opens an item of kItemSize bytes.
        if (bytes[i] != 0) {
            stream.Append(bytes + i, 1);
            ++i;
            continue;
        }
        if (i + kItemSize > size)
            return false;
        const uint8_t kind = bytes[i + 1];
        // The value is stored lowest byte first: 0x34, 0x12, 0, 0 gives 0x1234. The top byte is
        // made unsigned before the shift, because a value of 128 or more would overflow a signed
        // int.
        const uint32_t value = bytes[i + 3] | (bytes[i + 4] << 8) | (bytes[i + 5] << 16) | (uint32_t(bytes[i + 6]) << 24);
        if (kind == kItemSectionBreak || kind == kItemPicture || kind == kItemOleObject ||
            (kind == kItemSpecialChar && value == kCodeNoteMark))
            return false;
        if (kind != kItemRangeStart && kind != kItemRangeEnd)
            stream.Append(bytes + i, kItemSize);
        i += kItemSize;
    }
    return true;
}

// Copies one range to t. The target may lie inside the range, since the original stays where it
// is. As in DragMoveRange, the story's last mark is left out.
void DuplicateRange(TDoc& doc, TTextPos a, TTextPos b, TTextPos t, uint16_t flags) {
    if (doc.ParCount() == 0 || a.Par < 0 || b.Par >= doc.ParCount() || t.Par < 0 || t.Par >= doc.ParCount())
        return;
    if (CompareTextPos(b, a) < 0)
        std::swap(a, b);
    const int32_t storyLast = doc.StoryLastParagraph(doc.StoryOfParagraph(a.Par));
    if (b.Par > storyLast || (b.Par == storyLast && b.Offset >= CharCount(doc, storyLast)))
        b = At(storyLast, CharCount(doc, storyLast) - 1);
    if (b.Offset >= CharCount(doc, b.Par))
        b = At(b.Par + 1, 0);
    if (CompareTextPos(a, b) >= 0)
        return;
    TMemory stream;
    int32_t breaks = 0;
    if (!CopyRange(doc, a, b, stream, breaks))
        return; // nothing to copy on its own: the operation stays empty
    // Comes after CopyRange, whose deletion and undo would otherwise run between preparing the
    // format and using it.
    doc.PrepareTypingFormat(t, TDoc::TTypingStart::Fresh);
    InsertContentAt(doc, stream, t, flags & (kInsertSelect | kInsertSmartSpacing), doc.StoryOfParagraph(t.Par),
                    breaks);
}

} // namespace

void InstallMoveTextCommands() {
    SetCommandRoutine<kOpDragMoveText>([](TCommandContext& c, const TDragMoveTextArgs& a) {
        if (!a.Target)
            return;
        // Several ranges take the way through the stream; otherwise Start and End name the range,
        // and the command does nothing if either is absent.
        if (a.Selection && a.Selection->Count() > 1) {
            DragMoveRanges(c.Doc, *a.Selection, *a.Target, a.Flags);
            return;
        }
        if (!a.Start || !a.End)
            return;
        DragMoveRange(c.Doc, *a.Start, *a.End, *a.Target, a.Flags);
    });
    SetCommandRoutine<kOpDuplicateText>([](TCommandContext& c, const TDuplicateTextArgs& a) {
        if (!a.Target)
            return;
        if (a.Selection && a.Selection->Count() > 1) {
            DuplicateRanges(c.Doc, *a.Selection, *a.Target, a.Flags);
            return;
        }
        if (!a.Start || !a.End)
            return;
        DuplicateRange(c.Doc, *a.Start, *a.End, *a.Target, a.Flags);
    });
    SetCommandRoutine<kOpJoinParagraphs>([](TCommandContext& c, const TJoinParagraphsArgs& a) {
        JoinParagraphs(c.Doc, a.First, a.Last);
    });
    SetCommandRoutine<kOpSplitParagraphs>([](TCommandContext& c, const TSplitParagraphsArgs& a) {
        SplitParagraphs(c.Doc, a.First, a.Last);
    });
    SetCommandRoutine<kOpSortParagraphs>([](TCommandContext& c, const TSortParagraphsArgs& a) {
        c.SortFoundDuplicates = SortParagraphs(c.Doc, a.First, a.Last, a.Descending != 0);
    });
    SetCommandRoutine<kOpMoveParagraphs>([](TCommandContext& c, const TMoveParagraphsArgs& a) {
        MoveParagraphs(c.Doc, a.Direction);
    });
}
