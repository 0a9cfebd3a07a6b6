#pragma once

#include "foundation/pictures/Graphics.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The lower layer of GIF pictures: the variable-length LZW coding of a
// frame's image data and the colour reduction that brings any bitmap down to
// 8 bits before it is written.

// The shape of a pixel buffer that DecodeLzw fills: BitsPerPixel is 1, 4 or 8,
// rows are padded to whole 32-bit words and stored bottom row first, as in a
// BMP file.
struct TLzwBitmapHeader {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitsPerPixel = 8;
};

// Bytes of one padded row.
size_t LzwRowStride(const TLzwBitmapHeader& header);

// Decodes image data (the minimum code size byte, the data sub-blocks and the
// zero terminator) at the stream's position into pixels, which must hold
// LzwRowStride × Height bytes and be zero-filled: pixels that the data does
// not reach stay 0. Interlaced data fills its rows in the four GIF passes.
// Palette indexes beyond 2^BitsPerPixel - 1 are clamped to it.
//
// Data that runs out before the end code raises EAbort. Damage that the data
// shows by itself (a minimum code size outside 2 .. 9, a code beyond the
// table's next free code, a code that needs a table entry right after a
// clear code) ends the decoding quietly. colorBits is the frame's colour
// table size in bits.
void DecodeLzw(TByteReader& stream, const TLzwBitmapHeader& header, bool interlaced, uint8_t* pixels,
               size_t pixelBytes, int32_t colorBits);

// Appends the bitmap's pixels (a 1-, 4- or 8-bit bitmap; anything else raises
// EAbort) as GIF image data: the minimum code size byte, sub-blocks of up to
// 255 bytes and the zero terminator. The encoder clears its table before it
// would assign code 4095, so no code above 4094 is written.
void EncodeLzw(std::vector<uint8_t>& stream, const TBitmap& bitmap);

// A new 8-bit bitmap of the picture with a palette of at most 256 of its
// colours, the most frequent first; the rest of the palette is grey 128. When
// the picture has more than 2049 colours, low bits are masked off blue, red
// and green in turn until no more than 2049 remain; every colour that did not
// get an entry takes the nearest one.
TBitmap ReduceBitmapByHistogram(const TBitmap& bitmap);
