#pragma once

// Fills what the print job and the page settings dialog ask of the shell:
// the selection's working document, the windows around a job, the default
// template. Part of the shell's start-up.
void InstallPrintShellServices();
