// The section panel's property box: line breaking of the marked-up text, its
// links, hit testing and hints, measured with a fixed-width stand-in font.
#include "dialogs/misc/SectionsPanel.h"

#include <gtest/gtest.h>

namespace {

// 6 pixels a character, 7 in bold.
int32_t Measure(uint8_t, const TSectPropFontState& state) { return state.Bold ? 7 : 6; }

// The \x01 pair encloses the link and \x02 to \x03 its hidden code, so Link(10, "Change...") is 15
// bytes long but shows only the nine of its label.
std::string Link(int code, const std::string& label) {
    return "\x01\x02" + std::to_string(code) + "\x03" + label + "\x01";
}

// Start and Length are byte offsets into the marked-up text, so the hidden codes, the trailing
// space and the \r of a line all show up in the comparison.
std::vector<std::string> LineTexts(const std::string& text, const std::vector<TSectPropLine>& lines) {
    std::vector<std::string> out;
    for (const TSectPropLine& l : lines)
        out.push_back(text.substr(size_t(l.Start), size_t(l.Length)));
    return out;
}

// At 6 pixels a character, "aaa bbb " takes 48 of 50 and a ninth character would need 54. Five
// characters fill 30 exactly, and a line that just fits isn't broken. The link row fits exactly
// too: 2 + 9 visible characters make 66.
TEST(SectPropLinesTest, BreaksAtSpacesLineEndsAndOverlongWords) {
    const struct {
        std::string Text;
        int32_t Width;
        std::vector<std::string> Lines;
    } cases[] = {
        {"aaa bbb ccc", 50, {"aaa bbb ", "ccc"}},
        {"abcdefghij", 30, {"abcde", "fghij"}},
        {"ab\rcd", 100, {"ab\r", "cd"}},
        // The hidden code of a link takes no room.
        {"x " + Link(10, "Change..."), 66, {"x " + Link(10, "Change...")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LineTexts(c.Text, BuildSectPropLines(c.Text, c.Width, Measure)), c.Lines) << c.Text;
}

// In bold, "bold words" measures 70 pixels, so the line must break inside the bold run, before the
// second \t ends it.
TEST(SectPropLinesTest, AFontStateCarriesIntoTheNextLine) {
    const std::string text = "\tbold words here\t plain";
    const auto lines = BuildSectPropLines(text, 50, Measure);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_FALSE(lines[0].StartState.Bold);
    EXPECT_TRUE(lines[1].StartState.Bold);
    EXPECT_EQ(lines[0].Widths[0], 0); // the bold switch
    EXPECT_EQ(lines[0].Widths[1], 7);
}

TEST(SectPropLinksTest, GroupHeadingHasABoxLinkAndADoubleClickTarget) {
    // The literals are split because \x023 would be read as one hex escape. The first link starts
    // at 1, after the opening \x01, and ends at 6, one past the closing \x01 at 5.
    const std::string heading = "\x01\x02" "3\x03\x05\x01\t\x04\x02" "3\x03Page Numbering:\t\x04";
    const auto links = ScanSectPropLinks(heading);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_FALSE(links[0].Inactive);
    EXPECT_EQ(links[0].Code, 3);
    EXPECT_EQ(links[0].Start, 1);
    EXPECT_EQ(links[0].End, 6);
    EXPECT_TRUE(links[1].Inactive);
    EXPECT_EQ(links[1].Code, 3);
}

TEST(SectPropLinksTest, LinkUnderThePoint) {
    const std::string text = "Margins: " + Link(10, "Change...") + "\rnext " + Link(43, "Section 2");
    const auto lines = BuildSectPropLines(text, 400, Measure);
    const auto links = ScanSectPropLinks(text);
    ASSERT_EQ(links.size(), 2u);
    // Rows are 12 high below an offset of 4, so y = 4 + 12 + 2 falls in the second row, where
    // "next " puts the label at x = 5 + 30.
    const int32_t h = 12;
    // "Margins: " is 9 characters: the link's label starts at x = 5 + 54.
    EXPECT_EQ(SectPropLinkAt(lines, links, 0, h, 5 + 54 + 1, 5), 0);
    EXPECT_EQ(SectPropLinkAt(lines, links, 0, h, 10, 5), -1);
    EXPECT_EQ(SectPropLinkAt(lines, links, 0, h, 5 + 30 + 1, 4 + h + 2), 1);
    // Scrolled down one line, the first row shows the second line.
    EXPECT_EQ(SectPropLinkAt(lines, links, 1, h, 5 + 30 + 1, 5), 1);
    // Five rows down is below both lines, which gives -1, the same answer as a point over plain
    // text.
    EXPECT_EQ(SectPropLinkAt(lines, links, 0, h, 20, 4 + 5 * h), -1);
}

// Hint and cursor depend on the code alone: 44 yields "Section 3" with no text to look at. In
// these rows the finger shows exactly where there is a hint.
TEST(SectPropLinksTest, HintsAndCursor) {
    const struct {
        int32_t Code;
        const char* Hint;
        bool Finger;
    } cases[] = {
        {3, "", false},
        {6, "Click to change break type", true},
        {9, "Click to change paper format of highlighted section", true},
        {11, "", false},
        {14, "Click to create header for highlighted section", true},
        {19, "Click to view header", true},
        {24, "Click to create own footer for highlighted section", true},
        {37, "Click to delete footer", true},
        {39, "", false},
        {41, "Click to change the footnote/endnote options", true},
        {44, "Click to highlight Section 3", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SectPropLinkHint(c.Code), c.Hint) << c.Code;
        EXPECT_EQ(SectPropLinkShowsFinger(c.Code), c.Finger) << c.Code;
    }
}

} // namespace
