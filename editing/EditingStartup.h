#pragma once

// Puts the editing subsystem behind the document engine's service hooks: the
// undo list's operation brackets, the marks index, the undoable insertion and
// deletion primitives and the routines of the editing operations. The program
// calls it once after the shared services start.
void InstallEditing();
