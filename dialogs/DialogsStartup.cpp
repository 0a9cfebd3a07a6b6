#include "dialogs/DialogsStartup.h"

#include "commands/CommandDialogServices.h"
#include "dialogs/formatting/FormattingDialogs.h"
#include "dialogs/misc/MiscDialogs.h"
#include "dialogs/misc/SaveAsWeb.h"
#include "dialogs/printing/PrintingStartup.h"
#include "dialogs/styles/ListDialogs.h"
#include "dialogs/styles/StyleDialogs.h"
#include "foundation/base/Seams.h"

void InstallDialogs() {
    CommandDialogServices().SaveAsWebPage = [](TDoc& doc) { SaveAsWebPage(doc); };
    RecordSeams({"TCommandDialogServices.SaveAsWebPage"});
    InstallPrinting();
    InstallFormattingDialogs();
    InstallStyleDialogs();
    InstallListDialogs();
    InstallMiscDialogs();
}

void FreeDialogs() {
    FreeListDialogs();
    FreeFormattingDialogs();
}
