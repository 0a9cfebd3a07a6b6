#include "foundation/pictures/Resample.h"

#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

bool g_triangle = false;

struct TContributor {
    int32_t Index;
    float Weight;
};
using TContributors = std::vector<std::vector<TContributor>>;

// The scale that puts the first and last output pixels on the first and
// last source pixels. With one pixel on either side there is no such span,
// and the plain size ratio is used (a 1-pixel destination would otherwise
// divide by a scale of 0).
float ScaleFor(int32_t source, int32_t destination) {
    if (source == 1 || destination == 1)
        return float(destination) / float(source);
    return float(destination - 1) / float(source - 1);
}

TContributors MakeContributors(int32_t outCount, int32_t sourceCount, float scale, float (*filter)(float),
                               float support) {
    TContributors list(static_cast<size_t>(outCount));
    int32_t last = sourceCount - 1;
    bool enlarging = scale >= 1.0f;
    float width = enlarging ? support : support / scale;
    for (int32_t k = 0; k < outCount; ++k) {
        float centre = float(k) / scale;
        std::vector<TContributor>& entry = list[size_t(k)];
        entry.reserve(size_t(2 * width + 1));
        int32_t from = int32_t(std::floor(centre - width));
        int32_t to = int32_t(std::ceil(centre + width));
        for (int32_t j = from; j <= to; ++j) {
            float weight = enlarging ? filter(centre - float(j)) : filter((centre - float(j)) * scale) * scale;
            if (weight == 0.0f)
                continue;
            // Left of the first pixel mirrors; right of the last repeats it.
            int32_t index = std::min(std::abs(j), last);
            entry.push_back({index, weight});
        }
    }
    return list;
}

uint8_t Store(float sum) {
    if (sum > 255.0f)
        return 255;
    if (sum < 0.0f)
        return 0;
    return uint8_t(std::nearbyint(sum)); // halves to even
}

} // namespace

bool ResampleWithTriangleFilter() { return g_triangle; }
void SetResampleWithTriangleFilter(bool on) { g_triangle = on; }

float TriangleFilter(float x) {
    x = std::fabs(x);
    return x < 1.0f ? 1.0f - x : 0.0f;
}

float MitchellFilter(float x) {
    // B = C = 1/3, multiplied out.
    x = std::fabs(x);
    float x2 = x * x, x3 = x2 * x;
    if (x < 1.0f)
        return (7.0f * x3 - 12.0f * x2 + 16.0f / 3.0f) / 6.0f;
    if (x < 2.0f)
        return (-(7.0f / 3.0f) * x3 + 12.0f * x2 - 20.0f * x + 32.0f / 3.0f) / 6.0f;
    return 0.0f;
}

void ResampleBitmap(const TBitmap& source, TBitmap& destination) {
    if (source.PixelFormat() != TPixelFormat::pf24bit || destination.PixelFormat() != TPixelFormat::pf24bit)
        throw std::invalid_argument("ResampleBitmap needs 24-bit bitmaps");
    if (source.Empty() || destination.Empty())
        return;
    float (*filter)(float) = g_triangle ? TriangleFilter : MitchellFilter;
    float support = g_triangle ? 1.0f : 2.0f;
    int32_t sw = source.Width(), sh = source.Height();
    int32_t dw = destination.Width(), dh = destination.Height();
    TContributors columns = MakeContributors(dw, sw, ScaleFor(sw, dw), filter, support);
    TContributors rows = MakeContributors(dh, sh, ScaleFor(sh, dh), filter, support);

    // Horizontal pass into a work picture of destination width by source height.
    TBitmap work(dw, sh, TPixelFormat::pf24bit);
    for (int32_t y = 0; y < sh; ++y) {
        const uint8_t* in = source.ScanLine(y);
        uint8_t* out = work.ScanLine(y);
        for (int32_t x = 0; x < dw; ++x) {
            float b = 0, g = 0, r = 0;
            for (const TContributor& c : columns[size_t(x)]) {
                const uint8_t* p = in + size_t(c.Index) * 3;
                b += c.Weight * p[0];
                g += c.Weight * p[1];
                r += c.Weight * p[2];
            }
            out[3 * x] = Store(b);
            out[3 * x + 1] = Store(g);
            out[3 * x + 2] = Store(r);
        }
    }
    // Vertical pass, row by row so the work lines are read in order.
    for (int32_t y = 0; y < dh; ++y) {
        uint8_t* out = destination.ScanLine(y);
        const std::vector<TContributor>& list = rows[size_t(y)];
        for (int32_t x = 0; x < dw; ++x) {
            float b = 0, g = 0, r = 0;
            for (const TContributor& c : list) {
                const uint8_t* p = work.ScanLine(c.Index) + size_t(x) * 3;
                b += c.Weight * p[0];
                g += c.Weight * p[1];
                r += c.Weight * p[2];
            }
            out[3 * x] = Store(b);
            out[3 * x + 1] = Store(g);
            out[3 * x + 2] = Store(r);
        }
    }
}
