/*
 * Gives a page count for a document whose pagination has not finished: pages already placed plus a
 * walk over the main-text paragraphs still to come. The walk reads a cached summary of each
 * paragraph's line heights and adds them up page by page. Each count also leaves marks saying
 * where its pages began and how many pages followed, so the next count can stop at the first page
 * that begins the same way. Edits must be reported through Forget, Inserted and Erased, which keep
 * summaries and marks in step with paragraph indices. They also raise a stamp, and the finished
 * estimate is reused until that stamp changes.
 */
#include "document/PageEstimate.h"

#include "document/Document.h"
#include "document/Layout.h"
#include "document/Page.h"
#include "document/Paragraph.h"
#include "document/Sections.h"

#include <algorithm>
#include <limits>

namespace {

// Clamps instead of wrapping, so a height of 40000 is kept as 32767 rather than turning negative.
int16_t Short(int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

} // namespace

// Reduces a laid-out paragraph to first, middle and last line measures. A paragraph without valid
// lines comes back with its default values, and Get reads a Lines of 0 as "no summary".
TParSummary SummarizeLines(const TDoc& doc, int32_t p) {
    TParSummary s;
    const TPar& par = doc.Par(p);
    if (!(par.Flags & TPar::kLinesValid) || par.Lines.empty())
        return s;
    const TLineList& lines = par.Lines;
    const size_t n = lines.size();
    // Summed in 64 bits so that a very long paragraph cannot overflow before the total is capped
    // below.
    int64_t height = 0;
    bool rough = false;
    for (size_t i = 0; i < n; ++i) {
        const TLine& line = *lines[i];
        height += line.Height;
        rough = rough || line.ObjectFitted || line.LastFootnoteRef() != kNoObject || line.LastEndnoteRef() != kNoObject ||
                (i + 1 < n && line.EndsWithForcedBreak());
        if (i > 0 && i + 1 < n && (line.Height != lines[1]->Height || line.OwnTextBottom() != lines[1]->OwnTextBottom()))
            rough = true;
    }
    const TLine& first = *lines.front();
    // With one or two lines there is no middle one. The first line stands in, because CountFrom
    // takes MiddleHeight as the line height for paragraphs not laid out yet.
    const TLine& middle = n > 2 ? *lines[1] : first;
    const TLine& last = *lines.back();
    s.Lines = static_cast<int32_t>(n);
    s.Height = static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX));
    s.FirstTop = Short(first.OwnTextTop());
    s.FirstHeight = Short(first.Height);
    s.FirstBottom = Short(first.OwnTextBottom());
    s.MiddleHeight = Short(middle.Height);
    s.MiddleBottom = Short(middle.OwnTextBottom());
    s.LastHeight = Short(last.Height);
    s.LastBottom = Short(last.OwnTextBottom());
    s.SpaceBefore = Short(doc.TwipsToPixels(par.EffectiveSpaceBefore));
    s.SpaceAfter = Short(doc.TwipsToPixels(par.EffectiveSpaceAfter));
    s.Rules = (par.Format[kParKeepIntact] == 1 ? TParSummary::kRuleKeepIntact : 0) |
              (par.Format[kParWidowControl] == 1 ? TParSummary::kRuleWidowControl : 0) |
              (par.Format[kParPageBreakBefore] == 1 ? TParSummary::kRulePageBreakBefore : 0) |
              (par.Format[kParKeepWithNext] == 1 ? TParSummary::kRuleKeepWithNext : 0) |
              ((last.BreakCharsAtEnds() & TLine::kEndsWithColumnOrPageBreak) ? TParSummary::kRuleEndsWithBreak : 0) |
              (rough ? TParSummary::kRuleRough : 0);
    return s;
}

// A Lines of 0 makes the next Get measure the paragraph again. Marks after the paragraph stay
// usable, since they count pages from their own start to the end of the text, which this change
// does not touch.
void TParSummaries::Forget(int32_t par) {
    ++m_stamp;
    if (par >= 0 && static_cast<size_t>(par) < m_items.size())
        m_items[static_cast<size_t>(par)].Lines = 0;
    // A page begun at or before the paragraph counted its lines.
    while (MarksFrom < Marks.size() && Marks[MarksFrom].Par <= par)
        ++MarksFrom;
}

