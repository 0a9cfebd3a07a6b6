#pragma once

#include "platform/DeviceContext.h"

#include <cstdint>
#include <vector>

// The geometry of one sheet side with several pages per sheet: the grid of
// cells and the sheet's orientation, and the cut lines of booklet sheets.

// Pages per sheet side of the entries "1 page" ... "16 pages".
constexpr int kPagesPerSheetCount = 6;
int32_t PagesPerSheet(int32_t index);

struct TSheetGrid {
    int32_t Columns = 1;
    int32_t Rows = 1;
    bool Landscape = false;
    int32_t SheetWidth = 0; // twips
    int32_t SheetHeight = 0;
    double Scale = 1.0;     // of the largest page in its cell
};

// The grid with the largest page scale for pages of extentWidth x
// extentHeight twips on the sheet (either side first), trying the portrait
// sheet then the landscape one and each grid in order; the first wins a tie.
TSheetGrid ChooseSheetGrid(int32_t pagesPerSheetIndex, int32_t extentWidth, int32_t extentHeight,
                           int32_t sheetWidth, int32_t sheetHeight);

// The dotted cut lines of a booklet side whose cells cover `area` (device
// pixels): between the pairs of columns, between the rows, and the edges of
// the area when `edges`. Each line is a 1-pixel-wide rectangle.
std::vector<platform::TRect> CutLines(const platform::TRect& area, int32_t columns, int32_t rows, bool edges);

// Inverts every third pixel of each line, so that it shows on light and
// dark print.
void DrawDottedLines(platform::TDeviceContext& dc, const std::vector<platform::TRect>& lines);
