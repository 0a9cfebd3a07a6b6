#include "document/Document.h"
#include "document/Layout.h"
#include "document/LineDrawing.h"
#include "document/Paragraph.h"
#include "document/ParStream.h"
#include "document/TabManager.h"
#include "foundation/Bitmaps.h"
#include "foundation/CharTables.h"
#include "foundation/FontManager.h"
#include "foundation/Kerning.h"
#include "foundation/LanguageTags.h"
#include "platform/Image.h"
#include "platform/Screen.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Words of two to nine letters in "Times New Roman" at 12 points, an
// italic word now and then, and the paragraph end.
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
        const bool italic = (seed >> 8) % 11 == 0;
        if (italic)
            item(kCharItalic, 1);
        for (int32_t i = 0; i < length && chars < 598; ++i, ++chars)
            stream.push_back(uint8_t('a' + (seed >> (i % 16)) % 26));
        if (italic)
            item(kCharItalic, 0);
        stream.push_back(' ');
        ++chars;
    }
    item(kItemSpecialChar, kCodeParEnd);
    return stream;
}

// One Letter page of text (6.5 x 9 inches of 12-point lines) drawn line by
// line at zoom 100 the way the document window draws it: each line into the
// shared line bitmap, then copied onto the page picture.
void BM_DrawPage(benchmark::State& state) {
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
        std::vector<std::unique_ptr<TPar>> pars;
        std::vector<TLine*> lines;
        int32_t height = 0;
        const int32_t bodyHeight = 9 * 96;
        bool full = false;
        for (uint32_t i = 0; !full; ++i) {
            auto par = std::make_unique<TPar>(&doc);
            par->Format = DefaultParFormat();
            const std::vector<uint8_t> stream = MakeParagraph(font, i);
            par->SetStream(stream.data(), int32_t(stream.size()));
            par->RebuildLines(true, 9360);
            for (auto& line : par->Lines) {
                if (line->Height <= 0 || height + line->Height > bodyHeight) {
                    full = true;
                    break;
                }
                line->Y = height;
                height += line->Height;
                lines.push_back(line.get());
            }
            pars.push_back(std::move(par));
        }
        platform::TImage page(816, 1056, platform::TImageFormat::Argb32);
        auto dc = platform::CreateMemoryDC(&page);
        int64_t chars = 0;
        for (auto _ : state) {
            for (TLine* line : lines) {
                line->Paint(*dc, 0, 96 + line->Y);
                chars += line->CharCount;
            }
        }
        state.counters["pages_per_second"] =
            benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
        state.counters["lines_per_page"] = double(lines.size());
        state.counters["chars_per_second"] = benchmark::Counter(double(chars), benchmark::Counter::kIsRate);
    }
    FreeTabManager();
    FreeKerningManager();
    FreeServiceBitmaps();
    platform::SetScreenPixelsPerInchOverride(0);
}
BENCHMARK(BM_DrawPage)->Unit(benchmark::kMillisecond);

} // namespace
