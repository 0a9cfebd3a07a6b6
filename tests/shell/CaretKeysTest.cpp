/*
 * Sends key presses to documents opened in the program's window and checks where the caret, the
 * selection and the view end up. Most tests place the caret with CaretAt, press keys and compare
 * the result as text through Where. Layout matters for the vertical moves, so tests that depend on
 * pages or columns paginate the document and arrange its pages before they press anything.
 * Positions are a paragraph index and an offset, and the expected pixel distances count 16 to a
 * line.
 */
#include "DocWindowTestSupport.h"

#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "document/DocView.h"
#include "document/Line.h"
#include "document/Page.h"
#include "foundation/ui/ScrollBars.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using platform::kShiftByteCtrl;
using platform::kShiftByteShift;

// The caret and selection as "par:offset" or "par:offset-par:offset".
std::string Where(TDoc& doc) {
    auto at = [](const TTextPos& p) { return std::to_string(p.Par) + ":" + std::to_string(p.Offset); };
    if (!doc.HasSelection())
        return at(doc.Caret);
    // Just the first range is written out, so a selection of several ranges cannot be told from
    // its first one here.
    const TFragment f = doc.Selection.First();
    return at(f.Start) + "-" + at(f.End);
}

// The paragraph mark takes one offset of its own: "ab" ends at 0:2 and the selected mark reaches
// to 0:3. The next extension ends at 1:1 and not at 1:0, since 0:3 and 1:0 lie on either side of
// no character.
TEST_F(DocWindowTest, ShiftRightSelectsTheParagraphMarkThenGoesOn) {
    TDoc& doc = Open("ab\\par cd");
    CaretAt(doc, 0, 2);
    Press(doc, platform::kVkRight, kShiftByteShift);
    EXPECT_EQ(Where(doc), "0:2-0:3") << "the paragraph mark is selected";
    Press(doc, platform::kVkRight, kShiftByteShift);
    EXPECT_EQ(Where(doc), "0:2-1:1") << "then the next paragraph's first character";

    CaretAt(doc, 0, 2);
    Press(doc, platform::kVkRight, kShiftByteShift);
    Press(doc, platform::kVkRight);
    EXPECT_EQ(Where(doc), "1:0") << "without Shift from the selected mark to the next paragraph";
    Press(doc, platform::kVkLeft);
    EXPECT_EQ(Where(doc), "0:2") << "back before the mark";
}

// Paragraph 0 has 13 characters with word starts at 0, 4 and 8, and paragraph 1 has 4. Each case
// places the caret anew, so the cases do not depend on their order.
TEST_F(DocWindowTest, HorizontalKeysStepByCharacterWordAndLine) {
    TDoc& doc = Open("one two three\\par four");
    struct Case {
        int32_t Par, Offset;
        uint16_t Key;
        uint8_t Shift;
        const char* After;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {0, 0, platform::kVkLeft, 0, "0:0", "nothing before the story's start"},
             {1, 0, platform::kVkLeft, 0, "0:13", "back onto the previous paragraph's end"},
             {0, 13, platform::kVkRight, 0, "1:0", "a plain move never stands after the mark"},
             {1, 4, platform::kVkRight, 0, "1:4", "nothing after the story's end"},
             {0, 0, platform::kVkRight, kShiftByteCtrl, "0:4", "the next word start"},
             {0, 9, platform::kVkLeft, kShiftByteCtrl, "0:8", "the previous word start"},
             {0, 5, platform::kVkHome, 0, "0:0", "the line's start"},
             {0, 5, platform::kVkEnd, 0, "0:13", "the line's end, before the mark"},
             {0, 5, platform::kVkEnd, kShiftByteShift, "0:5-0:13", "extended to the line's end"},
             {1, 2, platform::kVkHome, kShiftByteCtrl, "0:0", "the story's start"},
             {0, 2, platform::kVkEnd, kShiftByteCtrl, "1:4", "the story's end"},
             {0, 5, platform::kVkDown, kShiftByteCtrl, "1:0", "the next paragraph"},
             {1, 2, platform::kVkUp, kShiftByteCtrl, "1:0", "the paragraph's start first"},
             {1, 0, platform::kVkUp, kShiftByteCtrl, "0:0", "then the previous paragraph's"},
         }) {
        SCOPED_TRACE(c.Why);
        CaretAt(doc, c.Par, c.Offset);
        Press(doc, c.Key, c.Shift);
        EXPECT_EQ(Where(doc), c.After);
    }
}

