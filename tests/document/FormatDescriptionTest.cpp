/*
 * Pins the wording that DescribeFormat gives to a character record and a paragraph record taken
 * together. The tests start from records with undefined slots and set only a few, so the expected
 * string shows just what those slots contribute. The first fixture sets up no font or tab manager
 * and fixes only the locale and the unit of length; the second builds on the shared services
 * fixture, because fonts and tab tables are looked up there. Both change process-wide settings and
 * put them back in TearDown.
 */
#include "document/FormatDescription.h"

#include "document/PaperSizes.h"
#include "document/TabManager.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "platform/Environment.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TCharFormat UndefinedChars() {
    TCharFormat f;
    ResetCharFormat(f);
    return f;
}

TParFormat UndefinedPars() {
    TParFormat f;
    ResetParFormat(f);
    return f;
}

// Inches and an English locale, so that lengths and decimals read the same
// on every machine.
class FormatDescriptionTest : public testing::Test {
protected:
    void SetUp() override {
        platform::SetUserLocaleTagOverride("en-US");
        Options().General.Measurements = 1;
    }
    // Unit, list callbacks and locale outlive a test, so they are put back here, where it happens
    // even after a failed assertion. The list callbacks are cleared for every test although only
    // ListsByKind installs any.
    void TearDown() override {
        Options().General.Measurements = 0;
        SetAutoListQueries({});
        platform::SetUserLocaleTagOverride("");
    }

    // IfDefined leaves font and size out unless their slots are set. No test of this fixture sets
    // the font slot, so none of them needs a font registry.
    static std::string Describe(const TCharFormat& c, const TParFormat& p, const char* separator = "; ") {
        return DescribeFormat(c, p, separator, TFontAndSize::IfDefined);
    }
};

TEST_F(FormatDescriptionTest, CharacterSlots) {
    struct Case {
        std::vector<std::pair<int, int32_t>> Slots;
        const char* Text;
    };
    // Colours keep red in the lowest byte: 0x0000FF is red, and 0x123456 reads as 0x56, 0x34,
    // 0x12, which is "rgb 86 52 18".
    const int32_t red = 0x0000FF;
    // Sizes and kerning are in half-points: 21 gives 10.5 pt, while kerning 23 is cut to 11 pt.
    // Spacing is in twentieths of a point (30 gives 1.5 pt), the vertical offset in whole points.
    // Some slots speak only together: strikeout 0 alone says nothing, and "not strike" needs
    // double strikeout at 0 as well; "no caps" likewise needs both caps slots at 0. For small caps
    // only the low byte counts, so 0x101 is on and 0x100 gives no text. Codes without a name, such
    // as underline 5 or script 3, give no text either.
    for (const Case& c : std::vector<Case>{
             {{{kCharSize, 21}}, "font size: 10.5 pt"},
             {{{kCharBold, 1}}, "bold"},
             {{{kCharBold, 0}}, "not bold"},
             {{{kCharItalic, 0}}, "not italic"},
             {{{kCharStrikeout, 1}}, "strike"},
             {{{kCharStrikeout, 0}, {kCharDoubleStrikeout, 1}}, "double strike"},
             {{{kCharStrikeout, 0}, {kCharDoubleStrikeout, 0}}, "not strike"},
             {{{kCharStrikeout, 0}}, ""},
             {{{kCharUnderline, kUnderlineWords}}, "word underline"},
             {{{kCharUnderline, kUnderlineNone}}, "not underline"},
             {{{kCharUnderline, 5}}, ""},
             {{{kCharUnderlineColor, static_cast<int32_t>(kAutomaticColor)}}, "underline color: auto"},
             {{{kCharSmallCaps, 0x101}}, "small caps"},
             {{{kCharSmallCaps, 0x100}}, ""},
             {{{kCharAllCaps, 0}, {kCharSmallCaps, 0}}, "no caps"},
             {{{kCharAllCaps, 0}, {kCharSmallCaps, 1}}, "small caps"},
             {{{kCharAllCaps, 1}}, "all caps"},
             {{{kCharShadow, 0}, {kCharOutline, 1}, {kCharEmboss, 0}, {kCharEngrave, 1}},
              "no shadow; outline; no emboss; engrave"},
             {{{kCharColor, red}}, "font color: red"},
             {{{kCharColor, 0x123456}}, "font color: rgb 86 52 18"},
             {{{kCharHighlight, static_cast<int32_t>(0xFE000000u)}}, "highlight color: (Any)"},
             {{{kCharHighlight, static_cast<int32_t>(kAutomaticColor)}}, "highlight color: (None)"},
             {{{kCharHighlight, red}}, "highlight color: red"},
             {{{kCharScript, 0}}, "no scripts"},
             {{{kCharScript, 2}}, "subscript"},
             {{{kCharScript, 3}}, ""},
             {{{kCharScale, 100}}, "no character scaling"},
             {{{kCharScale, 80}}, "character scale: 80%"},
             {{{kCharSpacing, 0}}, "normal character spacing"},
             {{{kCharSpacing, 30}}, "character spacing: 1.5 pt"},
             {{{kCharSpacing, -20}}, "character spacing: -1 pt"},
             {{{kCharVerticalOffset, 0}}, "no vertical offset"},
             {{{kCharVerticalOffset, -3}}, "vertical offset down: 3 pt"},
             {{{kCharVerticalOffset, 4}}, "vertical offset up: 4 pt"},
             {{{kCharKerning, 0}}, "no kerning"},
             {{{kCharKerning, 23}}, "kerning: 11 pt and greater"},
             {{{kCharStyle, 3}, {kCharLanguage, 1033}}, ""},
         }) {
        // A fresh record for each row keeps slots of the row before out of the result.
        TCharFormat f = UndefinedChars();
        for (auto [slot, value] : c.Slots)
            f[slot] = value;
        SCOPED_TRACE(c.Text);
        // The paragraph record is wholly undefined, so a stray paragraph item or a trailing
        // separator would show up as a mismatch.
        EXPECT_EQ(Describe(f, UndefinedPars()), c.Text);
    }
}

