#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Lengths in twips (1440 per inch) and the small conversions everything else
// uses: named paper sizes, the user's measurement unit, the 16 indexed
// colours and the pixels of the layout.

// --- Paper sizes -------------------------------------------------------------

struct TPredefinedPageInfo {
    int32_t Width;  // twips
    int32_t Height; // twips
    int32_t Code;   // printer paper number, 0 when there is none
    // The two dimensions stand between "^" marks so that a landscape name can
    // swap them.
    const char* Name;
};

constexpr int kPredefinedPageCount = 36;
// Rows 0..34 are named sizes; the last row is the custom size (-1 x -1).
constexpr int kCustomPaperRow = 35;
constexpr int kFirstEnvelopeRow = 13;
extern const TPredefinedPageInfo kPredefinedPages[kPredefinedPageCount];

// The row's name without the "^" marks, its dimensions swapped in landscape:
// "US Letter, 8 1/2 x 11 in", "US Letter, 11 x 8 1/2 in". Empty for a row
// outside the table.
std::string PaperSizeName(int row, bool landscape);

// The first named row whose width and height both lie within 20 twips of the
// given ones, in either orientation; kCustomPaperRow when none.
int FindPaperSize(int32_t width, int32_t height);
// The same over the envelope rows only; -1 when none.
int FindEnvelopeSize(int32_t width, int32_t height);
// The printer paper number of FindPaperSize's row (0 for the custom row).
int32_t PaperSizeCode(int32_t width, int32_t height);

// --- Measurement units -------------------------------------------------------

// The option "Measurements": 0 centimetres, 1 inches, 2 points, 3 picas, and
// millimetres for every other value.
enum class TMeasureUnit { Centimetres, Inches, Points, Picas, Millimetres };
TMeasureUnit MeasureUnitOf(int32_t measurements);

// The unit of the options' "Measurements" value.
TMeasureUnit CurrentMeasureUnit();

// Twips to hundredths of a unit and back, each rounded to the nearest
// integer. Points and millimetres are rounded to tenths first.
int32_t TwipsToHundredthCm(int32_t twips);
int32_t TwipsToHundredthInch(int32_t twips);
int32_t TwipsToHundredthPt(int32_t twips);
int32_t TwipsToHundredthPica(int32_t twips);
int32_t TwipsToHundredthMm(int32_t twips);
int32_t HundredthCmToTwips(int32_t hundredths);
int32_t HundredthInchToTwips(int32_t hundredths);
int32_t HundredthPtToTwips(int32_t hundredths);
int32_t HundredthPicaToTwips(int32_t hundredths);
int32_t HundredthMmToTwips(int32_t hundredths);

// " cm", "\"" (no blank before the inch sign), " pt", " pi" or " mm".
std::string MeasureUnitSuffix();
// Hundredths of the current unit.
int32_t TwipsToMeasureUnit(int32_t twips);
int32_t MeasureUnitToTwips(int32_t hundredths);

// The length in the current unit with its suffix: centimetres, inches and
// picas with up to two decimals and the user's decimal separator ("1.76 cm",
// "1\""), points and millimetres as whole numbers, halves to even ("18 mm").
std::string FormatMeasure(int32_t twips);

// --- Indexed colours ---------------------------------------------------------

// Colours are Windows colour values: red in the low byte, blue in the third.
constexpr uint32_t kAutomaticColor = 0xFF000000u;
constexpr int kIndexedColorCount = 17;
// Index 0 is the automatic colour, then black, blue, cyan, green, magenta,
// red, yellow, white, navy, teal, dark green, purple, dark red, olive,
// grey 50 % and grey 25 %.
extern const uint32_t kIndexedColors[kIndexedColorCount];

// 0 for the automatic colour, else the indexed colour 1..16 nearest in the
// sum of the red, green and blue differences; the first on a tie.
int NearestColorIndex(uint32_t color);
// True when the colour is not exactly its nearest indexed colour.
bool IsNonIndexedColor(uint32_t color);

// --- Layout units ------------------------------------------------------------
//
// A layout unit is one eighth of an unzoomed screen pixel. Negative values are
// mirrored about 1/2: f(v) = 1 - f(1 - v), so rounding is the same on both
// sides.

// What a document tells the conversions: while it measures its lines again
// for a new zoom, its zoom percents stand in for the factor 8.
struct TLayoutZoom {
    bool Remeasuring = false;
    int32_t ZoomPercentX = 100;
    int32_t ZoomPercentY = 100;
};

// Layout units from pixels; a null zoom is "no document". The X forms use the
// horizontal zoom percent, the others the vertical.
int32_t ZoomLength(int32_t pixels, const TLayoutZoom* zoom = nullptr);
int32_t ZoomLengthX(int32_t pixels, const TLayoutZoom* zoom = nullptr);
// Pixels from layout units.
int32_t UnzoomLength(int32_t units, const TLayoutZoom* zoom = nullptr);
int32_t UnzoomLengthX(int32_t units, const TLayoutZoom* zoom = nullptr);
// Pixels from layout units without a document: divided by 8, halves up.
int32_t LayoutUnitsToPixels(int32_t units);
