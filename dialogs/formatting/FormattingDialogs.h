#pragma once

// Puts the font and paragraph format dialogs behind the commands' seams.
void InstallFormattingDialogs();
// Frees the format palette and the symbols window at shutdown.
void FreeFormattingDialogs();
