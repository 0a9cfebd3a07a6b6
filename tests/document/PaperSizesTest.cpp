/*
 * Pins the paper size table and the conversions of measures, colours and layout units. Paper sizes
 * are looked up by width and height in twips, and the row found leads to a name or a printer code.
 * Measures go from twips to hundredths of the unit chosen in the options, and from there to text
 * in the user's locale. Tests that depend on the unit or the locale share a fixture that sets both
 * back afterwards; the others need no set-up.
 */
#include "document/PaperSizes.h"

#include "foundation/settings/OptionsHolder.h"
#include "platform/Environment.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// Pins the measurement unit and the locale for one test.
class MeasureUnitTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetUserLocaleTagOverride("en-US"); }
    // The options and the locale override outlive a test, so without this reset a later test would
    // inherit the unit and locale of an earlier one.
    void TearDown() override {
        Options().General.Measurements = 0;
        platform::SetUserLocaleTagOverride("");
    }
    void Use(int32_t measurements) {
        Options().General.Measurements = static_cast<uint8_t>(measurements);
    }
};

} // namespace

TEST(PaperSizesTest, TableIsWhole) {
    EXPECT_EQ(kPredefinedPages[0].Width, 12240);
    EXPECT_EQ(kPredefinedPages[9].Code, 9);
    // The stored name has carets around its two dimensions, while the names expected from
    // PaperSizeName have none.
    EXPECT_STREQ(kPredefinedPages[34].Name, "Italian Envelope, ^110^ x ^230^ mm");
    EXPECT_EQ(kPredefinedPages[kCustomPaperRow].Width, -1);
    EXPECT_EQ(kPredefinedPages[kCustomPaperRow].Height, -1);
    EXPECT_STREQ(kPredefinedPages[kCustomPaperRow].Name, "custom");
    // Every named row is found by its own size; none shadows another.
    for (int row = 0; row < kCustomPaperRow; ++row) {
        SCOPED_TRACE(row);
        // Sizes match within 20 twips and in either orientation, so a new row too close to another
        // one could be found under the wrong index. This check would then fail.
        EXPECT_EQ(FindPaperSize(kPredefinedPages[row].Width, kPredefinedPages[row].Height), row);
    }
}

// Only the dimensions change places in landscape: in row 18 the 6 3/4 of the title stays where it
// is, while 3 5/8 x 6 1/2 is turned round. Rows outside 0 to 35 give an empty name.
TEST(PaperSizesTest, PaperSizeNameSwapsDimensionsInLandscape) {
    struct Case { int Row; bool Landscape; const char* Name; };
    for (const Case& c : std::vector<Case>{
             {0, false, "US Letter, 8 1/2 x 11 in"},
             {0, true, "US Letter, 11 x 8 1/2 in"},
             {31, false, "E65 (or DL) Envelope, 110 x 220 mm"},
             {31, true, "E65 (or DL) Envelope, 220 x 110 mm"},
             {18, true, "6 3/4 Envelope, 6 1/2 x 3 5/8 in"},
             {35, true, "custom"},
             {-1, false, ""},
             {36, false, ""}}) {
        SCOPED_TRACE(c.Row);
        EXPECT_EQ(PaperSizeName(c.Row, c.Landscape), c.Name);
    }
}

