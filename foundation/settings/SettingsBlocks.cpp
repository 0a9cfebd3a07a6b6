/*
 * Turns two per-document lists into compressed blocks and back, and drops stale entries from them.
 * Packing leaves out names that cannot be stored, front-codes the rest, lays names and data out as
 * length-prefixed bytes and runs zlib over the result; unpacking goes the opposite way and sorts
 * by name. Names and entries travel in two vectors joined by index, so both must keep the same
 * count and order. Pruning works on the unpacked list and asks the file system which files still
 * exist.
 */
#include "foundation/settings/SettingsBlocks.h"

#include "foundation/base/ZlibStream.h"
#include "foundation/settings/StoredFileNames.h"
#include "foundation/system/ProgramLocation.h"
#include "foundation/text/PrefixLists.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// Written at the head of the content, so a reader can step over records of another size; it has to
// equal the size of Record, which is copied out whole.
constexpr uint16_t kWritingRecordSize = 12;
constexpr int32_t kWritingDataDays = 180;

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads little-endian values without ever passing the end.
class TReader {
public:
    explicit TReader(const std::vector<uint8_t>& data) : m_data(data) {}
    // Subtracts rather than adding n to m_pos, so a huge length read from the data cannot wrap
    // around and pass the test.
    bool Has(size_t n) const { return m_pos <= m_data.size() && m_data.size() - m_pos >= n; }
    bool AtEnd() const { return m_pos >= m_data.size(); }
    // This and the reads below do not test the end themselves: the caller has to ask Has for the
    // full size first.
    uint8_t U8() { return m_data[m_pos++]; }
    uint16_t U16() {
        uint16_t v = static_cast<uint16_t>(m_data[m_pos] | m_data[m_pos + 1] << 8);
        m_pos += 2;
        return v;
    }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(m_data[m_pos + i]) << (8 * i);
        m_pos += 4;
        return v;
    }
    const uint8_t* Take(size_t n) {
        const uint8_t* p = m_data.data() + m_pos;
        m_pos += n;
        return p;
    }

private:
    const std::vector<uint8_t>& m_data;
    size_t m_pos = 0;
};

template <typename Entry>
std::vector<std::string> StoredNames(const std::vector<Entry>& entries) {
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const Entry& e : entries)
        names.push_back(EncodeStoredFileName(e.FileName));
    return PrefixCompressNames(names);
}

// Front coding refers to the previous name, so a name that does not fit its
// length byte is dropped before coding rather than written cut short.
template <typename Entry>
std::vector<Entry> Storable(const std::vector<Entry>& entries) {
    std::vector<Entry> out;
    for (const Entry& e : entries)
        if (!e.FileName.empty() && EncodeStoredFileName(e.FileName).size() <= 255)
            out.push_back(e);
    return out;
}

std::vector<std::string> ExpandNames(std::vector<std::string> names) {
    ExpandPrefixCompressedList(names);
    for (std::string& n : names)
        n = DecodeStoredFileName(n);
    return names;
}

template <typename Entry>
void SortByName(std::vector<Entry>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.FileName < b.FileName; });
}

bool Exists(const std::string& name) {
    std::error_code ec;
    return std::filesystem::exists(name, ec);
}

// Outside a portable copy only files on the program's drive are looked at:
// a file on a drive that is not mounted now is kept. On Linux the usual
// mount folders of removable and other drives count as other drives.
bool ShouldTest(const std::string& name) {
    if (IsPortable())
        return true;
    std::string drive = ProgramDrive();
    // The slash after the drive is required, so a drive "/vol/a" matches "/vol/a/x.txt" but not
    // "/vol/ab/x.txt".
    if (!drive.empty())
        return name.size() > drive.size() && name.compare(0, drive.size(), drive) == 0 && name[drive.size()] == '/';
    for (const char* other : {"/media/", "/run/media/", "/mnt/"})
        if (name.rfind(other, 0) == 0)
            return false;
    return true;
}

} // namespace

// Assembles bytes 8 to 11, lowest first: 10 27 00 00 in hex gives 10000.
int32_t TWritingDataEntry::DayNumber() const {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(Record[8 + i]) << (8 * i);
    return static_cast<int32_t>(v);
}

// Layout: the record size in two bytes, then for each entry a length byte, the coded name and the
// 12 record bytes. An entry with a 5-byte coded name takes 18 bytes.
std::vector<uint8_t> EncodeWritingData(const std::vector<TWritingDataEntry>& all) {
    std::vector<TWritingDataEntry> entries = Storable(all);
    std::vector<std::string> names = StoredNames(entries);
    std::vector<uint8_t> out;
    PutU16(out, kWritingRecordSize);
    for (size_t i = 0; i < entries.size(); ++i) {
        out.push_back(static_cast<uint8_t>(names[i].size()));
        out.insert(out.end(), names[i].begin(), names[i].end());
        out.insert(out.end(), entries[i].Record.begin(), entries[i].Record.end());
    }
    return out;
}

