/*
 * Connects the commands with the dialogs. InstallMiscDialogs stores function pointers in the
 * shared CommandDialogServices object, so that the command code can open dialogs through it. For
 * most dialogs a caller can ask HasDocumentDialog whether a command id has one and then pass the
 * same id to RunDocumentDialog; font scaling and factory settings have entries of their own.
 */
#include "dialogs/misc/MiscDialogs.h"

#include "commands/CommandDialogServices.h"
#include "dialogs/formatting/ColumnsForm.h"
#include "dialogs/misc/ApplyTemplateForm.h"
#include "dialogs/misc/FactorySettingsForm.h"
#include "dialogs/misc/FieldForm.h"
#include "dialogs/misc/FontScaleForm.h"
#include "dialogs/misc/HyperlinkForm.h"
#include "dialogs/misc/NoteForms.h"
#include "dialogs/misc/PageNumForms.h"
#include "dialogs/misc/PasteSpecialForm.h"
#include "dialogs/misc/PictureFormatForm.h"
#include "dialogs/misc/TOCForm.h"
#include "editing/Typing.h"
#include "foundation/base/Seams.h"

namespace {

constexpr int32_t kCmdPasteSpecial = 3400;
constexpr int32_t kCmdInsertField = 3630;
constexpr int32_t kCmdModifyField = 4930;
constexpr int32_t kCmdInsertHyperlink = 4540;
constexpr int32_t kCmdEditHyperlink = 4541;
constexpr int32_t kCmdTableOfContents = 4600;
constexpr int32_t kCmdFootnote = 5050;
constexpr int32_t kCmdFormatPicture = 15000;
constexpr int32_t kCmdApplyTemplate = 15500;
constexpr int32_t kCmdColumns = 15600;
constexpr int32_t kCmdPageNumberFormat = 15700;
constexpr int32_t kCmdInsertPageNumbers = 15750;

// Lists the same ids as the switch in RunDocumentDialog. A new dialog needs a case in both: listed
// only here, its command would be reported as available and then do nothing.
bool HasDocumentDialog(int32_t id) {
    switch (id) {
    case kCmdInsertField: case kCmdInsertHyperlink: case kCmdEditHyperlink: case kCmdTableOfContents:
    case kCmdFootnote: case kCmdColumns: case kCmdPageNumberFormat: case kCmdPasteSpecial:
    case kCmdModifyField: case kCmdFormatPicture: case kCmdApplyTemplate: case kCmdInsertPageNumbers: return true;
    default: return false;
    }
}

void RunDocumentDialog(int32_t id, TDoc& doc) {
    switch (id) {
    case kCmdInsertField: RunInsertFieldCommand(doc); break;
    case kCmdInsertHyperlink: ShowHyperlinkDialog(doc, false); break;
    case kCmdEditHyperlink: ShowHyperlinkDialog(doc, true); break;
    case kCmdTableOfContents: RunTableOfContentsCommand(doc); break;
    case kCmdFootnote: RunInsertNoteCommand(doc); break;
    case kCmdColumns: ShowColumnsDialog(doc); break;
    case kCmdPageNumberFormat: RunPageNumberFormatCommand(doc); break;
    case kCmdPasteSpecial: {
        // The format is filled in by the dialog, and the paste happens only when the dialog was
        // confirmed.
        int32_t format = 0;
        if (ShowPasteSpecialDialog(format))
            PasteClipboard(doc, TPastePlain::No, format);
        break;
    }
    case kCmdModifyField: RunModifyFieldCommand(doc); break;
    case kCmdFormatPicture: RunFormatPictureCommand(doc); break;
    case kCmdApplyTemplate: ShowApplyTemplateDialog(doc); break;
    case kCmdInsertPageNumbers: RunInsertPageNumbersCommand(doc); break;
    default: break;
    }
}

} // namespace

// Has to run before a command asks for one of these dialogs, as the entries are set nowhere else
// in this code.
void InstallMiscDialogs() {
    TCommandDialogServices& s = CommandDialogServices();
    s.AskFontScaleFactor = AskFontScaleFactor;
    s.HasDocumentDialog = HasDocumentDialog;
    s.RunDocumentDialog = RunDocumentDialog;
    s.ShowFactorySettings = ShowFactorySettingsDialog;
    // The names repeat the four assignments above as text, so a renamed or added entry must be
    // changed here too.
    RecordSeams({"TCommandDialogServices.AskFontScaleFactor", "TCommandDialogServices.HasDocumentDialog",
                 "TCommandDialogServices.ShowFactorySettings",
                 "TCommandDialogServices.RunDocumentDialog"});
}
