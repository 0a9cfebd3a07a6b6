/*
 * Lays out short paragraphs through the real line breaker and checks the exact numbers that come
 * out. A case builds a byte stream of text and format items, hands it with a width in twips to
 * Layout, then reads the resulting TLine objects: character and stream ranges, x positions,
 * heights, flags. Horizontal positions are in layout units, eight to a pixel, while line heights
 * are in whole pixels; at 96 dpi 15 twips make one pixel, so twips times 8 / 15 gives layout
 * units. The rows of a table share one document and mostly its paragraph 0, so a format, view mode
 * or zoom set for one row stays in force until it is set again. Locale and hyphenation hooks are
 * global and are put back by the tests that change them.
 */
#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Hyphenation.h"
#include "document/Layout.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "document/TabManager.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/drawing/Kerning.h"
#include "platform/Environment.h"

#include "tests/document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Most expected numbers rest on the test font at 12 points, where each plain character is 64
// layout units or 120 twips wide. Chars(n) is the paragraph width for n such characters, in twips:
// Chars(10) is 1200 twips, which gives the 640 units of room used in the alignment cases.
class LayoutTest : public TestFontLayoutTest {
protected:
    // The characters of each line, with the paragraph end shown as "|",
    // the breaks as "/" and a tab as ">".
    static std::vector<std::string> LineTexts(const TPar& par) {
        // The paragraph end is tested first, so it shows as "|" whatever the range test after it
        // would say. Codes outside these cases pass through unchanged, which is why the no-break
        // space and non-breaking hyphen appear below as raw \x0C and \x0D.
        return TestFontLayoutTest::LineTexts(par, [](char c) {
            return c == kCodeParEnd ? '|' : (c >= 3 && c <= 8) ? '/' : c == kCodeTab ? '>' : c;
        });
    }
    // Multiplies by eight before converting, so the pixel rounding happens on eighths of a pixel
    // and the result is in layout units. 240 twips become 1920 / 15 = 128; converting first and
    // multiplying afterwards would lose the fraction for values that are no multiple of 15.
    int32_t LayoutTwips(int32_t tw) const { return m_doc->TwipsToPixels(tw * 8); }
};

TEST_F(LayoutTest, TestFontAdvancesFollowByArithmetic) {
    TPar& par = Layout(Mono().Text("abc").End(), 9000);
    ASSERT_EQ(par.LineCount(), 1);
    const TLine& line = *par.Lines[0];
    // 12 pt at 96 dpi is a 16-pixel em, 128 layout units: half of it per character.
    EXPECT_EQ(line.Positions, (std::vector<int32_t>{0, 64, 128, 192, 256}));
    EXPECT_EQ(line.Ascent, 12);
    EXPECT_EQ(line.Descent, 4);
    EXPECT_EQ(line.Height, 16);
}


// Beyond the text of each line, this checks how lines chain together. FirstChar and StreamOffset
// must each equal the sum of the counts before them, and the totals must cover the whole
// paragraph, so no character or item byte is dropped or claimed twice at a break.
TEST_F(LayoutTest, WordWrap) {
    struct Case { std::string Text; int32_t Width; std::vector<std::string> Lines; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {"aaa bbb ccc", Chars(8), {"aaa bbb ", "ccc|"}, "the word that overflows moves down"},
             {"aaa bbb", Chars(7), {"aaa bbb|"}, "the paragraph end needs no room"},
             {"abcdefghijkl", Chars(5), {"abcde", "fghij", "kl|"}, "an over-long word is cut at the margin"},
             {"ab", 60, {"a", "b|"}, "a character wider than the line is placed alone"},
             {"aaaa    bbb", Chars(5), {"aaaa    ", "bbb|"}, "spaces hang past the margin"},
             {"aaaaaaa  \tb", Chars(8), {"aaaaaaa  ", ">b|"}, "a tab after overflowing spaces breaks"},
             {"a-bc", Chars(3), {"a-", "bc|"}, "a hyphen is a break opportunity"},
             {"", Chars(5), {"|"}, "an empty paragraph has one line"}}) {
        // Widths traced: "aaa bbb " fills eight cells exactly, so "ccc" overflows and moves down.
        // A width of 60 twips is 32 units, half a character, and still one character goes on each
        // line, without which breaking would never advance.
        SCOPED_TRACE(c.Why);
        const TPar& par = Layout(Mono().Text(c.Text).End(), c.Width);
        EXPECT_EQ(LineTexts(par), c.Lines);
        int32_t next = 0;
        int32_t stream = 0;
        for (const auto& line : par.Lines) {
            EXPECT_EQ(line->FirstChar, next);
            EXPECT_EQ(line->StreamOffset, stream);
            // Positions holds the left edge of each character plus the right edge of the last,
            // hence one entry more than there are characters. The other tests rely on this when
            // they take Positions[i + 1] - Positions[i] as a width or back() as the end of the
            // line.
            EXPECT_EQ(int32_t(line->Positions.size()), line->CharCount + 1);
            next += line->CharCount;
            stream += line->StreamLength;
        }
        EXPECT_EQ(next, par.CharCount());
        EXPECT_EQ(stream, par.Stream.Size());
    }
}

// This stream has no bytes at all, not even a paragraph end, so the line has zero characters,
// unlike the empty text in WordWrap, whose line holds the end mark. The second half shows that
// RebuildLines(false, 0) drops the lines and clears kLinesValid, so the flag and the line list
// change together.
TEST_F(LayoutTest, EmptyStreamStillGetsALine) {
    TPar& par = m_doc->Par(0);
    par.SetStream(nullptr, 0);
    par.RebuildLines(true, Chars(5));
    ASSERT_EQ(par.LineCount(), 1);
    EXPECT_EQ(par.Lines[0]->CharCount, 0);
    EXPECT_GT(par.Lines[0]->Height, 0) << "the font's heights stand in";
    EXPECT_TRUE(par.Flags & TPar::kLinesValid);
    par.RebuildLines(false, 0);
    EXPECT_EQ(par.LineCount(), 0);
    EXPECT_FALSE(par.Flags & TPar::kLinesValid);
}

