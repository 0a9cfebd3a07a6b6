/*
 * Builds ZIP archives in memory from a list of entry descriptions, with little-endian helpers that
 * write, patch and read their fields. BuildArchive writes a local header and data for each entry
 * that has its own, gathers the central records aside and puts them after the last entry, followed
 * by the end record. It returns the offsets of those records, so a test can overwrite one field
 * afterwards with Put32. GreyPng shares only the CRC-32 helper.
 */
#pragma once

// Archives built byte by byte, so that tests can make every kind of damage a
// hostile archive carries.

#include "support/RawDeflate.h"

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

using TBytes = std::string;

inline void Add16(TBytes& b, uint32_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>(v >> 8 & 0xFF);
}
inline void Add32(TBytes& b, uint32_t v) {
    Add16(b, v & 0xFFFF);
    Add16(b, v >> 16);
}
// Overwrites four bytes in place, which must already exist; the length stays, so offsets noted
// earlier remain true.
inline void Put32(TBytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
}
inline uint32_t Get16(const TBytes& b, size_t at) {
    // Each byte passes through uint8_t first, because a signed char of 0xFF would widen to all
    // ones and swamp the other byte.
    return static_cast<uint8_t>(b[at]) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}
inline uint32_t Get32(const TBytes& b, size_t at) { return Get16(b, at) | Get16(b, at + 2) << 16; }

inline uint32_t Crc(const TBytes& data) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

struct TRawEntry {
    TBytes Name;
    TBytes Content;
    bool Deflated = false;
    uint16_t Flags = 0;
    // Overrides of what the records claim; 0 keeps the true value.
    uint32_t ClaimedSize = 0;
    uint32_t ClaimedCrc = 0;
    // The packed bytes as given (Content is then only the claimed content).
    const TBytes* Packed = nullptr;
    // Points the central record at an earlier entry's local header.
    int SharesHeaderOf = -1;
};

struct TRawArchive {
    TBytes Bytes;
    std::vector<size_t> CentralAt; // offset of each central record
    size_t EndAt = 0;
};

inline TRawArchive BuildArchive(const std::vector<TRawEntry>& entries, int claimedCount = -1) {
    TRawArchive a;
    TBytes dir;
    std::vector<uint32_t> headers;
    std::vector<TBytes> packedOf;
    for (const TRawEntry& e : entries) {
        const TBytes packed = e.Packed ? *e.Packed : e.Deflated ? RawDeflate(e.Content) : e.Content;
        const uint32_t crc = e.ClaimedCrc ? e.ClaimedCrc : Crc(e.Content);
        const uint32_t size = e.ClaimedSize ? e.ClaimedSize : static_cast<uint32_t>(e.Content.size());
        uint32_t header = static_cast<uint32_t>(a.Bytes.size());
        // A sharing entry adds no local header and no data. Its index must name an entry already
        // in headers, which is why headers gets one item per entry, shared or not.
        if (e.SharesHeaderOf >= 0) {
            header = headers[static_cast<size_t>(e.SharesHeaderOf)];
        } else {
            Add32(a.Bytes, 0x04034B50);
            Add16(a.Bytes, 20), Add16(a.Bytes, e.Flags), Add16(a.Bytes, e.Deflated ? 8 : 0);
            // A date of 0x21 is month 1 in bits 5 to 8 and day 1 below, so 1 January 1980.
            Add16(a.Bytes, 0), Add16(a.Bytes, 0x21);
            Add32(a.Bytes, crc), Add32(a.Bytes, static_cast<uint32_t>(packed.size())), Add32(a.Bytes, size);
            Add16(a.Bytes, static_cast<uint32_t>(e.Name.size())), Add16(a.Bytes, 0);
            a.Bytes += e.Name + packed;
        }
        headers.push_back(header);
        a.CentralAt.push_back(dir.size());
        Add32(dir, 0x02014B50);
        Add16(dir, 20), Add16(dir, 20), Add16(dir, e.Flags), Add16(dir, e.Deflated ? 8 : 0);
        Add16(dir, 0), Add16(dir, 0x21);
        Add32(dir, crc), Add32(dir, static_cast<uint32_t>(packed.size())), Add32(dir, size);
        Add16(dir, static_cast<uint32_t>(e.Name.size())), Add16(dir, 0), Add16(dir, 0), Add16(dir, 0), Add16(dir, 0);
        Add32(dir, 0x20), Add32(dir, header);
        dir += e.Name;
    }
    const uint32_t dirAt = static_cast<uint32_t>(a.Bytes.size());
    // Until here the offsets count from the start of dir; now that the directory's place is known
    // they become offsets in Bytes.
    for (size_t& at : a.CentralAt)
        at += dirAt;
    a.Bytes += dir;
    a.EndAt = a.Bytes.size();
    const uint32_t count = claimedCount >= 0 ? static_cast<uint32_t>(claimedCount)
                                             : static_cast<uint32_t>(entries.size());
    Add32(a.Bytes, 0x06054B50);
    Add16(a.Bytes, 0), Add16(a.Bytes, 0), Add16(a.Bytes, count), Add16(a.Bytes, count);
    // The last field is the comment length, so it lies two bytes before the end of the archive.
    Add32(a.Bytes, static_cast<uint32_t>(dir.size())), Add32(a.Bytes, dirAt), Add16(a.Bytes, 0);
    return a;
}

inline std::vector<uint8_t> ToImage(const TBytes& bytes) { return {bytes.begin(), bytes.end()}; }

// A grey PNG of 96 by 96 pixels: 1440 twips each way on the tests' 96 ppi.
inline TBytes GreyPng() {
    auto chunk = [](const std::string& type, const TBytes& data) {
        TBytes c;
        for (int i = 3; i >= 0; --i)
            c += static_cast<char>(data.size() >> (8 * i) & 0xFF);
        // The CRC covers the type and the data, while the length above counts the data alone.
        const TBytes body = type + data;
        c += body;
        const uint32_t crc = Crc(body);
        for (int i = 3; i >= 0; --i)
            c += static_cast<char>(crc >> (8 * i) & 0xFF);
        return c;
    };
    // The length is passed because the header begins with a zero byte; 0x60 is 96, for width and
    // height.
    TBytes header("\0\0\0\x60\0\0\0\x60\x08\x00\x00\x00\x00", 13);
    TBytes rows;
    for (int y = 0; y < 96; ++y)
        rows += '\0' + TBytes(96, '\x80');
    // size goes in as the room available and comes back as the bytes used, hence the resize.
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    TBytes packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
             static_cast<uLong>(rows.size()));
    packed.resize(size);
    return TBytes("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", "");
}
