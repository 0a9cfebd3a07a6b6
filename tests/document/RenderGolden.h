/*
 * Copies the drawn image into a 24-bit TPNGImage, which then takes one of two ways: update mode
 * encodes it to disk and returns without comparing, while a normal run decodes the stored file and
 * compares both pictures row by row. A missing file or a different size stops the helper at a
 * fatal assertion, which returns from this function but not from the calling test.
 */
#pragma once

#include "foundation/pictures/Png.h"
#include "platform/Image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Compares a drawn picture with its golden PNG under tests/data/render/.
// QUL_UPDATE_GOLDEN=1 writes the picture as the new golden file instead.
// Channels may differ by `tolerance`, so that anti-aliased glyph edges of
// another FreeType build do not fail the test, and only `maxOff` pixels may.
inline void ExpectMatchesGolden(const platform::TImage& image, const std::string& name, int tolerance = 48,
                                int maxOff = 4) {
    const std::string path = std::string(QUL_TEST_DATA) + "/render/" + name + ".png";
    TPNGImage png(image.Width(), image.Height(), TPixelFormat::pf24bit);
    for (int32_t y = 0; y < image.Height(); ++y) {
        uint8_t* row = png.ScanLine(y);
        for (int32_t x = 0; x < image.Width(); ++x) {
            // The lowest byte goes first, so 0x00112233 is stored as 33, 22, 11; the top byte is
            // dropped and never compared.
            const uint32_t p = image.Pixel(x, y);
            row[3 * x] = uint8_t(p);
            row[3 * x + 1] = uint8_t(p >> 8);
            row[3 * x + 2] = uint8_t(p >> 16);
        }
    }
    const char* update = std::getenv("QUL_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::vector<uint8_t> bytes;
        png.SaveToStream(bytes);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "no golden picture " << path << " (run with QUL_UPDATE_GOLDEN=1 to make it)";
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TPNGImage golden;
    TByteReader reader(bytes);
    golden.LoadFromStream(reader);
    // The loops below walk both pictures by the drawn image's size, so a smaller golden picture
    // would be read past its rows.
    ASSERT_EQ(golden.Width(), image.Width());
    ASSERT_EQ(golden.Height(), image.Height());
    int off = 0;
    for (int32_t y = 0; y < image.Height(); ++y) {
        const uint8_t* a = png.ScanLine(y);
        const uint8_t* b = golden.ScanLine(y);
        // i counts bytes, three a pixel. With the default tolerance a channel difference of 48
        // passes and 49 marks the pixel, which counts once however many channels differ.
        for (int32_t i = 0; i < 3 * image.Width(); i += 3) {
            bool differs = false;
            for (int c = 0; c < 3; ++c)
                differs |= std::abs(int(a[i + c]) - int(b[i + c])) > tolerance;
            off += differs ? 1 : 0;
        }
    }
    EXPECT_LE(off, maxOff) << name << ": " << off << " pixels differ from the golden picture";
}
