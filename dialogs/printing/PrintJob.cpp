/*
 * Carries a print from the user's choices to finished sheets and then puts the document back as it
 * was. PrintDocument brings fields and view up to date, shows the dialog, opens the printer and
 * calls RunPrintJob, where TPrintingDocument holds the document's zoom and flags while TPrintJob
 * prints. Run expands the page ranges, has CheckPrintMargins settle grid and scale, then performs
 * the steps of PlanPrintJob in order. A page passes through paper setup, zoom and drawing in that
 * order, because each stage uses what the one before it stored. PrintState is shared between
 * prints and holds the last settings and the flag that bars a second job.
 */
#include "dialogs/printing/PrintJob.h"

#include "commands/CommandManager.h"
#include "dialogs/printing/PrintDialog.h"
#include "dialogs/printing/PrintShellServices.h"
#include "dialogs/printing/PrinterSetup.h"
#include "dialogs/printing/SheetLayout.h"
#include "dialogs/printing/TwoSidedForms.h"
#include "document/DocFlags.h"
#include "document/Document.h"
#include "document/Line.h"
#include "document/Page.h"
#include "document/PaperSizes.h"
#include "document/Paragraph.h"
#include "editing/Envelope.h"
#include "editing/FieldUpdates.h"
#include "editing/Marks.h"
#include "editing/UndoServices.h"
#include "foundation/base/DateTime.h"
#include "foundation/drawing/Colors.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/CommandLine.h"
#include "foundation/ui/MessageBoxes.h"
#include "foundation/ui/OptionalMessages.h"
#include "platform/EventLoopHooks.h"
#include "platform/Image.h"
#include "platform/Screen.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

constexpr int32_t kCmdHideWhiteSpace = 8110;
constexpr int32_t kCmdEnvelopes = 1200;
// The message numbers serve twice: OptionalMessage finds the text by them, and ShowOptionalMessage
// receives the same number with that text, so both uses must agree.
constexpr uint8_t kMsgAttachedEnvelopes = 18;
constexpr uint8_t kMarginsOutsideSection = 24;
constexpr uint8_t kMarginsTooSmallForOptions = 25;

// Created at first use. While the handler is empty, Run falls back to ShowTwoSidedPrintPrompt.
TTwoSidedPromptHandler& PromptHandler() {
    static TTwoSidedPromptHandler handler;
    return handler;
}

// Fields over the whole main text, whatever is selected.
void UpdateFieldsInDocument(TDoc& doc) {
    // With a selection present, the selection is widened to the main text for the update and then
    // set back from the saved paragraph indexes and offsets. Without one, the update runs directly
    // and the caret is left alone.
    if (!doc.HasSelection()) {
        UpdateFieldsInSelection(doc);
        return;
    }
    const TFragment saved = doc.Selection.GetSpan();
    const TFragment main = doc.MainTextRange();
    const int32_t flags = TDoc::kSelNoUIRefresh | TDoc::kSelReplace;
    doc.SetSelection(main.Start.Par, main.Start.Offset, flags, main.End.Offset, main.End.Par);
    UpdateFieldsInSelection(doc);
    doc.SetSelection(saved.Start.Par, saved.Start.Offset, flags, saved.End.Offset, saved.End.Par);
}

// The format must hold exactly one int conversion. Text beyond 2047 characters is cut off, since
// snprintf stays within the buffer and ends it with a null.
std::string WithNumber(const char* format, int32_t value) {
    char buffer[2048];
    std::snprintf(buffer, sizeof buffer, format, static_cast<int>(value));
    return buffer;
}

// The geometry of one page as its section gives it.
struct TPageGeometry {
    int32_t Width = 0; // twips
    int32_t Height = 0;
    bool Landscape = false;
    int32_t Left = 0, Right = 0, Top = 0, Bottom = 0;
    int32_t Section = 0;
    // Margins and section are left out on purpose of use: FitPageToCell compares pages only to
    // learn whether the cell scale still holds, and CellScale reads just size and orientation.
    bool operator==(const TPageGeometry& o) const {
        return Width == o.Width && Height == o.Height && Landscape == o.Landscape;
    }
};

// The start of a printer document runs on a thread of its own while this
// thread keeps handling its events; everything else stays on this thread.
class TPrintThread {
public:
    // The thread starts inside this initializer, so printer must outlive it; the title is copied.
    // WaitFor has to be called before the object goes away, because destroying a std::thread that
    // was not joined ends the program.
    TPrintThread(platform::TPrinterDocument& printer, const std::string& title)
        : m_thread([this, &printer, title] {
              m_started = printer.StartDoc(title);
              m_terminated = true;
          }) {}
    bool WaitFor() {
        // Handling events here lets other program code run in the middle of a print, which is why
        // PrintDocument tests IsPrinting first.
        while (!m_terminated)
            platform::ProcessEventsWaiting(5);
        // m_started is a plain bool; it is written before m_terminated is set, and the join
        // completes before it is read here.
        m_thread.join();
        return m_started;
    }

private:
    std::atomic<bool> m_terminated{false};
    bool m_started = false;
    // Must stay the last member: members are constructed in declaration order, and the thread
    // writes to the two flags above as soon as it runs.
    std::thread m_thread;
};

