/*
 * Tests the GIF reader and writer, the LZW coder and the colour reduction in three ways: against
 * bytes built by hand, by round trips, and against ImageMagick. PackCodes and ListCodes keep their
 * own count of code widths, so a width error in the coder can't hide behind a matching one in the
 * tests. TGifBuilder wraps packed codes in a file, Load reads it, and the result is compared as
 * pixel lists, top row first. The peer tests share one temporary folder per process and are
 * skipped where ImageMagick is not found.
 */
#include "foundation/pictures/Gif.h"

#include "foundation/base/Errors.h"
#include "foundation/pictures/GifLzw.h"

#include "support/PictureSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// --- Writing LZW codes and GIF files by hand ------------------------------------

// Packs codes at the widths a decoder reads them: the width grows when the
// next free code reaches 2^width, and every code after the first one past a
// clear adds an entry.
TBytes PackCodes(int minCodeSize, const std::vector<uint32_t>& codes, bool terminate = true) {
    // The two codes above the literals are reserved, so the first table entry is clear + 2. For
    // minCodeSize 2 the literals are 0 to 3, clear is 4, end is 5, the first entry is 6, and codes
    // start out 3 bits wide.
    const uint32_t clear = 1u << minCodeSize, end = clear + 1;
    TBytes packed;
    uint64_t buffer = 0;
    int bits = 0, size = minCodeSize + 1;
    uint32_t nextFree = clear + 2;
    bool first = true;
    for (uint32_t code : codes) {
        // Codes are packed from the low bit upwards. At most 7 bits are left over from earlier
        // codes and a code adds at most 12, so the 64-bit buffer has ample room.
        buffer |= uint64_t(code) << bits;
        bits += size;
        while (bits >= 8) {
            packed.push_back(uint8_t(buffer));
            buffer >>= 8;
            bits -= 8;
        }
        // The clear code itself has already gone out at the old width; only the codes after it go
        // back to minCodeSize + 1 bits.
        if (code == clear) {
            size = minCodeSize + 1;
            nextFree = clear + 2;
            first = true;
            continue;
        }
        // The end code adds no table entry, so it must not move the count. Codes listed after it
        // would still be packed.
        if (code == end)
            continue;
        // With minCodeSize 2 the count starts at 6. The second code after a clear raises it to 7
        // and the third to 8, which is 2^3, so the fourth is packed with 4 bits. At 4096 both the
        // count and the width of 12 stay put until the next clear code.
        if (!first && nextFree < 4096 && ++nextFree == 1u << size && size < 12)
            ++size;
        first = false;
    }
    // The last byte is filled up with zero bits, up to 7 of them, which a reader can't tell from
    // the start of another code.
    if (bits > 0)
        packed.push_back(uint8_t(buffer));
    TBytes data{uint8_t(minCodeSize)};
    // A sub-block's length is a single byte, so the codes are cut into pieces of at most 255
    // bytes: 600 bytes become 255, 255 and 90. A code may straddle two pieces.
    for (size_t at = 0; at < packed.size(); at += 255) {
        size_t n = std::min<size_t>(255, packed.size() - at);
        data.push_back(uint8_t(n));
        data.insert(data.end(), packed.begin() + long(at), packed.begin() + long(at + n));
    }
    // A sub-block of length 0 closes the image data.
    if (terminate)
        data.push_back(0);
    return data;
}

// The codes of image data, read at the widths a decoder uses.
std::vector<uint32_t> ListCodes(const TBytes& data) {
    // The first byte is the minimum code size. Empty data makes at() throw instead of being read.
    int minCodeSize = data.at(0);
    TBytes packed;
    // Hops from one length byte to the next and joins the contents, stopping at the zero length or
    // at the end of the data. Each sub-block must be present in full.
    for (size_t at = 1; at < data.size() && data[at] != 0; at += 1 + data[at])
        packed.insert(packed.end(), data.begin() + long(at) + 1, data.begin() + long(at) + 1 + data[at]);
    const uint32_t clear = 1u << minCodeSize, end = clear + 1;
    std::vector<uint32_t> codes;
    uint64_t buffer = 0;
    int bits = 0, size = minCodeSize + 1;
    size_t next = 0;
    uint32_t nextFree = clear + 2;
    bool first = true;
    for (;;) {
        while (bits < size && next < packed.size()) {
            buffer |= uint64_t(packed[next++]) << bits;
            bits += 8;
        }
        // Too few bits for another code means the data ran out without an end code, and the list
        // then ends with the last whole code. Leftover padding can pass for a code when it is as
        // wide as one: 7 bits hold two 3-bit codes.
        if (bits < size)
            break;
        uint32_t code = uint32_t(buffer & ((1u << size) - 1));
        buffer >>= size;
        bits -= size;
        codes.push_back(code);
        // The end code is kept in the list, so callers can check codes.back() to see that the data
        // was closed properly.
        if (code == end)
            break;
        if (code == clear) {
            size = minCodeSize + 1;
            nextFree = clear + 2;
            first = true;
            continue;
        }
        // This is the same rule as in PackCodes, and the two must change together. A width that
        // grows one code too early or too late garbles every code after it.
        if (!first && nextFree < 4096 && ++nextFree == 1u << size && size < 12)
            ++size;
        first = false;
    }
    return codes;
}

// Builds a GIF byte by byte. The calls append blocks in the order they are made and nothing checks
// that order, so a test can just as easily build a damaged file. Reading Bytes instead of calling
// End gives a file without its trailer.
struct TGifBuilder {
    TBytes Bytes;

