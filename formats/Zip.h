#pragma once

#include "foundation/base/Errors.h"
#include "foundation/base/ZipDirectory.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <memory>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct z_stream_s;

// ZIP archives: the writer, the reader of packages and the packing of a
// folder. Entries are stored or raw-deflated (level 6); names with letters
// outside ASCII are written as UTF-8 and flagged so, which every current
// tool reads. There is no 64-bit extension: at most 65,535 entries, and
// sizes and offsets below 4 GiB.

// Damaged or oversized data in an entry of an archive being read; the
// document reader reports that the document cannot be opened.
struct EDecompressionError : EFormatError {
    using EFormatError::EFormatError;
};

// The switches of one packing, which their users used to set around a call.
struct TZipSwitches {
    // When set, packing a folder writes it first as the stored entry
    // "mimetype", as the EPUB and OpenDocument containers require.
    std::string ZipMimeType;
    // The main window's progress while a file is added.
    bool ZipShowProgress = true;
};

// A name in an archive is at most this long, in bytes.
constexpr size_t kZipMaxNameLength = 475;

// --- Writing ---------------------------------------------------------------------

// The bytes of one entry, deflated on helper threads while they are still
// being made: a large entry is cut into the same pieces TZipFile::AddData
// makes of the whole, and each piece is deflated as soon as the bytes after
// it are known. Bytes are given in order; TZipFile::AddData takes the entry
// when the last are given.
class TDeflatingEntry {
public:
    TDeflatingEntry() = default;
    // Helpers still working are stopped and waited for.
    ~TDeflatingEntry();
    TDeflatingEntry(const TDeflatingEntry&) = delete;
    TDeflatingEntry& operator=(const TDeflatingEntry&) = delete;

    void Append(std::string_view bytes);
    uint64_t Size() const { return m_size; }

private:
    friend class TZipFile;
    struct TPiece {
        // The piece's bytes after as much of what comes before as the
        // dictionary takes.
        std::string Bytes;
        size_t Dictionary = 0;
        bool Last = false;
        std::vector<uint8_t> Out;
    };
    void Cut(bool last);
    void StartHelpers();
    void Work();
    // The rest of the pieces, the last one finishing the stream; false when
    // one could not be deflated.
    bool Finish();

    uint64_t m_size = 0;
    uint32_t m_crc = 0;
    // The bytes not yet cut, with the dictionary the next piece needs; from
    // the entry's start until it is large enough to be cut at all.
    std::string m_window;
    uint64_t m_windowStart = 0;
    uint64_t m_nextPiece = 0;
    std::deque<TPiece> m_pieces;
    std::deque<TPiece*> m_queue;
    // Buffers of pieces deflated, for the window to reuse.
    std::vector<std::string> m_spare;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_closed = false;
    bool m_failed = false;
    std::vector<std::thread> m_helpers;
};

// Writes one archive: open, add entries, finish. The bytes go to a new file
// beside the target, which replaces the target only when Finish succeeds;
// a pack that fails anywhere leaves the old file as it was.
class TZipFile {
public:
    explicit TZipFile(TZipSwitches switches = {});
    // An archive still open is abandoned.
    ~TZipFile();
    TZipFile(const TZipFile&) = delete;
    TZipFile& operator=(const TZipFile&) = delete;

    // False when the new file cannot be created. Forgets a previous archive.
    bool Open(const std::string& archiveName);
    // The archive is built in memory instead; `archiveName` is only what
    // messages show. After Finish the bytes are in Bytes().
    bool OpenInMemory(const std::string& archiveName);
    const std::vector<uint8_t>& Bytes() const { return m_memory; }
    // Adds the file as one entry under the name (which may hold "/" for
    // folders); a name already taken, letter case ignored, becomes
    // "NAME (2).EXT", "NAME (3).EXT" ... False on failure, with the reason in
    // Error() ("Cannot open file \"%s\"." for a source that cannot be read);
    // the archive then fails at Finish.
    bool AddFile(const std::string& sourceName, const std::string& nameInArchive);
    // The same for bytes in memory, dated now; written exactly as AddFile
    // writes a file.
    bool AddData(const std::string& nameInArchive, std::span<const uint8_t> bytes);
    bool AddData(const std::string& nameInArchive, std::string_view bytes);
    // The same for bytes deflated while they were made; the archive must
    // deflate (not SetStore). The entry is used up.
    bool AddData(const std::string& nameInArchive, TDeflatingEntry& bytes);
    // Writes the central directory and the end record and puts the archive
    // in place. True only when the whole archive was written and replaced
    // the target; after any failure the new file is removed.
    bool Finish();

