#include "BenchDocuments.h"
#include "document/Document.h"
#include "document/Layout.h"
#include "document/LineDrawing.h"
#include "document/Paragraph.h"
#include "platform/DeviceContext.h"
#include "platform/Image.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// One Letter page of text (6.5 x 9 inches of 12-point lines) drawn line by
// line at zoom 100 the way the document window draws it: each line into the
// shared line bitmap, then copied onto the page picture.
void BM_DrawPage(benchmark::State& state) {
    TBenchLayoutServices services(TBenchStyles::Without);
    {
        TDoc doc(THeadless::Yes);
        const int32_t font = FontManager().TimesNewRomanEntry();
        std::vector<std::unique_ptr<TPar>> pars;
        std::vector<TLine*> lines;
        int32_t height = 0;
        const int32_t bodyHeight = 9 * 96;
        bool full = false;
        for (uint32_t i = 0; !full; ++i) {
            // Paragraphs of 600 characters with an italic word now and then.
            auto par = MakeBenchPar(doc, MakeBenchCharsParagraph(font, i, kCharItalic, 11));
            par->RebuildLines(true, 9360);
            for (auto& line : par->Lines) {
                if (line->Height <= 0 || height + line->Height > bodyHeight) {
                    full = true;
                    break;
                }
                line->Y = height;
                height += line->Height;
                lines.push_back(line.get());
            }
            pars.push_back(std::move(par));
        }
        platform::TImage page(816, 1056, platform::TImageFormat::Argb32);
        auto dc = platform::CreateMemoryDC(&page);
        int64_t chars = 0;
        for (auto _ : state) {
            for (TLine* line : lines) {
                line->Paint(*dc, 0, 96 + line->Y);
                chars += line->CharCount;
            }
        }
        state.counters["pages_per_second"] =
            benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
        state.counters["lines_per_page"] = double(lines.size());
        state.counters["chars_per_second"] = benchmark::Counter(double(chars), benchmark::Counter::kIsRate);
    }
}
BENCHMARK(BM_DrawPage)->Unit(benchmark::kMillisecond);

} // namespace
