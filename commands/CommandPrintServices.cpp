/*
 * Keeps one shared set of printing callbacks, which a reset empties.
 */
#include "commands/CommandPrintServices.h"

TCommandPrintServices& CommandPrintServices() {
    static TCommandPrintServices services;
    return services;
}

void ResetCommandPrintServices() { CommandPrintServices() = TCommandPrintServices(); }
