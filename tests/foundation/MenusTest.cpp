/*
 * Checks how menus are built from a binary description or a named resource, searched by tag,
 * measured and drawn. A small builder writes descriptions, and a text dump of the finished tree is
 * compared as a whole. Behaviour that depends on the application comes from the shared record
 * behind MenuServices, so tests that change it hold a guard that restores it. For measuring and
 * drawing, a surface with fixed character sizes records what is drawn, so positions can be checked
 * without real fonts.
 */
#include "foundation/base/Errors.h"
#include "foundation/ui/Menus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Restores the command manager's defaults.
class MenuServicesGuard {
public:
    // MenuServices returns a reference to one shared record; the copy saves the callbacks as a
    // whole, and the destructor writes them back.
    MenuServicesGuard() : m_saved(MenuServices()) {}
    ~MenuServicesGuard() { MenuServices() = m_saved; }

private:
    TMenuServices m_saved;
};

// A description written the way the binary format reads.
struct Description {
    std::vector<uint8_t> Bytes;
    // An item is a length byte, the caption and the id in four bytes with the low one first: A
    // with id 1 gives 1, 'A', 1, 0, 0, 0. A caption has to be shorter than 254 bytes, as 254 and
    // 255 in the place of the length mark the start and end of a submenu.
    Description& Item(const std::string& caption, int32_t id) {
        Bytes.push_back(uint8_t(caption.size()));
        Bytes.insert(Bytes.end(), caption.begin(), caption.end());
        for (int i = 0; i < 4; ++i)
            Bytes.push_back(uint8_t(uint32_t(id) >> (8 * i)));
        return *this;
    }
    // The submenu belongs to the item written just before it, and End returns to that item's
    // level.
    Description& Sub() { Bytes.push_back(254); return *this; }
    Description& End() { Bytes.push_back(255); return *this; }
};

void DumpItem(const TMenuItem& parent, int depth, std::string& out) {
    for (int i = 0; i < parent.Count(); ++i) {
        const TMenuItem& item = parent.Item(i);
        out += std::string(size_t(depth) * 2, ' ') + item.Caption + " " + std::to_string(item.Tag) +
               (item.Enabled ? "" : " [-]") + "\n";
        DumpItem(item, depth + 1, out);
    }
}

std::string Dump(const TMenu& menu) {
    std::string out;
    DumpItem(menu.Items(), 0, out);
    return out;
}

bool Build(TMenu& menu, const Description& d) { return BuildMenuFromData(menu, d.Bytes.data(), d.Bytes.size()); }

} // namespace

TEST(MenusTest, ResourceBuildsAsItsTree) {
    MenuServicesGuard guard;
    TMenu menu(TMenu::TKind::Main);
    // The result tells whether the menu had to be cleaned and should be saved again; a resource
    // that builds as it stands gives false.
    EXPECT_FALSE(LoadMenuFromResource(menu, "TESTMENU", true));
    EXPECT_TRUE(menu.OwnerDraw);
    EXPECT_EQ(Dump(menu),
              "&File 0\n"
              "  &New 0\n"
              "    &Document 100\n"
              "    - 0\n"
              "    &Template... 101\n"
              "  &Open...\tCtrl+O 120\n"
              "  Document Project 1310\n"
              "    &New 1311\n"
              "    &Open... 1312\n"
              "    &Save 1313\n"
              "    Save &As... 1314\n"
              "    &Close 1315\n"
              "  - 0\n"
              "  E&xit 130\n"
              "&View 0\n"
              "  Toolbars 6030\n"
              "    &Standard 6040\n"
              "    &Formatting 6041\n"
              "    &Extended 6042\n"
              "    - 0\n"
              "    &Large Buttons 6250\n"
              "    &Drop Down Menus 6270\n"
              "    Combo &Box Hints 6280\n"
              "    - 0\n"
              "    &Customize... 6220\n"
              "  &Ruler 8100\n"
              "&Help 0\n"
              "  &Contents 100\n");
}

