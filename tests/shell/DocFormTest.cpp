/*
 * Exercises the document window through the shared window fixture: how windows cascade, what they
 * lay out and paint, what the thumb hint says, when closing asks about changes, and how full
 * screen is left again. Most tests open a document from RTF body text, fetch its TDocForm and
 * drive that form or its native window directly, then read geometry, pixels or document fields
 * back. Moves, focus and state changes pass through the platform's event queue, so pending events
 * are processed before such results are read. The thumb tests paginate to a small page count
 * first, because the outcome depends on how much has been laid out.
 */
#include "DocWindowTestSupport.h"

#include "document/DocView.h"
#include "document/Page.h"
#include "editing/Operations.h"
#include "foundation/ui/ScrollBars.h"
#include "platform/DocViewWindow.h"
#include "platform/Screen.h"

#include <memory>
#include <tuple>
#include <string>
#include <vector>

namespace {

using platform::TPoint;
using platform::TRect;

TEST(DocFormCascadeTest, EachWindowMovesByTheStepUntilTooLittleIsLeft) {
    struct Case {
        TCascadePlace Last;
        int32_t Count;
        TPoint Area;
        TCascadePlace Next;
        const char* Why;
    };
    // The step is added to both axes first, then 200 more must stay below the area on each. From
    // 350 the next place is 375, and 575 is below 600; from 375 it is 400, and 600 is not below
    // 600, so the cascade restarts. In the last case 575 + 25 + 200 reaches the width of 800
    // although the height has plenty of room. A count of 1 gives the corner whatever the last
    // place was.
    for (const Case& c : std::vector<Case>{
             {{50, 50}, 1, {800, 600}, {0, 0}, "the only window is at the top left"},
             {{0, 0}, 2, {800, 600}, {25, 25}, "the next one a step further"},
             {{350, 350}, 5, {800, 600}, {375, 375}, "375 + 200 is still inside 600"},
             {{375, 375}, 6, {800, 600}, {0, 0}, "400 + 200 reaches the height: back to the corner"},
             {{575, 10}, 3, {800, 600}, {0, 0}, "the width counts as well"},
         }) {
        SCOPED_TRACE(c.Why);
        const TCascadePlace next = NextCascadePlace(c.Last, c.Count, 25, c.Area);
        EXPECT_EQ(next.X, c.Next.X);
        EXPECT_EQ(next.Y, c.Next.Y);
    }
}

TEST_F(DocWindowTest, ANewDocumentGetsItsWindowInTheFrame) {
    ASSERT_TRUE(Registry().NewDocument("", kFormatRtf, false));
    TDoc& doc = *Registry().ActiveDocument();
    TDocForm& form = Form(doc);
    EXPECT_TRUE(form.Native().InFrame());
    EXPECT_TRUE(form.IsAlive());
    // The vertical bar and both panels stand at the right edge; the view is
    // what they leave.
    const int32_t v = platform::TDocViewWindow::ScrollBarExtent();
    const TRect client = form.ClientRect();
    EXPECT_TRUE(form.VerScrlBar95().Visible());
    EXPECT_TRUE(form.ViewPanel().Visible());
    EXPECT_TRUE(form.NavPanel().Visible());
    EXPECT_EQ(form.VerScrlBar95().Left(), client.Right - v);
    // The view panel is two bar extents high, so the bar below it starts at 2 * v; the navigation
    // panel closes the column at the client's bottom edge.
    EXPECT_EQ(form.ViewPanel().Height(), 2 * v);
    EXPECT_EQ(form.VerScrlBar95().Top(), 2 * v);
    EXPECT_EQ(form.NavPanel().Top() + form.NavPanel().Height(), client.Bottom);
    EXPECT_EQ(form.ViewRect().Right, client.Right - v);
    // The form's stored view size must agree with the rectangle it reports, and the bar's page is
    // that same view height.
    EXPECT_EQ(form.ViewWidth, form.ViewRect().Width());
    EXPECT_EQ(form.VerScrlBar95().PageSize(), form.ViewHeight);
}

TEST_F(DocWindowTest, TabStaysInTheDocument) {
    TDoc& doc = Open("text");
    TDocForm& form = Form(doc);
    form.SetFocus();
    // The focus change arrives as an event; without this the assertion below could still see the
    // old focus.
    platform::ProcessPendingEvents();
    ASSERT_TRUE(form.HasFocus());
    // Toolkits commonly use Tab to move the focus among child controls, and the bars and panel
    // buttons are such children.
    Press(doc, platform::kVkTab);
    EXPECT_TRUE(form.HasFocus()) << "not handed to a scroll bar or a button";
}

TEST_F(DocWindowTest, TheWindowShowsTheIconOfItsFileType) {
    TDoc& doc = Open("text");
    // The theme's own icon for RTF, else its generic office document.
    const std::string name = Form(doc).Native().IconName();
    // Which of the two names comes back depends on the desktop theme, so both are accepted.
    EXPECT_TRUE(name == "application-rtf" || name == "x-office-document") << name;
}

TEST_F(DocWindowTest, TheWindowIsNeverSmallerThanAHundredPixels) {
    TDoc& doc = Open("small");
    TDocForm& form = Form(doc);
    // The four values are edges, not sizes: this asks for a frame 30 wide and 20 high, below the
    // minimum on both axes.
    form.Native().SetFrameGeometry({10, 10, 40, 30});
    platform::ProcessPendingEvents();
    const TRect frame = form.Native().FrameGeometry();
    EXPECT_EQ(frame.Width(), 100);
    EXPECT_EQ(frame.Height(), 100);
    // The frame's borders take part of the hundred pixels; something must be left for the
    // document.
    EXPECT_GT(form.ClientRect().Width(), 0);
}

TEST_F(DocWindowTest, WindowsCascadeFromTheFramesCorner) {
    TDoc& first = Open("one");
    TDoc& second = Open("two");
    // The step is asked of the window, not fixed at the 25 used for NextCascadePlace above, so the
    // expected places follow whatever the window uses.
    const int32_t step = Form(first).Native().CascadeStep();
    EXPECT_EQ(Form(first).Native().FrameGeometry().Left, 6);
    EXPECT_EQ(Form(second).Native().FrameGeometry().Left, 6 + step);
    EXPECT_EQ(Form(second).Native().FrameGeometry().Top, 6 + step);
}

TEST_F(DocWindowTest, ThePaintedViewShowsThePageAndTheText) {
    TDoc& doc = Open("Hello");
    TDocForm& form = Form(doc);
    // Paints at once, so that the pixels read next hold the document and not an earlier state.
    form.Native().PaintNow();
    platform::TImage shown = form.Native().ShownPixels();
    ASSERT_FALSE(shown.IsNull());
    const auto surface = platform::CreateMemoryDC(&shown);
    TRect page;
    doc.PageRect(0, page);
    // PageRect and the window use different origins, so the page's corner has to be converted
    // before pixels are looked up there.
    const TPoint origin = form.DocToWindow({page.Left, page.Top});
    // The page is white, the space around it is not.
    EXPECT_EQ(surface->GetPixel(origin.X + 5, origin.Y + 5) & 0xFFFFFF, platform::Rgb(255, 255, 255));
    // With three pixels or fewer beside the page the sample would fall on or outside the image's
    // edge, so it is taken only when there is room.
    if (origin.X > 3) {
        EXPECT_NE(surface->GetPixel(origin.X - 3, origin.Y + 5) & 0xFFFFFF, platform::Rgb(255, 255, 255));
    }
}

// The view starts below the ruler, so its last lines lie lower in the window
// than the view is high.
TEST_F(DocWindowTest, TheLastLinesOfTheViewAreDrawn) {
    TDoc& doc = Open(Paragraphs(200, "line"));
    TDocForm& form = Form(doc);
    form.Native().PaintNow();
    platform::TImage shown = form.Native().ShownPixels();
    ASSERT_FALSE(shown.IsNull());
    const auto surface = platform::CreateMemoryDC(&shown);
    const TRect view = form.ViewRect();
    ASSERT_GT(view.Top, 0) << "the ruler above the view";
    int32_t checked = 0;
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        for (const std::unique_ptr<TLine>& line : doc.Par(p).Lines) {
            // Line positions are converted to window coordinates, the ones the painted image uses.
            const TPoint at = form.DocToWindow({LineOriginX(doc, *line), LineTopY(doc, *line)});
            const int32_t bottom = at.Y + line->DrawHeight();
            // Keeps only lines that lie wholly in the band between the view's height and its
            // bottom edge. With a view from 30 to 530, for example, the height is 500, so lines
            // between 500 and 530 count. Painting that mistook the height for the bottom edge
            // would leave just these blank.
            if (at.Y < view.Bottom - view.Top || bottom > view.Bottom)
                continue;
            int32_t ink = 0;
            for (int32_t y = at.Y; y < bottom; ++y)
                for (int32_t x = at.X; x < at.X + 40; ++x)
                    ink += (surface->GetPixel(x, y) & 0xFFFFFF) != platform::Rgb(255, 255, 255);
            // Any pixel that is not white within the first 40 columns counts as ink, so the check
            // does not depend on the font's shapes.
            EXPECT_GT(ink, 0) << "paragraph " << p;
            ++checked;
        }
    }
    // Without a line in the band the loop would have checked nothing and the test would pass for
    // no reason.
    EXPECT_GT(checked, 0) << "a line in the view's last band";
}

