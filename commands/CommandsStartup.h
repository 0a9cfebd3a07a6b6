#pragma once

// The start-up of the commands library: makes the command manager, the
// hot-key manager (with the hot keys of the settings) and the toolbar
// manager afresh, and installs what the layers below ask of them: the keys of
// routed controls, command hints for menus, the clipboard messages of
// command windows and the command manager's state bits. Called once after
// the file formats are installed and the start-up settings are read.
void InstallCommands();

// Frees the managers at shutdown.
void FreeCommands();
