#pragma once

class TDoc;
class TOperation;

// What a drag between the program's windows shares: the document the drag
// came from, and the operation the drop made in a document of this program,
// so that the source can link its deletion to it.
struct TDragState {
    TDoc* Source = nullptr;
    TOperation* DropOperation = nullptr;
};
TDragState& DragState();