void TParSummaries::Inserted(int32_t par) {
    ++m_stamp;
    // An index equal to the size is allowed: it appends.
    if (par >= 0 && static_cast<size_t>(par) <= m_items.size())
        m_items.insert(m_items.begin() + par, TParSummary{});
    // Strictly less, unlike in Forget and Erased: a page that began with the paragraph now pushed
    // down still begins with it, so its mark is kept and moves up by one.
    while (MarksFrom < Marks.size() && Marks[MarksFrom].Par < par)
        ++MarksFrom;
    for (size_t i = MarksFrom; i < Marks.size(); ++i)
        ++Marks[i].Par;
}

void TParSummaries::Erased(int32_t par) {
    ++m_stamp;
    if (par >= 0 && static_cast<size_t>(par) < m_items.size())
        m_items.erase(m_items.begin() + par);
    // A mark on the erased paragraph goes too, as its start no longer exists. Erasing paragraph 5
    // drops a mark at 5 and turns one at 8 into 7.
    while (MarksFrom < Marks.size() && Marks[MarksFrom].Par <= par)
        ++MarksFrom;
    for (size_t i = MarksFrom; i < Marks.size(); ++i)
        --Marks[i].Par;
}

void TParSummaries::Clear() {
    ++m_stamp;
    m_items.clear();
    m_items.shrink_to_fit();
    ClearMarks();
}

void TParSummaries::ClearMarks() {
    ++m_stamp;
    Marks.clear();
    MarksFrom = 0;
}

// Returns the summary, made on demand, or null when the paragraph has no valid lines or lies
// outside the main text. The pointer leads into m_items, so use it before anything inserts,
// erases, clears or resizes there.
const TParSummary* TParSummaries::Get(const TDoc& doc, int32_t par) {
    const size_t i = static_cast<size_t>(par);
    const size_t count = static_cast<size_t>(doc.StoryCounts[kStoryMain]);
    // More summaries than paragraphs: paragraphs came and went without a
    // word (as a reader arranges its stories), and none can be trusted.
    if (m_items.size() > count)
        Clear();
    if (i >= m_items.size())
        m_items.resize(count);
    if (i >= m_items.size())
        return nullptr;
    TParSummary& s = m_items[i];
    if (s.Lines == 0)
        s = SummarizeLines(doc, par);
    return s.Lines > 0 ? &s : nullptr;
}

namespace {

// The pages still to come, followed paragraph by paragraph from where the
// placed pages end, as pagination would place lines of those heights: a
// line fits while the text it reaches stays within the page, the first line
// on a page drops its space before, widow control and keep-together move
// lines to the next page, breaks and sections start new ones. Notes, keep
// chains and columns are not followed: the count then is near, and becomes
// exact once the pages are placed. Where a page begins as one the last count
// began, the rest is that count's.
class TPageCounter {
public:
    // `placed` pages stand before the first one counted.
    TPageCounter(TDoc& doc, int32_t placed, int32_t headerFooter)
        : m_doc(doc), m_summaries(doc.ParSummaries), m_placed(placed), m_headerFooter(headerFooter) {}

