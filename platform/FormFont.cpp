/*
 * Names the font families that forms try and works out their pixel size from the screen's
 * resolution.
 */
#include "platform/FormFont.h"

#include "platform/Screen.h"

namespace platform {

const std::vector<std::string>& FormFontFamilies() {
    static const std::vector<std::string> families = {"Liberation Sans", "DejaVu Sans"};
    return families;
}

int FormFontPixelSize() {
    constexpr int kPixelsAt96 = 11;
    int ppi = ScreenPixelsPerInch();
    if (ppi <= 0)
        return kPixelsAt96;
    // Adding 48, half of 96, rounds to the nearest pixel: 144 gives (1584 + 48) / 96 = 17.
    return (kPixelsAt96 * ppi + 48) / 96;
}

} // namespace platform
