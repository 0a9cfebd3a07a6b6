/*
 * Reads and writes compound files, which hold a tree of named storages and streams in one file,
 * and the property sets kept in such streams. The reader's Open loads the FAT before the
 * directory, because the directory's sectors are found through the FAT; the mini FAT and mini
 * stream wait until a small stream is first read. Streams are then looked up by path and read
 * along their sector chains. The writer collects nodes in memory, and Build lays them out as a
 * complete file image with 512-byte sectors.
 */
#include "foundation/base/CompoundFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace {

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Joining the bytes by shifts gives the same value on any machine and lets p point to an unaligned
// address.
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
// Put16 and Put32 overwrite bytes in place, so the buffer must already be long enough; Append32
// makes it grow.
void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Append32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The sector count is clamped to this value, so a real sector number cannot be mistaken for one of
// the marks below.
constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr uint32_t kDifatSector = 0xFFFFFFFC;
constexpr uint32_t kFatSector = 0xFFFFFFFD;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
// The FAT sector numbers start at 0x4C of the header, and 109 of them fill it exactly: 76 + 4 *
// 109 = 512.
constexpr size_t kHeaderDifat = 109;
constexpr size_t kDirEntrySize = 128;
constexpr size_t kMiniSectorSize = 64;
// These two limits bound the memory that the chains of a damaged file can claim.
constexpr size_t kMaxDirectoryBytes = 16u << 20;
constexpr size_t kMaxMiniFatBytes = 16u << 20;

// Sorting and lookup both fold case through this function, so they agree on which names are equal.
// Letters outside a to z are compared as they are.
char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// The order of siblings in a storage's tree: shorter names first, then by
// upper-cased characters.
bool NameLess(std::u16string_view a, std::u16string_view b) {
    // Length decides before any letter does, so "Zoo" comes before "Alpha".
    if (a.size() != b.size())
        return a.size() < b.size();
    for (size_t i = 0; i < a.size(); ++i) {
        const char16_t x = UpperAscii(a[i]);
        const char16_t y = UpperAscii(b[i]);
        if (x != y)
            return x < y;
    }
    return false;
}

} // namespace

bool SameCompoundName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    return true;
}

// --- Reading ------------------------------------------------------------------------------

bool TCompoundReader::Open(const TByteSource& source) {
    // Everything from an earlier file is dropped first, so a reader can be opened again. Later
    // reads go through m_source, so its memory or descriptor must stay valid as long as the reader
    // is used.
    m_source = source;
    m_fat.clear();
    m_miniFat.clear();
    m_miniStream.clear();
    m_miniLoaded = false;
    m_entries.clear();
    uint8_t h[512];
    if (m_source.Size < 512 || !m_source.Read(0, h, sizeof h) ||
        std::memcmp(h, kCompoundSignature, sizeof kCompoundSignature) != 0)
        return false;
    // Sector sizes are powers of two: 9 gives 512 bytes and 12 gives 4096. The mini sector shift
    // must be 6, since kMiniSectorSize is fixed at 64.
    const uint16_t shift = Le16(h + 0x1E);
    if ((shift != 9 && shift != 12) || Le16(h + 0x20) != 6)
        return false;
    m_sectorSize = size_t(1) << shift;
    // The header takes up the first sector and the rest is rounded up. A file of 1300 bytes with
    // 512-byte sectors has (1300 - 512 + 511) / 512 = 2, the second one cut short.
    const int64_t sectors = (m_source.Size - static_cast<int64_t>(m_sectorSize) + static_cast<int64_t>(m_sectorSize) - 1) /
                            static_cast<int64_t>(m_sectorSize);
    m_sectorCount = static_cast<uint32_t>(std::clamp<int64_t>(sectors, 0, kMaxRegularSector));
    m_firstDirSector = Le32(h + 0x30);
    m_miniCutoff = Le32(h + 0x38);
    m_firstMiniFatSector = Le32(h + 0x3C);
    m_miniFatSectors = Le32(h + 0x40);
    return LoadFat(h) && LoadDirectory();
}

// The buffer must hold a full sector. Marks such as kEndOfChain lie above the sector count and are
// refused here too.
bool TCompoundReader::ReadSector(uint32_t sector, uint8_t* into) const {
    if (sector >= m_sectorCount)
        return false;
    // Sector 0 begins after the header's sector, so with 512-byte sectors number 3 is at 2048.
    const int64_t offset = (int64_t(sector) + 1) * static_cast<int64_t>(m_sectorSize);
    if (offset + static_cast<int64_t>(m_sectorSize) > m_source.Size) {
        // The last sector may be cut short by the end of the file.
        std::fill(into, into + m_sectorSize, 0);
        return m_source.Read(offset, into, static_cast<size_t>(m_source.Size - offset));
    }
    return m_source.Read(offset, into, m_sectorSize);
}

