/*
 * Measures PNG encoding, PNG decoding and halving a picture, all in memory. The three benchmarks
 * share one generated picture, made on the first request and kept until the program ends; the PNG
 * ones work on a copy of it.
 */
#include "foundation/pictures/Png.h"
#include "foundation/pictures/Resample.h"

#include "bench/BenchPictures.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const TPNGImage& Picture() {
    static TPNGImage picture = MakeBenchPicture<TPNGImage>();
    return picture;
}

void BM_PngEncode4000x3000(benchmark::State& state) {
    TPNGImage image = Picture();
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> file;
        image.SaveToStream(file);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    // Counts raw pixel bytes, not the compressed ones: 4000 x 3000 x 3 is 36,000,000 an iteration,
    // so the encoding and decoding rates can be compared.
    state.SetBytesProcessed(int64_t(state.iterations()) * 4000 * 3000 * 3);
    state.counters["file_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_PngEncode4000x3000)->Unit(benchmark::kMillisecond);

void BM_PngDecode4000x3000(benchmark::State& state) {
    TPNGImage image = Picture();
    std::vector<uint8_t> file;
    image.SaveToStream(file);
    for (auto _ : state) {
        TPNGImage decoded;
        // A new reader each time, so every decode starts at the first byte of the file.
        TByteReader reader(file);
        decoded.LoadFromStream(reader);
        benchmark::DoNotOptimize(decoded.ScanLine(0));
    }
    // Throughput in pixel bytes produced.
    state.SetBytesProcessed(int64_t(state.iterations()) * 4000 * 3000 * 3);
}
BENCHMARK(BM_PngDecode4000x3000)->Unit(benchmark::kMillisecond);

void BM_ResampleHalve(benchmark::State& state) {
    const TPNGImage& source = Picture();
    // Allocated once outside the loop, so the time is that of resampling 12 million pixels to 3
    // million.
    TBitmap destination(2000, 1500);
    for (auto _ : state)
        ResampleBitmap(source, destination);
}
BENCHMARK(BM_ResampleHalve)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
