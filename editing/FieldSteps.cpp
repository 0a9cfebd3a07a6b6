/*
 * Each Undo exchanges a mark's stored values with the step's own, so running it twice restores the
 * first state; a handle without a field swaps nothing.
 */
#include "editing/FieldSteps.h"

#include "document/Document.h"
#include "editing/Marks.h"

#include <utility>

void TEditFieldOperation::Undo() {
    if (TField* f = Doc.Fields.Get(Field))
        std::swap(f->Instruction, Instruction);
    // A bookmark's name is what the name index sorts by.
    MarkMarksIndexDirty(Doc);
}

void TChangeFieldPropsOperation::Undo() {
    TField* f = Doc.Fields.Get(Field);
    if (!f)
        return;
    std::swap(f->Type, Kind);
    std::swap(f->Instruction, Instruction);
    Doc.SetFlag(kFlagFieldsStale, true);
    MarkMarksIndexDirty(Doc);
}
