// Opening the 2,000-page document as DOCX, as the program opens a file:
// format detection, the reader, the post-load steps and the headless layout
// state. LibreOffice converts the RTF document to DOCX once; the package is
// kept in the working folder. Without soffice the benchmark is skipped.
// Saving the same document, read from its RTF, as DOCX through the save
// driver, as Save As does.
#include "BigDocument.h"
#include "bench/BenchStartup.h"
#include "document/Document.h"
#include "document/SharedServices.h"
#include "editing/EditingStartup.h"
#include "files/DocumentFiles.h"
#include "files/FilesStartup.h"
#include "files/OpenDriver.h"
#include "files/SaveDriver.h"
#include "formats/FormatsStartup.h"
#include "formats/Zip.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/LanguageTags.h"
#include "platform/Application.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void BM_OpenBigDocxFile(benchmark::State& state) {
    const std::string path = BigConvertedPath("docx");
    if (path.empty()) {
        state.SkipWithError("no big DOCX file (soffice makes it)");
        return;
    }
    for (auto _ : state) {
        TDoc doc(THeadless::Yes);
        TDocOpeningOptions open;
        open.Source = kSourceFile;
        open.Format = kFormatDetect;
        open.FileName = path;
        if (!OpenDocument(doc, open) || doc.DocFormat != kFormatDocx) {
            state.SkipWithError("the big document did not open as DOCX");
            return;
        }
        benchmark::DoNotOptimize(doc.ParCount());
        ForgetDocumentFile(doc);
    }
}
BENCHMARK(BM_OpenBigDocxFile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The parts of the written package, inflated.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Parts(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TUnpackedZip zip(std::move(image), std::string());
    std::vector<std::pair<std::string, std::vector<uint8_t>>> parts;
    for (size_t i = 0; i < zip.Count(); ++i) {
        parts.emplace_back(zip.File(i).Name, std::vector<uint8_t>());
        zip.ReadEntry(zip.File(i).Name, parts.back().second);
    }
    return parts;
}

void BM_SaveBigDocx(benchmark::State& state) {
    // Opened as the program opens it.
    TDoc doc(THeadless::Yes);
    if (!OpenBigDocument(doc, state))
        return;
    const std::string path = "big_2000_pages.saved.docx";
    TDocSavingOptions save;
    save.Target = kTargetFile;
    save.Format = kFormatDocx;
    save.Range = doc.MainTextRange();
    save.Flags = kSaveCopy;
    double seconds = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        if (WriteDocumentToFile(doc, save, path) != kSaveDone) {
            state.SkipWithError("the save failed");
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    // The main part's size, and the share of a save that deflating its
    // parts at the writer's level takes.
    const auto parts = Parts(path);
    double documentXml = 0, packageBytes = 0;
    for (const auto& [name, bytes] : parts) {
        packageBytes += static_cast<double>(bytes.size());
        if (name == "word/document.xml")
            documentXml = static_cast<double>(bytes.size());
    }
    const auto started = std::chrono::steady_clock::now();
    TZipFile zip;
    zip.OpenInMemory("deflate.zip");
    for (const auto& [name, bytes] : parts)
        zip.AddData(name, bytes);
    zip.Finish();
    const double deflate = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    state.counters["document_xml_MB"] = documentXml / 1e6;
    state.counters["parts_MB"] = packageBytes / 1e6;
    state.counters["package_MB"] = static_cast<double>(zip.Bytes().size()) / 1e6;
    state.counters["deflate_share"] = seconds > 0 ? deflate / (seconds / static_cast<double>(state.iterations())) : 0;
    std::remove(path.c_str());
    ForgetDocumentFile(doc);
}
BENCHMARK(BM_SaveBigDocx)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    {
        TBenchEngine engine(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
    }
    return 0;
}
