/*
 * Carries out a recorded document change on screen: layout is redone as far as needed, caret and
 * selection are put back, and the smallest sufficient area is repainted. The central refresh reads
 * its requests from the pending post actions and raises their full-refresh mark whenever a step
 * finds that a partial repaint will not do. It photographs the view arrangement before layout and
 * compares it afterwards to choose between single lines, pages from one paragraph on, or
 * everything. Callers that edited the document directly must first copy caret and selection into
 * the latest actions and merge them. Replaceable service hooks, with defaults, supply the mouse
 * state and the position cache handling.
 */
#include "document/DocView.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/Pagination.h"
#include "document/PostActions.h"
#include "document/Selection.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

using platform::TPoint;
using platform::TRect;

// Window mouse-mode masks.
constexpr uint32_t kTrackingModes = 0xA0A84;
// These bits are a subset of kTrackingModes, so a window mode that counts as dragging also counts
// as tracking.
constexpr uint32_t kDraggingModes = 0x20A04;

// Fills the hooks with callable defaults, so the functions below can call them without testing for
// an empty one.
void InstallDefaults(TRefreshServices& s) {
    s.ScopeRecordsNothing = [](const TDoc&) { return false; };
    s.WindowModeBits = [](const TDoc&) { return 0u; };
    s.RulerMarkerDragging = [] { return false; };
    s.CancelMouseMode = [](TDoc&) {};
    s.ForgetPositionCache = [](TDoc&) {};
}

// The function-local static is built on first use with the defaults already in place; later calls
// return the same object, so a hook replaced through the reference takes effect at the next call.
TRefreshServices& Services() {
    static TRefreshServices services = [] {
        TRefreshServices s;
        InstallDefaults(s);
        return s;
    }();
    return services;
}

// What of the view the refresh compares before and after re-layout: when all
// of it stays, only what changed needs painting.
struct TArrangement {
    TPoint Extent;
    int32_t First = 0;
    // With First at 0, a Last of -1 means an empty page range.
    int32_t Last = -1;
    std::vector<TRect> Rects;

    // Page numbers are compared along with rectangles, so scrolling to other pages that happen to
    // lie at equal coordinates still counts as a change.
    bool operator==(const TArrangement&) const = default;
};

TArrangement TakeArrangement(TDoc& doc) {
    TArrangement a;
    a.Extent = doc.ScrollExtent;
    a.First = doc.FirstVisiblePage();
    // The last visible page can lie beyond the pages laid out so far. With no pages this gives -1
    // and the loop below does not run.
    a.Last = std::min(doc.LastVisiblePage(), doc.PageCount() - 1);
    for (int32_t i = std::max(0, a.First); i <= a.Last; ++i)
        a.Rects.push_back(doc.Pages[static_cast<size_t>(i)]->ViewRect);
    return a;
}

