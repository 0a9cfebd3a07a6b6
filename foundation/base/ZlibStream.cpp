/*
 * Packs and unpacks whole memory blocks with zlib, growing the output 16 KiB at a time when
 * unpacking. Compression throws std::bad_alloc on any zlib failure, while decompression returns
 * false and leaves the output empty.
 */
#include "foundation/base/ZlibStream.h"

#include <zlib.h>

#include <stdexcept>

std::vector<uint8_t> ZlibCompress(const uint8_t* data, size_t length) {
    uLongf size = compressBound(static_cast<uLong>(length));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, data, static_cast<uLong>(length), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::bad_alloc();
    out.resize(size);
    return out;
}

bool ZlibDecompress(const uint8_t* data, size_t length, std::vector<uint8_t>& out, size_t maxOutput) {
    out.clear();
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return false;
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(length);
    uint8_t chunk[16384];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = chunk;
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        size_t produced = sizeof chunk - zs.avail_out;
        // Checked before the append, so `out` never holds more than maxOutput bytes: with a limit
        // of 20000, a full second chunk would make 32768 and is refused.
        if (out.size() + produced > maxOutput) {
            rc = Z_MEM_ERROR;
            break;
        }
        out.insert(out.end(), chunk, chunk + produced);
        if (rc == Z_OK && produced == 0 && zs.avail_in == 0) {
            rc = Z_DATA_ERROR; // truncated: no more input and no end
            break;
        }
    }
    // Every way out of the loop comes through here, which frees the inflate state.
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) {
        out.clear();
        return false;
    }
    return true;
}
