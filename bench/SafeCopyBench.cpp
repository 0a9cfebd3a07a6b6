// One auto-save pass's work: the safe copies of ten changed 200-page
// documents written in a row. The pass runs on the user-interface thread, so
// this time is what the user waits for. The document is generated into the
// working folder on first use (about 200 pages: 2,000 paragraphs).
#include "document/Document.h"
#include "files/DocumentFiles.h"
#include "files/RtfReader.h"
#include "files/SaveCommands.h"
#include "foundation/ui/MessageBoxes.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// The program's main() lives in RtfReadBench.cpp and starts the shared services.

namespace {

constexpr int kDocuments = 10;

std::string MediumRtf() {
    const std::string path = "big_200_pages.rtf";
    if (!std::ifstream(path)) {
        const std::string command = "/usr/bin/python3 " QUL_SHARED_TOOLS "/gen_big_rtf.py " + path + " 2000";
        if (std::system(command.c_str()) != 0)
            return {};
    }
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Made once and never freed: the engine's shutdown comes before static
// destruction would.
std::vector<std::unique_ptr<TDoc>>& Documents() {
    static auto* docs = [] {
        auto* made = new std::vector<std::unique_ptr<TDoc>>;
        SetMessageDialog([](const TShownMessage&) { return TMessageAnswer(kResultCancel); });
        const std::string rtf = MediumRtf();
        if (rtf.empty())
            return made;
        for (int i = 0; i < kDocuments; ++i) {
            auto doc = std::make_unique<TDoc>(THeadless::Yes);
            ReadRtfFromMemory(*doc, rtf.data(), rtf.size());
            doc->FileName = "/nonexistent/bench" + std::to_string(i) + ".rtf";
            made->push_back(std::move(doc));
        }
        return made;
    }();
    return *docs;
}

void BM_SafeCopiesOfTenChangedDocuments(benchmark::State& state) {
    auto& docs = Documents();
    if (docs.empty()) {
        state.SkipWithError("cannot generate the 200-page document");
        return;
    }
    for (auto _ : state) {
        for (auto& doc : docs) {
            doc->SetModified(true);
            doc->SetFlag(kFlagSafeCopyStale, true);
            WriteSafeCopy(*doc);
            if (!doc->Flag(kFlagHasSafeCopy)) {
                state.SkipWithError("a safe copy was not written");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(BM_SafeCopiesOfTenChangedDocuments)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
