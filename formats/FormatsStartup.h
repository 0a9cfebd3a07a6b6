#pragma once

// Installs the formats of this library into the file services; the program's
// start-up runs it after InstallFileFormats().
void InstallFormats();
