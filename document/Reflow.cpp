#include "document/Pagination.h"

#include "document/Layout.h"
#include "document/LineDrawing.h"
#include "document/PostActions.h"
#include "document/Sections.h"
#include "foundation/settings/Options.h"
#include "foundation/settings/OptionsHolder.h"

#include <algorithm>
#include <set>
#include <vector>

namespace {

std::vector<TLine*>* StoryList(TPage& page, int which) {
    switch (which) {
    case 0: return &page.MainLines;
    case 1: return &page.FootnoteLines;
    default: return &page.EndnoteLines;
    }
}

// Pages list lines they do not own: before a paragraph's lines are freed,
// every page that lists them forgets them and renumbers its page slots.
void RemoveLinesFromPages(TPar& par) {
    std::set<TPage*> pages;
    std::set<const TLine*> lines;
    for (const auto& line : par.Lines) {
        lines.insert(line.get());
        if (line->Page)
            pages.insert(line->Page);
    }
    for (TPage* page : pages) {
        for (auto* list : {&page->Lines, &page->MainLines, &page->FootnoteLines, &page->EndnoteLines})
            std::erase_if(*list, [&](TLine* l) { return l == nullptr || lines.count(l) > 0; });
        for (size_t i = 0; i < page->Lines.size(); ++i)
            page->Lines[i]->PageSlot = static_cast<int32_t>(i);
    }
}

void DropLines(TPar& par) {
    par.Flags &= static_cast<uint8_t>(~TPar::kNormalized);
    RemoveLinesFromPages(par);
    par.RebuildLines(false, 0);
}

bool LinesInSeveralColumns(const TPar& par) {
    for (const auto& line : par.Lines)
        if (line->Column != par.Lines.front()->Column)
            return true;
    return false;
}

} // namespace

