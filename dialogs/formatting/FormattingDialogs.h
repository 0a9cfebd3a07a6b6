#pragma once

// Puts the font and paragraph format dialogs behind the commands' seams.
void InstallFormattingDialogs();