TEST_F(LayoutTest, TabStops) {
    // The decimal cases look for the separator of the user's locale. Fixing it to en-US makes that
    // a dot, so "12.5" aligns on character 4 whatever the machine is set to.
    platform::SetUserLocaleTagOverride("en-US");
    struct Case { uint8_t Type; std::string Text; int32_t Char; int32_t X; const char* Why; };
    // A stop at 1800 twips is 960 layout units from the edge.
    for (const Case& c : std::vector<Case>{
             {kTabLeft, "a\tbc", 2, 960, "left: the text starts at the stop"},
             {kTabRight, "a\tbc", 2, 960 - 128, "right: the text ends at the stop"},
             {kTabCenter, "a\tbc", 2, 960 - 64, "centred on the stop"},
             {kTabDecimal, "a\t12.5", 4, 960, "decimal: the separator stands at the stop"},
             {kTabDecimal, "a\t125", 2, 960 - 192, "decimal without a separator: as right"},
             {kTabRight, "a\tbcdefghijklmnopq", 2, 64, "right: text longer than the room is not moved left"}}) {
        // The tab is character 1, so character 2 is where the text after it starts. Right-aligned
        // "bc" is 128 units wide and starts at 960 - 128 = 832. The long text is 16 characters or
        // 1024 units, but there are only 896 between the "a" and the stop, so the tab shrinks to
        // no width and the text starts at 64.
        SCOPED_TRACE(c.Why);
        TTabTable table;
        table.Add(PackTabStop(1800, c.Type, kLeaderNone));
        TPar& par = m_doc->Par(0);
        par.Format[kParTabTable] = TabManager()->Intern(table);
        Layout(Mono().Text(c.Text).End(), Chars(40));
        ASSERT_EQ(par.LineCount(), 1);
        EXPECT_EQ(par.Lines[0]->Positions[c.Char], c.X);
        // Line drawing reads the resolved kind from the tab's item.
        const int32_t tabOffset = par.StreamOffsetOfChar(1);
        // The third byte of the tab's item is written by layout, not by the stream builder, and
        // ends up as the type of the stop the tab landed on. Layout therefore changes the stream
        // it reads, and a change to the tab item's byte order has to keep this place.
        EXPECT_EQ(par.Stream.Data()[tabOffset + 2], c.Type);
    }
    platform::SetUserLocaleTagOverride("");
}

TEST_F(LayoutTest, DefaultTabsAndHangingIndent) {
    struct Case { int32_t Left, First; bool OwnStop; int32_t X; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {0, 0, false, 384, "the next default stop (720 twips)"},
             {1440, -1440, false, 768, "hanging indent: the tab jumps to the left indent"},
             {1440, -1440, true, 384, "hanging indent: the paragraph's own stop before it is kept"},
             {0, 240, false, 384, "a positive first-line indent has no such rule"}}) {
        // The tab follows "1", which ends 64 units after the line's start. With a left indent of
        // 1440 and a first-line indent of -1440 the line starts at 0 and the left indent acts as a
        // stop at 768, beating the default stop at 384. A stop of the paragraph's own at 720 twips
        // comes earlier and wins. In the last row the line starts at 128, "1" ends at 192, and the
        // next default stop is still 384.
        SCOPED_TRACE(c.Why);
        TPar& par = m_doc->Par(0);
        par.Format[kParLeftIndent] = c.Left;
        par.Format[kParFirstIndent] = c.First;
        TTabTable table;
        if (c.OwnStop)
            table.Add(PackTabStop(720, kTabLeft, kLeaderNone));
        par.Format[kParTabTable] = TabManager()->Intern(table);
        Layout(Mono().Text("1\tText").End(), Chars(40));
        EXPECT_EQ(par.Lines[0]->Positions[0], LayoutTwips(c.Left + c.First));
        EXPECT_EQ(par.Lines[0]->Positions[2], c.X);
    }
}

TEST_F(LayoutTest, Alignment) {
    struct Case { int32_t Alignment; std::string Text; std::vector<std::vector<int32_t>> Starts; const char* Why; };
    // Starts: the x of every character of each line; 10 characters of room (640).
    for (const Case& c : std::vector<Case>{
             {1, "abcd", {{192, 256, 320, 384, 448}}, "centred: half the slack, the end mark not counted"},
             {2, "abcd  ", {{384, 448, 512, 576, 640, 704, 768}}, "right: trailing spaces not counted"},
             {3, "aa bb cc dd ee",
              {{0, 64, 128, 256, 320, 384, 512, 576, 640}, {0, 64, 128, 192, 256, 320}},
              "justified: the slack goes to the spaces; the last line stays left"},
             {3, "abcdefghijklmnop", {{0, 64, 128, 192, 256, 320, 384, 448, 512, 576}, {0, 64, 128, 192, 256, 320, 384}},
              "justified: a line without spaces is not stretched"}}) {
        // Traced: "abcd" is 256 wide, leaving 384, so centring starts it at 192. For "abcd  " the
        // right edge of the "d" meets 640 and both spaces run past it. In the justified row "aa bb
        // cc" measures 512, and its 128 of slack goes as 64 to each of the two inner spaces; the
        // trailing space gets none, so "bb" starts at 256 and "cc" at 512.
        SCOPED_TRACE(c.Why);
        TPar& par = m_doc->Par(0);
        par.Format[kParAlignment] = c.Alignment;
        Layout(Mono().Text(c.Text).End(), Chars(10));
        ASSERT_EQ(par.LineCount(), int32_t(c.Starts.size()));
        for (size_t l = 0; l < c.Starts.size(); ++l) {
            const TLinePositions& p = par.Lines[l]->Positions;
            // The last entry is the right edge of the final character, not a start, so it is left
            // out of the comparison.
            EXPECT_EQ(std::vector<int32_t>(p.begin(), p.end() - 1), c.Starts[l]) << "line " << l;
        }
    }
}

