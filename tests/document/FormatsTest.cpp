/*
 * Covers the operations on format records: defaults, equality, merging, filling, clearing equal
 * slots, page limits, the paragraph format clipboard and smart text colours. A record is an array
 * of numbered slots in which one marker value means undefined, and most tests compare whole
 * records so that an unexpected change in another slot fails too. Default records, font entries,
 * options, managers and the clipboard are shared by the whole process. The fixture's TearDown
 * therefore restores them after each test, and the tests rely on starting from that state.
 */
#include "foundation/drawing/Drawing.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/Formats.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr int32_t U = kUndefinedAttr;

class FormatsTest : public testing::Test {
protected:
    // Real registry entries: one face in two character sets and another face.
    void MakeFaces() {
        // Only tests that compare or merge faces by name call this. The entries made here are
        // distinct even for one face, since the character set is part of an entry.
        CreateFontManager();
        m_face = FontManager().FontIndex("Liberation Mono", platform::kCharsetAnsi, TFontManager::TShortening::No);
        m_faceInGreek = FontManager().FontIndex("Liberation Mono", platform::kCharsetGreek, TFontManager::TShortening::No);
        m_otherFace = FontManager().FontIndex("Liberation Sans", platform::kCharsetAnsi, TFontManager::TShortening::No);
    }
    // Runs after tests that created neither manager as well, so both Free calls have to cope with
    // nothing to free.
    void TearDown() override {
        FreeFontManager();
        // The entries need their own reset: InitDefaultFormats keeps the ones it finds and would
        // carry a test's 7 and 3 into the next test. It does bring the language back to 0x0409.
        SetDefaultFontEntry(kPlaceholderFontEntry);
        SetLabelFontEntry(kPlaceholderFontEntry);
        InitDefaultFormats(0x0409);
        Options().SmrtClrs = true;
        FreeColorManager();
        // Only the flag is reset, not the stored record. The clipboard test expects to start with
        // Full false.
        ParFormatClipboard().Full = false;
    }

    // All three are equal at -1 until MakeFaces has run, so a comparison of faces without it would
    // prove nothing.
    int32_t m_face = -1;
    int32_t m_faceInGreek = -1;
    int32_t m_otherFace = -1;
};

// Unlisted slots get rest, which is 0 by default. That is a defined value; a record that is
// otherwise undefined needs U as rest.
TCharFormat Char(std::map<int, int32_t> slots, int32_t rest = 0) {
    TCharFormat f;
    f.Slot.fill(rest);
    for (auto [slot, value] : slots) f[slot] = value;
    return f;
}

TParFormat Par(std::map<int, int32_t> slots, int32_t rest = 0) {
    TParFormat f;
    f.Slot.fill(rest);
    for (auto [slot, value] : slots) f[slot] = value;
    return f;
}

// Copies the slots into a vector, so that one comparison covers the whole record and a mismatch
// prints the values.
template <typename F>
std::vector<int32_t> Slots(const F& f) {
    return {f.Slot.begin(), f.Slot.end()};
}

}  // namespace

