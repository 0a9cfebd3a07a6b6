#include "BigRtf.h"
#include "document/Document.h"
#include "editing/Statistics.h"
#include "editing/WordFrequencies.h"
#include "files/RtfReader.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

// The 2,000-page document, read and paginated once: counting lays out only
// what is not laid out yet, and the word count of the NUMWORDS field and the
// status bar runs on a laid-out document.
TDoc* BigPaginated() {
    static std::unique_ptr<TDoc> doc = [] {
        const std::string rtf = BigRtf();
        auto d = std::make_unique<TDoc>(THeadless::Yes);
        if (rtf.empty() || !ReadRtfFromMemory(*d, rtf.data(), rtf.size()))
            return std::unique_ptr<TDoc>();
        d->RebuildSectionRanges();
        d->RepaginateAll();
        return d;
    }();
    return doc.get();
}

void CountWith(benchmark::State& state, TStatisticsDetail detail) {
    TDoc* doc = BigPaginated();
    if (!doc) {
        state.SkipWithError("no big RTF file");
        return;
    }
    TDocStatistics statistics;
    for (auto _ : state) {
        CountStatistics(*doc, statistics, detail);
        benchmark::DoNotOptimize(statistics);
    }
    state.counters["words"] = statistics.Words;
    state.counters["pages"] = statistics.Pages;
    state.counters["sentences"] = statistics.Sentences;
}

// Goal: under 0.1 s.
void BM_StatisticsCountsOnly(benchmark::State& state) { CountWith(state, TStatisticsDetail::CountsOnly); }
BENCHMARK(BM_StatisticsCountsOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StatisticsFull(benchmark::State& state) { CountWith(state, TStatisticsDetail::Full); }
BENCHMARK(BM_StatisticsFull)->Unit(benchmark::kMillisecond)->Iterations(3);

// Goal: under 2 s. Each run starts from a fresh document, so that no list
// is current and every paragraph is walked again.
void BM_WordFrequencyBuild(benchmark::State& state) {
    const std::string rtf = BigRtf();
    if (rtf.empty()) {
        state.SkipWithError("no big RTF file");
        return;
    }
    size_t entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<TDoc>(THeadless::Yes);
        ReadRtfFromMemory(*doc, rtf.data(), rtf.size());
        state.ResumeTiming();
        const TWordFrequencyList* list = WordFrequencies(*doc);
        entries = list ? list->Entries.size() : 0;
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_WordFrequencyBuild)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
