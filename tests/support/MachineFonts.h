#pragma once

#include "platform/FontEngine.h"

#include <string>
#include <string_view>

// The machine fonts that tests measure and draw with, each with the Debian
// package that tools/setup installs it from, so that a test failing for
// want of one says what to install.
struct TMachineFont {
    const char* Family;
    const char* Package;
};

inline constexpr TMachineFont kMachineFonts[] = {
    {"Liberation Serif", "fonts-liberation2"},
    {"Liberation Sans", "fonts-liberation2"},
    {"Liberation Mono", "fonts-liberation2"},
    {"Carlito", "fonts-crosextra-carlito"},
    {"Caladea", "fonts-crosextra-caladea"},
    {"DejaVu Sans", "fonts-dejavu-core"},
    {"Standard Symbols PS", "fonts-urw-base35"},
    {"Nimbus Roman", "fonts-urw-base35"},
    {"Noto Sans CJK SC", "fonts-noto-cjk"},
};

// The family that holds the Chinese, Japanese and Korean characters.
inline constexpr const char* kCjkFamily = "Noto Sans CJK SC";

// For a failure message: the font and the package it comes from.
inline std::string MachineFontNote(std::string_view family) {
    for (const TMachineFont& font : kMachineFonts)
        if (family == font.Family)
            return "needs the font \"" + std::string(family) + "\" of " + font.Package +
                   ", which tools/setup installs";
    return "needs the machine font \"" + std::string(family) + "\"";
}

// The fonts of the table that this machine lacks, with their packages; empty
// when it has them all.
inline std::string MissingMachineFonts() {
    std::string missing;
    for (const TMachineFont& font : kMachineFonts) {
        bool found = false;
        for (const platform::TFontFamilyInfo& family : platform::FontFamilies())
            found = found || family.Name == font.Family;
        if (!found)
            missing += std::string(missing.empty() ? "" : ", ") + "\"" + font.Family + "\" (" + font.Package + ")";
    }
    return missing;
}
