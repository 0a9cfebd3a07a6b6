#include "document/Document.h"
#include "document/Layout.h"
#include "document/Paragraph.h"
#include "document/ParStream.h"
#include "foundation/CharTables.h"
#include "foundation/FontManager.h"
#include "foundation/LanguageTags.h"
#include "document/TabManager.h"
#include "foundation/Bitmaps.h"
#include "foundation/Kerning.h"
#include "platform/Screen.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// 600 characters of words of two to nine letters in "Times New Roman" at 12
// points, a bold word now and then, and the paragraph end.
std::vector<uint8_t> MakeParagraph(int32_t font, uint32_t seed) {
    std::vector<uint8_t> stream;
    auto item = [&](uint8_t kind, uint32_t value) {
        const uint8_t bytes[8] = {0, kind, 0, uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                                  uint8_t(value >> 24), 1};
        stream.insert(stream.end(), bytes, bytes + 8);
    };
    item(kCharFont, uint32_t(font));
    item(kCharSize, 24);
    int32_t chars = 0;
    while (chars < 599) {
        seed = seed * 1103515245u + 12345u;
        const int32_t length = 2 + int32_t((seed >> 16) % 8);
        const bool bold = (seed >> 8) % 13 == 0;
        if (bold)
            item(kCharBold, 1);
        for (int32_t i = 0; i < length && chars < 598; ++i, ++chars)
            stream.push_back(uint8_t('a' + (seed >> (i % 16)) % 26));
        if (bold)
            item(kCharBold, 0);
        stream.push_back(' ');
        ++chars;
    }
    item(kItemSpecialChar, kCodeParEnd);
    return stream;
}

void BM_LayoutParagraphs(benchmark::State& state) {
    // The program's main has made the application and the font manager;
    // layout needs the measuring context, the kerning and tab managers too.
    platform::SetScreenPixelsPerInchOverride(96);
    BuildCharTables(UserDefaultLangId());
    InitDefaultFormats(UserDefaultLangId());
    SetDefaultFontEntry(FontManager().TimesNewRomanEntry());
    CreateServiceBitmaps();
    CreateKerningManager();
    CreateTabManager();
    {
        TDoc doc(THeadless::Yes);
        const int32_t font = FontManager().TimesNewRomanEntry();
        constexpr int32_t kParagraphs = 10000;
        std::vector<std::unique_ptr<TPar>> pars;
        for (int32_t i = 0; i < kParagraphs; ++i) {
            auto par = std::make_unique<TPar>(&doc);
            par->Format = DefaultParFormat();
            const std::vector<uint8_t> stream = MakeParagraph(font, uint32_t(i));
            par->SetStream(stream.data(), int32_t(stream.size()));
            pars.push_back(std::move(par));
        }
        int64_t lines = 0;
        for (auto _ : state) {
            for (auto& par : pars) {
                par->RebuildLines(true, 8640);
                lines += par->LineCount();
            }
        }
        state.counters["lines_per_second"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
        state.counters["paragraphs_per_second"] =
            benchmark::Counter(double(kParagraphs) * double(state.iterations()), benchmark::Counter::kIsRate);
    }
    FreeTabManager();
    FreeKerningManager();
    FreeServiceBitmaps();
    platform::SetScreenPixelsPerInchOverride(0);
}
BENCHMARK(BM_LayoutParagraphs)->Unit(benchmark::kMillisecond);

} // namespace
