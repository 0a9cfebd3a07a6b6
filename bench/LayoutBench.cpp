/*
 * Times breaking 10,000 generated paragraphs into lines, with no pages placed. The paragraphs are
 * built before the timed loop and kept, so each iteration breaks the same text again.
 */
#include "BenchDocuments.h"
#include "document/Document.h"
#include "document/Layout.h"
#include "document/Paragraph.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

void BM_LayoutParagraphs(benchmark::State& state) {
    // The program's main has made the application and the font manager.
    TBenchLayoutServices services(TBenchStyles::Without);
    TDoc doc(THeadless::Yes);
    const int32_t font = FontManager().TimesNewRomanEntry();
    constexpr int32_t kParagraphs = 10000;
    // Declared after doc, so the paragraphs are destroyed before the document they were made with.
    std::vector<std::unique_ptr<TPar>> pars;
    // Paragraphs of 600 characters with a bold word now and then.
    for (int32_t i = 0; i < kParagraphs; ++i)
        pars.push_back(MakeBenchPar(doc, MakeBenchCharsParagraph(font, uint32_t(i), kCharBold, 13)));
    int64_t lines = 0;
    for (auto _ : state) {
        for (auto& par : pars) {
            par->RebuildLines(true, 8640);
            lines += par->LineCount();
        }
    }
    // A rate counter divides by the time of the whole run, so lines sums over every iteration, as
    // the paragraph counter does: 3 iterations count 30,000 paragraphs.
    state.counters["lines_per_second"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
    state.counters["paragraphs_per_second"] =
        benchmark::Counter(double(kParagraphs) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LayoutParagraphs)->Unit(benchmark::kMillisecond);

} // namespace