TEST_F(FormatDescriptionTest, ParagraphSlots) {
    struct Case {
        std::vector<std::pair<int, int32_t>> Slots;
        const char* Text;
    };
    // Lengths are in twips, 1440 to the inch and 20 to the point. A negative first line indent is
    // an outdent and moves the reported left indent: 1080 - 360 = 720 twips, or 0.5". Line spacing
    // needs its multiple flag to mean anything. With the flag at 1 it counts in 240ths of a line,
    // so 300 is 1.25; with 0 it is a length, where a positive value means "at least" and zero or a
    // negative one "exactly". Outline levels are stored from 0 and shown from 1, with 9 standing
    // for body text.
    for (const Case& c : std::vector<Case>{
             {{{kParFirstIndent, 720}}, "first line indent: 0.5\""},
             {{{kParFirstIndent, -360}, {kParLeftIndent, 1080}},
              "first line outdent: 0.25\"; left indent: 0.5\""},
             {{{kParLeftIndent, 1440}}, "left indent: 1\""},
             {{{kParLineSpacing, 240}}, ""},
             {{{kParLineSpacing, 240}, {kParLineSpacingMultiple, 1}}, "single line spacing"},
             {{{kParLineSpacing, 360}, {kParLineSpacingMultiple, 1}}, "1.5 lines spacing"},
             {{{kParLineSpacing, 480}, {kParLineSpacingMultiple, 1}}, "double line spacing"},
             {{{kParLineSpacing, 300}, {kParLineSpacingMultiple, 1}}, "single line spacing multiple: 1.25"},
             {{{kParLineSpacing, -240}, {kParLineSpacingMultiple, 0}}, "line spacing exactly: 12 pt"},
             {{{kParLineSpacing, 0}, {kParLineSpacingMultiple, 0}}, "line spacing exactly: 0 pt"},
             {{{kParLineSpacing, 250}, {kParLineSpacingMultiple, 0}}, "line spacing at least: 12.5 pt"},
             {{{kParRightIndent, 2880}}, "right indent: 2\""},
             {{{kParAlignment, 3}}, "justified alignment"},
             {{{kParAlignment, 4}}, ""},
             {{{kParKeepWithNext, 0}, {kParKeepIntact, 1}}, "do not keep with next paragraph; keep intact"},
             {{{kParPageBreakBefore, 0}, {kParWidowControl, 1}}, "no page break before; widow/orphan control"},
             {{{kParNoHyphenation, 1}}, "do not hyphenate"},
             {{{kParNoHyphenation, 0}}, ""},
             {{{kParSpaceBefore, kAutoParSpace}}, "spacing before: Auto"},
             {{{kParSpaceAfter, 120}}, "spacing after: 6 pt"},
             {{{kParNoSpaceSameStyle, 1}}, "don't add space between paragraphs of the same style"},
             {{{kParNoSpaceSameStyle, 0}}, "reset \"don't add space between paragraphs of the same style\""},
             {{{kParOutlineLevel, 9}}, "outline level: body text"},
             {{{kParOutlineLevel, 0}}, "outline level: 1"},
             {{{kParTabTable, -1}, {kParStyle, 4}, {kParGroup, 1}}, ""},
             {{{kParList, kNoAutoList}}, ""},
         }) {
        TParFormat f = UndefinedPars();
        for (auto [slot, value] : c.Slots)
            f[slot] = value;
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Describe(UndefinedChars(), f), c.Text);
    }
}

