#pragma once

#include "document/Document.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "document/Styles.h"
#include "document/TabManager.h"
#include "foundation/drawing/Colors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/drawing/Kerning.h"
#include "foundation/pictures/Bitmaps.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/LanguageTags.h"
#include "platform/Screen.h"

#include <cstdint>
#include <memory>
#include <vector>

// The documents the layout, drawing, pagination and editing benchmarks
// measure, built through the model the way a reader fills it. Each maker is
// seeded, so every run measures the same text and runs.

inline void AppendBenchItem(std::vector<uint8_t>& stream, uint8_t kind, uint32_t value) {
    const uint8_t bytes[8] = {0, kind, 0, uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                              uint8_t(value >> 24), 1};
    stream.insert(stream.end(), bytes, bytes + 8);
}

// 600 characters of words of two to nine letters in `font` at 12 points, the
// word in `attribute` (kCharBold, kCharItalic) when its draw modulo
// `attributeEvery` is 0, and the paragraph end.
inline std::vector<uint8_t> MakeBenchCharsParagraph(int32_t font, uint32_t seed, uint8_t attribute,
                                                    uint32_t attributeEvery) {
    std::vector<uint8_t> stream;
    AppendBenchItem(stream, kCharFont, uint32_t(font));
    AppendBenchItem(stream, kCharSize, 24);
    int32_t chars = 0;
    while (chars < 599) {
        seed = seed * 1103515245u + 12345u;
        const int32_t length = 2 + int32_t((seed >> 16) % 8);
        const bool styled = (seed >> 8) % attributeEvery == 0;
        if (styled)
            AppendBenchItem(stream, attribute, 1);
        for (int32_t i = 0; i < length && chars < 598; ++i, ++chars)
            stream.push_back(uint8_t('a' + (seed >> (i % 16)) % 26));
        if (styled)
            AppendBenchItem(stream, attribute, 0);
        stream.push_back(' ');
        ++chars;
    }
    AppendBenchItem(stream, kItemSpecialChar, kCodeParEnd);
    return stream;
}

// A paragraph of the document that is not in its paragraph list, with the
// default paragraph format.
inline std::unique_ptr<TPar> MakeBenchPar(TDoc& doc, const std::vector<uint8_t>& stream) {
    auto par = std::make_unique<TPar>(&doc);
    par->Format = DefaultParFormat();
    par->SetStream(stream.data(), int32_t(stream.size()));
    return par;
}

enum class TBenchRuns { Plain, BoldAndItalic };

// 55 words of two to nine letters in `font` at 12 points, the last ending in
// a full stop, with a bold or an italic word now and then when asked, and
// the paragraph end.
inline std::vector<uint8_t> MakeBenchWordsParagraph(int32_t font, uint32_t seed, TBenchRuns runs) {
    std::vector<uint8_t> stream;
    AppendBenchItem(stream, kCharFont, uint32_t(font));
    AppendBenchItem(stream, kCharSize, 24);
    for (int32_t word = 0; word < 55; ++word) {
        seed = seed * 1103515245u + 12345u;
        const int32_t length = 2 + int32_t((seed >> 16) % 8);
        uint8_t attribute = 0;
        if (runs == TBenchRuns::BoldAndItalic) {
            const uint32_t style = (seed >> 8) % 11;
            attribute = style == 0 ? kCharBold : style == 1 ? kCharItalic : 0;
        }
        if (attribute)
            AppendBenchItem(stream, attribute, 1);
        for (int32_t i = 0; i < length; ++i)
            stream.push_back(uint8_t('a' + (seed >> (i % 16)) % 26));
        if (attribute)
            AppendBenchItem(stream, attribute, 0);
        if (word < 54)
            stream.push_back(' ');
    }
    stream.push_back('.');
    AppendBenchItem(stream, kItemSpecialChar, kCodeParEnd);
    return stream;
}

// About 2,000 pages: `paragraphs` word paragraphs in "Times New Roman", with
// the section ranges and their pixel metrics made as after reading a file.
inline void FillBenchDocument(TDoc& doc, int32_t paragraphs, TBenchRuns runs) {
    const int32_t font = FontManager().TimesNewRomanEntry();
    for (int32_t i = 0; i < paragraphs; ++i) {
        TPar& par = i == 0 ? doc.Par(0) : doc.InsertParagraph(i, kStoryMain);
        const std::vector<uint8_t> stream = MakeBenchWordsParagraph(font, uint32_t(i) * 7919u + 1u, runs);
        par.SetStream(stream.data(), int32_t(stream.size()));
    }
    doc.RebuildSectionRanges();
    doc.UpdateSectionPixelMetrics();
}

// Paragraphs of `words` words of two to nine letters in the default character
// format, the last ending in a full stop, following a fixed pattern rather
// than a seed.
inline std::unique_ptr<TDoc> MakeBenchPatternDocument(int32_t paragraphs, int32_t words) {
    auto doc = std::make_unique<TDoc>(THeadless::Yes);
    std::vector<uint8_t> stream;
    for (int32_t p = 0; p < paragraphs; ++p) {
        stream.clear();
        for (int32_t w = 0; w < words; ++w) {
            const int32_t length = 2 + (p * 7 + w * 3) % 8;
            for (int32_t i = 0; i < length; ++i)
                stream.push_back(static_cast<uint8_t>('a' + (p + w + i) % 26));
            stream.push_back(w + 1 < words ? ' ' : '.');
        }
        AppendBenchItem(stream, kItemSpecialChar, kCodeParEnd);
        TPar& par = p == 0 ? doc->Par(0) : doc->InsertParagraph(p, kStoryMain);
        par.Format = DefaultParFormat();
        par.SetStream(stream.data(), static_cast<int32_t>(stream.size()));
    }
    return doc;
}

enum class TBenchStyles { Without, With };

// The services layout needs beyond what the program's main makes (the
// application and the font manager): the measuring context at 96 pixels per
// inch, the default formats, the kerning and tab managers, and for
// pagination the colour and style managers. Freed in the reverse order.
class TBenchLayoutServices {
public:
    explicit TBenchLayoutServices(TBenchStyles styles) : m_styles(styles) {
        platform::SetScreenPixelsPerInchOverride(96);
        BuildCharTables(UserDefaultLangId());
        InitDefaultFormats(UserDefaultLangId());
        SetDefaultFontEntry(FontManager().TimesNewRomanEntry());
        CreateServiceBitmaps();
        if (m_styles == TBenchStyles::With)
            CreateColorManager();
        CreateKerningManager();
        if (m_styles == TBenchStyles::With)
            CreateStyleManager();
        CreateTabManager();
    }
    ~TBenchLayoutServices() {
        FreeTabManager();
        if (m_styles == TBenchStyles::With)
            FreeStyleManager();
        FreeKerningManager();
        if (m_styles == TBenchStyles::With)
            FreeColorManager();
        FreeServiceBitmaps();
        platform::SetScreenPixelsPerInchOverride(0);
    }
    TBenchLayoutServices(const TBenchLayoutServices&) = delete;
    TBenchLayoutServices& operator=(const TBenchLayoutServices&) = delete;

private:
    TBenchStyles m_styles;
};
