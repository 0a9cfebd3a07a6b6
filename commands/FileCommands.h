#pragma once

#include "commands/CommandManager.h"

#include <memory>

// The handler of the file block (100-2999): new documents, opening, closing,
// saving, backups, the recent-name lists and the program's end. The mouse
// modes and language tools of the block come with their own handler.
std::unique_ptr<TCommandHandler> MakeFileCommandHandler();
