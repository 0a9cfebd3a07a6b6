/*
 * Checks the reduction of pictures to a palette, the quarter turn and the lightening. Small
 * helpers build 24-bit pictures with a known number of colours and flatten palettes into plain
 * colour values for comparison. ReduceBitmapToExactPalette, RotateBitmap90 and LightenBitmap
 * change the bitmap they are given, while ReduceColors and ReduceColorsByOctree return a new one
 * and can report progress to a callback. The forced 8-bit setting is global, so tests that set it
 * clear it straight after the reduction.
 */
#include "foundation/pictures/ColorReduction.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Writes three bytes, lowest first, so 0x112233 is stored as 33 22 11. The bitmap must be 24-bit
// with x and y inside it, and bits above the low 24 are dropped.
void Put(TBitmap& b, int32_t x, int32_t y, uint32_t color) {
    uint8_t* p = b.ScanLine(y) + 3 * x;
    p[0] = uint8_t(color);
    p[1] = uint8_t(color >> 8);
    p[2] = uint8_t(color >> 16);
}

// A 24-bit picture cycling through `count` colours, colour i = i × 0x010203.
TBitmap Cycle(int32_t count, int32_t width = 20, int32_t height = 20) {
    TBitmap b(width, height);
    // From i = 255 on the product no longer fits 24 bits: 255 × 0x010203 is 0x010100FD, stored as
    // 0x0100FD. The factor is odd, so different i still give different colours.
    for (int32_t i = 0; i < width * height; ++i)
        Put(b, i % width, i / width, uint32_t(i % count) * 0x010203u);
    return b;
}

std::vector<uint32_t> PaletteColors(const TBitmap& b) {
    std::vector<uint32_t> out;
    for (const TPaletteEntry& e : b.Palette())
        out.push_back(ColorValue(e.Red, e.Green, e.Blue));
    return out;
}

TEST(ColorReductionTest, CountStopsAfterTheRowPassing256) {
    // The total passes 256 in the middle of the third row, and that row is still counted to its
    // end.
    TBitmap many = Cycle(1000, 100, 10);
    std::vector<uint32_t> colors;
    CountBitmapColors(many, colors);
    EXPECT_EQ(colors.size(), 300u) << "three rows of 100 new colours";
    TBitmap few = Cycle(3);
    few.SetTransparent(true);
    colors.clear();
    CountBitmapColors(few, colors);
    EXPECT_EQ(colors.size(), 4u) << "white added for a transparent picture";
}

TEST(ColorReductionTest, ExactPalette) {
    // Palette is the number of slots the format offers, not of colours in use: five colours at 4
    // bits give 16 entries.
    struct Case { const char* Why; int32_t Colors; bool Force; TPixelFormat Format; size_t Palette; };
    for (const Case& c : std::vector<Case>{
             {"two colours: 1 bit", 2, false, TPixelFormat::pf1bit, 2},
             {"five colours: 4 bits", 5, false, TPixelFormat::pf4bit, 16},
             {"five colours forced to 8 bits", 5, true, TPixelFormat::pf8bit, 256},
             {"17 colours forced stay as they are", 17, true, TPixelFormat::pf8bit, 256},
             {"200 colours: 8 bits", 200, false, TPixelFormat::pf8bit, 256},
             {"300 colours stay 24-bit", 300, false, TPixelFormat::pf24bit, 0}}) {
        SCOPED_TRACE(c.Why);
        // Set for the single call below and cleared before the checks, so a failing row cannot
        // affect the next one.
        SetForceEightBitPalette(c.Force);
        TBitmap b = Cycle(c.Colors);
        std::vector<uint32_t> before;
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 20; ++x)
                before.push_back(b.PixelColor(x, y));
        ReduceBitmapToExactPalette(b);
        SetForceEightBitPalette(false);
        EXPECT_EQ(b.PixelFormat(), c.Format);
        EXPECT_EQ(b.Palette().size(), c.Palette);
        std::vector<uint32_t> after;
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 20; ++x)
                after.push_back(b.PixelColor(x, y));
        EXPECT_EQ(after, before) << "every pixel keeps its colour";
        if (c.Format != TPixelFormat::pf24bit) {
            std::vector<uint32_t> palette = PaletteColors(b);
            // Forcing fills a small palette up to 17 colours, one more than 4 bits can index. Five
            // forced colours therefore give 17 sorted entries; the slots behind the used ones are
            // not checked.
            size_t used = c.Force && c.Colors <= 16 ? 17 : size_t(c.Colors);
            EXPECT_TRUE(std::is_sorted(palette.begin(), palette.begin() + long(used))) << "ascending values";
        }
    }
}