TEST_F(DocWindowTest, AltWithAnArrowIsLeftToOthers) {
    TDoc& doc = Open("abc");
    CaretAt(doc, 0, 1);
    // False means that the key was not used, which lets the caller offer it to something else. The
    // caret must not have moved in that case.
    EXPECT_FALSE(Form(doc).MoveCaretByKey(platform::kVkRight, platform::kShiftByteAlt));
    EXPECT_EQ(Where(doc), "0:1");
}

// The column is remembered from the first vertical move and lasts through a run of Up and Down,
// also when the direction changes. From 0:20 the caret is held at 1:2 by the short line and still
// reaches 2:20.
TEST_F(DocWindowTest, UpAndDownKeepTheColumnAcrossAShortLine) {
    TDoc& doc = Open(std::string(40, 'a') + "\\par bb\\par " + std::string(40, 'c'));
    CaretAt(doc, 0, 20);
    Press(doc, platform::kVkDown);
    EXPECT_EQ(Where(doc), "1:2") << "the short line's end, before its mark";
    Press(doc, platform::kVkDown);
    EXPECT_EQ(Where(doc), "2:20") << "the first move's column, not the short line's";
    Press(doc, platform::kVkUp);
    Press(doc, platform::kVkUp);
    EXPECT_EQ(Where(doc), "0:20");
    // Left goes from 0:20 to 0:19 and sets a new column, which the next two moves carry down to
    // 2:19.
    Press(doc, platform::kVkLeft);
    Press(doc, platform::kVkDown);
    EXPECT_EQ(Where(doc), "1:2");
    Press(doc, platform::kVkDown);
    EXPECT_EQ(Where(doc), "2:19") << "a horizontal key forgets the column";
}

// Up and Down past a header's or footer's edge go on into the neighbouring
// one, keeping the column; there is nothing above the first page's header.
TEST_F(DocWindowTest, UpAndDownWalkTheHeadersAndFootersPageByPage) {
    TDoc& doc = Open("{\\header Head\\par Line}{\\footer Foot}One\\page Two");
    doc.SetViewMode(kViewPrintLayout);
    PaginateToPageCount(doc, 2);
    ASSERT_GE(doc.PageCount(), 2);
    const TObjectHandle header = doc.Pages[0]->Header, footer = doc.Pages[0]->Footer;
    ASSERT_NE(header, kNoObject);
    ASSERT_NE(footer, kNoObject);
    // The footer is entered just to learn the index of its paragraph. It has to be left again
    // before the header is entered, where the walk begins.
    doc.ToggleHeaderFooterMode(footer, 0, nullptr);
    ASSERT_TRUE(doc.IsEditingHeaderFooter());
    const int32_t footerPar = doc.CurrentStoryRange().Start.Par;
    doc.ToggleHeaderFooterMode(kNoObject, 0, nullptr);
    doc.ToggleHeaderFooterMode(header, 0, nullptr);
    ASSERT_TRUE(doc.IsEditingHeaderFooter());
    const int32_t first = doc.CurrentStoryRange().Start.Par;
    CaretAt(doc, first, 2);
    // Unlike the tables of single moves, these steps form one walk: each key starts where the one
    // before it ended, so they cannot be reordered.
    struct Step {
        uint16_t Key;
        TObjectHandle Story;
        int32_t Page;
        int32_t Par;
        int32_t Offset;
        const char* Why;
    };
    for (const Step& s : std::vector<Step>{
             {platform::kVkDown, header, 0, first + 1, 2, "within the header first"},
             {platform::kVkDown, footer, 0, footerPar, 2, "into the same page's footer"},
             {platform::kVkDown, header, 1, first, 2, "into the next page's header"},
             {platform::kVkUp, footer, 0, footerPar, 2, "back into the page before's footer"},
             {platform::kVkUp, header, 0, first + 1, 2, "into the header's last line"},
             {platform::kVkUp, header, 0, first, 2, ""},
             {platform::kVkUp, header, 0, first, 2, "nothing above the first header"}}) {
        SCOPED_TRACE(s.Why);
        Press(doc, s.Key);
        ASSERT_TRUE(doc.IsEditingHeaderFooter());
        EXPECT_EQ(doc.EditedHeaderFooter, s.Story);
        // Both pages show the same header story with the same paragraph indexes, so the page
        // number is what distinguishes the header of page 1 from that of page 0.
        EXPECT_EQ(doc.EditedPage, s.Page);
        EXPECT_EQ(Where(doc), std::to_string(s.Par) + ":" + std::to_string(s.Offset));
    }
}

