/*
 * Keeps the document's selection, a list of fragments beside the caret and an anchor, and answers
 * questions about it. Most changes go through TDoc::SetSelection, which normalizes the range,
 * edits the list, repaints what differs and then brings the current paragraph and character
 * formats up to date. InvertSelection edits the list itself and so does those follow-up steps on
 * its own. The fragment helpers further down work on any list, while the range functions at the
 * end supply the bounds for selecting all and for inverting. Find marks, typing popups,
 * misspelling tracking and mark lookup are reached through a replaceable table of services shared
 * by all documents.
 */
#include "document/Selection.h"

#include "document/DocView.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Page.h"
#include "document/Paragraph.h"
#include "document/TwoByteText.h"
#include "foundation/text/CharTables.h"

#include <algorithm>

namespace {

// An index outside the paragraph yields 0, so callers may probe next to either end without a
// bounds check of their own.
uint8_t CharAt(const TPar& par, int32_t index) {
    if (index < 0 || index >= par.CharCount())
        return 0;
    return par.PlainText().Data()[index];
}

// The range between a mark's start and end items, found by scanning the
// paragraphs from the mark's recorded start; until the marks index exists this
// is how a header or footer range is found.
bool ScanMarkRange(TDoc& doc, TObjectHandle mark, TFragment& range) {
    // The recorded start is only a hint. It is clamped because the paragraph count may be smaller
    // than the number recorded, and an unknown mark starts the scan at paragraph 0.
    const TField* field = doc.LocatedField(mark);
    const int32_t from = field ? std::clamp(field->StartPar, 0, std::max(0, doc.ParCount() - 1)) : 0;
    bool started = false;
    // The second pass rescans from paragraph 0 when the start item was not met from the hint
    // onward. Once a start is found there is no second pass, even if its end is missing.
    for (int pass = 0; pass < 2 && !started; ++pass) {
        const int32_t first = pass == 0 ? from : 0;
        for (int32_t p = first; p < doc.ParCount(); ++p) {
            int32_t index = 0;
            TStreamWalker walker(doc.Par(p).Stream);
            TStreamElement element;
            while (walker.Next(element)) {
                if (!element.IsItem) {
                    // The index counts characters as offsets do: a text run adds its length and a
                    // character item adds one, while other items, the range marks among them, take
                    // no room.
                    index += element.Length;
                } else if (IsCharacterKind(element.Kind)) {
                    ++index;
                } else if (element.Value == mark && element.Kind == kItemRangeStart && !started) {
                    MakeTextPos(p, index, range.Start);
                    started = true;
                } else if (element.Value == mark && element.Kind == kItemRangeEnd && started) {
                    MakeTextPos(p, index, range.End);
                    return true;
                }
            }
        }
        // The first pass already covered the whole document, so another would find nothing new.
        if (from == 0)
            break;
    }
    // On failure the range may be half written: its start is set if only the start item was found.
    return false;
}

// Each service gets a callable, the last three doing nothing, so the code here can call them
// without testing for an empty one.
void InstallDefaults(TSelectionServices& s) {
    s.MarkRange = ScanMarkRange;
    s.ClearFindMarks = [](TDoc&) {};
    s.ResetMisspeltTracking = [](TDoc&) {};
    s.HideTypingPopups = [] {};
}

TSelectionServices& Services() {
    // The table is built on first use. The lambda fills a local object because calling Services()
    // here would enter the static's own initialization again.
    static TSelectionServices services = [] {
        TSelectionServices s;
        InstallDefaults(s);
        return s;
    }();
    return services;
}

TFragment Range(int32_t startPar, int32_t startOffset, int32_t endPar, int32_t endOffset) {
    TFragment f;
    MakeFragment(startPar, startOffset, endPar, endOffset, f);
    return f;
}

// Ranges that only touch do not overlap: 0:0 to 0:5 and 0:5 to 0:9 give false.
bool Overlaps(const TFragment& a, const TFragment& b) { return a.Start < b.End && b.Start < a.End; }

// A start after its paragraph's end mark moves to the next paragraph's start;
// an end at offset 0 moves to the end of the paragraph before; an end that
// then lies before the start becomes the start.
void NormalizeGap(const TDoc& doc, TFragment& f) {
    // The last paragraph is left out because there is no next paragraph to move to.
    if (f.Start.Par >= 0 && f.Start.Par < doc.ParCount() - 1 && f.Start.Offset >= doc.Par(f.Start.Par).CharCount()) {
        ++f.Start.Par;
        f.Start.Offset = 0;
    }
    if (f.End.Offset == 0 && f.End.Par > 0 && f.End.Par <= doc.ParCount()) {
        --f.End.Par;
        f.End.Offset = doc.Par(f.End.Par).CharCount();
    }
    // With five characters in paragraph 3, a gap from 3:5 to 4:0 has its start moved to 4:0 and
    // its end to 3:5. Setting the end to the start makes it the empty gap at 4:0 that
    // ComplementFragments can drop.
    if (f.End < f.Start)
        f.End = f.Start;
}

} // namespace