class TPrintJob {
public:
    TPrintJob(TDoc& doc, const TPrintSettings& settings, platform::TPrinterDocument& printer)
        : Doc(doc), S(settings), Printer(printer), P(PagesPerSheet(settings.PagesPerSheetIndex)) {}
    // Removes the forms gathered in m_temporaryForms during paper setup, also when Run leaves by
    // an exception.
    ~TPrintJob() { RemoveTemporaryForms(Printer.PrinterName(), m_temporaryForms); }

    TPrintResult Run();

private:
    TPageGeometry Geometry(int32_t pageIndex) const;
    // A landscape page is turned only when it shares the job with portrait ones on multi-page
    // sheets. If all pages are landscape, they stay upright. The answer depends on m_allLandscape,
    // so CheckPrintMargins must have set that first.
    bool Turned(const TPageGeometry& g) const { return P > 1 && g.Landscape && !m_allLandscape; }
    bool CheckPrintMargins();
    void SetUpForPage(const TPageGeometry& g);
    void SetUpPrinterPage(int32_t w, int32_t h, bool landscape);
    void SetPrintZoom(double scale);
    double CellScale(const TPageGeometry& g) const;
    void FitPageToCell(const TPageGeometry& g);
    void PrintCell(int32_t position);
    void PrintPageAt(int32_t pageIndex);
    void EndSheetSide();
    bool StartPrintJob();
    bool EndPrintJob();
    void EnsurePage();
    // There are 1440 twips to the inch: at 600 pixels per inch, 720 twips give 300 pixels. The two
    // axes are kept apart because a printer's resolutions may differ.
    int32_t PxX(double twips) const { return int32_t(std::lround(twips * Printer.PixelsPerInchX() / 1440.0)); }
    int32_t PxY(double twips) const { return int32_t(std::lround(twips * Printer.PixelsPerInchY() / 1440.0)); }

    TDoc& Doc;
    const TPrintSettings& S;
    platform::TPrinterDocument& Printer;
    const int32_t P;
    // Zero-based page indexes in printing order. The Position of a plan step is an index into this
    // list, not a page number.
    std::vector<int32_t> m_pages;
    TSheetGrid m_grid;
    bool m_allLandscape = false;
    double m_additionalScale = 1.0;
    // Counts cells over the whole job, empty ones included. Its remainder by P is the next cell on
    // the current sheet side.
    int64_t m_cellCounter = 0;
    bool m_docOpen = false;
    bool m_pageOpen = false;
    bool m_cutLinesPending = false;
    bool m_failed = false;
    platform::TDeviceContext* m_dc = nullptr;
    // The paper set up last, and the sheet it gave.
    bool m_haveSetUp = false;
    TPaperRequest m_lastSetUp;
    int32_t m_sheetWidth = 0; // twips
    int32_t m_sheetHeight = 0;
    TMinMargins m_minMargins;
    std::vector<std::string> m_temporaryForms;
    bool m_haveFitted = false;
    TPageGeometry m_lastFitted;
    double m_cellScale = 1.0;
    platform::TRect m_cellsArea{};
};

TPageGeometry TPrintJob::Geometry(int32_t pageIndex) const {
    const TPage& page = *Doc.Pages[size_t(pageIndex)];
    const TPageParams& params = page.Params();
    TPageGeometry g;
    // The page's own size wins when it is positive; otherwise the size comes from the page
    // parameters.
    g.Width = page.PageWidth > 0 ? page.PageWidth : params.PageWidth;
    g.Height = page.PageHeight > 0 ? page.PageHeight : params.PageHeight;
    g.Landscape = params.Orientation == 1;
    g.Left = params.LeftMargin;
    g.Right = params.RightMargin;
    // A header or footer reaches the edge by its distance.
    g.Top = page.Header != kNoObject ? params.HeaderDistance : params.TopMargin;
    g.Bottom = page.Footer != kNoObject ? params.FooterDistance : params.BottomMargin;
    g.Section = page.SettingsSection().Ordinal;
    return g;
}

