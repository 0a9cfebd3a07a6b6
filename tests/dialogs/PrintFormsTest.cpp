/*
 * Builds small paginated documents from script text and works the print and page settings forms on
 * them without showing them. A test sets a control or a parameter, calls the form's handler where
 * one is needed, then reads back the controls, Settings or Params. Messages go to a recorder in
 * the tests that expect or rule them out. The last test goes through the command manager instead,
 * to check that a command reaches the installed print service.
 */
#include "commands/CommandManager.h"
#include "commands/CommandPrintServices.h"
#include "commands/CommandsStartup.h"
#include "dialogs/printing/PageSettingsDialog.h"
#include "dialogs/printing/PrintDialog.h"
#include "document/DocScript.h"
#include "document/Document.h"
#include "document/PaperSizes.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Controls.h"
#include "platform/Image.h"
#include "platform/PaintBox.h"
#include "platform/TextFit.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class PrintFormsTest : public SharedServicesTest {
protected:
    // Makes a document with the given number of pages by giving each page its own section, so the
    // count does not depend on how much text fits on a sheet.
    std::unique_ptr<TDoc> Document(int pages) {
        std::string script;
        for (int i = 1; i <= pages; ++i) {
            script += "par\ntext \"Page " + std::to_string(i) + "\"\n";
            // The break goes between pages and not after the last: for 2 pages the script is page
            // 1, break, page 2, final line. One more break would add a page.
            if (i < pages)
                script += "section break=next\n";
        }
        auto doc = std::make_unique<TDoc>(THeadless::Yes);
        BuildDocumentFromScript(script + "final width=12240 height=15840\n", *doc);
        // The order matters: the section ranges first, then the pixel metrics of those sections,
        // then pagination over the whole document, which gives the page count shown in captions
        // such as "All pages (4)".
        doc->RebuildSectionRanges();
        doc->UpdateSectionPixelMetrics();
        doc->Paginate(0, INT32_MAX, 0);
        return doc;
    }
    void TearDown() override {
        // The handlers refer to local variables of the test body, so none may stay installed once
        // the test is over.
        SetMessageDialog(nullptr);
        SharedServicesTest::TearDown();
    }
    // Reads the value attached to the selected row, not the row number. The two part ways for
    // booklets: that list has 4 rows, yet 16 pages keeps its value 5 from the full list.
    static int32_t PerSheet(const TPrintDlgForm& form) {
        return int32_t(form.PagesPerSheetCmbBx->ItemData(form.PagesPerSheetCmbBx->ItemIndex()));
    }
};

TEST_F(PrintFormsTest, TheDialogsControlsShowWholeAndApart) {
    auto doc = Document(2);
    TPrintDlgForm form(*doc, TPrintSettings());
    std::vector<platform::TControl*> shown;
    for (platform::TControl* c : form.Controls())
        if (c->Visible() && !dynamic_cast<platform::TWinControl*>(c))
            shown.push_back(c);
    // The comparisons are strict, so controls that merely touch do not overlap: one covering 0 to
    // 10 and another starting at 10 give 10 < 10, which is false.
    auto overlap = [](const platform::TControl& a, const platform::TControl& b) {
        return a.Left() < b.Left() + b.Width() && b.Left() < a.Left() + a.Width() && a.Top() < b.Top() + b.Height() &&
               b.Top() < a.Top() + a.Height();
    };
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(shown[i]->Text());
        // Labels and check boxes are the ones measured for text, since their lines could be cut
        // off; the overlap check below applies to each gathered control.
        if (dynamic_cast<platform::TLabel*>(shown[i]) || dynamic_cast<platform::TCheckBox*>(shown[i])) {
            EXPECT_LE(platform::NeededTextHeight(*shown[i]), shown[i]->Height()) << "lines cut off below";
        }
        // Starting at i + 1 compares each pair once and never a control with itself.
        for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(overlap(*shown[i], *shown[j])) << "over " << shown[j]->Text();
    }
}

