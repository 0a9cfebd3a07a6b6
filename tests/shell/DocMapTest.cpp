// The document map's outline and operations on the shown control board, on
// documents opened as the program opens them, the commands run through the
// command manager.
#include "DocWindowTestSupport.h"

#include "commands/CommandManager.h"
#include "editing/Operations.h"
#include "shell/ControlBoard.h"
#include "shell/DocMap.h"
#include "shell/DocMapView.h"

#include <gtest/gtest.h>

namespace {

// Headings by outline level: \outlinelevelN is level N (0 = Heading 1).
std::string H(int level, const std::string& text) {
    // \pard and \plain reset the formatting first, so a level never leaks in from the paragraph
    // before. The closing \par ends the paragraph, so whatever is appended after the last call
    // stands in a paragraph of its own.
    return "\\pard\\plain\\f0\\fs24\\outlinelevel" + std::to_string(level) + " " + text + "\\par ";
}
// After \pard no outline level is set, which makes this body text that belongs to the nearest
// heading above it.
std::string Body(const std::string& text) { return "\\pard\\plain\\f0\\fs24 " + text + "\\par "; }

// Holds one outline that nearly all tests share and helpers that read the map as plain strings.
// Two kinds of number are in use: an item is an index into all headings of the document, a row an
// index into the visible ones. They agree only while nothing is folded or hidden by level.
class DocMapTest : public DocWindowTest {
protected:
    void SetUp() override {
        DocWindowTest::SetUp();
        Options().ControlBoard = true;
        Options().ControlBoardTab = 0;
        Options().DocMap_Lvls = 8;
        Main->UpdateUI();
        // Map() dereferences the board without a check. A fatal failure in SetUp keeps the test
        // body from running, so a missing board ends here and not in a crash.
        ASSERT_NE(ControlBoard(), nullptr);
    }
    // The board's own map, which the commands reach.
    TDocMap& Map() { return ControlBoard()->Map(); }
    // The map's items are then 0 A, 1 A one, 2 B and 3 C, at paragraphs 0, 2, 4 and 6. C is
    // written without a closing \par so that no empty paragraph follows it.
    TDoc& OpenOutline() {
        // Paragraphs 0 A, 1 a body, 2 A one, 3 a one body, 4 B, 5 b body, 6 C.
        TDoc& doc = Open(H(0, "A") + Body("a body") + H(1, "A one") + Body("a one body") + H(0, "B") +
                         Body("b body") + "\\pard\\plain\\f0\\fs24\\outlinelevel0 C");
        Map().RefreshFrom(doc);
        return doc;
    }
    // Rows() holds item indices, so each text is fetched through the item. Headings that are
    // folded away or below the shown levels have no row and are left out.
    std::vector<std::u16string> RowTexts() {
        std::vector<std::u16string> texts;
        for (int32_t i : Map().Rows())
            texts.push_back(Map().Items()->Items[size_t(i)].Text);
        return texts;
    }
    // Takes an item index, not a row, and sets the flag directly: neither the caret nor the
    // current heading moves with it.
    void SelectOnly(int32_t item) {
        ClearSelection(*Map().Items());
        Map().Items()->Items[size_t(item)].Selected = true;
    }
    // Joins the main story's paragraphs with bars, so that one comparison shows both order and
    // content. Formatting is not part of it; tests that change levels read the paragraph format
    // instead.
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

