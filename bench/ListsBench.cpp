#include "BigRtf.h"
#include "document/AutoLists.h"
#include "document/Document.h"
#include "editing/ListNumbers.h"
#include "files/RtfReader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int32_t kListParagraphs = 20000;

// The 2,000-page document with its first 20,000 main-text paragraphs made
// items of one outline list on three levels ("1.", "1.1.", "1.1.1."), in a
// pattern that restarts the deeper levels often, or as one first-level item
// with all the others below it; null when there is none.
std::unique_ptr<TDoc> BigListDocument(bool oneLongSublist = false) {
    const std::string rtf = BigRtf();
    auto doc = std::make_unique<TDoc>(THeadless::Yes);
    if (rtf.empty() || !ReadRtfFromMemory(*doc, rtf.data(), rtf.size()))
        return nullptr;
    auto list = std::make_unique<TAutoList>();
    for (int32_t level = 0; level < 3; ++level) {
        TListLevel& l = list->Levels[static_cast<size_t>(level)];
        l.NumberFormat = kFormatArabic;
        for (int32_t shown = 0; shown <= level; ++shown)
            l.LevelText += {static_cast<char16_t>(shown), u'.'};
    }
    const TAutoListHandle handle = doc->Lists.Add(std::move(list));
    constexpr int32_t kPattern[] = {0, 1, 2, 2, 1, 2, 2, 2, 1, 0, 1, 2};
    const int32_t count = std::min(kListParagraphs, doc->StoryCounts[kStoryMain]);
    for (int32_t p = 0; p < count; ++p) {
        doc->Par(p).Format[kParList] = handle;
        doc->Par(p).Format[kParListLevel] = oneLongSublist ? (p == 0 ? 0 : 1) : kPattern[p % std::size(kPattern)];
    }
    RenumberLists(*doc);
    return doc;
}

// Every label as it was: the walk over the counted items alone.
void BM_RenumberUnchangedLists(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = BigListDocument();
    if (!doc) {
        state.SkipWithError("no big RTF file");
        return;
    }
    for (auto _ : state)
        RenumberLists(*doc);
    state.counters["list_paragraphs"] = std::min(kListParagraphs, doc->StoryCounts[kStoryMain]);
}
BENCHMARK(BM_RenumberUnchangedLists)->Unit(benchmark::kMillisecond)->Iterations(10);

// The first level starts one higher and back: every number changes, and
// each label is built and laid out again.
void RenumberAfterStartNumberChanges(benchmark::State& state, bool oneLongSublist) {
    std::unique_ptr<TDoc> doc = BigListDocument(oneLongSublist);
    if (!doc) {
        state.SkipWithError("no big RTF file");
        return;
    }
    TAutoList& list = *doc->Lists.Get(doc->Par(0).Format[kParList]);
    for (auto _ : state) {
        int32_t& start = list.Levels[0].StartNumber;
        start = start == 1 ? 2 : 1;
        RenumberLists(*doc);
    }
    state.counters["list_paragraphs"] = std::min(kListParagraphs, doc->StoryCounts[kStoryMain]);
}

void BM_RenumberAfterTheStartNumberChanged(benchmark::State& state) { RenumberAfterStartNumberChanges(state, false); }

// As above in a document laid out and paginated whole, as an open window
// has it: labels that keep the text where it started leave the lines alone.
void BM_RenumberLaidOutListAfterTheStartNumberChanged(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = BigListDocument();
    if (!doc) {
        state.SkipWithError("no big RTF file");
        return;
    }
    doc->Paginate(0, 0x7FFFFFFF, 0);
    TAutoList& list = *doc->Lists.Get(doc->Par(0).Format[kParList]);
    for (auto _ : state) {
        int32_t& start = list.Levels[0].StartNumber;
        start = start == 1 ? 2 : 1;
        RenumberLists(*doc);
    }
    state.counters["pages"] = doc->PageCount();
}
BENCHMARK(BM_RenumberLaidOutListAfterTheStartNumberChanged)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_RenumberAfterTheStartNumberChanged)->Unit(benchmark::kMillisecond)->Iterations(4);

// One item, then 19,999 items a level below it that all show its number: a
// walk back from each to it would make the whole run quadratic.
void BM_RenumberOneLongSublist(benchmark::State& state) { RenumberAfterStartNumberChanges(state, true); }
BENCHMARK(BM_RenumberOneLongSublist)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace
