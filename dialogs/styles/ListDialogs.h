#pragma once

#include "document/AutoLists.h"

#include <memory>

class TDoc;

// A copy of the list whose levels show the first-line and left indents that
// the list's paragraphs share (all of them, or with `selectedOnly` those of
// the selection).
std::unique_ptr<TAutoList> ListWithSharedIndents(TDoc& doc, TAutoListHandle handle, const TAutoList& list,
                                                 bool selectedOnly);

// The Lists dialog on the document's selection: the chosen list goes to the
// selected paragraphs or replaces the whole list, or the paragraphs leave
// their list, each as one undoable operation.
void RunListDialogCommand(TDoc& doc);
// A bullet symbol (or picture) chosen for the level of the selected list
// items: their whole list takes it when all of it is selected, else they
// move to a new list that has it.
void ChooseListBullet(TDoc& doc, bool picture);

// Puts the Lists dialog and the list gallery behind the seams of the
// commands and of the style editor.
void InstallListDialogs();
void FreeListDialogs();
