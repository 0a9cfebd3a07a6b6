#include "dialogs/printing/PrintingStartup.h"

#include "commands/CommandPrintServices.h"
#include "dialogs/printing/PageSettingsDialog.h"
#include "dialogs/printing/PrintJob.h"
#include "dialogs/printing/PrintShellServices.h"
#include "foundation/base/Seams.h"

void InstallPrinting() {
    SetTwoSidedPromptHandler(nullptr);
    ResetPrintShellServices();
    TCommandPrintServices& services = CommandPrintServices();
    services.PrintDocument = [](TDoc& doc) { PrintDocument(doc); };
    services.PageSettings = [](TDoc& doc) { RunPageSettingsCommand(doc); };
    RecordSeams({"TCommandPrintServices.PrintDocument", "TCommandPrintServices.PageSettings"});
}