// Shifts by the view's origin minus the scroll position: with view.Left 20 and ScrollPos.X 100, a
// left edge of 150 becomes 70 in the window.
TRect ViewToWindow(const TDoc& doc, const TRect& r) {
    const TRect view = doc.Window()->ViewRect();
    const int32_t dx = view.Left - doc.ScrollPos.X;
    const int32_t dy = view.Top - doc.ScrollPos.Y;
    return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

// Rectangles that do not meet give crossed edges: 0..10 clipped to 20..30 has left 20 and right
// 10. The caller therefore tests IsEmpty before using the result.
TRect Clipped(const TRect& r, const TRect& to) {
    return {std::max(r.Left, to.Left), std::max(r.Top, to.Top), std::min(r.Right, to.Right),
            std::min(r.Bottom, to.Bottom)};
}

// The part of the page that TPage::Paint draws when it starts at the
// paragraph: from the line before the paragraph's first line on the page.
int32_t PaintTopFrom(const TDoc& doc, const TPage& page, int32_t paragraph) {
    for (size_t i = 0; i < page.Lines.size(); ++i) {
        const TLine* line = page.Lines[i];
        if (line && line->Par && line->Par->Index == paragraph) {
            // When the paragraph's first listed line is also the first on the page, there is no
            // line before it and the repaint starts at that line itself.
            const TLine* from = i > 0 ? page.Lines[i - 1] : line;
            return page.ViewRect.Top + doc.ApplyZoom(from->Y);
        }
    }
    // The paragraph is not on the page: its last line and what lies below.
    if (!page.Lines.empty() && page.Lines.back())
        return page.ViewRect.Top + doc.ApplyZoom(page.Lines.back()->Y);
    return page.ViewRect.Top;
}

// Hands the window the visible pages from `first` on to paint, the first of
// them from the paragraph on; the window paints them in its paint event.
// `top`, when given, is where the first page's repaint starts instead.
void InvalidatePagesFrom(TDoc& doc, int32_t first, int32_t paragraph, int32_t lastVisible,
                         std::optional<int32_t> top = std::nullopt) {
    TDocWindow& window = *doc.Window();
    const TRect view = window.ViewRect();
    const bool print = doc.ViewMode == kViewPrintLayout;
    // lastVisible was measured before layout, and the document may have fewer pages now.
    const int32_t last = std::min(lastVisible, doc.PageCount() - 1);
    for (int32_t i = std::max(0, first); i <= last; ++i) {
        const TPage& page = *doc.Pages[static_cast<size_t>(i)];
        TRect r = page.ViewRect;
        if (print)
            r = {r.Left - 1, r.Top - 1, r.Right + 5, r.Bottom + 5}; // frame and shadow
        // This replaces the top edge including the frame margin added above. Pages after the first
        // keep their full height. A negative `first` matches no page, so then no page is cut.
        if (i == first)
            r.Top = top ? *top : PaintTopFrom(doc, page, paragraph);
        const TRect onWindow = Clipped(ViewToWindow(doc, r), view);
        if (!onWindow.IsEmpty())
            window.Invalidate(&onWindow);
    }
}

// Where the repaint after a reflow may start: at the last line before those
// broken again when pagination left it where it was, so that everything
// above it kept its place; that line's page, and its top in view pixels.
std::optional<std::pair<int32_t, int32_t>> KeptLineTop(const TDoc& doc, const TPostActions& actions,
                                                       int32_t paragraph) {
    if (actions.KeptLine == TPostActions::kNone || actions.ReflowFrom != paragraph)
        return std::nullopt;
    const TPar& par = doc.Par(paragraph);
    if (actions.KeptLine < 0 || actions.KeptLine >= par.LineCount())
        return std::nullopt;
    // The page and Y were recorded by ReflowParagraph before pagination. If either differs now,
    // the line moved and nothing above it can be assumed to have stayed, so the caller falls back
    // to the paragraph's own top.
    const TLine& line = *par.Lines[static_cast<size_t>(actions.KeptLine)];
    if (!line.Page || line.Page->PageIndex != actions.KeptLinePage || line.Y != actions.KeptLineY)
        return std::nullopt;
    return std::pair{actions.KeptLinePage, line.Page->ViewRect.Top + doc.ApplyZoom(line.Y)};
}

// The end of the paragraph before `paragraph`: after its end mark.
TTextPos EndOfParagraphBefore(const TDoc& doc, int32_t paragraph) {
    const int32_t p = std::max(0, paragraph - 1);
    return TTextPos{p, doc.Par(p).CharCount(), 0, 0};
}

// The paragraph is clamped first because the offset's limit depends on it. An offset equal to
// CharCount is allowed. The document must have at least one paragraph, otherwise the upper bound
// would be -1; both callers check for that beforehand.
void ClampPosition(const TDoc& doc, TTextPos& pos) {
    pos.Par = std::clamp(pos.Par, 0, doc.ParCount() - 1);
    pos.Offset = std::clamp(pos.Offset, 0, doc.Par(pos.Par).CharCount());
}

bool InFieldRange(TDoc& doc, TObjectHandle field, int32_t paragraph) {
    if (field == kNoObject || !doc.Fields.Get(field))
        return false;
    int32_t first = 0, last = 0;
    FieldParagraphRange(doc, field, first, last);
    return first <= paragraph && paragraph <= last;
}

// The page stops listing the lines of the range's paragraphs.
void RemoveRangeLines(TDoc& doc, TPage& page, TObjectHandle field) {
    // The range starts out empty (0 to -1), so a field handle that no longer resolves removes
    // nothing.
    int32_t first = 0, last = -1;
    if (doc.Fields.Get(field))
        FieldParagraphRange(doc, field, first, last);
    auto inRange = [&](TLine* line) {
        if (!line || !line->Par || line->Par->Index < first || line->Par->Index > last)
            return false;
        // A line that already points to another page keeps that pointer; it just leaves this
        // page's list.
        if (line->Page == &page)
            line->SetPage(nullptr);
        return true;
    };
    std::erase_if(page.Lines, inRange);
    // Erasing shifts the lines that follow, so their stored slots no longer match their places in
    // the list.
    page.RenumberSlots();
}

} // namespace