// The share is rounded on the running total, not per space. The gaps therefore grow by 33, 34 and
// 33, which adds up to exactly 100 and brings the last word to the margin; rounding each share by
// itself would give 99 and leave it a unit short.
TEST_F(LayoutTest, JustifiedSlackRoundsToEven) {
    // 3 spaces share 100 units: 33, 67, 100 (33.3, 66.7, 100).
    TPar& par = m_doc->Par(0);
    par.Format[kParAlignment] = 3;
    // 804 layout units: 11 counted characters (704) and 100 to share.
    Layout(Mono().Text("a b c defgh ijkl").End(), 1508);
    ASSERT_EQ(par.LineCount(), 2);
    const TLinePositions& p = par.Lines[0]->Positions;
    ASSERT_EQ(LineTexts(par)[0], "a b c defgh ");
    EXPECT_EQ(p[2], 128 + 33);
    EXPECT_EQ(p[4], 256 + 67);
    EXPECT_EQ(p[6], 384 + 100);
}

TEST_F(LayoutTest, LineSpacingModes) {
    // The test font at 12 points: 12 pixels above the baseline, 4 below.
    struct Case { int32_t Multiple, Spacing, Height; bool Extended; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {0, -300, 20, false, "exact, as converted"},
             {0, -150, 10, true, "exact and smaller: the text overdraws"},
             {0, 360, 24, false, "at least, larger than the text"},
             {0, 120, 16, false, "at least, smaller: the natural height"},
             {1, 480, 32, false, "double"},
             {1, 360, 24, false, "one and a half"},
             {1, 0, 16, false, "regression: a multiple of nothing is single, not a line of one pixel"},
             {1, 1, 1, true, "a tiny multiple is at least one pixel"},
             {7, 480, 16, false, "an unknown mode: the natural height"}}) {
        SCOPED_TRACE(c.Why);
        TPar& par = m_doc->Par(0);
        par.Format[kParLineSpacingMultiple] = c.Multiple;
        par.Format[kParLineSpacing] = c.Spacing;
        Layout(Mono().Text("ab").End(), Chars(10));
        EXPECT_EQ(par.Lines[0]->Height, c.Height);
        EXPECT_EQ(par.Lines[0]->ExtendedRepaint != 0, c.Extended);
    }
}

// Space before belongs to the first line and space after to the last, as part of their Height.
// TextTop is the distance from the top of the line to its text, so drawing has to start 8 pixels
// down in the first line and at the top in the second.
TEST_F(LayoutTest, SpaceBeforeAndAfter) {
    TPar& par = m_doc->Par(0);
    par.EffectiveSpaceBefore = 120; // 8 pixels
    par.EffectiveSpaceAfter = 240;  // 16 pixels
    Layout(Mono().Text("aaa bbb").End(), Chars(4));
    ASSERT_EQ(par.LineCount(), 2);
    EXPECT_EQ(par.Lines[0]->TextTop(), 8);
    EXPECT_EQ(par.Lines[0]->Height, 16 + 8);
    EXPECT_EQ(par.Lines[1]->TextTop(), 0);
    EXPECT_EQ(par.Lines[1]->Height, 16 + 16);
}

// In draft view a page or column break gets a line to itself, so "ab" ends early and three lines
// result. In print layout the break stays at the end of the text before it. A line break behaves
// as in print layout even in draft view.
TEST_F(LayoutTest, BreakCharacters) {
    struct Case { uint8_t View; uint8_t Code; std::vector<std::string> Lines; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {kViewPrintLayout, kCodePageBreak, {"ab/", "cd|"}, "print layout: the break ends the line it is on"},
             {kViewDraft, kCodePageBreak, {"ab", "/", "cd|"}, "draft: the break stands alone"},
             {kViewDraft, kCodeColumnBreak, {"ab", "/", "cd|"}, "draft: a column break too"},
             {kViewDraft, kCodeLineBreak, {"ab/", "cd|"}, "a line break always joins its line"}}) {
        SCOPED_TRACE(c.Why);
        m_doc->ViewMode = c.View;
        const TPar& par = Layout(Mono().Text("ab").Special(c.Code).Text("cd").End(), Chars(20));
        EXPECT_EQ(LineTexts(par), c.Lines);
    }
    // The last row left the document in draft view, where the page break would not share a line
    // with "ab" and Lines[0] would end at 128.
    m_doc->ViewMode = kViewPrintLayout;
    // The page break takes the rest of the line; a line break 11 pixels.
    const TPar& page = Layout(Mono().Text("ab").Special(kCodePageBreak).Text("cd").End(), Chars(20));
    // The page break is stretched to the right margin: 2400 twips are 1280 units. The line break
    // has a fixed width of 11 pixels, 88 units, after the two characters that end at 128.
    EXPECT_EQ(page.Lines[0]->Positions.back(), Chars(20) * 8 / 15);
    const TPar& line = Layout(Mono().Text("ab").Special(kCodeLineBreak).Text("cd").End(), Chars(20));
    EXPECT_EQ(line.Lines[0]->Positions.back(), 128 + 88);
}

