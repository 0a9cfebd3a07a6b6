/*
 * Runs whole print jobs and checks both what reaches the printer and what the user is asked on the
 * way. Each test turns a small script into a paginated document, sets up print settings, and hands
 * both to RunPrintJob with either a recording printer kept in memory or the platform's file
 * printer. The recorder gives back a log of jobs and pages plus a picture of each page, which the
 * tests examine by looking for pixels that are not white; file printer output is read back as PDF
 * text. Message boxes and two-sided prompts go through process-wide handlers, so a test installs
 * its own before the job and the fixture removes them afterwards. The last test goes one level
 * higher and starts from the command line through PrintDocument.
 */
#include "dialogs/printing/PrintJob.h"
#include "document/DocScript.h"
#include "document/Document.h"
#include "foundation/system/CommandLine.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Image.h"
#include "platform/Printing.h"
#include "support/SharedServicesFixture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A printer that records what it is sent: "[" a job, "p" a page, "]" its
// end. A fake put on top of the printing layer so that a test can give the
// printer minimum margins; it draws into a picture of each page.
class TRecordingPrinter final : public platform::TPrinterDocument {
public:
    const std::string& PrinterName() const override { return m_name; }
    int32_t PixelsPerInchX() const override { return 96; }
    int32_t PixelsPerInchY() const override { return 96; }
    void SetUpPaper(const platform::TPrinterPaper& paper) override {
        Papers.push_back(paper);
        // Paper sizes come in tenths of a millimetre, 254 to the inch, and become pixels at 96 per
        // inch, rounded down: a width of 2100 gives 793 and a height of 2970 gives 1122.
        const int32_t a = paper.Width * 96 / 254;
        const int32_t b = paper.Height * 96 / 254;
        // The orientation flag alone decides which side is the width, so the result is the same
        // whichever way round Width and Height arrive: 793 by 1122 upright, 1122 by 793 in
        // landscape.
        m_width = paper.Landscape ? std::max(a, b) : std::min(a, b);
        m_height = paper.Landscape ? std::min(a, b) : std::max(a, b);
    }
    int32_t PhysicalWidth() const override { return m_width; }
    int32_t PhysicalHeight() const override { return m_height; }
    // With no offsets, and a physical size equal to the paper, the origin of the page's picture is
    // the corner of the sheet. Pixel positions in the tests can therefore be read as distances
    // from the paper's edge.
    int32_t PhysicalOffsetX() const override { return 0; }
    int32_t PhysicalOffsetY() const override { return 0; }
    platform::TPrinterMargins MinMargins() const override { return Margins; }
    bool StartDoc(const std::string& title) override {
        Title = title;
        Log += "[";
        return true;
    }
    platform::TDeviceContext* StartPage() override {
        Log += "p";
        // The size is 0 by 0 until SetUpPaper has run, so each side is raised to at least one
        // pixel. A fresh picture for each page keeps ink from one page off the next.
        m_page = std::make_unique<platform::TImage>(std::max(1, m_width), std::max(1, m_height),
                                                    platform::TImageFormat::Argb32);
        // Opaque white is the blank state that the ink counts below compare against.
        m_page->Fill(0xFFFFFFFF);
        m_dc = platform::CreateMemoryDC(m_page.get());
        return m_dc.get();
    }
    void EndPage() override {
        // The device context was made on m_page through a raw pointer, so it goes before the
        // picture is stored and later replaced. The members are declared in the order that gives
        // the same sequence on destruction.
        m_dc.reset();
        // Only a finished page gets here, so the log's "p" counts pages begun while PageCount and
        // Pages count pages ended.
        Pages.push_back(*m_page);
    }
    bool EndDoc() override {
        Log += "]";
        ++m_jobs;
        return true;
    }
    bool Close() override { return true; }
    int32_t JobCount() const override { return m_jobs; }
    int32_t PageCount() const override { return int32_t(Pages.size()); }

    std::string Log;
    std::string Title;
    std::vector<platform::TPrinterPaper> Papers;
    std::vector<platform::TImage> Pages;
    platform::TPrinterMargins Margins;

private:
    std::string m_name = "Recorder";
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_jobs = 0;
    std::unique_ptr<platform::TImage> m_page;
    std::unique_ptr<platform::TDeviceContext> m_dc;
};

