/*
 * Turns a line's layout positions into whole-pixel character widths for the current zoom, and maps
 * between characters and x coordinates with them. The widths are computed on first use and kept
 * with the line under a key made of both zooms; the position queries ask for them first. Rounding
 * is spread so that the line keeps its scaled length while each glyph gets close to the room it
 * measures. The work buffers are shared by all lines, so their contents mean something only during
 * one computation.
 */
#include "document/Document.h"
#include "document/Layout.h"
#include "document/Line.h"
#include "document/Paragraph.h"
#include "foundation/base/Arithmetic.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Shared by every line re-measured: one line at a time.
TLinePositions g_zoomedPositions;
std::vector<int32_t> g_measured;
// Marks characters of the current line that already got an extra pixel, so that ties favour
// others.
std::vector<uint8_t> g_bumped;

bool IsLastLineOfParagraph(const TLine& line) {
    return line.Par && !line.Par->Lines.empty() && line.Par->Lines.back().get() == &line;
}

// The index counts from the line's start. Outside the paragraph the result is 0, which never
// passes for a tab.
uint8_t LineChar(const TLine& line, int32_t i) {
    const int32_t index = line.FirstChar + i;
    if (!line.Par || index < 0 || index >= line.Par->CharCount())
        return 0;
    return line.Par->PlainText().Data()[index];
}

} // namespace

void TLine::ComputeDisplayWidths() {
    if (!Par || !Par->Document)
        return;
    TDoc& doc = *Par->Document;
    const int32_t z = std::max(1, doc.Zoom);
    const int32_t h = std::max(1, doc.HorizontalZoom);
    const int32_t key = h * 65536 + z;
    if (DisplayKey() == key)
        return;
    // Character i spans Positions[i] to Positions[i + 1], so there must be one more position than
    // characters.
    const int32_t count = std::max(0, std::min<int32_t>(CharCount, static_cast<int32_t>(Positions.size()) - 1));

    // Z: what the glyphs measure at this zoom. When the line cannot be
    // measured again, the scaled layout widths stand in for them.
    g_measured.assign(static_cast<size_t>(count), 0);
    if (RemeasureLine(*this, g_zoomedPositions) && static_cast<int32_t>(g_zoomedPositions.size()) > count) {
        for (int32_t i = 0; i < count; ++i)
            g_measured[static_cast<size_t>(i)] = g_zoomedPositions[static_cast<size_t>(i) + 1] - g_zoomedPositions[static_cast<size_t>(i)];
    } else {
        for (int32_t i = 0; i < count; ++i)
            g_measured[static_cast<size_t>(i)] = static_cast<int32_t>(
                int64_t(Positions[static_cast<size_t>(i) + 1] - Positions[static_cast<size_t>(i)]) * h / 800);
    }

    const int32_t start = Positions.empty() ? 0 : Positions[0];
    const int32_t origin = MulDiv(start, h, z) / 8;
    TDisplayWidths& widths = MutableDisplayWidths();
    widths.assign(static_cast<size_t>(count), 0);
    g_bumped.assign(static_cast<size_t>(count), 0);
    // The right edge reached so far in display pixels; it has to follow every change to a width,
    // because tabs are measured from it.
    int64_t run = int64_t(start) * h / 800;
    // Pixel fractions not yet handed out, in 1/800 pixel.
    int64_t acc = 0;
    int32_t lastTab = -1;
    auto fraction = [&](int32_t i) {
        return (int64_t(Positions[static_cast<size_t>(i) + 1] - Positions[static_cast<size_t>(i)]) * h) % 800;
    };
    for (int32_t i = 0; i < count; ++i) {
        int32_t& d = widths[static_cast<size_t>(i)];
        const int32_t zi = g_measured[static_cast<size_t>(i)];
        if (LineChar(*this, i) == kCodeTab) {
            // A tab ends at its exact scaled position and so absorbs the rounding of the text
            // before it. With h at 150, an end position of 400 and run at 13, the edge is 400 *
            // 150 / 800 = 75 and the tab is 62 wide.
            d = static_cast<int32_t>(std::max<int64_t>(0, int64_t(Positions[static_cast<size_t>(i) + 1]) * h / 800 - run));
            run += d;
            acc = 0;
            lastTab = i;
            continue;
        }
        const int64_t g = int64_t(Positions[static_cast<size_t>(i) + 1] - Positions[static_cast<size_t>(i)]) * h;
        d = static_cast<int32_t>(g / 800);
        run += d;
        acc += g % 800;
        // A glyph with clearly more room than it measures gives up a pixel, which returns to the
        // fractions for another glyph. At 100 percent, a width of 12 against a measured 10 becomes
        // 11 and acc grows by 800.
        if (g % 800 < 160 && h == z && d - zi > std::max(1, zi * 10 / 100)) {
            --d;
            --run;
            acc += MulDiv(100, 800, h);
        }
        const bool last = i == count - 1;
        if (acc >= 800 || (last && acc > 400)) {
            // The fraction goes to the glyph that is widest against its share.
            int32_t best = i;
            int32_t bestDiff = g_measured[static_cast<size_t>(i)] - widths[static_cast<size_t>(i)];
            // Looks back at most five characters and never past a tab, whose end is already fixed.
            for (int32_t j = i - 1; j >= std::max(0, i - 5) && j > lastTab; --j) {
                const int32_t diff = g_measured[static_cast<size_t>(j)] - widths[static_cast<size_t>(j)];
                if (diff > bestDiff) {
                    best = j;
                    bestDiff = diff;
                } else if (diff == bestDiff && diff >= 0 && !g_bumped[static_cast<size_t>(j)] &&
                           (g_bumped[static_cast<size_t>(best)] || fraction(j) > fraction(best))) {
                    best = j;
                }
            }
            // When every candidate is already wider than its glyph, the pixel waits until the
            // fractions reach 1040.
            if (bestDiff >= 0 || acc >= 1040) {
                ++widths[static_cast<size_t>(best)];
                g_bumped[static_cast<size_t>(best)] = 1;
                ++run;
                acc -= 800;
            }
        }
    }
    widths.SetKey(key, origin);
}

