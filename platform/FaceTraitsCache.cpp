/*
 * Remembers facts about font faces in a checksummed binary file, so that a face whose font file
 * keeps its size and modification time need not be opened again. The constructor loads the file
 * into m_kept through Parse; Traits looks in m_used, then in m_kept, then asks the caller's
 * reader, and notes what it found in m_used. Save writes m_used, so faces not asked for drop out
 * of the file. Parse and Save mirror each other field by field: a change of layout has to be made
 * in both, together with a new kVersion.
 */
#include "platform/FaceTraitsCache.h"

#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

namespace platform {
namespace {

// The file: the magic, the version, the CRC-32 of everything after the
// header, then the entry count and the entries, each its path, face index,
// file size and modification time, flags, pitch and family, and character
// sets. Little-endian throughout; the file ends with the last entry.
constexpr char kMagic[8] = {'Q', 'U', 'L', 'F', 'A', 'C', 'E', 'S'};
// Compared for equality, so a file with another number gives an empty cache instead of being
// misread.
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = sizeof kMagic + 4 + 4;
// No installation comes near these; a file past them is not ours.
constexpr size_t kMaxFileSize = 16u << 20;
constexpr uint32_t kMaxPathSize = 4096;
constexpr uint32_t kMaxCharsets = 64;
constexpr uint8_t kFlagListed = 1;
constexpr uint8_t kFlagSymbol = 2;
// The 27 bytes an entry takes besides its path and character sets; Parse uses it to bound the
// entry count.
constexpr size_t kFixedEntrySize = 4 + 4 + 8 + 8 + 1 + 1 + 1;

// Reads the file's numbers, each checked against the bytes that are left.
class TBytesReader {
public:
    explicit TBytesReader(std::string_view bytes) : m_bytes(bytes) {}
    size_t Left() const { return m_bytes.size() - m_at; }

    // Puts the number together lowest byte first, whatever the machine's own order: 01 02 00 00
    // gives 513. When too few bytes are left, the position stays where it was.
    template <typename T>
    std::optional<T> Number() {
        if (Left() < sizeof(T))
            return std::nullopt;
        uint64_t value = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            value |= uint64_t(uint8_t(m_bytes[m_at + i])) << (8 * i);
        m_at += sizeof(T);
        return static_cast<T>(value);
    }

