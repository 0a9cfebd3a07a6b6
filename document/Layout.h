#pragma once

#include "document/Line.h"
#include "foundation/text/Formats.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TDoc;
class TDocObject;
class TPar;
struct TSharedFont;
class TKerningPairs;

namespace platform {
class TDeviceContext;
}

// The font that line layout measures with: what TDoc::SelectFormatFont last
// selected. Ascent and descent are those of the full-size font even while a
// raised or lowered script font does the measuring, so that such text keeps
// the line's baseline.
struct TLayoutFont {
    const TSharedFont* Font = nullptr; // measures; null without a font manager
    int32_t Ascent = 0;
    int32_t Descent = 0;
    // Pairs of the main font when the format's size reaches its kerning
    // threshold; null otherwise.
    const TKerningPairs* Pairs = nullptr;
    // The font's own charset does not map bytes one for one onto the cached
    // widths, so every character is measured as UTF-16.
    bool NeedsUnicodeMeasuring = false;
};

// The program-wide layout font and the memory device context that every
// paragraph is measured in (the shared service context).
TLayoutFont& LayoutFont();
platform::TDeviceContext* LayoutDC();

// The width of one UTF-16 unit in the font of the layout state.
int32_t LayoutCharWidth32(char32_t c);
// The width of an 8-bit character in the font of the layout state, as line
// layout measures it.
int32_t LayoutByteWidth(uint8_t c);

// The line-spacing rule of a paragraph applied to a line's natural height
// (ascent + descent) and its text height (text ascent + descent), in
// unzoomed pixels.
int32_t LineHeight(const TDoc& doc, const TParFormat& format, int32_t natural, int32_t textHeight);

// What layout asks of modules that are built later; each default is the
// answer of an engine without them. Empty functions restore the defaults.
struct TLayoutServices {
    // The picture scale of a list marker's picture bullet; default: the
    // object's own scale.
    std::function<bool(const TPar& owner, int32_t& horizontal, int32_t& vertical)> MarkerPictureScale;
};
TLayoutServices& LayoutServices();
void ResetLayoutServices();

// Builds the line again over exactly its own stream bytes at the document's
// zoom (kFlagRemeasuring and kFlagZoomedConversions), where no overflow test
// applies, and leaves the measured positions in `zoomed`. The line itself
// keeps its layout.
// False when layout is busy with another paragraph.
bool RemeasureLine(TLine& line, TLinePositions& zoomed);

// How many lines were built (or built again) since the program started.
uint64_t LinesBuiltSoFar();

// Exact line spacing: a line may be shorter than its text and draw over the
// line above.
bool HasExactLineSpacing(const TParFormat& format);

// An edit's reach in a paragraph that is broken again from a line on. The
// old lines from that line on are handed over; breaking stops at the first
// new line that starts where an old line started, moved by the edit (same
// character, stream offset, format and width), among the old lines that
// started at `MinOldChar` or later: that old line and all after it are
// taken back. The old lines not taken back stay in `Old` for the caller.
struct TLineResync {
    int32_t MinOldChar = 0;
    int32_t CharDelta = 0;
    int32_t StreamDelta = 0;
    TLineList Old;
    int32_t NewLines = 0;
    int32_t Taken = 0;
};
// Width in layout units, as TPar::BreakLines takes it.
void BreakLinesAgain(TPar& par, int32_t firstLine, int32_t width, TLineResync& resync);

// The paragraph whose list marker the given paragraph is, or null when it is
// an ordinary paragraph.
const TPar* ListMarkerOwner(const TPar& par);
// A list label's characters without a closing paragraph mark: none means
// no label is shown.
int32_t MarkerTextLength(const TPar& marker);