TEST_F(LayoutTest, SpecialCharacterWidths) {
    // The font's cell is 96 + 32 = 128 layout units.
    struct Case { uint8_t Code; int32_t Width; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {kCodeEnSpace, 64, "en space: half the cell"},
             {kCodeEmSpace, 128, "em space: the cell"},
             {kCodeQuarterEmSpace, 32, "four-per-em space: a quarter"},
             {kCodeNoBreakSpace, 64, "no-break space: a space"},
             {kCodeOptionalHyphen, 0, "optional hyphen: nothing inside the line"},
             {kCodeNonBreakingHyphen, 64, "non-breaking hyphen: a hyphen"},
             {kCodeEmDash, 64, "em dash"},
             {kCodeNoteMark, 64, "a note mark without a reference: a question mark"}}) {
        SCOPED_TRACE(c.Why);
        // The special character stands between "a" and "b", so its width is the distance from
        // Positions[1] to Positions[2]. Having "b" after it keeps the optional hyphen inside the
        // line, where it takes no room.
        const TPar& par = Layout(Mono().Text("a").Special(c.Code).Text("b").End(), Chars(20));
        const TLinePositions& p = par.Lines[0]->Positions;
        EXPECT_EQ(p[2] - p[1], c.Width);
    }
}

TEST_F(LayoutTest, NoBreakSpaceAndHyphenKeepWordsTogether) {
    const TPar& par = Layout(Mono().Text("aa").Special(kCodeNoBreakSpace).Text("bb").Special(kCodeNonBreakingHyphen).Text("cc dd").End(), Chars(6));
    // The literal is split after \x0C because a hex escape takes in every hex digit that follows,
    // and the "bb" would become part of it. The two letters, space, two letters and hyphen are six
    // cells, so the cut falls exactly at the margin and not at either special character.
    EXPECT_EQ(LineTexts(par), (std::vector<std::string>{"aa\x0C" "bb\x0D", "cc dd|"}))
        << "no break opportunity: cut at the margin";
}

TEST_F(LayoutTest, FontChangesAndFormatRecords) {
    // Bold from the second word on. A line's record is the format where its
    // stream bytes begin: the bold item opens line 1, so only line 2 starts bold.
    TStreamText s = Mono();
    // Size is given in half-points in the stream (24 for 12 points) and kept as 24 * 8 in the
    // record, so code that reads FormatRecords directly sees a different unit than code that goes
    // through LoadFormat.
    s.Text("aaa ").Item(kCharBold, 1).Text("bbb ccc").End();
    const TPar& par = Layout(s, Chars(4));
    ASSERT_EQ(LineTexts(par), (std::vector<std::string>{"aaa ", "bbb ", "ccc|"}));
    TCharFormat first, third;
    LoadFormat(*m_doc, par.Lines[1]->FormatIndex, first);
    LoadFormat(*m_doc, par.Lines[2]->FormatIndex, third);
    EXPECT_EQ(first[kCharBold], 0);
    EXPECT_EQ(third[kCharBold], 1);
    EXPECT_EQ(third[kCharSize], 24) << "records keep layout units; loading gives half-points";
    EXPECT_EQ(first[kCharFont], m_font);
    EXPECT_EQ(par.Lines[0]->FormatIndex, FindOrAddFormat(*m_doc, m_doc->FormatRecords[0]))
        << "line 0 starts with the engine default, before the stream's first items";
    EXPECT_EQ(m_doc->FormatRecords[size_t(par.Lines[2]->FormatIndex)][kCharSize], 24 * 8);
    // Records are shared by content: FindOrAddFormat returns an existing index for an equal
    // format. Without that, each new layout of the same paragraph would make the list grow.
    const size_t records = m_doc->FormatRecords.size();
    Layout(s, Chars(4));
    EXPECT_EQ(m_doc->FormatRecords.size(), records) << "laying out again adds nothing";
}

// Starting from a middle line works only if that line's stored state is enough to resume: its
// first character, stream offset and format record. Size and italic change after every word on
// different cycles, so a resumed line with a stale format would show up in Format, Ascent, Height
// or Positions.
TEST_F(LayoutTest, BreakingAgainFromAMiddleLineGivesTheSameLines) {
    TStreamText s = Mono();
    for (int i = 0; i < 12; ++i) {
        s.Text("word" + std::to_string(i) + " ");
        s.Item(kCharSize, uint32_t(i % 2 ? 24 : 32)).Item(kCharItalic, uint32_t(i % 3 == 0));
    }
    s.Text("\tend").End();
    TPar& par = Layout(s, Chars(14));
    ASSERT_GT(par.LineCount(), 4);
    struct TShape { int32_t First, Count, Offset, Length, Format, Ascent, Height; std::vector<int32_t> Positions; };
    auto shapes = [&] {
        std::vector<TShape> out;
        for (const auto& l : par.Lines)
            out.push_back({l->FirstChar, l->CharCount, l->StreamOffset, l->StreamLength, l->FormatIndex, l->Ascent,
                           l->Height, l->Positions.ToVector()});
        return out;
    };
    const std::vector<TShape> full = shapes();
    for (int32_t from : {1, 2, 3}) {
        SCOPED_TRACE(from);
        // BreakLines takes its width in layout units, whereas Layout and RebuildLines take twips,
        // hence the conversion here: 1680 twips are 896 units. Each round starts from the lines
        // the round before left behind.
        par.BreakLines(from, Chars(14) * 8 / 15);
        const std::vector<TShape> again = shapes();
        ASSERT_EQ(again.size(), full.size());
        for (size_t i = 0; i < full.size(); ++i) {
            EXPECT_EQ(again[i].First, full[i].First);
            EXPECT_EQ(again[i].Count, full[i].Count);
            EXPECT_EQ(again[i].Offset, full[i].Offset);
            EXPECT_EQ(again[i].Length, full[i].Length);
            EXPECT_EQ(again[i].Format, full[i].Format);
            EXPECT_EQ(again[i].Ascent, full[i].Ascent);
            EXPECT_EQ(again[i].Height, full[i].Height);
            EXPECT_EQ(again[i].Positions, full[i].Positions);
        }
    }
}