TSelectionServices& SelectionServices() { return Services(); }
void ResetSelectionServices() { InstallDefaults(Services()); }

// --- Setting the selection -------------------------------------------------------

void TDoc::NormalizeSelectionEnds(int32_t& startPar, int32_t& startOffset, int32_t& endPar, int32_t& endOffset) {
    // Paragraphs are clamped before offsets, since the offset limits are read from those
    // paragraphs. The document must hold at least one paragraph, or the upper bound would be -1.
    startPar = std::clamp(startPar, 0, ParCount() - 1);
    endPar = std::clamp(endPar, 0, ParCount() - 1);
    startOffset = std::clamp(startOffset, 0, Par(startPar).CharCount());
    endOffset = std::clamp(endOffset, 0, Par(endPar).CharCount());

    const TTextPos start{startPar, startOffset, 0, 0};
    const TTextPos end{endPar, endOffset, 0, 0};
    // The anchor is taken before the ends are swapped, so a selection made backward keeps it at
    // the end where it began. An existing anchor that matches either end stays, which lets a
    // selection grow or shrink around it.
    if (!HasSelection() || (SelectionAnchor != start && SelectionAnchor != end))
        MakeTextPos(startPar, startOffset, SelectionAnchor);

    if (end < start) {
        std::swap(startPar, endPar);
        std::swap(startOffset, endOffset);
    }
    // The first position of the next paragraph stands for the place after an end mark, so one
    // place is not stored in two ways.
    if (startOffset >= Par(startPar).CharCount() && startPar < ParCount() - 1) {
        ++startPar;
        startOffset = 0;
    }
    if (endOffset == 0 && endPar > 0) {
        --endPar;
        endOffset = Par(endPar).CharCount();
    }
    // A caret at 4:0 has just had its end moved back to the end of paragraph 3. This returns the
    // end to 4:0, so the range stays empty instead of running backward.
    if (TTextPos{endPar, endOffset, 0, 0} < TTextPos{startPar, startOffset, 0, 0}) {
        endPar = startPar;
        endOffset = startOffset;
    }
}