void TDoc::ReflowParagraph(int32_t p, int32_t f) {
    if (p < 0 || p >= ParCount())
        return;
    // Whether the request to repaginate is this paragraph's alone.
    const bool ownRequest = PendingPostActions().ReflowFrom == TPostActions::kNone && !PendingPostActions().FullRefresh;
    // A line kept in place is known for one reflow only.
    if (!ownRequest)
        PendingPostActions().KeptLine = TPostActions::kNone;
    PushPostActions();
    MarkParagraphDirty(p);
    ParSummaries.Forget(p);
    TPar& par = Par(p);
    bool inPlace = false;
    if (!par.IsPaginated()) {
        DropLines(par);
    } else {
        const bool whole = f == static_cast<int32_t>(0x80000000);
        const bool located = !whole && f >= 0 && f < par.LineCount();
        if (!located)
            f = 0;
        if (par.HasBreakCharsFrom(par.Lines[static_cast<size_t>(f)]->FirstChar) ||
            LinesInSeveralColumns(par) || par.HasNoteMark() || StoryOfParagraph(p) == kStoryHeadersFooters) {
            DropLines(par);
        } else {
            par.Flags &= static_cast<uint8_t>(~TPar::kNormalized);
            const TLine& firstLine = *par.Lines.front();
            TSection& section = SectionOfParagraph(p);
            const TPageParams& params = FirstSectionOfSequence(p).PageParams;
            int32_t width = params.PageWidth - params.LeftMargin - params.RightMargin;
            if (ViewMode == kViewDraft && Options().Draft_WrapToWnd)
                width = WindowTextWidth(params) - params.LeftMargin - params.RightMargin;
            else if (firstLine.Column >= 0)
                width = SectionColumnWidth(*this, section, firstLine.Column);

            // An edit at one place moves the text after it as a whole: the
            // lines are broken again from the line before the edit until the
            // new breaks meet the old ones. A whole-paragraph change may have
            // touched anything, and one that keeps the character count (a
            // format change) does not tell where it ends: those break all, as
            // does exact spacing, where a line reaches into the one above.
            const TLine& lastLine = *par.Lines.back();
            const int32_t oldChars = lastLine.FirstChar + lastLine.CharCount;
            const int32_t oldStream = lastLine.StreamOffset + lastLine.StreamLength;
            par.Normalize();
            TLineResync resync;
            resync.CharDelta = par.CharCount() - oldChars;
            resync.StreamDelta = par.Stream.Size() - oldStream;
            int32_t start = 0;
            if (located && resync.CharDelta != 0 && !HasExactLineSpacing(par.Format)) {
                start = std::max(0, f - 1);
                // After a deletion the old lines that started inside the
                // deleted text cannot come back.
                const TLine& edited = *par.Lines[static_cast<size_t>(f)];
                resync.MinOldChar = edited.FirstChar + edited.CharCount + std::max(0, -resync.CharDelta);
            } else {
                resync.MinOldChar = INT32_MAX;
            }
            const int32_t twips = width - par.Format[kParRightIndent];
            BreakLinesAgain(par, start,
                            TwipsToPixels(static_cast<int32_t>(std::clamp<int64_t>(int64_t(twips) * 8, INT32_MIN, INT32_MAX))),
                            resync);
            par.Flags |= TPar::kLinesValid;

            // Where the replaced lines lay; they are freed below.
            std::vector<TLineOnPageInfo> old;
            old.reserve(resync.Old.size());
            for (const auto& line : resync.Old) {
                TLineOnPageInfo info(*line);
                info.WavesReachBelow = SpellingWavesReachBelow(*line);
                if (TPage* page = line->Page)
                    for (int k = 0; k < 3; ++k) {
                        std::vector<TLine*>& list = *StoryList(*page, k);
                        auto it = std::find(list.begin(), list.end(), line.get());
                        if (it != list.end())
                            info.StoryIndex[k] = static_cast<int32_t>(it - list.begin());
                    }
                old.push_back(info);
            }
            for (const TLineOnPageInfo& info : old)
                if (info.Page) {
                    if (info.PageSlot >= 0 && info.PageSlot < static_cast<int32_t>(info.Page->Lines.size()))
                        info.Page->Lines[static_cast<size_t>(info.PageSlot)] = nullptr;
                    for (int k = 0; k < 3; ++k)
                        if (info.StoryIndex[k] >= 0)
                            (*StoryList(*info.Page, k))[static_cast<size_t>(info.StoryIndex[k])] = nullptr;
                }
            resync.Old.clear();

            // Old index i is line start + i, before and after.
            const auto line = [&par, start](size_t i) -> TLine& { return *par.Lines[static_cast<size_t>(start) + i]; };
            bool same = resync.NewLines == static_cast<int32_t>(old.size());
            for (size_t i = 0; same && i < old.size(); ++i) {
                const TLine& now = line(i);
                same = now.Height == old[i].Height && now.ExtendedRepaint == old[i].ExtendedRepaint &&
                       !now.ObjectFitted && !old[i].ObjectFitted;
            }
            if (same) {
                for (size_t i = 0; i < old.size(); ++i) {
                    if (!old[i].Page)
                        break;
                    TLine& now = line(i);
                    old[i].RestoreTo(now);
                    TPage& page = *old[i].Page;
                    if (old[i].PageSlot >= 0 && old[i].PageSlot < static_cast<int32_t>(page.Lines.size()))
                        page.Lines[static_cast<size_t>(old[i].PageSlot)] = &now;
                    for (int k = 0; k < 3; ++k)
                        if (old[i].StoryIndex[k] >= 0)
                            (*StoryList(page, k))[static_cast<size_t>(old[i].StoryIndex[k])] = &now;
                }
                // The lines taken back kept their character counts: the last
                // changed line lies among those broken again.
                const int32_t last = par.LineCount() - 1;
                int32_t j = last;
                if (!whole) {
                    j = f;
                    for (int32_t i = start + static_cast<int32_t>(old.size()) - 1; i > f; --i)
                        if (par.Lines[static_cast<size_t>(i)]->CharCount != old[static_cast<size_t>(i - start)].CharCount) {
                            j = i;
                            break;
                        }
                }
                int32_t first = f;
                if (f > 0 && f - 1 >= start &&
                    par.Lines[static_cast<size_t>(f) - 1]->CharCount != old[static_cast<size_t>(f - 1 - start)].CharCount)
                    first = f - 1;
                for (int32_t i = first; i <= j; ++i) {
                    if (!par.Lines[static_cast<size_t>(i)]->Page)
                        continue;
                    const size_t was = static_cast<size_t>(i - start);
                    const bool wavesWereLower = was < old.size() && old[was].WavesReachBelow;
                    MarkLineDirty(p, i, wavesWereLower ? TLineBelow::Always : TLineBelow::WhereWavesReach);
                }
                PopPostActions();
                inPlace = true;
            } else {
                // Nothing stays where it was: the empty entries and the lines
                // that were not broken again leave the pages, which are
                // rebuilt from this paragraph on.
                std::set<TPage*> pages;
                for (const TLineOnPageInfo& info : old)
                    if (info.Page)
                        pages.insert(info.Page);
                // The lines before those broken again may stay on the pages
                // before the page where breaking began: only the pages from
                // there on need laying out again.
                const TPage* from = old.empty() ? nullptr : old.front().Page;
                const int32_t keptBefore = from ? from->PageIndex : 0;
                std::vector<const TLine*> taken;
                for (size_t i = 0; i < par.Lines.size(); ++i) {
                    TLine& kept = *par.Lines[i];
                    if (i < static_cast<size_t>(start) && kept.Page && kept.Page->PageIndex < keptBefore)
                        continue;
                    if (kept.Page) {
                        pages.insert(kept.Page);
                        taken.push_back(&kept);
                        kept.SetPage(nullptr);
                    }
                }
                std::sort(taken.begin(), taken.end());
                const auto wasTaken = [&taken](const TLine* l) {
                    return l == nullptr || std::binary_search(taken.begin(), taken.end(), l);
                };
                for (TPage* page : pages) {
                    for (auto* list : {&page->Lines, &page->MainLines, &page->FootnoteLines, &page->EndnoteLines})
                        std::erase_if(*list, wasTaken);
                    for (size_t i = 0; i < page->Lines.size(); ++i)
                        page->Lines[i]->PageSlot = static_cast<int32_t>(i);
                }
                TPostActions& pending = PendingPostActions();
                if (ownRequest && pending.ReflowFrom == p && pending.RepaginateFrom != TPostActions::kNone &&
                    !pending.FullRefresh && keptBefore > pending.RepaginateFrom)
                    pending.RepaginateFrom = keptBefore;
                if (ownRequest && pending.ReflowFrom == p && !pending.FullRefresh && start > 0 && from) {
                    const TLine& kept = *par.Lines[static_cast<size_t>(start) - 1];
                    pending.KeptLine = start - 1;
                    pending.KeptLinePage = keptBefore;
                    pending.KeptLineY = kept.Y;
                }
            }
            SetFlag(kFlagFieldsStale, true);
        }
    }
    if (!inPlace)
        DropPushedPostActions();
}
