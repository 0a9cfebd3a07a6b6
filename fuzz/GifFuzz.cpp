#include "foundation/Errors.h"
#include "foundation/Gif.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Any input either loads or ends in the silent abort; every frame that loads
// decodes or aborts, and what loaded saves again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Small pictures keep each run fast; the size check itself is what matters.
    SetMaxPicturePixels(1 << 20);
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