TEST_F(DocWindowTest, DraggingTheThumbIntoTheLastTenthPaginatesAQuarterMore) {
    TDoc& doc = Open(Paragraphs(3000, "line"));
    TDocForm& form = Form(doc);
    // The view lays out what it shows; these are the pages known so far.
    PaginateToPageCount(doc, 8);
    doc.ArrangePagesInView();
    ASSERT_FALSE(doc.Flag(kFlagPaginationComplete));
    const int32_t before = doc.PageCount();
    // The exact count matters for the quarter: 8 + 8 / 4 asks for at least 10 pages after the
    // drag.
    ASSERT_EQ(before, 8);
    TScrollBar95& bar = form.VerScrlBar95();
    // The bar's maximum is read before the scroll, so 95 percent refers to the range known so far.
    // The product is formed in 64 bits because a long document's range times 95 could overflow 32.
    bar.DoScroll(platform::TScrollCode::ThumbTrack, int32_t(int64_t(bar.Max()) * 95 / 100));
    EXPECT_GE(doc.PageCount(), before + before / 4);
    // The view cannot scroll past the extent less its own height, so a thumb position beyond that
    // is held at the limit.
    EXPECT_EQ(doc.ScrollPos.Y, std::min(bar.Position(), doc.ScrollExtent.Y - form.ViewHeight));
    bar.DoReleaseCapture();

    // Below the last tenth nothing more is laid out.
    const int32_t pages = doc.PageCount();
    // Half of the range as it is now, after the earlier drag may have enlarged it.
    bar.DoScroll(platform::TScrollCode::ThumbTrack, int32_t(int64_t(bar.Max()) * 5 / 10));
    EXPECT_EQ(doc.PageCount(), pages);
}