// Note the parameter order: the end offset comes before the end paragraph. kSelReplace wins over
// kSelAdd, and both kSelReplace and kSelAddRaw skip the comparison with the old selection and
// therefore the repaint.
void TDoc::SetSelection(int32_t startPar, int32_t startOffset, int32_t flags, int32_t endOffset, int32_t endPar) {
    TSelectionServices& services = Services();
    const bool compare = !(flags & (kSelReplace | kSelAddRaw));
    TCompoundFragment old;
    if (compare)
        old.Assign(Selection);
    NormalizeSelectionEnds(startPar, startOffset, endPar, endOffset);
    // Snapping follows normalization because it needs valid paragraphs and offsets. It keeps
    // either end from falling inside a two-byte character.
    startOffset = SnapToCharBoundary(*this, startPar, startOffset, TCharSnap::Forward);
    endOffset = SnapToCharBoundary(*this, endPar, endOffset, TCharSnap::Forward);
    Selection.ColumnBlock = false;

    TFragment range = Range(startPar, startOffset, endPar, endOffset);
    range.Start.Line = kNoLineHint;
    range.End.Line = 0;
    const bool empty = IsFragmentEmpty(range);

    if ((flags & kSelAdd) && !(flags & kSelReplace)) {
        const bool hadSelection = HasSelection();
        if (!(flags & kSelAddRaw)) {
            // An empty range deselects what holds or touches it: a click
            // with the add key inside a selected range takes it away.
            for (int32_t i = Selection.Count() - 1; i >= 0; --i) {
                // A non-empty range removes any fragment it overlaps as a whole; the two are not
                // merged. The loop runs backward so that a deletion does not shift fragments still
                // to be tested.
                const TFragment f = Selection.Item(i);
                if (empty ? (f.Start <= range.Start && range.Start <= f.End) : Overlaps(f, range))
                    Selection.Delete(i);
            }
        }
        // This choice holds for raw adds only; otherwise the index is worked out again below.
        // kSelAddFirst therefore has no effect without kSelAddRaw.
        int32_t index = (flags & kSelAddFirst) && hadSelection ? 0 : Selection.Count();
        if (!(flags & kSelAddRaw)) {
            // The new range goes before the first fragment that starts at or after its end, which
            // keeps the list in document order as ComplementFragments needs. A raw add gives no
            // such order.
            index = Selection.Count();
            for (int32_t i = 0; i < Selection.Count(); ++i)
                if (Selection.Item(i).Start >= range.End) {
                    index = i;
                    break;
                }
        }
        // An empty range is stored only when the list is empty. At kMaxSelectionFragments a
        // further range is silently left out.
        if (Selection.Count() == 0 || (!empty && Selection.Count() < kMaxSelectionFragments))
            Selection.Insert(index, range);
        // An empty first fragment only stood for a caret and must not remain beside a real range.
        if (Selection.Count() > 1 && IsFragmentEmpty(Selection.First()))
            Selection.Delete(0);
    } else {
        Selection.SetCount(1);
        Selection.SetItem(0, range);
    }
    if (Selection.IsCaretOnly())
        Selection.Clear();

    // Only a change from one fragment to one fragment can be handled by its difference, both for
    // repainting and for the formats.
    const bool oneEach = compare && old.Count() == 1 && Selection.Count() == 1;
    if (compare && !Flag(kFlagKeepSelection)) {
        const TFragment oldF = old.First();
        const TFragment newF = Selection.First();
        // When a selection grows from a single picture or object, the whole new range is
        // repainted, the object included, rather than just the part that was added.
        if (oneEach && !old.IsCaretOnly() && !Selection.IsCaretOnly() && IsSingleObjectFragment(oldF) &&
            newF.Start <= oldF.Start && oldF.End <= newF.End)
            RepaintRange(newF);
        else if (oneEach)
            RepaintSelectionChange(oldF);
        else if (Selection.IsCaretOnly())
            RepaintRange(old.GetSpan());
        else {
            // With several fragments involved, one range from the earliest start to the latest end
            // covers both selections and the gaps between them.
            const TFragment a = old.GetSpan();
            const TFragment b = Selection.GetSpan();
            TFragment all;
            all.Start = std::min(a.Start, b.Start);
            all.End = std::max(a.End, b.End);
            RepaintRange(all);
        }
    }

    const TFragment newF = Selection.First();
    const TFragment oldF = compare ? old.First() : newF;
    // The current formats are merged over the selection. Text added at one end can be merged into
    // the present result, but text taken away cannot be subtracted, so shrinking needs a check or
    // a new merge.
    if (HasSelection() && oneEach && !FragmentsEqual(oldF, newF)) {
        const bool startMoved = oldF.Start != newF.Start;
        const bool endMoved = oldF.End != newF.End;
        if (old.IsCaretOnly() || (startMoved && endMoved)) {
            MergeRangeParFormat(newF, CurParFormat, TMergeStart::Fresh);
            MergeRangeCharFormat(newF, CurCharFormat, TMergeStart::Fresh);
        } else if (startMoved && newF.Start < oldF.Start) {
            // Only the added text in front of the old start is merged. Going from 0:5–0:9 to
            // 0:2–0:9 merges 0:2–0:5.
            TFragment p{newF.Start, oldF.Start};
            MergeRangeParFormat(p, CurParFormat, TMergeStart::Continue);
            MergeRangeCharFormat(p, CurCharFormat, TMergeStart::Continue);
        } else if (endMoved && newF.End > oldF.End) {
            TFragment p{oldF.End, newF.End};
            MergeRangeParFormat(p, CurParFormat, TMergeStart::Continue);
            MergeRangeCharFormat(p, CurCharFormat, TMergeStart::Continue);
        } else {
            // The range shrank: the removed part, with the character next to
            // it, tells whether the merged character format can have changed.
            TFragment removed;
            if (startMoved) {
                // The removed part is widened by one character into the text still selected.
                // Shrinking 0:0–0:9 to 0:0–0:5 removes 0:5–0:9, and the step back makes the
                // checked range start at 0:4 in single-byte text.
                removed = {oldF.Start, newF.Start};
                NextCharPos(removed.End.Par, removed.End.Offset);
            } else {
                removed = {newF.End, oldF.End};
                PrevCharPos(removed.Start.Par, removed.Start.Offset);
            }
            // If the removed text brings no format change against its neighbor, the merged
            // character format still holds and the full merge is spared. The paragraph format has
            // no such test and is merged anew.
            if (RangeChangesCharFormat(removed.Start.Par, removed.Start.Offset, removed.End.Par, removed.End.Offset,
                                       CurCharFormat))
                MergeRangeCharFormat(newF, CurCharFormat, TMergeStart::Fresh);
            MergeRangeParFormat(newF, CurParFormat, TMergeStart::Fresh);
        }
        // The branch below gets this from UpdateSelectionFormats; here it has to be done directly.
        if (!Flag(kFlagKeepFindMark))
            services.ClearFindMarks(*this);
    } else if (!(flags & kSelAddRaw)) {
        // A raw add leaves the current formats as they were, so whoever adds fragments this way
        // has to call UpdateSelectionFormats after the last one.
        UpdateSelectionFormats();
    }

    if (!(flags & kSelNoUIRefresh))
        DocShellServices().InvalidateUI();
    services.HideTypingPopups();
    if (!Flag(kFlagKeepMisspeltTracking))
        services.ResetMisspeltTracking(*this);
}

