/*
 * Checks how a laid-out line turns its layout positions into pixel widths at a zoom, and how it
 * maps between character indexes and x positions. The fixture builds a one-paragraph stream,
 * breaks it into lines at a given width and sets the zoom; the tests then query the lines
 * directly. Layout positions count 8 units to a pixel at zoom 100 and do not depend on the zoom,
 * whereas display widths do and carry a key that tells which zoom they belong to. Tests that need
 * exact numbers use the test font, whose characters are 8 pixels wide at zoom 100.
 */
#include "document/Document.h"
#include "document/Layout.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "foundation/drawing/FontManager.h"

#include "tests/support/SharedServicesFixture.h"
#include "tests/support/TestFont.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace {

class DisplayWidthsTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        // A failed assertion here leaves SetUp early with no document. GoogleTest then skips the
        // test body but still runs TearDown, where resetting the empty pointer does nothing.
        ASSERT_TRUE(LoadTestFont());
        m_doc = std::make_unique<TDoc>(THeadless::Yes);
    }
    void TearDown() override {
        // The document goes before the shared services it was created under, the reverse of SetUp.
        m_doc.reset();
        SharedServicesTest::TearDown();
    }
    // Fills paragraph 0 with the text in one font and breaks it into lines. A second call replaces
    // the content of the same paragraph, so references to its earlier lines must not be used
    // afterwards.
    TPar& Layout(int32_t font, const std::string& text, int32_t widthTwips, int32_t leftIndent = 0) {
        std::vector<uint8_t> bytes;
        // Appends an 8-byte item: the kind and a little-endian value between a leading 0 and a
        // closing 1. A value of 300 (0x012C) is stored as 0x2C, 0x01, 0, 0.
        auto item = [&](uint8_t kind, uint32_t value) {
            const uint8_t b[8] = {0, kind, 0, uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                                  uint8_t(value >> 24), 1};
            bytes.insert(bytes.end(), b, b + 8);
        };
        // Font and size come before the text, so that they apply to all of it.
        item(kCharFont, uint32_t(font));
        item(kCharSize, 24);
        for (char c : text) {
            if (c == '\t')
                item(kItemSpecialChar, kCodeTab);
            else
                bytes.push_back(uint8_t(c));
        }
        // The paragraph end counts as a character of the last line: "abcd" gives a CharCount of 5.
        item(kItemSpecialChar, kCodeParEnd);
        TPar& par = m_doc->Par(0);
        // The indent and the stream must be in place before RebuildLines, which breaks the lines
        // from them.
        par.Format[kParLeftIndent] = leftIndent;
        par.SetStream(bytes.data(), int32_t(bytes.size()));
        par.RebuildLines(true, widthTwips);
        return par;
    }
    // Sets both zooms to the same value, which the expected display key of zoom * 65536 + zoom
    // relies on.
    void SetZoom(int32_t zoom) {
        m_doc->SetZoom(zoom);
        m_doc->HorizontalZoom = zoom;
    }

    std::unique_ptr<TDoc> m_doc;
};