TEST_F(FormatsTest, DefaultRecords) {
    InitDefaultFormats(0x0407);
    const TCharFormat& def = DefaultCharFormat();
    // The list is the whole record in slot order, so a slot added or moved changes it. The size 24
    // is 12 pt in half-points, 100 is the character scale in percent, and the language comes from
    // the argument.
    EXPECT_EQ(Slots(def), (std::vector<int32_t>{kPlaceholderFontEntry, 24, 0, 0, 0, 0, 0, kColorAuto, -1, 0, 0, 0,
                                                0, 0, 0, kColorAuto, kColorAuto, 0, 100, 0, 0, 0, 0x0407}));
    EXPECT_EQ(Slots(DefaultParFormat()),
              (std::vector<int32_t>{0, 0, 240, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, -1, 0, 0, 0}));

    // An undefined slot never equals a defined one, so clearing a record against these defaults
    // leaves its font and size in place. The language is 0 instead of the 0x0407 passed in, so a
    // real language stays as well.
    const TCharFormat& writer = WriterCharDefaults();
    EXPECT_EQ(writer[kCharFont], U);
    EXPECT_EQ(writer[kCharSize], U);
    EXPECT_EQ(writer[kCharLanguage], 0);
    EXPECT_EQ(writer[kCharColor], kColorAuto);

    // The two paragraph records agree in the slots checked here and differ in widow control, so
    // one cannot stand in for the other.
    for (const TParFormat* p : {&WordWriterParDefaults(), &RtfWriterParDefaults()}) {
        EXPECT_EQ((*p)[kParFirstIndent], U);
        EXPECT_EQ((*p)[kParLeftIndent], U);
        EXPECT_EQ((*p)[kParRightIndent], U);
        EXPECT_EQ((*p)[kParAlignment], U);
        EXPECT_EQ((*p)[kParLineSpacing], 240);
        EXPECT_EQ((*p)[kParTabTable], -1);
    }
    EXPECT_EQ(WordWriterParDefaults()[kParWidowControl], 1);
    EXPECT_EQ(RtfWriterParDefaults()[kParWidowControl], 0);

    // The label records get their language from the same call, and the bold one sets its own bold
    // slot.
    EXPECT_EQ(LabelBoldCharFormat()[kCharBold], 1);
    EXPECT_EQ(LabelCharFormat()[kCharBold], 0);
    EXPECT_EQ(LabelCharFormat()[kCharLanguage], 0x0407);
}

TEST_F(FormatsTest, FontEntriesReachOnlyTheirRecords) {
    InitDefaultFormats(0x0409);
    SetDefaultFontEntry(7);
    SetLabelFontEntry(3);
    EXPECT_EQ(DefaultCharFormat()[kCharFont], 7);
    EXPECT_EQ(LabelCharFormat()[kCharFont], 3);
    EXPECT_EQ(LabelBoldCharFormat()[kCharFont], 3);
    EXPECT_EQ(WriterCharDefaults()[kCharFont], U) << "the writers never compare the font";

    // Running the set-up again may change the language but must not lose the font entries.
    InitDefaultFormats(0x040C);
    EXPECT_EQ(DefaultCharFormat()[kCharFont], 7) << "a later start-up keeps the font manager's entries";
    EXPECT_EQ(LabelCharFormat()[kCharFont], 3);
    EXPECT_EQ(DefaultCharFormat()[kCharLanguage], 0x040C);
}

TEST_F(FormatsTest, UndefinedRecords) {
    TCharFormat c = DefaultCharFormat();
    EXPECT_FALSE(HasUndefinedCharSlot(c));
    EXPECT_FALSE(IsCharFormatUndefined(c));
    // HasUndefinedCharSlot asks for at least one undefined slot, IsCharFormatUndefined for nothing
    // but undefined ones. The language is slot 22, the last of 23, which a loop ending one slot
    // early would not see.
    c[kCharLanguage] = U;
    EXPECT_TRUE(HasUndefinedCharSlot(c)) << "the last slot counts";
    EXPECT_FALSE(IsCharFormatUndefined(c));
    ResetCharFormat(c);
    EXPECT_TRUE(IsCharFormatUndefined(c));

    TParFormat p = DefaultParFormat();
    EXPECT_FALSE(IsParFormatUndefined(p));
    ResetParFormat(p);
    EXPECT_TRUE(IsParFormatUndefined(p));
    // Zero counts as defined, so this single slot is enough to make the record no longer
    // undefined.
    p[kParGroup] = 0;
    EXPECT_FALSE(IsParFormatUndefined(p));
}

TEST_F(FormatsTest, SameFaceInAnotherCharacterSetIsNotTheSameFormat) {
    MakeFaces();
    const TCharFormat a = Char({{kCharFont, m_face}});
    const TCharFormat b = Char({{kCharFont, m_faceInGreek}});
    // Equality compares the font entries themselves, unlike MergeCharAttrs and
    // ClearEqualCharAttrs, which go by the face. Code that needs the character set kept apart
    // depends on this difference.
    EXPECT_FALSE(CharAttrsEqual(a, b));
    EXPECT_TRUE(CharAttrsEqual(a, Char({{kCharFont, m_face}})));
    EXPECT_FALSE(SameParFormat(Par({}), Par({{kParGroup, 1}})));
}

