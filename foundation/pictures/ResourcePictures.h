#pragma once

#include "foundation/pictures/Graphics.h"
#include "platform/DeviceContext.h"

#include <array>
#include <memory>
#include <string>

// The pictures the dialogs take from the program's resources, and how they
// are drawn: keyed by one colour, as small interface pictures are.

// The BMP picture of that name among the resources of type "BITMAP"; an
// empty bitmap when it is missing or damaged.
TBitmap LoadResourceBitmap(const std::string& name);
// The JPEG picture of that name among the resources of type "JPEG", as a
// 24-bit bitmap; empty when missing or damaged.
TBitmap LoadResourceJpeg(const std::string& name);

// Draws the part `source` of the bitmap with its top-left at (x, y),
// leaving out every pixel of the key colour (0xRRGGBB).
void DrawKeyedBitmap(platform::TDeviceContext& dc, int32_t x, int32_t y, const TBitmap& bitmap,
                     const platform::TRect& source, uint32_t key);
// The same for the whole bitmap, keyed by its bottom-left pixel.
void DrawTransparentBitmap(platform::TDeviceContext& dc, int32_t x, int32_t y, const TBitmap& bitmap);
// The whole bitmap, every pixel.
void DrawBitmap(platform::TDeviceContext& dc, int32_t x, int32_t y, const TBitmap& bitmap);

// The status bar's pictures, each loaded from the resources on its first
// request and kept: the status icons "STATB0" to "STATB2" (safe copy,
// restored copy, encryption) and the spelling strip "SPLCHKSTAT", one
// 21-pixel cell per background-check state and animation frame.
class TStatusBarIcons {
public:
    // Picture k, taken modulo 128; an empty bitmap beyond the third.
    const TBitmap& StatusIcon(int32_t k);
    const TBitmap& SpellcheckStrip();

private:
    std::array<std::unique_ptr<TBitmap>, 3> m_icons;
    std::unique_ptr<TBitmap> m_strip;
};

TStatusBarIcons& GetStatusBarIcons();
// Nothing when the icons were never asked for.
void FreeStatusBarIcons();

// The paragraph-attribute marks "PARFMTATRS" (keep with next, keep lines
// together, page break before: 12 x 10 each, one under the other), inverted
// once so that a blit with SrcInvert draws them; made on the first request.
// nullptr when the resource is missing or damaged.
constexpr int32_t kParFormatIconWidth = 12;
constexpr int32_t kParFormatIconHeight = 10;
platform::TDeviceContext* GetParFormatIconsDC();
void FreeParFormatIconsDC();