TEST(ColorReductionTest, ForcedPaletteAddsTheLowestMissingValues) {
    SetForceEightBitPalette(true);
    TBitmap b = Cycle(5); // 0, 0x010203, ... : 0 is present already
    ReduceBitmapToExactPalette(b);
    SetForceEightBitPalette(false);
    std::vector<uint32_t> palette = PaletteColors(b);
    // Five colours need twelve more to make 17, and 0 is taken, so the values 1 to 12 are added.
    // Sorted, they fill entries 1 to 12, which leaves the four other picture colours at 13 to 16.
    EXPECT_EQ(std::vector<uint32_t>(palette.begin(), palette.begin() + 3), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(palette[16], 4u * 0x010203u);
}

TEST(ColorReductionTest, TransparentPixelsBecomeWhite) {
    TBitmap b(3, 1);
    Put(b, 0, 0, 0x112233);
    Put(b, 1, 0, 0x445566);
    Put(b, 2, 0, 0x778899);
    b.SetTransparent(true);
    // The transparent colour keeps its palette entry although its pixel turns white. White is the
    // fourth colour, which is too many for 1 bit.
    b.SetTransparentColor(0x445566);
    ReduceBitmapToExactPalette(b);
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf4bit);
    std::vector<uint32_t> palette = PaletteColors(b);
    EXPECT_EQ(std::vector<uint32_t>(palette.begin(), palette.begin() + 4),
              (std::vector<uint32_t>{0x112233, 0x445566, 0x778899, 0xFFFFFF}));
    EXPECT_EQ(b.PixelColor(1, 0), 0xFFFFFFu);
}

TEST(ColorReductionTest, LevelZeroIsBlackAndWhite) {
    // The picture has 1600 pixels, so even the 1000 colours all occur; the palette has two entries
    // in an 8-bit picture whatever the count.
    for (int colors : {3, 100, 1000}) {
        TBitmap b = Cycle(colors, 40, 40);
        std::unique_ptr<TBitmap> r = ReduceColors(b, 0);
        EXPECT_EQ(r->PixelFormat(), TPixelFormat::pf8bit);
        EXPECT_EQ(PaletteColors(*r), (std::vector<uint32_t>{0x000000, 0xFFFFFF}));
    }
}

TEST(ColorReductionTest, FewLevelsKeepTheMostFrequentColoursExactly) {
    // Colour i appears 100 - i times.
    TBitmap b(100, 50);
    std::vector<uint32_t> pixels;
    for (int i = 0; i < 100; ++i)
        for (int n = 0; n < 100 - i; ++n)
            pixels.push_back(uint32_t(i) * 0x020301u + 0x100000u);
    // The list holds 100 + 99 + ... + 1 = 5050 pixels, so this cuts the last 50. They belong to
    // colours 90 to 99, and the frequent colours checked below keep their counts.
    pixels.resize(5000, 0x100000u);
    for (size_t i = 0; i < pixels.size(); ++i)
        Put(b, int32_t(i % 100), int32_t(i / 100), pixels[i]);
    std::vector<int32_t> progress;
    std::unique_ptr<TBitmap> r = ReduceColors(b, 2, [&](int32_t p) { progress.push_back(p); });
    std::vector<uint32_t> palette = PaletteColors(*r);
    // Level 2 gives 2^(2+1) = 8 colours, in order of falling frequency.
    ASSERT_EQ(palette.size(), 8u);
    EXPECT_EQ(std::set<uint32_t>(palette.begin(), palette.end()).count(0x100000u), 1u);
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(palette[size_t(i)], uint32_t(i) * 0x020301u + 0x100000u);
    EXPECT_EQ(progress.size(), 100u) << "one report a row while counting and while mapping";
    // 50 rows are gone through twice, which makes 100 reports, and the last one is 99.
    EXPECT_EQ(progress.back(), 99);
}