    // The view points into the bytes given to the constructor and is valid no longer than they
    // are.
    std::optional<std::string_view> Bytes(size_t count) {
        if (Left() < count)
            return std::nullopt;
        const std::string_view out = m_bytes.substr(m_at, count);
        m_at += count;
        return out;
    }

private:
    std::string_view m_bytes;
    size_t m_at = 0;
};

template <typename T>
void PutNumber(std::string& out, T value) {
    // Widening keeps the two's complement bits: an int32_t of -1 is written as four FF bytes,
    // which Number<int32_t> turns back into -1.
    const auto bits = static_cast<uint64_t>(value);
    for (size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

uint32_t Crc(std::string_view bytes) {
    return static_cast<uint32_t>(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::optional<std::string> ReadWholeFile(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::optional<std::string> bytes;
    // Asked of the open descriptor, not of the path, so that kind and size belong to the very file
    // that is read.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        uint64_t(info.st_size) <= kMaxFileSize) {
        std::string read(size_t(info.st_size), '\0');
        size_t done = 0;
        // One read may give fewer bytes than asked for. If the file shrinks meanwhile, the loop
        // ends early and the result stays empty.
        while (done < read.size()) {
            const ssize_t n = ::read(fd, read.data() + done, read.size() - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        if (done == read.size())
            bytes = std::move(read);
    }
    ::close(fd);
    return bytes;
}

} // namespace

// May have added entries before it returns false, so the caller has to clear them, as the
// constructor does.
bool TFaceTraitsCache::Parse(std::string_view bytes, std::map<TKey, TEntry>& entries) {
    // The shortest valid file has 20 bytes: the header's 16 and an entry count of zero.
    if (bytes.size() < kHeaderSize + 4 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return false;
    TBytesReader header(bytes.substr(sizeof kMagic, 8));
    if (header.Number<uint32_t>() != kVersion || header.Number<uint32_t>() != Crc(bytes.substr(kHeaderSize)))
        return false;
    TBytesReader in(bytes.substr(kHeaderSize));
    const std::optional<uint32_t> count = in.Number<uint32_t>();
    // Refuses a count that the rest cannot hold before any entry is read: with 270 bytes left, 11
    // entries are too many.
    if (!count || *count > in.Left() / kFixedEntrySize)
        return false;
    for (uint32_t n = 0; n < *count; ++n) {
        const std::optional<uint32_t> pathSize = in.Number<uint32_t>();
        if (!pathSize || *pathSize == 0 || *pathSize > kMaxPathSize)
            return false;
        const std::optional<std::string_view> path = in.Bytes(*pathSize);
        const std::optional<int32_t> index = in.Number<int32_t>();
        const std::optional<uint64_t> size = in.Number<uint64_t>();
        const std::optional<int64_t> modified = in.Number<int64_t>();
        const std::optional<uint8_t> flags = in.Number<uint8_t>();
        const std::optional<uint8_t> pitch = in.Number<uint8_t>();
        const std::optional<uint8_t> charsets = in.Number<uint8_t>();
        // The reads above carry on after a failed one, so all of them are tested here before any
        // is used. An unknown flag bit rejects the file.
        if (!path || !index || !size || !modified || !flags || !pitch || !charsets || *charsets > kMaxCharsets ||
            (*flags & ~(kFlagListed | kFlagSymbol)) != 0 || in.Left() < size_t(*charsets) * 4)
            return false;
        // Our writer never lists a face twice.
        auto [at, inserted] = entries.try_emplace({std::string(*path), *index});
        if (!inserted)
            return false;
        TEntry& entry = at->second;
        entry.Stamp = {*size, *modified};
        entry.Traits.Listed = (*flags & kFlagListed) != 0;
        entry.Traits.Symbol = (*flags & kFlagSymbol) != 0;
        entry.Traits.PitchAndFamily = *pitch;
        for (uint8_t c = 0; c < *charsets; ++c) {
            // Cannot be empty: the check above found four bytes for each character set.
            const int32_t charset = *in.Number<int32_t>();
            if (charset < 0 || charset > 255)
                return false;
            entry.Traits.Charsets.push_back(charset);
        }
    }
    return in.Left() == 0;
}

TFaceTraitsCache::TFaceTraitsCache(std::string file) : m_file(std::move(file)) {
    if (m_file.empty())
        return;
    const std::optional<std::string> bytes = ReadWholeFile(m_file);
    if (!bytes)
        return;
    // Nothing of a damaged file is trusted; the next save replaces it.
    if (!Parse(*bytes, m_kept))
        m_kept.clear();
}

TListedFaceTraits TFaceTraitsCache::Traits(const std::string& path, int32_t index,
                                           const std::function<TListedFaceTraits()>& read) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return read();
    // Taken before the face is read: if the font file changes during the read, the older stamp no
    // longer matches and the next lookup reads again. Two seconds and 5 ns become 2000000005.
    const TStamp stamp{uint64_t(info.st_size), int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
    TKey key{path, index};
    if (auto used = m_used.find(key); used != m_used.end() && used->second.Stamp == stamp)
        return used->second.Traits;
    // Copying the entry to m_used marks the face as asked for, which is what keeps it in the file
    // at the next Save.
    if (auto kept = m_kept.find(key); kept != m_kept.end() && kept->second.Stamp == stamp) {
        m_used[std::move(key)] = kept->second;
        return kept->second.Traits;
    }
    // Serves a new face as well as one whose stamp no longer matches.
    TEntry& entry = m_used[std::move(key)];
    entry = {stamp, read()};
    m_changed = true;
    return entry.Traits;
}

bool TFaceTraitsCache::Save() {
    // While nothing was read anew, m_used holds nothing that m_kept lacks, so equal counts mean
    // equal contents. With five faces kept and four asked for, the file is written again without
    // the fifth.
    if (m_file.empty() || (!m_changed && m_used.size() == m_kept.size()))
        return true;
    // A face past the reader's limits is left out, to be read at every start.
    auto fits = [](const std::pair<const TKey, TEntry>& face) {
        return !face.first.first.empty() && face.first.first.size() <= kMaxPathSize &&
               face.second.Traits.Charsets.size() <= kMaxCharsets;
    };
    std::string body;
    // Counted with the same test that the loop uses to skip faces; a count that differed from the
    // entries written would make Parse refuse the file.
    PutNumber<uint32_t>(body, uint32_t(std::count_if(m_used.begin(), m_used.end(), fits)));
    for (const auto& face : m_used) {
        if (!fits(face))
            continue;
        const auto& [key, entry] = face;
        PutNumber<uint32_t>(body, uint32_t(key.first.size()));
        body += key.first;
        PutNumber<int32_t>(body, key.second);
        PutNumber<uint64_t>(body, entry.Stamp.Size);
        PutNumber<int64_t>(body, entry.Stamp.ModifiedNs);
        PutNumber<uint8_t>(body, uint8_t((entry.Traits.Listed ? kFlagListed : 0) |
                                         (entry.Traits.Symbol ? kFlagSymbol : 0)));
        PutNumber<uint8_t>(body, entry.Traits.PitchAndFamily);
        PutNumber<uint8_t>(body, uint8_t(entry.Traits.Charsets.size()));
        for (int32_t charset : entry.Traits.Charsets)
            PutNumber<int32_t>(body, charset);
    }
    std::string file(kMagic, sizeof kMagic);
    PutNumber<uint32_t>(file, kVersion);
    // Covers the body alone, as Parse computes it, which is why the body is built first.
    PutNumber<uint32_t>(file, Crc(body));
    file += body;
    if (!WriteFileAtomically(m_file, file))
        return false;
    // Reached after a successful write; after a failed one m_changed and m_kept stay as they were,
    // and a later Save tries again.
    m_kept = m_used;
    m_changed = false;
    return true;
}

} // namespace platform
