#pragma once

#include "dialogs/printing/PageOrder.h"
#include "platform/Printing.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDoc;

// The Print command: the print dialog, then the document's pages laid onto
// the printer's sheets in the order the chosen mode asks for.

// What the print dialog chose for one job.
struct TPrintSettings {
    std::string PrinterName;
    std::string OutputFile;          // the file printer's PDF file
    std::vector<TPageRange> Ranges;  // empty: every page but the attached envelopes
    bool Selection = false;          // print the selection only
    uint8_t Filter = kPrintAllPages;
    bool Reverse = false;
    bool TwoSided = false;
    bool Booklets = false;
    int32_t BookletSize = kUnlimitedBooklet;
    bool CutLines = true;
    int32_t PagesPerSheetIndex = 0; // "1 page" ... "16 pages"
    int32_t ActualPaperIndex = 0;   // 0: the document's page size, else paper row n - 1
    int32_t Copies = 1;
    int32_t TypedCopies = 1;
    bool Collate = true;
    TTwoSidedSettings Printer;      // the printer's recorded two-sided settings
};

// The one print state of the program. The dialog's choices stay for the
// next print of the run.
struct TPrintState {
    bool Printing = false;
    TPrintSettings Last;
};
TPrintState& PrintState();
// Read by the document windows, the rulers and the main window's timer,
// which paint a snapshot and skip their upkeep while a job runs.
bool IsPrinting();

enum class TPrintResult : uint8_t {
    Printed,
    NothingToPrint,
    MarginsCancelled,   // the user stopped at the margin question
    BookletRefused,     // a landscape booklet
    PromptCancelled,    // at a two-sided prompt; pages already sent stay sent
    PrinterFailed,      // the printer document could not be started or written
};

// Prints the document with the chosen settings on an open printer.
TPrintResult RunPrintJob(TDoc& doc, const TPrintSettings& settings, platform::TPrinterDocument& printer);

// The prompt before each pass of manual two-sided printing; the program
// shows its form. True to go on.
using TTwoSidedPromptHandler =
    std::function<bool(const std::string& printer, int32_t sheets, int32_t pass, const TTwoSidedSettings& settings)>;
void SetTwoSidedPromptHandler(TTwoSidedPromptHandler handler);

// The Print command (280).
void PrintDocument(TDoc& doc);
