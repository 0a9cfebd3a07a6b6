/*
 * Drives a document window with made-up mouse messages and checks hit testing, selecting,
 * dragging, scrolling and the following of links. Points are worked out from the laid-out lines,
 * so a test names a paragraph and a character, and the layout must be current when a point is
 * taken. The tick count is a fixture variable: click times and scroll delays pass only when a test
 * adds to it. Derived fixtures put a recorder in place of a real action and remove it again before
 * the base cleans up.
 */
#include "DocWindowTestSupport.h"

#include "document/DocView.h"
#include "document/Line.h"
#include "document/Page.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "foundation/system/Resources.h"
#include "platform/Clock.h"
#include "platform/DesktopOpen.h"
#include "shell/HitTest.h"

#include <sstream>

using platform::TMouseMessage;

namespace {

// The base of the window tests below. Send() calls the form directly, without going through an
// event queue, so the result of a message can be checked on the next line.
class DocMouseTest : public DocWindowTest {
protected:
    void SetUp() override {
        DocWindowTest::SetUp();
        // The source reads the fixture's own variable through this, so it must not outlive the
        // fixture. TearDown replaces it first.
        platform::SetTickSource([this] { return Now; });
    }
    void TearDown() override {
        platform::SetTickSource({});
        DocWindowTest::TearDown();
    }

    // The window point of the left edge of character `offset` of the
    // paragraph's first line, `dy` pixels below the line's top.
    static platform::TPoint PointAt(TDoc& doc, int32_t par, int32_t offset, int32_t dy = 4) {
        // Only the first line is used, so the paragraph must be laid out and the offset must lie
        // in that line. Character positions within a line count from its first character, hence
        // the subtraction.
        TLine& line = *doc.Par(par).Lines.front();
        const platform::TPoint view{LineOriginX(doc, line) + ZoomedCharX(line, offset - line.FirstChar),
                                    LineTopY(doc, line) + dy};
        return Form(doc).DocToWindow(view);
    }
    // The keys are the state at the time of the message and include the button itself: a press or
    // a drag move carries kLeft, the release does not.
    static void Send(TDoc& doc, TMouseMessage::TKind kind, platform::TPoint at, uint32_t keys) {
        TMouseMessage m;
        m.Kind = kind;
        m.X = at.X;
        m.Y = at.Y;
        m.Keys = keys;
        Form(doc).MouseMessage(m);
    }
    // Press and release at the same pixel and the same tick. The release keeps Shift, Ctrl or Alt
    // and drops only the left button.
    static void Click(TDoc& doc, platform::TPoint at, uint32_t keys = TMouseMessage::kLeft) {
        Send(doc, TMouseMessage::LeftDown, at, keys);
        Send(doc, TMouseMessage::LeftUp, at, keys & ~TMouseMessage::kLeft);
    }
    // The first range only, which must exist. A column block has several, one for each line, and
    // is read through the selection itself.
    static TFragment Sel(TDoc& doc) { return doc.Selection.Item(0); }

