#pragma once

#include "document/Formats.h"
#include "document/Line.h"
#include "document/TextPos.h"

#include <functional>

class TDoc;

// What the selection asks of the character formats of ranges, the find code,
// the spell checker and the shell. Until those modules install theirs, the
// defaults are the least answers: merges read only the range's start, and
// every notification does nothing.
struct TSelectionServices {
    // fresh: the format becomes the range's own; otherwise the range's format
    // is merged into it.
    std::function<void(TDoc& doc, const TFragment& range, TCharFormat& format, bool fresh)> MergeRangeCharFormat;
    // Whether some character of the range differs from the format in some slot.
    std::function<bool(TDoc& doc, const TFragment& range, const TCharFormat& format)> RangeChangesCharFormat;
    // The range of a mark (the edited header or footer); false when unknown.
    std::function<bool(TDoc& doc, TObjectHandle mark, TFragment& range)> MarkRange;
    std::function<void(TDoc& doc)> ClearFindMarks;
    std::function<void(TDoc& doc)> ResetMisspeltTracking;
    std::function<void()> HideTypingPopups;
};

TSelectionServices& SelectionServices();
// Puts every default back.
void ResetSelectionServices();