// A document of `pages` pages, one section each, "Page N" on each; A4 with
// 1-inch margins unless the script's final line says otherwise.
std::string PagesScript(int pages, const std::string& final = "final width=11906 height=16838") {
    std::string script;
    for (int i = 1; i <= pages; ++i) {
        // A section line closes the section whose text stands before it, so the size of page 1
        // follows its text. Three pages give two section lines and then the final line, which
        // describes the last section only; the margin test uses this to change section 2 and leave
        // section 1 alone.
        script += "par\ntext \"Page " + std::to_string(i) + "\"\n";
        if (i < pages)
            script += "section break=next width=11906 height=16838\n";
    }
    return script + final + "\n";
}

// Fixture for all the print tests: it builds laid-out documents and clears the global handlers a
// test may have set.
class PrintJobTest : public SharedServicesTest {
protected:
    std::unique_ptr<TDoc> Document(const std::string& script) {
        // The document is created headless, with no window behind it, so the layout steps are
        // called here by hand. They must be done before a test reads PageCount.
        auto doc = std::make_unique<TDoc>(THeadless::Yes);
        BuildDocumentFromScript(script, *doc);
        doc->RebuildSectionRanges();
        doc->UpdateSectionPixelMetrics();
        doc->Paginate(0, INT32_MAX, 0);
        return doc;
    }
    void TearDown() override {
        // The handlers hold references to local variables of the test body, which no longer exist
        // at this point. Clearing them keeps a later message or prompt from writing through those
        // references.
        SetMessageDialog(nullptr);
        SetTwoSidedPromptHandler(nullptr);
        SharedServicesTest::TearDown();
    }
};

