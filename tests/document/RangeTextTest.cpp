/*
 * Checks how a document turns stretches of its paragraph streams into plain text: as bytes, as
 * UTF-16 in several line modes, and as a display string with list number. The fixture fills
 * paragraphs from item streams and reads them back through Span and Range, while the last two
 * tests call the fragment and display methods directly. Offsets count one for each text byte,
 * special character or object, whereas character format items such as a font change take no
 * position. Expected strings depend on that counting, so adding an item to a stream shifts the
 * offsets in the case tables.
 */
#include "document/CharFormats.h"
#include "document/Document.h"
#include "document/Fields.h"

#include "foundation/drawing/FontManager.h"
#include "foundation/text/CodePages.h"
#include "platform/Environment.h"

#include "tests/document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kEnglishUS = 1033;

// Builds a font change for the characters that follow it in the stream. It occupies no text
// position: in the font test "x", a font item and "\xE1" put the Greek byte at offset 1.
TBytes Font(int32_t entry) { return Item(kCharFont, static_cast<uint32_t>(entry)); }

// A headless document whose paragraphs are given as streams; font entry 8 is
// Greek, 9 a symbol font and 10 Japanese.
class RangeTextTest : public testing::Test {
protected:
    // Indexes returned by the font manager in SetUp. The streams refer to fonts by these values,
    // so they hold only while that font manager exists.
    int32_t m_symbolFont = -1;
    int32_t m_greekFont = -1;
    int32_t m_japaneseFont = -1;

    void SetUp() override {
        InitDefaultFormats(kEnglishUS);
        ResetParServices();
        // Real registry entries in the sets the text is read in: symbol, Greek and Japanese.
        CreateFontManager();
        // The character set is part of the lookup: the Greek and Japanese entries share one face
        // name and differ only in the set, which decides the code page their bytes are read in.
        m_symbolFont = FontManager().FontIndex("Symbol", platform::kCharsetSymbol, TFontManager::TShortening::No);
        m_greekFont = FontManager().FontIndex("Liberation Sans", platform::kCharsetGreek, TFontManager::TShortening::No);
        m_japaneseFont =
            FontManager().FontIndex("Liberation Sans", platform::kCharsetShiftJis, TFontManager::TShortening::No);
        m_doc = std::make_unique<TDoc>(THeadless::Yes);
    }
    void TearDown() override {
        // The document is released first, while the paragraph services and the font manager it was
        // built on still exist.
        m_doc.reset();
        ResetParServices();
        FreeFontManager();
        platform::SetUserLocaleTagOverride("");
    }

    // The leading :: is needed because this member hides the free function of the same name;
    // without it the call would find only the one-argument member and not compile.
    void SetParagraphs(std::initializer_list<TBytes> streams) { ::SetParagraphs(*m_doc, streams); }

    std::string Span(int32_t par, int32_t offset, int32_t length) {
        std::string text;
        m_doc->SpanText({{par, offset, 0, 0}, length}, text);
        return text;
    }
    // The mode defaults to Normal, but the result also depends on the document's find-code flag,
    // which turns the same call into find-code output.
    std::u16string Range(int32_t par, int32_t offset, int32_t length,
                         TDoc::TLineMode mode = TDoc::TLineMode::Normal) {
        std::u16string text;
        m_doc->RangeText({{par, offset, 0, 0}, length}, mode, text);
        return text;
    }

    std::unique_ptr<TDoc> m_doc;
};

