// The plain text that paragraphs far from the view give up.
#include "document/Document.h"
#include "document/Page.h"
#include "document/Paragraph.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Paragraphs this far before and after those on the pages around the view,
// or around the caret and the selection's anchor, keep their text: scrolling
// a few pages or moving the caret nearby makes none again.
constexpr int32_t kKeptParagraphs = 64;
// Texts made since the last release that make another worth its walk of
// every paragraph.
constexpr uint64_t kTextsBeforeRelease = 1000;

} // namespace

int32_t TDoc::ReleaseFarPlainText() {
    // Only the body: headers and footers are drawn on every page, and the
    // notes are few.
    const int32_t count = std::min(ParCount(), StoryCounts[kStoryMain]);
    std::vector<std::pair<int32_t, int32_t>> kept;
    const auto keep = [&](int32_t first, int32_t last) {
        kept.emplace_back(std::max(0, first - kKeptParagraphs), std::min(count - 1, last + kKeptParagraphs));
    };
    keep(Caret.Par, Caret.Par);
    keep(SelectionAnchor.Par, SelectionAnchor.Par);
    const int32_t firstPage = std::max(0, FirstVisiblePage() - 1);
    const int32_t lastPage = std::min(PageCount() - 1, LastVisiblePage() + 1);
    int32_t first = count, last = -1;
    for (int32_t p = firstPage; p <= lastPage; ++p)
        for (const TLine* line : Pages[static_cast<size_t>(p)]->Lines)
            if (line && line->Par && line->Par->Document == this) {
                first = std::min(first, line->Par->Index);
                last = std::max(last, line->Par->Index);
            }
    if (first <= last)
        keep(first, last);

    int32_t released = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (std::any_of(kept.begin(), kept.end(), [i](const auto& r) { return i >= r.first && i <= r.second; }))
            continue;
        if (Paragraphs[static_cast<size_t>(i)]->ReleasePlainText())
            ++released;
    }
    return released;
}

int32_t TDoc::ReleaseFarPlainTextIfDue() {
    const uint64_t made = PlainTextsMadeSoFar();
    if (TextsReleased && made - TextsMadeAtRelease < kTextsBeforeRelease)
        return 0;
    TextsReleased = true;
    TextsMadeAtRelease = made;
    return ReleaseFarPlainText();
}
