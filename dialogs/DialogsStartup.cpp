#include "dialogs/DialogsStartup.h"

#include "dialogs/formatting/FormattingDialogs.h"

void InstallDialogs() {
    InstallFormattingDialogs();
}

void FreeDialogs() {}
