// Dragging selected text within the document window: the drop caret that
// follows the pointer, the status line's question, the drop itself, and the
// auto-scroll while a drag of any kind leaves the view.
#include "document/DocFlags.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/EditOperations.h"
#include "editing/Marks.h"
#include "editing/OperationEntry.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Clock.h"
#include "shell/DocForm.h"
#include "shell/HitTest.h"
#include "shell/MainForm.h"

#include <algorithm>
#include <cstdlib>

using platform::TMouseMessage;
using platform::TPoint;
using platform::TRect;

namespace {

// Turns mouse moves during a text drag into a drop position, and the button release into a move or
// copy command. TextDragMove stores the drop position in doc.Caret and sets DropCaretShown; Drop
// later reads that caret together with the state bits it is passed. StartDragAutoScroll arms a
// timer near the view's edges, and DragTimer then scrolls and feeds a made-up move to WMMouseMove,
// so that the drag follows the text. LastMouseX, LastMouseY and LastMouseTick link those two.
constexpr int32_t kEventDragStart = 10000;
constexpr int32_t kEventDrop = 10020;
constexpr int32_t kAutoScrollWaitMs = 200;
constexpr int32_t kMarkNoteText = 2;
constexpr int32_t kMarkNoteRef = 3;

// Callers widen to 64 bits before adding, so the sum cannot overflow ahead of the clamp: -32760 -
// 20 gives -32767.
int32_t Saturate16(int64_t v) { return int32_t(std::clamp<int64_t>(v, -32767, 32767)); }

} // namespace

// About five ninths of the overshoot, rounded to the nearest pixel for the non-negative values
// DragTimer passes: 0 gives 0, 1 gives 1, 9 gives 5, 100 gives 56.
int32_t AutoScrollStep(int32_t overshoot) { return int32_t((int64_t(overshoot) * 5 * 2 + 9) / 18); }

// Converts the caret from document to window coordinates: X 500 with the view at 20 and a scroll
// of 300 lands at 220. It sets CaretShown only; the caller has to set DropCaretShown, or
// EraseDropCaret will do nothing.
void TDocForm::DrawDropCaret() {
    if (!Doc)
        return;
    const TRect view = ViewRect();
    const TDoc& doc = *Doc;
    const int32_t x = doc.CaretPoint.X + view.Left - doc.ScrollPos.X;
    const int32_t y = doc.CaretPoint.Y + view.Top - doc.ScrollPos.Y;
    m_window.SetCaret({x, y, x + std::max(1, doc.CaretSize.X), y + std::max(1, doc.CaretSize.Y)}, 0, true);
    Set(CaretShown, true);
}

void TDocForm::EraseDropCaret() {
    if (!Has(DropCaretShown))
        return;
    Set(DropCaretShown, false);
    HideCaret();
}

void TDocForm::TextDragMove(const THitInfo& hit, uint32_t keys) {
    (void)keys;
    if (!Options().DragDrop)
        return;
    // A pointer that stayed within a pixel of the button-down does not drag.
    if (std::abs(LastMoveX - DownScreenX) < 2 && std::abs(LastMoveY - DownScreenY) < 2)
        return;
    // Past the window's edge the drag goes to the desktop, unless it is a
    // drag from outside passing over this window.
    const TRect client = ClientRect();
    if (!Has(OleDragOver) && !m_scrollMove && (LastMoveX < client.Left - 3 || LastMoveX >= client.Right + 3 ||
                              LastMoveY < client.Top - 3 || LastMoveY >= client.Bottom + 3)) {
        DragOut();
        return;
    }
    TDoc& doc = *Doc;
    ShowDragStatus();
    // Outside the text, or over an inactive paragraph, the drop position stays where it last was.
    TTextPos p = IsTextArea(hit.Area) && !doc.IsParagraphInactive(hit.CaretPos.Par) ? hit.CaretPos : doc.Caret;
    if (!(p == doc.Caret) || p.Line != doc.Caret.Line || !Has(DropCaretShown)) {
        TTextSpan word{};
        if (Options().SelWholeWords) {
            doc.WordAt(p, word);
            if (word.Length >= 1 && doc.AreFragmentsOnWordBounds(doc.Selection) && !doc.IsObjectSelected()) {
                const int32_t end = word.Pos.Offset + word.Length;
                // Snaps to the nearer end of the word, a tie going to the end. In a word from 10
                // to 15, offset 12 goes to 10 and 13 goes to 15.
                p.Offset = p.Offset - word.Pos.Offset >= end - p.Offset ? end : word.Pos.Offset;
            }
        }
        // The view flag covers both the position lookup and the caret calculation, and PopFlags
        // restores it. CalcCaretPoint must follow the new Caret, because DrawDropCaret reads the
        // resulting CaretPoint.
        doc.PushFlags(kFlagKeepView);
        doc.SetFlag(kFlagKeepView, true);
        doc.ResolvePosition(p, false);
        doc.Caret = p;
        doc.CalcCaretPoint();
        doc.PopFlags();
        Set(DropCaretShown, true);
        DrawDropCaret();
    }
    SetMouseCursor(Has(DragCopy) ? 12 : 8);
}

