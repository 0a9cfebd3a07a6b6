/*
 * Tests how underlines and spelling waves are drawn, from computed shapes up to pixels. The
 * geometry tests compare rectangles, points and joined runs directly, without a device. The pixel
 * tests lay a draw state over a white memory canvas, give it runs made by hand, call
 * DrawUnderlines and probe single pixels. The last test paints one band for each listed kind, adds
 * spelling waves and compares the picture with a golden one.
 */
#include "document/LineDrawing.h"
#include "document/ParStream.h"
#include "document/RenderGolden.h"

#include <gtest/gtest.h>

#include <set>

namespace {

constexpr TColor kRed = RgbColor(255, 0, 0);
constexpr TColor kWhite = RgbColor(255, 255, 255);

struct TCanvas {
    // Image has to stay declared before DC: the context is created on the address of the finished
    // image, and in reverse order it is destroyed first.
    platform::TImage Image;
    std::unique_ptr<platform::TMemoryDC> DC;
    TCanvas(int32_t w, int32_t h) : Image(w, h, platform::TImageFormat::Argb32), DC(platform::CreateMemoryDC(&Image)) {
        DC->FillRect({0, 0, w, h}, static_cast<platform::TColorRef>(kWhite));
    }
    bool Inked(int32_t x, int32_t y) const { return (Image.Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF; }
};

// Pixels covered by a set of rectangles.
std::set<std::pair<int32_t, int32_t>> Cover(const std::vector<platform::TRect>& rects) {
    // Right and Bottom are exclusive, so {0, 102, 10, 103} gives ten pixels. A set holds each
    // pixel once, so lists cut at different places can still compare equal.
    std::set<std::pair<int32_t, int32_t>> out;
    for (const auto& r : rects)
        for (int32_t y = r.Top; y < r.Bottom; ++y)
            for (int32_t x = r.Left; x < r.Right; ++x)
                out.insert({x, y});
    return out;
}

// The end index is exclusive. With the glyph top at 10, an ascent of 20 puts the baseline at y 30.
// Both colours start as automatic.
TDecorationRun MakeRun(int32_t first, int32_t end, int32_t ascent, int32_t kind, int32_t bold = 0) {
    TDecorationRun r;
    r.First = first;
    r.End = end;
    r.GlyphTop = 10;
    r.Ascent = ascent;
    r.Descent = ascent / 4;
    r.Format[kCharUnderline] = kind;
    r.Format[kCharUnderlineColor] = kColorAuto;
    r.Format[kCharColor] = kColorAuto;
    r.Format[kCharBold] = bold;
    return r;
}

// A state whose characters are all `width` pixels wide.
TLineDrawState EvenState(platform::TDeviceContext& dc, int32_t chars, int32_t width, int32_t originX) {
    TLineDrawState s;
    s.DC = &dc;
    s.OriginX = originX;
    s.AutoText = 0;
    // One entry more than there are characters, as each lies between two edges: 7 characters of 10
    // pixels give 0, 10 and so on up to 70.
    for (int32_t i = 0; i <= chars; ++i)
        s.Xs.push_back(i * width);
    return s;
}

} // namespace

TEST(LineDecorationsTest, StraightUnderlineGeometry) {
    // The baseline is at 100. For an ascent of 20, 12% is 2.4 and 7% is 1.4, hence top 102 and
    // height 1; for an ascent of 5 both shares are below one pixel and the minimum takes over.
    // Whole lists are compared, so the number and order of rectangles count too.
    struct Case { int32_t Kind, Ascent; bool Bold; std::vector<platform::TRect> Want; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {kUnderlineSingle, 20, false, {{0, 102, 10, 103}}, "12% below, 7% high"},
             {kUnderlineSingle, 20, true, {{0, 102, 10, 104}}, "bold: 11% high"},
             {kUnderlineSingle, 5, false, {{0, 101, 10, 102}}, "at least one pixel down and high"},
             {kUnderlineDouble, 20, false, {{0, 101, 10, 102}, {0, 104, 10, 105}}, "68 and 155 per mille"},
             {kUnderlineThick, 20, false, {{0, 101, 10, 103}}, "7% below, at least 2 high"},
             {kUnderlineWave, 20, false, {}, "waves are no rectangles"},
             {5, 20, false, {}, "an unknown kind draws nothing"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(UnderlineRects(c.Kind, c.Ascent, c.Bold, 0, 10, 100, 0), c.Want);
    }
}

TEST(LineDecorationsTest, DashPatternsContinueAcrossStretches) {
    // Split anywhere, the two halves cover exactly the pixels of the whole.
    for (int32_t kind : {kUnderlineDotted, kUnderlineDash, kUnderlineDashDot, kUnderlineDashDotDot,
                         kUnderlineLongDash, kUnderlineThickDash, kUnderlineThickDotted}) {
        SCOPED_TRACE(kind);
        const auto whole = Cover(UnderlineRects(kind, 24, false, 3, 203, 50, 7));
        // The last argument stays 7 for the whole and both halves. The pattern hangs on it and not
        // on a stretch's left end, or the second half would begin with a fresh dash.
        for (int32_t split : {4, 17, 58, 121}) {
            auto a = UnderlineRects(kind, 24, false, 3, split, 50, 7);
            const auto b = UnderlineRects(kind, 24, false, split, 203, 50, 7);
            a.insert(a.end(), b.begin(), b.end());
            EXPECT_EQ(Cover(a), whole) << "split at " << split;
        }
        // Two empty covers are equal, so a kind that draws nothing would pass the loop above.
        EXPECT_FALSE(whole.empty());
        EXPECT_LT(whole.size(), size_t(200) * 3) << "a broken line has gaps";
    }
}

TEST(LineDecorationsTest, DashLengthsAndHeavyThickness) {
    // Dash max(7, 60%) = 12, gap max(2, 15%) = 3 for an ascent of 20.
    const auto dash = UnderlineRects(kUnderlineDash, 20, false, 0, 30, 0, 0);
    ASSERT_GE(dash.size(), 2u);
    EXPECT_EQ(dash[0], (platform::TRect{0, 2, 12, 3}));
    // 12 pixels of dash and 3 of gap make a period of 15, where the second dash begins.
    EXPECT_EQ(dash[1].Left, 15);
    // Heavy: 8% below, at least 2 high.
    const auto heavy = UnderlineRects(kUnderlineThickDash, 20, false, 0, 30, 0, 0);
    ASSERT_FALSE(heavy.empty());
    // 8% of 20 is 1.6, which comes out as 2, not 1.
    EXPECT_EQ(heavy[0].Top, 2);
    EXPECT_EQ(heavy[0].Height(), 2);
}

TEST(LineDecorationsTest, JoiningRuns) {
    // The first part is bold and lower, the second taller and not bold, so a join that just kept
    // the first part's values would fail the checks below.
    TDecorationRun small = MakeRun(0, 3, 10, kUnderlineSingle, 1);
    TDecorationRun tall = MakeRun(3, 6, 20, kUnderlineSingle, 0);
    tall.GlyphTop = 4;
    auto joined = JoinDecorationRuns({small, tall});
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].End, 6);
    EXPECT_EQ(joined[0].Ascent, 20) << "the tallest part gives the metrics";
    EXPECT_EQ(joined[0].GlyphTop, 4);
    EXPECT_EQ(joined[0].Format[kCharBold], 0) << "bold only when every part is";

