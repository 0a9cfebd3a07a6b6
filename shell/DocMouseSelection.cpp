// Extending the selection by dragging: by characters, words, lines and
// paragraphs from where the button went down, and the column block of an
// Alt drag.
#include "document/DocFlags.h"
#include "document/Document.h"
#include "document/Line.h"
#include "document/Paragraph.h"
#include "foundation/settings/OptionsHolder.h"
#include "shell/DocForm.h"
#include "shell/HitTest.h"

#include <algorithm>

using platform::TMouseMessage;

// Grows the selection from an anchor fixed at button-down to the pointer, in the unit held in
// SelectionUnit. Characters and words go through ExtendSelectionTo, which does the rounding to
// whole words; sentences, lines and paragraphs are worked out in the switch. Those paths set the
// selection first, then the caret, and the anchor last. SelectColumnBlock works apart from them,
// building one fragment per row and assigning them to doc.Selection directly.
void TDocForm::ExtendMouseSelection(const THitInfo& hit, uint32_t keys) {
    TDoc& doc = *Doc;
    doc.PushFlags(kFlagKeepView);
    doc.SetFlag(kFlagKeepView, true);
    const TTextPos pos = hit.CaretPos;
    switch (SelectionUnit) {
    case kUnitCharacter:
        // Back at the button-down point with an earlier anchor, the range collapses onto the
        // anchor: anchor 5 and DownPos 8 give 5 to 5, not 5 to 8.
        if (pos == DownPos && doc.SelectionAnchor < DownPos)
            ExtendSelectionTo(doc.SelectionAnchor, keys);
        else
            ExtendSelectionTo(pos, keys);
        break;
    case kUnitWord: ExtendSelectionTo(pos, keys); break;
    case kUnitSentence: {
        TFragment s{};
        doc.SentenceAt(pos, s);
        TTextPos from, to, anchor;
        bool caretAtStart;
        // The anchor sentence stays selected whole. If it spans 40 to 60, a pointer in 10 to 25
        // selects 10 to 60 with the caret at 10, and one in 60 to 80 selects 40 to 80 with the
        // caret at 80.
        if (s.Start <= AnchorSentence.Start) {
            from = s.Start;
            to = AnchorSentence.End;
            anchor = to;
            caretAtStart = true;
        } else {
            from = AnchorSentence.Start;
            to = s.End;
            anchor = from;
            caretAtStart = false;
        }
        const TFragment now = doc.Selection.Item(0);
        if (!(doc.Selection.Count() == 1 && now.Start == from && now.End == to)) {
            doc.SetSelection(from.Par, from.Offset, 0, to.Offset, to.Par);
            // Set before the caret is placed and again after, so the fixed end holds whatever
            // PlaceCaretQuietly does to it. The line and paragraph cases do the same.
            doc.SelectionAnchor = anchor;
            PlaceCaretQuietly(caretAtStart ? from : to);
            doc.SelectionAnchor = anchor;
        }
        break;
    }
    case kUnitLine: {
        TLine* anchorLine = nullptr;
        if (AnchorPar >= 0 && AnchorPar < doc.ParCount() && AnchorLine < int32_t(doc.Par(AnchorPar).Lines.size()))
            anchorLine = doc.Par(AnchorPar).Lines[size_t(AnchorLine)].get();
        TLine* line = hit.Line;
        if (!anchorLine || !line)
            break;
        // The whole key value must equal 9 here, whereas ExtendSelectionTo tests the Ctrl bit
        // alone.
        const int32_t flags = keys == 9 ? TDoc::kSelAdd : 0;
        // The anchor's own line counts as backwards, so a single line is selected with its anchor
        // at the end and the caret at the start.
        const bool forwards = AnchorPar < pos.Par || (AnchorPar == pos.Par && AnchorLine < line->LineIndex);
        TLine& a = forwards ? *anchorLine : *line;
        TLine& b = forwards ? *line : *anchorLine;
        const TTextPos from{a.Par->Index, a.FirstChar, 0, a.LineIndex};
        const TTextPos to{b.Par->Index, b.FirstChar + b.CharCount, 0, b.LineIndex};
        doc.SetSelection(from.Par, from.Offset, flags, to.Offset, to.Par);
        doc.SelectionAnchor = forwards ? from : to;
        PlaceCaretQuietly(forwards ? to : from);
        doc.SelectionAnchor = forwards ? from : to;
        break;
    }
    case kUnitParagraph: {
        const int32_t a = AnchorParagraph, h = pos.Par;
        if (h > a) {
            doc.SetSelection(a, 0, 0, doc.Par(h).CharCount(), h);
            doc.SelectionAnchor = {a, 0, 0, 0};
            // The caret goes before the paragraph mark, although the selection includes it: with
            // 30 characters the selection ends at 30 and the caret sits at 29.
            PlaceCaretQuietly({h, doc.Par(h).CharCount() - 1, 0, 0});
            doc.SelectionAnchor = {a, 0, 0, 0};
        } else {
            const TTextPos end{a, doc.Par(a).CharCount(), 0, 0};
            doc.SetSelection(h, 0, 0, end.Offset, a);
            doc.SelectionAnchor = end;
            PlaceCaretQuietly({h, 0, 0, 0});
            doc.SelectionAnchor = end;
        }
        break;
    }
    default: break;
    }
    // The cases leave by break so that these resets and PopFlags are reached; a return inside the
    // switch would leave the pushed flags in place.
    RememberedX = kNoColumn;
    PageKeyCaretRect = {};
    doc.PopFlags();
}

