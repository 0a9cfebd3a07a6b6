#pragma once

#include "foundation/pictures/Graphics.h"

#include <functional>
#include <memory>
#include <vector>

// Changing the colour depth of bitmaps: exact palettes for pictures of few
// colours, reduction to 2 .. 256 colours, and small pixel operations.
// Colour values are 0xRRGGBB.

// Told the number of rows done after each row of a long operation.
using TProgressCallback = std::function<void(int32_t position)>;

// When on, ReduceBitmapToExactPalette makes 8-bit pictures for 3 to 16
// colours. Off by default.
bool ForceEightBitPalette();
void SetForceEightBitPalette(bool on);

// Adds each distinct colour of a 24-bit bitmap to the list (rows from the
// bottom, pixels from the right), stopping after the row at which the list
// passes 256 colours; a transparent bitmap adds white when absent.
void CountBitmapColors(const TBitmap& bitmap, std::vector<uint32_t>& colors);

// Turns the bitmap into a 1-, 4- or 8-bit bitmap whose palette is its own
// colours in ascending value order; with more than 256 colours it stays
// 24-bit. Pixels of a transparent bitmap's transparent colour become white.
void ReduceBitmapToExactPalette(TBitmap& bitmap);

// A new 8-bit bitmap of at most 2^(level + 1) colours (level 0 .. 7; 0 is
// black and white). The source is turned into 24 bits first.
std::unique_ptr<TBitmap> ReduceColors(TBitmap& bitmap, int32_t level,
                                      const TProgressCallback& progress = {});
// The octree path of ReduceColors, dithered from level 5 up.
std::unique_ptr<TBitmap> ReduceColorsByOctree(TBitmap& bitmap, int32_t level,
                                              const TProgressCallback& progress = {});

// A quarter turn anticlockwise: pixel (x, y) goes to (y, width - 1 - x);
// format and palette stay.
void RotateBitmap90(TBitmap& bitmap);

// Turns the bitmap into 24 bits and moves every channel 70 % of the way to white.
void LightenBitmap(TBitmap& bitmap);