// An empty range at 0:0 makes SetSelection clear the list, which also moves the anchor to 0:0. The
// flags should not contain kSelAdd: an empty range would then take away only fragments touching
// 0:0.
void TDoc::ClearSelection(int32_t flags) {
    if (HasSelection())
        SetSelection(0, 0, flags, 0, 0);
}

void TDoc::SelectAll() {
    const TFragment r = CurrentStoryRange();
    SetSelection(r.Start.Par, r.Start.Offset, 0, r.End.Offset, r.End.Par);
}

void TDoc::InvertSelection() {
    // The list is changed without SetSelection, so the steps below refresh the formats, the
    // interface and the view. Inverting a fully selected story leaves one empty gap, which is
    // cleared like a caret.
    ComplementFragments(Selection, CurrentStoryRange());
    if (Selection.IsCaretOnly())
        Selection.Clear();
    UpdateSelectionFormats();
    DocShellServices().InvalidateUI();
    RepaintAll();
}

void TDoc::CaretToSelectionStart() {
    const TTextPos start = Selection.First().Start;
    SelectionAnchor = start;
    SetCaretAt(start.Par, start.Offset, 0, kNoLineHint);
}

void TDoc::ShowSelection() {
    // The whole document is paginated first, so that fragments far down have a place that can be
    // compared with the view.
    PaginateToPageCount(*this, INT32_MAX);
    std::vector<TFragment> hidden;
    for (int32_t i = 0; i < Selection.Count(); ++i)
        if (!IsRangeVisible(Selection.Item(i)))
            hidden.push_back(Selection.Item(i));
    if (hidden.empty())
        return;
    // Without a window the view height counts as 0. With a scroll position of 1000 and a height of
    // 600, a fragment starting at 1800 is below the bottom at 1600.
    const int32_t viewBottom = ScrollPos.Y + (Window() ? Window()->ViewRect().Height() : 0);
    PushFlags(kFlagNoScrollClamp);
    const TTextPos keepCaret = Caret;
    const TFragment* below = nullptr;
    for (const TFragment& f : hidden) {
        // The caret is borrowed to measure where each hidden fragment starts, with scroll clamping
        // off meanwhile. Caret and flags must be restored before the final move.
        Caret = f.Start;
        ResolvePosition(Caret, false);
        CalcCaretPoint();
        if (CaretPoint.Y > viewBottom) {
            below = &f;
            break;
        }
    }
    Caret = keepCaret;
    PopFlags();
    // The caret moves without touching the selection.
    if (below)
        SetCaretAt(below->End.Par, below->End.Offset, 0, kNoLineHint);
    else
        SetCaretAt(hidden.back().Start.Par, hidden.back().Start.Offset, 0, 0);
}