    // Counts the pages needed from the given line of paragraph p to the end of the main text; that
    // line is the first one not placed. The page it begins is included in the result.
    int32_t CountFrom(int32_t p, int32_t line) {
        const int32_t lastMain = m_doc.StoryLastParagraph(kStoryMain);
        const std::vector<TSection*>& sections = m_doc.SectionRanges();
        // Marks hold only for the header and footer height and the number of sections they were
        // counted with, as both change what fits on a page.
        if (m_summaries.MarksHeaderFooter != m_headerFooter || m_summaries.MarksSections != sections.size()) {
            m_summaries.ClearMarks();
            m_summaries.MarksHeaderFooter = m_headerFooter;
            m_summaries.MarksSections = sections.size();
        }
        m_mark = m_summaries.MarksFrom;
        size_t section = 0;
        while (section + 1 < sections.size() && sections[section]->LastPar < p)
            ++section;
        StartSection(sections.empty() ? nullptr : sections[section], p);
        int32_t prevAfter = 0;
        bool prevEndsBreak = false;
        // The paragraph before matters only when counting starts at a paragraph's first line: its
        // space after may overlap, and its closing break affects the space at the page top.
        if (line == 0 && p > 0) {
            if (const TParSummary* before = m_summaries.Get(m_doc, p - 1)) {
                prevAfter = before->SpaceAfter;
                prevEndsBreak = (before->Rules & TParSummary::kRuleEndsWithBreak) != 0;
            }
        }
        m_pages = 0;
        NewPage(p, line, prevEndsBreak);
        for (; p <= lastMain && !m_done; ++p, line = 0) {
            while (section + 1 < sections.size() && sections[section]->LastPar < p) {
                const TSection& ended = *sections[section++];
                StartSection(sections[section], p);
                // The space available has already switched to the new section, but the lines used
                // so far stay on the current page.
                if (ended.Format.BreakKind == kBreakContinuous)
                    continue;
                // A page of the wrong side gets a blank page before it: an
                // odd index is an even page number.
                const bool oddIndex = (m_placed + m_pages + (m_pageHasLines ? 1 : 0) - 1) % 2 == 1;
                if ((ended.Format.BreakKind == kBreakEvenPage && !oddIndex) ||
                    (ended.Format.BreakKind == kBreakOddPage && oddIndex))
                    ++m_pages;
                if (m_pageHasLines)
                    NewPage(p, 0, false);
            }
            if (m_done)
                break;
            const TParSummary* s = m_summaries.Get(m_doc, p);
            TParSummary guess;
            if (!s) {
                // Not laid out yet: as many lines as its characters fill.
                guess.Lines = std::max(1, m_doc.Par(p).CharCount() / 90);
                // The height is that of the last measured paragraph's middle line. At 16 pixels,
                // 450 characters give 5 lines and 80 pixels.
                guess.FirstHeight = guess.MiddleHeight = guess.LastHeight = m_lineHeight;
                guess.FirstBottom = guess.MiddleBottom = guess.LastBottom = m_lineHeight;
                guess.Height = guess.Lines * m_lineHeight;
                s = &guess;
            } else {
                m_lineHeight = s->MiddleHeight;
            }
            // Without lines on the page the paragraph is at a page top already, and a new page
            // would be counted twice.
            if ((s->Rules & TParSummary::kRulePageBreakBefore) && line == 0 && m_pageHasLines)
                NewPage(p, 0, prevEndsBreak);
            if (!m_done)
                Place(*s, p, line, prevAfter, prevEndsBreak);
            prevAfter = s->SpaceAfter;
            prevEndsBreak = (s->Rules & TParSummary::kRuleEndsWithBreak) != 0;
            // A break closing the last paragraph adds no page. If a section also starts at the
            // next paragraph, the page begun here has no lines yet, so the section check does not
            // begin another.
            if (prevEndsBreak && p < lastMain && !m_done)
                NewPage(p + 1, 0, true);
        }
        // The page where the count stopped is in both numbers, hence the minus one: stopping at
        // the third page with 5 remaining gives 7.
        const int32_t total = m_done ? m_pages - 1 + m_doneRemaining : m_pages;
        KeepMarks(total);
        return total;
    }

private:
    // Works out the pixels of body text a page holds. Page size and margins come from the first
    // section of the sequence, the column count from the section itself. With no section there is
    // no limit and everything fits on one page.
    void StartSection(const TSection* section, int32_t p) {
        if (!section) {
            m_available = INT32_MAX;
            return;
        }
        const TPageParams& params = m_doc.FirstSectionOfSequence(p).PageParams;
        m_available = m_doc.TwipsToPixels(params.PageHeight - params.TopMargin - params.BottomMargin) - m_headerFooter;
        // Columns side by side hold as much as as many pages.
        m_available *= std::max<int32_t>(1, section->Format.ColumnCount);
    }

