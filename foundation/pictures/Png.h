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
};
