/*
 * Runs the page, tab and page-shrinking commands on documents built from scripts. The common
 * pattern is a snapshot, the command as one operation, then undo and redo, with the snapshots
 * compared each time; requests that change nothing or are refused must leave neither a change nor
 * an undo entry. A request marks the fields it does not give with kUndefinedAttr, and the fields
 * it does give decide what is changed. The fixture takes charge of the global options and the
 * message dialog, so that no case waits for an answer.
 */
#include "editing/PageCommands.h"

#include "document/CharFormats.h"
#include "document/Sections.h"
#include "document/TabManager.h"
#include "editing/FormatCommands.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "foundation/settings/Options.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"

#include "tests/editing/EditingTestSupport.h"
#include "tests/support/TestFont.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t U = kUndefinedAttr;

// A request that gives nothing.
TPageParams NoRequest() {
    TPageParams r;
    r.PageWidth = r.PageHeight = r.LeftMargin = r.RightMargin = r.TopMargin = r.BottomMargin = U;
    r.HeaderDistance = r.FooterDistance = U;
    return r;
}

// What do, undo and redo must reproduce exactly.
struct TSnapshot {
    std::vector<std::string> Streams;
    std::vector<std::array<int32_t, kParSlotCount>> Formats;
    std::vector<TPageSettings> Sections;
    int32_t DefaultTab = 0;
    bool operator==(const TSnapshot&) const = default;
};

class PageCommandsTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        m_options = Options();
        ClearShownMessages();
        // Each message is answered with OK at once, without a window. The texts stay readable
        // through ShownMessages, hence the clearing just before.
        SetMessageDialog([](const TShownMessage&) { return TMessageAnswer(kResultOK); });
    }
    void TearDown() override {
        m_doc.reset();
        SetMessageDialog(nullptr);
        Options() = m_options;
        EditingTest::TearDown();
    }
    void Build(const std::string& script) { BuildFromScript(script); }
    TPageParams& PageOf(int32_t section) {
        // The ranges are rebuilt first, because a command or a script may have changed the
        // sections. The result refers to the section itself: writing to it changes the document,
        // and a case that needs the old values has to copy them before the command.
        m_doc->RebuildSectionRanges();
        return m_doc->SectionRanges()[static_cast<size_t>(section)]->PageParams;
    }
    TSnapshot Snap() {
        TSnapshot s;
        s.Streams = NormalizedStreams(*m_doc);
        for (int32_t p = 0; p < m_doc->ParCount(); ++p)
            s.Formats.push_back(m_doc->Par(p).Format.Slot);
        s.Sections = Sections();
        s.DefaultTab = m_doc->DefaultTabWidth;
        return s;
    }

    // Runs the command as one operation, then checks that undo gives back the
    // state before and redo the state after. Returns the state after.
    TSnapshot ThreeWays(const std::function<void()>& command) {
        const TSnapshot before = Snap();
        const size_t entries = UndoCount();
        command();
        const TSnapshot after = Snap();
        EXPECT_EQ(UndoCount(), entries + 1) << "one undo entry";
        Undo(*m_doc);
        EXPECT_TRUE(Snap() == before) << "undo gives back the state before";
        // The document is left in the redone state, so a caller can go on checking it as if only
        // the command had run.
        Redo(*m_doc);
        EXPECT_TRUE(Snap() == after) << "redo gives back the state after";
        return after;
    }
    void ChangePages(const TPageParams& request, const TFragment& range) {
        ExecuteCommand(*m_doc, TChangePageSettingsArgs{&request, &range});
    }
    void Tabs(const TTabChange& change) { ExecuteCommand(*m_doc, TFormatTabsArgs{&change}); }
    TFragment Whole() { return m_doc->MainTextRange(); }

    TOptions m_options;
};

const char* const kOneParagraph = "par\ntext \"Text\"\n";
// Sections 0 and 1 are pages of their own; section 2 continues section 1's
// page, so section 1's settings are the ones in force for it.
const char* const kThreeSections = "par\ntext \"One\"\nsection break=next\n"
                                   "par\ntext \"Two\"\nsection break=continuous width=15840 right=1000\n"
                                   "par\ntext \"Three\"\n";

