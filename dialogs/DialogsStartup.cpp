/*
 * Connects the dialogs to the code that opens them, by storing functions in the shared file and
 * command services. InstallDialogs fills these slots and calls the installers of the other dialog
 * groups, so it has to run before a command needs one of them. FreeDialogs is its counterpart at
 * the end.
 */
#include "dialogs/DialogsStartup.h"

#include "commands/CommandDialogServices.h"
#include "dialogs/envelopes/EnvelopeDialogs.h"
#include "dialogs/formatting/FormattingDialogs.h"
#include "dialogs/misc/BackupFilesForm.h"
#include "dialogs/misc/DocPropertiesForm.h"
#include "dialogs/misc/MiscDialogs.h"
#include "dialogs/misc/OptionForms.h"
#include "dialogs/misc/OptionsEditor.h"
#include "dialogs/misc/SaveAsWeb.h"
#include "dialogs/panels/PanelCommands.h"
#include "dialogs/printing/PrintingStartup.h"
#include "dialogs/styles/ListDialogs.h"
#include "dialogs/styles/StyleDialogs.h"
#include "document/Document.h"
#include "files/FileServices.h"
#include "foundation/base/Seams.h"
#include "foundation/settings/OptionsHolder.h"

namespace {

void InstallDocumentDialogs() {
    FileServices().ShowDocPropertiesDialog = [](TDoc& doc) { return ShowDocPropertiesDialog(doc.Props); };
    // Options() is called when the dialog opens, not at installation, so the dialog gets the
    // settings of that moment.
    FileServices().ShowBackupFilesDialog = [] { ShowBackupFilesDialog(Options().LoadSave); };
    TCommandDialogServices& c = CommandDialogServices();
    c.ShowDocumentProperties = [](TDoc& doc) { EditDocumentProperties(doc); };
    c.ShowDefaultLanguage = [](TDoc& doc) { ShowDefaultLanguageDialog(doc); };
    c.CustomizeStatusBar = [] { ShowStatusBarDialog(); };
    c.ShowClipLibraryOptions = [] { ShowClipLibraryOptions(); };
    // The names repeat the slots filled above as plain text, so the compiler cannot notice a
    // mismatch; a slot added or renamed has to be changed here too.
    RecordSeams({"TFileServices.ShowDocPropertiesDialog", "TFileServices.ShowBackupFilesDialog", "TCommandDialogServices.ShowDocumentProperties",
                 "TCommandDialogServices.ShowDefaultLanguage", "TCommandDialogServices.CustomizeStatusBar",
                 "TCommandDialogServices.ShowClipLibraryOptions"});
}

} // namespace

void InstallDialogs() {
    CommandDialogServices().SaveAsWebPage = [](TDoc& doc) { SaveAsWebPage(doc); };
    RecordSeams({"TCommandDialogServices.SaveAsWebPage"});
    InstallDocumentDialogs();
    InstallPrinting();
    InstallFormattingDialogs();
    InstallStyleDialogs();
    InstallListDialogs();
    InstallMiscDialogs();
    InstallOptionsDialog();
    InstallEnvelopeDialogs();
    InstallPanelCommands();
}

// Only the list and formatting dialogs are released here, in the reverse of their installation
// order.
void FreeDialogs() {
    FreeListDialogs();
    FreeFormattingDialogs();
}