    // Each change touches one property of a run that would otherwise join. First = 4 leaves
    // character 3 in neither run.
    struct Case { std::function<void(TDecorationRun&)> Change; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {[](TDecorationRun& r) { r.Format[kCharUnderline] = kUnderlineDouble; }, "another kind"},
             {[](TDecorationRun& r) { r.Format[kCharUnderlineColor] = kRed; }, "another underline colour"},
             {[](TDecorationRun& r) { r.Format[kCharColor] = kRed; }, "another font colour"},
             {[](TDecorationRun& r) { r.Format[kCharScript] = 2; }, "subscript beside normal"},
             {[](TDecorationRun& r) { r.Format[kCharVerticalOffset] = 3; }, "raised beside level"},
             {[](TDecorationRun& r) { r.First = 4; }, "a gap between them"}}) {
        SCOPED_TRACE(c.Why);
        TDecorationRun other = MakeRun(3, 6, 10, kUnderlineSingle);
        c.Change(other);
        EXPECT_EQ(JoinDecorationRuns({MakeRun(0, 3, 10, kUnderlineSingle), other}).size(), 2u);
    }
    TDecorationRun a = MakeRun(0, 3, 10, kUnderlineSingle), b = MakeRun(3, 6, 10, kUnderlineSingle);
    // -2 and 0 differ and still join, while 3 beside 0 is kept apart above.
    a.Format[kCharVerticalOffset] = -2;
    b.Format[kCharVerticalOffset] = 0;
    EXPECT_EQ(JoinDecorationRuns({a, b}).size(), 1u) << "offsets not above 0 are compatible";
}

