/*
 * Checks colour schemes, their text form, the colour names and the manager that turns schemes into
 * palettes. A scheme stores a value or a default marker for each element, and GetColor looks a
 * default up when asked, partly through the system colour source. The fixture supplies that
 * source, so a test can change the window text colour midway and see who notices. Applying a
 * scheme to the manager resolves it into the custom palette and calls the relayout hook, which the
 * fixture counts; a separate default palette can be made current instead.
 */
#include "foundation/drawing/Colors.h"
#include "foundation/settings/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Installs its own system colours and relayout hook and takes them out again.
class ColorsTest : public testing::Test {
protected:
    void SetUp() override {
        // Each system colour gets a value of its own, so a lookup of the wrong one shows. The
        // window text is read from the member at every request, which lets a test change it later.
        SetSystemColorSource([this](TSystemColor which) {
            switch (which) {
            case TSystemColor::WindowText: return m_windowText;
            case TSystemColor::Window: return TColor{0x101010};
            case TSystemColor::ButtonFace: return TColor{0x202020};
            case TSystemColor::ButtonShadow: return TColor{0x303030};
            case TSystemColor::ButtonHighlight: return TColor{0x404040};
            }
            return TColor{0};
        });
        SetRelayoutAllDocuments([this] { ++m_relayouts; });
    }
    // Both hooks hold a pointer to this fixture, which gtest destroys after the test; left
    // installed, they would reach into a dead object.
    void TearDown() override {
        SetSystemColorSource(nullptr);
        SetRelayoutAllDocuments(nullptr);
    }

    TColor m_windowText = 0x0A0B0C;
    int m_relayouts = 0;
};

TColorScheme SchemeFromText(const std::string& text) {
    TColorScheme scheme;
    scheme.LoadFromText(text);
    return scheme;
}

// Copies the elements into a vector so that they can be compared with the expected lists.
std::vector<TColor> Colors(const TColorScheme& scheme) {
    return {scheme.Colors.begin(), scheme.Colors.end()};
}

}  // namespace