TEST(ColorReductionTest, OctreeKeepsAtMostItsColours) {
    for (int level : {3, 5, 7}) {
        SCOPED_TRACE(level);
        TBitmap b = Cycle(5000, 80, 80);
        std::vector<int32_t> progress;
        std::unique_ptr<TBitmap> r = ReduceColorsByOctree(b, level, [&](int32_t p) { progress.push_back(p); });
        // The palette has its full size at each level: 16, 64 and 256 entries.
        EXPECT_EQ(r->Palette().size(), size_t(1) << (level + 1));
        EXPECT_EQ(r->Width(), 80);
        EXPECT_EQ(progress.back(), 80);
        // Plain mapping and dithering both stay near the source on a smooth ramp.
        int64_t error = 0;
        // Compares the lowest byte only. Divided by the 80 × 80 = 6400 pixels, the mean difference
        // has to stay below 40.
        for (int32_t y = 0; y < 80; ++y)
            for (int32_t x = 0; x < 80; ++x)
                error += std::abs(int(r->PixelColor(x, y) & 0xFF) - int(b.PixelColor(x, y) & 0xFF));
        EXPECT_LT(error / 6400, 40);
    }
    TBitmap two(2, 1);
    // Pixel (0, 0) is not written; the check for 0 below relies on a new bitmap starting out
    // black.
    Put(two, 1, 0, 0xF0A050);
    std::unique_ptr<TBitmap> r = ReduceColorsByOctree(two, 4);
    EXPECT_EQ(r->PixelColor(0, 0), 0u);
    EXPECT_EQ(r->PixelColor(1, 0), 0xF0A050u) << "exact colours survive when few";
}

TEST(ColorReductionTest, RotateTurnsAnticlockwise) {
    for (TPixelFormat format : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit,
                                TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        SCOPED_TRACE(BitsPerPixel(format));
        TBitmap b = Cycle(7, 5, 3);
        // Converted before the copy is taken, so colours lost to a small format are missing on
        // both sides of the comparison.
        b.SetPixelFormat(format);
        TBitmap turned = b;
        RotateBitmap90(turned);
        ASSERT_EQ(turned.Width(), 3);
        ASSERT_EQ(turned.Height(), 5);
        // Pixel (x, y) moves to (y, 4 - x): the top right corner (4, 0) lands at the top left, and
        // (0, 0) at the bottom left (0, 4). Unequal sides make a mix-up of width and height
        // visible.
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5; ++x)
                EXPECT_EQ(turned.PixelColor(y, 4 - x), b.PixelColor(x, y));
    }
}

TEST(ColorReductionTest, LightenMovesSeventyPercentToWhite) {
    TBitmap b(2, 1, TPixelFormat::pf8bit);
    b.SetPalette({{0, 100, 255, 0}, {10, 10, 10, 0}});
    b.SetPixelIndex(1, 0, 1);
    LightenBitmap(b);
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);
    // Each channel c becomes c + 0.7 × (255 - c) with the fraction dropped: 0 gives 178.5 and so
    // 178, 100 gives 208, 255 stays. Likewise 10 gives 181 below.
    EXPECT_EQ(b.PixelColor(0, 0), ColorValue(178, 208, 255));
    EXPECT_EQ(b.PixelColor(1, 0), ColorValue(181, 181, 181));
}

} // namespace