TEST_F(LayoutTest, LargerTextRaisesTheLine) {
    // 24 points from the second word: ascent 24 and descent 8 pixels.
    TStreamText s = Mono();
    s.Text("aa ").Item(kCharSize, 48).Text("bb").End();
    const TPar& par = Layout(s, Chars(20));
    EXPECT_EQ(par.Lines[0]->Ascent, 24);
    EXPECT_EQ(par.Lines[0]->Descent, 8);
    EXPECT_EQ(par.Lines[0]->LayoutAscent(), 192);
    EXPECT_EQ(par.Lines[0]->Height, 32);
}

// The ascent in layout units is kept as its rest over eight times the ascent
// in pixels, from -4 to 3 as rounding leaves it.
TEST_F(LayoutTest, TheLayoutAscentIsKeptBesideTheAscent) {
    struct Case { int32_t HalfPoints, RaisedPoints, Ascent, LayoutAscent; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {24, 0, 12, 96, "12 points: whole pixels"},
             {25, 0, 13, 100, "12.5 points: rounded up from half a pixel, the lowest rest"},
             {24, 1, 13, 107, "raised a point: 11 units more, the highest rest"},
             {24, 2, 15, 96 + 21, "raised two points: 21 units more"}}) {
        // The rest is LayoutAscent minus eight times Ascent. At 12.5 points the ascent is 100
        // units, 12.5 pixels, rounded up to 13, and 100 - 104 = -4. Raised by one point it is 96 +
        // 11 = 107, 13.4 pixels rounded down to 13, and 107 - 104 = 3. Two points give 117,
        // rounded up to 15 pixels, with a rest of -3.
        SCOPED_TRACE(c.Why);
        TStreamText s = Mono(c.HalfPoints);
        s.Text("a");
        if (c.RaisedPoints != 0)
            s.Item(kCharVerticalOffset, uint32_t(c.RaisedPoints));
        s.Text("b");
        const TPar& par = Layout(s.End(), Chars(20));
        EXPECT_EQ(par.Lines[0]->Ascent, c.Ascent);
        EXPECT_EQ(par.Lines[0]->LayoutAscent(), c.LayoutAscent);
    }
}

TEST_F(LayoutTest, VerticalOffsetRaisesTheAscent) {
    // 3 points up: 4 pixels, 32 layout units.
    TStreamText s = Mono();
    s.Text("a").Item(kCharVerticalOffset, 3).Text("b").End();
    const TPar& par = Layout(s, Chars(20));
    EXPECT_EQ(par.Lines[0]->Ascent, 16);
    EXPECT_EQ(par.Lines[0]->Descent, 4);
    // TextAscent leaves out the vertical offset, so it stays at the font's own 12 while the line's
    // Ascent grows to 16. The descent of 4 still comes from the unraised "a".
    EXPECT_EQ(par.Lines[0]->TextAscent, 12);
}

TEST_F(LayoutTest, KerningWithARealFontPair) {
    // "AV" in Times New Roman at 12 points; kerning from 1 point on.
    const int32_t times = FontManager().TimesNewRomanEntry();
    auto widthOfA = [&](bool kerned) {
        TStreamText s;
        s.Item(kCharFont, uint32_t(times)).Item(kCharSize, 24);
        if (kerned)
            s.Item(kCharKerning, 2);
        s.Text("AV").End();
        const TPar& par = Layout(s, Chars(40));
        return par.Lines[0]->Positions[1] - par.Lines[0]->Positions[0];
    };
    // The kerning amount is taken off the advance of the first character of the pair, so it shows
    // in the width of the "A", and the "V" moves left by it.
    const int32_t plain = widthOfA(false);
    EXPECT_FALSE(LayoutFont().NeedsUnicodeMeasuring) << "8-bit text of an ANSI font is measured from the cache";
    const int32_t kerned = widthOfA(true);
    EXPECT_EQ(plain, 92);
    EXPECT_EQ(kerned, 92 - 17);
}
// There are three lines, so a start of 7 lies past the end and is pulled back to the last one.
// That line is built again instead of a fourth being added or an invalid index being read.
TEST_F(LayoutTest, BreakingFromPastTheLastLineRedoesTheLastLine) {
    TPar& par = Layout(Mono().Text("aaa bbb ccc").End(), Chars(4));
    ASSERT_EQ(par.LineCount(), 3);
    par.BreakLines(7, Chars(4) * 8 / 15);
    EXPECT_EQ(LineTexts(par), (std::vector<std::string>{"aaa ", "bbb ", "ccc|"}));
}

TEST_F(LayoutTest, NoteReferenceTakesTheWidthOfItsMark) {
    auto reference = std::make_unique<TField>();
    reference->Kind = kFieldNoteReference;
    reference->NumberText = "12";
    const TObjectHandle handle = m_doc->Fields.Add(std::move(reference));
    TStreamText s = Mono();
    // The range items that tie the mark to its field take stream bytes but no character position,
    // so the mark is character 1. Its width comes from the field's NumberText, two characters or
    // 128 units, where a mark outside such a range is measured as a question mark.
    s.Text("a").Item(kItemRangeStart, handle).Special(kCodeNoteMark).Item(kItemRangeEnd, handle).Text("b").End();
    const TPar& par = Layout(s, Chars(20));
    const TLine& line = *par.Lines[0];
    EXPECT_EQ(line.Positions[2] - line.Positions[1], 128) << "two characters of mark text";
    EXPECT_EQ(line.LastFootnoteRef(), handle);
    EXPECT_EQ(line.LastEndnoteRef(), kNoObject);
    EXPECT_TRUE(line.ExtendedRepaint);
}