    // The next entries are stored instead of deflated.
    void SetStore(bool store) { m_store = store; }
    bool Store() const { return m_store; }
    bool Failed() const { return m_failed; }
    const std::string& Error() const { return m_error; }
    uint32_t EntryCount() const { return m_entryCount; }

private:
    class TEntry;
    bool Fail(std::string reason);
    bool Abandon(std::string reason);
    std::string UniqueName(const std::string& name) const;
    bool BeginEntry(const std::string& name, uint32_t dosDateTime, TEntry& entry);
    bool WriteEntryData(TEntry& entry, const uint8_t* data, size_t length);
    bool EndEntry(TEntry& entry);
    bool WriteOut(const uint8_t* data, size_t length);
    bool FlushOut();
    void CloseArchive();
    void Restart(const std::string& archiveName, bool inMemory);

    TZipSwitches m_switches;
    std::string m_archiveName;
    std::string m_target;
    std::string m_tempName;
    // Names taken, letter case folded.
    std::unordered_set<std::string> m_names;
    bool m_store = false;
    bool m_failed = false;
    std::string m_error;
    int m_fd = -1;
    std::vector<uint8_t> m_centralDirectory;
    uint32_t m_entryCount = 0;
    std::unique_ptr<z_stream_s> m_deflate;
    uint64_t m_position = 0;
    bool m_inMemory = false;
    std::vector<uint8_t> m_memory;
    size_t m_outCount = 0;
    uint8_t m_out[16384];
};

// Packs every file below the folder, in sorted order (the user's locale,
// letter case ignored), under its path relative to the folder; with
// ZipMimeType set, the stored "mimetype" entry comes first. True when every
// file was added and the archive written; otherwise the old archive (if any)
// is left as it was, and `error` says why.
bool ZipFolder(const std::string& folder, const std::string& archiveName, const TZipSwitches& switches = {},
               std::string* error = nullptr);

// --- Reading ---------------------------------------------------------------------

// Caps on what one archive may inflate to.
constexpr uint32_t kZipEntryCap = uint32_t{256} << 20;
constexpr uint64_t kZipArchiveCap = uint64_t{1} << 30;
constexpr uint32_t kZipFreeInflation = uint32_t{1} << 20;
constexpr uint32_t kZipInflationRatio = 1000;

struct TPackedFile {
    // With "/" between its folders, as the archive names it.
    std::string Name;
    // The target folder + Name: where the entry unpacks to.
    std::string Path;
    TZipDirectoryEntry Entry;
    bool Deflated = false;
    // Unpacked to its own path.
    bool Extracted = false;
};

// The index of a ZIP archive held in memory. The entries are listed by the
// path each unpacks to inside the target folder and unpacked on request.
// Entries that are folders, empty, or whose names could reach outside the
// target folder are not listed; an archive the reader cannot use has no
// entries. Nothing is ever read outside the archive image.
class TUnpackedZip {
public:
    // The archive from the descriptor's current position to its end (read
    // without moving the position). `targetFolder` is a private folder the
    // caller made (MakeUnpackFolder).
    TUnpackedZip(int fd, std::string targetFolder);
    TUnpackedZip(std::vector<uint8_t> image, std::string targetFolder);
    TUnpackedZip(const TUnpackedZip&) = delete;
    TUnpackedZip& operator=(const TUnpackedZip&) = delete;

    const std::string& TargetFolder() const { return m_folder; }
    // Sorted by name, letter case ignored.
    size_t Count() const { return m_files.size(); }
    const TPackedFile& File(size_t index) const { return m_files[index]; }
    // Letter case ignored; null when there is none.
    const TPackedFile* Find(std::string_view name) const;

    // The entry's bytes, inflated in memory (into the buffer as it is, so a
    // buffer kept between calls is reused). False when there is no such
    // entry; raises EDecompressionError for damaged data and for an entry or
    // archive beyond the caps, leaving `bytes` empty.
    bool ReadEntry(std::string_view name, std::vector<uint8_t>& bytes);
    // Writes the entry at the full path into the target file or, without
    // one, to its own path once (asking again returns true at once). Missing
    // folders are made. False when there is no such entry; raises
    // EDecompressionError as ReadEntry does and EFileError when the file
    // cannot be written.
    bool ExtractFile(const std::string& fullPath, const std::string& targetFile = {});

    // Bytes inflated (or copied, for stored entries) so far.
    uint64_t InflatedBytes() const { return m_inflated; }

    // Told the size of the archive image at once, and before each entry is
    // unpacked the memory it will take beyond the buffer's own; a reader
    // that bounds its memory throws from it to refuse the archive before
    // the bytes are spent.
    void SetMemoryCharge(std::function<void(uint64_t)> charge);

private:
    void Index();
    TPackedFile* FindMutable(std::string_view name);
    void Unpack(const TPackedFile& file, std::vector<uint8_t>& bytes);
    void WriteOwnPath(const TPackedFile& file, const std::vector<uint8_t>& bytes);

    std::vector<uint8_t> m_image;
    std::string m_folder;
    std::vector<TPackedFile> m_files;
    // Folded names, index-aligned with m_files.
    std::vector<std::string> m_keys;
    uint64_t m_inflated = 0;
    std::function<void(uint64_t)> m_charge;
};

// A new private folder (mode 0700) in the temporary folder for an archive's
// entries, ending in "/"; empty when none could be made.
std::string MakeUnpackFolder();
