#include "document/DocView.h"
#include "document/Document.h"
#include "document/Page.h"
#include "document/Pagination.h"
#include "document/PostActions.h"
#include "document/Selection.h"
#include "foundation/settings/Options.h"
#include "foundation/settings/OptionsHolder.h"

#include "tests/document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// The refresh after a change with the real layout, pagination and view in a
// recording window of 800 x 600 pixels. The fixed-width test font at 12
// points is 8 pixels a character, so the default text width holds 72
// characters on a line; what the window is asked to repaint is read from
// its record.
namespace {

class RefreshTest : public PaginatedDocTest {
protected:
    void SetUp() override {
        PaginatedDocTest::SetUp();
        UseTestFont(); // no spelling marks unless a test shows them
        m_doc = std::make_unique<TDoc>();
        DocEditingServices().InsertPlainText(*m_doc, "a\rb\rc", TTextPos{0, 0, 0, 0});
        m_doc->RebuildSectionRanges();
        m_doc->UpdateSectionPixelMetrics();
        for (int32_t p = 0; p < 3; ++p)
            SetText(p, Words(30)); // three lines each
    }
    void ResetServices() override {
        PaginatedDocTest::ResetServices();
        ResetViewServices();
        ResetSelectionServices();
        ResetPageServices();
        ResetRefreshServices();
    }

    void SetText(int32_t par, const std::string& text) {
        std::vector<uint8_t> s = Join({TestFontItems(m_font), Text(text), ParEnd()});
        m_doc->Par(par).SetStream(s.data(), int32_t(s.size()));
    }

    // Lays everything out and forgets what the window was asked so far.
    void LayOut() {
        m_doc->Paginate(0, 0x7FFFFFFF, 0);
        m_doc->SetCaretAt(0, 0, 0, 0);
        Window().Calls.clear();
    }
    // What the operation entry does for a change: the paragraph laid out
    // again, the request it leaves merged.
    void Reflow(int32_t par, int32_t firstLine) {
        m_doc->ReflowParagraph(par, firstLine);
        m_doc->MergePostActions();
    }
    // The caret the operation leaves.
    void RequestCaret(int32_t par, int32_t offset) {
        TPostActions& latest = m_doc->LatestPostActions();
        latest.Caret = TTextPos{par, offset, 0, 0};
        latest.Selection.Clear();
    }

    TRecordingDocWindow& Window() { return RecordingWindow(*m_doc); }
    std::vector<std::string> Invalidations() { return ::Invalidations(Window()); }
    static std::string RectCall(const platform::TRect& r) {
        return "Invalidate " + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) +
               "," + std::to_string(r.Bottom);
    }
    // The rectangle TDoc::PaintLine hands the window for a line.
    std::string LineCall(int32_t par, int32_t line) {
        const TLine& l = *m_doc->Par(par).Lines[size_t(line)];
        const platform::TRect page = l.Page->ViewRect;
        const int32_t top = page.Top + m_doc->ApplyZoom(l.Y) - m_doc->ScrollPos.Y;
        return RectCall({page.Left - m_doc->ScrollPos.X, top, page.Right - m_doc->ScrollPos.X,
                         top + m_doc->ApplyZoom(l.Height) + 1});
    }
    // The visible page painted from a line's top down to the view's bottom.
    std::string PageFromCall(int32_t par, int32_t line) {
        const TLine& l = *m_doc->Par(par).Lines[size_t(line)];
        const platform::TRect page = l.Page->ViewRect;
        const platform::TRect view = Window().ViewRect();
        return RectCall({std::max(view.Left, page.Left - 1), page.Top + m_doc->ApplyZoom(l.Y),
                         std::min(view.Right, page.Right + 5), std::min(view.Bottom, page.Bottom + 5)});
    }
};

TEST_F(RefreshTest, TypingWithinALineRepaintsOnlyThatLine) {
    LayOut();
    SetText(1, Words(30) + "x");
    RequestCaret(1, 181);
    Reflow(1, 2);
    ASSERT_EQ(m_doc->PendingPostActions().ReflowFrom, TPostActions::kNone) << "re-broken in place";
    m_doc->RefreshAfterChange();

    EXPECT_EQ(Invalidations(), std::vector<std::string>{LineCall(1, 2)});
    EXPECT_EQ(m_doc->Caret, (TTextPos{1, 181, 0, 0}));
    EXPECT_EQ(m_doc->DirtyLines().Size(), 0);
}

