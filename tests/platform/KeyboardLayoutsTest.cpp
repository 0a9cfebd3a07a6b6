/*
 * Checks the keyboard layouts that belong to language ids, and the list of languages taken from
 * the desktop's layouts. A character is looked up as a key stroke in one layout, and that stroke
 * is then read in another. The desktop tests set an override and environment variables that hold
 * for the whole process, so they clear them again.
 */
#include "platform/KeyboardLayouts.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform;

namespace {

// The first key that types the character in the language's layout.
std::optional<TKeyStroke> KeyFor(int32_t langId, char32_t c) {
    for (const TKeyStroke& k : KeyboardLayoutKeys(langId))
        if (k.Char == c)
            return k;
    // The layout cannot type the character; callers must check before they use the stroke.
    return std::nullopt;
}

} // namespace

TEST(KeyboardLayoutsTest, EveryLayoutRowBuildsFromTheXkbData) {
    for (int32_t id : LayoutLanguages()) {
        SCOPED_TRACE(XkbLayoutOfLanguage(id).Layout + "(" + XkbLayoutOfLanguage(id).Variant + ")");
        auto keys = KeyboardLayoutKeys(id);
        EXPECT_GT(keys.size(), 40u) << "a layout types at least its letters and digits";
    }
}

TEST(KeyboardLayoutsTest, SameKeyInAnotherLayout) {
    // Typed is turned into a key and a Shift state in From, and the same stroke must give Expected
    // in To. For example, @ on the us layout is Shift+2, and Shift+2 on the German one is a double
    // quote.
    struct Case { int32_t From; char32_t Typed; int32_t To; char32_t Expected; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {0x0409, U'q', 0x0419, U'\u0439', "us q is Russian short i"},
             {0x0409, U'Q', 0x0419, U'\u0419', "with Shift"},
             {0x0419, U'\u0444', 0x0409, U'a', "Russian ef is us a"},
             {0x0409, U'y', 0x0407, U'z', "German swaps y and z"},
             {0x0409, U'@', 0x0407, U'"', "Shift+2"},
             {0x0409, U'q', 0x040C, U'a', "French AZERTY"},
             {0x0409, U'2', 0x0405, U'\u011B', "Czech digit row types letters"},
             {0x0409, U'q', 0x0408, U';', "Greek q key"},
             {0x0409, U't', 0x040D, U'\u05D0', "Hebrew alef"},
             {0x0409, U'i', 0x041F, U'\u0131', "Turkish dotless i"},
             {0x0409, U'\t', 0x0419, U'\t', "Tab is Tab everywhere"}}) {
        SCOPED_TRACE(c.Why);
        auto key = KeyFor(c.From, c.Typed);
        ASSERT_TRUE(key);
        EXPECT_EQ(KeyboardLayoutChar(c.To, key->Key, key->Shift), c.Expected);
    }
}

TEST(KeyboardLayoutsTest, LanguagesWithoutARowOfTheirOwn) {
    EXPECT_EQ(XkbLayoutOfLanguage(0x0C01).Layout, "ara") << "Arabic (Egypt) uses the Arabic layout";
    // 0x1009 and 0x0409 have the same low ten bits, 0x009, which hold the primary language; the
    // rest tells the country.
    EXPECT_EQ(XkbLayoutOfLanguage(0x1009).Layout, "us") << "English (Canada) uses the first English row";
    EXPECT_EQ(XkbLayoutOfLanguage(0x0457).Layout, "") << "no layout for Konkani";
    EXPECT_TRUE(KeyboardLayoutKeys(0x0457).empty());
    // Zero means that the key types nothing, whether the language has no layout or the key code is
    // out of range.
    EXPECT_EQ(KeyboardLayoutChar(0x0457, 24, false), 0u);
    EXPECT_EQ(KeyboardLayoutChar(0x0409, 0, false), 0u) << "key code below the keymap's range";
}

TEST(KeyboardLayoutsTest, DesktopLayouts) {
    struct Case { const char* Layouts; const char* Variants; std::vector<int32_t> Expected; const char* Why; };
    // Variants are matched to layouts by position, and an empty one means the plain layout:
    // "rs,rs" with "latin," gives Latin Serbian first, then Cyrillic.
    for (const Case& c : std::vector<Case>{
             {"us,ru", "", {0x0409, 0x0419}, "desktop order"},
             {"de,de,fr", "", {0x0407, 0x040C}, "a layout once"},
             {"rs,rs", "latin,", {0x081A, 0x0C1A}, "variants pair with layouts"},
             {"us", "dvorak", {0x0409}, "unknown variant left out, then us"},
             {"", "", {0x0409}, "nothing set: us"},
             {"xx,gr", "", {0x0408}, "unknown layout left out"}}) {
        SCOPED_TRACE(c.Why);
        SetDesktopLayoutsOverride(std::string(c.Layouts), std::string(c.Variants));
        EXPECT_EQ(DesktopLayoutLanguages(), c.Expected);
    }
    // Ends the override, which would otherwise hide the environment variables set next.
    SetDesktopLayoutsOverride(std::nullopt);
    // The empty first variant belongs to pl, and fr goes with ch.
    setenv("XKB_DEFAULT_LAYOUT", "pl,ch", 1);
    setenv("XKB_DEFAULT_VARIANT", ",fr", 1);
    EXPECT_EQ(DesktopLayoutLanguages(), (std::vector<int32_t>{0x0415, 0x100C})) << "from the environment";
    unsetenv("XKB_DEFAULT_LAYOUT");
    unsetenv("XKB_DEFAULT_VARIANT");
}
