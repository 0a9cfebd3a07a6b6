// Saving the 2,000-page document, read from its RTF, as a web page through
// the save driver, as Save As Web Page does: the page defaults over all
// 20,000 paragraphs, then the walk of each one.
#include "BigDocument.h"
#include "bench/BenchStartup.h"
#include "document/Document.h"
#include "files/DocumentFiles.h"
#include "files/OpenDriver.h"
#include "files/SaveCommands.h"
#include "formats/HTMLWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

void BM_SaveBigHtml(benchmark::State& state) {
    TDoc doc(THeadless::Yes);
    if (!OpenBigDocument(doc, state))
        return;
    const std::string path = std::filesystem::absolute("big_2000_pages.htm").string();
    for (auto _ : state) {
        NameWebPagePictures(doc, path, doc.MainTextRange(), true);
        if (SaveCopyToFile(doc, path, kCopyAsWebPage) != kSaveDone) {
            state.SkipWithError("the save failed");
            return;
        }
    }
    HtmlPictureNames() = {};
    state.counters["page_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    state.counters["paragraphs"] = doc.StoryCounts[kStoryMain];
    std::remove(path.c_str());
    ForgetDocumentFile(doc);
}
BENCHMARK(BM_SaveBigHtml)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    {
        TBenchEngine engine(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
    }
    return 0;
}
