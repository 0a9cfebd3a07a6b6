// The caret movement keys of the document window: character, word, line,
// paragraph and page steps, extending the selection with Shift, and the
// column kept across vertical moves.
#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "document/DocView.h"
#include "document/Document.h"
#include "document/Line.h"
#include "document/Page.h"
#include "document/Paragraph.h"
#include "foundation/settings/OptionsHolder.h"
#include "platform/Keys.h"
#include "shell/DocForm.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

using platform::TRect;

namespace {

// PageKey writes this into NavObjType while it runs a browse command, then puts the previous value
// back.
constexpr uint8_t kBrowsePage = 4;

// Both ends count as inside and offsets are ignored, so the first and last paragraphs of a story
// belong to it whole.
bool InRange(const TFragment& range, int32_t par) { return par >= range.Start.Par && par <= range.End.Par; }

// Null for any index out of range, so callers can pass a neighbour's index unchecked and test the
// result.
TLine* LineAt(TDoc& doc, int32_t par, int32_t line) {
    if (par < 0 || par >= doc.ParCount())
        return nullptr;
    TPar& p = doc.Par(par);
    if (line < 0 || line >= p.LineCount())
        return nullptr;
    return p.Lines[size_t(line)].get();
}

// The highest offset a move may put the caret at in the line: a plain move
// stays before the paragraph mark and before a closing break.
int32_t LastOffsetOf(TDoc& doc, TLine& line, bool plain) {
    // For a paragraph of 10 characters, mark included, whose last line starts at 6 with 4
    // characters, a plain move may reach 9 and a Shift move 10. A first line of 6 characters gives
    // 6 either way, which is also the first offset of the next line. The max keeps a line without
    // characters from yielding an offset before its start.
    const int32_t end = line.FirstChar + line.CharCount;
    const int32_t length = doc.Par(line.Par->Index).CharCount();
    if (plain && (end >= length || line.EndsWithBreak()))
        return std::max(line.FirstChar, end - 1);
    return std::min(end, length);
}

// The offset in the line nearest the view x: the first character whose x
// reaches it, or the one before when that one is nearer.
int32_t OffsetNearest(TDoc& doc, TLine& line, int32_t x, bool plain) {
    const int32_t origin = LineOriginX(doc, line);
    const int32_t last = LastOffsetOf(doc, line, plain);
    // With characters at x 100, 110 and 120, a point at 114 stops at 120, finds 110 nearer (4
    // against 6) and returns the offset at 110. At 115 the distances are equal and the later
    // offset wins. A point left of the line returns its first offset.
    for (int32_t offset = line.FirstChar; offset <= last; ++offset) {
        const int32_t at = origin + ZoomedCharX(line, offset - line.FirstChar);
        if (at < x)
            continue;
        if (offset > line.FirstChar) {
            const int32_t before = origin + ZoomedCharX(line, offset - 1 - line.FirstChar);
            if (x - before < at - x)
                return offset - 1;
        }
        return offset;
    }
    return last;
}

// The horizontal span a line may hold text in, in view pixels.
void LineSpan(TDoc& doc, TLine& line, int32_t& left, int32_t& right) {
    left = LineOriginX(doc, line);
    const int32_t text = ZoomedCharX(line, line.CharCount);
    const int32_t avail = doc.ApplyZoom(line.XOrigin()) + doc.ApplyZoom(line.AvailWidth / 8);
    // A short or empty line still spans its available width, so a remembered column to the right
    // of its text finds it. Text wider than that extends the span.
    right = left + std::max(text, avail);
}

// The bottom is exclusive: a line directly below may have this value as its top, which is why the
// comparisons with it use <= and >=.
int32_t LineBottomY(TDoc& doc, const TLine& line) { return LineTopY(doc, line) + doc.ApplyZoom(line.Height); }

} // namespace

