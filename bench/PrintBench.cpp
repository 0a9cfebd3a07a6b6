// Printing 100 pages of the 2,000-page RTF document four to a sheet onto the
// file printer: the margin check, the sheet set-up, the drawing of every
// page at the printer's resolution and the PDF writer.
#include "BenchStartup.h"
#include "BigRtf.h"
#include "dialogs/printing/PrintJob.h"
#include "document/Document.h"
#include "files/OpenDriver.h"
#include "platform/Printing.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

void BM_PrintHundredPagesFourUp(benchmark::State& state) {
    const std::string path = BigRtfPath();
    if (path.empty()) {
        state.SkipWithError("the big RTF document cannot be made");
        return;
    }
    TDoc doc(THeadless::Yes);
    TDocOpeningOptions open;
    open.Source = kSourceFile;
    open.Format = kFormatDetect;
    open.FileName = path;
    if (!OpenDocument(doc, open)) {
        state.SkipWithError("the big RTF document does not open");
        return;
    }
    doc.RebuildSectionRanges();
    doc.UpdateSectionPixelMetrics();
    doc.Paginate(0, INT32_MAX, 0);
    TPrintSettings settings;
    settings.PrinterName = platform::kFilePrinterName;
    settings.OutputFile = (std::filesystem::temp_directory_path() / "qul-print-bench.pdf").string();
    settings.Ranges = {{500, 599}};
    settings.PagesPerSheetIndex = 2;
    int64_t bytes = 0;
    for (auto _ : state) {
        auto printer = platform::OpenPrinterDocument(settings.PrinterName, settings.OutputFile);
        const TPrintResult result = RunPrintJob(doc, settings, *printer);
        if (!printer->Close() || result != TPrintResult::Printed) {
            state.SkipWithError("nothing was printed");
            return;
        }
        state.PauseTiming();
        bytes = int64_t(std::filesystem::file_size(settings.OutputFile));
        state.ResumeTiming();
    }
    state.counters["pages/s"] = benchmark::Counter(100.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["PDF MiB"] = double(bytes) / (1024.0 * 1024.0);
    std::filesystem::remove(settings.OutputFile);
}
BENCHMARK(BM_PrintHundredPagesFourUp)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    {
        TBenchEngine engine(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    return 0;
}
