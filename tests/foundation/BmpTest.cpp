/*
 * Builds small BMP files in memory and checks how bitmaps load, save and convert them, then how
 * file extensions pick picture classes. Bytes go through Read, which returns a bitmap or lets
 * EAbort out, and the results are compared as 0xRRGGBB colours, top row first. The extension
 * registry and the pixel limit outlive a single test, so the tests that change them put them back.
 */
#include "foundation/pictures/Bmp.h"

#include "foundation/base/Errors.h"
#include "foundation/pictures/Jpeg.h"
#include "foundation/pictures/Png.h"

#include "support/PictureSupport.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// A BMP file header and an info header of 40 bytes in front of `rest`.
TBytes Bmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression, uint32_t colorsUsed,
           const TBytes& rest) {
    TBytes out{'B', 'M'};
    // 54 is the 14-byte file header plus the 40-byte info header, so 12 bytes of rest give 66.
    AppendU32LE(out, uint32_t(54 + rest.size()));
    AppendU32LE(out, 0);
    AppendU32LE(out, 0); // no pixel offset: the pixels follow the colour table
    AppendU32LE(out, 40);
    AppendU32LE(out, uint32_t(width));
    // The cast keeps the bit pattern: a height of -2 is stored as 0xFFFFFFFE, and the negative
    // sign marks a top-down file.
    AppendU32LE(out, uint32_t(height));
    AppendU16LE(out, 1);
    AppendU16LE(out, bits);
    AppendU32LE(out, compression);
    for (int i = 0; i < 3; ++i)
        AppendU32LE(out, 0);
    // In palette formats zero stands for a full table of 2^bits colours, so an 8-bit file then
    // needs 1024 bytes for it.
    AppendU32LE(out, colorsUsed);
    AppendU32LE(out, 0);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

TBitmap Read(const TBytes& bytes) {
    TBitmap b;
    TByteReader reader(bytes);
    b.LoadFromStream(reader);
    return b;
}

const TBytes kTwoColours{0, 0, 0xFF, 0, 0xFF, 0, 0, 0}; // red, blue as BGR0

TEST(BmpTest, ReadsItsPixelLayouts) {
    struct Case { const char* Why; TBytes File; TPixelFormat Format; std::vector<uint32_t> Colors; };
    TBytes rle8 = kTwoColours;
    // The pair 3 1 repeats index 1 three times and 0 0 ends the row. 0 3 announces three literal
    // indices, padded by a zero byte to an even count, and 0 1 ends the picture. Row 0 is the
    // bottom one.
    rle8.insert(rle8.end(), {3, 1, 0, 0, 0, 3, 0, 1, 0, 0, 0, 0, 1}); // row 0: 1 1 1; row 1: absolute 0 1 0
    // Rows are padded to 4 bytes. In the 1-bit file 0xA0 starts with 101, the lower row blue red
    // blue, and 0x40 with 010, the upper row red blue red. In 5-5-5 the bytes 00 7C form 0x7C00, a
    // red of 31 that widens to 255.
    for (const Case& c : std::vector<Case>{
             {"1-bit bottom-up", Bmp(3, 2, 1, 0, 2, [] { TBytes t = kTwoColours; t.insert(t.end(), {0xA0, 0, 0, 0, 0x40, 0, 0, 0}); return t; }()),
              TPixelFormat::pf1bit, {0xFF0000, 0x0000FF, 0xFF0000, 0x0000FF, 0xFF0000, 0x0000FF}},
             {"24-bit top-down", Bmp(1, -2, 24, 0, 0, {1, 2, 3, 0, 4, 5, 6, 0}), TPixelFormat::pf24bit, {0x030201, 0x060504}},
             {"16-bit 5-5-5", Bmp(2, 1, 16, 0, 0, {0x00, 0x7C, 0x1F, 0x00}), TPixelFormat::pf24bit, {0xFF0000, 0x0000FF}},
             {"32-bit", Bmp(1, 1, 32, 0, 0, {9, 8, 7, 0}), TPixelFormat::pf32bit, {0x070809}},
             {"RLE8", Bmp(3, 2, 8, 1, 2, rle8), TPixelFormat::pf8bit,
              {0xFF0000, 0x0000FF, 0xFF0000, 0x0000FF, 0x0000FF, 0x0000FF}},
             {"an index beyond the colour table shows its last entry", Bmp(1, 1, 8, 0, 2, [] { TBytes t = kTwoColours; t.insert(t.end(), {200, 0, 0, 0}); return t; }()),
              TPixelFormat::pf8bit, {0x0000FF}},
         }) {
        SCOPED_TRACE(c.Why);
        TBitmap b = Read(c.File);
        EXPECT_EQ(b.PixelFormat(), c.Format);
        EXPECT_EQ(Colors(b), c.Colors);
    }
}

TEST(BmpTest, DamageIsTheSilentAbort) {
    // Four 24-bit pixels take 12 bytes a row, so four rows need 48 bytes and only 20 follow.
    TBytes shortRows = Bmp(4, 4, 24, 0, 0, TBytes(20, 0));
    TBytes badMagic = Bmp(1, 1, 24, 0, 0, {0, 0, 0, 0});
    badMagic[0] = 'X';
    for (const TBytes& file : std::vector<TBytes>{
             {}, badMagic, shortRows, Bmp(0, 1, 24, 0, 0, {0, 0, 0, 0}), Bmp(1, 1, 7, 0, 0, {0, 0, 0, 0}),
             Bmp(1, 1, 24, 9, 0, {0, 0, 0, 0}), Bmp(1, 1, 8, 0, 0, {0, 0, 0, 0}) /* colour table cut short */,
             Bmp(50000, 50000, 1, 0, 0, {}), Bmp(1, INT32_MIN, 24, 0, 0, {}),
             Bmp(2, 1, 8, 1, 0, TBytes(1024, 0)) /* RLE runs out of data */}) {
        EXPECT_THROW(Read(file), EAbort);
    }
}

TEST(BmpTest, RoundTripEveryFormat) {
    for (TPixelFormat format : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit,
                                TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        SCOPED_TRACE(BitsPerPixel(format));
        TBitmap b(13, 5);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 13; ++x) {
                uint8_t* p = b.ScanLine(y) + 3 * x;
                p[0] = uint8_t(x * 19);
                p[1] = uint8_t(y * 50);
                p[2] = uint8_t(x ^ y);
            }
        // Conversion can lose colours, so the file is compared with the bitmap after this step,
        // not with the gradient.
        b.SetPixelFormat(format);
        TBytes file;
        b.SaveToStream(file);
        TBitmap back = Read(file);
        EXPECT_EQ(back.PixelFormat(), format);
        EXPECT_EQ(Colors(back), Colors(b));
    }
}