TEST_F(FormatsTest, MergeCharAttrs) {
    MakeFaces();
    struct Case { TCharFormat A, B; std::vector<int32_t> Expected; const char* Why; };
    // Full expected records of 23 slots. They start from zeros because Char fills unlisted slots
    // with 0, and equal zeros survive a merge.
    std::vector<int32_t> sameFace(23, 0);
    sameFace[kCharFont] = m_face;
    std::vector<int32_t> otherFace(23, 0);
    otherFace[kCharFont] = U;
    std::vector<int32_t> bold(23, 0);
    bold[kCharFont] = m_face;
    // Bold differs as 1 against 0 and the language as 0x409 against 0x407, so both become
    // undefined while the shared font stays.
    bold[kCharBold] = U;
    bold[kCharLanguage] = U;
    for (const Case& c : std::vector<Case>{
             {Char({{kCharFont, m_face}}), Char({{kCharFont, m_faceInGreek}}), sameFace, "same face: A keeps its font"},
             {Char({{kCharFont, m_faceInGreek}}), Char({{kCharFont, m_face}}), Slots(Char({{kCharFont, m_faceInGreek}})), "either way round"},
             {Char({{kCharFont, m_face}}), Char({{kCharFont, m_otherFace}}), otherFace, "another face: undefined"},
             {Char({{kCharFont, m_face}}), Char({{kCharFont, U}}), otherFace, "B's font undefined"},
             {Char({{kCharFont, U}}), Char({{kCharFont, m_face}}), otherFace, "A's font undefined"},
             {Char({{kCharFont, m_face}, {kCharBold, 1}, {kCharLanguage, 0x409}}),
              Char({{kCharFont, m_face}, {kCharLanguage, 0x407}}), bold, "only differing slots go"}}) {
        SCOPED_TRACE(c.Why);
        // The merge writes into its first argument, and the rows are const.
        TCharFormat a = c.A;
        MergeCharAttrs(a, c.B);
        EXPECT_EQ(Slots(a), c.Expected);
    }
}

TEST_F(FormatsTest, MergeFillAndClearParagraphSlots) {
    TParFormat a = Par({{kParLeftIndent, 360}, {kParList, 5}, {kParGroup, 1}});
    // A merge keeps what both records agree on, here the group and the zeros, and marks the rest
    // undefined.
    MergeParAttrs(a, Par({{kParLeftIndent, 720}, {kParList, 6}, {kParGroup, 1}}));
    EXPECT_EQ(Slots(a), Slots(Par({{kParLeftIndent, U}, {kParList, U}, {kParGroup, 1}})))
        << "another list is another list, even if numbered alike";

    // Filling takes a value only where the target has none: alignment becomes 2, the tab table
    // stays 3 and not 4, and the 1s are not replaced by 0s. A slot undefined on both sides, like
    // the style, stays undefined.
    TParFormat fill = Par({{kParAlignment, U}, {kParStyle, U}, {kParTabTable, 3}}, 1);
    FillUndefinedParAttrs(fill, Par({{kParAlignment, 2}, {kParStyle, U}, {kParTabTable, 4}}, 0));
    EXPECT_EQ(Slots(fill), Slots(Par({{kParAlignment, 2}, {kParStyle, U}, {kParTabTable, 3}}, 1)));

    TCharFormat c = Char({{kCharFont, U}, {kCharSize, U}}, 7);
    FillUndefinedCharAttrs(c, Char({{kCharFont, 12}, {kCharSize, U}}, 9));
    EXPECT_EQ(Slots(c), Slots(Char({{kCharFont, 12}, {kCharSize, U}}, 7)));
}

