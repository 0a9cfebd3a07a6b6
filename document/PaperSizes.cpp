/*
 * Converts lengths between twips, the user's measurement unit and layout units, and matches page
 * sizes and colours against two fixed tables. The lookups scan their table in row order and answer
 * with a row number, which the name and printer code functions use as an index. The measurement
 * functions read the unit from the options at call time, so a value and its conversion back agree
 * only while that option stays the same. The zoom functions all pass through one pair of helpers,
 * where a percent of 0 selects the fixed factor of 8.
 */
#include "document/PaperSizes.h"

#include "foundation/base/Arithmetic.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"

#include <cstdlib>
#include <limits>
#include <utility>

// Row order is part of the contract: the envelopes run unbroken from kFirstEnvelopeRow to the row
// before the custom one, and the custom row stands last. Adding or moving a row means adjusting
// the row constants with it. A named row needs exactly four "^" marks for its landscape name to
// come out swapped.
const TPredefinedPageInfo kPredefinedPages[kPredefinedPageCount] = {
    {12240, 15840, 1, "US Letter, ^8 1/2^ x ^11^ in"},
    {12240, 20160, 5, "US Legal, ^8 1/2^ x ^14^ in"},
    {24480, 31680, 0, "C Sheet, ^17^ x ^22^ in"},
    {15840, 24480, 3, "Tabloid, ^11^ x ^17^ in"},
    {7920, 12240, 6, "Statement, ^5 1/2^ x ^8 1/2^ in"},
    {10440, 15120, 7, "Executive, ^7 1/4^ x ^10 1/2^ in"},
    {12240, 18720, 14, "Folio, ^8 1/2^ x ^13^ inch"},
    {12189, 15591, 15, "Quarto, ^215^ x ^275^ mm"},
    {16838, 23811, 8, "A3 sheet, ^297^ x ^420^ mm"},
    {11905, 16838, 9, "A4 Sheet, ^210^ x ^297^ mm"},
    {8391, 11905, 11, "A5 sheet, ^148^ x ^210^ mm"},
    {14173, 20069, 12, "B4 sheet, ^250^ x ^354^ mm"},
    {10318, 14570, 13, "B5 sheet, ^182^ x ^257^ mm"},
    {5580, 12780, 19, "#9 Envelope, ^3 7/8^ x ^8 7/8^ in"},
    {5940, 13680, 20, "#10 Envelope, ^4 1/8^ x ^9 1/2^ in"},
    {6480, 14940, 21, "#11 Envelope, ^4 1/2^ x ^10 3/8^ in"},
    {6840, 15840, 22, "#12 Envelope, ^4 3/4^ x ^11^ in"},
    {7200, 16560, 23, "#14 Envelope, ^5^ x ^11 1/2^ in"},
    {5220, 9360, 38, "6 3/4 Envelope, ^3 5/8^ x ^6 1/2^ in"},
    {5580, 10800, 37, "Monarch Envelope, ^3 7/8^ x ^7 1/2^ in"},
    {18369, 25965, 29, "C3 Envelope, ^324^ x ^458^ mm"},
    {12983, 18369, 30, "C4 Envelope, ^229^ x ^324^ mm"},
    {9184, 12983, 28, "C5 Envelope, ^162^ x ^229^ mm"},
    {6463, 9184, 31, "C6 Envelope, ^114^ x ^162^ mm"},
    {6463, 12983, 32, "C65 Envelope, ^114^ x ^229^ mm"},
    {14173, 20013, 33, "B4 Envelope, ^250^ x ^353^ mm"},
    {9978, 14173, 34, "B5 Envelope, ^176^ x ^250^ mm"},
    {7087, 9978, 35, "B6 Envelope, ^125^ x ^176^ mm"},
    {12472, 17575, 0, "E4 Envelope, ^220^ x ^310^ mm"},
    {8787, 12472, 0, "E5 Envelope, ^155^ x ^220^ mm"},
    {6236, 8787, 0, "E6 Envelope, ^110^ x ^155^ mm"},
    {6236, 12472, 27, "E65 (or DL) Envelope, ^110^ x ^220^ mm"},
    {8787, 12643, 0, "M5 Envelope, ^155^ x ^223^ mm"},
    {6350, 12643, 0, "M65 Envelope, ^112^ x ^223^ mm"},
    {6236, 13039, 36, "Italian Envelope, ^110^ x ^230^ mm"},
    {-1, -1, 0, "custom"},
};