// "Show more selections" has something to show only while a range of the
// selection lies outside the window.
TEST_F(DocWindowTest, ShowMoreSelectionsNeedsARangeOutOfView) {
    TDoc& doc = Open(Paragraphs(300, "text"));
    doc.SetSelection(0, 0, TDoc::kSelReplace, 4, 0);
    EXPECT_FALSE(CommandManager().IsCommandEnabled(8050)) << "the one range is in view";
    TFragment far;
    MakeFragment(290, 0, 290, 4, far);
    // The range goes straight into the selection without moving the caret, so the view stays at
    // the top and the new range remains out of sight.
    doc.Selection.Insert(doc.Selection.Count(), far);
    EXPECT_TRUE(CommandManager().IsCommandEnabled(8050)) << "the last range is far below";
    CommandManager().ExecuteCommand(8050);
    EXPECT_TRUE(doc.IsRangeVisible(far)) << "the command scrolled the last range into view";
}

// Paper 2640 twips high less two margins of 720 leaves 1200, which is five lines of 240. So the
// first page holds paragraphs 0 to 4 and 5 to 9 in its two columns, and the second page 10 to 14
// and 15 to 19.
TEST_F(DocWindowTest, UpFromAColumnsFirstLineInATwoColumnPage) {
    // Pages of five lines a column, one page a row.
    TDoc& doc = Open(Paragraphs(20, "p"),
                     "\\paperw12240\\paperh2640\\margl720\\margr720\\margt720\\margb720\\sectd\\cols2\\colsx0");
    PaginateToPageCount(doc, 2);
    doc.ArrangePagesInView();
    auto lineOf = [&doc](int32_t par) {
        TTextPos p{par, 0, 0, 0};
        // The position is resolved before Lines[0] is read, because that access needs a paragraph
        // which already has a line.
        doc.ResolvePosition(p, false);
        return doc.Par(par).Lines[0].get();
    };
    ASSERT_EQ(lineOf(5)->Column, 1) << "the second column starts with paragraph 5";
    ASSERT_EQ(lineOf(15)->Page->PageIndex, 1);
    ASSERT_EQ(lineOf(15)->Column, 1);
    struct Case {
        int32_t From;
        const char* After;
        const char* Why;
    };
    // Up follows the layout and not the text: from 15, at the top of the second column, it goes to
    // 9 on the page before and not to 14, which precedes it in the text.
    for (const Case& c : std::vector<Case>{
             {16, "15:0", "the line above in the same column"},
             {15, "9:0", "the column's top: the previous page's line in that column"},
             {10, "4:0", "the first column's top: the previous page's first column"},
             {4, "3:0", "up inside the first column"},
         }) {
        SCOPED_TRACE(c.Why);
        CaretAt(doc, c.From, 0);
        Press(doc, platform::kVkUp);
        EXPECT_EQ(Where(doc), c.After);
    }
}

TEST_F(DocWindowTest, PageDownNearTheEndScrollsWhatIsLeftThenGoesToTheEnd) {
    TDoc& doc = Open(Paragraphs(150, "line"));
    TDocForm& form = Form(doc);
    // The lowest scroll position is computed from the extent, so the pages have to be complete
    // first; otherwise it would still grow during the test.
    PaginateToPageCount(doc, 100);
    doc.ArrangePagesInView();
    const int32_t bottom = doc.ScrollExtent.Y - form.ViewHeight;
    ASSERT_GT(bottom, 100);
    doc.ScrollTo({0, bottom - 40});
    CaretAt(doc, 140, 0);
    // Placing the caret may scroll the view, so the position 40 pixels above the bottom is set
    // again.
    doc.ScrollTo({0, bottom - 40});
    Press(doc, platform::kVkNext);
    EXPECT_EQ(doc.ScrollPos.Y, bottom) << "40 pixels were left";
    EXPECT_EQ(form.VerScrlBar95().Position(), bottom);
    EXPECT_GT(doc.Caret.Par, 140) << "the caret moved down with the view";
    Press(doc, platform::kVkNext);
    EXPECT_EQ(Where(doc), "149:4") << "at the bottom Page Down goes to the story's end";
}