    // The signature must have at least 6 characters, as exactly 6 are copied. Signature, screen
    // size, flags and two zero bytes make a 13-byte header, with the flags at offset 10.
    TGifBuilder(uint16_t width, uint16_t height, int globalBits = 0, const char* signature = "GIF89a") {
        Bytes.assign(signature, signature + 6);
        AppendU16LE(Bytes, width);
        AppendU16LE(Bytes, height);
        // The top bit announces a global table, and the low three bits hold its size as bits - 1.
        // For 2 bits the byte is 0x80 | 0x10 | 0x01 = 0x91, and four entries follow the header.
        Bytes.push_back(globalBits ? uint8_t(0x80 | (globalBits - 1) << 4 | (globalBits - 1)) : 0);
        Bytes.push_back(0);
        Bytes.push_back(0);
        if (globalBits)
            Table(globalBits);
    }
    // Entry k is (k, 2k, 3k) modulo 256, so every entry is told apart.
    TGifBuilder& Table(int bits) {
        // The bytes wrap, so entry 200 is (200, 144, 88). The first byte alone differs for all k
        // up to 255, which keeps the entries distinct. TableColor must use the same formula.
        for (int k = 0; k < 1 << bits; ++k)
            Bytes.insert(Bytes.end(), {uint8_t(k), uint8_t(2 * k), uint8_t(3 * k)});
        return *this;
    }
    TGifBuilder& GraphicControl(bool transparent, uint8_t index) {
        // After the introducer and label come the block size 4, the flags with transparency in bit
        // 0, a delay of 10 with its low byte first, the transparent index and the closing zero.
        Bytes.insert(Bytes.end(), {0x21, 0xF9, 4, uint8_t(transparent ? 1 : 0), 10, 0, index, 0});
        return *this;
    }
    // The text goes into a single sub-block, so it must be 1 to 255 bytes long.
    TGifBuilder& Comment(const std::string& text) {
        Bytes.insert(Bytes.end(), {0x21, 0xFE, uint8_t(text.size())});
        Bytes.insert(Bytes.end(), text.begin(), text.end());
        Bytes.push_back(0);
        return *this;
    }
    TGifBuilder& Image(uint16_t width, uint16_t height, const TBytes& data, int localBits = 0,
                       bool interlaced = false, uint16_t left = 0, uint16_t top = 0) {
        Bytes.push_back(',');
        AppendU16LE(Bytes, left);
        AppendU16LE(Bytes, top);
        AppendU16LE(Bytes, width);
        AppendU16LE(Bytes, height);
        // The top bit announces a local table with its size in the low three bits, and 0x40 marks
        // interlaced rows. A 3-bit local table on an interlaced image gives 0x80 | 2 | 0x40 =
        // 0xC2.
        Bytes.push_back(uint8_t((localBits ? 0x80 | (localBits - 1) : 0) | (interlaced ? 0x40 : 0)));
        if (localBits)
            Table(localBits);
        // The data goes in untouched. It must bring its own minimum code size byte and closing
        // zero, as the output of PackCodes does; tests of damaged data rely on nothing being
        // corrected here.
        Bytes.insert(Bytes.end(), data.begin(), data.end());
        return *this;
    }
    TGifBuilder& Raw(const TBytes& bytes) {
        Bytes.insert(Bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // Appends the trailer to Bytes itself and returns a copy, so call it once, after the last
    // block.
    TBytes End() {
        Bytes.push_back(';');
        return Bytes;
    }
};

// Literal pixels of an image of up to 8 bits, one clear code at the start.
TBytes Literals(int minCodeSize, const std::vector<uint32_t>& pixels) {
    // Each pixel must be below 2^minCodeSize, or it would be read as a clear, end or table code.
    // The pixels {1, 2} at size 2 become the codes 4, 1, 2, 5. The table still grows behind the
    // literals, so PackCodes widens them as usual.
    std::vector<uint32_t> codes{1u << minCodeSize};
    codes.insert(codes.end(), pixels.begin(), pixels.end());
    codes.push_back((1u << minCodeSize) + 1);
    return PackCodes(minCodeSize, codes);
}

void Load(TGIFImage& image, const TBytes& bytes) {
    TByteReader reader(bytes);
    image.LoadFromStream(reader);
}

// Lists the pixels row by row from the top, the same order as DecodePixels, so that the two
// results can be compared directly.
std::vector<uint32_t> Indexes(const TBitmap& b) {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < b.Height(); ++y)
        for (int32_t x = 0; x < b.Width(); ++x)
            out.push_back(b.PixelIndex(x, y));
    return out;
}

// The colour that TGifBuilder::Table stores at entry k, for use as the expected value of a pixel
// with index k.
constexpr uint32_t TableColor(uint32_t k) { return ColorValue(uint8_t(k), uint8_t(2 * k), uint8_t(3 * k)); }

// Decodes straight into a buffer and returns the pixels top row first.
std::vector<uint32_t> DecodePixels(const TBytes& data, int32_t width, int32_t height, int32_t bits,
                                   bool interlaced = false, int32_t colorBits = 8) {
    TLzwBitmapHeader header{width, height, bits};
    size_t stride = LzwRowStride(header);
    // The buffer starts out zeroed, so pixels the decoder never reaches read back as 0. The cases
    // about frames that end early depend on this.
    TBytes buffer(stride * size_t(height));
    TByteReader reader(data);
    DecodeLzw(reader, header, interlaced, buffer.data(), buffer.size(), colorBits);
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < height; ++y) {
        // Rows lie bottom up in the buffer, so the top row is the last one. With a height of 3, y
        // = 0 reads the stored row 2.
        const uint8_t* row = buffer.data() + size_t(height - 1 - y) * stride;
        // Unpacks by depth: 8 bits take a byte each, 4 bits put the even x in the high half of the
        // byte, and 1 bit puts the leftmost pixel in bit 7. For x = 10 at 1 bit that is bit 5 of
        // byte 1.
        for (int32_t x = 0; x < width; ++x)
            pixels.push_back(bits == 8   ? row[x]
                             : bits == 4 ? (x & 1 ? row[x >> 1] & 15 : row[x >> 1] >> 4)
                                         : row[x >> 3] >> (7 - (x & 7)) & 1);
    }
    return pixels;
}

// Pixels use indexes 0 .. used - 1 (all of them when the bitmap has room),
// so a GIF's colour table chosen by the number of colours holds them all.
TBitmap PaletteBitmap(int32_t width, int32_t height, TPixelFormat format, uint32_t seed, int32_t used = 0) {
    TBitmap bitmap(width, height, format);
    int32_t colors = 1 << BitsPerPixel(format);
    if (used == 0)
        used = colors;
    TPalette palette;
    // The products wrap at 256. Since 37 is odd, the first component differs for all 256 values of
    // k, so a wrong index always shows up as a wrong colour.
    for (int32_t k = 0; k < colors; ++k)
        palette.push_back({uint8_t(k * 37), uint8_t(255 - k * 11), uint8_t(k * 5 + 3), 0});
    bitmap.SetPalette(palette);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // A fixed generator seeded by the caller: unsigned arithmetic wraps, so the same seed
            // gives the same picture on each run. Its top byte supplies the noise.
            seed = seed * 1664525u + 1013904223u;
            // Runs and noise mixed, so strings of many lengths occur.
            uint32_t index = (x / 7 + y) % 3 == 0 ? seed >> 24 : uint32_t((x / 5 + y / 3) * 7);
            int32_t i = y * width + x;
            // The first pixels count through 0 to used - 1, so that every index really occurs. A
            // 20 x 10 bitmap with 200 used indexes consists of just that count; larger bitmaps go
            // on with the mix of runs and noise.
            bitmap.SetPixelIndex(x, y, uint8_t(i < used ? i : int32_t(index % uint32_t(used))));
        }
    return bitmap;
}

// --- LZW decoding --------------------------------------------------------------------

