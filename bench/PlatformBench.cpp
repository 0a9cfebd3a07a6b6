/*
 * Measures the platform layer's text and drawing work: measuring a line, looking up fonts and
 * kerning pairs, drawing text and ellipses into memory images, and listing the font families. Each
 * benchmark makes its font, image or cache file before its loop, so the loop holds mainly the step
 * in question. The application is started offscreen before the first benchmark and stopped after
 * the last.
 */
#include "platform/Application.h"
#include "platform/DeviceContext.h"
#include "platform/FontEngine.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>

#include <string>
#include <vector>

using namespace platform;

namespace {

// The em size goes in negated, as GDI does to ask for the em height rather than the cell height:
// 128 becomes -128.
TFontRequest SerifRequest(int32_t em) {
    TFontRequest request;
    request.FaceName = "Times New Roman";
    request.Height = -em;
    request.Charset = kCharsetAnsi;
    return request;
}

// Repeats the sentence until it is long enough, then cuts it to exactly length characters,
// possibly inside a word. Its accented letters take the measuring beyond ASCII.
std::u16string Line(size_t length) {
    const std::u16string words = u"The quick brown fox jumps over the lazy dog, caf\u00E9 \u00C5ngstr\u00F6m. ";
    std::u16string line;
    while (line.size() < length)
        line += words;
    line.resize(length);
    return line;
}

// Every typed character measures its line again.
void BM_AdvancesOfALine(benchmark::State& state) {
    const TFontRef font = MakeFont(SerifRequest(128));
    const std::u16string line = Line(1000);
    std::vector<int32_t> advances;
    for (auto _ : state) {
        font->Advances(line, advances);
        benchmark::DoNotOptimize(advances.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(line.size()));
}
BENCHMARK(BM_AdvancesOfALine);

void BM_WidthsFromTheByteTable(benchmark::State& state) {
    const TFontRef font = MakeFont(SerifRequest(128));
    const std::string line(1000, 'e');
    for (auto _ : state) {
        // Fetched inside the loop, so the time includes getting the table as well as the 1,000
        // lookups.
        const TWidthTable& widths = font->ByteWidths(1252);
        int32_t sum = 0;
        // The cast to an unsigned byte matters where char is signed: a character above 127 would
        // otherwise give a negative index.
        for (char c : line)
            sum += widths[static_cast<uint8_t>(c)];
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_WidthsFromTheByteTable);

void BM_CachedFontLookup(benchmark::State& state) {
    const TFontRequest request = SerifRequest(128);
    // Makes the font before timing starts, so the loop measures only repeated requests for the
    // same one.
    MakeFont(request);
    for (auto _ : state)
        benchmark::DoNotOptimize(MakeFont(request).get());
}
BENCHMARK(BM_CachedFontLookup);

void BM_KerningPairsOfANewSize(benchmark::State& state) {
    // The sizes asked for in the loop start at 21 (11 % 4000 + 10), rise to 4009, then go on from
    // 10. A size comes back only after 4,000 iterations, so longer runs ask for sizes already
    // seen.
    int32_t em = 10;
    MakeFont(SerifRequest(em))->KerningPairs(1252); // measures the face once
    for (auto _ : state)
        benchmark::DoNotOptimize(MakeFont(SerifRequest(++em % 4000 + 10))->KerningPairs(1252).size());
}
BENCHMARK(BM_KerningPairsOfANewSize);

void BM_DrawALine(benchmark::State& state) {
    const TFontRef font = MakeFont(SerifRequest(16));
    const std::u16string line = Line(120);
    std::vector<int32_t> advances;
    font->Advances(line, advances);
    // Declared before the device context that draws into it, so it is destroyed after it.
    TImage image(1200, 24, TImageFormat::Argb32);
    auto dc = CreateMemoryDC(&image);
    dc->SelectFont(font);
    for (auto _ : state) {
        // Clears the whole image each time, so the text is drawn on plain white and not over the
        // previous pass; the fill is part of the measured time.
        dc->FillRect({0, 0, 1200, 24}, Rgb(255, 255, 255));
        dc->ExtTextOut(0, 0, line, advances);
    }
}
BENCHMARK(BM_DrawALine);

// A metafile's ellipse of a million pixels whose outline crosses a small
// picture: what it costs should not grow with the part that does not show.
void BM_HugeEllipseOverASmallPicture(benchmark::State& state) {
    TImage image(64, 48, TImageFormat::Argb32);
    auto dc = CreateMemoryDC(&image);
    dc->SetPen({TPenStyle::Solid, 1, Rgb(200, 40, 40)});
    dc->SetBrush({TBrushStyle::Solid, Rgb(40, 40, 200)});
    const int32_t radius = static_cast<int32_t>(state.range(0));
    // The box starts at y 24 and is centred on x 32, so the top of the outline stays in the middle
    // of the picture at every radius. Radius 100 gives the box from (-68, 24) to (132, 224).
    for (auto _ : state)
        dc->Ellipse({32 - radius, 24, 32 + radius, 24 + 2 * radius});
}
BENCHMARK(BM_HugeEllipseOverASmallPicture)->Arg(100)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// The family list every start makes: arg 0 as the first start, which opens
// every face and writes the traits cache, arg 1 as the starts after it, which
// find every face in the cache. The font configuration is loaded before.
void BM_FamilyListAtStart(benchmark::State& state) {
    // An array and not a pointer to a literal, because mkdtemp writes the folder's name over the X
    // characters.
    char folder[] = "/tmp/qul-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        state.SkipWithError("no scratch folder for the cache");
        return;
    }
    const std::string file = std::string(folder) + "/font-list.cache";
    const bool warm = state.range(0) != 0;
    SetFontListCacheFile(file);
    // This untimed call also leaves the cache file that the warm case reads.
    FontFamilies();
    for (auto _ : state) {
        state.PauseTiming();
        SetFontListCacheFile("");
        // The cold case deletes the file before each timed call, since the call before it wrote
        // one again.
        if (!warm)
            std::filesystem::remove(file);
        SetFontListCacheFile(file);
        state.ResumeTiming();
        benchmark::DoNotOptimize(FontFamilies().size());
    }
    // Turns the setting away from the file before its folder is deleted.
    SetFontListCacheFile("");
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_FamilyListAtStart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

// The application gets the arguments before the benchmark library does, and outlives its shutdown.
int main(int argc, char** argv) {
    StartApplication(argc, argv, TDisplay::Offscreen);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    StopApplication();
    return 0;
}