TEST_F(DocWindowTest, TheThumbHintNamesThePageAndItsHeading) {
    // The outline level makes the first paragraph a heading; \pard and \plain reset this, so the
    // body paragraphs after it are none.
    TDoc& doc = Open("\\outlinelevel0 Chapter one\\par\\pard\\plain\\f0\\fs24 " + Paragraphs(200, "body"));
    TDocForm& form = Form(doc);
    PaginateToPageCount(doc, 3);
    doc.ArrangePagesInView();
    ASSERT_GT(doc.PageCount(), 1);
    form.ThumbDragged(0);
    EXPECT_TRUE(form.Has(TDocForm::ThumbHintShown));
    // The page line and the heading are separated by an empty line, written as two carriage
    // returns.
    EXPECT_EQ(form.ThumbHintText(), u"Page 1\r\rChapter one");
    form.ThumbDragEnded();
    EXPECT_FALSE(form.Has(TDocForm::ThumbHintShown));
    // Ending the drag resets the width along with the flag, so nothing measured for this hint is
    // left for the next one.
    EXPECT_EQ(form.ThumbHintWidth, 0);
}

TEST_F(DocWindowTest, ALongHeadingIsCutInTheThumbHint) {
    TDoc& doc = Open("\\outlinelevel1 " + std::string(150, 'h') + "\\par\\pard\\plain\\f0\\fs24 " +
                     Paragraphs(200, "body"));
    TDocForm& form = Form(doc);
    PaginateToPageCount(doc, 3);
    doc.ArrangePagesInView();
    form.ThumbDragged(0);
    const std::u16string text = form.ThumbHintText();
    // The heading is whatever follows the last carriage return, so the page line does not count
    // towards its length.
    const size_t line = text.rfind(u'\r');
    ASSERT_NE(line, std::u16string::npos);
    const std::u16string heading = text.substr(line + 1);
    EXPECT_EQ(heading.back(), u'\u2026');
    // The 150 letters exceed the limit: 100 are kept at most, and the ellipsis is one character,
    // which makes 101.
    EXPECT_LE(heading.size(), 101u) << "at most 100 characters and the ellipsis";
    // The width is bounded as well, to two fifths of the screen: 768 pixels on a screen 1920 wide.
    EXPECT_LE(form.ThumbHintWidth, platform::ScreenWidth() * 2 / 5);
    form.ThumbDragEnded();
}