TEST(GifLzwDecodeTest, CodesBecomePixels) {
    struct Case {
        const char* Why;
        TBytes Data;
        int32_t Width, Height, Bits, ColorBits;
        std::vector<uint32_t> Pixels;
    };
    // Size 2 makes 4 the clear code, 5 the end code and 6 the first entry. In 4, 0, 1, 6, 7, 5 the
    // code 1 completes entry 6 as (0, 1), and reading 6 completes entry 7 as (1, 0). The pixels
    // are 0, 1, 0, 1, 1, 0, and the seventh is never written and stays 0. In 4, 1, 6 entry 6 is
    // used while still being made, so it is the previous string (1) plus its own first pixel.
    const std::vector<Case> cases{
        {"literals", PackCodes(2, {4, 1, 0, 3, 2, 5}), 4, 1, 4, 2, {1, 0, 3, 2}},
        {"a table code gives its string", PackCodes(2, {4, 0, 1, 6, 5}), 4, 1, 4, 2, {0, 1, 0, 1}},
        {"the next free code is the previous string and its first pixel", PackCodes(2, {4, 1, 6, 5}), 3, 1, 4, 2,
         {1, 1, 1}},
        {"a clear code starts the table again", PackCodes(2, {4, 2, 3, 4, 1, 6, 5}), 4, 1, 4, 2, {2, 3, 1, 1}},
        {"rows fill top first, 1-bit bytes from bit 7", PackCodes(2, {4, 1, 0, 0, 1, 5}), 2, 2, 1, 1, {1, 0, 0, 1}},
        {"8-bit pixels", Literals(8, {200, 7, 255}), 3, 1, 8, 8, {200, 7, 255}},
        {"codes past the last row are ignored", PackCodes(2, {4, 3, 2, 1, 0, 5}), 2, 1, 4, 2, {3, 2}},
        {"data need not start with a clear code", PackCodes(2, {2, 3, 5}), 2, 1, 4, 2, {2, 3}},
        // Regression: a code was taken as a pixel by the colour table's size, so
        // a 256-colour frame with minimum code size 2 showed its table codes as
        // pixel values.
        {"codes below the clear code are the only literals", PackCodes(2, {4, 0, 1, 6, 7, 5}), 7, 1, 8, 8,
         {0, 1, 0, 1, 1, 0, 0}},
        {"an index beyond the bitmap's bits is clamped", PackCodes(2, {4, 3, 2, 5}), 2, 1, 1, 1, {1, 1}},
        {"a code beyond the next free code ends the frame; the rest stays 0", PackCodes(2, {4, 1, 7, 3, 5}), 4, 1,
         4, 2, {1, 0, 0, 0}},
        {"a table code right after a clear code ends the frame", PackCodes(2, {4, 6, 1, 5}), 2, 1, 4, 2, {0, 0}},
        {"a minimum code size below 2 is damage: only the pixel after a clear code is written",
         [] {
             TBytes d = PackCodes(2, {4, 3, 2, 4, 1, 5});
             // The size byte is changed only after packing, so the codes keep the widths of size 2
             // while the data claims size 1.
             d[0] = 1;
             return d;
         }(),
         4, 1, 4, 2, {3, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(DecodePixels(c.Data, c.Width, c.Height, c.Bits, false, c.ColorBits), c.Pixels);
    }
}

// The passes take every 8th row from 0, every 8th from 4, every 4th from 2 and every 2nd from 1. A
// short image skips passes that have no rows: with 2 rows only the first and last pass write
// anything.
TEST(GifLzwDecodeTest, InterlacedRowsComeInFourPasses) {
    struct Case { int32_t Height; std::vector<uint32_t> RowOrder; };
    for (const Case& c : std::vector<Case>{{1, {0}},
                                           {2, {0, 1}},
                                           {5, {0, 4, 2, 1, 3}},
                                           {9, {0, 8, 4, 2, 6, 1, 3, 5, 7}},
                                           {12, {0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9, 11}}}) {
        SCOPED_TRACE(c.Height);
        // Pixel k is the k-th row written; a width of 1 makes it the row's value.
        std::vector<uint32_t> literals;
        // The number of a write must itself be a literal. Minimum code size 4 allows 0 to 15, so
        // the heights here must not exceed 16.
        for (int32_t k = 0; k < c.Height; ++k)
            literals.push_back(uint32_t(k));
        std::vector<uint32_t> rows = DecodePixels(Literals(4, literals), 1, c.Height, 8, true);
        std::vector<uint32_t> order(size_t(c.Height));
        // rows tells which write landed in a row; this turns it round into which row each write
        // went to. With 5 rows, rows is 0, 3, 2, 4, 1, and the order becomes 0, 4, 2, 1, 3.
        for (int32_t row = 0; row < c.Height; ++row)
            order[rows[size_t(row)]] = uint32_t(row);
        EXPECT_EQ(order, c.RowOrder);
    }
}

TEST(GifLzwDecodeTest, DataThatEndsBeforeTheEndCodeAborts) {
    struct Case { const char* Why; TBytes Data; };
    // In the first case all four pixels are there and only the end code is absent, so a full frame
    // is no excuse for unfinished data. In the last case the length byte promises 40 bytes and one
    // follows.
    for (const Case& c : std::vector<Case>{
             // 16 bits: no padding is left that could pass for one more code.
             {"no end code after the last row", PackCodes(2, {4, 1, 2, 3, 0})},
             {"cut short inside the rows", PackCodes(2, {4, 1})},
             {"only the minimum code size", {2}},
             {"nothing at all", {}},
             {"a sub-block longer than the data", {2, 40, 0x0C}},
         }) {
        SCOPED_TRACE(c.Why);
        EXPECT_THROW(DecodePixels(c.Data, 4, 1, 4, false, 2), EAbort);
    }
}

// --- LZW encoding ----------------------------------------------------------------------

TEST(GifLzwEncodeTest, RoundTripsThroughTheDecoder) {
    struct Case { TPixelFormat Format; int32_t Width, Height; int MinCodeSize; };
    // A 1-bit bitmap is expected to use minimum code size 2, the smallest the format allows; the
    // other depths use their own number of bits. The 1 x 1 bitmap covers data with a single pixel
    // code.
    for (const Case& c : std::vector<Case>{{TPixelFormat::pf1bit, 61, 37, 2},
                                           {TPixelFormat::pf4bit, 53, 41, 4},
                                           {TPixelFormat::pf8bit, 300, 211, 8},
                                           {TPixelFormat::pf8bit, 1, 1, 8}}) {
        SCOPED_TRACE(BitsPerPixel(c.Format));
        TBitmap bitmap = PaletteBitmap(c.Width, c.Height, c.Format, 99);
        TBytes data;
        EncodeLzw(data, bitmap);
        EXPECT_EQ(data[0], c.MinCodeSize);
        EXPECT_EQ(ListCodes(data).front(), 1u << c.MinCodeSize) << "the clear code comes first";
        EXPECT_EQ(DecodePixels(data, c.Width, c.Height, BitsPerPixel(c.Format)), Indexes(bitmap));
    }
}

TEST(GifLzwEncodeTest, NoCodeAbove4094AndTheTableStartsAgain) {
    // 120000 pixels that are partly noise need far more strings than one table holds, so the
    // encoder has to clear it repeatedly.
    TBitmap bitmap = PaletteBitmap(400, 300, TPixelFormat::pf8bit, 5);
    TBytes data;
    EncodeLzw(data, bitmap);
    std::vector<uint32_t> codes = ListCodes(data);
    ASSERT_FALSE(codes.empty());
    // For 8-bit pixels 256 is the clear code and 257 the end code. More than three clear codes
    // means the one at the start and at least three restarts.
    EXPECT_EQ(codes.back(), 257u);
    EXPECT_LE(*std::max_element(codes.begin(), codes.end()), 4094u);
    EXPECT_GT(std::count(codes.begin(), codes.end(), 256u), 3) << "the table should have filled several times";
    EXPECT_EQ(data.back(), 0);
}

// Regression: the end code was written at the width of the last data code,
// while a decoder widens its codes once the entry for that last code fills
// the width; when the end code then ended on a byte boundary the data was read
// as cut short.
TEST(GifLzwEncodeTest, TheEndCodeIsWrittenAtTheWidthItIsRead) {
    // Trying each width from 1 to 1500 moves the end code across the points where the code width
    // grows and through different bit positions within the last byte.
    for (TPixelFormat format : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit})
        for (int32_t width = 1; width <= 1500; ++width) {
            TBitmap bitmap(width, 1, format);
            // The pixels repeat only loosely, so the strings differ in length. The expected values
            // are read back from the bitmap, so they are the indexes it really stores at each
            // depth.
            for (int32_t x = 0; x < width; ++x)
                bitmap.SetPixelIndex(x, 0, uint8_t((x * x / 5 + x / 3) % 5));
            TBytes data;
            EncodeLzw(data, bitmap);
            std::vector<uint32_t> codes = ListCodes(data);
            // ASSERT stops at the first bad width; EXPECT could report the same fault for 4500
            // bitmaps.
            ASSERT_EQ(codes.back(), (1u << data[0]) + 1) << "width " << width;
            ASSERT_EQ(DecodePixels(data, width, 1, BitsPerPixel(format)), Indexes(bitmap))
                << BitsPerPixel(format) << " bits, width " << width;
        }
}

// --- Colour reduction ----------------------------------------------------------------------

TEST(GifReduceTest, FewColoursKeepTheirValuesMostFrequentFirst) {
    TBitmap bitmap(10, 1, TPixelFormat::pf24bit);
    // Written as 0xRRGGBB. The counts are 4 for 0x00FF00, 3 for 0xFF0000, 2 for 0x102030 and 1 for
    // 0x000001. The colour that comes first in the row belongs in entry 2, so ordering by first
    // appearance would fail.
    const uint32_t colors[10] = {0x102030, 0xFF0000, 0xFF0000, 0x00FF00, 0xFF0000,
                                 0x00FF00, 0x102030, 0x00FF00, 0x00FF00, 0x000001};
    for (int32_t x = 0; x < 10; ++x) {
        uint8_t* p = bitmap.ScanLine(0) + 3 * x;
        // Pixels of a 24-bit row are stored blue, green, red, so the low byte of the colour goes
        // first.
        p[0] = uint8_t(colors[x]);
        p[1] = uint8_t(colors[x] >> 8);
        p[2] = uint8_t(colors[x] >> 16);
    }
    TBitmap reduced = ReduceBitmapByHistogram(bitmap);
    ASSERT_EQ(reduced.PixelFormat(), TPixelFormat::pf8bit);
    EXPECT_EQ(Colors(reduced), std::vector<uint32_t>(colors, colors + 10));
    const TPalette& palette = reduced.Palette();
    ASSERT_EQ(palette.size(), 256u);
    EXPECT_EQ(palette[0], (TPaletteEntry{0, 255, 0, 0})) << "four pixels";
    EXPECT_EQ(palette[1], (TPaletteEntry{255, 0, 0, 0})) << "three pixels";
    EXPECT_EQ(palette[2], (TPaletteEntry{0x10, 0x20, 0x30, 0})) << "two pixels";
    EXPECT_EQ(palette[3], (TPaletteEntry{0, 0, 1, 0}));
    EXPECT_EQ(palette[4], (TPaletteEntry{128, 128, 128, 0})) << "unused entries are grey";
}

// 3000 distinct colours: base colours whose channels are all 2 mod 4, twins
// of them with one channel odd, and 30 frequent markers with every channel
// 3 mod 4. Masking a channel's low bit merges its twins. The markers take the
// first palette entries and show which channels were masked.
TEST(GifReduceTest, ManyColoursMaskBlueThenRedThenGreen) {
    struct Case {
        const char* Why;
        int Base, BlueTwins, RedTwins, GreenTwins;
        bool BlueMasked, RedMasked, GreenMasked;
    };
    // Each step must leave too many colours for the next to be needed. In the second case masking
    // blue leaves 2600 and masking red then leaves 2000. In the third it goes 2550, 2100, 1500.
    // The expectations therefore hold for a limit of at least 2000 and below 2100 colours; with
    // another limit the counts must be chosen anew.
    for (const Case& c : std::vector<Case>{
             {"blue alone is enough", 1470, 1000, 250, 250, true, false, false},
             {"blue, then red", 1470, 400, 600, 500, true, true, false},
             {"blue, red, then green", 1470, 450, 450, 600, true, true, true},
         }) {
        SCOPED_TRACE(c.Why);
        const int markers = 30;
        ASSERT_EQ(c.Base + c.BlueTwins + c.RedTwins + c.GreenTwins + markers, 3000);
        auto base = [](int k) {
            return ColorValue(uint8_t(k % 12 * 4 + 2), uint8_t(k / 12 % 12 * 4 + 2), uint8_t(k / 144 * 4 + 2));
        };
        std::vector<uint32_t> flat;
        // 100 copies of a marker fill exactly one row of the 100-pixel-wide bitmap, so marker k is
        // the whole of row k. The checks on rows 28 and 29 depend on this.
        for (int k = 0; k < markers; ++k)
            flat.insert(flat.end(), 100, ColorValue(uint8_t(103 + 4 * k), uint8_t(107 + 4 * k), uint8_t(111 + 4 * k)));
        for (int k = 0; k < c.Base; ++k)
            flat.push_back(base(k));
        // Twins are made from the first base colours, so no twin count may exceed Base. Adding 1
        // turns a channel from 2 to 3 mod 4, and clearing its low bit leads back to the base
        // colour.
        for (int k = 0; k < c.BlueTwins; ++k)
            flat.push_back(base(k) + 1);
        for (int k = 0; k < c.RedTwins; ++k)
            flat.push_back(base(k) + 0x10000);
        for (int k = 0; k < c.GreenTwins; ++k)
            flat.push_back(base(k) + 0x100);
        const int32_t width = 100, height = int32_t((flat.size() + 99) / 100);
        // Fills the last row with base(0). There are 3000 marker pixels and 2970 others, so 30 are
        // added to reach 60 rows. Even with its twins base(0) stays far below the 100 pixels of a
        // marker and can't take the first entry.
        flat.resize(size_t(width * height), base(0));
        TBitmap bitmap(width, height, TPixelFormat::pf24bit);
        for (int32_t i = 0; i < width * height; ++i) {
            uint8_t* p = bitmap.ScanLine(i / width) + 3 * (i % width);
            p[0] = uint8_t(flat[size_t(i)]);
            p[1] = uint8_t(flat[size_t(i)] >> 8);
            p[2] = uint8_t(flat[size_t(i)] >> 16);
        }
        TBitmap reduced = ReduceBitmapByHistogram(bitmap);
        const TPaletteEntry& marker = reduced.Palette()[0];
        // The reddest base or twin colour has 47, while a marker has at least 103, or 102 once its
        // low bit is masked.
        ASSERT_GE(marker.Red, 102) << "a marker takes the first entry";
        EXPECT_EQ((marker.Blue & 1) == 0, c.BlueMasked);
        EXPECT_EQ((marker.Red & 1) == 0, c.RedMasked);
        EXPECT_EQ((marker.Green & 1) == 0, c.GreenMasked);
        EXPECT_TRUE((marker.Blue & 2) && (marker.Red & 2) && (marker.Green & 2)) << "one bit at most";
        // Markers tie; the first in histogram order wins, and the histogram
        // starts at the bottom row: marker 29, in row 29.
        EXPECT_EQ(reduced.PixelColor(0, 29), ColorValue(marker.Red, marker.Green, marker.Blue));
        EXPECT_EQ(reduced.PixelColor(0, 28), ColorValue(reduced.Palette()[1].Red, reduced.Palette()[1].Green,
                                                        reduced.Palette()[1].Blue));
    }
}

// --- Reading GIF files --------------------------------------------------------------------

TEST(GifReadTest, ColourTablesGiveTheBitmapFormat) {
    struct Case { int Bits; TPixelFormat Format; };
    for (const Case& c : std::vector<Case>{{1, TPixelFormat::pf1bit},
                                           {2, TPixelFormat::pf4bit},
                                           {4, TPixelFormat::pf4bit},
                                           {5, TPixelFormat::pf8bit},
                                           {8, TPixelFormat::pf8bit}}) {
        SCOPED_TRACE(1 << c.Bits);
        // GIF data has no minimum code size below 2, so a two-colour image uses 2 as well.
        int minCodeSize = std::max(c.Bits, 2);
        uint32_t last = (1u << c.Bits) - 1;
        TGIFImage image;
        Load(image, TGifBuilder(3, 1, c.Bits).Image(3, 1, Literals(minCodeSize, {0, last, 1})).End());
        const TBitmap& bitmap = image.GetBitmap();
        EXPECT_EQ(bitmap.PixelFormat(), c.Format);
        EXPECT_EQ(Colors(bitmap), (std::vector<uint32_t>{TableColor(0), TableColor(last), TableColor(1)}));
        EXPECT_EQ(bitmap.Palette().size(), size_t(1) << BitsPerPixel(c.Format));
        // A 2-bit table fills 4 of 16 palette entries and a 5-bit one 32 of 256; the rest must be
        // grey. Tables of 1, 4 and 8 bits fill their palette, so there is nothing to check.
        if ((1u << c.Bits) < bitmap.Palette().size()) {
            EXPECT_EQ(bitmap.Palette().back(), (TPaletteEntry{128, 128, 128, 0})) << "entries past the table";
        }
    }
}

TEST(GifReadTest, BlocksAndTheirOrder) {
    struct Case {
        const char* Why;
        TBytes File;
        int32_t Frames;
        std::vector<uint32_t> FirstFrame;
    };
    const TBytes two = Literals(2, {1, 2});
    // In the local table case the global table has only entries 0 and 1, so the colour of index 2
    // can come only from the local one. A stray byte ends reading without an error: the image
    // placed after it must not be counted.
    const std::vector<Case> cases{
        {"one frame", TGifBuilder(2, 1, 2).Image(2, 1, two).End(), 1, {TableColor(1), TableColor(2)}},
        {"two frames with extensions before each",
         TGifBuilder(2, 1, 2).Comment("hi").Image(2, 1, two).GraphicControl(false, 0).Image(2, 1, two).End(), 2, {}},
        {"a stray byte after an extension keeps the frames read so far",
         TGifBuilder(2, 1, 2).Image(2, 1, two).Comment("x").Raw({0x55}).Image(2, 1, two).End(), 1, {}},
        {"a stray byte after an image keeps it",
         TGifBuilder(2, 1, 2).Image(2, 1, two).Raw({0x55}).Image(2, 1, two).End(), 1, {}},
        {"zero bytes after an image are skipped",
         TGifBuilder(2, 1, 2).Image(2, 1, two).Raw({0, 0}).Image(2, 1, two).End(), 2, {}},
        {"a stray byte before any frame gives an empty picture", TGifBuilder(2, 1, 2).Raw({0x55}).End(), 0, {}},
        {"no trailer", TGifBuilder(2, 1, 2).Image(2, 1, two).Bytes, 1, {}},
        {"the signature ignores case", TGifBuilder(2, 1, 2, "gif87a").Image(2, 1, two).End(), 1, {}},
        {"a local table replaces the global one", TGifBuilder(2, 1, 1).Image(2, 1, two, 3).End(), 1,
         {TableColor(1), TableColor(2)}},
        {"width and height 0 take the screen's",
         TGifBuilder(2, 1, 2).Image(0, 0, two).End(), 1, {TableColor(1), TableColor(2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        TGIFImage image;
        Load(image, c.File);
        EXPECT_EQ(image.FrameCount(), c.Frames);
        // Loading selects the first frame; without frames the current one is -1.
        EXPECT_EQ(image.CurrentFrame(), c.Frames ? 0 : -1);
        if (!c.FirstFrame.empty()) {
            EXPECT_EQ(Colors(image.Frame(0).GetBitmap()), c.FirstFrame);
        }
    }
}

TEST(GifReadTest, ExtensionsStayWithTheirFrame) {
    TGIFImage image;
    Load(image, TGifBuilder(2, 1, 2).Comment("first").GraphicControl(false, 1).Image(2, 1, Literals(2, {1, 2}))
                    .Raw({0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0})
                    .Image(2, 1, Literals(2, {1, 2}))
                    .End());
    ASSERT_EQ(image.FrameCount(), 2);
    const std::vector<TExtension>& first = image.Frame(0).Extensions();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].Kind, TExtensionKind::Comment);
    EXPECT_EQ(first[0].SubBlocks, (std::vector<TBytes>{{'f', 'i', 'r', 's', 't'}}));
    EXPECT_EQ(first[1].Kind, TExtensionKind::GraphicControl);
    // Fixed holds the block from its size byte to the closing zero, without the introducer and
    // label. The 1 in fifth place is the transparent index, kept even though the flag is off.
    EXPECT_EQ(first[1].Fixed, (TBytes{4, 0, 10, 0, 1, 0}));
    const std::vector<TExtension>& second = image.Frame(1).Extensions();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].Kind, TExtensionKind::Application);
    // The 11 identifying characters are not a sub-block. Only the 3-byte block after them is
    // listed, without its length or the closing zero.
    EXPECT_EQ(second[0].SubBlocks, (std::vector<TBytes>{{1, 0, 0}}));
}

