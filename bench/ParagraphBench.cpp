#include "document/Paragraph.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A paragraph of `chars` characters: words of five letters, a bold change
// every 50 characters and a redundant one beside it, and the end character.
std::vector<uint8_t> MakeStream(int64_t chars) {
    std::vector<uint8_t> stream;
    auto item = [&](uint8_t kind, uint32_t value) {
        const uint8_t bytes[8] = {0, kind, 0, static_cast<uint8_t>(value), 0, 0, 0, 1};
        stream.insert(stream.end(), bytes, bytes + 8);
    };
    for (int64_t i = 0; i < chars - 1; ++i) {
        if (i % 50 == 0) {
            item(2, static_cast<uint32_t>((i / 50) & 1));
            item(2, static_cast<uint32_t>((i / 50) & 1));
        }
        stream.push_back(i % 6 == 5 ? ' ' : static_cast<uint8_t>('a' + i % 26));
    }
    item(kItemSpecialChar, kCodeParEnd);
    return stream;
}

void BM_InsertAtEnd(benchmark::State& state) {
    const std::vector<uint8_t> stream = MakeStream(state.range(0));
    TPar par(nullptr);
    par.SetStream(stream.data(), static_cast<int32_t>(stream.size()));
    const uint8_t typed = 'x';
    for (auto _ : state) {
        // One typed character before the end character, as the typing path does it.
        const int32_t offset = par.StreamOffsetOfChar(par.CharCount() - 1);
        par.Stream.Insert(&typed, offset, 1);
        par.StreamChanged();
        benchmark::DoNotOptimize(par.PlainText().Data());
        state.PauseTiming();
        par.Stream.Delete(offset, 1);
        par.StreamChanged();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_InsertAtEnd)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);

void BM_Normalize(benchmark::State& state) {
    const std::vector<uint8_t> stream = MakeStream(state.range(0));
    TPar par(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        par.SetStream(stream.data(), static_cast<int32_t>(stream.size()));
        state.ResumeTiming();
        par.Normalize();
        benchmark::DoNotOptimize(par.Stream.Data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Normalize)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);

} // namespace

// The program's main() lives in FontManagerBench.cpp.