TEST(PageParamsModeTest, GivenFieldsChooseTheMode) {
    struct Case {
        int32_t Left, Right, Top, Bottom, Header, Footer;
        uint8_t Mode;
        const char* Why;
    };
    // All four margins together win over everything else. Otherwise the first given field counts,
    // in the order left, right, top, bottom, header, footer, and the rest is ignored: three
    // margins without the right one still mean the left margin alone.
    for (const Case& c : std::vector<Case>{
             {1, 1, 1, 1, U, U, kPageWhole, "all four margins: the whole record"},
             {1, 1, 1, 1, 1, 1, kPageWhole, "with the distances too"},
             {1, 1, U, U, U, U, kPageLeftMargin, "left and right only: the left margin alone"},
             {1, U, 1, 1, 1, 1, kPageLeftMargin, "left without right"},
             {U, 1, 1, 1, 1, 1, kPageRightMargin, "without left: the first given"},
             {U, U, 1, 1, U, U, kPageTopMargin, "top before bottom"},
             {U, U, U, 1, 1, U, kPageBottomMargin, "bottom before the header distance"},
             {U, U, U, U, 1, 1, kPageHeaderDistance, "header before footer"},
             {U, U, U, U, U, 1, kPageFooterDistance, "footer distance"},
             {U, U, U, U, U, U, kPageTurn, "nothing given turns the page"},
         }) {
        SCOPED_TRACE(c.Why);
        TPageParams r = NoRequest();
        r.LeftMargin = c.Left;
        r.RightMargin = c.Right;
        r.TopMargin = c.Top;
        r.BottomMargin = c.Bottom;
        r.HeaderDistance = c.Header;
        r.FooterDistance = c.Footer;
        EXPECT_EQ(PageParamsModeOf(r), c.Mode);
    }
}

TEST_F(PageCommandsTest, SingleFieldRequestsAreLimitedByThePage) {
    // The default page: 12240 x 15840, margins 1800, 1800, 1440, 1440, distances 720.
    struct Case {
        int32_t TPageParams::*Field;
        int32_t Requested;
        int32_t Result;
        const char* Why;
    };
    // Opposite margins must leave at least 180 between them: 12240 - 1800 - 180 = 10260 across and
    // 15840 - 1440 - 180 = 14220 down. A distance may reach 40 percent of the height, 15840 * 0.4
    // = 6336. A larger request is cut to the limit and not refused.
    for (const Case& c : std::vector<Case>{
             {&TPageParams::LeftMargin, 11000, 10260, "left: width - right - 180"},
             {&TPageParams::LeftMargin, 10000, 10000, "below the limit: as asked"},
             {&TPageParams::RightMargin, 11000, 10260, "right: width - left - 180"},
             {&TPageParams::TopMargin, 15000, 14220, "top: height - bottom - 180"},
             {&TPageParams::BottomMargin, 15000, 14220, "bottom: height - top - 180"},
             {&TPageParams::HeaderDistance, 9000, 6336, "header: 40 percent of the height"},
             {&TPageParams::FooterDistance, 6400, 6336, "footer: 40 percent of the height"},
         }) {
        SCOPED_TRACE(c.Why);
        Build(kOneParagraph);
        TPageParams request = NoRequest();
        request.*c.Field = c.Requested;
        TPageParams expected = PageOf(0);
        expected.*c.Field = c.Result;
        const TSnapshot after = ThreeWays([&] { ChangePages(request, Whole()); });
        EXPECT_EQ(after.Sections, std::vector<TPageSettings>{SettingsOf(expected)});
    }
}

