#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Whole blocks in the zlib stream format (header, deflate data, adler-32).
std::vector<uint8_t> ZlibCompress(const uint8_t* data, size_t length);

// False for a damaged or truncated stream, and for one that would inflate
// beyond maxOutput bytes (untrusted input must not exhaust memory).
bool ZlibDecompress(const uint8_t* data, size_t length, std::vector<uint8_t>& out,
                    size_t maxOutput = size_t{256} << 20);
