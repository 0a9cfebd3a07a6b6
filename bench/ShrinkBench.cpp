#include "BenchDocuments.h"
#include "document/Document.h"
#include "editing/FormatCommands.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/PageCommands.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int32_t kParagraphs = 175; // 20 pages

// One shrink of a fresh 20-page document: a pass lays out the whole document
// once, so the time is about passes x pagination.
void BM_ShrinkPageCount(benchmark::State& state) {
    int32_t pagesBefore = 0;
    int32_t pagesAfter = 0;
    int32_t steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<TDoc>();
        FillBenchDocument(*doc, kParagraphs, TBenchRuns::BoldAndItalic);
        doc->RepaginateAll();
        pagesBefore = doc->PageCount();
        state.ResumeTiming();
        ExecuteCommand(*doc, TShrinkPageCountArgs{});
        state.PauseTiming();
        doc->Paginate(0, 0x7FFFFFFF, 0);
        pagesAfter = doc->PageCount();
        steps = UndoList(*doc).empty() ? 0 : static_cast<int32_t>(UndoList(*doc).back()->Steps.size());
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["pages_before"] = pagesBefore;
    state.counters["pages_after"] = pagesAfter;
    state.counters["font_steps"] = steps;
}
BENCHMARK(BM_ShrinkPageCount)->Unit(benchmark::kMillisecond);

} // namespace