TEST_F(PageCommandsTest, LeftAndRightGivenChangeOnlyTheLeftMargin) {
    Build(kOneParagraph);
    TPageParams request = NoRequest();
    request.LeftMargin = 1000;
    request.RightMargin = 1000;
    TPageParams expected = PageOf(0);
    expected.LeftMargin = 1000;
    EXPECT_EQ(ThreeWays([&] { ChangePages(request, Whole()); }).Sections,
              std::vector<TPageSettings>{SettingsOf(expected)});
}

TEST_F(PageCommandsTest, AllFourMarginsCopyTheWholeRecordIntoEverySectionOfTheRange) {
    Build(kThreeSections);
    TPageParams request;
    InitPageParams(request);
    request.PageWidth = 11906;
    request.PageHeight = 16838;
    request.LeftMargin = 1000;
    request.RightMargin = 1100;
    request.TopMargin = 1200;
    request.BottomMargin = 1300;
    request.HeaderDistance = 400;
    request.FooterDistance = 500;
    std::vector<TPageSettings> expected = Sections();
    expected[0] = expected[1] = SettingsOf(request);
    // The range ends inside paragraph 1, which is in section 1; section 2 must keep its settings
    // although it shares section 1's page.
    const TFragment range{{0, 0, 0, 0}, {1, 1, 0, 0}};
    EXPECT_EQ(ThreeWays([&] { ChangePages(request, range); }).Sections, expected);
}

TEST_F(PageCommandsTest, WholeRecordWithoutDistancesKeepsTheSections) {
    // Regression: the distances do not choose the mode, so a record without
    // them once wrote 0x80000000 into the sections.
    Build(kOneParagraph);
    // 600 differs from the default of 720, so the check can tell a distance that was kept from one
    // that was reset. The page size, also left open by the request, is kept in the same way.
    PageOf(0).HeaderDistance = 600;
    TPageParams request = NoRequest();
    request.LeftMargin = request.RightMargin = request.TopMargin = request.BottomMargin = 1000;
    TPageParams expected = PageOf(0);
    expected.LeftMargin = expected.RightMargin = expected.TopMargin = expected.BottomMargin = 1000;
    EXPECT_EQ(ThreeWays([&] { ChangePages(request, Whole()); }).Sections,
              std::vector<TPageSettings>{SettingsOf(expected)});
}

TEST_F(PageCommandsTest, ASectionTakesItsLimitsFromItsOwnSequence) {
    Build(kThreeSections);
    TPageParams request = NoRequest();
    request.LeftMargin = 15000;
    // A range with equal ends still stands for the section it lies in. That section is only 12240
    // wide itself, yet gets a left margin of 14660, because the page it continues is the 15840
    // wide one of section 1.
    const TFragment third{{2, 1, 0, 0}, {2, 1, 0, 0}};
    std::vector<TPageSettings> expected = Sections();
    // Section 1 begins the sequence: 15840 - 1000 - 180. The first
    // section's page would give 10260, the third's own 10260.
    expected[2].Left = 14660;
    EXPECT_EQ(ThreeWays([&] { ChangePages(request, third); }).Sections, expected);
}

TEST_F(PageCommandsTest, AnEmptyRequestTurnsThePagesAndUndoTurnsThemBack) {
    Build(kOneParagraph);
    ASSERT_EQ(PageOf(0).PageWidth, 12240);
    ASSERT_EQ(PageOf(0).PageHeight, 15840);
    const TSnapshot after = ThreeWays([&] { ChangePages(NoRequest(), Whole()); });
    EXPECT_EQ(after.Sections[0].Width, 15840);
    EXPECT_EQ(after.Sections[0].Height, 12240);
    EXPECT_EQ(after.Sections[0].Orientation, 1);
}