    // A page begins with the paragraph's line: counted, noted, and where the
    // last count began one the same way, the end of this count.
    void NewPage(int32_t p, int32_t line, bool afterBreak) {
        ++m_pages;
        m_used = 0;
        m_pageHasLines = false;
        const uint8_t odd = static_cast<uint8_t>((m_placed + m_pages - 1) % 2);
        const std::vector<TParSummaries::TPageMark>& marks = m_summaries.Marks;
        // Pages begin in document order, so m_mark only ever moves forward.
        while (m_mark < marks.size() &&
               (marks[m_mark].Par < p || (marks[m_mark].Par == p && marks[m_mark].Line < line)))
            ++m_mark;
        if (m_mark < marks.size()) {
            const TParSummaries::TPageMark& m = marks[m_mark];
            // Position alone is not enough: the side of the page decides on blank pages at odd and
            // even section breaks, and a break before it decides whether the first line keeps its
            // space above.
            if (m.Par == p && m.Line == line && m.OddIndex == odd && (m.AfterBreak != 0) == afterBreak) {
                m_done = true;
                m_doneRemaining = m.Remaining;
                return;
            }
        }
        // Remaining holds the page's number within this count for now, because the total is not
        // known until the end; KeepMarks converts it.
        m_new.push_back({p, line, m_pages, odd, static_cast<uint8_t>(afterBreak)});
    }

    // The marks of this count replace those of the last one up to where it
    // stopped.
    void KeepMarks(int32_t total) {
        std::vector<TParSummaries::TPageMark>& marks = m_summaries.Marks;
        // With a total of 7, the page counted third gets 5: itself and the four after it.
        for (TParSummaries::TPageMark& m : m_new)
            m.Remaining = total - m.Remaining + 1;
        std::vector<TParSummaries::TPageMark> kept;
        // Get may have cleared the old marks during the count, leaving m_mark past their end; the
        // minimum keeps the unsigned subtraction from wrapping.
        kept.reserve(m_new.size() + marks.size() - std::min(marks.size(), m_mark));
        const auto before = [](const TParSummaries::TPageMark& a, const TParSummaries::TPageMark& b) {
            return a.Par < b.Par || (a.Par == b.Par && a.Line < b.Line);
        };
        size_t from = m_summaries.MarksFrom;
        while (from < marks.size() && !m_new.empty() && before(marks[from], m_new.front()))
            kept.push_back(marks[from++]);
        kept.insert(kept.end(), m_new.begin(), m_new.end());
        // The old mark that ended the count was not added to m_new, so it is taken over here with
        // those behind it. A count that ran to the end replaces them all.
        if (m_done)
            kept.insert(kept.end(), marks.begin() + static_cast<std::ptrdiff_t>(m_mark), marks.end());
        marks = std::move(kept);
        m_summaries.MarksFrom = 0;
    }

    // Places the paragraph's lines from `first` on, beginning pages as they
    // fill.
    void Place(const TParSummary& s, int32_t p, int32_t first, int32_t prevAfter, bool prevEndsBreak) {
        const auto height = [&s](int32_t i) {
            return i == 0 ? s.FirstHeight : i == s.Lines - 1 ? s.LastHeight : s.MiddleHeight;
        };
        const auto bottom = [&s](int32_t i) {
            return i == 0 ? s.FirstBottom : i == s.Lines - 1 ? s.LastBottom : s.MiddleBottom;
        };
        while (first < s.Lines) {
            const bool pageHadLines = m_pageHasLines;
            // Pixels taken off the first line's height. At a page top that is the space above its
            // text, unless a break put it there. Further down, adjoining spaces merge into the
            // larger: 10 after and 6 before overlap by 6, leaving 10.
            int32_t overlap = 0;
            if (first == 0) {
                if (!m_pageHasLines)
                    overlap = (s.Rules & TParSummary::kRulePageBreakBefore) || prevEndsBreak ? 0 : s.FirstTop;
                else if (s.SpaceBefore > 0)
                    overlap = std::min<int32_t>(prevAfter, s.SpaceBefore);
            }
            // The whole paragraph at once when its last line fits.
            if (first == 0 && m_pageHasLines && s.Lines > 1) {
                const int64_t all = int64_t(s.Height) - overlap;
                // The last line needs room only down to its text bottom, though its full height is
                // then used up. With 800 used, a height of 96 and a last line of 16 whose text
                // ends at 13, the text reaches 893.
                if (m_used + all - s.LastHeight + s.LastBottom <= m_available) {
                    m_used += static_cast<int32_t>(all);
                    return;
                }
            }
            int32_t n = 0;
            int64_t used = m_used;
            int64_t keptUsed[4] = {used, 0, 0, 0}; // after 0..3 lines, for the widow rules
            int64_t lastKept = used;
            for (int32_t i = first; i < s.Lines; ++i) {
                const int32_t o = i == first ? overlap : 0;
                // The first line on an empty page is accepted even if taller than the page;
                // otherwise the loop would begin new pages forever.
                const bool fits = used + bottom(i) <= m_available || (!pageHadLines && n == 0);
                if (!fits)
                    break;
                used += height(i) - o;
                ++n;
                if (n < 4)
                    keptUsed[n] = used;
                lastKept = used;
            }
            const int32_t remaining = s.Lines - first;
            int32_t keep = n;
            if (n < remaining) {
                // A paragraph to be kept whole moves to the next page only if this one held lines
                // before. One longer than a page is therefore split once it starts on a fresh
                // page.
                if ((s.Rules & TParSummary::kRuleKeepIntact) && first == 0 && pageHadLines) {
                    keep = 0;
                } else if (s.Rules & TParSummary::kRuleWidowControl) {
                    // No single line may stay behind or go over alone. With 3 lines of which 2
                    // fit, giving one up would strand the first, so all move; with 4 lines of
                    // which 3 fit, two stay and two go. Moving everything requires earlier lines
                    // on the page, so each round makes progress.
                    if (first == 0 && n == 1 && pageHadLines)
                        keep = 0;
                    else if (n == remaining - 1 && first == 0 && n == 2 && pageHadLines)
                        keep = 0;
                    else if (n == remaining - 1 && n >= 3)
                        keep = n - 1;
                }
            }
            if (keep == n)
                m_used = static_cast<int32_t>(lastKept);
            else if (keep < 4)
                m_used = static_cast<int32_t>(keptUsed[keep]);
            else
                m_used = static_cast<int32_t>(lastKept - height(first + n - 1));
            if (keep > 0)
                m_pageHasLines = true;
            first += keep;
            if (first >= s.Lines)
                break;
            NewPage(p, first, false);
            if (m_done)
                return;
        }
    }

