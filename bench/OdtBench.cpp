// Opening the 2,000-page document as OpenDocument text, as the program opens
// a file: format detection, the reader, the post-load steps and the headless
// layout state. LibreOffice converts the RTF document to ODT once; the package
// is kept in the working folder. Without soffice the benchmark is skipped.
#include "BigRtf.h"
#include "bench/BenchStartup.h"
#include "document/Document.h"
#include "files/DocumentFiles.h"
#include "files/OpenDriver.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void BM_OpenBigOdtFile(benchmark::State& state) {
    const std::string path = BigConvertedPath("odt");
    if (path.empty()) {
        state.SkipWithError("no big ODT file (soffice makes it)");
        return;
    }
    int32_t paragraphs = 0;
    for (auto _ : state) {
        TDoc doc(THeadless::Yes);
        TDocOpeningOptions open;
        open.Source = kSourceFile;
        open.Format = kFormatDetect;
        open.FileName = path;
        if (!OpenDocument(doc, open) || doc.DocFormat != kFormatOdt) {
            state.SkipWithError("the big document did not open as ODT");
            return;
        }
        paragraphs = doc.ParCount();
        benchmark::DoNotOptimize(paragraphs);
        ForgetDocumentFile(doc);
    }
    state.counters["paragraphs"] = paragraphs;
}
BENCHMARK(BM_OpenBigOdtFile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    {
        TBenchEngine engine(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
    }
    return 0;
}