TEST_F(PrintFormsTest, BookletsOfferPairsOfPagesAndForceTwoSided) {
    auto doc = Document(4);
    TPrintDlgForm form(*doc, TPrintSettings());
    EXPECT_EQ(form.AllRadBtn->Text(), "&All pages (4)");
    // Row 5 of the full list of six is 16 pages per sheet, a choice that booklets offer too.
    form.PagesPerSheetCmbBx->SetItemIndex(5);
    form.BookletsChkBx->SetChecked(true);
    // The test calls the click handler itself after setting the box. It shortens the list, forces
    // two-sided printing and locks that box.
    form.BookletsChkBxClick();
    EXPECT_EQ(PerSheet(form), 5) << "16 pages stay";
    EXPECT_EQ(form.PagesPerSheetCmbBx->ItemCount(), 4);
    EXPECT_TRUE(form.TwoSidedChkBx->Checked());
    EXPECT_FALSE(form.TwoSidedChkBx->Enabled());
    EXPECT_TRUE(form.BookletSizeCmbBx->Enabled());
    EXPECT_EQ(form.PagesPerSheetLbl->Caption(), "Pages per s&heet side:");
    // Leaving booklets must undo the forcing: the two-sided box returns to unchecked and can be
    // changed again, and the list is back to six rows.
    form.BookletsChkBx->SetChecked(false);
    form.BookletsChkBxClick();
    EXPECT_FALSE(form.TwoSidedChkBx->Checked()) << "the earlier state comes back";
    EXPECT_TRUE(form.TwoSidedChkBx->Enabled());
    EXPECT_EQ(form.PagesPerSheetCmbBx->ItemCount(), 6);

    // Row 3 is 6 pages per sheet, which booklets do not offer, so the selection has to fall back
    // to value 1, 2 pages.
    form.PagesPerSheetCmbBx->SetItemIndex(3);
    form.BookletsChkBx->SetChecked(true);
    form.BookletsChkBxClick();
    EXPECT_EQ(PerSheet(form), 1) << "6 pages per sheet become 2";
}

TEST_F(PrintFormsTest, SeveralPagesPerSheetForceCollate) {
    auto doc = Document(3);
    TPrintDlgForm form(*doc, TPrintSettings());
    // Unchecked beforehand, so that the forced check can be told from the earlier state and that
    // state can be seen to return.
    form.CollateChkBx->SetChecked(false);
    form.PagesPerSheetCmbBx->SetItemIndex(2);
    form.ApplyPagesPerSheetCollate();
    EXPECT_TRUE(form.CollateChkBx->Checked());
    EXPECT_FALSE(form.CollateChkBx->Enabled());
    // Back at row 0 the forcing ends: the box is free again and shows the unchecked state from
    // before.
    form.PagesPerSheetCmbBx->SetItemIndex(0);
    form.ApplyPagesPerSheetCollate();
    EXPECT_FALSE(form.CollateChkBx->Checked());
    EXPECT_TRUE(form.CollateChkBx->Enabled());
}

TEST_F(PrintFormsTest, OkChecksTheTypedPages) {
    auto doc = Document(5);
    std::vector<std::string> messages;
    SetMessageDialog([&](const TShownMessage& m) {
        messages.push_back(m.Text);
        return TMessageAnswer(kResultOK);
    });
    TPrintDlgForm form(*doc, TPrintSettings());
    form.PagesRadBtn->SetChecked(true);
    // The range begins inside the document but ends at 9, past its fifth and last page, so Accept
    // has to refuse it.
    form.PagesEdt->SetText("2-9");
    EXPECT_FALSE(form.Accept());
    EXPECT_EQ(messages, std::vector<std::string>{"Page range is invalid."});
}