// Sets the printer's paper and records the sheet size and minimum margins that the scaling and
// placing code reads. The width and height are in twips.
void TPrintJob::SetUpPrinterPage(int32_t w, int32_t h, bool landscape) {
    // Here the orientation decides which side is the width: 11906 x 16838 with landscape set
    // becomes 16838 x 11906. For one page per sheet on its own paper, the page's size is used as
    // it stands.
    if (P > 1 || S.ActualPaperIndex > 0) {
        const int32_t small = std::min(w, h);
        const int32_t large = std::max(w, h);
        w = landscape ? large : small;
        h = landscape ? small : large;
    }
    const TPaperRequest request{w, h, landscape};
    // For an unchanged request the stored sheet size and margins still hold. With several pages
    // per sheet this also keeps the paper from being set again while a sheet side is open.
    if (m_haveSetUp && request == m_lastSetUp)
        return;
    const int32_t tw = TwipsToHundredthCm(w);
    const int32_t th = TwipsToHundredthCm(h);
    const TFittingPaper fit = FindFittingPaper(Printer.PrinterName(), std::min(tw, th), std::max(tw, th));
    // The first round asks for the exact size, and the second for the size FindFittingPaper gave,
    // if the printer's answer was off by 5 twips or more. When no fitting paper was found, the
    // first round already uses the substitute size and is the only one.
    for (int round = 0; round < 2; ++round) {
        platform::TPrinterPaper paper;
        if (round == 0) {
            paper.Width = fit.NotFound ? fit.Width : tw;
            paper.Height = fit.NotFound ? fit.Height : th;
        } else {
            paper.Width = fit.Width;
            paper.Height = fit.Height;
        }
        paper.Landscape = landscape;
        const int32_t code = S.ActualPaperIndex > 0
                                 ? kPredefinedPages[std::clamp(S.ActualPaperIndex - 1, 0, kCustomPaperRow)].Code
                                 : PaperSizeCode(HundredthCmToTwips(paper.Width), HundredthCmToTwips(paper.Height));
        // Paper with code 9 or 1 is requested without a form name. For other codes a form is
        // looked up by size, shorter side first, and m_temporaryForms goes along so that the
        // destructor can remove what was added.
        if (code != 9 && code != 1)
            paper.FormName = GetPrinterFormName(Printer.PrinterName(), std::min(paper.Width, paper.Height) * 100,
                                                std::max(paper.Width, paper.Height) * 100, m_temporaryForms);
        paper.Duplex = DuplexModeFor(S.Printer, S.TwoSided, landscape);
        Printer.SetUpPaper(paper);
        // Turns the printer's physical size back into twips for the comparison: 4960 pixels at 600
        // per inch give 11904, which is within 5 of 11906 and so accepted.
        const int32_t pw = Printer.PhysicalWidth() * 1440 / std::max(1, Printer.PixelsPerInchX());
        const int32_t ph = Printer.PhysicalHeight() * 1440 / std::max(1, Printer.PixelsPerInchY());
        if (fit.NotFound || (std::abs(pw - w) < 5 && std::abs(ph - h) < 5))
            break;
    }
    // Read only after SetUpPaper, so that the margins belong to the paper just set.
    m_minMargins = MinMarginsInTwips(Printer.MinMargins());
    m_lastSetUp = request;
    m_haveSetUp = true;
    m_sheetWidth = w;
    m_sheetHeight = h;
}

// A chosen paper takes precedence, then the sheet of the grid, then the page's own size. With
// several pages per sheet the orientation comes from the grid, so pages of either orientation lead
// to the same request.
void TPrintJob::SetUpForPage(const TPageGeometry& g) {
    if (S.ActualPaperIndex > 0) {
        const TPredefinedPageInfo& row = kPredefinedPages[std::clamp(S.ActualPaperIndex - 1, 0, kCustomPaperRow - 1)];
        SetUpPrinterPage(row.Width, row.Height, P > 1 ? m_grid.Landscape : g.Landscape);
    } else if (P > 1) {
        SetUpPrinterPage(m_grid.SheetWidth, m_grid.SheetHeight, m_grid.Landscape);
    } else {
        SetUpPrinterPage(g.Width, g.Height, g.Landscape);
    }
}

void TPrintJob::SetPrintZoom(double scale) {
    const double screen = std::max(1, platform::ScreenPixelsPerInch());
    // The zoom is a percentage of screen resolution: a 600 pixel printer and a 96 pixel screen at
    // scale 1 give 625, and at scale 0.5 they give 313. Margin reduction enters here through
    // m_additionalScale.
    const int32_t vertical = int32_t(std::lround(Printer.PixelsPerInchY() * scale * m_additionalScale * 100 / screen));
    const int32_t horizontal =
        int32_t(std::lround(Printer.PixelsPerInchX() * scale * m_additionalScale * 100 / screen));
    Doc.HorizontalZoom = std::clamp(horizontal, kMinZoom, kMaxZoom);
    Doc.SetZoom(vertical);
    Doc.UpdateSectionPixelMetrics();
}

// The smaller of the two ratios is taken so that the page fits its cell both ways. On a 16838 x
// 11906 sheet with two columns and one row, an 11906 x 16838 page gets min(8419 / 11906, 11906 /
// 16838), about 0.707.
double TPrintJob::CellScale(const TPageGeometry& g) const {
    const double w = std::max(1, Turned(g) ? g.Height : g.Width);
    const double h = std::max(1, Turned(g) ? g.Width : g.Height);
    return std::min(double(m_sheetWidth) / m_grid.Columns / w, double(m_sheetHeight) / m_grid.Rows / h);
}

// Needs the sheet size from SetUpForPage. The zoom is recomputed only when page size or
// orientation changes, and CheckPrintMargins clears m_haveFitted because its reduction is part of
// the zoom.
void TPrintJob::FitPageToCell(const TPageGeometry& g) {
    if (m_haveFitted && g == m_lastFitted)
        return;
    m_cellScale = CellScale(g);
    SetPrintZoom(m_cellScale);
    m_lastFitted = g;
    m_haveFitted = true;
}

