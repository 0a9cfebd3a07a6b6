/*
 * Draws on small memory images through device contexts and reads the pixels back to check lines,
 * fills, raster operations, clipping, blits, fonts and text. A typical test builds a white
 * TSurface, selects pen, brush, font or clip into its DC, draws, and compares the points of one
 * colour, the bounds of the dark pixels or the whole image. Many text tests draw the same result
 * in a second way and compare the two images, so they hold for whatever faces are installed.
 * Rectangles leave out their right column and bottom row throughout.
 */
#include "platform/DeviceContext.h"

#include "platform/CodePage.h"
#include "platform/SymbolCharMaps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr TColorRef kWhite = Rgb(255, 255, 255);
constexpr TColorRef kBlack = Rgb(0, 0, 0);
constexpr TColorRef kRed = Rgb(255, 0, 0);

// A white 32-bit surface with its memory device context.
struct TSurface {
    // The context draws on Image through its address, so a surface has to stay where it was built
    // while its DC is in use.
    explicit TSurface(int32_t width = 40, int32_t height = 30) : Image(width, height, TImageFormat::Argb32) {
        Image.Fill(0xFFFFFFFF);
        DC = CreateMemoryDC(&Image);
    }

    // The pixels of a colour, as a set of points, to compare whole shapes.
    std::vector<TPoint> PixelsOf(TColorRef color) const {
        // Points are gathered row by row, from left to right, so expected lists must be in that
        // order whichever way a shape was drawn. GetPixel obeys the clip, so points outside a
        // selected clip are not found.
        std::vector<TPoint> points;
        for (int32_t y = 0; y < Image.Height(); ++y)
            for (int32_t x = 0; x < Image.Width(); ++x)
                if (DC->GetPixel(x, y) == color)
                    points.push_back({x, y});
        return points;
    }

    // Bounds of the dark pixels, with Right and Bottom one past the last of them. It reads the
    // image itself, so a clip on the DC does not hide anything.
    TRect DarkBounds() const {
        // The box starts inside out, with Left at the width and Right at 0. Any dark pixel pulls
        // the edges into place; with none it stays empty, and Left still equals the width.
        TRect box{Image.Width(), Image.Height(), 0, 0};
        for (int32_t y = 0; y < Image.Height(); ++y)
            for (int32_t x = 0; x < Image.Width(); ++x) {
                const uint32_t argb = Image.Pixel(x, y);
                // Dark means that the three channels average below 128. Pure red, with a sum of
                // 255 against 384, counts as dark as well.
                if (((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF) < 3 * 128) {
                    box.Left = std::min(box.Left, x);
                    box.Top = std::min(box.Top, y);
                    box.Right = std::max(box.Right, x + 1);
                    box.Bottom = std::max(box.Bottom, y + 1);
                }
            }
        return box;
    }

    // Image comes before DC so that the context is destroyed before the picture it draws on.
    TImage Image;
    std::unique_ptr<TMemoryDC> DC;
};

TFontRef SerifAt(int32_t em) {
    TFontRequest request;
    request.FaceName = "Times New Roman";
    // A negative height asks for the em size and a positive one for the cell height, as in a
    // Windows LOGFONT.
    request.Height = -em;
    request.Charset = kCharsetAnsi;
    return MakeFont(request);
}

} // namespace

TEST(DeviceContextTest, LinesLeaveOutTheirLastPoint) {
    struct Case { TPoint From, To; std::vector<TPoint> Pixels; };
    // The end left out depends on the direction: from 6 to 3 the line covers 6, 5 and 4, and the
    // list gives them in scan order. The line from -3 to 2 shows just its pixels 0 and 1.
    for (const Case& c : std::vector<Case>{
             {{2, 5}, {6, 5}, {{2, 5}, {3, 5}, {4, 5}, {5, 5}}},
             {{3, 1}, {3, 4}, {{3, 1}, {3, 2}, {3, 3}}},
             {{6, 5}, {3, 5}, {{4, 5}, {5, 5}, {6, 5}}},
             {{1, 1}, {4, 4}, {{1, 1}, {2, 2}, {3, 3}}},
             {{-3, 2}, {2, 2}, {{0, 2}, {1, 2}}}}) {
        SCOPED_TRACE(testing::Message() << c.From.X << "," << c.From.Y << " to " << c.To.X << "," << c.To.Y);
        TSurface s(10, 8);
        s.DC->SetPen({TPenStyle::Solid, 1, kRed});
        s.DC->MoveTo(c.From.X, c.From.Y);
        s.DC->LineTo(c.To.X, c.To.Y);
        EXPECT_EQ(s.PixelsOf(kRed), c.Pixels);
    }
}

TEST(DeviceContextTest, FarAwayLineEndsAreClippedNotWalked) {
    TSurface s(10, 8);
    s.DC->SetPen({TPenStyle::Solid, 1, kRed});
    // The ends lie 4,000,000,000 apart, more than a 32-bit signed difference can hold, yet the
    // visible part is the 10 pixels of row 3.
    s.DC->MoveTo(-2000000000, 3);
    s.DC->LineTo(2000000000, 3);
    EXPECT_EQ(s.PixelsOf(kRed).size(), 10u);
}

