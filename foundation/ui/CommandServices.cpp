/*
 * Holds the one shared set of command hooks, built on first use.
 */
#include "foundation/ui/CommandServices.h"

TCommandServices& CommandServices() {
    static TCommandServices services;
    return services;
}