// The left edge of character n, or the line's right edge when n is the character count. The sum is
// in zoomed pixels and is scaled back to 100 percent before the origin is added.
int32_t TLine::CharX(int32_t n) {
    ComputeDisplayWidths();
    const TDisplayWidths& widths = DisplayWidths();
    n = std::clamp<int32_t>(n, 0, static_cast<int32_t>(widths.size()));
    int64_t s = 0;
    for (int32_t i = 0; i < n; ++i)
        s += widths[static_cast<size_t>(i)];
    const int32_t zoom = Par && Par->Document ? std::max(1, Par->Document->Zoom) : 100;
    if (zoom == 100)
        return XOrigin() + static_cast<int32_t>(s);
    const int64_t scaled = s * 100;
    return XOrigin() + static_cast<int32_t>(scaled / zoom) + (scaled % zoom >= 50 ? 1 : 0);
}

int32_t TLine::CharIndexAtX(int32_t x) {
    ComputeDisplayWidths();
    const int32_t count = static_cast<int32_t>(DisplayWidths().size());
    // The caret never goes past the paragraph end.
    const int32_t limit = IsLastLineOfParagraph(*this) ? std::max(0, count - 1) : count;
    int32_t previous = 0;
    for (int32_t k = 0; k <= count; ++k) {
        const int32_t cx = CharX(k);
        if (cx >= x) {
            int32_t result = k;
            // The nearer boundary wins and a tie goes right: between boundaries 0 and 10, x = 4
            // gives 0 and x = 5 gives 1.
            if (k > 0 && x - previous < cx - x)
                result = k - 1;
            return std::min(result, limit);
        }
        previous = cx;
    }
    return limit;
}

void TLine::ColumnBlockRange(int32_t& first, int32_t& last) {
    first = last = 0;
    if (!Par || !Par->Document)
        return;
    const TDoc& doc = *Par->Document;
    const int32_t left = std::min(doc.BlockLeft, doc.BlockRight);
    const int32_t right = std::max(doc.BlockLeft, doc.BlockRight);
    if (left == right)
        return;
    ComputeDisplayWidths();
    const int32_t count = static_cast<int32_t>(DisplayWidths().size());
    const int32_t d = IsLastLineOfParagraph(*this) ? std::max(0, count - 1) : count;
    // The block edges are compared in zoomed coordinates, so CharX has to be zoomed again.
    auto zoomedX = [&](int32_t k) { return doc.ApplyZoom(CharX(k)); };
    // Nearest boundary to `x` from `from` on; ties go right when asked.
    auto nearest = [&](int32_t x, int32_t from, bool tieRight) {
        int32_t best = from;
        int32_t bestDistance = std::abs(zoomedX(from) - x);
        for (int32_t k = from + 1; k <= d; ++k) {
            const int32_t distance = std::abs(zoomedX(k) - x);
            if (distance < bestDistance || (tieRight && distance == bestDistance)) {
                best = k;
                bestDistance = distance;
            } else if (distance > bestDistance) {
                // Boundaries do not run backwards, so once the distance grows no later one can be
                // nearer.
                break;
            }
        }
        return best;
    };
    // Ties shrink the block from both sides. With boundaries at 0, 10 and 20, a block from 5 to 15
    // gives 1 for both ends, an empty range. Searching for the right edge from first on keeps the
    // range in order.
    first = nearest(left, 0, true);
    last = std::max(first, nearest(right, first, false));
}