    TDoc& m_doc;
    TParSummaries& m_summaries;
    int32_t m_placed = 0;
    int32_t m_headerFooter = 0;
    int32_t m_available = 0;
    int32_t m_used = 0;
    int32_t m_pages = 0;
    bool m_pageHasLines = false;
    bool m_done = false;
    int32_t m_doneRemaining = 0;
    size_t m_mark = 0;
    std::vector<TParSummaries::TPageMark> m_new;
    int16_t m_lineHeight = 16;
};

} // namespace

int32_t TDoc::EstimatedPageCount() {
    if (Flag(kFlagPaginationComplete) || ParCount() == 0)
        return PageCount();
    // Pages may have been placed since the estimate was made without changing the stamp, so the
    // result never falls below the real count.
    if (ParSummaries.EstimateStamp == ParSummaries.Stamp())
        return std::max(PageCount(), ParSummaries.Estimate);
    // Where the placed pages end.
    int32_t p = 0;
    int32_t line = 0;
    int32_t headerFooter = 0;
    // Pages without main-text lines, such as those holding only notes, are passed over to find the
    // last placed line of text.
    for (auto it = Pages.rbegin(); it != Pages.rend(); ++it) {
        const TPage& page = **it;
        const TLine* last = nullptr;
        for (auto l = page.MainLines.rbegin(); l != page.MainLines.rend() && !last; ++l)
            last = *l;
        if (!last || !last->Par)
            continue;
        p = last->Par->Index;
        line = last->LineIndex + 1;
        if (line >= last->Par->LineCount()) {
            ++p;
            line = 0;
        }
        // The pages to come are assumed to lose as much room to header and footer as this one.
        headerFooter = page.HeaderExtra + page.FooterExtra;
        break;
    }
    RebuildSectionRanges();
    int32_t count = PageCount();
    if (p <= StoryLastParagraph(kStoryMain))
        count += TPageCounter(*this, PageCount(), headerFooter).CountFrom(p, line);
    else if (!Pages.empty() && (Pages.back()->FootnoteQueue.Size() > 0 || Pages.back()->EndnoteQueue.Size() > 0))
        ++count; // notes still to place
    // Read after the count, because counting can itself raise the stamp by clearing marks or
    // summaries.
    ParSummaries.EstimateStamp = ParSummaries.Stamp();
    ParSummaries.Estimate = std::max(1, count);
    return ParSummaries.Estimate;
}