TEST_F(PageCommandsTest, RequestsThatChangeNothingMakeNoUndoEntry) {
    Build("par\ntext \"One\"\npar\ntext \"Two\"\n");
    const TSnapshot before = Snap();
    struct Case {
        std::function<void()> Command;
        const char* Why;
    };
    // The second and third rows differ: kUndefinedAttr leaves the tab table alone, while -1 is a
    // real value that asks for no table. The document is built once for all rows, because none of
    // them may change it.
    for (const Case& c : std::vector<Case>{
             {[&] {
                  TPageParams r = NoRequest();
                  r.LeftMargin = 1800;
                  ChangePages(r, Whole());
              },
              "the margin it has"},
             {[&] { Tabs(TTabChange{720, U, nullptr}); }, "the default interval it has, no tab table"},
             {[&] { Tabs(TTabChange{720, -1, nullptr}); }, "no tab table where there is none"},
         }) {
        SCOPED_TRACE(c.Why);
        c.Command();
        EXPECT_EQ(UndoCount(), 0u);
        EXPECT_FALSE(m_doc->Flag(kFlagOperationCommitted));
        EXPECT_TRUE(Snap() == before);
    }
}

TEST_F(PageCommandsTest, TheEnginesPageChangesAreUndoableInsideAnOperation) {
    Build("par\ntext \"One\"\nsection break=next\npar\ntext \"Two\"\n");
    const TSnapshot before = Snap();
    TSectionSettings settings;
    settings.PageParams = PageOf(0);
    settings.PageParams.LeftMargin = 1000;
    std::vector<TPageSettings> expected = Sections();
    expected[0].Left = expected[1].Left = 1000;

    // No operation is open here, yet one undo entry appears, so the call brings its own operation
    // and commits it. With the whole document as its target it gets no range, and both sections
    // take the new margin.
    ASSERT_TRUE(ApplySectionFormatting(*m_doc, kApplyWholeDocument, nullptr, settings, kApplyPageSettings));
    EXPECT_EQ(Sections(), expected);
    ASSERT_EQ(UndoCount(), 1u);
    Undo(*m_doc);
    EXPECT_TRUE(Snap() == before);
    Redo(*m_doc);
    EXPECT_EQ(Sections(), expected);
}

TEST_F(PageCommandsTest, TheEnginesPageChangesAreDirectWithoutARecordingOperation) {
    for (bool nullScope : {false, true}) {
        SCOPED_TRACE(nullScope ? "under a scope that records nothing" : "no operation open");
        Build(kOneParagraph);
        TPageParams params = PageOf(0);
        params.LeftMargin = 1000;
        // A null operation is open but records nothing, so the call must treat it like no
        // operation at all: change the section directly and leave no entry. The return value says
        // whether anything changed, which is why the second call gives false.
        if (nullScope)
            BeginOperation(*m_doc, nullptr);
        EXPECT_TRUE(DocEditingServices().ChangePageSettings(*m_doc, Whole(), params));
        if (nullScope)
            EndOperation(*m_doc);
        EXPECT_EQ(PageOf(0).LeftMargin, 1000);
        EXPECT_EQ(UndoCount(), 0u);
        EXPECT_FALSE(DocEditingServices().ChangePageSettings(*m_doc, Whole(), params)) << "nothing left to change";
    }
}

class FormatTabsTest : public PageCommandsTest {
protected:
    void SetUp() override {
        PageCommandsTest::SetUp();
        Build("par\ntext \"a\\tb\"\npar\ntext \"c\\td\"\npar\ntext \"e\\tf\"\n");
        TTabTable table;
        table.Add(PackTabStop(2000, kTabRight, kLeaderDots));
        // Paragraph formats do not hold a table but the number that Intern returns for it; -1 in
        // that slot stands for no table.
        m_table = TabManager()->Intern(table);
    }
    std::vector<int32_t> TabTables() {
        std::vector<int32_t> out;
        for (int32_t p = 0; p < m_doc->StoryCounts[kStoryMain]; ++p)
            out.push_back(m_doc->Par(p).Format[kParTabTable]);
        return out;
    }
    int32_t m_table = -1;
};