// The first fragment starts a fresh merge and the others continue it, so values from the previous
// selection do not leak in. Without a selection the formats come from the caret, and
// kFlagKeepCharFormat preserves the character format already set.
void TDoc::UpdateSelectionFormats() {
    TSelectionServices& services = Services();
    if (HasSelection()) {
        for (int32_t i = 0; i < Selection.Count(); ++i) {
            const TFragment f = Selection.Item(i);
            MergeRangeParFormat(f, CurParFormat, i == 0 ? TMergeStart::Fresh : TMergeStart::Continue);
            MergeRangeCharFormat(f, CurCharFormat, i == 0 ? TMergeStart::Fresh : TMergeStart::Continue);
        }
    } else {
        if (Caret.Par >= 0 && Caret.Par < ParCount())
            CurParFormat = Par(Caret.Par).Format;
        if (!Flag(kFlagKeepCharFormat))
            CharFormatAt(Caret, CurCharFormat);
    }
    if (!Flag(kFlagKeepFindMark))
        services.ClearFindMarks(*this);
}

// --- Fragment lists ----------------------------------------------------------

void TDoc::ComplementFragments(TCompoundFragment& list, const TFragment& range) const {
    std::vector<TFragment> gaps;
    TTextPos from = range.Start;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TFragment f = list.Item(i);
        gaps.push_back({from, f.Start});
        from = f.End;
    }
    gaps.push_back({from, range.End});
    for (TFragment& g : gaps)
        NormalizeGap(*this, g);
    // Empty gaps arise where fragments meet each other or the ends of the range. At least one gap
    // is kept, so the list is never left without an item.
    for (size_t i = gaps.size(); i-- > 0 && gaps.size() > 1;)
        if (IsFragmentEmpty(gaps[i]))
            gaps.erase(gaps.begin() + static_cast<std::ptrdiff_t>(i));
    list.SetCount(static_cast<int32_t>(gaps.size()));
    for (size_t i = 0; i < gaps.size(); ++i)
        list.SetItem(static_cast<int32_t>(i), gaps[i]);
    list.ColumnBlock = false;
}