TEST(DeviceContextTest, RectanglesFillExactlyTheirPixels) {
    TSurface s(12, 10);
    s.DC->FillRect({2, 3, 5, 5}, kRed);
    // Columns 2 to 4 of rows 3 and 4: three times two pixels.
    EXPECT_EQ(s.PixelsOf(kRed), (std::vector<TPoint>{{2, 3}, {3, 3}, {4, 3}, {2, 4}, {3, 4}, {4, 4}}));

    // Outline with the pen inside the rectangle, interior with the brush.
    TSurface r(12, 10);
    r.DC->SetPen({TPenStyle::Solid, 1, kBlack});
    r.DC->SetBrush({TBrushStyle::Solid, kRed});
    r.DC->Rectangle({1, 1, 5, 5});
    // The rectangle covers 4 by 4 pixels. The pen takes the 12 on the edge, which leaves the inner
    // 2 by 2 to the brush.
    EXPECT_EQ(r.PixelsOf(kRed), (std::vector<TPoint>{{2, 2}, {3, 2}, {2, 3}, {3, 3}}));
    EXPECT_EQ(r.PixelsOf(kBlack).size(), 12u);
    EXPECT_EQ(r.DC->GetPixel(4, 4), kBlack);
    EXPECT_EQ(r.DC->GetPixel(5, 5), kWhite);
}

TEST(DeviceContextTest, XorOperationsDrawnTwiceRestoreThePixels) {
    TSurface s;
    // Two colours beside the white give the XOR different values to work on. The cases share this
    // surface, so each has to restore it for the next.
    s.DC->FillRect({0, 0, 20, 30}, Rgb(10, 120, 200));
    s.DC->FillRect({5, 5, 15, 15}, kRed);
    const TImage before = s.Image;

    struct Case { const char* Name; std::function<void(TDeviceContext&)> Draw; };
    TSurface source(10, 10);
    source.DC->FillRect({0, 0, 10, 10}, Rgb(0, 255, 0));
    for (const Case& c : std::vector<Case>{
             {"invert rectangle", [](TDeviceContext& dc) { dc.InvertRect({3, 4, 25, 20}); }},
             {"pattern XOR", [](TDeviceContext& dc) {
                  dc.SetBrush({TBrushStyle::Solid, Rgb(0x55, 0xAA, 0x0F)});
                  dc.PatBlt({0, 0, 40, 12}, TRop::PatInvert);
              }},
             {"source XOR", [&](TDeviceContext& dc) { dc.BitBlt(8, 8, 10, 10, *source.DC, 0, 0, TRop::SrcInvert); }},
             {"focus rectangle", [](TDeviceContext& dc) { dc.DrawFocusRect({2, 2, 30, 25}); }},
             {"inverted region", [](TDeviceContext& dc) {
                  // The squares overlap from 5 to 10. Uniting them first makes the overlap part of
                  // one region, so it is inverted once, where two separate inversions would cancel
                  // out there.
                  dc.InvertRegion(TRegion({0, 0, 10, 10}).United(TRegion({5, 5, 20, 20})));
              }}}) {
        SCOPED_TRACE(c.Name);
        c.Draw(*s.DC);
        // Without this check a drawing call that did nothing would pass the restore check below.
        EXPECT_FALSE(s.Image == before);
        c.Draw(*s.DC);
        EXPECT_TRUE(s.Image == before);
        EXPECT_EQ(s.Image.Pixel(0, 0) >> 24, 0xFFu); // XOR leaves the picture opaque
    }
}

TEST(DeviceContextTest, InversionAndFocusRectangle) {
    TSurface s(10, 10);
    s.DC->InvertRect({0, 0, 2, 1});
    EXPECT_EQ(s.DC->GetPixel(0, 0), kBlack);
    EXPECT_EQ(s.DC->GetPixel(1, 0), kBlack);
    EXPECT_EQ(s.DC->GetPixel(2, 0), kWhite);

    // Every second pixel of the outline, the inside untouched.
    TSurface f(10, 10);
    f.DC->DrawFocusRect({1, 1, 6, 6});
    // The outline runs from 1 to 5 on both axes. The black pixels are those on it whose x and y
    // add up to an even number, which here includes all four corners.
    EXPECT_EQ(f.PixelsOf(kBlack), (std::vector<TPoint>{{1, 1}, {3, 1}, {5, 1}, {1, 3}, {5, 3}, {1, 5}, {3, 5}, {5, 5}}));
}

TEST(DeviceContextTest, ClippingKeepsPixelsOutsideUntouched) {
    // Two squares with a gap from x = 10 to 20, so the clip differs from its bounding box and
    // drawing in the gap must be dropped.
    const TRegion clip = TRegion({0, 0, 10, 10}).United(TRegion({20, 0, 30, 10}));
    TSurface s;
    s.DC->SetClipRegion(clip);
    s.DC->FillRect({0, 0, 40, 30}, kRed);
    s.DC->SetPixel(15, 5, kBlack);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            const bool inside = clip.Contains(x, y);
            ASSERT_EQ(s.Image.Pixel(x, y), inside ? 0xFFFF0000u : 0xFFFFFFFFu) << x << "," << y;
            // Outside the clip GetPixel gives kInvalidColor even though the image has a white
            // pixel there, which is why the line above reads the image directly.
            ASSERT_EQ(s.DC->GetPixel(x, y), inside ? kRed : kInvalidColor);
        }
    // The clip box is the bounding box of both squares, so it spans the gap too.
    EXPECT_EQ(s.DC->ClipBox(), (TRect{0, 0, 30, 10}));

    // The rectangle cuts both squares: columns 5 to 9 remain of the first and 20 to 24 of the
    // second, in rows 0 to 4.
    s.DC->IntersectClipRect({5, 0, 25, 5});
    TRegion now;
    ASSERT_TRUE(s.DC->GetClipRegion(now));
    EXPECT_EQ(now, TRegion({5, 0, 10, 5}).United(TRegion({20, 0, 25, 5})));
    // Excluding the whole surface leaves an empty clip that is still selected: GetClipRegion
    // returns true and nothing can be drawn. Removing the clip is a different state, in which it
    // returns false and the whole surface is open.
    s.DC->ExcludeClipRect({0, 0, 40, 30});
    ASSERT_TRUE(s.DC->GetClipRegion(now));
    EXPECT_TRUE(now.IsEmpty());
    s.DC->RemoveClipRegion();
    EXPECT_FALSE(s.DC->GetClipRegion(now));
    EXPECT_EQ(s.DC->ClipBox(), (TRect{0, 0, 40, 30}));
}

