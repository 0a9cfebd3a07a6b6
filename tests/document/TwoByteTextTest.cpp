/*
 * Lays out short paragraphs in fonts of one-byte and two-byte code pages and checks that a
 * two-byte character stays one unit in widths, line breaks, caret steps, selection ends and
 * conversion to Unicode. Each test builds a stream whose font item fixes the code page, hands it
 * to Layout and then examines the returned paragraph or m_doc. The document's answers depend on
 * that text, so Layout has to come first.
 */
#include "document/Document.h"
#include "document/Layout.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "document/TwoByteText.h"
#include "foundation/drawing/FontManager.h"
#include "platform/Controls.h"

#include "tests/document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "\x81\x7E" is U+00D7 in code page 932: a two-byte character the test font
// has, half an em wide like every character of the font, so that positions
// follow by arithmetic. Alone, its lead byte would read as "?" and its trail
// byte as "~", two characters of that width.
const std::string kTimes = "\x81\x7E";
const std::string kOpenQuote = "\x81\x67";  // U+201C
const std::string kCloseQuote = "\x81\x68"; // U+201D

class TwoByteTextTest : public TestFontLayoutTest {
protected:
    // The same face is looked up per character set, and the index put into the stream decides
    // whether bytes pair up or stand alone.
    int32_t FontIn(int32_t charset) const {
        return FontManager().FontIndex(kTestFontName, charset, TFontManager::TShortening::No);
    }
    TStreamText Japanese() const {
        TStreamText s;
        s.Item(kCharFont, uint32_t(FontIn(platform::kCharsetShiftJis))).Item(kCharSize, 24);
        return s;
    }
    // The lines' bytes, "|" for the paragraph end.
    static std::vector<std::string> Lines(const TPar& par) {
        return LineTexts(par, [](char c) { return c == kCodeParEnd ? '|' : c; });
    }
    void LayOutForCaret(const TStreamText& stream) {
        Layout(stream, Chars(40));
    }
};

TEST_F(TwoByteTextTest, ACharacterOfTwoBytesIsMeasuredAndPlacedWhole) {
    const TPar& par = Layout(Japanese().Text("a" + kTimes + "b").End(), Chars(40));
    ASSERT_EQ(par.LineCount(), 1);
    // Five bytes give six edges: "a" runs from 0 to 64, the lead byte to 128, the trail byte stays
    // at 128, "b" runs to 192 and the paragraph end to 256.
    EXPECT_EQ(par.Lines[0]->Positions, (std::vector<int32_t>{0, 64, 128, 128, 192, 256}))
        << "the lead byte takes the character's width, the trail byte none";
}