// Gathers the numbers of the FAT's own sectors, first from the header and then from the DIFAT
// chain, and reads those sectors in that order. Afterwards m_fat[i] holds the sector that follows
// sector i, so the order must be kept.
bool TCompoundReader::LoadFat(const uint8_t* header) {
    // A FAT with more sectors than the file has cannot be genuine, and the check bounds the memory
    // taken below.
    const uint32_t fatSectors = Le32(header + 0x2C);
    if (fatSectors == 0 || fatSectors > m_sectorCount)
        return false;
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < kHeaderDifat && ids.size() < fatSectors; ++i)
        ids.push_back(Le32(header + 0x4C + 4 * i));
    uint32_t difat = Le32(header + 0x44);
    std::vector<uint8_t> sector(m_sectorSize);
    // The last number in a DIFAT sector links to the next one, so a 512-byte sector lists 127 FAT
    // sectors.
    const size_t perDifat = m_sectorSize / 4 - 1;
    for (uint32_t steps = 0; ids.size() < fatSectors; ++steps) {
        if (steps >= m_sectorCount || !ReadSector(difat, sector.data()))
            return false;
        for (size_t i = 0; i < perDifat && ids.size() < fatSectors; ++i)
            ids.push_back(Le32(sector.data() + 4 * i));
        difat = Le32(sector.data() + 4 * perDifat);
    }
    m_fat.reserve(ids.size() * (m_sectorSize / 4));
    for (uint32_t id : ids) {
        if (!ReadSector(id, sector.data()))
            return false;
        for (size_t i = 0; i < m_sectorSize / 4; ++i)
            m_fat.push_back(Le32(sector.data() + 4 * i));
    }
    return true;
}

// Follows a chain of regular sectors for `want` bytes; a chain that loops or
// leaves the table fails, and so does one that ends early when `exact`.
bool TCompoundReader::ReadChain(uint32_t sector, size_t want, bool exact, std::vector<uint8_t>& out) const {
    out.clear();
    std::vector<uint8_t> buffer(m_sectorSize);
    std::vector<bool> seen(m_fat.size(), false);
    while (out.size() < want) {
        // The directory and the mini FAT pass an upper limit as `want`, so meeting the end mark is
        // normal for them. Streams pass their size, and an early end then means missing data.
        if (sector == kEndOfChain)
            return !exact;
        if (sector >= m_fat.size() || seen[sector] || !ReadSector(sector, buffer.data()))
            return false;
        seen[sector] = true;
        // The last sector gives only the part still wanted: 1300 bytes are taken as 512, 512 and
        // 276.
        const size_t take = std::min(m_sectorSize, want - out.size());
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(take));
        sector = m_fat[sector];
    }
    return true;
}

// Decodes the directory entries first and then walks the trees they form. Indexes into m_entries
// are the entry numbers used in the file, so entries must not be removed or reordered.
bool TCompoundReader::LoadDirectory() {
    std::vector<uint8_t> dir;
    if (!ReadChain(m_firstDirSector, kMaxDirectoryBytes, false, dir) || dir.size() < kDirEntrySize)
        return false;
    const size_t count = dir.size() / kDirEntrySize;
    m_entries.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = dir.data() + i * kDirEntrySize;
        TCompoundEntry& entry = m_entries[i];
        const uint16_t bytes = Le16(e + 0x40);
        const uint8_t type = e[0x42];
        // An entry of another type keeps its default values but still occupies its index.
        if (type != 1 && type != 2 && type != 5)
            continue;
        entry.Type = static_cast<TCompoundEntryType>(type);
        // The length counts bytes and includes the closing zero: 10 bytes are 5 units, of which 4
        // become the name. A length out of range leaves the name empty.
        if (bytes >= 2 && bytes <= 64)
            for (size_t k = 0; k + 1 < bytes / 2u; ++k)
                entry.Name.push_back(static_cast<char16_t>(Le16(e + 2 * k)));
        // Left and Right lead to siblings in the same storage, while Child is the top of a
        // storage's own tree.
        entry.Left = Le32(e + 0x44);
        entry.Right = Le32(e + 0x48);
        entry.Child = Le32(e + 0x4C);
        entry.Start = Le32(e + 0x74);
        entry.Size = Le32(e + 0x78);
    }
    if (m_entries[0].Type != TCompoundEntryType::Root)
        return false;
    // Parents, walking each storage's tree once; an entry reached twice is
    // left where it was first found.
    std::vector<bool> seen(count, false);
    seen[0] = true;
    // The outer stack holds storages whose children are still to be visited, the inner one the
    // siblings within one storage. Explicit stacks keep a very deep tree from exhausting the call
    // stack.
    std::vector<uint32_t> storages{0};
    while (!storages.empty()) {
        const uint32_t storage = storages.back();
        storages.pop_back();
        std::vector<uint32_t> pending{m_entries[storage].Child};
        while (!pending.empty()) {
            const uint32_t id = pending.back();
            pending.pop_back();
            // kNoStream is far above the count, so missing links end here as well as bad ones. The
            // `seen` test stops links that form a loop.
            if (id >= count || seen[id] || m_entries[id].Type == TCompoundEntryType::Empty)
                continue;
            seen[id] = true;
            m_entries[id].Parent = storage;
            pending.push_back(m_entries[id].Left);
            pending.push_back(m_entries[id].Right);
            if (m_entries[id].Type == TCompoundEntryType::Storage)
                storages.push_back(id);
        }
    }
    // Entries outside the tree cannot be found by name.
    for (size_t i = 1; i < count; ++i)
        if (!seen[i])
            m_entries[i].Type = TCompoundEntryType::Empty;
    return true;
}