const uint32_t kIndexedColors[kIndexedColorCount] = {
    kAutomaticColor, 0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF,
    0x0000FF,        0x00FFFF, 0xFFFFFF, 0x800000, 0x808000, 0x008000,
    0x800080,        0x000080, 0x008080, 0x808080, 0xC0C0C0,
};

namespace {

int32_t Clamp32(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The difference is taken in 64 bits, since two int32_t values far apart would overflow. A
// difference of exactly 20 still matches.
bool Near(int32_t a, int32_t b) { return std::llabs(static_cast<int64_t>(a) - b) <= 20; }

// Both bounds are inclusive. Callers stop before the custom row, whose -1 x -1 would otherwise
// match a size of 0 x 0.
int FindSizeInRows(int32_t width, int32_t height, int first, int last) {
    for (int row = first; row <= last; ++row) {
        const TPredefinedPageInfo& p = kPredefinedPages[row];
        if ((Near(width, p.Width) && Near(height, p.Height)) ||
            (Near(width, p.Height) && Near(height, p.Width)))
            return row;
    }
    return -1;
}


// Hundredths written with at most two decimals and no trailing zeros.
std::string HundredthsText(int32_t hundredths) {
    int64_t v = hundredths;
    std::string text = v < 0 ? "-" : "";
    v = std::llabs(v);
    text += std::to_string(v / 100);
    int fraction = static_cast<int>(v % 100);
    // The tens digit is written even when it is zero, the last digit only when it is not: 105
    // gives "1.05", 150 gives "1.5" and 200 gives "2".
    if (fraction != 0) {
        text += '.';
        text += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0)
            text += static_cast<char>('0' + fraction % 10);
    }
    return text;
}

// Hundredths to a whole number, halves to even.
int64_t RoundHundredthsToEven(int32_t hundredths) {
    int64_t v = hundredths;
    int64_t q = v / 100, r = v % 100;
    // Division truncates toward zero, so a negative remainder is moved into 0..99 by taking the
    // next lower quotient. For -250, q = -2 and r = -50 become -3 and 50; -3 is odd, so the result
    // is -2.
    if (r < 0) {
        q -= 1;
        r += 100;
    }
    if (r > 50 || (r == 50 && q % 2 != 0))
        q += 1;
    return q;
}

// The rules for non-negative values; negative ones are mirrored about 1/2.
template <typename F> int32_t Mirrored(int32_t v, F rule) {
    if (v >= 0)
        return Clamp32(rule(static_cast<int64_t>(v)));
    // The rule only receives values of 0 or more, so its divisions round down and its remainders
    // are not negative. Widening before the subtraction keeps 1 - v in range for the lowest
    // int32_t.
    return Clamp32(1 - rule(1 - static_cast<int64_t>(v)));
}

// A zoom percent of 0 or less is no zoom at all: it would divide by zero, so
// the unzoomed rule applies.
int32_t ZoomPercent(const TLayoutZoom* zoom, bool horizontal) {
    if (!zoom || !zoom->Remeasuring)
        return 0;
    int32_t z = horizontal ? zoom->ZoomPercentX : zoom->ZoomPercentY;
    return z > 0 ? z : 0;
}

// The percent replaces the factor 8 instead of multiplying it, so 800 gives the same result as 0.
// Halves go up: 3 pixels at 150 make 450, which is 4 with remainder 50, so 5.
int32_t Zoom(int32_t pixels, int32_t z) {
    return Mirrored(pixels, [z](int64_t v) -> int64_t {
        if (z == 0)
            return v * 8;
        return v * z / 100 + ((v * z) % 100 >= 50 ? 1 : 0);
    });
}

// With the fixed threshold, 2 units at 150 make 200 / 150 = 1 with remainder 50, so 2. At 50
// percent or less the remainder cannot reach 50 and the result is rounded down.
int32_t Unzoom(int32_t units, int32_t z) {
    return Mirrored(units, [z](int64_t v) -> int64_t {
        if (z == 0)
            return v / 8 + (v % 8 >= 4 ? 1 : 0);
        // The threshold stays 50 whatever the zoom, as the line's character
        // positions round.
        return v * 100 / z + ((v * 100) % z >= 50 ? 1 : 0);
    });
}

} // namespace

