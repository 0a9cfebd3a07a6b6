#pragma once

#include "foundation/pictures/Graphics.h"

#include <cstdint>
#include <vector>

// Every pixel's colour (0xRRGGBB), row by row: pictures compare as one list.
inline std::vector<uint32_t> Colors(const TBitmap& b) {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < b.Height(); ++y)
        for (int32_t x = 0; x < b.Width(); ++x)
            out.push_back(b.PixelColor(x, y));
    return out;
}