// Ink in the picture: how many pixels are not white.
int64_t Ink(const platform::TImage& image) {
    // The mask drops the alpha byte, so a pixel counts as blank by its colour alone, whatever its
    // opacity.
    int64_t n = 0;
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x)
            if ((image.Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                ++n;
    return n;
}

TEST_F(PrintJobTest, SeveralPagesPerSheetLandOnOneLandscapeSheet) {
    auto doc = Document(PagesScript(3));
    ASSERT_EQ(doc->PageCount(), 3);
    TRecordingPrinter printer;
    TPrintSettings settings;
    // Index 1 means two pages to a side and index 2, used further down, means four. Three pages at
    // two to a side need two sheets.
    settings.PagesPerSheetIndex = 1;
    EXPECT_EQ(RunPrintJob(*doc, settings, printer), TPrintResult::Printed);
    // The log shows one job holding both sheets: the half-filled side is closed by the end of the
    // job and does not open a job of its own.
    EXPECT_EQ(printer.Log, "[pp]") << "two sheets; the second half-filled side ends with the job";
    ASSERT_FALSE(printer.Papers.empty());
    EXPECT_TRUE(printer.Papers.front().Landscape);
    ASSERT_EQ(printer.Pages.size(), 2u);
    const platform::TImage& sheet = printer.Pages[0];
    EXPECT_GT(sheet.Width(), sheet.Height());
    // Both halves of the first sheet carry text; the second sheet's right half none.
    auto inkIn = [](const platform::TImage& image, int32_t from, int32_t to) {
        int64_t n = 0;
        for (int32_t y = 0; y < image.Height(); ++y)
            for (int32_t x = from; x < to; ++x)
                if ((image.Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                    ++n;
        return n;
    };
    // The sheet is landscape, so its two cells lie side by side and the middle column separates
    // them. Page 3 alone fills the left cell of the second sheet.
    const int32_t half = sheet.Width() / 2;
    EXPECT_GT(inkIn(sheet, 0, half), 0);
    EXPECT_GT(inkIn(sheet, half, sheet.Width()), 0);
    EXPECT_GT(inkIn(printer.Pages[1], 0, half), 0);
    EXPECT_EQ(inkIn(printer.Pages[1], half, sheet.Width()), 0);
}

// The bounds of the ink within columns [from, to) of the picture.
platform::TRect InkBounds(const platform::TImage& image, int32_t from, int32_t to) {
    // The rectangle starts inside out, with Left at the far end and Right at the near one, so the
    // first inked pixel sets all four sides. Without ink Left stays at or beyond Right, which the
    // caller tests for. Right and Bottom lie one past the last inked pixel.
    platform::TRect r{to, image.Height(), from, 0};
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = from; x < to; ++x)
            if ((image.Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                r.Left = std::min(r.Left, x);
                r.Right = std::max(r.Right, x + 1);
                r.Top = std::min(r.Top, y);
                r.Bottom = std::max(r.Bottom, y + 1);
            }
    return r;
}

TEST_F(PrintJobTest, ALandscapePageAmongPortraitOnesIsTurned) {
    struct Case {
        const char* Script;
        bool Turned;
    };
    // Both scripts put the same landscape page second and differ only in the first page. Next to a
    // portrait page it has to be turned to fit its cell; among landscape pages only it stays
    // upright.
    for (const Case& c : std::vector<Case>{
             {"par\ntext \"Portrait page\"\nsection break=next width=11906 height=16838\npar\n"
              "text \"Landscape page here\"\nfinal width=16838 height=11906\n",
              true},
             {"par\ntext \"Landscape one\"\nsection break=next width=16838 height=11906\npar\n"
              "text \"Landscape page here\"\nfinal width=16838 height=11906\n",
              false}}) {
        SCOPED_TRACE(c.Turned ? "mixed" : "all landscape");
        auto doc = Document(c.Script);
        TRecordingPrinter printer;
        TPrintSettings settings;
        settings.PagesPerSheetIndex = 1;
        EXPECT_EQ(RunPrintJob(*doc, settings, printer), TPrintResult::Printed);
        ASSERT_EQ(printer.Pages.size(), 1u);
        const platform::TImage& sheet = printer.Pages[0];
        // The second cell: the right half of a landscape sheet, or the lower
        // half of a portrait one.
        platform::TRect ink;
        if (sheet.Width() > sheet.Height()) {
            ink = InkBounds(sheet, sheet.Width() / 2, sheet.Width());
        } else {
            // InkBounds limits columns but not rows, so the lower half is copied into a picture of
            // its own, row 0 being the sheet's middle row. Otherwise the first page's ink above
            // would stretch the bounds.
            platform::TImage lower(sheet.Width(), sheet.Height() / 2, platform::TImageFormat::Argb32);
            for (int32_t y = 0; y < lower.Height(); ++y)
                for (int32_t x = 0; x < lower.Width(); ++x)
                    lower.SetPixel(x, y, sheet.Pixel(x, y + sheet.Height() / 2));
            ink = InkBounds(lower, 0, lower.Width());
        }
        ASSERT_LT(ink.Left, ink.Right) << "the page left ink";
        // A single line of text is much wider than it is tall, so ink that is taller than wide
        // shows that the page was turned by a quarter.
        const bool vertical = ink.Bottom - ink.Top > ink.Right - ink.Left;
        EXPECT_EQ(vertical, c.Turned) << "a turned page's line runs up the sheet";
    }
}

TEST_F(PrintJobTest, ManualTwoSidedPassesAndTheirPrompts) {
    auto doc = Document(PagesScript(3));
    TRecordingPrinter printer;
    TPrintSettings settings;
    settings.TwoSided = true;
    // The third value selects how the paper is fed back. Here it is 3, which sends the blank side
    // first; the next test uses 1.
    settings.Printer = {0, 0, 3};
    std::vector<std::string> prompts;
    SetTwoSidedPromptHandler([&](const std::string& name, int32_t sheets, int32_t pass, const TTwoSidedSettings&) {
        // Each entry also takes in the printer's log at the moment of asking. That proves the
        // order: the first prompt comes before anything is sent, the second after the whole first
        // pass.
        prompts.push_back(name + " " + std::to_string(sheets) + " " + std::to_string(pass) + " after " + printer.Log);
        return true;
    });
    EXPECT_EQ(RunPrintJob(*doc, settings, printer), TPrintResult::Printed);
    // Three pages need two sheets, which have four sides. Each pass is a job of its own with one
    // side of both sheets, so the side left without a page has to be sent as an empty page to keep
    // the sheets in step.
    EXPECT_EQ(printer.Log, "[pp][pp]");
    EXPECT_EQ(prompts, (std::vector<std::string>{"Recorder 2 0 after ", "Recorder 2 1 after [pp]"}));
    ASSERT_EQ(printer.Pages.size(), 4u);
    EXPECT_EQ(Ink(printer.Pages[0]), 0) << "feed 3 starts with the blank back of the last sheet";
    EXPECT_GT(Ink(printer.Pages[1]), 0);
}

TEST_F(PrintJobTest, CancelAtTheSecondPromptKeepsTheFirstPass) {
    auto doc = Document(PagesScript(4));
    TRecordingPrinter printer;
    TPrintSettings settings;
    settings.TwoSided = true;
    settings.Printer = {0, 0, 1};
    SetTwoSidedPromptHandler([](const std::string&, int32_t, int32_t pass, const TTwoSidedSettings&) {
        // Pass numbers start at 0, so this agrees to the first pass and refuses the second.
        return pass == 0;
    });
    EXPECT_EQ(RunPrintJob(*doc, settings, printer), TPrintResult::PromptCancelled);
    // Four pages on two sheets make two sides per pass. The job already sent stays closed and
    // complete, and no second one is opened.
    EXPECT_EQ(printer.Log, "[pp]");
}

TEST_F(PrintJobTest, MarginsOutsideThePrintableArea) {
    // The second section's margins of 0.1 inch on a printer that cannot print
    // the outer 0.25 inch.
    const std::string final = "final width=11906 height=16838 left=144 right=144 top=144 bottom=144";
    struct Case {
        uint16_t Answer;
        TPrintResult Result;
        bool Shrunk;
    };
    // The three answers to the question: Cancel gives up the job, No prints with the margins as
    // they are, and Yes shrinks the page to fit the printable area.
    for (const Case& c : std::vector<Case>{{kResultCancel, TPrintResult::MarginsCancelled, false},
                                           {kResultNo, TPrintResult::Printed, false},
                                           {kResultYes, TPrintResult::Printed, true}}) {
        SCOPED_TRACE(c.Answer);
        auto doc = Document(PagesScript(2, final));
        std::vector<std::string> asked;
        SetMessageDialog([&](const TShownMessage& m) {
            asked.push_back(m.Text);
            return TMessageAnswer(c.Answer);
        });
        TRecordingPrinter printer;
        // Printer margins are in thousandths of an inch, so 250 is a quarter of an inch, more than
        // the section's 0.1 inch.
        printer.Margins = {250, 250, 250, 250};
        TPrintSettings settings;
        EXPECT_EQ(RunPrintJob(*doc, settings, printer), c.Result);
        ASSERT_EQ(asked.size(), 1u);
        // Searching backwards from position 0 can only match at the start, so this tests a prefix
        // and leaves the rest of the message open.
        EXPECT_EQ(asked[0].rfind("The margins of section 2 are set outside the printable area of your printer.", 0),
                  0u) << asked[0];
        if (c.Result != TPrintResult::Printed) {
            EXPECT_EQ(printer.Log, "") << "nothing is sent";
            continue;
        }
        ASSERT_EQ(printer.Pages.size(), 2u);
        // The text's left edge: at the margin, or moved in by the shrinking.
        const platform::TImage& page = printer.Pages[1];
        // The loop bound shrinks along with the result: each row is scanned only up to the
        // leftmost ink found so far, and the smallest column is left at the end.
        int32_t left = page.Width();
        for (int32_t y = 0; y < page.Height(); ++y)
            for (int32_t x = 0; x < left; ++x)
                if ((page.Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                    left = x;
        // At 96 pixels to the inch the printer's limit lies at 24 pixels and the unshrunk margin
        // at about 9.6. A threshold of 22 separates the two with a little room for rounding and
        // the shape of the letter.
        if (c.Shrunk)
            EXPECT_GE(left, 22) << "inside the quarter inch";
        else
            EXPECT_LT(left, 22);
    }
    // With several pages per sheet the question is the options one.
    auto doc = Document(PagesScript(2, final));
    std::string asked;
    SetMessageDialog([&](const TShownMessage& m) {
        asked = m.Text;
        return TMessageAnswer(kResultNo);
    });
    TRecordingPrinter printer;
    printer.Margins = {1000, 1000, 1000, 1000};
    TPrintSettings settings;
    // Two pages to a side lead to another question, one that names no section. The printer's
    // minimum is raised to a full inch here.
    settings.PagesPerSheetIndex = 1;
    EXPECT_EQ(RunPrintJob(*doc, settings, printer), TPrintResult::Printed);
    EXPECT_EQ(asked.rfind("One or more of your document page margins are too small", 0), 0u);
}

TEST_F(PrintJobTest, MarginsInsideThePrintableAreaAskNothing) {
    auto doc = Document(PagesScript(2));
    int asked = 0;
    SetMessageDialog([&](const TShownMessage&) {
        ++asked;
        // The answer would cancel the job, so an unexpected question would show in the result as
        // well as in the counter.
        return TMessageAnswer(kResultCancel);
    });
    TRecordingPrinter printer;
    printer.Margins = {250, 250, 250, 250};
    EXPECT_EQ(RunPrintJob(*doc, TPrintSettings(), printer), TPrintResult::Printed);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(printer.Log, "[pp]");
}

TEST_F(PrintJobTest, LandscapeBookletIsRefused) {
    std::vector<std::string> asked;
    SetMessageDialog([&](const TShownMessage& m) {
        asked.push_back(m.Text);
        return TMessageAnswer(kResultOK);
    });
    TRecordingPrinter printer;
    TPrintSettings settings;
    settings.TwoSided = settings.Booklets = true;
    // Two landscape pages to a side are stacked on a portrait sheet, and a booklet needs them
    // beside each other to fold between them.
    settings.PagesPerSheetIndex = 1;
    // Landscape pages two to a side stand one above the other: one column.
    auto all = Document("par\ntext \"a\"\nsection break=next width=16838 height=11906\npar\ntext \"b\"\n"
                        "final width=16838 height=11906\n");
    EXPECT_EQ(RunPrintJob(*all, settings, printer), TPrintResult::BookletRefused);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].rfind("Sorry but Landscape mode documents cannot be printed as booklets.", 0), 0u);
    // The refusal comes before StartDoc, so the log does not even hold an opened job.
    EXPECT_EQ(printer.Log, "");
}

TEST_F(PrintJobTest, PrintingFlagOnlyWhileTheJobRuns) {
    auto doc = Document(PagesScript(1));
    const int32_t zoom = doc->Zoom;
    bool during = false;
    TRecordingPrinter printer;
    TPrintSettings settings;
    settings.TwoSided = true;
    settings.Printer = {0, 0, 0};
    auto two = Document(PagesScript(2));
    // The two-sided prompt is called from inside RunPrintJob, which makes it a convenient place to
    // read the flag in the middle of a job. The handler agrees to go on, so the job runs to its
    // end and the flag must be down again.
    SetTwoSidedPromptHandler([&](const std::string&, int32_t, int32_t, const TTwoSidedSettings&) {
        during = IsPrinting();
        return true;
    });
    RunPrintJob(*two, settings, printer);
    EXPECT_TRUE(during);
    EXPECT_FALSE(IsPrinting());
    // A second, plain job checks that a document's zoom is the same after printing as it was
    // before.
    RunPrintJob(*doc, TPrintSettings(), printer);
    EXPECT_EQ(doc->Zoom, zoom) << "the zoom comes back";
}

// The page tree of a PDF file: the page count and each page's size in points.
struct TPdfPages {
    int Count = 0;
    std::vector<std::pair<int, int>> Sizes;
};
TPdfPages ReadPdfPages(const std::string& path) {
    // The file is searched as raw text, with no PDF parser, so this works only while the page
    // dictionaries are stored uncompressed. A file that cannot be read, or has no match, gives a
    // count of 0 and no sizes.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    const std::string pdf = text.str();
    TPdfPages pages;
    // The pattern may not cross a ">", which keeps the count within the dictionary where /Pages
    // was found, and it expects /Type to come before /Count.
    const std::regex count(R"(/Type\s*/Pages\b[^>]*?/Count\s+(\d+))");
    std::smatch m;
    if (std::regex_search(pdf, m, count))
        pages.Count = std::stoi(m[1]);
    const std::regex box(R"(/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\])");
    // Adding a half before the cut to int rounds to the nearest point, so 841.9 becomes 842.
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), box); it != std::sregex_iterator(); ++it)
        pages.Sizes.emplace_back(int(std::stod((*it)[1]) + 0.5), int(std::stod((*it)[2]) + 0.5));
    return pages;
}

