#pragma once

#include "foundation/ui/Menus.h"
#include "platform/Image.h"
#include "platform/Menus.h"

#include <cstdint>
#include <memory>
#include <optional>

// Looks at menu items as the toolkit's menu paints them.

// Dark pixels: the text of an item that is not selected.
inline int32_t InkedPixels(const platform::TImage& image) {
    int32_t ink = 0;
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x) {
            const uint32_t p = image.Pixel(x, y);
            ink += ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3 < 0x70;
        }
    return ink;
}

// The item drawn in a rectangle far wider than the toolkit gives it:
// every caption and shortcut whole, whatever the measuring said.
inline platform::TImage DrawnWide(TMenuItem& item, int32_t height) {
    platform::TImage image(600, height, platform::TImageFormat::Argb32);
    std::unique_ptr<platform::TMenuSurface> surface = platform::CreateImageMenuSurface(&image);
    AdvancedDrawItem(item, *surface, platform::TRect{0, 0, image.Width(), image.Height()}, 0, false);
    return image;
}

// Where the picture's opaque pixels all show in the image's first columns;
// none when it is not there.
inline std::optional<platform::TPoint> FindPicture(const platform::TImage& image, const platform::TImage& picture,
                                                   int32_t columns) {
    for (int32_t top = 0; top + picture.Height() <= image.Height(); ++top)
        for (int32_t left = 0; left + picture.Width() <= columns && left + picture.Width() <= image.Width(); ++left) {
            bool all = true;
            int32_t opaque = 0;
            for (int32_t y = 0; all && y < picture.Height(); ++y)
                for (int32_t x = 0; all && x < picture.Width(); ++x) {
                    const uint32_t p = picture.Pixel(x, y);
                    if (p >> 24 != 0xFF)
                        continue;
                    ++opaque;
                    all = (image.Pixel(left + x, top + y) & 0xFFFFFF) == (p & 0xFFFFFF);
                }
            if (all && opaque > 0)
                return platform::TPoint{left, top};
        }
    return std::nullopt;
}