// Visits the left subtree, the entry and then the right subtree, which gives name order when the
// file's tree is sorted.
std::vector<uint32_t> TCompoundReader::Children(uint32_t storage) const {
    std::vector<uint32_t> result;
    if (storage >= m_entries.size())
        return result;
    // In-order walk of the sibling tree, each entry at most once.
    std::vector<bool> seen(m_entries.size(), false);
    std::vector<uint32_t> stack;
    uint32_t id = m_entries[storage].Child;
    while (true) {
        // The parent test keeps the walk out of entries that LoadDirectory assigned to another
        // storage.
        while (id < m_entries.size() && !seen[id] && m_entries[id].Type != TCompoundEntryType::Empty &&
               m_entries[id].Parent == storage) {
            seen[id] = true;
            stack.push_back(id);
            id = m_entries[id].Left;
        }
        if (stack.empty())
            break;
        const uint32_t top = stack.back();
        stack.pop_back();
        result.push_back(top);
        id = m_entries[top].Right;
    }
    return result;
}

// Returns the entry's index, 0 for an empty path, which means the root, and -1 when a part is
// missing. For "A/B" the first round finds storage A among the root's children and the second
// looks for B inside it.
int32_t TCompoundReader::Find(std::u16string_view path) const {
    uint32_t storage = 0;
    while (!path.empty()) {
        const size_t slash = path.find(u'/');
        const std::u16string_view name = path.substr(0, slash);
        int32_t found = -1;
        // The children are compared one by one instead of descending by name order, so a tree
        // sorted in some other way can still be searched.
        for (uint32_t child : Children(storage))
            if (SameCompoundName(m_entries[child].Name, name)) {
                found = static_cast<int32_t>(child);
                break;
            }
        if (found < 0)
            return -1;
        if (slash == std::u16string_view::npos)
            return found;
        // Only a storage can have further path parts below it.
        if (m_entries[static_cast<size_t>(found)].Type != TCompoundEntryType::Storage)
            return -1;
        storage = static_cast<uint32_t>(found);
        path.remove_prefix(slash + 1);
    }
    return 0;
}

// Small streams share one larger stream, the mini stream, which is cut into 64-byte sectors with a
// FAT of their own. Both are loaded together on first need and kept until the next Open.
bool TCompoundReader::LoadMiniStream() {
    if (m_miniLoaded)
        return true;
    std::vector<uint8_t> bytes;
    const size_t miniFatBytes = std::min<size_t>(size_t(m_miniFatSectors) * m_sectorSize, kMaxMiniFatBytes);
    if (!ReadChain(m_firstMiniFatSector, miniFatBytes, false, bytes))
        return false;
    m_miniFat.resize(bytes.size() / 4);
    for (size_t i = 0; i < m_miniFat.size(); ++i)
        m_miniFat[i] = Le32(bytes.data() + 4 * i);
    // The root entry's start and size describe the mini stream, not data of the root itself.
    const TCompoundEntry& root = m_entries[0];
    if (root.Size > kCompoundMaxStreamSize || !ReadChain(root.Start, root.Size, true, m_miniStream))
        return false;
    // The flag is set last, so a load that failed is tried again at the next read.
    m_miniLoaded = true;
    return true;
}