TEST_F(PrintJobTest, FilePrinterWritesOnePdfForAllJobs) {
    const std::string out = (ScratchFolder() / "qul-print-test.pdf").string();
    // A file left by an earlier run must not pass for this one's output.
    std::filesystem::remove(out);
    auto doc = Document(PagesScript(5));
    auto printer = platform::OpenPrinterDocument(platform::kFilePrinterName, out);
    ASSERT_TRUE(printer);
    TPrintSettings settings;
    settings.PagesPerSheetIndex = 2;
    settings.Copies = 2;
    // With duplex on, each collated copy becomes a separate job, yet both end up in the same file.
    // Five pages at four to a side take two sides, and two copies make the four pages expected
    // below.
    settings.Printer.Duplex = 1;
    EXPECT_EQ(RunPrintJob(*doc, settings, *printer), TPrintResult::Printed);
    EXPECT_EQ(printer->JobCount(), 2) << "collated copies on a duplex printer: a job each";
    // The file is read only after Close has succeeded, since the PDF spans all jobs and is not
    // finished when a single one ends.
    ASSERT_TRUE(printer->Close());
    const TPdfPages pages = ReadPdfPages(out);
    EXPECT_EQ(pages.Count, 4) << "two 4-up sheets per copy";
    ASSERT_EQ(pages.Sizes.size(), 4u);
    for (const auto& [w, h] : pages.Sizes) {
        EXPECT_EQ(w, 595) << "A4 portrait";
        EXPECT_EQ(h, 842);
    }
    std::filesystem::remove(out);
}

