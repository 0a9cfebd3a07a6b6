#include "dialogs/misc/MiscDialogs.h"

#include "commands/CommandDialogServices.h"
#include "dialogs/formatting/ColumnsForm.h"
#include "dialogs/misc/FieldForm.h"
#include "dialogs/misc/FontScaleForm.h"
#include "dialogs/misc/HyperlinkForm.h"
#include "dialogs/misc/NoteForms.h"
#include "dialogs/misc/PageNumForms.h"
#include "dialogs/misc/TOCForm.h"
#include "foundation/base/Seams.h"

namespace {

constexpr int32_t kCmdInsertField = 3630;
constexpr int32_t kCmdInsertHyperlink = 4540;
constexpr int32_t kCmdEditHyperlink = 4541;
constexpr int32_t kCmdTableOfContents = 4600;
constexpr int32_t kCmdFootnote = 5050;
constexpr int32_t kCmdColumns = 15600;
constexpr int32_t kCmdPageNumberFormat = 15700;

bool HasDocumentDialog(int32_t id) {
    switch (id) {
    case kCmdInsertField: case kCmdInsertHyperlink: case kCmdEditHyperlink: case kCmdTableOfContents:
    case kCmdFootnote: case kCmdColumns: case kCmdPageNumberFormat: return true;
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
    default: break;
    }
}

} // namespace

void InstallMiscDialogs() {
    TCommandDialogServices& s = CommandDialogServices();
    s.AskFontScaleFactor = AskFontScaleFactor;
    s.HasDocumentDialog = HasDocumentDialog;
    s.RunDocumentDialog = RunDocumentDialog;
    RecordSeams({"TCommandDialogServices.AskFontScaleFactor", "TCommandDialogServices.HasDocumentDialog",
                 "TCommandDialogServices.RunDocumentDialog"});
}
