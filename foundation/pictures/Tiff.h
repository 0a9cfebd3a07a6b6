#pragma once

#include "foundation/pictures/Graphics.h"

#include <cstdint>
#include <vector>

// A bitmap read from and written as a TIFF file. Everything but the two
// stream operations is the bitmap's.
//
// Reading takes the last directory of the file's chain and gives a 1-bit
// bitmap for bilevel pictures and a 24-bit bitmap for everything else: RGB of
// 8 and 16 bits (and 5-5-5 in one 16-bit sample), palette pictures of up to 8
// bits, grey of 4, 8 and (uncompressed) 16 bits, CMYK and CIE L*a*b* of 8
// bits; strips or tiles; uncompressed, CCITT modified Huffman, Group 3,
// Group 4, LZW (with the horizontal predictor) and PackBits. Offsets count
// from the reader's position 0. Other combinations of samples load as a blank
// picture; other compressions, and damage, raise EAbort.
//
// Writing turns the bitmap itself into 24 bits and appends a little-endian
// RGB TIFF in one LZW strip with the horizontal predictor.
class TTiffImage : public TBitmap {
public:
    using TBitmap::TBitmap;

    void LoadFromStream(TByteReader& stream) override;
    void SaveToStream(std::vector<uint8_t>& stream) override;
};

// Registers "tif" and "tiff".
void RegisterTiffPictureFormat();