TRefreshServices& RefreshServices() { return Services(); }
void ResetRefreshServices() { InstallDefaults(Services()); }

bool TDoc::IsMouseTracking() const {
    return (Services().WindowModeBits(*this) & kTrackingModes) != 0 || Services().RulerMarkerDragging();
}

bool TDoc::IsMouseDragging() const {
    return (Services().WindowModeBits(*this) & kDraggingModes) != 0 || Services().RulerMarkerDragging();
}

// Works in numbered steps whose order matters: layout runs with the caret of the change, the caret
// and selection are settled on the new lines, scrolling follows, and painting comes last, when it
// is known whether everything moved. Both the normal end and the failure path empty the dirty
// lines and reset the pending and latest actions, so a request is used up by one refresh.
void TDoc::RefreshAfterChange() {
    if (ParCount() == 0)
        return;
    TPostActions& P = PendingPostActions();
    TPostActions& L = LatestPostActions();
    TDocWindow* window = Window();
    TDocShellServices& shell = DocShellServices();
    // Taken before the first push, so the failure path can unwind to this depth wherever the
    // exception came from.
    const size_t flagDepth = FlagStack().size();

    // 1. What the view looks like before.
    if (window)
        SetPaintRegion(window->ClientRect());
    // Flags set with SetFlag are not undone by popping the stack. This one and
    // kFlagKeepEditedHeaderFooter are therefore cleared by hand on both the normal and the failure
    // path.
    SetFlag(kFlagCaretFormatFollowsText, true);
    SetFlag(kFlagKeepPageCount, true);
    SetFlag(kFlagKeepEditedHeaderFooter, true);
    // This push and the next two are undone together by PopFlagsN(3) in step 11, so pushes in
    // between must be balanced by then.
    PushFlagsOff(kFlagPagesLaidOut);
    PushFlags(kFlagScrollSilently);
    PushFlags(kFlagKeepCaretShape);
    const TPoint oldScroll = ScrollPos;
    const TArrangement before = TakeArrangement(*this);
    const int32_t lastVisible = LastVisiblePage();
    shell.PushStatus();
    // Step 2 replaces Caret for the duration of layout; step 4 starts again from this copy.
    const TTextPos savedCaret = Caret;
    TCompoundFragment oldSelection;
    oldSelection.Assign(Selection);

    try {
        // 2. The caret where the change left it, inside the document.
        Caret = P.Caret;
        ClampPosition(*this, Caret);

        // 3. Re-layout.
        const bool hadReflow = P.ReflowFrom != TPostActions::kNone;
        // A deletion can leave the request past the end: with 12 paragraphs, a request for 15
        // becomes 11.
        int32_t reflow = hadReflow ? std::clamp(P.ReflowFrom, 0, ParCount() - 1) : 0;
        int32_t paginatedFrom = 0;
        if (hadReflow) {
            // Columns are balanced across the section: all of it moves.
            const TSection& section = SectionOfParagraph(reflow);
            // Layout moves back to the section's first paragraph: an edit in paragraph 9 of such a
            // section starting at 5 reflows from 5.
            if (section.Format.ColumnCount > 1 &&
                (section.Format.BreakKind == kBreakContinuous || section.Format.LineBetween != 0))
                reflow = std::clamp(section.FirstPar, 0, reflow);
            P.ReflowFrom = reflow;
            // Without a known page to start from, pagination begins at the first page and a
            // partial repaint is ruled out.
            if (P.RepaginateFrom == TPostActions::kNone) {
                P.FullRefresh = true;
                paginatedFrom = 0;
            } else {
                // Starts one page early: a request for page 5 paginates from 4, and a request for
                // page 0 stays at 0.
                paginatedFrom = std::clamp(P.RepaginateFrom - 1, 0, PageCount());
            }
            Paginate(paginatedFrom, std::max(lastVisible, paginatedFrom), paginatedFrom);
            // Step 10 repaints what lies from this paragraph on by whole page areas, so separate
            // entries for those lines are not needed.
            DropDirtyLinesFrom(reflow);
        } else if (P.FullRefresh) {
            Paginate(0, lastVisible, 0);
        }

        // 4. Where the caret goes.
        Caret = savedCaret;
        ClampPosition(*this, Caret);
        const TTextPos requested = [&] {
            TTextPos pos = P.Caret;
            ClampPosition(*this, pos);
            return pos;
        }();
        const bool requestInHeaderFooter = StoryOfParagraph(requested.Par) == kStoryHeadersFooters;
        if (!IsEditingHeaderFooter()) {
            if (requestInHeaderFooter) {
                // A request inside a header or footer while none is being edited is not followed:
                // the caret stays at its saved place, and the current selection replaces the
                // requested one so that step 7 puts it back.
                P.Selection.Assign(Selection);
                P.FullRefresh = true;
            } else {
                Caret = requested;
            }
        } else if (requestInHeaderFooter) {
            Caret = requested;
        } else {
            // The change put the caret in body text, so header and footer editing ends here. The
            // lines must leave the page before the handle is cleared, because the handle is what
            // identifies their paragraphs.
            Caret = requested;
            P.Selection.SetSingle(requested.Par, requested.Offset, requested.Par, requested.Offset);
            if (EditedPage >= 0 && EditedPage < PageCount())
                RemoveRangeLines(*this, *Pages[static_cast<size_t>(EditedPage)], EditedHeaderFooter);
            EditedHeaderFooter = kNoObject;
            DocEditingServices().RestartBackgroundSpellcheck(*this);
        }

        // 5. Whether the caret must come into view.
        PushFlags(kFlagNoControlsLayout);
        bool scroll = true;
        if (Flag(kFlagKeepView) ||
            StoryOfParagraph(std::clamp(P.Selection.First().Start.Par, 0, ParCount() - 1)) == kStoryHeadersFooters) {
            scroll = false;
        } else if (!P.Selection.IsCaretOnly()) {
            const TFragment span = P.Selection.GetSpan();
            // Just the two ends are tested. When both are visible the view stays, even if text
            // between them is not.
            if (IsRangeVisible({span.Start, span.Start}) && IsRangeVisible({span.End, span.End})) {
                scroll = false;
            } else if (!Flag(kFlagCaretKeepsPlace)) {
                // A bare caret's selection is all zeros: only a real
                // selection's start is a place for the caret.
                Caret = P.Selection.First().Start;
                ClampPosition(*this, Caret);
            }
        }
        // The line number belongs to the layout before the change. Without the hint,
        // ResolvePosition in step 7 has to find the line from the offset.
        if (scroll)
            Caret.Line = kNoLineHint;
        PopFlags();
        SetFlag(kFlagKeepEditedHeaderFooter, false);

        // 6. The header or footer being edited follows its page.
        if (IsEditingHeaderFooter() && (hadReflow || P.FullRefresh)) {
            // EditedPage is an index, so page 3 needs four pages to exist. The document may turn
            // out shorter, hence the clamp below.
            PaginateToPageCount(*this, EditedPage + 1);
            const TObjectHandle oldRange = EditedHeaderFooter;
            const int32_t oldPage = EditedPage;
            EditedPage = std::clamp(EditedPage, 0, std::max(0, PageCount() - 1));
            if (EditedPage < PageCount()) {
                TPage& page = *Pages[static_cast<size_t>(EditedPage)];
                // The header is chosen if the caret's paragraph lies in its range; otherwise the
                // footer is taken, and the caret check further down corrects a caret that is in
                // neither.
                EditedHeaderFooter = InFieldRange(*this, page.Header, Caret.Par) ? page.Header : page.Footer;
                PushFlags(kFlagNoSpellRestart);
                SetFlag(kFlagHeaderFooterLayout, true);
                FieldPageNumber = EditedPage + 1;
                FieldPageSection = &page.SettingsSection();
                const TTextPos keep = Caret;
                // Popping discards what the field update requests, so it does not mix with the
                // actions this refresh is carrying out. Caret is saved for the same reason.
                PushPostActions();
                PageServices().UpdateFields(*this);
                PopPostActions();
                FieldPageSection = nullptr;
                SetFlag(kFlagHeaderFooterLayout, false);
                Caret = keep;
                // If another page or range is now being edited, or the caret fell outside it, the
                // caret goes to the start of the edited range.
                if (EditedHeaderFooter != oldRange || EditedPage != oldPage ||
                    !InFieldRange(*this, EditedHeaderFooter, Caret.Par)) {
                    const TFragment range = EditedHeaderFooterRange();
                    Caret = range.Start;
                    ClampPosition(*this, Caret);
                }
                page.LayoutHeaderFooter(EditedHeaderFooter);
                PopFlags();
            }
            DocEditingServices().RestartBackgroundSpellcheck(*this);
            P.FullRefresh = true;
        }

        // 7. The caret on its line, the selection back.
        ResolvePosition(Caret, false);
        Selection.Assign(P.Selection);
        for (int32_t i = 0; i < Selection.Count(); ++i) {
            TFragment f = Selection.Item(i);
            NormalizeSelectionEnds(f.Start.Par, f.Start.Offset, f.End.Par, f.End.Offset);
            Selection.SetItem(i, f);
        }
        // Runs backwards so that a deletion does not shift the fragments still to be checked, and
        // stops at one fragment so that the selection is not emptied here.
        for (int32_t i = Selection.Count() - 1; i >= 0 && Selection.Count() > 1; --i)
            if (IsFragmentEmpty(Selection.Item(i)))
                Selection.Delete(i);
        if (Selection.IsCaretOnly())
            Selection.Clear();
        UpdateSelectionFormats();

        // 8. The caret's shape and place.
        if (window && window->HasFocus()) {
            window->HideCaret();
            SystemCaret().Destroy();
        }
        UpdateCaretShape();
        CalcCaretPoint();
        if (Flag(kFlagScrollAroundCaret)) {
            // Cleared before scrolling, so the request holds for one refresh. It takes effect even
            // when step 5 decided against scrolling.
            SetFlag(kFlagScrollAroundCaret, false);
            ScrollCaretIntoView(4);
        } else if (scroll) {
            ScrollCaretIntoView(Flag(kFlagTypingRefresh) ? 3 : 0);
        }

        // 9. Every pixel moved.
        if (ScrollPos != oldScroll)
            P.FullRefresh = true;

        // 10. Repaint.
        const bool paint = window && !Flag(kFlagNoRefreshPaint);
        if (!P.FullRefresh && m_dirtyLines.Size() > 0 && paint) {
            bool caretShown = true;
            // An entry is two 32-bit numbers, paragraph then line: 24 bytes are read at 0, 8 and
            // 16. Layout may have removed either since it was recorded, so both indexes are
            // checked before use.
            for (int32_t i = 0; i + 8 <= m_dirtyLines.Size(); i += 8) {
                int32_t entry[2];
                m_dirtyLines.ReadAt(entry, i, 8);
                if (entry[0] < 0 || entry[0] >= ParCount())
                    continue;
                const TPar& par = Par(entry[0]);
                if (entry[1] < 0 || entry[1] >= par.LineCount())
                    continue;
                const TLine& line = *par.Lines[static_cast<size_t>(entry[1])];
                if (line.Page)
                    PaintLine(TTextPos{entry[0], line.FirstChar, line.Page->PageIndex, entry[1]}, caretShown);
            }
            // With no reflow, text kept its place and just the highlight may differ: the new
            // selection is repainted, and the old one too if it is not the same.
            if (!hadReflow) {
                const TFragment now = Selection.GetSpan();
                const TFragment old = oldSelection.GetSpan();
                RepaintRange(now);
                if (!FragmentsEqual(now, old))
                    RepaintRange(old);
            }
        }
        if (!P.FullRefresh && hadReflow) {
            // The view reaches the last page laid out but the document goes on, so one more page
            // is requested. This comes before the arrangement is compared, so a scroll extent
            // changed by it leads to a full repaint.
            if (LastVisiblePage() >= PageCount() - 1 && !Flag(kFlagPaginationComplete)) {
                PushFlags(kFlagNoControlsLayout);
                PaginateToPageCount(*this, PageCount() + 1);
                PopFlags();
            }
            if (paint) {
                if (TakeArrangement(*this) == before) {
                    // Old highlight above the reflowed paragraph is outside the pages repainted
                    // below. A selection from paragraph 2 to 7 with reflow at 5 is cut to end with
                    // paragraph 4; the rest is covered by the page repaint.
                    if (!oldSelection.IsCaretOnly() && oldSelection.First().Start.Par < reflow) {
                        TFragment part = oldSelection.GetSpan();
                        part.End = std::min(part.End, EndOfParagraphBefore(*this, reflow));
                        RepaintSelectionChange(part);
                    }
                    int32_t first = paginatedFrom;
                    // The paragraph may end on a page before the one pagination started from; the
                    // repaint then has to begin there.
                    const TPar& par = Par(reflow);
                    if (StoryOfParagraph(reflow) == kStoryMain && par.IsPaginated() &&
                        par.Lines.back()->Page->PageIndex < first)
                        first = par.Lines.back()->Page->PageIndex;
                    first = std::max(first, before.First);
                    window->HideCaret();
                    std::optional<int32_t> top;
                    // A kept line can move the start later but not earlier: with first at 3, one
                    // on page 4 makes 4 the first page painted, starting at that line's top.
                    if (const auto kept = KeptLineTop(*this, P, reflow); kept && kept->first >= first) {
                        first = kept->first;
                        top = kept->second;
                    }
                    InvalidatePagesFrom(*this, first, reflow, before.Last, top);
                    SetFlag(kFlagPainted, true);
                } else {
                    RepaintAll();
                }
            }
        }
        if (P.FullRefresh && paint)
            RepaintAll();

        // 11. Back to normal.
        PopFlagsN(3);
        shell.PopStatus();
        // kFlagKeepView is held around PlaceCaret so that placing the caret does not undo step 5's
        // decision to leave the view alone.
        if (!scroll)
            PushFlags(kFlagKeepView);
        PlaceCaret(Caret, 0);
        if (!scroll)
            PopFlags();
    } catch (...) {
        while (FlagStack().size() > flagDepth)
            PopFlags();
        // PushStatus ran just before the try block, so exactly one level has to be popped here.
        shell.PopStatus();
        m_dirtyLines.Clear();
        m_dirtyLineKeys.clear();
        P.Reset();
        L.Reset();
        SetFlag(kFlagCaretFormatFollowsText, false);
        SetFlag(kFlagKeepEditedHeaderFooter, false);
        throw;
    }
    SetFlag(kFlagKeepCharFormat, false);
    SetFlag(kFlagCaretFormatFollowsText, false);
    if (!Flag(kFlagKeepFindMark))
        SelectionServices().ClearFindMarks(*this);
    shell.InvalidateUI();
    shell.SetCursorRestorePending();
    // The entries and their keys describe the same lines and must be cleared together, after
    // painting has read them.
    m_dirtyLines.Clear();
    m_dirtyLineKeys.clear();
    P.Reset();
    L.Reset();
    if (!Flag(kFlagKeepMisspeltTracking))
        Services().ForgetPositionCache(*this);
}