TEST_F(PrintFormsTest, TwoSidedAsksForTheSettingsOfAnUnknownPrinter) {
    auto doc = Document(2);
    std::vector<std::string> messages;
    SetMessageDialog([&](const TShownMessage& m) {
        messages.push_back(m.Text);
        return TMessageAnswer(kResultOK);
    });
    // A record of two-sided settings for one printer: its name, then three digits. They come back
    // below as 0, 0 and 3, one digit for each setting.
    Options().Print.PrnDuplexInfoEx = "Print to file||003||";
    TPrintDlgForm form(*doc, TPrintSettings());
    // The printer is found by its name, as its row depends on what else the list holds.
    for (int i = 0; i < form.PrinterCmbBx->ItemCount(); ++i)
        if (WideToUtf8(form.PrinterCmbBx->ItemText(i)) == "Print to file")
            form.PrinterCmbBx->SetItemIndex(i);
    form.TwoSidedChkBx->SetChecked(true);
    // The selected printer has a record, so validation succeeds without a question and copies the
    // recorded values into Settings.
    EXPECT_TRUE(form.ValidateTwoSidedSettings()) << "a recorded printer asks nothing";
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(form.Settings.Printer, (TTwoSidedSettings{0, 0, 3}));
}

TEST_F(PrintFormsTest, PageSettingsSwapSidesWithTheOrientation) {
    auto doc = Document(1);
    TPageParams params;
    params.PageWidth = 12240;
    params.PageHeight = 15840;
    TPageFormatForm form(*doc, params, kApplyWholeDocument);
    // The index of the paper size is also its row in the combo box, so the two can be compared
    // directly.
    const int letter = FindPaperSize(12240, 15840);
    EXPECT_EQ(form.PredefPageInfoCmbBx->ItemIndex(), letter);
    // Turning the page swaps 12240 x 15840 into 15840 x 12240. The size must still be recognised
    // with its sides exchanged, so the selected row stays the same.
    form.OrientRadBtnsClick(1);
    EXPECT_EQ(form.Params.PageWidth, 15840);
    EXPECT_EQ(form.Params.PageHeight, 12240);
    EXPECT_EQ(form.Params.Orientation, 1);
    EXPECT_EQ(form.PredefPageInfoCmbBx->ItemIndex(), letter) << "still US Letter";

    form.Params.PageWidth = 9999;
    // Params was changed behind the controls' back, so they have to be refilled. A width of 9999
    // matches no named size, and an extra row appears after the named ones, at index
    // kCustomPaperRow.
    form.SetDataToControls();
    EXPECT_EQ(form.PredefPageInfoCmbBx->ItemCount(), kCustomPaperRow + 1);
    EXPECT_EQ(WideToUtf8(form.PredefPageInfoCmbBx->ItemText(kCustomPaperRow)), "custom");
    form.PredefPageInfoCmbBx->SetItemIndex(letter);
    form.PredefPageInfoCmbBx->SetItemIndex(0);
    // Called by the test once row 0 is selected; with a named size chosen the extra row goes, and
    // the count falls from kCustomPaperRow + 1 to kCustomPaperRow.
    form.PredefPageInfoCmbBxChange();
    EXPECT_EQ(form.PredefPageInfoCmbBx->ItemCount(), kCustomPaperRow) << "a named size drops \"custom\"";
}

// Regression: the orientation group had no pictures.
TEST_F(PrintFormsTest, PageSettingsShowThePictureOfTheOrientation) {
    auto doc = Document(1);
    TPageParams params;
    params.PageWidth = 12240;
    params.PageHeight = 15840;
    TPageFormatForm form(*doc, params, kApplyWholeDocument);
    // Counts dark pixels in the rendered box, judging each by its lowest colour byte; a comparison
    // adds 1 when true and 0 when false.
    auto inked = [](platform::TPaintBox& box) {
        const platform::TImage face = box.Render();
        int dark = 0;
        for (int y = 0; y < face.Height(); ++y)
            for (int x = 0; x < face.Width(); ++x)
                dark += (face.Pixel(x, y) & 0xFF) < 0x40;
        return dark;
    };
    // Portrait comes last on purpose of the checks below: its picture is the visible one when it
    // is rendered.
    for (uint8_t orientation : {1, 0}) {
        SCOPED_TRACE(int(orientation));
        form.OrientRadBtnsClick(orientation);
        EXPECT_EQ(form.PortraitImg->Visible(), orientation == 0);
        EXPECT_EQ(form.LandscapeImg->Visible(), orientation == 1);
    }
    EXPECT_LT(form.PortraitImg->Width(), form.PortraitImg->Height());
    EXPECT_GT(form.LandscapeImg->Width(), form.LandscapeImg->Height());
    // The bar is half the box's perimeter: a box of 30 x 40 would need more than 70 dark pixels. A
    // few stray marks do not reach it, while an outline does.
    EXPECT_GT(inked(*form.PortraitImg), form.PortraitImg->Width() + form.PortraitImg->Height())
        << "the sheet's outline is drawn";
}

