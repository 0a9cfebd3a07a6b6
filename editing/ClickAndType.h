#pragma once

#include <array>
#include <cstdint>

class TDoc;

// One step of a Click and Type formatting, as the hit test works it out.
enum TClickAndTypeKind : uint8_t {
    kClickAddParagraphs = 0, // Value empty paragraphs after the caret's line
    kClickAlignment = 1,     // Value 0 to 3 for the target paragraph
    kClickFirstIndent = 2,   // Value twips
    kClickTypeTab = 3,       // a tab typed at offset Value of the target paragraph
    kClickRemoveTabs = 4,    // stops at or beyond Value twips removed
    kClickSetTab = 5,        // a stop of type Value2 (low byte) at Value twips
    kClickCaretOffset = 6,   // the caret's offset afterwards
};

struct TClickAndTypeAction {
    uint8_t Kind = 0;
    int32_t Value = 0;
    int32_t Value2 = 0;
};

struct TClickAndTypeRecord {
    int32_t TargetPar = 0;
    int32_t Count = 0; // up to 8
    std::array<TClickAndTypeAction, 8> Actions{};
};

// Operation 25: the language that all text typed, pasted or inserted takes.
// Records nothing when the document has that language already or no
// operation is open.
void SetDefaultLanguage(TDoc& doc, int32_t language);

// Operation 26: the actions in their order; kinds above 6 are ignored.
void ApplyClickAndType(TDoc& doc, const TClickAndTypeRecord& record);

// "Go back to the position of the last modification": the caret after the
// last operation done, or before the first when all are undone.
void GoToLastModification(TDoc& doc);

// Installs the routines of operations 25 and 26.
void InstallClickAndType();
