/*
 * Prepares the layout font state for a character format: font, ascent, descent, measuring mode and
 * kerning pairs. The main font comes first and supplies the metrics; depending on the flags, a
 * smaller script font may then replace it for measuring, and pairs may be added.
 */
#include "document/Document.h"
#include "document/Layout.h"
#include "foundation/base/Arithmetic.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/drawing/Kerning.h"

namespace {

// The registry charset is checked first, so a listed East Asian entry counts even when a
// substitute font is used. An entry outside the registry is taken as ANSI, leaving the decision to
// the font's own metrics.
bool NeedsUnicodeMeasuring(const TSharedFont& font) {
    if (!FontManagerExists())
        return false;
    const int32_t entry = font.Format[kCharFont];
    const auto& registry = FontManager().Registry();
    int32_t own = platform::kCharsetAnsi;
    if (entry >= 0 && static_cast<size_t>(entry) < registry.size())
        own = registry[static_cast<size_t>(entry)]->Charset;
    if (own == platform::kCharsetShiftJis || own == platform::kCharsetGb2312 || own == platform::kCharsetChineseBig5)
        return true;
    // The charset the font was made in stands for its substitute's.
    const int32_t used = font.Metrics.Charset;
    return !(used == platform::kCharsetAnsi || used == platform::kCharsetSymbol || used == platform::kCharsetDefault);
}

} // namespace

void TDoc::SelectFormatFont(const TCharFormat& format, int32_t flags) {
    TLayoutFont& state = LayoutFont();
    platform::TDeviceContext* dc = LayoutDC();
    if (!FontManagerExists() || !dc) {
        // Clears pointers left from an earlier selection.
        state = TLayoutFont{};
        return;
    }
    const bool smallCaps = (format[kCharSmallCaps] & 0xFF) != 0;
    const int32_t fullSize = format[kCharSize];
    int32_t size = fullSize;
    // A size of 20 becomes 16.
    if ((flags & kSelectSmallCapsSize) && smallCaps)
        size = MulDiv(size, 80, 100);
    auto heightOf = [&](int32_t s) {
        return (flags & kSelectZoomed) ? FontSizeToZoomedLogHeight(s) : FontSizeToLogHeight(s);
    };
    const int32_t height = heightOf(size);
    TFontManager& manager = FontManager();
    TSharedFont& font = manager.SelectFont(format, height, TFontManager::TPreview::No, TFontManager::TSelect::Yes, *dc);
    state.Font = &font;
    state.Ascent = font.Ascent;
    state.Descent = font.Descent;
    state.NeedsUnicodeMeasuring = NeedsUnicodeMeasuring(font);
    state.Pairs = nullptr;

    const int32_t script = format[kCharScript];
    if ((flags & kSelectScriptFont) && script != 0 && script != kUndefinedAttr) {
        // Both factors start from the full size, which avoids rounding twice: 80% of 65% is 52%,
        // so 100 gives 52 with small caps and 65 without.
        const int32_t scriptSize = ((flags & kSelectSmallCapsSize) && smallCaps) ? MulDiv(fullSize, 5200, 10000)
                                                                                 : MulDiv(fullSize, 65, 100);
        // The script font measures; the metrics stay the full-size font's.
        state.Font = &manager.SelectFont(format, heightOf(scriptSize), TFontManager::TPreview::No,
                                         TFontManager::TSelect::Yes, *dc);
    }

    const int32_t threshold = format[kCharKerning];
    // The reduced size is compared: small caps at 20 measure as 16 and miss a threshold of 18.
    if ((flags & kSelectKerningPairs) && threshold > 0 && size >= threshold && KerningManagerExists()) {
        if (flags & kSelectIntoGivenDC) {
            state.Pairs = &KerningManager().SelectPairs(format, height, *dc);
        } else {
            // The pairs are read from the font in the context: the main font.
            const platform::TFontRef previous = dc->Font();
            dc->SelectFont(font.Font);
            state.Pairs = &KerningManager().SelectPairs(format, height, *dc);
            dc->SelectFont(previous);
        }
    }
}