TEST(PictureRegistryTest, ExtensionsPickTheirClasses) {
    EXPECT_NE(dynamic_cast<TPNGImage*>(CreatePictureForExtension(".Png").get()), nullptr);
    EXPECT_NE(dynamic_cast<TJpegImage*>(CreatePictureForExtension("JPEG").get()), nullptr);
    EXPECT_NE(dynamic_cast<TJpegImage*>(CreatePictureForExtension("jpg").get()), nullptr);
    std::unique_ptr<TPicture> bmp = CreatePictureForExtension("bmp");
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(dynamic_cast<TPNGImage*>(bmp.get()), nullptr);
    EXPECT_EQ(CreatePictureForExtension("xyz"), nullptr) << "nobody registered it";
    RegisterPictureFormat("XYZ", [] { return std::unique_ptr<TPicture>(std::make_unique<TBitmap>()); });
    EXPECT_NE(CreatePictureForExtension("xyz"), nullptr);
    // A null factory takes the extension out again, which the a.xyz lookup in the next test relies
    // on.
    RegisterPictureFormat("xyz", nullptr);
    EXPECT_EQ(CreatePictureForExtension("xyz"), nullptr);
}

TEST(PictureRegistryTest, LoadPictureFileByExtension) {
    std::filesystem::path dir = ScratchFolder() / "quillane-picture-files";
    std::filesystem::create_directories(dir);
    TPNGImage png(4, 3, TPixelFormat::pf24bit);
    png.ScanLine(1)[0] = 200;
    png.SaveToFile((dir / "a.PNG").string());
    std::unique_ptr<TPicture> loaded = LoadPictureFile((dir / "a.PNG").string());
    ASSERT_NE(dynamic_cast<TPNGImage*>(loaded.get()), nullptr);
    EXPECT_EQ(static_cast<TBitmap&>(*loaded).PixelColor(0, 1), 200u);
    // No a.xyz was written, so null instead of EAbort shows that an unknown extension is settled
    // before a missing file matters.
    EXPECT_EQ(LoadPictureFile((dir / "a.xyz").string()), nullptr);
    EXPECT_THROW(LoadPictureFile((dir / "missing.png").string()), EAbort);
    std::filesystem::remove_all(dir);
}

TEST(BitmapTest, SizeAndPaletteRules) {
    TBitmap b(0, 0, TPixelFormat::pf4bit);
    EXPECT_EQ(b.Palette().size(), 16u) << "a palette bitmap starts with a grey ramp";
    b.SetPalette(TPalette(40, {1, 2, 3, 0}));
    EXPECT_EQ(b.Palette().size(), 16u) << "at most 2^bits entries";
    EXPECT_THROW(b.SetSize(-1, 3), EAbort);
    int64_t limit = MaxPicturePixels();
    SetMaxPicturePixels(100);
    // 11 by 10 is 110 pixels, over the limit of 100, while 10 by 10 meets it exactly and passes.
    EXPECT_THROW(b.SetSize(11, 10), EAbort);
    b.SetSize(10, 10);
    SetMaxPicturePixels(limit);
    // Ten 4-bit pixels fill 5 bytes, rounded up to a multiple of 4.
    EXPECT_EQ(b.BytesPerLine(), 8);
    EXPECT_THROW(b.ScanLine(10), std::out_of_range);
    EXPECT_EQ(b.PixelColor(10, 0), 0u);
}

} // namespace