    // In milliseconds. It stands still between messages, so clicks follow each other at once
    // unless a test moves it on.
    uint64_t Now = 100000;
};

// The test font is 8 pixels a character: half-way is 4 pixels in.
TEST_F(DocMouseTest, HitTestAcrossALine) {
    TDoc& doc = Open("Hello world");
    TDocForm& form = Form(doc);
    const platform::TPoint c2 = PointAt(doc, 0, 2);
    struct Case {
        int32_t dx;
        uint8_t area;
        int32_t offset;
    } cases[] = {
        {0, kHitText, 2},    // on the edge
        {3, kHitText, 2},    // before half-way
        {4, kHitText, 3},    // exactly half-way: the later boundary
        {5, kHitText, 3},
    };
    for (const Case& c : cases) {
        THitInfo hit;
        form.HitTest(c2.X + c.dx, c2.Y, hit);
        EXPECT_EQ(hit.Area, c.area) << c.dx;
        EXPECT_EQ(hit.CaretPos.Offset, c.offset) << c.dx;
        EXPECT_EQ(hit.CaretPos.Par, 0);
    }
}

TEST_F(DocMouseTest, SelectionBarThresholdAndLineEnd) {
    TDoc& doc = Open("Hello world");
    TDocForm& form = Form(doc);
    const platform::TPoint start = PointAt(doc, 0, 0);
    struct Case {
        // The text area reaches 10 pixels to the left of the first character; from 11 on it is the
        // selection bar. The caret offset is 0 on both sides of that edge.
        int32_t dx;
        uint8_t area;
    } cases[] = {{-10, kHitText}, {-11, kHitSelectionBar}, {-40, kHitSelectionBar}};
    for (const Case& c : cases) {
        THitInfo hit;
        form.HitTest(start.X + c.dx, start.Y, hit);
        EXPECT_EQ(hit.Area, c.area) << c.dx;
        EXPECT_EQ(hit.CaretPos.Offset, 0) << c.dx;
        EXPECT_FALSE(hit.InLineWidth);
    }
    THitInfo hit;
    // Offset 11 is the end of the text. Well to the right of it the area changes, but the caret
    // position stays at the line's last boundary.
    form.HitTest(PointAt(doc, 0, 11).X + 200, start.Y, hit);
    EXPECT_EQ(hit.Area, kHitBeyondLineEnd);
    EXPECT_EQ(hit.CaretPos.Offset, 11);
}

TEST_F(DocMouseTest, PageGapAndDraftView) {
    TDoc& doc = Open("Hello world");
    TDocForm& form = Form(doc);
    platform::TRect page{};
    doc.PageRect(0, page);
    const platform::TPoint top = form.DocToWindow({page.Left + 50, page.Top});
    THitInfo hit;
    // Three pixels above the page's top edge is outside any text, and the hit also says that it
    // fell into the gap of the pages.
    form.HitTest(top.X, top.Y - 3, hit);
    EXPECT_EQ(hit.Area, kHitOutside);
    EXPECT_TRUE(hit.OnPageGap);

    doc.SetViewMode(kViewDraft);
    // The new view has to be laid out before the page rectangle is read again; the one taken above
    // belongs to the other view.
    platform::ProcessPendingEvents();
    doc.PageRect(0, page);
    const platform::TPoint c = PointAt(doc, 0, 1);
    form.HitTest(c.X, form.DocToWindow({0, page.Top - 20}).Y, hit);
    EXPECT_EQ(hit.CaretPos.Page, 0); // above the first page maps to it
    EXPECT_NE(hit.Area, kHitOutside);
}

TEST_F(DocMouseTest, ResizeHandleOverlapsPreferNearerThenLater) {
    // A 10 by 10 object: every handle box overlaps its neighbours.
    const platform::TRect r{100, 100, 110, 110};
    // Handles count from 1, and 0 means none. A point 6 pixels outside the top left corner still
    // takes handle 1, a point just inside the bottom right corner takes 8, and the middle of a 100
    // pixel object takes none.
    EXPECT_EQ(ResizeHandleAt(r, {94, 94}), 1);
    EXPECT_EQ(ResizeHandleAt(r, {109, 109}), 8);
    EXPECT_EQ(ResizeHandleAt({100, 100, 200, 200}, {150, 150}), 0);
    // Handles 1 and 2 at the same distance: the later one wins.
    const platform::TRect small{100, 100, 118, 118};
    EXPECT_EQ(ResizeHandleAt(small, {103, 100}), 2);
}

TEST_F(DocMouseTest, ClickDoubleAndTripleClick) {
    TDoc& doc = Open("Hello big world. Second one here.");
    // Offset 7 is the "i" of "big", which covers offsets 6 to 9. The double click selects the word
    // without the space behind it.
    const platform::TPoint in = PointAt(doc, 0, 7);
    Click(doc, in);
    EXPECT_FALSE(doc.HasSelection());
    EXPECT_EQ(doc.Caret.Offset, 7);

    // The second press arrives as a message of its own kind, not as another LeftDown. The third
    // press is a plain LeftDown again, and only the time and the moves since then make it a triple
    // click.
    Send(doc, TMouseMessage::LeftDouble, in, TMouseMessage::kLeft);
    Send(doc, TMouseMessage::LeftUp, in, 0);
    EXPECT_EQ(Sel(doc).Start.Offset, 6);
    EXPECT_EQ(Sel(doc).End.Offset, 9);

    // A third click at once selects the paragraph.
    Now += 100;
    Click(doc, in);
    EXPECT_EQ(Sel(doc).Start.Offset, 0);
    // CharCount() includes the paragraph mark, so the mark is selected too.
    EXPECT_EQ(Sel(doc).End.Offset, doc.Par(0).CharCount());
}

TEST_F(DocMouseTest, ThreeMovesOrTheDoubleClickTimeCancelTripleClick) {
    TDoc& doc = Open("Hello big world. Second one here.");
    const platform::TPoint in = PointAt(doc, 0, 7);
    // Variant 0 sends three moves with the clock standing still, variant 1 sends none and lets the
    // time run out by one millisecond. Each must be enough alone to turn the next press into a
    // plain click.
    for (int variant = 0; variant < 2; ++variant) {
        Send(doc, TMouseMessage::LeftDouble, in, TMouseMessage::kLeft);
        Send(doc, TMouseMessage::LeftUp, in, 0);
        if (variant == 0)
            for (int i = 0; i < 3; ++i)
                Send(doc, TMouseMessage::Move, {in.X + i % 2, in.Y}, 0);
        else
            Now += uint64_t(platform::DoubleClickTime()) + 1;
        Click(doc, in);
        EXPECT_FALSE(doc.HasSelection()) << variant;
    }
}

TEST_F(DocMouseTest, TheAutoScrollTimerTicksOnlyWhileTheWindowPans) {
    TDoc& doc = Open("Hello");
    EXPECT_FALSE(Main->IsTimerRunning(kTimerAutoScroll)) << "an idle window wakes for nothing";
    // Panning with the middle button starts the timer. Cancelling the mode must stop it as well,
    // without any button being released.
    Send(doc, TMouseMessage::MiddleDown, PointAt(doc, 0, 1), TMouseMessage::kMiddle);
    EXPECT_TRUE(Main->IsTimerRunning(kTimerAutoScroll));
    Form(doc).CancelMouseMode();
    EXPECT_FALSE(Main->IsTimerRunning(kTimerAutoScroll));
}

TEST_F(DocMouseTest, DragSelectsAndShiftClickExtends) {
    TDoc& doc = Open("Hello big world again");
    // With whole words on, the same drag would be widened to word bounds, and the exact offsets 1
    // and 8 could not be checked.
    Options().SelWholeWords = false;
    Send(doc, TMouseMessage::LeftDown, PointAt(doc, 0, 1), TMouseMessage::kLeft);
    Send(doc, TMouseMessage::Move, PointAt(doc, 0, 8), TMouseMessage::kLeft);
    Send(doc, TMouseMessage::LeftUp, PointAt(doc, 0, 8), 0);
    EXPECT_EQ(Sel(doc).Start.Offset, 1);
    EXPECT_EQ(Sel(doc).End.Offset, 8);
    EXPECT_EQ(doc.Caret.Offset, 8);

    // The plain click drops the old selection and leaves the caret at 3. That caret is the fixed
    // end from which the Shift click extends to 12.
    Click(doc, PointAt(doc, 0, 3));
    Click(doc, PointAt(doc, 0, 12), TMouseMessage::kLeft | TMouseMessage::kShift);
    EXPECT_EQ(Sel(doc).Start.Offset, 3);
    EXPECT_EQ(Sel(doc).End.Offset, 12);
}

TEST_F(DocMouseTest, WholeWordDragSelectsBothWords) {
    TDoc& doc = Open("Hello big world again");
    Options().SelWholeWords = true;
    Send(doc, TMouseMessage::LeftDown, PointAt(doc, 0, 1), TMouseMessage::kLeft);
    Send(doc, TMouseMessage::Move, PointAt(doc, 0, 12), TMouseMessage::kLeft);
    Send(doc, TMouseMessage::LeftUp, PointAt(doc, 0, 12), 0);
    // The drag starts inside "Hello" and ends inside "world", so the start goes back from 1 to 0
    // and the end forward from 12 to 15.
    EXPECT_EQ(Sel(doc).Start.Offset, 0);
    EXPECT_EQ(Sel(doc).End.Offset, 15); // "Hello big world"
}

TEST_F(DocMouseTest, SelectionBarClicksSelectLinesAndCtrlSelectsAll) {
    TDoc& doc = Open(Paragraphs(3, "Line"));
    platform::TPoint bar = PointAt(doc, 1, 0);
    // Thirty pixels to the left of the text, well past the 11 at which the selection bar begins.
    bar.X -= 30;
    Click(doc, bar);
    EXPECT_EQ(Sel(doc).Start.Par, 1);
    EXPECT_EQ(Sel(doc).Start.Offset, 0);
    EXPECT_EQ(Sel(doc).End.Par, 1);

    // Clears the line selection first, so that what is checked next comes from the Ctrl click
    // alone.
    Click(doc, PointAt(doc, 0, 1));
    Click(doc, bar, TMouseMessage::kLeft | TMouseMessage::kControl);
    EXPECT_EQ(Sel(doc).Start.Par, 0);
    EXPECT_EQ(doc.Selection.Item(doc.Selection.Count() - 1).End.Par, doc.StoryLastParagraph(kStoryMain));
}

TEST_F(DocMouseTest, CtrlClickSelectsTheSentence) {
    TDoc& doc = Open("First one. Second one here. Third.");
    Click(doc, PointAt(doc, 0, 14), TMouseMessage::kLeft | TMouseMessage::kControl);
    // "First one." takes offsets 0 to 9 and the space 10, so the sentence under offset 14 begins
    // at 11. The space before it is not taken in.
    EXPECT_EQ(Sel(doc).Start.Offset, 11);
}

TEST_F(DocMouseTest, ClickOnTheSelectionCollapsesAtButtonUpAndJitterNeverDrags) {
    TDoc& doc = Open("Hello big world again");
    // The end offset comes before the end paragraph in this call: paragraph 0, offset 2 up to
    // offset 12 in paragraph 0.
    doc.SetSelection(0, 2, 0, 12, 0);
    const platform::TPoint in = PointAt(doc, 0, 6);
    Send(doc, TMouseMessage::LeftDown, in, TMouseMessage::kLeft);
    EXPECT_TRUE(doc.HasSelection());
    EXPECT_TRUE(Form(doc).Has(TDocForm::TextDrag));
    // The press has prepared a text drag, but one pixel of movement does not begin it. The release
    // then counts as a click and puts the caret at 6.
    Send(doc, TMouseMessage::Move, {in.X + 1, in.Y + 1}, TMouseMessage::kLeft);
    EXPECT_FALSE(Form(doc).Has(TDocForm::DragStatusShown));
    Send(doc, TMouseMessage::LeftUp, {in.X + 1, in.Y + 1}, 0);
    EXPECT_FALSE(doc.HasSelection());
    EXPECT_EQ(doc.Caret.Offset, 6);

    // Without drag and drop a press on the selection has nothing to wait for, so it collapses the
    // selection at once.
    Options().DragDrop = false;
    doc.SetSelection(0, 2, 0, 12, 0);
    Send(doc, TMouseMessage::LeftDown, in, TMouseMessage::kLeft);
    EXPECT_FALSE(doc.HasSelection()); // at the button-down already
    Send(doc, TMouseMessage::LeftUp, in, 0);
}

TEST_F(DocMouseTest, HoverCursorPerSpot) {
    TDoc& doc = Open("Hello big world again");
    TDocForm& form = Form(doc);
    platform::TPoint bar = PointAt(doc, 0, 0);
    bar.X -= 30;
    Send(doc, TMouseMessage::Move, PointAt(doc, 0, 3), 0);
    // Cursor 9 stands over text, 11 over the selection bar, and 1 over selected text, where a
    // press would prepare a drag.
    EXPECT_EQ(form.MouseCursor(), 9);
    Send(doc, TMouseMessage::Move, bar, 0);
    EXPECT_EQ(form.MouseCursor(), 11);
    doc.SetSelection(0, 2, 0, 12, 0);
    Send(doc, TMouseMessage::Move, PointAt(doc, 0, 5), 0);
    EXPECT_EQ(form.MouseCursor(), 1);
}

// A recording routine for operation 17 on top of the installed one, put back after.
class DropTest : public DocMouseTest {
protected:
    void SetUp() override {
        DocMouseTest::SetUp();
        m_saved = CommandRoutine(kOpDragMoveText);
        // The recorder does not call the saved routine, so a drop leaves the text unchanged. The
        // positions come as pointers and are copied here, to be read after the call.
        SetCommandRoutine(kOpDragMoveText, [this](TCommandContext& c) {
            const auto& args = c.Args.Of<kOpDragMoveText>();
            ++Calls;
            Flags = args.Flags;
            Target = *args.Target;
            Start = *args.Start;
            End = *args.End;
        });
    }
    void TearDown() override {
        // Put back before the base tears down, as the recorder writes into this fixture.
        SetCommandRoutine(kOpDragMoveText, m_saved);
        DocMouseTest::TearDown();
    }
    // Presses on the selection, moves to `to` and releases there; with
    // `paint` the window paints after every move, as it does on a display.
    void Drag(TDoc& doc, platform::TPoint from, platform::TPoint to, bool paint = false) {
        Send(doc, TMouseMessage::LeftDown, from, TMouseMessage::kLeft);
        // The step of 5 pixels is more than the jitter that a click may have, so the drag has
        // begun before the pointer goes to its target.
        for (const platform::TPoint at : {platform::TPoint{from.X + 5, from.Y}, to}) {
            Send(doc, TMouseMessage::Move, at, TMouseMessage::kLeft);
            if (paint) {
                Form(doc).Native().Invalidate(nullptr);
                Form(doc).Native().PaintNow();
            }
        }
        Send(doc, TMouseMessage::LeftUp, to, 0);
    }
    int Calls = 0;
    uint16_t Flags = 0;
    TTextPos Target, Start, End;

private:
    TCommandRoutine m_saved;
};

TEST_F(DropTest, ADropElsewhereRunsTheMoveWithItsFlags) {
    TDoc& doc = Open("Hello big world again");
    Options().WiseCutPaste = true;
    doc.SetSelection(0, 0, 0, 5, 0);
    // The drop at 17 is inside "again", which covers 16 to 21. The start is one character away and
    // the end four, so the target becomes 16.
    Drag(doc, PointAt(doc, 0, 2), PointAt(doc, 0, 17));
    ASSERT_EQ(Calls, 1);
    // 130, and a single range on word bounds.
    EXPECT_EQ(Flags, 130 | 0x20);
    EXPECT_EQ(Start.Offset, 0);
    EXPECT_EQ(End.Offset, 5);
    // "SelWholeWords" takes the nearer edge of the word under the drop.
    EXPECT_EQ(Target.Offset, 16);
    EXPECT_FALSE(Form(doc).Has(TDocForm::TextDrag));
}

// Painting the view between the moves must not forget the drop position.
TEST_F(DropTest, ARepaintDuringTheDragKeepsTheDrop) {
    TDoc& doc = Open("Hello big world again");
    doc.SetSelection(0, 0, 0, 5, 0);
    Drag(doc, PointAt(doc, 0, 2), PointAt(doc, 0, 17), true);
    ASSERT_EQ(Calls, 1);
    EXPECT_EQ(Start.Offset, 0);
    EXPECT_EQ(End.Offset, 5);
    // The drop caret is taken off by the release, also when the window was painted while it was
    // shown.
    EXPECT_FALSE(Form(doc).Has(TDocForm::DropCaretShown));
}

TEST_F(DropTest, ADropOntoTheSelectionMovesNothing) {
    TDoc& doc = Open("Hello big world again");
    // The selection is "Hello big", and the drop at 7 lies within it. No move is run, and the
    // release collapses the selection as a click would.
    doc.SetSelection(0, 0, 0, 9, 0);
    Drag(doc, PointAt(doc, 0, 2), PointAt(doc, 0, 7));
    EXPECT_EQ(Calls, 0);
    EXPECT_FALSE(doc.HasSelection());
}

TEST_F(DocMouseTest, AltDragMakesAColumnBlock) {
    TDoc& doc = Open(Paragraphs(4, "abcdefghij"));
    // Alt has to be down at the press already, since that is when the column mode is chosen.
    Send(doc, TMouseMessage::LeftDown, PointAt(doc, 0, 2), TMouseMessage::kLeft | TMouseMessage::kAlt);
    ASSERT_TRUE(Form(doc).Has(TDocForm::ColumnSelecting));
    Send(doc, TMouseMessage::Move, PointAt(doc, 2, 5), TMouseMessage::kLeft | TMouseMessage::kAlt);
    Send(doc, TMouseMessage::LeftUp, PointAt(doc, 2, 5), 0);
    EXPECT_TRUE(doc.Selection.ColumnBlock);
    // One range for each paragraph from 0 to 2, all from offset 2 to 5. The fourth paragraph is
    // below the block and gets none.
    ASSERT_EQ(doc.Selection.Count(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(doc.Selection.Item(i).Start.Par, i);
        EXPECT_EQ(doc.Selection.Item(i).Start.Offset, 2);
        EXPECT_EQ(doc.Selection.Item(i).End.Offset, 5) << i;
    }
}

TEST(AutoScrollStepTest, FiveNinthsRounded) {
    // The overshoots of a resting pointer 9 pixels past the edge.
    EXPECT_EQ(AutoScrollStep(9), 5);
    EXPECT_EQ(AutoScrollStep(14), 8);
    EXPECT_EQ(AutoScrollStep(22), 12);
    EXPECT_EQ(AutoScrollStep(34), 19);
}

TEST_F(DocMouseTest, TextDragAutoScrollWaitsThenGrowsAndNeverWraps) {
    TDoc& doc = Open(Paragraphs(200, "Some text of a paragraph"));
    TDocForm& form = Form(doc);
    doc.SetSelection(0, 0, 0, 4, 0);
    const platform::TPoint in = PointAt(doc, 0, 2);
    Send(doc, TMouseMessage::LeftDown, in, TMouseMessage::kLeft);
    ASSERT_TRUE(form.Has(TDocForm::TextDrag));
    // The last pixel line inside the view already counts as the edge, so the pointer need not
    // leave the window to scroll.
    const platform::TPoint below{in.X, form.ViewBottom - 1};
    Send(doc, TMouseMessage::Move, below, TMouseMessage::kLeft);
    ASSERT_TRUE(form.Has(TDocForm::AutoScrollTimer));
    const int32_t y0 = doc.ScrollPos.Y;
    // The timer's work is called by hand. The clock has not moved since the pointer reached the
    // edge, so this tick must not scroll.
    form.DragTimer();
    EXPECT_EQ(doc.ScrollPos.Y, y0); // the 200 ms wait
    Now += 200;
    std::vector<int32_t> steps;
    for (int i = 0; i < 4; ++i) {
        const int32_t before = doc.ScrollPos.Y;
        form.DragTimer();
        steps.push_back(doc.ScrollPos.Y - before);
    }
    // The same four steps as for an overshoot of 9, although the pointer rests: the growth comes
    // from the ticks alone.
    EXPECT_EQ(steps, (std::vector<int32_t>{5, 8, 12, 19}));
    // Each tick makes the overshoot about 14/9 as large, so without a limit it would pass 32767
    // after some 15 of these 40 ticks. The last mouse position must stay positive and within that
    // bound.
    for (int i = 0; i < 40; ++i)
        form.DragTimer();
    EXPECT_LE(form.LastMouseY, 32767);
    EXPECT_GT(form.LastMouseY, 0);
    Send(doc, TMouseMessage::LeftUp, below, 0);
    EXPECT_FALSE(form.Has(TDocForm::AutoScrollTimer));
}

} // namespace

namespace {

// Click and Type over an empty left-aligned paragraph of the test font.
class ClickAndTypeTest : public DocMouseTest {
protected:
    void SetUp() override {
        DocMouseTest::SetUp();
        Options().ClickType = true;
    }
    // The hit at `inches` right of the left margin on the paragraph's line.
    THitInfo HitAt(TDoc& doc, int32_t par, double inches) {
        // An inch is 1440 twips, so 0.5 becomes 720 before it is turned into pixels at the current
        // zoom. The line must be laid out, as in PointAt().
        TLine& line = *doc.Par(par).Lines.front();
        const int32_t x = LineOriginX(doc, line) + doc.TwipsToZoomedX(int32_t(inches * 1440));
        const platform::TPoint at = Form(doc).DocToWindow({x, LineTopY(doc, line) + 4});
        THitInfo hit;
        Form(doc).HitTest(at.X, at.Y, hit);
        return hit;
    }
};

TEST_F(ClickAndTypeTest, FirstLineIndentZoneOfAnEmptyParagraph) {
    // The \par after "Text" leaves an empty paragraph 1, the one that is hit.
    TDoc& doc = Open("Text\\par ");
    const THitInfo hit = HitAt(doc, 1, 0.5);
    ASSERT_TRUE(hit.ClickAndType);
    EXPECT_EQ(hit.ClickAndTypeCursor, 30);
    ASSERT_EQ(hit.ClickAndTypeCount, 2);
    EXPECT_EQ(hit.ClickAndTypeActions[1].Kind, 2);
    // Half an inch in twips, the distance that was pointed at.
    EXPECT_EQ(hit.ClickAndTypeActions[1].Value, 720);
    // Further right: a left tab at the point.
    const THitInfo left = HitAt(doc, 1, 2.0);
    EXPECT_EQ(left.ClickAndTypeCursor, 29);
    EXPECT_EQ(left.ClickAndTypeActions[2].Kind, 5);
}

TEST_F(ClickAndTypeTest, NeverOfferedWhereItDoesNotBelong) {
    // Each case takes away one condition at the very spot, half an inch into empty paragraph 1,
    // where the test above gets an offer.
    struct Case {
        const char* why;
        std::function<void(TDoc&)> setUp;
    } cases[] = {
        {"option off", [](TDoc&) { Options().ClickType = false; }},
        {"draft view", [](TDoc& doc) { doc.SetViewMode(kViewDraft); }},
        {"over a selection", [](TDoc& doc) { doc.SetSelection(1, 0, 0, 1, 1); }},
        {"in a list paragraph", [](TDoc& doc) { doc.Par(1).Format[kParList] = 1; }},
    };
    for (const Case& c : cases) {
        // A new document for each case, so that the view, selection or list format set by one does
        // not reach the next.
        TDoc& doc = Open("Text\\par ");
        c.setUp(doc);
        platform::ProcessPendingEvents();
        EXPECT_FALSE(HitAt(doc, 1, 0.5).ClickAndType) << c.why;
        // The first case turns the option off. Left that way, the later cases would pass without
        // testing their own condition.
        Options().ClickType = true;
    }
}

TEST_F(ClickAndTypeTest, TheNextClickUndoesAnUntypedFormatting) {
    TDoc& doc = Open("Text");
    // The flag is set by hand and nothing was formatted, so this checks that the click clears the
    // flag and still places the caret.
    doc.SetFlag(kFlagClickAndTypeApplied, true);
    Click(doc, PointAt(doc, 0, 2));
    EXPECT_FALSE(doc.Flag(kFlagClickAndTypeApplied));
    EXPECT_EQ(doc.Caret.Offset, 2);
}

} // namespace

namespace {

TEST(CursorPicturesTest, EveryProgramCursorHasAPictureAndAHotSpotInside) {
    const TResourceBlock table = LoadResourceData("HOTSPOTS", "CURSOR");
    ASSERT_NE(table.Data, nullptr);
    // Built with the resource's size, so the data needs no terminating zero.
    std::istringstream lines(std::string(reinterpret_cast<const char*>(table.Data), table.Size));
    int32_t id = 0, x = 0, y = 0, expected = 8;
    std::string name;
    // Reading ends at the first line that does not have the four fields. The count below catches a
    // table cut short in this way: ids run without a gap from 8 to 49, so the next expected one is
    // 50.
    while (lines >> id >> name >> x >> y) {
        EXPECT_EQ(id, expected++) << name;
        const TResourceBlock png = LoadResourceData(name, "CURSOR");
        EXPECT_NE(png.Data, nullptr) << name;
        EXPECT_TRUE(x >= 0 && x < 32 && y >= 0 && y < 32) << name;
    }
    EXPECT_EQ(expected, 50);
}

} // namespace

namespace {

// A recording desktop opener in place of the desktop: a followed web link
// reaches it once.
class HyperlinkClickTest : public DocMouseTest {
protected:
    void SetUp() override {
        DocMouseTest::SetUp();
        // Only counts and reports success, so nothing is opened on the machine that runs the
        // tests.
        platform::SetDesktopOpener([this](const std::string&) {
            ++Followed;
            return platform::TDesktopOpenResult::Opened;
        });
    }
    void TearDown() override {
        platform::SetDesktopOpener(nullptr);
        DocMouseTest::TearDown();
    }
    int Followed = 0;
};

TEST_F(HyperlinkClickTest, FollowedOnlyAtTheSamePixelAndWithCtrl) {
    TDoc& doc = Open("See {\\field{\\*\\fldinst HYPERLINK \"http://example.org/\"}{\\fldrslt the link}} here");
    const platform::TPoint on = PointAt(doc, 0, 7);
    THitInfo hit;
    Form(doc).HitTest(on.X, on.Y, hit);
    // Without the link in the window's hit lists the two cases that expect no following would pass
    // for the wrong reason.
    ASSERT_FALSE(Form(doc).HitLists().Hyperlinks.empty());
    struct Case {
        const char* why;
        uint32_t keys;
        int32_t upDx;
        bool followed;
    } cases[] = {
        {"a plain click", TMouseMessage::kLeft, 0, false},
        {"Ctrl, moved a pixel", TMouseMessage::kLeft | TMouseMessage::kControl, 1, false},
        {"Ctrl at the same pixel", TMouseMessage::kLeft | TMouseMessage::kControl, 0, true},
    };
    Options().CtrlClkToFollowHLink = true;
    for (const Case& c : cases) {
        Followed = 0;
        // Drops any selection that the case before has left, so each press meets the same state.
        doc.PlaceCaret(doc.Caret, TDoc::kCaretClearSelection);
        const bool ctrl = c.keys & TMouseMessage::kControl;
        // Ctrl+click on a link is no sentence selection: it arms the link.
        Send(doc, TMouseMessage::LeftDown, on, c.keys);
        // Ctrl is still held when the button comes up. A release one pixel to the right must not
        // follow the link, even with Ctrl.
        Send(doc, TMouseMessage::LeftUp, {on.X + c.upDx, on.Y}, ctrl ? TMouseMessage::kControl : 0);
        EXPECT_EQ(Followed, c.followed ? 1 : 0) << c.why;
    }
}

} // namespace

namespace {

TEST_F(DocMouseTest, DoubleClickInALinkSelectsTheWord) {
    TDoc& doc = Open("See {\\field{\\*\\fldinst HYPERLINK \"http://example.org/\"}{\\fldrslt the link}} here");
    const platform::TPoint on = PointAt(doc, 0, 7);
    // The whole sequence of a double click is sent: press, release, double press, release. The
    // first press on the link must not keep the double press from selecting.
    Send(doc, TMouseMessage::LeftDown, on, TMouseMessage::kLeft);
    Send(doc, TMouseMessage::LeftUp, on, 0);
    Send(doc, TMouseMessage::LeftDouble, on, TMouseMessage::kLeft);
    Send(doc, TMouseMessage::LeftUp, on, 0);
    EXPECT_TRUE(doc.HasSelection()) << doc.Caret.Offset;
}

} // namespace

namespace {

TEST_F(DocMouseTest, HitTestFindsALineManyPagesDown) {
    TDoc& doc = Open(Paragraphs(900, "Line of text"));
    // Paragraph 800 needs a line and a page before it can be aimed at, so the document is
    // paginated and its pages arranged first.
    PaginateToPageCount(doc, 100);
    doc.ArrangePagesInView();
    ASSERT_GT(doc.PageCount(), 9);
    TLine& line = *doc.Par(800).Lines.front();
    // Puts the line about 100 pixels below the top of the view, as far as the scroll range allows.
    // The point is taken only afterwards, because window points depend on the scroll position.
    doc.ScrollTo(doc.ClampScrollPos({doc.ScrollPos.X, LineTopY(doc, line) - 100}));
    platform::ProcessPendingEvents();
    const platform::TPoint at = PointAt(doc, 800, 3);
    THitInfo hit;
    Form(doc).HitTest(at.X, at.Y, hit);
    EXPECT_EQ(hit.Area, kHitText);
    EXPECT_EQ(hit.CaretPos.Par, 800);
    EXPECT_EQ(hit.CaretPos.Offset, 3);
    EXPECT_EQ(hit.CaretPos.Page, line.Page->PageIndex);
    // The gap above that page.
    platform::TRect page{};
    doc.PageRect(line.Page->PageIndex, page);
    const platform::TPoint gap = Form(doc).DocToWindow({page.Left + 40, page.Top - 2});
    Form(doc).HitTest(gap.X, gap.Y, hit);
    EXPECT_TRUE(hit.OnPageGap);
}

} // namespace

namespace {

TEST_F(DropTest, TheNoteEndMarkIsRefused) {
    TDoc& doc = Open("Main text here{\\super\\chftn}{\\footnote\\pard\\plain\\f0\\fs24{\\super\\chftn} Note text} more words");
    const int32_t notePar = doc.StoryFirstParagraph(kStoryFootnotes);
    ASSERT_GE(notePar, 0);
    ASSERT_LT(notePar, doc.ParCount());
    // Leaves the list empty, so the last message read below must come from this drop.
    ClearShownMessages();
    // The whole note paragraph, its end mark included.
    doc.SetSelection(notePar, 0, 0, doc.Par(notePar).CharCount(), notePar);
    // The drag state is set directly, without a press and moves, and the caret set next serves as
    // the drop position in the main text.
    Form(doc).Set(TDocForm::TextDrag | TDocForm::DropCaretShown, true);
    doc.Caret = {0, 2, 0, 0};
    Send(doc, TMouseMessage::LeftUp, PointAt(doc, 0, 2), 0);
    EXPECT_EQ(Calls, 0);
    ASSERT_FALSE(ShownMessages().empty());
    EXPECT_NE(ShownMessages().back().Text.find("last paragraph mark"), std::string::npos);
}

// The middle button marks the panning origin with a 32-pixel picture about
// it; the button's release takes it off again.
TEST_F(DocMouseTest, MiddleButtonShowsThePanMarkerUntilReleased) {
    TDoc& doc = Open("Hello");
    TDocForm& form = Form(doc);
    form.Native().PaintNow();
    platform::TRect page;
    doc.PageRect(0, page);
    // Far enough from the page's corner to be clear of the word "Hello", so all ink found there
    // later is the marker's.
    const platform::TPoint origin = form.DocToWindow({page.Left + 200, page.Top + 300});
    auto inkAround = [&] {
        platform::TImage shown = form.Native().ShownPixels();
        EXPECT_FALSE(shown.IsNull());
        const auto surface = platform::CreateMemoryDC(&shown);
        int32_t ink = 0;
        // From 15 before the origin to 16 after it, which makes 32 pixels each way, the same
        // square as PanMarkerRect(). Any pixel that is not white counts as ink.
        for (int32_t y = origin.Y - 15; y < origin.Y + 17; ++y)
            for (int32_t x = origin.X - 15; x < origin.X + 17; ++x)
                ink += (surface->GetPixel(x, y) & 0xFFFFFF) != platform::Rgb(255, 255, 255);
        return ink;
    };
    ASSERT_EQ(inkAround(), 0) << "an empty part of the page";
    Send(doc, TMouseMessage::MiddleDown, origin, TMouseMessage::kMiddle);
    EXPECT_TRUE(form.PanMarkerShown);
    // The pixels read are those last painted, so the window must paint before the marker, or its
    // removal, can be seen in them.
    form.Native().PaintNow();
    EXPECT_EQ(form.PanMarkerRect(), (platform::TRect{origin.X - 15, origin.Y - 15, origin.X + 17, origin.Y + 17}));
    EXPECT_GT(inkAround(), 20) << "the marker is drawn over the page";
    Send(doc, TMouseMessage::MiddleUp, origin, 0);
    EXPECT_FALSE(form.PanMarkerShown);
    form.Native().PaintNow();
    EXPECT_EQ(inkAround(), 0) << "the page shows again where the marker was";
}

} // namespace
