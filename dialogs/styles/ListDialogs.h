#pragma once

class TDoc;

// The Lists dialog on the document's selection: the chosen list goes to the
// selected paragraphs or replaces the whole list, or the paragraphs leave
// their list, each as one undoable operation.
void RunListDialogCommand(TDoc& doc);

// Puts the Lists dialog and the list gallery behind the seams of the
// commands and of the style editor.
void InstallListDialogs();
void FreeListDialogs();
