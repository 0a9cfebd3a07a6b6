#include "foundation/base/Errors.h"
#include "foundation/pictures/Tiff.h"

#include <cstddef>
#include <cstdint>

// Any input either loads or ends in the silent abort.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Small pictures keep each run fast; the size check itself is what matters.
    // Rows past a strip's data still decode (as white or zeros), so a file of
    // a few bytes costs its whole height, about 2 us a fax row under the
    // sanitizers: 64 by 64 keeps each file to a millisecond, and still holds
    // tiles, strips and a full LZW table of 24-bit pixels.
    SetMaxPicturePixels(1 << 12);
    TTiffImage picture;
    TByteReader reader(data, size);
    try {
        picture.LoadFromStream(reader);
    } catch (const EAbort&) {
    }
    return 0;
}
