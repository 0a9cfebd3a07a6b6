// Printing the 2,000-page RTF document onto the file printer: 100 pages four
// to a sheet (the margin check, the sheet set-up, the drawing of every page
// at the printer's resolution and the PDF writer), and the whole document.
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

// The big RTF document opened as a file and paginated whole, as it stands
// when the user prints; false (the benchmark skipped) when it cannot be.
bool OpenPaginatedBigDocument(benchmark::State& state, TDoc& doc) {
    const std::string path = BigRtfPath();
    if (path.empty()) {
        state.SkipWithError("the big RTF document cannot be made");
        return false;
    }
    TDocOpeningOptions open;
    open.Source = kSourceFile;
    open.Format = kFormatDetect;
    open.FileName = path;
    if (!OpenDocument(doc, open)) {
        state.SkipWithError("the big RTF document does not open");
        return false;
    }
    doc.RebuildSectionRanges();
    doc.UpdateSectionPixelMetrics();
    doc.Paginate(0, INT32_MAX, 0);
    return true;
}

void BM_PrintHundredPagesFourUp(benchmark::State& state) {
    TDoc doc(THeadless::Yes);
    if (!OpenPaginatedBigDocument(state, doc))
        return;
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

// The whole 2,000-page document onto the file printer, a page a sheet: what
// a user waits for when exporting a long document as PDF, from the print
// job's first page to the closed file. The file's size is a counter. With
// `released`, the lines far from the caret have given up their positions
// first, as the window's idle upkeep has them do once every page is placed.
void PrintWholeDocumentToPdf(benchmark::State& state, bool released) {
    TDoc doc(THeadless::Yes);
    if (!OpenPaginatedBigDocument(state, doc))
        return;
    const int32_t pages = doc.PageCount();
    TPrintSettings settings;
    settings.PrinterName = platform::kFilePrinterName;
    settings.OutputFile = (std::filesystem::temp_directory_path() / "qul-print-whole-bench.pdf").string();
    int64_t bytes = 0;
    for (auto _ : state) {
        if (released) {
            state.PauseTiming();
            doc.ReleaseFarLinePositions();
            state.ResumeTiming();
        }
        auto printer = platform::OpenPrinterDocument(settings.PrinterName, settings.OutputFile);
        const TPrintResult result = RunPrintJob(doc, settings, *printer);
        if (!printer->Close() || result != TPrintResult::Printed || printer->PageCount() != pages) {
            state.SkipWithError("the document was not printed whole");
            return;
        }
        state.PauseTiming();
        bytes = int64_t(std::filesystem::file_size(settings.OutputFile));
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
    state.counters["pages/s"] = benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["PDF MiB"] = double(bytes) / (1024.0 * 1024.0);
    std::filesystem::remove(settings.OutputFile);
}
void BM_PrintWholeDocumentToPdf(benchmark::State& state) { PrintWholeDocumentToPdf(state, false); }
void BM_PrintWholeReleasedDocumentToPdf(benchmark::State& state) { PrintWholeDocumentToPdf(state, true); }
BENCHMARK(BM_PrintWholeDocumentToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrintWholeReleasedDocumentToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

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
