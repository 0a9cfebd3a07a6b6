#include "dialogs/formatting/FormattingDialogs.h"

#include "commands/CommandDialogServices.h"
#include "dialogs/formatting/FontFormatForm.h"
#include "dialogs/formatting/ParFormatForm.h"
#include "foundation/base/Seams.h"

void InstallFormattingDialogs() {
    TCommandDialogServices& s = CommandDialogServices();
    s.ShowFontFormatDialog = ShowFontFormatDialog;
    s.ShowParagraphFormatDialog = ShowParagraphFormatDialog;
    RecordSeams({"TCommandDialogServices.ShowFontFormatDialog", "TCommandDialogServices.ShowParagraphFormatDialog"});
}