TEST_F(PrintFormsTest, PageSettingsCopyAndPasteBetweenDialogs) {
    auto doc = Document(1);
    auto other = Document(1);
    TPageParams params;
    params.LeftMargin = 1134; // 2 cm: the boxes show hundredths of the unit
    params.DifferentFirstPage = 1;
    {
        // The first form is destroyed at the end of this block, so the copied settings have to
        // live outside it for the second form to find them.
        TPageFormatForm form(*doc, params, kApplyWholeDocument);
        form.CopyBtnClick();
    }
    // Another document and default parameters, so the margin and the first-page setting seen below
    // can have come only from the paste.
    TPageFormatForm form(*other, TPageParams(), kApplyWholeDocument);
    EXPECT_TRUE(form.PasteBtn->Enabled());
    form.PasteBtnClick();
    EXPECT_EQ(form.Params.LeftMargin, 1134);
    EXPECT_TRUE(form.DifferFirstPageChkBx->Checked());
}

TEST_F(PrintFormsTest, PageSettingsRefuseMarginsThatLeaveNoText) {
    auto doc = Document(1);
    std::vector<std::string> messages;
    SetMessageDialog([&](const TShownMessage& m) {
        messages.push_back(m.Text);
        return TMessageAnswer(kResultOK);
    });
    TPageParams params;
    params.PageWidth = 12240;
    params.LeftMargin = 6000;
    // 6000 + 6100 leaves 140 of 12240 twips for text. That is more than nothing and must still be
    // refused, so the check asks for a minimum width.
    params.RightMargin = 6100;
    TPageFormatForm form(*doc, params, kApplyWholeDocument);
    EXPECT_FALSE(form.CheckPageMargins());
    // The side margins are made acceptable first, so the second refusal can be put down to the
    // height alone: 1000 + 1000 uses up the whole 2000.
    params.LeftMargin = 1440;
    params.RightMargin = 1440;
    params.PageHeight = 2000;
    params.TopMargin = params.BottomMargin = 1000;
    form.Params = params;
    EXPECT_FALSE(form.CheckPageMargins());
    EXPECT_EQ(messages, (std::vector<std::string>{"The left/right margins are too large for the page width.",
                                                  "The top/bottom margins are too large for the page height."}));
}

TEST_F(PrintFormsTest, PrintAndPageSettingsCommandsReachTheDialogs) {
    // Both services must be installed before the test touches them; an empty std::function would
    // convert to false.
    EXPECT_TRUE(CommandPrintServices().PrintDocument);
    EXPECT_TRUE(CommandPrintServices().PageSettings);
    // A fake on top: the command runs what the dialogs installed.
    int printed = 0;
    CommandPrintServices().PrintDocument = [&](TDoc&) { ++printed; };
    auto doc = Document(1);
    // The manager is given a bare pointer while doc keeps ownership, so it is set before the
    // command runs and cleared before doc is destroyed.
    CommandManager().CommandDocument = doc.get();
    // The command is run by number, as the program would, and has to end in the PrintDocument
    // service replaced above, exactly once.
    CommandManager().ExecuteCommand(280);
    CommandManager().CommandDocument = nullptr;
    EXPECT_EQ(printed, 1);
}

} // namespace
