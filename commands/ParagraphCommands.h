#pragma once

#include "commands/CommandManager.h"

#include <memory>

class TDoc;

// The handler of the paragraph block (9000-11999): alignment, indents,
// spacing, paragraph options, copying paragraph formats, the paragraph
// dialog and the list commands that need no list dialog.
std::unique_ptr<TCommandHandler> MakeParagraphCommandHandler();

// Every paragraph of the caret's list in the body text becomes one fragment
// of the selection; with caretLevelOnly only those at the caret's level.
void SelectWholeList(TDoc& doc, bool caretLevelOnly);
