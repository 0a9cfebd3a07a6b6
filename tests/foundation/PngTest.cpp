/*
 * Checks TPNGImage in both directions, with libpng as the reference. Chunk, Ihdr, Idat and Png
 * assemble files byte by byte, so a test can state exact samples or damage a chosen part, and
 * Decode reads them. PeerDecode and PeerEncode do the same work through libpng, and
 * ExpectSameAsPeer compares the two readers pixel by pixel. The writing tests go the other way:
 * Sample makes a picture, Save writes it, and ListChunks and RowFilters take the file apart again.
 * Tests that need ImageMagick or pngcheck are skipped where the program is absent.
 */
#include "foundation/pictures/Png.h"

#include "foundation/base/Errors.h"
#include "foundation/base/ZlibStream.h"

#include "support/PictureSupport.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// --- Building small PNG files by hand -----------------------------------------

TBytes Chunk(const char* type, const TBytes& data) {
    // The order is that of the PNG format: a big-endian data length, four type letters, the data,
    // then the checksum. The length counts the data alone, so a chunk takes 12 bytes more than its
    // data.
    TBytes out;
    AppendU32BE(out, uint32_t(data.size()));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The checksum is carried from the type into the data by passing the first result to the
    // second call. The length field is not part of it.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32(crc, data.data(), uInt(data.size()));
    AppendU32BE(out, uint32_t(crc));
    return out;
}

TBytes Ihdr(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType, uint8_t interlace = 0) {
    TBytes d;
    AppendU32BE(d, width);
    AppendU32BE(d, height);
    // The two zeros are the compression and filter methods, for which PNG defines only 0. With
    // them the header data comes to 13 bytes.
    d.insert(d.end(), {depth, colorType, 0, 0, interlace});
    return Chunk("IHDR", d);
}

// Rows given with their filter bytes.
TBytes Idat(const TBytes& filteredRows) { return Chunk("IDAT", ZlibCompress(filteredRows.data(), filteredRows.size())); }

// PNG stores gamma multiplied by 100000, so 100000 means 1.0 and 45455 means 1/2.2.
TBytes Gama(uint32_t value) {
    TBytes d;
    AppendU32BE(d, value);
    return Chunk("gAMA", d);
}

TBytes Png(const std::vector<TBytes>& chunks) {
    // The fixed eight-byte PNG signature; bytes 1 to 3 are the letters PNG, and the first chunk
    // starts at offset 8.
    TBytes out{137, 80, 78, 71, 13, 10, 26, 10};
    for (const TBytes& c : chunks)
        out.insert(out.end(), c.begin(), c.end());
    return out;
}

// cut must not exceed the size, because the subtraction is unsigned and would wrap to a huge
// length.
TBytes CutShort(TBytes bytes, size_t cut) {
    bytes.resize(bytes.size() - cut);
    return bytes;
}

TBytes Iend() { return Chunk("IEND", {}); }

TPNGImage Decode(const TBytes& bytes) {
    TPNGImage image;
    TByteReader reader(bytes);
    image.LoadFromStream(reader);
    return image;
}

// --- libpng as the trusted peer ----------------------------------------------------

struct TPeerImage {
    uint32_t Width = 0, Height = 0;
    int ColorType = 0, Depth = 0, Interlace = 0;
    // Each pixel as our reader should show it: alpha blended over white,
    // except grey with alpha, whose alpha is dropped.
    std::vector<uint32_t> Colors;
};

// Read position for PeerRead, which libpng hands back through its io pointer. It refers to the
// bytes without owning them, so they must outlive the decoding.
struct TPeerSource {
    const TBytes* Bytes;
    size_t Position;
};

void PeerRead(png_structp png, png_bytep out, png_size_t count) {
    auto* src = static_cast<TPeerSource*>(png_get_io_ptr(png));
    // png_error does not return: it jumps to the setjmp in PeerDecode, so the copy below runs only
    // when all count bytes are there.
    if (src->Position + count > src->Bytes->size())
        png_error(png, "short");
    std::memcpy(out, src->Bytes->data() + src->Position, count);
    src->Position += count;
}

