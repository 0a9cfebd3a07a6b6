/*
 * Decodes a Targa stream in file order: header, identification bytes, colour map, then rows.
 * ReadRow brings both plain and run-length data to the same form, and LoadFromStream places that
 * row according to the descriptor's direction bits. Every part must be consumed in full, even
 * where its values are dropped, or the following part starts at the wrong byte. The picture is
 * built in a local bitmap and handed over last, so damage leaves the object's own pixels as they
 * were.
 */
#include "foundation/pictures/Targa.h"

#include "foundation/base/Errors.h"

#include <algorithm>
#include <array>

namespace {

struct TTargaHeader {
    uint8_t IdLength;
    uint8_t ColorMapType;
    uint8_t ImageType;
    uint16_t ColorMapFirst;
    uint16_t ColorMapLength;
    uint8_t ColorMapEntrySize;
    uint16_t Width;
    uint16_t Height;
    uint8_t Depth;
    uint8_t Descriptor;
};

// Set when the file's first row is the top one; without it rows run from the bottom up.
constexpr uint8_t kTopDown = 0x20;
constexpr uint8_t kRightToLeft = 0x10;

// Read field by field, since the file's fields are packed and little-endian while the struct may
// have padding.
TTargaHeader ReadHeader(TByteReader& s) {
    TTargaHeader h;
    h.IdLength = s.U8();
    h.ColorMapType = s.U8();
    h.ImageType = s.U8();
    h.ColorMapFirst = s.U16LE();
    h.ColorMapLength = s.U16LE();
    h.ColorMapEntrySize = s.U8();
    s.Skip(4); // origin
    h.Width = s.U16LE();
    h.Height = s.U16LE();
    h.Depth = s.U8();
    h.Descriptor = s.U8();
    // Types 9 to 11 are the run-length forms of 1 to 3; ReadRow relies on this when it tests for 9
    // and above.
    switch (h.ImageType) {
    case 1: case 2: case 3: case 9: case 10: case 11: break;
    default: throw EAbort();
    }
    // Depth 4 is a valid header value, but no reader of it exists.
    switch (h.Depth) {
    case 1: case 8: case 16: case 24: case 32: break;
    default: throw EAbort();
    }
    CheckPictureSize(h.Width, h.Height);
    return h;
}

// 6-bit red, green, blue.
using TSixBitPalette = std::array<std::array<uint8_t, 3>, 256>;

TSixBitPalette ReadPalette(TByteReader& s, const TTargaHeader& h) {
    TSixBitPalette palette{};
    if (h.ColorMapType == 0) {
        // Without a map, 8-bit samples are grey, so a ramp stands in: 128 becomes 128 * 63 / 255 =
        // 31, which LoadFromStream turns into 124.
        if (h.Depth == 8)
            for (int i = 0; i < 256; ++i)
                palette[size_t(i)].fill(uint8_t(i * 63 / 255));
        return palette;
    }
    uint8_t size = h.ColorMapEntrySize;
    for (uint32_t i = 0; i < h.ColorMapLength; ++i) {
        // May pass 255; such entries are still read, to keep the stream in step, but not stored.
        uint32_t index = uint32_t(h.ColorMapFirst) + i;
        std::array<uint8_t, 3> rgb{};
        if (size == 15 || size == 16) {
            uint16_t v = s.U16LE();
            // Five bits doubled make six: 31 becomes 62.
            rgb = {uint8_t((v >> 10 & 31) * 2), uint8_t((v >> 5 & 31) * 2), uint8_t((v & 31) * 2)};
        } else if (size == 24 || size == 32) {
            uint8_t b = s.U8(), g = s.U8(), r = s.U8();
            if (size == 32)
                s.U8();
            rgb = {uint8_t(r >> 2), uint8_t(g >> 2), uint8_t(b >> 2)};
        } else {
            // Entries of other sizes are passed over so the pixels start in the right place.
            s.Skip((size_t(size) + 7) / 8);
            continue;
        }
        if (index < 256)
            palette[index] = rgb;
    }
    return palette;
}

// One pixel of depth 16, 24 or 32 as blue, green, red.
void ReadColor(TByteReader& s, uint8_t depth, uint8_t* out) {
    // The top bit is ignored, and five bits times 8 reach 248 at most.
    if (depth == 16) {
        uint16_t v = s.U16LE();
        out[0] = uint8_t((v & 31) * 8);
        out[1] = uint8_t((v >> 5 & 31) * 8);
        out[2] = uint8_t((v >> 10 & 31) * 8);
        return;
    }
    out[0] = s.U8();
    out[1] = s.U8();
    out[2] = s.U8();
    if (depth == 32)
        s.U8();
}

// A row into `row`: bytes at depths 1 and 8, blue-green-red triples otherwise.
void ReadRow(TByteReader& s, const TTargaHeader& h, size_t units, std::vector<uint8_t>& row) {
    // At depth 1 a unit is a packed byte of eight pixels, not one pixel.
    size_t unitSize = h.Depth <= 8 ? 1 : 3;
    bool rle = h.ImageType >= 9;
    size_t done = 0;
    while (done < units) {
        if (!rle) {
            if (unitSize == 1)
                s.Read(row.data() + done, 1);
            else
                ReadColor(s, h.Depth, row.data() + 3 * done);
            ++done;
            continue;
        }
        uint8_t header = s.U8();
        // The low seven bits hold the count less one: 0x83 repeats one value 4 times, 0x03 is
        // followed by 4 separate values.
        size_t count = size_t(header & 0x7F) + 1;
        size_t fits = std::min(count, units - done);
        if (header & 0x80) {
            uint8_t value[3];
            if (unitSize == 1)
                value[0] = s.U8();
            else
                ReadColor(s, h.Depth, value);
            for (size_t k = 0; k < fits; ++k)
                std::copy(value, value + unitSize, row.data() + (done + k) * unitSize);
            done += fits;
        } else {
            // Runs to count, not to fits: with 3 units left and a packet of 5, the last two values
            // are read and dropped.
            for (size_t k = 0; k < count; ++k) {
                uint8_t value[3];
                if (unitSize == 1)
                    value[0] = s.U8();
                else
                    ReadColor(s, h.Depth, value);
                // A packet that passes the row's end is cut there.
                if (k < fits)
                    std::copy(value, value + unitSize, row.data() + (done + k) * unitSize);
            }
            done += fits;
        }
    }
}

} // namespace

