#pragma once

#include <cstdint>
#include <string>

class TDoc;

// The status bar's panel kinds, in their order.
enum TPanelKind : int32_t {
    kPanelPageSection = 0,
    kPanelLineColumn = 1,
    kPanelModified = 2,
    kPanelInsertMode = 3,
    kPanelStatusIcons = 4,
    kPanelLanguage = 5,
    kPanelSpellcheck = 6,
    kPanelCharsWithoutSpaces = 7,
    kPanelCharsWithSpaces = 8,
    kPanelWords = 9,
    kPanelFileSize = 10,
    kPanelWritingTime = 11,
    kPanelWritingSpeed = 12,
};

// The three status icons of panel 4, left to right.
enum TStatusIcon : int32_t { kIconSafeCopy = 0, kIconRestored = 1, kIconEncrypted = 2 };

// Writing speed shows only after this much writing time.
constexpr double kWritingSpeedAfterMs = 15000;

// Counts of the main text and the notes, for the status bar.
struct TStatusCounts {
    int32_t Words = 0;
    int32_t CharsWithoutSpaces = 0;
    int32_t CharsWithSpaces = 0;
};
TStatusCounts CountStatusText(TDoc& doc);

// What the panels show of the document between two refreshes.
struct TPanelState {
    uint8_t InsertMode = 0;
    // The largest page total shown while the layout still grows.
    int32_t ShownPageTotal = 0;
    int32_t SpellAnimFrame = 0;
};

// The panel's text for the document; "" when the panel shows nothing.
std::string StatusPanelText(TDoc& doc, int32_t kind, TPanelState& state);

std::string WritingTimeText(double milliseconds);
// Empty before kWritingSpeedAfterMs or without typed characters.
std::string WritingSpeedText(int32_t typedChars, double milliseconds);
