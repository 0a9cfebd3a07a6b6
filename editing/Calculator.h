#pragma once

#include "document/TextPos.h"

#include <cstdint>
#include <string>
#include <string_view>

class TDoc;

// The currency words and signs in the order they are matched (index: text).
// The signs are the bytes of code page 1252.
enum TCurrency : uint8_t {
    kCurrencyDollars = 0,
    kCurrencyDollar = 1,
    kCurrencyEuros = 2,
    kCurrencyEuro = 3,
    kCurrencyUsd = 4,
    kCurrencyEur = 5,
    kCurrencyDollarSign = 6,
    kCurrencyEuroSign = 7,
    kCurrencyPoundSign = 8,
    kCurrencyYenSign = 9,
    kCurrencyCount = 10,
};

// What one evaluation leaves: the currencies written in its numbers, whether
// a number had exactly two decimals, and its first error, positioned from
// the start of the expression.
struct TCalcState {
    uint16_t Currencies = 0; // bit i: currency i
    bool TwoDecimals = false;
    std::string Error;       // empty when none
    int32_t ErrorPos = 0;
    int32_t ErrorLength = 0;
};

// Evaluates an arithmetic expression written in 8-bit text (code page 1252).
// False with the state's error when the text is no valid expression.
bool EvaluateExpression(std::string_view text, long double& value, TCalcState& state);

// Evaluates the expression of paragraph `par` that starts at `offset`;
// unless silent, an error is selected in the text and shown.
bool TryEvaluate(TDoc& doc, std::string_view text, int32_t par, int32_t offset, bool silent, long double& value,
                 TCalcState& state);

// The result as it goes on the clipboard: fixed-point with its zeros
// trimmed (two decimals kept when a number had them), or scientific from
// 10^10 on; the decimal separator is the locale's; the first currency rule
// that matches puts its sign or word.
std::string FormatCalcResult(long double sum, const TCalcState& state);

// Looks for the longest expression around the caret and selects it.
bool DetectExpressionAtCaret(TDoc& doc);

// The command: adds the values of every paragraph part of the selection and
// puts the total on the clipboard as text. It changes nothing in the document.
void CalculateSelection(TDoc& doc);
