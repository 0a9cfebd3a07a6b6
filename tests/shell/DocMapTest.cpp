// The document map's outline and operations on the shown control board, on
// documents opened as the program opens them, the commands run through the
// command manager.
#include "DocWindowTestSupport.h"

#include "commands/CommandManager.h"
#include "editing/Operations.h"
#include "shell/ControlBoard.h"
#include "shell/DocMap.h"

#include <gtest/gtest.h>

namespace {

// Headings by outline level: \outlinelevelN is level N (0 = Heading 1).
std::string H(int level, const std::string& text) {
    return "\\pard\\plain\\f0\\fs24\\outlinelevel" + std::to_string(level) + " " + text + "\\par ";
}
std::string Body(const std::string& text) { return "\\pard\\plain\\f0\\fs24 " + text + "\\par "; }

class DocMapTest : public DocWindowTest {
protected:
    void SetUp() override {
        DocWindowTest::SetUp();
        Options().ControlBoard = true;
        Options().ControlBoardTab = 0;
        Options().DocMap_Lvls = 8;
        Main->UpdateUI();
        ASSERT_NE(ControlBoard(), nullptr);
    }
    // The board's own map, which the commands reach.
    TDocMap& Map() { return ControlBoard()->Map(); }
    TDoc& OpenOutline() {
        // Paragraphs 0 A, 1 a body, 2 A one, 3 a one body, 4 B, 5 b body, 6 C.
        TDoc& doc = Open(H(0, "A") + Body("a body") + H(1, "A one") + Body("a one body") + H(0, "B") +
                         Body("b body") + "\\pard\\plain\\f0\\fs24\\outlinelevel0 C");
        Map().RefreshFrom(doc);
        return doc;
    }
    std::vector<std::u16string> RowTexts() {
        std::vector<std::u16string> texts;
        for (int32_t i : Map().Rows())
            texts.push_back(Map().Items()->Items[size_t(i)].Text);
        return texts;
    }
    void SelectOnly(int32_t item) {
        ClearSelection(*Map().Items());
        Map().Items()->Items[size_t(item)].Selected = true;
    }
    std::string Texts(TDoc& doc) {
        std::string all;
        for (int32_t p = 0; p < doc.StoryCounts[kStoryMain]; ++p)
            all += (p ? "|" : "") + Text(doc, p);
        return all;
    }
};

TEST_F(DocMapTest, HeadingsAndTheEmptyMap) {
    TDoc& doc = Open("just text\\par more");
    Map().RefreshFrom(doc);
    EXPECT_TRUE(Map().Rows().empty());
    EXPECT_EQ(Map().OutlineText(), u"<No heading in document>");
    EXPECT_FALSE(CommandManager().IsCommandEnabled(6570));

    TDoc& other = Open(H(0, "") + H(1, "Sub") + "\\pard\\plain\\f0\\fs24 text");
    Map().RefreshFrom(other);
    EXPECT_EQ(RowTexts(), (std::vector<std::u16string>{u"_textless heading_", u"Sub"}));
    EXPECT_EQ(Map().OutlineText(), u"_textless heading_\r\n\tSub");
    EXPECT_TRUE(CommandManager().IsCommandEnabled(6570));
}

TEST_F(DocMapTest, CurrentHeadingFollowsTheCaretAndTheShownLevels) {
    const struct {
        int32_t Levels;
        int32_t Paragraph;
        int32_t Current;
    } cases[] = {{8, 0, 0}, {8, 3, 1}, {8, 5, 2}, {8, 6, 3}, {0, 3, 0}, {0, 5, 2}};
    TDoc& doc = OpenOutline();
    for (const auto& c : cases) {
        Options().DocMap_Lvls = c.Levels;
        EXPECT_EQ(FindHeadingForParagraph(*Map().Items(), c.Paragraph), c.Current)
            << c.Levels << " " << c.Paragraph;
    }
    Options().DocMap_Lvls = 0;
    Map().Refresh(1);
    EXPECT_EQ(RowTexts(), (std::vector<std::u16string>{u"A", u"B", u"C"}));
    (void)doc;
}

TEST_F(DocMapTest, CollapsingHidesChildrenAndMovesTheOnlySelection) {
    OpenOutline();
    SelectOnly(1);
    Map().Refresh(1);
    Map().ToggleCollapsed(0); // row 0 = A
    EXPECT_EQ(RowTexts(), (std::vector<std::u16string>{u"A", u"B", u"C"}));
    // The selected child went out of view: the selection goes to the current heading.
    EXPECT_EQ(Map().Items()->Current, 0);
    EXPECT_TRUE(Map().Items()->Items[0].Selected);
    EXPECT_FALSE(Map().Items()->Items[1].Selected);
    // A collapsed selected heading takes its descendants along.
    EXPECT_EQ(Map().AffectedItems(), (std::vector<int32_t>{0, 1}));
    CommandManager().ExecuteCommand(6550);
    EXPECT_EQ(RowTexts().size(), 4u);
}

TEST_F(DocMapTest, DeleteWithAndWithoutBodyIsOneUndo) {
    TDoc& doc = OpenOutline();
    const std::string before = Texts(doc);
    SelectOnly(2); // B
    CommandManager().ExecuteCommand(6571);
    EXPECT_EQ(Texts(doc), "A|a body|A one|a one body|C");
    Undo(doc);
    EXPECT_EQ(Texts(doc), before);
    Map().RefreshFrom(doc);
    SelectOnly(1); // A one, heading alone
    CommandManager().ExecuteCommand(6570);
    EXPECT_EQ(Texts(doc), "A|a body|a one body|B|b body|C");
}

TEST_F(DocMapTest, PromoteDemoteAndBodyText) {
    TDoc& doc = OpenOutline();
    SelectOnly(0);
    EXPECT_FALSE(CommandManager().IsCommandEnabled(6582)); // level 1 cannot rise
    EXPECT_TRUE(CommandManager().IsCommandEnabled(6583));
    CommandManager().ExecuteCommand(6583);
    EXPECT_EQ(doc.Par(0).Format[kParOutlineLevel], 1);
    Undo(doc);
    EXPECT_EQ(doc.Par(0).Format[kParOutlineLevel], 0);
    Map().RefreshFrom(doc);
    SelectOnly(1);
    CommandManager().ExecuteCommand(6575);
    EXPECT_EQ(doc.Par(2).Format[kParOutlineLevel], kBodyTextLevel);
    Map().RefreshFrom(doc);
    EXPECT_EQ(RowTexts(), (std::vector<std::u16string>{u"A", u"B", u"C"}));
}

TEST_F(DocMapTest, MovingABlockBeforeAnotherAndUndo) {
    TDoc& doc = OpenOutline();
    const std::string before = Texts(doc);
    SelectOnly(2); // B with its body
    Map().MoveHeadings(0);
    EXPECT_EQ(Texts(doc), "B|b body|A|a body|A one|a one body|C");
    EXPECT_EQ(doc.Caret.Par, 0);
    Undo(doc);
    EXPECT_EQ(Texts(doc), before);
    // Dropped inside its own block: nothing moves and no operation is left.
    Map().RefreshFrom(doc);
    SelectOnly(2);
    const uint32_t serial = LastOperationSerial(doc);
    Map().MoveHeadings(2);
    EXPECT_EQ(LastOperationSerial(doc), serial);
}

TEST_F(DocMapTest, ClickSendsTheCaretToTheHeading) {
    TDoc& doc = OpenOutline();
    CaretAt(doc, 6, 1);
    Map().ClickRow(2, false, false, false);
    EXPECT_EQ(doc.Caret.Par, 4);
    EXPECT_EQ(doc.Caret.Offset, 0);
    // A double click folds and leaves the caret.
    Map().ClickRow(0, false, false, true);
    EXPECT_EQ(doc.Caret.Par, 4);
    EXPECT_EQ(RowTexts().size(), 3u);
}

} // namespace
