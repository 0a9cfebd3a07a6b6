#include "document/Pagination.h"

#include "document/PostActions.h"
#include "document/Sections.h"
#include "foundation/settings/Options.h"
#include "foundation/settings/OptionsHolder.h"

#include <algorithm>
#include <set>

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
    PushPostActions();
    MarkParagraphDirty(p);
    TPar& par = Par(p);
    bool inPlace = false;
    if (!par.IsPaginated()) {
        DropLines(par);
    } else {
        const bool whole = f == static_cast<int32_t>(0x80000000);
        if (whole || f < 0 || f >= par.LineCount())
            f = 0;
        const int32_t from = par.Lines[static_cast<size_t>(f)]->FirstChar;
        const int32_t tail = std::max(0, par.CharCount() - from);
        if (ContainsBreakChars(par.PlainText.Data() + std::min(from, par.CharCount()), tail) ||
            LinesInSeveralColumns(par) || par.HasNoteMark() || StoryOfParagraph(p) == kStoryHeadersFooters) {
            DropLines(par);
        } else {
            std::vector<TLineOnPageInfo> old;
            for (const auto& line : par.Lines) {
                TLineOnPageInfo info(*line);
                if (TPage* page = line->Page)
                    for (int k = 0; k < 3; ++k) {
                        std::vector<TLine*>& list = *StoryList(*page, k);
                        auto it = std::find(list.begin(), list.end(), line.get());
                        if (it != list.end())
                            info.StoryIndex[k] = static_cast<int32_t>(it - list.begin());
                    }
                old.push_back(info);
            }
            // The old lines are about to be freed: their page entries wait empty.
            for (const TLineOnPageInfo& info : old)
                if (info.Page) {
                    if (info.PageSlot >= 0 && info.PageSlot < static_cast<int32_t>(info.Page->Lines.size()))
                        info.Page->Lines[static_cast<size_t>(info.PageSlot)] = nullptr;
                    for (int k = 0; k < 3; ++k)
                        if (info.StoryIndex[k] >= 0)
                            (*StoryList(*info.Page, k))[static_cast<size_t>(info.StoryIndex[k])] = nullptr;
                }
            par.Flags &= static_cast<uint8_t>(~TPar::kNormalized);
            const TLine& firstLine = *par.Lines.front();
            TSection& section = SectionOfParagraph(p);
            const TPageParams& params = FirstSectionOfSequence(p).PageParams;
            int32_t width = params.PageWidth - params.LeftMargin - params.RightMargin;
            if (ViewMode == kViewDraft && Options().Draft_WrapToWnd)
                width = WindowTextWidth(params) - params.LeftMargin - params.RightMargin;
            else if (firstLine.Column >= 0)
                width = SectionColumnWidth(*this, section, firstLine.Column);
            par.RebuildLines(true, width);

            bool same = par.LineCount() == static_cast<int32_t>(old.size());
            for (size_t i = 0; same && i < old.size(); ++i) {
                const TLine& line = *par.Lines[i];
                same = line.Height == old[i].Height && line.ExtendedRepaint == old[i].ExtendedRepaint &&
                       !line.ObjectFitted && !old[i].ObjectFitted;
            }
            if (same) {
                for (size_t i = 0; i < old.size(); ++i) {
                    if (!old[i].Page)
                        break;
                    TLine& line = *par.Lines[i];
                    old[i].RestoreTo(line);
                    TPage& page = *old[i].Page;
                    if (old[i].PageSlot >= 0 && old[i].PageSlot < static_cast<int32_t>(page.Lines.size()))
                        page.Lines[static_cast<size_t>(old[i].PageSlot)] = &line;
                    for (int k = 0; k < 3; ++k)
                        if (old[i].StoryIndex[k] >= 0)
                            (*StoryList(page, k))[static_cast<size_t>(old[i].StoryIndex[k])] = &line;
                }
                const int32_t last = par.LineCount() - 1;
                int32_t j = last;
                if (!whole) {
                    j = f;
                    for (int32_t i = last; i > f; --i)
                        if (par.Lines[static_cast<size_t>(i)]->CharCount != old[static_cast<size_t>(i)].CharCount) {
                            j = i;
                            break;
                        }
                }
                int32_t start = f;
                if (f > 0 && par.Lines[static_cast<size_t>(f) - 1]->CharCount != old[static_cast<size_t>(f) - 1].CharCount)
                    start = f - 1;
                for (int32_t i = start; i <= j; ++i)
                    if (par.Lines[static_cast<size_t>(i)]->Page)
                        MarkLineDirty(p, i);
                PopPostActions();
                inPlace = true;
            } else {
                // Nothing stays where it was: the empty entries go, and the
                // pages are rebuilt from this paragraph on.
                std::set<TPage*> pages;
                for (const TLineOnPageInfo& info : old)
                    if (info.Page)
                        pages.insert(info.Page);
                for (TPage* page : pages) {
                    for (auto* list : {&page->Lines, &page->MainLines, &page->FootnoteLines, &page->EndnoteLines})
                        std::erase(*list, nullptr);
                    for (size_t i = 0; i < page->Lines.size(); ++i)
                        page->Lines[i]->PageSlot = static_cast<int32_t>(i);
                }
            }
            SetFlag(kFlagFieldsStale, true);
        }
    }
    if (!inPlace)
        DropPushedPostActions();
}
