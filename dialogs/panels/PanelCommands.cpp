#include "dialogs/panels/PanelCommands.h"

#include "commands/CommandDialogServices.h"
#include "dialogs/panels/FormatPalPanel.h"
#include "dialogs/panels/ListPanel.h"
#include "dialogs/panels/StylePanel.h"

namespace {

constexpr int32_t kCmdSelectListParagraphs = 9330;

bool IsPanelCommand(int32_t id) {
    return IsFormatPaletteCommand(id) || id == kCmdSelectListParagraphs || IsStylePanelCommand(id);
}

void RunPanelCommand(int32_t id) {
    if (IsFormatPaletteCommand(id))
        RunFormatPaletteCommand(id);
    else if (IsStylePanelCommand(id))
        RunStylePanelCommand(id);
    else if (id == kCmdSelectListParagraphs && ListManager())
        ListManager()->SelectListParagraphs();
}

} // namespace

void InstallPanelCommands() {
    TCommandDialogServices& s = CommandDialogServices();
    auto has = s.HasDocumentDialog;
    auto run = s.RunDocumentDialog;
    s.HasDocumentDialog = [has](int32_t id) { return IsPanelCommand(id) || (has && has(id)); };
    s.RunDocumentDialog = [has, run](int32_t id, TDoc& doc) {
        if (IsPanelCommand(id))
            RunPanelCommand(id);
        else if (has && run && has(id))
            run(id, doc);
    };
}
