#include "foundation/base/Errors.h"
#include "foundation/ui/Menus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Restores the command manager's defaults.
class MenuServicesGuard {
public:
    MenuServicesGuard() : m_saved(MenuServices()) {}
    ~MenuServicesGuard() { MenuServices() = m_saved; }

private:
    TMenuServices m_saved;
};

// A description written the way the binary format reads.
struct Description {
    std::vector<uint8_t> Bytes;
    Description& Item(const std::string& caption, int32_t id) {
        Bytes.push_back(uint8_t(caption.size()));
        Bytes.insert(Bytes.end(), caption.begin(), caption.end());
        for (int i = 0; i < 4; ++i)
            Bytes.push_back(uint8_t(uint32_t(id) >> (8 * i)));
        return *this;
    }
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
    for (const Case& c : std::vector<Case>{
             {{254}, 0, "a submenu before any item"},
             {cut, 0, "an id cut short"},
             {{9, 'a', 'b'}, 0, "a caption longer than the data"},
             {[&] { auto b = good.Bytes; b.push_back(254); b.push_back(254); return b; }(), 7,
              "a submenu starting with a submenu"},
         }) {
        SCOPED_TRACE(c.Why);
        TMenu menu;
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
    d.Item("A", 1).End().Item("B", 2);
    Build(menu, d);
    EXPECT_EQ(Dump(menu), "A 1\n");
}

TEST(MenusTest, FindMenuItemByTagSearchesFromTheLastBranchSubmenusFirst) {
    TMenu menu;
    Description d;
    d.Item("first", 7).Item("header", 7).Sub().Item("inner", 7).Item("other", 8).End().Item("last", 9);
    Build(menu, d);
    EXPECT_EQ(FindMenuItemByTag(menu, 7)->Caption, "inner") << "a submenu's items before its header";
    EXPECT_EQ(FindMenuItemByTag(menu, 9)->Caption, "last");
    EXPECT_EQ(FindMenuItemByTag(menu, 42), nullptr);

    TMenu resource;
    LoadMenuFromResource(resource, "TESTMENU", false);
    EXPECT_EQ(FindMenuItemByTag(resource, 100)->Caption, "&Contents") << "the last top-level branch first";
}

// --- Measuring and drawing ---------------------------------------------------

namespace {

// Every character 6 pixels wide and 13 high; draws nothing but records.
struct FixedSurface final : platform::TMenuSurface {
    platform::TImage Image{60, 20, platform::TImageFormat::Argb32};
    std::unique_ptr<platform::TMemoryDC> Dc = platform::CreateMemoryDC(&Image);
    std::vector<std::u16string> Texts;
    std::vector<platform::TMenuEdge> Edges;
    int Glyphs = 0;

    platform::TDeviceContext& DC() override { return *Dc; }
    int32_t TextWidth(std::u16string_view text, bool bold) override { return int32_t(text.size()) * (bold ? 7 : 6); }
    int32_t TextHeight(std::u16string_view, bool) override { return 13; }
    void DrawText(const platform::TRect&, std::u16string_view text, platform::TColorRef, bool, bool, bool) override {
        Texts.emplace_back(text);
    }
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

TEST(MenusTest, MeasureItemWidths) {
    MenuServicesGuard guard;
    MenuServices().ButtonImageIndex = [](int32_t id) { return id == 1 ? 3 : id == 2 ? 0 : -1; };
    TMenu menu;
    TMenuItem& a = menu.Items().Add(std::make_unique<TMenuItem>("Open\tCtrl+O", 1)); // 4 + 6 characters
    TMenuItem& sep = menu.Items().Add(std::make_unique<TMenuItem>("-", 0));
    TMenuItem& zero = menu.Items().Add(std::make_unique<TMenuItem>("Zero", 2));
    FixedSurface s;
    int32_t w = 0, h = 0;
    MeasureItem(a, s, w, false, h);
    EXPECT_EQ(w, -7 + 24 + 36 + 15 + 7) << "no images in the menu";
    MeasureItem(sep, s, w, false, h);
    EXPECT_EQ(h, 9);
    EXPECT_EQ(w, -2 + 6 + 7);

    menu.Images = std::make_shared<OneImage>();
    MeasureItem(a, s, w, false, h);
    EXPECT_EQ(w, 18 + 15 + 24 + 36 + 15 + 7) << "an image column and its gap";
    MeasureItem(a, s, w, true, h);
    EXPECT_EQ(w, 18 + 60 + 6 + 7) << "a menu-bar item with an image";
    MeasureItem(zero, s, w, true, h);
    EXPECT_EQ(w, -7 + 24 + 7) << "image index 0 is no image";

    TMenuItem empty;
    MeasureItem(empty, s, w, true, h);
    EXPECT_EQ(w, -7 + 6 + 7) << "an empty text measures as a blank";
    zero.OnMeasureItem = [](TMenuItem&, platform::TMenuSurface&, int32_t& width, int32_t&) { width = 99; };
    MeasureItem(zero, s, w, false, h);
    EXPECT_EQ(w, 99);
}

TEST(MenusTest, CheckedItemsShowTheCheckGlyphOrTheirImageSunken) {
    MenuServicesGuard guard;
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
    EXPECT_EQ(image.Dc->GetPixel(3, 1), window);

    plain.Enabled = false;
    FixedSurface disabled;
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
    item.OnDrawItem = [&](TMenuItem&, platform::TMenuSurface&, const platform::TRect&, uint32_t) { ++calls; };
    FixedSurface s;
    AdvancedDrawItem(item, s, {0, 0, 60, 20}, 0, false);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(s.Texts.empty());
}
