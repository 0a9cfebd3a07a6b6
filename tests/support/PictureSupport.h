#pragma once

#include "foundation/pictures/Graphics.h"
#include "foundation/pictures/Png.h"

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

// A PNG of the size whose pixels differ from each other; the shade makes
// pictures of one size differ.
inline std::vector<uint8_t> PngBytes(int32_t w, int32_t h, uint8_t shade = 0) {
    TBitmap b(w, h, TPixelFormat::pf24bit);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w * 3; ++x)
            b.ScanLine(y)[x] = static_cast<uint8_t>(x * 7 + y * 13 + shade);
    TPNGImage png;
    png.Assign(b);
    std::vector<uint8_t> out;
    png.SaveToStream(out);
    return out;
}

// A 192 by 96 pixel PNG: 2880 by 1440 twips at 96 pixels per inch.
constexpr const char* kSmallPngHex =
    "89504e470d0a1a0a0000000d49484452000000c0000000600802000000c4a2eabe000000c14944415478daedd2310d00000cc3b0"
    "22297f2883350e7bf6583282289916ce220106c2401808038181301006c24060200c8481301018080361200c0406c240180803612"
    "0301006c24018080c8481301006020361200c8481c04018080361200c0406c2401808038181301006c24060200c84813010180803"
    "61200c0406c2401808036120301006c24018080c8481301006020361200c8481c04018080361200c0406c2401808038181301006c"
    "24060200c8481301018080361200c8481c040fc58528a24484e20ecee0000000049454e44ae426082";
