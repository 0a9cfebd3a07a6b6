#pragma once

#include "document/Line.h"
#include "document/TextPos.h"
#include "foundation/text/Formats.h"

#include <functional>

class TDoc;

// What the selection asks of the find code, the spell checker and the shell.
// Until those modules install theirs, every notification does nothing.
struct TSelectionServices {
    // The range of a mark (the edited header or footer); false when unknown.
    std::function<bool(TDoc& doc, TObjectHandle mark, TFragment& range)> MarkRange;
    std::function<void(TDoc& doc)> ClearFindMarks;
    std::function<void(TDoc& doc)> ResetMisspeltTracking;
    std::function<void()> HideTypingPopups;
};

TSelectionServices& SelectionServices();
// Puts every default back.
void ResetSelectionServices();
