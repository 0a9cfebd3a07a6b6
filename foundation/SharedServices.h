#pragma once

#include <functional>

// The process-wide services that the document engine, the drawing code and
// the dialogs share: the service bitmaps with the measuring context, the
// caret bitmap, the user locale's charset and code page, and the managers of
// fonts, colours, kerning, styles, tab tables and keyboard layouts. The
// program entry starts them after the start sound and frees them after the
// main window is gone.
void StartSharedServices();
void FreeSharedServices();
bool SharedServicesStarted();

// The keyboard-layout manager is made and freed through this slot, which
// its module fills; an empty slot is skipped.
enum class TSharedManager { Layout };
void SetSharedManagerHooks(TSharedManager which, std::function<void()> create, std::function<void()> free);
