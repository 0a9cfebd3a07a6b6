// The idle main window: a document of a few pages opened as the user opens
// it, both rulers shown, the message loop left alone. Each iteration idles
// one second of wall time; its time is the processor time the program took in
// that second (every thread), and the counters give the share of one core and
// how much the heap grew over all iterations after a warm-up.
#include "BenchStartup.h"
#include "files/FormatCodes.h"
#include "foundation/settings/OptionsHolder.h"
#include "platform/Controls.h"
#include "platform/EventLoopHooks.h"
#include "shell/DocDispatcher.h"
#include "shell/DocForm.h"
#include "shell/MainForm.h"
#include "shell/Ruler.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Bytes the program holds from the allocator: the arenas' and the mapped blocks'.
double HeapBytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

// Runs the message loop as the program's loop does while nothing happens.
void Idle(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end)
        platform::ProcessEventsWaiting(50);
}

std::string WriteDocument(const std::filesystem::path& folder) {
    std::string body;
    for (int i = 0; i < 60; ++i)
        body += "An idle window shows its document, its rulers and its caret, and waits for the user. ";
    const std::filesystem::path path = folder / "idle.rtf";
    std::ofstream out(path, std::ios::binary);
    out << "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\pard\\plain\\f0\\fs24 ";
    for (int i = 0; i < 12; ++i)
        out << body << "\\par ";
    out << "}";
    return out ? path.string() : std::string();
}

void BM_IdleMainWindowWithRulers(benchmark::State& state) {
    char pattern[] = "/tmp/qul-idle-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no folder for the document");
        return;
    }
    const std::filesystem::path folder = pattern;
    const std::string path = WriteDocument(folder);
    Options().Loose.ViewFlags.Ruler = true;
    Options().Loose.ViewFlags.VerRuler = true;
    TMainForm& main = CreateMainForm();
    main.Frame().SetClientSize(1000, 800);
    main.Show();
    TDocDispatcher* registry = GetDocDispatcher();
    TDoc* doc = nullptr;
    if (!path.empty() && registry && registry->OpenDocument(path, kFormatDetect, kOpenFromUser))
        doc = registry->ActiveDocument();
    TDocForm* form = doc ? TDocForm::Of(*doc) : nullptr;
    Idle(std::chrono::milliseconds(1000));
    if (!main.Frame().Visible() || !form || !form->HorizontalRuler() || !form->VerticalRuler() ||
        !form->HorizontalRuler()->Visible() || !form->VerticalRuler()->Visible() ||
        !form->HorizontalRuler()->Painted) {
        state.SkipWithError("the main window did not show the document with both rulers");
    } else {
        // The warm-up: start-up work that the idle handler finishes late.
        Idle(std::chrono::milliseconds(2000));
        TRuler& ruler = *form->HorizontalRuler();
        TRuler& verRuler = *form->VerticalRuler();
        const int32_t renders = ruler.RenderCount() + verRuler.RenderCount();
        const double heapBefore = HeapBytesInUse();
        double cpu = 0, wall = 0;
        for (auto _ : state) {
            const double cpuStart = ProcessCpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            Idle(std::chrono::milliseconds(1000));
            const double used = ProcessCpuSeconds() - cpuStart;
            cpu += used;
            wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.SetIterationTime(used);
        }
        state.counters["cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0;
        state.counters["heap_growth_kib"] = (HeapBytesInUse() - heapBefore) / 1024.0;
        state.counters["ruler_renders"] = double(ruler.RenderCount() + verRuler.RenderCount() - renders);
    }
    if (doc)
        registry->CloseDocument(*doc, true);
    platform::ProcessPendingEvents();
    FreeMainForm();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_IdleMainWindowWithRulers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
