/*
 * Works out the geometry of one sheet side and draws its cut lines. ChooseSheetGrid takes sizes in
 * twips and picks the columns, rows and sheet orientation. CutLines works in device pixels and
 * returns thin rectangles, which DrawDottedLines inverts dot by dot.
 */
#include "dialogs/printing/SheetLayout.h"

#include <algorithm>
#include <cmath>
#include <utility>

int32_t PagesPerSheet(int32_t index) {
    static const int32_t kPages[kPagesPerSheetCount] = {1, 2, 4, 6, 8, 16};
    // An index outside 0 to 5 is clamped: -1 gives 1 page, 9 gives 16.
    return kPages[std::clamp(index, 0, kPagesPerSheetCount - 1)];
}

TSheetGrid ChooseSheetGrid(int32_t pagesPerSheetIndex, int32_t extentWidth, int32_t extentHeight,
                           int32_t sheetWidth, int32_t sheetHeight) {
    using TAlternatives = std::vector<std::pair<int32_t, int32_t>>;
    static const TAlternatives kGrids[kPagesPerSheetCount] = {
        {{1, 1}}, {{1, 2}, {2, 1}}, {{2, 2}}, {{2, 3}, {3, 2}}, {{2, 4}, {4, 2}}, {{2, 8}, {4, 4}, {8, 2}}};
    const TAlternatives& grids = kGrids[std::clamp(pagesPerSheetIndex, 0, kPagesPerSheetCount - 1)];
    const int32_t small = std::min(sheetWidth, sheetHeight);
    const int32_t large = std::max(sheetWidth, sheetHeight);
    const double w = std::max(1, extentWidth);
    const double h = std::max(1, extentHeight);
    TSheetGrid best;
    // Lower than a real scale, so the first grid tried is taken even at scale 0.
    best.Scale = -1;
    for (const bool landscape : {false, true}) {
        const int32_t sw = landscape ? large : small;
        const int32_t sh = landscape ? small : large;
        for (const auto& [columns, rows] : grids) {
            // The tighter direction limits the scale. With index 1 and both page and sheet 11906 x
            // 16838, one column by two rows gives 0.5 on the portrait sheet; two columns by one
            // row gives about 0.707 on the landscape sheet and wins.
            const double scale = std::min(sw / w / columns, sh / h / rows);
            if (scale > best.Scale)
                best = {columns, rows, landscape, sw, sh, scale};
        }
    }
    return best;
}

std::vector<platform::TRect> CutLines(const platform::TRect& area, int32_t columns, int32_t rows, bool edges) {
    std::vector<platform::TRect> lines;
    const int32_t cellWidth = static_cast<int32_t>(std::lround(double(area.Right - area.Left) / std::max(1, columns)));
    const int32_t cellHeight = static_cast<int32_t>(std::lround(double(area.Bottom - area.Top) / std::max(1, rows)));
    // Between the pairs of facing pages, not between the pages of a pair.
    for (int32_t b = 1; b <= columns / 2 - 1; ++b) {
        // Four columns 250 wide give one line, 500 from the left; two columns give none.
        const int32_t x = area.Left + b * 2 * cellWidth;
        lines.push_back({x, area.Top, x + 1, area.Bottom});
    }
    for (int32_t b = 1; b <= rows - 1; ++b) {
        const int32_t y = area.Top + b * cellHeight;
        lines.push_back({area.Left, y, area.Right, y + 1});
    }
    if (edges) {
        lines.push_back({area.Left, area.Top, area.Left + 1, area.Bottom});
        lines.push_back({area.Right, area.Top, area.Right + 1, area.Bottom});
        lines.push_back({area.Left, area.Top, area.Right, area.Top + 1});
        lines.push_back({area.Left, area.Bottom, area.Right, area.Bottom + 1});
    }
    return lines;
}

void DrawDottedLines(platform::TDeviceContext& dc, const std::vector<platform::TRect>& lines) {
    for (const platform::TRect& line : lines) {
        const bool vertical = line.Right - line.Left == 1;
        if (vertical) {
            // Dots sit at coordinates divisible by three, not at steps from the line's start: a
            // line from 10 to 20 gets 12, 15 and 18.
            for (int32_t y = line.Top; y < line.Bottom; ++y)
                if (y % 3 == 0)
                    dc.InvertRect({line.Left, y, line.Left + 1, y + 1});
        } else {
            for (int32_t x = line.Left; x < line.Right; ++x)
                if (x % 3 == 0)
                    dc.InvertRect({x, line.Top, x + 1, line.Top + 1});
        }
    }
}
