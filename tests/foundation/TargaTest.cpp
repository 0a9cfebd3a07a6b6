/*
 * Checks the Targa decoder with small files built byte by byte and then against ImageMagick on
 * generated pictures. Tga puts an 18-byte header before the given bytes, Decode runs the decoder
 * over the result, and Colors turns the picture into a list of 0xRRGGBB values, top row first. The
 * hand-made cases pin down pixel formats, row order, packing and refusal of damaged files; the
 * comparison covers whole pictures, with a tolerance where the decoder keeps fewer bits.
 */
#include "foundation/pictures/Targa.h"

#include "foundation/base/Errors.h"

#include "support/PictureSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// The order of the fields matters: the tables below fill them by position, as map type, image
// type, first map index, map length, entry size, width, height, depth and descriptor.
struct THeader {
    uint8_t ColorMapType = 0;
    uint8_t ImageType = 2;
    uint16_t MapFirst = 0, MapLength = 0;
    uint8_t MapEntrySize = 0;
    uint16_t Width = 2, Height = 1;
    uint8_t Depth = 24;
    uint8_t Descriptor = 0x20;
};

TBytes Tga(const THeader& h, const TBytes& rest) {
    // Two-byte values are stored low byte first. The leading 0 says that no identification text
    // follows the header, and the four zeros in the middle are the picture's origin.
    const uint8_t header[18] = {0, h.ColorMapType, h.ImageType, uint8_t(h.MapFirst), uint8_t(h.MapFirst >> 8),
                                uint8_t(h.MapLength), uint8_t(h.MapLength >> 8), h.MapEntrySize, 0, 0, 0, 0,
                                uint8_t(h.Width), uint8_t(h.Width >> 8), uint8_t(h.Height), uint8_t(h.Height >> 8),
                                h.Depth, h.Descriptor};
    TBytes out(sizeof header + rest.size());
    std::copy(std::begin(header), std::end(header), out.begin());
    std::copy(rest.begin(), rest.end(), out.begin() + sizeof header);
    return out;
}

// Passes on the EAbort that the decoder throws for a damaged file, which the tests of such files
// wait for.
TTargaImage Decode(const TBytes& bytes) {
    TTargaImage image;
    TByteReader reader(bytes);
    image.LoadFromStream(reader);
    return image;
}

// Pixels are stored blue first, so the bytes 1, 2, 3 read as 0x030201. A 16-bit pixel has five
// bits per colour: 0x7C1F is full red and blue, and 31 shifted left by 3 is 0xF8. Grey is first
// scaled to 63 steps, so 255 becomes 63 and then 63 × 4 = 252.
TEST(TargaTest, Pixels) {
    struct Case {
        const char* Why;
        TBytes File;
        std::vector<uint32_t> Expected;
    };
    // Packet 0x82 repeats one pixel three times, but a row holds two, so the third is dropped and
    // the next packet begins the second row. The first colour map starts at index 1, so pixel
    // value 1 means its first entry; 0x33 loses its low two bits and becomes 0x30. Bits 0xA0 and
    // 0xC0 together give the ten pixels 1010000011.
    for (const Case& c : std::vector<Case>{
             {"descriptor bit 5 clear: the first row stored is the bottom one",
              Tga({0, 2, 0, 0, 0, 1, 2, 24, 0}, {1, 2, 3, 4, 5, 6}), {0x060504, 0x030201}},
             {"32-bit B, G, R, A gives B, G, R", Tga({0, 2, 0, 0, 0, 1, 1, 32, 0x20}, {1, 2, 3, 99}), {0x030201}},
             {"grey white is 252", Tga({0, 3, 0, 0, 0, 2, 1, 8, 0x20}, {255, 0}), {0xFCFCFC, 0}},
             {"16-bit pixels", Tga({0, 2, 0, 0, 0, 1, 1, 16, 0x20}, {0x1F, 0x7C}), {0xF800F8}},
             {"right to left", Tga({0, 2, 0, 0, 0, 2, 1, 24, 0x30}, {1, 2, 3, 4, 5, 6}), {0x060504, 0x030201}},
             {"run-length packets are cut at the row end",
              Tga({0, 10, 0, 0, 0, 2, 2, 24, 0x20}, {0x82, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9}),
              {0x030201, 0x030201, 0x060504, 0x090807}},
             {"colour map of 24-bit entries, 6 bits kept",
              Tga({1, 1, 1, 2, 24, 2, 1, 8, 0x20}, {0x11, 0x22, 0x33, 0xFF, 0xFF, 0xFF, 1, 2}),
              {0x302010, 0xFCFCFC}},
             {"15-bit colour map entries", Tga({1, 1, 0, 1, 15, 1, 1, 8, 0x20}, {0x1F, 0x7C, 0}), {0xF800F8}},
             {"colour map entries of 8 bits are passed over", Tga({1, 1, 0, 2, 8, 1, 1, 8, 0x20}, {9, 9, 0}), {0}},
             {"depth 1 is packed, most significant bit first",
              Tga({0, 3, 0, 0, 0, 10, 1, 1, 0x20}, {0xA0, 0xC0}),
              {0xFFFFFF, 0, 0xFFFFFF, 0, 0, 0, 0, 0, 0xFFFFFF, 0xFFFFFF}},
         }) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(Colors(Decode(c.File)), c.Expected);
    }
}