// The column is kept as two parts, the line's origin and the x within the line, and the vertical
// moves add them up. The caret is resolved in a copy, so doc.Caret itself is not written.
void TDocForm::RememberColumn() {
    TDoc& doc = *Doc;
    TTextPos caret = doc.Caret;
    doc.ResolvePosition(caret, false);
    TLine* line = LineAt(doc, caret.Par, caret.Line);
    if (!line) {
        RememberedX = 0;
        RememberedLineX = 0;
        return;
    }
    RememberedLineX = LineOriginX(doc, *line);
    RememberedX = ZoomedCharX(*line, caret.Offset - line->FirstChar);
}

// Up and Down in text order: the neighbouring line of the paragraph, or the
// last or first line of the neighbouring paragraph of the story.
bool TDocForm::TextOrderLine(bool up, TTextPos& target) {
    TDoc& doc = *Doc;
    const TFragment story = doc.CurrentStoryRange();
    const bool plain = !Has(ShiftSelecting);
    TTextPos caret = doc.Caret;
    doc.ResolvePosition(caret, false);
    int32_t par = caret.Par;
    int32_t index = caret.Line + (up ? -1 : 1);
    // Line -1 or one past the last means the move leaves this paragraph and has to look at its
    // neighbour.
    if (index < 0 || index >= doc.Par(par).LineCount()) {
        par += up ? -1 : 1;
        if (!InRange(story, par) || par < 0 || par >= doc.ParCount()) {
            // At the edge of the story a plain move may only cross into a neighbouring header or
            // footer, while a Shift move runs to the very start or end of the story. In the main
            // text a plain move therefore finds no target here and the caret stays.
            if (!Has(ShiftSelecting))
                return doc.IsEditingHeaderFooter() && NeighbourHeaderFooterLine(up, target);
            target = up ? story.Start : story.End;
            target.Line = up ? 0 : TDoc::kNoLineHint;
            return true;
        }
        // The probe's own value is not read again: it is resolved for the effect on the
        // neighbouring paragraph, and that paragraph's line count is taken only afterwards.
        TTextPos probe{par, up ? doc.Par(par).CharCount() : 0, 0, 0};
        doc.ResolvePosition(probe, false);
        index = up ? doc.Par(par).LineCount() - 1 : 0;
    }
    TLine* line = LineAt(doc, par, index);
    if (!line)
        return false;
    // The remembered column is used, not the caret's present x, so passing through a short line
    // does not pull the caret left for the lines after it.
    const int32_t column = RememberedLineX + RememberedX;
    target = TTextPos{par, OffsetNearest(doc, *line, column, plain), 0, index};
    return true;
}