// The base clip (the part of a window a paint is for) holds whatever the
// drawing selects as its own clip, which reads back as it was selected.
TEST(DeviceContextTest, TheBaseClipHoldsUnderEverySelectedClip) {
    const TRegion base({10, 0, 30, 20});
    struct Case {
        std::function<void(TMemoryDC&)> Select;
        // Drawn is the overlap of the base and the selected clip. For example, {0, 5, 40, 10}
        // within the base {10, 0, 30, 20} leaves {10, 5, 30, 10}.
        TRect Drawn;
        TRect Selected; // empty: no clip selected
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {[](TMemoryDC&) {}, {10, 0, 30, 20}, {}, "no clip selected"},
             {[](TMemoryDC& dc) { dc.SetClipRegion(TRegion({0, 5, 40, 10})); }, {10, 5, 30, 10}, {0, 5, 40, 10},
              "a clip region"},
             {[](TMemoryDC& dc) { dc.IntersectClipRect({0, 0, 20, 30}); }, {10, 0, 20, 20}, {0, 0, 20, 30},
              "an intersected rectangle"},
             {[](TMemoryDC& dc) {
                  dc.SetClipRegion(TRegion({0, 0, 5, 5}));
                  dc.RemoveClipRegion();
              },
              {10, 0, 30, 20}, {}, "a clip removed"}}) {
        SCOPED_TRACE(c.Why);
        TSurface s;
        s.DC->SetBaseClip(&base);
        c.Select(*s.DC);
        s.DC->FillRect({0, 0, 40, 30}, kRed);
        // This point lies outside the base clip, so no case may show it, whatever it selected.
        s.DC->SetPixel(35, 25, kBlack);
        EXPECT_EQ(s.DC->ClipBox(), c.Drawn);
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                const bool inside = x >= c.Drawn.Left && x < c.Drawn.Right && y >= c.Drawn.Top && y < c.Drawn.Bottom;
                ASSERT_EQ(s.Image.Pixel(x, y), inside ? 0xFFFF0000u : 0xFFFFFFFFu) << x << "," << y;
            }
        TRegion selected;
        // GetClipRegion reports the drawing's own clip without the base: false when none is
        // selected, otherwise the region exactly as selected, even where it reaches outside the
        // base.
        ASSERT_EQ(s.DC->GetClipRegion(selected), !c.Selected.IsEmpty());
        if (!c.Selected.IsEmpty()) {
            EXPECT_EQ(selected, TRegion(c.Selected));
        }
        // Passing null lifts the base clip and leaves the selected one in force, so the clip box
        // grows to that clip or to the whole surface.
        s.DC->SetBaseClip(nullptr);
        EXPECT_EQ(s.DC->ClipBox(), c.Selected.IsEmpty() ? (TRect{0, 0, 40, 30}) : c.Selected) << "lifted";
    }
}

TEST(DeviceContextTest, RegionArithmetic) {
    const TRegion a({0, 0, 10, 10});
    const TRegion b({5, 5, 15, 15});
    EXPECT_EQ(a.Intersected(b).BoundingRect(), (TRect{5, 5, 10, 10}));
    EXPECT_EQ(a.United(b).BoundingRect(), (TRect{0, 0, 15, 15}));
    // The point (7, 7) lies in both squares and is taken away; (2, 7) lies in the first alone and
    // stays.
    EXPECT_FALSE(a.Subtracted(b).Contains(7, 7));
    EXPECT_TRUE(a.Subtracted(b).Contains(2, 7));
    EXPECT_TRUE(a.Subtracted(a).IsEmpty());
    EXPECT_EQ(a.Offset(3, 4).BoundingRect(), (TRect{3, 4, 13, 14}));
    // Left equals Right, so the rectangle has no width and its region holds no point.
    EXPECT_TRUE(TRegion(TRect{5, 5, 5, 9}).IsEmpty());
}

TEST(DeviceContextTest, BlitsBetweenContextsAndWithinOne) {
    TSurface target(20, 10);
    TSurface source(10, 10);
    source.DC->FillRect({0, 0, 10, 10}, kBlack);
    source.DC->FillRect({2, 2, 4, 4}, kRed);
    // Source point (1, 1) lands on (5, 1), a shift of 4 to the right, so the red at (2, 2) arrives
    // at (6, 2). The copy ends before column 9 and row 5, where the target stays white.
    target.DC->BitBlt(5, 1, 4, 4, *source.DC, 1, 1, TRop::SrcCopy);
    EXPECT_EQ(target.DC->GetPixel(5, 1), kBlack);
    EXPECT_EQ(target.DC->GetPixel(6, 2), kRed);
    EXPECT_EQ(target.DC->GetPixel(9, 1), kWhite);
    EXPECT_EQ(target.DC->GetPixel(5, 5), kWhite);

    // Scrolling a row right by one within the same picture copies it whole.
    TSurface row(6, 1);
    for (int32_t x = 0; x < 6; ++x)
        row.DC->SetPixel(x, 0, Rgb(uint8_t(x * 40), 0, 0));
    // Source and target overlap. Copying from left to right pixel by pixel would read values
    // already overwritten and spread pixel 0 over the row; instead each pixel must get its left
    // neighbour's old value, so x = 3 holds 80.
    row.DC->BitBlt(1, 0, 5, 1, *row.DC, 0, 0, TRop::SrcCopy);
    for (int32_t x = 1; x < 6; ++x)
        EXPECT_EQ(row.DC->GetPixel(x, 0), Rgb(uint8_t((x - 1) * 40), 0, 0)) << x;

    // A source rectangle reaching past the source copies only what exists.
    TSurface small(4, 4);
    small.DC->FillRect({0, 0, 4, 4}, kRed);
    TSurface wide(10, 10);
    // Starting at source -2 puts the 4 by 4 picture at 2 to 5 in the target. Target pixels without
    // a source pixel, such as (1, 1) and (6, 6), keep their white.
    wide.DC->BitBlt(0, 0, 10, 10, *small.DC, -2, -2, TRop::SrcCopy);
    EXPECT_EQ(wide.DC->GetPixel(1, 1), kWhite);
    EXPECT_EQ(wide.DC->GetPixel(2, 2), kRed);
    EXPECT_EQ(wide.DC->GetPixel(5, 5), kRed);
    EXPECT_EQ(wide.DC->GetPixel(6, 6), kWhite);
}

