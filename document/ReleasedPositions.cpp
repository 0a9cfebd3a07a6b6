// The character positions that lines far from the view give up.
#include "document/ReleasedPositions.h"

#include "document/Document.h"
#include "document/Layout.h"
#include "document/Page.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Paragraphs this far before and after those on the pages around the view,
// or around the caret and the selection's anchor, keep their positions and
// text: scrolling a few pages or moving the caret nearby makes none again.
constexpr int32_t kKeptParagraphs = 64;
// Lines built since the last release that make another worth its walk of
// every paragraph.
constexpr uint64_t kLinesBeforeRelease = 1000;

} // namespace

std::function<bool(int32_t)> NearViewOrCaret(const TDoc& doc, int32_t count) {
    std::vector<std::pair<int32_t, int32_t>> kept;
    const auto keep = [&](int32_t first, int32_t last) {
        kept.emplace_back(std::max(0, first - kKeptParagraphs), std::min(count - 1, last + kKeptParagraphs));
    };
    keep(doc.Caret.Par, doc.Caret.Par);
    keep(doc.SelectionAnchor.Par, doc.SelectionAnchor.Par);
    const int32_t firstPage = std::max(0, doc.FirstVisiblePage() - 1);
    const int32_t lastPage = std::min(doc.PageCount() - 1, doc.LastVisiblePage() + 1);
    int32_t first = count, last = -1;
    for (int32_t p = firstPage; p <= lastPage; ++p)
        for (const TLine* line : doc.Pages[static_cast<size_t>(p)]->Lines)
            if (line && line->Par && line->Par->Document == &doc) {
                first = std::min(first, line->Par->Index);
                last = std::max(last, line->Par->Index);
            }
    if (first <= last)
        keep(first, last);
    return [kept = std::move(kept)](int32_t par) {
        return std::any_of(kept.begin(), kept.end(), [par](const auto& r) { return par >= r.first && par <= r.second; });
    };
}

int32_t TDoc::ReleaseFarLinePositions() {
    const int32_t count = ParCount();
    const auto near = NearViewOrCaret(*this, count);
    int32_t released = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (near(i))
            continue;
        TPar& par = *Paragraphs[static_cast<size_t>(i)];
        if (!(par.Flags & TPar::kLinesValid))
            continue;
        for (const auto& line : par.Lines) {
            if (line->Positions.Released() || line->Positions.empty())
                continue;
            line->ReleasePositions();
            ++released;
        }
    }
    return released;
}

int32_t TDoc::ReleaseFarLinePositionsIfDue() {
    const uint64_t built = LinesBuiltSoFar();
    if (PositionsReleased && built - LinesBuiltAtRelease < kLinesBeforeRelease)
        return 0;
    PositionsReleased = true;
    LinesBuiltAtRelease = built;
    return ReleaseFarLinePositions();
}
