/*
 * Holds the program's single set of language functions, created with its defaults on the first
 * call and shared by reference, so that a function installed through it serves all later callers.
 */
#include "foundation/text/LanguageServices.h"

TLanguageServices& LanguageServices() {
    static TLanguageServices services;
    return services;
}