TEST_F(LayoutTest, PicturesRaiseTheLine) {
    auto owned = std::make_unique<TDocPicture>(*m_doc);
    TDocPicture& picture = *owned;
    picture.Width = 1440; // an inch: 96 pixels, 768 layout units
    picture.Height = 720;
    const TObjectHandle handle = m_doc->Objects.Add(std::move(owned));
    TStreamText s = Mono();
    // A picture item counts as one character and stands on the baseline, so its whole height goes
    // into the ascent: 720 twips are 48 pixels. TextAscent keeps the 12 pixels of the letters
    // around it.
    s.Text("a").Item(kItemPicture, handle).Text("b").End();
    const TPar& par = Layout(s, Chars(40));
    const TLine& line = *par.Lines[0];
    EXPECT_EQ(line.Positions[2] - line.Positions[1], 768);
    EXPECT_EQ(line.Ascent, 48);
    EXPECT_EQ(line.TextAscent, 12) << "objects do not count as text";
    EXPECT_FALSE(line.ObjectFitted);
}

// A line's heights are kept in 16 bits of pixels and its layout-unit ascent
// in 32: the tallest lines the layout makes keep theirs, past 16 bits of
// layout units, and one taller still is kept as the tallest they hold.
TEST_F(LayoutTest, TheTallestLinesKeepTheirHeights) {
    struct Case { int32_t HalfPoints, PictureTwips, Scale, Ascent, LayoutAscent; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {3276, 0, 100, 1536, 12288, "the largest font size"},
             {24, 31680, 100, 2112, 16896, "a picture as tall as the largest page"},
             {24, 31680, 1000, 21120, 168960, "that picture at ten times its size"},
             {24, 31680, 2000, 32767, 32767 * 8 + 127, "twenty times: past what a line holds"}}) {
        // The picture is 31680 twips or 2112 pixels tall. At ten times its size that is 21120
        // pixels, which fits 16 bits, but 168960 layout units, which do not, so the layout ascent
        // cannot be a 16-bit field of its own. At twenty times, 42240 pixels stop at 32767 and the
        // rest beside it stops at 127, so LayoutAscent returns 32767 * 8 + 127.
        SCOPED_TRACE(c.Why);
        TStreamText s = Mono(c.HalfPoints);
        s.Text("a");
        if (c.PictureTwips > 0) {
            auto owned = std::make_unique<TDocPicture>(*m_doc);
            owned->Width = 1440;
            owned->Height = c.PictureTwips;
            owned->VerticalScale = c.Scale;
            s.Item(kItemPicture, m_doc->Objects.Add(std::move(owned)));
        }
        TPar& par = Layout(s.End(), Chars(40));
        ASSERT_EQ(par.LineCount(), 1);
        const TLine& line = *par.Lines[0];
        EXPECT_EQ(line.LayoutAscent(), c.LayoutAscent);
        EXPECT_EQ(line.Ascent, c.Ascent);
        EXPECT_EQ(line.Height, std::min(32767, c.Ascent + line.Descent));

        // Measured again at the largest zoom, the line keeps its heights.
        const int32_t height = line.Height;
        m_doc->SetZoom(500);
        m_doc->HorizontalZoom = 500;
        // Zoom concerns display widths; heights and the layout ascent belong to the layout and
        // must come out unchanged. The zoom is put back because the next row lays out in the same
        // document.
        par.Lines[0]->ComputeDisplayWidths();
        EXPECT_EQ(line.Height, height);
        EXPECT_EQ(line.Ascent, c.Ascent);
        EXPECT_EQ(line.LayoutAscent(), c.LayoutAscent);
        m_doc->SetZoom(100);
        m_doc->HorizontalZoom = 100;
    }
}

TEST(NarrowIntTest, ValuesPastTheRangeAreKeptAsTheNearest) {
    struct Case { int32_t Value, Kept; };
    for (const Case& c : std::vector<Case>{{32767, 32767}, {32768, 32767}, {INT32_MAX, 32767},
                                           {-32768, -32768}, {-32769, -32768}, {INT32_MIN, -32768}, {0, 0}}) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(TNarrowInt<int16_t>(c.Value), c.Kept);
    }
    // The arithmetic is done in a wider type and narrowed afterwards. 32000 + 1000 is 33000 and
    // stops at 32767; from there, minus 70000 is -37233 and stops at -32768. Narrowing the operand
    // first would turn 70000 into 32767 and give 0.
    TNarrowInt<int16_t> height = 32000;
    height += 1000;
    EXPECT_EQ(height, 32767) << "a sum past the range";
    height -= 70000;
    EXPECT_EQ(height, -32768) << "a difference past the range";
}

TEST_F(LayoutTest, PictureZoomedToFitThePageTakesALineOfItsOwn) {
    auto owned = std::make_unique<TDocPicture>(*m_doc);
    TDocPicture& picture = *owned;
    picture.Width = 14400; // ten inches on the default page's six-inch text width
    picture.Height = 720;
    picture.Flag |= kObjectPagePicture;
    ASSERT_TRUE(FitsToPage(picture));
    const TObjectHandle handle = m_doc->Objects.Add(std::move(owned));
    // The line is 200 characters or 24000 twips wide, so the ten-inch picture would fit beside the
    // "a". The break before it therefore comes from the fitting rule, not from lack of room.
    const TPar& par = Layout(Mono().Text("a").Item(kItemPicture, handle).Text("b").End(), Chars(200));
    ASSERT_GE(par.LineCount(), 2);
    EXPECT_EQ(LineTexts(par)[0], "a") << "the fitted picture breaks a line that holds text";
    const TLine& line = *par.Lines[1];
    EXPECT_TRUE(line.ObjectFitted);
    // Six inches of text width over ten inches of picture is 60 percent. The height alone would
    // not call for shrinking, but both scales take the smaller value to keep the proportions. The
    // object is now owned by the document, and the reference taken before the move still points to
    // it, so the scales written by layout can be read here.
    EXPECT_EQ(picture.HorizontalScale, 60);
    EXPECT_EQ(picture.VerticalScale, 60) << "the narrower of width and height decides both";
    EXPECT_EQ(line.Positions[1] - line.Positions[0], LayoutTwips(14400 * 60 / 100));
}

