#pragma once

#include "document/ObjectTable.h"
#include "editing/Operations.h"

#include <cstdint>
#include <string>

class TDoc;

// Field steps. The start and end items of a field or bookmark go in and out
// of the text through the mark-items step (TMarkItemsOperation); these two
// change what the mark itself says. Both are swaps.

// A field's instruction, or a bookmark's name.
class TEditFieldOperation : public TSubOperation {
public:
    TEditFieldOperation(TDoc& doc, TObjectHandle field, std::string instruction)
        : TSubOperation(doc), Field(field), Instruction(std::move(instruction)) {}
    void Undo() override;

    TObjectHandle Field;
    std::string Instruction;
};

// A field's type together with its instruction.
class TChangeFieldPropsOperation : public TSubOperation {
public:
    TChangeFieldPropsOperation(TDoc& doc, TObjectHandle field, uint8_t kind, std::string instruction)
        : TSubOperation(doc), Field(field), Kind(kind), Instruction(std::move(instruction)) {}
    void Undo() override;

    TObjectHandle Field;
    uint8_t Kind;
    std::string Instruction;
};
