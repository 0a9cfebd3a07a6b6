// The control board in the main window, offscreen: shown by its command, its
// pages following the active document.
#include "DocWindowTestSupport.h"

#include "commands/CommandManager.h"
#include "dialogs/panels/ListPanel.h"
#include "dialogs/panels/PanelList.h"
#include "dialogs/panels/SectionPanel.h"
#include "dialogs/panels/StylePanel.h"
#include "platform/Screen.h"
#include "shell/BookmarkPanel.h"
#include "shell/ControlBoard.h"
#include "shell/DocMap.h"
#include "shell/DocMapView.h"

#include <gtest/gtest.h>

namespace {

// Drives the board through the main window's commands and reads the result from the board, its
// panels and Options(). A test writes the page, the width or the hidden state into Options(),
// opens a document and then calls Toggle, because the board takes its start values from the
// options as it appears. Later changes of caret or document reach it through Main->UpdateUI(),
// while page clicks and SelectPage are checked without one.
class ControlBoardTest : public DocWindowTest {
protected:
    // Command 6500 flips the board, so a test that wants it shown must begin with
    // Options().ControlBoard false. The update after it brings the window up to date before the
    // checks.
    void Toggle() {
        CommandManager().ExecuteCommand(6500);
        Main->UpdateUI();
    }
};

TEST_F(ControlBoardTest, CommandShowsTheBoardOnItsRememberedPage) {
    Options().ControlBoard = false;
    Options().ControlBoardTab = 1;
    Options().ControlBoardWidth = 100; // below the narrowest
    TDoc& doc = Open("{\\*\\bkmkstart Here}x{\\*\\bkmkend Here}");
    Toggle();
    ASSERT_NE(ControlBoard(), nullptr);
    EXPECT_TRUE(Options().ControlBoard);
    EXPECT_EQ(ControlBoard()->CurrentPage(), 1);
    // The 100 asked for is raised to the limit of 172, and the raised value is stored back in the
    // options.
    EXPECT_EQ(Options().ControlBoardWidth, TControlBoard::kNarrowest);
    ASSERT_NE(BookmarkPanel(), nullptr);
    EXPECT_EQ(BookmarkPanel()->SelectedName(), "Here");
    (void)doc;
    Toggle();
    EXPECT_FALSE(Options().ControlBoard);
}

TEST_F(ControlBoardTest, PageButtonsShowOnePageWithItsToolBar) {
    Options().ControlBoard = false;
    Options().ControlBoardTab = 0;
    Open("\\outlinelevel0 Title\\par \\pard\\plain\\f0\\fs24 body");
    Toggle();
    TControlBoard& board = *ControlBoard();
    EXPECT_EQ(board.PageButtons[0]->Hint(), "Headings");
    EXPECT_EQ(board.PageButtons[6]->Left() - board.PageButtons[5]->Left(), 22);
    EXPECT_EQ(board.PageButtons[5]->Left() - board.PageButtons[4]->Left(), 34) << "a gap after the fifth";
    board.PageButtons[1]->Click();
    EXPECT_EQ(board.CurrentPage(), 1);
    EXPECT_EQ(Options().ControlBoardTab, 1);
    EXPECT_TRUE(board.PageButtons[1]->Down());
    EXPECT_FALSE(board.PageButtons[0]->Down());
    EXPECT_TRUE(board.Sheets[1]->Visible());
    EXPECT_FALSE(board.Sheets[0]->Visible());

    // Each page shown gets its commands along its bottom, the others none yet.
    ASSERT_NE(board.ToolBars[1], nullptr);
    // Tool bars are made when a page is first shown. Toggle showed page 0 and the click page 1, so
    // page 2 still has a null pointer here.
    EXPECT_EQ(board.ToolBars[2], nullptr);
    std::vector<int32_t> tags;
    for (platform::TToolButton* button : board.ToolButtons[0])
        tags.push_back(button->Tag);
    EXPECT_EQ(tags, (std::vector<int32_t>{6582, 6583, 6570, 6571, 6575, 6580, 6581}));
    board.PageButtons[0]->Click();
    EXPECT_FALSE(board.ToolButtons[0][0]->Enabled()) << "a level 1 heading cannot be promoted";
    EXPECT_TRUE(board.ToolButtons[0][1]->Enabled());
    const platform::TToolBar& bar = *board.ToolBars[0];
    EXPECT_EQ(bar.Top() + bar.Height(), board.Sheets[0]->Height()) << "along the page's bottom";
    EXPECT_LE(board.HeadingView->Top() + board.HeadingView->Height(), bar.Top()) << "the map stays above it";
}

TEST_F(ControlBoardTest, DraggingTheEdgeResizesBetweenItsLimits) {
    Options().ControlBoard = false;
    Options().ControlBoardWidth = 200;
    Open("text");
    Toggle();
    TControlBoard& board = *ControlBoard();
    // The larger of the two keeps the range valid on a small screen: at 300 pixels half would be
    // 150, below the narrowest 172.
    const int32_t widest = std::max(TControlBoard::kNarrowest, platform::ScreenWidth() / 2);
    struct Case {
        int32_t By, Width;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{{30, 230, "wider"},
                                           {-100, TControlBoard::kNarrowest, "stops at the narrowest"},
                                           {100000, widest, "stops at half the screen"}}) {
        SCOPED_TRACE(c.Why);
        // The case before left its own width behind. Each case starts again from 200, and
        // UpdateControlBoard carries the option to the board before the press.
        Options().ControlBoardWidth = 200;
        UpdateControlBoard();
        board.EdgeMouseDown(500);
        // The distance from the press is what counts: 500 to 530 turns 200 into 230, and 500 to
        // 400 asks for 100 and gets 172.
        board.EdgeMouseMove(500 + c.By);
        board.EdgeMouseUp();
        EXPECT_EQ(Options().ControlBoardWidth, c.Width);
        EXPECT_EQ(board.Width(), c.Width);
        EXPECT_EQ(board.Edge->Left(), c.Width - TControlBoard::kEdgeWidth) << "the edge follows";
    }
    const int32_t width = Options().ControlBoardWidth;
    board.EdgeMouseMove(100);
    EXPECT_EQ(Options().ControlBoardWidth, width) << "no drag without the button";
    board.EdgeDoubleClick();
    EXPECT_FALSE(Options().ControlBoard) << "a double click hides the board";
}

TEST_F(ControlBoardTest, HeadingsPageListsTheOutline) {
    Options().ControlBoard = false;
    Options().ControlBoardTab = 0;
    // The \pard\plain before the body ends the heading's paragraph format, so the body has no
    // outline level and the map gets two rows, not three.
    Open("\\outlinelevel0 Title\\par \\pard\\plain\\f0\\fs24\\outlinelevel1 Part\\par \\pard\\plain\\f0\\fs24 body");
    Toggle();
    ASSERT_NE(ControlBoard(), nullptr);
    ASSERT_NE(ControlBoard()->HeadingView, nullptr);
    ASSERT_EQ(ControlBoard()->Map().Rows().size(), 2u);
    EXPECT_EQ(ControlBoard()->Map().OutlineText(), u"Title\r\n\tPart");
    EXPECT_TRUE(CommandManager().IsCommandEnabled(6585));
    // Another document without headings.
    Open("plain");
    Main->UpdateUI();
    EXPECT_TRUE(ControlBoard()->Map().Rows().empty());
    EXPECT_EQ(ControlBoard()->Map().OutlineText(), u"<No heading in document>");
    EXPECT_FALSE(CommandManager().IsCommandEnabled(6570));
}

TEST_F(ControlBoardTest, SectionsPageHighlightsTheCaretsSection) {
    Options().ControlBoard = false;
    Options().ControlBoardTab = 2;
    TDoc& doc = Open("one\\sect two\\sect three");
    // The caret goes to paragraph 1, the text "two", before the board is shown, so section index 1
    // is highlighted at the start. Indexes begin at 0 but captions at 1.
    CaretAt(doc, 1, 0);
    Toggle();
    ASSERT_NE(ControlBoard(), nullptr);
    ASSERT_NE(ControlBoard()->SectionList, nullptr);
    ASSERT_EQ(ControlBoard()->SectionList->ItemCount(), 3);
    EXPECT_EQ(ControlBoard()->SectionList->ItemText(2), u"Section 3");
    EXPECT_EQ(ControlBoard()->HighlightedSection(), 1);
    // The user's highlight stays while the caret moves.
    ControlBoard()->SectionList->SetItemIndex(2);
    CaretAt(doc, 0, 0);
    Main->UpdateUI();
    EXPECT_EQ(ControlBoard()->HighlightedSection(), 2);
}

TEST_F(ControlBoardTest, PanelPagesFollowTheActiveDocument) {
    Options().ControlBoard = false;
    Options().ControlBoardTab = 4;
    Options().LstMan_ShowLists = 3;
    // One list, id 5, reached through override 1. The first paragraph uses it and \pard takes the
    // next one out of it, so one row is shown and command 9330 selects one range starting at
    // paragraph 0.
    TDoc& doc = Open("{\\*\\listtable{\\list\\listsimple1{\\listlevel\\levelnfc23{\\leveltext\\'01\\'b7;}"
                     "{\\levelnumbers;}}\\listid5}}{\\*\\listoverridetable{\\listoverride\\listid5"
                     "\\listoverridecount0\\ls1}}\\pard\\ls1 one\\par\\pard plain\\sect two");
    Toggle();
    ASSERT_NE(ListManager(), nullptr);
    EXPECT_EQ(ListManager()->Shown().size(), 1u) << "the board's refresh fills the lists page";
    ListManager()->List->SetItemIndex(0);
    EXPECT_TRUE(CommandManager().IsCommandEnabled(9330));
    CommandManager().ExecuteCommand(9330);
    ASSERT_EQ(doc.Selection.Count(), 1);
    EXPECT_EQ(doc.Selection.Item(0).Start.Par, 0);

    // No UpdateUI follows the page change, so the panel must be filled by the time SelectPage
    // returns.
    ControlBoard()->SelectPage(3);
    ASSERT_NE(StylePanel(), nullptr);
    EXPECT_EQ(StylePanel()->List->Count(), doc.Styles->Count());
    EXPECT_TRUE(CommandManager().IsCommandEnabled(9620));

    ControlBoard()->SelectPage(2);
    ASSERT_NE(SectionPanel(), nullptr);
    EXPECT_NE(SectionPanel()->Box->PropertyText().find("Breaks"), std::string::npos)
        << "the highlighted section is described";
}

TEST(ControlBoardWidthTest, BetweenTheNarrowestAndHalfTheScreen) {
    EXPECT_EQ(TControlBoard::ClampWidth(10), 172);
    EXPECT_EQ(TControlBoard::ClampWidth(200), 200);
    EXPECT_EQ(TControlBoard::ClampWidth(100000), std::max(172, platform::ScreenWidth() / 2));
}

// The wheel turned over the headings list scrolls the list, not the document.
TEST_F(ControlBoardTest, TheWheelOverTheHeadingsScrollsTheList) {
    Options().ControlBoard = false;
    Options().ControlBoardTab = 0;
    std::string rtf;
    for (int i = 0; i < 80; ++i)
        rtf += "\\pard\\outlinelevel0 Heading " + std::to_string(i) + "\\par ";
    TDoc& doc = Open(rtf + "body");
    Toggle();
    ASSERT_NE(ControlBoard(), nullptr);
    TDocMapView& view = *ControlBoard()->HeadingView;
    ASSERT_GT(ControlBoard()->Map().Rows().size(), 40u);
    platform::ProcessPendingEvents();
    view.SetTopRow(0);
    const int32_t docY = doc.ScrollPos.Y;
    // Wheel messages carry screen coordinates. The message goes to the document's form, which must
    // find from this point that the pointer is over the list.
    const platform::TPoint at = view.Box->ClientToScreen({5, 5});
    platform::TWheelMessage m;
    m.Delta = -120;
    m.ScreenX = at.X;
    m.ScreenY = at.Y;
    Form(doc).WMMouseWheel(m);
    const int lines = platform::WheelScrollLines();
    const int page = view.ListHeight() / view.RowHeight();
    // A setting of zero or less, or one of a page or more, moves one page. With 3 lines and a page
    // of 20 the top row becomes 3.
    EXPECT_EQ(view.TopRow(), lines <= 0 || lines >= page ? page : lines);
    EXPECT_EQ(doc.ScrollPos.Y, docY) << "the document stays";
    // Two notches up are twice the way down: from row 3 this would reach -3, and the view must
    // stop at 0.
    m.Delta = 240;
    Form(doc).WMMouseWheel(m);
    EXPECT_EQ(view.TopRow(), 0) << "not above the first row";
}

} // namespace
