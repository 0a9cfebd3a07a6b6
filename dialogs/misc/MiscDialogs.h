#pragma once

// Puts the font scaling, columns, notes, page-number and field dialogs
// behind the commands' seams.
void InstallMiscDialogs();
