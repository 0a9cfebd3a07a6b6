#pragma once

// The process-wide services that the document engine, the drawing code and
// the dialogs share: the service bitmaps with the measuring context, the
// caret bitmap, the user locale's charset and code page, and the managers of
// fonts, colours, kerning, styles, tab tables and keyboard layouts. The
// program entry starts them after the start sound and frees them after the
// main window is gone.
void StartSharedServices();
void FreeSharedServices();
bool SharedServicesStarted();


// True from the start of the process until the main window has handled the
// end of start-up (it then clears it); while it is true the main window's
// timers do no document work.
bool StartingUp();
void SetStartingUp(bool startingUp);
