#include "dialogs/DialogsStartup.h"

#include "commands/CommandDialogServices.h"
#include "dialogs/formatting/FormattingDialogs.h"
#include "dialogs/misc/SaveAsWeb.h"
#include "dialogs/printing/PrintingStartup.h"
#include "foundation/base/Seams.h"

void InstallDialogs() {
    CommandDialogServices().SaveAsWebPage = [](TDoc& doc) { SaveAsWebPage(doc); };
    RecordSeams({"TCommandDialogServices.SaveAsWebPage"});
    InstallPrinting();
    InstallFormattingDialogs();
}

void FreeDialogs() { FreeFormattingDialogs(); }
