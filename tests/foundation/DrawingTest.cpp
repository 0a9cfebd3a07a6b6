/*
 * Draws on small bitmaps in memory and compares the pixels with pictures written as text. Surface
 * owns an image and a device context on it, and turns the pixels into characters, rows or the
 * bounds of what was drawn. The drawing tests cover geometry, colour blending, line patterns,
 * frames and underline samples, some over the whole 32-bit coordinate range to show that they
 * neither overflow nor run without end. The bitmap tests cover off-screen bitmaps and the shared
 * service and caret bitmaps, which exist between their create and free calls.
 */
#include "foundation/drawing/Drawing.h"
#include "foundation/pictures/Bitmaps.h"

#include "foundation/drawing/Colors.h"
#include "foundation/text/Formats.h"
#include "platform/FontEngine.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

using platform::TImage;
using platform::TImageFormat;
using platform::TPoint;
using platform::TRect;
using platform::TRegion;

namespace {

// A TColor keeps red in its lowest byte, so kRed is 0x0000FF and kBlue 0xFF0000. The pixels of an
// image have red and blue the other way round.
constexpr TColor kWhite = RgbColor(0xFF, 0xFF, 0xFF);
constexpr TColor kRed = RgbColor(0xFF, 0, 0);
constexpr TColor kBlue = RgbColor(0, 0, 0xFF);

// A small white surface; rows are read back as text, one character a pixel:
// '.' the background, 'a' red, 'b' blue, '?' anything else.
class Surface {
public:
    Surface(int32_t width, int32_t height, TColor background = kWhite)
        : m_image(width, height, TImageFormat::Argb32), m_dc(platform::CreateMemoryDC(&m_image)),
          m_background(background) {
        m_dc->FillRect({0, 0, width, height}, static_cast<platform::TColorRef>(background));
    }

    platform::TMemoryDC& DC() { return *m_dc; }
    // Takes the pixel apart and puts it together again in TColor order. The alpha byte is dropped,
    // so colours compare equal whatever their opacity.
    TColor At(int32_t x, int32_t y) const {
        const uint32_t argb = m_image.Pixel(x, y);
        return RgbColor((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
    }
    char Code(int32_t x, int32_t y) const {
        const TColor c = At(x, y);
        // The background is tested first, so it reads as '.' even on a surface whose background is
        // red or blue.
        return c == m_background ? '.' : c == kRed ? 'a' : c == kBlue ? 'b' : '?';
    }
    std::string Row(int32_t y) const {
        std::string row;
        for (int32_t x = 0; x < m_image.Width(); ++x) row += Code(x, y);
        return row;
    }
    std::string Column(int32_t x) const {
        std::string column;
        for (int32_t y = 0; y < m_image.Height(); ++y) column += Code(x, y);
        return column;
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int32_t y = 0; y < m_image.Height(); ++y) rows.push_back(Row(y));
        return rows;
    }
    // The bounds of every pixel that is not the background; empty when none.
    TRect Inked() const {
        // Left and top start at the largest value and right and bottom at the smallest, so the
        // first pixel found sets all four. Right and bottom lie one past the last pixel: a single
        // pixel at (3, 4) gives {3, 4, 4, 5}.
        TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int32_t y = 0; y < m_image.Height(); ++y)
            for (int32_t x = 0; x < m_image.Width(); ++x)
                if (At(x, y) != m_background)
                    r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1), std::max(r.Bottom, y + 1)};
        // Left still has its starting value when no pixel differed.
        return r.Left == INT32_MAX ? TRect{} : r;
    }

private:
    // Has to stay above m_dc, which is made from its address. Members are built in this order and
    // destroyed in reverse, so the context goes before the image it draws on.
    TImage m_image;
    std::unique_ptr<platform::TMemoryDC> m_dc;
    TColor m_background;
};

// ---- Geometry ----

TEST(DrawingTest, ClipRectToIntersectsAcrossBeforeDown) {
    // Expected matters when Result is false as well, because the rectangle is changed then too. In
    // the second case left becomes 12 and right stays 10; the function stops there, so top and
    // bottom keep 3 and 9.
    struct Case { TRect Rect, Clip, Expected; bool Result; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {{0, 0, 10, 10}, {5, 2, 20, 8}, {5, 2, 10, 8}, true, "overlap"},
             {{0, 3, 10, 9}, {12, 0, 20, 20}, {12, 3, 10, 9}, false, "no overlap across: top and bottom untouched"},
             {{0, 0, 10, 4}, {2, 6, 8, 9}, {2, 6, 8, 4}, false, "no overlap down"},
             {{0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}, false, "touching edges do not overlap"}}) {
        SCOPED_TRACE(c.Why);
        TRect rect = c.Rect;
        EXPECT_EQ(ClipRectTo(rect, c.Clip), c.Result);
        EXPECT_EQ(rect, c.Expected);
    }
}

