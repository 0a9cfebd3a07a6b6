/*
 * Checks the button pictures held by TToolbarButtonImages, from looking up an id to drawing.
 * ButtonImageIndex turns a command id into an index that serves the normal and greyed strips
 * alike, and LoadImages has to run before a strip is read. The later tests collect the commands of
 * the built-in menus and toolbars and compare their pictures pixel by pixel, so that placeholder
 * badges and look-alike neighbours are noticed.
 */
#include "CommandsTestSupport.h"
#include "commands/ToolbarImages.h"
#include "commands/ToolbarSettings.h"
#include "foundation/text/Formats.h"
#include "foundation/ui/Menus.h"
#include "platform/DeviceContext.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace {

using platform::TImage;
using platform::TImageFormat;

class ToolbarImagesTest : public CommandsTest {
protected:
    // For an id that is not listed this gives the size of the list, 287, which is no valid index,
    // so a wrong expectation in a test fails instead of matching -1.
    int32_t IndexOfPicture(int32_t pictureId) const {
        const std::vector<int32_t>& ids = Images.Ids();
        return int32_t(std::find(ids.begin(), ids.end(), pictureId) - ids.begin());
    }
    // GoogleTest builds a new fixture for each test, so the strips start out unloaded every time.
    TToolbarButtonImages Images;
};

TEST_F(ToolbarImagesTest, IndexLooksUpAliasesThenSearches) {
    ASSERT_EQ(Images.Ids().size(), 287u);
    // Ids that are neither listed nor aliased give -1, also when they fall between two listed
    // ones. An alias gives the index of its target: 4541 must land where 4540 is. With 287
    // pictures the last index is 286.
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
    // The addresses are kept to show that the next call leaves the loaded pictures in place; a
    // reload could give equal pixels at other addresses.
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
            // Alpha is halved with whole-number division, so an opaque 255 becomes 127.
            EXPECT_EQ(g >> 24, (n >> 24) / 2) << x << "," << y;
            // Colour is checked only where the normal picture is fully opaque. Equal red and blue
            // stand for grey, and 128 is the darkest value allowed.
            if ((n >> 24) == 0xFF) {
                sawInk = true;
                EXPECT_EQ((g >> 16) & 0xFF, g & 0xFF) << "grey";
                EXPECT_GE(g & 0xFF, 128u) << "lightened";
            }
        }
    // Without an opaque pixel the colour checks above would never have run.
    EXPECT_TRUE(sawInk);
}

TEST_F(ToolbarImagesTest, ButtonBitmapIsOliveWithThePictureOver) {
    TToolbarSettings settings;
    Images.LoadImages(settings);
    TImage none;
    // No picture belongs to this id, so the whole bitmap must be the mask colour.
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
    // Of the 256 pixels fewer than 216 may keep the mask colour, so at least 41 must be drawn.
    EXPECT_LT(olive, 256 - 40) << "the picture is drawn";
}

TEST_F(ToolbarImagesTest, ColorBarFollowsTheToolColour) {
    struct Case {
        int32_t Id;
        int32_t Highlight;
        bool Drawn;
        const char* Why;
    };
    // The highlight colour has red in its low byte, so 0x00FFFF is full red and green without
    // blue, which reads as 0xFFFFFF00 in the ARGB image.
    for (const Case& c : std::vector<Case>{{704, 0x00FFFF, true, "yellow highlight"},
                                           {704, kUndefinedAttr, false, "undefined draws nothing"},
                                           {12120, 0x00FFFF, false, "only 704 and 705 have a bar"}}) {
        SCOPED_TRACE(c.Why);
        // Set before drawing, because DrawColorBar is given only the command id and takes the
        // colour from the options.
        Options().Internal.HiliteCol = c.Highlight;
        TImage image(23, 22, TImageFormat::Argb32);
        image.Fill(0xFFFFFFFF);
        auto dc = platform::CreateMemoryDC(&image);
        DrawColorBar(*dc, {0, 0, 23, 22}, c.Id);
        // The point (10, 15) lies inside the bar rectangle checked below, so it tells whether a
        // bar was drawn.
        EXPECT_EQ(image.Pixel(10, 15) == 0xFFFFFF00u, c.Drawn);
    }
    // In a 23 by 22 button the bar is 16 wide and 4 high, and ends 4 pixels short of the right and
    // bottom edges.
    EXPECT_EQ(ColorBarRect({0, 0, 23, 22}), (platform::TRect{3, 14, 19, 18}));
}