TEST_F(RangeTextTest, SpanTextMapsSpecialCharactersToBytes) {
    // Offsets run from 0 for "a" to 13 for the end mark. The wide character is a single position
    // (10), although its value does not fit in a byte.
    SetParagraphs({Join({Text("a"), Special(kCodeTab), Special(kCodeEmDash), Item(kItemPicture, 1), Text("b"),
                         Special(kCodeEnDash), Special(kCodeNonBreakingHyphen), Special(kCodeNoBreakSpace),
                         Special(kCodeEmSpace), Special(kCodeOptionalHyphen), Item(kItemWideChar, 0x3042),
                         Special(kCodeLineBreak), Text("\xE9"), ParEnd()})});
    struct Case { int32_t Offset, Length; std::string Expected; const char* Why; };
    // Output can be shorter than the requested length: positions 1 to 3 are tab, em dash and
    // picture, and give two bytes. Length 50 from position 12 stops at the paragraph's end instead
    // of failing.
    for (const Case& c : std::vector<Case>{
             {1, 3, " \x97", "a tab, an em dash and an object: a blank, byte 151 and nothing"},
             {4, 3, "b\x96-", "en dash 150, non-breaking hyphen"},
             {7, 2, "  ", "no-break and em space"},
             {9, 2, "", "optional hyphen and 16-bit placeholder are removed"},
             {11, 3, " \xE9", "a line break is a blank, high bytes stay, the end mark goes"},
             {12, 50, "\xE9", "a span past the end is cut"},
             {3, 0, "", "empty span"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(Span(0, c.Offset, c.Length), c.Expected);
    }
}

TEST_F(RangeTextTest, RangeTextMapsItemsByMode) {
    SetParagraphs({Join({Text("a"), Special(kCodeTab), Special(kCodeLineBreak), Special(kCodeColumnBreak),
                         Special(kCodePageBreak), Special(kCodeEmDash), Special(kCodeEnDash), Special(kCodeEnSpace),
                         Special(kCodeQuarterEmSpace), Item(kItemPicture, 1), Item(kItemWideChar, 0x3042),
                         Special(kCodeOptionalHyphen), Special(kCodeNoteMark), Special(kCodeCellEnd),
                         Special(kCodeNonBreakingHyphen), Special(kCodeNoBreakSpace), Text("z"), ParEnd()})});
    // Eighteen positions, 0 to 17, with the end mark included, so the full range also shows how
    // the mark is written.
    const int32_t all = m_doc->Par(0).CharCount();
    EXPECT_EQ(Range(0, 0, all),
              u"a\t\r\n\r\n\f\u2014\u2013\u2002\u2005 \u3042- z\r\n");
    // Tab, line, column and page break become one blank each, hence four after "a". The three
    // blanks after the en dash are the en space, the quarter-em space and the picture. Optional
    // hyphen, note mark and cell end add nothing in any of the modes.
    EXPECT_EQ(Range(0, 0, all, TDoc::TLineMode::SingleLine), u"a    \u2014\u2013   \u3042- z ");
    // The flag and the FindCodes mode are two routes to the same text. The flag is cleared before
    // the mode is tested, so that the second result comes from the mode alone.
    m_doc->SetFlag(kFlagFindCodeText, true);
    EXPECT_EQ(Range(0, 0, all), u"a^t^l^n^m^+^=\u2002\u2005^g\u3042- z^p");
    m_doc->SetFlag(kFlagFindCodeText, false);
    EXPECT_EQ(Range(0, 0, all, TDoc::TLineMode::FindCodes), u"a^t^l^n^m^+^=\u2002\u2005^g\u3042- z^p");
    EXPECT_EQ(Range(0, 16, 1), u"z") << "a span short of the end has no end mark";
    EXPECT_EQ(Range(0, 16, 2), u"z\r\n");
    EXPECT_EQ(Range(0, 16, 2, TDoc::TLineMode::SingleLine), u"z ");
    EXPECT_EQ(Range(0, 3, 0), u"");
}

TEST_F(RangeTextTest, RangeTextConvertsRunsByTheirFontsCodePage) {
    SetParagraphs({Join({Text("x"), Font(m_greekFont), Text("\xE1\xE2"), Font(m_symbolFont), Text("a\xB7"),
                         Font(kPlaceholderFontEntry), Text("\xE9"), Item(kItemSectionBreak, 1)})});
    struct Case { int32_t Offset, Length; std::u16string Expected; const char* Why; };
    // Each span must find the font in force at its own start, not begin in the default font.
    // Offset 2 lies inside the Greek run, and byte E2 still gives U+03B2.
    for (const Case& c : std::vector<Case>{
             {0, 3, u"x\u03B1\u03B2", "code page 1253 after the font item"},
             {1, 1, u"\u03B1", "a span that starts at the font change reads in the new font"},
             {2, 1, u"\u03B2", "inside a run"},
             {3, 2, u"a\u00B7", "the symbol font reads as 1252"},
             {5, 1, u"\u00E9", "back to the default font"},
             {5, 2, u"\u00E9\r\n", "a section break ends the line"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(Range(0, c.Offset, c.Length), c.Expected);
    }
    m_doc->SetFlag(kFlagFindCodeText, true);
    // The section break closes this paragraph in place of an end mark. It reads as a line end in
    // normal text but has its own find code, ^b rather than ^p.
    EXPECT_EQ(Range(0, 5, 2), u"\u00E9^b");
}

TEST_F(RangeTextTest, DoubleByteRunsReadInTheirCodePage) {
    // Regression: code page 932 lies below 1250 and was read as 1252.
    SetParagraphs({Join({Font(m_japaneseFont), Text("\x82\xB1\x82\xF1"), ParEnd()})});
    // Length counts bytes, so 4 covers two characters: 82 B1 is U+3053 and 82 F1 is U+3093.
    EXPECT_EQ(Range(0, 0, 4), u"\u3053\u3093");
}

TEST_F(RangeTextTest, FragmentsAcrossParagraphs) {
    SetParagraphs({Join({Text("one"), Special(kCodeEmDash), ParEnd()}), Join({Text("two"), ParEnd()}),
                   Join({Text("three"), ParEnd()})});
    struct Case { TFragment Fragment; std::string Text; std::u16string Wide, Multi; const char* Why; };
    // The fragment's end is exclusive: offsets 1 to 3 of "one" give "ne". Across paragraphs,
    // FragmentText and FragmentTextW stop after the first paragraph's part, while
    // FragmentTextMulti goes on to the end position.
    for (const Case& c : std::vector<Case>{
             {{{0, 1}, {0, 3}}, "ne", u"ne", u"ne", "within one paragraph"},
             {{{0, 1}, {2, 2}}, "ne\x97", u"ne\u2014", u"ne\u2014\r\ntwo\r\nth",
              "the first paragraph's part has no end mark; the whole text has every end mark"},
             {{{0, 2}, {1, 0}}, "e\x97", u"e\u2014", u"e\u2014\r\n", "ending at the next paragraph's start"},
             {{{1, 0}, {1, 4}}, "two", u"two\r\n", u"two\r\n", "the end mark within one paragraph"}}) {
        SCOPED_TRACE(c.Why);
        std::string text;
        std::u16string wide, multi;
        m_doc->FragmentText(c.Fragment, text);
        m_doc->FragmentTextW(c.Fragment, TDoc::TLineMode::Normal, wide);
        m_doc->FragmentTextMulti(c.Fragment, TDoc::TLineMode::Normal, multi);
        EXPECT_EQ(text, c.Text);
        EXPECT_EQ(wide, c.Wide);
        EXPECT_EQ(multi, c.Multi);
    }
    std::u16string single;
    // Starts at the em dash and ends before the last end mark. The two end marks in between become
    // one blank each, and no blank follows "three".
    m_doc->FragmentTextMulti({{0, 3}, {2, 5}}, TDoc::TLineMode::SingleLine, single);
    EXPECT_EQ(single, u"\u2014 two three");
}

TEST_F(RangeTextTest, ParagraphDisplayTextHasTheListNumberAndUpperCase) {
    // Upper-casing is tested under a fixed locale, so the result does not hang on the machine's
    // settings. The override is held outside the document, which is why TearDown sets it again.
    platform::SetUserLocaleTagOverride("en-US");
    SetParagraphs({Join({Item(kCharAllCaps, 1), Text("  intro"), Special(kCodeTab), Text("part "), ParEnd()}),
                   Join({Text("a"), Special(kCodeEmDash), Special(kCodeNonBreakingHyphen), Font(m_symbolFont),
                         Text("xy"), Font(m_greekFont), Text("\xE1"), Item(kItemPicture, 1),
                         Item(kItemWideChar, 0x3042), ParEnd()}),
                   Join({Text("a"), Item(kCharAllCaps, 1), Text("b"), ParEnd()})});
    TPar& heading = m_doc->Par(0);
    auto list = std::make_unique<TAutoList>();
    list->Levels[0].Follow = kFollowTab;
    // The list table takes ownership of the list and returns the value that links the paragraph to
    // it. The number's text comes from the separate marker paragraph set below.
    heading.Format[kParList] = m_doc->Lists.Add(std::move(list));
    heading.ListMarker = std::make_unique<TPar>(m_doc.get());
    const TBytes marker = Join({Text("1."), Special(kCodeTab), ParEnd()});
    heading.ListMarker->SetStream(marker.data(), static_cast<int32_t>(marker.size()));

    struct Case { int32_t Par; std::u16string Expected; const char* Why; };
    // Only the ends of the joined string are trimmed: the text's own two leading blanks survive
    // after the number, with one more separating them from it. In the second case "xy" in the
    // symbol font becomes two blanks, and the em dash a plain hyphen, unlike in RangeText.
    for (const Case& c : std::vector<Case>{
             {0, u"1.   INTRO PART", "the number, then the upper-cased text, no blank at the ends"},
             {1, u"a--  \u03B1 \u3042", "dashes, symbol blanks, Greek, an object and a 16-bit character"},
             {2, u"ab", "caps on only part of the paragraph are mixed: no upper case"}}) {
        SCOPED_TRACE(c.Why);
        std::u16string text;
        m_doc->ParagraphDisplayText(c.Par, text);
        EXPECT_EQ(text, c.Expected);
    }
}

} // namespace