void TDoc::MergeAdjacentFragments(TCompoundFragment& list) const {
    // Going backward lets a chain collapse: a fragment that has absorbed its successor is next
    // compared, with its new end, to the one before it.
    for (int32_t i = list.Count() - 1; i >= 1; --i) {
        TFragment prev = list.Item(i - 1);
        const TFragment f = list.Item(i);
        // Only fragments meeting at a paragraph boundary within one story are joined: with eight
        // characters in paragraph 2, 2:0–2:8 and 3:0–3:4 become 2:0–3:4. The bounds tests must
        // precede the Par calls they protect.
        const bool meets = f.Start.Offset == 0 && f.Start.Par == prev.End.Par + 1 && prev.End.Par >= 0 &&
                           prev.End.Par < ParCount() && prev.End.Offset >= Par(prev.End.Par).CharCount() &&
                           f.Start.Par < ParCount() && StoryOfParagraph(prev.End.Par) == StoryOfParagraph(f.Start.Par);
        if (!meets)
            continue;
        prev.End = f.End;
        list.SetItem(i - 1, prev);
        list.Delete(i);
    }
}

std::unique_ptr<TCompoundFragment> TDoc::SelectionFragments() const {
    auto copy = std::make_unique<TCompoundFragment>();
    if (HasSelection()) {
        copy->Assign(Selection);
    } else {
        // An empty fragment in the caret's paragraph lets callers that go paragraph by paragraph,
        // such as SelectionHasHeading, treat caret and selection alike.
        copy->SetSingle(Caret.Par, 0, Caret.Par, 0);
    }
    return copy;
}

bool TDoc::PrevCharPos(int32_t& par, int32_t& offset) const {
    if (offset > 0) {
        offset = SnapToCharBoundary(*this, par, offset - 1, TCharSnap::Backward);
        return true;
    }
    if (par <= 0)
        return false;
    --par;
    // Stepping back over a paragraph start lands before the last character of the paragraph above,
    // not after it.
    offset = std::max(0, Par(par).CharCount() - 1);
    return true;
}

bool TDoc::NextCharPos(int32_t& par, int32_t& offset) const {
    if (par < 0 || par >= ParCount())
        return false;
    // From the last character the step goes straight to the next paragraph's start, so the offset
    // after it is not returned.
    if (offset < Par(par).CharCount() - 1) {
        offset = SnapToCharBoundary(*this, par, offset + 1, TCharSnap::Forward);
        return true;
    }
    // From the main text's last paragraph onward the step does not leave its paragraph, whereas
    // PrevCharPos has no such limit.
    if (par >= StoryLastParagraph(kStoryMain) || par >= ParCount() - 1)
        return false;
    ++par;
    offset = 0;
    return true;
}

// --- Repainting --------------------------------------------------------------

void TDoc::RepaintRange(const TFragment& original) {
    TFragment range = original;
    if (range.Start.Par >= 0 && range.Start.Par < StoryLastParagraph(kStoryMain) &&
        range.Start.Offset >= Par(range.Start.Par).CharCount()) {
        ++range.Start.Par;
        range.Start.Offset = 0;
    }
    if (IsFragmentEmpty(range) || !Window())
        return;
    const int32_t firstVisible = FirstVisiblePage();
    const int32_t lastVisible = LastVisiblePage();
    UpdateRegion = platform::TRegion(Window()->ViewRect());

    bool caretShown = true;
    const int32_t lastPar = std::min(range.End.Par, ParCount() - 1);
    for (int32_t p = std::max(0, range.Start.Par); p <= lastPar; ++p) {
        TPar& par = Par(p);
        // Painting stops at the first paragraph without valid lines instead of skipping it.
        if (!(par.Flags & TPar::kLinesValid) || par.Lines.empty())
            break;
        const int32_t first = p == range.Start.Par ? std::max(0, par.LineOfChar(range.Start.Offset, -1, false)) : 0;
        const int32_t last = p == range.End.Par ? std::max(0, par.LineOfChar(range.End.Offset, -1, false))
                                                : par.LineCount() - 1;
        for (int32_t l = first; l <= last && l < par.LineCount(); ++l) {
            const TLine& line = *par.Lines[static_cast<size_t>(l)];
            // A line that is on no page yet cannot be in view.
            if (!line.Page)
                continue;
            const int32_t page = line.Page->PageIndex;
            if (page < firstVisible || page > lastVisible)
                continue;
            PaintLine(TTextPos{p, line.FirstChar, page, l}, caretShown, nullptr);
        }
    }
    if (!caretShown && Flag(kFlagPagesLaidOut))
        Window()->MarkCaretPending();
    SetFlag(kFlagPainted, true);
}

