#pragma once

#include <cstdint>

// value * numerator / denominator computed in 64 bits and rounded half away
// from zero; -1 when the denominator is 0 or the result does not fit 32
// bits, as the system routine that the scaling rules are written for answers.
int32_t MulDiv(int32_t value, int32_t numerator, int32_t denominator);