// Reads the stream up to `limit` bytes. On failure `out` may hold part of the data, so the result
// must be checked before it is used.
bool TCompoundReader::ReadEntry(uint32_t index, std::vector<uint8_t>& out, size_t limit) const {
    out.clear();
    if (index >= m_entries.size() || m_entries[index].Type != TCompoundEntryType::Stream)
        return false;
    const TCompoundEntry& e = m_entries[index];
    if (e.Size > kCompoundMaxStreamSize)
        return false;
    const size_t want = std::min<size_t>(limit, e.Size);
    // The full size decides where the stream lives, not the part wanted: with a cutoff of 4096, a
    // stream of 10000 bytes read with limit 100 is still in regular sectors.
    if (e.Size >= m_miniCutoff)
        return ReadChain(e.Start, want, true, out);
    // The first small stream fills the reader's cache even though this method is const.
    if (!const_cast<TCompoundReader*>(this)->LoadMiniStream())
        return false;
    std::vector<bool> seen(m_miniFat.size(), false);
    uint32_t sector = e.Start;
    while (out.size() < want) {
        if (sector >= m_miniFat.size() || seen[sector])
            return false;
        seen[sector] = true;
        // Mini sectors are counted from the start of the mini stream, with no header before them:
        // number 3 begins at 192.
        const size_t at = size_t(sector) * kMiniSectorSize;
        if (at + kMiniSectorSize > m_miniStream.size())
            return false;
        const size_t take = std::min(kMiniSectorSize, want - out.size());
        out.insert(out.end(), m_miniStream.begin() + static_cast<std::ptrdiff_t>(at),
                   m_miniStream.begin() + static_cast<std::ptrdiff_t>(at + take));
        sector = m_miniFat[sector];
    }
    return true;
}

// Prepares a stream for reading at any offset: a small one is loaded whole, a big one gets a list
// of its sectors. The stream keeps a pointer to this reader, which must outlive it and stay open
// on the same source.
bool TCompoundReader::OpenStream(std::u16string_view path, TCompoundStream& stream) const {
    stream = TCompoundStream();
    stream.m_reader = this;
    const int32_t index = Find(path);
    // Index 0 is the root, which is not a stream, so it is refused together with -1.
    if (index <= 0 || m_entries[static_cast<size_t>(index)].Type != TCompoundEntryType::Stream)
        return false;
    const TCompoundEntry& e = m_entries[static_cast<size_t>(index)];
    if (e.Size > kCompoundMaxStreamSize)
        return false;
    stream.m_size = e.Size;
    if (e.Size < m_miniCutoff)
        return ReadEntry(static_cast<uint32_t>(index), stream.m_whole);
    // The whole chain is checked now, as a whole reading checks it: every
    // sector in the file, none met twice, enough of them for the size.
    const size_t count = (size_t{e.Size} + m_sectorSize - 1) / m_sectorSize;
    std::vector<bool> seen(m_fat.size(), false);
    uint32_t sector = e.Start;
    stream.m_sectors.reserve(count);
    while (stream.m_sectors.size() < count) {
        // The FAT may have entries beyond the end of the file, so the number is checked against
        // both the table and the sector count.
        if (sector >= m_fat.size() || sector >= m_sectorCount || seen[sector])
            return false;
        seen[sector] = true;
        stream.m_sectors.push_back(sector);
        sector = m_fat[sector];
    }
    return true;
}

bool TCompoundStream::Read(uint64_t offset, size_t count, uint8_t* into) const {
    // Comparing with what remains after the offset avoids an overflowing sum.
    if (offset > m_size || count > m_size - offset)
        return false;
    // Only a big stream has a sector list; a small one is served from m_whole below.
    if (!m_sectors.empty()) {
        const size_t size = m_reader->m_sectorSize;
        while (count > 0) {
            // Sectors that follow each other in the file are read in one go.
            size_t index = static_cast<size_t>(offset / size);
            // With 512-byte sectors, offset 1300 falls in the third sector at position 276, which
            // leaves 236 bytes in it.
            const size_t within = static_cast<size_t>(offset % size);
            size_t run = size - within;
            // For sectors 7, 8 and 20, a read of all three fetches 7 and 8 together as 1024 bytes
            // and 20 on its own. A run stops growing once it reaches 1 MiB.
            while (run < count && index + 1 < m_sectors.size() && m_sectors[index + 1] == m_sectors[index] + 1 &&
                   run < (size_t{1} << 20)) {
                run += size;
                ++index;
            }
            const size_t take = std::min(run, count);
            // The first sector is worked out from the offset again, because `index` has moved to
            // the end of the run.
            const int64_t at = (int64_t(m_sectors[static_cast<size_t>(offset / size)]) + 1) * static_cast<int64_t>(size) +
                               static_cast<int64_t>(within);
            const TByteSource& source = m_reader->m_source;
            if (at + static_cast<int64_t>(take) > source.Size) {
                // The last sector may be cut short by the end of the file.
                const int64_t have = std::max<int64_t>(0, source.Size - at);
                std::fill(into + have, into + take, 0);
                if (have > 0 && !source.Read(at, into, static_cast<size_t>(have)))
                    return false;
            } else if (!source.Read(at, into, take)) {
                return false;
            }
            into += take;
            offset += take;
            count -= take;
        }
        return true;
    }
    if (m_whole.size() < m_size)
        return false;
    std::copy_n(m_whole.begin() + static_cast<std::ptrdiff_t>(offset), count, into);
    return true;
}

