#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

// The characters of a code page's single bytes (0 where a byte is none or
// only part of one).
std::array<char16_t, 256> SingleByteChars(uint32_t codePage);

// One collation weight per byte of a code page, from the locale's collator:
// the rank of the character among all bytes of the code page at secondary
// strength (accents count, case does not). Equal characters share a rank; 0
// stays for the end. At most 255 ranks, so each fits a byte.
std::array<uint16_t, 256> CollationWeightsFromCollator(const std::string& localeTag,
                                                       const std::array<char16_t, 256>& chars);

// The weights of every locale tag the language tables know, with its code
// page, made at build time from the same collator (qul_makecollation): a
// collator's rules and tailorings take about a megabyte to load, per
// language, while a row takes 256 bytes.
struct TBuiltCollation {
    const char* Tag;
    uint32_t CodePage;
    const uint8_t* Weights; // 256 of them
};
// Sorted by tag, then code page.
std::span<const TBuiltCollation> BuiltCollations();
