// Saving the 2,000-page document (20,000 paragraphs), read from its RTF, as
// a Word 97-2003 binary file through the save driver, as Save As does.
#include "BigDocument.h"
#include "bench/BenchStartup.h"
#include "document/Document.h"
#include "files/DocumentFiles.h"
#include "files/OpenDriver.h"
#include "files/SaveDriver.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

void BM_SaveBigWordDoc(benchmark::State& state) {
    TDoc doc(THeadless::Yes);
    if (!OpenBigDocument(doc, state))
        return;
    const std::string path = "big_2000_pages.saved.doc";
    TDocSavingOptions save;
    save.Target = kTargetFile;
    save.Format = kFormatWordDoc;
    save.Range = doc.MainTextRange();
    save.Flags = kSaveCopy;
    for (auto _ : state) {
        // Each pass writes to the same path, so from the second pass on the save finds the file of
        // the one before.
        if (WriteDocumentToFile(doc, save, path) != kSaveDone) {
            state.SkipWithError("the save failed");
            return;
        }
    }
    // Opened at its end, so that tellg gives the length in bytes: 5,000,000 would be shown as 5.
    // This has to come before the file is removed.
    std::ifstream written(path, std::ios::binary | std::ios::ate);
    state.counters["file_MB"] = static_cast<double>(written.tellg()) / 1e6;
    state.counters["paragraphs"] = doc.ParCount();
    std::remove(path.c_str());
    ForgetDocumentFile(doc);
}
BENCHMARK(BM_SaveBigWordDoc)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    {
        // The engine is made before the benchmark library reads the arguments, and the inner block
        // destroys it before main returns.
        TBenchEngine engine(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
    }
    return 0;
}