void TDoc::RepaintSelectionChange(const TFragment& old) {
    TFragment p, q;
    // The new span is read from Selection, so this must run after the list has been changed. Up to
    // two pieces are repainted, as both ends may have moved.
    const int n = FragmentDifference(p, q, old, Selection.GetSpan());
    if (n >= 1)
        RepaintRange(p);
    if (n >= 2)
        RepaintRange(q);
}

// --- Queries -----------------------------------------------------------------

bool TDoc::HasSingleSelection() const { return Selection.Count() == 1 && HasSelection(); }

bool TDoc::IsInSelection(const TTextPos& pos) const { return IsPosInCompoundFragment(pos, Selection); }

// Merging is done on a copy, so separately selected neighboring paragraphs count as contiguous
// while Selection keeps its fragments.
bool TDoc::IsSelectionContiguous() const {
    TCompoundFragment copy;
    copy.Assign(Selection);
    MergeAdjacentFragments(copy);
    return copy.Count() == 1;
}

int32_t TDoc::SelectionStory() const {
    if (!HasSelection())
        return StoryOfParagraph(Caret.Par);
    const int32_t story = StoryOfParagraph(Selection.First().Start.Par);
    for (int32_t i = 1; i < Selection.Count(); ++i)
        if (StoryOfParagraph(Selection.Item(i).Start.Par) != story)
            return (story & ~0xFF) | 0xFF;
    return story;
}

bool TDoc::IsSingleObjectFragment(const TFragment& f) const {
    // The length test compares offsets, which means something only after both ends are known to be
    // in one paragraph.
    if (f.Start.Par != f.End.Par || f.End.Offset - f.Start.Offset != 1)
        return false;
    if (f.Start.Par < 0 || f.Start.Par >= ParCount())
        return false;
    const uint8_t c = CharAt(Par(f.Start.Par), f.Start.Offset);
    return c == kCodePicture || c == kCodeOleObject;
}

bool TDoc::IsObjectSelected() const { return HasSingleSelection() && IsSingleObjectFragment(Selection.First()); }

bool TDoc::SelectionHasHeading() const {
    if (!Styles)
        return false;
    const auto list = SelectionFragments();
    for (int32_t i = 0; i < list->Count(); ++i) {
        const TFragment f = list->Item(i);
        for (int32_t p = std::max(0, f.Start.Par); p <= f.End.Par && p < ParCount(); ++p) {
            const int32_t style = Par(p).Format[kParStyle];
            if (Styles->ValidIndex(style) && (*Styles)[style].IsHeading())
                return true;
        }
    }
    return false;
}

bool TDoc::SelectionTouchesNotes() const {
    auto isNote = [](int story) { return story == kStoryFootnotes || story == kStoryEndnotes; };
    if (!HasSelection())
        return isNote(StoryOfParagraph(Caret.Par));
    for (int32_t i = 0; i < Selection.Count(); ++i)
        if (isNote(StoryOfParagraph(Selection.Item(i).Start.Par)))
            return true;
    return false;
}

