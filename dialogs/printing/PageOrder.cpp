/*
 * Works out the order of printing as data, without touching a printer. Plan chooses between plain,
 * duplex, booklet and manual two-sided printing and records the choice as a list of steps. Cells
 * hold positions from 0 to the page count less one, not page numbers, and -1 stands for an empty
 * cell. ImposeBooklets supplies the cells for booklets, which Plan then cuts into sides.
 */
#include "dialogs/printing/PageOrder.h"

#include <algorithm>

// The range 0 to 4 with the odd filter gives 0, 2, 4, and reversed 4, 2, 0. Overlapping ranges
// repeat their pages, and a range whose Last is below First adds none.
std::vector<int32_t> ExpandPageList(const std::vector<TPageRange>& ranges, uint8_t filter, bool reverse) {
    std::vector<int32_t> pages;
    for (const TPageRange& range : ranges)
        for (int32_t p = range.First; p <= range.Last; ++p) {
            // 0-based: even indexes are the odd page numbers.
            const bool keep = filter == kPrintAllPages || (filter == kPrintOddPages && p % 2 == 0) ||
                              (filter == kPrintEvenPages && p % 2 == 1);
            if (keep)
                pages.push_back(p);
        }
    if (reverse)
        std::reverse(pages.begin(), pages.end());
    return pages;
}

// Six pages in booklets of 8, two to a side, give the sides (-1, 0), (1, -1), (5, 2), (3, 4):
// folded together, the sheets read in order, with the blanks at the end.
std::vector<int32_t> ImposeBooklets(int32_t count, int32_t bookletSize, int32_t pagesPerSide, int32_t columns) {
    const int64_t b = std::max<int64_t>(4, bookletSize);
    const int64_t p = std::max(2, pagesPerSide);
    // Pairs of facing cells, left position first.
    std::vector<std::pair<int32_t, int32_t>> pairs;
    auto cell = [&](int64_t position) { return position < count ? int32_t(position) : -1; };
    for (int64_t first = 0; first < count; first += b) {
        int64_t n = std::min<int64_t>(b, count - first);
        // A folded sheet carries four pages, so the last booklet is rounded up to a multiple of 4;
        // cell() turns the extra positions into -1.
        n = (n + 3) / 4 * 4;
        for (int64_t i = 0; i < n / 2; ++i) {
            const int64_t a = first + i;
            const int64_t z = first + n - 1 - i;
            // Even steps are fronts, with the later page on the left; odd steps are the backs,
            // where the order is swapped.
            if (i % 2 == 0)
                pairs.emplace_back(cell(z), cell(a));
            else
                pairs.emplace_back(cell(a), cell(z));
        }
    }
    // Whole sheets: both sides of each.
    while (int64_t(pairs.size()) * 2 % (2 * p) != 0)
        pairs.emplace_back(-1, -1);
    const int64_t sides = int64_t(pairs.size()) * 2 / p;
    const int64_t slots = p / 2;
    const int64_t perRow = std::max(1, columns / 2);
    std::vector<int32_t> cells;
    cells.reserve(pairs.size() * 2);
    // The pairs fall into one block per slot, so that the cut pieces of the
    // sheets stack into booklets; a back mirrors the slots of each row.
    for (int64_t s = 0; s < sides; ++s)
        for (int64_t v = 0; v < slots; ++v) {
            // With two slots per row, a back takes slots 1, 0 where its front takes 0, 1, so both
            // halves of a piece meet when the sheet is turned over.
            const int64_t slot = s % 2 == 0 ? v : v + perRow - 1 - 2 * (v % perRow);
            // With 2 sides and 2 slots, slot 0 uses pairs 0 and 1 and slot 1 uses pairs 2 and 3.
            // The front is then pairs 0 and 2, the back 3 and 1.
            const auto& pair = pairs[size_t(slot * sides + s)];
            cells.push_back(pair.first);
            cells.push_back(pair.second);
        }
    return cells;
}

namespace {

// Keeps a reference to the request, which must outlive it, and appends to a single plan, so one
// object serves one call of Plan.
class TPlanner {
public:
    explicit TPlanner(const TPrintPlanRequest& r) : R(r), L(r.Count), C(std::max(1, r.Copies)) {}