TEST_F(ColorsTest, SchemeTextLoadsWhatItHolds) {
    // Eight hex digits make one element, so the last three groups are 0x10, 0x11 and 0x12 rather
    // than ten to twelve.
    const std::string twelve = "00000001000000020000000300000004000000050000000600000007"
                               "0000000800000009000000100000001100000012";
    const std::string thirteen = twelve + "00ABCDEF";
    std::vector<TColor> twelveColors = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0x10, 0x11, 0x12, -1};
    std::vector<TColor> thirteenColors = twelveColors;
    thirteenColors[12] = 0xABCDEF;
    // -1 is the default marker: FFFFFFFF read as a signed 32-bit value.
    std::vector<TColor> none(13, -1);
    struct Case { std::string Text; std::vector<TColor> Expected; const char* Why; };
    // Groups sit at fixed places, so a damaged one still uses up its eight characters. In
    // "00GG0000000000FF" the first element stays at -1 and the second reads 000000FF.
    for (const Case& c : std::vector<Case>{
             {"", none, "empty text: all defaults"},
             {"0000FF0", none, "seven digits set nothing"},
             {"0000ff00FFFFFFFF00abcdef", {0xFF00, -1, 0xABCDEF, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
              "either case; FFFFFFFF is the default"},
             {"000000FF0000FF", {0xFF, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
              "a trailing part shorter than eight digits is ignored"},
             {twelve, twelveColors, "twelve colours leave the last element at its default"},
             {thirteen, thirteenColors, "thirteen colours reach the last ruler element"},
             {thirteen + "00112233", thirteenColors, "colours past the last element are ignored"},
             {"FF000000", {kColorAuto, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
              "high byte kept"},
             // Regression: settings text is user-editable; a damaged group must
             // not turn into some colour.
             {"00GG0000000000FF", {-1, 0xFF, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
              "a group that is not hex leaves its element at the default"},
             {"0000 0FF000000FF", {-1, 0xFF, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
              "blanks are not digits"}}) {
        SCOPED_TRACE(c.Why);
        TColorScheme scheme;
        scheme.Colors.fill(0x123456); // loading starts from all defaults
        scheme.LoadFromText(c.Text);
        EXPECT_EQ(Colors(scheme), c.Expected);
    }
}

TEST_F(ColorsTest, SchemeTextWritesUpperCaseAndDropsTrailingDefaults) {
    TColorScheme scheme;
    EXPECT_EQ(ColorSchemeToText(scheme), "") << "only defaults give the empty text";

    // Gives all 13 elements different values, so an element written in the wrong place would show.
    for (int i = 0; i < kSchemeElementCount; ++i) scheme.Colors[i] = 0xABCD00 + i;
    scheme.Colors[12] = kColorDefault;
    const std::string text = ColorSchemeToText(scheme);
    // Twelve elements of eight digits make 96. Reading the text back still gives an equal scheme,
    // because elements without a group load as defaults.
    EXPECT_EQ(text.size(), 96u) << "element 12 at its default is left out";
    EXPECT_EQ(text.substr(0, 16), "00ABCD0000ABCD01");
    EXPECT_TRUE(TColorManager::SchemesEqual(SchemeFromText(text), scheme));

    scheme.Colors[3] = kColorDefault; // an inner default is written
    scheme.Colors[12] = kColorAuto;
    const std::string full = ColorSchemeToText(scheme);
    EXPECT_EQ(full.size(), 104u);
    // Element 3 starts at 3 × 8 = 24. Its default has to be written because the place in the text
    // is all that tells the elements apart; element 12 follows at 96.
    EXPECT_EQ(full.substr(24, 8), "FFFFFFFF");
    EXPECT_EQ(full.substr(96), "FF000000");
    EXPECT_TRUE(TColorManager::SchemesEqual(SchemeFromText(full), scheme));
}

TEST_F(ColorsTest, SchemesRoundTripThroughAnIniFile) {
    // The process id keeps test programs that run at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("qul-colors-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "schemes.ini").string();

    std::vector<TColorScheme> schemes;
    for (int i = 0; i < kBuiltInColorSchemeCount; ++i) schemes.push_back(SchemeFromText(BuiltInColorScheme(i).Text));
    // Comes back from the file in upper case, which is why the schemes are compared below and not
    // their texts.
    TColorScheme lowerCase = SchemeFromText("00abcdef");
    schemes.push_back(lowerCase);
    {
        // The block ends the writer's life before the file is opened again for reading.
        TIniFile out(path, true);
        out.OpenSection("ColorScheme\\UsrSchemes");
        for (size_t i = 0; i < schemes.size(); ++i)
            out.WriteString("Data" + std::to_string(i), ColorSchemeToText(schemes[i]));
        ASSERT_TRUE(out.Save());
    }
    TIniFile in(path, false);
    in.OpenSection("ColorScheme\\UsrSchemes");
    for (size_t i = 0; i < schemes.size(); ++i) {
        SCOPED_TRACE(i);
        const TColorScheme back = SchemeFromText(in.ReadString("Data" + std::to_string(i), "missing"));
        EXPECT_TRUE(TColorManager::SchemesEqual(back, schemes[i]));
    }
    fs::remove_all(dir);
}

TEST_F(ColorsTest, BuiltInSchemesAreWholeHexTexts) {
    EXPECT_STREQ(BuiltInColorScheme(0).Name, "Standard");
    EXPECT_STREQ(BuiltInColorScheme(0).Text, "");
    for (int i = 0; i < kBuiltInColorSchemeCount; ++i) {
        const TBuiltInColorScheme& builtIn = BuiltInColorScheme(i);
        SCOPED_TRACE(builtIn.Name);
        std::string text = builtIn.Text;
        EXPECT_EQ(text.size() % 8, 0u);
        // Every group is read: writing gives the same text, less trailing defaults.
        while (text.size() >= 8 && text.substr(text.size() - 8) == "FFFFFFFF") text.resize(text.size() - 8);
        // The texts are compared digit by digit, so a built-in scheme has to be written in upper
        // case to pass.
        EXPECT_EQ(ColorSchemeToText(SchemeFromText(builtIn.Text)), text);
    }
    const TColorScheme deepBlue = SchemeFromText(BuiltInColorScheme(1).Text);
    EXPECT_EQ(deepBlue.Colors[11], 0x808080) << "the ruler colours of 13-colour schemes take effect";
    const TColorScheme tomato = SchemeFromText(BuiltInColorScheme(3).Text);
    EXPECT_EQ(tomato.Colors[12], 0xFFFF00);
}

TEST_F(ColorsTest, DefaultsAreFixedOrFollowTheSystem) {
    const TColorScheme scheme; // all defaults
    // Red is the low byte of a colour and blue the high one, so 0xFF0000 is blue and 0x0000FF red.
    EXPECT_EQ(scheme.GetColor(kSchemePageMarginBorder), 0xFF0000) << "fixed blue";
    EXPECT_EQ(scheme.GetColor(kSchemeRulerNewTabPosition), 0x0000FF) << "fixed red";
    EXPECT_EQ(scheme.GetColor(kSchemeAutoText), 0x0A0B0C);
    EXPECT_EQ(scheme.GetColor(kSchemePageBackground), 0x101010);
    EXPECT_EQ(scheme.GetColor(kSchemeInterpageSpace), 0x303030);
    EXPECT_EQ(scheme.GetColor(kSchemeRulerBackground), 0x202020);
    m_windowText = 0x445566;
    EXPECT_EQ(scheme.GetColor(kSchemeAutoText), 0x445566) << "resolved when asked, not when made";
    EXPECT_EQ(scheme.GetColor(kSchemePageMarginBorder), 0xFF0000);

    // GetColor replaces the default marker alone. Black and kColorAuto are values in their own
    // right and pass through unchanged.
    const TColorScheme set = SchemeFromText("00000000FF000000");
    EXPECT_EQ(set.GetColor(0), 0) << "a set black is not the default";
    EXPECT_EQ(set.GetColor(1), kColorAuto) << "a set colour is returned as it is";

    // Without a source, the system-dependent elements fall back to built-in values, here black
    // text on a white page.
    SetSystemColorSource(nullptr);
    EXPECT_EQ(scheme.GetColor(kSchemeAutoText), 0x000000) << "light theme without a desktop";
    EXPECT_EQ(scheme.GetColor(kSchemePageBackground), 0xFFFFFF);
}

TEST_F(ColorsTest, AssignAndEqualityLookAtColoursOnly) {
    TColorScheme a = SchemeFromText("00112233");
    a.Name = "Mine";
    TColorScheme b;
    b.Name = "Other";
    // The schemes differ in their first element alone, as b still has all defaults. After Assign
    // they are equal in spite of the names "Mine" and "Other".
    EXPECT_FALSE(TColorManager::SchemesEqual(a, b));
    b.Assign(a);
    EXPECT_EQ(b.Name, "Other");
    EXPECT_TRUE(TColorManager::SchemesEqual(a, b));
}

TEST_F(ColorsTest, ColorNames) {
    struct Case { TColor Color; const char* Name; };
    // A name needs an exact match: 0x0000FE is one step from red and is still spelled out as
    // numbers. The numbers run red, green, blue, so 0x010203 reads "RGB 3 2 1".
    for (const Case& c : std::vector<Case>{{0x0000FF, "Red"},
                                           {0x000000, "Black"},
                                           {0xFFFFFF, "White"},
                                           {0x996666, "Blue-Gray"},
                                           {kColorAuto, "Auto"},
                                           {0x010203, "RGB 3 2 1"},
                                           {0x0000FE, "RGB 254 0 0"}}) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(TColorManager::ColorName(c.Color), c.Name);
    }
    // Every named colour has its own value, so each name comes back.
    for (int i = 0; i < kNamedColorCount; ++i)
        EXPECT_EQ(TColorManager::ColorName(NamedColor(i).Color), NamedColor(i).Name) << i;
}

TEST_F(ColorsTest, BrushIsMadeOnRequestAndDroppedWithItsColour) {
    TPaletteColor color;
    EXPECT_FALSE(color.HasBrush());
    color.SetColor(0x112233);
    EXPECT_FALSE(color.HasBrush());
    // The address is kept to show that a second request returns the same brush instead of making
    // another.
    const TSolidBrush* first = &color.GetBrush();
    EXPECT_EQ(first->Color, 0x112233);
    EXPECT_EQ(&color.GetBrush(), first) << "kept while the colour stays";
    // A new colour drops the brush, so the pointer in first must not be followed from here on.
    color.SetColor(0x445566);
    EXPECT_FALSE(color.HasBrush());
    EXPECT_EQ(color.GetBrush().Color, 0x445566);
}

TEST_F(ColorsTest, ManagerKeepsTheUsersAndTheDefaultPalette) {
    TColorManager manager;
    // A new manager starts on the custom palette. Addresses are compared because two palettes
    // could hold equal colours.
    EXPECT_EQ(&manager.CurrentPalette(), &manager.CustomPalette());

    const TColorScheme scheme = SchemeFromText(BuiltInColorScheme(1).Text);
    manager.ApplyOptionsScheme(scheme);
    EXPECT_EQ(m_relayouts, 1);
    // The palette holds resolved colours: where the scheme has a default marker, the palette has
    // what GetColor returns for it.
    for (int i = 0; i < kSchemeElementCount; ++i)
        EXPECT_EQ(manager.CustomPalette().Color(i), scheme.GetColor(i)) << i;

    TColorPalette& defaults = manager.GetDefaultPalette();
    EXPECT_EQ(&manager.GetDefaultPalette(), &defaults) << "made once";
    // The default palette is not a scheme of all defaults. Its page background is a fixed white
    // where such a scheme would follow the system's 0x101010, while other elements do take the
    // fixture's colours, such as 0x202020 and 0x0A0B0C.
    const std::vector<TColor> expected = {0x000000, 0x000000, 0xFFFFFF, 0xFF0000, 0x808080, 0x000000,
                                          0x202020, 0x303030, 0x101010, 0x0A0B0C, 0x0A0B0C, 0x202020,
                                          0x0000FF};
    for (int i = 0; i < kSchemeElementCount; ++i) EXPECT_EQ(defaults.Color(i), expected[i]) << i;

    manager.UseDefaultPalette();
    EXPECT_TRUE(manager.UsesDefaultPalette());
    EXPECT_EQ(manager.CurrentPalette().Color(kSchemePageBackground), 0xFFFFFF);
    // Switching back must return the very palette the scheme was applied to, not a copy.
    manager.UseCustomPalette();
    EXPECT_EQ(&manager.CurrentPalette(), &manager.CustomPalette());
}

// Regression: the system colours can change while print preview shows the
// default palette; remaking that palette must not leave the current one dangling.
TEST_F(ColorsTest, RemadeDefaultPaletteStaysCurrent) {
    TColorManager manager;
    manager.UseDefaultPalette();
    // Makes a brush in the old palette, so that the brush check below would notice one that kept
    // the old colour.
    manager.CurrentPalette().Brush(kSchemeRulerText);
    m_windowText = 0x00FF00;
    // The scheme is all defaults; the call still matters because it makes the manager ask for the
    // system colours again.
    manager.ApplyOptionsScheme(TColorScheme());
    EXPECT_TRUE(manager.UsesDefaultPalette());
    // The palette is fetched anew after the change instead of through a reference taken before it.
    EXPECT_EQ(manager.CurrentPalette().Color(kSchemeRulerText), 0x00FF00) << "system colours taken anew";
    EXPECT_EQ(manager.CurrentPalette().Brush(kSchemeRulerText).Color, 0x00FF00);
    // The custom palette takes the new colour as well, although it is not the current one.
    EXPECT_EQ(manager.CustomPalette().Color(kSchemeAutoText), 0x00FF00);

    manager.UseCustomPalette();
    // Applying a scheme refreshes the colours and leaves the choice of palette alone, whichever of
    // the two is current.
    manager.ApplyOptionsScheme(TColorScheme());
    EXPECT_FALSE(manager.UsesDefaultPalette()) << "the user's palette stays current";
}

TEST_F(ColorsTest, GlobalManagerLivesBetweenCreateAndFree) {
    // Expects that no manager exists yet, so a test in the same program that creates one has to
    // free it again.
    EXPECT_EQ(ColorManager(), nullptr);
    CreateColorManager();
    // Stops the test here on failure, as there would be nothing to free.
    ASSERT_NE(ColorManager(), nullptr);
    FreeColorManager();
    // Freeing also clears the global pointer, so a caller that asks afterwards gets null and not
    // an old address.
    EXPECT_EQ(ColorManager(), nullptr);
}
