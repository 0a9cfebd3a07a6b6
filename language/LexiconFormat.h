#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TLangTables;

// The file formats of the spell checker: compressed lexicons (".zlx"), word
// lists and the word-completion cache. Every reader takes untrusted bytes.

constexpr uint32_t kLexiconMagic = 0xBFE54C02u;
constexpr uint32_t kCacheMagic = 0xBFE54B04u;
constexpr size_t kLexiconHeaderSize = 24;
constexpr size_t kCacheHeaderSize = 20;
// No lexicon or cache unpacks to more than this.
constexpr uint32_t kMaxLexiconBytes = 64u << 20;
constexpr uint8_t kEntryEnd = 0x7F;
constexpr int32_t kNoEntry = static_cast<int32_t>(0x80000000u);

// A compressed lexicon expanded in memory: entry i is the zero-terminated
// text at Index[i]; with corrections, the word ends at the first zero and its
// corrections follow, zero-separated, up to Index[i + 1] - 1.
struct TCompressedLexicon {
    uint32_t Lcid = 0;
    bool HasCorrections = false;
    std::vector<uint32_t> Index; // entry count + 1
    std::string Text;
    // First and last entry of every first byte, both cases of a letter merged.
    std::array<int32_t, 256> First{};
    std::array<int32_t, 256> Last{};

    uint32_t Count() const { return Index.empty() ? 0 : static_cast<uint32_t>(Index.size() - 1); }
    std::string_view Word(uint32_t i) const { return {Text.data() + Index[i]}; }
    // The corrections of an entry; empty when it carries none.
    std::vector<std::string_view> Corrections(uint32_t i) const;
    bool HasCorrectionList(uint32_t i) const;
};

bool IsCompressedLexiconHeader(const uint8_t* data, size_t size);

// Expands a whole ".zlx" file. False, with the reason, on any damage: a bad
// magic, sizes beyond the limit or the inflated length, a record without its
// end byte, a shared prefix longer than the entry before, a wrong count.
bool ReadCompressedLexicon(std::string_view file, TCompressedLexicon& lexicon, std::string* error);

// Writes the entries, which must be in the order of the tables' Compare
// (corrections after a TAB, when hasCorrections), as a ".zlx" file.
std::string WriteCompressedLexicon(const std::vector<std::string>& entries, const TLangTables& tables,
                                   bool hasCorrections);

// A word list's lines without empty and comment ("#", ";") lines; lines end
// with CR, LF or CR LF. removed tells whether any line was dropped.
std::vector<std::string> ParseWordList(std::string_view text, bool& removed);
// The lines joined by CR LF, with no line end after the last.
std::string JoinWordList(const std::vector<std::string>& lines);

// Collected words and sequences with their counts, in their sorted order.
struct TCompletionCache {
    std::vector<std::pair<std::string, uint32_t>> Words;
    std::vector<std::pair<std::string, uint32_t>> Sequences;
};

struct TCacheHeader {
    uint32_t WordTextSize = 0;     // text length + 1
    uint32_t WordCountBytes = 0;   // words * 4
    uint32_t SequenceTextSize = 0; // text length + 1
    uint32_t SequenceCountBytes = 0;
};

// False for a file of 20 bytes or less or without the cache magic.
bool ReadCacheHeader(std::string_view file, TCacheHeader& header);
// The lists from a whole cache file; false on any damage (then both are empty).
bool ReadCompletionCache(std::string_view file, TCompletionCache& cache);
std::string WriteCompletionCache(const TCompletionCache& cache);
