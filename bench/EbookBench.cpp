// Exporting the 2,000-page document (20,000 paragraphs, read from its RTF as
// the program opens it) as an EPUB book, all passes of the size rule
// included, as Save As eBook does.
#include "BigDocument.h"
#include "bench/BenchStartup.h"
#include "document/Document.h"
#include "files/DocumentFiles.h"
#include "files/OpenDriver.h"
#include "formats/Zip.h"
#include "formats/ebook/Ebook.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void BM_ExportBigEpub(benchmark::State& state) {
    TDoc doc(THeadless::Yes);
    if (!OpenBigDocument(doc, state))
        return;
    const std::string path = "big_2000_pages.epub";
    const TSaveDocAsEbook_Options options = DefaultEbookOptions(doc, path);
    for (auto _ : state)
        ExportDocumentAsEpub(doc, path, options);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    state.counters["book_MB"] = static_cast<double>(image.size()) / 1e6;
    TUnpackedZip zip(std::move(image), std::string());
    int files = 0;
    for (size_t i = 0; i < zip.Count(); ++i)
        files += zip.File(i).Name.ends_with(".html") ? 1 : 0;
    state.counters["content_files"] = files;
    state.counters["paragraphs"] = doc.ParCount();
    std::remove(path.c_str());
    ForgetDocumentFile(doc);
}
BENCHMARK(BM_ExportBigEpub)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    {
        TBenchEngine engine(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
    }
    return 0;
}
