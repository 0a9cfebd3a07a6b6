#pragma once

#include "commands/CommandManager.h"

#include <memory>

// The handler of the window block (90000-92999): arranging and activating
// document windows and viewing two side by side.
std::unique_ptr<TCommandHandler> MakeWindowCommandHandler();
// Some open window is minimised by Minimize All and not yet put back by its undo.
bool SomeWindowMinimizedByCommand();

// The handler of the help block (100000-102999): help pages, tips, the
// program's web page and the About box.
std::unique_ptr<TCommandHandler> MakeHelpCommandHandler();
