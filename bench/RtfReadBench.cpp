// Reading the 2,000-page RTF document. The file comes from QUL_BIG_RTF, or
// is generated into the working folder on first use.
#include "BigRtf.h"
#include "bench/BenchStartup.h"
#include "document/Document.h"
#include "document/SharedServices.h"
#include "editing/EditingStartup.h"
#include "files/FilesStartup.h"
#include "files/RtfReader.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/LanguageTags.h"
#include "platform/Application.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

void BM_ReadBigRtf(benchmark::State& state) {
    static const std::string rtf = BigRtf();
    if (rtf.empty()) {
        state.SkipWithError("no big RTF file");
        return;
    }
    for (auto _ : state) {
        TDoc doc(THeadless::Yes);
        benchmark::DoNotOptimize(ReadRtfFromMemory(doc, rtf.data(), rtf.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(rtf.size()));
}
BENCHMARK(BM_ReadBigRtf)->Unit(benchmark::kMillisecond);

// A hundred thousand nested groups end cleanly and quickly.
void BM_ReadDeepNesting(benchmark::State& state) {
    const std::string rtf = "{\\rtf1 " + std::string(100000, '{') + "x";
    for (auto _ : state) {
        TDoc doc(THeadless::Yes);
        benchmark::DoNotOptimize(ReadRtfFromMemory(doc, rtf.data(), rtf.size()));
    }
}
BENCHMARK(BM_ReadDeepNesting)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    {
        TBenchEngine engine(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
    }
    return 0;
}
