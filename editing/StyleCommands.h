#pragma once

#include "document/AutoLists.h"
#include "document/TextPos.h"
#include "editing/StyleSteps.h"

#include <cstdint>
#include <memory>

class TDoc;

// The style commands. Each runs inside the open operation; without one the
// steps are applied and dropped.

// Operation 10: installs the info's list definitions and style list, then
// applies its style to `range` when not null, else to `fragments` (the
// document's selection when that is null too). The command owns the info.
// Through ExecuteCommand, the info is made with new and the installed
// routine takes it over.
void FormatStyleList(TDoc& doc, const TCompoundFragment* fragments, const TFragment* range,
                     std::unique_ptr<TFormatStyleListInfo> info);

// Operation 11: redefines the style from the selection's formats. -1 stands
// for the style of the selected paragraphs, whose characters are then reset
// to the style's formatting.
void UpdateStyle(TDoc& doc, int32_t styleIndex);
// UpdateStyle(-1) with `current` taken as the style of the selection.
void UpdateCurrentStyle(TDoc& doc, int32_t current);

// Gives the list the definition's kind and levels as one undoable step.
void FormatAutoList(TDoc& doc, TAutoListHandle list, const TAutoList& definition);

// Installs the routines of operations 10 and 11.
void InstallStyleCommands();
