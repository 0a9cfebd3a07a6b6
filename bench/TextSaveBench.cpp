// Saving the 2,000-page document as plain text through the save driver, as
// Save As does: the text written into a new file, its sync, the rename.
#include "BigDocument.h"
#include "document/Document.h"
#include "files/DocumentFiles.h"
#include "files/SaveDriver.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

// The program's main() lives in RtfReadBench.cpp and starts the shared services.

namespace {

void BM_SaveBigDocumentAsText(benchmark::State& state) {
    TDoc doc(THeadless::Yes);
    if (!OpenBigDocument(doc, state))
        return;
    const std::string path = "big_2000_pages.saved.txt";
    TDocSavingOptions save;
    save.Target = kTargetFile;
    save.Format = kFormatPlainText;
    save.Range = doc.MainTextRange();
    save.Flags = kSaveCopy;
    for (auto _ : state) {
        // A new file each time, as a first save makes: replacing the last
        // one would add the freeing of its pages to the rename.
        state.PauseTiming();
        std::remove(path.c_str());
        state.ResumeTiming();
        if (WriteDocumentToFile(doc, save, path) != kSaveDone) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    std::remove(path.c_str());
    ForgetDocumentFile(doc);
}
BENCHMARK(BM_SaveBigDocumentAsText)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
