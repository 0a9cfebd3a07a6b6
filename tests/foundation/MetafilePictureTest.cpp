/*
 * Records small two-colour bitmaps as enhanced metafiles and draws them back, comparing size and
 * pixels to find what the round trip loses. The same metafiles then go through the picture class,
 * its streams, the extension lookup, scaling and JPEG conversion.
 */
#include "foundation/base/Errors.h"
#include "foundation/pictures/Jpeg.h"
#include "foundation/pictures/MetafilePicture.h"

#include <gtest/gtest.h>

namespace {
// Pixels whose x + y is even are dark, so (0,0) is dark and (1,0) light. Neighbours differ, so a
// shift by one pixel shows up in a comparison.
TBitmap Checker(int32_t w, int32_t h) {
    TBitmap bitmap(w, h, TPixelFormat::pf24bit);
    for (int32_t y = 0; y < h; ++y) {
        // Fetched for each row, so the code assumes nothing about the distance between rows.
        uint8_t* row = bitmap.ScanLine(y);
        for (int32_t x = 0; x < w; ++x) {
            bool dark = (x + y) % 2 == 0;
            row[3 * x] = dark ? 0x20 : 0xF0;     // blue
            row[3 * x + 1] = dark ? 0x40 : 0x10; // green
            row[3 * x + 2] = dark ? 0x80 : 0x30; // red
        }
    }
    return bitmap;
}
} // namespace

// Unequal, odd sides expose swapped or rounded dimensions. The sizes are asserted before the loop
// so it cannot read outside the result.
TEST(MetafilePictureTest, BitmapRecordedAndRenderedBack) {
    TBitmap source = Checker(37, 21);
    TMetafile metafile = BitmapToEnhMetafile(source);
    TMetafilePicture picture;
    picture.Metafile = metafile;
    EXPECT_EQ(picture.Width(), 37) << "the frame gives the size back at 96 dpi";
    EXPECT_EQ(picture.Height(), 21);
    TBitmap back;
    RenderEnhMetafile(metafile, back);
    ASSERT_EQ(back.Width(), 37);
    ASSERT_EQ(back.Height(), 21);
    for (int32_t y = 0; y < 21; ++y)
        for (int32_t x = 0; x < 37; ++x)
            ASSERT_EQ(back.PixelColor(x, y), source.PixelColor(x, y)) << x << "," << y;
    EXPECT_TRUE(IsPaletteFormat(back.PixelFormat())) << "two colours reduce to a palette";
}

// The dark colour at (0,0) is made transparent and comes back white, while the light neighbour at
// (1,0) must keep its colour.
TEST(MetafilePictureTest, TransparentColourBecomesWhite) {
    TBitmap source = Checker(4, 4);
    source.SetTransparent(true);
    source.SetTransparentColor(source.PixelColor(0, 0));
    TBitmap back;
    RenderEnhMetafile(BitmapToEnhMetafile(source), back);
    EXPECT_EQ(back.PixelColor(0, 0), 0xFFFFFFu);
    EXPECT_EQ(back.PixelColor(1, 0), source.PixelColor(1, 0));
}

TEST(MetafilePictureTest, RegistryAndStreams) {
    // The lookup has to ignore case and accept a leading dot.
    for (const char* ext : {"emf", "WMF", ".emf"})
        EXPECT_NE(dynamic_cast<TMetafilePicture*>(CreatePictureForExtension(ext).get()), nullptr) << ext;
    TMetafilePicture picture;
    picture.Metafile = BitmapToEnhMetafile(Checker(3, 2));
    std::vector<uint8_t> bytes;
    picture.SaveToStream(bytes);
    TMetafilePicture loaded;
    TByteReader reader(bytes);
    loaded.LoadFromStream(reader);
    // Saving and loading must keep the metafile byte for byte.
    EXPECT_EQ(loaded.Metafile.Bytes(), bytes);
    std::vector<uint8_t> junk{1, 2, 3, 4};
    TByteReader bad(junk);
    // Four arbitrary bytes are no metafile, and loading them must throw rather than yield an empty
    // picture.
    EXPECT_THROW(loaded.LoadFromStream(bad), EAbort);
}

// A given size is used as it is, even when 20 by 30 stretches a square source. The JPEG takes the
// metafile's own size and is 24-bit, although two colours would fit a palette.
TEST(MetafilePictureTest, RenderAtAGivenSizeAndToJpeg) {
    TMetafile metafile = BitmapToEnhMetafile(Checker(10, 10));
    std::unique_ptr<TBitmap> big = EnhMetafileToBitmap(metafile, 20, 30);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->Width(), 20);
    EXPECT_EQ(big->Height(), 30);
    TJpegImage jpeg;
    EnhMetafileToJpeg(metafile, jpeg);
    EXPECT_EQ(jpeg.Width(), 10);
    EXPECT_EQ(jpeg.PixelFormat(), TPixelFormat::pf24bit);
}
