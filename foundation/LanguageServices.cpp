/*
 * Holds one TLanguageServices, built on the first call and shared afterwards.
 */
#include "foundation/LanguageServices.h"

TLanguageServices& LanguageServices() {
    static TLanguageServices services;
    return services;
}
