/*
 * Checks how a print request becomes an order of pages on paper: page ranges are parsed and
 * expanded, booklet cells imposed, jobs and prompts planned, and the sheet grid, cut lines,
 * printer forms and two-sided records worked out. Page numbers count from 0 in the code but from 1
 * in typed text, and -1 is an empty cell. Trace turns a plan into one line of text, so that a
 * whole job can be compared at once. Many tests run a table of cases through one call; those for
 * printer forms, printer records and the wizard carry state from call to call and depend on their
 * order.
 */
#include "dialogs/printing/PageOrder.h"
#include "dialogs/printing/PrintDialog.h"
#include "dialogs/printing/PrinterSetup.h"
#include "dialogs/printing/SheetLayout.h"
#include "dialogs/printing/TwoSidedForms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The plan as text: "[" a job "]", a cell's position ("-" empty, "*" with
// cut lines), "B" a blank page, "P0"/"P1" the prompts with their sheets.
std::string Trace(const TPrintPlan& plan) {
    std::string out;
    for (const TPrintStep& s : plan.Steps) {
        // A space separates the steps, except right after "[", so the first cell of a job follows
        // its bracket directly.
        if (!out.empty() && out.back() != '[')
            out += ' ';
        switch (s.Kind) {
        case TPrintStepKind::StartJob: out += "["; break;
        // The separator was added before the kind of step was known, so the end of a job takes it
        // off again and gives "[0 1]" rather than "[0 1 ]".
        case TPrintStepKind::EndJob:
            if (!out.empty() && out.back() == ' ')
                out.pop_back();
            out += "]";
            break;
        case TPrintStepKind::Cell:
            out += s.Position < 0 ? "-" : std::to_string(s.Position);
            if (s.CutLines)
                out += "*";
            break;
        case TPrintStepKind::BlankPage: out += "B"; break;
        // The pass comes first, then the number of sheets: "P0:2" is the prompt before the first
        // pass with two sheets.
        case TPrintStepKind::Prompt: out += "P" + std::to_string(s.Pass) + ":" + std::to_string(s.Sheets); break;
        }
    }
    return out;
}

