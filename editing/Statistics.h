#pragma once

#include "document/TextPos.h"

#include <cstdint>

class TDoc;

struct TStatisticsCounts {
    int32_t Words = 0;
    int32_t CharsWithoutSpaces = 0;
};

// Words and characters of a range, counted quietly (no repagination, no
// progress): words where Ctrl+Right would stop on a word character.
TStatisticsCounts CountStatistics(TDoc& doc, const TFragment& range);
