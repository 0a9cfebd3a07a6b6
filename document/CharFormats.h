#pragma once

#include "foundation/drawing/Colors.h"
#include "foundation/text/Formats.h"

#include <cstdint>
#include <functional>

class TDoc;

// Mouse tool modes of the main window that change what typing gives.
enum TMouseTool : int32_t {
    kMouseToolNone = 0,
    kMouseToolFormatBrush = 2,
    kMouseToolHighlight = 4,
    kMouseToolFontColor = 5,
};

// What the typing format needs of the editing subsystem and the main window.
// Until they install theirs, typed text keeps the language and font it has and
// no mouse tool is active. ResetTypingServices puts those defaults back.
struct TTypingServices {
    // The language and font for typed text in the given font: both start as
    // the current ones and are changed in place.
    std::function<void(TDoc& doc, int32_t font, int32_t& language, int32_t& resultFont)>
        ApplyInputLanguage;
    std::function<int32_t()> MouseToolMode;
    // The Format Brush's format; undefined slots are not brushed on.
    std::function<TCharFormat()> FormatBrush;
    // The colour of the Highlight or Font colour tool, whichever is active.
    std::function<TColor()> ToolColor;
};
TTypingServices& TypingServices();
void ResetTypingServices();

// The format of one character: the document's default format changed by every
// attribute item before it (the paragraph is normalised first). An index past
// the paragraph's end is read as its last character.
TCharFormat FormatOfChar(TDoc& doc, int32_t par, int32_t charIndex);
