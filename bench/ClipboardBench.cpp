// Copying 50 pages of the 2,000-page document in every format the clipboard
// offers, and pasting them into a new document, in the main window's frame,
// offscreen.
#include "BenchStartup.h"
#include "BigRtf.h"
#include "commands/CommandManager.h"
#include "document/Document.h"
#include "document/Line.h"
#include "document/Page.h"
#include "document/Paragraph.h"
#include "files/FormatCodes.h"
#include "platform/Controls.h"
#include "shell/ClipboardManager.h"
#include "shell/DocDispatcher.h"
#include "shell/MainForm.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t kCmdCopy = 3340;
constexpr int32_t kCmdPaste = 3360;
constexpr int32_t kCmdNew = 100;

// Opens the document through the dispatcher, so it becomes the active one that the commands work
// on. On null the benchmark is already marked as skipped, and the caller must not enter its timing
// loop.
TDoc* OpenBig(benchmark::State& state) {
    const std::string path = BigRtfPath();
    if (path.empty()) {
        state.SkipWithError("no big RTF file");
        return nullptr;
    }
    TDocDispatcher* registry = GetDocDispatcher();
    if (!registry || !registry->OpenDocument(path, kFormatDetect, kOpenFromUser) || !registry->ActiveDocument()) {
        state.SkipWithError("the big document did not open");
        return nullptr;
    }
    TDoc& doc = *registry->ActiveDocument();
    doc.Paginate(0, 0x7FFFFFFF, 0);
    // Index 50 is the 51st page, so a document of exactly 50 pages (indexes 0 to 49) is turned
    // away. The second test protects the front() call below.
    if (doc.PageCount() <= 50 || doc.Pages[50]->MainLines.empty()) {
        state.SkipWithError("the document has too few pages");
        return nullptr;
    }
    // Pages 1 to 50.
    const TLine& first = *doc.Pages[50]->MainLines.front();
    // The selection ends where the first line of the 51st page starts, which may be in the middle
    // of a paragraph.
    doc.SetSelection(0, 0, TDoc::kSelReplace, first.FirstChar, first.Par->Index);
    return &doc;
}

void BM_CopyFiftyPages(benchmark::State& state) {
    TMainForm& main = CreateMainForm();
    main.Frame().SetClientSize(1000, 800);
    main.Show();
    TDoc* doc = OpenBig(state);
    size_t bytes = 0;
    if (doc)
        for (auto _ : state) {
            CommandManager().ExecuteCommand(kCmdCopy);
            auto source = platform::ClipboardSource();
            // Fetching the RTF is part of the timed work, so what the source does to deliver it is
            // counted too.
            bytes = source ? source->Data(mime::kRtf).size() : 0;
        }
    state.counters["rtf_bytes"] = double(bytes);
    if (doc)
        GetDocDispatcher()->CloseDocument(*doc, true);
    // Events left over from closing the document are handled while the main form still exists.
    platform::ProcessPendingEvents();
    FreeMainForm();
}
BENCHMARK(BM_CopyFiftyPages)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PasteFiftyPagesIntoANewDocument(benchmark::State& state) {
    TMainForm& main = CreateMainForm();
    main.Frame().SetClientSize(1000, 800);
    main.Show();
    TDoc* doc = OpenBig(state);
    if (doc) {
        CommandManager().ExecuteCommand(kCmdCopy);
        // The copy is made once, before timing, and every pass pastes that same content.
        for (auto _ : state) {
            state.PauseTiming();
            CommandManager().ExecuteCommand(kCmdNew);
            // The paste goes to the active document, so the target is looked up after the new one
            // is created and before the clock restarts.
            TDoc* target = GetDocDispatcher()->ActiveDocument();
            state.ResumeTiming();
            CommandManager().ExecuteCommand(kCmdPaste);
            state.PauseTiming();
            state.counters["paragraphs"] = double(target->ParCount());
            // Closing each target keeps pasted documents from piling up between passes.
            GetDocDispatcher()->CloseDocument(*target, true);
            platform::ProcessPendingEvents();
            // The clock must be running again when the loop takes its next step or ends.
            state.ResumeTiming();
        }
        GetDocDispatcher()->CloseDocument(*doc, true);
        platform::ProcessPendingEvents();
    }
    FreeMainForm();
}
BENCHMARK(BM_PasteFiftyPagesIntoANewDocument)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

// The inner braces destroy the engine after the benchmark library has shut down and before main
// returns.
int main(int argc, char** argv) {
    {
        TBenchEngine engine(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    return 0;
}