TEST_F(DocWindowTest, InDraftViewWithoutHeadingsTheThumbHintIsEmpty) {
    TDoc& doc = Open(Paragraphs(300, "body"));
    doc.SetViewMode(kViewDraft);
    doc.ArrangePagesInView();
    PaginateToPageCount(doc, 3);
    ASSERT_GT(doc.PageCount(), 1);
    Form(doc).ThumbDragged(100);
    // The same drag in the tests above gives at least a page line; here there is neither that nor
    // a heading to show.
    EXPECT_TRUE(Form(doc).ThumbHintText().empty());
    Form(doc).ThumbDragEnded();
}

class DocFormCloseTest : public DocWindowTest {
protected:
    // Answers the close question with `answer` and counts the questions.
    void Answer(uint16_t answer) {
        // Calling Answer again replaces the handler, so a test can change the reply between two
        // attempts to close. The questions gathered so far stay in the list.
        SetMessageDialog([this, answer](const TShownMessage& m) {
            Asked.push_back(m.Text);
            return TMessageAnswer(answer);
        });
    }
    std::vector<std::string> Asked;
};

TEST_F(DocFormCloseTest, CancelKeepsAModifiedDocumentAndNoClosesIt) {
    TDoc& doc = Open("text");
    Type(doc, "x");
    ASSERT_TRUE(doc.Modified);
    Answer(kResultCancel);
    EXPECT_FALSE(Form(doc).Close());
    ASSERT_EQ(Asked.size(), 1u);
    // The search starts at the quote that closes the document's name, so the name itself does not
    // matter.
    EXPECT_NE(Asked[0].find("\" has been modified. Save changes?"), std::string::npos) << Asked[0];
    EXPECT_EQ(Registry().Count(), 1);
    EXPECT_EQ(Text(doc, 0), "xtext");

    // The cancelled attempt left the document open and modified, so the same window can be closed
    // again with another answer.
    Answer(kResultNo);
    EXPECT_TRUE(Form(doc).Close());
    // The document has left the registry, so from here only the registry is asked and doc and its
    // form are no longer touched.
    EXPECT_EQ(Registry().Count(), 0);
}

// Offscreen nobody fills in the Save As dialog that a file in a temporary
// folder gets, so the save is cancelled.
TEST_F(DocFormCloseTest, YesWithACancelledSaveKeepsTheWindow) {
    TDoc& doc = Open("text");
    Type(doc, "new");
    Answer(kResultYes);
    EXPECT_FALSE(Form(doc).Close());
    EXPECT_EQ(Registry().Count(), 1);
    EXPECT_TRUE(doc.Modified);
    // Closes the window that was kept, discarding the typed text, so the test ends without an open
    // document.
    Answer(kResultNo);
    EXPECT_TRUE(Form(doc).Close());
}

