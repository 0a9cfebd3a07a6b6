/*
 * Round-trips synthetic pictures through TJpegImage, with a byte vector in memory as the file, and
 * measures how far the decoded pixels drift. Smooth builds a gradient in the wanted pixel format;
 * the tests assign it to the bitmap part of a TJpegImage and save that to get their input.
 * MaxDifference then compares colours within a tolerance, because JPEG is lossy. The remaining
 * tests feed damaged, oversized or missing input and expect EAbort. The pixel limit lives outside
 * the image objects, so the test that lowers it also puts it back.
 */
#include "foundation/pictures/Jpeg.h"

#include "foundation/base/Errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// Slow gradients keep the JPEG loss small. Coordinates up to 63 give at most 252, so the uint8_t
// casts wrap nothing at the sizes used here; a picture wider or higher than 64 would jump from 252
// to 0 and no longer be smooth.
TBitmap Smooth(int32_t width, int32_t height, TPixelFormat format) {
    TBitmap b(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = b.ScanLine(y) + 3 * x;
            p[0] = uint8_t(x * 4);
            p[1] = uint8_t(y * 4);
            p[2] = uint8_t(128);
        }
    if (format == TPixelFormat::pf8bit) {
        b.SetPixelFormat(TPixelFormat::pf8bit); // onto the grey ramp
        b.SetPalette(GreyRamp(256));
    } else {
        b.SetPixelFormat(format);
    }
    return b;
}

// The largest gap in one colour channel over the whole picture. The size comes from a alone, so b
// must be at least as large. The channels become int before the subtraction, since an unsigned
// difference below zero would wrap.
int MaxDifference(const TBitmap& a, const TBitmap& b) {
    int most = 0;
    for (int32_t y = 0; y < a.Height(); ++y)
        for (int32_t x = 0; x < a.Width(); ++x)
            for (int shift : {0, 8, 16})
                most = std::max(most, std::abs(int(a.PixelColor(x, y) >> shift & 0xFF) -
                                               int(b.PixelColor(x, y) >> shift & 0xFF)));
    return most;
}

TEST(JpegTest, RoundTripStaysClose) {
    struct Case { TPixelFormat Format; TPixelFormat Read; };
    // The 8-bit grey picture keeps its format when read back, while the 32-bit and 4-bit ones come
    // back as 24-bit.
    for (const Case& c : std::vector<Case>{{TPixelFormat::pf24bit, TPixelFormat::pf24bit},
                                           {TPixelFormat::pf32bit, TPixelFormat::pf24bit},
                                           {TPixelFormat::pf8bit, TPixelFormat::pf8bit},
                                           {TPixelFormat::pf4bit, TPixelFormat::pf24bit}}) {
        SCOPED_TRACE(BitsPerPixel(c.Format));
        TJpegImage image;
        static_cast<TBitmap&>(image) = Smooth(40, 24, c.Format);
        image.SetCompressionQuality(95);
        TBytes file;
        image.SaveToStream(file);
        EXPECT_EQ(image.PixelFormat(), c.Format) << "saving leaves the picture alone";
        ASSERT_GT(file.size(), 2u);
        // A JPEG stream begins with the start-of-image marker FF D8.
        EXPECT_EQ(file[0], 0xFF);
        EXPECT_EQ(file[1], 0xD8);
        TJpegImage back;
        TByteReader reader(file);
        back.LoadFromStream(reader);
        EXPECT_EQ(back.PixelFormat(), c.Read);
        EXPECT_EQ(reader.Position(), file.size());
        ASSERT_EQ(back.Width(), 40);
        EXPECT_LE(MaxDifference(back, image), 12);
    }
}

