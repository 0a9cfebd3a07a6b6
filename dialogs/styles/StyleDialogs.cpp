#include "dialogs/styles/StyleDialogs.h"

#include "commands/CommandDialogServices.h"
#include "commands/CommandShellServices.h"
#include "dialogs/styles/EditStyleList.h"
#include "dialogs/styles/EditTabs.h"
#include "document/Document.h"
#include "document/Styles.h"
#include "editing/OperationEntry.h"
#include "foundation/base/Seams.h"

#include <memory>

namespace {

// The "&Style..." command: the whole result is one style-list operation.
void EditStyleList(TDoc& doc) {
    if (!doc.Styles)
        return;
    auto info = std::make_unique<TFormatStyleListInfo>();
    const int32_t current = doc.CurParFormat[kParStyle];
    info->StyleToApply = doc.Styles->ValidIndex(current) ? current : -1;
    if (!ShowStyleListDialog(*info, *doc.Styles))
        return;
    if (!info->NewStyles && info->StyleToApply < 0)
        return;
    ExecuteCommand(doc, TFormatStyleListArgs{info.release()});
    if (StyleManager() && doc.Styles)
        StyleManager()->BindBuiltInStyles(*doc.Styles);
}

} // namespace

void InstallStyleDialogs() {
    CommandShellServices().EditTabStops = [](TDoc&, int32_t preselect, TTabChange& change) {
        return TabManager() && ShowTabsDialog(change, *TabManager(), preselect, false);
    };
    CommandDialogServices().EditStyleList = EditStyleList;
    RecordSeams({"TCommandShellServices.EditTabStops", "TCommandDialogServices.EditStyleList"});
}
