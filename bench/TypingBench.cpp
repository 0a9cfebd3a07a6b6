#include "BenchDocuments.h"
#include "document/Document.h"
#include "editing/OperationEntry.h"
#include "foundation/drawing/FontManager.h"
#include "platform/DeviceContext.h"
#include "platform/Image.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

// The whole road of one typed character into the middle of a 2,000-page
// document: operation 13, the re-layout of the paragraph, the repagination it
// asks for, and the repaint of what changed into a memory device context of
// the window's size.
namespace {

constexpr int32_t kParagraphs = 20000;

void BM_TypeOneCharacterInTheMiddle(benchmark::State& state) {
    // The program's main (EditingBench.cpp) has made the application, the
    // shared services and started every library.
    {
        TDoc doc; // with the recording window of 800 x 600 pixels
        // About 55 words a paragraph at 12 points, without runs.
        FillBenchDocument(doc, kParagraphs, TBenchRuns::Plain);
        doc.Paginate(0, 0x7FFFFFFF, 0);
        const int32_t middle = kParagraphs / 2;
        doc.SetCaretAt(middle, 100, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        doc.RefreshAfterChange();
        // FIXME: the view stays on the first pages; the figures leave out
        // repaginating up to a view that shows the caret.
        state.counters["first_visible_page"] = double(doc.FirstVisiblePage());
        platform::TImage view(800, 600, platform::TImageFormat::Argb32);
        std::unique_ptr<platform::TMemoryDC> dc = platform::CreateMemoryDC(&view);
        doc.PaintView(dc.get());

        TMemory text;
        text.SetData("x", 1);
        const uint16_t flags = 0;
        std::vector<double> micros;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            ExecuteCommand(doc, TInputTextArgs{&text, flags});
            doc.PaintView(dc.get());
            const auto end = std::chrono::steady_clock::now();
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        }
        std::sort(micros.begin(), micros.end());
        if (!micros.empty()) {
            state.counters["median_us"] = micros[micros.size() / 2];
            state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
        }
        state.counters["pages"] = double(doc.PageCount());
    }
}
BENCHMARK(BM_TypeOneCharacterInTheMiddle)->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace
