/*
 * Lists the entries of a zip archive from its central directory and unpacks one entry at a time,
 * from a memory block or a file descriptor alike. ReadZipDirectory finds the end record, walks the
 * central records and takes each entry's name and data position from its local header.
 * ReadZipEntryData then holds the declared sizes against the caller's limits, unpacks the bytes
 * and compares their CRC. Nothing is cached between the two calls, so the source must still hold
 * the same bytes when an entry's data is read.
 */
#include "foundation/ZipDirectory.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The end record keeps its comment length in 16 bits, so no comment can be longer.
constexpr int64_t kMaxComment = 65535;
// The directory is read whole; a larger one would need names of the
// greatest length in every one of the most entries.
constexpr int64_t kMaxDirectoryBytes = int64_t{16} << 20;

// A view of source bytes: into the memory block itself, or into a copy read
// from the descriptor.
class TByteRange {
public:
    bool Load(const TByteSource& source, int64_t offset, int64_t count) {
        // The count is compared with what is left after the offset, so no sum can overflow: with
        // 100 bytes, offset 90 and count 20 fail because 20 is more than 10.
        if (offset < 0 || count < 0 || offset > source.Size || count > source.Size - offset)
            return false;
        if (source.Fd < 0) {
            if (!source.Bytes)
                return false;
            // The bytes are borrowed here, so the view must not outlive the memory block.
            m_data = source.Bytes + offset;
        } else {
            m_copy.resize(static_cast<size_t>(count));
            if (!source.Read(offset, m_copy.data(), m_copy.size()))
                return false;
            m_data = m_copy.data();
        }
        m_size = static_cast<size_t>(count);
        return true;
    }
    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    std::vector<uint8_t> m_copy;
};

struct TEndRecord {
    int64_t At = 0;
    uint32_t Entries = 0;
    uint32_t DirectoryOffset = 0;
};

// Searched backwards over the longest comment the record may carry; a
// record whose directory would not end before it is a stray signature.
bool FindEndRecord(const TByteSource& source, TEndRecord& end) {
    if (source.Size < static_cast<int64_t>(kZipEndRecordSize))
        return false;
    // A source shorter than the record plus the longest comment is searched whole, with start 0.
    const int64_t span = std::min(source.Size, static_cast<int64_t>(kZipEndRecordSize) + kMaxComment);
    const int64_t start = source.Size - span;
    TByteRange tail;
    if (!tail.Load(source, start, span))
        return false;
    // The first position is the last one where a full record fits, so the field reads below stay
    // inside the tail.
    for (int64_t i = span - static_cast<int64_t>(kZipEndRecordSize); i >= 0; --i) {
        const uint8_t* p = tail.Data() + i;
        if (Le32(p) != kZipEndSignature)
            continue;
        const uint32_t offset = Le32(p + 16);
        if (int64_t{offset} > start + i)
            continue;
        end.At = start + i;
        end.Entries = Le16(p + 10);
        end.DirectoryOffset = offset;
        return true;
    }
    return false;
}

// The name and extra lengths come from the local header because its extra field may differ from
// the central one. A 30-byte header at 100 with a 5-byte name and 4 extra bytes puts the data at
// 139.
bool ResolveLocalHeader(const TByteSource& source, TZipDirectoryEntry& entry) {
    uint8_t local[kZipLocalHeaderSize];
    if (!source.Read(entry.LocalOffset, local, sizeof local) || Le32(local) != kZipLocalSignature)
        return false;
    const uint16_t nameLength = Le16(local + 26);
    const int64_t nameAt = int64_t{entry.LocalOffset} + static_cast<int64_t>(kZipLocalHeaderSize);
    entry.DataOffset = nameAt + nameLength + Le16(local + 28);
    if (entry.DataOffset > source.Size || int64_t{entry.CompressedSize} > source.Size - entry.DataOffset)
        return false;
    entry.Name.resize(nameLength);
    return source.Read(nameAt, entry.Name.data(), nameLength);
}

// Guards against small data that unpacks to a huge size. With FreeSize 1000 and MaxRatio 100, an
// entry of 6000 bytes passes when packed into 50 bytes (5000 <= 5000) and fails when packed into
// 49.
bool WithinLimits(const TZipDirectoryEntry& entry, const TZipLimits& limits) {
    if (entry.Size > limits.MaxEntrySize)
        return false;
    if (entry.Size <= limits.FreeSize)
        return true;
    return uint64_t{entry.Size - limits.FreeSize} <= uint64_t{entry.CompressedSize} * limits.MaxRatio;
}

