/*
 * Scales a 32-bit number by a fraction, adding half the divisor to the unsigned product before
 * dividing: 5 * 1 / 2 gives 3, and -5 * 1 / 2 gives -3.
 */
#include "foundation/base/Arithmetic.h"

#include <cstdlib>
#include <limits>

int32_t MulDiv(int32_t value, int32_t numerator, int32_t denominator) {
    if (denominator == 0)
        return -1;
    int64_t product = static_cast<int64_t>(value) * numerator;
    int64_t d = std::llabs(static_cast<int64_t>(denominator));
    int64_t magnitude = (std::llabs(product) + d / 2) / d;
    int64_t result = (product < 0) != (denominator < 0) ? -magnitude : magnitude;
    if (result > std::numeric_limits<int32_t>::max() || result < std::numeric_limits<int32_t>::min())
        return -1;
    return static_cast<int32_t>(result);
}