// Returns false when libpng reports an error; image may then be partly filled. Colours are
// appended to image.Colors, so the caller must pass a fresh TPeerImage for the indexes to match
// the pixels.
bool PeerDecode(const TBytes& bytes, TPeerImage& image) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    TPeerSource source{&bytes, 0};
    // Both vectors are declared before setjmp, so that an error jump out of libpng does not leave
    // their scope and they are still destroyed normally on return.
    std::vector<std::vector<png_byte>> rows;
    std::vector<png_bytep> pointers;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, PeerRead);
    png_read_info(png, info);
    image.Width = png_get_image_width(png, info);
    image.Height = png_get_image_height(png, info);
    image.ColorType = png_get_color_type(png, info);
    image.Depth = png_get_bit_depth(png, info);
    image.Interlace = png_get_interlace_type(png, info);
    // From here on the transformations bring every colour type to four bytes per pixel: red,
    // green, blue, and alpha or filler. The header values were read before this, so they still
    // describe the file and not the converted rows.
    png_set_strip_16(png); // keeps the high byte
    if (image.ColorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(png);
    }
    // Scales small samples to the full range, so a 2-bit 1 becomes 85. It has to be asked for
    // separately, since turning grey into RGB does not widen the samples.
    if (image.ColorType == PNG_COLOR_TYPE_GRAY && image.Depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    png_set_gray_to_rgb(png);
    // Pictures without alpha get 255 as the fourth byte, which the blending below treats as
    // opaque. The loop can then step by four bytes whatever the file held.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Applies the requested transformations to info. The row size must be asked for after this
    // call, or the buffers would be sized for the packed samples of the file.
    png_read_update_info(png, info);
    rows.assign(image.Height, std::vector<png_byte>(png_get_rowbytes(png, info)));
    for (auto& r : rows)
        pointers.push_back(r.data());
    png_read_image(png, pointers.data());
    png_destroy_read_struct(&png, &info, nullptr);
    bool dropAlpha = image.ColorType == PNG_COLOR_TYPE_GRAY_ALPHA;
    for (const auto& r : rows)
        for (uint32_t x = 0; x < image.Width; ++x) {
            const png_byte* p = &r[4 * x];
            int a = dropAlpha ? 255 : p[3];
            // Integer blending over white that rounds down: black with alpha 128 gives (128 × 0 +
            // 255 × 127) / 255 = 127. Alpha 255 returns c unchanged, and alpha 0 returns 255.
            auto blend = [a](int c) { return uint32_t((a * c + 255 * (255 - a)) / 255); };
            image.Colors.push_back(blend(p[0]) << 16 | blend(p[1]) << 8 | blend(p[2]));
        }
    return true;
}