void TDocForm::ShowDragStatus() {
    TMainForm* main = GetMainForm();
    if (main && main->StatusMode() != kStatusText)
        main->SetStatusMode(kStatusText);
    // This runs on each drag move, so the flag keeps the sound to the first one. The text below is
    // set every time, to follow a change of DragCopy.
    if (!Has(DragStatusShown)) {
        PlayEvent(kEventDragStart);
        Set(DragStatusShown, true);
    }
    if (main)
        main->SetStatusText(Has(DragCopy) ? "Copy to where?" : "Move to where?   Hold the Ctrl key down to copy");
}

namespace {

// A section, column or page break in a selected range, or a note reference
// that overlaps the selection: none of them may go into a note.
bool SelectionHasBreaksOrNoteRefs(TDoc& doc) {
    // Fragment ends are exclusive. From paragraph 2 offset 5 to paragraph 4 offset 3, this scans
    // paragraph 2 from 5 on, all of paragraph 3, and offsets 0 to 2 of paragraph 4.
    for (int32_t i = 0; i < doc.Selection.Count(); ++i) {
        const TFragment f = doc.Selection.Item(i);
        for (int32_t par = f.Start.Par; par <= f.End.Par && par < doc.ParCount(); ++par) {
            const TPar& p = doc.Par(par);
            const int32_t from = par == f.Start.Par ? f.Start.Offset : 0;
            const int32_t to = par == f.End.Par ? f.End.Offset : p.CharCount();
            for (int32_t k = std::max(0, from); k < std::min(to, p.CharCount()); ++k) {
                const uint8_t c = p.PlainText().Data()[k];
                if (c == kCodeSectionBreak || c == kCodeColumnBreak || c == kCodePageBreak)
                    return true;
            }
        }
    }
    // Breaks are character codes in the text, but note references are marks and need a separate
    // lookup.
    std::vector<TObjectHandle> refs;
    CollectMarks(doc, doc.Selection, kMarkNoteRef, refs);
    return !refs.empty();
}

// The selection holds the paragraph mark that ends a note's text.
bool SelectionHasNoteEndMark(TDoc& doc) {
    std::vector<TObjectHandle> notes;
    CollectMarks(doc, doc.Selection, kMarkNoteText, notes);
    for (const TObjectHandle note : notes) {
        TFragment range{};
        if (!doc.MarkRange(note, range))
            continue;
        // The note's last paragraph mark: the character before its end.
        TTextPos mark = range.End;
        // An end at paragraph 7 offset 12 steps back to 11; an end at paragraph 7 offset 0 steps
        // back to the last character of paragraph 6.
        if (mark.Offset > 0)
            --mark.Offset;
        else if (mark.Par > 0)
            mark = {mark.Par - 1, doc.Par(mark.Par - 1).CharCount() - 1, 0, 0};
        if (doc.IsInSelection(mark))
            return true;
    }
    return false;
}

} // namespace

void TDocForm::Drop(uint32_t state) {
    TDoc& doc = *Doc;
    const TTextPos caret = doc.Caret;
    if (doc.Selection.Count() == 1) {
        const TFragment f = doc.Selection.Item(0);
        const bool copy = (state & DragCopy) != 0;
        // Moving text to its own edge would change nothing, but copying it there is a real edit.
        // With 10 to 20 selected, a drop at 20 clears the selection when moving and duplicates the
        // text when copying.
        const bool inside = copy ? (f.Start < caret && caret < f.End) : (f.Start <= caret && caret <= f.End);
        if (inside) {
            doc.ClearSelection(0);
            return;
        }
    }
    // Without a drop caret no position was ever chosen, so the document is left unedited.
    if (state & DropCaretShown) {
        const int caretStory = doc.StoryOfParagraph(caret.Par);
        // This refusal holds for any destination; the next one applies only when the caret is in a
        // footnote or endnote.
        if (SelectionHasNoteEndMark(doc)) {
            ShowInfo("Sorry, but this action is not possible when the selection includes the last paragraph mark "
                     "of a footnote/endnote.");
            return;
        }
        if ((caretStory == kStoryFootnotes || caretStory == kStoryEndnotes) && SelectionHasBreaksOrNoteRefs(doc)) {
            ShowInfo("Sorry, but this action is not possible in footnotes/endnotes.");
            return;
        }
        // One selection on word bounds gives 162, several fragments give 194, and a single one
        // that cuts a word stays at 130.
        uint16_t flags = 130;
        if (Options().WiseCutPaste) {
            if (doc.Selection.Count() == 1 && doc.AreFragmentsOnWordBounds(doc.Selection))
                flags |= 0x20;
            else if (doc.Selection.Count() > 1)
                flags |= 0x40;
        }
        // The command receives pointers to these locals, so they must live until ExecuteCommand
        // returns. The selection needs at least one fragment, since its first and last are read
        // here.
        TCompoundFragment selection;
        selection.Assign(doc.Selection);
        const TTextPos start = selection.Item(0).Start;
        const TTextPos end = selection.Item(selection.Count() - 1).End;
        if (state & DragCopy)
            ExecuteCommand(doc, TDuplicateTextArgs{&selection, &start, &end, &caret, flags});
        else
            ExecuteCommand(doc, TDragMoveTextArgs{&selection, &start, &end, &caret, flags});
        if (state & DragStatusShown)
            PlayEvent(kEventDrop);
    }
}

