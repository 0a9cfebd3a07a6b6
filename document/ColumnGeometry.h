#pragma once

#include "document/Sections.h"
#include "foundation/text/Formats.h"

#include <cstdint>

// Where the columns of a section lie on its page, in twips relative to the
// left text edge. A column's area runs from its left boundary to its right
// boundary; the separator line between columns lies on the left boundary.

// Column n's geometry for the text width of the page settings. A single
// column of equal width is the whole text width. A count outside 1 .. 64
// (damaged or undefined) is read as the nearest of them, and n as the nearest
// existing column.
void GetColumnBounds(const TSectionFormat& format, const TPageParams& params, int32_t n, TColumnEntry& out);

// Unequal columns: rescales the widths so that widths and the spacings
// between columns fill the text width. Equal columns, a single column and
// columns without any width are left as they are.
void FitColumnWidths(TSectionFormat& format, const TPageParams& params);