TEST_F(FormatsTest, ClearEqualCharAttrs) {
    MakeFaces();
    struct Case { TCharFormat A, B; std::vector<int32_t> Expected; const char* Why; };
    // Clearing is the counterpart of filling: slots equal to B become undefined and only the
    // difference remains. In the last row a 0 stays where the writers' default is something else,
    // as with the automatic colour, and font and size stay because their defaults are undefined.
    for (const Case& c : std::vector<Case>{
             {Char({{kCharFont, m_face}, {kCharSize, 24}}), Char({{kCharFont, m_faceInGreek}, {kCharSize, 20}}),
              Slots(Char({{kCharSize, 24}}, U)), "a font of the same face counts as equal"},
             {Char({{kCharFont, m_face}}), Char({{kCharFont, m_otherFace}}), Slots(Char({{kCharFont, m_face}}, U)),
              "another face stays"},
             {Char({{kCharFont, 0}, {kCharLanguage, 0x409}}), WriterCharDefaults(),
              Slots(Char({{kCharFont, 0}, {kCharSize, 0}, {kCharLanguage, 0x409}, {kCharUnderlineColor, 0},
                          {kCharStyle, 0}, {kCharColor, 0}, {kCharHighlight, 0}, {kCharScale, 0}},
                         U)),
              "against the writers' defaults, what differs stays"}}) {
        SCOPED_TRACE(c.Why);
        TCharFormat a = c.A;
        ClearEqualCharAttrs(a, c.B);
        EXPECT_EQ(Slots(a), c.Expected);
    }
}

TEST_F(FormatsTest, ClearEqualParAttrsPairsIndentsAndLineSpacing) {
    struct Case { TParFormat A, B; std::vector<int32_t> Expected; const char* Why; };
    // Single line spacing with zero indents. In rows against this record, the equal indents go and
    // only the spacing pair is in question.
    const TParFormat base = Par({{kParLineSpacing, 240}, {kParLineSpacingMultiple, 1}});
    // Two pairs of slots are not judged one by one. With first line indents of -360 and 0, the
    // equal left indents of 720 are kept too. The exception is a first line indent of 0 on both
    // sides, which goes although 360 and 720 differ. A spacing value is read through its flag: 240
    // is one line under flag 1 and a length of 12 pt under flag 0, so if either slot differs both
    // stay.
    for (const Case& c : std::vector<Case>{
             {Par({{kParLeftIndent, 360}}), Par({{kParLeftIndent, 720}}),
              Slots(Par({{kParFirstIndent, U}, {kParLeftIndent, 360}}, U)),
              "zero first-line indents go alone when the left indents differ"},
             {Par({{kParFirstIndent, -360}, {kParLeftIndent, 720}}), Par({{kParLeftIndent, 720}}),
              Slots(Par({{kParFirstIndent, -360}, {kParLeftIndent, 720}}, U)),
              "an indent pair that differs in one half stays whole"},
             {Par({{kParFirstIndent, 360}, {kParLeftIndent, 720}}), Par({{kParFirstIndent, 360}, {kParLeftIndent, 720}}),
              Slots(Par({}, U)), "an equal pair goes"},
             {Par({{kParLineSpacing, 240}, {kParLineSpacingMultiple, 0}}), base,
              Slots(Par({{kParFirstIndent, U}, {kParLeftIndent, U}, {kParLineSpacing, 240},
                         {kParLineSpacingMultiple, 0}},
                        U)),
              "equal spacing under another multiple flag keeps both"},
             {Par({{kParLineSpacing, 360}, {kParLineSpacingMultiple, 1}}), base,
              Slots(Par({{kParFirstIndent, U}, {kParLeftIndent, U}, {kParLineSpacing, 360},
                         {kParLineSpacingMultiple, 1}},
                        U)),
              "an equal multiple flag stays with its spacing"},
             {Par({{kParAlignment, 3}, {kParList, 2}}), Par({{kParList, 2}}),
              Slots(Par({{kParAlignment, 3}}, U)), "other slots one by one"}}) {
        SCOPED_TRACE(c.Why);
        TParFormat a = c.A;
        ClearEqualParAttrs(a, c.B);
        EXPECT_EQ(Slots(a), c.Expected);
    }
}