TEST_F(PrintJobTest, FilePrinterKeepsEachPagesOwnSize) {
    const std::string out = (ScratchFolder() / "qul-print-sizes.pdf").string();
    auto doc = Document("par\ntext \"letter\"\nsection break=next width=12240 height=15840\npar\n"
                        "text \"custom\"\nfinal width=5669 height=8504\n");
    auto printer = platform::OpenPrinterDocument(platform::kFilePrinterName, out);
    ASSERT_TRUE(printer);
    EXPECT_EQ(RunPrintJob(*doc, TPrintSettings(), *printer), TPrintResult::Printed);
    ASSERT_TRUE(printer->Close());
    const TPdfPages pages = ReadPdfPages(out);
    ASSERT_EQ(pages.Sizes.size(), 2u);
    // A point is 20 twips, so 12240 by 15840 gives 612 by 792. The custom page of 5669 by 8504
    // gives 283.45 by 425.2, rounded to 283 by 425.
    EXPECT_EQ(pages.Sizes[0], (std::pair<int, int>{612, 792}));
    EXPECT_EQ(pages.Sizes[1], (std::pair<int, int>{283, 425})) << "a 100 x 150 mm page";
    std::filesystem::remove(out);
}

TEST_F(PrintJobTest, FilePrinterNeedsAWritableFile) {
    // An empty file name or an unknown printer is turned down at opening. A path that cannot be
    // written still yields a printer, and the failure shows only as the result of the job.
    EXPECT_FALSE(platform::OpenPrinterDocument(platform::kFilePrinterName, ""));
    EXPECT_FALSE(platform::OpenPrinterDocument("No such printer", "x.pdf"));
    auto doc = Document(PagesScript(1));
    auto printer = platform::OpenPrinterDocument(platform::kFilePrinterName, "/nonexistent-folder/out.pdf");
    ASSERT_TRUE(printer);
    EXPECT_EQ(RunPrintJob(*doc, TPrintSettings(), *printer), TPrintResult::PrinterFailed);
}

