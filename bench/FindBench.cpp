/*
 * Times find-and-select-all and replace-all of one word on a document that each benchmark reads
 * once, before its loop. The options and the compiled patterns are global: FindOptions is reset
 * first, then the pattern compiled, and the search calls take neither as an argument. The replace
 * benchmark undoes its change in every iteration, so the next one finds the same words again.
 */
#include "BigRtf.h"
#include "document/Document.h"
#include "editing/FindReplace.h"
#include "editing/Operations.h"
#include "editing/PatternMatcher.h"
#include "editing/SearchPattern.h"
#include "files/RtfReader.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

// Null stands both for a missing RTF text and for a failed read; the callers then skip with an
// error instead of timing an empty document.
std::unique_ptr<TDoc> ReadBigForFind() {
    const std::string rtf = BigRtf();
    auto doc = std::make_unique<TDoc>(THeadless::Yes);
    if (rtf.empty() || !ReadRtfFromMemory(*doc, rtf.data(), rtf.size()))
        return nullptr;
    doc->RebuildSectionRanges();
    return doc;
}

// Find & select all of one word over the 2,000-page document.
void BM_FindAndSelectAllWord(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = ReadBigForFind();
    if (!doc) {
        state.SkipWithError("no big RTF file");
        return;
    }
    FindOptions = {};
    CompileFindPattern(u"veniam");
    int32_t found = 0;
    // The first run also builds each paragraph's UTF-16 copy, which later
    // runs (and every other search) reuse.
    double firstSeconds = 0, laterSeconds = 0;
    int64_t run = 0;
    using TClock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto start = TClock::now();
        TSearchState search;
        std::string message;
        found = FindAndSelectAll(*doc, search, message);
        const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
        (run++ == 0 ? firstSeconds : laterSeconds) += seconds;
    }
    state.counters["found"] = found;
    state.counters["first_ms"] = firstSeconds * 1e3;
    // With the ten iterations registered below, the sum of the last nine is divided by 9. A single
    // run has no later ones, so it gives 0 and not a division by zero.
    state.counters["later_ms"] = run > 1 ? laterSeconds * 1e3 / static_cast<double>(run - 1) : 0;
}
BENCHMARK(BM_FindAndSelectAllWord)->Unit(benchmark::kMillisecond)->Iterations(10);

// Replace all of that word, as one undo step, then its undo.
void BM_ReplaceAllWord(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = ReadBigForFind();
    if (!doc) {
        state.SkipWithError("no big RTF file");
        return;
    }
    FindOptions = {};
    int32_t replaced = 0;
    double replaceSeconds = 0, undoSeconds = 0;
    size_t steps = 0;
    using TClock = std::chrono::steady_clock;
    for (auto _ : state) {
        // Compiling comes before the clock stamp, so it is not part of replace_ms, though the
        // framework's own time includes it.
        CompileFindPattern(u"veniam");
        CompileReplacePattern(u"venia");
        // The last iteration may have left the caret elsewhere; each one starts from the beginning
        // of the body.
        doc->Caret = doc->BodyRange().Start;
        const size_t before = UndoList(*doc).size();
        const auto start = TClock::now();
        TSearchState search;
        std::string message;
        replaced = ReplaceAll(*doc, search, nullptr, message);
        const auto done = TClock::now();
        // Read before Undo, which would change the list being counted.
        steps = UndoList(*doc).size() - before;
        Undo(*doc, TUndoRefresh::No);
        undoSeconds += std::chrono::duration<double>(TClock::now() - done).count();
        replaceSeconds += std::chrono::duration<double>(done - start).count();
        // Drops the undone replacement, after both timed spans have ended, so that it does not
        // stay on into the next iteration.
        ClearRedoHistory(*doc);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["replaced"] = replaced;
    state.counters["undo_steps"] = static_cast<double>(steps);
    state.counters["replace_ms"] = replaceSeconds * 1e3 / runs;
    state.counters["undo_ms"] = undoSeconds * 1e3 / runs;
}
BENCHMARK(BM_ReplaceAllWord)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
