/*
 * Checks the column layout and side-margin arithmetic against worked numbers. Small builders fill
 * a page or a section format, the call under test runs on it, and the result is compared with a
 * row of expected values. The cases sit in tables walked by a loop, and SCOPED_TRACE names the
 * case in a failure. Lengths are in twips, except for the pixel margins in the last test.
 */
#include "document/ColumnGeometry.h"
#include "document/Document.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TPageParams TextWidth(int32_t width) {
    TPageParams p;
    p.TextWidth = width;
    return p;
}

TSectionFormat Equal(int32_t count, int32_t spacing) {
    TSectionFormat f;
    f.ColumnCount = count;
    f.EqualWidth = 1;
    f.Spacing = spacing;
    return f;
}

// Each pair is a column's width and the space after it. The list must fit the fixed column table,
// because nothing here checks its length.
TSectionFormat Unequal(const std::vector<std::pair<int32_t, int32_t>>& columns) {
    TSectionFormat f;
    f.ColumnCount = static_cast<int32_t>(columns.size());
    f.EqualWidth = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        f.Columns[i].Width = columns[i].first;
        f.Columns[i].SpaceAfter = columns[i].second;
    }
    return f;
}

// Left and Width frame the text, while LeftBound and RightBound frame the column's share of the
// page, which meets its neighbour's in the middle of the gap. The cases fill the fields by
// position, so their order matters.
struct TBounds {
    int32_t Left, Width, Spacing, LeftBound, RightBound;
};

void ExpectBounds(const TColumnEntry& e, const TBounds& b) {
    EXPECT_EQ(e.Left, b.Left);
    EXPECT_EQ(e.Width, b.Width);
    EXPECT_EQ(e.SpaceAfter, b.Spacing);
    EXPECT_EQ(e.LeftBound, b.LeftBound);
    EXPECT_EQ(e.RightBound, b.RightBound);
}

TEST(ColumnGeometryTest, BoundsOfColumns) {
    struct Case {
        const char* Why;
        TSectionFormat Format;
        int32_t Text;
        int32_t N;
        TBounds Expected;
    };
    // With ten columns, nine gaps of 2000 would take 18000, so they are cut to 70 % of 8640, which
    // is 6048, or 672 each. The remaining 2592 gives columns of 259. The last one starts at 9 *
    // (259 + 672) = 8379 and ends at 8638, two twips short of the text width because the division
    // drops the rest.
    for (const Case& c : std::vector<Case>{
             {"two equal columns: the first ends half-way into the gap", Equal(2, 720), 8640, 0, {0, 3960, 720, 0, 4320}},
             {"two equal columns: the second starts after the gap", Equal(2, 720), 8640, 1, {4680, 3960, 720, 4320, 8640}},
             {"ten columns cap the spacing at 70 % of the text width", Equal(10, 2000), 8640, 0, {0, 259, 672, 0, 595}},
             {"ten columns, the last", Equal(10, 2000), 8640, 9, {8379, 259, 672, 8043, 8638}},
             {"a single equal column is the text width", Equal(1, 720), 8640, 0, {0, 8640, 0, 0, 8640}},
             {"unequal: the left sums the columns before", Unequal({{2000, 500}, {3000, 0}}), 8640, 1,
              {2500, 3000, 0, 2250, 5500}},
             {"unequal: the first ends half-way into its spacing", Unequal({{2000, 500}, {3000, 0}}), 8640, 0,
              {0, 2000, 500, 0, 2250}},
             {"a column beyond the count is the last", Equal(2, 720), 8640, 7, {4680, 3960, 720, 4320, 8640}},
             {"a damaged count of zero is one column", Equal(0, 720), 8640, 0, {0, 8640, 0, 0, 8640}},
         }) {
        SCOPED_TRACE(c.Why);
        TColumnEntry e;
        GetColumnBounds(c.Format, TextWidth(c.Text), c.N, e);
        ExpectBounds(e, c.Expected);
    }
}

