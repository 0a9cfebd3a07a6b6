#pragma once

// Installs every file format reader and writer that exists into the open and
// save drivers: RTF, plain text, format detection, Windows Write and the
// encrypted container. Called once after the shared services have started.
void InstallFileFormats();
