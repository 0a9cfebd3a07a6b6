#include "foundation/Tiff.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A photo-like 4000 × 3000 picture: gradients with some noise.
TTiffImage MakeTiffPicture() {
    TTiffImage image(4000, 3000, TPixelFormat::pf24bit);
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

const TTiffImage& TiffPicture() {
    static TTiffImage picture = MakeTiffPicture();
    return picture;
}

void BM_TiffLzwEncode4000x3000(benchmark::State& state) {
    TTiffImage image = TiffPicture();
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
BENCHMARK(BM_TiffLzwEncode4000x3000)->Unit(benchmark::kMillisecond);

void BM_TiffLzwDecode4000x3000(benchmark::State& state) {
    TTiffImage image = TiffPicture();
    std::vector<uint8_t> file;
    image.SaveToStream(file);
    for (auto _ : state) {
        TTiffImage read;
        TByteReader reader(file);
        read.LoadFromStream(reader);
        benchmark::DoNotOptimize(read.ScanLine(0));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 4000 * 3000 * 3);
}
BENCHMARK(BM_TiffLzwDecode4000x3000)->Unit(benchmark::kMillisecond);

} // namespace
