/*
 * Holds the one shared table of tool-window entries, created on first use.
 */
#include "language/LanguageToolServices.h"

TLanguageToolServices& LanguageToolServices() {
    static TLanguageToolServices windows;
    return windows;
}