TEST(MenusTest, AMissingResourceBuildsNothing) {
    TMenu menu;
    EXPECT_FALSE(LoadMenuFromResource(menu, "NOSUCHMENU", false));
    EXPECT_EQ(menu.Items().Count(), 0);
}

TEST(MenusTest, RunTimeSubmenusDropTheChildrenACustomisedMenuGaveThem) {
    MenuServicesGuard guard;
    TMenu menu;
    Description d;
    // Command 1310 gets its submenu when the menu is built, so the two stored items below it are
    // read and discarded in favour of the five entries 1311 to 1315. The discarding is what makes
    // the result true.
    d.Item("&File", 0).Sub().Item("Project", 1310).Sub().Item("Stray", 777).Item("Other", 778).End()
        .Item("E&xit", 130).End();
    EXPECT_TRUE(Build(menu, d)) << "the cleaned menu must be saved";
    TMenuItem& project = menu.Items().Item(0).Item(0);
    ASSERT_EQ(project.Count(), 5);
    EXPECT_EQ(project.Item(4).Tag, 1315);
    EXPECT_EQ(menu.Items().Item(0).Item(1).Tag, 130) << "reading goes on after the submenu";
}

TEST(MenusTest, EmptyPlaceholdersOnlyWhileCustomising) {
    MenuServicesGuard guard;
    Description d;
    // In normal use the placeholder is dropped and Sub ends up without children. While customising
    // it is shown as a disabled (Empty) entry, command 1310 gets no submenu, and 1310 and 660 take
    // their captions from CommandHint.
    d.Item("Sub", 0).Sub().Item("whatever", kEmptyPlaceholderCommand).End().Item("Project", 1310).Item("Recent", 660);
    TMenu used;
    Build(used, d);
    EXPECT_EQ(Dump(used), "Sub 0\nDocument Project 1310\n" + std::string(
        "  &New 1311\n  &Open... 1312\n  &Save 1313\n  Save &As... 1314\n  &Close 1315\n") + "Recent 660\n");

    MenuServices().CustomizingMenus = [] { return true; };
    MenuServices().CommandHint = [](int32_t id) { return "hint " + std::to_string(id); };
    TMenu customised;
    EXPECT_FALSE(Build(customised, d));
    EXPECT_EQ(Dump(customised), "Sub 0\n  (Empty) 1000002000 [-]\nhint 1310 1310\nhint 660 660\n");
}

TEST(MenusTest, DamagedDescriptionsThrowAndLeaveTheMenu) {
    struct Case { std::vector<uint8_t> Bytes; size_t Offset; const char* Why; };
    Description good;
    good.Item("A", 1);
    std::vector<uint8_t> cut = good.Bytes;
    cut.pop_back();
    // Offset is where the record that cannot be read starts, counted from 0. The good item takes
    // bytes 0 to 5 and its submenu mark is byte 6, so the second mark is found at 7. An id cut
    // short is reported at 0, the start of its item, not at the cut.
    for (const Case& c : std::vector<Case>{
             {{254}, 0, "a submenu before any item"},
             {cut, 0, "an id cut short"},
             {{9, 'a', 'b'}, 0, "a caption longer than the data"},
             {[&] { auto b = good.Bytes; b.push_back(254); b.push_back(254); return b; }(), 7,
              "a submenu starting with a submenu"},
         }) {
        SCOPED_TRACE(c.Why);
        TMenu menu;
        // An item already present shows that nothing is added or removed when reading fails, even
        // in the last row, where a complete item comes before the damage.
        menu.Items().Add(std::make_unique<TMenuItem>("kept", 5));
        try {
            BuildMenuFromData(menu, c.Bytes.data(), c.Bytes.size());
            ADD_FAILURE() << "no error";
        } catch (const EFormatError& e) {
            EXPECT_EQ(e.Offset, c.Offset);
        }
        EXPECT_EQ(Dump(menu), "kept 5\n");
    }
}

