/*
 * Starts and frees the shared services as a unit; the started flag makes a repeated call do
 * nothing.
 */
#include "document/SharedServices.h"

#include "document/Styles.h"
#include "document/TabManager.h"

void StartSharedServices() {
    if (SharedServicesStarted())
        return;
    // The style manager's constructor reads the default font, which the font manager completes
    // beforehand.
    StartFoundationServices();
    CreateStyleManager();
    CreateTabManager();
    SetSharedServicesStarted(true);
}

void FreeSharedServices() {
    if (!SharedServicesStarted())
        return;
    SetSharedServicesStarted(false);
    // The document's managers first, then the foundation's beneath them.
    FreeStyleManager();
    FreeTabManager();
    FreeFoundationServices();
}
