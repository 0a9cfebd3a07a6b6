#pragma once

#include "foundation/system/FoundationServices.h"

// The process-wide services that the document engine, the drawing code and
// the dialogs share: the foundation's (bitmaps, code page, fonts, colours,
// kerning, keyboard layouts) and the managers of styles and tab tables. The
// program entry starts them after the start sound and frees them after the
// main window is gone.
void StartSharedServices();
void FreeSharedServices();