void TTargaImage::LoadFromStream(TByteReader& stream) {
    TTargaHeader h = ReadHeader(stream);
    stream.Skip(h.IdLength);
    TSixBitPalette palette = ReadPalette(stream, h);

    TPixelFormat format = h.Depth == 1 ? TPixelFormat::pf1bit : h.Depth == 8 ? TPixelFormat::pf8bit : TPixelFormat::pf24bit;
    TBitmap bitmap(0, 0, format);
    if (format == TPixelFormat::pf1bit) {
        bitmap.SetPalette({{0, 0, 0, 0}, {255, 255, 255, 0}});
    } else if (format == TPixelFormat::pf8bit) {
        TPalette entries(256);
        for (size_t i = 0; i < 256; ++i)
            entries[i] = {uint8_t(palette[i][0] * 4), uint8_t(palette[i][1] * 4), uint8_t(palette[i][2] * 4), 0};
        bitmap.SetPalette(std::move(entries));
    }
    bitmap.SetSize(h.Width, h.Height);

    // Depth 1 is packed, most significant bit first, as the bitmap's rows are.
    const size_t units = h.Depth == 1 ? (size_t(h.Width) + 7) / 8 : h.Width;
    const size_t unitSize = h.Depth <= 8 ? 1 : 3;
    std::vector<uint8_t> row(size_t(h.Width) * 3, 0);
    // Units are swapped whole, which would not mirror the eight pixels inside a depth-1 byte, so
    // the flag is passed over there.
    const bool reverse = (h.Descriptor & kRightToLeft) != 0 && h.Depth != 1;
    for (int32_t fileRow = 0; fileRow < h.Height; ++fileRow) {
        ReadRow(stream, h, units, row);
        int32_t y = (h.Descriptor & kTopDown) ? fileRow : h.Height - 1 - fileRow;
        uint8_t* out = bitmap.ScanLine(y);
        for (size_t i = 0; i < units; ++i) {
            size_t from = reverse ? units - 1 - i : i;
            std::copy(row.data() + from * unitSize, row.data() + (from + 1) * unitSize, out + i * unitSize);
        }
        // Clears the bits past the right edge: at width 10 the second byte is masked with 0xC0,
        // keeping two pixels.
        if (h.Depth == 1 && h.Width % 8 != 0)
            out[units - 1] &= uint8_t(0xFF << (8 - h.Width % 8));
    }
    TakePixels(bitmap);
}

void RegisterTargaPictureFormat() {
    RegisterPictureFormat("tga", []() -> std::unique_ptr<TPicture> { return std::make_unique<TTargaImage>(); });
}