// Exactly `size` bytes from a raw deflate stream: a stream that ends early,
// or that still has output once the buffer is full, is damaged.
bool InflateExactly(const uint8_t* packed, size_t packedSize, uint8_t* out, uint32_t size) {
    z_stream z{};
    // Negative window bits make zlib expect raw deflate data without its own header and checksum,
    // which is how zip entries are packed.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(packed);
    z.avail_in = static_cast<uInt>(packedSize);
    z.next_out = out;
    z.avail_out = size;
    int result = inflate(&z, Z_FINISH);
    if (result == Z_BUF_ERROR && z.avail_out == 0) {
        // Full, and the stream has not ended: one more byte tells whether it
        // would give more than declared.
        uint8_t probe = 0;
        z.next_out = &probe;
        z.avail_out = 1;
        result = inflate(&z, Z_FINISH);
        if (z.avail_out == 0)
            result = Z_DATA_ERROR;
    }
    // The total catches a stream that ends properly but too soon, such as 8 bytes where 10 were
    // declared.
    const bool ok = result == Z_STREAM_END && z.total_out == size;
    inflateEnd(&z);
    return ok;
}

} // namespace

bool TByteSource::Read(int64_t offset, void* into, size_t count) const {
    if (offset < 0 || offset > Size || count > static_cast<uint64_t>(Size - offset))
        return false;
    if (Fd < 0) {
        if (!Bytes)
            return false;
        // An empty read may come with a null destination, which memcpy must not be given.
        if (count > 0)
            std::memcpy(into, Bytes + offset, count);
        return true;
    }
    auto* out = static_cast<uint8_t*>(into);
    size_t done = 0;
    while (done < count) {
        // pread takes its own offset and leaves the descriptor's position alone; it may return
        // fewer bytes than asked, hence the loop.
        const ssize_t n = ::pread(Fd, out + done, count - done, offset + static_cast<int64_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before Size said it would, which counts as a failure.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A damaged, encrypted or unsupported record ends the walk, and the entries gathered before it are
// still returned.
std::vector<TZipDirectoryEntry> ReadZipDirectory(const TByteSource& source) {
    std::vector<TZipDirectoryEntry> entries;
    TEndRecord end;
    if (source.Size > kZipMaxArchiveSize || !FindEndRecord(source, end))
        return entries;
    TByteRange dir;
    if (!dir.Load(source, end.DirectoryOffset,
                  std::min<int64_t>(end.At - int64_t{end.DirectoryOffset}, kMaxDirectoryBytes)))
        return entries;
    size_t at = 0;
    for (uint32_t i = 0; i < end.Entries && i < kZipMaxEntries; ++i) {
        // The length check below keeps `at` within the directory, so this subtraction cannot wrap.
        if (dir.Size() - at < kZipCentralRecordSize)
            break;
        const uint8_t* p = dir.Data() + at;
        if (Le32(p) != kZipCentralSignature)
            break;
        TZipDirectoryEntry entry;
        entry.Flags = Le16(p + 8);
        entry.Method = Le16(p + 10);
        if ((entry.Flags & kZipFlagEncrypted) ||
            (entry.Method != kZipMethodStored && entry.Method != kZipMethodDeflated))
            break;
        const size_t length = kZipCentralRecordSize + Le16(p + 28) + Le16(p + 30) + Le16(p + 32);
        if (length > dir.Size() - at)
            break;
        // The CRC and sizes are taken from the central record, since a local header may leave them
        // zero when they follow the data.
        entry.Crc32 = Le32(p + 16);
        entry.CompressedSize = Le32(p + 20);
        entry.Size = Le32(p + 24);
        entry.LocalOffset = Le32(p + 42);
        if (!ResolveLocalHeader(source, entry))
            break;
        entries.push_back(std::move(entry));
        at += length;
    }
    return entries;
}

TZipRead ReadZipEntryData(const TByteSource& source, const TZipDirectoryEntry& entry, const TZipLimits& limits,
                          std::vector<uint8_t>& out) {
    out.clear();
    // This must come before the buffer is sized, as the declared size alone decides how much
    // memory is taken.
    if (!WithinLimits(entry, limits))
        return TZipRead::TooLarge;
    TByteRange packed;
    if (!packed.Load(source, entry.DataOffset, entry.CompressedSize))
        return TZipRead::Damaged;
    if (entry.Method == kZipMethodStored) {
        if (entry.CompressedSize != entry.Size)
            return TZipRead::Damaged;
        out.assign(packed.Data(), packed.Data() + packed.Size());
    } else {
        out.resize(entry.Size);
        if (!InflateExactly(packed.Data(), packed.Size(), out.data(), entry.Size)) {
            out.clear();
            return TZipRead::Damaged;
        }
    }
    // The CRC covers the unpacked bytes, so it checks both methods; on a mismatch the caller gets
    // an empty buffer.
    if (ZipCrc32(0, out.data(), out.size()) != entry.Crc32) {
        out.clear();
        return TZipRead::Damaged;
    }
    return TZipRead::Done;
}

uint32_t ZipCrc32(uint32_t crc, const uint8_t* data, size_t length) {
    // zlib takes at most a uInt per call.
    while (length > 0) {
        // Each call continues from the CRC of the one before, so 3 GiB take three calls with the
        // same result as one.
        const uInt chunk = static_cast<uInt>(std::min<size_t>(length, 1u << 30));
        crc = static_cast<uint32_t>(crc32(crc, data, chunk));
        data += chunk;
        length -= chunk;
    }
    return crc;
}
