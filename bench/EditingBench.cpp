#include "document/Document.h"
#include "document/ParStream.h"
#include "editing/Operations.h"
#include "editing/Primitives.h"
#include "foundation/CharTables.h"
#include "foundation/LanguageTags.h"
#include "foundation/SharedServices.h"
#include "platform/Application.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kParagraphs = 20000; // about 2,000 pages
constexpr int32_t kWordsPerParagraph = 55;
constexpr int32_t kInsertions = 100000;

// Paragraphs of words of two to nine letters, built through the model.
std::unique_ptr<TDoc> MakeBigDocument() {
    auto doc = std::make_unique<TDoc>(THeadless::Yes);
    std::vector<uint8_t> stream;
    for (int32_t p = 0; p < kParagraphs; ++p) {
        stream.clear();
        for (int32_t w = 0; w < kWordsPerParagraph; ++w) {
            const int32_t length = 2 + (p * 7 + w * 3) % 8;
            for (int32_t i = 0; i < length; ++i)
                stream.push_back(static_cast<uint8_t>('a' + (p + w + i) % 26));
            stream.push_back(w + 1 < kWordsPerParagraph ? ' ' : '.');
        }
        const uint8_t end[8] = {0, kItemSpecialChar, 0, kCodeParEnd, 0, 0, 0, 1};
        stream.insert(stream.end(), end, end + 8);
        TPar& par = p == 0 ? doc->Par(0) : doc->InsertParagraph(p, kStoryMain);
        par.Format = DefaultParFormat();
        par.SetStream(stream.data(), static_cast<int32_t>(stream.size()));
    }
    return doc;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

// Each typed character is its own operation, as typing records it; then
// every one is undone.
void BM_TypeAndUndo(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = MakeBigDocument();
    TMemory typed;
    typed.AppendByte('x');
    double bytesPerStep = 0;
    for (auto _ : state) {
        const size_t heapBefore = HeapInUse();
        for (int32_t i = 0; i < kInsertions; ++i) {
            const TTextPos pos{(i * 37) % kParagraphs, 1 + i % 200, 0, 0};
            auto op = std::make_unique<TOperation>(*doc, 13);
            BeginOperation(*doc, op.get());
            doc->PrepareTypingFormat(pos, TDoc::TTypingStart::Fresh);
            InsertPlainText(*doc, typed, pos, kInsertOwnFormats);
            EndOperation(*doc);
            op->Finish();
            CommitOperation(*doc, std::move(op));
        }
        bytesPerStep = static_cast<double>(HeapInUse() - heapBefore) / kInsertions;
        UndoAll(*doc);
        ClearRedoHistory(*doc);
    }
    const double operations = 2.0 * kInsertions * static_cast<double>(state.iterations());
    state.counters["us_per_op"] =
        benchmark::Counter(operations / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_step"] = bytesPerStep;
}
BENCHMARK(BM_TypeAndUndo)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    platform::StartApplication(argc, argv, platform::TDisplay::Offscreen);
    BuildCharTables(UserDefaultLangId());
    StartSharedServices();
    InstallPrimitiveEditingServices();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FreeSharedServices();
    platform::StopApplication();
    return 0;
}