// Each end must lie at a paragraph edge or have a delimiter on at least one side. With a space as
// delimiter, 0–3 in "one two" passes because of the space at 3, while 0–2 fails between "n" and
// "e".
bool TDoc::IsOnWordBounds(const TFragment& f) const {
    if (IsFragmentEmpty(f) || IsSingleObjectFragment(f))
        return false;
    auto isDelimiter = [this](int32_t par, int32_t index) {
        return WordDelimiterChars[CharAt(Par(par), index)] != 0;
    };
    auto atEdge = [this](const TTextPos& pos) {
        return pos.Offset == 0 || pos.Offset >= Par(pos.Par).CharCount();
    };
    // This must come before the edge tests, which read the paragraphs without checking their
    // numbers.
    if (f.Start.Par < 0 || f.End.Par >= ParCount())
        return false;
    if (!atEdge(f.Start) && !isDelimiter(f.Start.Par, f.Start.Offset - 1) && !isDelimiter(f.Start.Par, f.Start.Offset))
        return false;
    if (!atEdge(f.End) && !isDelimiter(f.End.Par, f.End.Offset) && !isDelimiter(f.End.Par, f.End.Offset - 1))
        return false;
    return true;
}

// An empty list gives true, as there is no fragment to fail the test.
bool TDoc::AreFragmentsOnWordBounds(const TCompoundFragment& list) const {
    for (int32_t i = 0; i < list.Count(); ++i)
        if (!IsOnWordBounds(list.Item(i)))
            return false;
    return true;
}

bool TDoc::FragmentHasCodes(const TFragment& f) const {
    for (int32_t p = std::max(0, f.Start.Par); p <= f.End.Par && p < ParCount(); ++p) {
        const TPar& par = Par(p);
        const int32_t from = p == f.Start.Par ? f.Start.Offset : 0;
        // In paragraphs before the last one the scan runs through the end mark; in the last it
        // stops at the range's end.
        const int32_t to = p == f.End.Par ? std::min(f.End.Offset, par.CharCount()) : par.CharCount();
        for (int32_t i = std::max(0, from); i < to; ++i)
            if (CharAt(par, i) < 32)
                return true;
    }
    return false;
}

// --- Story ranges ------------------------------------------------------------

TFragment TDoc::WholeRange() const {
    const int32_t last = ParCount() - 1;
    return Range(0, 0, last, Par(last).CharCount());
}

TFragment TDoc::MainTextRange() const {
    const int32_t last = StoryLastParagraph(kStoryMain);
    return Range(0, 0, last, Par(last).CharCount());
}

TFragment TDoc::EditedHeaderFooterRange() const {
    // The result of the lookup is not checked: if the mark's start is not found by the default
    // scan, the range stays empty at 0:0.
    TFragment range = Range(0, 0, 0, 0);
    Services().MarkRange(const_cast<TDoc&>(*this), EditedHeaderFooter, range);
    return range;
}

TFragment TDoc::CurrentStoryRange() const {
    // Header and footer texts share a story, so the story's bounds would take in the others too.
    // The mark's range limits the result to the one being edited.
    if (IsEditingHeaderFooter())
        return EditedHeaderFooterRange();
    const int story = StoryOfParagraph(Caret.Par);
    const int32_t first = StoryFirstParagraph(story);
    const int32_t last = StoryLastParagraph(story);
    return Range(first, 0, last, Par(last).CharCount());
}

TFragment TDoc::BodyRange() const {
    if (IsEditingHeaderFooter())
        return EditedHeaderFooterRange();
    // The body runs from the main text through the endnotes, with whatever paragraphs lie between.
    // If the endnotes give no valid last paragraph, it ends with the main text.
    int32_t last = StoryLastParagraph(kStoryEndnotes);
    if (last < 0 || last >= ParCount())
        last = StoryLastParagraph(kStoryMain);
    return Range(0, 0, last, Par(last).CharCount());
}
