#pragma once

// The start-up of the file library: installs what the layers below ask of
// it (the encryption manager's entropy feed of the fonts and forms). The
// open and save drivers call the readers and writers of this library
// directly. Called once after the shared services have started.
void InstallFileFormats();