TEST_F(FormatTabsTest, ABareCaretChangesTheCaretsParagraphOnly) {
    m_doc->SetCaretAt(1, 1, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    ThreeWays([&] { Tabs(TTabChange{720, m_table, nullptr}); });
    EXPECT_EQ(TabTables(), (std::vector<int32_t>{-1, m_table, -1}));
}

TEST_F(FormatTabsTest, ASelectionChangesEachOfItsParagraphs) {
    // Both paragraphs are selected only in part, from offset 1 in the first to offset 1 in the
    // second, and still change as a whole.
    m_doc->SetSelection(0, 1, TDoc::kSelReplace, 1, 1);
    ThreeWays([&] { Tabs(TTabChange{720, m_table, nullptr}); });
    EXPECT_EQ(TabTables(), (std::vector<int32_t>{m_table, m_table, -1}));
}

TEST_F(FormatTabsTest, TheDefaultIntervalAndATableChangeAsOneStep) {
    m_doc->SetCaretAt(2, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    const TSnapshot after = ThreeWays([&] { Tabs(TTabChange{1440, m_table, nullptr}); });
    EXPECT_EQ(after.DefaultTab, 1440);
    EXPECT_EQ(TabTables(), (std::vector<int32_t>{-1, -1, m_table}));
    EXPECT_EQ(UndoList(*m_doc).back()->Steps.size(), 1u);
}

// Shrinking with the fixed-metrics test font: a character is half as wide
// as its size is high (12 pt: 120 twips), the default text width is 8640
// twips and a page holds 864 pixels of text.
class ShrinkPageCountTest : public PageCommandsTest {
protected:
    void SetUp() override {
        PageCommandsTest::SetUp();
        // Line and page counts below are worked out from this font; with another one they would
        // not hold, so a failed load ends the setup.
        ASSERT_TRUE(LoadTestFont());
    }
    // Sizes are given in points and may be fractional, such as 1.5; Sizes() reads them back in
    // half-points, where that is 3.
    std::string Styles(const std::string& big, const std::string& small) {
        return "style Big font=\"Qul Test Mono\" size=" + big + "\n" + "style Small font=\"Qul Test Mono\" size=" +
               small + "\n";
    }
    // The size (half-points) of each main-text paragraph's first character.
    std::vector<int32_t> Sizes() {
        std::vector<int32_t> out;
        for (int32_t p = 0; p < m_doc->StoryCounts[kStoryMain]; ++p) {
            TCharFormat f;
            m_doc->CharFormatInParagraph(p, 1, f);
            out.push_back(f[kCharSize]);
        }
        return out;
    }
    int32_t Pages() {
        // The mark is taken down first so that the pages are laid out again with the present sizes
        // and not counted from before the command.
        m_doc->SetFlag(kFlagPaginationComplete, false);
        m_doc->RepaginateAll();
        return m_doc->PageCount();
    }
    std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const TShownMessage& m : ShownMessages())
            out.push_back(m.Text);
        return out;
    }
    void Shrink() { ExecuteCommand(*m_doc, TShrinkPageCountArgs{}); }
    // Nothing recorded and nothing changed, with this one message.
    void ExpectRefused(const std::string& message) {
        // Fits only a case that has shown no message and recorded nothing so far, since it expects
        // exactly one message and an empty undo list.
        const TSnapshot before = Snap();
        const std::vector<int32_t> sizes = Sizes();
        Shrink();
        EXPECT_EQ(Messages(), std::vector<std::string>{message});
        EXPECT_EQ(UndoCount(), 0u);
        EXPECT_FALSE(m_doc->Flag(kFlagOperationCommitted));
        EXPECT_TRUE(Snap() == before);
        EXPECT_EQ(Sizes(), sizes);
        EXPECT_TRUE(m_doc->FlagStack().empty()) << "the command's flags are restored";
    }
};

TEST_F(ShrinkPageCountTest, AOnePageDocumentIsRefused) {
    Build(Styles("12", "11") + "par style=Big\ntext \"Short\"\n");
    ExpectRefused("Cannot shrink page count. Document has only one page.");
}