TEST(TargaTest, DamagedFilesAbort) {
    struct Case {
        const char* Why;
        TBytes File;
    };
    // The short file needs 2 × 2 × 3 = 12 bytes and has 3. The largest size would need over 12 GB,
    // and a width of 0 is refused too instead of giving an empty picture.
    for (const Case& c : std::vector<Case>{
             {"image type 4", Tga({0, 4, 0, 0, 0, 1, 1, 24, 0}, {1, 2, 3})},
             {"depth 4", Tga({0, 3, 0, 0, 0, 2, 1, 4, 0}, {0x12})},
             {"depth 12", Tga({0, 2, 0, 0, 0, 1, 1, 12, 0}, {1, 2})},
             {"short pixels", Tga({0, 2, 0, 0, 0, 2, 2, 24, 0}, {1, 2, 3})},
             {"65535 × 65535", Tga({0, 2, 0, 0, 0, 65535, 65535, 24, 0}, {})},
             {"width 0", Tga({0, 2, 0, 0, 0, 0, 5, 24, 0}, {})},
         }) {
        SCOPED_TRACE(c.Why);
        EXPECT_THROW(Decode(c.File), EAbort);
    }
}

TEST(TargaTest, DecodesLikeImageMagick) {
    if (std::system("command -v convert >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick's convert is not installed; tools/setup installs it";
    // mkdtemp writes the real name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/quillane-tga-XXXXXX";
    fs::path folder = mkdtemp(name);
    struct Case {
        const char* Options;
        int Tolerance; // 8-bit pictures keep 6 bits of each palette colour
    };
    // ImageMagick keeps a bottom-up file's orientation beside the pixels; -auto-orient applies it.
    for (const Case& c : std::vector<Case>{{"-compress None", 0},
                                           {"-compress RLE", 0},
                                           {"-alpha set -compress RLE", 0},
                                           {"-orient TopLeft", 0},
                                           {"-type Palette", 3},
                                           {"-type Palette -compress RLE", 3},
                                           // The grey ramp i × 63 div 255 truncates twice.
                                           {"-colorspace Gray", 7}}) {
        SCOPED_TRACE(c.Options);
        fs::path file = folder / "made.tga", raw = folder / "made.rgb";
        // The fixed seed makes the same picture on each run. The second convert writes bare red,
        // green and blue bytes as the reference.
        ASSERT_EQ(std::system(("convert -size 37x29 -seed 7 plasma:fractal -depth 8 " + std::string(c.Options) + " '" +
                               file.string() + "' && convert '" + file.string() + "' -auto-orient -alpha off -depth 8 rgb:'" +
                               raw.string() + "'")
                                  .c_str()),
                  0);
        std::ifstream in(raw, std::ios::binary);
        TBytes rgb((std::istreambuf_iterator<char>(in)), {});
        std::ifstream tga(file, std::ios::binary);
        std::vector<uint32_t> ours = Colors(Decode(TBytes((std::istreambuf_iterator<char>(tga)), {})));
        // Fatal on a mismatch, because the loop below reads three reference bytes for each decoded
        // pixel.
        ASSERT_EQ(ours.size() * 3, rgb.size());
        int worst = 0;
        // Takes red, green and blue in turn by shifting 16, 8 and 0 bits, and keeps the largest
        // difference found. Grey 254 shows why that row allows more: 254 × 63 div 255 is 62, which
        // gives 248 and is off by 6.
        for (size_t i = 0; i < ours.size(); ++i)
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(int(ours[i] >> (16 - 8 * k) & 0xFF) - int(rgb[3 * i + size_t(k)])));
        EXPECT_LE(worst, c.Tolerance);
    }
    fs::remove_all(folder);
}

} // namespace
