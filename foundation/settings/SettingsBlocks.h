#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Per-document data that the settings keep between runs, in two compressed
// blocks: "WritingData" (a 12-byte record per file: writing time and speed,
// the second 32-bit word is the day of last use as an approximate day
// number) and "EbookMeta" (a block of eBook details per file).
struct TWritingDataEntry {
    std::string FileName;
    std::array<uint8_t, 12> Record{};
    // Editing seconds, typed characters, then the day of the last save: the
    // day is the third 32-bit word.
    int32_t DayNumber() const;
};

struct TEbookMetaEntry {
    std::string FileName;
    std::vector<uint8_t> Data;
};

// The content before compression. Names are written as the settings store
// them and front-coded against the previous name; a name that would not fit
// its length byte is left out.
std::vector<uint8_t> EncodeWritingData(const std::vector<TWritingDataEntry>& entries);
std::vector<uint8_t> EncodeEbookMeta(const std::vector<TEbookMetaEntry>& entries);
// A damaged block gives the entries read before the damage, sorted by name.
std::vector<TWritingDataEntry> DecodeWritingData(const std::vector<uint8_t>& content);
std::vector<TEbookMetaEntry> DecodeEbookMeta(const std::vector<uint8_t>& content);

// The compressed forms as the settings keep them (through WriteBinary); an
// empty list is an empty block, a corrupt block gives nothing.
std::vector<uint8_t> PackWritingData(const std::vector<TWritingDataEntry>& entries);
std::vector<uint8_t> PackEbookMeta(const std::vector<TEbookMetaEntry>& entries);
std::vector<TWritingDataEntry> UnpackWritingData(const std::vector<uint8_t>& block);
std::vector<TEbookMetaEntry> UnpackEbookMeta(const std::vector<uint8_t>& block);

// Before a save: drops entries whose file is gone (outside a portable copy
// only files on the program's drive are looked at, so an absent removable
// drive loses nothing) and, for the writing data, entries last used more
// than 180 days before today.
void PruneWritingData(std::vector<TWritingDataEntry>& entries, int32_t todayDayNumber);
void PruneEbookMeta(std::vector<TEbookMetaEntry>& entries);