TEST(MenusTest, AStrayLevelEndAtTheTopStopsReading) {
    TMenu menu;
    Description d;
    // B is not read and no error is raised: an end mark without an open submenu counts as the end
    // of the description.
    d.Item("A", 1).End().Item("B", 2);
    Build(menu, d);
    EXPECT_EQ(Dump(menu), "A 1\n");
}

TEST(MenusTest, FindMenuItemByTagSearchesFromTheLastBranchSubmenusFirst) {
    TMenu menu;
    Description d;
    // Tag 7 occurs three times. The search rejects last, goes into the submenu of header and finds
    // inner there, before it looks at header or first.
    d.Item("first", 7).Item("header", 7).Sub().Item("inner", 7).Item("other", 8).End().Item("last", 9);
    Build(menu, d);
    EXPECT_EQ(FindMenuItemByTag(menu, 7)->Caption, "inner") << "a submenu's items before its header";
    EXPECT_EQ(FindMenuItemByTag(menu, 9)->Caption, "last");
    EXPECT_EQ(FindMenuItemByTag(menu, 42), nullptr);

    TMenu resource;
    LoadMenuFromResource(resource, "TESTMENU", false);
    // Both &Document and &Contents have tag 100, and &Help is the last top-level branch.
    EXPECT_EQ(FindMenuItemByTag(resource, 100)->Caption, "&Contents") << "the last top-level branch first";
}

// --- Measuring and drawing ---------------------------------------------------

namespace {

// Every character 6 pixels wide and 13 high; draws nothing but records.
struct FixedSurface final : platform::TMenuSurface {
    // Image is declared before Dc because Dc is created on it: members are initialised in this
    // order and destroyed in the reverse one, so the picture outlives the device context.
    platform::TImage Image{60, 20, platform::TImageFormat::Argb32};
    std::unique_ptr<platform::TMemoryDC> Dc = platform::CreateMemoryDC(&Image);
    std::vector<std::u16string> Texts;
    struct Placed {
        platform::TRect Rect;
        bool RightAligned;
    };
    std::vector<Placed> TextRects;
    std::vector<platform::TPoint> Pictures;
    std::vector<platform::TMenuEdge> Edges;
    int Glyphs = 0;

    platform::TDeviceContext& DC() override { return *Dc; }
    int32_t TextWidth(std::u16string_view text, bool bold) override { return int32_t(text.size()) * (bold ? 7 : 6); }
    int32_t TextHeight(std::u16string_view, bool) override { return 13; }
    void DrawText(const platform::TRect& rect, std::u16string_view text, platform::TColorRef, bool, bool rightAligned,
                  bool) override {
        // Text and rectangle are stored under the same index, and calls stay in drawing order,
        // which the checks on caption and shortcut rely on.
        Texts.emplace_back(text);
        TextRects.push_back({rect, rightAligned});
    }
    void DrawPicture(int32_t x, int32_t y, const platform::TImage&) override { Pictures.push_back({x, y}); }
    void DrawEdge(const platform::TRect&, platform::TMenuEdge edge) override { Edges.push_back(edge); }
    void DrawCheckGlyph(int32_t, int32_t, platform::TColorRef) override { ++Glyphs; }
    int32_t CheckGlyphWidth() override { return 13; }
    int32_t CheckGlyphHeight() override { return 12; }
};

struct OneImage final : TMenuImageList {
    platform::TImage Picture{16, 16, platform::TImageFormat::Argb32};
    const platform::TImage* Image(int32_t index) const override { return index == 3 ? &Picture : nullptr; }
};

} // namespace

TEST(MenusTest, MeasuringSeparatorsAndTheItemsOwnHandler) {
    MenuServicesGuard guard;
    TMenu menu;
    menu.Images = std::make_shared<OneImage>();
    TMenuItem& sep = menu.Items().Add(std::make_unique<TMenuItem>("-", 0));
    TMenuItem& zero = menu.Items().Add(std::make_unique<TMenuItem>("Zero", 2));
    FixedSurface s;
    int32_t w = 0, h = 0;
    MeasureItem(sep, s, w, false, h);
    EXPECT_EQ(h, 9);
    EXPECT_EQ(w, -2 + 6 + 7);
    MeasureItem(zero, s, w, false, h);
    EXPECT_EQ(h, platform::MenuItemHeight() + 1) << "a drop-down item is a pixel taller than a bar item";
    zero.OnMeasureItem = [](TMenuItem&, platform::TMenuSurface&, int32_t& width, int32_t&) { width = 99; };
    MeasureItem(zero, s, w, false, h);
    EXPECT_EQ(w, 99);
}