// The print-to switch prints with no dialog; the file printer writes
// beside the document, and a file that cannot be made is said.
TEST_F(PrintJobTest, PrintToTheFilePrinterBesideTheDocument) {
    const std::filesystem::path folder = ScratchFolder() / "qul-print-to";
    std::filesystem::create_directories(folder);
    struct Case {
        std::filesystem::path Document;
        bool Written;
    };
    // The document itself is never written to disk; only its name matters, as the PDF takes its
    // folder and base name. The second folder does not exist, so the output cannot be created
    // there.
    for (const Case& c : std::vector<Case>{{folder / "doc.rtf", true}, {"/nonexistent-folder/doc.rtf", false}}) {
        SCOPED_TRACE(c.Document.string());
        ParseCommandLine({"quillane", "-pt", c.Document.string(), "Print to file"});
        std::vector<std::string> shown;
        SetMessageDialog([&](const TShownMessage& m) {
            shown.push_back(m.Text);
            return TMessageAnswer(kResultOK);
        });
        auto doc = Document(PagesScript(2));
        doc->FileName = c.Document.string();
        PrintDocument(*doc);
        const std::filesystem::path pdf = std::filesystem::path(c.Document).replace_extension(".pdf");
        EXPECT_EQ(std::filesystem::exists(pdf), c.Written);
        if (c.Written) {
            EXPECT_EQ(ReadPdfPages(pdf.string()).Count, 2);
            EXPECT_TRUE(shown.empty());
        } else {
            // A failed print-to gives exactly one message and leaves no file behind; a successful
            // one is silent.
            EXPECT_EQ(shown, std::vector<std::string>{"Cannot initialize printer."});
        }
        doc->FileName.clear();
    }
    // The parsed command line is shared by the whole process, so a plain one is put back to keep
    // print-to mode out of later tests.
    ParseCommandLine({"quillane"});
    std::filesystem::remove_all(folder);
}

} // namespace
