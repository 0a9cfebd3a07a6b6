/*
 * Builds the archive in two strings that grow side by side: the entries with their local headers,
 * and the central directory, which is joined on once the last entry is written. Each number goes
 * through Put16, directly or by way of Put32, so the byte order is settled in one place.
 */
#pragma once

// A ZIP archive of stored entries, built in memory, so that a fuzz target
// can work on the XML of a package rather than on its archive.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fuzz_zip {

// ZIP numbers are little-endian: 0x0102 is appended as 02 01.
inline void Put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8 & 0xFF);
}
// The low half goes first, so 0x04034B50 comes out as 50 4B 03 04, the "PK" mark of a local
// header.
inline void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The entries stored, without compression.
inline std::string PackStored(const std::vector<std::pair<std::string, std::string_view>>& entries) {
    std::string out, directory;
    for (const auto& [name, data] : entries) {
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        // Taken before the header is written, since the directory must point at the header and not
        // at the data.
        const uint32_t offset = static_cast<uint32_t>(out.size());
        Put32(out, 0x04034B50);
        Put16(out, 20), Put16(out, 0), Put16(out, 0), Put16(out, 0), Put16(out, 0);
        // A stored entry has the same size packed and unpacked, hence the size twice.
        Put32(out, crc), Put32(out, static_cast<uint32_t>(data.size())), Put32(out, static_cast<uint32_t>(data.size()));
        Put16(out, static_cast<uint32_t>(name.size())), Put16(out, 0);
        out += name;
        out += data;
        Put32(directory, 0x02014B50);
        Put16(directory, 20), Put16(directory, 20), Put16(directory, 0), Put16(directory, 0);
        Put16(directory, 0), Put16(directory, 0);
        Put32(directory, crc), Put32(directory, static_cast<uint32_t>(data.size()));
        Put32(directory, static_cast<uint32_t>(data.size()));
        Put16(directory, static_cast<uint32_t>(name.size()));
        Put16(directory, 0), Put16(directory, 0), Put16(directory, 0), Put16(directory, 0);
        Put32(directory, 0), Put32(directory, offset);
        directory += name;
    }
    // The directory's offset has to be read before the directory itself lengthens the string.
    const uint32_t at = static_cast<uint32_t>(out.size());
    out += directory;
    Put32(out, 0x06054B50);
    Put16(out, 0), Put16(out, 0);
    Put16(out, static_cast<uint32_t>(entries.size())), Put16(out, static_cast<uint32_t>(entries.size()));
    Put32(out, static_cast<uint32_t>(directory.size())), Put32(out, at);
    Put16(out, 0);
    return out;
}

} // namespace fuzz_zip