// Throws away lines and pages and builds them again around the caret. Mouse modes and header or
// footer editing end first, while the lines and pages they refer to still exist. The final repaint
// also happens for a document without paragraphs.
void TDoc::RelayoutAll() {
    Services().CancelMouseMode(*this);
    if (IsEditingHeaderFooter())
        ToggleHeaderFooterMode(kNoObject, 0, nullptr);
    DropParagraphLines();
    SetFlag(kFlagKeepPageCount, true);
    DocShellServices().PushStatus();
    try {
        ClearPages();
        if (ParCount() > 0) {
            // Works on a copy, so the position is clamped and resolved against the new layout
            // before PlaceCaret receives it.
            TTextPos pos = Caret;
            ClampPosition(*this, pos);
            ResolvePosition(pos, false);
            PushFlags(kFlagScrollSilently);
            PlaceCaret(pos, 0);
            PopFlags();
        }
    } catch (...) {
        DocShellServices().PopStatus();
        throw;
    }
    DocShellServices().PopStatus();
    RepaintAll();
}

// RefreshAfterChange takes caret and selection from the pending actions, not from the document.
// They are copied into the latest actions and merged first; otherwise the refresh would put back
// positions from before the change.
void RefreshAfterDirectChange(TDoc& doc) {
    TPostActions& latest = doc.LatestPostActions();
    latest.Caret = doc.Caret;
    latest.Selection.Assign(doc.Selection);
    doc.MergePostActions();
    doc.RefreshAfterChange();
}