// Changes made directly, without an operation, leave the caret in the
// document itself; the editing subsystem's default refresh takes it from there.
TEST_F(RefreshTest, TheDefaultRefreshServiceKeepsTheCaretOfADirectChange) {
    LayOut();
    m_doc->Caret = TTextPos{2, 5, 0, 0};
    m_doc->MarkLineDirty(2, 0);
    RefreshAfterDirectChange(*m_doc);
    EXPECT_EQ(Invalidations(), std::vector<std::string>{LineCall(2, 0)});
    EXPECT_EQ(m_doc->Caret, (TTextPos{2, 5, 0, 0}));
    EXPECT_EQ(m_doc->Caret.Page, 0) << "resolved";
}

// A line more moves what follows it: the page is repainted from the last
// line that was not broken again (whose descenders the next line meets),
// or from the line before the paragraph when breaking began at its first.
TEST_F(RefreshTest, OneMoreLineRepaintsThePageFromTheLastLineKeptInPlace) {
    struct Case { int32_t EditedLine; int32_t FromPar, FromLine; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {2, 1, 0, "broken again from the second line: from the first"},
             {1, 0, 2, "broken again from the first line: from the line before the paragraph"}}) {
        SCOPED_TRACE(c.Why);
        SetText(1, Words(30));
        m_doc->DropParagraphLines();
        LayOut();
        SetText(1, Words(42)); // a fourth line
        RequestCaret(1, 0);
        Reflow(1, c.EditedLine);
        ASSERT_EQ(m_doc->PendingPostActions().ReflowFrom, 1);
        m_doc->RefreshAfterChange();

        ASSERT_EQ(m_doc->Par(1).LineCount(), 4);
        EXPECT_EQ(Invalidations(), std::vector<std::string>{PageFromCall(c.FromPar, c.FromLine)});
    }
}

// A second request merged into the reflow's, or pagination that moved the
// line kept, repaints from the paragraph on again.
TEST_F(RefreshTest, TheLineKeptInPlaceCountsOnlyForOneReflowThatLeftItThere) {
    struct Case { std::function<void(TDoc&)> After; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {[](TDoc& doc) { doc.ReflowParagraph(1, 2); }, "the paragraph broken again a second time"},
             {[](TDoc& doc) { doc.MarkParagraphDirty(0); }, "an earlier paragraph's request merged in"},
             {[](TDoc& doc) { doc.PendingPostActions().KeptLineY += 1; }, "the line found elsewhere"}}) {
        SCOPED_TRACE(c.Why);
        SetText(1, Words(30));
        m_doc->DropParagraphLines();
        LayOut();
        SetText(1, Words(42));
        RequestCaret(1, 0);
        Reflow(1, 2);
        c.After(*m_doc);
        m_doc->MergePostActions();
        m_doc->RefreshAfterChange();
        const std::vector<std::string> calls = Invalidations();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_NE(calls[0], PageFromCall(1, 0));
    }
}

TEST_F(RefreshTest, GrowthThatMovesThePagesRepaintsTheWholeView) {
    LayOut();
    ASSERT_EQ(m_doc->PageCount(), 1);
    SetText(1, Words(12 * 80)); // 80 lines: the document needs more pages
    RequestCaret(1, 0);
    Reflow(1, 0);
    m_doc->RefreshAfterChange();
    EXPECT_GT(m_doc->PageCount(), 1);
    EXPECT_EQ(Invalidations(), std::vector<std::string>{"Invalidate all"});
}

TEST_F(RefreshTest, RequestsThatAskForEverythingRepaintTheWholeView) {
    struct Case {
        const char* Why;
        std::function<void(TDoc&)> Change;
    };
    for (const Case& c : std::vector<Case>{
             {"main text and footnotes in one operation",
              [](TDoc& doc) {
                  TPar& note = doc.InsertParagraph(doc.ParCount(), kStoryFootnotes);
                  (void)note;
                  doc.RenumberParagraphs();
                  doc.MarkParagraphDirty(1);
                  TPostActions& latest = doc.LatestPostActions();
                  latest.ReflowFrom = doc.StoryFirstParagraph(kStoryFootnotes);
                  latest.RepaginateFrom = 0;
                  doc.MergePostActions();
              }},
             {"a restored selection that starts in an earlier paragraph",
              [](TDoc& doc) {
                  doc.LatestPostActions().Selection.SetSingle(0, 5, 1, 3);
                  doc.MarkParagraphDirty(1);
              }},
         }) {
        SCOPED_TRACE(c.Why);
        LayOut();
        RequestCaret(1, 0);
        c.Change(*m_doc);
        EXPECT_TRUE(m_doc->PendingPostActions().FullRefresh);
        EXPECT_EQ(m_doc->PendingPostActions().ReflowFrom, TPostActions::kNone);
        m_doc->RefreshAfterChange();
        EXPECT_EQ(Invalidations(), std::vector<std::string>{"Invalidate all"});
        EXPECT_FALSE(m_doc->PendingPostActions().FullRefresh) << "reset afterwards";
    }
}