    // A heading without text still gets its row, under a placeholder. In the outline text each
    // level adds one tab, and the line break stands between headings, not after the last.
    TDoc& other = Open(H(0, "") + H(1, "Sub") + "\\pard\\plain\\f0\\fs24 text");
    Map().RefreshFrom(other);
    EXPECT_EQ(RowTexts(), (std::vector<std::u16string>{u"_textless heading_", u"Sub"}));
    EXPECT_EQ(Map().OutlineText(), u"_textless heading_\r\n\tSub");
    EXPECT_TRUE(CommandManager().IsCommandEnabled(6570));
}

TEST_F(DocMapTest, CurrentHeadingFollowsTheCaretAndTheShownLevels) {
    // The result is an item index. Paragraph 3, "a one body", belongs to item 1 when all levels
    // are shown; with level 0 alone "A one" is passed over and item 0 answers. Paragraph 5 gives
    // item 2 both times, although B is then in row 1.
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
    // The selection is put on the child that the fold is about to hide, which forces the map to
    // find another heading for it.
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
    // This command unfolds A again, so all four headings have a row.
    CommandManager().ExecuteCommand(6550);
    EXPECT_EQ(RowTexts().size(), 4u);
}

TEST_F(DocMapTest, DeleteWithAndWithoutBodyIsOneUndo) {
    TDoc& doc = OpenOutline();
    const std::string before = Texts(doc);
    SelectOnly(2); // B
    // B goes together with paragraph 5, its body, up to the next heading C. Both must come back
    // with the single Undo below.
    CommandManager().ExecuteCommand(6571);
    EXPECT_EQ(Texts(doc), "A|a body|A one|a one body|C");
    Undo(doc);
    EXPECT_EQ(Texts(doc), before);
    // The items were read before the deletion and the undo, so the map is read anew before an item
    // index is used again.
    Map().RefreshFrom(doc);
    SelectOnly(1); // A one, heading alone
    // Only the heading's paragraph goes. Its body text stays and now follows A's body.
    CommandManager().ExecuteCommand(6570);
    EXPECT_EQ(Texts(doc), "A|a body|a one body|B|b body|C");
}

TEST_F(DocMapTest, PromoteDemoteAndBodyText) {
    TDoc& doc = OpenOutline();
    SelectOnly(0);
    EXPECT_FALSE(CommandManager().IsCommandEnabled(6582)); // level 1 cannot rise
    EXPECT_TRUE(CommandManager().IsCommandEnabled(6583));
    // Demoting raises the stored level by one, from 0 to 1, since the format counts levels from
    // zero.
    CommandManager().ExecuteCommand(6583);
    EXPECT_EQ(doc.Par(0).Format[kParOutlineLevel], 1);
    Undo(doc);
    EXPECT_EQ(doc.Par(0).Format[kParOutlineLevel], 0);
    Map().RefreshFrom(doc);
    SelectOnly(1);
    // The paragraph stays in the text and only its level changes to body text, so "A one" loses
    // its row after the next refresh.
    CommandManager().ExecuteCommand(6575);
    EXPECT_EQ(doc.Par(2).Format[kParOutlineLevel], kBodyTextLevel);
    Map().RefreshFrom(doc);
    EXPECT_EQ(RowTexts(), (std::vector<std::u16string>{u"A", u"B", u"C"}));
}

TEST_F(DocMapTest, MovingABlockBeforeAnotherAndUndo) {
    TDoc& doc = OpenOutline();
    const std::string before = Texts(doc);
    SelectOnly(2); // B with its body
    // The argument is the row before which the selected block is put, here above A. The block is B
    // and the body under it, paragraphs 4 and 5, and the caret goes along to paragraph 0.
    Map().MoveHeadings(0);
    EXPECT_EQ(Texts(doc), "B|b body|A|a body|A one|a one body|C");
    EXPECT_EQ(doc.Caret.Par, 0);
    Undo(doc);
    EXPECT_EQ(Texts(doc), before);
    // Dropped inside its own block: nothing moves and no operation is left.
    Map().RefreshFrom(doc);
    SelectOnly(2);
    // Taken after the refresh and the selection, so that nothing but the move itself could change
    // the number.
    const uint32_t serial = LastOperationSerial(doc);
    Map().MoveHeadings(2);
    EXPECT_EQ(LastOperationSerial(doc), serial);
}

TEST_F(DocMapTest, AMoveThatLeavesASectionBreakLastAddsAParagraphAfterIt) {
    // "a body" ends section 1; moving A's block to the end puts its break last.
    TDoc& doc = Open(H(0, "A") + "\\pard\\plain\\f0\\fs24 a body\\sect " + H(0, "B") + "\\pard\\plain\\f0\\fs24 b body");
    Map().RefreshFrom(doc);
    const std::string before = Texts(doc);
    SelectOnly(0);
    // A target equal to the number of rows means behind the last one, the end of the text.
    Map().MoveHeadings(int32_t(Map().Rows().size()));
    const int32_t last = doc.StoryCounts[kStoryMain] - 1;
    // The 17 characters are exactly "B|b body|A|a body". What follows them, the added paragraph,
    // is checked on its own through the last paragraph's text.
    EXPECT_EQ(Texts(doc).substr(0, 17), "B|b body|A|a body");
    EXPECT_EQ(Text(doc, last), "") << "an empty paragraph ends the text";
    EXPECT_EQ(doc.Caret.Par, 2) << "at the moved heading";
    Undo(doc);
    EXPECT_EQ(Texts(doc), before) << "one undo step";
}

TEST_F(DocMapTest, ThePopUpMenuHoldsTheMapCommandsWithTheirStates) {
    OpenOutline();
    // The option holds the deepest level shown, counted from zero: 2 stands for levels 1 to 3,
    // which is the entry found ticked below.
    Options().DocMap_Lvls = 2;
    const std::string menu = Main->GetPopupMenu("DOCMAP").Native().Dump();
    for (const char* caption : {"&Promote Heading(s)", "Delete Heading(s) and &Body Text", "Se&nd Map to Clipboard",
                                "&Expand All", "  &Largest"}) {
        SCOPED_TRACE(caption);
        EXPECT_NE(menu.find(caption), std::string::npos) << menu;
    }
    EXPECT_NE(menu.find("1 to &3 [x]"), std::string::npos) << "the shown levels are ticked: " << menu;
}

TEST_F(DocMapTest, ClickSendsTheCaretToTheHeading) {
    TDoc& doc = OpenOutline();
    // The caret starts inside C, so the click on B has to change both its paragraph and its
    // offset.
    CaretAt(doc, 6, 1);
    Map().ClickRow(2, false, false, false);
    EXPECT_EQ(doc.Caret.Par, 4);
    EXPECT_EQ(doc.Caret.Offset, 0);
    // A double click folds and leaves the caret.
    Map().ClickRow(0, false, false, true);
    EXPECT_EQ(doc.Caret.Par, 4);
    EXPECT_EQ(RowTexts().size(), 3u);
}


// The drawn map on the board's headings page, driven by its mouse handlers.
class DocMapViewTest : public DocMapTest {
protected:
    TDocMapView& View() { return *ControlBoard()->HeadingView; }
    // The middle of a row, and a point on its text.
    int32_t RowY(int32_t row) { return 5 + row * View().RowHeight() + View().RowHeight() / 2; }
    // Goes from row to item to level. A heading's text begins 18 pixels in plus one indent for
    // each level, so 20 lands just inside the text and to the right of the fold box.
    int32_t TextX(int32_t row) {
        return Map().Items()->Items[size_t(Map().Rows()[size_t(row)])].Level * TDocMapView::kIndent + 20;
    }
    // Presses, moves and stops without releasing, so a test can look at the view in mid-drag and
    // end it as it likes. The first move is a nudge of 2 pixels, given only to the right or
    // downwards; for a drag up or left it stays on the pressed point.
    void Drag(int32_t row, int32_t toX, int32_t toY) {
        View().RowsChanged();
        View().MouseDown(TextX(row), RowY(row));
        View().MouseMove(TextX(row) + (toX > TextX(row) ? 2 : 0), RowY(row) + (toY > RowY(row) ? 2 : 0));
        View().MouseMove(toX, toY);
    }
};

TEST_F(DocMapViewTest, DraggingUpOrDownMovesTheBlockAsOneUndo) {
    TDoc& doc = OpenOutline();
    ASSERT_NE(ControlBoard()->HeadingView, nullptr);
    const std::string before = Texts(doc);
    // The rows begin at y = 5, so 6 lies in the top of the first row, which counts as the gap
    // before row 0.
    Drag(2, TextX(2), 5 + 1); // B onto the gap above A
    EXPECT_TRUE(View().Dragging());
    EXPECT_FALSE(View().LevelDrag());
    EXPECT_EQ(View().TargetRow(), 0);
    View().MouseUp(TextX(2), 6, false, false);
    EXPECT_FALSE(View().Dragging());
    EXPECT_EQ(Texts(doc), "B|b body|A|a body|A one|a one body|C");
    Undo(doc);
    EXPECT_EQ(Texts(doc), before);

    // Below the last row: the block goes to the story's end.
    Map().RefreshFrom(doc);
    // One pixel below the lower edge of the last of four rows, which gives target 4, one past the
    // last row.
    Drag(0, TextX(0), RowY(3) + View().RowHeight() / 2 + 1);
    EXPECT_EQ(View().TargetRow(), 4);
    View().MouseUp(TextX(0), RowY(3) + View().RowHeight(), false, false);
    EXPECT_EQ(Texts(doc), "A one|a one body|B|b body|C|A|a body") << "an open heading leaves its sub-headings";
    EXPECT_EQ(doc.Caret.Par, 5) << "the caret at the moved heading";
    // The current heading is an item index in the new outline, A one, B, C, A. UpdateUI has to run
    // first for the map to take in the moved text.
    Main->UpdateUI();
    EXPECT_EQ(Map().Items()->Current, 3) << "which becomes the current heading";
}

TEST_F(DocMapViewTest, DraggingSidewaysChangesLevels) {
    TDoc& doc = OpenOutline();
    // Two whole indents and 3 pixels more: the rest does not make another step. Level 0 plus two
    // steps is stored as 2 and shown as "Level 3".
    Drag(0, TextX(0) + 2 * TDocMapView::kIndent + 3, RowY(0));
    EXPECT_TRUE(View().LevelDrag());
    EXPECT_EQ(View().LevelSteps(), 2);
    EXPECT_EQ(View().LevelHintText(), u"Level 3");
    // The button comes up at x = 0, far left of the last move, and the heading still gets the two
    // steps. The moves set the steps, not the point of release.
    View().MouseUp(0, RowY(0), false, false);
    EXPECT_EQ(doc.Par(0).Format[kParOutlineLevel], 2);
    Undo(doc);
    EXPECT_EQ(doc.Par(0).Format[kParOutlineLevel], 0);

    // A level 1 heading cannot go further left: the drag holds at no step
    // and drops nothing.
    Map().RefreshFrom(doc);
    const uint32_t serial = LastOperationSerial(doc);
    // B already has level 0, so 40 pixels to the left leave the count at 0, and the release adds
    // no operation to the undo list.
    Drag(2, TextX(2) - 40, RowY(2));
    EXPECT_EQ(View().LevelSteps(), 0);
    View().MouseUp(0, RowY(2), false, false);
    EXPECT_EQ(LastOperationSerial(doc), serial);

    // With only level 1 shown no level drag starts.
    Options().DocMap_Lvls = 0;
    Map().Refresh(0);
    Drag(0, TextX(0) + 40, RowY(0));
    EXPECT_FALSE(View().Dragging());
    View().MouseUp(TextX(0) + 40, RowY(0), false, false);
    EXPECT_EQ(doc.Par(0).Format[kParOutlineLevel], 0);
}

TEST_F(DocMapViewTest, AMoveDragBelowTheRowsScrollsTheMap) {
    std::string rtf;
    for (int i = 0; i < 60; ++i)
        rtf += H(0, "Heading " + std::to_string(i));
    TDoc& doc = Open(rtf + Body("end"));
    Map().RefreshFrom(doc);
    // RowY() reckons from the first row, so its points are right only while the map is scrolled to
    // the top.
    View().SetTopRow(0);
    Drag(1, TextX(1), View().Height() + 20);
    ASSERT_TRUE(View().Dragging());
    EXPECT_TRUE(View().AutoScrolling()) << "below the rows with more rows than fit";
    // One pixel into row 2, which is the gap before it. Coming back over the rows must stop the
    // scrolling without ending the drag.
    View().MouseMove(TextX(1), 5 + 2 * View().RowHeight() + 1);
    EXPECT_FALSE(View().AutoScrolling()) << "back over the rows";
    EXPECT_EQ(View().TargetRow(), 2);
    View().CancelDrag();
    EXPECT_FALSE(View().AutoScrolling());
}

TEST_F(DocMapViewTest, CancelledDragDropsNothing) {
    TDoc& doc = OpenOutline();
    const std::string before = Texts(doc);
    Drag(2, TextX(2), 6);
    ASSERT_TRUE(View().Dragging());
    View().CancelDrag();
    // The button still comes up after a cancelled drag. That release must find nothing left to
    // drop.
    View().MouseUp(TextX(2), 6, false, false);
    EXPECT_EQ(Texts(doc), before);
    EXPECT_FALSE(View().Dragging());
}

TEST_F(DocMapViewTest, ClicksOnTextAndFoldBox) {
    TDoc& doc = OpenOutline();
    View().RowsChanged();
    View().MouseDown(TextX(2), RowY(2));
    View().MouseUp(TextX(2), RowY(2), false, false);
    EXPECT_EQ(doc.Caret.Par, 4);
    // Ctrl adds a heading to the selection.
    View().MouseDown(TextX(0), RowY(0));
    // The third argument is the Ctrl key. B is still selected from the first click, so both flags
    // are set afterwards.
    View().MouseUp(TextX(0), RowY(0), true, false);
    EXPECT_TRUE(Map().Items()->Items[0].Selected);
    EXPECT_TRUE(Map().Items()->Items[2].Selected);
    // The box left of A folds its child away; B has no box.
    const int32_t box = 18 - 7;
    // The box is 9 pixels wide and starts 11 left of the text, at x = 7, so x = 11 is its middle.
    View().MouseDown(box, RowY(0));
    View().MouseUp(box, RowY(0), false, false);
    EXPECT_EQ(RowTexts(), (std::vector<std::u16string>{u"A", u"B", u"C"}));
    // With A folded, B has moved up to row 1. A click where its box would be changes nothing.
    View().MouseDown(box, RowY(1));
    View().MouseUp(box, RowY(1), false, false);
    EXPECT_EQ(RowTexts().size(), 3u);
}

TEST_F(DocMapViewTest, RowsAreDrawnIndentedWithFoldBoxesAndTheSelection) {
    OpenOutline();
    SelectOnly(2); // B
    View().RowsChanged();
    const platform::TImage face = View().Box->Render();
    const int32_t h = View().RowHeight();
    auto argb = [&](int32_t x, int32_t y) { return face.Pixel(x, y) & 0xFFFFFF; };
    // A folds its child: the box's frame left of its text; B has none.
    const int32_t boxTop = 5 + (h - 9) / 2;
    // The left edge of the frame at half the box's height: 9 pixels centred in the row, 4 down
    // from the box's top.
    EXPECT_EQ(argb(18 - 11, boxTop + 4), 0x000000u) << "frame of A's box";
    EXPECT_EQ(argb(TDocMapView::kIndent + 18 - 11, h + boxTop + 4), 0xFFFFFFu) << "A one has no box";
    EXPECT_EQ(argb(18 - 11, 2 * h + boxTop + 4), 0xFFFFFFu) << "B has no box";
    // The selected row's cell is highlighted; the others are not.
    EXPECT_EQ(argb(19, 5 + 2 * h + 1), 0x0078D7u);
    EXPECT_EQ(argb(19, 5 + 3 * h + 1), 0xFFFFFFu);
    // A level 2 heading's text starts one indent further in.
    bool inkBeforeIndent = false;
    // Stops just short of the place where a fold box of a level 2 heading would begin, and leaves
    // out the row's first and last pixel lines.
    for (int32_t x = 18; x < 18 + TDocMapView::kIndent - 12; ++x)
        for (int32_t y = 5 + h + 1; y < 5 + 2 * h - 1; ++y)
            inkBeforeIndent = inkBeforeIndent || argb(x, y) != 0xFFFFFFu;
    EXPECT_FALSE(inkBeforeIndent) << "A one is drawn at its level";
}

TEST_F(DocMapViewTest, OnlyCutOffHeadingsShowTheirTextAsHint) {
    const std::u16string longText(60, u'w');
    TDoc& doc = Open(H(0, "Short") + H(0, std::string(60, 'w')) + Body("end"));
    Map().RefreshFrom(doc);
    View().RowsChanged();
    EXPECT_EQ(View().CutOffHint(TextX(0), RowY(0)), u"");
    EXPECT_EQ(View().CutOffHint(TextX(1), RowY(1)), longText);
    // The body paragraph has no row, so rows end after the second heading and row 3 lies in empty
    // space.
    EXPECT_EQ(View().CutOffHint(TextX(1), RowY(3)), u"") << "below the rows";
    EXPECT_EQ(View().CutOffHint(1, RowY(1)), u"") << "on the frame";
}

} // namespace
