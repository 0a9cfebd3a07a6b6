/*
 * Holds the undoable steps for page settings and for tabs, both written so that one routine runs
 * in either direction. The page step exchanges its stored records with the sections of its range,
 * then clears the pages, sets the zoom mode again and asks for a full refresh. The tab step swaps
 * the default interval itself and leaves the paragraphs' tab table to an inner operation, made on
 * the first run and replayed afterwards.
 */
#include "editing/PageSteps.h"

#include "document/Document.h"
#include "document/PostActions.h"
#include "document/Sections.h"
#include "document/TabManager.h"
#include "editing/FormatCommands.h"
#include "editing/ListNumbers.h"
#include "editing/UndoServices.h"

#include <algorithm>
#include <utility>

namespace {

// Covers the same thirteen fields as PageSettingsEqual. The two must be extended together, or a
// change of the new field alone would count as no change and not be recorded.
void SwapSettings(TPageParams& a, TPageParams& b) {
    std::swap(a.PageWidth, b.PageWidth);
    std::swap(a.PageHeight, b.PageHeight);
    std::swap(a.Orientation, b.Orientation);
    std::swap(a.LeftMargin, b.LeftMargin);
    std::swap(a.RightMargin, b.RightMargin);
    std::swap(a.TopMargin, b.TopMargin);
    std::swap(a.BottomMargin, b.BottomMargin);
    std::swap(a.HeaderDistance, b.HeaderDistance);
    std::swap(a.FooterDistance, b.FooterDistance);
    std::swap(a.MirrorMargins, b.MirrorMargins);
    std::swap(a.DifferentOddEven, b.DifferentOddEven);
    std::swap(a.DifferentFirstPage, b.DifferentFirstPage);
    std::swap(a.SuppressEndnotes, b.SuppressEndnotes);
}

// Gives a reference so that the caller can swap the field in place. Only the single-field modes
// may come here, since the others would end at the footer distance.
int32_t& ModeField(TPageParams& p, uint8_t mode) {
    switch (mode) {
    case kPageLeftMargin:
        return p.LeftMargin;
    case kPageRightMargin:
        return p.RightMargin;
    case kPageTopMargin:
        return p.TopMargin;
    case kPageBottomMargin:
        return p.BottomMargin;
    case kPageHeaderDistance:
        return p.HeaderDistance;
    default:
        return p.FooterDistance;
    }
}

// The section's record becomes the other orientation: width and height
// exchange unless the page already has the new orientation's shape.
void TurnPage(TPageParams& p) {
    // A page of 12240 by 15840 with orientation 0 becomes 15840 by 12240 with orientation 1. One
    // that is already 15840 by 12240 keeps its size and changes just the orientation.
    if ((p.Orientation == 0 && p.PageWidth < p.PageHeight) || (p.Orientation == 1 && p.PageHeight < p.PageWidth))
        std::swap(p.PageWidth, p.PageHeight);
    p.Orientation = p.Orientation == 0 ? 1 : 0;
    ClampPageParams(p);
}

} // namespace

bool PageSettingsEqual(const TPageParams& a, const TPageParams& b) {
    return a.PageWidth == b.PageWidth && a.PageHeight == b.PageHeight && a.Orientation == b.Orientation &&
           a.LeftMargin == b.LeftMargin && a.RightMargin == b.RightMargin && a.TopMargin == b.TopMargin &&
           a.BottomMargin == b.BottomMargin && a.HeaderDistance == b.HeaderDistance &&
           a.FooterDistance == b.FooterDistance && a.MirrorMargins == b.MirrorMargins &&
           a.DifferentOddEven == b.DifferentOddEven && a.DifferentFirstPage == b.DifferentFirstPage &&
           a.SuppressEndnotes == b.SuppressEndnotes;
}

void ForgetLastTabTable() {
    if (TTabManager* tabs = TabManager())
        tabs->ForgetLastBuild();
}

// --- TChangePageParamsOperation ------------------------------------------------------

