// The toolbars of the running program: the state refresh that runs at every
// interface update (goal under 1 ms with the three main toolbars) and a whole
// rebuild (goal under 20 ms).
#include "commands/Toolbars.h"
#include "platform/Application.h"
#include "shell/MainForm.h"
#include "shell/Program.h"

#include <benchmark/benchmark.h>

namespace {

void BM_UpdateButtonStates(benchmark::State& state) {
    TToolbarManager& toolbars = ToolbarManager();
    for (auto _ : state)
        toolbars.UpdateButtonStates();
    state.counters["slots"] = toolbars.ShownSlots();
}
BENCHMARK(BM_UpdateButtonStates)->Unit(benchmark::kMicrosecond);

void BM_RebuildToolbars(benchmark::State& state) {
    TToolbarManager& toolbars = ToolbarManager();
    for (auto _ : state)
        toolbars.RebuildToolbars();
}
BENCHMARK(BM_RebuildToolbars)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    platform::StartApplication(argc, argv, platform::TDisplay::Offscreen);
    benchmark::Initialize(&argc, argv);
    // Inside the program's loop, with its main window 1024 pixels wide and
    // its first empty document.
    TProgramHooks hooks;
    hooks.InLoop = [] {
        if (TMainForm* form = GetMainForm()) {
            form->Frame().SetClientSize(1024, 700);
            ToolbarManager().RebuildToolbars();
            form->UpdateUI();
            benchmark::RunSpecifiedBenchmarks();
            form->Close();
        }
    };
    RunProgram({"quillane", "-dls", "-dss"}, hooks);
    platform::StopApplication();
    return 0;
}