TEST_F(LayoutTest, ListMarkerMovesTheFirstLine) {
    TPar& par = m_doc->Par(0);
    // The marker is a paragraph of its own, owned by the one it numbers, with its own stream and
    // lines. It has to be laid out before its owner, because the owner's first line starts where
    // the marker's extent ends.
    par.ListMarker = std::make_unique<TPar>(m_doc.get());
    TPar& marker = *par.ListMarker;
    marker.Index = par.Index;
    const std::vector<uint8_t> number = Mono().Text("1.").End().Bytes();
    marker.SetStream(number.data(), int32_t(number.size()));
    marker.RebuildLines(true, Chars(40));
    ASSERT_EQ(marker.LineCount(), 1);
    EXPECT_EQ(ListMarkerOwner(marker), &par);
    EXPECT_EQ(ListMarkerOwner(par), nullptr);
    Layout(Mono().Text("aaa bbb").End(), Chars(6));
    ASSERT_EQ(par.LineCount(), 2);
    EXPECT_TRUE(par.Lines[0]->ShowsListMarker());
    EXPECT_FALSE(par.Lines[1]->ShowsListMarker());
    // The marker's extent: "1." and its paragraph end, 192 units.
    EXPECT_EQ(par.Lines[0]->Positions[0], 192);
    EXPECT_EQ(par.Lines[1]->Positions[0], 0);
    // A new shift needs a new layout of the owner but not of the marker: 192 - 64 = 128.
    marker.MarkerShift = 64;
    Layout(Mono().Text("aaa bbb").End(), Chars(6));
    EXPECT_EQ(par.Lines[0]->Positions[0], 128) << "less the shift of a centred number";
}

TEST_F(LayoutTest, HyphenationPassBreaksAtAPointThatFits) {
    // Hyphenation data from the language tools, which install it on top: "abcdefgh" may
    // break after "abcd".
    int asked = 0;
    // Both hooks are global, and the second holds a reference to the local counter, so they must
    // be reset before this test returns or a later layout would call into a dead stack frame. The
    // reset stands right after the layout, ahead of the checks.
    HyphenationData().HasData = [](int32_t) { return true; };
    HyphenationData().Hyphenate = [&](int32_t, const std::string& word) {
        ++asked;
        // The values are break points counted in letters from the start of the word, so 4 allows
        // "abcd" and "efgh".
        return word == "abcdefgh" ? std::vector<int32_t>{4} : std::vector<int32_t>{};
    };
    m_doc->AutoHyphenation = 1;
    m_doc->HyphenationZone = 0;
    const TPar& par = Layout(Mono().Item(kCharLanguage, 1033).Text("xx abcdefgh").End(), Chars(8));
    ResetHyphenationData();
    EXPECT_EQ(LineTexts(par), (std::vector<std::string>{"xx abcd", "efgh|"}));
    EXPECT_TRUE(par.Lines[0]->Hyphenated);
    // Seven characters take 448 units and the added hyphen 64, together exactly the 512 of eight
    // cells. The hyphen is not a character of the stream: it widens the last position but appears
    // neither in the line's text nor in its count.
    EXPECT_EQ(par.Lines[0]->Positions.back(), 7 * 64 + 64) << "the hyphen at the line end";
    EXPECT_FALSE(par.Lines[1]->Hyphenated);
    EXPECT_EQ(asked, 1) << "a running pass is not started again";
}

TEST_F(LayoutTest, CharacterFormatsThatChangeWidths) {
    // The width of "b" after an attribute item, against 64 for plain text.
    struct Case { uint8_t Slot; uint32_t Value; std::string Text; bool Narrower; int32_t Width; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {kCharSpacing, 15, "b", false, 64 + 8, "spacing: 15 twips are 8 units more"},
             {kCharScript, 1, "b", true, 0, "superscript: measured in the smaller script font"},
             {kCharSmallCaps, 1, "b", true, 0, "small caps: a small letter at 80 %"},
             {kCharSmallCaps, 1, "B", false, 64, "small caps: a capital at full size"}}) {
        SCOPED_TRACE(c.Why);
        TStreamText s = Mono();
        s.Text("a").Item(c.Slot, c.Value).Text(c.Text).End();
        const TPar& par = Layout(s, Chars(20));
        const TLine& line = *par.Lines[0];
        const int32_t width = line.Positions[2] - line.Positions[1];
        // Rows marked Narrower check just that the character shrank, as the exact width depends on
        // how the smaller font is measured; their Width of 0 is not used.
        if (c.Narrower)
            EXPECT_LT(width, 64);
        else
            EXPECT_EQ(width, c.Width);
        EXPECT_EQ(line.Ascent, 12) << "the baseline stays that of the full-size font";
    }
}

