/*
 * Checks how marks that are not plain text get shown: replacement characters, break labels, tab
 * leaders, note marks and drawn glyphs. Most tests call functions that only compute a result and
 * compare numbers or strings. The last one paints the glyphs into a small bitmap and compares it
 * with a stored image.
 */
#include "document/LineDrawing.h"
#include "document/RenderGolden.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/LanguageTags.h"

#include <gtest/gtest.h>

TEST(FormatMarksTest, DisplayCharactersOfOneLine) {
    BuildCharTables(UserDefaultLangId());
    // Both tables are indexed by character code, and 0 means that the character is drawn as it is.
    // A hidden space therefore gives 0, whereas an en space gives 32 and is drawn as a blank.
    const auto shown = LineDisplayChars(true);
    const auto hidden = LineDisplayChars(false);
    struct Case { uint8_t Code, Shown, Hidden; const char* Why; };
    for (const Case& c : std::vector<Case>{{32, 183, 0, "spaces as middle dots only when shown"},
                                           {19, 149, 32, "en space: bullet or blank"},
                                           {21, 149, 32, "four-per-em space"},
                                           {2, 182, 182, "pilcrow"},
                                           {12, 176, 176, "no-break space as a degree sign"},
                                           {'a', 0, 0, "letters unchanged"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(shown[c.Code], c.Shown);
        EXPECT_EQ(hidden[c.Code], c.Hidden);
    }
}

TEST(FormatMarksTest, BreakLabels) {
    struct Case { uint8_t Code; int32_t Kind; const char* Want; };
    // The kind matters only for code 3. An unknown kind such as 77 reads as a next page break, and
    // a code that is no break gives an empty label.
    for (const Case& c : std::vector<Case>{{8, 0, "Page Break"},
                                           {6, 0, "Column Break"},
                                           {3, 0, "Section Break (Continuous)"},
                                           {3, 1, "Section Break (Next Page)"},
                                           {3, 2, "Section Break (Even Page)"},
                                           {3, 3, "Section Break (Odd Page)"},
                                           {3, 77, "Section Break (Next Page)"},
                                           {9, 0, ""}}) {
        EXPECT_EQ(BreakLabel(c.Code, c.Kind), c.Want);
    }
}

TEST(FormatMarksTest, TabLeadersEndFlushWithTheText) {
    struct Case { int32_t Leader, Type, Cell, Char; TLeaderLayout Want; const char* Why; };
    // Want holds count, then offset. In a cell of 100 with characters of 7, 14 fit and 2 units are
    // left over; they go in front, so that 2 + 14 * 7 = 100, and a centred tab puts half of them
    // there. Underscores start at 0 and run past the cell: 14 plus a fifth gives 16, and in a cell
    // of 10 the single one becomes 2.
    for (const Case& c : std::vector<Case>{
             {1, 0, 100, 7, {14, 2}, "dots end at the cell's end"},
             {2, 2, 100, 7, {14, 2}, "dashes too"},
             {1, 1, 100, 7, {14, 1}, "a centred tab shares the rest"},
             {3, 0, 100, 7, {16, 0}, "underscores start at the edge, a fifth longer"},
             {3, 0, 10, 7, {2, 0}, "at least one more underscore"},
             {0, 0, 100, 7, {0, 0}, "no leader"},
             {1, 0, 100, 0, {0, 0}, "a zero-width leader character draws nothing"}}) {
        SCOPED_TRACE(c.Why);
        const TLeaderLayout got = LayoutTabLeader(c.Leader, c.Type, c.Cell, c.Char);
        EXPECT_EQ(got.Count, c.Want.Count);
        EXPECT_EQ(got.Offset, c.Want.Offset);
        // Centred tabs are left out because part of the rest stays behind the leader: 1 + 14 * 7 =
        // 99. A zero-width character has no layout to add up.
        if (c.Leader == 1 && c.Type == 0 && c.Char > 0) {
            EXPECT_EQ(got.Offset + got.Count * c.Char, c.Cell);
        }
    }
}

TEST(FormatMarksTest, NoteMarkWithSymbolNumberingSharesItsCell) {
    const std::vector<int32_t> widths = {6, 9, 6};
    // With the flag on, the starts stay within the 10 units after 100, closer than the widths
    // would put them. With it off, each start is the one before plus its width: 100 + 6, then 106
    // + 9. The end of the last character is not returned.
    EXPECT_EQ(NoteMarkPositions(widths, 100, 10, true), (std::vector<int32_t>{100, 104, 107}));
    EXPECT_EQ(NoteMarkPositions(widths, 100, 10, false), (std::vector<int32_t>{100, 106, 115}));
    EXPECT_TRUE(NoteMarkPositions({}, 0, 10, true).empty());
}

TEST(FormatMarksTest, GlyphsGolden) {
    platform::TImage image(80, 20, platform::TImageFormat::Argb32);
    auto dc = platform::CreateMemoryDC(&image);
    // White paper first, so that the comparison does not depend on what a new bitmap holds.
    dc->FillRect({0, 0, 80, 20}, 0xFFFFFF);
    DrawLineBreakGlyph(*dc, 0, 11, 2, 14, 0);
    DrawTabArrow(*dc, 14, 16, 2, 14, 0);
    DrawOptionalHyphenGlyph(*dc, 34, 8, 2, 12, 4, 0);
    DrawBookmarkBracket(*dc, 50, 2, 16, TBracketSide::Opening, 0);
    DrawBookmarkBracket(*dc, 66, 2, 16, TBracketSide::Closing, 0);
    ExpectMatchesGolden(image, "mark-glyphs", 0, 0);
}