TEST(LineDecorationsTest, WordsOnlyLeavesGapsAndTabsAreUnderlinedWithText) {
    TCanvas canvas(80, 40);
    TLineDrawState s = EvenState(*canvas.DC, 7, 10, 0);
    // Character i fills x from 10 * i to 10 * i + 9, so the probes below hit cell centres: 25 is
    // the blank at index 2, 45 the tab at index 4, 65 the paragraph mark at index 6.
    const std::vector<uint8_t> text = {'a', 'b', ' ', 'c', kCodeTab, 'd', kCodeParEnd};
    s.Runs = {MakeRun(0, 6, 20, kUnderlineWords)};
    DrawUnderlines(s, text);
    const int32_t y = 10 + 20 + 2; // glyph top + ascent + 12%
    EXPECT_TRUE(canvas.Inked(5, y));
    EXPECT_TRUE(canvas.Inked(15, y));
    EXPECT_FALSE(canvas.Inked(25, y)) << "the blank";
    EXPECT_TRUE(canvas.Inked(35, y));
    EXPECT_FALSE(canvas.Inked(45, y)) << "words only skips the tab";

    TCanvas single(80, 40);
    TLineDrawState t = EvenState(*single.DC, 7, 10, 0);
    t.Runs = {MakeRun(0, 6, 20, kUnderlineSingle)};
    DrawUnderlines(t, text);
    for (int32_t x : {5, 25, 45, 55})
        EXPECT_TRUE(single.Inked(x, y)) << x;
    EXPECT_FALSE(single.Inked(65, y)) << "the run ends before the paragraph mark";
}

TEST(LineDecorationsTest, UnderlineColourFollowsFontColour) {
    TCanvas canvas(40, 40);
    TLineDrawState s = EvenState(*canvas.DC, 2, 10, 0);
    TDecorationRun r = MakeRun(0, 2, 20, kUnderlineSingle);
    r.Format[kCharColor] = kRed;
    s.Runs = {r};
    DrawUnderlines(s, std::vector<uint8_t>{'a', 'b'});
    EXPECT_EQ(canvas.Image.Pixel(5, 32) & 0xFFFFFF, 0xFF0000u) << "automatic underline takes the font colour";
}

TEST(LineDecorationsTest, SpellingWavePointsFollowTheBand) {
    const auto points = SpellingWavePoints(3, 12, 20, 0);
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.front(), (platform::TPoint{3, 22}));
    EXPECT_EQ(points.back().X, 12);
    // The first and last points are left out because they sit on the word's ends, odd or even.
    // Between them x 4 gives y 21, x 6 gives 23 and x 8 gives 21.
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        EXPECT_EQ(points[i].X % 2, 0) << "every second pixel of the band";
        const int32_t m = points[i].X % 4;
        EXPECT_EQ(points[i].Y, 22 + (m == 0 ? -1 : m == 2 ? 1 : 0));
    }
    // Two words drawn apart give the same heights at the same x as one wave:
    // the pattern hangs on the band, not on the word.
    for (const auto& p : SpellingWavePoints(30, 50, 20, 0)) {
        for (const auto& q : SpellingWavePoints(10, 60, 20, 0)) {
            if (p.X == q.X) {
                EXPECT_EQ(p.Y, q.Y) << p.X;
            }
        }
    }
}

TEST(LineDecorationsTest, UnderlineKindsGolden) {
    const std::vector<int32_t> kinds = {1, 2, 3, 4, 6, 7, 9, 10, 11, 20, 23, 25, 26, 27, 39, 43, 55};
    // Each kind gets a band 16 pixels high: 12 of ascent down to the baseline and 4 below it for
    // the line.
    TCanvas canvas(120, 16 * static_cast<int32_t>(kinds.size()));
    for (size_t i = 0; i < kinds.size(); ++i) {
        TLineDrawState s = EvenState(*canvas.DC, 10, 11, 2);
        TDecorationRun r = MakeRun(0, 10, 12, kinds[i]);
        r.GlyphTop = static_cast<int32_t>(i) * 16;
        s.Runs = {r};
        DrawUnderlines(s, std::vector<uint8_t>(10, 'x'));
    }
    TLineDrawState waves = EvenState(*canvas.DC, 0, 0, 0);
    TSpellingWaves spelling;
    spelling.Add(kRed, 2, 40, 13, 0, *canvas.DC);
    spelling.Add(kRed, 44, 80, 13, 0, *canvas.DC);
    spelling.Flush(*canvas.DC);
    ExpectMatchesGolden(canvas.Image, "underline-kinds", 0, 0);
}