// Up and Down by the geometry of print layout: the nearest line above or
// below whose span holds the remembered column, across columns and pages.
bool TDocForm::GeometricLine(bool up, TTextPos& target) {
    TDoc& doc = *Doc;
    const TFragment story = doc.CurrentStoryRange();
    TTextPos caret = doc.Caret;
    doc.ResolvePosition(caret, false);
    TLine* current = LineAt(doc, caret.Par, caret.Line);
    // The search starts from the page of the caret's line, so a line without a page gives no
    // target.
    if (!current || !current->Page)
        return false;
    const int32_t column = RememberedLineX + RememberedX;
    const int32_t currentTop = LineTopY(doc, *current);
    const int32_t currentBottom = LineBottomY(doc, *current);
    const int32_t currentPage = current->Page->PageIndex;

    int32_t pageIndex = currentPage;
    // The walk starts on the caret's page and takes one page at a time. Up ends when the index
    // falls to -1; Down ends when pagination is complete or a further page could not be laid out.
    while (pageIndex >= 0) {
        if (pageIndex >= doc.PageCount()) {
            if (up || doc.Flag(kFlagPaginationComplete))
                return false;
            // One page further than the layout reaches.
            PaginateToPageCount(doc, pageIndex + 1);
            doc.ArrangePagesInView();
            if (pageIndex >= doc.PageCount())
                return false;
        }
        TPage& page = *doc.Pages[size_t(pageIndex)];
        // Only the caret's own page needs the above-or-below test. On the other pages all lines of
        // the story are candidates.
        const bool own = pageIndex == currentPage;
        std::vector<TLine*> candidates;
        for (TLine* line : page.Lines) {
            if (!line || !line->Par || line == current || !InRange(story, line->Par->Index))
                continue;
            if (own) {
                const bool beyond = up ? LineBottomY(doc, *line) <= currentTop : LineTopY(doc, *line) >= currentBottom;
                if (!beyond)
                    continue;
            }
            candidates.push_back(line);
        }
        // The first candidate that holds the column wins, so the order decides: Up reads the
        // page's lines backwards to meet the last ones first.
        if (up)
            std::reverse(candidates.begin(), candidates.end());
        TLine* winner = nullptr;
        for (TLine* line : candidates) {
            int32_t left = 0, right = 0;
            LineSpan(doc, *line, left, right);
            if (column >= left && column <= right) {
                winner = line;
                break;
            }
        }
        // No span holds the column, for instance when it falls between two text columns: the line
        // with the smallest horizontal gap is taken. For column 50 and spans 80 to 200 and 300 to
        // 400 the gaps are 30 and 250, so the first wins. Equal gaps keep the candidate met first.
        if (!winner) {
            int32_t best = std::numeric_limits<int32_t>::max();
            for (TLine* line : candidates) {
                // Going down on the same page, this fallback does not jump sideways into another
                // column of the same section. The sections are compared by address. If nothing
                // else is left, the search goes on to the next page.
                if (!up && own && line->Column != current->Column &&
                    &line->Par->Document->SectionOfParagraph(line->Par->Index) ==
                        &doc.SectionOfParagraph(current->Par->Index))
                    continue;
                int32_t left = 0, right = 0;
                LineSpan(doc, *line, left, right);
                const int32_t distance = column < left ? left - column : column - right;
                if (distance < best) {
                    best = distance;
                    winner = line;
                }
            }
        }
        if (winner) {
            // Passing true for plain is right here because VerticalTarget sends Shift moves to
            // TextOrderLine instead.
            target = TTextPos{winner->Par->Index, OffsetNearest(doc, *winner, column, true), pageIndex,
                              winner->LineIndex};
            return true;
        }
        pageIndex += up ? -1 : 1;
    }
    return false;
}

// Up from a footer goes to its page's header, Up from a header to the
// footer of the page before (or of the one before that); Down the other way.
// The caret lands on the nearest line of that story at the remembered column.
bool TDocForm::NeighbourHeaderFooterLine(bool up, TTextPos& target) {
    TDoc& doc = *Doc;
    const int32_t from = doc.EditedPage;
    if (from < 0 || from >= doc.PageCount())
        return false;
    const TPage& current = *doc.Pages[size_t(from)];
    const bool header = doc.EditedHeaderFooter == current.Header;
    int32_t page = from;
    TObjectHandle story = kNoObject;
    // The two flags differ for Up from a footer and Down from a header, and both stay on the same
    // page. When they are equal, Up from a header or Down from a footer, the story is on another
    // page.
    if (up != header) {
        story = up ? current.Header : current.Footer;
    } else {
        // Down may look at pages from + 1 and from + 2, and for the second of these to exist the
        // count must be from + 3.
        if (!up && !doc.Flag(kFlagPaginationComplete))
            PaginateToPageCount(doc, from + 3);
        // A page can lack the wanted story, so a second one is tried: Up from the header of page
        // index 4 asks for the footer of 3, then of 2. Running off the document leaves the story
        // unset and the move fails.
        for (int32_t step = 1; step <= 2 && story == kNoObject; ++step) {
            page = from + (up ? -step : step);
            if (page < 0 || page >= doc.PageCount())
                break;
            story = up ? doc.Pages[size_t(page)]->Footer : doc.Pages[size_t(page)]->Header;
        }
    }
    if (story == kNoObject)
        return false;
    // The current story is left first and the new one entered after that. Nothing is switched
    // until a story was found, so a failed search leaves the editing mode as it was.
    doc.ToggleHeaderFooterMode(kNoObject, from, nullptr);
    doc.ToggleHeaderFooterMode(story, page, nullptr);
    if (!doc.IsEditingHeaderFooter())
        return false;
    // The range must be read after the switch, since it is that of the story now being edited.
    const TFragment range = doc.CurrentStoryRange();
    const int32_t par = std::clamp(up ? range.End.Par : range.Start.Par, 0, doc.ParCount() - 1);
    TTextPos probe{par, up ? doc.Par(par).CharCount() : 0, 0, 0};
    doc.ResolvePosition(probe, false);
    const int32_t index = up ? doc.Par(par).LineCount() - 1 : 0;
    TLine* line = LineAt(doc, par, index);
    // Without a laid-out line there is no column to match, so the caret goes to the end of the
    // story it enters from below, or to the start when it enters from above.
    if (!line) {
        target = up ? range.End : range.Start;
        return true;
    }
    target = TTextPos{par, OffsetNearest(doc, *line, RememberedLineX + RememberedX, true), 0, index};
    return true;
}

