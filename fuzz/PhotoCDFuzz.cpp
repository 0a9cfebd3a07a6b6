#include "foundation/base/Errors.h"
#include "foundation/pictures/PhotoCD.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Where the decoder looks: the orientation byte and one picture of fixed
// size at a fixed place.
constexpr size_t kOrientationAt = 72;
constexpr size_t kFullSize = 0x30000 + 256 * 3 * 768;

} // namespace

// Any input either loads or ends in the silent abort. The decoder branches
// only on the orientation byte and on the file's size, so the input gives
// the size (its first three bytes, up to a whole file) and the file's first
// bytes; the rest of the file is zeros. A whole picture takes tens of
// milliseconds under the sanitizers and runs the same code every time: it
// is decoded once per orientation, other whole files are passed over.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const size_t wanted = (size_t(data[0]) | size_t(data[1]) << 8 | size_t(data[2]) << 16) % (kFullSize + 2);
    data += 3;
    size -= 3;
    std::vector<uint8_t> file(wanted, 0);
    if (wanted > 0 && size > 0)
        std::memcpy(file.data(), data, std::min(size, wanted));
    if (wanted >= kFullSize) {
        static bool decoded[2] = {false, false};
        const bool landscape = (file[kOrientationAt] & 0x3F) == 8;
        if (decoded[landscape])
            return 0;
        decoded[landscape] = true;
    }
    TPCDImage picture;
    TByteReader reader(file.data(), file.size());
    try {
        picture.LoadFromStream(reader);
    } catch (const EAbort&) {
    }
    return 0;
}
