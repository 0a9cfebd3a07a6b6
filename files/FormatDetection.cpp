#include "files/FormatDetection.h"

#include "files/EncryptedDocument.h"
#include "files/FileServices.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"


#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace {

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// --- Compound files ---------------------------------------------------------------------

constexpr uint8_t kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint32_t kLastRegularSector = 0xFFFFFFFA;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr size_t kHeaderDifatEntries = 109;
constexpr size_t kDirEntrySize = 128;
constexpr size_t kMaxDirectoryBytes = 16u << 20;

class TCompoundFile {
public:
    explicit TCompoundFile(const TProbeSource& source) : m_source(source) {}

    bool Open() {
        uint8_t h[512];
        if (m_source.Size < 512 || !m_source.Read(0, h, sizeof h) ||
            std::memcmp(h, kCompoundSignature, sizeof kCompoundSignature) != 0)
            return false;
        const uint16_t shift = Le16(h + 0x1E);
        const uint16_t miniShift = Le16(h + 0x20);
        if ((shift != 9 && shift != 12) || miniShift != 6)
            return false;
        m_sectorSize = size_t(1) << shift;
        m_miniSectorSize = size_t(1) << miniShift;
        m_sectorCount = static_cast<uint32_t>(std::min<int64_t>(
            (m_source.Size - static_cast<int64_t>(m_sectorSize) + static_cast<int64_t>(m_sectorSize) - 1) /
                static_cast<int64_t>(m_sectorSize),
            kLastRegularSector));
        m_firstDirSector = Le32(h + 0x30);
        m_miniCutoff = Le32(h + 0x38);
        m_firstMiniFatSector = Le32(h + 0x3C);
        return LoadFat(h);
    }

    bool ReadStream(std::u16string_view name, size_t count, std::vector<uint8_t>& out) {
        std::vector<uint8_t> dir;
        if (!ReadChain(m_fat, m_firstDirSector, kMaxDirectoryBytes, dir, false) || dir.size() < kDirEntrySize)
            return false;
        const size_t entries = dir.size() / kDirEntrySize;
        const uint8_t* root = dir.data();
        if (root[0x42] != 5)
            return false;
        std::optional<size_t> found = FindChild(dir, entries, Le32(root + 0x4C), name);
        if (!found)
            return false;
        const uint8_t* e = dir.data() + *found * kDirEntrySize;
        const uint32_t size = Le32(e + 0x78);
        const size_t want = std::min<size_t>(count, size);
        if (size >= m_miniCutoff)
            return ReadChain(m_fat, Le32(e + 0x74), want, out, true);
        return ReadMiniStream(Le32(root + 0x74), Le32(e + 0x74), want, out);
    }

private:
    bool ReadSector(uint32_t sector, uint8_t* into) const {
        if (sector >= m_sectorCount)
            return false;
        const int64_t offset = (int64_t(sector) + 1) * static_cast<int64_t>(m_sectorSize);
        if (offset + static_cast<int64_t>(m_sectorSize) > m_source.Size) {
            // The last sector may be cut short by the end of the file.
            std::fill(into, into + m_sectorSize, 0);
            return m_source.Read(offset, into, static_cast<size_t>(m_source.Size - offset));
        }
        return m_source.Read(offset, into, m_sectorSize);
    }

    bool LoadFat(const uint8_t* header) {
        const uint32_t fatSectors = Le32(header + 0x2C);
        if (fatSectors == 0 || fatSectors > m_sectorCount)
            return false;
        std::vector<uint32_t> ids;
        for (size_t i = 0; i < kHeaderDifatEntries && ids.size() < fatSectors; ++i)
            ids.push_back(Le32(header + 0x4C + 4 * i));
        uint32_t difat = Le32(header + 0x44);
        std::vector<uint8_t> sector(m_sectorSize);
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

    // Follows a chain of regular sectors; a chain that loops, leaves the
    // table or ends early fails. Whole chains end at the end-of-chain mark.
    bool ReadChain(const std::vector<uint32_t>& fat, uint32_t sector, size_t limit, std::vector<uint8_t>& out,
                   bool exact) const {
        out.clear();
        std::vector<uint8_t> buffer(m_sectorSize);
        std::vector<bool> seen(fat.size(), false);
        while (out.size() < limit) {
            if (sector == kEndOfChain)
                return !exact;
            if (sector >= fat.size() || seen[sector] || !ReadSector(sector, buffer.data()))
                return false;
            seen[sector] = true;
            const size_t take = std::min(m_sectorSize, limit - out.size());
            out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(take));
            sector = fat[sector];
        }
        return true;
    }

