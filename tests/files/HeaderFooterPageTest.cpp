// Headers and footers read from RTF are placed by pagination and drawn on
// their pages.

#include "FilesTestSupport.h"

#include "document/Page.h"
#include "foundation/drawing/Colors.h"
#include "platform/DeviceContext.h"
#include "platform/Image.h"

namespace {

// Draws pages into a picture and looks for ink by rows, which works only if the paper is white;
// hence the fixed palette.
class HeaderFooterPageTest : public ProgramFilesTest {
protected:
    void SetUp() override {
        ProgramFilesTest::SetUp();
        // The page shows the built-in colours, not the user's.
        if (ColorManager())
            ColorManager()->UseDefaultPalette();
    }
};

// Rows of the picture, top to bottom, that hold anything but white.
std::vector<bool> InkedRows(const platform::TImage& image) {
    // A row is marked at its first pixel that is not white, which also ends the scan of that row.
    // The mask leaves out the alpha byte, so white counts as white whatever its opacity.
    std::vector<bool> rows(static_cast<size_t>(image.Height()), false);
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width() && !rows[static_cast<size_t>(y)]; ++x)
            rows[static_cast<size_t>(y)] = (image.Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return rows;
}

// Looks at rows `from` up to but not including `to`, cut to the picture. An empty range holds no
// ink.
bool AnyInk(const std::vector<bool>& rows, int32_t from, int32_t to) {
    for (int32_t y = std::max(from, 0); y < std::min<int32_t>(to, static_cast<int32_t>(rows.size())); ++y)
        if (rows[static_cast<size_t>(y)])
            return true;
    return false;
}

} // namespace

TEST_F(HeaderFooterPageTest, PagesPlaceAndDrawTheirHeaderAndFooter) {
    // The default page at 96 pixels per inch: 1056 pixels high, margins of
    // 96 above and below, header and footer 48 pixels from the edges; a
    // Times line of 10 points is 19 pixels high.
    struct Case {
        const char* Rtf;
        // Pixels by which the header or footer overruns its margin, never below 0. One line ends
        // at 48 + 19 = 67, inside the margin of 96, and gives 0; four lines give 48 + 76 - 96 =
        // 28; five give 48 + 95 - 96 = 47.
        int32_t HeaderExtra, FooterExtra;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {R"({\rtf1{\header HEADERTEXT\par}{\footer FOOTERTEXT\par} body\par})", 0, 0,
              "one line each fits between the edge distance and the margin"},
             {R"({\rtf1{\header 1\par 2\par 3\par 4\par}{\footer F\par} body\par})", 48 + 4 * 19 - 96, 0,
              "four header lines reach into the body"},
             {R"({\rtf1{\header H\par}{\footer 1\par 2\par 3\par 4\par 5\par} body\par})", 0, 48 + 5 * 19 - 96,
              "five footer lines push the body's end up"},
         }) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = OpenMemory(c.Rtf, kFormatRtf);
        doc.RebuildSectionRanges();
        doc.Paginate(0, INT32_MAX, 0);
        // Stops the test here on any other count, as the first page is taken from the list next.
        ASSERT_EQ(doc.PageCount(), 1);
        TPage& page = *doc.Pages.front();
        const TSection& section = *doc.SectionRanges().front();
        EXPECT_EQ(page.Header, section.Slots[kSlotHeader]);
        EXPECT_EQ(page.Footer, section.Slots[kSlotFooter]);
        // The comparisons above would also hold if the section and the page both had no header, so
        // the objects must exist as well.
        EXPECT_NE(page.Header, kNoObject);
        EXPECT_NE(page.Footer, kNoObject);
        EXPECT_EQ(page.HeaderExtra, c.HeaderExtra);
        EXPECT_EQ(page.FooterExtra, c.FooterExtra);
        ASSERT_FALSE(page.MainLines.empty());
        // 96 in the first and third case, and 96 + 28 = 124 under the four header lines.
        EXPECT_EQ(page.MainLines.front()->Y, 96 + c.HeaderExtra) << "the body starts below the header";

        const int32_t width = doc.TwipsToZoomedX(page.PageWidth);
        const int32_t height = doc.TwipsToZoomedY(page.PageHeight);
        platform::TImage image(width, height, platform::TImageFormat::Argb32);
        // The picture must start white, because InkedRows takes every other colour for ink.
        image.Fill(0xFFFFFFFF);
        auto dc = platform::CreateMemoryDC(&image);
        // The region takes in the whole page, since the rows checked below run from its top edge
        // to its bottom edge.
        doc.UpdateRegion = platform::TRegion(platform::TRect{0, 0, width, height});
        page.Paint(*dc, 0, kAllParagraphs, 0);
        const std::vector<bool> rows = InkedRows(image);
        const int32_t bodyTop = 96 + c.HeaderExtra;
        // Where the body's area ends: 1056 - 96 - 47 = 913 with five footer lines, whose 95 pixels
        // then reach down to 1008, 48 above the edge.
        const int32_t footerTop = height - 96 - c.FooterExtra;
        EXPECT_TRUE(AnyInk(rows, 48, bodyTop)) << "the header is drawn";
        // With the check before it, this pins the header between its edge distance and the body;
        // the last two checks do the same for the footer.
        EXPECT_FALSE(AnyInk(rows, 0, 48)) << "and starts at its distance from the top";
        EXPECT_TRUE(AnyInk(rows, bodyTop, bodyTop + 19)) << "the body line";
        EXPECT_TRUE(AnyInk(rows, footerTop, height - 48)) << "the footer is drawn";
        EXPECT_FALSE(AnyInk(rows, height - 48, height)) << "and ends at its distance from the bottom";
    }
}
