#pragma once

#include "commands/CommandManager.h"

#include <memory>

// The handler of the character block (12000-14999): the font dialog, the
// attribute switches, underline kinds, size and spacing steps, language,
// highlight and font colour, copying font formats.
std::unique_ptr<TCommandHandler> MakeCharacterCommandHandler();

// The handler of the picture, section and format-palette block
// (15000-17999): picture colours, section breaks and the Format Brush.
std::unique_ptr<TCommandHandler> MakePictureSectionCommandHandler();
