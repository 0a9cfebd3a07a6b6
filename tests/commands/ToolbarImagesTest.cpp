#include "CommandsTestSupport.h"
#include "commands/ToolbarImages.h"
#include "commands/ToolbarSettings.h"
#include "foundation/text/Formats.h"
#include "platform/DeviceContext.h"

#include <gtest/gtest.h>

namespace {

using platform::TImage;
using platform::TImageFormat;

class ToolbarImagesTest : public CommandsTest {
protected:
    int32_t IndexOfPicture(int32_t pictureId) const {
        const std::vector<int32_t>& ids = Images.Ids();
        return int32_t(std::find(ids.begin(), ids.end(), pictureId) - ids.begin());
    }
    TToolbarButtonImages Images;
};

TEST_F(ToolbarImagesTest, IndexLooksUpAliasesThenSearches) {
    ASSERT_EQ(Images.Ids().size(), 287u);
    struct Case {
        int32_t Id;
        int32_t Expected;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {-5, -1, "below 0"},
             {101, -1, "between 100 and 105"},
             {2000000000, -1, "above the last listed id"},
             {0, 0, "id 0 is picture 0"},
             {4541, IndexOfPicture(4540), "alias of Insert Hyperlink"},
             {9002, IndexOfPicture(9000), "alias of Paragraph"},
             {90403, IndexOfPicture(90040), "alias of Tile Vertical"},
             {1000010011, 286, "the last picture"},
         }) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(Images.ButtonImageIndex(c.Id), c.Expected);
    }
}

TEST_F(ToolbarImagesTest, StripsLoadOncePerSize) {
    TToolbarSettings settings;
    settings.SetDefaults();
    Images.LoadImages(settings);
    EXPECT_EQ(Images.Normal().Count(), 287);
    EXPECT_EQ(Images.Greyed().Count(), 287);
    EXPECT_TRUE(Images.LargeNormal().Empty()) << "no large pictures while large buttons are off";
    settings.LargeButtons = true;
    Images.LoadImages(settings);
    ASSERT_EQ(Images.LargeNormal().Count(), 287);
    EXPECT_EQ(Images.LargeNormal().Image(5)->Width(), 32);
    const TImage* first = Images.LargeNormal().Image(0);
    const TImage* small = Images.Normal().Image(0);
    Images.LoadImages(settings);
    EXPECT_EQ(Images.LargeNormal().Image(0), first) << "a second switch on loads nothing again";
    EXPECT_EQ(Images.Normal().Image(0), small);
    settings.LargeButtons = false;
    Images.LoadImages(settings);
    EXPECT_EQ(Images.LargeNormal().Count(), 287) << "switching off keeps them for later";
}

TEST_F(ToolbarImagesTest, GreyedPicturesComeFromTheNormalOnes) {
    TToolbarSettings settings;
    Images.LoadImages(settings);
    const TImage& bold = *Images.Normal().Image(Images.ButtonImageIndex(12120));
    const TImage& greyed = *Images.Greyed().Image(Images.ButtonImageIndex(12120));
    bool sawInk = false;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint32_t n = StraightPixel(bold, x, y), g = StraightPixel(greyed, x, y);
            EXPECT_EQ(g >> 24, (n >> 24) / 2) << x << "," << y;
            if ((n >> 24) == 0xFF) {
                sawInk = true;
                EXPECT_EQ((g >> 16) & 0xFF, g & 0xFF) << "grey";
                EXPECT_GE(g & 0xFF, 128u) << "lightened";
            }
        }
    EXPECT_TRUE(sawInk);
}

TEST_F(ToolbarImagesTest, ButtonBitmapIsOliveWithThePictureOver) {
    TToolbarSettings settings;
    Images.LoadImages(settings);
    TImage none;
    Images.GetButtonBitmap(99999, none);
    ASSERT_EQ(none.Width(), 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(none.Pixel(x, y), kGlyphMaskArgb);
    TImage copy;
    Images.GetButtonBitmap(3340, copy);
    int olive = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            olive += copy.Pixel(x, y) == kGlyphMaskArgb;
    EXPECT_GT(olive, 0) << "clear pixels stay the mask colour";
    EXPECT_LT(olive, 256 - 40) << "the picture is drawn";
}

TEST_F(ToolbarImagesTest, ColorBarFollowsTheToolColour) {
    struct Case {
        int32_t Id;
        int32_t Highlight;
        bool Drawn;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{{704, 0x00FFFF, true, "yellow highlight"},
                                           {704, kUndefinedAttr, false, "undefined draws nothing"},
                                           {12120, 0x00FFFF, false, "only 704 and 705 have a bar"}}) {
        SCOPED_TRACE(c.Why);
        Options().Internal.HiliteCol = c.Highlight;
        TImage image(23, 22, TImageFormat::Argb32);
        image.Fill(0xFFFFFFFF);
        auto dc = platform::CreateMemoryDC(&image);
        DrawColorBar(*dc, {0, 0, 23, 22}, c.Id);
        EXPECT_EQ(image.Pixel(10, 15) == 0xFFFFFF00u, c.Drawn);
    }
    EXPECT_EQ(ColorBarRect({0, 0, 23, 22}), (platform::TRect{3, 14, 19, 18}));
}

} // namespace