// Writes rows of samples with libpng, forcing one filter type.
TBytes PeerEncode(uint32_t width, uint32_t height, int colorType, int depth, int interlace, int filters,
                  const std::vector<TBytes>& rows, const TBytes& palette = {}) {
    TBytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng errors during writing land here. The failure is recorded against the running test,
    // and the empty result cannot pass PeerDecode either.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write";
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<TBytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, depth, colorType, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette is a flat list of red, green and blue bytes, which matches the three-byte
    // png_color; dividing by 3 gives the number of entries.
    if (!palette.empty())
        png_set_PLTE(png, info, reinterpret_cast<const png_color*>(palette.data()), int(palette.size() / 3));
    // filters is a mask of PNG_FILTER_ flags. A single flag leaves no choice of filter, while
    // PNG_ALL_FILTERS lets libpng pick one for each row.
    png_set_filter(png, 0, filters);
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (const TBytes& r : rows)
        pointers.push_back(const_cast<png_bytep>(r.data()));
    // png_write_image takes all rows at once and runs the interlace passes itself, so rows holds
    // the full picture even for Adam7. Each row must be packed at the given depth and be at least
    // as long as width requires.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A failed ASSERT leaves only this function, so the calling test goes on with its next picture.
// Sizes are compared first, because the pixel loop indexes both colour lists with the same number.
void ExpectSameAsPeer(const TBytes& bytes) {
    TPeerImage peer;
    ASSERT_TRUE(PeerDecode(bytes, peer));
    TPNGImage ours = Decode(bytes);
    ASSERT_EQ(uint32_t(ours.Width()), peer.Width);
    ASSERT_EQ(uint32_t(ours.Height()), peer.Height);
    std::vector<uint32_t> colors = Colors(ours);
    for (size_t i = 0; i < colors.size(); ++i)
        if (colors[i] != peer.Colors[i]) {
            // The index is turned back into column and row: at width 11, index 14 is pixel 3,1.
            // Only the first difference is reported, since a wrong row usually spoils everything
            // after it.
            ADD_FAILURE() << "pixel " << i % peer.Width << "," << i / peer.Width << ": ours " << std::hex
                          << colors[i] << " libpng " << peer.Colors[i];
            return;
        }
}

// The process id keeps test processes that run at the same time out of each other's folder. Within
// one process every call gives the same path, so a test that removes the folder must be finished
// with it.
std::filesystem::path TempFolder() {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("quillane-png-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

TBytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::filesystem::path& path, const TBytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Asks the shell, so the answer follows the same PATH that the later std::system calls use.
bool HaveProgram(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// --- Reading -----------------------------------------------------------------------

TEST(PngReadTest, ColourTypesBecomeTheirBitmaps) {
    struct Case {
        const char* Why;
        TBytes File;
        TPixelFormat Format;
        std::vector<uint32_t> Colors;
    };
    // The first byte of each row in Idat is its filter type, 0 for none, and the samples follow.
    // In the 4-bit case 0x1F holds the samples 1 and 15, which spread to 0x11 and 0xFF. In the
    // tRNS case only entry 0 has an alpha, 0, so it shows white, and entry 1 stays opaque blue.
    std::vector<Case> cases{
        {"grey 1-bit", Png({Ihdr(3, 1, 1, 0), Idat({0, 0b10100000}), Iend()}), TPixelFormat::pf1bit,
         {0xFFFFFF, 0x000000, 0xFFFFFF}},
        {"grey 4-bit", Png({Ihdr(2, 1, 4, 0), Idat({0, 0x1F}), Iend()}), TPixelFormat::pf4bit, {0x111111, 0xFFFFFF}},
        {"grey 16-bit keeps the high byte", Png({Ihdr(2, 1, 16, 0), Idat({0, 0x12, 0xFF, 0x80, 0x01}), Iend()}),
         TPixelFormat::pf8bit, {0x121212, 0x808080}},
        {"RGB 8-bit", Png({Ihdr(1, 1, 8, 2), Idat({0, 0x10, 0x20, 0x30}), Iend()}), TPixelFormat::pf24bit, {0x102030}},
        {"RGB 16-bit", Png({Ihdr(1, 1, 16, 2), Idat({0, 0x10, 1, 0x20, 2, 0x30, 3}), Iend()}), TPixelFormat::pf24bit,
         {0x102030}},
        {"RGBA alpha 0 is white, 255 keeps, 128 blends",
         Png({Ihdr(3, 1, 8, 6), Idat({0, 1, 2, 3, 0, 10, 20, 30, 255, 0, 0, 0, 128}), Iend()}),
         TPixelFormat::pf24bit, {0xFFFFFF, 0x0A141E, 0x7F7F7F}},
        {"grey with alpha loses the alpha", Png({Ihdr(2, 1, 8, 4), Idat({0, 0x40, 0, 0x80, 255}), Iend()}),
         TPixelFormat::pf8bit, {0x404040, 0x808080}},
        {"palette 8-bit with tRNS blended over white",
         Png({Ihdr(2, 1, 8, 3), Chunk("PLTE", {255, 0, 0, 0, 0, 255}), Chunk("tRNS", {0}), Idat({0, 0, 1}), Iend()}),
         TPixelFormat::pf8bit, {0xFFFFFF, 0x0000FF}},
        {"palette index beyond the palette reads as its last entry",
         Png({Ihdr(2, 1, 4, 3), Chunk("PLTE", {9, 9, 9, 7, 7, 7}), Idat({0, 0x0F}), Iend()}),
         TPixelFormat::pf4bit, {0x090909, 0x070707}},
        {"an unknown chunk is skipped",
         Png({Ihdr(1, 1, 8, 0), Chunk("tEXt", {'a', 0, 'b'}), Idat({0, 0x42}), Iend()}), TPixelFormat::pf8bit,
         {0x424242}},
        {"image data that ends early leaves zero rows",
         Png({Ihdr(1, 3, 8, 0), Chunk("IDAT", CutShort(ZlibCompress(TBytes{0, 9, 0, 8, 0, 7}.data(), 6), 8)),
              Iend()}),
         TPixelFormat::pf8bit, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        TPNGImage image = Decode(c.File);
        EXPECT_EQ(image.PixelFormat(), c.Format);
        // An empty list means that only the pixel format is checked. The truncated picture uses
        // this, because how many rows survive depends on how the compressed bytes fall.
        if (!c.Colors.empty()) {
            EXPECT_EQ(Colors(image), c.Colors);
        }
    }
}

TEST(PngReadTest, TwoBitGreyBecomesFourBitWithSpreadPalette) {
    // The byte holds the samples 0, 1, 2 and 3 from the high bits down. Each is multiplied by 5 to
    // give a 4-bit index, the same as repeating its two bits: 2 (10) becomes 10 (1010).
    TPNGImage image = Decode(Png({Ihdr(4, 1, 2, 0), Idat({0, 0b00011011}), Iend()}));
    ASSERT_EQ(image.PixelFormat(), TPixelFormat::pf4bit);
    std::vector<int> indexes;
    for (int x = 0; x < 4; ++x)
        indexes.push_back(image.PixelIndex(x, 0));
    EXPECT_EQ(indexes, (std::vector<int>{0, 5, 10, 15}));
    ASSERT_EQ(image.Palette().size(), 16u);
    // The palette repeats the four grey levels every four entries. Index 5 is therefore 5 % 4 = 1,
    // level 85, and index 10 is level 170, so the widened indexes still show the right greys.
    for (size_t i = 0; i < 16; ++i) {
        const uint8_t level[4] = {0, 85, 170, 255};
        EXPECT_EQ(image.Palette()[i].Red, level[i % 4]) << i;
        EXPECT_EQ(image.Palette()[i].Flags, kPaletteNoCollapse);
    }
    EXPECT_EQ(Colors(image), (std::vector<uint32_t>{0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF}));
}

TEST(PngReadTest, TwoBitPaletteShowsItsFourColours) {
    // A palette longer than 2-bit samples can address must not shift colours.
    TBytes plte;
    for (int i = 0; i < 20; ++i)
        plte.insert(plte.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
    // The palette has 20 greys, more than even a 4-bit bitmap can index, while the samples reach
    // only the first four.
    TPNGImage image = Decode(Png({Ihdr(4, 1, 2, 3), Chunk("PLTE", plte), Idat({0, 0b00011011}), Iend()}));
    EXPECT_EQ(Colors(image), (std::vector<uint32_t>{0x000000, 0x010101, 0x020202, 0x030303}));
}

TEST(PngReadTest, Gamma) {
    // The leading 0 is the filter type; the other six bytes are the grey samples. Both ends of the
    // range and some middle values are included, because gamma leaves 0 and 255 where they are and
    // moves those in between.
    TBytes rows{0, 0, 64, 128, 200, 255, 3};
    TBytes plain = Png({Ihdr(6, 1, 8, 0), Idat(rows), Iend()});
    std::vector<uint32_t> none = Colors(Decode(plain));
    struct Case { const char* Why; TBytes File; bool Same; };
    // The third and fourth cases carry the same gamma of 1.0 and differ only in its place, so they
    // show that the position before the image data is what makes it count.
    for (const Case& c : std::vector<Case>{
             {"1/2.2 is the identity", Png({Ihdr(6, 1, 8, 0), Gama(45455), Idat(rows), Iend()}), true},
             {"0 counts as no gamma", Png({Ihdr(6, 1, 8, 0), Gama(0), Idat(rows), Iend()}), true},
             {"after the image data it is ignored", Png({Ihdr(6, 1, 8, 0), Idat(rows), Gama(100000), Iend()}), true},
             {"1.0 brightens", Png({Ihdr(6, 1, 8, 0), Gama(100000), Idat(rows), Iend()}), false}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(Colors(Decode(c.File)) == none, c.Same);
    }
    // 255 × (64/255)^(1/2.2) = 136.6
    EXPECT_EQ(Decode(Png({Ihdr(1, 1, 8, 2), Gama(100000), Idat({0, 64, 0, 255}), Iend()})).PixelColor(0, 0),
              0x8800FFu);
}

TEST(PngReadTest, SeveralIdatChunksJoin) {
    // Two rows of seven bytes: a filter type and two RGB pixels. The second row uses Sub, so its
    // bytes of 1 decode to the pixels 1,1,1 and 2,2,2.
    TBytes rows{0, 1, 2, 3, 4, 5, 6, 1, 1, 1, 1, 1, 1, 1};
    TBytes z = ZlibCompress(rows.data(), rows.size());
    TBytes one = Png({Ihdr(2, 2, 8, 2), Chunk("IDAT", z), Iend()});
    // The cuts fall inside the compressed stream, the first just after the two-byte zlib header
    // and one more byte. The pieces make sense only when joined in order, so a reader that
    // restarts inflation at each chunk would fail.
    TBytes a(z.begin(), z.begin() + 3), b(z.begin() + 3, z.begin() + 7), c(z.begin() + 7, z.end());
    TBytes three = Png({Ihdr(2, 2, 8, 2), Chunk("IDAT", a), Chunk("tEXt", {'x', 0}), Chunk("IDAT", b),
                        Chunk("IDAT", c), Iend()});
    EXPECT_EQ(Colors(Decode(three)), Colors(Decode(one)));
    // Only the single-chunk file goes to libpng. The other has a text chunk between its image data
    // chunks, and the PNG standard wants those to be consecutive.
    ExpectSameAsPeer(one);
}

TEST(PngReadTest, DamageIsTheSilentAbort) {
    TBytes ok = Idat({0, 0});
    struct Case { const char* Why; TBytes File; };
    TBytes truncated = Png({Ihdr(1, 1, 8, 0), ok, Iend()});
    // 20 bytes take away the 12 of IEND and the last 8 of IDAT, so the length in IDAT now points
    // past the end of the file.
    truncated.resize(truncated.size() - 20);
    TBytes badSignature = Png({Ihdr(1, 1, 8, 0), ok, Iend()});
    badSignature[1] = 'Q';
    // 0x78 0x9C is a valid zlib header, but the next byte asks for the reserved deflate block type
    // 3. The error therefore appears only while inflating.
    TBytes badZlib = Png({Ihdr(1, 1, 8, 0), Chunk("IDAT", {0x78, 0x9C, 0xFF, 0xFF, 0xFF}), Iend()});
    for (const Case& c : std::vector<Case>{
             {"empty", {}},
             {"wrong signature", badSignature},
             {"no chunks", Png({})},
             {"first chunk not IHDR", Png({Gama(45455), Ihdr(1, 1, 8, 0), ok, Iend()})},
             {"no IDAT", Png({Ihdr(1, 1, 8, 0), Iend()})},
             {"colour type 5", Png({Ihdr(1, 1, 8, 5), ok, Iend()})},
             {"colour type 7", Png({Ihdr(1, 1, 8, 7), ok, Iend()})},
             {"RGB of 4 bits", Png({Ihdr(1, 1, 4, 2), ok, Iend()})},
             {"palette of 16 bits", Png({Ihdr(1, 1, 16, 3), Chunk("PLTE", {1, 2, 3}), ok, Iend()})},
             {"grey of 3 bits", Png({Ihdr(1, 1, 3, 0), ok, Iend()})},
             {"interlace method 2", Png({Ihdr(1, 1, 8, 0, 2), ok, Iend()})},
             {"filter type 5", Png({Ihdr(1, 1, 8, 0), Idat({5, 0}), Iend()})},
             {"PLTE length not a multiple of 3", Png({Ihdr(1, 1, 8, 3), Chunk("PLTE", {1, 2, 3, 4}), ok, Iend()})},
             {"palette picture without PLTE", Png({Ihdr(1, 1, 8, 3), ok, Iend()})},
             {"chunk runs past the end", truncated},
             {"zero width", Png({Ihdr(0, 1, 8, 0), ok, Iend()})},
             {"width beyond 2^31", Png({Ihdr(0x80000000u, 1, 8, 0), ok, Iend()})},
             {"beyond the pixel limit", Png({Ihdr(100000, 100000, 1, 0), ok, Iend()})},
             {"damaged image data", badZlib},
         }) {
        SCOPED_TRACE(c.Why);
        EXPECT_THROW(Decode(c.File), EAbort);
    }
}

TEST(PngReadTest, InterlacedPassesStartFromAZeroPriorRow) {
    // Every row of every pass filtered the same way, so the first row of each
    // pass uses Up, Average or Paeth against the zero row.
    for (int filter : {PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH, PNG_FILTER_SUB}) {
        SCOPED_TRACE(filter);
        std::vector<TBytes> rgb, grey2;
        for (uint32_t y = 0; y < 13; ++y) {
            // 11 samples of 2 bits are 22 bits, rounded up to 3 bytes.
            TBytes r, g((11 * 2 + 7) / 8);
            for (uint32_t x = 0; x < 11; ++x) {
                r.insert(r.end(), {uint8_t(x * 20 + y), uint8_t(y * 17), uint8_t(x * y)});
                // Four samples go into a byte, the leftmost in the highest bits. For x = 5 the
                // byte is 1 and the shift is 6 - 2 × 1 = 4.
                g[x / 4] = uint8_t(g[x / 4] | ((x + y) % 4) << (6 - 2 * (x % 4)));
            }
            rgb.push_back(r);
            grey2.push_back(g);
        }
        ExpectSameAsPeer(PeerEncode(11, 13, PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_ADAM7, filter, rgb));
        ExpectSameAsPeer(PeerEncode(11, 13, PNG_COLOR_TYPE_GRAY, 2, PNG_INTERLACE_ADAM7, filter, grey2));
        // The same rows without interlacing: if only the Adam7 comparisons fail, the fault lies in
        // the passes and not in the filter.
        ExpectSameAsPeer(PeerEncode(11, 13, PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, filter, rgb));
    }
}

TEST(PngReadTest, TinyInterlacedPicturesSkipEmptyPasses) {
    // Adam7 starts its second pass at column 4 and its third at row 4, so widths up to 3 and
    // heights up to 2 leave those passes without pixels. An empty pass has no bytes in the stream,
    // not even filter types; reading one would shift all that follows. Size 5 is the smallest that
    // fills them.
    for (uint32_t w : {1u, 2u, 3u, 5u})
        for (uint32_t h : {1u, 2u, 5u}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
            std::vector<TBytes> rows(h, TBytes((w + 7) / 8, 0));
            // At most five pixels of the byte are used. The exclusive or with y changes the low
            // bits, so narrow pictures can have equal rows.
            for (uint32_t y = 0; y < h; ++y)
                rows[y][0] = uint8_t(0xA5 ^ y);
            ExpectSameAsPeer(PeerEncode(w, h, PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_ADAM7, PNG_ALL_FILTERS, rows));
        }
}

// Every colour type, depth and interlacing that ImageMagick makes.
TEST(PngReadTest, MatchesLibpngOnImageMagickFiles) {
    if (!HaveProgram("convert"))
        GTEST_SKIP() << "ImageMagick's convert is not installed; tools/setup installs it";
    std::filesystem::path dir = TempFolder();
    std::string source = (dir / "source.png").string();
    // The gradient becomes the opacity of the plasma picture, which gives the source many alpha
    // values for the types that keep alpha. The parentheses are escaped because the command passes
    // through the shell.
    std::string make = "convert -size 37x29 -seed 7 plasma:fractal \\( -size 37x29 gradient: \\) -alpha off "
                       "-compose CopyOpacity -composite " + source;
    ASSERT_EQ(std::system(make.c_str()), 0);
    struct Combo { int ColorType; int Depth; const char* Extra; };
    // Colour type, bit depth and the options that lead ImageMagick there. Reducing the greys or
    // colours first lets the content fit the small depths, for example 4 colours for 2 bits.
    const Combo combos[] = {
        {0, 1, "-alpha off -colorspace Gray -threshold 50%"}, {0, 2, "-alpha off -colorspace Gray -posterize 4"},
        {0, 4, "-alpha off -colorspace Gray -posterize 16"}, {0, 8, "-alpha off -colorspace Gray"},
        {0, 16, "-alpha off -colorspace Gray"}, {2, 8, "-alpha off"}, {2, 16, "-alpha off"},
        {3, 1, "-alpha off -colors 2"}, {3, 2, "-alpha off -colors 4"}, {3, 4, "-alpha off -colors 16"},
        {3, 8, "-colors 200"}, {4, 8, "-colorspace Gray"}, {4, 16, "-colorspace Gray"}, {6, 8, ""}, {6, 16, ""},
    };
    int matched = 0, made = 0;
    for (const Combo& c : combos)
        for (const char* interlace : {"None", "PNG"}) {
            std::string name = "t" + std::to_string(c.ColorType) + "_" + std::to_string(c.Depth) + interlace + ".png";
            std::filesystem::path out = dir / name;
            std::string command = "convert " + source + " " + c.Extra + " -depth " + std::to_string(c.Depth) +
                                  " -define png:color-type=" + std::to_string(c.ColorType) +
                                  " -define png:bit-depth=" + std::to_string(c.Depth) + " -interlace " + interlace +
                                  " " + out.string() + " 2>/dev/null";
            // A conversion that fails is passed over here but not forgotten: made stays below the
            // 15 combinations × 2 interlace settings = 30 expected at the end.
            if (std::system(command.c_str()) != 0)
                continue;
            ++made;
            SCOPED_TRACE(name);
            TBytes bytes = ReadFile(out);
            TPeerImage peer;
            ASSERT_TRUE(PeerDecode(bytes, peer));
            // What counts is the header as libpng read it, not what was asked of ImageMagick. A
            // file of another type is not counted as matched, yet its pixels are still compared.
            if (peer.ColorType == c.ColorType && peer.Depth == c.Depth &&
                peer.Interlace == (interlace[0] == 'P' ? 1 : 0))
                ++matched;
            ExpectSameAsPeer(bytes);
        }
    std::filesystem::remove_all(dir);
    EXPECT_EQ(made, 30);
    // ImageMagick now and then picks another type for the content; most must be as asked.
    EXPECT_GE(matched, 24) << "ImageMagick made too few of the requested colour types";
}

// --- Writing -----------------------------------------------------------------------

struct TChunkInfo {
    std::string Type;
    TBytes Data;
};

// Splits a file into its chunks in order, without looking at the checksums. It expects complete
// chunks, since the length field alone decides how much is copied.
std::vector<TChunkInfo> ListChunks(const TBytes& file) {
    std::vector<TChunkInfo> chunks;
    // Skips the signature. The 12 used below are the length, type and checksum fields around the
    // data.
    size_t at = 8;
    while (at + 12 <= file.size()) {
        uint32_t length = uint32_t(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
        chunks.push_back({std::string(file.begin() + long(at) + 4, file.begin() + long(at) + 8),
                          TBytes(file.begin() + long(at) + 8, file.begin() + long(at) + 8 + length)});
        at += 12 + length;
    }
    return chunks;
}

// The filter type byte of each row of a written file.
std::vector<int> RowFilters(const TBytes& file, size_t rowBytes, int rows) {
    TBytes raw;
    for (const TChunkInfo& c : ListChunks(file))
        if (c.Type == "IDAT") {
            // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
            // returns a value.
            EXPECT_TRUE(ZlibDecompress(c.Data.data(), c.Data.size(), raw));
        }
    std::vector<int> filters;
    for (int y = 0; y < rows; ++y)
        filters.push_back(raw.at(size_t(y) * (rowBytes + 1)));
    return filters;
}

// Takes the picture by plain reference because saving can change it: a 32-bit picture is 24-bit
// afterwards.
TBytes Save(TPNGImage& image) {
    TBytes out;
    image.SaveToStream(out);
    return out;
}

TPNGImage Sample(TPixelFormat format, int32_t width, int32_t height) {
    TPNGImage image;
    image.SetPixelFormat(format);
    if (IsPaletteFormat(format)) {
        TPalette palette;
        // Fills every index the format can hold (2, 16 or 256 entries), since the byte pattern
        // written below can produce any of them.
        for (int i = 0; i < (1 << BitsPerPixel(format)); ++i)
            palette.push_back({uint8_t(i * 37), uint8_t(255 - i), uint8_t(i * 11), 0});
        image.SetPalette(palette);
    }
    image.SetSize(width, height);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* line = image.ScanLine(y);
        // Rounds the bits up to bytes: 13 pixels of 1 bit use 2 bytes, and 13 of 4 bits use 7.
        int32_t used = (width * BitsPerPixel(format) + 7) / 8; // the padding stays zero
        for (int32_t i = 0; i < used; ++i)
            line[i] = uint8_t((i * 31) ^ (y * 7));
    }
    return image;
}

// Reading reduced gives the means of the blocks of the picture read whole:
// every colour type through its own row conversion, partial blocks at the
// right and bottom edges, and the whole picture at factor 1.
TEST(PngReadTest, ReducedReadingAveragesTheBlocksOfTheWholePicture) {
    // 7 × 5 pixels of varied values, so that each block's mean differs.
    auto rows = [](size_t bytesPerPixel) {
        TBytes filtered;
        for (uint32_t y = 0; y < 5; ++y) {
            filtered.push_back(0);
            for (uint32_t x = 0; x < 7 * bytesPerPixel; ++x)
                filtered.push_back(uint8_t(x * 37 + y * 51 + (x * y) % 7));
        }
        return filtered;
    };
    auto palette = [] {
        TBytes p;
        for (int i = 0; i < 256; ++i)
            p.insert(p.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)});
        return p;
    };
    struct Case {
        const char* Why;
        TBytes File;
    };
    const std::vector<Case> cases{
        {"RGB", Png({Ihdr(7, 5, 8, 2), Idat(rows(3)), Iend()})},
        {"RGBA blended over white", Png({Ihdr(7, 5, 8, 6), Idat(rows(4)), Iend()})},
        {"grey", Png({Ihdr(7, 5, 8, 0), Idat(rows(1)), Iend()})},
        {"palette", Png({Ihdr(7, 5, 8, 3), Chunk("PLTE", palette()), Idat(rows(1)), Iend()})},
    };
    for (const Case& c : cases) {
        const TPNGImage whole = Decode(c.File);
        // Factor 3 leaves a last column block one pixel wide, and factor 8 is larger than both
        // sides, so the whole picture of 35 pixels becomes one.
        for (const int32_t factor : {1, 2, 3, 8}) {
            SCOPED_TRACE(std::string(c.Why) + ", factor " + std::to_string(factor));
            TPNGImage reduced;
            TByteReader reader(c.File);
            reduced.LoadReduced(reader, factor);
            // Rounds up so that partial blocks keep a pixel: at factor 3 the 7 × 5 picture becomes
            // 3 × 2.
            const int32_t w = (7 + factor - 1) / factor;
            const int32_t h = (5 + factor - 1) / factor;
            ASSERT_EQ(reduced.Width(), w);
            ASSERT_EQ(reduced.Height(), h);
            for (int32_t by = 0; by < h; ++by)
                for (int32_t bx = 0; bx < w; ++bx) {
                    // One sum for each channel, blue first because it is the lowest byte. The
                    // input is the finished colour of the whole picture, so for RGBA the blending
                    // comes before the averaging.
                    uint32_t sum[3] = {0, 0, 0};
                    uint32_t count = 0;
                    // min keeps the block inside the picture, and count then holds the pixels
                    // really summed. Dividing by factor × factor instead would darken the edge
                    // blocks.
                    for (int32_t y = by * factor; y < std::min(5, (by + 1) * factor); ++y)
                        for (int32_t x = bx * factor; x < std::min(7, (bx + 1) * factor); ++x, ++count)
                            for (int k = 0; k < 3; ++k)
                                sum[k] += whole.PixelColor(x, y) >> (8 * k) & 0xFF;
                    uint32_t expected = 0;
                    for (int k = 0; k < 3; ++k)
                        expected |= (sum[k] + count / 2) / count << (8 * k);
                    ASSERT_EQ(reduced.PixelColor(bx, by), expected) << bx << "," << by;
                }
        }
    }
    // Interlaced pictures are read only whole.
    const TBytes interlaced = Png({Ihdr(1, 1, 8, 0, 1), Idat({0, 0x42}), Iend()});
    TByteReader reader(interlaced);
    TPNGImage image;
    EXPECT_THROW(image.LoadReduced(reader, 2), EAbort);
}

TEST(PngReadTest, PixelSizeComesFromTheHeaderAlone) {
    int32_t w = 0, h = 0;
    // No image data at all: the header is all that is read.
    const TBytes header = Png({Ihdr(9000, 7000, 8, 2)});
    ASSERT_TRUE(ReadPngPixelSize(header.data(), header.size(), w, h));
    EXPECT_EQ(w, 9000);
    EXPECT_EQ(h, 7000);
    const TBytes zero = Png({Ihdr(0, 5, 8, 2)});
    EXPECT_FALSE(ReadPngPixelSize(zero.data(), zero.size(), w, h));
    // 20 bytes hold the signature, the chunk length and type and the width, but not the height.
    EXPECT_FALSE(ReadPngPixelSize(header.data(), 20, w, h)) << "cut inside the header";
    const TBytes jpegish{0xFF, 0xD8, 0xFF, 0xE0};
    EXPECT_FALSE(ReadPngPixelSize(jpegish.data(), jpegish.size(), w, h));
}

TEST(PngWriteTest, ChunksAndHeaderByPixelFormat) {
    struct Case { TPixelFormat Format; uint8_t Depth, ColorType; std::vector<std::string> Chunks; };
    for (const Case& c : std::vector<Case>{
             {TPixelFormat::pf1bit, 1, 3, {"IHDR", "PLTE", "IDAT", "IEND"}},
             {TPixelFormat::pf4bit, 4, 3, {"IHDR", "PLTE", "IDAT", "IEND"}},
             {TPixelFormat::pf8bit, 8, 3, {"IHDR", "PLTE", "IDAT", "IEND"}},
             {TPixelFormat::pf24bit, 8, 2, {"IHDR", "IDAT", "IEND"}},
             {TPixelFormat::pf32bit, 8, 2, {"IHDR", "IDAT", "IEND"}}}) {
        SCOPED_TRACE(BitsPerPixel(c.Format));
        TPNGImage image = Sample(c.Format, 13, 7);
        // The colours are taken before saving, because Save turns the 32-bit picture into a 24-bit
        // one. Comparing them with the decoded file then shows that the conversion kept them.
        std::vector<uint32_t> before = Colors(image);
        TBytes file = Save(image);
        std::vector<std::string> types;
        for (const TChunkInfo& chunk : ListChunks(file))
            types.push_back(chunk.Type);
        EXPECT_EQ(types, c.Chunks);
        TBytes ihdr = ListChunks(file)[0].Data;
        // Width 13 and height 7 as big-endian words, depth and colour type, then zeros for
        // compression, filter and interlace: written files are not interlaced.
        EXPECT_EQ(ihdr, (TBytes{0, 0, 0, 13, 0, 0, 0, 7, c.Depth, c.ColorType, 0, 0, 0}));
        if (c.Format == TPixelFormat::pf32bit) {
            EXPECT_EQ(image.PixelFormat(), TPixelFormat::pf24bit) << "the picture itself becomes 24-bit";
        }
        EXPECT_EQ(Colors(Decode(file)), before) << "round trip";
        ExpectSameAsPeer(file);
    }
}

TEST(PngWriteTest, FilterChoice) {
    struct Case { const char* Why; int32_t Width; std::vector<TBytes> Rows; std::vector<int> Filters; };
    // Read as RGB, the ramp rises by 9 from each byte to the same channel of the next pixel, so
    // Sub turns it into a run of 9s. In the zigzag the difference alternates between 190 and 66,
    // so Sub gives no run either.
    TBytes ramp, flat(30, 77), zigzag;
    for (int i = 0; i < 30; ++i) {
        ramp.push_back(uint8_t(i * 3));
        zigzag.push_back(uint8_t(i % 2 ? 200 : 10));
    }
    // On the first row Paeth predicts from zeros above and equals Sub, and 1 is expected. On the
    // repeated ramp both Up and Paeth leave only zeros, and 4 is expected.
    for (const Case& c : std::vector<Case>{
             {"a flat row stays unfiltered", 10, {flat}, {0}},
             {"a ramp takes Sub", 10, {ramp}, {1}},
             {"no runs at all: unfiltered", 10, {zigzag}, {0}},
             {"a repeated ramp: Average ties lose to Sub, Paeth takes the up pixel", 10, {ramp, ramp}, {1, 4}},
             {"rows of 4 bytes or fewer are unfiltered", 1, {{5, 5, 5}, {5, 5, 5}}, {0, 0}},
         }) {
        SCOPED_TRACE(c.Why);
        TPNGImage image(c.Width, int32_t(c.Rows.size()), TPixelFormat::pf24bit);
        for (size_t y = 0; y < c.Rows.size(); ++y) // rows are given as red, green, blue
            for (size_t x = 0; x + 2 < c.Rows[y].size(); x += 3) {
                uint8_t* p = image.ScanLine(int32_t(y)) + x;
                // The bitmap keeps blue first, so the red, green and blue of the case are stored
                // in reverse. The file has them as red, green, blue again, which is the order the
                // filters work on.
                p[0] = c.Rows[y][x + 2];
                p[1] = c.Rows[y][x + 1];
                p[2] = c.Rows[y][x];
            }
        TBytes file = Save(image);
        EXPECT_EQ(RowFilters(file, size_t(c.Width) * 3, int(c.Rows.size())), c.Filters);
        ExpectSameAsPeer(file);
    }
}

TEST(PngWriteTest, WrittenFilesPassPngcheck) {
    if (!HaveProgram("pngcheck"))
        GTEST_SKIP() << "pngcheck is not installed; tools/setup installs it";
    std::filesystem::path dir = TempFolder();
    for (TPixelFormat format : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit,
                                TPixelFormat::pf24bit, TPixelFormat::pf32bit})
        for (int32_t width : {1, 7, 64}) {
            TPNGImage image = Sample(format, width, 9);
            std::filesystem::path file = dir / ("w" + std::to_string(BitsPerPixel(format)) + "_" +
                                                std::to_string(width) + ".png");
            WriteFile(file, Save(image));
            SCOPED_TRACE(file.string());
            // pngcheck judges the structure of the file and ExpectSameAsPeer the pixels, so a file
            // with good chunks but wrong colours still fails.
            EXPECT_EQ(std::system(("pngcheck -q " + file.string() + " >/dev/null").c_str()), 0);
            ExpectSameAsPeer(ReadFile(file));
        }
    std::filesystem::remove_all(dir);
}

TEST(PngWriteTest, UnknownChunksAreNotWrittenBack) {
    TPNGImage image = Decode(Png({Ihdr(2, 1, 8, 0), Chunk("tEXt", {'k', 0, 'v'}), Gama(45455), Idat({0, 1, 2}), Iend()}));
    std::vector<std::string> types;
    for (const TChunkInfo& chunk : ListChunks(Save(image)))
        types.push_back(chunk.Type);
    // The gamma chunk is dropped along with the text. The picture was read as grey but is held as
    // an 8-bit palette bitmap, so a PLTE chunk appears that the source did not have.
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
}

TEST(PngRegistryTest, ExtensionMakesAPngPicture) {
    // The extension is given without a dot and in capitals. The dynamic_cast then checks the
    // actual class of the object, since the function returns only the base type.
    std::unique_ptr<TPicture> picture = CreatePictureForExtension("PNG");
    ASSERT_NE(picture, nullptr);
    EXPECT_NE(dynamic_cast<TPNGImage*>(picture.get()), nullptr);
}

} // namespace