// Chooses the grid, then goes through the pages without printing to find the one reduction that
// brings their margins inside the printable area. Returns false only when the user cancels.
// m_pages must not be empty.
bool TPrintJob::CheckPrintMargins() {
    m_grid = TSheetGrid();
    if (P > 1) {
        // Has to come before the loop below, since Turned reads the result.
        m_allLandscape = std::all_of(m_pages.begin(), m_pages.end(),
                                     [&](int32_t page) { return Geometry(page).Landscape; });
        // Width and height are maximized separately, with turned pages swapped. A 12240 x 15840
        // page together with a landscape 15840 x 12240 one therefore needs a cell of just 12240 x
        // 15840.
        int32_t extentWidth = 0;
        int32_t extentHeight = 0;
        for (int32_t page : m_pages) {
            const TPageGeometry g = Geometry(page);
            extentWidth = std::max(extentWidth, Turned(g) ? g.Height : g.Width);
            extentHeight = std::max(extentHeight, Turned(g) ? g.Width : g.Height);
        }
        int32_t sheetWidth = 0;
        int32_t sheetHeight = 0;
        if (S.ActualPaperIndex > 0) {
            const TPredefinedPageInfo& row =
                kPredefinedPages[std::clamp(S.ActualPaperIndex - 1, 0, kCustomPaperRow - 1)];
            sheetWidth = row.Width;
            sheetHeight = row.Height;
        } else {
            const TPageGeometry first = Geometry(m_pages.front());
            sheetWidth = first.Width;
            sheetHeight = first.Height;
        }
        m_grid = ChooseSheetGrid(S.PagesPerSheetIndex, extentWidth, extentHeight, sheetWidth, sheetHeight);
    }
    m_additionalScale = 1.0;
    int32_t section = -1;
    // Going backwards makes the last section recorded the one of the first offending page in
    // printing order, which is the section the message names.
    for (auto it = m_pages.rbegin(); it != m_pages.rend(); ++it) {
        const TPageGeometry g = Geometry(*it);
        SetUpForPage(g);
        const double s = CellScale(g);
        const bool turned = Turned(g);
        // Device pixels of the sheet at the printer's resolution; the page's
        // own lengths are drawn at scale s.
        const double spareH = double(m_sheetWidth) / s / m_grid.Columns - (turned ? g.Height : g.Width);
        const double spareV = double(m_sheetHeight) / s / m_grid.Rows - (turned ? g.Width : g.Height);
        // A page is centred in its cell, so half the spare room on each axis counts towards the
        // printer's minimum margin. With a minimum of 100 pixels and 60 spare, the page itself has
        // to supply only 70.
        const double minLeft = PxX(m_minMargins.Left) - std::round(PxX(spareH * s)) / 2.0;
        const double minRight = PxX(m_minMargins.Right) - std::round(PxX(spareH * s)) / 2.0;
        const double minTop = PxY(m_minMargins.Top) - std::round(PxY(spareV * s)) / 2.0;
        const double minBottom = PxY(m_minMargins.Bottom) - std::round(PxY(spareV * s)) / 2.0;
        // The margin that faces each side of the sheet.
        const int32_t left = turned ? g.Top : g.Left;
        // The quarter turn counter-clockwise brings the page's top to the left of the sheet, its
        // right side to the top, its bottom to the right and its left side to the bottom.
        const int32_t right = turned ? g.Bottom : g.Right;
        const int32_t top = turned ? g.Right : g.Top;
        const int32_t bottom = turned ? g.Left : g.Bottom;
        const double sheetW = PxX(m_sheetWidth);
        const double sheetH = PxY(m_sheetHeight);
        double pageScale = 1.0;
        // Shrinking about the centre by a factor f moves each edge inwards by extent * (1 - f) /
        // 2. A margin of 50 with a minimum of 100 on 5000 pixels gives 1 - 2 * 50 / 5000 = 0.98,
        // which moves the edge by the missing 50.
        auto check = [&](double margin, double minimum, double extent) {
            if (margin < minimum && extent > 0)
                pageScale = std::min(pageScale, 1 - 2 * (minimum - margin) / extent);
        };
        check(PxX(left * s), minLeft, sheetW);
        check(PxX(right * s), minRight, sheetW);
        check(PxY(top * s), minTop, sheetH);
        check(PxY(bottom * s), minBottom, sheetH);
        if (pageScale < 1.0) {
            section = g.Section;
            m_additionalScale = std::min(m_additionalScale, pageScale);
        }
    }
    if (m_additionalScale < 1.0) {
        // Only the section message takes a number, counted from 1. With several pages per sheet or
        // a chosen paper, the other text is shown as it is.
        const bool options = P > 1 || S.ActualPaperIndex > 0;
        const uint8_t number = options ? kMarginsTooSmallForOptions : kMarginsOutsideSection;
        const std::string text = options ? std::string(OptionalMessage(number).Text)
                                         : WithNumber(OptionalMessage(number).Text, section + 1);
        const uint16_t answer = ShowOptionalMessage(text, kMsgConfirm, number);
        if (answer == kResultCancel)
            return false;
        // No prints at full size in spite of the margins; an answer other than No or Cancel keeps
        // the reduction.
        if (answer == kResultNo)
            m_additionalScale = 1.0;
    }
    // The pass above ended on the first page's paper. Clearing both flags makes the first printed
    // page set up its paper and zoom anew, now with the final m_additionalScale.
    m_haveFitted = false;
    m_haveSetUp = false;
    return true;
}

