/*
 * Holds one TCommandServices, built on the first call and shared afterwards.
 */
#include "foundation/CommandServices.h"

TCommandServices& CommandServices() {
    static TCommandServices services;
    return services;
}