TEST(PageOrderTest, ExpandPageListKeepsTheTypedOrderAndFilters) {
    struct Case {
        std::vector<TPageRange> Ranges;
        uint8_t Filter;
        bool Reverse;
        std::vector<int32_t> Pages;
        const char* Why;
    };
    // Ranges are zero-based and include both ends, while odd and even go by the printed number,
    // which is one higher. So {0, 5} with the odd filter keeps 0, 2 and 4, and the reversal turns
    // them into 4, 2, 0. A range whose start lies past its end gives no pages.
    for (const Case& c : std::vector<Case>{
             {{{2, 4}, {0, 0}}, kPrintAllPages, false, {2, 3, 4, 0}, "ranges are not sorted"},
             {{{1, 1}, {1, 1}}, kPrintAllPages, false, {1, 1}, "a page named twice prints twice"},
             {{{0, 5}}, kPrintOddPages, true, {4, 2, 0}, "pages 5, 3, 1"},
             {{{0, 5}}, kPrintEvenPages, false, {1, 3, 5}, "pages 2, 4, 6"},
             {{{3, 2}}, kPrintAllPages, false, {}, "an empty range"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(ExpandPageList(c.Ranges, c.Filter, c.Reverse), c.Pages);
    }
}

TEST(PageOrderTest, BookletImposition) {
    struct Case {
        int32_t Count, BookletSize, PerSide, Columns;
        std::vector<int32_t> Cells;
        const char* Why;
    };
    // The pages of a pair add up to the padded count less one: for 8 pages 7+0, 1+6, 5+2 and 3+4,
    // with the higher page on the left on fronts and on the right on backs. Padding goes up to a
    // multiple of four, so 6 pages count as 8 and the places of 6 and 7 become -1. With a booklet
    // size of 4, page 4 of five pages starts a second booklet.
    for (const Case& c : std::vector<Case>{
             {8, kUnlimitedBooklet, 2, 2, {7, 0, 1, 6, 5, 2, 3, 4}, "sheet 1 front: last page and page 1"},
             {5, 4, 2, 2, {3, 0, 1, 2, -1, 4, -1, -1}, "two booklets, the second padded with three empty cells"},
             {6, kUnlimitedBooklet, 2, 2, {-1, 0, 1, -1, 5, 2, 3, 4}, "six pages pad to eight"},
             // Cut in half, the top pieces of both sides make the outer
             // sheet of the booklet, the bottom pieces the inner one.
             {8, kUnlimitedBooklet, 4, 2, {7, 0, 5, 2, 1, 6, 3, 4}, "two pairs to a side"},
             {1, kUnlimitedBooklet, 2, 2, {-1, 0, -1, -1}, "one page"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(ImposeBooklets(c.Count, c.BookletSize, c.PerSide, c.Columns), c.Cells);
    }
}

TEST(PageOrderTest, BookletBacksMirrorTheSlotsOfEachRow) {
    // 4 x 4 cells: two pair slots to a row; the back of a sheet swaps them.
    const std::vector<int32_t> cells = ImposeBooklets(16, kUnlimitedBooklet, 16, 4);
    // Sixteen cells to a side make 32 for one sheet: the front is 0 to 15 and the back starts at
    // 16. There are just 16 pages, and the pairs still add up to 15, as in 15 and 0, so the
    // padding follows the page count and not the cells on the sheet.
    ASSERT_EQ(cells.size(), 32u);
    // Front: slots 0..7 take pairs 0, 2, 4 ... 14 (blocks of two sides).
    EXPECT_EQ(std::vector<int32_t>(cells.begin(), cells.begin() + 4), (std::vector<int32_t>{15, 0, 13, 2}));
    // Back: pair 1 (1, 14) lands in the second slot of the first row.
    EXPECT_EQ(std::vector<int32_t>(cells.begin() + 16, cells.begin() + 20), (std::vector<int32_t>{3, 12, 1, 14}));
}

TEST(PageOrderTest, ModesOfTheJob) {
    // Sets both copy counts to the same value and leaves the other fields at their defaults, from
    // which each block below departs.
    auto request = [](int32_t count, int32_t copies, bool collate) {
        TPrintPlanRequest r;
        r.Count = count;
        r.Copies = copies;
        r.TypedCopies = copies;
        r.Collate = collate;
        return r;
    };
    struct Case {
        TPrintPlanRequest Request;
        std::string Trace;
        const char* Why;
    };
    // Each push_back stores a copy of the request. Within a block the changes to r therefore add
    // up from case to case, but do not reach the cases already stored.
    std::vector<Case> cases;
    cases.push_back({request(3, 2, true), "[0 1 2 0 1 2]", "one-sided collated: one job"});
    cases.push_back({request(2, 2, false), "[0 0 1 1]", "one-sided not collated"});
    {
        TPrintPlanRequest r = request(2, 2, true);
        r.Printer.Duplex = 1;
        cases.push_back({r, "[0 1] [0 1]", "collated copies on a duplex printer: a job per copy"});
        r.Collate = false;
        cases.push_back({r, "[0 0 1 1]", "not collated on a duplex printer: one job"});
    }
    {
        TPrintPlanRequest r = request(1, 3, true);
        r.TwoSided = true;
        cases.push_back({r, "[0 0 0]", "one page two-sided: no prompt"});
    }
    {
        // Three pages need two sheets, and page index 1 is the only back. Feeds 2 and 3 print the
        // backs first, so a blank has to stand in for the missing back of page 2. With feed 3, B
        // and 1 meet 2 and 0 in the same order; with feed 2 the order of the stack is reversed, so
        // the blank goes last. Feeds 0 and 1 print the fronts first and need no blank.
        TPrintPlanRequest r = request(3, 1, true);
        r.TwoSided = true;
        r.Printer.Feed = 3;
        cases.push_back({r, "P0:2 [B 1] P1:2 [2 0]", "feed 3: a blank page, then page 2; then pages 3 and 1"});
        r.Printer.Feed = 2;
        cases.push_back({r, "P0:2 [1 B] P1:2 [2 0]", "feed 2: the blank page after the others"});
        r.Printer.Feed = 1;
        cases.push_back({r, "P0:2 [0 2] P1:2 [1]", "feed 1: fronts first to last"});
        r.Printer.Feed = 0;
        cases.push_back({r, "P0:2 [2 0] P1:2 [1]", "feed 0: fronts last to first"});
    }
    {
        // Two sheets times two copies make the 4 in both prompts. The second pass starts with page
        // 3, the back of the sheet printed last, and ends with page 1.
        TPrintPlanRequest r = request(4, 2, false);
        r.TwoSided = true;
        r.TypedCopies = 2;
        r.Printer.Feed = 1;
        cases.push_back({r, "P0:4 [0 0 2 2] P1:4 [3 3 1 1]", "not collated: each page C times in a row"});
        r.Collate = true;
        cases.push_back({r, "P0:4 [0 2 0 2] P1:4 [3 1 3 1]", "collated: the whole visit per copy"});
    }
    {
        // Five pages at two to a side make three sides: 0 1, 2 3 and 4 with an empty cell. The
        // first and third are fronts, so the second pass prints a single side. Two pages fill one
        // side and need no second pass or prompt.
        TPrintPlanRequest r = request(5, 1, true);
        r.TwoSided = true;
        r.PagesPerSide = 2;
        r.Columns = 2;
        r.Printer.Feed = 1;
        cases.push_back({r, "P0:2 [0 1 4 -] P1:2 [2 3]", "sides of two cells"});
        r.Count = 2;
        cases.push_back({r, "[0 1]", "a single sheet side"});
    }
    {
        // The sides are 7 0, 1 6, 5 2 and 3 4. By hand, the fronts 7 0 and 5 2 go first and the
        // backs follow in reverse order, 3 4 before 1 6. A duplex printer takes the sides as they
        // come, in one job. For a single page the empty back is left out.
        TPrintPlanRequest r = request(8, 1, true);
        r.TwoSided = r.Booklets = true;
        r.PagesPerSide = 2;
        r.Columns = 2;
        r.Printer.Feed = 1;
        cases.push_back({r, "P0:2 [7 0 5 2] P1:2 [3* 4* 1* 6*]", "a manual booklet: cut lines in the second pass"});
        r.Printer.Duplex = 1;
        cases.push_back({r, "[7* 0* 1 6 5* 2* 3 4]", "a duplex booklet: cut lines on the fronts"});
        r.Printer.Duplex = 0;
        r.Count = 1;
        cases.push_back({r, "[- 0]", "a one-page booklet prints into the right half"});
        r.Columns = 1;
        cases.push_back({r, "", "landscape booklet refused"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(Trace(PlanPrintJob(c.Request)), c.Trace);
    }
    // A refused plan has no steps and traces as an empty string, like any plan without output, so
    // the flag that tells the reason is checked separately.
    TPrintPlanRequest landscape = request(4, 1, true);
    landscape.TwoSided = landscape.Booklets = true;
    landscape.PagesPerSide = 2;
    landscape.Columns = 1;
    EXPECT_TRUE(PlanPrintJob(landscape).RefusedLandscapeBooklet);
}

TEST(SheetLayoutTest, GridWithTheLargestScale) {
    // A4 in twips, 1440 to the inch: 210 mm is 11906 and 297 mm is 16838.
    constexpr int32_t kA4W = 11906, kA4H = 16838;
    struct Case {
        int32_t Index;
        bool LandscapePages;
        int32_t Columns, Rows;
        bool LandscapeSheet;
        double Scale;
    };
    // The scale is the smaller of the two fits. Six portrait pages on a turned sheet have 16838 /
    // 3 = 5613 for a width of 11906, or 0.47, but 11906 / 2 = 5953 for a height of 16838, or
    // 0.3535, and the latter counts.
    for (const Case& c : std::vector<Case>{{0, false, 1, 1, false, 1.0},
                                           {1, false, 2, 1, true, 0.7071},
                                           {2, false, 2, 2, false, 0.5},
                                           {3, false, 3, 2, true, 0.3535},
                                           {4, false, 4, 2, true, 0.3535},
                                           {5, false, 4, 4, false, 0.25},
                                           {0, true, 1, 1, true, 1.0},
                                           {1, true, 1, 2, false, 0.7071},
                                           {2, true, 2, 2, true, 0.5},
                                           {3, true, 2, 3, false, 0.3535},
                                           {4, true, 2, 4, false, 0.3535},
                                           {5, true, 4, 4, true, 0.25}}) {
        SCOPED_TRACE(std::to_string(PagesPerSheet(c.Index)) + (c.LandscapePages ? " landscape" : " portrait"));
        // Just the page is turned here. The sheet is passed upright in all cases, and the grid
        // decides whether to turn it; SheetWidth is then the width after turning.
        const int32_t w = c.LandscapePages ? kA4H : kA4W;
        const int32_t h = c.LandscapePages ? kA4W : kA4H;
        const TSheetGrid grid = ChooseSheetGrid(c.Index, w, h, kA4W, kA4H);
        EXPECT_EQ(grid.Columns, c.Columns);
        EXPECT_EQ(grid.Rows, c.Rows);
        EXPECT_EQ(grid.Columns * grid.Rows, PagesPerSheet(c.Index));
        EXPECT_EQ(grid.Landscape, c.LandscapeSheet);
        EXPECT_EQ(grid.SheetWidth, c.LandscapeSheet ? kA4H : kA4W);
        EXPECT_NEAR(grid.Scale, c.Scale, 0.001);
    }
}

TEST(SheetLayoutTest, EqualScalesKeepTheEarlierCandidate) {
    // Square pages on a square sheet: every two-page grid scales by 0.5.
    const TSheetGrid grid = ChooseSheetGrid(1, 1000, 1000, 2000, 2000);
    // One column by two rows on an upright sheet is tried before the other grids, so a later one
    // must be strictly better to replace it. Accepting an equal scale would change the layout.
    EXPECT_EQ(grid.Columns, 1);
    EXPECT_EQ(grid.Rows, 2);
    EXPECT_FALSE(grid.Landscape);
}

TEST(SheetLayoutTest, CutLinesOfABookletSide) {
    // The area is 800 wide and 600 high. Four pairs of columns are 200 wide each, which puts the
    // lines at 300, 500 and 700, and the line between the two rows is at 50 + 300 = 350. Each line
    // is a rectangle one unit thick, and the upright ones come first.
    const platform::TRect area{100, 50, 900, 650};
    // 8 x 2: three lines between the four pairs of columns, one between the rows.
    const std::vector<platform::TRect> lines = CutLines(area, 8, 2, false);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], (platform::TRect{300, 50, 301, 650}));
    EXPECT_EQ(lines[2], (platform::TRect{700, 50, 701, 650}));
    EXPECT_EQ(lines[3], (platform::TRect{100, 350, 900, 351}));
    // The four inner lines plus the four edges of the area.
    EXPECT_EQ(CutLines(area, 8, 2, true).size(), 8u) << "the edges with an actual paper size";
    EXPECT_TRUE(CutLines(area, 2, 1, false).empty()) << "two pages to a side have nothing to cut";
}

TEST(PrintSettingsTest, PageRanges) {
    struct Case {
        const char* Text;
        bool Valid;
        std::vector<TPageRange> Ranges;
    };
    // Typed pages count from 1 and the ranges from 0, so 7-14 becomes {6, 13}. Commas and
    // semicolons both separate, and blanks around the dash are allowed. One separator at the end
    // is accepted, but an empty item between two is not. Empty text is valid and gives no ranges.
    // With 20 pages, 21 is out of range, and the twenty-digit number must be refused rather than
    // wrap round to a small one.
    for (const Case& c : std::vector<Case>{{"1,3,7-14", true, {{0, 0}, {2, 2}, {6, 13}}},
                                           {"2;4 - 6", true, {{1, 1}, {3, 5}}},
                                           {"", true, {}},
                                           {"20", true, {{19, 19}}},
                                           {"3,", true, {{2, 2}}},
                                           {"5-3", false, {}},
                                           {"0", false, {}},
                                           {"-2", false, {}},
                                           {"4-", false, {}},
                                           {"1,,2", false, {}},
                                           {"21", false, {}},
                                           {"x", false, {}},
                                           {"99999999999999999999", false, {}}}) {
        SCOPED_TRACE(c.Text);
        std::vector<TPageRange> ranges;
        EXPECT_EQ(ParsePageRange(c.Text, 20, ranges), c.Valid);
        // After a refusal the contents of ranges are left open, so they are not compared.
        if (c.Valid) {
            EXPECT_EQ(ranges, c.Ranges);
        }
    }
    // The box takes at most 1024 characters: what lies beyond is not read.
    std::vector<TPageRange> ranges;
    // The blanks use up all 1024 characters, so "junk" is cut off and what remains counts as empty
    // text, which is valid. If it were read, the call would fail as it does for "x".
    EXPECT_TRUE(ParsePageRange(std::string(1024, ' ') + "junk", 20, ranges));
    EXPECT_TRUE(ranges.empty());
}

TEST(PrintSettingsTest, TwoSidedRecordsPerPrinter) {
    // Each printer has a name and a three-digit code, both followed by "||". The digits map to the
    // settings in order, so "003" is {0, 0, 3}.
    TDuplexRecords records("Laser||101||Inkjet||003||");
    std::string code;
    ASSERT_TRUE(records.Find("inkjet", code)) << "names compare without letter case";
    EXPECT_EQ(code, "003");
    EXPECT_EQ(DecodeTwoSidedCode(code), (TTwoSidedSettings{0, 0, 3}));
    EXPECT_EQ(DecodeTwoSidedCode("1"), TTwoSidedSettings()) << "a short code reads as 000";
    // Replaces the Inkjet record instead of adding a second one, since the names match without
    // letter case, and the new spelling is the one kept.
    records.Put("INKJET", {1, 1, 0});
    EXPECT_EQ(records.OptionText(), "INKJET||110||Laser||101||") << "the edited printer goes first";
    EXPECT_FALSE(records.Find("Other", code));
}

TEST(PrintSettingsTest, BookletSizeAsTheOptionIsRead) {
    struct Case {
        int32_t Stored, Read;
    };
    // A stored size is rounded down to a multiple of four and held between 4 and 64: 10 reads as
    // 8, 1000 as 64 and 0 as 4. The unlimited value has to be let through before this, or it would
    // be changed to a size as well.
    for (const Case& c : std::vector<Case>{{kUnlimitedBooklet, kUnlimitedBooklet}, {4, 4}, {10, 8}, {64, 64},
                                           {65, 64}, {1000, 64}, {0, 4}}) {
        SCOPED_TRACE(c.Stored);
        EXPECT_EQ(NormalizedBookletSize(c.Stored), c.Read);
    }
}

TEST(PrinterSetupTest, DuplexModeByBindingAndOrientation) {
    using platform::TDuplexMode;
    struct Case {
        TTwoSidedSettings Printer;
        bool TwoSided, Landscape;
        TDuplexMode Mode;
    };
    // The first setting says whether the printer can duplex, the second swaps the binding edge.
    // Landscape swaps the edge too, so both together cancel out and give LongEdge again. Without
    // duplex a two-sided job is printed in passes and each pass must be Simplex; a one-sided job
    // there leaves the printer's mode alone.
    for (const Case& c : std::vector<Case>{{{1, 0, 0}, true, false, TDuplexMode::LongEdge},
                                           {{1, 0, 0}, true, true, TDuplexMode::ShortEdge},
                                           {{1, 1, 0}, true, false, TDuplexMode::ShortEdge},
                                           {{1, 1, 0}, true, true, TDuplexMode::LongEdge},
                                           {{1, 0, 0}, false, false, TDuplexMode::Simplex},
                                           {{0, 0, 0}, true, false, TDuplexMode::Simplex},
                                           {{0, 0, 0}, false, false, TDuplexMode::Unchanged}}) {
        EXPECT_EQ(DuplexModeFor(c.Printer, c.TwoSided, c.Landscape), c.Mode);
    }
}

TEST(PrinterSetupTest, FormsOfOtherSizesAreAddedForTheJobOnly) {
    const std::string printer = platform::kFilePrinterName;
    // Collects the names of the forms that were added for the job. A form that already existed,
    // such as A4, is not listed, so the removal at the end leaves it in place.
    std::vector<std::string> temporary;
    // Sizes here are in thousandths of a millimetre: 210300 is 210.3 mm, which is 0.3 mm off the
    // width of A4.
    EXPECT_EQ(GetPrinterFormName(printer, 210300, 297000, temporary), "A4") << "within a millimetre";
    EXPECT_TRUE(temporary.empty());
    const std::string name = GetPrinterFormName(printer, 100000, 150000, temporary);
    EXPECT_EQ(name, "_qul_100000 x 150000");
    EXPECT_EQ(temporary, std::vector<std::string>{name});
    EXPECT_EQ(GetPrinterFormName(printer, 100000, 150000, temporary), name) << "found the second time";
    EXPECT_EQ(temporary.size(), 1u);
    // This call takes tenths of a millimetre, so 1000 x 1500 is the form added above as 100000 x
    // 150000.
    const TFittingPaper fit = FindFittingPaper(printer, 1000, 1500);
    EXPECT_FALSE(fit.NotFound);
    EXPECT_EQ(fit.Width, 1000) << "the added form is the smallest that fits";
    // Must come after the search above, which relies on the added form. It also empties the list,
    // so the same names are not removed twice.
    RemoveTemporaryForms(printer, temporary);
    EXPECT_TRUE(temporary.empty());
    EXPECT_NE(FindFittingPaper(printer, 1000, 1500).Width, 1000) << "a larger paper once the form is gone";
    EXPECT_TRUE(FindFittingPaper(printer, 5000, 5000).NotFound);
}

TEST(TwoSidedFormsTest, SecondPassTextNamesTheSheetAndTheSide) {
    // A single sheet has its own wording without a number. The last setting, the feed, picks the
    // side: 1 asks for the blank side up and 2 for down.
    EXPECT_EQ(SecondPassText(1, {0, 0, 1}),
              "When printing of the first side is complete, please move the sheet of paper back into the input "
              "tray with the blank side facing UP, then click OK.");
    EXPECT_EQ(SecondPassText(3, {0, 0, 2}),
              "When printing of the 3 page(s) is complete, please move the stack of printed pages back into the "
              "input tray with the blank side facing DOWN, then click OK.");
}

TEST(TwoSidedFormsTest, WizardPagesFollowTheAnswers) {
    TTwoSidePrnOptFrm form(TTwoSidedSettings(), "Laser");
    EXPECT_EQ(form.Caption(), "Two-sided Printing Options for \"Laser\"");
    EXPECT_TRUE(form.NonDuplexRadBtn->Checked()) << "no record: code 000";
    EXPECT_TRUE(form.PrintsToBtmRadBtn->Checked());
    EXPECT_FALSE(form.BackBtn->Enabled());
    // Without duplex the wizard has two more pages, so the button still reads "&Next >" on the
    // first of them and turns to "OK" on the second.
    form.NextBtnClick();
    EXPECT_EQ(form.PageCtrl->ActivePageIndex(), form.NonDuplexTabSheet1->PageIndex());
    EXPECT_EQ(form.NextBtn->Caption(), "&Next >");
    form.PrintsToTopRadBtn->Click();
    form.NextBtnClick();
    EXPECT_EQ(form.PageCtrl->ActivePageIndex(), form.NonDuplexTabSheet2->PageIndex());
    EXPECT_EQ(form.NextBtn->Caption(), "OK");
    // Two steps back lead from the second non-duplex page to the first question, where the answer
    // can be changed and the other branch taken.
    form.BackBtnClick();
    form.BackBtnClick();
    form.DuplexRadBtn->Click();
    form.NextBtnClick();
    EXPECT_EQ(form.PageCtrl->ActivePageIndex(), form.DuplexTabSheet->PageIndex());
    // The duplex branch has one page, so Next already acts as OK here and closes the form.
    form.NextBtnClick();
    EXPECT_EQ(form.ModalResult(), 1);
    // Duplex is now 1, while the last value is still the 1 from PrintsToTopRadBtn: an answer given
    // on the branch that was left is kept and not reset to 0.
    EXPECT_EQ(form.Values, (TTwoSidedSettings{1, 0, 1}));
}

TEST(TwoSidedFormsTest, PicturesTakeTheTrayBaseWithBitsFiveAndSix) {
    platform::TImage plain;
    platform::TImage tray;
    ComposeDuplexPicture(plain, 1);
    // 96 is 32 + 64, the values of bits five and six, while the 1 above has neither of them set.
    ComposeDuplexPicture(tray, 96);
    // The tray base must not change the width of the picture; the next check then shows that the
    // images do differ.
    EXPECT_EQ(plain.Width(), tray.Width());
    EXPECT_FALSE(plain == tray);
}

} // namespace
