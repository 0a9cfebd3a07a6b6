// Hyphenation's speed: one word from the module's dictionary, one left to the
// patterns, and pagination of the 2,000-page document with automatic
// hyphenation on against off. The module is the one the build made.
#include "BigRtf.h"
#include "bench/BenchStartup.h"
#include "document/Document.h"
#include "document/SharedServices.h"
#include "editing/EditingStartup.h"
#include "files/FilesStartup.h"
#include "files/RtfReader.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/LanguageTags.h"
#include "language/Collation.h"
#include "language/HyphManager.h"
#include "language/HyphPatterns.h"
#include "language/LanguageStartup.h"
#include "platform/Application.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

void HyphenateWord(benchmark::State& state, const char* word, const char* source) {
    const TLangHyphData& data = GetHyphManager().GetLangData(1033);
    if (data.Source(word) != source) {
        state.SkipWithError("the word does not come from the expected source");
        return;
    }
    std::vector<int32_t> points;
    for (auto _ : state) {
        data.Hyphenate(word, points);
        benchmark::DoNotOptimize(points.data());
    }
}

// Goal: under 1 microsecond (median).
void BM_HyphenateDictionaryWord(benchmark::State& state) { HyphenateWord(state, "extraordinarily", "dictionary"); }
BENCHMARK(BM_HyphenateDictionaryWord)->Unit(benchmark::kNanosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Goal: under 10 microseconds (median). Hyphenate keeps its answers, so the
// work of a word's first ask is measured alone too.
void BM_HyphenatePatternWord(benchmark::State& state) { HyphenateWord(state, "xylophonically", "patterns"); }
BENCHMARK(BM_HyphenatePatternWord)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PatternsFirstAsk(benchmark::State& state) {
    const TLangHyphData& data = GetHyphManager().GetLangData(1033);
    const TLangTables& tables = LangTables(1033);
    for (auto _ : state)
        benchmark::DoNotOptimize(HyphenPositions(HyphenateByPatterns("xylophonically", 9, tables, data.PatternIndex())));
}
BENCHMARK(BM_PatternsFirstAsk)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Goal: with hyphenation at most 1.25 times the time without. Each run lays
// out a freshly read document, so that every line is broken anew.
void BM_PaginateBigDocument(benchmark::State& state) {
    const std::string rtf = BigRtf();
    if (rtf.empty()) {
        state.SkipWithError("no 2,000-page document");
        return;
    }
    // The module's languages are read before the clock runs. Without the
    // module nothing is hyphenated and the figure would mean nothing.
    if (!GetHyphManager().GetLangData(1033).HasData()) {
        state.SkipWithError("no Hyphenation.dat: build the hyphenation_module target");
        return;
    }
    int32_t pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<TDoc>(THeadless::Yes);
        ReadRtfFromMemory(*doc, rtf.data(), rtf.size());
        doc->RebuildSectionRanges();
        doc->UpdateSectionPixelMetrics();
        doc->AutoHyphenation = static_cast<uint8_t>(state.range(0));
        doc->HyphenationZone = 0;
        state.ResumeTiming();
        doc->Paginate(0, 0x7FFFFFFF, 0);
        pages = doc->PageCount();
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_PaginateBigDocument)->Arg(0)->Arg(1)->ArgNames({"hyphenation"})->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    {
        TBenchEngine engine(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
    }
    return 0;
}