bool TDocForm::VerticalTarget(bool up, TTextPos& target) {
    TDoc& doc = *Doc;
    // Shift selection, headers and footers, and the draft view go line by line in text order.
    // Other moves follow the geometry of the pages.
    if (Has(ShiftSelecting) || doc.IsEditingHeaderFooter() || doc.ViewMode == kViewDraft)
        return TextOrderLine(up, target);
    return GeometricLine(up, target);
}

// The position of a window point: the laid-out line of the caret's story
// nearest to it, and the character there; false outside any page.
namespace {

// The point is in document view coordinates, the same as ViewRect and LineTopY, so PageKey
// converts its window point with WindowToDoc first. Lines of other stories are passed over even
// when the point lies on them.
bool HitTestPoint(TDoc& doc, platform::TPoint at, TTextPos& hit) {
    const TFragment story = doc.CurrentStoryRange();
    TLine* best = nullptr;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    // The search covers one page before the visible ones and two after, because a page step aims
    // outside the view. Fewer pages may exist even after pagination, so the loop checks the count
    // too.
    const int32_t first = std::max(0, doc.FirstVisiblePage() - 1);
    const int32_t last = doc.LastVisiblePage() + 2;
    PaginateToPageCount(doc, last + 1);
    for (int32_t i = first; i <= last && i < doc.PageCount(); ++i) {
        TPage& page = *doc.Pages[size_t(i)];
        const int64_t pageDistance = at.Y < page.ViewRect.Top      ? page.ViewRect.Top - at.Y
                                     : at.Y >= page.ViewRect.Bottom ? at.Y - page.ViewRect.Bottom + 1
                                                                    : 0;
        // A page further away than the best line so far cannot offer a nearer one.
        if (pageDistance > bestDistance)
            continue;
        for (TLine* line : page.Lines) {
            if (!line || !line->Par || !InRange(story, line->Par->Index))
                continue;
            const int32_t top = LineTopY(doc, *line);
            const int32_t bottom = LineBottomY(doc, *line);
            int64_t distance = at.Y < top ? top - at.Y : at.Y >= bottom ? at.Y - bottom + 1 : 0;
            int32_t left = 0, right = 0;
            LineSpan(doc, *line, left, right);
            // Beside a line counts less than above or below it.
            if (at.X < left || at.X > right)
                distance = distance * 4 + 1;
            // A line beside the point at the same height scores 0 * 4 + 1 = 1 and beats one 10
            // pixels above whose span holds the x, which scores 10. A line that contains the point
            // scores 0. On a tie the line met first stays.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = line;
            }
        }
    }
    if (!best)
        return false;
    hit = TTextPos{best->Par->Index, OffsetNearest(doc, *best, at.X, true), best->Page->PageIndex, best->LineIndex};
    return true;
}

} // namespace