std::string PaperSizeName(int row, bool landscape) {
    if (row < 0 || row >= kPredefinedPageCount)
        return {};
    std::string name = kPredefinedPages[row].Name;
    if (landscape) {
        // Each search runs only if the one before it succeeded, because npos + 1 wraps to 0 and
        // would start again at the front. A name with fewer than four marks, such as "custom",
        // stays as it is.
        size_t a = name.find('^');
        size_t b = a == std::string::npos ? a : name.find('^', a + 1);
        size_t c = b == std::string::npos ? b : name.find('^', b + 1);
        size_t d = c == std::string::npos ? c : name.find('^', c + 1);
        if (d != std::string::npos) {
            std::string first = name.substr(a + 1, b - a - 1);
            std::string second = name.substr(c + 1, d - c - 1);
            // The piece from b to c keeps both inner marks and the " x " between them: "^8 1/2^ x
            // ^11^" becomes "^11^ x ^8 1/2^".
            name = name.substr(0, a + 1) + second + name.substr(b, c - b + 1) + first + name.substr(d);
        }
    }
    std::string out;
    for (char ch : name)
        if (ch != '^')
            out += ch;
    return out;
}

int FindPaperSize(int32_t width, int32_t height) {
    int row = FindSizeInRows(width, height, 0, kCustomPaperRow - 1);
    return row < 0 ? kCustomPaperRow : row;
}

int FindEnvelopeSize(int32_t width, int32_t height) {
    return FindSizeInRows(width, height, kFirstEnvelopeRow, kCustomPaperRow - 1);
}

int32_t PaperSizeCode(int32_t width, int32_t height) {
    // FindPaperSize falls back to the custom row, so the index is valid for any size. Some named
    // rows also carry code 0, so 0 alone does not mean a custom size.
    return kPredefinedPages[FindPaperSize(width, height)].Code;
}

TMeasureUnit MeasureUnitOf(int32_t measurements) {
    switch (measurements) {
    case 0: return TMeasureUnit::Centimetres;
    case 1: return TMeasureUnit::Inches;
    case 2: return TMeasureUnit::Points;
    case 3: return TMeasureUnit::Picas;
    default: return TMeasureUnit::Millimetres;
    }
}

TMeasureUnit CurrentMeasureUnit() { return MeasureUnitOf(Options().General.Measurements); }

int32_t TwipsToHundredthCm(int32_t twips) { return MulDiv(twips, 25400, 144000); }
int32_t TwipsToHundredthInch(int32_t twips) { return MulDiv(twips, 100, 1440); }
// Twips * 100 / 200 is tenths of a point, at 20 twips a point. The factor 10 is applied in 64 bits
// and clamped because it can exceed int32_t.
int32_t TwipsToHundredthPt(int32_t twips) { return Clamp32(int64_t{MulDiv(twips, 100, 200)} * 10); }
int32_t TwipsToHundredthPica(int32_t twips) { return MulDiv(twips, 600, 1440); }
// A hundredth of a centimetre is a tenth of a millimetre, hence the same ratio as for centimetres:
// 1000 twips give 176, then 1760.
int32_t TwipsToHundredthMm(int32_t twips) { return Clamp32(int64_t{MulDiv(twips, 25400, 144000)} * 10); }
int32_t HundredthCmToTwips(int32_t hundredths) { return MulDiv(hundredths, 1440, 254); }
int32_t HundredthInchToTwips(int32_t hundredths) { return MulDiv(hundredths, 1440, 100); }
int32_t HundredthPtToTwips(int32_t hundredths) { return MulDiv(hundredths, 20, 100); }
int32_t HundredthPicaToTwips(int32_t hundredths) { return MulDiv(hundredths, 1440, 600); }
int32_t HundredthMmToTwips(int32_t hundredths) { return MulDiv(hundredths, 1440, 2540); }

