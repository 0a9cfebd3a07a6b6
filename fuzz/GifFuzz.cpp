#include "foundation/base/Errors.h"
#include "foundation/pictures/Gif.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Any input either loads or ends in the silent abort; every frame that loads
// decodes or aborts, and what loaded saves again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Small pictures keep each run fast; the size check itself is what matters.
    // Each frame is decoded, turned into a bitmap and saved again, pixel by
    // pixel, and a file of a kilobyte holds dozens of frames: 128 by 128
    // keeps it to a few milliseconds and still fills the LZW table.
    SetMaxPicturePixels(1 << 14);
    TGIFImage image;
    TByteReader reader(data, size);
    try {
        image.LoadFromStream(reader);
    } catch (const EAbort&) {
        return 0;
    }
    for (int32_t i = 0; i < image.FrameCount(); ++i)
        try {
            image.Frame(i).GetBitmap();
        } catch (const EAbort&) {
        }
    try {
        std::vector<uint8_t> saved;
        image.SaveToStream(saved);
    } catch (const EAbort&) {
    }
    return 0;
}
