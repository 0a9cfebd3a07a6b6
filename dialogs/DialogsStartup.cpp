#include "dialogs/DialogsStartup.h"

#include "dialogs/printing/PrintingStartup.h"

void InstallDialogs() {
    InstallPrinting();
}

void FreeDialogs() {}