TEST(DeviceContextTest, IndexedImagesBlitThroughTheirColourTable) {
    TImage indexed(3, 1, TImageFormat::Indexed8);
    // Pixel (0, 0) is not set below, yet it draws black: a new indexed image holds index 0, the
    // first entry of this table.
    indexed.SetColorTable({0xFF000000, 0xFFFF0000, 0xFF0000FF});
    indexed.SetPixelIndex(1, 0, 1);
    indexed.SetPixelIndex(2, 0, 2);
    EXPECT_EQ(indexed.PixelIndex(2, 0), 2);
    EXPECT_EQ(indexed.Pixel(1, 0), 0xFFFF0000u);

    TSurface s(5, 2);
    s.DC->DrawImage(1, 1, indexed, {0, 0, 3, 1}, TRop::SrcCopy);
    EXPECT_EQ(s.DC->GetPixel(1, 1), kBlack);
    EXPECT_EQ(s.DC->GetPixel(2, 1), kRed);
    EXPECT_EQ(s.DC->GetPixel(3, 1), Rgb(0, 0, 255));
    EXPECT_EQ(s.DC->GetPixel(1, 0), kWhite);

    // A context cannot draw on an indexed picture.
    EXPECT_EQ(s.DC->SelectImage(&indexed), nullptr);
    EXPECT_EQ(s.DC->SurfaceImage(), &s.Image);
}

TEST(DeviceContextTest, ImageSizesAreCheckedBeforeAllocating) {
    EXPECT_THROW(TImage(kMaxImageSide + 1, 1, TImageFormat::Argb32), EImageTooLarge);
    // 900 million pixels of four bytes would take 3.6 billion bytes, more than a signed 32-bit
    // size can hold.
    EXPECT_THROW(TImage(30000, 30000, TImageFormat::Argb32), EImageTooLarge);
    // A negative side is not an error: it gives a null image whose pixels read as 0.
    const TImage empty(-5, 10, TImageFormat::Argb32);
    EXPECT_TRUE(empty.IsNull());
    EXPECT_EQ(empty.Pixel(0, 0), 0u);

    // Drawing with nothing selected, or on an empty picture, does nothing.
    auto dc = CreateMemoryDC();
    dc->FillRect({0, 0, 10, 10}, kRed);
    EXPECT_EQ(dc->GetPixel(0, 0), kInvalidColor);
}

TEST(DeviceContextTest, TextDrawsInsideItsCellAtTheGivenAdvances) {
    const TFontRef font = SerifAt(20);
    TSurface s(120, 40);
    s.DC->SelectFont(font);
    s.DC->SetBkMode(TBkMode::Transparent);
    std::vector<int32_t> advances;
    font->Advances(u"Hello", advances);
    s.DC->ExtTextOut(10, 5, u"Hello", advances);
    const int32_t width = font->TextWidth(u"Hello");
    const TRect dark = s.DarkBounds();
    ASSERT_FALSE(dark.IsEmpty());
    EXPECT_GE(dark.Left, 10);
    // The extra pixel leaves room for a glyph's smoothed edge beyond its advance.
    EXPECT_LE(dark.Right, 10 + width + 1);
    EXPECT_GE(dark.Top, 5);
    EXPECT_LE(dark.Bottom, 5 + font->Metrics().Height);
    // "H" stands on the baseline: its bottom row is the last row above it.
    EXPECT_EQ(dark.Bottom, 5 + font->Metrics().Ascent);

    // Wider advances move the glyphs: the last "o" starts 40 pixels on.
    TSurface spread(200, 40);
    spread.DC->SelectFont(font);
    spread.DC->SetBkMode(TBkMode::Transparent);
    // With five advances of 40 the letters start at 0, 40, 80, 120 and 160, so the right edge of
    // the ink belongs to the "o" at 160.
    const std::vector<int32_t> wide(5, 40);
    spread.DC->ExtTextOut(0, 0, u"Hello", wide);
    EXPECT_GE(spread.DarkBounds().Right, 160);
    EXPECT_LE(spread.DarkBounds().Right, 160 + font->CharWidth(U'o') + 1);
}