TEST_F(DisplayWidthsTest, WidthsKeepTheScaledLineLength) {
    TPar& par = Layout(FontManager().TimesNewRomanEntry(), "The quick brown fox\tjumps over the lazy dog, quietly.", 14400, 300);
    ASSERT_EQ(par.LineCount(), 1);
    TLine& line = *par.Lines[0];
    for (int32_t zoom : {75, 100, 200}) {
        SCOPED_TRACE(zoom);
        SetZoom(zoom);
        line.ComputeDisplayWidths();
        ASSERT_EQ(int32_t(line.DisplayWidths().size()), line.CharCount);
        // At zoom 75 the key is 75 * 65536 + 75 = 4915275.
        EXPECT_EQ(line.DisplayKey(), zoom * 65536 + zoom);
        const int64_t sum = std::accumulate(line.DisplayWidths().begin(), line.DisplayWidths().end(), int64_t{0});
        // A position times zoom / 800 gives pixels. The indent of 300 twips is 160 units, so the
        // line starts at pixel 15 at zoom 75 and at pixel 40 at zoom 200.
        const int64_t start = int64_t(line.Positions.front()) * zoom / 800;
        // A fraction is only handed to a glyph that is not already too wide,
        // so the line may end up to one pixel short.
        const double end = double(line.Positions.back()) * zoom / 800;
        EXPECT_NEAR(double(start + sum), end, 1.0) << "the fractions are handed out, not lost";
        for (size_t i = 0; i < line.DisplayWidths().size(); ++i) {
            // Positions holds one entry more than there are characters, so i + 1 is valid for the
            // last one too. Both sides are compared in 1/800 pixel, which makes the tolerance two
            // pixels.
            const int64_t layout = int64_t(line.Positions[i + 1] - line.Positions[i]) * zoom;
            EXPECT_LE(std::abs(line.DisplayWidths()[i] * 800 - layout), 800 * 2) << "character " << i;
        }
        // 300 twips are 160 units or 20 pixels, and the origin stays 20 at each of the zooms.
        EXPECT_EQ(line.XOrigin(), 300 * 8 / 15 * zoom / zoom / 8) << "the indent in unzoomed pixels";
    }
}

TEST_F(DisplayWidthsTest, AZoomChangeMovesNoBreak) {
    TPar& par = Layout(FontManager().TimesNewRomanEntry(), "one two three four five six seven eight nine ten", 2880);
    std::vector<int32_t> counts;
    for (const auto& line : par.Lines)
        counts.push_back(line->CharCount);
    // Taken as a copy, so that the later comparison is with the values from before the zoom
    // changes.
    const std::vector<int32_t> positions = par.Lines[0]->Positions.ToVector();
    for (int32_t zoom : {50, 133, 300}) {
        SetZoom(zoom);
        for (const auto& line : par.Lines)
            line->ComputeDisplayWidths();
        std::vector<int32_t> after;
        for (const auto& line : par.Lines)
            after.push_back(line->CharCount);
        EXPECT_EQ(after, counts);
        EXPECT_EQ(par.Lines[0]->Positions, positions) << "the layout positions stay";
        // Both flags must be clear again once the widths are computed, or later measuring would
        // run in the wrong mode.
        EXPECT_EQ(m_doc->Flag(kFlagRemeasuring), false);
        EXPECT_EQ(m_doc->Flag(kFlagZoomedConversions), false);
    }
}

TEST_F(DisplayWidthsTest, CharXAtZoom100IsTheSumOfTheWidths) {
    TPar& par = Layout(TestFontEntry(), "abcd", 9000, 150); // the indent is 10 pixels
    TLine& line = *par.Lines[0];
    // The loop includes CharCount itself, the boundary behind the paragraph end: 10 + 8 * 5 = 50.
    for (int32_t n = 0; n <= line.CharCount; ++n)
        EXPECT_EQ(line.CharX(n), 10 + 8 * n);
}

TEST_F(DisplayWidthsTest, CharXRoundsARemainderOfFiftyUp) {
    TPar& par = Layout(TestFontEntry(), "abcd", 9000);
    TLine& line = *par.Lines[0];
    struct Case { int32_t Zoom; std::vector<int32_t> Widths; int32_t N; int32_t X; const char* Why; };
    // CharX turns the sum of the first N display widths back into unzoomed pixels as sum * 100 /
    // zoom. In the case of 4900 / 200 the quotient is 24 with a remainder of 100, which is at
    // least 50, so the result is 25.
    for (const Case& c : std::vector<Case>{
             {75, {2, 1, 1, 1, 1}, 1, 3, "200 / 75 leaves 50: up"},
             {75, {1, 1, 1, 1, 1}, 1, 1, "100 / 75 leaves 25: down"},
             {200, {1, 1, 1, 1, 1}, 1, 1, "100 / 200 leaves 100: up (50, not half the zoom)"},
             {200, {1, 1, 1, 1, 1}, 3, 2, "300 / 200 leaves 100: up"},
             {200, {49, 0, 0, 0, 0}, 1, 25, "4900 / 200 leaves 100: up"},
             {199, {1, 0, 0, 0, 0}, 1, 1, "100 / 199 leaves 100"}}) {
        SCOPED_TRACE(c.Why);
        SetZoom(c.Zoom);
        // Widths as if measured at this zoom.
        line.MutableDisplayWidths() = c.Widths;
        // Gives the planted widths the key that measuring at this zoom would leave, so that they
        // count as current.
        line.MutableDisplayWidths().SetKey(c.Zoom * 65536 + c.Zoom, 0);
        EXPECT_EQ(line.CharX(c.N), c.X);
    }
}