// Starts a sheet side only when something needs it, so the paper can be set up first. After a
// failure m_pageOpen stays true with a null m_dc: drawing code must test m_dc, and the side is
// still closed by EndSheetSide.
void TPrintJob::EnsurePage() {
    if (m_pageOpen)
        return;
    m_dc = Printer.StartPage();
    m_pageOpen = true;
    if (!m_dc) {
        m_failed = true;
        return;
    }
    m_dc->SetBkMode(platform::TBkMode::Transparent);
}

void TPrintJob::PrintPageAt(int32_t pageIndex) {
    if (pageIndex < 0 || pageIndex >= Doc.PageCount())
        return;
    const TPageGeometry g = Geometry(pageIndex);
    SetUpForPage(g);
    FitPageToCell(g);
    const bool turned = Turned(g);
    // Device coordinates begin at the printable area. Going back by the physical offset puts the
    // origin at the corner of the paper: an offset of 100 starts at -100.
    double x = -Printer.PhysicalOffsetX();
    double y = -Printer.PhysicalOffsetY();
    const double sheetW = PxX(m_sheetWidth);
    const double sheetH = PxY(m_sheetHeight);
    // A landscape page on a physically taller sheet is moved down to the sheet's lower end. At
    // full scale, a 4960 pixel page on a 5100 pixel sheet moves by 140.
    if (P == 1 && S.ActualPaperIndex == 0 && m_lastSetUp.Landscape && sheetH < Printer.PhysicalHeight())
        y += Printer.PhysicalHeight() - sheetH * m_additionalScale;
    const int32_t pageW = Doc.TwipsToZoomedX(turned ? g.Height : g.Width);
    const int32_t pageH = Doc.TwipsToZoomedY(turned ? g.Width : g.Height);
    // Cells fill row by row from the left. In a grid of 2 x 2, a counter of 6 gives k = 2, hence
    // column 0 of row 1.
    const int32_t k = int32_t(m_cellCounter % P);
    const int32_t column = k % m_grid.Columns;
    const int32_t row = k / m_grid.Columns;
    // Dividing by m_cellScale cancels the cell part of the zoom, leaving the sheet's size in
    // device pixels times m_additionalScale.
    const double cellsW = Doc.TwipsToZoomedX(int32_t(std::lround(m_sheetWidth / m_cellScale)));
    const double cellsH = Doc.TwipsToZoomedY(int32_t(std::lround(m_sheetHeight / m_cellScale)));
    m_cellsArea.Left = int32_t(x);
    m_cellsArea.Top = int32_t(y);
    // Adds the cell's start and half the room left in it. With cells 7000 pixels wide in all, two
    // columns and a 3400 pixel page, column 1 starts at 3500 + 50 = 3550.
    x += std::lround(cellsW * column / m_grid.Columns) + std::lround((cellsW / m_grid.Columns - pageW) / 2);
    y += std::lround(cellsH * row / m_grid.Rows) + std::lround((cellsH / m_grid.Rows - pageH) / 2);
    // Centres the reduced area on the sheet, as the reduction in CheckPrintMargins assumes: 5000
    // pixels at 0.98 leave 50 on each side.
    const double shiftX = sheetW * (1 - m_additionalScale) / 2;
    const double shiftY = sheetH * (1 - m_additionalScale) / 2;
    x += shiftX;
    y += shiftY;
    m_cellsArea.Left += int32_t(std::lround(shiftX));
    m_cellsArea.Top += int32_t(std::lround(shiftY));
    m_cellsArea.Right = m_cellsArea.Left + int32_t(cellsW);
    m_cellsArea.Bottom = m_cellsArea.Top + int32_t(cellsH);
    EnsurePage();
    if (m_dc) {
        TPage& page = *Doc.Pages[size_t(pageIndex)];
        if (turned) {
            // Drawn upright, then turned a quarter counter-clockwise onto the sheet.
            const int32_t w = Doc.TwipsToZoomedX(g.Width);
            const int32_t h = Doc.TwipsToZoomedY(g.Height);
            platform::TImage upright(w, h, platform::TImageFormat::Argb32);
            // Starts from opaque white, so parts the page does not paint come out as blank paper.
            upright.Fill(0xFFFFFFFF);
            auto memory = platform::CreateMemoryDC(&upright);
            Doc.UpdateRegion = platform::TRegion(platform::TRect{0, 0, w, h});
            page.Paint(*memory, 0, kAllParagraphs, 0);
            // The device context is released before the pixels of its image are read.
            memory.reset();
            platform::TImage turnedImage(h, w, platform::TImageFormat::Argb32);
            // Pixel (sx, sy) goes to (sy, w - 1 - sx). With w = 3 the upper right pixel (2, 0)
            // lands at (0, 0) and the upper left one at (0, 2).
            for (int32_t sy = 0; sy < h; ++sy)
                for (int32_t sx = 0; sx < w; ++sx)
                    turnedImage.SetPixel(sy, w - 1 - sx, upright.Pixel(sx, sy));
            m_dc->DrawImage(int32_t(x), int32_t(y), turnedImage, platform::TRect{0, 0, h, w}, platform::TRop::SrcCopy);
        } else {
            page.Paint(*m_dc, int32_t(x), kAllParagraphs, int32_t(y));
        }
    }
    // The cell is counted even when no device context was given; the last cell of a side closes
    // it.
    ++m_cellCounter;
    if (m_cellCounter % P == 0)
        EndSheetSide();
}

