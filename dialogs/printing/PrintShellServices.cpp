/*
 * Holds the shell's printing hooks in one object; resetting empties them.
 */
#include "dialogs/printing/PrintShellServices.h"

TPrintShellServices& PrintShellServices() {
    static TPrintShellServices services;
    return services;
}

void ResetPrintShellServices() { PrintShellServices() = TPrintShellServices(); }
