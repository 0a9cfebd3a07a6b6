/*
 * Places a section's columns across the text width, fits unequal widths to it, and gives a page's
 * side margins. Equal columns follow from the count and spacing alone; unequal ones are read from
 * the section's stored entries. Both column functions clamp the count the same way, so they agree
 * on a damaged one.
 */
#include "document/ColumnGeometry.h"

#include "document/Document.h"

#include <algorithm>

namespace {

int32_t ColumnCountOf(const TSectionFormat& format) { return std::clamp(format.ColumnCount, 1, kMaxColumns); }

const TColumnEntry& Column(const TSectionFormat& format, int32_t n) { return format.Columns[static_cast<size_t>(n)]; }

} // namespace

void GetColumnBounds(const TSectionFormat& format, const TPageParams& params, int32_t n, TColumnEntry& out) {
    const int32_t count = ColumnCountOf(format);
    n = std::clamp(n, 0, count - 1);
    const int64_t text = params.TextWidth;
    out = TColumnEntry{};
    if (format.EqualWidth != 0) {
        if (count == 1) {
            out.Width = params.TextWidth;
            out.RightBound = params.TextWidth;
            return;
        }
        // The spacing never takes more than 70 % of the text width.
        const int64_t spacing = std::min<int64_t>(format.Spacing, text * 7 / 10 / (count - 1));
        // Division remainders stay unused right of the last column. With a text width of 9000,
        // three columns and a spacing of 720, each is (9000 - 1440) / 3 = 2520 wide and column 1
        // starts at 3240.
        const int64_t width = std::max<int64_t>(0, (text - spacing * (count - 1)) / count);
        out.Left = static_cast<int32_t>(n * (width + spacing));
        out.Width = static_cast<int32_t>(width);
        out.SpaceAfter = static_cast<int32_t>(spacing);
        // Neighbouring areas share the gap between them, half each; column 1 of that example runs
        // from 2880 to 6120.
        out.LeftBound = out.Left - (n > 0 ? out.SpaceAfter / 2 : 0);
    } else {
        int64_t left = 0;
        for (int32_t i = 0; i < n; ++i)
            left += int64_t(Column(format, i).Width) + Column(format, i).SpaceAfter;
        out.Left = static_cast<int32_t>(left);
        out.Width = Column(format, n).Width;
        out.SpaceAfter = Column(format, n).SpaceAfter;
        out.LeftBound = out.Left - (n > 0 ? Column(format, n - 1).SpaceAfter / 2 : 0);
    }
    out.RightBound = out.Left + out.Width;
    if (n < count - 1)
        out.RightBound += out.SpaceAfter / 2;
}

void FitColumnWidths(TSectionFormat& format, const TPageParams& params) {
    const int32_t count = ColumnCountOf(format);
    if (count < 2 || format.EqualWidth != 0)
        return;
    int64_t widths = 0;
    int64_t spacings = 0;
    for (int32_t i = 0; i < count; ++i) {
        widths += Column(format, i).Width;
        if (i < count - 1)
            spacings += Column(format, i).SpaceAfter;
    }
    // The scaling below divides by the sum of the widths, so it must be positive.
    if (widths + spacings == params.TextWidth || widths <= 0)
        return;
    // Only the widths give way, never the spacings. Widths of 2000 and 4000 with a spacing of 500
    // in a text width of 9500 share 9000 and become 3000 and 6000.
    const int64_t room = params.TextWidth - spacings;
    for (int32_t i = 0; i < count; ++i) {
        TColumnEntry& column = format.Columns[static_cast<size_t>(i)];
        // width × room / widths, rounded half away from zero; in 64 bits,
        // since damaged widths may add up past 32 bits.
        const int64_t product = int64_t(column.Width) * room;
        const int64_t q = (product >= 0 ? product + widths / 2 : product - widths / 2) / widths;
        column.Width = static_cast<int32_t>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
    }
}

// pageIndex counts from zero, so an odd index is an even page number.
void TDoc::PageSideMargins(const TPageParams& params, int32_t pageIndex, TSideMargins& out) const {
    out.LeftTwips = params.LeftMargin;
    out.RightTwips = params.RightMargin;
    out.LeftPixels = params.ZoomedPixels[2];
    out.RightPixels = params.ZoomedPixels[3];
    // Mirrored margins: the inside margin is on the right of even page numbers.
    if (params.MirrorMargins != 0 && (pageIndex & 1) != 0) {
        std::swap(out.LeftTwips, out.RightTwips);
        std::swap(out.LeftPixels, out.RightPixels);
    }
}
