// The shared pieces of the HTML pages: colour names, entities, numbers,
// escaping and the symbol glyph pictures.
#include "formats/HTML.h"

#include "foundation/drawing/FontManager.h"
#include "foundation/pictures/Graphics.h"
#include "foundation/pictures/Png.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

// Colours hold red in the low byte and blue in the high one, so 0x0000FF is red and 0x3C2B1A comes
// out with its bytes turned round as #1a2b3c. A name needs an exact match: 0x0000FE is one step
// from red and falls back to hex.
TEST(HtmlBasicsTest, ColorsByNameElseLowerCaseHex) {
    struct Case { uint32_t Color; const char* Text; };
    for (const Case& c : std::vector<Case>{{0x0000FF, "red"},
                                           {0x800000, "navy"},
                                           {0x000000, "black"},
                                           {0xFFFFFF, "white"},
                                           {0x3C2B1A, "#1a2b3c"},
                                           {0x0000FE, "#fe0000"}}) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ColorToHtml(c.Color), c.Text);
    }
}

TEST(HtmlBasicsTest, ReservedCharactersAndOnlyThose) {
    EXPECT_STREQ(HtmlReservedEntity(u'&'), "&amp;");
    EXPECT_STREQ(HtmlReservedEntity(0x201E), "&bdquo;");
    EXPECT_STREQ(HtmlReservedEntity(0xA0), "&nbsp;");
    EXPECT_EQ(HtmlReservedEntity(u'a'), nullptr);
    // The dagger has a named entity in HTML, but the table leaves it out, so the answer is null as
    // for a plain letter.
    EXPECT_EQ(HtmlReservedEntity(0x2020), nullptr);
    // Strictly ascending codes also mean that no character is listed twice. The loop starts at 1
    // because each entry is compared with the one before it.
    for (size_t i = 1; i < kHtmlReservedChars.size(); ++i)
        EXPECT_LT(kHtmlReservedChars[i - 1].Code, kHtmlReservedChars[i].Code);
}

// Browsers collapse a run of ordinary spaces, so every space of a run but the last becomes a
// no-break space, while a single space stays as it is.
TEST(HtmlBasicsTest, TextEscaping) {
    struct Case { std::u16string In; const char* Out; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {u"a<b>&\"c\"", "a&lt;b&gt;&amp;&quot;c&quot;", "markup characters"},
             {u"a   b", "a&nbsp;&nbsp; b", "three spaces: two no-break, one plain"},
             {u" x ", " x ", "single spaces stay"},
             {u"\u201Cq\u201D", "&ldquo;q&rdquo;", "typographic quotes"},
             {u"\u00E9\u4E2D", "\xC3\xA9\xE4\xB8\xAD", "UTF-8"},
             {u"\U0001F600", "\xF0\x9F\x98\x80", "a surrogate pair is one character"}}) {
        SCOPED_TRACE(c.Why);
        std::string out;
        AppendHtmlText(c.In, out);
        EXPECT_EQ(out, c.Out);
    }
    std::string attr;
    AppendHtmlAttrText(u"say \"<hi>\"", attr);
    // Inside a quoted attribute only the quote would end the value, so the angle brackets stay as
    // they are here, unlike in text.
    EXPECT_EQ(attr, "say &quot;<hi>&quot;");
}

TEST(HtmlBasicsTest, NumbersShortestWithPointWhateverTheLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the string the pointer
    // refers to.
    const std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // may be missing; C then stays
    EXPECT_EQ(HtmlNumber(0.5), "0.5");
    EXPECT_EQ(HtmlNumber(1.25), "1.25");
    EXPECT_EQ(HtmlNumber(12), "12");
    // Fifteen significant digits are the limit: a third stops after fifteen threes.
    EXPECT_EQ(HtmlNumber(1.0 / 3), "0.333333333333333");
    // Negative zero must lose its sign.
    EXPECT_EQ(HtmlNumber(-0.0), "0");
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

class SymbolGlyphTest : public SharedServicesTest {};

TEST_F(SymbolGlyphTest, ReducedFormatAndReuse) {
    TCharFormat f;
    // With zero in every slot nothing starts out undefined, so an undefined underline below can
    // only come from the reduction.
    f.Slot.fill(0);
    f[kCharSize] = 24;
    f[kCharUnderline] = 1;
    f[kCharColor] = 0x0000FF;
    const TCharFormat reduced = SymbolGlyphFormat(f);
    EXPECT_EQ(reduced[kCharSize], 24);
    EXPECT_EQ(reduced[kCharColor], 0x0000FF);
    EXPECT_EQ(reduced[kCharUnderline], kUndefinedAttr);

    // The first and third entries have the same format and character and differ only in file name,
    // which shows which of two matches is returned.
    std::vector<TSymbolGlyph> glyphs{{reduced, 0xF041, "a.png"}, {reduced, 0xF042, "b.png"},
                                     {reduced, 0xF041, "c.png"}};
    ASSERT_NE(FindSymbolGlyph(glyphs, reduced, 0xF041), nullptr);
    EXPECT_EQ(FindSymbolGlyph(glyphs, reduced, 0xF041)->FileName, "c.png") << "the newest wins";
    TCharFormat bold = reduced;
    bold[kCharBold] = 1;
    // One differing slot is enough for a miss, even though the character is in the list.
    EXPECT_EQ(FindSymbolGlyph(glyphs, bold, 0xF041), nullptr);
}

TEST_F(SymbolGlyphTest, DrawsAPaletteSizedPng) {
    TCharFormat f;
    f.Slot.fill(kUndefinedAttr);
    f[kCharFont] = FontManager().SymbolEntry();
    // Sizes are in half-points, so 48 is 24 points.
    f[kCharSize] = 48;
    const std::vector<uint8_t> bytes = DrawSymbolGlyphPng(f, 0xF061);
    // The PNG signature alone takes eight bytes. The check is fatal because the next line reads
    // the second byte, which is the letter P in that signature.
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes[1], 'P');
    TPNGImage png;
    TByteReader reader(bytes);
    png.LoadFromStream(reader);
    EXPECT_GT(png.Width(), 0);
    // 24 points at 96 pixels per inch: a line about 32 pixels high.
    EXPECT_GE(png.Height(), 28);
    EXPECT_TRUE(IsPaletteFormat(png.PixelFormat())) << "few colours make a palette picture";
    // Anything but pure white counts as ink, and both loops stop at the first such pixel.
    bool ink = false;
    for (int32_t y = 0; y < png.Height() && !ink; ++y)
        for (int32_t x = 0; x < png.Width() && !ink; ++x)
            ink = png.PixelColor(x, y) != 0xFFFFFF;
    EXPECT_TRUE(ink) << "the character is drawn";
}

} // namespace