bool SamePicture(const TImage& a, const TImage& b) {
    // The sizes are compared first, so the loop never reads b outside its bounds.
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (StraightPixel(a, x, y) != StraightPixel(b, x, y))
                return false;
    return true;
}

// The lettered "?" badges that stood in for missing pictures, one per colour
// of the command blocks (tests/data/pictures/placeholder-badges.png).
std::vector<TImage> PlaceholderBadges() {
    std::ifstream in(std::string(QUL_TEST_DATA) + "/pictures/placeholder-badges.png", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const TImage strip = platform::DecodePngImage(bytes.data(), bytes.size());
    // The list cuts the strip into pictures 16 pixels wide. They are copied out because the list
    // ends with this function.
    platform::TImageList list(16);
    list.AddStrip(strip);
    std::vector<TImage> badges;
    for (int32_t i = 0; i < list.Count(); ++i)
        badges.push_back(*list.Image(i));
    return badges;
}

// Only positive tags are taken as command ids. Submenus are walked whatever the tag of the item
// that holds them.
void CollectTags(const TMenuItem& parent, std::set<int32_t>& ids) {
    for (int i = 0; i < parent.Count(); ++i) {
        const TMenuItem& item = parent.Item(i);
        if (item.Tag > 0)
            ids.insert(item.Tag);
        CollectTags(item, ids);
    }
}

// The commands of the built-in menus and of the default and alternative
// toolbars.
std::set<int32_t> MenuAndToolbarCommands() {
    // A set, because the same command can stand in several menus and toolbars and needs checking
    // only once.
    std::set<int32_t> commands;
    for (const char* name : {"CASE", "CLIPBRD", "DBLDWRD", "DOCBAR", "EMAIL", "FAVORITES", "FIELD", "FMTPALEDIT",
                             "HLINK", "HSCRLBAR", "INSFILE", "INSPIC", "INSSECTBREAK", "LIST", "LNGHIST", "MAIN",
                             "MSPLTWRD", "NOTE", "NOTEREF", "OBJ", "OPEN", "RULER", "SAVEDOCAS", "STATBAR", "SYMBOL",
                             "TOC", "TXTFMT", "VERRULER", "VSCRLBAR"}) {
        TMenu menu;
        LoadMenuFromResource(menu, name, false);
        EXPECT_GT(menu.Items().Count(), 0) << name;
        CollectTags(menu.Items(), commands);
    }
    for (int slot = 0; slot < kToolbarSlotCount; ++slot) {
        commands.insert(BuiltInToolbarCommands(slot).begin(), BuiltInToolbarCommands(slot).end());
        commands.insert(BuiltInToolbarAlternativeCommands(slot).begin(), BuiltInToolbarAlternativeCommands(slot).end());
    }
    return commands;
}

// A lettered badge: a plate of one flat colour, letters on it, that fills
// most of the picture. A drawn or theme picture has no colour over half of it.
bool IsLetteredBadge(const TImage& picture) {
    // Counts exact colours, leaving out white and whatever is not fully opaque, so that letters
    // and clear background do not count as a plate.
    std::map<uint32_t, int> counts;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const uint32_t p = StraightPixel(picture, x, y);
            if (p >> 24 == 255 && (p & 0xFFFFFF) != 0xFFFFFF)
                ++counts[p];
        }
    int most = 0;
    for (const auto& [colour, count] : counts)
        most = std::max(most, count);
    // Doubling avoids a division: in a 16 by 16 picture the commonest colour must cover more than
    // 128 of the 256 pixels.
    return most * 2 > picture.Width() * picture.Height();
}

