#pragma once

#include "commands/CommandManager.h"

#include <cstdint>
#include <memory>

class TDoc;

// The handler of the editing block (3000-5999): special characters, breaks,
// deletions, the clipboard, selections, undo and the paragraph-order rows.
// The rest of the block (navigation, bookmarks, fields, notes) comes with
// its own commands; those ids stay disabled until then.
std::unique_ptr<TCommandHandler> MakeEditCommandHandler();

// Puts the document's selection on the clipboard as text. False when the
// clipboard could not be opened.
bool CopySelectionToClipboard(TDoc& doc);

// The message of the commands that cannot work on several separate fragments.
void ShowMultipleSelectionRefusal(uint8_t operationName);