void TChangePageParamsOperation::Undo() {
    // Read before the exchange, because afterwards the records hold the state being replaced.
    const uint8_t oddEven = Params.empty() ? 0 : Params.front().DifferentOddEven;
    const uint8_t firstPage = Params.empty() ? 0 : Params.front().DifferentFirstPage;

    Doc.PushFlagsOff(kFlagPagesLaidOut);
    Doc.PushFlags(kFlagNoRepaintAfterZoom);
    Doc.PushFlags(kFlagNoWindow);
    const std::vector<TSection*> sections = Doc.SectionsInRange(Range);
    // The range may cover a different number of sections than there are records; what is left over
    // on either side stays untouched.
    const size_t count = std::min(sections.size(), Params.size());
    for (size_t i = count; i-- > 0;) {
        TPageParams& live = sections[i]->PageParams;
        TPageParams& stored = Params[i];
        switch (Mode) {
        case kPageWhole:
            SwapSettings(live, stored);
            break;
        case kPageTurn:
            // Undoing copies the stored record back instead of turning again, since the clamp in
            // TurnPage can change values that a second turn would not restore. Any other run
            // stores the live record afresh and then turns it.
            if (Doc.Flag(kFlagUndoing)) {
                live = stored;
            } else {
                stored = live;
                TurnPage(live);
            }
            break;
        default:
            std::swap(ModeField(live, Mode), ModeField(stored, Mode));
            break;
        }
        // The swaps leave the text width out, so it is derived again for every mode.
        live.TextWidth = live.PageWidth - live.LeftMargin - live.RightMargin;
    }

    Doc.ClearPages();
    ForgetLastTabTable();
    Doc.SetZoomMode(Doc.ZoomKind);
    Doc.PopFlagsN(3);
    Doc.SetFlag(kFlagSectionRangesStale, true);
    Doc.SetFlag(kFlagColumnWidthsStale, true);

    if (Mode == kPageWhole) {
        // These two flags go to every section of the document, including those outside Range.
        for (TSection* s : Doc.SectionRanges()) {
            s->PageParams.DifferentOddEven = oddEven;
            s->PageParams.DifferentFirstPage = firstPage;
        }
    }

    TPostActions& request = Doc.LatestPostActions();
    request.FullRefresh = true;
    request.Selection.Assign(Doc.Selection);
    request.Caret = Doc.Caret;
    Doc.MergePostActions();
}

// --- TFormatTabsOperation --------------------------------------------------------------

TFormatTabsOperation::TFormatTabsOperation(TDoc& doc, const TTabChange& change)
    : TSubOperation(doc), DefaultTab(change.DefaultTab), TabTable(change.TabTable) {
    if (change.Fragments)
        Fragments.Assign(*change.Fragments);
}

void TFormatTabsOperation::Undo() {
    ForgetLastTabTable();
    // A request for tabs alone passes the current interval and so skips the new layout of lines
    // and labels.
    if (Doc.DefaultTabWidth != DefaultTab) {
        Doc.MarkParagraphDirty(0);
        std::swap(Doc.DefaultTabWidth, DefaultTab);
        Doc.DropParagraphLines();
        RelayoutListLabels(Doc);
    }
    if (Applied) {
        if (Inner)
            Inner->Redo();
        return;
    }
    // With no table asked for, Inner is not made and Applied stays 0, so later runs just swap the
    // interval.
    if (TabTable == kUndefinedAttr)
        return;
    Inner = std::make_unique<TOperation>(Doc, 0);
    // While Inner is open, the steps of FormatParagraphs are collected there and not in the outer
    // operation.
    BeginOperation(Doc, Inner.get());
    TParFormat format;
    ResetParFormat(format);
    format[kParTabTable] = TabTable;
    try {
        FormatParagraphs(Doc, &Fragments, nullptr, format);
    } catch (...) {
        // The bracket must be closed here too, or Inner would stay open and collect the steps of
        // later changes.
        EndOperation(Doc);
        throw;
    }
    EndOperation(Doc);
    // Replaying the inner operation hands its after-state to the refresh.
    Inner->SelectionAfter.Assign(Doc.Selection);
    Inner->CaretAfter = Doc.Caret;
    // Set last, so that a first run that threw is not taken for one that can be replayed.
    Applied = 1;
}