TEST_F(FormatsTest, PageParamsDefaultsKeepTheCaches) {
    TPageParams p;
    // Odd values go into page settings and pixel caches alike, to tell what InitPageParams
    // overwrites from what it leaves.
    p.PageWidth = 100;
    p.LeftMargin = -5;
    p.TextHeightPixels = 77;
    p.Pixels[2] = 5;
    p.ZoomedPixels[5] = 9;
    p.MirrorMargins = 1;
    InitPageParams(p);
    EXPECT_EQ(p.PageWidth, 12240);
    EXPECT_EQ(p.PageHeight, 15840);
    EXPECT_EQ(p.LeftMargin, 1800);
    EXPECT_EQ(p.RightMargin, 1800);
    EXPECT_EQ(p.TopMargin, 1440);
    EXPECT_EQ(p.BottomMargin, 1440);
    EXPECT_EQ(p.HeaderDistance, 720);
    EXPECT_EQ(p.FooterDistance, 720);
    EXPECT_EQ(p.MirrorMargins, 0);
    // Derived from the defaults just set: 12240 - 1800 - 1800.
    EXPECT_EQ(p.TextWidth, 8640);
    EXPECT_EQ(p.TextHeightPixels, 77);
    EXPECT_EQ(p.Pixels[2], 5);
    EXPECT_EQ(p.ZoomedPixels[5], 9);
}

TEST_F(FormatsTest, PageSettingsClamp) {
    struct Page { int32_t Width, Height, Left, Right, Top, Bottom, Header, Footer; };
    struct Case { Page In, Out; const char* Why; };
    // The sides are limited first, to 1440 through 31680, since everything else is measured
    // against the limited page. The left margin then has to leave 180: for a width of 1440 that is
    // at most 1260, after which 1440 - 1260 - 180 leaves 0 for the right one. Top and bottom work
    // the same way, so the extreme height of 31680 gives a top margin of 31500. Header and footer
    // depend on the height alone, rounded to nearest: 40 percent of 1441 is 576.4, giving 576.
    for (const Case& c : std::vector<Case>{
             {{12240, 15840, 1800, 1800, 1440, 1440, 720, 720}, {12240, 15840, 1800, 1800, 1440, 1440, 720, 720},
              "the defaults stay"},
             {{200, 40000, 0, 0, 0, 0, 0, 0}, {1440, 31680, 0, 0, 0, 0, 0, 0}, "sides raised and lowered"},
             {{1440, 15840, 2000, 500, 0, 0, 0, 0}, {1440, 15840, 1260, 0, 0, 0, 0, 0},
              "left margin leaves 180, then the right margin fits what is left"},
             {{12240, 1440, 0, 0, 5000, 5000, 0, 0}, {12240, 1440, 0, 0, 1260, 0, 0, 0}, "top, then bottom"},
             {{12240, 15840, -1, -2, -3, -4, -5, -6}, {12240, 15840, 0, 0, 0, 0, 0, 0}, "negatives become 0"},
             {{12240, 15840, 1800, 1800, 1440, 1440, 9000, 6337}, {12240, 15840, 1800, 1800, 1440, 1440, 6336, 6336},
              "distances at most 40 percent of the height"},
             {{12240, 1441, 0, 0, 0, 0, 9000, 0}, {12240, 1441, 0, 0, 0, 0, 576, 0}, "576.4 rounds down"},
             {{12240, 1444, 0, 0, 0, 0, 9000, 0}, {12240, 1444, 0, 0, 0, 0, 578, 0}, "577.6 rounds up"},
             {{INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MIN},
              {1440, 31680, 1260, 0, 31500, 0, 12672, 0}, "extremes"}}) {
        SCOPED_TRACE(c.Why);
        TPageParams p;
        p.PageWidth = c.In.Width;
        p.PageHeight = c.In.Height;
        p.LeftMargin = c.In.Left;
        p.RightMargin = c.In.Right;
        p.TopMargin = c.In.Top;
        p.BottomMargin = c.In.Bottom;
        p.HeaderDistance = c.In.Header;
        p.FooterDistance = c.In.Footer;
        // Does not match any row's margins, so a recomputed width could not pass unnoticed.
        p.TextWidth = 1234;
        ClampPageParams(p);
        EXPECT_EQ(p.PageWidth, c.Out.Width);
        EXPECT_EQ(p.PageHeight, c.Out.Height);
        EXPECT_EQ(p.LeftMargin, c.Out.Left);
        EXPECT_EQ(p.RightMargin, c.Out.Right);
        EXPECT_EQ(p.TopMargin, c.Out.Top);
        EXPECT_EQ(p.BottomMargin, c.Out.Bottom);
        EXPECT_EQ(p.HeaderDistance, c.Out.Header);
        EXPECT_EQ(p.FooterDistance, c.Out.Footer);
        EXPECT_EQ(p.TextWidth, 1234) << "the caller recomputes the text width";
    }
}