TEST_F(DocFormCloseTest, AnUnmodifiedDocumentClosesWithoutAQuestion) {
    TDoc& doc = Open("text");
    // Cancel would keep the window, so a question asked here would also show in the result of
    // Close.
    Answer(kResultCancel);
    EXPECT_TRUE(Form(doc).Close());
    EXPECT_TRUE(Asked.empty());
    EXPECT_EQ(Registry().Count(), 0);
}

// A lone "Header and Footer" operation is what entering the header and
// footer mode leaves in an unchanged document; anything else behind it is
// work the user would lose.
TEST_F(DocFormCloseTest, OnlyAHeaderMadeInAnUnchangedDocumentSkipsTheQuestion) {
    struct Case {
        bool RestoredCopy;
        bool ChangedBefore;
        bool Asks;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {false, false, false, "a header in a saved document"},
             {true, false, true, "a restored safe copy is changed before any operation"},
             {false, true, true, "the document was changed before, and saved with the change undone"},
         }) {
        SCOPED_TRACE(c.Why);
        // The list belongs to the fixture and lives across the cases, so each one starts it empty.
        Asked.clear();
        TDoc& doc = Open("text");
        if (c.RestoredCopy)
            doc.SetFlag(kFlagRestoredFromSafeCopy, true);
        if (c.ChangedBefore)
            doc.SavedUndoPos = 5;
        Type(doc, "h");
        ASSERT_EQ(UndoList(doc).size(), 1u);
        // No header is made: one typed letter gives a real operation, which then gets the header
        // operation's name. The assertion above makes sure that it stands alone in the undo list.
        UndoStoreOf(doc).UndoList.back()->NameIndex = TDocForm::kHeaderFooterUndoName;
        Answer(kResultCancel);
        EXPECT_EQ(Form(doc).Close(), !c.Asks);
        EXPECT_EQ(Asked.size(), c.Asks ? 1u : 0u);
        // Where the question came up, Cancel kept the window; it is closed with No so that the
        // next case starts from an empty registry.
        if (c.Asks) {
            Answer(kResultNo);
            Form(doc).Close();
        }
        EXPECT_EQ(Registry().Count(), 0);
    }
}

// Full screen and back: each document window returns to its place and state;
// the active one is in front.
TEST_F(DocWindowTest, FullScreenGivesTheWindowsTheirPlacesBack) {
    TDoc& a = Open("first");
    TDoc& b = Open("second");
    // Both windows begin in state 0, so the state 2 given to the second one during full screen
    // must be undone on return.
    Form(a).Native().SetShowState(0);
    Form(b).Native().SetShowState(0);
    Form(a).Native().SetFrameGeometry({10, 20, 410, 320});
    Form(b).Native().SetFrameGeometry({300, 40, 800, 540});
    platform::ProcessPendingEvents();
    // The places are read back after the events are processed, so the comparison uses what the
    // windows really got, not what was requested.
    const platform::TRect placeA = Form(a).Native().FrameGeometry();
    const platform::TRect placeB = Form(b).Native().FrameGeometry();
    Main->ToggleFullScreen();
    platform::ProcessPendingEvents();
    // Moved meanwhile, as a maximised window would be.
    Form(a).Native().SetFrameGeometry({0, 0, 900, 700});
    Form(b).Native().SetShowState(2);
    platform::ProcessPendingEvents();
    Main->ToggleFullScreen();
    platform::ProcessPendingEvents();
    EXPECT_FALSE(Main->FullScreen);
    EXPECT_EQ(Form(a).Native().ShowState(), 0);
    EXPECT_EQ(Form(b).Native().ShowState(), 0);
    const platform::TRect nowA = Form(a).Native().FrameGeometry();
    const platform::TRect nowB = Form(b).Native().FrameGeometry();
    // Tying the four edges compares position and size in one expectation.
    EXPECT_EQ(std::tie(nowA.Left, nowA.Top, nowA.Right, nowA.Bottom),
              std::tie(placeA.Left, placeA.Top, placeA.Right, placeA.Bottom));
    EXPECT_EQ(std::tie(nowB.Left, nowB.Top, nowB.Right, nowB.Bottom),
              std::tie(placeB.Left, placeB.Top, placeB.Right, placeB.Bottom));
}

} // namespace
