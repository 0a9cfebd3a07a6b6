/*
 * Builds small PCX files in memory, decodes them with TPCXImage and compares the pixels, as
 * 0xRRGGBB values, with ones worked out by hand. Pcx turns a THeader into a 128-byte file header
 * and appends the coded rows and an optional tail; Decode then feeds the bytes through a
 * TByteReader. Headers that cannot be decoded are expected to raise EAbort. The last test has
 * ImageMagick write a picture both as PCX and as raw RGB and compares the two pixel by pixel.
 */
#include "foundation/pictures/Pcx.h"

#include "foundation/base/Errors.h"

#include "support/PictureSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// The defaults describe a 2 × 1 picture, because XMax and YMax are inclusive: the width is XMax -
// XMin + 1. The tests fill the struct by position, so the order of the fields matters.
struct THeader {
    uint8_t Version = 5;
    uint8_t BitsPerPixel = 8;
    uint16_t XMin = 0, YMin = 0, XMax = 1, YMax = 0;
    uint8_t Planes = 1;
    uint16_t BytesPerLine = 2;
};

TBytes Pcx(const THeader& h, const TBytes& data, const TBytes& tail = {}) {
    TBytes out(128, 0);
    out[0] = 10;
    out[1] = h.Version;
    out[2] = 1;
    out[3] = h.BitsPerPixel;
    // PCX words are stored low byte first: 8192 (0x2000) becomes 0x00, 0x20.
    auto put16 = [&](size_t at, uint16_t v) {
        out[at] = uint8_t(v);
        out[at + 1] = uint8_t(v >> 8);
    };
    put16(4, h.XMin);
    put16(6, h.YMin);
    put16(8, h.XMax);
    put16(10, h.YMax);
    for (int i = 0; i < 48; ++i)
        out[16 + size_t(i)] = uint8_t(i * 5); // the 16-colour palette
    out[65] = h.Planes;
    put16(66, h.BytesPerLine);
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

TPCXImage Decode(const TBytes& bytes) {
    TPCXImage image;
    TByteReader reader(bytes);
    image.LoadFromStream(reader);
    return image;
}

TBytes Palette256() {
    TBytes p{0x0C};
    for (int i = 0; i < 256; ++i)
        p.insert(p.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
    return p;
}

TEST(PcxTest, Pixels) {
    // Three 8-bit planes: red, green, blue; a run crosses from one plane to the next.
    TBytes rgb = Pcx({5, 8, 0, 0, 1, 0, 3, 2}, {0xC3, 0x10, 0x20, 0x30, 0x40, 0x50});
    // 0xC3 repeats 0x10 three times, which fills both reds and the first green; 0x20 is the second
    // green, 0x30 and 0x40 are the blues. The final 0x50 is surplus.
    EXPECT_EQ(Colors(Decode(rgb)), (std::vector<uint32_t>{0x101030, 0x102040}));

    // 256 colours from the last 768 bytes, whatever stands before them.
    TBytes tail = Palette256();
    tail[0] = 0x55;
    TPCXImage palette = Decode(Pcx({5, 8, 0, 0, 1, 0, 1, 2}, {3, 0xC1, 200}, tail)); // 200 is above 0xC0, so it is coded as a run of one
    EXPECT_EQ(palette.PixelFormat(), TPixelFormat::pf8bit);
    // Entry i is (i, 255 - i, i / 2), so index 200 gives 200, 55, 100, which is 0xC83764.
    EXPECT_EQ(Colors(palette), (std::vector<uint32_t>{0x03FC01, 0xC83764}));

    // Four 1-bit planes give a 4-bit picture over the header's palette.
    TPCXImage planes = Decode(Pcx({5, 1, 0, 0, 1, 0, 4, 1}, {0x80, 0x40, 0x80, 0x00}));
    EXPECT_EQ(planes.PixelFormat(), TPixelFormat::pf4bit);
    // Each plane gives one bit of the index, the first plane the lowest. The top bits of the four
    // bytes are 1, 0, 1, 0, so the index is 1 + 4 = 5.
    EXPECT_EQ(planes.PixelIndex(0, 0), 5);
    EXPECT_EQ(planes.PixelIndex(1, 0), 2);
    EXPECT_EQ(planes.PixelColor(0, 0), ColorValue(75, 80, 85));

    // Data that ends early leaves the rest black.
    EXPECT_EQ(Colors(Decode(Pcx({5, 8, 0, 0, 1, 1, 3, 2}, {0xC2, 0xFF}))),
              (std::vector<uint32_t>{0xFF0000, 0xFF0000, 0, 0}));
}

TEST(PcxTest, DamagedHeadersAbort) {
    struct Case {
        const char* Why;
        TBytes File;
    };
    TBytes badMaker = Pcx({}, {1, 2});
    badMaker[0] = 9;
    // A 1-bit row of 65535 pixels fits in 8192 bytes, so the 65535 × 65535 header agrees with
    // itself and the size is what must be refused.
    for (const Case& c : std::vector<Case>{
             {"manufacturer", badMaker},
             {"version 3", Pcx({3, 8, 0, 0, 1, 0, 3, 2}, {1, 2, 3, 4, 5, 6})},
             {"two planes", Pcx({5, 8, 0, 0, 1, 0, 2, 2}, {1, 2, 3, 4})},
             {"xmax below xmin", Pcx({5, 8, 5, 0, 1, 0, 3, 2}, {1, 2})},
             {"bytes per line below the width", Pcx({5, 8, 0, 0, 9, 0, 3, 2}, {1, 2})},
             {"256 colours without room for the palette", Pcx({5, 8, 0, 0, 1, 0, 1, 2}, {1, 2})},
             {"65535 × 65535", Pcx({5, 1, 0, 0, 65534, 65534, 1, 8192}, {})},
             {"short header", TBytes{10, 5, 1}},
         }) {
        SCOPED_TRACE(c.Why);
        EXPECT_THROW(Decode(c.File), EAbort);
    }
}

TEST(PcxTest, DecodesLikeImageMagick) {
    if (std::system("command -v convert >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick's convert is not installed; tools/setup installs it";
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array.
    char name[] = "/tmp/quillane-pcx-XXXXXX";
    fs::path folder = mkdtemp(name);
    struct Case {
        const char* Options;
        int Tolerance;
    };
    for (const Case& c : std::vector<Case>{{"", 0}, {"-type Palette", 0}, {"-colors 16 -type Palette", 0},
                                           {"-monochrome", 0}, {"-colorspace Gray", 0}}) {
        SCOPED_TRACE(c.Options);
        fs::path file = folder / "made.pcx", raw = folder / "made.rgb";
        // The && runs the second command only after the first succeeds, so one exit status covers
        // both.
        ASSERT_EQ(std::system(("convert -size 37x29 -seed 7 plasma:fractal -depth 8 " + std::string(c.Options) + " '" +
                               file.string() + "' && convert '" + file.string() + "' -depth 8 rgb:'" + raw.string() +
                               "'")
                                  .c_str()),
                  0);
        std::ifstream in(raw, std::ios::binary);
        TBytes rgb((std::istreambuf_iterator<char>(in)), {});
        std::ifstream pcx(file, std::ios::binary);
        std::vector<uint32_t> ours = Colors(Decode(TBytes((std::istreambuf_iterator<char>(pcx)), {})));
        ASSERT_EQ(ours.size() * 3, rgb.size());
        for (size_t i = 0; i < ours.size(); ++i)
            ASSERT_EQ(ours[i], ColorValue(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2])) << "pixel " << i;
    }
    fs::remove_all(folder);
}

} // namespace