TEST_F(FormatsTest, ParFormatClipboardNeverCarriesMembership) {
    EXPECT_FALSE(ParFormatClipboard().Full);
    const TParFormat format = Par({{kParAlignment, 2}, {kParStyle, 4}, {kParOutlineLevel, 1}, {kParList, 3},
                                   {kParListLevel, 2}, {kParGroup, 1}, {kParTabTable, 5}});
    // Style, outline level, list, list level and group tie a paragraph to something else and are
    // stored as undefined. The tab table travels along with the alignment.
    StoreParFormatClipboard(format, "Heading");
    const TParFormatClipboard& clip = ParFormatClipboard();
    EXPECT_TRUE(clip.Full);
    EXPECT_EQ(clip.Text, "Heading");
    EXPECT_EQ(Slots(clip.Format), Slots(Par({{kParAlignment, 2}, {kParStyle, U}, {kParOutlineLevel, U},
                                             {kParList, U}, {kParListLevel, U}, {kParGroup, U}, {kParTabTable, 5}})));

    // Pasting fills a paragraph's format from the defined slots of the copy.
    TParFormat target = Par({{kParStyle, 9}, {kParOutlineLevel, 0}, {kParList, 8}, {kParListLevel, 1}});
    // The copy is filled from the target, not the other way round, so that defined slots of the
    // clipboard win and the target supplies only what was left undefined. A work copy is needed
    // because filling writes into the record and the clipboard can be pasted again.
    TParFormat pasted = clip.Format;
    FillUndefinedParAttrs(pasted, target);
    EXPECT_EQ(pasted[kParStyle], 9);
    EXPECT_EQ(pasted[kParOutlineLevel], 0);
    EXPECT_EQ(pasted[kParList], 8);
    EXPECT_EQ(pasted[kParListLevel], 1);
    EXPECT_EQ(pasted[kParAlignment], 2);
}

TEST_F(FormatsTest, SmartTextColorBlendsOntoTheCurrentBackground) {
    CreateColorManager();
    ColorManager()->ApplyOptionsScheme(TColorScheme{});
    // Only the custom palette gets the dark page, so the two halves of the test can tell which
    // palette was asked.
    ColorManager()->CustomPalette().Item(kSchemePageBackground).SetColor(0x202020);
    const TColor onDark = BlendColorOnBackground(0x0000FF, 0x202020);
    const TColor onWhite = BlendColorOnBackground(0x0000FF, 0xFFFFFF);
    // If both blends gave the same colour, the checks below would pass with either background.
    ASSERT_NE(onDark, onWhite) << "the backgrounds tell apart";
    EXPECT_EQ(GetSmartTextColor(0x0000FF), onDark) << "smart colours are on by default";

    ColorManager()->UseDefaultPalette();
    EXPECT_EQ(GetSmartTextColor(0x0000FF), onWhite) << "printing blends onto the default page colour";

    // The option is read at each call: turned off, it returns the colour unblended without
    // rebuilding anything.
    Options().SmrtClrs = false;
    EXPECT_EQ(GetSmartTextColor(0x0000FF), 0x0000FF);
}