TEST_F(RefreshTest, TheRestoredSelectionIsNormalised) {
    LayOut();
    // From after paragraph 0's end mark to the start of paragraph 2.
    m_doc->LatestPostActions().Selection.SetSingle(0, m_doc->Par(0).CharCount(), 2, 0);
    m_doc->LatestPostActions().Caret = TTextPos{2, 0, 0, 0};
    m_doc->MergePostActions();
    m_doc->RefreshAfterChange();
    const TFragment f = m_doc->Selection.First();
    EXPECT_EQ(f.Start, (TTextPos{1, 0, 0, 0}));
    EXPECT_EQ(f.End, (TTextPos{1, m_doc->Par(1).CharCount(), 0, 0}));
}

TEST_F(RefreshTest, KeepWithNextReflowsFromTheEarlierParagraph) {
    m_doc->Par(0).Format[kParKeepWithNext] = 1;
    LayOut();
    SetText(1, Words(42));
    RequestCaret(1, 0);
    Reflow(1, 0);
    EXPECT_EQ(m_doc->PendingPostActions().ReflowFrom, 0);
    m_doc->RefreshAfterChange();
    EXPECT_EQ(Invalidations(), std::vector<std::string>{PageFromCall(0, 0)});
}

TEST_F(RefreshTest, BalancedColumnsReflowFromTheSectionsFirstParagraph) {
    struct Case {
        int32_t Columns, Break, LineBetween;
        bool FromFirst;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {2, kBreakContinuous, 0, true, "two columns ended by a continuous break"},
             {2, kBreakNextPage, 1, true, "two columns with a line between them"},
             {2, kBreakNextPage, 0, false, "two columns alone are not balanced"},
             {1, kBreakContinuous, 0, false, "one column"}}) {
        SCOPED_TRACE(c.Why);
        TSectionFormat& format = m_doc->SectionOfParagraph(0).Format;
        format.ColumnCount = c.Columns;
        format.EqualWidth = 1;
        format.BreakKind = c.Break;
        format.LineBetween = c.LineBetween;
        m_doc->FreeLayout();
        LayOut();
        RequestCaret(2, 0);
        m_doc->MarkParagraphDirty(2);
        ASSERT_EQ(m_doc->PendingPostActions().ReflowFrom, 2);
        m_doc->RefreshAfterChange();
        const std::vector<std::string> calls = Invalidations();
        ASSERT_EQ(calls.size(), 1u);
        if (c.FromFirst)
            EXPECT_EQ(calls[0], PageFromCall(0, 0));
        else
            EXPECT_NE(calls[0], PageFromCall(0, 0)) << "from a later line";
    }
}

// The waves under a line's misspellings lie three rows below its baseline:
// a line whose text leaves them no room takes the line below with it.
TEST_F(RefreshTest, WhileMisspellingsShowALineTakesTheLineBelowWhereTheWavesReachIt) {
    struct Case { int32_t ExactSpacing; bool NextToo; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {0, false, "single spacing leaves the waves room within the line"},
             {-150, true, "exact spacing tighter than the text pushes them below"}}) {
        SCOPED_TRACE(c.Why);
        Options().Flags2 = 0x180;
        m_doc->SpellCheckState = 1;
        if (c.ExactSpacing != 0) {
            m_doc->Par(0).Format[kParLineSpacing] = c.ExactSpacing;
            m_doc->Par(0).Format[kParLineSpacingMultiple] = 0;
        }
        m_doc->DropParagraphLines();
        LayOut();
        RequestCaret(0, 0);
        m_doc->MarkLineDirty(0, 2);
        m_doc->MergePostActions();
        m_doc->RefreshAfterChange();
        // The last line of a paragraph takes the next paragraph's first.
        std::vector<std::string> expected{LineCall(0, 2)};
        if (c.NextToo)
            expected.push_back(LineCall(1, 0));
        EXPECT_EQ(Invalidations(), expected);
    }
}

TEST_F(RefreshTest, NothingIsMergedInsideAScopeThatRecordsNothing) {
    LayOut();
    bool scope = true;
    RefreshServices().ScopeRecordsNothing = [&scope](const TDoc&) { return scope; };
    m_doc->LatestPostActions().FullRefresh = true;
    m_doc->MergePostActions();
    EXPECT_FALSE(m_doc->PendingPostActions().FullRefresh);
    scope = false;
    m_doc->MergePostActions();
    EXPECT_TRUE(m_doc->PendingPostActions().FullRefresh);
}

