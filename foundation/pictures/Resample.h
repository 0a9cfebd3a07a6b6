#pragma once

#include "foundation/pictures/Graphics.h"

// Smooth scaling of 24-bit bitmaps with a separable filter.

// While on, ResampleBitmap uses the triangle kernel; otherwise the Mitchell
// cubic (B = C = 1/3). Off by default.
bool ResampleWithTriangleFilter();
void SetResampleWithTriangleFilter(bool on);

float TriangleFilter(float x);
float MitchellFilter(float x);

// Scales source into destination, which already has the wanted size. Both
// must be 24-bit (std::invalid_argument otherwise); an empty source or
// destination leaves the destination as it is. The first and last output
// pixels fall on the first and last source pixels.
void ResampleBitmap(const TBitmap& source, TBitmap& destination);