void TDocForm::ExtendSelectionTo(const TTextPos& position, uint32_t keys) {
    TDoc& doc = *Doc;
    const int32_t add = (keys & TMouseMessage::kControl) ? TDoc::kSelAdd : 0;
    const bool wholeWords = SelectionUnit == kUnitWord || Options().SelWholeWords;
    // SelectionAnchor is rewritten below with the rounded edge, so a word drag measures from
    // AnchorCopy, which stays put.
    const TTextPos a = SelectionUnit == kUnitWord ? AnchorCopy : doc.SelectionAnchor;
    TTextPos s = std::min(a, position), e = std::max(a, position);
    s.Line = e.Line = 0;
    if (SelectionUnit == kUnitWord) {
        // The double-clicked word stays selected whole.
        TTextSpan word{};
        if (!(AnchorEnd == a) && AnchorEnd.Par == a.Par)
            word = {a, AnchorEnd.Offset - a.Offset};
        else
            doc.WordAt(a, word);
        const TTextPos ws{word.Pos.Par, word.Pos.Offset, 0, 0}, we{word.Pos.Par, word.Pos.Offset + word.Length, 0, 0};
        if (word.Length > 0) {
            if (s > ws)
                s = ws;
            if (e < we)
                e = we;
        }
    }
    if (wholeWords && s < e) {
        // An end at the start of a paragraph is pulled back before the previous paragraph mark, so
        // rounding to words does not take in that mark.
        if (e.Offset == 0 && e.Par > s.Par)
            e = {e.Par - 1, doc.Par(e.Par - 1).CharCount() - 1, 0, 0};
        // A start on the paragraph mark moves to the next paragraph. The s < e test is repeated
        // because e may just have been pulled back onto s.
        if (s.Offset >= doc.Par(s.Par).CharCount() - 1 && s.Par + 1 < doc.ParCount() && s < e)
            s = {s.Par + 1, 0, 0, 0};
        TTextPos ns = s, ne = e;
        TTextSpan word{};
        doc.WordAt(s, word);
        if (word.Length > 0 && word.Pos.Par == s.Par && s.Offset > word.Pos.Offset &&
            s.Offset < word.Pos.Offset + word.Length)
            ns.Offset = word.Pos.Offset;
        // The character before the end is examined, since the end itself may already touch the
        // next word. In a word from 10 to 15, an end at 13 grows to 15 and one at 15 stays.
        if (e.Offset > 0 && !IsWordSeparator(CharAt(doc, e.Par, e.Offset - 1))) {
            doc.WordAt({e.Par, e.Offset - 1, 0, 0}, word);
            if (word.Length > 0 && word.Pos.Par == e.Par && e.Offset > word.Pos.Offset &&
                e.Offset < word.Pos.Offset + word.Length)
                ne.Offset = word.Pos.Offset + word.Length;
        }
        if (ns < ne) {
            s = ns;
            e = ne;
        }
    }
    // Moves that give the same range stop here; with Ctrl held the range is always passed on.
    if (doc.Selection.Count() <= 1 && !add) {
        const TFragment now = doc.Selection.Item(0);
        if (now.Start == s && now.End == e)
            return;
    }
    doc.SetSelection(s.Par, s.Offset, add, e.Offset, e.Par);
    if (doc.HasSelection()) {
        const TTextPos anchor = a < position ? s : e;
        PlaceCaretQuietly(a < position ? e : s);
        doc.SelectionAnchor = anchor;
    } else {
        // An empty result puts both caret and anchor back at the starting point, dropping any
        // rounding.
        PlaceCaretQuietly(a);
        doc.SelectionAnchor = a;
    }
}