// The width an item is measured at holds all of its text as it is drawn:
// the caption (and the shortcut, right-aligned, with a gap between them)
// lies inside the item, left of the room the toolkit keeps for a submenu
// arrow; the picture sits in the image column before the text.
TEST(MenusTest, ItemsAreMeasuredAsTheyAreDrawn) {
    MenuServicesGuard guard;
    // Command 1 has the picture at index 3, command 2 gets index 0 and the others -1; neither of
    // the last two draws a picture.
    MenuServices().ButtonImageIndex = [](int32_t id) { return id == 1 ? 3 : id == 2 ? 0 : -1; };
    struct Case {
        const char* Caption;
        int32_t Command;
        bool Images, TopLevel, Checked, Default;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {"Encrypted Document (&COD)", 5, false, false, false, false, "no image column: once cut short"},
             {"Encrypted Document (&COD)", 5, true, false, false, false, "an image column without a picture"},
             {"Open\tCtrl+O", 5, false, false, false, false, "a shortcut without images: once overlapping"},
             {"Open\tCtrl+O", 1, true, false, false, false, "a shortcut after a picture"},
             {"Open\tCtrl+O", 1, true, false, true, false, "checked: the glyph box grows"},
             {"&Ruler", 5, true, false, true, false, "the check glyph"},
             {"Rich Text Format (&RTF)", 1, true, false, false, true, "the default item in bold"},
             {"Zero", 2, true, false, false, false, "image index 0 is no picture"},
             {"&File", 0, true, true, false, false, "a menu-bar item"},
             {"&Open", 1, true, true, false, false, "a menu-bar item with a picture"},
             {"", 5, false, false, false, false, "an empty text measures as a blank"},
         }) {
        SCOPED_TRACE(c.Why);
        TMenu menu;
        if (c.Images)
            menu.Images = std::make_shared<OneImage>();
        TMenuItem& item = menu.Items().Add(std::make_unique<TMenuItem>(c.Caption, c.Command));
        item.Checked = c.Checked;
        item.Default = c.Default;
        FixedSurface s;
        int32_t w = 0, h = 0;
        MeasureItem(item, s, w, c.TopLevel, h);
        // The item is drawn in exactly the size it was measured at, on the same surface, so too
        // small a width shows as text beyond an edge.
        const platform::TRect r{0, 0, w, h};
        AdvancedDrawItem(item, s, r, 0, c.TopLevel);
        ASSERT_EQ(s.TextRects.size(), s.Texts.size());
        ASSERT_FALSE(s.Texts.empty());
        // Text in a menu-bar item may run to one pixel before the right edge, in a drop-down item
        // up to the arrow's room. A shortcut may go to the edge itself.
        const int32_t rightEnd = r.Right - (c.TopLevel ? 1 : platform::SubmenuArrowRoom());
        int32_t leftEnd = 0;
        for (size_t i = 0; i < s.Texts.size(); ++i) {
            SCOPED_TRACE(std::string(s.Texts[i].begin(), s.Texts[i].end()));
            const FixedSurface::Placed& p = s.TextRects[i];
            const int32_t width = s.TextWidth(s.Texts[i], c.Default);
            // A right-aligned text is placed from its right edge: Ctrl+O takes 6 * 6 = 36 pixels,
            // so it starts 36 to the left of it.
            const int32_t left = p.RightAligned ? p.Rect.Right - width : p.Rect.Left;
            EXPECT_GE(left, 0);
            EXPECT_LE(left + width, p.RightAligned ? r.Right : rightEnd);
            // leftEnd holds the end of the caption by now, as the caption is drawn before the
            // shortcut; the other order would compare with 0.
            if (p.RightAligned)
                EXPECT_GE(left, leftEnd + 8) << "the shortcut keeps apart from the caption";
            else
                leftEnd = left + width;
            if (!s.Pictures.empty()) {
                EXPECT_GE(left, s.Pictures.front().X + 16) << "the text starts after the picture";
            }
        }
        EXPECT_EQ(s.Pictures.size(), c.Images && c.Command == 1 ? 1u : 0u);
    }
}