    TPrintPlan Plan();

private:
    void Cell(int32_t position, bool cutLines = false) {
        m_plan.Steps.push_back({TPrintStepKind::Cell, position, cutLines, 0, 0});
    }
    void Step(TPrintStepKind kind) { m_plan.Steps.push_back({kind, -1, false, 0, 0}); }
    void Prompt(int32_t pass, int32_t sheets) { m_plan.Steps.push_back({TPrintStepKind::Prompt, -1, false, pass, sheets}); }
    void NextJob() {
        Step(TPrintStepKind::EndJob);
        Step(TPrintStepKind::StartJob);
    }
    // Each position C times in a row, or the whole list C times.
    void Positions(bool collated) {
        // Two positions and two copies give 0, 1, 0, 1 collated and 0, 0, 1, 1 otherwise.
        if (collated) {
            for (int32_t c = 0; c < C; ++c)
                for (int32_t i = 0; i < L; ++i)
                    Cell(i);
        } else {
            for (int32_t i = 0; i < L; ++i)
                for (int32_t c = 0; c < C; ++c)
                    Cell(i);
        }
    }

    // Sides of manual two-sided printing: side s holds the cells of sides[s].
    struct TSides {
        // Sides 0 and 1 are the front and back of the first sheet, 2 and 3 of the second.
        std::vector<std::vector<int32_t>> Cells;
        bool PerPage = false;     // not collated, one page per sheet: each page C times in a row
        bool BlankPages = true;   // pass 1 stands a blank page in for the missing back
        bool CutLinesPass2 = false;
        int32_t Sheets = 0;
    };
    void ManualTwoSided(const TSides& sides);
    void Side(const std::vector<int32_t>& cells, bool cutLines) {
        for (int32_t position : cells)
            Cell(position, cutLines);
    }

