/*
 * Reads BMP pictures into a TBitmap and writes a TBitmap as an uncompressed BMP. Reading goes
 * through the file header, ReadHeader, the colour table of depths up to 8 bits, and then the
 * pixels, which are either run-length decoded by ReadRle or taken row by row. The functions share
 * one reader, so each relies on the position the previous one left. The picture is built in a
 * local bitmap and moved to the caller's only when complete; a header or row that is refused
 * throws EAbort and leaves the caller's bitmap unchanged.
 */
#include "foundation/pictures/Bmp.h"

#include "foundation/base/Errors.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitFields = 3;
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;

// What ReadHeader makes of either header layout. The masks stay 0 unless the file gives them or
// the picture is plain 16-bit.
struct TBmpHeader {
    int32_t Width = 0;
    int32_t Height = 0; // always positive; TopDown says which row comes first
    bool TopDown = false;
    uint16_t BitCount = 0;
    uint32_t Compression = kBiRgb;
    uint32_t ColorsUsed = 0;
    uint32_t Masks[3] = {0, 0, 0}; // red, green, blue
    bool Core = false;             // 12-byte header, 3-byte palette entries
};

// A channel of a bit-field pixel, scaled to 8 bits.
struct TChannel {
    uint32_t Mask = 0;
    int Shift = 0;
    uint32_t Max = 0;

    // Mask 0x03E0 gives Shift 5 and Max 31. A mask of 0 keeps Max 0, which Get answers with 0;
    // going on would shift by 32, which is undefined.
    explicit TChannel(uint32_t mask) : Mask(mask) {
        if (mask == 0)
            return;
        Shift = std::countr_zero(mask);
        Max = mask >> Shift;
    }
    uint8_t Get(uint32_t pixel) const {
        if (Max == 0)
            return 0;
        // Scales to 0..255, with Max / 2 added to round to nearest: v = 16 of 31 gives (4080 + 15)
        // / 31 = 132. The product is 64 bits wide because a mask may cover up to 32 bits.
        uint64_t v = (pixel & Mask) >> Shift;
        return uint8_t(std::min<uint64_t>(255, (v * 255 + Max / 2) / Max));
    }
};

// `start` is the position of the "BM" signature. On return the reader stands behind the header and
// any masks that follow it, where a colour table begins.
TBmpHeader ReadHeader(TByteReader& s, size_t start) {
    TBmpHeader h;
    uint32_t headerSize = s.U32LE();
    // The short header has unsigned 16-bit sides and no compression field, so its pictures are
    // always bottom-up and uncompressed. Sizes from 13 to 39 are refused below.
    if (headerSize == 12) {
        h.Core = true;
        h.Width = s.U16LE();
        h.Height = s.U16LE();
        s.U16LE(); // planes
        h.BitCount = s.U16LE();
    } else if (headerSize >= kInfoHeaderSize) {
        h.Width = s.I32LE();
        int32_t height = s.I32LE();
        s.U16LE(); // planes
        h.BitCount = s.U16LE();
        h.Compression = s.U32LE();
        s.Skip(12); // image size, resolution
        h.ColorsUsed = s.U32LE();
        s.U32LE(); // important colours
        // This value has no positive counterpart in 32 bits, so the negation below would overflow.
        if (height == INT32_MIN)
            throw EAbort();
        h.TopDown = height < 0;
        h.Height = height < 0 ? -height : height;
        if (h.Compression == kBiBitFields) {
            // Version 2 and later headers hold the masks; a 40-byte one is followed by them.
            for (uint32_t& mask : h.Masks)
                mask = s.U32LE();
            // A longer header contains the masks and may have more fields to jump over. After a
            // 40-byte header the reader must stay where it is, since seeking to the header's end
            // would go back to the masks.
            if (headerSize > kInfoHeaderSize)
                s.Seek(start + kFileHeaderSize + headerSize);
        } else {
            s.Seek(start + kFileHeaderSize + headerSize);
        }
    } else {
        throw EAbort();
    }
    // Checked here, before ReadBmp makes a bitmap of this size.
    CheckPictureSize(h.Width, h.Height);
    switch (h.BitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: throw EAbort();
    }
    // Run-length coding must match its depth, and bit fields need 16 or 32 bits; ReadBmp relies on
    // this when it takes a bit-field pixel to be 2 or 4 bytes.
    bool known = h.Compression == kBiRgb || (h.Compression == kBiRle8 && h.BitCount == 8) ||
                 (h.Compression == kBiRle4 && h.BitCount == 4) ||
                 (h.Compression == kBiBitFields && (h.BitCount == 16 || h.BitCount == 32));
    if (!known || (h.TopDown && (h.Compression == kBiRle8 || h.Compression == kBiRle4)))
        throw EAbort();
    // Plain 16-bit pixels hold five bits per colour. Giving them masks lets ReadBmp treat them
    // like bit fields.
    if (h.BitCount == 16 && h.Compression == kBiRgb) {
        h.Masks[0] = 0x7C00;
        h.Masks[1] = 0x03E0;
        h.Masks[2] = 0x001F;
    }
    return h;
}

