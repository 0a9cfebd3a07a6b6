#include "dialogs/misc/MiscDialogs.h"

#include "commands/CommandDialogServices.h"
#include "dialogs/misc/FontScaleForm.h"
#include "foundation/base/Seams.h"

void InstallMiscDialogs() {
    CommandDialogServices().AskFontScaleFactor = AskFontScaleFactor;
    RecordSeams({"TCommandDialogServices.AskFontScaleFactor"});
}