TEST_F(FormatDescriptionTest, ItemsFollowSlotOrderWithTheCallersSeparator) {
    TCharFormat c = UndefinedChars();
    // The slots are set in reverse on purpose: the text must follow the slot numbers, not the
    // order of assignment.
    c[kCharColor] = 0x0000FF;
    c[kCharItalic] = 1;
    c[kCharBold] = 1;
    TParFormat p = UndefinedPars();
    p[kParAlignment] = 1;
    EXPECT_EQ(Describe(c, p), "bold; italic; font color: red; centered alignment");
    EXPECT_EQ(Describe(c, p, ", "), "bold, italic, font color: red, centered alignment");
    // With nothing to describe the result is empty, without a lone separator.
    EXPECT_EQ(Describe(UndefinedChars(), UndefinedPars()), "");
}

TEST_F(FormatDescriptionTest, LengthsFollowTheMeasurementUnit) {
    TParFormat p = UndefinedPars();
    // 1000 twips are 17.64 mm, shown as 18 mm, and exactly 50 pt. The unit is read at each call,
    // so the same record gives both texts.
    p[kParLeftIndent] = 1000;
    Options().General.Measurements = 4;
    EXPECT_EQ(Describe(UndefinedChars(), p), "left indent: 18 mm");
    Options().General.Measurements = 2;
    EXPECT_EQ(Describe(UndefinedChars(), p), "left indent: 50 pt");
}

TEST_F(FormatDescriptionTest, DecimalsUseTheUsersSeparator) {
    // Replaces the locale set in SetUp. The comma must appear both in the character part and in
    // the paragraph part: 21 half-points are 10,5 and 130 twips are 6,5.
    platform::SetUserLocaleTagOverride("de-DE");
    TCharFormat c = UndefinedChars();
    c[kCharSize] = 21;
    TParFormat p = UndefinedPars();
    p[kParSpaceBefore] = 130;
    EXPECT_EQ(Describe(c, p), "font size: 10,5 pt; spacing before: 6,5 pt");
}

TEST_F(FormatDescriptionTest, ListsByKind) {
    // The first callback tells the kind of a list: handle 1 gives kind 0 (bulleted), 2 gives 1
    // (numbered), 3 gives 2 (outline). Handle 7 gives -1, an unknown kind, which must produce no
    // text.
    SetAutoListQueries({[](TAutoListHandle list) { return list == 7 ? -1 : list - 1; }, {}});
    struct Case {
        TAutoListHandle List;
        int32_t Level;
        const char* Text;
    };
    // Only outline lists name their level, stored from 0 and shown from 1. An undefined level
    // counts as the first one, and the level 4 of the numbered list is ignored.
    for (const Case& c : std::vector<Case>{{1, 0, "simple bulleted list"},
                                           {2, 4, "simple numbered list"},
                                           {3, 4, "outline list (level 5)"},
                                           {3, kUndefinedAttr, "outline list (level 1)"},
                                           {7, 0, ""}}) {
        TParFormat p = UndefinedPars();
        p[kParList] = c.List;
        p[kParListLevel] = c.Level;
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Describe(UndefinedChars(), p), c.Text);
    }
}

