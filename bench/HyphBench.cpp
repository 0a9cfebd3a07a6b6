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

#include <chrono>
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

// A freshly read copy of the 2,000-page document, ready to paginate, so that
// every line is broken anew.
std::unique_ptr<TDoc> FreshBigDocument(const std::string& rtf, uint8_t hyphenation) {
    auto doc = std::make_unique<TDoc>(THeadless::Yes);
    ReadRtfFromMemory(*doc, rtf.data(), rtf.size());
    doc->RebuildSectionRanges();
    doc->UpdateSectionPixelMetrics();
    doc->AutoHyphenation = hyphenation;
    doc->HyphenationZone = 0;
    return doc;
}

// The document and the module, or why the figures would mean nothing.
bool ReadyToPaginate(benchmark::State& state, const std::string& rtf) {
    if (rtf.empty()) {
        state.SkipWithError("no 2,000-page document");
        return false;
    }
    // The module's languages are read before the clock runs. Without the
    // module nothing is hyphenated.
    if (!GetHyphManager().GetLangData(1033).HasData()) {
        state.SkipWithError("no Hyphenation.dat: build the hyphenation_module target");
        return false;
    }
    return true;
}

// Goal: with hyphenation at most 1.25 times the time without.
void BM_PaginateBigDocument(benchmark::State& state) {
    const std::string rtf = BigRtf();
    if (!ReadyToPaginate(state, rtf))
        return;
    int32_t pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = FreshBigDocument(rtf, static_cast<uint8_t>(state.range(0)));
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

// The same goal as one figure: each iteration paginates the document without
// and then with hyphenation, so that a loaded machine slows both alike, and
// "ratio" is the time with over the time without.
void BM_PaginateHyphenationRatio(benchmark::State& state) {
    const std::string rtf = BigRtf();
    if (!ReadyToPaginate(state, rtf))
        return;
    double milliseconds[2] = {0, 0};
    for (auto _ : state) {
        for (uint8_t hyphenation : {0, 1}) {
            state.PauseTiming();
            auto doc = FreshBigDocument(rtf, hyphenation);
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            doc->Paginate(0, 0x7FFFFFFF, 0);
            milliseconds[hyphenation] += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            state.PauseTiming();
            doc.reset();
            state.ResumeTiming();
        }
    }
    const double n = double(state.iterations());
    state.counters["without_ms"] = milliseconds[0] / n;
    state.counters["with_ms"] = milliseconds[1] / n;
    state.counters["ratio"] = milliseconds[0] > 0 ? milliseconds[1] / milliseconds[0] : 0;
}
BENCHMARK(BM_PaginateHyphenationRatio)->Iterations(4)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    {
        TBenchEngine engine(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
    }
    return 0;
}
