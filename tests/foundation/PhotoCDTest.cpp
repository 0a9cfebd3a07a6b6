/*
 * Builds synthetic Photo CD files with flat colour and checks what TPCDImage makes of their base
 * image. PhotoCD fills in the orientation byte, the luma and the chroma, and Decode reads the
 * result through a TByteReader. One differing corner pixel shows where the source origin lands
 * after rotation, and cut files must raise EAbort.
 */
#include "foundation/pictures/PhotoCD.h"

#include "foundation/base/Errors.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// From this offset come 256 groups of two 768-byte luma rows and one row of 384 + 384 chroma
// bytes: 196608 + 589824 = 786432 bytes in all.
constexpr size_t kBase = 0x30000;
constexpr size_t kFileSize = kBase + 256 * 3 * 768;

// A file whose base image has luma y everywhere except at source row 0,
// column 0 (luma corner), with chroma c1, c2.
TBytes PhotoCD(uint8_t orientation, uint8_t y, uint8_t corner, uint8_t c1, uint8_t c2) {
    TBytes file(kFileSize, 0);
    file[72] = orientation;
    for (size_t group = 0; group < 256; ++group) {
        uint8_t* at = file.data() + kBase + group * 3 * 768;
        std::fill(at, at + 2 * 768, y);
        std::fill(at + 2 * 768, at + 2 * 768 + 384, c1);
        std::fill(at + 2 * 768 + 384, at + 3 * 768, c2);
    }
    // This must follow the loop, which fills the same byte with y.
    file[kBase] = corner;
    return file;
}

TPCDImage Decode(const TBytes& bytes) {
    TPCDImage image;
    TByteReader reader(bytes);
    image.LoadFromStream(reader);
    return image;
}

TEST(PhotoCDTest, Pixels) {
    struct Case {
        const char* Why;
        uint8_t Y, C1, C2;
        uint32_t Color;
    };
    // 156 and 137 are the neutral chroma values. In the last case C1 lies above and C2 below
    // neutral, so blue rises from 0x8D to 0xE6 and red falls to 0x5C.
    for (const Case& c : std::vector<Case>{
             {"neutral chroma and no luma is black", 0, 156, 137, 0x000000},
             {"luma 182 is clamped to white", 182, 156, 137, 0xFFFFFF},
             {"luma 100", 100, 156, 137, 0x8D8D8D},
             {"chroma pulls the channels apart", 100, 200, 100, 0x5C94E6},
         }) {
        SCOPED_TRACE(c.Why);
        TPCDImage image = Decode(PhotoCD(8, c.Y, c.Y, c.C1, c.C2));
        EXPECT_EQ(image.PixelColor(5, 5), c.Color);
    }
}

TEST(PhotoCDTest, Orientation) {
    TPCDImage landscape = Decode(PhotoCD(0x48, 0, 182, 156, 137)); // only the low 6 bits count
    EXPECT_EQ(landscape.Width(), 768);
    EXPECT_EQ(landscape.Height(), 512);
    EXPECT_EQ(landscape.PixelColor(0, 0), 0xFFFFFFu);

    // A quarter turn anticlockwise: source row 0, column 0 lands at the bottom left.
    TPCDImage portrait = Decode(PhotoCD(0, 0, 182, 156, 137));
    EXPECT_EQ(portrait.Width(), 512);
    EXPECT_EQ(portrait.Height(), 768);
    EXPECT_EQ(portrait.PixelColor(0, 767), 0xFFFFFFu);
    EXPECT_EQ(portrait.PixelColor(0, 0), 0u);
}

TEST(PhotoCDTest, ShortFilesAbort) {
    // 73 bytes just include the orientation byte, kBase stops right before the luma, and the last
    // size lacks one chroma byte.
    for (size_t size : {size_t(0), size_t(73), kBase, kFileSize - 1}) {
        SCOPED_TRACE(size);
        TBytes file = PhotoCD(8, 0, 0, 156, 137);
        file.resize(size);
        EXPECT_THROW(Decode(file), EAbort);
    }
}

} // namespace
