#include "BenchDocuments.h"
#include "LongParagraph.h"
#include "document/Document.h"
#include "document/Layout.h"
#include "document/Page.h"
#include "document/Sections.h"

#include <benchmark/benchmark.h>

namespace {

// About 1,300 pages of one paragraph.
constexpr int32_t kLongGroups = 13200;

// Pagination of a document that is one paragraph of about 1,300 pages: what
// grows with the number of lines in one paragraph rather than with the
// number of paragraphs.
void BM_PaginateOneLongParagraph(benchmark::State& state) {
    // The program's main has made the application and the font manager.
    TBenchLayoutServices services(TBenchStyles::With);
    {
        TDoc doc(THeadless::Yes);
        FillBenchDocumentWithLongParagraph(doc, kLongGroups, 0, kLongGroups, TBenchRuns::BoldAndItalic);
        for (auto _ : state) {
            doc.ClearPages();
            doc.Paginate(0, 0x7FFFFFFF, 0);
            benchmark::DoNotOptimize(doc.PageCount());
        }
        state.counters["pages"] = double(doc.PageCount());
        state.counters["lines"] = double(doc.Par(0).LineCount());
        state.counters["complete"] = doc.Flag(kFlagPaginationComplete) ? 1 : 0;
    }
}
BENCHMARK(BM_PaginateOneLongParagraph)->Unit(benchmark::kMillisecond);


} // namespace
