#pragma once

#include "platform/WorkArea.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The program's built-in resources, the id-indexed string tables that several
// of them share, and small services used across the subsystems.

// --- Built-in resources -------------------------------------------------------

// A resource's bytes inside the program: read-only, never freed, valid for the
// whole run. Data is null and Size 0 for a resource the program lacks.
struct TResourceBlock {
    const uint8_t* Data = nullptr;
    uint32_t Size = 0;
};

// The resource of that name and type ("EVENTNAMES", "EVENTNAMES"; "NORMAL",
// "DOCTEMPLATE"). Names and types match without regard to ASCII case.
TResourceBlock LoadResourceData(const std::string& name, const std::string& type);

// Writes the resource's bytes as the whole file. False, with nothing reported,
// when the resource is missing (then no file is made) or the file could not
// be written.
bool SaveResourceToFile(const std::string& name, const std::string& type,
                        const std::string& fileName);

// --- Id-indexed string tables ---------------------------------------------------
//
// Little-endian 32-bit numbers: the count N, N strictly ascending signed ids,
// N entries (byte offset of the text << 8 | its length), then the texts in
// code page 1252. A table is read as untrusted bytes: a count, offset or
// length that reaches outside the block makes the entry (or, for the count,
// the whole table) count as absent.

// The text of the entry with that id; empty when there is none.
std::string LookupIdText(const TResourceBlock& table, int32_t id);

struct TIdText {
    int32_t Id;
    std::string Text;
};

// Clears the list and appends every entry in table order.
void LoadIdTable(const TResourceBlock& table, std::vector<TIdText>& list);

// --- Small services ---------------------------------------------------------------

// value * percent / 100 rounded to the nearest integer, halves away from
// zero; -1 when the result does not fit 32 bits, as the system routine does.
int32_t MulDivPercent(int32_t value, int32_t percent);

// The work area of the main window's monitor: that screen without the
// desktop's panels; the primary screen's while there is no main window.
void GetWorkArea(platform::TScreenRect& rect);
// The main window installs its monitor's work area here.
void SetWorkAreaSource(std::function<platform::TScreenRect()> source);

// The window manager draws the frames here, so no themed padded border is
// added to window sizes: always 0.
int32_t ThemedPaddedBorderWidth();

// The machine's physical memory in bytes; 2147483647 when that is more than a
// positive 32-bit number holds.
int32_t TotalPhysicalMemory();

// Count 32-bit words from the pointer; nothing for a count of 0 or less.
void FillDWords(uint32_t* words, int32_t count, uint32_t value);
// The format records' undefined value 0x80000000 in every word.
void FillUndefined(uint32_t* words, int32_t count);
// Overlapping ranges are copied as if through a temporary copy.
void MoveDWords(const uint32_t* source, uint32_t* destination, int32_t count);

constexpr uint32_t kUndefinedFormatValue = 0x80000000u;

// --- Frequency list ---------------------------------------------------------------

// A counted set of fixed-size records, to find the most frequent one (the
// prevailing paragraph or character format of a document).
class TFrequencyMemList {
public:
    explicit TFrequencyMemList(size_t recordSize);

    // Adds the weight to the count of the byte-equal record, or appends a copy
    // of the record with the weight as its count. The highest count wins; a
    // tie keeps the earlier record.
    void Add(const void* record, int32_t weight);

    // The last byte-equal record; -1 when none.
    int IndexOf(const void* record) const;

    int Count() const { return static_cast<int>(m_counts.size()); }
    size_t RecordSize() const { return m_recordSize; }
    // Index outside the list throws std::out_of_range.
    const uint8_t* Record(int index) const;
    int32_t RecordCount(int index) const;

    // The highest count and the index of its record; -1 while empty.
    int32_t MaxCount() const { return m_maxCount; }
    int MaxIndex() const { return m_maxIndex; }

private:
    std::vector<std::vector<uint8_t>> m_records;
    std::vector<int32_t> m_counts;
    size_t m_recordSize;
    int32_t m_maxCount = 0;
    int m_maxIndex = -1;
};
