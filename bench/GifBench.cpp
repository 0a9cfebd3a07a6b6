/*
 * Times GIF encoding and decoding on generated pictures of 12 million pixels, from 8-bit and from
 * 24-bit sources. SaveGif is the way through TGIFImage for both encoding benchmarks and also makes
 * the file that the decoding one reads. The LZW benchmark goes round the file format and hands
 * EncodeLzw's output straight to DecodeLzw. Fixed seeds give the same pixels in every run.
 */
#include "foundation/pictures/Gif.h"
#include "foundation/pictures/GifLzw.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;

// A 256-colour picture with smooth bands and some noise, so strings of many
// lengths occur and the table fills and clears.
TBitmap MakeEightBit() {
    TBitmap bitmap(kWidth, kHeight, TPixelFormat::pf8bit);
    TPalette palette;
    // The third value wraps at 256 (k = 100 gives 300, stored as 44); the first one alone keeps
    // all entries different.
    for (int k = 0; k < 256; ++k)
        palette.push_back({uint8_t(k), uint8_t(255 - k), uint8_t(k * 3), 0});
    bitmap.SetPalette(palette);
    uint32_t seed = 12345;
    for (int32_t y = 0; y < kHeight; ++y) {
        uint8_t* line = bitmap.ScanLine(y);
        for (int32_t x = 0; x < kWidth; ++x) {
            // Relies on unsigned arithmetic wrapping at 32 bits. The noise is taken from the top
            // bits, as the low bits of such a generator repeat after short periods.
            seed = seed * 1664525u + 1013904223u;
            // The shift leaves 0 to 3. At x = 160, y = 120 the bands give 10 + 10, so the pixel is
            // 20 to 23; larger sums wrap into the byte.
            line[x] = uint8_t((x / 16 + y / 12) + (seed >> 30));
        }
    }
    return bitmap;
}

// A photo-like 24-bit picture, as an exported picture would be.
TBitmap MakePhoto() {
    TBitmap bitmap(kWidth, kHeight, TPixelFormat::pf24bit);
    uint32_t seed = 777;
    for (int32_t y = 0; y < kHeight; ++y) {
        uint8_t* line = bitmap.ScanLine(y);
        for (int32_t x = 0; x < kWidth; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // From 0 to 7, added to the first two bytes of the pixel but not to the third.
            int noise = int(seed >> 29);
            line[3 * x] = uint8_t(x / 16 + noise);
            line[3 * x + 1] = uint8_t(y / 12 + noise);
            line[3 * x + 2] = uint8_t((x + y) / 28);
        }
    }
    return bitmap;
}

const TBitmap& EightBit() {
    static TBitmap bitmap = MakeEightBit();
    return bitmap;
}

std::vector<uint8_t> SaveGif(const TBitmap& bitmap) {
    TGIFImage image;
    image.Assign(bitmap);
    std::vector<uint8_t> file;
    image.SaveToStream(file);
    return file;
}

void BM_GifEncode4000x3000(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> file = SaveGif(EightBit());
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    // Throughput in pixel bytes taken.
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight);
    state.counters["file_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_GifEncode4000x3000)->Unit(benchmark::kMillisecond);

void BM_GifDecode4000x3000(benchmark::State& state) {
    std::vector<uint8_t> file = SaveGif(EightBit());
    for (auto _ : state) {
        TGIFImage image;
        TByteReader reader(file);
        image.LoadFromStream(reader);
        // Asking for the pixels inside the loop keeps any decoding put off until then in the
        // measured time.
        benchmark::DoNotOptimize(image.GetBitmap().ScanLine(0));
    }
    // Throughput in pixel bytes produced.
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_GifDecode4000x3000)->Unit(benchmark::kMillisecond);

void BM_GifLzwDecodeOnly4000x3000(benchmark::State& state) {
    std::vector<uint8_t> data;
    EncodeLzw(data, EightBit());
    TLzwBitmapHeader header{kWidth, kHeight, 8};
    // Sized by the codec's own row stride, which need not equal the width.
    std::vector<uint8_t> pixels(LzwRowStride(header) * kHeight);
    for (auto _ : state) {
        // Decoding moves the reader forward, so each iteration starts a new one on the same data.
        TByteReader reader(data);
        DecodeLzw(reader, header, false, pixels.data(), pixels.size(), 8);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_GifLzwDecodeOnly4000x3000)->Unit(benchmark::kMillisecond);

// Reduction to 256 colours and encoding, from 24 bits.
void BM_GifEncodePhoto4000x3000(benchmark::State& state) {
    // Static, because the framework may call this function several times while it settles on an
    // iteration count.
    static TBitmap photo = MakePhoto();
    for (auto _ : state) {
        std::vector<uint8_t> file = SaveGif(photo);
        benchmark::DoNotOptimize(file.data());
    }
    // Three bytes a pixel, 36,000,000 an iteration against 12,000,000 in the 8-bit benchmarks.
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 3);
}
BENCHMARK(BM_GifEncodePhoto4000x3000)->Unit(benchmark::kMillisecond);

} // namespace
