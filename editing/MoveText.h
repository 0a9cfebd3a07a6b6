#pragma once

// Installs the routines that move existing text to another place.
void InstallMoveTextCommands();
