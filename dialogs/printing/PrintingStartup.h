#pragma once

// Installs the Print and Page Settings commands' dialogs and resets the
// print job's hooks; part of the dialogs library's start-up.
void InstallPrinting();