TEST(UnderlineKindIndexTest, RowsOfTheTable) {
    struct Case {
        int32_t Code;
        int Row;
    };
    // Codes and rows drift apart because the codes have gaps: 4 is row 4, but 5 has no row, so 6
    // is row 5. A code in a gap, a negative one or the undefined marker gives -1, which is why
    // underline 5 yields no text above.
    for (const Case& c : std::vector<Case>{{0, 0}, {4, 4}, {6, 5}, {11, 9}, {27, 14}, {55, 17}, {5, -1}, {8, -1},
                                           {-1, -1}, {kUndefinedAttr, -1}}) {
        SCOPED_TRACE(c.Code);
        EXPECT_EQ(UnderlineKindIndex(c.Code), c.Row);
    }
}

class FormatDescriptionServicesTest : public SharedServicesTest {
protected:
    // The base fixture is set up first and torn down last, so the settings change only while its
    // services exist.
    void SetUp() override {
        SharedServicesTest::SetUp();
        platform::SetUserLocaleTagOverride("en-US");
        Options().General.Measurements = 1;
    }
    void TearDown() override {
        Options().General.Measurements = 0;
        platform::SetUserLocaleTagOverride("");
        SharedServicesTest::TearDown();
    }
    // Looks the default font up through the registry instead of naming it, so the expected strings
    // hold for whatever font the default record points to. The record must hold a valid registry
    // index by then.
    static std::string DefaultFontName() {
        return FontManager().GetName(*FontManager().Registry()[static_cast<size_t>(DefaultCharFormat()[kCharFont])]);
    }
};

TEST_F(FormatDescriptionServicesTest, FontAndSizeFromTheDefaultsWhenAsked) {
    EXPECT_EQ(DescribeFormat(UndefinedChars(), UndefinedPars(), "; ", TFontAndSize::IfDefined), "");
    // Always fills undefined font and size slots from the default record, whose size of 24
    // half-points reads as 12 pt. A size set in the record wins, while the font still comes from
    // the defaults.
    EXPECT_EQ(DescribeFormat(UndefinedChars(), UndefinedPars(), "; ", TFontAndSize::Always),
              "font: " + DefaultFontName() + "; font size: 12 pt");
    TCharFormat c = UndefinedChars();
    c[kCharSize] = 20;
    EXPECT_EQ(DescribeFormat(c, UndefinedPars(), "; ", TFontAndSize::Always),
              "font: " + DefaultFontName() + "; font size: 10 pt");
}

TEST_F(FormatDescriptionServicesTest, DamagedFontEntryIsLeftOut) {
    TCharFormat c = UndefinedChars();
    // An index far past the end of the registry, and below a negative one, must drop only the font
    // item. Even under Always the default font does not step in, because the slot is defined; the
    // undefined size is still filled in.
    c[kCharFont] = 1 << 20;
    c[kCharBold] = 1;
    EXPECT_EQ(DescribeFormat(c, UndefinedPars(), "; ", TFontAndSize::IfDefined), "bold");
    c[kCharFont] = -5;
    EXPECT_EQ(DescribeFormat(c, UndefinedPars(), "; ", TFontAndSize::Always), "font size: 12 pt; bold");
}

TEST_F(FormatDescriptionServicesTest, TabsWithTheirTypes) {
    TTabTable table;
    // The slot holds an index from Intern, not the stops themselves. Left is the plain case and
    // goes unnamed, and the dot leader of the second stop does not appear in the text.
    table.Add(PackTabStop(720, kTabLeft, kLeaderNone));
    table.Add(PackTabStop(1440, kTabRight, kLeaderDots));
    TParFormat p = UndefinedPars();
    p[kParTabTable] = TabManager()->Intern(table);
    EXPECT_EQ(DescribeFormat(UndefinedChars(), p, "; ", TFontAndSize::IfDefined), "tabs: 0.5\", 1\" right");

    TTabTable kinds;
    kinds.Add(PackTabStop(360, kTabCenter, kLeaderNone));
    kinds.Add(PackTabStop(1080, kTabDecimal, kLeaderNone));
    kinds.Add(PackTabStop(2160, kTabBar, kLeaderNone));
    p[kParTabTable] = TabManager()->Intern(kinds);
    EXPECT_EQ(DescribeFormat(UndefinedChars(), p, "; ", TFontAndSize::IfDefined),
              "tabs: 0.25\" centered, 0.75\" decimal, 1.5\" bar");

    // An index the tab manager never handed out names no table.
    p[kParTabTable] = 999;
    EXPECT_EQ(DescribeFormat(UndefinedChars(), p, "; ", TFontAndSize::IfDefined), "");
}

} // namespace
