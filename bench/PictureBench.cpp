#include "foundation/Png.h"
#include "foundation/Resample.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A photo-like 4000 × 3000 picture: smooth gradients with some noise, so
// the filters and deflate have real work to do.
TPNGImage MakePicture() {
    TPNGImage image(4000, 3000, TPixelFormat::pf24bit);
    uint32_t seed = 12345;
    for (int32_t y = 0; y < image.Height(); ++y) {
        uint8_t* line = image.ScanLine(y);
        for (int32_t x = 0; x < image.Width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            int noise = int(seed >> 29);
            line[3 * x] = uint8_t(x / 16 + noise);
            line[3 * x + 1] = uint8_t(y / 12 + noise);
            line[3 * x + 2] = uint8_t((x + y) / 28);
        }
    }
    return image;
}

const TPNGImage& Picture() {
    static TPNGImage picture = MakePicture();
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
    TBitmap destination(2000, 1500);
    for (auto _ : state)
        ResampleBitmap(source, destination);
}
BENCHMARK(BM_ResampleHalve)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