TEST_F(LayoutTest, LettersMeasuredAWordAtATimeKeepEachCharactersPlace) {
    // Plain text is measured a run at a time; each row is a state that the
    // characters of a run share or carry from one run into the next.
    struct Case {
        std::function<void(TStreamText&)> Fill;
        int32_t Width;
        std::vector<std::vector<int32_t>> Positions; // of each line
        std::vector<uint8_t> Repaint;                // ExtendedRepaint of each line
        const char* Why;
    };
    // A line of n characters of the test font from the left edge.
    const auto even = [](int32_t n) {
        // Gives n + 1 positions, so n has to count the paragraph end where the line holds it: 150
        // letters need even(151).
        std::vector<int32_t> positions;
        for (int32_t i = 0; i <= n; ++i)
            positions.push_back(i * 64);
        return positions;
    };
    for (const Case& c : std::vector<Case>{
             {[](TStreamText& s) { s.Text(std::string(150, 'a')); },
              Chars(200),
              {even(151)},
              {0},
              "a word longer than the room made for a run at once"},
             {[](TStreamText& s) { s.Text(std::string(100, 'a') + " " + std::string(40, 'b') + "_" + std::string(19, 'b')); },
              Chars(140),
              {even(101), even(61)},
              {0, 1},
              "a break found in one turn of a long run, the overflow and an underline character in the next"},
             {[](TStreamText& s) { s.Text("aaa b_bbbb"); },
              Chars(7),
              {even(4), even(7)},
              {0, 1},
              "an underline character measured after the break moves down with its word"},
             {[](TStreamText& s) { s.Item(kCharSpacing, uint32_t(-200)).Text("abcdef"); },
              Chars(3),
              {{0, 0, 0, 0, 0, 0, 0, 64}},
              {0},
              "condensed past their width: letters never move left, and all fit"},
             {[](TStreamText& s) { s.Text("ab").Item(kCharColor, 5).Text("cd"); },
              Chars(20),
              {{0, 64, 128, 192, 256, 320}},
              {0},
              "an item that changes no width continues the run"},
             {[](TStreamText& s) { s.Text("aaa bb_b"); },
              Chars(6),
              {{0, 64, 128, 192, 256}, {0, 64, 128, 192, 256, 320}},
              {0, 1},
              "an underline character marks only the line it ends on"},
             {[](TStreamText& s) { s.Text("a_a bbb"); },
              Chars(5),
              {{0, 64, 128, 192, 256}, {0, 64, 128, 192, 256}},
              {1, 0},
              "the mark of a word that stays is kept at the break"},
             {[](TStreamText& s) { s.Text("aaaa").Item(kCharSize, 48).Text("bb"); },
              Chars(5),
              {{0, 64, 128, 192, 256}, {0, 128, 256, 384}},
              {0, 0},
              "a word that overflows in another size moves down whole"}}) {
        SCOPED_TRACE(c.Why);
        TStreamText s = Mono();
        c.Fill(s);
        const TPar& par = Layout(s.End(), c.Width);
        ASSERT_EQ(par.LineCount(), int32_t(c.Positions.size()));
        for (size_t i = 0; i < c.Positions.size(); ++i) {
            EXPECT_EQ(par.Lines[i]->Positions, c.Positions[i]) << "line " << i;
            EXPECT_EQ(par.Lines[i]->ExtendedRepaint, c.Repaint[i]) << "line " << i;
        }
    }
}

// A colour item stands between the two letters, yet the "A" is as narrow as in the unbroken pair.
// The last character before an item must therefore be remembered until the next one is read.
TEST_F(LayoutTest, KerningReachesAcrossAnItemBetweenThePair) {
    const int32_t times = FontManager().TimesNewRomanEntry();
    TStreamText s;
    s.Item(kCharFont, uint32_t(times)).Item(kCharSize, 24).Item(kCharKerning, 2);
    s.Text("A").Item(kCharColor, 5).Text("V").End();
    const TPar& par = Layout(s, Chars(40));
    EXPECT_EQ(par.Lines[0]->Positions[1] - par.Lines[0]->Positions[0], 92 - 17);
}

TEST_F(LayoutTest, KerningPairsAreMeasuredOnlyWhenTwoCharactersMeet) {
    // 13 points, a size no other case lays out, so the pairs are new here.
    const int32_t times = FontManager().TimesNewRomanEntry();
    auto layOut = [&](const char* text) -> const TPar& {
        TStreamText s;
        s.Item(kCharFont, uint32_t(times)).Item(kCharSize, 26).Item(kCharKerning, 2);
        return Layout(s.Text(text).End(), Chars(40));
    };
    const TLine& alone = *layOut("A").Lines[0];
    // The width is copied now because the next layout rebuilds the same paragraph's lines, after
    // which the reference to the old line must not be used.
    const int32_t lone = alone.Positions[1] - alone.Positions[0];
    const TKerningPairs* pairs = KerningManager().CurrentPairs();
    ASSERT_NE(pairs, nullptr) << "kerned text selects its pairs";
    EXPECT_FALSE(pairs->PairsRead()) << "a lone character asks the font for nothing";
    const TPar& par = layOut("AV");
    // The same pairs object serves both layouts, since font and size are unchanged; what differs
    // is that the second one has two neighbouring characters and so reads the pairs from the font.
    EXPECT_EQ(KerningManager().CurrentPairs(), pairs);
    EXPECT_TRUE(pairs->PairsRead());
    EXPECT_LT(par.Lines[0]->Positions[1] - par.Lines[0]->Positions[0], lone) << "the pair kerns once read";
}

TEST_F(LayoutTest, ExactSpacingThatOverdrawsMarksTheLineAbove) {
    TPar& above = m_doc->Par(0);
    TPar& below = m_doc->InsertParagraph(1, kStoryMain);
    const std::vector<uint8_t> text = Mono().Text("ab").End().Bytes();
    for (TPar* par : {&above, &below})
        par->SetStream(text.data(), int32_t(text.size()));
    below.Format[kParLineSpacingMultiple] = 0;
    below.Format[kParLineSpacing] = -150; // 10 pixels for 16 of text
    // The order of the three rebuilds matters. The lower paragraph already has its exact spacing
    // but no lines yet, and the upper one stays unmarked. Laying out the lower one then reaches
    // back and marks the line above it, because its text overdraws upwards by 6 pixels. When the
    // upper one is rebuilt its lines are new, so it has to find the mark again by looking at its
    // successor.
    above.RebuildLines(true, Chars(20));
    EXPECT_FALSE(above.Lines[0]->ExtendedRepaint);
    below.RebuildLines(true, Chars(20));
    EXPECT_TRUE(below.Lines[0]->ExtendedRepaint);
    EXPECT_TRUE(above.Lines[0]->ExtendedRepaint) << "the previous paragraph's last line";
    above.RebuildLines(true, Chars(20));
    EXPECT_TRUE(above.Lines[0]->ExtendedRepaint) << "the next paragraph uses exact spacing";
}

} // namespace
