#pragma once

#include "platform/Image.h"

#include <string>

namespace platform {

// The desktop's small icon for files with the extension (".rtf"), at the
// side in pixels; a null image when the desktop has none.
TImage FileTypeIcon(const std::string& extension, int32_t side);

} // namespace platform
