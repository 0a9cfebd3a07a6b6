#include "document/Document.h"
#include "document/Layout.h"
#include "document/Page.h"
#include "document/Paragraph.h"
#include "document/ParStream.h"
#include "document/Sections.h"
#include "document/TabManager.h"
#include "document/Styles.h"
#include "foundation/Bitmaps.h"
#include "foundation/CharTables.h"
#include "foundation/Colors.h"
#include "foundation/FontManager.h"
#include "foundation/Kerning.h"
#include "foundation/LanguageTags.h"
#include "platform/Screen.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <vector>

namespace {

constexpr int32_t kParagraphs = 20000;

void AppendItem(std::vector<uint8_t>& stream, uint8_t kind, uint32_t value) {
    const uint8_t bytes[8] = {0, kind, 0, uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                              uint8_t(value >> 24), 1};
    stream.insert(stream.end(), bytes, bytes + 8);
}

// About 55 words of two to nine letters in "Times New Roman" at 12 points,
// with a bold run and an italic run now and then, and the paragraph end.
std::vector<uint8_t> MakeParagraph(int32_t font, uint32_t seed) {
    std::vector<uint8_t> stream;
    AppendItem(stream, kCharFont, uint32_t(font));
    AppendItem(stream, kCharSize, 24);
    for (int32_t word = 0; word < 55; ++word) {
        seed = seed * 1103515245u + 12345u;
        const int32_t length = 2 + int32_t((seed >> 16) % 8);
        const uint32_t style = (seed >> 8) % 11;
        const uint8_t attribute = style == 0 ? kCharBold : style == 1 ? kCharItalic : 0;
        if (attribute)
            AppendItem(stream, attribute, 1);
        for (int32_t i = 0; i < length; ++i)
            stream.push_back(uint8_t('a' + (seed >> (i % 16)) % 26));
        if (attribute)
            AppendItem(stream, attribute, 0);
        if (word < 54)
            stream.push_back(' ');
    }
    stream.push_back('.');
    AppendItem(stream, kItemSpecialChar, kCodeParEnd);
    return stream;
}

void FillDocument(TDoc& doc) {
    const int32_t font = FontManager().TimesNewRomanEntry();
    for (int32_t i = 0; i < kParagraphs; ++i) {
        TPar& par = i == 0 ? doc.Par(0) : doc.InsertParagraph(i, kStoryMain);
        const std::vector<uint8_t> stream = MakeParagraph(font, uint32_t(i) * 7919u + 1u);
        par.SetStream(stream.data(), int32_t(stream.size()));
    }
    doc.RebuildSectionRanges();
    doc.UpdateSectionPixelMetrics();
}

double PeakMemoryMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// Full pagination of about 2,000 pages: every paragraph is laid out (pages
// that are freed leave lines on no page, which pagination lays out again)
// and placed.
void BM_PaginateWholeDocument(benchmark::State& state) {
    // The program's main has made the application and the font manager.
    platform::SetScreenPixelsPerInchOverride(96);
    BuildCharTables(UserDefaultLangId());
    InitDefaultFormats(UserDefaultLangId());
    SetDefaultFontEntry(FontManager().TimesNewRomanEntry());
    CreateServiceBitmaps();
    CreateColorManager();
    CreateKerningManager();
    CreateStyleManager();
    CreateTabManager();
    {
        TDoc doc(THeadless::Yes);
        FillDocument(doc);
        const double before = PeakMemoryMiB();
        for (auto _ : state) {
            doc.ClearPages();
            doc.Paginate(0, 0x7FFFFFFF, 0);
            benchmark::DoNotOptimize(doc.PageCount());
        }
        int64_t lines = 0;
        for (int32_t i = 0; i < doc.ParCount(); ++i)
            lines += doc.Par(i).LineCount();
        state.counters["pages"] = double(doc.PageCount());
        state.counters["lines"] = double(lines);
        state.counters["complete"] = doc.Flag(kFlagPaginationComplete) ? 1 : 0;
        state.counters["peak_MiB"] = PeakMemoryMiB();
        state.counters["peak_MiB_before"] = before;
        state.counters["pages_per_second"] =
            benchmark::Counter(double(doc.PageCount()) * double(state.iterations()), benchmark::Counter::kIsRate);
    }
    FreeTabManager();
    FreeStyleManager();
    FreeKerningManager();
    FreeColorManager();
    FreeServiceBitmaps();
    platform::SetScreenPixelsPerInchOverride(0);
}
BENCHMARK(BM_PaginateWholeDocument)->Unit(benchmark::kMillisecond);

} // namespace