void TPrintJob::EndSheetSide() {
    // A side of empty cells still takes its sheet side, so that the passes
    // of two-sided printing stay in step.
    EnsurePage();
    // Cut lines need both the option and the setting, more than two pages per side, and a cell on
    // this side that asked for them. They must be drawn before EndPage gives up the context.
    if (Options().Print.CutGrid && S.CutLines && m_cutLinesPending && P > 2 && m_dc) {
        const bool edges = S.ActualPaperIndex > 0 || m_additionalScale < 1.0;
        DrawDottedLines(*m_dc, CutLines(m_cellsArea, m_grid.Columns, m_grid.Rows, edges));
    }
    m_cutLinesPending = false;
    Printer.EndPage();
    m_dc = nullptr;
    m_pageOpen = false;
}

// A position outside the page list means an empty cell. With one page per side a negative position
// does nothing at all, while on shared sheets it still uses up a cell and may finish the side.
void TPrintJob::PrintCell(int32_t position) {
    if (P == 1) {
        if (position >= 0)
            PrintPageAt(m_pages[size_t(position)]);
    } else if (position >= 0 && position < int32_t(m_pages.size())) {
        PrintPageAt(m_pages[size_t(position)]);
    } else {
        ++m_cellCounter;
        if (m_cellCounter % P == 0)
            EndSheetSide();
    }
    // The 64-bit counter is capped at the largest value the progress display can take.
    UndoServices().UpdateProgress(int32_t(std::min<int64_t>(m_cellCounter, INT32_MAX)));
}

bool TPrintJob::StartPrintJob() {
    // Set before the start is known to have worked, so EndPrintJob calls EndDoc after a failed
    // start too.
    m_docOpen = true;
    const std::string title = std::filesystem::path(Doc.FileName).filename().string();
    TPrintThread thread(Printer, title);
    if (!thread.WaitFor())
        m_failed = true;
    return !m_failed;
}

// Does nothing when no document is open, so Run can call it again after the plan's own EndJob. A
// partly filled side is finished first, and an earlier failure keeps the result false.
bool TPrintJob::EndPrintJob() {
    if (!m_docOpen)
        return true;
    if (m_pageOpen)
        EndSheetSide();
    if (!Printer.EndDoc())
        m_failed = true;
    m_docOpen = false;
    return !m_failed;
}

TPrintResult TPrintJob::Run() {
    const int32_t count = Doc.PageCount();
    // A copy, because the settings are constant here and the ranges are adjusted below. In a 12
    // page document with 2 envelope pages, an empty list becomes 0 to 9.
    std::vector<TPageRange> ranges = S.Ranges;
    // All pages stop before the envelopes attached at the end; they are
    // printed, when the user wants, through the Envelopes dialog.
    if (ranges.empty() && count > 0)
        ranges.push_back({0, count - 1 - CountEnvelopePages(Doc)});
    // Ranges are cut to the pages the document has now: with 5 pages, a Last of 9 becomes 4.
    for (TPageRange& r : ranges)
        r.Last = std::min(r.Last, count - 1);
    m_pages = ExpandPageList(ranges, S.Filter, S.Reverse);
    if (m_pages.empty())
        return TPrintResult::NothingToPrint;
    // Must run before the plan is requested, since the plan takes the column count from m_grid.
    if (!CheckPrintMargins())
        return TPrintResult::MarginsCancelled;
    TPrintPlanRequest request;
    request.Count = int32_t(m_pages.size());
    request.Copies = std::max(1, S.Copies);
    request.TypedCopies = std::max(1, S.TypedCopies);
    // Several pages per sheet are always collated.
    request.Collate = S.Collate || P > 1;
    request.TwoSided = S.TwoSided;
    request.Booklets = S.Booklets;
    request.BookletSize = S.BookletSize;
    request.PagesPerSide = P;
    request.Columns = m_grid.Columns;
    request.Printer = S.Printer;
    const TPrintPlan plan = PlanPrintJob(request);
    // Refused before the progress display or a printer document is started, so there is nothing to
    // close.
    if (plan.RefusedLandscapeBooklet) {
        ShowInfo("Sorry but Landscape mode documents cannot be printed as booklets.\r\rTo print this document as a "
                 "booklet, please change its orientation to Portrait.\rIf this document already has Portrait page "
                 "orientation, please try to print again with a different number of pages per sheet side.");
        return TPrintResult::BookletRefused;
    }
    UndoServices().StartProgress(int32_t(std::min<int64_t>(plan.ProgressTotal, INT32_MAX)), "Printing...");
    TPrintResult result = TPrintResult::Printed;
    try {
        for (const TPrintStep& step : plan.Steps) {
            // m_failed is never reset, so a failure in any step ends the job before the next one.
            // This is why the results of StartPrintJob and EndPrintJob are not examined here.
            if (m_failed)
                break;
            switch (step.Kind) {
            case TPrintStepKind::StartJob: StartPrintJob(); break;
            case TPrintStepKind::EndJob: EndPrintJob(); break;
            case TPrintStepKind::Cell:
                if (step.CutLines)
                    m_cutLinesPending = true;
                PrintCell(step.Position);
                break;
            case TPrintStepKind::BlankPage:
                // Goes straight to the printer, past m_pageOpen and the cell counter, so the plan
                // may place this step only between finished sheet sides.
                Printer.StartPage();
                Printer.EndPage();
                break;
            case TPrintStepKind::Prompt: {
                const TTwoSidedPromptHandler& prompt = PromptHandler();
                const bool go = prompt ? prompt(Printer.PrinterName(), step.Sheets, step.Pass, S.Printer)
                                       : ShowTwoSidedPrintPrompt(Printer.PrinterName(), step.Sheets, step.Pass,
                                                                 S.Printer);
                if (!go)
                    result = TPrintResult::PromptCancelled;
                break;
            }
            }
            // The break inside the switch leaves only the switch; this one ends the loop when the
            // user declines the prompt.
            if (result == TPrintResult::PromptCancelled)
                break;
        }
        EndPrintJob();
    } catch (...) {
        // An exception gets the same closing as a normal end, then goes on to the caller.
        EndPrintJob();
        UndoServices().EndProgress(true);
        throw;
    }
    UndoServices().EndProgress(true);
    // A printer failure outranks a cancelled prompt.
    if (m_failed)
        return TPrintResult::PrinterFailed;
    return result;
}

