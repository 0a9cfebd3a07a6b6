/*
 * Finds resources in the built-in table, reads id-indexed string tables out of them, and adds
 * small helpers for screen, memory, word arrays and counting. A caller gets a block from
 * LoadResourceData and passes it to LookupIdText or LoadIdTable, which both read it through a
 * TIdTableView that checks the bounds. A resource that is not found travels on as an empty block
 * and ends as an empty result. GetWorkArea and SetWorkAreaSource share one stored function.
 */
#include "foundation/system/Resources.h"

#include "foundation/base/Arithmetic.h"

#include "foundation/system/BuiltInResources.h"
#include "foundation/system/Files.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <unistd.h>

namespace {

bool SameAsciiNoCase(const char* a, const std::string& b) {
    size_t n = std::strlen(a);
    if (n != b.size())
        return false;
    for (size_t i = 0; i < n; ++i) {
        // Unsigned bytes and a fold done by hand keep the result independent of the locale; bytes
        // from 0x80 up must match exactly.
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x -= 32;
        if (y >= 'a' && y <= 'z')
            y -= 32;
        if (x != y)
            return false;
    }
    return true;
}

uint32_t ReadDWord(const uint8_t* p) {
    // Built byte by byte, so p needs no alignment and the host's byte order does not matter: the
    // bytes 78 56 34 12 give 0x12345678.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The checked view of an id-indexed table. A count that does not fit the
// block leaves the view empty, so that nothing is read past the header.
class TIdTableView {
public:
    explicit TIdTableView(const TResourceBlock& table) : m_table(table) {
        if (!table.Data || table.Size < 4)
            return;
        int32_t n = static_cast<int32_t>(ReadDWord(table.Data));
        // The sum is done in 64 bits so that a huge count cannot wrap round and pass. Three
        // entries need 4 + 8 * 3 = 28 bytes.
        if (n < 0 || 4 + 8 * static_cast<uint64_t>(n) > table.Size)
            return;
        m_count = n;
    }

    int32_t Count() const { return m_count; }
    // k must lie in 0 to Count() - 1; it is not tested here, and the same holds for Text.
    int32_t Id(int32_t k) const { return static_cast<int32_t>(ReadDWord(m_table.Data + 4 + 4 * size_t(k))); }

    // False when the entry's text reaches outside the block.
    bool Text(int32_t k, std::string& text) const {
        uint32_t entry = ReadDWord(m_table.Data + 4 + 4 * (size_t(m_count) + size_t(k)));
        // An entry of 0x00001C05 means offset 28 and length 5, so the block must have at least 33
        // bytes. The 8-bit length limits a text to 255 bytes.
        uint32_t offset = entry >> 8, length = entry & 0xFF;
        if (uint64_t(offset) + length > m_table.Size)
            return false;
        text.assign(reinterpret_cast<const char*>(m_table.Data) + offset, length);
        return true;
    }

private:
    TResourceBlock m_table;
    int32_t m_count = 0;
};

} // namespace

TResourceBlock LoadResourceData(const std::string& name, const std::string& type) {
    for (size_t i = 0; i < kBuiltInResourceCount; ++i) {
        const TBuiltInResource& r = kBuiltInResources[i];
        if (SameAsciiNoCase(r.Name, name) && SameAsciiNoCase(r.Type, type))
            return {r.Data, r.Size};
    }
    return {};
}

bool SaveResourceToFile(const std::string& name, const std::string& type,
                        const std::string& fileName) {
    TResourceBlock block = LoadResourceData(name, type);
    if (!block.Data)
        return false;
    try {
        return SaveStringToFile(fileName, std::string(reinterpret_cast<const char*>(block.Data), block.Size));
    } catch (const std::exception&) {
        return false;
    }
}

std::string LookupIdText(const TResourceBlock& table, int32_t id) {
    TIdTableView view(table);
    int32_t low = 0, high = view.Count() - 1;
    while (low <= high) {
        int32_t middle = low + (high - low) / 2;
        int32_t at = view.Id(middle);
        if (at < id) {
            low = middle + 1;
        } else if (at > id) {
            high = middle - 1;
        } else {
            std::string text;
            // When Text fails, text stays empty, so a damaged entry looks the same to the caller
            // as a missing id.
            view.Text(middle, text);
            return text;
        }
    }
    return {};
}

void LoadIdTable(const TResourceBlock& table, std::vector<TIdText>& list) {
    list.clear();
    TIdTableView view(table);
    for (int32_t k = 0; k < view.Count(); ++k) {
        TIdText item{view.Id(k), {}};
        // Entries that fail are left out and the rest close up, so a position in the list can
        // differ from the position in the table.
        if (view.Text(k, item.Text))
            list.push_back(std::move(item));
    }
}

int32_t MulDivPercent(int32_t value, int32_t percent) { return MulDiv(value, percent, 100); }

namespace {

std::function<platform::TScreenRect()>& WorkAreaSource() {
    static std::function<platform::TScreenRect()> source;
    return source;
}

} // namespace

void GetWorkArea(platform::TScreenRect& rect) {
    // An empty std::function tests false, so installing one switches back to the primary screen.
    rect = WorkAreaSource() ? WorkAreaSource()() : platform::PrimaryWorkArea();
}

void SetWorkAreaSource(std::function<platform::TScreenRect()> source) { WorkAreaSource() = std::move(source); }

int32_t ThemedPaddedBorderWidth() { return 0; }

int32_t TotalPhysicalMemory() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 for a value it cannot tell; the memory is then reported as the largest
    // number, not as 0.
    if (pages <= 0 || pageSize <= 0)
        return std::numeric_limits<int32_t>::max();
    uint64_t bytes = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
    if (bytes > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(bytes);
}

void FillDWords(uint32_t* words, int32_t count, uint32_t value) {
    for (int32_t i = 0; i < count; ++i)
        words[i] = value;
}

void FillUndefined(uint32_t* words, int32_t count) { FillDWords(words, count, kUndefinedFormatValue); }

void MoveDWords(const uint32_t* source, uint32_t* destination, int32_t count) {
    // Without the test a negative count would become an enormous size_t.
    if (count > 0)
        std::memmove(destination, source, static_cast<size_t>(count) * sizeof(uint32_t));
}

TFrequencyMemList::TFrequencyMemList(size_t recordSize) : m_recordSize(recordSize) {}

int TFrequencyMemList::IndexOf(const void* record) const {
    // The comparison covers the whole record, padding bytes included, so two records with equal
    // fields but different padding count as different.
    for (int i = Count() - 1; i >= 0; --i)
        if (std::memcmp(m_records[size_t(i)].data(), record, m_recordSize) == 0)
            return i;
    return -1;
}

void TFrequencyMemList::Add(const void* record, int32_t weight) {
    int i = IndexOf(record);
    if (i >= 0) {
        m_counts[size_t(i)] += weight;
        if (m_counts[size_t(i)] > m_maxCount) {
            m_maxCount = m_counts[size_t(i)];
            m_maxIndex = i;
        }
        return;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(record);
    m_records.emplace_back(bytes, bytes + m_recordSize);
    m_counts.push_back(weight);
    // Count() already includes the new record here. The first record leads even with a weight of
    // 0, which is not above the starting maximum of 0. After that a strict comparison decides: A
    // with 3, then B with 3, leaves A in front.
    if (Count() == 1 || weight > m_maxCount) {
        m_maxCount = weight;
        m_maxIndex = Count() - 1;
    }
}

const uint8_t* TFrequencyMemList::Record(int index) const {
    if (index < 0 || index >= Count())
        throw std::out_of_range("TFrequencyMemList::Record");
    return m_records[size_t(index)].data();
}

int32_t TFrequencyMemList::RecordCount(int index) const {
    if (index < 0 || index >= Count())
        throw std::out_of_range("TFrequencyMemList::RecordCount");
    return m_counts[size_t(index)];
}