bool TCompoundReader::ReadStream(std::u16string_view path, std::vector<uint8_t>& out, size_t limit) const {
    out.clear();
    const int32_t index = Find(path);
    return index > 0 && ReadEntry(static_cast<uint32_t>(index), out, limit);
}

// --- Writing ------------------------------------------------------------------------------

size_t TCompoundWriter::NodeOf(std::u16string_view path, bool lastIsStorage) {
    // Walks the path from the root, node 0, and creates the parts that do not exist yet. Nodes
    // refer to each other by index, and Build later uses the same indexes as directory entry
    // numbers.
    size_t node = 0;
    while (!path.empty()) {
        const size_t slash = path.find(u'/');
        // A directory entry has 64 bytes for the name, which is 31 characters and a closing zero.
        // Names that agree in their first 31 characters therefore lead to the same node.
        const std::u16string_view name = path.substr(0, slash).substr(0, 31);
        // A part followed by a slash must be a storage; the caller decides about the last one.
        const bool storage = slash != std::u16string_view::npos || lastIsStorage;
        size_t found = SIZE_MAX;
        for (size_t child : m_nodes[node].Children)
            if (SameCompoundName(m_nodes[child].Name, name)) {
                found = child;
                break;
            }
        if (found == SIZE_MAX) {
            m_nodes.push_back(TNode{std::u16string(name), storage, {}, {}});
            found = m_nodes.size() - 1;
            m_nodes[node].Children.push_back(found);
        }
        node = found;
        if (slash == std::u16string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return node;
}

void TCompoundWriter::AddStorage(std::u16string_view path) { NodeOf(path, true); }

// Data added earlier under the same path is replaced.
void TCompoundWriter::AddStream(std::u16string_view path, std::vector<uint8_t> data) {
    m_nodes[NodeOf(path, false)].Data = std::move(data);
}

// A path that is new gets an empty stream, which the caller can fill through the reference.
std::vector<uint8_t>& TCompoundWriter::Stream(std::u16string_view path) { return m_nodes[NodeOf(path, false)].Data; }

// The order of the steps matters: the directory records where streams start, so they are placed
// before it, and the FAT comes after the directory because it must cover that too.
std::vector<uint8_t> TCompoundWriter::Build() const {
    constexpr size_t kSector = 512;
    constexpr size_t kPerFat = kSector / 4;
    // The same value goes into the header, where a reader takes it to decide between the mini
    // stream and regular sectors.
    constexpr uint32_t kCutoff = 4096;
    const size_t n = m_nodes.size();
    // Empty streams get no sectors and keep this mark as their start.
    std::vector<uint32_t> start(n, kEndOfChain);

    // Small streams go into the mini stream, 64 bytes a sector.
    std::vector<uint8_t> mini;
    std::vector<uint32_t> miniFat;
    for (size_t i = 1; i < n; ++i) {
        const TNode& node = m_nodes[i];
        if (node.IsStorage || node.Data.empty() || node.Data.size() >= kCutoff)
            continue;
        const size_t sectors = (node.Data.size() + kMiniSectorSize - 1) / kMiniSectorSize;
        // The next free mini sector is the stream's first. For a first stream of 100 bytes the
        // table becomes 1, end mark, and the mini stream grows to 128 bytes.
        start[i] = static_cast<uint32_t>(miniFat.size());
        for (size_t s = 0; s < sectors; ++s)
            miniFat.push_back(s + 1 < sectors ? static_cast<uint32_t>(miniFat.size() + 1) : kEndOfChain);
        mini.insert(mini.end(), node.Data.begin(), node.Data.end());
        // Padding to a full mini sector makes the next stream start where its number says.
        mini.resize(miniFat.size() * kMiniSectorSize, 0);
    }

    // Regular sectors: big streams, the mini stream, the mini FAT, the directory.
    std::vector<uint8_t> body;
    std::vector<uint32_t> fat;
    // Appends the data in consecutive sectors, chains them in the FAT and returns the first
    // number. `body` and `fat` grow in step, one entry for each 512 bytes, so the FAT's size is
    // also the next free sector.
    auto place = [&](const std::vector<uint8_t>& data) -> uint32_t {
        if (data.empty())
            return kEndOfChain;
        const uint32_t first = static_cast<uint32_t>(fat.size());
        const size_t sectors = (data.size() + kSector - 1) / kSector;
        for (size_t s = 0; s < sectors; ++s)
            fat.push_back(s + 1 < sectors ? static_cast<uint32_t>(fat.size() + 1) : kEndOfChain);
        body.insert(body.end(), data.begin(), data.end());
        body.resize(fat.size() * kSector, 0);
        return first;
    };
    for (size_t i = 1; i < n; ++i)
        if (!m_nodes[i].IsStorage && m_nodes[i].Data.size() >= kCutoff)
            start[i] = place(m_nodes[i].Data);
    // The mini stream is stored like a big stream, even when it is shorter than the cutoff.
    const uint32_t miniStreamStart = place(mini);
    std::vector<uint8_t> miniFatBytes;
    for (uint32_t v : miniFat)
        Append32(miniFatBytes, v);
    const uint32_t miniFatStart = place(miniFatBytes);
    const uint32_t miniFatSectors = static_cast<uint32_t>((miniFatBytes.size() + kSector - 1) / kSector);

    // Directory: the root, then every node; siblings form a balanced tree in
    // name order (all black, which any red-black reader accepts).
    std::vector<uint8_t> dir(((n + 3) / 4) * 4 * kDirEntrySize, 0);
    std::vector<uint32_t> left(n, kNoStream), right(n, kNoStream), child(n, kNoStream);
    for (size_t i = 0; i < n; ++i) {
        std::vector<size_t> kids = m_nodes[i].Children;
        std::sort(kids.begin(), kids.end(),
                  [&](size_t a, size_t b) { return NameLess(m_nodes[a].Name, m_nodes[b].Name); });
        // The middle name becomes the top of each range, so A, B and C give B with A on its left
        // and C on its right. Halving keeps the tree as shallow as possible.
        std::function<uint32_t(size_t, size_t)> tree = [&](size_t lo, size_t hi) -> uint32_t {
            if (lo >= hi)
                return kNoStream;
            const size_t mid = (lo + hi) / 2;
            const size_t id = kids[mid];
            left[id] = tree(lo, mid);
            right[id] = tree(mid + 1, hi);
            return static_cast<uint32_t>(id);
        };
        child[i] = tree(0, kids.size());
    }
    // Four 128-byte entries fill a sector, so five nodes give eight entries. The three unused ones
    // stay zero except for their links, because 0 would point to the root.
    for (size_t i = 0; i < dir.size() / kDirEntrySize; ++i) {
        const size_t at = i * kDirEntrySize;
        Put32(dir, at + 0x44, kNoStream);
        Put32(dir, at + 0x48, kNoStream);
        Put32(dir, at + 0x4C, kNoStream);
        if (i >= n)
            continue;
        const TNode& node = m_nodes[i];
        for (size_t k = 0; k < node.Name.size(); ++k)
            Put16(dir, at + 2 * k, node.Name[k]);
        // The length is in bytes and counts the closing zero, so 4 characters give 10, as
        // LoadDirectory expects.
        Put16(dir, at + 0x40, static_cast<uint32_t>((node.Name.size() + 1) * 2));
        // The root is 5, a storage 1 and a stream 2, the same values the reader accepts.
        dir[at + 0x42] = i == 0 ? 5 : node.IsStorage ? 1 : 2;
        dir[at + 0x43] = 1;
        Put32(dir, at + 0x44, left[i]);
        Put32(dir, at + 0x48, right[i]);
        Put32(dir, at + 0x4C, child[i]);
        // The root's start and size lead to the mini stream; LoadMiniStream finds it through them.
        if (i == 0) {
            Put32(dir, at + 0x74, miniStreamStart);
            Put32(dir, at + 0x78, static_cast<uint32_t>(mini.size()));
        } else if (!node.IsStorage) {
            Put32(dir, at + 0x74, start[i]);
            Put32(dir, at + 0x78, static_cast<uint32_t>(node.Data.size()));
        }
    }
    const uint32_t dirStart = place(dir);

    // The FAT and the DIFAT cover themselves too.
    const size_t dataSectors = fat.size();
    // FAT sectors need FAT entries of their own, so the counts are raised until they cover
    // themselves. With 128 data sectors one FAT sector would need 129 entries, so the count
    // becomes 2, and 130 entries fit. The counts only grow, which lets the loop end.
    size_t fatCount = 1, difatCount = 0;
    while (true) {
        const size_t need = (dataSectors + fatCount + difatCount + kPerFat - 1) / kPerFat;
        // The header lists the first 109 FAT sectors and each DIFAT sector 127 more, so the 110th
        // FAT sector calls for one DIFAT sector.
        const size_t difatNeed = need > kHeaderDifat ? (need - kHeaderDifat + kPerFat - 2) / (kPerFat - 1) : 0;
        if (need <= fatCount && difatNeed <= difatCount)
            break;
        fatCount = std::max(fatCount, need);
        difatCount = std::max(difatCount, difatNeed);
    }
    // The FAT follows the data and the DIFAT follows the FAT; the parts must be appended to the
    // file in this same order.
    const uint32_t fatFirst = static_cast<uint32_t>(dataSectors);
    const uint32_t difatFirst = static_cast<uint32_t>(dataSectors + fatCount);
    for (size_t i = 0; i < fatCount; ++i)
        fat.push_back(kFatSector);
    for (size_t i = 0; i < difatCount; ++i)
        fat.push_back(kDifatSector);
    // The unused entries of the last FAT sector are marked free, which also fills the table to
    // whole sectors.
    fat.resize(fatCount * kPerFat, kFreeSector);

    std::vector<uint8_t> out(kSector, 0);
    std::memcpy(out.data(), kCompoundSignature, sizeof kCompoundSignature);
    Put16(out, 0x18, 0x003E);
    Put16(out, 0x1A, 3);
    Put16(out, 0x1C, 0xFFFE);
    // Shift 9 means 512-byte sectors, matching kSector, and 6 below means 64-byte mini sectors;
    // Open accepts both.
    Put16(out, 0x1E, 9);
    Put16(out, 0x20, 6);
    Put32(out, 0x2C, static_cast<uint32_t>(fatCount));
    Put32(out, 0x30, dirStart);
    Put32(out, 0x38, kCutoff);
    Put32(out, 0x3C, miniFat.empty() ? kEndOfChain : miniFatStart);
    Put32(out, 0x40, miniFatSectors);
    Put32(out, 0x44, difatCount ? difatFirst : kEndOfChain);
    Put32(out, 0x48, static_cast<uint32_t>(difatCount));
    // The FAT sectors lie next to each other, so their numbers simply count up from the first.
    for (size_t i = 0; i < kHeaderDifat; ++i)
        Put32(out, 0x4C + 4 * i, i < fatCount ? static_cast<uint32_t>(fatFirst + i) : kFreeSector);
    out.insert(out.end(), body.begin(), body.end());
    for (uint32_t v : fat)
        Append32(out, v);
    for (size_t d = 0; d < difatCount; ++d) {
        // Filling with 0xFF makes the slots that stay unused read as kFreeSector.
        std::vector<uint8_t> sector(kSector, 0xFF);
        for (size_t k = 0; k < kPerFat - 1; ++k) {
            // The header's 109 numbers come first, so the second DIFAT sector begins with FAT
            // sector 109 + 127 = 236.
            const size_t fatIndex = kHeaderDifat + d * (kPerFat - 1) + k;
            if (fatIndex < fatCount)
                Put32(sector, 4 * k, static_cast<uint32_t>(fatFirst + fatIndex));
        }
        Put32(sector, kSector - 4, d + 1 < difatCount ? static_cast<uint32_t>(difatFirst + d + 1) : kEndOfChain);
        out.insert(out.end(), sector.begin(), sector.end());
    }
    return out;
}

bool TCompoundWriter::WriteFile(const std::string& fileName) const {
    // The image is finished before the file is opened, since opening for writing empties a file
    // that already exists.
    const std::vector<uint8_t> bytes = Build();
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(fileName.c_str(), "wb"), std::fclose);
    if (!file)
        return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return false;
    // Buffered bytes may reach the disk only on closing, so the file is taken from its holder and
    // closed here, where a failure can be reported.
    return std::fclose(file.release()) == 0;
}

// --- Property sets -----------------------------------------------------------------------

namespace {
constexpr uint8_t kSummaryFormatId[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                          0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
constexpr uint32_t kMaxPropertyText = 1u << 20;
} // namespace

// Reads the first section only. A property that does not fit ends the reading, but those before it
// are kept and the result is still true.
bool ReadPropertySet(const std::vector<uint8_t>& s, std::vector<TPropertyValue>& properties) {
    properties.clear();
    if (s.size() < 48 || Le16(s.data()) != 0xFFFE || Le32(s.data() + 24) == 0)
        return false;
    // The offset is held in 64 bits so that adding to it cannot wrap.
    const uint64_t section = Le32(s.data() + 44);
    if (section + 8 > s.size())
        return false;
    // A section that claims more than the stream holds is trimmed to the bytes present, and later
    // checks use the trimmed size.
    const uint64_t sectionSize = std::min<uint64_t>(Le32(s.data() + section), s.size() - section);
    const uint32_t count = Le32(s.data() + section + 4);
    // The table takes 8 bytes for each property after an 8-byte head, so 3 properties need 32.
    // Checking it once here makes the table reads in the loop stay in bounds.
    if (uint64_t(count) * 8 + 8 > sectionSize)
        return false;
    const uint8_t* base = s.data() + section;
    for (uint32_t i = 0; i < count; ++i) {
        TPropertyValue p;
        p.Id = Le32(base + 8 + 8 * i);
        // Offsets count from the start of the section, not of the stream.
        const uint64_t at = Le32(base + 12 + 8 * i);
        if (at + 4 > sectionSize)
            break;
        p.Type = Le16(base + at);
        const uint64_t value = at + 4;
        auto fits = [&](uint64_t bytes) { return value + bytes <= sectionSize; };
        // A type known here whose value does not fit ends the loop, while an unknown type is
        // skipped and the next property is tried.
        if (p.Type == kVtI2 && fits(2))
            p.Int = static_cast<int16_t>(Le16(base + value));
        else if (p.Type == kVtI4 && fits(4))
            p.Int = static_cast<int32_t>(Le32(base + value));
        else if (p.Type == kVtFiletime && fits(8))
            p.FileTime = Le32(base + value) | uint64_t(Le32(base + value + 4)) << 32;
        else if (p.Type == kVtLpstr && fits(4)) {
            // The stored length includes the closing zero, so the text is cut at the first zero
            // found within it.
            const uint32_t length = Le32(base + value);
            if (length > kMaxPropertyText || !fits(4 + uint64_t(length)))
                break;
            const char* text = reinterpret_cast<const char*>(base + value + 4);
            p.Text.assign(text, std::find(text, text + length, '\0'));
        } else if (p.Type == kVtI2 || p.Type == kVtI4 || p.Type == kVtFiletime || p.Type == kVtLpstr)
            break;
        else
            continue;
        properties.push_back(std::move(p));
    }
    return true;
}

// The values are written into their own buffer first, because the table that stands before them
// needs their offsets.
std::vector<uint8_t> WriteSummaryInformation(const std::vector<TPropertyValue>& properties) {
    std::vector<uint8_t> values;
    std::vector<uint32_t> offsets;
    // Values begin after the head and the table: with 2 properties the first one is at 8 + 16 =
    // 24.
    const uint32_t tableSize = 8 + 8 * static_cast<uint32_t>(properties.size());
    for (const TPropertyValue& p : properties) {
        offsets.push_back(tableSize + static_cast<uint32_t>(values.size()));
        Append32(values, p.Type);
        switch (p.Type) {
        // The 16-bit value is widened to four bytes with a zero upper half, which keeps the next
        // value aligned.
        case kVtI2: Append32(values, static_cast<uint16_t>(p.Int)); break;
        case kVtI4: Append32(values, static_cast<uint32_t>(p.Int)); break;
        case kVtFiletime:
            Append32(values, static_cast<uint32_t>(p.FileTime));
            Append32(values, static_cast<uint32_t>(p.FileTime >> 32));
            break;
        // Any other type is written as text: the length with its closing zero, the bytes, then
        // zeros up to a multiple of four. "abcd" has length 5 and takes 8 bytes.
        default:
            Append32(values, static_cast<uint32_t>(p.Text.size() + 1));
            values.insert(values.end(), p.Text.begin(), p.Text.end());
            values.push_back(0);
            values.resize((values.size() + 3) / 4 * 4, 0);
            break;
        }
    }
    std::vector<uint8_t> out(48, 0);
    Put16(out, 0, 0xFFFE);
    Put32(out, 4, 0x00020006); // the writing system: Windows 6.2
    Put32(out, 24, 1);
    std::memcpy(out.data() + 28, kSummaryFormatId, sizeof kSummaryFormatId);
    // The single section starts right behind the 48-byte head.
    Put32(out, 44, 48);
    Append32(out, tableSize + static_cast<uint32_t>(values.size()));
    Append32(out, static_cast<uint32_t>(properties.size()));
    // Table entries follow the order in which the offsets were collected, so each id meets its own
    // value.
    for (size_t i = 0; i < properties.size(); ++i) {
        Append32(out, properties[i].Id);
        Append32(out, offsets[i]);
    }
    out.insert(out.end(), values.begin(), values.end());
    return out;
}
