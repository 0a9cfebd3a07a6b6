#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The central directory of a ZIP archive and the bounded reading of its
// entries. Archives come from outside: every offset and length is checked in
// 64-bit arithmetic against the archive before it is used, and inflation
// never produces more than an entry declares. Format detection and the
// archive reader of the package formats both walk archives through here.

// Where archive bytes are read: an open descriptor (read with pread, so its
// own file position never moves) or a memory block.
struct TByteSource {
    int Fd = -1;
    const uint8_t* Bytes = nullptr;
    int64_t Size = 0;
    // False when the range does not lie wholly inside the source or the read
    // fails.
    bool Read(int64_t offset, void* into, size_t count) const;
};

constexpr uint32_t kZipLocalSignature = 0x04034B50;
constexpr uint32_t kZipCentralSignature = 0x02014B50;
constexpr uint32_t kZipEndSignature = 0x06054B50;
constexpr size_t kZipLocalHeaderSize = 30;
constexpr size_t kZipCentralRecordSize = 46;
constexpr size_t kZipEndRecordSize = 22;
// Without the 64-bit extension an archive counts at most this many entries
// and every size and offset stays below 4 GiB.
constexpr uint32_t kZipMaxEntries = 65535;
constexpr int64_t kZipMaxArchiveSize = (int64_t{1} << 32) - 1;

constexpr uint16_t kZipFlagEncrypted = 0x0001;
constexpr uint16_t kZipFlagMaximumCompression = 0x0002;
constexpr uint16_t kZipFlagUtf8Name = 0x0800;
constexpr uint16_t kZipMethodStored = 0;
constexpr uint16_t kZipMethodDeflated = 8;

// One entry of the directory, as its central record and local header give it.
struct TZipDirectoryEntry {
    // The name bytes of the local header, undecoded.
    std::string Name;
    uint16_t Flags = 0;
    uint16_t Method = 0;
    uint32_t Crc32 = 0;
    uint32_t CompressedSize = 0;
    uint32_t Size = 0;
    uint32_t LocalOffset = 0;
    // Where the entry's data begins in the archive.
    int64_t DataOffset = 0;
};

// The entries in directory order. The end record is found at the end of the
// archive, behind an archive comment if there is one. The walk ends at the
// first record that is no central record, is encrypted, has a method other
// than stored or deflated, or whose record, local header or data do not lie
// wholly inside the archive; the entries before it stay. None for an archive
// of 4 GiB or more or without an end record; at most kZipMaxEntries.
std::vector<TZipDirectoryEntry> ReadZipDirectory(const TByteSource& source);

// What an entry may inflate to: never more than MaxEntrySize, and beyond the
// first FreeSize bytes at most MaxRatio bytes per compressed byte.
struct TZipLimits {
    uint32_t MaxEntrySize = 0;
    uint32_t FreeSize = 0;
    uint32_t MaxRatio = 0;
};

enum class TZipRead {
    Done,
    // The declared size is beyond the limits: nothing was inflated.
    TooLarge,
    // The data is damaged: it inflates to more or less than declared, its
    // CRC-32 differs, or the bytes could not be read.
    Damaged,
};

// The entry's bytes, exactly its declared size, with the CRC-32 checked.
// `out` is empty unless the result is Done.
TZipRead ReadZipEntryData(const TByteSource& source, const TZipDirectoryEntry& entry, const TZipLimits& limits,
                          std::vector<uint8_t>& out);

// A deflated entry at least this long is inflated on a thread of its own,
// ahead of its reader, so that reading one piece overlaps inflating the
// next; the thread stays at most kZipReadAheadBytes past what the reader
// asked for.
constexpr uint32_t kZipReadAheadSize = uint32_t{1} << 20;
constexpr size_t kZipReadAheadBytes = size_t{1} << 20;

// An entry's bytes a piece at a time, under the limits and checks of
// ReadZipEntryData: the pieces are exactly the declared size, and the CRC-32
// is checked with the last one. A reader of a long part holds a piece, not
// the part.
//
// The bytes are laid down in place, one after another, in memory that stays
// where it is while the reader lives (a stored entry's are the archive's
// own); Append copies them out, Reveal lets the caller read them where they
// lie. One reader is read one of the two ways.
class TZipEntryReader {
public:
    TZipEntryReader(const TByteSource& source, const TZipDirectoryEntry& entry, const TZipLimits& limits);
    ~TZipEntryReader();
    TZipEntryReader(const TZipEntryReader&) = delete;
    TZipEntryReader& operator=(const TZipEntryReader&) = delete;

    // Appends up to `count` more bytes to `out`. TooLarge and Damaged as
    // ReadZipEntryData gives them, at the first piece or where the damage
    // shows; Done also once everything was read (nothing is appended then).
    TZipRead Append(std::vector<uint8_t>& out, size_t count);
    // Makes at least `count` more bytes readable at Revealed() (fewer only
    // at the end), with Append's results.
    TZipRead Reveal(size_t count);
    // The entry's first byte, and how many from it are readable.
    const uint8_t* Revealed() const { return m_place; }
    size_t RevealedSize() const { return m_revealed; }
    // The bytes before `offset` will not be read again: the memory under
    // them may go back.
    void Release(size_t offset);
    // Every byte given, appended or revealed, and all of them sound.
    bool AtEnd() const {
        return (m_inPlace ? m_revealed : m_appended) == m_entry.Size && m_state == TZipRead::Done && m_checked;
    }
    // True when the entry will be inflated ahead (see kZipReadAheadSize).
    bool ReadsAhead() const;

private:
    class TAhead;
    TZipRead Fail(TZipRead why);
    TZipRead RevealMore(size_t count);
    void Place();
    TZipRead RevealHere(size_t count);
    TZipRead RevealAhead(size_t count);

    TZipDirectoryEntry m_entry;
    std::vector<uint8_t> m_copy; // the packed bytes when the source is a descriptor
    const uint8_t* m_packed = nullptr;
    struct z_stream_s* m_z = nullptr;
    // Where the bytes are laid down: the packed bytes of a stored entry, else
    // pages of its own, mapped once for the declared size.
    uint8_t* m_place = nullptr;
    size_t m_mapped = 0;
    uint32_t m_revealed = 0;
    uint32_t m_released = 0; // whole pages given back, from the start
    // Read ahead: the furthest byte waited for, and where pages given back
    // are moved to, past anything the thread may be filling.
    uint32_t m_waitedFor = 0;
    size_t m_recycled = 0;
    uint32_t m_appended = 0;
    uint32_t m_crc = 0;
    bool m_checked = false;
    bool m_inPlace = false;
    TZipRead m_state = TZipRead::Done;
    // Declared last: its thread stops before the stream and the place go.
    std::unique_ptr<TAhead> m_ahead;
};

// The standard reflected CRC-32 (polynomial 0xEDB88320) of the bytes,
// continuing from `crc` (0 to start).
uint32_t ZipCrc32(uint32_t crc, const uint8_t* data, size_t length);