TEST(MenusTest, CheckedItemsShowTheCheckGlyphOrTheirImageSunken) {
    MenuServicesGuard guard;
    // Index 0 counts as no picture, so the plain item has to show the check glyph, while the other
    // has picture 3.
    MenuServices().ButtonImageIndex = [](int32_t id) { return id == 1 ? 3 : 0; };
    TMenu menu;
    menu.Images = menu.DisabledImages = std::make_shared<OneImage>();
    TMenuItem& withImage = menu.Items().Add(std::make_unique<TMenuItem>("Ruler\tF2", 1));
    TMenuItem& plain = menu.Items().Add(std::make_unique<TMenuItem>("Plain", 2));
    withImage.Checked = plain.Checked = true;
    const platform::TRect r{0, 0, 60, 20};

    FixedSurface glyph;
    AdvancedDrawItem(plain, glyph, r, 0, false);
    EXPECT_EQ(glyph.Glyphs, 7) << "a halo of six, then the mark";
    EXPECT_EQ(glyph.Edges, std::vector{platform::TMenuEdge::SunkenOuter});

    FixedSurface image;
    AdvancedDrawItem(withImage, image, r, 0, false);
    EXPECT_EQ(image.Glyphs, 0);
    EXPECT_EQ(image.Edges, std::vector{platform::TMenuEdge::SunkenOuter});
    EXPECT_EQ(image.Texts, (std::vector<std::u16string>{u"Ruler", u"F2"})) << "the shortcut apart";
    const platform::TColorRef window = platform::MenuColors().Window;
    // The glyph box starts at (2, 1) and grew to (19, 18): a dither of every second pixel.
    EXPECT_NE(image.Image.Pixel(2, 1) & 0xFFFFFF, image.Image.Pixel(3, 1) & 0xFFFFFF);
    // The dither alternates with the window colour, which falls on (3, 1); its neighbour at (2, 1)
    // has the other colour.
    EXPECT_EQ(image.Dc->GetPixel(3, 1), window);

    plain.Enabled = false;
    FixedSurface disabled;
    // Disabled, the mark is drawn once without its halo, and the text twice, since the embossed
    // look is made of two drawings.
    AdvancedDrawItem(plain, disabled, r, 0, false);
    EXPECT_EQ(disabled.Glyphs, 1);
    EXPECT_TRUE(disabled.Edges.empty()) << "no frame for a disabled item";
    EXPECT_EQ(disabled.Texts.size(), 2u) << "a disabled text is drawn embossed";

    plain.Enabled = true;
    plain.Checked = false;
    FixedSurface none;
    AdvancedDrawItem(plain, none, r, 0, false);
    EXPECT_EQ(none.Glyphs, 0);
    EXPECT_TRUE(none.Edges.empty());
}

TEST(MenusTest, AnItemsOwnDrawingReplacesAllOfIt) {
    TMenu menu;
    menu.OwnerDraw = true;
    TMenuItem& item = menu.Items().Add(std::make_unique<TMenuItem>("Own", 1));
    int calls = 0;
    // The handler draws nothing, so any text recorded on the surface would come from the standard
    // drawing.
    item.OnDrawItem = [&](TMenuItem&, platform::TMenuSurface&, const platform::TRect&, uint32_t) { ++calls; };
    FixedSurface s;
    AdvancedDrawItem(item, s, {0, 0, 60, 20}, 0, false);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(s.Texts.empty());
}
