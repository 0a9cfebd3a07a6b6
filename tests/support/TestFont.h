#pragma once

#include "foundation/drawing/FontManager.h"
#include "platform/FontEngine.h"

#include <cstdint>
#include <string>

// The fixed-metrics test font of tests/data/fonts (tools/gen_test_font.py):
// every character of code page 1252 advances half the em (1024 of 2048
// units); ascent 1536 and descent 512 units, no line gap, no kerning. Its
// italic face has the same glyphs and metrics.
inline constexpr const char* kTestFontName = "Qul Test Mono";

inline std::string TestFontPath() { return std::string(QUL_TEST_DATA) + "/fonts/QulTestMono.ttf"; }
inline std::string TestItalicFontPath() { return std::string(QUL_TEST_DATA) + "/fonts/QulTestMono-Italic.ttf"; }

// Makes the font's faces known to the process (once) and to the font manager
// when one exists. False when a file cannot be loaded.
inline bool LoadTestFont() {
    static const bool added =
        platform::AddPrivateFontFile(TestFontPath()) && platform::AddPrivateFontFile(TestItalicFontPath());
    if (added && FontManagerExists() && FontManager().FindFamily(kTestFontName) < 0) {
        FontManager().FontListChanged();
    }
    return added && (!FontManagerExists() || FontManager().FindFamily(kTestFontName) >= 0);
}

// The font manager's registry entry of the test font (a character format's
// font slot). Needs the font manager.
inline int32_t TestFontEntry() {
    LoadTestFont();
    return FontManager().FontIndex(kTestFontName, platform::kCharsetAnsi, TFontManager::TShortening::No);
}
