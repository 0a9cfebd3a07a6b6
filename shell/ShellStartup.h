#pragma once

// The start-up of the shell: makes the document registry afresh and installs
// what the layers below ask of it and of the main window. Called once after
// the commands are installed; FreeShell closes every document.
void InstallShell();
void FreeShell();