// There are three ways to step. At the end of the scroll range the caret goes to the start or end
// of the story, with whole pages in view the browse commands turn the pages, and otherwise the
// view scrolls and the caret keeps its place in the window.
void TDocForm::PageKey(bool up, bool plain) {
    TDoc& doc = *Doc;
    const uint16_t key = up ? platform::kVkPrior : platform::kVkNext;
    // The bottom of what is laid out is not the story's end: the pages the
    // step can reach are laid out first.
    if (!up && !doc.Flag(kFlagPaginationComplete)) {
        // With page index 3 the last visible one, this asks for 5 pages, one beyond the view. It
        // must come before `bottom` is computed from the scroll extent.
        PaginateToPageCount(doc, doc.LastVisiblePage() + 2);
        doc.ArrangePagesInView();
    }
    const int32_t bottom = std::max(0, doc.ScrollExtent.Y - ViewHeight);
    if ((!up && doc.ScrollPos.Y >= bottom) || (up && doc.ScrollPos.Y <= 0)) {
        const TFragment story = doc.CurrentStoryRange();
        TTextPos target = up ? story.Start : story.End;
        if (up) {
            target.Line = 0;
        } else {
            TPar& par = doc.Par(target.Par);
            // A plain move stops before the paragraph mark; with Shift the offset stays at the
            // story's end, so the selection can reach it.
            if (plain)
                target.Offset = std::max(0, par.CharCount() - 1);
            target.Line = std::max(0, par.LineCount() - 1);
        }
        doc.PushFlags(kFlagKeepView);
        doc.KeyMoveCaret(target, plain, key);
        doc.PopFlags();
        return;
    }
    const bool pages = doc.ViewMode == kViewPrintLayout &&
                       (doc.ZoomKind == kZoomWholePage || doc.ZoomKind == kZoomTwoPages);
    if (pages) {
        TCommandManager& commands = CommandManager();
        TOptions& options = Options();
        doc.PushFlags(kFlagScrollSilently);
        // The browsing state and the browse object are shared by the whole program, so both are
        // saved here and restored after the commands, even when the form did not survive them.
        const bool browsing = commands.HasState(kCmdStateBrowsing);
        commands.SetState(kCmdStateBrowsing, true);
        const uint8_t object = options.Internal.NavObjType;
        options.Internal.NavObjType = kBrowsePage;
        const int32_t command = up ? kCmdPreviousBrowseObject : kCmdNextBrowseObject;
        const int32_t before = doc.Caret.Page;
        commands.ExecuteCommand(command);
        // With two pages in view a step of one page would only reach the other half of the pair,
        // so the command runs a second time. The form is checked first, because a command can end
        // it and doc must not be touched then.
        if (IsAlive() && doc.ZoomKind == kZoomTwoPages && std::abs(doc.Caret.Page - before) == 1)
            commands.ExecuteCommand(command);
        options.Internal.NavObjType = object;
        commands.SetState(kCmdStateBrowsing, browsing);
        DocShellServices().InvalidateUI();
        // The flags belong to the document, so they are popped only while the form is still alive.
        if (!IsAlive())
            return;
        doc.PopFlags();
        Invalidate(nullptr);
        return;
    }

    // An empty rectangle marks the first page key of a series. Later ones reuse the stored place,
    // so the caret does not drift when it snaps to lines of different heights; MoveCaretByKey
    // clears it on any other movement key.
    if (PageKeyCaretRect.Right <= PageKeyCaretRect.Left) {
        const TRect caret = doc.CaretRect();
        const platform::TPoint at = DocToWindow({caret.Left, caret.Top});
        TRect window{at.X, at.Y, at.X + caret.Width(), at.Y + caret.Height()};
        TRect clipped = window;
        if (IntersectsView(clipped)) {
            // The whole caret rectangle is stored, not the copy handed to IntersectsView, so that
            // the centre is that of the full caret.
            PageKeyCaretRect = window;
        } else {
            // The caret is out of view, so a place 10 pixels inside the edge stands in for it:
            // with ViewBottom 600 and a caret 20 high the top is 570.
            const int32_t top = up ? ViewTop + 10 : ViewBottom - 10 - caret.Height();
            PageKeyCaretRect = {at.X, top, at.X + caret.Width(), top + caret.Height()};
        }
    }
    // A tenth of the view stays visible for orientation: a height of 500 gives a step of 450. Near
    // the end the step shrinks to what is left to scroll.
    int32_t step = ViewHeight * 9 / 10;
    step = std::min(step, up ? doc.ScrollPos.Y : bottom - doc.ScrollPos.Y);
    // The point is moved before the view scrolls: a centre at 200 with a step of 450 looks at 650,
    // and after the scroll that text stands at 200 again.
    const platform::TPoint centre{(PageKeyCaretRect.Left + PageKeyCaretRect.Right) / 2,
                                  (PageKeyCaretRect.Top + PageKeyCaretRect.Bottom) / 2 + (up ? -step : step)};
    TTextPos hit;
    // Without a line to land on the caret stays, but the view still scrolls.
    if (HitTestPoint(doc, WindowToDoc(centre), hit)) {
        doc.PushFlagsOff(kFlagPagesLaidOut);
        doc.PushFlags(kFlagKeepSelection);
        doc.PushFlags(kFlagKeepView);
        doc.KeyMoveCaret(hit, plain, key);
        // The count must match the three pushes above.
        doc.PopFlagsN(3);
    }
    doc.PushFlags(kFlagScrollSilently);
    doc.ScrollTo({doc.ScrollPos.X, doc.ScrollPos.Y + (up ? -step : step)});
    doc.PopFlags();
    // The scroll was made silently, so the rulers, the system caret, the scroll bars and the
    // picture are brought up to date here. The caret point is calculated before the system caret
    // is moved to it.
    UpdateRulers();
    HideCaret();
    doc.CalcCaretPoint();
    doc.MoveSystemCaret();
    SetScrollPositions(doc.ScrollPos.X, doc.ScrollPos.Y);
    const TRect view = ViewRect();
    Invalidate(&view);
}

