#include "BenchDocuments.h"
#include "document/Document.h"
#include "document/Layout.h"
#include "document/Page.h"
#include "document/Sections.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <vector>

namespace {

constexpr int32_t kParagraphs = 20000;

double PeakMemoryMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// Full pagination of about 2,000 pages: every paragraph is laid out (pages
// that are freed leave lines on no page, which pagination lays out again)
// and placed.
void BM_PaginateWholeDocument(benchmark::State& state) {
    // The program's main has made the application and the font manager.
    TBenchLayoutServices services(TBenchStyles::With);
    {
        TDoc doc(THeadless::Yes);
        // About 55 words a paragraph, with a bold run and an italic run now and then.
        FillBenchDocument(doc, kParagraphs, TBenchRuns::BoldAndItalic);
        const double before = PeakMemoryMiB();
        for (auto _ : state) {
            doc.ClearPages();
            doc.Paginate(0, 0x7FFFFFFF, 0);
            benchmark::DoNotOptimize(doc.PageCount());
        }
        int64_t lines = 0;
        for (int32_t i = 0; i < doc.ParCount(); ++i)
            lines += doc.Par(i).LineCount();
        state.counters["pages"] = double(doc.PageCount());
        state.counters["lines"] = double(lines);
        state.counters["complete"] = doc.Flag(kFlagPaginationComplete) ? 1 : 0;
        state.counters["peak_MiB"] = PeakMemoryMiB();
        state.counters["peak_MiB_before"] = before;
        state.counters["pages_per_second"] =
            benchmark::Counter(double(doc.PageCount()) * double(state.iterations()), benchmark::Counter::kIsRate);
    }
}
BENCHMARK(BM_PaginateWholeDocument)->Unit(benchmark::kMillisecond);

} // namespace
