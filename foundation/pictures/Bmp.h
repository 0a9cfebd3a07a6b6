#pragma once

#include "foundation/pictures/Graphics.h"

#include <cstdint>
#include <vector>

// BMP files: the file header, a 12-, 40-, 108- or 124-byte info header, an
// optional colour table and the pixels (uncompressed, bit fields, RLE4 and
// RLE8). This is what TBitmap::LoadFromStream and SaveToStream use.

// Replaces the bitmap with the BMP at the reader's position: 1-, 4- and 8-bit
// files become palette bitmaps, 16-bit and 24-bit files 24-bit bitmaps,
// 32-bit files 32-bit bitmaps. Damage raises EAbort.
void ReadBmp(TByteReader& stream, TBitmap& bitmap);
// Appends the bitmap as an uncompressed BMP with a 40-byte info header, rows
// bottom first.
void WriteBmp(const TBitmap& bitmap, std::vector<uint8_t>& stream);
