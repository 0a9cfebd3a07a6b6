#include "BigRtf.h"
#include "document/Document.h"
#include "files/RtfReader.h"
#include "files/RtfWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

// The program's main() lives in RtfReadBench.cpp and starts the shared services.

namespace {

// Saves the 2,000-page document, opened with the reader, as RTF.
void BM_WriteBigRtf(benchmark::State& state) {
    const std::string source = BigRtf();
    if (source.empty()) {
        state.SkipWithError("no big RTF file");
        return;
    }
    TDoc doc(THeadless::Yes);
    if (!ReadRtfFromMemory(doc, source.data(), source.size())) {
        state.SkipWithError("the reader refused the big document");
        return;
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        const std::string out = WriteRtfToString(doc, true);
        bytes += static_cast<int64_t>(out.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WriteBigRtf)->Unit(benchmark::kMillisecond);

} // namespace
