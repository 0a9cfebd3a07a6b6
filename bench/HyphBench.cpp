// Hyphenation's speed: one word from the module's dictionary, one left to the
// patterns, and pagination of the 2,000-page document with automatic
// hyphenation on against off. The module is the one the build made.
#include "BigRtf.h"
#include "document/Document.h"
#include "document/SharedServices.h"
#include "editing/EditingStartup.h"
#include "files/FilesStartup.h"
#include "files/RtfReader.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/LanguageTags.h"
#include "language/HyphManager.h"
#include "language/LanguageStartup.h"
#include "platform/Application.h"

#include <benchmark/benchmark.h>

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

// Goal: under 10 microseconds (median).
void BM_HyphenatePatternWord(benchmark::State& state) { HyphenateWord(state, "xylophonically", "patterns"); }
BENCHMARK(BM_HyphenatePatternWord)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Goal: with hyphenation at most 1.25 times the time without.
void BM_PaginateBigDocument(benchmark::State& state) {
    const std::string rtf = BigRtf();
    TDoc doc(THeadless::Yes);
    if (rtf.empty() || !ReadRtfFromMemory(doc, rtf.data(), rtf.size())) {
        state.SkipWithError("no 2,000-page document");
        return;
    }
    doc.RebuildSectionRanges();
    doc.UpdateSectionPixelMetrics();
    doc.AutoHyphenation = static_cast<uint8_t>(state.range(0));
    doc.HyphenationZone = 0;
    for (auto _ : state) {
        doc.ClearPages();
        doc.Paginate(0, 0x7FFFFFFF, 0);
        benchmark::DoNotOptimize(doc.PageCount());
    }
    state.counters["pages"] = double(doc.PageCount());
}
BENCHMARK(BM_PaginateBigDocument)->Arg(0)->Arg(1)->ArgNames({"hyphenation"})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    platform::StartApplication(argc, argv, platform::TDisplay::Offscreen);
    BuildCharTables(UserDefaultLangId());
    StartSharedServices();
    // The start-up of every library this program links, as the program's.
    StartDocumentEngine();
    InstallEditing();
    InstallFileFormats();
    InstallLanguage();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    FreeHyphManager();
    FreeDocumentEngine();
    FreeSharedServices();
    platform::StopApplication();
    return 0;
}