TEST_F(ToolbarImagesTest, NoCommandShowsAPlaceholder) {
    TToolbarSettings settings;
    Images.LoadImages(settings);
    const std::vector<TImage> badges = PlaceholderBadges();
    ASSERT_EQ(badges.size(), 4u);
    auto isPlaceholder = [&](const TImage& picture) {
        return std::any_of(badges.begin(), badges.end(), [&](const TImage& b) { return SamePicture(picture, b); });
    };
    // Proves that the comparison can succeed at all; otherwise the checks below would pass without
    // meaning anything.
    ASSERT_TRUE(isPlaceholder(badges[0])) << "the comparison finds a badge";

    const std::set<int32_t> commands = MenuAndToolbarCommands();
    int pictured = 0;
    for (int32_t id : commands)
        if (const TImage* picture = Images.Normal().Image(Images.ButtonImageIndex(id))) {
            ++pictured;
            EXPECT_FALSE(isPlaceholder(*picture)) << "command " << id;
        }
    // Guards against a loop that skipped nearly all commands and so checked almost nothing.
    EXPECT_GT(pictured, 100);

    // The pictures that only dialogs and panels ask for, by their own ids.
    for (size_t i = 0; i < Images.Ids().size(); ++i)
        EXPECT_FALSE(isPlaceholder(*Images.Normal().Image(int32_t(i)))) << "picture " << Images.Ids()[i];
}

TEST_F(ToolbarImagesTest, NoPictureIsALetteredBadge) {
    TToolbarSettings settings;
    Images.LoadImages(settings);
    // A badge of the old strip (two letters on a blue plate) is found.
    TImage badge(16, 16, TImageFormat::Argb32);
    badge.Fill(0xFF3465A4);
    // Ten white pixels leave 246 of 256 in the plate colour, far above half.
    for (int x = 3; x < 13; ++x)
        badge.SetPixel(x, 7, 0xFFFFFFFF);
    ASSERT_TRUE(IsLetteredBadge(badge));

    int pictured = 0;
    for (int32_t id : MenuAndToolbarCommands())
        if (const TImage* picture = Images.Normal().Image(Images.ButtonImageIndex(id))) {
            ++pictured;
            EXPECT_FALSE(IsLetteredBadge(*picture)) << "command " << id;
        }
    EXPECT_GT(pictured, 100);
    // Nor those of the Customize lists and the dialogs, by their own ids.
    for (size_t i = 0; i < Images.Ids().size(); ++i)
        EXPECT_FALSE(IsLetteredBadge(*Images.Normal().Image(int32_t(i)))) << "picture " << Images.Ids()[i];
}

TEST_F(ToolbarImagesTest, PicturesOfNeighbouringCommandsDiffer) {
    TToolbarSettings settings;
    Images.LoadImages(settings);
    struct Group {
        std::vector<int32_t> Ids;
        const char* What;
    };
    for (const Group& g : std::vector<Group>{
             {{4231, 4233, 4237, 4230, 4232}, "browse objects: picture, section, bookmark, find, heading"},
             {{4225, 4226, 4227}, "previous, next and select browse object"},
             {{3930, 3931, 150340}, "sort ascending, descending, by frequency"},
             {{895, 896, 897, 898}, "the word-count window's options"},
             {{6550, 6551}, "expand and collapse all"},
             {{150230, 150231, 150235, 150240, 150250}, "side panel tabs"},
             {{1000001000, 1000001010, 1000001020, 1000001030, 1000001040, 1000001050}, "clip folders"},
             {{1000010000, 1000010001}, "list gallery buttons"},
             {{1000010010, 1000010011}, "view buttons"},
         }) {
        SCOPED_TRACE(g.What);
        for (size_t i = 0; i < g.Ids.size(); ++i)
            for (size_t j = i + 1; j < g.Ids.size(); ++j) {
                const TImage* a = Images.Normal().Image(Images.ButtonImageIndex(g.Ids[i]));
                const TImage* b = Images.Normal().Image(Images.ButtonImageIndex(g.Ids[j]));
                // Both pictures must exist before they are dereferenced, and a missing one ends
                // the test here.
                ASSERT_TRUE(a && b) << g.Ids[i] << " " << g.Ids[j];
                EXPECT_FALSE(SamePicture(*a, *b)) << g.Ids[i] << " and " << g.Ids[j];
            }
    }
}

} // namespace
