// The program's start-up to its first idle loop, and its shutdown, offscreen,
// settings neither read nor written.
#include "platform/Application.h"
#include "shell/MainForm.h"
#include "shell/Program.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using TClock = std::chrono::steady_clock;

// One whole run: the loop's first call ends start-up and closes the window.
void RunOnce(TClock::duration& startup, TClock::duration& shutdown) {
    const TClock::time_point begin = TClock::now();
    TClock::time_point idle;
    TProgramHooks hooks;
    hooks.InLoop = [&idle] {
        idle = TClock::now();
        if (TMainForm* form = GetMainForm())
            form->Close();
    };
    RunProgram({"quillane", "-dls", "-dss"}, hooks);
    startup = idle - begin;
    shutdown = TClock::now() - idle;
}

void BM_StartUpToFirstIdle(benchmark::State& state) {
    for (auto _ : state) {
        TClock::duration startup, shutdown;
        RunOnce(startup, shutdown);
        state.SetIterationTime(std::chrono::duration<double>(startup).count());
    }
}
BENCHMARK(BM_StartUpToFirstIdle)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ShutDown(benchmark::State& state) {
    for (auto _ : state) {
        TClock::duration startup, shutdown;
        RunOnce(startup, shutdown);
        state.SetIterationTime(std::chrono::duration<double>(shutdown).count());
    }
}
BENCHMARK(BM_ShutDown)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    platform::StartApplication(argc, argv, platform::TDisplay::Offscreen);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    platform::StopApplication();
    return 0;
}
