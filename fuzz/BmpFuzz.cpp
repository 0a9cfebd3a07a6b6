#include "foundation/base/Errors.h"
#include "foundation/pictures/Graphics.h"

#include <cstddef>
#include <cstdint>

// Any input either loads or ends in the silent abort.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Small pictures keep each run fast; the size check itself is what matters.
    SetMaxPicturePixels(1 << 20);
    TBitmap picture;
    TByteReader reader(data, size);
    try {
        picture.LoadFromStream(reader);
    } catch (const EAbort&) {
    }
    return 0;
}