TEST(DeviceContextTest, OpaqueTextFillsItsCellAndColourApplies) {
    const TFontRef font = SerifAt(20);
    TSurface s(100, 40);
    s.DC->SelectFont(font);
    s.DC->SetBkMode(TBkMode::Opaque);
    s.DC->SetBkColor(Rgb(0, 0, 255));
    s.DC->SetTextColor(kRed);
    // The cell starts at (3, 2) and is as wide as the text and as high as the font's
    // Metrics().Height. The checks below take its first and last pixel as blue and the pixels just
    // right of it and just below it as white.
    s.DC->ExtTextOutBytes(3, 2, "Il", 1252);
    const int32_t width = font->TextWidth(u"Il");
    EXPECT_EQ(s.DC->GetPixel(3, 2), Rgb(0, 0, 255));
    EXPECT_EQ(s.DC->GetPixel(3 + width - 1, 2 + font->Metrics().Height - 1), Rgb(0, 0, 255));
    EXPECT_EQ(s.DC->GetPixel(3 + width, 2), kWhite);
    EXPECT_EQ(s.DC->GetPixel(3, 2 + font->Metrics().Height), kWhite);
    // PixelsOf matches the exact colour, so this needs pixels that the glyphs cover fully, not
    // just blended edges.
    EXPECT_FALSE(s.PixelsOf(kRed).empty());

    // A clip region cuts text too.
    TSurface clipped(100, 40);
    clipped.DC->SelectFont(font);
    clipped.DC->SetBkMode(TBkMode::Transparent);
    clipped.DC->IntersectClipRect({0, 0, 8, 40});
    clipped.DC->ExtTextOut(0, 0, u"HHHH");
    EXPECT_LE(clipped.DarkBounds().Right, 8);
}

TEST(DeviceContextTest, SymbolTextDrawsItsGlyphs) {
    TFontRequest request;
    request.FaceName = "Symbol";
    request.Height = -24;
    request.Charset = kCharsetSymbol;
    TSurface s(60, 40);
    s.DC->SelectFont(MakeFont(request));
    s.DC->ExtTextOutBytes(2, 2, "abc", kCodePageSymbol);
    EXPECT_FALSE(s.DarkBounds().IsEmpty());
}

