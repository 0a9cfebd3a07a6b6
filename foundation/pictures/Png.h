#pragma once

#include "foundation/pictures/Graphics.h"

// A bitmap read from and written as a PNG file. Everything but the two stream
// operations is the bitmap's.
//
// Reading gives, by colour type and bit depth: grey 1 → 1-bit, grey 2 and 4 →
// 4-bit (2-bit samples become 0, 5, 10, 15 over a 16-entry palette that
// repeats the four levels), grey 8 and 16 → 8-bit, palette 1/2/4/8 → 1-, 4-,
// 4- and 8-bit with the PLTE colours, RGB → 24-bit, grey with alpha → 8-bit
// (alpha dropped), RGB with alpha → 24-bit blended over white. 16-bit samples
// keep their high byte. A gAMA chunk before the image data corrects colours.
// CRCs are not checked; a damaged file raises EAbort.
//
// Writing: 1-, 4- and 8-bit bitmaps as palette pictures, anything else first
// turned into 24 bits and written as RGB; never interlaced; chunks IHDR,
// PLTE (palette pictures), one IDAT, IEND.
class TPNGImage : public TBitmap {
public:
    using TBitmap::TBitmap;

    void LoadFromStream(TByteReader& stream) override;
    void SaveToStream(std::vector<uint8_t>& stream) override;

    // Reads the picture with both sides divided by `factor` (1 to
    // kMaxPictureReduction), rounded up, each pixel the mean of its block, as
    // a 24-bit bitmap: a picture shown far smaller than it is decodes without
    // its full pixels ever being held. An interlaced picture is read only
    // whole (factor 1); otherwise it raises EAbort.
    void LoadReduced(TByteReader& stream, int32_t factor);
};

// The largest factor by which a picture is reduced while it is decoded.
constexpr int32_t kMaxPictureReduction = 1024;

// The size that the header of PNG bytes gives; false when they hold none.
bool ReadPngPixelSize(const uint8_t* data, size_t size, int32_t& width, int32_t& height);
