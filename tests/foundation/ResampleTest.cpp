/*
 * Checks the two filter kernels at known points, then ResampleBitmap on small bitmaps whose
 * results can be worked out by hand. The destination's size sets the scale, and a switch shared by
 * the whole program selects the filter. Tests that need exact pixels hold a TTriangle for their
 * duration; the others count on the switch being off.
 */
#include "foundation/pictures/Resample.h"

#include "support/PictureSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TBitmap Gradient(int32_t width, int32_t height) {
    TBitmap b(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = b.ScanLine(y) + 3 * x;
            // Within a byte for the sizes used here: at 7 by 5 the largest value is 6 * 40 + 4 =
            // 244. Only the third channel wraps, as 6 * 4 * 13 = 312 becomes 56.
            p[0] = uint8_t(x * 40 + y);
            p[1] = uint8_t(y * 30);
            p[2] = uint8_t((x * y * 13) & 0xFF);
        }
    return b;
}

// Declare it before resampling: the destructor turns the switch off at the end of the scope, also
// when a failed ASSERT returns early.
struct TTriangle {
    TTriangle() { SetResampleWithTriangleFilter(true); }
    ~TTriangle() { SetResampleWithTriangleFilter(false); }
};

TEST(ResampleTest, Kernels) {
    EXPECT_FLOAT_EQ(TriangleFilter(0.25f), 0.75f);
    EXPECT_FLOAT_EQ(TriangleFilter(-1.0f), 0.0f);
    // At whole distances the weights sum to one, 16/18 + 2 * 1/18, but the neighbours keep a
    // share. Mitchell therefore softens even at the same size, while the triangle gives them 0;
    // hence the exact tests below use the triangle.
    EXPECT_FLOAT_EQ(MitchellFilter(0.0f), 16.0f / 18.0f);
    EXPECT_NEAR(MitchellFilter(1.0f), 1.0f / 18.0f, 1e-6);
    EXPECT_FLOAT_EQ(MitchellFilter(2.0f), 0.0f);
    EXPECT_NEAR(MitchellFilter(-1.5f), MitchellFilter(1.5f), 1e-7);
}

TEST(ResampleTest, TriangleAtTheSameSizeKeepsThePixels) {
    TTriangle triangle;
    TBitmap source = Gradient(7, 5), destination(7, 5);
    ResampleBitmap(source, destination);
    EXPECT_EQ(Colors(destination), Colors(source));
}

TEST(ResampleTest, OnePixelWideSourceRepeatsItsColumn) {
    TTriangle triangle;
    TBitmap source = Gradient(1, 4), destination(5, 4);
    ResampleBitmap(source, destination);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(destination.PixelColor(x, y), source.PixelColor(0, y)) << x << "," << y;
}

TEST(ResampleTest, EndsFallOnTheSourceEnds) {
    TTriangle triangle;
    // Mapping ends to ends gives a scale of (6 - 1) / (17 - 1) = 5/16, so column 16 lands exactly
    // on source column 5 and takes no share of a neighbour.
    TBitmap source = Gradient(6, 3), destination(17, 3);
    ResampleBitmap(source, destination);
    for (int32_t y = 0; y < 3; ++y) {
        EXPECT_EQ(destination.PixelColor(0, y), source.PixelColor(0, y));
        EXPECT_EQ(destination.PixelColor(16, y), source.PixelColor(5, y));
    }
}

TEST(ResampleTest, MitchellOvershootIsClamped) {
    // Black and white halves: the cubic rings past 0 and 255 at the edge.
    TBitmap source(8, 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 4; x < 8; ++x)
            std::fill_n(source.ScanLine(y) + 3 * x, 3, uint8_t(255));
    // Narrower, equal and wider than the source, so clamping is checked when shrinking as well as
    // enlarging.
    for (int32_t width : {3, 8, 29}) {
        TBitmap destination(width, 5);
        ResampleBitmap(source, destination);
        // Without clamping, a slightly negative sum could wrap to a bright byte when stored.
        EXPECT_EQ(destination.PixelColor(0, 0), 0u);
        EXPECT_EQ(destination.PixelColor(width - 1, 4) & 0xFF, 0xFFu) << width;
    }
}

TEST(ResampleTest, OnePixelDestinationTakesTheFirstPixelsNeighbourhood) {
    // A scale of (1 - 1) / (n - 1) would be 0 and divide by zero. With the
    // size ratio, one pixel out of three is centred on the first: the
    // triangle stretched to three pixels weighs pixel 0 by 3/9 and pixels 1
    // and 2 by 2/9 and 1/9, each twice, as positions left of the first are
    // mirrored.
    TTriangle triangle;
    struct Case { uint8_t P0, P1, P2, Expected; const char* Why; };
    // 90 is a multiple of 9, so the expected values are whole: 90 * 3/9 = 30, 90 * 2 * 2/9 = 40
    // and 90 * 2 * 1/9 = 20.
    for (const Case& c : std::vector<Case>{{90, 0, 0, 30, "the first pixel, once"},
                                           {0, 90, 0, 40, "its neighbour, mirrored"},
                                           {0, 0, 90, 20, "the next, mirrored"},
                                           {90, 90, 90, 90, "the weights sum to one"}}) {
        SCOPED_TRACE(c.Why);
        // The same three pixels as a row and then as a column, so both directions must weigh them
        // alike.
        for (bool across : {true, false}) {
            TBitmap source(across ? 3 : 1, across ? 1 : 3), destination(1, 1);
            const uint8_t values[3] = {c.P0, c.P1, c.P2};
            for (int32_t i = 0; i < 3; ++i) {
                // In a column each pixel starts its own scan line; in a row they lie three bytes
                // apart.
                uint8_t* p = across ? source.ScanLine(0) + 3 * i : source.ScanLine(i);
                std::fill_n(p, 3, values[i]);
            }
            ResampleBitmap(source, destination);
            const uint8_t* out = destination.ScanLine(0);
            EXPECT_EQ(out[0], c.Expected) << (across ? "a row" : "a column");
            EXPECT_EQ(out[1], c.Expected);
            EXPECT_EQ(out[2], c.Expected);
        }
    }
}

TEST(ResampleTest, RejectsOtherPixelFormats) {
    TBitmap source(2, 2, TPixelFormat::pf8bit), destination(3, 3);
    EXPECT_THROW(ResampleBitmap(source, destination), std::invalid_argument);
}

} // namespace