TEST_F(ShrinkPageCountTest, TextAtTheSmallestSizeIsRefusedAtOnce) {
    Build(Styles("1", "1") + "par style=Big\ntext \"One\"\nsection break=next\npar style=Small\ntext \"Two\"\n");
    // The section break makes two pages. With one page the other refusal would come instead, and
    // this case would say nothing about the limit of 1 pt.
    ASSERT_EQ(Pages(), 2);
    ExpectRefused("Cannot shrink page count.");
}

TEST_F(ShrinkPageCountTest, ReachingTheSmallestSizeTakesEverySizeChangeBack) {
    // Two pages however small the text: the break keeps them apart.
    Build(Styles("2", "1.5") + "par style=Big\ntext \"One\"\nsection break=next\npar style=Small\ntext \"Two\"\n");
    ASSERT_EQ(Pages(), 2);
    // One pass brings 2 and 1.5 pt to 1.5 and 1, so the smaller text is at the limit while there
    // are still two pages. The size changes are then undone, and no entry may remain for them.
    ExpectRefused("Cannot shrink page count.");
}

TEST_F(ShrinkPageCountTest, EachPassTakesHalfAPointUntilAPageIsSaved) {
    // Six paragraphs of 90 seven-letter words: nine words a line down to
    // 11 pt (10 lines each), ten at 10.5 pt (9 lines). Line heights 16, 16,
    // 15 and 15 pixels: 960, 960 and 900 pixels need two pages, 810 one.
    std::string text;
    // A line of n words needs 8n - 1 characters. At 12 pt a line holds 72 and takes nine words
    // (71); at 11 pt it holds 78, one short of the 79 for ten; at 10.5 pt it holds 82 and ten fit.
    for (int i = 0; i < 90; ++i)
        text += i ? " abcdefg" : "abcdefg";
    std::string script = Styles("12", "11");
    for (int i = 0; i < 6; ++i)
        script += "par style=Big\ntext \"" + text + "\"\n";
    script += "par style=Small\ntext \"Small\"\n";
    Build(script);
    ASSERT_EQ(Pages(), 2);
    // After the mode come the end offset, 3, and then the end paragraph, 6, as the check of the
    // selection below shows.
    m_doc->SetSelection(6, 0, TDoc::kSelReplace, 3, 6);

    ThreeWays([&] { Shrink(); });
    // Each pass lowers both sizes by the same half-point, from 24 and 22 to 21 and 19, so their
    // difference stays.
    EXPECT_EQ(Sizes(), (std::vector<int32_t>{21, 21, 21, 21, 21, 21, 19})) << "three passes: 10.5 and 9.5 pt";
    EXPECT_EQ(Pages(), 1);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(m_doc->Selection.First().Start, (TTextPos{6, 0, 0, 0})) << "the selection is kept";
    EXPECT_EQ(m_doc->Selection.First().End, (TTextPos{6, 3, 0, 0}));
    EXPECT_TRUE(m_doc->FlagStack().empty());
}

TEST_F(ShrinkPageCountTest, TakingBackLeavesTheEnclosingOperationsEarlierSteps) {
    Build(Styles("2", "1.5") + "par style=Big\ntext \"One\"\nsection break=next\npar style=Small\ntext \"Two\"\n");
    TOperation op(*m_doc, 0);
    BeginOperation(*m_doc, &op);
    ChangePageSettings(*m_doc, NoRequest(), Whole());
    ASSERT_EQ(op.Steps.size(), 1u);
    const std::vector<TPageSettings> turned = Sections();
    const std::vector<int32_t> sizes = Sizes();
    // Called directly and not as a command, so its size steps land in op behind the page turn.
    // When it gives up it must undo and remove just its own steps: taking back everything would
    // also turn the page again, and leaving them would keep changes in op that are not in the
    // text.
    ShrinkPageCount(*m_doc);
    EndOperation(*m_doc);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Cannot shrink page count."});
    EXPECT_EQ(op.Steps.size(), 1u) << "only the shrinking is taken back";
    EXPECT_EQ(Sections(), turned);
    EXPECT_EQ(Sizes(), sizes);
}

} // namespace
