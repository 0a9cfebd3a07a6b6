/*
 * Holds the one shared TFormatServices, created on first use.
 */
#include "document/FormatServices.h"

TFormatServices& FormatServices() {
    static TFormatServices services;
    return services;
}