TEST(DrawingTest, ExcludeRectFromRegionCutsTheRectangleOut) {
    // The left edge is cut out and the right one is not: columns 2 and 3 go, column 4 stays.
    const TRegion result = ExcludeRectFromRegion({2, 0, 4, 10}, TRegion(TRect{0, 0, 10, 10}));
    EXPECT_TRUE(result.Contains(1, 5));
    EXPECT_FALSE(result.Contains(2, 5));
    EXPECT_FALSE(result.Contains(3, 9));
    EXPECT_TRUE(result.Contains(4, 5));
}

// ---- Colour blend ----

TEST(DrawingTest, BlendColorOnBackground) {
    // On a dark background the result comes from the complement of the text's channel. 0xCC leaves
    // 51, and 2.5 times that is 127.5, stored as 0x80. 0xC0 over 0x40 gives 63 + 64 = 127, which
    // is 0x7F. For black over 0x80 the sum is 255 + 128, cut to 255.
    struct Case { TColor Color, Background, Expected; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {0x000000, 0xFFFFFF, 0x000000, "black stays black on white"},
             {0x00FFFF, 0xFFFFFF, 0x00FFFF, "yellow stays yellow on white"},
             {0x000000, 0x000000, 0xFFFFFF, "black turns white on black"},
             {0xFFFFFF, 0x000000, 0x000000, "white turns black on black"},
             {0xCCCCCC, 0x000000, 0x808080, "2.5 x 51 = 127.5 rounds up to mid grey"},
             {0xCDCDCD, 0x000000, 0x7D7D7D, "2.5 x 50 = 125 exactly"},
             {0xC0C0C0, 0x404040, 0x7F7F7F, "a dark channel of at least 32 adds the complement"},
             {0xFF0000, 0xC8C8C8, 0x5A0000,
              "blue on light grey: the second pass takes the carry off the first channel it can"},
             {0x0000FF, 0xC0C0C0, 0x000000, "red on silver: the carry swallows the red channel"},
             {0x000000, 0x800000, 0xFFFFFF, "a dark channel that overflows is cut at 255"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(BlendColorOnBackground(c.Color, c.Background), c.Expected);
    }
}

// ---- Pixel lines ----

TEST(DrawingTest, PixelPatternsIncludeBothEnds) {
    // Draw is a plain function pointer, so the lambdas in the table cannot capture anything.
    struct Case { void (*Draw)(platform::TDeviceContext&); const char* Row; const char* Why; };
    // A dotted group is five pixels: blue, red, blue, red, red. A group that starts inside the
    // range is drawn whole, so the range 0 to 5 starts groups at 0 and 5 and the second one runs
    // on to 9.
    for (const Case& c : std::vector<Case>{
             {[](platform::TDeviceContext& dc) { DrawAlternatePixels(dc, 1, 7, kRed, 0); }, ".a.a.a.a..", "every second, end included"},
             {[](platform::TDeviceContext& dc) { DrawAlternatePixels(dc, 1, 6, kRed, 0); }, ".a.a.a....", "every second, end skipped"},
             {[](platform::TDeviceContext& dc) { DrawEveryThirdPixel(dc, 0, 9, kRed, 0); }, "a..a..a..a", "every third"},
             {[](platform::TDeviceContext& dc) { DrawAlternatePixels(dc, 5, 4, kRed, 0); }, "..........", "empty range"},
             {[](platform::TDeviceContext& dc) { DrawDottedHLine(dc, 0, 5, kRed, kBlue, 0); }, "babaababaa", "groups of 2,1,2,1,1; the last passes the end"},
             {[](platform::TDeviceContext& dc) { DrawDottedHLine(dc, 2, 2, kRed, kBlue, 0); }, "..babaa...", "one group"}}) {
        SCOPED_TRACE(c.Why);
        Surface s(10, 1);
        c.Draw(s.DC());
        EXPECT_EQ(s.Row(0), c.Row);
    }
}

TEST(DrawingTest, VerticalDotPatterns) {
    Surface s(2, 12);
    // The end of the range follows the colour here, unlike in the horizontal patterns. Pairs start
    // at y 0 and 5, and the end, 5, still starts one.
    DrawDotPairVLine(s.DC(), 0, 0, kRed, 5);
    DrawDottedVLine(s.DC(), 1, 1, kRed, kBlue, 1);
    EXPECT_EQ(s.Column(0), "a.a..a.a....") << "pairs at y and y + 2 every five";
    EXPECT_EQ(s.Column(1), ".babaa......");
}

TEST(DrawingTest, PixelPatternsOverTheWholeCoordinateRangeKeepTheirPhase) {
    // Walking from INT32_MIN to INT32_MAX must neither overflow nor take a
    // step per coordinate; INT32_MIN is even, so the even pixels are set.
    Surface s(10, 3);
    DrawAlternatePixels(s.DC(), INT32_MIN, INT32_MAX, kRed, 0);
    DrawDottedHLine(s.DC(), INT32_MIN, INT32_MAX, kRed, kBlue, 1);
    EXPECT_EQ(s.Row(0), "a.a.a.a.a.");
    // INT32_MIN is 2 modulo 5 below zero, so a group starts at x = 2.
    EXPECT_EQ(s.Row(1), "aababaabab");
    // The phase is that of the dotted row: pairs start at y 2 and 7, each with its second dot two
    // below.
    Surface column(1, 10);
    DrawDotPairVLine(column.DC(), 0, INT32_MIN, kBlue, INT32_MAX);
    EXPECT_EQ(column.Column(0), "..b.b..b.b");
}

TEST(DrawingTest, PixelPatternsRespectTheClipRegion) {
    Surface s(10, 1);
    // The pattern sets 0, 3, 6 and 9, and the clip lets through 3 to 5. The dots are counted from
    // the start of the line, not from the edge of the clip.
    s.DC().IntersectClipRect({3, 0, 6, 1});
    DrawEveryThirdPixel(s.DC(), 0, 9, kRed, 0);
    EXPECT_EQ(s.Row(0), "...a......");
}

// ---- Wavy line ----

TEST(DrawingTest, WavyLineZigzagsBetweenItsPeaksAndStaysInItsRange) {
    Surface s(16, 10);
    // The range starts between the points at x 0 and 3. The wave takes its phase from the
    // coordinates, so the peaks do not move to where the range begins.
    DrawWavyLine(s.DC(), 2, 12, kRed, 1, 1, 6, 0, 5);
    // Points every 3 pixels: low (y 6) where x is a multiple of 6, high (y 4) between.
    for (int32_t x : {6, 12}) EXPECT_EQ(s.Code(x, 6), 'a') << x;
    for (int32_t x : {3, 9}) EXPECT_EQ(s.Code(x, 4), 'a') << x;
    EXPECT_EQ(s.Inked(), (TRect{2, 4, 13, 7})) << "clipped to x 2 to 12, both included";
}

TEST(DrawingTest, WavyLinePhaseShiftsThePeaks) {
    Surface s(16, 10);
    DrawWavyLine(s.DC(), 0, 15, kRed, 1, 1, 6, 2, 5);
    // Low where x + 2 is a multiple of 6.
    for (int32_t x : {4, 10}) EXPECT_EQ(s.Code(x, 6), 'a') << x;
    for (int32_t x : {1, 7, 13}) EXPECT_EQ(s.Code(x, 4), 'a') << x;
}

TEST(DrawingTest, WavyLineRestoresTheClipRegionAndPen) {
    Surface s(16, 10);
    platform::TDeviceContext& dc = s.DC();
    // A pen unlike the one the wave uses, so that a pen left behind is noticed.
    dc.SetPen({platform::TPenStyle::Dash, 3, 0x123456});
    DrawWavyLine(dc, 0, 15, kRed, 1, 1, 6, 0, 5);
    TRegion region;
    // The wave limits drawing to its own range while it runs. Leaving a region as large as the
    // surface behind would look the same on screen but fail here.
    EXPECT_FALSE(dc.GetClipRegion(region)) << "no clip region before, none after";
    EXPECT_EQ(dc.Pen().Width, 3);
    EXPECT_EQ(dc.Pen().Color, 0x123456u);

    Surface clipped(16, 10);
    clipped.DC().SetClipRegion(TRegion(TRect{0, 0, 8, 10}));
    DrawWavyLine(clipped.DC(), 0, 15, kRed, 1, 1, 6, 0, 5);
    ASSERT_TRUE(clipped.DC().GetClipRegion(region));
    // The wave's own clipping is narrowed within the caller's region and then undone, which gives
    // back the same region.
    EXPECT_EQ(region, TRegion(TRect{0, 0, 8, 10}));
    EXPECT_EQ(clipped.Inked().Right, 8) << "the caller's clip region still applies";
}

TEST(DrawingTest, WavyLineWithoutAStepOrOverAHugeRangeEnds) {
    Surface s(16, 10);
    // A period of 0 would divide by zero and 1 would never advance.
    DrawWavyLine(s.DC(), 0, 15, kRed, 1, 1, 0, 0, 5);
    DrawWavyLine(s.DC(), 0, 15, kRed, 1, 1, 1, 0, 5);
    // Checked once for both calls, as neither draws a pixel.
    EXPECT_EQ(s.Inked(), TRect{});
    // Only the points near the surface are made.
    DrawWavyLine(s.DC(), INT32_MIN, INT32_MAX, kRed, 1, 1, 2, 0, 5);
    EXPECT_EQ(s.Inked(), (TRect{0, 4, 16, 7}));
}

TEST(DrawingTest, WideWavyLineHasFlatTops) {
    Surface s(40, 20);
    // The points are 6 pixels apart, high at x 6, 18 and 30 and low at the multiples of 12.
    DrawWavyLine(s.DC(), 0, 39, kRed, 3, 3, 12, 0, 10);
    // With pen 3 the point of the crest at x = 18 (y 7) becomes a flat top
    // from x 18 to 20, moved one pixel towards the base line.
    for (int32_t x = 18; x <= 20; ++x) EXPECT_EQ(s.Code(x, 8), 'a') << x;
    // Nothing may stick out above the flattened crest, as the sharp corner of a wide pen would.
    EXPECT_EQ(s.Code(19, 5), '.');
}

// ---- Frames ----

TEST(DrawingTest, DashedFrameRunsItsPatternClockwise) {
    Surface s(12, 7);
    // The arguments after the brush are the bottom and the right edge, both exclusive. Dashes and
    // gaps of 4 pixels are counted along the outline: the top takes positions 0 to 9, the right
    // side 10 to 14, the bottom 15 to 23 from right to left, and the left side 24 to 27 upwards.
    // The dash that starts at x 8 therefore turns the corner and ends at y 2.
    DrawDashedFrame(s.DC(), 0, 0, TSolidBrush{kRed}, 6, 10);
    const std::vector<std::string> expected = {
        "aaaa....aa..",
        "a........a..",
        "a........a..",
        "a...........",
        "a...........",
        "....aaaa....",
        "............",
    };
    EXPECT_EQ(s.Rows(), expected);
}

TEST(DrawingTest, DashedFrameOffTheSurfaceDrawsOnlyWhatShows) {
    Surface s(6, 6);
    DrawDashedFrame(s.DC(), -4, -4, TSolidBrush{kRed}, 4, 4);
    // The top side lies above the surface. The right side, x 3 from y -3
    // down at pattern 8, has its dash at y -3 to 0; the bottom side, y 3 from
    // x 2 leftwards at pattern 15, a gap at x 2 and a dash from x 1 on.
    const std::vector<std::string> expected = {
        "...a..", "......", "......", "aa....", "......", "......",
    };
    EXPECT_EQ(s.Rows(), expected);
    Surface huge(6, 6);
    // The width of this frame, INT32_MAX - INT32_MIN, does not fit a signed 32-bit number, so the
    // pattern position has to be worked out in a wider type.
    DrawDashedFrame(huge.DC(), INT32_MIN, INT32_MIN, TSolidBrush{kRed}, INT32_MAX, INT32_MAX);
    EXPECT_EQ(huge.Inked(), TRect{}) << "the whole outline lies outside the surface";
}

TEST(DrawingTest, ThreeDFrameEdgesAndCorners) {
    Surface s(7, 6);
    // The first colour takes the top and the left side, the second the right and the bottom. The
    // top right corner belongs to the right side, the bottom left one to the left side.
    Draw3DFrame(s.DC(), {1, 1, 6, 5}, kRed, kBlue);
    const std::vector<std::string> expected = {
        ".......",
        ".aaaab.",
        ".a...b.",
        ".a...b.",
        ".abbbb.",
        ".......",
    };
    EXPECT_EQ(s.Rows(), expected);
}

TEST(DrawingTest, EtchedLineIsShadowAboveHighlight) {
    // The background is dark because the highlight is white and would not show on the usual white
    // surface.
    Surface s(6, 3, RgbColor(0x40, 0x40, 0x40));
    DrawEtchedHLine(s.DC(), 1, 4, 0);
    const TColor shadow = SystemColor(TSystemColor::ButtonShadow);
    for (int32_t x = 1; x < 4; ++x) {
        EXPECT_EQ(s.At(x, 0), shadow) << x;
        EXPECT_EQ(s.At(x, 1), kWhite) << x;
    }
    EXPECT_EQ(s.Code(4, 0), '.') << "end point excluded";
    EXPECT_EQ(s.Code(0, 1), '.');
}

// ---- Underline samples ----

TEST(DrawingTest, UnderlineSamplesAtTheMiddleOfTheRectangle) {
    struct Case { int32_t Code; std::vector<std::string> Rows; };
    const std::string none(24, '.');
    // The patterns start at x 0 and are cut at x 20. Code 7 is 8 on and 4 off, so its second dash
    // starts at 12; code 9 is 8 on, 2 off, 2 on, 2 off and starts again at 14. Codes 6, 20 and 55
    // fill the row below as well, and 5 and 99 draw nothing.
    for (const Case& c : std::vector<Case>{
             {1, {none, "aaaaaaaaaaaaaaaaaaaa....", none}},
             {6, {none, "aaaaaaaaaaaaaaaaaaaa....", "aaaaaaaaaaaaaaaaaaaa...."}},
             {3, {"aaaaaaaaaaaaaaaaaaaa....", none, "aaaaaaaaaaaaaaaaaaaa...."}},
             {4, {none, "aa..aa..aa..aa..aa......", none}},
             {20, {none, "aa..aa..aa..aa..aa......", "aa..aa..aa..aa..aa......"}},
             {7, {none, "aaaaaaaa....aaaaaaaa....", none}},
             {9, {none, "aaaaaaaa..aa..aaaaaa....", none}},
             {10, {none, "aaaaaaaa..aa..aa..aa....", none}},
             {39, {none, "aaaaaaaaaaaa............", none}},
             {55, {none, "aaaaaaaaaaaa............", "aaaaaaaaaaaa............"}},
             {5, {none, none, none}},
             {99, {none, none, none}}}) {
        SCOPED_TRACE(c.Code);
        Surface s(24, 9);
        // The sample takes its colour from the brush selected in the context; it has no colour
        // argument.
        s.DC().SetBrush({platform::TBrushStyle::Solid, static_cast<platform::TColorRef>(kRed)});
        // The surface is four pixels wider than the rectangle, so a pattern that runs over the
        // right edge is seen.
        DrawUnderlineSample(s.DC(), {0, 0, 20, 9}, c.Code, false);
        // The middle of a 9-pixel rectangle is row 4.
        EXPECT_EQ((std::vector<std::string>{s.Row(3), s.Row(4), s.Row(5)}), c.Rows);
        // Rows 2 and 6 border on the rows compared above and catch a line that is too thick or
        // misplaced.
        EXPECT_EQ(s.Row(2), none);
        EXPECT_EQ(s.Row(6), none);
    }
}

TEST(DrawingTest, WavyUnderlineSamplesStayInsideTheRectangle) {
    struct Case { int32_t Code; TRect Inked; };
    // The bounds lie evenly round the middle, row 4: rows 3 to 5 for code 11 and rows 1 to 7 for
    // code 43.
    for (const Case& c : std::vector<Case>{{11, {0, 3, 20, 6}}, {43, {0, 1, 20, 8}}}) {
        SCOPED_TRACE(c.Code);
        Surface s(24, 9);
        s.DC().SetBrush({platform::TBrushStyle::Solid, static_cast<platform::TColorRef>(kRed)});
        DrawUnderlineSample(s.DC(), {0, 0, 20, 9}, c.Code, false);
        EXPECT_EQ(s.Inked(), c.Inked);
    }
}

TEST(DrawingTest, UnderlineSamplesAcrossTheWholeCoordinateRange) {
    // The middle of rows -5 to 14 is row 5; INT32_MIN is 4 modulo 12, so the
    // dashes start at x 4 and 16.
    struct Case { int32_t Code; const char* Row; };
    for (const Case& c : std::vector<Case>{{1, "aaaaaaaaaaaaaaaaaaaaaaaa"}, {7, "....aaaaaaaa....aaaaaaaa"}}) {
        SCOPED_TRACE(c.Code);
        Surface s(24, 9);
        s.DC().SetBrush({platform::TBrushStyle::Solid, static_cast<platform::TColorRef>(kRed)});
        // At 12 pixels a dash this range holds some 358 million of them, so a loop that drew them
        // one by one would take far too long.
        DrawUnderlineSample(s.DC(), {INT32_MIN, -5, INT32_MAX, 15}, c.Code, false);
        EXPECT_EQ(s.Row(5), c.Row);
        EXPECT_EQ(s.Inked().Top, 5);
        EXPECT_EQ(s.Inked().Bottom, 6);
    }
}

TEST(DrawingTest, UnderlineSampleTextIsPlacedAndTransparent) {
    platform::TFontRequest request;
    request.Height = -12;
    request.FaceName = "Arial";
    const platform::TFontRef font = platform::MakeFont(request);
    struct Case { int32_t Code; bool Centre; };
    // Set by the first case and used by the second, so the plain (None) sample has to come before
    // the centred one.
    int32_t noneLeft = -1;
    for (const Case& c : std::vector<Case>{{0, false}, {0, true}, {2, false}}) {
        SCOPED_TRACE(testing::Message() << c.Code << (c.Centre ? " centred" : " at the left"));
        Surface s(120, 30);
        platform::TMemoryDC& dc = s.DC();
        dc.SelectFont(font);
        dc.SetTextColor(static_cast<platform::TColorRef>(kRed));
        dc.SetBkColor(static_cast<platform::TColorRef>(kBlue));
        // With opaque text on blue, a sample that did not switch to transparent would leave blue
        // pixels behind, which the rows are searched for.
        dc.SetBkMode(platform::TBkMode::Opaque);
        DrawUnderlineSample(dc, {10, 0, 110, 30}, c.Code, c.Centre);
        const TRect inked = s.Inked();
        ASSERT_FALSE(inked.IsEmpty());
        EXPECT_EQ(dc.BkMode(), platform::TBkMode::Opaque) << "the caller's mode comes back";
        for (int32_t y = 0; y < 30; ++y)
            EXPECT_EQ(s.Row(y).find('b'), std::string::npos) << "no background fill, row " << y;
        const int32_t textHeight = font->Metrics().Height;
        // The text is centred between top and bottom in both layouts. A text 14 high in the 30
        // rows would take rows 8 to 21.
        EXPECT_GE(inked.Top, (30 - textHeight) / 2);
        EXPECT_LE(inked.Bottom, (30 - textHeight) / 2 + textHeight);
        if (c.Centre) {
            const int32_t width = font->TextWidth(u"(None)");
            // The rectangle is 100 wide from x 10, so a text 34 wide would start at 10 + 33 = 43.
            // The ink may begin a little further right than the text does.
            EXPECT_GE(inked.Left, 10 + (100 - width) / 2);
            EXPECT_GT(inked.Left, noneLeft + 20);
        } else {
            // Two pixels are allowed for the blank space a glyph can have before its ink.
            EXPECT_LE(inked.Left, 12) << "at the left edge";
            EXPECT_GE(inked.Left, 10);
            if (c.Code == 0) noneLeft = inked.Left;
        }
    }
}

// ---- Off-screen bitmaps ----

TEST(BitmapsTest, DibColorTablesByDepth) {
    // Requested is the depth asked for and BitCount the one obtained: 16 and 32 both become 24.
    // The zeros at the end of a table check that the entries after the last colour stay unset.
    struct Case { int32_t Requested, BitCount; std::vector<uint32_t> Table; };
    for (const Case& c : std::vector<Case>{
             {1, 1, {0x000000, 0xFFFFFF, 0}},
             {4, 4, {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                     0xC0DCC0, 0xA6CAF0, 0, 0, 0, 0, 0, 0, 0}},
             {16, 24, {0}},
             {24, 24, {0}},
             {32, 24, {0}}}) {
        SCOPED_TRACE(c.Requested);
        TDIBBitmap dib(c.Requested);
        EXPECT_EQ(dib.BitCount(), c.BitCount);
        EXPECT_EQ(dib.Header().Size, 40u);
        EXPECT_EQ(dib.Header().Planes, 1);
        EXPECT_EQ(dib.Header().Compression, 0u);
        for (size_t i = 0; i < c.Table.size(); ++i) EXPECT_EQ(dib.ColorTable()[i], c.Table[i]) << i;
    }
    TDIBBitmap eight(8);
    // This table has blue in its lowest byte, so 0x0000FF means blue here and red in a TColor.
    EXPECT_EQ(eight.ColorTable()[252], 0x0000FFu) << "blue, in blue-green-red order";
    EXPECT_EQ(eight.ColorTable()[255], 0xFFFFFFu);
    EXPECT_EQ(eight.ColorTable()[100], 0u);
    for (int32_t depth : {0, -1, 12, 33})
        EXPECT_THROW(TDIBBitmap{depth}, std::invalid_argument) << depth;
}

TEST(BitmapsTest, DibResizeMakesANewBitmapOnlyWhenTheSizeChanges) {
    TDIBBitmap dib(24);
    EXPECT_EQ(dib.Bits(), nullptr);
    // Width and Height state the size wanted. Nothing happens until Resize, which brings the
    // bitmap, its header and the context in line with them.
    dib.Width = 8;
    dib.Height = 4;
    dib.Resize();
    EXPECT_EQ(dib.Header().Width, 8);
    EXPECT_EQ(dib.Header().Height, 4);
    ASSERT_NE(dib.Bits(), nullptr);
    dib.DC().FillRect({0, 0, 8, 4}, 0x0000FF);
    // The fill colour 0x0000FF is red in the context's order and appears as 0xFFFF0000 in the
    // image.
    EXPECT_EQ(dib.Image().Pixel(7, 3), 0xFFFF0000u) << "the context draws on the new bitmap";

    const uint8_t* bits = dib.Bits();
    dib.Resize();
    // The same address and the pixel kept from before show that the bitmap was not made again.
    EXPECT_EQ(dib.Bits(), bits);
    EXPECT_EQ(dib.Image().Pixel(7, 3), 0xFFFF0000u) << "same size: nothing happens";

    dib.Width = 3;
    dib.Resize();
    EXPECT_EQ(dib.Image().Width(), 3);
    EXPECT_EQ(dib.Image().Pixel(0, 0), 0xFF000000u) << "a new bitmap starts black";
    // The bottom right pixel of the new 3 by 4 bitmap. It shows that the height was kept and that
    // the context has moved to the new bitmap.
    dib.DC().SetPixel(2, 3, 0xFFFFFF);
    EXPECT_EQ(dib.Image().Pixel(2, 3), 0xFFFFFFFFu);
}

TEST(BitmapsTest, IndexedDibIsWrittenThroughItsBits) {
    TDIBBitmap dib(1);
    dib.Width = 4;
    dib.Height = 2;
    dib.Resize();
    ASSERT_NE(dib.Bits(), nullptr);
    dib.DC().FillRect({0, 0, 4, 2}, 0x00FF00);
    EXPECT_EQ(dib.Image().PixelIndex(0, 0), 0) << "the context cannot draw on indexes";
    // Each pixel takes a whole byte here although the depth is 1, so Bits()[1] is the pixel at x
    // 1.
    dib.Bits()[1] = 1;
    dib.Bits()[2] = 200; // beyond the 1-bit table: still has a colour
    const TImage argb = dib.Image().ToArgb32();
    EXPECT_EQ(argb.Pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(argb.Pixel(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(argb.Pixel(2, 0), 0xFF000000u);
}

TEST(BitmapsTest, OversizedRequestsAreRefusedAndKeepTheOldBitmap) {
    struct Case { int32_t Width, Height; const char* Why; };
    // 30000 by 30000 passes a check of each side on its own but makes 900 million pixels. The last
    // product needs 62 bits, so multiplying in 32 bits could give a small number and let it
    // through.
    for (const Case& c : std::vector<Case>{{40000, 10, "a side too long"},
                                           {30000, 30000, "too many pixels"},
                                           {INT32_MAX, INT32_MAX, "the product would not fit 32 bits"}}) {
        SCOPED_TRACE(c.Why);
        TDIBBitmap dib(24);
        dib.Width = 5;
        dib.Height = 5;
        dib.Resize();
        const uint8_t* bits = dib.Bits();
        dib.Width = c.Width;
        dib.Height = c.Height;
        EXPECT_THROW(dib.Resize(), platform::EImageTooLarge);
        // The header and the bits may change only after the new bitmap has been made, so a refused
        // size leaves both describing the old one.
        EXPECT_EQ(dib.Header().Width, 5);
        EXPECT_EQ(dib.Bits(), bits);

        TCaretBitmap caret;
        caret.SetSize(2, 10);
        EXPECT_THROW(caret.SetSize(c.Width, c.Height), platform::EImageTooLarge);
        // SetSize on the caret bitmap follows the same rule: the size before the refused call
        // stays in force.
        EXPECT_EQ(caret.Width(), 2);
        EXPECT_EQ(caret.Image().Height(), 10);
    }
}

// Makes the shared bitmaps anew for each test, because they are global and their sizes would
// otherwise carry over from one test to the next.
class ServiceBitmapsTest : public testing::Test {
protected:
    void SetUp() override {
        CreateServiceBitmaps();
        CreateCaretBitmap();
    }
    void TearDown() override {
        FreeCaretBitmap();
        FreeServiceBitmaps();
        // Runs after each test, though only one of them creates a colour manager, so freeing has
        // to work when there is none.
        FreeColorManager();
    }
};

TEST_F(ServiceBitmapsTest, ServiceDCIsTheFirstBitmapsTransparentContext) {
    ASSERT_NE(ServiceBitmap(), nullptr);
    ASSERT_NE(ServiceBitmap2(), nullptr);
    EXPECT_NE(ServiceBitmap(), ServiceBitmap2());
    // The service context is not a third object but the first bitmap's own, so resizing that
    // bitmap changes what ServiceDC draws on.
    EXPECT_EQ(ServiceDC(), &ServiceBitmap()->DC());
    EXPECT_EQ(ServiceDC()->BkMode(), platform::TBkMode::Transparent);
    EXPECT_EQ(ServiceBitmap2()->DC().BkMode(), platform::TBkMode::Transparent);
}

TEST_F(ServiceBitmapsTest, EnsureSizeGrowsUpToTheLargestAllowedAndNeverShrinks) {
    TServiceBitmap& bitmap = *ServiceBitmap();
    bitmap.EnsureSize(50, 50);
    EXPECT_EQ(bitmap.Width(), 0) << "nothing allowed before a window says how large";

    bitmap.RaiseMaxSize(60, 300);
    EXPECT_EQ(bitmap.MaxWidth(), 100) << "a small window counts as 100 wide";
    EXPECT_EQ(bitmap.MaxHeight(), 300);
    bitmap.RaiseMaxSize(80, 80);
    EXPECT_EQ(bitmap.MaxHeight(), 300) << "the largest size only grows";

    // The width asked for is cut to the largest allowed, 100, while 200 is below the limit of 300
    // and is used as it is.
    bitmap.EnsureSize(500, 200);
    EXPECT_EQ(bitmap.Width(), 100);
    EXPECT_EQ(bitmap.Height(), 200);
    EXPECT_EQ(ServiceDC()->Width(), 100) << "the context draws on the new bitmap";
    EXPECT_EQ(ServiceDC()->Height(), 200);

    // A mark that would be lost if the smaller request below made a new bitmap.
    ServiceDC()->SetPixel(5, 5, 0x0000FF);
    bitmap.EnsureSize(10, 10);
    EXPECT_EQ(bitmap.Height(), 200);
    EXPECT_EQ(ServiceDC()->GetPixel(5, 5), 0x0000FFu) << "a smaller request keeps the bitmap";

    // Each side is handled on its own: 50 is less than the present width, so 100 stays, and 1000
    // is cut to 300.
    bitmap.EnsureSize(50, 1000);
    EXPECT_EQ(bitmap.Width(), 100);
    EXPECT_EQ(bitmap.Height(), 300) << "exactly the largest allowed size";
    EXPECT_EQ(ServiceBitmap2()->Width(), 0) << "the second bitmap is separate";
}

TEST_F(ServiceBitmapsTest, CaretBitmapFollowsTheCaretSize) {
    TCaretBitmap& caret = *CaretBitmap();
    EXPECT_EQ(caret.Header().BitCount, 1);
    EXPECT_EQ(caret.Header().Planes, 1);
    EXPECT_EQ(caret.ColorTable()[0], 0x000000u);
    EXPECT_EQ(caret.ColorTable()[1], 0xFFFFFFu);

    caret.SetSize(3, 18);
    EXPECT_EQ(caret.Image().Width(), 3);
    EXPECT_EQ(caret.DC().Height(), 18);
    // White is the second entry of the two-colour table. The pixel shows whether asking for the
    // same size again replaces the bitmap.
    caret.DC().SetPixel(1, 1, 0xFFFFFF);
    caret.SetSize(3, 18);
    EXPECT_EQ(caret.DC().GetPixel(1, 1), 0xFFFFFFu) << "same size: the bitmap stays";
    caret.SetSize(2, 20);
    EXPECT_EQ(caret.Width(), 2);
    EXPECT_EQ(caret.DC().Height(), 20);
}

TEST_F(ServiceBitmapsTest, SmartTextColoursBlendOntoThePage) {
    CreateColorManager();
    ColorManager()->ApplyOptionsScheme(TColorScheme{});
    // The page colour comes after the scheme, so that the black set here is the one the blend
    // finds.
    ColorManager()->CustomPalette().Item(kSchemePageBackground).SetColor(0x000000);
    EXPECT_EQ(GetSmartTextColor(0x000000), 0xFFFFFF) << "black text on a black page turns white";
    // TearDown frees the bitmaps once more, so a second call has to do nothing. After the first
    // one ServiceDC gives null and not a pointer to a context that is gone.
    FreeServiceBitmaps();
    EXPECT_EQ(ServiceDC(), nullptr);
}

} // namespace
