#pragma once

// The start-up of the dialogs library: installs the formatting, printing and
// envelope dialogs behind the seams the commands and the shell call. Called
// once after the commands library is installed.
void InstallDialogs();

// Frees what the dialogs keep for the run (shared palettes, the print state)
// at shutdown.
void FreeDialogs();
