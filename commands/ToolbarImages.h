#pragma once

#include "foundation/ui/Menus.h"
#include "platform/DeviceContext.h"
#include "platform/ImageList.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TToolbarSettings;

// Picture ids beyond the commands: the six generic pictures dealt to
// commands without one, and the picture of a value box.
constexpr int32_t kFirstGenericPicture = 151000;
constexpr int32_t kGenericPictureCount = 6;
constexpr int32_t kValueBoxPicture = 1000000000;
// The pictures of a closed and an open folder.
constexpr int32_t kClosedFolderPicture = 1000001000;
constexpr int32_t kOpenFolderPicture = 1000001010;

// The mask colour of a button glyph, olive.
constexpr uint32_t kGlyphMaskArgb = 0xFF808000u;

// The command pictures of the whole program, by command id: toolbars, menus
// and the speed buttons of dialogs all ask here.
class TToolbarButtonImages {
public:
    // Reads the id and alias tables; the pictures wait for LoadImages.
    TToolbarButtonImages();
    TToolbarButtonImages(const TToolbarButtonImages&) = delete;
    TToolbarButtonImages& operator=(const TToolbarButtonImages&) = delete;

    // Loads each strip once per size: the 16-pixel pictures always, the
    // 32-pixel ones when large buttons are on. Switching large buttons off
    // keeps the large pictures for a later switch back.
    void LoadImages(const TToolbarSettings& settings);

    // The picture index of a command (after its alias), or -1.
    int32_t ButtonImageIndex(int32_t id) const;
    // Makes the bitmap a 16 x 16 glyph: olive, with the command's picture
    // over it (nothing for a command without one).
    void GetButtonBitmap(int32_t id, platform::TImage& bitmap) const;

    const std::vector<int32_t>& Ids() const { return m_ids; }
    const platform::TImageList& Normal() const { return m_normal; }
    const platform::TImageList& Greyed() const { return m_greyed; }
    // Empty until large buttons were on once.
    const platform::TImageList& LargeNormal() const { return m_largeNormal; }
    const platform::TImageList& LargeGreyed() const { return m_largeGreyed; }

private:
    std::vector<int32_t> m_ids;
    std::vector<std::pair<int32_t, int32_t>> m_aliases; // sorted by command id
    platform::TImageList m_normal{16};
    platform::TImageList m_greyed{16};
    platform::TImageList m_largeNormal{32};
    platform::TImageList m_largeGreyed{32};
};

// The disabled look of a picture: its grey level lightened halfway to white,
// at half its opacity.
platform::TImage GreyedPicture(const platform::TImage& picture);
// A pixel as straight ARGB, whatever the image stores.
uint32_t StraightPixel(const platform::TImage& image, int32_t x, int32_t y);

// The colour of the Highlight (704) or Font Color (705) button's bar: the
// Format Brush's in its mode, else the tool's current colour; the automatic
// value as the colour scheme shows it. None while undefined, and for other ids.
std::optional<platform::TColorRef> ColorBarColor(int32_t id);
// Draws that bar under the button's picture.
void DrawColorBar(platform::TDeviceContext& dc, const platform::TRect& rect, int32_t id);
// The bar's rectangle in a button rectangle.
platform::TRect ColorBarRect(const platform::TRect& rect);
