#include "formats/Zip.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Any archive is indexed, and every entry it lists either reads back or
// raises the decompression error. Nothing is extracted, so the target folder
// is never made.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TUnpackedZip zip(std::vector<uint8_t>(data, data + size), "/nonexistent/");
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < zip.Count(); ++i) {
        try {
            zip.ReadEntry(zip.File(i).Name, bytes);
        } catch (const EDecompressionError&) {
        }
    }
    return 0;
}