// --- Auto-scroll --------------------------------------------------------------------------

void TDocForm::StartDragAutoScroll(int32_t x, int32_t y, uint32_t keys) {
    if (Has(AutoScrollTimer))
        m_window.SetDragTimer(0);
    Set(AutoScrollTimer, false);
    // The trigger band reaches 10 pixels into the view: with edges at 0 and 400, x = 389 leaves
    // the timer off and x = 390 starts it.
    const TRect inner{ViewLeft + 10, ViewTop + 10, ViewRight - 10, ViewBottom - 10};
    if (x < inner.Left || x >= inner.Right || y < inner.Top || y >= inner.Bottom) {
        m_window.SetDragTimer(kDragTimerMs);
        Set(AutoScrollTimer, true);
    }
    LastMouseX = x;
    LastMouseY = y;
    LastMouseTick = platform::TickCount();
    // The left button is always put in, so the move replayed by DragTimer still counts as a drag;
    // of the other keys only Ctrl is kept.
    DragKeys = TMouseMessage::kLeft | (keys & TMouseMessage::kControl);
}

void TDocForm::DragTimer() {
    if (!IsAlive() || !Has(AutoScrollTimer))
        return;
    if (m_draggedRuler) {
        RulerDragTimer();
        return;
    }
    TDoc& doc = *Doc;
    // Only a text drag waits, for 200 ms after StartDragAutoScroll last stamped the tick; other
    // drags scroll at once.
    if (Has(TextDrag) && platform::TickCount() - LastMouseTick < kAutoScrollWaitMs)
        return;
    const int32_t savedX = LastMouseX, savedY = LastMouseY;
    const TRect inner{ViewLeft + 10, ViewTop + 10, ViewRight - 10, ViewBottom - 10};
    TPoint target = doc.ScrollPos;
    int32_t mx = LastMouseX, my = LastMouseY;
    // The point is pushed outward by the distance scrolled, so the next step is larger. With
    // inner.Left at 10 and mx at 1, the steps run 5, 8, 12 while the mouse rests.
    if (mx <= inner.Left) {
        const int32_t f = AutoScrollStep(inner.Left - mx);
        target.X -= f;
        mx = Saturate16(int64_t(mx) - f);
    } else if (mx >= inner.Right) {
        const int32_t f = AutoScrollStep(mx - inner.Right);
        target.X += f;
        mx = Saturate16(int64_t(mx) + f);
    }
    if (my <= inner.Top) {
        const int32_t f = AutoScrollStep(inner.Top - my);
        target.Y -= f;
        my = Saturate16(int64_t(my) - f);
    } else if (my >= inner.Bottom) {
        const int32_t f = AutoScrollStep(my - inner.Bottom);
        target.Y += f;
        my = Saturate16(int64_t(my) + f);
    }
    target = doc.ClampScrollPos(target);
    // At the limit of the scroll range no move is replayed and the push is dropped, so speed does
    // not build up while the view stands still.
    if (target.X == doc.ScrollPos.X && target.Y == doc.ScrollPos.Y) {
        LastMouseX = savedX;
        LastMouseY = savedY;
        return;
    }
    HideTransientMarks();
    doc.ScrollTo(target);
    // Put back after the replayed move, so that a new stamp made during it cannot start the 200 ms
    // wait again.
    const uint64_t tick = LastMouseTick;
    TMouseMessage move;
    move.Kind = TMouseMessage::Move;
    move.X = mx;
    move.Y = my;
    move.Keys = DragKeys;
    // The pushed point is no pointer leaving the window.
    m_scrollMove = true;
    WMMouseMove(move);
    m_scrollMove = false;
    // The overlay sits in window pixels; the text under it moved.
    if (Has(DropCaretShown))
        DrawDropCaret();
    // The drag goes on as if the mouse had moved, from the pushed point.
    LastMouseX = mx;
    LastMouseY = my;
    LastMouseTick = tick;
}
