#pragma once

// The foundation's part of the shared services: the service bitmaps with the
// measuring context, the caret bitmap, the user locale's charset and code
// page, the default formats and the managers of fonts, colours, kerning and
// keyboard layouts.
// StartSharedServices (document/SharedServices.h) starts them first and the
// document's managers on top.
void StartFoundationServices();
void FreeFoundationServices();

// True between the end of StartSharedServices and the start of
// FreeSharedServices.
bool SharedServicesStarted();
void SetSharedServicesStarted(bool started);

// True from the start of the process until the main window has handled the
// end of start-up (it then clears it); while it is true the main window's
// timers do no document work.
bool StartingUp();
void SetStartingUp(bool startingUp);
