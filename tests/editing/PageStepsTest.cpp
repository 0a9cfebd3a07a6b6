/*
 * Runs the page-parameter and default-tab undo steps directly on a small scripted document and
 * compares section settings before and after. A page test fills in a step's mode, range and
 * records, then hands it to Apply, which redoes it once and keeps it so that Undo and Redo can
 * follow. The steps work by exchange: after Redo the step holds what it took out of the document,
 * and the next call puts that back. The tab test keeps its step on the stack instead.
 */
#include "editing/PageSteps.h"

#include "document/TabManager.h"
#include "editing/PageCommands.h"

#include "tests/editing/EditingTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class PageStepsTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
    }
    // The kept step refers to the document: it goes first.
    void TearDown() override {
        m_step.reset();
        EditingTest::TearDown();
    }
    void Build(const std::string& script) { BuildFromScript(script, {.Caret = std::nullopt}); }
    // Returns the live record, not a copy: writing through it changes the document with no undo
    // step. The index is not checked, so the section must exist.
    TPageParams& PageOf(int32_t section) { return m_doc->SectionRanges()[static_cast<size_t>(section)]->PageParams; }
    // Runs the step as the commands do: applied once, then kept for undo.
    TChangePageParamsOperation& Apply(std::unique_ptr<TChangePageParamsOperation> step) {
        // Redo comes before the move, which leaves the local pointer null. The returned reference
        // lasts until the next Apply or TearDown destroys the step.
        step->Redo();
        m_step = std::move(step);
        return *m_step;
    }

    std::unique_ptr<TChangePageParamsOperation> m_step;
};

// One paragraph in each section, so paragraph 0 belongs to section 0 and paragraph 1 to section 1.
const char* const kTwoSections = "par\ntext \"One\"\nsection break=next\npar\ntext \"Two\"\n";

TEST_F(PageStepsTest, SingleFieldModesExchangeOnlyTheirField) {
    struct Case {
        uint8_t Mode;
        // A pointer to member lets one loop body set and read whichever field the mode names.
        int32_t TPageParams::*Field;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {kPageLeftMargin, &TPageParams::LeftMargin, "left margin"},
             {kPageRightMargin, &TPageParams::RightMargin, "right margin"},
             {kPageTopMargin, &TPageParams::TopMargin, "top margin"},
             {kPageBottomMargin, &TPageParams::BottomMargin, "bottom margin"},
             {kPageHeaderDistance, &TPageParams::HeaderDistance, "header distance"},
             {kPageFooterDistance, &TPageParams::FooterDistance, "footer distance"},
         }) {
        SCOPED_TRACE(c.Why);
        Build("par\ntext \"Text\"\n");
        const std::vector<TPageSettings> before = Sections();
        // A copy, because Redo writes to the section's own record and a reference would show the
        // new values.
        const TPageParams live = PageOf(0);
        auto step = std::make_unique<TChangePageParamsOperation>(*m_doc);
        step->Mode = c.Mode;
        step->Range = m_doc->MainTextRange();
        // Every field of the stored record differs from the section's; only
        // the mode's field may come across.
        TPageParams stored;
        stored.PageWidth = stored.PageHeight = 9000;
        stored.LeftMargin = stored.RightMargin = stored.TopMargin = stored.BottomMargin = 1000;
        stored.HeaderDistance = stored.FooterDistance = 1000;
        stored.Orientation = stored.DifferentOddEven = stored.DifferentFirstPage = 1;
        step->Params = {stored};
        TChangePageParamsOperation& s = Apply(std::move(step));

        TPageParams wanted = live;
        wanted.*c.Field = 1000;
        EXPECT_EQ(Sections(), std::vector<TPageSettings>{SettingsOf(wanted)});
        EXPECT_EQ(s.Params[0].*c.Field, live.*c.Field) << "the step keeps the value it took out";
        // TextWidth is derived from the page width and side margins, so it has to follow a margin
        // exchange. It is computed here because the copy in wanted still has the old figure.
        EXPECT_EQ(PageOf(0).TextWidth, wanted.PageWidth - wanted.LeftMargin - wanted.RightMargin);
        s.Undo();
        EXPECT_EQ(Sections(), before);
    }
}

TEST_F(PageStepsTest, TurningExchangesWidthAndHeightByTheOrientationByte) {
    struct Case {
        int32_t Width, Height, Orientation;
        int32_t NewWidth, NewHeight, NewOrientation;
        const char* Why;
    };
    // The orientation byte always flips, but width and height are exchanged only when they
    // disagree with the new orientation. 12240 x 15840 turning to landscape is swapped; 15840 x
    // 12240 marked portrait is already wide, so only the byte changes.
    for (const Case& c : std::vector<Case>{
             {12240, 15840, 0, 15840, 12240, 1, "a portrait page turns to landscape"},
             {15840, 12240, 1, 12240, 15840, 0, "a landscape page turns to portrait"},
             {15840, 12240, 0, 15840, 12240, 1, "already wide: only the orientation byte flips"},
             {12240, 15840, 1, 12240, 15840, 0, "already tall: only the orientation byte flips"},
         }) {
        SCOPED_TRACE(c.Why);
        Build("par\ntext \"Text\"\n");
        PageOf(0).PageWidth = c.Width;
        PageOf(0).PageHeight = c.Height;
        PageOf(0).Orientation = static_cast<uint8_t>(c.Orientation);
        auto step = std::make_unique<TChangePageParamsOperation>(*m_doc);
        step->Mode = kPageTurn;
        step->Range = m_doc->MainTextRange();
        // A turn needs no requested values. The one record is the slot where the step stores the
        // section's old settings for undo.
        step->Params.resize(1);
        Apply(std::move(step));
        EXPECT_EQ(PageOf(0).PageWidth, c.NewWidth);
        EXPECT_EQ(PageOf(0).PageHeight, c.NewHeight);
        EXPECT_EQ(PageOf(0).Orientation, c.NewOrientation);
    }
}

