#include "dialogs/DialogsStartup.h"

void InstallDialogs() {}

void FreeDialogs() {}