TEST(GifReadTest, TransparentIndexTurnsItsEntryWhite) {
    struct Case { const char* Why; bool Flag; uint8_t Index; int Bits; uint32_t Entry3; };
    // Pixel 0 has index 3, so its colour shows whether that entry was replaced. Index 4 lies just
    // past a 4-entry table, and index 200 exists in the 256-entry table but is not used by these
    // pixels.
    for (const Case& c : std::vector<Case>{
             {"index 3 becomes white", true, 3, 2, 0xFFFFFF},
             {"without the flag nothing changes", false, 3, 2, TableColor(3)},
             {"an index at the colour count changes nothing", true, 4, 2, TableColor(3)},
             {"another index leaves entry 3", true, 200, 8, TableColor(3)},
         }) {
        SCOPED_TRACE(c.Why);
        TGIFImage image;
        Load(image,
             TGifBuilder(2, 1, c.Bits).GraphicControl(c.Flag, c.Index).Image(2, 1, Literals(c.Bits, {3, 0})).End());
        EXPECT_EQ(image.GetBitmap().PixelColor(0, 0), c.Entry3);
        EXPECT_EQ(image.GetBitmap().PixelColor(1, 0), TableColor(0));
    }
}

// Every malformed file either loads or ends in the silent abort.
TEST(GifReadTest, DamageEndsInTheSilentAbort) {
    struct Case { const char* Why; TBytes File; };
    TBytes huge = TGifBuilder(0xFFFF, 0xFFFF, 8).Image(0xFFFF, 0xFFFF, Literals(8, {1, 2})).End();
    const std::vector<Case> cases{
        {"not a GIF", {'G', 'I', 'X', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'}},
        {"65535 x 65535 is beyond the size limit", huge},
        {"no end code", TGifBuilder(4, 1, 2).Image(4, 1, PackCodes(2, {4, 1, 2, 3, 0})).End()},
        {"an unknown extension", TGifBuilder(2, 1, 2).Raw({0x21, 0x33, 0}).Image(2, 1, Literals(2, {1, 2})).End()},
        {"cut inside the global table", [] {
             TBytes b = TGifBuilder(2, 1, 8).Bytes;
             // Header and table take 13 + 768 = 781 bytes, so 100 bytes end well inside the table.
             b.resize(100);
             return b;
         }()},
        {"cut inside an image descriptor", TGifBuilder(2, 1, 2).Raw({',', 0, 0, 0}).Bytes},
        {"no colour table at all", TGifBuilder(2, 1).Image(2, 1, Literals(2, {1, 2})).End()},
        {"only a header", TGifBuilder(2, 1).Bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        TGIFImage image;
        // Load itself must throw, before a frame is asked for its bitmap.
        EXPECT_THROW(Load(image, c.File), EAbort);
    }
}

TEST(GifReadTest, EveryCutOfAFileLoadsOrAborts) {
    TBitmap source = PaletteBitmap(23, 17, TPixelFormat::pf8bit, 3);
    TGIFImage written;
    written.AddFrame(source);
    written.AddFrame(PaletteBitmap(5, 9, TPixelFormat::pf4bit, 4));
    TBytes file;
    written.SaveToStream(file);
    // Runs from the empty file up to and including the whole one. A fresh image each time keeps
    // frames of an earlier cut out of the result.
    for (size_t cut = 0; cut <= file.size(); ++cut) {
        TBytes part(file.begin(), file.begin() + long(cut));
        TGIFImage image;
        try {
            Load(image, part);
            // Each frame has its own try, so one that can't be decoded doesn't keep the later ones
            // from being tested. An exception other than EAbort gets past both handlers and fails
            // the test.
            for (int32_t i = 0; i < image.FrameCount(); ++i)
                try {
                    image.Frame(i).GetBitmap();
                } catch (const EAbort&) {
                }
        } catch (const EAbort&) {
        }
    }
}

TEST(GifReadTest, EmptyStreamsAndPropertyData) {
    TGIFImage image;
    // An empty stream is not damage: it gives an image without frames, while a file holding only a
    // header aborts.
    Load(image, {});
    EXPECT_EQ(image.FrameCount(), 0);
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_EQ(image.Width(), 0);

    TBytes gif = TGifBuilder(2, 1, 2).Image(2, 1, Literals(2, {1, 2})).End();
    TBytes property;
    AppendU32LE(property, uint32_t(gif.size()));
    property.insert(property.end(), gif.begin(), gif.end());
    // An extra byte stands for whatever follows the property. It must be left in the reader, so
    // reading has to stop by the stored size.
    property.push_back(0x77);
    TByteReader reader(property);
    image.ReadData(reader);
    EXPECT_EQ(image.Width(), 2);
    EXPECT_EQ(reader.Remaining(), 1u) << "the property ends where its size says";

    // The GIF has 41 bytes and 42 follow the size field, counting the extra byte. A size of 43
    // asks for one more than there is and must abort.
    property[0] = uint8_t(property[0] + 2);
    TByteReader tooLong(property);
    EXPECT_THROW(image.ReadData(tooLong), EAbort);
}

TEST(GifReadTest, FixtureFiles) {
    struct Case { const char* Name; bool Loads; };
    for (const Case& c : std::vector<Case>{{"tiny.gif", true},
                                           {"truncated.gif", false},
                                           {"huge-header.gif", false},
                                           {"no-end-code.gif", false}}) {
        SCOPED_TRACE(c.Name);
        TGIFImage image;
        std::string path = std::string(QUL_TEST_DATA) + "/pictures/gif/" + c.Name;
        if (c.Loads) {
            image.LoadFromFile(path);
            EXPECT_EQ(image.Width(), 4);
            EXPECT_EQ(image.Height(), 3);
        } else {
            EXPECT_THROW(image.LoadFromFile(path), EAbort);
        }
    }
}

// --- Writing -------------------------------------------------------------------------------

TEST(GifWriteTest, ReSavedFileKeepsItsImageData) {
    TBytes first = Literals(2, {1, 2, 3, 0});
    // After the clear code, 1 is a pixel and 10 is the entry still being made, so the row is 1, 1,
    // 1. The 2 is surplus. Writing the frame out from decoded pixels would lose it, so comparing
    // the bytes shows that the data was carried over as it was.
    TBytes second = PackCodes(3, {8, 1, 10, 2, 9});
    TBytes file = TGifBuilder(4, 3, 2)
                      .Comment("gone")
                      .GraphicControl(true, 1)
                      .Image(4, 1, first)
                      .Image(3, 1, second, 3, true, 1, 2)
                      .End();
    TGIFImage image;
    Load(image, file);
    TBytes saved;
    image.SaveToStream(saved);
    ASSERT_GE(saved.size(), 6u);
    // The transparency and comment blocks are dropped on saving, and what is left needs only the
    // older signature.
    EXPECT_EQ(std::string(saved.begin(), saved.begin() + 6), "GIF87a");

    TGIFImage again;
    Load(again, saved);
    ASSERT_EQ(again.FrameCount(), 2);
    EXPECT_EQ(again.Frame(0).Item().Data, first);
    EXPECT_EQ(again.Frame(1).Item().Data, second);
    EXPECT_TRUE(again.Frame(0).Extensions().empty()) << "extension blocks are not written";
    EXPECT_TRUE(again.Frame(1).Interlaced());
    EXPECT_TRUE(again.Frame(1).LocalColorTable());
    EXPECT_EQ(again.Frame(1).Left(), 1);
    EXPECT_EQ(again.Frame(1).Top(), 2);
    EXPECT_EQ(again.ScreenWidth(), 4);
    EXPECT_EQ(again.ScreenHeight(), 3);
    EXPECT_EQ(again.Data().ColorCount, 4u);
    // The transparent entry was white only in the frame's copy of the table.
    EXPECT_EQ(again.Frame(0).GetBitmap().PixelColor(0, 0), TableColor(1));
}

TEST(GifWriteTest, FramesFromBitmaps) {
    struct Case {
        const char* Why;
        TBitmap Bitmap;
        uint8_t ScreenFlags;
        uint32_t GlobalColors;
        TPixelFormat ReadBack;
    };
    auto colorful = [](int32_t colors) {
        TBitmap b(colors, 2, TPixelFormat::pf24bit);
        // The blue byte alone repeats after 256 columns; the high bits of x in green keep all 300
        // colours apart.
        for (int32_t x = 0; x < colors; ++x)
            for (int32_t y = 0; y < 2; ++y) {
                uint8_t* p = b.ScanLine(y) + 3 * x;
                p[0] = uint8_t(x);
                p[1] = uint8_t(x >> 8);
                p[2] = uint8_t(77 + y * 0);
            }
        return b;
    };
    std::vector<Case> cases;
    cases.push_back({"300 colours: a 256-entry global table", colorful(300), 0xF7, 256, TPixelFormat::pf8bit});
    cases.push_back({"5 colours: 8 entries", colorful(5), 0x80 | 2 << 4 | 2, 8, TPixelFormat::pf4bit});
    cases.push_back({"a 1-bit bitmap", PaletteBitmap(19, 3, TPixelFormat::pf1bit, 1), 0x80, 2, TPixelFormat::pf1bit});
    TBitmap transparent = PaletteBitmap(6, 2, TPixelFormat::pf1bit, 1);
    // Neither entry is white, so white becomes a third colour. Three colours need a 4-entry table,
    // which in turn reads back as a 4-bit bitmap.
    transparent.SetPalette({{0, 0, 0, 0}, {200, 0, 0, 0}});
    transparent.SetTransparent(true);
    cases.push_back({"a transparent bitmap counts white too: 4 entries", transparent, 0x80 | 1 << 4 | 1, 4,
                     TPixelFormat::pf4bit});
    for (Case& c : cases) {
        SCOPED_TRACE(c.Why);
        TGIFImage image;
        image.Assign(c.Bitmap);
        TBytes saved;
        image.SaveToStream(saved);
        EXPECT_EQ(saved[10], c.ScreenFlags);
        // The header has 13 bytes and each table entry 3, so the descriptor must follow directly:
        // at offset 781 for 256 colours. Nothing may stand between table and image. Its flags lie
        // 9 bytes further on.
        size_t descriptor = 13 + 3 * c.GlobalColors;
        ASSERT_EQ(saved.at(descriptor), ',');
        EXPECT_EQ(saved.at(descriptor + 9), 0) << "no local table";
        TGIFImage again;
        Load(again, saved);
        EXPECT_EQ(again.Data().ColorCount, c.GlobalColors);
        EXPECT_EQ(again.GetBitmap().PixelFormat(), c.ReadBack);
        // 300 colours don't fit into a palette, so that picture can't come back unchanged and only
        // its format is checked.
        if (c.Bitmap.Width() < 300) {
            EXPECT_EQ(Colors(again.GetBitmap()), Colors(c.Bitmap));
        }
    }
}

TEST(GifWriteTest, LaterFramesGetLocalTables) {
    TGIFImage image;
    image.AddFrame(PaletteBitmap(7, 5, TPixelFormat::pf4bit, 1));
    // 9 x 3 gives 27 pixels for 27 indexes, so each pixel has its own entry and one wrong entry in
    // the local table is enough to fail.
    image.AddFrame(PaletteBitmap(9, 3, TPixelFormat::pf8bit, 2, 27));
    EXPECT_EQ(image.CurrentFrame(), 1);
    TBytes saved;
    image.SaveToStream(saved);
    TGIFImage again;
    Load(again, saved);
    ASSERT_EQ(again.FrameCount(), 2);
    EXPECT_FALSE(again.Frame(0).LocalColorTable());
    EXPECT_TRUE(again.Frame(1).LocalColorTable());
    // The screen takes the largest width and the largest height, here from different frames: 9
    // from the second and 5 from the first.
    EXPECT_EQ(again.ScreenWidth(), 9);
    EXPECT_EQ(again.ScreenHeight(), 5);
    EXPECT_EQ(Colors(again.Frame(0).GetBitmap()), Colors(PaletteBitmap(7, 5, TPixelFormat::pf4bit, 1)));
    EXPECT_EQ(Colors(again.Frame(1).GetBitmap()), Colors(PaletteBitmap(9, 3, TPixelFormat::pf8bit, 2, 27)));
}

TEST(GifWriteTest, FaultsMended) {
    {
        SCOPED_TRACE("regression: a frame wider than 65535 was written with its width cut to 16 bits");
        TGIFImage image;
        image.AddFrame(TBitmap(70000, 1, TPixelFormat::pf8bit));
        // The bytes already there show that a failed save leaves the caller's buffer as it was.
        // 70000 cut to 16 bits would be 4464, a valid width that nothing later would notice.
        TBytes saved{1, 2};
        EXPECT_THROW(image.SaveToStream(saved), EAbort);
        EXPECT_EQ(saved, (TBytes{1, 2})) << "nothing is appended";
    }
    {
        SCOPED_TRACE("regression: an interlaced frame given a new bitmap kept the flag over sequential data");
        TGIFImage image;
        Load(image, TGifBuilder(1, 3, 2).Image(1, 3, Literals(2, {1, 2, 3}), 0, true).End());
        ASSERT_TRUE(image.Frame(0).Interlaced());
        TBitmap replacement = PaletteBitmap(1, 3, TPixelFormat::pf4bit, 8, 3);
        image.Frame(0).Assign(replacement);
        TBytes saved;
        image.SaveToStream(saved);
        TGIFImage again;
        Load(again, saved);
        // With 3 rows the interlaced order is 0, 2, 1. If the flag outlived the new sequential
        // data, the last two rows would come back swapped.
        EXPECT_FALSE(again.Frame(0).Interlaced());
        EXPECT_EQ(Colors(again.GetBitmap()), Colors(replacement));
    }
    {
        SCOPED_TRACE("a frame copied into another image keeps its colours through a local table");
        TGIFImage source;
        Load(source, TGifBuilder(2, 1, 2).Image(2, 1, Literals(2, {1, 2})).End());
        TGIFImage target;
        target.AddFrame(PaletteBitmap(3, 3, TPixelFormat::pf1bit, 1));
        // The target's global table belongs to its own first bitmap, so the source's indexes would
        // show the wrong colours there. The assigned frame has to bring its table along.
        target.Frame(0).Assign(source.Frame(0));
        EXPECT_TRUE(target.Frame(0).LocalColorTable());
        EXPECT_EQ(Colors(target.GetBitmap()), Colors(source.GetBitmap())) << "the old bitmap is not kept";
    }
}

TEST(GifImageTest, AssignAndSharing) {
    TGIFImage source;
    Load(source, TGifBuilder(4, 2, 2).Image(2, 1, Literals(2, {1, 2})).Image(4, 2, Literals(2, {3, 3, 0, 1})).End());
    TGIFImage copy;
    copy.Assign(source);
    EXPECT_EQ(copy.FrameCount(), 2);
    // Comparing addresses, not contents, proves that Assign shares the items instead of copying
    // them.
    EXPECT_EQ(&copy.Frame(1).Item(), &source.Frame(1).Item()) << "frames share their items";
    EXPECT_EQ(&copy.Data(), &source.Data());
    EXPECT_EQ(copy.ScreenWidth(), 4);

    TBitmap out;
    copy.AssignTo(out);
    EXPECT_EQ(Colors(out), (std::vector<uint32_t>{TableColor(1), TableColor(2)}));
    // The order of these checks matters: asking an empty image for its bitmap adds a frame, so
    // that has to come after the checks for emptiness.
    copy.Clear();
    EXPECT_TRUE(copy.IsEmpty());
    copy.AssignTo(out);
    EXPECT_TRUE(out.Empty());
    EXPECT_TRUE(copy.Palette().empty());
    EXPECT_TRUE(copy.GetBitmap().Empty()) << "an image without frames gets one empty frame";
    EXPECT_EQ(copy.FrameCount(), 1);

    std::unique_ptr<TPicture> made = CreatePictureForExtension("GIF");
    EXPECT_NE(dynamic_cast<TGIFImage*>(made.get()), nullptr);
}

// --- ImageMagick as the peer -------------------------------------------------------------

bool HaveImageMagick() { return std::system("command -v convert >/dev/null 2>&1 && command -v identify >/dev/null 2>&1") == 0; }

// The process id keeps test programs running at the same time out of each other's files. Creating
// a folder that already exists is no error. Each peer test removes it at its end, but a failed
// ASSERT returns earlier and leaves the files behind.
std::filesystem::path TempFolder() {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("quillane-gif-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

TBytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened gives an empty list, which callers notice by the number of
    // pixels.
    return TBytes(std::istreambuf_iterator<char>(in), {});
}

// Frame k's own pixels as ImageMagick reads them, transparent ones white.
bool PeerFrame(const std::filesystem::path& file, int frame, std::vector<uint32_t>& colors) {
    // += extends the file name itself, giving kind0.gif.rgb, where / would start a new path
    // component.
    std::filesystem::path raw = file;
    raw += ".rgb";
    // The index in brackets picks a single frame. The paths stand in single quotes for the shell,
    // so they must not contain one. White behind transparent pixels matches our reader, which
    // turns the transparent entry white.
    std::string command = "convert '" + file.string() + "[" + std::to_string(frame) +
                          "]' -background white -alpha remove -alpha off -depth 8 rgb:'" + raw.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return false;
    TBytes bytes = ReadFile(raw);
    colors.clear();
    for (size_t i = 0; i + 2 < bytes.size(); i += 3)
        colors.push_back(ColorValue(bytes[i], bytes[i + 1], bytes[i + 2]));
    return true;
}

int PeerFrameCount(const std::filesystem::path& file) {
    // identify prints one line per frame, so counting lines counts frames. If it fails there are
    // no lines and the count is 0.
    std::string command = "identify '" + file.string() + "' 2>/dev/null | wc -l";
    FILE* pipe = popen(command.c_str(), "r");
    int count = 0;
    if (pipe) {
        if (std::fscanf(pipe, "%d", &count) != 1)
            count = 0;
        pclose(pipe);
    }
    return count;
}

// A failed ASSERT leaves only this function, so the calling test goes on with its next file. Each
// frame is compared at its own size, not drawn onto the screen area.
void ExpectSameAsPeer(const std::filesystem::path& file, TGIFImage& image) {
    ASSERT_EQ(image.FrameCount(), PeerFrameCount(file));
    for (int32_t k = 0; k < image.FrameCount(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        std::vector<uint32_t> peer;
        ASSERT_TRUE(PeerFrame(file, k, peer));
        std::vector<uint32_t> ours = Colors(image.Frame(k).GetBitmap());
        ASSERT_EQ(ours.size(), peer.size());
        // Stops at the first differing pixel, since a decoding error usually spoils all the pixels
        // after it and would flood the log.
        for (size_t i = 0; i < ours.size(); ++i)
            if (ours[i] != peer[i]) {
                ADD_FAILURE() << "pixel " << i << ": ours " << std::hex << ours[i] << " ImageMagick " << peer[i];
                return;
            }
    }
}

TEST(GifPeerTest, ImageMagickFilesDecodeToItsPixels) {
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick's convert is not installed; tools/setup installs it";
    std::filesystem::path dir = TempFolder();
    // The fixed size and seed make each kind a variation of one picture, so a failure points to
    // the option that was added.
    const std::string source = "-size 61x43 -seed 3 plasma:fractal";
    struct Kind { const char* Name; std::string Command; };
    const std::vector<Kind> kinds{
        {"2 colours", source + " -colors 2"},
        {"4 colours", source + " -colors 4"},
        {"16 colours", source + " -colors 16"},
        {"32 colours", source + " -colors 32"},
        {"256 colours", source + " -colors 256"},
        {"grey", source + " -colorspace Gray -colors 64"},
        {"interlaced", source + " -colors 100 -interlace GIF"},
        {"interlaced 5 rows", "-size 7x5 -seed 4 plasma:fractal -colors 9 -interlace GIF"},
        {"transparent", source + " -colors 20 -fuzz 20% -transparent white"},
        {"frames with offsets and local tables",
         "-delay 5 " + source + " -colors 8 \\( -size 13x9 -seed 5 plasma:fractal -colors 50 -repage +7+4 \\) "
                                "\\( -size 30x2 gradient:red-blue -colors 3 -repage +1+40 \\)"},
        {"dithered 24-bit photo", source},
    };
    for (size_t k = 0; k < kinds.size(); ++k) {
        SCOPED_TRACE(kinds[k].Name);
        std::filesystem::path file = dir / ("kind" + std::to_string(k) + ".gif");
        std::string command = "convert " + kinds[k].Command + " '" + file.string() + "' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        TGIFImage image;
        image.LoadFromFile(file.string());
        ExpectSameAsPeer(file, image);
    }
    std::filesystem::remove_all(dir);
}

TEST(GifPeerTest, ImageMagickReadsOurFiles) {
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick's convert is not installed; tools/setup installs it";
    std::filesystem::path dir = TempFolder();
    struct Case { const char* Why; std::vector<TBitmap> Frames; };
    TBitmap photo(200, 150, TPixelFormat::pf24bit);
    // Blue follows x and green changes with y as well, which gives far more than 256 colours and
    // forces the writer to reduce them.
    for (int32_t y = 0; y < 150; ++y)
        for (int32_t x = 0; x < 200; ++x) {
            uint8_t* p = photo.ScanLine(y) + 3 * x;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y * 3 + x);
            p[2] = uint8_t((x ^ y) * 5);
        }
    std::vector<Case> cases;
    cases.push_back({"1-bit", {PaletteBitmap(33, 21, TPixelFormat::pf1bit, 1)}});
    cases.push_back({"4-bit", {PaletteBitmap(40, 30, TPixelFormat::pf4bit, 2)}});
    cases.push_back({"8-bit, large enough to clear the table", {PaletteBitmap(320, 240, TPixelFormat::pf8bit, 3)}});
    cases.push_back({"24-bit with many colours", {photo}});
    cases.push_back({"frames", {PaletteBitmap(20, 10, TPixelFormat::pf8bit, 4, 200), PaletteBitmap(9, 12, TPixelFormat::pf4bit, 5), photo}});
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].Why);
        TGIFImage image;
        for (const TBitmap& b : cases[k].Frames)
            image.AddFrame(b);
        std::filesystem::path file = dir / ("ours" + std::to_string(k) + ".gif");
        image.SaveToFile(file.string());
        TGIFImage again;
        again.LoadFromFile(file.string());
        ExpectSameAsPeer(file, again);
        // ImageMagick agreeing with our reader doesn't yet prove that the file holds the right
        // picture, so palette bitmaps are also compared with their source. The 24-bit photo is
        // left out because reduction changes its colours.
        for (size_t f = 0; f < cases[k].Frames.size(); ++f)
            if (IsPaletteFormat(cases[k].Frames[f].PixelFormat())) {
                EXPECT_EQ(Colors(again.Frame(int32_t(f)).GetBitmap()), Colors(cases[k].Frames[f]))
                    << "frame " << f;
            }
    }
    std::filesystem::remove_all(dir);
}

} // namespace