// The tolerance holds for each dimension and includes its end: 12260 is 20 above 12240 and
// matches, 12261 does not. A size that matches no row gives 35, the custom row, whereas
// FindEnvelopeSize gives -1.
TEST(PaperSizesTest, FindPaperSizeAllowsTwentyTwipsEitherWay) {
    struct Case { int32_t Width, Height; int Row; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {12250, 15830, 0, "US Letter within 20 twips"},
             {15840, 12240, 0, "landscape"},
             {12300, 15840, 35, "60 twips too wide"},
             {12260, 15820, 0, "20 twips off both ways"},
             {12261, 15840, 35, "21 twips off"},
             {11905, 16838, 9, "A4"},
             {-1, -1, 35, "the custom row is never matched"},
             {0, 0, 35, "nothing"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(FindPaperSize(c.Width, c.Height), c.Row);
    }
}

TEST(PaperSizesTest, EnvelopesAndPaperCodes) {
    EXPECT_EQ(FindEnvelopeSize(11905, 16838), -1) << "A4 is no envelope";
    EXPECT_EQ(FindEnvelopeSize(5940, 13680), 14);
    EXPECT_EQ(FindEnvelopeSize(13680, 5940), 14);
    EXPECT_EQ(FindEnvelopeSize(12240, 15840), -1) << "letter paper, not the #12 envelope";

    // A result of 0 has two meanings, a known size without a code and a size that matches no row,
    // so the code alone does not tell them apart.
    EXPECT_EQ(PaperSizeCode(24480, 31680), 0) << "C Sheet has no printer code";
    EXPECT_EQ(PaperSizeCode(1000, 1000), 0);
    EXPECT_EQ(PaperSizeCode(11905, 16838), 9);
    EXPECT_EQ(PaperSizeCode(6236, 12472), 27);
}

TEST(PaperSizesTest, TwipsAndHundredthsRoundToNearest) {
    EXPECT_EQ(TwipsToHundredthCm(567), 100);
    // 1000 * 254 / 1440 = 176.4, which rounds to 176. For inches the step lies between 7 and 8
    // twips, at 0.49 and 0.56 hundredths.
    EXPECT_EQ(TwipsToHundredthCm(1000), 176);
    EXPECT_EQ(TwipsToHundredthInch(1440), 100);
    EXPECT_EQ(TwipsToHundredthInch(7), 0);
    EXPECT_EQ(TwipsToHundredthInch(8), 1);
    // Points and millimetres are rounded to tenths and then given in hundredths, so their last
    // digit is 0. 37 twips are 1.85 points or 18.5 tenths, which becomes 19 and then 190; 1000
    // twips are 176.4 tenths of a millimetre and give 1760.
    EXPECT_EQ(TwipsToHundredthPt(36), 180) << "tenths of a point";
    EXPECT_EQ(TwipsToHundredthPt(37), 190) << "18.5 tenths round up";
    EXPECT_EQ(TwipsToHundredthPica(240), 100);
    EXPECT_EQ(TwipsToHundredthMm(1000), 1760) << "tenths of a millimetre";
    EXPECT_EQ(TwipsToHundredthMm(-1000), -1760);

    EXPECT_EQ(HundredthCmToTwips(254), 1440);
    // The way back rounds as well: one centimetre is 566.9 twips and gives 567.
    EXPECT_EQ(HundredthCmToTwips(100), 567);
    EXPECT_EQ(HundredthInchToTwips(50), 720);
    EXPECT_EQ(HundredthPtToTwips(1200), 240);
    EXPECT_EQ(HundredthPtToTwips(-250), -50);
    EXPECT_EQ(HundredthPicaToTwips(100), 240);
    EXPECT_EQ(HundredthMmToTwips(2540), 1440);
}

TEST_F(MeasureUnitTest, UnitsAndSuffixes) {
    struct Case { int32_t Measurements; TMeasureUnit Unit; const char* Suffix; int32_t Hundredths; };
    // Each row expresses the same inch of 1440 twips, for example as 2.54 cm, 72 points or 6
    // picas, and must convert back to exactly 1440. A setting of 9, beyond the listed units,
    // counts as millimetres.
    for (const Case& c : std::vector<Case>{{0, TMeasureUnit::Centimetres, " cm", 254},
                                           {1, TMeasureUnit::Inches, "\"", 100},
                                           {2, TMeasureUnit::Points, " pt", 7200},
                                           {3, TMeasureUnit::Picas, " pi", 600},
                                           {4, TMeasureUnit::Millimetres, " mm", 2540},
                                           {9, TMeasureUnit::Millimetres, " mm", 2540}}) {
        SCOPED_TRACE(c.Measurements);
        Use(c.Measurements);
        EXPECT_EQ(CurrentMeasureUnit(), c.Unit);
        EXPECT_EQ(MeasureUnitSuffix(), c.Suffix);
        EXPECT_EQ(TwipsToMeasureUnit(1440), c.Hundredths);
        EXPECT_EQ(MeasureUnitToTwips(c.Hundredths), 1440);
    }
    Options().General.Measurements = 0;
    EXPECT_EQ(CurrentMeasureUnit(), TMeasureUnit::Centimetres);
}

TEST_F(MeasureUnitTest, FormatMeasure) {
    struct Case { int32_t Measurements, Twips; const char* Text; const char* Why; };
    // Millimetres and points are shown as whole numbers, the other units with up to two decimals.
    // Halves go to the even neighbour here, unlike in the conversions to hundredths: 50 twips are
    // 2.5 points and show as 2, 70 twips are 3.5 points and show as 4.
    for (const Case& c : std::vector<Case>{
             {4, 1000, "18 mm", "17.6 mm rounds to a whole number"},
             {2, 36, "2 pt", "1.8 pt"},
             {0, 1000, "1.76 cm", "two decimals"},
             {0, 567, "1 cm", "no decimals when whole"},
             {1, 1440, "1\"", "inch sign without a blank"},
             {1, 720, "0.5\"", "trailing zero dropped"},
             {3, 2520, "10.5 pi", "picas"},
             {2, 50, "2 pt", "2.5 pt: halves to even"},
             {2, 70, "4 pt", "3.5 pt: halves to even"},
             {4, -1000, "-18 mm", "negative"},
             {1, -720, "-0.5\"", "negative below one"},
             {0, 0, "0 cm", "zero"}}) {
        SCOPED_TRACE(c.Why);
        Use(c.Measurements);
        EXPECT_EQ(FormatMeasure(c.Twips), c.Text);
    }
}

TEST_F(MeasureUnitTest, FormatMeasureUsesTheLocalesDecimalSeparator) {
    // Replaces the en-US that SetUp has set. Apart from the decimal separator the text is the same
    // as for 1000 twips in English.
    platform::SetUserLocaleTagOverride("de-DE");
    Use(0);
    EXPECT_EQ(FormatMeasure(1000), "1,76 cm");
}

TEST(PaperSizesTest, NearestColorIndex) {
    struct Case { uint32_t Color; int Index; bool NonIndexed; };
    // The distance is the sum of the differences in red, green and blue. 0x414141 is 3 * 65 = 195
    // from black but 3 * 63 = 189 from the grey 0x808080, so it goes to index 15. A colour counts
    // as non-indexed when it only comes near an entry, as 0x0000FE does to 0x0000FF.
    for (const Case& c : std::vector<Case>{{0xFF000000u, 0, false},
                                           {0x000000, 1, false},
                                           {0x0000FE, 6, true},
                                           {0x0000FF, 6, false},
                                           {0xC0C0C0, 16, false},
                                           {0x404040, 1, true},    // 192 to black, 192 to grey 50 %: first wins
                                           {0x414141, 15, true},
                                           {0x7F0000, 9, true}}) {
        SCOPED_TRACE(c.Color);
        EXPECT_EQ(NearestColorIndex(c.Color), c.Index);
        EXPECT_EQ(IsNonIndexedColor(c.Color), c.NonIndexed);
    }
}

TEST(PaperSizesTest, LayoutUnitsWithoutADocument) {
    struct Case { int32_t Pixels, Units; };
    // Lengths from 0 up are multiplied by 8. Negative ones are mirrored as f(n) = 1 - f(1 - n): -1
    // gives 1 - f(2) = 1 - 16 = -15, and -2 gives 1 - 24 = -23.
    for (const Case& c : std::vector<Case>{{0, 0}, {1, 8}, {3, 24}, {-1, -15}, {-2, -23}}) {
        SCOPED_TRACE(c.Pixels);
        EXPECT_EQ(ZoomLength(c.Pixels), c.Units);
        EXPECT_EQ(ZoomLengthX(c.Pixels), c.Units);
    }
    struct Back { int32_t Units, Pixels; };
    // The way back divides by 8 and rounds halves up, so 3 gives 0 and 4 gives 1. Negative units
    // use the same mirror: -11 gives 1 - f(12) = 1 - 2 = -1, while -5 gives 1 - f(6) = 0.
    for (const Back& c : std::vector<Back>{
             {0, 0}, {3, 0}, {4, 1}, {11, 1}, {12, 2}, {-15, -1}, {-3, 0}, {-4, 0}, {-5, 0}, {-11, -1}, {-20, -2}}) {
        SCOPED_TRACE(c.Units);
        EXPECT_EQ(UnzoomLength(c.Units), c.Pixels);
        EXPECT_EQ(UnzoomLengthX(c.Units), c.Pixels);
        EXPECT_EQ(LayoutUnitsToPixels(c.Units), c.Pixels);
    }
    // A document that is not re-measuring converts by the factor 8 too.
    TLayoutZoom still{false, 150, 150};
    EXPECT_EQ(ZoomLength(2, &still), 16);
    EXPECT_EQ(UnzoomLength(16, &still), 2);
}

TEST(PaperSizesTest, LayoutUnitsWhileRemeasuringUseTheZoom) {
    // While re-measuring, zoom / 100 takes the place of the factor 8; the X functions use the
    // first zoom, the others the second. A remainder of 50 or more rounds up whatever the divisor
    // is, so 50 left over from 150 is enough.
    TLayoutZoom zoom{true, 150, 75};
    EXPECT_EQ(ZoomLengthX(3, &zoom), 5) << "450 / 100 remainder 50 rounds up";
    EXPECT_EQ(ZoomLength(3, &zoom), 2) << "225 / 100 remainder 25";
    EXPECT_EQ(ZoomLength(-1, &zoom), -1) << "1 - f(2), and f(2) = 150 / 100 rounded up";
    EXPECT_EQ(UnzoomLengthX(5, &zoom), 4) << "500 / 150 remainder 50 rounds up";
    EXPECT_EQ(UnzoomLengthX(4, &zoom), 3) << "400 / 150 remainder 100";
    EXPECT_EQ(UnzoomLength(2, &zoom), 3) << "200 / 75 remainder 50 rounds up";
    // At zooms below 100 the remainder may never reach 50.
    TLayoutZoom small{true, 40, 40};
    EXPECT_EQ(UnzoomLength(1, &small), 2) << "100 / 40 remainder 20 stays down";
    // Regression: a zoom of 0 divided by zero; it is taken as no zoom.
    TLayoutZoom none{true, 0, -5};
    // Zooms of 0 and below fall back to the factor 8, so 16 / 8 = 2 on both axes.
    EXPECT_EQ(UnzoomLengthX(16, &none), 2);
    EXPECT_EQ(UnzoomLength(16, &none), 2);
    EXPECT_EQ(ZoomLength(2, &none), 16);
}

TEST(PaperSizesTest, LayoutUnitsAtTheEndsOfTheRange) {
    // Eight times these values does not fit into 32 bits, so the result stops at the end of the
    // range.
    EXPECT_EQ(ZoomLength(INT32_MAX), INT32_MAX);
    EXPECT_EQ(ZoomLength(INT32_MIN), INT32_MIN);
    // Mirroring INT32_MIN gives 2^31 + 1, which needs more than 32 bits in between. Divided by 8
    // it rounds to 2^28, and 1 - 2^28 is the expected value.
    EXPECT_EQ(UnzoomLength(INT32_MIN), INT32_MIN / 8 + 1) << "mirrored: 1 - f(2^31 + 1)";
    EXPECT_EQ(UnzoomLength(INT32_MAX), INT32_MAX / 8 + 1);
}
