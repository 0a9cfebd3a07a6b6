#pragma once

#include "platform/Controls.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Drags started from a control (a list's item) to any drop target.
namespace platform {

// Runs the desktop's drag of data that only names its types (each type
// carries no bytes) until it ends; the copy is the only effect offered.
// True when a target took the drop.
bool StartMarkerDrag(TControl& source, const std::vector<std::string>& types);

// Tests put a stand-in for the desktop's drag, which would wait for the
// mouse; none restores the desktop's.
void SetMarkerDragOverride(std::function<bool(TControl& source, const std::vector<std::string>& types)> drag);

} // namespace platform
