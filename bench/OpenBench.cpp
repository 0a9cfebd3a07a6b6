// Opening the 2,000-page RTF document as the program opens a file: format
// detection, the reader, the post-load steps and the headless layout state.
#include "BigRtf.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "files/DocumentFiles.h"
#include "files/OpenDriver.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <fstream>
#include <string>

// The program's main() lives in RtfReadBench.cpp and starts the shared services.

namespace {

int64_t FileSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? static_cast<int64_t>(in.tellg()) : 0;
}

bool OpenFile(TDoc& doc, const std::string& path) {
    TDocOpeningOptions open;
    open.Source = kSourceFile;
    open.Format = kFormatDetect;
    open.FileName = path;
    return OpenDocument(doc, open);
}

// What the heap holds in use now, in bytes (small blocks and mapped ones).
double HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

constexpr double kMiB = 1024.0 * 1024.0;

void BM_OpenBigRtfFile(benchmark::State& state) {
    const std::string path = BigRtfPath();
    if (path.empty()) {
        state.SkipWithError("no big RTF file");
        return;
    }
    for (auto _ : state) {
        TDoc doc(THeadless::Yes);
        if (!OpenFile(doc, path)) {
            state.SkipWithError("the big document did not open");
            return;
        }
        benchmark::DoNotOptimize(doc.ParCount());
        ForgetDocumentFile(doc);
    }
    state.SetBytesProcessed(state.iterations() * FileSize(path));
}
BENCHMARK(BM_OpenBigRtfFile)->Unit(benchmark::kMillisecond);

// What the opened and paginated document holds: the heap it added (the
// document and its layout), the whole heap and the process's peak resident
// set. One iteration: the figures are of a single document.
void BM_OpenAndPaginateMemory(benchmark::State& state) {
    const std::string path = BigRtfPath();
    if (path.empty()) {
        state.SkipWithError("no big RTF file");
        return;
    }
    for (auto _ : state) {
        malloc_trim(0);
        const double before = HeapInUse();
        TDoc doc(THeadless::Yes);
        if (!OpenFile(doc, path)) {
            state.SkipWithError("the big document did not open");
            return;
        }
        const double opened = HeapInUse();
        doc.RebuildSectionRanges();
        doc.ClearPages();
        doc.Paginate(0, 0x7FFFFFFF, 0);
        const double paginated = HeapInUse();
        int64_t lines = 0;
        for (int32_t i = 0; i < doc.ParCount(); ++i)
            lines += doc.Par(i).LineCount();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["pages"] = double(doc.PageCount());
        state.counters["lines"] = double(lines);
        state.counters["doc_opened_MiB"] = (opened - before) / kMiB;
        state.counters["doc_paginated_MiB"] = (paginated - before) / kMiB;
        state.counters["heap_MiB"] = paginated / kMiB;
        state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
        ForgetDocumentFile(doc);
    }
}
BENCHMARK(BM_OpenAndPaginateMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
