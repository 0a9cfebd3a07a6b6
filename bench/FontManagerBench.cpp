/*
 * Times the font manager's lookup of a font and the measuring of a long line, against a device
 * context in memory. The benchmarks need the application, the font manager and the document
 * engine, so main starts these in that order before any benchmark runs and ends them in reverse.
 */
#include "document/Document.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/text/Formats.h"
#include "platform/Application.h"
#include "platform/DeviceContext.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Uses the font manager, so call it only after CreateFontManager, not from a static initialiser.
TCharFormat TimesFormat() {
    TCharFormat format = DefaultCharFormat();
    format[kCharFont] = FontManager().TimesNewRomanEntry();
    format[kCharScale] = 100;
    return format;
}

// Every line built and drawn asks for its font again: the last one answers.
void BM_SelectFontLastFont(benchmark::State& state) {
    auto dc = platform::CreateMemoryDC();
    const TCharFormat format = TimesFormat();
    // Selected once untimed, so that the first timed call already finds this font as the last one.
    FontManager().SelectFont(format, -128, TFontManager::TPreview::No, TFontManager::TSelect::Yes, *dc);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            &FontManager().SelectFont(format, -128, TFontManager::TPreview::No, TFontManager::TSelect::Yes, *dc));
}
BENCHMARK(BM_SelectFontLastFont);

// Text that switches between two fonts finds the other one in the cache.
void BM_SelectFontAlternating(benchmark::State& state) {
    auto dc = platform::CreateMemoryDC();
    TCharFormat regular = TimesFormat();
    TCharFormat bold = regular;
    bold[kCharBold] = 1;
    for (auto _ : state) {
        // Each call asks for the font that the call before did not select, so the last font is
        // never the answer. One iteration is two lookups.
        benchmark::DoNotOptimize(
            &FontManager().SelectFont(regular, -128, TFontManager::TPreview::No, TFontManager::TSelect::Yes, *dc));
        benchmark::DoNotOptimize(
            &FontManager().SelectFont(bold, -128, TFontManager::TPreview::No, TFontManager::TSelect::Yes, *dc));
    }
}
BENCHMARK(BM_SelectFontAlternating);

void BM_TextWidthOfALine(benchmark::State& state) {
    auto dc = platform::CreateMemoryDC();
    const TSharedFont& font =
        FontManager().SelectFont(TimesFormat(), -128, TFontManager::TPreview::No, TFontManager::TSelect::Yes, *dc);
    const std::string words = "The quick brown fox jumps over the lazy dog. ";
    std::string line;
    while (line.size() < 1000)
        line += words;
    // The sentence has 45 characters, so 23 copies make 1035, cut here to exactly 1000.
    line.resize(1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(font.TextWidth(line));
    state.SetItemsProcessed(state.iterations() * int64_t(line.size()));
}
BENCHMARK(BM_TextWidthOfALine);

} // namespace

int main(int argc, char** argv) {
    platform::StartApplication(argc, argv, platform::TDisplay::Offscreen);
    CreateFontManager();
    // The document engine's start-up, as the program's.
    StartDocumentEngine();
    // Removes the flags it knows from argv; StartApplication has seen the full list before that.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FreeDocumentEngine();
    FreeFontManager();
    platform::StopApplication();
    return 0;
}