void TDocForm::SelectColumnBlock(const TTextPos& corner, int32_t cornerX) {
    TDoc& doc = *Doc;
    if (corner == ColumnEnd && corner.Line == ColumnEnd.Line && cornerX == ColumnEndX)
        return;
    ColumnEnd = corner;
    ColumnEndX = cornerX;
    // Rows are ordered by paragraph and line, and the x edges separately below, so the drag may
    // run towards any corner.
    const bool startFirst =
        ColumnStart.Par < ColumnEnd.Par || (ColumnStart.Par == ColumnEnd.Par && ColumnStart.Line <= ColumnEnd.Line);
    const TTextPos upper = startFirst ? ColumnStart : ColumnEnd;
    const TTextPos lower = startFirst ? ColumnEnd : ColumnStart;
    const int32_t left = std::min(ColumnStartX, ColumnEndX), right = std::max(ColumnStartX, ColumnEndX);
    TCompoundFragment block;
    // It starts as one caret, which goes once the rows are in.
    const int32_t initial = block.Count();
    std::vector<int32_t> edges;
    // Returns an index into edges, the lower one on a tie: for edges 0, 8, 16 and x = 12 it gives
    // 1.
    auto nearest = [&](int32_t x) {
        int32_t best = 0;
        for (int32_t k = 1; k < int32_t(edges.size()); ++k)
            if (std::abs(edges[size_t(k)] - x) < std::abs(edges[size_t(best)] - x))
                best = k;
        return best;
    };
    for (int32_t par = upper.Par; par <= lower.Par && par < doc.ParCount(); ++par) {
        TPar& p = doc.Par(par);
        const int32_t firstLine = par == upper.Par ? std::max(0, upper.Line) : 0;
        const int32_t lastLine = par == lower.Par ? std::min<int32_t>(lower.Line, int32_t(p.Lines.size()) - 1)
                                                  : int32_t(p.Lines.size()) - 1;
        for (int32_t l = firstLine; l <= lastLine; ++l) {
            TLine& line = *p.Lines[size_t(l)];
            LineEdges(line, edges);
            int32_t from = nearest(left), to = nearest(right);
            const int32_t count = int32_t(edges.size()) - 1;
            if (l == int32_t(p.Lines.size()) - 1 && to >= count)
                to = std::max(0, count - 1); // never the paragraph mark
            // A line too short to reach the block has both sides snap to the same edge and adds no
            // row.
            if (to <= from)
                continue;
            // Edge indexes count characters from the line's start: FirstChar 40 with edges 3 and 9
            // gives 43 to 49.
            TFragment f{{par, line.FirstChar + from, 0, l}, {par, line.FirstChar + to, 0, l}};
            block.Insert(block.Count(), f);
        }
    }
    for (int32_t k = 0; k < initial && block.Count() > 0; ++k)
        block.Delete(0);
    if (block.Count() == 0) {
        doc.PlaceCaret(corner, TDoc::kCaretClearSelection);
        return;
    }
    // The selection is written without SetSelection, so the block flag, the formats and the
    // repaint are all seen to here.
    doc.Selection.Assign(block);
    doc.Selection.ColumnBlock = true;
    doc.UpdateSelectionFormats();
    Invalidate(nullptr);
}
