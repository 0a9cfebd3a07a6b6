#include "BenchDocuments.h"
#include "bench/BenchStartup.h"
#include "document/Document.h"
#include "document/SharedServices.h"
#include "editing/EditingStartup.h"
#include "editing/Operations.h"
#include "editing/Primitives.h"
#include "files/FilesStartup.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/LanguageTags.h"
#include "platform/Application.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kParagraphs = 20000; // about 2,000 pages
constexpr int32_t kWordsPerParagraph = 55;
constexpr int32_t kInsertions = 100000;

size_t HeapInUse() { return mallinfo2().uordblks; }

// Each typed character is its own operation, as typing records it; then
// every one is undone.
void BM_TypeAndUndo(benchmark::State& state) {
    // Paragraphs of words of two to nine letters, built through the model.
    std::unique_ptr<TDoc> doc = MakeBenchPatternDocument(kParagraphs, kWordsPerParagraph);
    TMemory typed;
    typed.AppendByte('x');
    double bytesPerStep = 0;
    double insertSeconds = 0;
    double undoSeconds = 0;
    using TClock = std::chrono::steady_clock;
    for (auto _ : state) {
        const size_t heapBefore = HeapInUse();
        const auto start = TClock::now();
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
        const auto inserted = TClock::now();
        bytesPerStep = static_cast<double>(HeapInUse() - heapBefore) / kInsertions;
        UndoAll(*doc);
        undoSeconds += std::chrono::duration<double>(TClock::now() - inserted).count();
        insertSeconds += std::chrono::duration<double>(inserted - start).count();
        ClearRedoHistory(*doc);
    }
    const double operations = kInsertions * static_cast<double>(state.iterations());
    // Plain numbers: microseconds per typed character and per undone one,
    // and the heap that one recorded step (with its operation) keeps.
    state.counters["insert_us_per_op"] = insertSeconds * 1e6 / operations;
    state.counters["undo_us_per_op"] = undoSeconds * 1e6 / operations;
    state.counters["bytes_per_step"] = bytesPerStep;
}
BENCHMARK(BM_TypeAndUndo)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    {
        TBenchEngine engine(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    return 0;
}
