// The plain text that paragraphs far from the view give up.
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/ReleasedPositions.h"

#include <algorithm>

namespace {

// Texts made since the last release that make another worth its walk of
// every paragraph.
constexpr uint64_t kTextsBeforeRelease = 1000;

} // namespace

int32_t TDoc::ReleaseFarPlainText() {
    // Only the body: headers and footers are drawn on every page, and the
    // notes are few.
    const int32_t count = std::min(ParCount(), StoryCounts[kStoryMain]);
    const auto near = NearViewOrCaret(*this, count);

    int32_t released = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (near(i))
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