TEST_F(PageStepsTest, UndoOfATurnRestoresMarginsTheTurnClamped) {
    Build("par\ntext \"Text\"\n");
    // Fits a page 15840 high but not one 12240 high.
    PageOf(0).TopMargin = 13000;
    PageOf(0).BottomMargin = 1000;
    const std::vector<TPageSettings> before = Sections();
    auto step = std::make_unique<TChangePageParamsOperation>(*m_doc);
    step->Mode = kPageTurn;
    step->Range = m_doc->MainTextRange();
    step->Params.resize(1);
    TChangePageParamsOperation& s = Apply(std::move(step));
    EXPECT_EQ(PageOf(0).PageHeight, 12240);
    // The margins add up to 14000, more than the 12240 - 180 = 12060 that the turned page allows,
    // so the turn has to reduce them.
    EXPECT_LE(PageOf(0).TopMargin + PageOf(0).BottomMargin, 12240 - 180);
    // The step does not lay out pages itself; it drops the old ones and leaves a request for a
    // full refresh.
    EXPECT_TRUE(m_doc->PendingPostActions().FullRefresh);
    EXPECT_EQ(m_doc->PageCount(), 0) << "the old pages are discarded";

    // The step is called directly, so the test raises the undo flag itself. Turning a second time
    // would bring back width and height but not the clamped margins.
    m_doc->SetFlag(kFlagUndoing, true);
    s.Undo();
    m_doc->SetFlag(kFlagUndoing, false);
    EXPECT_EQ(Sections(), before) << "undo puts the stored record back rather than turning again";
}

TEST_F(PageStepsTest, WholeRecordCarriesTheHeaderFooterFlagsToEverySection) {
    Build(kTwoSections);
    const std::vector<TPageSettings> before = Sections();
    ASSERT_EQ(before.size(), 2u);
    TPageParams request;
    // Fills in the fields not set below, among them the right margin of 1800 that the text width
    // check relies on.
    InitPageParams(request);
    request.PageWidth = 15840;
    request.PageHeight = 12240;
    request.Orientation = 1;
    request.LeftMargin = 1000;
    request.HeaderDistance = 500;
    request.DifferentOddEven = 1;
    request.DifferentFirstPage = 1;
    auto step = std::make_unique<TChangePageParamsOperation>(*m_doc);
    step->Mode = kPageWhole;
    step->Range = TFragment{{0, 0, 0, 0}, {0, 1, 0, 0}}; // the first section only
    step->Params = {request};
    TChangePageParamsOperation& s = Apply(std::move(step));

    std::vector<TPageSettings> after = before;
    after[0] = SettingsOf(request);
    // The second section lies outside the range, so it takes over only the two header and footer
    // flags and keeps its own size and margins.
    after[1].OddEven = 1;
    after[1].FirstPage = 1;
    EXPECT_EQ(Sections(), after);
    EXPECT_EQ(PageOf(0).TextWidth, 15840 - 1000 - 1800);
    s.Undo();
    EXPECT_EQ(Sections(), before);
    // Redo works again only if Undo put the requested record back into the step.
    s.Redo();
    EXPECT_EQ(Sections(), after);
}

TEST_F(PageStepsTest, DefaultTabIntervalSwapsAndDropsTheLines) {
    Build("par\ntext \"a\\tb\"\npar\ntext \"c\\td\"\n");
    m_doc->DefaultTabWidth = 720;
    // Lays the text out first; without existing lines, the later check that they were dropped
    // would prove nothing.
    m_doc->RepaginateAll();
    ASSERT_FALSE(m_doc->Par(1).Lines.empty());
    TTabChange change;
    change.DefaultTab = 1440;
    // Only the default interval is set in the change, so the step has no tab table to alter and
    // creates no inner step.
    TFormatTabsOperation step(*m_doc, change);
    step.Redo();
    EXPECT_EQ(m_doc->DefaultTabWidth, 1440);
    EXPECT_EQ(step.DefaultTab, 720);
    EXPECT_TRUE(m_doc->Par(1).Lines.empty()) << "every paragraph is laid out again";
    EXPECT_FALSE(step.Inner) << "no tab table was asked for";
    step.Undo();
    EXPECT_EQ(m_doc->DefaultTabWidth, 720);
    step.Redo();
    EXPECT_EQ(m_doc->DefaultTabWidth, 1440);
}

} // namespace
