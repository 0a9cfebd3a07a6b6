#include "BigRtf.h"
#include "document/Document.h"
#include "editing/FormatCommands.h"
#include "editing/Operations.h"
#include "files/RtfReader.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>

namespace {

// The 2,000-page document, read; null when there is none.
std::unique_ptr<TDoc> ReadBigDocument() {
    const std::string rtf = BigRtf();
    auto doc = std::make_unique<TDoc>(THeadless::Yes);
    if (rtf.empty() || !ReadRtfFromMemory(*doc, rtf.data(), rtf.size()))
        return nullptr;
    return doc;
}

// Bold over the whole main text of the 2,000-page document as one
// operation, then its undo. The refresh that follows in the program is
// pagination's and is measured there.
void BM_BoldWholeDocumentAndUndo(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = ReadBigDocument();
    if (!doc) {
        state.SkipWithError("no big RTF file");
        return;
    }
    doc->RebuildSectionRanges();
    TCharFormat bold;
    ResetCharFormat(bold);
    bold[kCharBold] = 1;
    const TFragment all = doc->MainTextRange();
    double boldSeconds = 0;
    double undoSeconds = 0;
    using TClock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto start = TClock::now();
        auto op = std::make_unique<TOperation>(*doc, 9);
        BeginOperation(*doc, op.get());
        FormatFont(*doc, nullptr, &all, bold, 0);
        EndOperation(*doc);
        op->Finish();
        CommitOperation(*doc, std::move(op));
        const auto formatted = TClock::now();
        Undo(*doc, TUndoRefresh::No);
        undoSeconds += std::chrono::duration<double>(TClock::now() - formatted).count();
        boldSeconds += std::chrono::duration<double>(formatted - start).count();
        ClearRedoHistory(*doc);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["bold_ms"] = boldSeconds * 1e3 / runs;
    state.counters["undo_ms"] = undoSeconds * 1e3 / runs;
}
BENCHMARK(BM_BoldWholeDocumentAndUndo)->Unit(benchmark::kMillisecond)->Iterations(3);

// A style applied in full to the whole main text, and a paragraph format
// (an indent) to every paragraph, each as one operation, then its undo.
void BM_StyleAndParagraphFormatWholeDocument(benchmark::State& state) {
    std::unique_ptr<TDoc> doc = ReadBigDocument();
    if (!doc) {
        state.SkipWithError("no big RTF file");
        return;
    }
    doc->RebuildSectionRanges();
    const TFragment all = doc->MainTextRange();
    TParFormat indent;
    ResetParFormat(indent);
    indent[kParLeftIndent] = 360;
    double styleSeconds = 0;
    double parSeconds = 0;
    using TClock = std::chrono::steady_clock;
    const auto run = [&](const std::function<void()>& change) {
        const auto start = TClock::now();
        auto op = std::make_unique<TOperation>(*doc, 7);
        BeginOperation(*doc, op.get());
        change();
        EndOperation(*doc);
        op->Finish();
        CommitOperation(*doc, std::move(op));
        Undo(*doc, TUndoRefresh::No);
        ClearRedoHistory(*doc);
        return std::chrono::duration<double>(TClock::now() - start).count();
    };
    for (auto _ : state) {
        styleSeconds += run([&] { ApplyStyle(*doc, nullptr, &all, 0, true, nullptr, nullptr); });
        parSeconds += run([&] { FormatParagraphs(*doc, nullptr, &all, indent); });
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["style_and_undo_ms"] = styleSeconds * 1e3 / runs;
    state.counters["indent_and_undo_ms"] = parSeconds * 1e3 / runs;
}
BENCHMARK(BM_StyleAndParagraphFormatWholeDocument)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