TEST_F(DisplayWidthsTest, CharIndexAtXInvertsCharX) {
    TPar& par = Layout(FontManager().TimesNewRomanEntry(), "Wide and narrow: iiiWWW mmm lll.", 14400);
    TLine& line = *par.Lines[0];
    for (int32_t zoom : {75, 100, 200}) {
        SCOPED_TRACE(zoom);
        SetZoom(zoom);
        // The last boundary, CharCount, is left out: on the paragraph's last line a position there
        // maps to the index before the paragraph end, so it has no inverse.
        for (int32_t k = 0; k < line.CharCount; ++k)
            EXPECT_EQ(line.CharIndexAtX(line.CharX(k)), k) << "boundary " << k;
    }
}

TEST_F(DisplayWidthsTest, CharIndexAtXTiesAndTheParagraphEnd) {
    // Test font at zoom 100: boundaries every 8 pixels.
    TPar& par = Layout(TestFontEntry(), "abcd efgh", 5 * 120);
    // 600 twips are 40 pixels, room for five characters: "abcd " fills the first line, and "efgh"
    // with the paragraph end fills the second.
    ASSERT_EQ(par.LineCount(), 2);
    TLine& first = *par.Lines[0];
    TLine& last = *par.Lines[1];
    struct Case { TLine* Line; int32_t X; int32_t Index; const char* Why; };
    // On the last line, 37 is nearer to boundary 5 at pixel 40 than to boundary 4 at pixel 32, yet
    // the result is 4, since a position may not fall behind the paragraph end.
    for (const Case& c : std::vector<Case>{
             {&first, 12, 2, "half-way between 8 and 16: the right-hand boundary"},
             {&first, 11, 1, "nearer the left"},
             {&first, -5, 0, "left of the line"},
             {&first, 500, 5, "past a wrapped line: its end"},
             {&last, 500, 4, "past the paragraph's last line: before the paragraph end"},
             {&last, 37, 4, "on the right half of the paragraph end: still before it"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(c.Line->CharIndexAtX(c.X), c.Index);
    }
}

TEST_F(DisplayWidthsTest, ColumnBlockRange) {
    TPar& par = Layout(TestFontEntry(), "abcdefgh", 9000);
    TLine& line = *par.Lines[0];
    struct Case { int32_t Left, Right, First, Last; const char* Why; };
    // Boundaries lie at multiples of 8. Position 12 is midway between 8 and 16 and goes right to
    // index 2, while 28 is midway between 24 and 32 and goes left to index 3, so a tie takes in no
    // half-covered character.
    for (const Case& c : std::vector<Case>{
             {9, 30, 1, 4, "nearest boundaries"},
             {30, 9, 1, 4, "either order"},
             {12, 28, 2, 3, "ties: right for the first, left for the last"},
             {20, 20, 0, 0, "equal positions: empty at 0"},
             {20, 900, 3, 8, "never past the paragraph end"}}) {
        SCOPED_TRACE(c.Why);
        m_doc->BlockLeft = c.Left;
        m_doc->BlockRight = c.Right;
        // Starting from -1 shows that the empty block, too, writes both results.
        int32_t first = -1, last = -1;
        line.ColumnBlockRange(first, last);
        EXPECT_EQ(first, c.First);
        EXPECT_EQ(last, c.Last);
    }
}

} // namespace
