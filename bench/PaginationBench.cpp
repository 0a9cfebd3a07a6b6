#include "BigRtf.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "editing/OperationEntry.h"
#include "files/RtfReader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// Pagination of the 2,000-page document of gen_big_rtf.py as the user waits
// for it: once from a document without lines (as after opening it), and the
// page count again after an edit on page 1,000. The program's main
// (EditingBench.cpp) has made the application and started every library.
namespace {

bool ReadBigDocument(TDoc& doc, benchmark::State& state) {
    const std::string rtf = BigRtf();
    if (rtf.empty() || !ReadRtfFromMemory(doc, rtf.data(), rtf.size())) {
        state.SkipWithError("no big RTF file");
        return false;
    }
    doc.RebuildSectionRanges();
    return true;
}

int64_t LineCount(const TDoc& doc) {
    int64_t lines = 0;
    for (int32_t i = 0; i < doc.ParCount(); ++i)
        lines += doc.Par(i).LineCount();
    return lines;
}

// Every paragraph broken into lines and every page placed, from a document
// whose paragraphs hold no lines: what opening the document costs after its
// file is read.
void BM_LayOutAndPaginateFromScratch(benchmark::State& state) {
    TDoc doc(THeadless::Yes);
    if (!ReadBigDocument(doc, state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        doc.DropParagraphLines();
        state.ResumeTiming();
        doc.ClearPages();
        doc.Paginate(0, 0x7FFFFFFF, 0);
        benchmark::DoNotOptimize(doc.PageCount());
    }
    state.counters["pages"] = double(doc.PageCount());
    state.counters["lines"] = double(LineCount(doc));
    state.counters["complete"] = doc.Flag(kFlagPaginationComplete) ? 1 : 0;
}
BENCHMARK(BM_LayOutAndPaginateFromScratch)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The page count of the whole document after each edit adds a line on page
// 1,000: every later page break moves by a line. Timed from the typed line
// to the page count the status bar shows next: the keystroke places the
// pages it changed and the count of the rest comes from their kept line
// heights. The placement of every later page, which the program does in idle
// time or when something asks for a page, is timed apart (placed_us), and
// the count is checked against the one it gives.
void BM_PageCountAfterALineMoreOnPage1000(benchmark::State& state) {
    TDoc doc; // with a window, as the program's document
    if (!ReadBigDocument(doc, state))
        return;
    doc.Paginate(0, 0x7FFFFFFF, 0);
    if (doc.PageCount() <= 1000) {
        state.SkipWithError("the document has fewer than 1,001 pages");
        return;
    }
    // The first paragraph that starts on page 1,000 and holds a few lines.
    int32_t par = -1;
    for (const TLine* line : doc.Pages[1000]->MainLines)
        if (line->LineIndex == 0 && line->Par->LineCount() >= 3) {
            par = line->Par->Index;
            break;
        }
    if (par < 0) {
        state.SkipWithError("no paragraph starts on page 1,000");
        return;
    }
    doc.SetCaretAt(par, 10, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    RefreshAfterDirectChange(doc);
    const std::string line(70, 'w');
    TMemory text;
    std::vector<double> times;
    std::vector<double> placed;
    std::vector<double> counting;
    int64_t exact = 0;
    int64_t moved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        text.SetData((line + " ").data(), static_cast<int32_t>(line.size() + 1));
        const int32_t lastBefore = doc.PageCount();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        ExecuteCommand(doc, TInputTextArgs{&text, 0});
        const auto typed = std::chrono::steady_clock::now();
        const int32_t count = doc.EstimatedPageCount();
        const auto counted = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(counted - start).count());
        counting.push_back(std::chrono::duration<double, std::micro>(counted - typed).count());
        state.PauseTiming();
        const auto placing = std::chrono::steady_clock::now();
        doc.RepaginateAll();
        placed.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - placing).count());
        exact += count == doc.PageCount() ? 1 : 0;
        moved += doc.PageCount() != lastBefore ? 1 : 0;
        state.ResumeTiming();
    }
    const auto percentiles = [&state](std::vector<double>& v, const char* name) {
        std::sort(v.begin(), v.end());
        if (v.empty())
            return;
        state.counters[std::string(name) + "_median_us"] = v[v.size() / 2];
        state.counters[std::string(name) + "_p99_us"] = v[std::min(v.size() - 1, v.size() * 99 / 100)];
        state.counters[std::string(name) + "_max_us"] = v.back();
    };
    percentiles(times, "page_count");
    percentiles(placed, "placed");
    percentiles(counting, "count_only");
    state.counters["count_exact"] = times.empty() ? 0 : double(exact) / double(times.size());
    state.counters["count_moved"] = double(moved);
    state.counters["pages"] = double(doc.PageCount());
    state.counters["complete"] = doc.Flag(kFlagPaginationComplete) ? 1 : 0;
}
BENCHMARK(BM_PageCountAfterALineMoreOnPage1000)->Unit(benchmark::kMicrosecond)->Iterations(300);

} // namespace