TEST(ColumnGeometryTest, DamagedCountsStayWithinTheColumnTable) {
    TSectionFormat f = Unequal({{1000, 100}});
    for (int32_t count : {kMaxColumns + 1, 100000, kUndefinedAttr, -5}) {
        SCOPED_TRACE(count);
        f.ColumnCount = count;
        TColumnEntry e;
        // The count also serves as the column number, so the index is out of range along with the
        // count.
        GetColumnBounds(f, TextWidth(8640), count, e);
        // Called only to show that it copes with the count, since e was filled before it. It works
        // on f in place, and f carries over to the next count.
        FitColumnWidths(f, TextWidth(8640));
        EXPECT_GE(e.Width, 0);
    }
}

TEST(ColumnGeometryTest, FitColumnWidths) {
    struct Case {
        const char* Why;
        TSectionFormat Format;
        std::vector<int32_t> Widths;
    };
    TSectionFormat equal = Equal(2, 720);
    // A stored width that does not suit the text, so that any scaling of equal columns would show.
    equal.Columns[0].Width = 100;
    // In the second case the spacing of 640 leaves 8000 for widths that sum to 4000, so both
    // double to 2000 and 6000. In the first, 4000 + 500 + 4140 is already 8640, and the 900 after
    // the last column is ignored.
    for (const Case& c : std::vector<Case>{
             {"already filling: unchanged", Unequal({{4000, 500}, {4140, 900}}), {4000, 4140}},
             {"widths scale into the room the spacings leave", Unequal({{1000, 640}, {3000, 0}}), {2000, 6000}},
             {"the last column's spacing does not count", Unequal({{1000, 640}, {3000, 5000}}), {2000, 6000}},
             {"equal columns are not touched", equal, {100, 0}},
             {"a single column is not touched", Unequal({{1000, 0}}), {1000}},
             // Scaling by a zero sum would make every width -1.
             {"columns without width are left alone", Unequal({{0, 640}, {0, 0}}), {0, 0}},
         }) {
        SCOPED_TRACE(c.Why);
        // FitColumnWidths changes the format it is given and the case is const, so it works on a
        // copy.
        TSectionFormat f = c.Format;
        FitColumnWidths(f, TextWidth(8640));
        for (size_t i = 0; i < c.Widths.size(); ++i)
            EXPECT_EQ(f.Columns[i].Width, c.Widths[i]) << "column " << i;
    }
}

TEST(ColumnGeometryTest, MirroredMarginsExchangeOnEvenPageNumbers) {
    TDoc doc(THeadless::Yes);
    TPageParams p;
    p.LeftMargin = 1000;
    p.RightMargin = 2000;
    p.ZoomedPixels[2] = 10;
    p.ZoomedPixels[3] = 20;
    struct Case {
        uint8_t Mirror;
        int32_t Page;
        int32_t Left, Right, LeftPx, RightPx;
    };
    // Page is an index from zero: index 1 is page number 2, the even one, and only there do the
    // margins change sides. The pixel margins must swap together with the twips.
    for (const Case& c : std::vector<Case>{{0, 1, 1000, 2000, 10, 20},
                                           {1, 0, 1000, 2000, 10, 20},
                                           {1, 1, 2000, 1000, 20, 10},
                                           {1, 2, 1000, 2000, 10, 20}}) {
        // The cast prints the uint8_t as a number; streamed as it is, it would come out as a
        // character.
        SCOPED_TRACE(testing::Message() << "mirror " << int(c.Mirror) << " page index " << c.Page);
        p.MirrorMargins = c.Mirror;
        TDoc::TSideMargins m;
        doc.PageSideMargins(p, c.Page, m);
        EXPECT_EQ(m.LeftTwips, c.Left);
        EXPECT_EQ(m.RightTwips, c.Right);
        EXPECT_EQ(m.LeftPixels, c.LeftPx);
        EXPECT_EQ(m.RightPixels, c.RightPx);
    }
}

} // namespace
