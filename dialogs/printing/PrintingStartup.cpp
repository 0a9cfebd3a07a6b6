/*
 * Connects the Print and Page Settings commands and the line drawing code to this library's
 * dialogs and printer queries, then records the names of those connections.
 */
#include "dialogs/printing/PrintingStartup.h"

#include "commands/CommandPrintServices.h"
#include "dialogs/printing/PageSettingsDialog.h"
#include "dialogs/printing/PrintJob.h"
#include "dialogs/printing/PrintShellServices.h"
#include "dialogs/printing/PrinterSetup.h"
#include "document/LineDrawing.h"
#include "foundation/base/Seams.h"

void InstallPrinting() {
    // Both sets of hooks are emptied here, so a handler installed before this call is lost.
    SetTwoSidedPromptHandler(nullptr);
    ResetPrintShellServices();
    TCommandPrintServices& services = CommandPrintServices();
    services.PrintDocument = [](TDoc& doc) { PrintDocument(doc); };
    services.PageSettings = [](TDoc& doc) { RunPageSettingsCommand(doc); };
    LineDrawingServices().PrinterMinMargins = [](int32_t width, int32_t height, bool landscape) {
        // The empty name selects the default printer and its cached margins.
        const TMinMargins m = GetPrinterMinMargins("", {width, height, landscape});
        return TPrinterMinMargins{m.Left, m.Top, m.Right, m.Bottom};
    };
    RecordSeams({"TCommandPrintServices.PrintDocument", "TCommandPrintServices.PageSettings",
                 "TLineDrawingServices.PrinterMinMargins"});
}
