/*
 * Times writing a picture as TIFF bytes into memory and reading it back, with no disk access in
 * either loop. Both benchmarks copy one picture, which is made on first use.
 */
#include "foundation/pictures/Tiff.h"

#include "bench/BenchPictures.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const TTiffImage& TiffPicture() {
    static TTiffImage picture = MakeBenchPicture<TTiffImage>();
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
    // 4000 x 3000 pixels at 3 bytes each make 36,000,000 bytes a pass, so the rate counts unpacked
    // pixels, not the size of the written file.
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
        // A new reader each pass, so that every decode starts at the first byte.
        TByteReader reader(file);
        read.LoadFromStream(reader);
        benchmark::DoNotOptimize(read.ScanLine(0));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 4000 * 3000 * 3);
}
BENCHMARK(BM_TiffLzwDecode4000x3000)->Unit(benchmark::kMillisecond);

} // namespace
