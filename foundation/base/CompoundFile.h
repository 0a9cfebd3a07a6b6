#pragma once

#include "foundation/base/ZipDirectory.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Compound files (structured storage): a little file system of storages and
// streams inside one file, as MS Word documents keep their parts. The reader
// takes files from outside: every sector number is checked against the file
// and its allocation table, every chain is walked at most once per sector (a
// loop fails the read), and sizes are capped before anything is allocated.

constexpr uint8_t kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// A stream larger than this is taken as damage.
constexpr uint32_t kCompoundMaxStreamSize = 512u << 20;

enum class TCompoundEntryType : uint8_t { Empty = 0, Storage = 1, Stream = 2, Root = 5 };

struct TCompoundEntry {
    std::u16string Name;
    TCompoundEntryType Type = TCompoundEntryType::Empty;
    uint32_t Left = 0xFFFFFFFF;
    uint32_t Right = 0xFFFFFFFF;
    uint32_t Child = 0xFFFFFFFF;
    uint32_t Start = 0;
    uint32_t Size = 0;
    // Index of the storage that holds it (the root holds itself).
    uint32_t Parent = 0;
};

// Compound-file names compare without regard to the case of ASCII letters.
bool SameCompoundName(std::u16string_view a, std::u16string_view b);

class TCompoundReader;

// One stream to be read a part at a time, where it lies, instead of whole:
// a reader of a large stream holds only the parts it is reading. It reads
// through its reader, which must outlive it.
class TCompoundStream {
public:
    uint64_t Size() const { return m_size; }
    // `count` bytes from `offset` into `into`; false when the range does not
    // lie wholly inside the stream or the file cannot be read there.
    bool Read(uint64_t offset, size_t count, uint8_t* into) const;

private:
    friend class TCompoundReader;
    const TCompoundReader* m_reader = nullptr;
    uint64_t m_size = 0;
    // The chain's sectors in order; a small stream is held whole instead.
    std::vector<uint32_t> m_sectors;
    std::vector<uint8_t> m_whole;
};

class TCompoundReader {
public:
    // Reads the header, the allocation tables and the directory; false when
    // the source is no compound file or any of them is damaged.
    bool Open(const TByteSource& source);

    // The entry of a path of names separated by "/" below the root ("1Table",
    // "ObjectPool/_1234/\x01Ole"); -1 when there is none.
    int32_t Find(std::u16string_view path) const;
    const std::vector<TCompoundEntry>& Entries() const { return m_entries; }
    // The children of a storage entry, in directory order.
    std::vector<uint32_t> Children(uint32_t storage) const;

    // The whole stream (or its first `limit` bytes); false when the path is
    // no stream or its chain is damaged or shorter than its size.
    bool ReadStream(std::u16string_view path, std::vector<uint8_t>& content, size_t limit = SIZE_MAX) const;
    bool ReadEntry(uint32_t entry, std::vector<uint8_t>& content, size_t limit = SIZE_MAX) const;
    // The stream to be read in parts; false as ReadStream. Its chain is
    // walked and checked at once, its bytes read as they are asked for.
    bool OpenStream(std::u16string_view path, TCompoundStream& stream) const;

private:
    friend class TCompoundStream;
    bool ReadSector(uint32_t sector, uint8_t* into) const;
    bool LoadFat(const uint8_t* header);
    bool ReadChain(uint32_t sector, size_t want, bool exact, std::vector<uint8_t>& out) const;
    bool LoadDirectory();
    bool LoadMiniStream();

    TByteSource m_source;
    size_t m_sectorSize = 512;
    uint32_t m_sectorCount = 0;
    uint32_t m_firstDirSector = 0;
    uint32_t m_miniCutoff = 4096;
    uint32_t m_firstMiniFatSector = 0;
    uint32_t m_miniFatSectors = 0;
    std::vector<uint32_t> m_fat;
    std::vector<uint32_t> m_miniFat;
    std::vector<uint8_t> m_miniStream;
    bool m_miniLoaded = false;
    std::vector<TCompoundEntry> m_entries;
};

// Builds a new compound file (512-byte sectors) from storages and streams
// held in memory, then writes it out in one piece.
class TCompoundWriter {
public:
    // Adds (or replaces) a stream; the storages of its path are made as
    // needed.
    void AddStream(std::u16string_view path, std::vector<uint8_t> data);
    void AddStorage(std::u16string_view path);
    // Appends to a stream, making it when it does not exist yet.
    std::vector<uint8_t>& Stream(std::u16string_view path);
    // The complete file.
    std::vector<uint8_t> Build() const;
    // Writes the file; false when it could not be written.
    bool WriteFile(const std::string& fileName) const;

private:
    struct TNode {
        std::u16string Name;
        bool IsStorage = false;
        std::vector<uint8_t> Data;
        std::vector<size_t> Children;
    };
    size_t NodeOf(std::u16string_view path, bool lastIsStorage);
    std::vector<TNode> m_nodes{TNode{u"Root Entry", true, {}, {}}};
};

// --- Property sets (the SummaryInformation stream) ------------------------------------

constexpr uint16_t kVtI2 = 2;
constexpr uint16_t kVtI4 = 3;
constexpr uint16_t kVtLpstr = 30;
constexpr uint16_t kVtFiletime = 64;

constexpr uint32_t kPidCodePage = 1;
constexpr uint32_t kPidTitle = 2;
constexpr uint32_t kPidSubject = 3;
constexpr uint32_t kPidAuthor = 4;
constexpr uint32_t kPidKeywords = 5;
constexpr uint32_t kPidComments = 6;
constexpr uint32_t kPidTemplate = 7;
constexpr uint32_t kPidLastAuthor = 8;
constexpr uint32_t kPidRevNumber = 9;
constexpr uint32_t kPidAppName = 18;

constexpr char16_t kSummaryInformationName[] = u"\x05SummaryInformation";

struct TPropertyValue {
    uint32_t Id = 0;
    uint16_t Type = 0;
    int32_t Int = 0;
    uint64_t FileTime = 0;
    // VT_LPSTR: the bytes without the terminating zero, in the set's code page.
    std::string Text;
};

// The first section of a property set stream: its properties in stored
// order. False when the stream is no property set or its section lies
// outside it; properties of other types are skipped, and a damaged
// property ends the list.
bool ReadPropertySet(const std::vector<uint8_t>& stream, std::vector<TPropertyValue>& properties);
// A property-set stream with one section (the SummaryInformation format
// id) holding the properties.
std::vector<uint8_t> WriteSummaryInformation(const std::vector<TPropertyValue>& properties);