    bool ReadMiniStream(uint32_t rootStart, uint32_t sector, size_t want, std::vector<uint8_t>& out) const {
        std::vector<uint8_t> miniFatBytes;
        if (!ReadChain(m_fat, m_firstMiniFatSector, kMaxDirectoryBytes, miniFatBytes, false))
            return false;
        std::vector<uint32_t> miniFat(miniFatBytes.size() / 4);
        for (size_t i = 0; i < miniFat.size(); ++i)
            miniFat[i] = Le32(miniFatBytes.data() + 4 * i);
        // The mini stream's sectors, so that a mini sector maps to a file offset.
        std::vector<uint32_t> rootSectors;
        std::vector<bool> seenRoot(m_fat.size(), false);
        for (uint32_t s = rootStart; s != kEndOfChain; s = m_fat[s]) {
            if (s >= m_fat.size() || seenRoot[s])
                return false;
            seenRoot[s] = true;
            rootSectors.push_back(s);
        }
        out.clear();
        std::vector<uint8_t> buffer(m_sectorSize);
        const size_t perSector = m_sectorSize / m_miniSectorSize;
        std::vector<bool> seen(miniFat.size(), false);
        while (out.size() < want) {
            if (sector >= miniFat.size() || seen[sector])
                return false;
            seen[sector] = true;
            const size_t index = sector / perSector;
            if (index >= rootSectors.size() || !ReadSector(rootSectors[index], buffer.data()))
                return false;
            const size_t at = (sector % perSector) * m_miniSectorSize;
            const size_t take = std::min(m_miniSectorSize, want - out.size());
            out.insert(out.end(), buffer.begin() + static_cast<std::ptrdiff_t>(at),
                       buffer.begin() + static_cast<std::ptrdiff_t>(at + take));
            sector = miniFat[sector];
        }
        return true;
    }

    static bool SameName(const uint8_t* e, std::u16string_view name) {
        const uint16_t bytes = Le16(e + 0x40);
        if (bytes < 2 || bytes > 64 || size_t(bytes / 2 - 1) != name.size())
            return false;
        for (size_t i = 0; i < name.size(); ++i) {
            char16_t a = Le16(e + 2 * i);
            char16_t b = name[i];
            if (a >= u'a' && a <= u'z')
                a = static_cast<char16_t>(a - 32);
            if (b >= u'a' && b <= u'z')
                b = static_cast<char16_t>(b - 32);
            if (a != b)
                return false;
        }
        return true;
    }

    // The root's children form a tree through the sibling links; each entry
    // is visited at most once.
    static std::optional<size_t> FindChild(const std::vector<uint8_t>& dir, size_t entries, uint32_t first,
                                           std::u16string_view name) {
        std::vector<uint32_t> pending{first};
        std::vector<bool> seen(entries, false);
        while (!pending.empty()) {
            const uint32_t id = pending.back();
            pending.pop_back();
            if (id >= entries || seen[id])
                continue;
            seen[id] = true;
            const uint8_t* e = dir.data() + id * kDirEntrySize;
            if (e[0x42] == 2 && SameName(e, name))
                return id;
            pending.push_back(Le32(e + 0x44));
            pending.push_back(Le32(e + 0x48));
        }
        return std::nullopt;
    }

    const TProbeSource& m_source;
    size_t m_sectorSize = 512;
    size_t m_miniSectorSize = 64;
    uint32_t m_sectorCount = 0;
    uint32_t m_firstDirSector = kEndOfChain;
    uint32_t m_miniCutoff = 4096;
    uint32_t m_firstMiniFatSector = kEndOfChain;
    std::vector<uint32_t> m_fat;
};

// --- The probes ---------------------------------------------------------------------------

// A probe reads small entries only, and none that inflates like a bomb.
constexpr TZipLimits kProbeLimits{kZipMaxEntrySize, 1024, kZipMaxRatio};

