#include "editing/MoveText.h"

#include "document/Document.h"
#include "document/PostActions.h"
#include "editing/Marks.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/Primitives.h"
#include "editing/TextSteps.h"

#include <algorithm>
#include <memory>

namespace {

constexpr uint16_t kMoveSelect = 0x0002;
constexpr uint16_t kMoveSmartSpacing = 0x0020;
constexpr uint16_t kMoveCaretAtEnd = 0x1000;

int32_t CharCount(const TDoc& doc, int32_t par) { return doc.Par(par).CharCount(); }

TTextPos At(int32_t par, int32_t offset) { return TTextPos{par, offset, 0, 0}; }

// Shifts a position at or after `at` by what smart spacing changed there.
void ShiftBySpacing(TTextPos& pos, const TTextPos& at, const TSmartSpacing& s) {
    if (pos.Par != at.Par || pos.Offset < at.Offset)
        return;
    pos.Offset = std::max(at.Offset - s.RemovedBefore, pos.Offset + s.Inserted - s.RemovedBefore -
                                                          std::min(s.RemovedAfter, pos.Offset - at.Offset));
}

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
    if (b.Par == storyLast && b.Offset >= CharCount(doc, storyLast))
        b = At(storyLast, CharCount(doc, storyLast) - 1);
    if (CompareTextPos(a, b) == 0)
        return;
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
    if (marksTravel) {
        BeginMarkCut(doc, a, b, TMarkCutMode::AllMarks);
        BeginMarkCut(doc, t, t, TMarkCutMode::FieldStarts);
    }
    step->Redo();
    const TTextPos newStart = step->SourceStart;
    const TTextPos newEnd = step->SourceEnd;
    const TTextPos oldPlace = step->Target;
    AddSubOperation(doc, std::move(step));
    if (marksTravel) {
        EndMarkCut(doc, newEnd, newEnd);
        EndMarkCut(doc, oldPlace, oldPlace);
    }
    doc.LatestPostActions().Selection.Clear();

    TTextPos selStart = newStart;
    TTextPos selEnd = newEnd;
    TTextPos caret;
    if (flags & kMoveSmartSpacing) {
        const bool towardsEnd = CompareTextPos(oldPlace, newStart) < 0;
        // The seams from the last in the text to the first, so that each
        // correction leaves the positions before it alone.
        TTextPos seams[3] = {towardsEnd ? newEnd : oldPlace, towardsEnd ? newStart : newEnd,
                             towardsEnd ? oldPlace : newStart};
        TTextPos swallowedFrom = At(INT32_MAX, 0);
        for (TTextPos& seam : seams) {
            if (CompareTextPos(seam, swallowedFrom) >= 0)
                continue;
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
        caret = selEnd;
    } else {
        caret = (flags & kMoveCaretAtEnd) ? selEnd : selStart;
    }
    if (flags & kMoveSelect) {
        doc.Selection.Clear();
        doc.Selection.SetSingle(selStart.Par, selStart.Offset, selEnd.Par, selEnd.Offset);
        doc.LatestPostActions().Selection.Assign(doc.Selection);
    } else {
        doc.Selection.Clear();
        doc.Selection.SetSingle(caret.Par, caret.Offset, caret.Par, caret.Offset);
    }
    doc.Caret = caret;
    doc.LatestPostActions().Caret = caret;
    doc.MergePostActions();
}

} // namespace

void InstallMoveTextCommands() {
    SetCommandRoutine<kOpDragMoveText>([](TCommandContext& c, const TDragMoveTextArgs& a) {
        if (!a.Target)
            return;
        // Gathering several ranges into paragraphs needs the clip collector,
        // which this program does not have yet: such a drop moves nothing.
        if (a.Selection && a.Selection->Count() > 1)
            return;
        if (!a.Start || !a.End)
            return;
        DragMoveRange(c.Doc, *a.Start, *a.End, *a.Target, a.Flags);
    });
}