// The document state a job changes, given back however the job ends.
class TPrintingDocument {
public:
    // Both zooms are saved before the job changes them. The document is held by reference and must
    // outlive this object.
    explicit TPrintingDocument(TDoc& doc) : m_doc(doc), m_zoom(doc.Zoom), m_horizontalZoom(doc.HorizontalZoom) {
        PrintState().Printing = true;
        doc.PushFlags(kFlagNoWindow);
        doc.PushFlags(kFlagDeviceDrawing);
        if (ColorManager())
            ColorManager()->UseDefaultPalette();
    }
    ~TPrintingDocument() {
        PrintState().Printing = false;
        if (ColorManager())
            ColorManager()->UseCustomPalette();
        // Matches the two PushFlags calls of the constructor; the counts must change together.
        m_doc.PopFlagsN(2);
        m_doc.HorizontalZoom = m_horizontalZoom;
        m_doc.SetZoom(m_zoom);
    }
    // A copy would pop the flags and restore the zoom a second time.
    TPrintingDocument(const TPrintingDocument&) = delete;
    TPrintingDocument& operator=(const TPrintingDocument&) = delete;

private:
    TDoc& m_doc;
    int32_t m_zoom;
    int32_t m_horizontalZoom;
};

} // namespace

TPrintState& PrintState() {
    static TPrintState state;
    return state;
}

bool IsPrinting() { return PrintState().Printing; }

// Passing an empty handler brings the built-in prompt back.
void SetTwoSidedPromptHandler(TTwoSidedPromptHandler handler) { PromptHandler() = std::move(handler); }

// The job is destroyed before the document state is restored, as locals go in reverse order. The
// printer stays with the caller, who still has to close it.
TPrintResult RunPrintJob(TDoc& doc, const TPrintSettings& settings, platform::TPrinterDocument& printer) {
    TPrintingDocument printing(doc);
    TPrintJob job(doc, settings, printer);
    return job.Run();
}