TEST_F(RefreshTest, MouseModesThroughTheWindowsModeBits) {
    struct Case { uint32_t Bits; bool Ruler, Tracking, Dragging; const char* Why; };
    for (const Case& c : std::vector<Case>{
             {0, false, false, false, "no mode"},
             {0x4, false, true, true, "a bit of both masks"},
             {0x80, false, true, false, "a tracking bit only"},
             {0x1, false, false, false, "neither mask"},
             {0, true, true, true, "a ruler marker dragged"}}) {
        SCOPED_TRACE(c.Why);
        RefreshServices().WindowModeBits = [&c](const TDoc&) { return c.Bits; };
        RefreshServices().RulerMarkerDragging = [&c] { return c.Ruler; };
        EXPECT_EQ(m_doc->IsMouseTracking(), c.Tracking);
        EXPECT_EQ(m_doc->IsMouseDragging(), c.Dragging);
    }
}

TEST_F(RefreshTest, RelayoutAllLaysOutFromTheCaretAndRepaintsEverything) {
    LayOut();
    m_doc->SetCaretAt(2, 10, 0, 0);
    Window().Calls.clear();
    // A mark no built line carries: a new line may well take the old one's
    // address once that is freed, so the address tells nothing.
    constexpr int32_t kOldLineMark = 12345;
    m_doc->Par(0).Lines.front()->MutableDisplayWidths().SetKey(kOldLineMark, 0);
    m_doc->RelayoutAll();
    ASSERT_GE(m_doc->PageCount(), 1);
    ASSERT_EQ(m_doc->Par(2).LineCount(), 3);
    EXPECT_NE(m_doc->Par(0).Lines.front()->DisplayKey(), kOldLineMark) << "lines built anew";
    EXPECT_NE(m_doc->Par(2).Lines.front()->Page, nullptr);
    EXPECT_EQ(m_doc->Caret, (TTextPos{2, 10, 0, 0}));
    const std::vector<std::string> calls = Invalidations();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "Invalidate all");
}

// The view's defaults measure with the layout: the caret stands at the
// drawn glyph edge and is as tall as the test font (12 above, 4 below).
TEST_F(RefreshTest, TheCaretStandsWhereTheTextIsDrawn) {
    LayOut();
    m_doc->SetCaretAt(1, 77, 0, 0); // line 1 of paragraph 1, five characters in
    const TLine& line = *m_doc->Par(1).Lines[1];
    ASSERT_EQ(m_doc->Caret.Line, 1);
    const platform::TRect page = line.Page->ViewRect;
    EXPECT_EQ(m_doc->CaretSize, (platform::TPoint{2, 16}));
    EXPECT_EQ(m_doc->CaretPoint.X, page.Left + m_doc->TwipsToZoomedX(1800) + 5 * 8 - 1);
    EXPECT_EQ(m_doc->CaretPoint.Y, page.Top + m_doc->ApplyZoom(line.Y + line.TextTop() + line.Ascent) - 12);
}

// A paragraph over three pages whose lines are dropped for a full re-layout
// must be placed again from its first page: pages between its first and its
// last line would otherwise keep their other lines and lose its own.
TEST_F(RefreshTest, AParagraphOverSeveralPagesIsPlacedAgainFromItsFirstPage) {
    SetText(1, Words(12 * 150)); // 150 lines: three pages and some
    LayOut();
    ASSERT_GE(m_doc->PageCount(), 3);
    ASSERT_NE(m_doc->Par(1).Lines.front()->Page, m_doc->Par(1).Lines.back()->Page);
    std::string text = Words(12 * 150);
    text.insert(6, "\x07"); // a line break: no longer re-broken in place
    SetText(1, text);
    RequestCaret(1, 7);
    Reflow(1, 0);
    m_doc->RefreshAfterChange();
    m_doc->Paginate(m_doc->PageCount(), 0x7FFFFFFF, m_doc->PageCount());

    auto pageLines = [this] {
        std::vector<size_t> counts;
        for (const auto& page : m_doc->Pages)
            counts.push_back(page->MainLines.size());
        return counts;
    };
    const std::vector<size_t> refreshed = pageLines();
    for (const auto& line : m_doc->Par(1).Lines)
        EXPECT_NE(line->Page, nullptr) << "line " << line->LineIndex << " is placed";
    m_doc->ClearPages();
    m_doc->Paginate(0, 0x7FFFFFFF, 0);
    EXPECT_EQ(refreshed, pageLines()) << "the same pages as a pagination from the start";
}

} // namespace