TEST_F(DocWindowTest, PageUpAndPageDownKeepTheCaretsPlaceInTheWindow) {
    TDoc& doc = Open(Paragraphs(300, "line"));
    TDocForm& form = Form(doc);
    CaretAt(doc, 5, 0);
    const platform::TPoint before = form.DocToWindow(doc.CaretPoint);
    Press(doc, platform::kVkNext);
    // A page step is nine tenths of the view in whole pixels: a view 600 high would scroll by 540.
    const int32_t step = form.ViewHeight * 9 / 10;
    EXPECT_EQ(doc.ScrollPos.Y, step);
    const platform::TPoint after = form.DocToWindow(doc.CaretPoint);
    EXPECT_NEAR(after.Y, before.Y, 16) << "one line at most";
    // The caret must have gone down by about as many lines as were scrolled, with two lines of
    // slack. For a step of 540 that is 540 / 16 = 33, so past paragraph 36.
    EXPECT_GT(doc.Caret.Par, 5 + step / 16 - 2);
    Press(doc, platform::kVkPrior);
    EXPECT_EQ(doc.ScrollPos.Y, 0);
    EXPECT_EQ(Where(doc), "5:0");
}

// The browse commands are another block's; a fake of "next page" stands in
// for them, moving the caret to the next page's first line.
class TNextPageFake final : public TCommandHandler {
public:
    explicit TNextPageFake(TDoc& doc) : m_doc(doc) {}
    void Execute(TCommandManager&, int32_t id) override {
        // Recorded before the range check, so a command that cannot move the caret counts as run
        // too.
        Ran.push_back(id);
        const int32_t page = m_doc.Caret.Page + (id == kCmdNextBrowseObject ? 1 : -1);
        // A page of index n exists once n + 1 pages are laid out. If the document ends earlier, or
        // the target lies before page 0, the caret stays where it is.
        PaginateToPageCount(m_doc, page + 1);
        if (page < 0 || page >= m_doc.PageCount())
            return;
        TLine* first = m_doc.Pages[size_t(page)]->MainLines.front();
        m_doc.SetCaretAt(first->Par->Index, first->FirstChar, TDoc::kCaretClearSelection, first->LineIndex);
    }
    std::vector<int32_t> Ran;

private:
    TDoc& m_doc;
};

TEST_F(DocWindowTest, PageDownInTheTwoPagesZoomAdvancesTwoPages) {
    TDoc& doc = Open(Paragraphs(400, "line"));
    doc.SetZoomMode(kZoomTwoPages);
    doc.ArrangePagesInView();
    auto fake = std::make_unique<TNextPageFake>(doc);
    // The reference is taken before ownership passes to the command manager, as the pointer is
    // empty after the move.
    TNextPageFake& next = *fake;
    CommandManager().SetHandler(TCommandBlock::Editing, std::move(fake));
    CaretAt(doc, 0, 0);
    // The fake counts from Caret.Page, which has to be resolved before the key is pressed.
    doc.ResolvePosition(doc.Caret, false);
    Press(doc, platform::kVkNext);
    // One key press runs the command twice, taking the caret from page 0 over page 1 to page 2.
    EXPECT_EQ(next.Ran, (std::vector<int32_t>{kCmdNextBrowseObject, kCmdNextBrowseObject}));
    EXPECT_EQ(doc.Caret.Page, 2);
    EXPECT_EQ(Options().Internal.NavObjType, 4) << "the browse object is back";
}

TEST_F(DocWindowTest, CtrlEndInALongDocumentShowsTheEndWithContextAbove) {
    TDoc& doc = Open(Paragraphs(400, "line"));
    TDocForm& form = Form(doc);
    CaretAt(doc, 0, 0);
    Press(doc, platform::kVkEnd, kShiftByteCtrl);
    EXPECT_EQ(Where(doc), "399:4");
    // The end can only be placed once the whole document is paginated, so the key has to finish
    // that work itself.
    EXPECT_TRUE(doc.Flag(kFlagPaginationComplete));
    EXPECT_TRUE(doc.IsCaretVisible());
    const platform::TPoint caret = form.DocToWindow(doc.CaretPoint);
    // That is 96 pixels between the top of the view and the caret, so the last line does not
    // appear alone at the upper edge.
    EXPECT_GE(caret.Y - form.ViewTop, 6 * 16) << "six lines of context above the caret";
    EXPECT_EQ(form.VerScrlBar95().Position(), doc.ScrollPos.Y);
    Press(doc, platform::kVkHome, kShiftByteCtrl);
    EXPECT_EQ(Where(doc), "0:0");
    EXPECT_EQ(doc.ScrollPos.Y, 0);
}

} // namespace
