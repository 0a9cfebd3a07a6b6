#pragma once

#include "commands/CommandManager.h"

#include <memory>

// The handler of the view block (6000-8999): view elements and modes, the
// toolbars' display settings, zoom, full screen and header and footer
// editing.
std::unique_ptr<TCommandHandler> MakeViewCommandHandler();