TEST_F(TwoByteTextTest, LinesBreakBetweenCharactersNeverInsideOne) {
    // Widths count characters, and the paragraph end needs no room. In the closing quote row seven
    // characters meet six columns; neither the place before the quote nor the one between "b" and
    // the pair is used, so the break falls back to the blank and "bb" moves down too.
    struct Case { std::string Text; int32_t Width; std::vector<std::string> Lines; const char* Why; };
    const std::string x = kTimes;
    for (const Case& c : std::vector<Case>{
             {"ab" + x, Chars(3), {"ab" + x + "|"}, "the pair fits as one character"},
             {"abc" + x, Chars(3), {"abc", x + "|"}, "a pair that does not fit moves down whole"},
             {"aa bb" + x + x + x, Chars(7), {"aa bb" + x + x, x + "|"}, "a line may end after any two-byte character"},
             {"aa bb" + x + x + ")", Chars(7), {"aa bb" + x, x + ")|"}, "but not before closing punctuation"},
             {"aa bb" + x + kCloseQuote, Chars(6), {"aa ", "bb" + x + kCloseQuote + "|"},
              "nor before a two-byte closing quote"},
             {"aa b" + x + kOpenQuote + x, Chars(6), {"aa b" + x, kOpenQuote + x + "|"},
              "nor after an opening quote"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(Lines(Layout(Japanese().Text(c.Text).End(), c.Width)), c.Lines);
    }
}

TEST_F(TwoByteTextTest, SingleBytePagesKeepOneCharacterPerByte) {
    // The same bytes in the ANSI font are two characters of 1252.
    const TPar& par = Layout(Mono().Text("a" + kTimes).End(), Chars(2));
    // Width 2 takes "a" and 0x81, so the break falls between the very bytes that a two-byte page
    // would hold together.
    EXPECT_EQ(Lines(par), (std::vector<std::string>{"a\x81", "\x7E|"}));
    EXPECT_FALSE(IsTrailByteAt(*m_doc, 0, 2));
}

TEST_F(TwoByteTextTest, TrailBytesAreFoundFromTheRunStart) {
    const int32_t gbk = FontIn(platform::kCharsetGb2312);
    // Format items take no offset, so in the last row the ANSI bytes are 0 and 1 and the pair is 2
    // and 3. In the shifted row "a" is 0, the pair is 1 and 2, and the last 0x81 has only the
    // paragraph end behind it.
    struct Case { TStreamText Stream; std::vector<int32_t> Trails; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {Japanese().Text("a" + kTimes + "b" + kTimes), {2, 5}, "each pair's second byte"},
             {Japanese().Text("\x81").Item(kCharBold, 1).Text("\x7E"), {}, "an item between two bytes parts them"},
             {Japanese().Text("\xB1\x7E"), {}, "a half-width katakana is one byte in 932"},
             {TStreamText().Item(kCharFont, uint32_t(gbk)).Text("\x81\x81\x81\x81"), {1, 3},
              "in 936 a byte that can lead or trail is read in pairs from the run's start"},
             {TStreamText().Item(kCharFont, uint32_t(gbk)).Text("a\x81\x81\x81"), {2}, "shifted by one"},
             {Mono().Text("\x81\x7E").Item(kCharFont, uint32_t(FontIn(platform::kCharsetShiftJis))).Text(kTimes), {3},
              "only text in a font of a two-byte page"}}) {
        SCOPED_TRACE(c.Why);
        TStreamText stream = c.Stream;
        Layout(stream.End(), Chars(40));
        std::vector<int32_t> trails;
        for (int32_t i = 0; i < m_doc->Par(0).CharCount(); ++i)
            if (IsTrailByteAt(*m_doc, 0, i))
                trails.push_back(i);
        EXPECT_EQ(trails, c.Trails);
    }
}

TEST_F(TwoByteTextTest, CaretStepsAndSelectionEndsSkipTheTrailByte) {
    // Here "a" is 0, the pairs are 1 to 2 and 3 to 4, "b" is 5 and the paragraph end is 6.
    LayOutForCaret(Japanese().Text("a" + kTimes + kTimes + "b").End());
    TDoc& doc = *m_doc;
    struct Case { int32_t Offset; bool Back; int32_t To; const char* Why; };
    for (const Case& c : std::vector<Case>{{1, false, 3, "over a pair forwards"},
                                           {3, true, 1, "over a pair backwards"},
                                           {3, false, 5, "from pair to pair"},
                                           {5, false, 6, "single bytes step by one"}}) {
        SCOPED_TRACE(c.Why);
        int32_t par = 0, offset = c.Offset;
        EXPECT_TRUE(c.Back ? doc.PrevCharPos(par, offset) : doc.NextCharPos(par, offset));
        EXPECT_EQ(offset, c.To);
    }

    doc.SetCaretAt(0, 2, 0, TDoc::kNoLineHint);
    EXPECT_EQ(doc.Caret.Offset, 3) << "a caret inside a character goes behind it";
    doc.SetCaretAt(0, 3, 0, TDoc::kNoLineHint);
    // The target 2 is the same for both keys and lies inside the first pair; the key decides the
    // side, 1 for Left and 3 for Right.
    doc.KeyMoveCaret(TTextPos{0, 2, 0, 0}, true, platform::kVkLeft);
    EXPECT_EQ(doc.Caret.Offset, 1) << "Left takes the whole character";
    doc.KeyMoveCaret(TTextPos{0, 2, 0, 0}, true, platform::kVkRight);
    EXPECT_EQ(doc.Caret.Offset, 3);
    // With false the old caret position 3 stays as the other end, and target 4 inside the second
    // pair goes on to 5.
    doc.KeyMoveCaret(TTextPos{0, 4, 0, 0}, false, platform::kVkRight);
    ASSERT_TRUE(doc.HasSelection());
    EXPECT_EQ(doc.Selection.First().Start.Offset, 3);
    EXPECT_EQ(doc.Selection.First().End.Offset, 5) << "Shift+Right selects the whole character";
    doc.SetSelection(0, 2, 0, 4, 0);
    EXPECT_EQ(doc.Selection.First().Start.Offset, 3);
    EXPECT_EQ(doc.Selection.First().End.Offset, 5);
}

TEST_F(TwoByteTextTest, TheCharacterAtALeadByteIsTheWholeCharacter) {
    Layout(Japanese().Text("a" + kTimes + "\x81").End(), Chars(40));
    EXPECT_EQ(m_doc->CharAtWide(0, 1), u'\u00D7');
    EXPECT_EQ(m_doc->CharAtWide(0, 0), u'a');
    EXPECT_NE(m_doc->CharAtWide(0, 3), u'\u00D7') << "a lead byte without its trail stands alone";
}

} // namespace