bool TDocForm::MoveCaretByKey(uint16_t key, uint8_t shift) {
    // The virtual key codes from Page Up to Down are contiguous and hold exactly the eight
    // movement keys. False leaves the key to others, while true means it is used up, even when the
    // caret could not move.
    if (!IsAlive() || key < platform::kVkPrior || key > platform::kVkDown)
        return false;
    TDoc& doc = *Doc;
    const bool shiftHeld = shift & platform::kShiftByteShift;
    const bool ctrl = shift & platform::kShiftByteCtrl;
    const bool alt = shift & platform::kShiftByteAlt;
    const bool plain = !shiftHeld;
    const bool horizontalArrow = key == platform::kVkLeft || key == platform::kVkRight;
    const bool verticalArrow = key == platform::kVkUp || key == platform::kVkDown;
    const bool page = key == platform::kVkPrior || key == platform::kVkNext;
    // Alt with the arrows belongs to others.
    if (alt && (horizontalArrow || verticalArrow))
        return false;
    // TextOrderLine and VerticalTarget read this state rather than take a parameter, so it must be
    // set before them; TDone clears it again on every return below.
    Set(ShiftSelecting, shiftHeld);
    const bool vertical = (page || verticalArrow) && !alt;
    if (vertical && !ctrl) {
        // The first vertical key of a series fixes the column and the following ones keep it. Any
        // horizontal move or Ctrl combination forgets it.
        if (RememberedX == kNoColumn)
            RememberColumn();
    } else {
        RememberedX = kNoColumn;
        PageKeyCaretRect = {};
    }
    struct TDone {
        TDocForm& Form;
        bool KeepPageRect;
        ~TDone() {
            if (!KeepPageRect)
                Form.PageKeyCaretRect = {};
            Form.Set(ShiftSelecting, false);
        }
    } done{*this, page && !ctrl};

    // With a selection the move starts from one of its ends.
    TTextPos start = doc.Caret;
    if (doc.HasSelection() && !alt) {
        const TFragment first = doc.Selection.First();
        if (plain) {
            const bool toStart = key == platform::kVkPrior || key == platform::kVkHome || key == platform::kVkLeft ||
                                 key == platform::kVkUp;
            // A plain move starts from the end of the selection that lies in its direction.
            start = toStart ? first.Start : first.End;
        } else {
            // With Shift the end that is not the anchor moves: a selection from 5 to 9 anchored at
            // 5 continues from 9.
            start = first.Start == doc.SelectionAnchor ? first.End : first.Start;
        }
        // After a paragraph's mark and before the next paragraph is one place.
        const auto samePlace = [&doc](const TTextPos& a, const TTextPos& b) {
            // In a paragraph of 12 characters, offset 12 equals offset 0 of the next paragraph.
            // The test works in one order only, so it is made both ways below.
            return a == b || (b.Par == a.Par + 1 && b.Offset == 0 && a.Offset >= doc.Par(a.Par).CharCount());
        };
        if (!samePlace(start, doc.Caret) && !samePlace(doc.Caret, start)) {
            doc.ResolvePosition(start, false);
            doc.PushFlags(kFlagKeepView);
            doc.Caret = start;
            doc.PopFlags();
        }
        if (plain) {
            // A column remembered from the old caret no longer fits after the jump to the
            // selection's end, so it is taken anew.
            RememberedX = kNoColumn;
            if (vertical && !ctrl)
                RememberColumn();
        }
    }
    const bool selected = doc.HasSelection();
    const TFragment story = doc.CurrentStoryRange();
    TTextPos target = doc.Caret;
    TLine* line = LineAt(doc, target.Par, target.Line);
    if (!line) {
        // The caret's line index can be out of date; it is then resolved in the copy before the
        // line is looked up again.
        doc.ResolvePosition(target, false);
        line = LineAt(doc, target.Par, target.Line);
    }
    const auto move = [&](const TTextPos& to) { doc.KeyMoveCaret(to, plain, key); };

    switch (key) {
    case platform::kVkLeft:
        if (ctrl) {
            doc.PrevWordStart(doc.Caret, target);
            // The word may begin on another line, so the old line index must not be carried along.
            target.Line = TDoc::kNoLineHint;
        } else if (plain && selected) {
            // A plain Left or Right with a selection only collapses it, without a further step.
            target = start;
        } else if (target.Offset > 0) {
            --target.Offset;
        } else if (InRange(story, target.Par - 1) && target.Par > 0) {
            --target.Par;
            // From offset 0 the caret goes before the mark of the paragraph above: 12 characters
            // give offset 11.
            target.Offset = std::max(0, doc.Par(target.Par).CharCount() - 1);
            target.Line = TDoc::kNoLineHint;
        } else {
            return true;
        }
        move(target);
        return true;
    case platform::kVkRight: {
        if (ctrl) {
            doc.NextWordStart(doc.Caret, target);
            target.Line = TDoc::kNoLineHint;
            move(target);
            return true;
        }
        const int32_t length = doc.Par(target.Par).CharCount();
        if (plain && selected) {
            target = start;
            // A selection that includes the paragraph mark ends past it, where a plain caret may
            // not stand. It goes to the start of the next paragraph, or before the mark when the
            // story has no next one.
            if (target.Offset >= length && InRange(story, target.Par + 1) && target.Par + 1 < doc.ParCount())
                target = TTextPos{target.Par + 1, 0, 0, 0};
            else if (target.Offset >= length)
                target.Offset = std::max(0, length - 1);
        } else if (target.Offset < (plain ? length - 1 : length)) {
            // With 12 characters a plain caret steps up to 11 and then leaves the paragraph, while
            // Shift goes on to 12 and so takes in the mark.
            ++target.Offset;
        } else if (InRange(story, target.Par + 1) && target.Par + 1 < doc.ParCount()) {
            // Shift enters the next paragraph at offset 1, because offset 0 is the same place as
            // the end just left and the selection would not grow. The clamp covers a shorter
            // paragraph.
            target = TTextPos{target.Par + 1, plain ? 0 : 1, 0, 0};
            target.Offset = std::min(target.Offset, doc.Par(target.Par).CharCount());
        } else {
            return true;
        }
        move(target);
        return true;
    }
    case platform::kVkHome:
    case platform::kVkEnd: {
        const bool home = key == platform::kVkHome;
        if (ctrl) {
            if (home) {
                target = story.Start;
                target.Line = 0;
            } else {
                target = story.End;
                TPar& last = doc.Par(target.Par);
                target.Offset = plain ? std::max(0, last.CharCount() - 1) : last.CharCount();
                target.Line = std::max(0, last.LineCount() - 1);
            }
            const bool mainStory = !doc.IsEditingHeaderFooter() && doc.StoryOfParagraph(target.Par) == kStoryMain;
            const TFragment at{target, target};
            // A far target in the main story is reached by scrolling straight to the top or
            // bottom. Home with the view already at the top has nothing to scroll and takes the
            // ordinary move.
            if (mainStory && !doc.IsRangeVisible(at) && (!home || doc.ScrollPos.Y > 0)) {
                doc.PushFlags(kFlagScrollSilently);
                doc.PushFlags(kFlagKeepSelection);
                move(target);
                const int32_t bottom = std::max(0, doc.ScrollExtent.Y - ViewHeight);
                doc.ScrollTo({doc.ScrollPos.X, home ? 0 : bottom});
                doc.ScrollCaretIntoView(home ? 6 : 5);
                doc.PopFlagsN(2);
                HideCaret();
                doc.CalcCaretPoint();
                doc.MoveSystemCaret();
                SetScrollPositions(doc.ScrollPos.X, doc.ScrollPos.Y);
                Invalidate(nullptr);
            } else {
                move(target);
            }
            return true;
        }
        if (!line)
            return true;
        if (home) {
            target.Offset = line->FirstChar;
        } else {
            // End stops before the paragraph mark even with Shift. On a wrapped line of 6
            // characters starting at 0 it yields 6, also the next line's first offset; target.Line
            // is left alone, so the target still names this line.
            target.Offset = LastOffsetOf(doc, *line, true);
            if (!line->EndsWithBreak() && line->FirstChar + line->CharCount < doc.Par(target.Par).CharCount())
                target.Offset = line->FirstChar + line->CharCount;
        }
        move(target);
        return true;
    }
    case platform::kVkUp:
    case platform::kVkDown: {
        const bool up = key == platform::kVkUp;
        if (ctrl) {
            if (up) {
                // Ctrl+Up inside a paragraph goes to its start first, and only from there to the
                // paragraph before.
                if (target.Offset > 0)
                    target = TTextPos{target.Par, 0, 0, 0};
                else if (InRange(story, target.Par - 1) && target.Par > 0)
                    target = TTextPos{target.Par - 1, 0, 0, 0};
                else
                    return true;
            } else if (InRange(story, target.Par + 1) && target.Par + 1 < doc.ParCount() &&
                       target.Par + 1 <= story.End.Par) {
                target = TTextPos{target.Par + 1, 0, 0, 0};
            } else {
                // The story's last paragraph has no next start to go to, so Ctrl+Down runs to its
                // end, before the mark unless Shift is held.
                TPar& par = doc.Par(target.Par);
                target = TTextPos{target.Par, plain ? std::max(0, par.CharCount() - 1) : par.CharCount(), 0,
                                  TDoc::kNoLineHint};
            }
            move(target);
            return true;
        }
        // VerticalTarget may already have switched to another header or footer, so the move must
        // follow a true result.
        if (VerticalTarget(up, target))
            move(target);
        return true;
    }
    case platform::kVkPrior:
    case platform::kVkNext:
        if (ctrl) {
            // This uses the browse object currently set, unlike PageKey, which sets pages for its
            // own call.
            CommandManager().ExecuteCommand(key == platform::kVkPrior ? kCmdPreviousBrowseObject
                                                                      : kCmdNextBrowseObject);
            return true;
        }
        PageKey(key == platform::kVkPrior, plain);
        return true;
    default:
        return false;
    }
}