namespace {

// Selects the envelope pages at the end and hands them to the Envelopes
// dialog, which prints them with the envelope's feed.
void OfferAttachedEnvelopes(TDoc& doc, int32_t envelopePages) {
    if (ShowOptionalMessage(OptionalMessage(kMsgAttachedEnvelopes).Text, kMsgConfirm, kMsgAttachedEnvelopes) !=
        kResultYes)
        return;
    // With 12 pages and 2 envelope pages this is index 10. A result of 0 would mean nothing but
    // envelopes, and then no offer is carried out.
    const int32_t firstPage = doc.PageCount() - envelopePages;
    if (firstPage <= 0 || firstPage >= doc.PageCount())
        return;
    const TPage& page = *doc.Pages[size_t(firstPage)];
    // Finds the first line of the page that belongs to a paragraph, passing over null entries; its
    // paragraph is where the selection starts.
    const auto line = std::find_if(page.MainLines.begin(), page.MainLines.end(),
                                   [](const TLine* l) { return l && l->Par; });
    if (line == page.MainLines.end())
        return;
    const int32_t last = doc.StoryLastParagraph(kStoryMain);
    doc.SetCaretAt((*line)->Par->Index, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    doc.SetSelection((*line)->Par->Index, 0, TDoc::kSelReplace, doc.Par(last).CharCount() - 1, last);
    // The dialog works on the printed document, whichever window is active.
    TCommandManager& manager = CommandManager();
    TDoc* const aimed = manager.CommandDocument;
    manager.CommandDocument = &doc;
    try {
        manager.ExecuteCommand(kCmdEnvelopes);
    } catch (...) {
        // The command target is put back on an exception as well, so later commands do not stay
        // aimed at the printed document.
        manager.CommandDocument = aimed;
        throw;
    }
    manager.CommandDocument = aimed;
    // Drops the envelope selection and leaves the caret at the end of the main text.
    doc.SetCaretAt(last, doc.Par(last).CharCount() - 1, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
}

} // namespace

void PrintDocument(TDoc& doc) {
    // One job at a time: the job's own waits handle events.
    if (IsPrinting())
        return;
    TOptions& options = Options();
    const TPrintShellServices& shell = PrintShellServices();
    if (options.General.UpdFlds)
        UpdateFieldsInDocument(doc);
    const uint8_t viewMode = doc.ViewMode;
    doc.SetViewMode(0);
    // The setting is remembered because the same command is run once before printing and once more
    // at the end to switch back.
    const bool hideWhiteSpace = options.HideWhiteSpace;
    if (hideWhiteSpace)
        CommandManager().ExecuteCommand(kCmdHideWhiteSpace);
    RefreshDependentFields(doc);
    // Taken before the dialog, which writes the user's choices into the options on OK.
    const bool twoSidedBefore = options.Print.TwoSided;
    const bool collateBefore = options.Print.Collate;
    // The dialog works on a copy, so cancelling leaves the remembered settings as they were.
    TPrintSettings settings = PrintState().Last;
    const int32_t envelopePages = CountEnvelopePages(doc);
    bool envelopesAttached = false;
    const TPrintDialogResult chosen = ShowPrintDialog(doc, settings);
    if (chosen == TPrintDialogResult::Chosen) {
        PrintState().Last = settings;
        std::unique_ptr<TDoc> selection;
        TDoc* printed = &doc;
        if (settings.Selection && shell.SelectionDocument) {
            selection = shell.SelectionDocument(doc);
            if (selection) {
                printed = selection.get();
                // The selection's document is laid out before the job, which takes its page count
                // and page sizes from it. It is owned here and lives until the printer has been
                // closed.
                printed->ArrangePagesInView();
                if (options.General.UpdFlds)
                    UpdateFieldsInDocument(*printed);
            }
        } else {
            doc.Props.Printed = Now();
            // A print date in the headers or footers shows this print's.
            TFieldTypeSet printDate;
            printDate.set(kFieldTypePrintDate);
            if (HeaderFooterHasFieldOfTypes(doc, printDate)) {
                // The fields are marked stale first, so that the refresh takes up the print time
                // just stored.
                doc.SetFlag(kFlagFieldsStale, true);
                RefreshDependentFields(doc);
            }
        }
        std::unique_ptr<platform::TPrinterDocument> printer =
            platform::OpenPrinterDocument(settings.PrinterName, settings.OutputFile);
        if (!printer) {
            ShowError("Cannot initialize printer.");
        } else {
            // Both shell hooks are optional. EndPrinting is called after an exception too, so the
            // pair stays balanced.
            if (shell.BeginPrinting)
                shell.BeginPrinting();
            TPrintResult result = TPrintResult::Printed;
            try {
                result = RunPrintJob(*printed, settings, *printer);
                // Declining a two-sided prompt still counts as printed for the envelope offer;
                // refusals, cancelled margins and printer failures do not.
                envelopesAttached = envelopePages > 0 && (result == TPrintResult::Printed ||
                                                          result == TPrintResult::PromptCancelled);
            } catch (...) {
                printer->Close();
                if (shell.EndPrinting)
                    shell.EndPrinting(doc);
                throw;
            }
            // A printer document that could not be started or written is
            // said, not taken for printed.
            const bool written = printer->Close();
            if (result == TPrintResult::PrinterFailed || !written)
                ShowError("Cannot initialize printer.");
            if (shell.EndPrinting)
                shell.EndPrinting(doc);
        }
        // Two-sided choices made for a booklet or a command-line print apply to that print only.
        if (settings.Booklets || IsSwitchPresent(TSwitch::PrintTo))
            options.Print.TwoSided = twoSidedBefore;
        // Sheets with several pages are collated regardless, so the Collate option from before the
        // dialog is kept.
        if (settings.PagesPerSheetIndex > 0)
            options.Print.Collate = collateBefore;
    } else if (chosen == TPrintDialogResult::NoPrinter) {
        ShowError("Cannot initialize printer.");
    }
    doc.SetViewMode(viewMode);
    if (hideWhiteSpace)
        CommandManager().ExecuteCommand(kCmdHideWhiteSpace);
    // Offered only now, when the printer is closed and the view is restored, because the Envelopes
    // dialog does its own printing.
    if (envelopesAttached)
        OfferAttachedEnvelopes(doc, envelopePages);
}