std::string MeasureUnitSuffix() {
    switch (CurrentMeasureUnit()) {
    case TMeasureUnit::Centimetres: return " cm";
    case TMeasureUnit::Inches: return "\"";
    case TMeasureUnit::Points: return " pt";
    case TMeasureUnit::Picas: return " pi";
    case TMeasureUnit::Millimetres: break;
    }
    return " mm";
}

int32_t TwipsToMeasureUnit(int32_t twips) {
    switch (CurrentMeasureUnit()) {
    case TMeasureUnit::Centimetres: return TwipsToHundredthCm(twips);
    case TMeasureUnit::Inches: return TwipsToHundredthInch(twips);
    case TMeasureUnit::Points: return TwipsToHundredthPt(twips);
    case TMeasureUnit::Picas: return TwipsToHundredthPica(twips);
    case TMeasureUnit::Millimetres: break;
    }
    return TwipsToHundredthMm(twips);
}

// Going to the unit and back can shift a length by the rounding: 1000 twips are 1760 hundredths of
// a millimetre, which come back as 998 twips.
int32_t MeasureUnitToTwips(int32_t hundredths) {
    switch (CurrentMeasureUnit()) {
    case TMeasureUnit::Centimetres: return HundredthCmToTwips(hundredths);
    case TMeasureUnit::Inches: return HundredthInchToTwips(hundredths);
    case TMeasureUnit::Points: return HundredthPtToTwips(hundredths);
    case TMeasureUnit::Picas: return HundredthPicaToTwips(hundredths);
    case TMeasureUnit::Millimetres: break;
    }
    return HundredthMmToTwips(hundredths);
}

std::string FormatMeasure(int32_t twips) {
    TMeasureUnit unit = CurrentMeasureUnit();
    int32_t hundredths = TwipsToMeasureUnit(twips);
    // Whole numbers need no decimal separator. In points, 50 twips are 250 hundredths and show as
    // "2 pt", while 70 twips are 350 and show as "4 pt".
    std::string number = unit == TMeasureUnit::Points || unit == TMeasureUnit::Millimetres
                             ? std::to_string(RoundHundredthsToEven(hundredths))
                             : LocalizeDecimalSeparator(HundredthsText(hundredths));
    return number + MeasureUnitSuffix();
}

int NearestColorIndex(uint32_t color) {
    if (color == kAutomaticColor)
        return 0;
    int best = 1;
    int bestDistance = std::numeric_limits<int>::max();
    // Starts at 1 so that the automatic entry is not offered as a nearest colour. The top byte of
    // the colour does not count toward the distance.
    for (int i = 1; i < kIndexedColorCount; ++i) {
        int distance = 0;
        for (int shift = 0; shift < 24; shift += 8)
            distance += std::abs(static_cast<int>((color >> shift) & 0xFF) -
                                 static_cast<int>((kIndexedColors[i] >> shift) & 0xFF));
        // The strict comparison keeps the earlier entry on a tie, so table order matters: 0x000040
        // is 64 away from both black and 0x000080 and yields 1.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

bool IsNonIndexedColor(uint32_t color) {
    if (color == kAutomaticColor)
        return false;
    // All 32 bits are compared here, unlike in the distance, so a nonzero top byte makes any
    // colour but the automatic one non-indexed.
    return color != kIndexedColors[NearestColorIndex(color)];
}

int32_t ZoomLength(int32_t pixels, const TLayoutZoom* zoom) { return Zoom(pixels, ZoomPercent(zoom, false)); }
int32_t ZoomLengthX(int32_t pixels, const TLayoutZoom* zoom) { return Zoom(pixels, ZoomPercent(zoom, true)); }
int32_t UnzoomLength(int32_t units, const TLayoutZoom* zoom) { return Unzoom(units, ZoomPercent(zoom, false)); }
int32_t UnzoomLengthX(int32_t units, const TLayoutZoom* zoom) { return Unzoom(units, ZoomPercent(zoom, true)); }
int32_t LayoutUnitsToPixels(int32_t units) { return Unzoom(units, 0); }
