#pragma once

#include <cstdint>
#include <functional>

class TDoc;

// Whether paragraph `par` (below `count`) lies near the pages around the
// view, the caret or the selection's anchor: those paragraphs keep what the
// idle releases of line positions and plain text would give up.
std::function<bool(int32_t par)> NearViewOrCaret(const TDoc& doc, int32_t count);