// libjpeg scales while it decodes, by 1/2, 1/4 or 1/8: the largest of them
// within the factor asked. The result stays close to the whole picture's
// pixels at the block's place (the picture is smooth).
TEST(JpegTest, ReducedReadingScalesByTheLargestPowerOfTwoWithinTheFactor) {
    TJpegImage image;
    static_cast<TBitmap&>(image) = Smooth(40, 24, TPixelFormat::pf24bit);
    image.SetCompressionQuality(95);
    TBytes file;
    image.SaveToStream(file);
    struct Case { int32_t Factor, Scale; };
    for (const Case& c : std::vector<Case>{{1, 1}, {2, 2}, {3, 2}, {4, 4}, {7, 4}, {8, 8}, {100, 8}}) {
        SCOPED_TRACE(c.Factor);
        TJpegImage reduced;
        TByteReader reader(file);
        reduced.LoadReduced(reader, c.Factor);
        // The division rounds up so that a partial last block still gets a pixel. Here 40 and 24
        // divide evenly by each scale; scale 8 gives 5 by 3.
        ASSERT_EQ(reduced.Width(), (40 + c.Scale - 1) / c.Scale);
        ASSERT_EQ(reduced.Height(), (24 + c.Scale - 1) / c.Scale);
        TBitmap sampled(reduced.Width(), reduced.Height());
        for (int32_t y = 0; y < sampled.Height(); ++y)
            for (int32_t x = 0; x < sampled.Width(); ++x) {
                // Takes the pixel in the middle of the block that was reduced: at scale 8, x 4 and
                // y 2 read pixel (36, 20) of the 40 by 24 original.
                const uint32_t color = image.PixelColor(x * c.Scale + c.Scale / 2, y * c.Scale + c.Scale / 2);
                uint8_t* p = sampled.ScanLine(y) + 3 * x;
                p[0] = uint8_t(color), p[1] = uint8_t(color >> 8), p[2] = uint8_t(color >> 16);
            }
        EXPECT_LE(MaxDifference(reduced, sampled), 12);
    }
    int32_t w = 0, h = 0;
    ASSERT_TRUE(ReadJpegPixelSize(file.data(), file.size(), w, h));
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 24);
    // Two bytes hold just the start marker, so there is no frame header to take a size from.
    EXPECT_FALSE(ReadJpegPixelSize(file.data(), 2, w, h));
}

TEST(JpegTest, DamageIsTheSilentAbortNeverAnExit) {
    TJpegImage image;
    static_cast<TBitmap&>(image) = Smooth(16, 16, TPixelFormat::pf24bit);
    TBytes good;
    image.SaveToStream(good);
    TBytes header(good.begin(), good.begin() + 40);
    TBytes noise(300, 0x5A);
    noise[0] = 0xFF;
    noise[1] = 0xD8;
    // In turn: nothing, half a marker, a file that stops after 40 bytes, a start marker followed
    // by junk, and a good file without its start marker.
    for (const TBytes& file : std::vector<TBytes>{{}, {0xFF}, header, noise, TBytes(good.begin() + 2, good.end())}) {
        TJpegImage bad;
        TByteReader reader(file);
        EXPECT_THROW(bad.LoadFromStream(reader), EAbort);
    }
    // A file cut off in its image data still gives a picture (libjpeg fills the rest).
    static_cast<TBitmap&>(image) = Smooth(64, 64, TPixelFormat::pf24bit);
    TBytes big;
    image.SaveToStream(big);
    TBytes cut(big.begin(), big.end() - 40);
    TJpegImage partial;
    TByteReader reader(cut);
    partial.LoadFromStream(reader);
    EXPECT_EQ(partial.Width(), 64);
    TJpegImage empty;
    TBytes out;
    EXPECT_THROW(empty.SaveToStream(out), EAbort);
}

TEST(JpegTest, SizeLimitIsCheckedBeforeDecoding) {
    TJpegImage image;
    static_cast<TBitmap&>(image) = Smooth(64, 64, TPixelFormat::pf24bit);
    TBytes file;
    image.SaveToStream(file);
    int64_t limit = MaxPicturePixels();
    // 64 * 63 is 4032 pixels, one row fewer than the picture's 4096. EXPECT_THROW does not leave
    // the test when it fails, so the old limit is put back either way.
    SetMaxPicturePixels(64 * 63);
    TJpegImage back;
    TByteReader reader(file);
    EXPECT_THROW(back.LoadFromStream(reader), EAbort);
    SetMaxPicturePixels(limit);
}

TEST(JpegTest, MissingResourceIsTheSilentAbort) {
    TJpegImage image;
    EXPECT_THROW(LoadJpegResource("NO-SUCH-PICTURE", image), EAbort);
}

} // namespace
