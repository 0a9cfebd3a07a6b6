#pragma once

#include "BenchDocuments.h"

#include <cstdint>
#include <vector>

// Documents with one very long paragraph, for the layout paths whose cost
// grows with a paragraph's length rather than the document's.

// One paragraph of `groups` runs of 55 words each (the words of
// MakeBenchWordsParagraph, seeded per run), separated by spaces, with one
// paragraph end. About 50 groups fill a page.
inline std::vector<uint8_t> MakeBenchLongParagraph(int32_t font, uint32_t seed, int32_t groups, TBenchRuns runs) {
    constexpr size_t kItem = 8;
    std::vector<uint8_t> stream;
    for (int32_t g = 0; g < groups; ++g) {
        const std::vector<uint8_t> words = MakeBenchWordsParagraph(font, seed + uint32_t(g) * 7919u, runs);
        // Each run starts with its font and size items and ends with the
        // paragraph end; only the first keeps the items, only the last the end.
        const size_t from = g == 0 ? 0 : 2 * kItem;
        stream.insert(stream.end(), words.begin() + std::ptrdiff_t(from), words.end() - std::ptrdiff_t(kItem));
        if (g + 1 < groups)
            stream.push_back(' ');
    }
    AppendBenchItem(stream, kItemSpecialChar, kCodeParEnd);
    return stream;
}

// FillBenchDocument, with the word paragraphs [longAt, longAt + groups) made
// into one long paragraph: the document keeps about its 2,000 pages.
inline void FillBenchDocumentWithLongParagraph(TDoc& doc, int32_t paragraphs, int32_t longAt, int32_t groups,
                                               TBenchRuns runs) {
    const int32_t font = FontManager().TimesNewRomanEntry();
    int32_t index = 0;
    for (int32_t i = 0; i < paragraphs; ++i) {
        if (i > longAt && i < longAt + groups)
            continue;
        TPar& par = index == 0 ? doc.Par(0) : doc.InsertParagraph(index, kStoryMain);
        const uint32_t seed = uint32_t(i) * 7919u + 1u;
        const std::vector<uint8_t> stream =
            i == longAt ? MakeBenchLongParagraph(font, seed, groups, runs) : MakeBenchWordsParagraph(font, seed, runs);
        par.SetStream(stream.data(), int32_t(stream.size()));
        ++index;
    }
    doc.RebuildSectionRanges();
    doc.UpdateSectionPixelMetrics();
}
