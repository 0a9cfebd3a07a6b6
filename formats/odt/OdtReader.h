#pragma once

#include "document/Styles.h"

#include <cstdint>
#include <string_view>

struct TDocReadContext;

// Reads an OpenDocument text package into the context's document. True also
// after an error it reported: the document then keeps what was read.
bool ReadOdt(TDocReadContext& context);

// The value conversions of the reader, shared by its steps.
enum TOdtUnit : int { kOdtNoUnit = 0, kOdtPoints = 1, kOdtInches = 2, kOdtCentimetres = 3, kOdtPercent = 4 };
struct TOdtNumber {
    double Value = 0;
    int Unit = kOdtNoUnit;
};
// The leading run of digits, "-" and "." as a decimal fraction (0 when it is
// none), and the unit that follows.
TOdtNumber ParseOdtNumber(std::u16string_view text);
// Points, inches and centimetres in twips; a percentage or any other unit is
// the number itself, rounded.
int32_t OdtLengthToTwips(std::u16string_view text);
// "#RRGGBB" as a colour value with red in the low byte; anything else is the
// automatic colour.
uint32_t OdtColor(std::u16string_view text);
// Page-number format by the first letter: "a" 1, "A" 2, "i" 3, "I" 4, else 0.
int32_t OdtNumberFormatLetter(std::u16string_view text);