// Damaged documents and pictures ask for any font shape and any coordinate;
// Qt's rasteriser once crashed on glyphs far wider than tall, and rectangles
// as wide as the coordinate range overflowed their width.
TEST(DeviceContextTest, ExtremeFontsAndCoordinatesDrawWithinBounds) {
    struct Case { int32_t Height, Width; const char* Why; };
    // A positive Width asks for glyphs of that average width whatever the height, which leads to
    // these extreme proportions.
    for (const Case& c : std::vector<Case>{{-1, 2000, "one pixel tall, far wider"},
                                           {-2, 1024, "two pixels tall"},
                                           {-16384, 16384, "the largest em"},
                                           {-16384, 1, "far taller than wide"}}) {
        SCOPED_TRACE(c.Why);
        TFontRequest request;
        request.FaceName = "Times New Roman";
        request.Height = c.Height;
        request.Width = c.Width;
        TSurface s(60, 40);
        s.DC->SelectFont(MakeFont(request));
        // Text and background are both red, so pixel (0, 0) is red whether a glyph or the cell
        // covers it. No background mode is set: the check relies on a new context being opaque.
        s.DC->SetBkColor(kRed);
        s.DC->SetTextColor(kRed);
        s.DC->ExtTextOut(0, 0, u"Abc", std::vector<int32_t>{10, 16777, 10});
        // Only five pixels remain to the end of the coordinate range, so adding a text width or
        // height here would overflow 32 bits.
        s.DC->ExtTextOut(INT32_MAX - 5, INT32_MAX - 5, u"Abc");
        EXPECT_EQ(s.DC->GetPixel(0, 0), kRed) << "the opaque cell is filled";
    }

    TSurface s(40, 30);
    s.DC->SetPen({TPenStyle::Solid, INT32_MAX, kBlack});
    s.DC->SetBrush({TBrushStyle::Solid, kRed});
    // Its width is 4,294,967,295, which a signed 32-bit number cannot hold. The surface lies
    // inside it, so clipping to it must not take anything away.
    const TRect everything{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    s.DC->IntersectClipRect(everything);
    s.DC->Ellipse(everything);
    // Without a pen the rectangle is brush alone. It paints over whatever the ellipse and its huge
    // pen left, hence 1200 red pixels.
    s.DC->SetPen({TPenStyle::Null, 0, kBlack});
    s.DC->Rectangle(everything);
    EXPECT_EQ(s.PixelsOf(kRed).size(), size_t(40 * 30)) << "the clip and the rectangle hold the whole surface";

    TSurface copy(40, 30);
    copy.DC->BitBlt(0, 0, INT32_MAX, INT32_MAX, *s.DC, 0, 0, TRop::SrcCopy);
    EXPECT_EQ(copy.PixelsOf(kRed).size(), size_t(40 * 30)) << "a blit as wide as the range copies the whole source";
    TSurface placed(40, 30);
    // Target and source both start at INT32_MIN, so source column x belongs at target column x.
    // The offset has to cancel out without overflowing on the way.
    placed.DC->DrawImage(INT32_MIN, 0, s.Image, {INT32_MIN, 0, 40, 30}, TRop::SrcCopy);
    EXPECT_EQ(placed.PixelsOf(kRed).size(), size_t(40 * 30)) << "source pixel 0 still lands at 0";
    // Blackness would turn any pixel it reached black, so the red count staying at 1200 shows that
    // it reached none.
    placed.DC->DrawImage(INT32_MAX - 1, INT32_MAX - 1, copy.Image, {0, 0, 40, 30}, TRop::Blackness);
    EXPECT_EQ(placed.PixelsOf(kRed).size(), size_t(40 * 30)) << "nothing lands from beyond the range";
}

// An ellipse draws whatever of its fill or outline meets the clip, and one
// that lies wholly outside it is passed over (a metafile's ellipses of
// millions of pixels off the picture once took the rasteriser seconds).
TEST(DeviceContextTest, AnEllipseDrawsWhatOfItMeetsTheClip) {
    struct Case { TRect Ellipse; int32_t Pen; size_t MinRed, MaxRed; const char* Why; };
    // The ellipse with a radius of a million is flat to far less than a pixel across 40 columns,
    // so its area is exact: with its top at row 15 it fills rows 15 to 29, 15 * 40 pixels. A pen
    // of 5 is centred on the edge and adds rows 13 and 14. The small ellipse has about 78 pixels,
    // and its range leaves room for rounding.
    for (const Case& c : std::vector<Case>{
             {{-200, 0, -20, 30}, 1, 0, 0, "left of the surface"},
             {{0, 1000000, 40, 3000000}, 1, 0, 0, "a million pixels below"},
             {{-30, 0, -1, 30}, 9, 1, 200, "just left, its thick outline reaching in"},
             {{-1000000, -1000000, 1000000, 1000000}, 1, 40 * 30, 40 * 30, "far larger, filling it"},
             {{-1000000, 15, 1000000, 2000015}, 1, 15 * 40, 15 * 40, "far larger, its top the middle row"},
             {{-1000000, 15, 1000000, 2000015}, 5, 17 * 40, 17 * 40, "the same with its outline two rows above"},
             {{10, 10, 20, 20}, 1, 50, 120, "inside"},
         }) {
        SCOPED_TRACE(c.Why);
        TSurface s(40, 30);
        // Pen and brush share one colour, so outline and fill are counted together.
        s.DC->SetPen({TPenStyle::Solid, c.Pen, kRed});
        s.DC->SetBrush({TBrushStyle::Solid, kRed});
        s.DC->Ellipse(c.Ellipse);
        const size_t red = s.PixelsOf(kRed).size();
        EXPECT_GE(red, c.MinRed);
        EXPECT_LE(red, c.MaxRed);
    }
}

// Japanese text in a Latin font drew as the missing glyph's boxes: it must
// come out exactly as the face standing in for it draws it on its own.
TEST(DeviceContextTest, CharactersTheFaceLacksDrawInTheFaceStandingIn) {
    TFontRequest request;
    request.FaceName = "Times New Roman";
    request.Height = -24;
    request.Charset = kCharsetShiftJis;
    const TFontRef latin = MakeFont(request);
    // FontFor returns the font that draws a character. Getting the same object back means that no
    // other face stands in for it, and there is nothing to compare.
    const TFont& standIn = latin->FontFor(U'\u65E5');
    if (&standIn == latin.get())
        GTEST_SKIP() << "no installed face has U+65E5 (Debian package fonts-noto-cjk)";

    TSurface mixed(120, 40);
    mixed.DC->SelectFont(latin);
    mixed.DC->SetBkMode(TBkMode::Transparent);
    mixed.DC->ExtTextOut(2, 4, u"A\u65E5\u672CB");

    // The same line drawn a face at a time: A, then the two ideographs, then B.
    TSurface apart(120, 40);
    apart.DC->SetBkMode(TBkMode::Transparent);
    apart.DC->SelectFont(latin);
    const int32_t a = latin->CharWidth(U'A');
    apart.DC->ExtTextOut(2, 4, u"A");
    apart.DC->SelectFont(MakeFont([&] {
        TFontRequest cjk;
        cjk.FaceName = standIn.Face().FamilyName;
        cjk.Height = -24;
        cjk.Charset = kCharsetShiftJis;
        return cjk;
    }()));
    ASSERT_EQ(apart.DC->Font()->Face().FilePath, standIn.Face().FilePath);
    // The stand-in shares the Latin font's baseline.
    const int32_t baselineShift = latin->Metrics().Ascent - apart.DC->Font()->Metrics().Ascent;
    // The y given to ExtTextOut is the top of the cell, so fonts with different ascents need
    // different tops to share a baseline. With ascents of 21 and 27, for example, the second text
    // starts 6 rows higher.
    apart.DC->ExtTextOut(2 + a, 4 + baselineShift, u"\u65E5\u672C");
    apart.DC->SelectFont(latin);
    // The two ideographs are each as wide as the em of 24, so "B" starts 48 pixels after them.
    apart.DC->ExtTextOut(2 + a + 48, 4, u"B");

    EXPECT_FALSE(mixed.DarkBounds().IsEmpty());
    EXPECT_TRUE(mixed.Image == apart.Image) << "the ideographs are the stand-in's glyphs at its widths";
}

// 8-bit Japanese text comes with one advance per byte; its two-byte
// characters were drawn a byte's advance apart, on top of each other.
TEST(DeviceContextTest, TwoByteCharactersMoveOnByTheAdvancesOfBothBytes) {
    const TFontRef font = SerifAt(20);
    // The literal is split before "B" because a hex escape takes in every hex digit that follows,
    // and B is one.
    const std::string bytes = "A\x93\xfa" "B"; // "A", U+65E5, "B" in code page 932
    ASSERT_EQ(CodePageToUtf16(932, bytes), u"A\u65E5B");
    TSurface drawn(120, 40), expected(120, 40);
    for (TSurface* s : {&drawn, &expected}) {
        s->DC->SelectFont(font);
        s->DC->SetBkMode(TBkMode::Transparent);
    }
    // One advance per byte: 10 for "A", 12 and 13 for the two bytes of the ideograph, and 10 for
    // "B". The expected drawing gives the ideograph their sum, 25.
    drawn.DC->ExtTextOutBytes(2, 2, bytes, 932, std::vector<int32_t>{10, 12, 13, 10});
    expected.DC->ExtTextOut(2, 2, u"A\u65E5B", std::vector<int32_t>{10, 25, 10});
    EXPECT_TRUE(drawn.Image == expected.Image);
}

TEST(DeviceContextTest, SymbolFaceTablesGiveTheUnicodeCharacters) {
    // The lower-case name finds the table too, so the lookup does not depend on the case of the
    // first letter. A text face has no table and gives null.
    const TSymbolTable* symbol = SymbolTableOf("symbol");
    const TSymbolTable* wingdings = SymbolTableOf("Wingdings");
    ASSERT_NE(symbol, nullptr);
    ASSERT_NE(wingdings, nullptr);
    EXPECT_EQ(SymbolTableOf("Times New Roman"), nullptr);
    struct Case { const TSymbolTable* Table; char32_t From, To; const char* Why; };
    // Symbol characters come as a byte or as 0xF000 plus that byte. A character that the table
    // does not map returns unchanged, so callers can pass any text through.
    for (const Case& c : std::vector<Case>{
             {symbol, 0xF0B7, 0x2022, "the bullet of Symbol lists"},
             {symbol, 'a', 0x03B1, "a plain byte as well as its private-use form"},
             {symbol, 0xF0D6, 0x221A, "an operator"},
             {wingdings, 0xF0A7, 0x25AA, "the small square of Wingdings lists"},
             {wingdings, 0xF0FC, 0x2714, "the check mark"},
             {wingdings, 0xF0D8, 0x27A2, "the arrowhead"},
             {wingdings, 0xF07F, 0xF07F, "a glyph without a Unicode character stays"},
             {wingdings, 0x4E00, 0x4E00, "so does any other character"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(SymbolToUnicode(*c.Table, c.From), c.To);
    }
}

// Bullets of Wingdings text drew as boxes where no Wingdings face is installed.
TEST(DeviceContextTest, AMissingSymbolFaceDrawsTheCharactersItsGlyphsStandFor) {
    TFontRequest request;
    request.FaceName = "Wingdings";
    request.Height = -20;
    request.Charset = kCharsetSymbol;
    const TFontRef font = MakeFont(request);
    if (font->Face().Symbol)
        GTEST_SKIP() << "a symbol face for Wingdings is installed";
    ASSERT_TRUE(font->HasSymbolStandIns());
    // The private-use character and the check mark must agree in the character drawn, its width
    // and the font that supplies it. If the width came from elsewhere, text would be measured
    // differently from how it is drawn.
    EXPECT_EQ(font->DrawnChar(0xF0FC), U'\u2714');
    EXPECT_EQ(font->CharWidth(0xF0FC), font->CharWidth(U'\u2714'));
    EXPECT_EQ(&font->FontFor(0xF0FC), &font->FontFor(U'\u2714'));
    TSurface drawn(60, 40), expected(60, 40), bytes(60, 40);
    for (TSurface* s : {&drawn, &expected, &bytes}) {
        s->DC->SelectFont(font);
        s->DC->SetBkMode(TBkMode::Transparent);
    }
    drawn.DC->ExtTextOut(4, 4, u"\uF0FC");
    expected.DC->ExtTextOut(4, 4, u"\u2714");
    // Byte 0xFC in the symbol code page has to reach the same glyph as U+F0FC.
    bytes.DC->ExtTextOutBytes(4, 4, "\xFC", kCodePageSymbol);
    // Two blank images would be equal as well, so the expected one must show ink first.
    EXPECT_FALSE(expected.DarkBounds().IsEmpty());
    EXPECT_TRUE(drawn.Image == expected.Image);
    EXPECT_TRUE(bytes.Image == expected.Image) << "8-bit text of the face as well";
    EXPECT_FALSE(SerifAt(20)->HasSymbolStandIns()) << "text faces keep their characters";
}

namespace {

// An installed family that has no bold and no italic file.
std::string FamilyWithoutStyleFiles() {
    for (const char* name : {"DejaVu Math TeX Gyre", "Noto Mono", "Droid Sans Fallback", "OpenSymbol"}) {
        // Asks for bold and italic at once. Both being synthetic means that the family supplied
        // neither style as a file, and SameFamily rules out a substitute for a family that is not
        // installed. With no match the result is empty and the caller skips.
        const TFaceInfo face = ResolveFace(name, 700, true);
        if (face.Match == TFontMatch::SameFamily && face.SyntheticBold && face.SyntheticItalic)
            return name;
    }
    return {};
}

// The darkest column where ink starts in rows top..bottom; the width when none.
int32_t FirstInkColumn(const TImage& image, int32_t top, int32_t bottom) {
    for (int32_t x = 0; x < image.Width(); ++x)
        for (int32_t y = top; y < bottom; ++y)
            if ((image.Pixel(x, y) & 0xFF) < 128)
                return x;
    return image.Width();
}

int32_t InkOf(const TImage& image) {
    int32_t dark = 0;
    // Counts the pixels darker than half, by the same measure as FirstInkColumn; a true comparison
    // adds 1.
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x)
            dark += (image.Pixel(x, y) & 0xFF) < 128;
    return dark;
}

} // namespace

// Bold and italic of a face without such files drew exactly like regular.
TEST(DeviceContextTest, SyntheticBoldIsHeavierAndSyntheticItalicLeans) {
    const std::string family = FamilyWithoutStyleFiles();
    if (family.empty())
        GTEST_SKIP() << "no installed family lacks bold and italic files";
    auto font = [&](int32_t weight, bool slanted) {
        TFontRequest request;
        request.FaceName = family;
        request.Height = -48;
        request.Weight = weight;
        request.Italic = slanted;
        return MakeFont(request);
    };
    // Math faces rise far above their em: the surface takes the whole cell.
    const int32_t height = font(400, false)->Metrics().Height, ascent = font(400, false)->Metrics().Ascent;
    // All three surfaces take the regular font's height, and text starts at the same point on
    // each, so ink counts and columns can be compared directly.
    TSurface regular(200, height), bold(200, height), italic(200, height);
    auto draw = [&](TSurface& s, int32_t weight, bool slanted) {
        s.DC->SetBkMode(TBkMode::Transparent);
        s.DC->SelectFont(font(weight, slanted));
        s.DC->ExtTextOut(10, 0, u"lll");
    };
    draw(regular, 400, false);
    draw(bold, 700, false);
    draw(italic, 400, true);
    const int32_t ink = InkOf(regular.Image);
    // The limits below are fractions of this count, so the regular text must have left enough ink
    // for them to mean something.
    ASSERT_GT(ink, 50);
    // The bold text must have more than a tenth more ink: over 1100 dark pixels where the regular
    // has 1000.
    EXPECT_GT(InkOf(bold.Image), ink + ink / 10);
    // Compares the first ink in a band 30 to 25 rows above the baseline with that in the 5 rows
    // just above it. The result grows as the top moves right of the foot: a top at 20 and a foot
    // at 13 give 7.
    auto lean = [&](const TImage& image) {
        return FirstInkColumn(image, ascent - 30, ascent - 25) - FirstInkColumn(image, ascent - 5, ascent);
    };
    // Serifs make an upright stroke's foot stick out: compare with upright.
    EXPECT_GE(lean(italic.Image) - lean(regular.Image), 4);
    // Slanting moves ink, it does not add any.
    EXPECT_NEAR(InkOf(italic.Image), ink, ink / 5);
}

// Text drawn just above or below a narrow strip (a line's bitmap, with the
// lines around it drawn in for their ascenders and descenders) leaves on it
// exactly the rows that the same text leaves on a whole surface, whether
// the strip is an image of its own or a clip: text that cannot reach is
// skipped, and none that can.
TEST(DeviceContextTest, TextNearAStripLeavesWhatItLeavesOnAWholeSurface) {
    const auto font = [](const char* face, int32_t em, bool bold, bool italic) {
        TFontRequest request;
        request.FaceName = face;
        request.Height = -em;
        request.Weight = bold ? 700 : 400;
        request.Italic = italic;
        request.Charset = kCharsetAnsi;
        return MakeFont(request);
    };
    struct Case { TFontRef Font; std::u16string Text; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {font("Times New Roman", 16, false, false), u"dfhl gjpqy", "ascenders and descenders"},
             {font("Times New Roman", 16, false, false), u"\u00C5\u00C9\u00CE \u1EA0\u01FA", "accents above capitals"},
             {font("Times New Roman", 13, false, false), u"|()[]{}_\u0327", "marks reaching past the cell"},
             {font("Arial", 40, true, true), u"Hjgy\u00C5", "a large bold italic sans face"},
             {font("Times New Roman", 11, false, false), u"A\u65E5\u672C\U0001F600", "characters of stand-in faces"},
             {font("Courier New", 9, false, false), u"Tpq", "a small monospace face"}}) {
        SCOPED_TRACE(c.Why);
        // The text starts at row 60 of 160, so the strips pass from rows above it, across it, to
        // rows below it.
        constexpr int32_t kWidth = 260, kHeight = 160, kTextTop = 60, kStrip = 6;
        TSurface whole(kWidth, kHeight);
        whole.DC->SelectFont(c.Font);
        whole.DC->SetBkMode(TBkMode::Transparent);
        whole.DC->ExtTextOut(4, kTextTop, c.Text);
        // Left equals the width when nothing dark was drawn, in which case all the comparisons
        // below would hold for blank images.
        ASSERT_LT(whole.DarkBounds().Left, kWidth) << "the text draws";
        // The strip moves down one row at a time, from 0 to 154, so each row of the text is met at
        // the strip's top edge, at its bottom edge and in between.
        for (int32_t top = 0; top + kStrip <= kHeight; ++top) {
            TSurface strip(kWidth, kStrip);
            strip.DC->SelectFont(c.Font);
            strip.DC->SetBkMode(TBkMode::Transparent);
            // The text moves up by as much as the strip moves down. At top = 70 it starts at -10,
            // and just what hangs below its first 10 rows can reach the strip.
            strip.DC->ExtTextOut(4, kTextTop - top, c.Text);
            TSurface clipped(kWidth, kHeight);
            clipped.DC->SelectFont(c.Font);
            clipped.DC->SetBkMode(TBkMode::Transparent);
            // The clip keeps the coordinates of the whole surface, so this text is drawn at its
            // full position and compared without a shift, unlike the strip.
            clipped.DC->IntersectClipRect({0, top, kWidth, top + kStrip});
            clipped.DC->ExtTextOut(4, kTextTop, c.Text);
            for (int32_t y = 0; y < kStrip; ++y)
                for (int32_t x = 0; x < kWidth; ++x) {
                    // ASSERT ends the test at the first differing pixel, which keeps one misplaced
                    // row from producing hundreds of messages.
                    ASSERT_EQ(strip.Image.Pixel(x, y), whole.Image.Pixel(x, top + y))
                        << "strip from row " << top << ", pixel " << x << "," << y;
                    ASSERT_EQ(clipped.Image.Pixel(x, top + y), whole.Image.Pixel(x, top + y))
                        << "clip from row " << top << ", pixel " << x << "," << y;
                }
        }
    }
}
