// Opening and saving the 2,000-page document as an encrypted document, beside
// the same through plain RTF, in bytes of the RTF body per second. The
// document comes from QUL_BIG_RTF, or is generated on first use.
#include "BigRtf.h"
#include "document/Document.h"
#include "files/DocumentFiles.h"
#include "files/EncryptedDocument.h"
#include "files/Encryption.h"
#include "files/FilesStartup.h"
#include "files/OpenDriver.h"
#include "files/RtfReader.h"
#include "files/SaveDriver.h"
#include "foundation/ui/MessageBoxes.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

// The program's main() lives in RtfReadBench.cpp and starts the shared services.

namespace {

namespace fs = std::filesystem;

// The loaded document, its password and a folder for the written files, made once.
struct TBenchDocument {
    std::unique_ptr<TDoc> Doc;
    std::string Folder;
    int64_t RtfBytes = 0;
};

TBenchDocument* Document() {
    static TBenchDocument* made = [] {
        auto* d = new TBenchDocument;
        SetMessageDialog([](const TShownMessage&) { return TMessageAnswer(kResultCancel); });
        const std::string path = BigRtfPath();
        std::ifstream in(path, std::ios::binary);
        const std::string rtf{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (rtf.empty())
            return d;
        d->RtfBytes = static_cast<int64_t>(rtf.size());
        d->Doc = std::make_unique<TDoc>(THeadless::Yes);
        ReadRtfFromMemory(*d->Doc, rtf.data(), rtf.size());
        ScramblePassword("bench password", d->Doc->Password);
        d->Folder = (fs::temp_directory_path() / ("qul-bench-" + std::to_string(::getpid()))).string() + "/";
        fs::create_directories(d->Folder);
        EncryptedOpenServices().AskPasswordForOpening = [](TSecretText& scrambled) {
            ScramblePassword("bench password", scrambled);
            return true;
        };
        return d;
    }();
    return made;
}

TDocSavingOptions SaveAs(const TDoc& doc, int32_t format) {
    TDocSavingOptions o;
    o.Format = format;
    o.Flags = kSaveCopy;
    const int32_t last = doc.StoryCounts[kStoryMain] - 1;
    o.Range.End = {last, doc.Par(last).CharCount(), 0, 0};
    return o;
}

std::string FileName(int32_t format) { return Document()->Folder + (format == 4 ? "big.cod" : "big.rtf"); }

void BM_SaveBig(benchmark::State& state) {
    TBenchDocument* d = Document();
    const auto format = static_cast<int32_t>(state.range(0));
    if (!d->Doc) {
        state.SkipWithError("no big RTF file");
        return;
    }
    for (auto _ : state) {
        if (WriteDocumentToFile(*d->Doc, SaveAs(*d->Doc, format), FileName(format)) != kSaveDone) {
            state.SkipWithError("save failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(FileName(format))));
}
BENCHMARK(BM_SaveBig)->Arg(0)->Arg(4)->ArgNames({"format"})->Unit(benchmark::kMillisecond);

void BM_OpenBig(benchmark::State& state) {
    TBenchDocument* d = Document();
    const auto format = static_cast<int32_t>(state.range(0));
    if (!d->Doc || (!fs::exists(FileName(format)) &&
                    WriteDocumentToFile(*d->Doc, SaveAs(*d->Doc, format), FileName(format)) != kSaveDone)) {
        state.SkipWithError("no file to open");
        return;
    }
    for (auto _ : state) {
        TDoc doc(THeadless::Yes);
        TDocOpeningOptions o;
        o.Source = kSourceFile;
        o.Format = kFormatDetect;
        o.FileName = FileName(format);
        if (!OpenDocument(doc, o)) {
            state.SkipWithError("open failed");
            return;
        }
        ForgetDocumentFile(doc);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(FileName(format))));
}
BENCHMARK(BM_OpenBig)->Arg(0)->Arg(4)->ArgNames({"format"})->Unit(benchmark::kMillisecond);

// The key setup every opening and save of an encrypted document pays: the
// password hashed 2,048 times and the two salts deciphered.
void BM_KeySetup(benchmark::State& state) {
    TEncryptionManager manager;
    uint8_t header[kEncryptionHeaderSize] = {};
    std::memcpy(header, kEncryptedSignature, kEncryptedSignatureSize);
    for (auto _ : state) {
        manager.PrepareDecryption(header, "bench password");
        benchmark::DoNotOptimize(header);
    }
}
BENCHMARK(BM_KeySetup)->Unit(benchmark::kMillisecond);

} // namespace