// Unlike the writing data there is no leading size: each entry carries its own 32-bit data length
// after the name, and an empty list encodes to no bytes.
std::vector<uint8_t> EncodeEbookMeta(const std::vector<TEbookMetaEntry>& all) {
    std::vector<TEbookMetaEntry> entries = Storable(all);
    std::vector<std::string> names = StoredNames(entries);
    std::vector<uint8_t> out;
    for (size_t i = 0; i < entries.size(); ++i) {
        out.push_back(static_cast<uint8_t>(names[i].size()));
        out.insert(out.end(), names[i].begin(), names[i].end());
        PutU32(out, static_cast<uint32_t>(entries[i].Data.size()));
        out.insert(out.end(), entries[i].Data.begin(), entries[i].Data.end());
    }
    return out;
}

std::vector<TWritingDataEntry> DecodeWritingData(const std::vector<uint8_t>& content) {
    std::vector<TWritingDataEntry> entries;
    std::vector<std::string> names;
    TReader in(content);
    if (!in.Has(2))
        return entries;
    uint16_t recordSize = in.U16();
    while (!in.AtEnd()) {
        if (!in.Has(1))
            break;
        uint8_t length = in.U8();
        // Name and record are tested together before either is taken, so a cut-off last entry is
        // dropped whole and both vectors stay the same length.
        if (!in.Has(length + size_t{recordSize}))
            break;
        const uint8_t* name = in.Take(length);
        names.emplace_back(reinterpret_cast<const char*>(name), length);
        TWritingDataEntry e;
        const uint8_t* record = in.Take(recordSize);
        // A longer stored record loses its tail and a shorter one leaves the remaining bytes zero:
        // with a stored size of 8 the day number reads as 0.
        std::copy(record, record + std::min<size_t>(recordSize, e.Record.size()), e.Record.begin());
        entries.push_back(e);
    }
    // Expansion needs the stored sequence, so sorting has to wait until the names are back in the
    // entries.
    names = ExpandNames(std::move(names));
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].FileName = names[i];
    SortByName(entries);
    return entries;
}

std::vector<TEbookMetaEntry> DecodeEbookMeta(const std::vector<uint8_t>& content) {
    std::vector<TEbookMetaEntry> entries;
    std::vector<std::string> names;
    TReader in(content);
    while (!in.AtEnd()) {
        if (!in.Has(1))
            break;
        uint8_t length = in.U8();
        if (!in.Has(length + size_t{4}))
            break;
        const uint8_t* name = in.Take(length);
        uint32_t size = in.U32();
        if (!in.Has(size))
            break;
        // Added only once the data is known to fit; a name pushed earlier would have no entry if
        // the loop ended at the size test.
        names.emplace_back(reinterpret_cast<const char*>(name), length);
        TEbookMetaEntry e;
        const uint8_t* data = in.Take(size);
        e.Data.assign(data, data + size);
        entries.push_back(std::move(e));
    }
    names = ExpandNames(std::move(names));
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].FileName = names[i];
    SortByName(entries);
    return entries;
}

std::vector<uint8_t> PackWritingData(const std::vector<TWritingDataEntry>& entries) {
    // Without this return an empty list would still produce a compressed block holding the record
    // size.
    if (entries.empty())
        return {};
    std::vector<uint8_t> content = EncodeWritingData(entries);
    return ZlibCompress(content.data(), content.size());
}

std::vector<uint8_t> PackEbookMeta(const std::vector<TEbookMetaEntry>& entries) {
    if (entries.empty())
        return {};
    std::vector<uint8_t> content = EncodeEbookMeta(entries);
    return ZlibCompress(content.data(), content.size());
}

std::vector<TWritingDataEntry> UnpackWritingData(const std::vector<uint8_t>& block) {
    std::vector<uint8_t> content;
    if (block.empty() || !ZlibDecompress(block.data(), block.size(), content))
        return {};
    return DecodeWritingData(content);
}

std::vector<TEbookMetaEntry> UnpackEbookMeta(const std::vector<uint8_t>& block) {
    std::vector<uint8_t> content;
    if (block.empty() || !ZlibDecompress(block.data(), block.size(), content))
        return {};
    return DecodeEbookMeta(content);
}

void PruneWritingData(std::vector<TWritingDataEntry>& entries, int32_t today) {
    std::erase_if(entries, [today](const TWritingDataEntry& e) {
        // The age test applies to files on absent drives too. With today at 10000 an entry of day
        // 9820 stays and one of day 9819 goes.
        return (ShouldTest(e.FileName) && !Exists(e.FileName)) || e.DayNumber() < today - kWritingDataDays;
    });
}

void PruneEbookMeta(std::vector<TEbookMetaEntry>& entries) {
    // These entries hold no day, so a missing file is the only reason to drop one.
    std::erase_if(entries, [](const TEbookMetaEntry& e) { return ShouldTest(e.FileName) && !Exists(e.FileName); });
}