constexpr char kOdtMimeType[] = "application/vnd.oasis.opendocument.text";
constexpr char kDocxMainType[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
constexpr char kDocxTemplateType[] =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";
constexpr size_t kWordHeaderSize = 1536;

TProbeSource SourceOf(const TDocReadContext& c) {
    TProbeSource source;
    if (c.Options && c.Options->Source == kSourceMemory) {
        source.Bytes = c.Buffer;
        source.Size = c.BufferLength;
    } else {
        source.Fd = c.Fd;
        source.Size = c.FileSize;
    }
    return source;
}

// Per detection call: whether the file is a ZIP package, found out once.
struct TProbeState {
    std::optional<bool> IsZip;
};

bool IsZipPackage(TDocReadContext& c, TProbeState& state) {
    if (!state.IsZip)
        state.IsZip = c.BufferLength >= 4 && Le32(c.Buffer) == kZipLocalSignature;
    return *state.IsZip;
}

bool ProbeWrite(const TDocReadContext& c) {
    if (c.FileSize <= 0 || c.FileSize % 128 != 0 || c.BufferLength < 98)
        return false;
    const uint16_t id = Le16(c.Buffer);
    return (id == 0xBE31 || id == 0xBE32) && Le16(c.Buffer + 4) == 0xAB00 && Le16(c.Buffer + 96) != 0;
}

bool ProbeOdt(TDocReadContext& c, TProbeState& state) {
    std::vector<uint8_t> content;
    if (!IsZipPackage(c, state) || !ReadZipEntry(SourceOf(c), "mimetype", content))
        return false;
    const size_t length = sizeof kOdtMimeType - 1;
    return content.size() == length && std::memcmp(content.data(), kOdtMimeType, length) == 0;
}

bool ProbeDocx(TDocReadContext& c, TProbeState& state) {
    std::vector<uint8_t> content;
    if (!IsZipPackage(c, state) || !ReadZipEntry(SourceOf(c), "[Content_Types].xml", content))
        return false;
    // Taken as a zero-terminated text: nothing after a zero byte counts.
    const auto zero = std::find(content.begin(), content.end(), uint8_t{0});
    const std::string_view text(reinterpret_cast<const char*>(content.data()),
                                static_cast<size_t>(zero - content.begin()));
    return text.find(kDocxMainType) != std::string_view::npos ||
           text.find(kDocxTemplateType) != std::string_view::npos;
}

bool ProbeWordDoc(TDocReadContext& c) {
    if (c.WordStorageState == 1)
        return true;
    if (c.WordStorageState == 2)
        return false;
    c.WordStorageState = 2;
    std::vector<uint8_t> header;
    try {
        if (!ReadCompoundStream(SourceOf(c), u"WordDocument", kWordHeaderSize, header) || header.size() < 4)
            return false;
    } catch (const std::exception&) {
        return false;
    }
    const uint16_t ident = Le16(header.data());
    if ((ident != 0xA5DC && ident != 0xA5EC) || Le16(header.data() + 2) <= 100)
        return false;
    c.WordStorageState = 1;
    return true;
}

uint8_t LowerLetterOrZero(uint8_t b) {
    if (b >= 'A' && b <= 'Z')
        return static_cast<uint8_t>(b + 32);
    return b >= 'a' && b <= 'z' ? b : 0;
}

bool ProbeRtf(const TDocReadContext& c) {
    const int64_t length = c.Options && c.Options->Source == kSourceMemory ? c.Options->Length : c.FileSize;
    if (length <= 5 || c.BufferLength < 5)
        return false;
    const uint8_t* b = c.Buffer;
    return b[0] == '{' && b[1] == '\\' && LowerLetterOrZero(b[2]) == 'r' && LowerLetterOrZero(b[3]) == 't' &&
           LowerLetterOrZero(b[4]) == 'f';
}

bool Probe(int32_t format, TDocReadContext& c, TProbeState& state) {
    if (!c.Buffer)
        return format < kFormatRtf || format > kFormatWrite;
    switch (format) {
    case kFormatWrite: return ProbeWrite(c);
    case kFormatEncrypted:
        return c.FileSize > 0 && ProbeEncryptedDocument(c.Buffer, static_cast<size_t>(std::max(0, c.BufferLength)),
                                                        static_cast<uint64_t>(c.FileSize));
    case kFormatOdt: return ProbeOdt(c, state);
    case kFormatDocx: return ProbeDocx(c, state);
    case kFormatWordDoc: return ProbeWordDoc(c);
    case kFormatRtf: return ProbeRtf(c);
    default: return true;
    }
}

} // namespace

bool ReadZipEntry(const TProbeSource& source, std::string_view name, std::vector<uint8_t>& content) {
    content.clear();
    for (const TZipDirectoryEntry& entry : ReadZipDirectory(source))
        if (entry.Name == name)
            return ReadZipEntryData(source, entry, kProbeLimits, content) == TZipRead::Done;
    return false;
}

bool ReadCompoundStream(const TProbeSource& source, std::u16string_view name, size_t count,
                        std::vector<uint8_t>& content) {
    content.clear();
    TCompoundFile file(source);
    return file.Open() && file.ReadStream(name, count, content);
}

bool ProbeFormat(int32_t format, TDocReadContext& context) {
    TProbeState state;
    return Probe(format, context, state);
}

int32_t DetectFileFormat(TDocReadContext& context) {
    TProbeState state;
    for (const int32_t format : {kFormatWrite, kFormatEncrypted, kFormatOdt, kFormatDocx, kFormatWordDoc, kFormatRtf})
        if (Probe(format, context, state))
            return format;
    return kFormatPlainText;
}

