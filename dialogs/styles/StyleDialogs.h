#pragma once

// Puts the tab, style and style list dialogs behind the commands' seams.
void InstallStyleDialogs();