    const TPrintPlanRequest& R;
    const int32_t L;
    const int32_t C;
    TPrintPlan m_plan;
};

// The low two bits of Feed decide which sides go first and in which order. For four sides, 0
// prints 2, 0 and then 3, 1; 1 prints 0, 2 and then 3, 1; 2 prints 1, 3 and then 2, 0; 3 prints 3,
// 1 and then 2, 0.
void TPlanner::ManualTwoSided(const TSides& sides) {
    const int32_t s = int32_t(sides.Cells.size());
    const uint8_t f = R.Printer.Feed & 3;
    const bool upward = f == 1 || f == 2;
    const int32_t printedParity = (f == 2 || f == 3) ? 1 : 0;
    // With an odd number of sides the last sheet has no back. When backs are printed first, a
    // blank page holds its place, at the end for feed 2 and at the start for feed 3; otherwise the
    // second pass would be one sheet off.
    const bool blank = sides.BlankPages && s % 2 == 1 && (f == 2 || f == 3);
    std::vector<int32_t> pass1;
    for (int32_t i = 0; i < s; ++i) {
        const int32_t side = upward ? i : s - 1 - i;
        if (side % 2 == printedParity)
            pass1.push_back(side);
    }
    std::vector<int32_t> pass2;
    for (int32_t side = s - 1; side >= 0; --side)
        if (side % 2 != printedParity)
            pass2.push_back(side);

    Prompt(0, sides.Sheets);
    Step(TPrintStepKind::StartJob);
    auto blankPages = [&](int32_t times) {
        for (int32_t c = 0; c < times; ++c)
            Step(TPrintStepKind::BlankPage);
    };
    if (sides.PerPage) {
        // Every page comes C times in a row here, so the blank does too.
        if (blank && f == 3)
            blankPages(C);
        for (int32_t side : pass1)
            for (int32_t c = 0; c < C; ++c)
                Side(sides.Cells[size_t(side)], false);
        if (blank && f == 2)
            blankPages(C);
    } else {
        for (int32_t c = 0; c < C; ++c) {
            if (blank && f == 3)
                blankPages(1);
            for (int32_t side : pass1)
                Side(sides.Cells[size_t(side)], false);
            if (blank && f == 2)
                blankPages(1);
        }
    }
    Step(TPrintStepKind::EndJob);
    Prompt(1, sides.Sheets);
    // This job is left open; Plan closes it.
    Step(TPrintStepKind::StartJob);
    if (sides.PerPage) {
        for (int32_t side : pass2)
            for (int32_t c = 0; c < C; ++c)
                Side(sides.Cells[size_t(side)], sides.CutLinesPass2);
    } else {
        for (int32_t c = 0; c < C; ++c)
            for (int32_t side : pass2)
                Side(sides.Cells[size_t(side)], sides.CutLinesPass2);
    }
}

TPrintPlan TPlanner::Plan() {
    const int32_t p = std::max(1, R.PagesPerSide);
    const int32_t typed = std::max(1, R.TypedCopies);
    m_plan.ProgressTotal = int64_t(C) * L;
    // No pages give a plan without any steps, not even a job start.
    if (L <= 0)
        return m_plan;
    const bool duplex = R.Printer.Duplex != 0;
    const bool booklets = R.TwoSided && R.Booklets;
    // Facing pages need columns in pairs, so an odd number is refused, also without steps.
    if (booklets && R.Columns % 2 != 0) {
        m_plan.RefusedLandscapeBooklet = true;
        return m_plan;
    }
    Step(TPrintStepKind::StartJob);
    if (duplex && !booklets) {
        if (R.Collate) {
            for (int32_t c = 0; c < C; ++c) {
                // A new job starts each collated copy on a fresh sheet. In a single job, a copy
                // with an odd number of sides would let the next one begin on its last back.
                if (c > 0)
                    NextJob();
                for (int32_t i = 0; i < L; ++i)
                    Cell(i);
            }
        } else {
            Positions(false);
        }
    } else if (!R.TwoSided) {
        Positions(R.Collate);
    } else if (booklets) {
        const std::vector<int32_t> cells = ImposeBooklets(L, R.BookletSize, p, R.Columns);
        m_plan.ProgressTotal = int64_t(C) * int64_t(cells.size());
        if (duplex) {
            for (int32_t c = 0; c < C; ++c)
                for (size_t i = 0; i < cells.size(); ++i)
                    Cell(cells[i], (i / size_t(p)) % 2 == 0);
        } else if (L == 1) {
            // A single page goes in the right-hand cell and needs no second pass.
            for (int32_t c = 0; c < C; ++c) {
                Cell(-1);
                Cell(0);
            }
        } else {
            // ManualTwoSided prompts before it starts a job, so the start added above has to go.
            m_plan.Steps.clear();
            TSides sides;
            for (size_t i = 0; i < cells.size(); i += size_t(p))
                sides.Cells.emplace_back(cells.begin() + long(i), cells.begin() + long(i) + p);
            // The cells already fill whole sheets, so no back is missing.
            sides.BlankPages = false;
            sides.CutLinesPass2 = true;
            sides.Sheets = int32_t(cells.size() / size_t(2 * p)) * typed;
            ManualTwoSided(sides);
        }
    } else if (p > 1 && L <= p) {
        // Everything fits on one side, so the paper need not be turned.
        Positions(true);
    } else if (p == 1 && L == 1) {
        for (int32_t c = 0; c < C; ++c)
            Cell(0);
    } else {
        m_plan.Steps.clear();
        TSides sides;
        for (int32_t first = 0; first < L; first += p) {
            std::vector<int32_t> side;
            // A short last side is filled up with empty cells: 5 pages at 4 per side give 0 to 3,
            // then 4, -1, -1, -1.
            for (int32_t j = 0; j < p; ++j)
                side.push_back(first + j < L ? first + j : -1);
            sides.Cells.push_back(std::move(side));
        }
        sides.PerPage = p == 1 && !R.Collate;
        // Rounded up to whole sheets: 5 pages at one per side need 3, and 9 at four per side need
        // (9 + 7) / 8 = 2.
        const int32_t sheets = p == 1 ? (L + 1) / 2 : int32_t((int64_t(L) + 2 * p - 1) / (2 * p));
        sides.Sheets = sheets * typed;
        ManualTwoSided(sides);
        // The printed job ends after the second pass.
    }
    Step(TPrintStepKind::EndJob);
    return m_plan;
}

} // namespace

TPrintPlan PlanPrintJob(const TPrintPlanRequest& request) { return TPlanner(request).Plan(); }
