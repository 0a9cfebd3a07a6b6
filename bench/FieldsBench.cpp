/*
 * Times two operations on one big document: building a table of contents with its page references,
 * then updating the standard field types over the main text. Both change the document, so each
 * iteration reads its own copy while the timer is paused. The framework reports the two as one
 * time; the clock stamps inside the iteration split it, and their sums become averages per
 * iteration after the loop.
 */
#include "BigRtf.h"
#include "document/Document.h"
#include "editing/FieldUpdates.h"
#include "editing/Operations.h"
#include "editing/TableOfContents.h"
#include "files/RtfReader.h"
#include "foundation/settings/Options.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

// The table of contents of the 2,000-page document's 200 headings with the
// joined page-number update (pagination included), then an update of every
// field of the standard set over the main text.
void BM_TableOfContentsThenUpdateAllFields(benchmark::State& state) {
    using TClock = std::chrono::steady_clock;
    double tocSeconds = 0;
    double updateSeconds = 0;
    double entrySeconds = 0;
    int32_t entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string rtf = BigRtf();
        auto doc = std::make_unique<TDoc>(THeadless::Yes);
        if (rtf.empty() || !ReadRtfFromMemory(*doc, rtf.data(), rtf.size())) {
            state.SkipWithError("no big RTF file");
            return;
        }
        doc->RebuildSectionRanges();
        doc->SetCaretAt(0, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        state.ResumeTiming();

        const auto start = TClock::now();
        auto op = std::make_unique<TOperation>(*doc, 48);
        BeginOperation(*doc, op.get());
        TGenerateTOC_Options options;
        options.Levels = 3;
        entries = BuildTableOfContents(*doc, options, nullptr, false);
        const auto entriesBuilt = TClock::now();
        TFieldTypeSet pageRefs;
        pageRefs.set(kFieldTypePageRef);
        // Taken after BuildTableOfContents, as the second update takes its own range again, so
        // that each covers the text as it stands by then.
        const TFragment all = doc->MainTextRange();
        UpdateFields(*doc, nullptr, &all, pageRefs);
        EndOperation(*doc);
        const auto built = TClock::now();

        auto update = std::make_unique<TOperation>(*doc, 51);
        BeginOperation(*doc, update.get());
        const TFragment main = doc->MainTextRange();
        UpdateFields(*doc, nullptr, &main, StandardFieldTypes());
        EndOperation(*doc);
        const auto updated = TClock::now();
        tocSeconds += std::chrono::duration<double>(built - start).count();
        // This span lies inside the one above: with start at 0, entriesBuilt at 30 and built at
        // 100 ms, entries_ms gains 30 and toc_ms 100, which leaves 70 for the page references.
        entrySeconds += std::chrono::duration<double>(entriesBuilt - start).count();
        updateSeconds += std::chrono::duration<double>(updated - built).count();

        state.PauseTiming();
        // Both operations were made on the document, so they go before it does, with the timer
        // paused.
        update.reset();
        op.reset();
        doc.reset();
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["entries"] = entries;
    state.counters["toc_ms"] = tocSeconds * 1e3 / runs;
    state.counters["entries_ms"] = entrySeconds * 1e3 / runs;
    state.counters["update_all_ms"] = updateSeconds * 1e3 / runs;
}
BENCHMARK(BM_TableOfContentsThenUpdateAllFields)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
