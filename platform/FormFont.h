#pragma once

#include <string>
#include <vector>

namespace platform {

// The one font of every form. Form layouts are computed in pixels for a
// small sans font 11 pixels high at 96 pixels per inch, so forms use such a
// font rather than the desktop's larger interface font.

// The families to try, best first: "Liberation Sans", then "DejaVu Sans".
const std::vector<std::string>& FormFontFamilies();

// 11 pixels at 96 pixels per inch, scaled with the screen's text size.
int FormFontPixelSize();

} // namespace platform