TPalette ReadColorTable(TByteReader& s, const TBmpHeader& h) {
    // Called only for depths up to 8 bits, so the shift gives at most 256.
    uint32_t most = 1u << h.BitCount;
    // For 8 bits, a stated count of 16 reads 16 entries, while 0 or 300 reads 256.
    uint32_t count = h.ColorsUsed == 0 || h.ColorsUsed > most ? most : h.ColorsUsed;
    TPalette palette(count);
    for (TPaletteEntry& e : palette) {
        e.Blue = s.U8();
        e.Green = s.U8();
        e.Red = s.U8();
        if (!h.Core)
            s.U8();
    }
    return palette;
}

// Row y of the file (bottom row first unless top-down) as a bitmap row.
int32_t TargetRow(const TBmpHeader& h, int32_t fileRow) {
    return h.TopDown ? fileRow : h.Height - 1 - fileRow;
}

// Decodes pairs of bytes: a count above 0 repeats the value, and a count of 0 makes the value a
// command. x is not wrapped at the row's width; only the end-of-line command returns it to 0.
// Decoding ends at the end-of-bitmap command or once the last row is passed.
void ReadRle(TByteReader& s, const TBmpHeader& h, TBitmap& bitmap) {
    bool four = h.Compression == kBiRle4;
    int32_t x = 0, row = 0;
    auto put = [&](uint8_t index) {
        if (row < h.Height)
            bitmap.SetPixelIndex(x, TargetRow(h, row), index);
        ++x;
    };
    while (row < h.Height) {
        uint8_t count = s.U8();
        uint8_t value = s.U8();
        if (count > 0) {
            // In the 4-bit form the two halves of the value alternate, high half first: count 5
            // with value 0x12 gives 1, 2, 1, 2, 1.
            for (int i = 0; i < count; ++i)
                put(four ? uint8_t(i & 1 ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++row;
        } else if (value == 1) { // end of bitmap
            return;
        } else if (value == 2) { // delta
            // Moves right and on by whole rows without writing, so the pixels passed over keep
            // what the new bitmap held.
            x += s.U8();
            row += s.U8();
        } else { // absolute run of `value` pixels, padded to 16 bits
            // Values here are 3 to 255. Five 4-bit pixels take 3 bytes, and the odd length means
            // one padding byte is skipped after them.
            size_t bytes = four ? (size_t(value) + 1) / 2 : value;
            const uint8_t* p = s.Here();
            s.Skip(bytes);
            for (int i = 0; i < value; ++i)
                put(four ? uint8_t(i & 1 ? p[i / 2] & 0x0F : p[i / 2] >> 4) : p[i]);
            if (bytes & 1)
                s.Skip(1);
        }
    }
}

} // namespace

void ReadBmp(TByteReader& s, TBitmap& bitmap) {
    // Offsets in the file count from here, so a picture that starts in the middle of a stream is
    // read correctly.
    size_t start = s.Position();
    if (s.U8() != 'B' || s.U8() != 'M')
        throw EAbort();
    s.U32LE(); // file size, often wrong
    s.U32LE();
    uint32_t pixelOffset = s.U32LE();
    TBmpHeader h = ReadHeader(s, start);

    TPalette palette;
    if (h.BitCount <= 8)
        palette = ReadColorTable(s, h);
    // The offset may leave a gap after the colour table. An offset of 0 means the pixels are taken
    // from where the reader stands.
    if (pixelOffset != 0)
        s.Seek(start + pixelOffset);

    // 16-bit pictures have no format of their own here and become 24-bit.
    TPixelFormat format = h.BitCount == 1 ? TPixelFormat::pf1bit
                          : h.BitCount == 4 ? TPixelFormat::pf4bit
                          : h.BitCount == 8 ? TPixelFormat::pf8bit
                          : h.BitCount == 32 ? TPixelFormat::pf32bit
                                             : TPixelFormat::pf24bit;
    TBitmap result(0, 0, format);
    result.SetPalette(palette);
    result.SetSize(h.Width, h.Height);

    if (h.Compression == kBiRle8 || h.Compression == kBiRle4) {
        ReadRle(s, h, result);
        bitmap = std::move(result);
        return;
    }

    // File rows are padded to whole 4-byte units: a 24-bit row of 5 pixels has 120 bits, (120 +
    // 31) / 32 = 4 units, so 16 bytes.
    size_t fileStride = (size_t(h.Width) * h.BitCount + 31) / 32 * 4;
    TChannel red(h.Masks[0]), green(h.Masks[1]), blue(h.Masks[2]);
    bool fields = h.BitCount == 16 || h.Compression == kBiBitFields;
    for (int32_t fileRow = 0; fileRow < h.Height; ++fileRow) {
        // The row is read through a plain pointer below, so all its bytes must be present first.
        if (s.Remaining() < fileStride)
            throw EAbort();
        const uint8_t* in = s.Here();
        uint8_t* out = result.ScanLine(TargetRow(h, fileRow));
        if (!fields) {
            // Indexed, 24-bit and plain 32-bit rows are copied as they are; the smaller of the two
            // row lengths keeps the copy inside both rows.
            std::memcpy(out, in, std::min<size_t>(fileStride, size_t(result.BytesPerLine())));
        } else {
            int bytes = h.BitCount / 8;
            int outBytes = h.BitCount == 32 ? 4 : 3;
            for (int32_t x = 0; x < h.Width; ++x) {
                const uint8_t* p = in + size_t(x) * size_t(bytes);
                uint32_t pixel = bytes == 2 ? uint32_t(p[0] | p[1] << 8)
                                            : uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
                uint8_t* q = out + size_t(x) * size_t(outBytes);
                // Pixels are stored blue, green, red: the 16-bit pixel 0x7C00 becomes 0, 0, 255. A
                // fourth byte is left untouched.
                q[0] = blue.Get(pixel);
                q[1] = green.Get(pixel);
                q[2] = red.Get(pixel);
            }
        }
        s.Skip(fileStride);
    }
    bitmap = std::move(result);
}

// Appends to `out` and keeps what it already holds; the offsets written count from the start of
// this picture.
void WriteBmp(const TBitmap& bitmap, std::vector<uint8_t>& out) {
    int32_t bits = BitsPerPixel(bitmap.PixelFormat());
    uint32_t colors = IsPaletteFormat(bitmap.PixelFormat()) ? uint32_t(bitmap.Palette().size()) : 0;
    uint32_t stride = uint32_t(bitmap.BytesPerLine());
    uint32_t imageSize = stride * uint32_t(bitmap.Height());
    // With 256 colours the pixels start at 14 + 40 + 1024 = 1078; without a palette, at 54.
    uint32_t offset = kFileHeaderSize + kInfoHeaderSize + 4 * colors;
    out.reserve(out.size() + offset + imageSize);
    out.push_back('B');
    out.push_back('M');
    AppendU32LE(out, offset + imageSize);
    AppendU32LE(out, 0);
    AppendU32LE(out, offset);
    AppendU32LE(out, kInfoHeaderSize);
    AppendU32LE(out, uint32_t(bitmap.Width()));
    // A positive height declares the bottom row first, which the loop at the end must match.
    AppendU32LE(out, uint32_t(bitmap.Height()));
    AppendU16LE(out, 1);
    AppendU16LE(out, uint16_t(bits));
    AppendU32LE(out, kBiRgb);
    AppendU32LE(out, imageSize);
    AppendU32LE(out, 3780); // 96 pixels per inch
    AppendU32LE(out, 3780);
    AppendU32LE(out, colors);
    AppendU32LE(out, 0);
    for (uint32_t i = 0; i < colors; ++i) {
        const TPaletteEntry& e = bitmap.Palette()[i];
        out.insert(out.end(), {e.Blue, e.Green, e.Red, 0});
    }
    for (int32_t y = bitmap.Height() - 1; y >= 0; --y) {
        const uint8_t* row = bitmap.ScanLine(y);
        out.insert(out.end(), row, row + stride);
    }
}
