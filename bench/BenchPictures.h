#pragma once

#include "foundation/pictures/Graphics.h"

#include <cstdint>

// A photo-like 4000 × 3000 picture: smooth gradients with some noise, so
// filters and compressors have real work to do. Every picture benchmark
// measures the same pixels.
template <class TPictureClass>
TPictureClass MakeBenchPicture() {
    TPictureClass image(4000, 3000, TPixelFormat::pf24bit);
    uint32_t seed = 12345;
    for (int32_t y = 0; y < image.Height(); ++y) {
        uint8_t* line = image.ScanLine(y);
        for (int32_t x = 0; x < image.Width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            int noise = int(seed >> 29);
            line[3 * x] = uint8_t(x / 16 + noise);
            line[3 * x + 1] = uint8_t(y / 12 + noise);
            line[3 * x + 2] = uint8_t((x + y) / 28);
        }
    }
    return image;
}
