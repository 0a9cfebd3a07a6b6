/*
 * Writes ZIP archives, to disk or into memory, and reads them back from an image held in memory. A
 * written entry goes through BeginEntry, its data and EndEntry, with the bytes gathered in one
 * output buffer; Finish then appends the central directory and renames the temporary file to its
 * final name. In-memory data of 4 MiB or more that is to be deflated is cut into pieces for
 * several threads, either at once or while the caller still produces it. For reading, the
 * directory is filtered, sorted and indexed once, and entries are unpacked on request under a
 * limit for the whole archive.
 */
#include "formats/Zip.h"

#include "document/DocWindowServices.h"
#include "files/FileServices.h"
#include "files/SaveTargets.h"
#include "foundation/system/Files.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"
#include "platform/AtomicFile.h"
#include "platform/Environment.h"
#include "platform/Locale.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <numeric>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr uint16_t kVersion = 20;
// The host byte of "version made by" for an entry with a UTF-8 name: Info-ZIP
// reads the names of entries made on FAT (host 0) in the OEM code page even
// when the UTF-8 flag is set, so such an entry says NTFS, whose attributes
// are the same DOS attributes.
constexpr uint16_t kMadeOnNtfs = 10 << 8;
// The DOS "archive" attribute: a Linux file has no DOS attributes to copy.
constexpr uint32_t kExternalAttributes = 0x20;
constexpr int kDeflateLevel = 6;
constexpr size_t kChunkSize = 16384;

// ZIP numbers are little-endian; shifting the value out byte by byte gives that order on any
// machine. Put32 of 0x04034B50 stores 50 4B 03 04, the four bytes that Index looks for at the
// start of an image.
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Gives the key under which names count as equal: UniqueName avoids equal keys when writing, and
// Index and FindMutable sort and search by it when reading. Pure ASCII is folded without a trip
// through wide characters; adding 32 turns 'A' (65) into 'a' (97).
std::string FoldCase(std::string_view name) {
    bool ascii = true;
    for (const char c : name)
        ascii = ascii && static_cast<uint8_t>(c) < 0x80;
    if (ascii) {
        std::string folded(name);
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + 32);
        return folded;
    }
    return WideToUtf8(platform::LowerCase(Utf8ToWide(name), ""));
}

bool IsAscii(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

// DOS date in the high word, time in the low word, at two-second precision.
uint32_t DosDateTime(time_t when) {
    struct tm t{};
    if (!::localtime_r(&when, &t) || t.tm_year < 80)
        return (1u << 5 | 1u) << 16; // 1 January 1980, the first DOS date
    // 15 March 2024, 10:30:44 gives 44 << 9 | 3 << 5 | 15 = 0x586F for the date and 10 << 11 | 30
    // << 5 | 22 = 0x53D6 for the time. tm_mon counts from 0 and DOS months from 1, hence the + 1.
    const uint32_t date = static_cast<uint32_t>((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
    const uint32_t time = static_cast<uint32_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
    return date << 16 | time;
}

std::string Quoted(const char* pattern, const std::string& name) { return FillMessage(pattern, {name}); }

bool WriteAll(int fd, const uint8_t* data, size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Writes at a given offset and leaves the descriptor's own position where it was, so EndEntry can
// patch a header in the middle of the file and the next WriteAll still appends at the end.
bool PWriteAll(int fd, const uint8_t* data, size_t length, uint64_t offset) {
    while (length > 0) {
        const ssize_t n = ::pwrite(fd, data, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        offset += static_cast<uint64_t>(n);
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Opens a regular file for reading without blocking on a FIFO or a device.
int OpenSource(const std::string& name, struct stat& st) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Large data is deflated in pieces of a fixed size on several threads: each
// piece starts with the window before it as its dictionary and ends byte
// aligned (a sync flush), the last one with the final block, so the pieces
// joined are one deflate stream. The size of the pieces, not the number of
// threads, decides the bytes, which are the same on every machine.
constexpr size_t kDeflatePiece = size_t{1} << 20;
// The smallest entry made in pieces. TDeflatingEntry and the AddData functions must share this
// value: below it no piece has been cut and m_window still holds the whole entry.
constexpr size_t kDeflateInPiecesFrom = size_t{4} << 20;
constexpr size_t kDeflateWindow = size_t{1} << 15;

// Deflates data[begin, end) on its own zlib stream, so calls for different pieces can run side by
// side. Up to one window of bytes before `begin` must be readable, because they become the
// dictionary. For the piece at 1048576 that is the 32768 bytes from 1015808.
bool DeflatePiece(const uint8_t* data, size_t begin, size_t end, bool last, std::vector<uint8_t>& out) {
    z_stream z{};
    if (deflateInit2(&z, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    const size_t from = begin > kDeflateWindow ? begin - kDeflateWindow : 0;
    bool ok = begin == 0 || deflateSetDictionary(&z, data + from, static_cast<uInt>(begin - from)) == Z_OK;
    out.resize(deflateBound(&z, static_cast<uLong>(end - begin)) + 64);
    z.next_in = const_cast<Bytef*>(data + begin);
    z.avail_in = static_cast<uInt>(end - begin);
    size_t produced = 0;
    while (ok) {
        z.next_out = out.data() + produced;
        z.avail_out = static_cast<uInt>(out.size() - produced);
        const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        produced = out.size() - z.avail_out;
        // A sync flush is complete only when zlib took all input and still had output room: with
        // avail_out at 0 it may hold bytes back. Z_BUF_ERROR is no failure here, it asks for more
        // room.
        if (result == Z_STREAM_END || (!last && result == Z_OK && z.avail_in == 0 && z.avail_out > 0))
            break;
        if (result != Z_OK && result != Z_BUF_ERROR) {
            ok = false;
            break;
        }
        out.resize(out.size() * 2);
    }
    out.resize(produced);
    deflateEnd(&z);
    return ok;
}

// The atomic counter hands out each piece index once, and `pieces` has its full size beforehand,
// so the threads write to separate elements without a lock. 4.5 MiB makes five pieces, the fifth
// of 512 KiB, and only that one is marked last.
bool DeflateInPieces(std::span<const uint8_t> bytes, std::vector<std::vector<uint8_t>>& pieces) {
    const size_t count = (bytes.size() + kDeflatePiece - 1) / kDeflatePiece;
    pieces.assign(count, {});
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        for (size_t i = next++; i < count; i = next++) {
            const size_t begin = i * kDeflatePiece;
            const size_t end = std::min(bytes.size(), begin + kDeflatePiece);
            if (!DeflatePiece(bytes.data(), begin, end, i + 1 == count, pieces[i]))
                failed = true;
        }
    };
    const size_t threads = std::min<size_t>({count, std::max(1u, std::thread::hardware_concurrency()), 8});
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers)
        helper.join();
    return !failed;
}

} // namespace

// Abandoning an entry drops the pieces still queued, so each helper finishes at most the one in
// hand. After Finish no helpers are left to join.
TDeflatingEntry::~TDeflatingEntry() {
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    for (std::thread& helper : m_helpers)
        helper.join();
}

// Keeps a running checksum of the uncompressed bytes and cuts pieces as they fill. When exactly 4
// MiB have come in, three pieces are cut and the fourth stays in the window; the next byte makes
// `take` 0, which cuts the fourth as not last, and filling resumes. If no byte follows, Finish
// cuts it as the last.
void TDeflatingEntry::Append(std::string_view bytes) {
    m_crc = ZipCrc32(m_crc, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    while (!bytes.empty()) {
        // An entry smaller than kDeflateInPiecesFrom is deflated whole, so
        // everything is kept until it is that large. Then the window is
        // filled up to the next piece's end, and the piece is cut once
        // bytes follow it: a piece is not the last while bytes follow.
        size_t take = bytes.size();
        if (m_size >= kDeflateInPiecesFrom)
            take = std::min<uint64_t>(take, m_nextPiece + kDeflatePiece - m_size);
        if (take == 0) {
            Cut(false);
            continue;
        }
        m_window.append(bytes.substr(0, take));
        m_size += take;
        bytes.remove_prefix(take);
        if (m_size >= kDeflateInPiecesFrom)
            while (m_size > m_nextPiece + kDeflatePiece)
                Cut(false);
    }
}

// Takes the next piece, with the window before it, out of m_window and queues it for the helpers.
// m_nextPiece is the offset in the entry where the piece begins, m_windowStart that of the first
// byte in m_window. Cutting the second piece: begin 1048576, end 2097152, from 1015808 and keep
// 2064384, so 32768 bytes stay as the dictionary of the third.
void TDeflatingEntry::Cut(bool last) {
    const uint64_t begin = m_nextPiece;
    const uint64_t end = std::min<uint64_t>(m_size, begin + kDeflatePiece);
    const uint64_t from = begin > kDeflateWindow ? begin - kDeflateWindow : 0;
    // What the next piece's dictionary needs is kept.
    const uint64_t keep = end > kDeflateWindow ? end - kDeflateWindow : 0;
    TPiece* piece = nullptr;
    std::string spare;
    {
        std::lock_guard lock(m_mutex);
        // Helpers hold pointers to earlier pieces while this adds another, so m_pieces must be a
        // container whose elements keep their address.
        piece = &m_pieces.emplace_back();
        if (!m_spare.empty()) {
            spare = std::move(m_spare.back());
            m_spare.pop_back();
        }
    }
    if (m_windowStart == from && m_window.size() == end - from) {
        // The window is the piece: it is handed over whole, and a buffer a
        // piece gave back becomes the window.
        piece->Bytes = std::move(m_window);
        m_window = std::move(spare);
        m_window.reserve(kDeflatePiece + kDeflateWindow);
        m_window.assign(piece->Bytes, static_cast<size_t>(keep - from), static_cast<size_t>(end - keep));
    } else {
        piece->Bytes.assign(m_window, static_cast<size_t>(from - m_windowStart), static_cast<size_t>(end - from));
        m_window.erase(0, static_cast<size_t>(keep - m_windowStart));
    }
    piece->Dictionary = static_cast<size_t>(begin - from);
    piece->Last = last;
    m_nextPiece = end;
    m_windowStart = keep;
    if (m_helpers.empty())
        StartHelpers();
    {
        std::lock_guard lock(m_mutex);
        // Queued only after its fields are set: from here a helper may work on the piece, and the
        // mutex makes the writes above visible to it.
        m_queue.push_back(piece);
    }
    m_wake.notify_one();
}

void TDeflatingEntry::StartHelpers() {
    // The caller goes on making bytes meanwhile, and joins in at the end.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
    for (unsigned t = 1; t < threads; ++t)
        m_helpers.emplace_back([this] { Work(); });
}

// Run by each helper and, from Finish, by the caller. Closing does not stop it while pieces are
// queued: it returns only when the entry is closed and the queue empty. Deflating happens outside
// the lock, or the helpers would run one after another.
void TDeflatingEntry::Work() {
    for (;;) {
        TPiece* piece = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_closed || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            piece = m_queue.front();
            m_queue.pop_front();
        }
        const auto* data = reinterpret_cast<const uint8_t*>(piece->Bytes.data());
        const bool ok = DeflatePiece(data, piece->Dictionary, piece->Bytes.size(), piece->Last, piece->Out);
        piece->Bytes.clear();
        std::lock_guard lock(m_mutex);
        m_spare.push_back(std::move(piece->Bytes));
        if (!ok)
            m_failed = true;
    }
}

// Cuts what is left, the final piece as last, then helps to empty the queue. m_failed is read
// without the lock because all helpers have been joined by then.
bool TDeflatingEntry::Finish() {
    while (m_nextPiece < m_size)
        Cut(m_nextPiece + kDeflatePiece >= m_size);
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_wake.notify_all();
    Work();
    for (std::thread& helper : m_helpers)
        helper.join();
    m_helpers.clear();
    return !m_failed;
}

namespace {

// Reports progress in the status line, or does nothing when `on` is false. End clears m_on, so the
// destructor reports an incomplete end only on paths that never got to End.
class TProgress {
public:
    TProgress(bool on, const std::string& archiveName, int64_t total) : m_on(on) {
        if (!m_on)
            return;
        DocShellServices().SetStatusText(
            Quoted("Zipping file \"%s\" ...", FileServices().ShortenPathForDisplay(archiveName)));
        DocShellServices().StartProgress(static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)));
    }
    void Update(int64_t done) const {
        if (m_on)
            DocShellServices().UpdateProgress(static_cast<int32_t>(std::min<int64_t>(done, INT32_MAX)));
    }
    void End(bool completed) {
        if (m_on)
            FileServices().EndProgress(completed);
        m_on = false;
    }
    ~TProgress() { End(false); }

private:
    bool m_on;
};

} // namespace

// --- Writing ---------------------------------------------------------------------

// The entry being added: its central record, filled in as it is written.
class TZipFile::TEntry {
public:
    std::vector<uint8_t> Central;
    uint64_t HeaderOffset = 0;
    uint32_t Crc = 0;
    uint64_t CompressedSize = 0;
    uint64_t Size = 0;
    // Whether EndEntry still has a stream to finish in m_deflate. The methods that write
    // ready-made pieces clear it, though the header already says deflated.
    bool Deflated = false;
};

// The z_stream starts zeroed: its null allocators make zlib use its own, and a null `state` means
// no stream is open, which later clean-up tests before deflateEnd.
TZipFile::TZipFile(TZipSwitches switches)
    : m_switches(std::move(switches)), m_deflate(std::make_unique<z_stream>()) {}

TZipFile::~TZipFile() {
    if (m_deflate->state)
        deflateEnd(m_deflate.get());
    if (m_fd >= 0) {
        ::unlink(m_tempName.c_str());
        CloseArchive();
    }
}

void TZipFile::CloseArchive() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

// Only the first reason is kept. The result is false so that callers can write `return Fail(...)`
// or `ok || Fail(...)`. Once m_failed is set, Finish refuses the archive.
bool TZipFile::Fail(std::string reason) {
    m_failed = true;
    if (m_error.empty())
        m_error = std::move(reason);
    return false;
}

bool TZipFile::Abandon(std::string reason) {
    Fail(std::move(reason));
    if (m_fd >= 0) {
        ::unlink(m_tempName.c_str());
        CloseArchive();
    }
    return false;
}

// Drops an unfinished archive and starts a new one, on disk or in memory.
void TZipFile::Restart(const std::string& archiveName, bool inMemory) {
    if (m_fd >= 0) {
        ::unlink(m_tempName.c_str());
        CloseArchive();
    }
    m_archiveName = archiveName;
    m_names.clear();
    m_centralDirectory.clear();
    m_entryCount = 0;
    m_failed = false;
    m_error.clear();
    m_position = 0;
    m_outCount = 0;
    m_inMemory = inMemory;
    m_memory.clear();
}

// Nothing is written under the requested name yet. Links are resolved first because Finish renames
// onto m_target: renaming onto a link would replace the link and not the file it points to.
bool TZipFile::Open(const std::string& archiveName) {
    Restart(archiveName, false);
    int error = 0;
    if (!platform::ResolveLinks(archiveName, m_target, error)) {
        m_failed = true;
        m_error = Quoted("Cannot create file \"%s\".", archiveName);
        return false;
    }
    m_fd = CreateLockedTemporary(m_target, m_tempName);
    if (m_fd < 0) {
        m_failed = true;
        m_error = Quoted("Cannot create file \"%s\".", archiveName);
        return false;
    }
    return true;
}

bool TZipFile::OpenInMemory(const std::string& archiveName) {
    Restart(archiveName, true);
    return true;
}

// Only a dot after the last separator, and not at the start of the base name, begins an extension.
// A second "docs/a.txt" becomes "docs/a (2).txt", a second ".profile" becomes ".profile (2)".
// Comparison is by FoldCase, since Index keeps just one of the names that differ in case.
std::string TZipFile::UniqueName(const std::string& name) const {
    if (!m_names.contains(FoldCase(name)))
        return name;
    const size_t separator = name.find_last_of("/\\:");
    const size_t base = separator == std::string::npos ? 0 : separator + 1;
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot <= base)
        dot = name.size();
    const std::string stem = name.substr(0, dot);
    const std::string extension = name.substr(dot);
    for (uint32_t n = 2;; ++n) {
        std::string candidate = stem + " (" + std::to_string(n) + ")" + extension;
        if (!m_names.contains(FoldCase(candidate)))
            return candidate;
    }
}

// Leaves room in m_out on success, because a full buffer is flushed at once. The deflate loops
// count on this: zlib makes no progress with avail_out at 0.
bool TZipFile::WriteOut(const uint8_t* data, size_t length) {
    while (length > 0) {
        const size_t take = std::min(length, sizeof m_out - m_outCount);
        std::memcpy(m_out + m_outCount, data, take);
        m_outCount += take;
        data += take;
        length -= take;
        if (m_outCount == sizeof m_out && !FlushOut())
            return false;
    }
    return true;
}

// m_position counts the bytes already passed on, so m_position + m_outCount is the archive's
// length so far.
bool TZipFile::FlushOut() {
    if (m_outCount == 0)
        return true;
    const bool ok = m_inMemory ? (m_memory.insert(m_memory.end(), m_out, m_out + m_outCount), true)
                               : WriteAll(m_fd, m_out, m_outCount);
    m_position += m_outCount;
    m_outCount = 0;
    return ok;
}

// Checks the limits, writes the local header and name, and prepares the central record. CRC and
// both sizes stay zero in the two until EndEntry knows them. When this returns true for a deflated
// entry, the stream in m_deflate is open and the caller must see that deflateEnd runs.
bool TZipFile::BeginEntry(const std::string& name, uint32_t dosDateTime, TEntry& entry) {
    if (m_fd < 0 && !m_inMemory)
        return Fail(Quoted("Error writing file \"%s\".", m_archiveName));
    if (m_entryCount >= kZipMaxEntries)
        return Fail("Too many files for one archive.");
    if (name.empty() || name.size() > kZipMaxNameLength)
        return Fail(Quoted("The name \"%s\" cannot be stored in an archive.", name));
    entry.HeaderOffset = m_position + m_outCount;
    // The offset must fit a 32-bit field, and 0xFFFFFFFF is excluded because ZIP64 gives that
    // value a meaning of its own.
    if (entry.HeaderOffset >= uint64_t{0xFFFFFFFF})
        return Fail("The archive would be 4 GB or larger.");
    entry.Deflated = !m_store;
    const uint16_t flags = static_cast<uint16_t>((entry.Deflated ? kZipFlagMaximumCompression : 0) |
                                                 (IsAscii(name) ? 0 : kZipFlagUtf8Name));
    const uint16_t method = entry.Deflated ? kZipMethodDeflated : kZipMethodStored;
    uint8_t local[kZipLocalHeaderSize] = {};
    Put32(local, kZipLocalSignature);
    Put16(local + 4, kVersion);
    Put16(local + 6, flags);
    Put16(local + 8, method);
    Put32(local + 10, dosDateTime);
    Put16(local + 26, static_cast<uint16_t>(name.size()));
    entry.Central.assign(kZipCentralRecordSize, 0);
    uint8_t* c = entry.Central.data();
    Put32(c, kZipCentralSignature);
    Put16(c + 4, static_cast<uint16_t>(kVersion | (IsAscii(name) ? 0 : kMadeOnNtfs)));
    Put16(c + 6, kVersion);
    Put16(c + 8, flags);
    Put16(c + 10, method);
    Put32(c + 12, dosDateTime);
    Put16(c + 28, static_cast<uint16_t>(name.size()));
    Put32(c + 38, kExternalAttributes);
    Put32(c + 42, static_cast<uint32_t>(entry.HeaderOffset));
    entry.Central.insert(entry.Central.end(), name.begin(), name.end());
    if (!WriteOut(local, sizeof local) || !WriteOut(reinterpret_cast<const uint8_t*>(name.data()), name.size()))
        return Fail(Quoted("Error writing file \"%s\".", m_archiveName));
    if (entry.Deflated && deflateInit2(m_deflate.get(), kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
                              Z_OK)
        return Fail("Out of memory.");
    return true;
}

bool TZipFile::WriteEntryData(TEntry& entry, const uint8_t* data, size_t length) {
    entry.Crc = ZipCrc32(entry.Crc, data, length);
    entry.Size += length;
    if (!entry.Deflated) {
        entry.CompressedSize += length;
        return WriteOut(data, length) || Fail(Quoted("Error writing file \"%s\".", m_archiveName));
    }
    // The deflate output goes straight into the output buffer, which is
    // written each time it fills.
    m_deflate->next_in = const_cast<Bytef*>(data);
    m_deflate->avail_in = static_cast<uInt>(length);
    while (m_deflate->avail_in > 0) {
        m_deflate->next_out = m_out + m_outCount;
        m_deflate->avail_out = static_cast<uInt>(sizeof m_out - m_outCount);
        deflate(m_deflate.get(), Z_NO_FLUSH);
        const size_t produced = sizeof m_out - m_outCount - m_deflate->avail_out;
        m_outCount += produced;
        entry.CompressedSize += produced;
        if (m_outCount == sizeof m_out && !FlushOut())
            return Fail(Quoted("Error writing file \"%s\".", m_archiveName));
    }
    return true;
}

// Closes the entry in a fixed order: finish the stream, check the 32-bit limits, fill the central
// record, patch the local header, and only then add the record to the directory. An entry that
// fails on the way is thus not counted.
bool TZipFile::EndEntry(TEntry& entry) {
    const std::string writeError = Quoted("Error writing file \"%s\".", m_archiveName);
    if (entry.Deflated) {
        int result = Z_OK;
        m_deflate->next_in = nullptr;
        m_deflate->avail_in = 0;
        while (result == Z_OK) {
            m_deflate->next_out = m_out + m_outCount;
            m_deflate->avail_out = static_cast<uInt>(sizeof m_out - m_outCount);
            result = deflate(m_deflate.get(), Z_FINISH);
            const size_t produced = sizeof m_out - m_outCount - m_deflate->avail_out;
            m_outCount += produced;
            entry.CompressedSize += produced;
            if (m_outCount == sizeof m_out && !FlushOut()) {
                deflateEnd(m_deflate.get());
                return Fail(writeError);
            }
        }
        deflateEnd(m_deflate.get());
        if (result != Z_STREAM_END)
            return Fail(writeError);
    }
    if (entry.Size >= uint64_t{0xFFFFFFFF} || entry.CompressedSize >= uint64_t{0xFFFFFFFF} ||
        m_position + m_outCount >= uint64_t{0xFFFFFFFF})
        return Fail("The archive would be 4 GB or larger.");
    uint8_t* c = entry.Central.data();
    Put32(c + 16, entry.Crc);
    Put32(c + 20, static_cast<uint32_t>(entry.CompressedSize));
    Put32(c + 24, static_cast<uint32_t>(entry.Size));
    // The local header was written with zeros; its fields are patched in
    // place, so the data is never held whole.
    if (!FlushOut())
        return Fail(writeError);
    // CRC, compressed size and size lie side by side in both headers, at 16 in the central record
    // and at 14 in the local one, so 12 bytes are copied at once. The flush above must come first:
    // the local header may still sit in m_out, and flushing it later would put its zeros over the
    // patch.
    if (m_inMemory)
        std::memcpy(m_memory.data() + entry.HeaderOffset + 14, c + 16, 12);
    else if (!PWriteAll(m_fd, c + 16, 12, entry.HeaderOffset + 14))
        return Fail(writeError);
    m_centralDirectory.insert(m_centralDirectory.end(), entry.Central.begin(), entry.Central.end());
    ++m_entryCount;
    return true;
}

// Streams the file in chunks. The size recorded is what was actually read; st_size serves only the
// progress display. The source is opened before BeginEntry, so a file that cannot be opened writes
// nothing, though it still marks the archive as failed.
bool TZipFile::AddFile(const std::string& sourceName, const std::string& nameInArchive) {
    struct stat st{};
    const int source = OpenSource(sourceName, st);
    if (source < 0)
        return Fail(Quoted("Cannot open file \"%s\".", sourceName));
    const std::string name = UniqueName(nameInArchive);
    TEntry entry;
    bool ok = BeginEntry(name, DosDateTime(st.st_mtime), entry);
    TProgress progress(ok && m_switches.ZipShowProgress, m_archiveName, st.st_size);
    uint8_t chunk[kChunkSize];
    int64_t done = 0;
    while (ok) {
        const ssize_t n = ::read(source, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = Fail(Quoted("Error reading file \"%s\".", sourceName));
            break;
        }
        if (n == 0)
            break;
        ok = WriteEntryData(entry, chunk, static_cast<size_t>(n));
        done += n;
        progress.Update(done);
    }
    if (ok)
        ok = EndEntry(entry);
    else if (m_deflate->state)
        deflateEnd(m_deflate.get());
    ::close(source);
    if (ok)
        m_names.insert(FoldCase(name));
    progress.End(ok);
    return ok;
}

// Large data that is to be deflated skips the entry's stream and goes through DeflateInPieces;
// smaller or stored data goes in chunks. Empty data still makes an entry, but Index does not list
// entries of size 0.
bool TZipFile::AddData(const std::string& nameInArchive, std::span<const uint8_t> bytes) {
    const std::string name = UniqueName(nameInArchive);
    TEntry entry;
    bool ok = BeginEntry(name, DosDateTime(::time(nullptr)), entry);
    if (ok && entry.Deflated && bytes.size() >= kDeflateInPiecesFrom) {
        // The entry's own stream is not used: its pieces are made apart.
        deflateEnd(m_deflate.get());
        std::vector<std::vector<uint8_t>> pieces;
        ok = DeflateInPieces(bytes, pieces) || Fail("Out of memory.");
        entry.Crc = ZipCrc32(0, bytes.data(), bytes.size());
        entry.Size = bytes.size();
        for (size_t i = 0; ok && i < pieces.size(); ++i) {
            entry.CompressedSize += pieces[i].size();
            ok = WriteOut(pieces[i].data(), pieces[i].size()) || Fail(Quoted("Error writing file \"%s\".", m_archiveName));
        }
        // Nothing is left to finish in the entry's stream.
        entry.Deflated = false;
        if (ok)
            ok = EndEntry(entry);
        if (ok)
            m_names.insert(FoldCase(name));
        return ok;
    }
    for (size_t at = 0; ok && at < bytes.size(); at += kChunkSize)
        ok = WriteEntryData(entry, bytes.data() + at, std::min(kChunkSize, bytes.size() - at));
    if (ok)
        ok = EndEntry(entry);
    else if (m_deflate->state)
        deflateEnd(m_deflate.get());
    if (ok)
        m_names.insert(FoldCase(name));
    return ok;
}

// Takes over an entry that was deflated while it was made. Below the threshold no piece was cut,
// so the window is the whole entry and takes the ordinary route. Otherwise Finish waits for the
// remaining pieces, which are written in the order they were cut, as they join into one stream.
bool TZipFile::AddData(const std::string& nameInArchive, TDeflatingEntry& bytes) {
    if (m_store)
        throw std::logic_error("an entry deflated while it was made cannot be stored");
    if (bytes.m_size < kDeflateInPiecesFrom)
        return AddData(nameInArchive, std::string_view(bytes.m_window));
    const std::string name = UniqueName(nameInArchive);
    TEntry entry;
    if (!BeginEntry(name, DosDateTime(::time(nullptr)), entry)) {
        if (m_deflate->state)
            deflateEnd(m_deflate.get());
        return false;
    }
    // The entry's own stream is not used: its pieces were made apart.
    deflateEnd(m_deflate.get());
    bool ok = bytes.Finish() || Fail("Out of memory.");
    entry.Crc = bytes.m_crc;
    entry.Size = bytes.m_size;
    for (auto it = bytes.m_pieces.begin(); ok && it != bytes.m_pieces.end(); ++it) {
        entry.CompressedSize += it->Out.size();
        ok = WriteOut(it->Out.data(), it->Out.size()) || Fail(Quoted("Error writing file \"%s\".", m_archiveName));
    }
    bytes.m_pieces.clear();
    // Nothing is left to finish in the entry's stream.
    entry.Deflated = false;
    if (ok)
        ok = EndEntry(entry);
    if (ok)
        m_names.insert(FoldCase(name));
    return ok;
}

bool TZipFile::AddData(const std::string& nameInArchive, std::string_view bytes) {
    return AddData(nameInArchive, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// Completes the archive: central directory, end record, then the rename. After an earlier failure
// it abandons the whole archive instead of leaving out the bad entry.
bool TZipFile::Finish() {
    if (m_fd < 0 && !m_inMemory)
        return Fail(Quoted("Error writing file \"%s\".", m_archiveName));
    const std::string writeError = Quoted("Error writing file \"%s\".", m_archiveName);
    if (m_failed)
        return Abandon(m_error);
    const uint64_t directoryOffset = m_position + m_outCount;
    if (directoryOffset + m_centralDirectory.size() >= uint64_t{0xFFFFFFFF})
        return Abandon("The archive would be 4 GB or larger.");
    uint8_t end[kZipEndRecordSize] = {};
    Put32(end, kZipEndSignature);
    Put16(end + 8, static_cast<uint16_t>(m_entryCount));
    Put16(end + 10, static_cast<uint16_t>(m_entryCount));
    Put32(end + 12, static_cast<uint32_t>(m_centralDirectory.size()));
    Put32(end + 16, static_cast<uint32_t>(directoryOffset));
    if (!WriteOut(m_centralDirectory.data(), m_centralDirectory.size()) || !WriteOut(end, sizeof end) ||
        !FlushOut())
        return Abandon(writeError);
    if (m_inMemory)
        return true;
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    while (::fsync(m_fd) != 0)
        if (errno != EINTR)
            return Abandon(writeError);
    // The lock on the new file lasts until it has its final name, so that no
    // other instance takes it for a leftover.
    if (::rename(m_tempName.c_str(), m_target.c_str()) != 0)
        return Abandon(writeError);
    CloseArchive();
    // Syncing the folder makes the rename itself last through a crash. Its result is not checked,
    // because the archive already stands under its name.
    const int folder = ::open(platform::FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

// Packs the regular files below `folder` under their relative names; folders get no entries, so
// empty ones are not recorded. `error` may be null. On failure the temporary file is removed, by
// Finish or by the destructor of `zip`.
bool ZipFolder(const std::string& folder, const std::string& archiveName, const TZipSwitches& switches,
               std::string* error) {
    namespace fs = std::filesystem;
    // Listed before the archive is opened, so that a new archive inside the
    // folder never packs itself.
    std::vector<std::string> files;
    std::error_code ec;
    const fs::path top(folder);
    for (auto it = fs::recursive_directory_iterator(top, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file(ec))
            files.push_back(it->path().lexically_relative(top).generic_string());
    }
    if (ec) {
        if (error)
            *error = Quoted("Error reading file \"%s\".", folder);
        return false;
    }
    const std::string tag = platform::UserLocaleTag();
    std::vector<std::u16string> keys(files.size());
    for (size_t i = 0; i < files.size(); ++i)
        keys[i] = Utf8ToWide(files[i]);
    std::vector<size_t> order(files.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return platform::CompareText(keys[a], keys[b], tag, platform::TCaseSense::Insensitive) < 0;
    });

    TZipFile zip(switches);
    auto fail = [&] {
        if (error)
            *error = zip.Error();
        return false;
    };
    if (!zip.Open(archiveName))
        return fail();
    // OpenDocument and EPUB want "mimetype" as the first entry and stored, so that the type can be
    // read at a fixed place in the file. Compression is switched back on before the result is
    // checked.
    if (!switches.ZipMimeType.empty()) {
        zip.SetStore(true);
        const bool ok = zip.AddData("mimetype", switches.ZipMimeType);
        zip.SetStore(false);
        if (!ok)
            return fail();
    }
    std::string base = folder;
    AddTrailingBackslash(base);
    for (const size_t i : order)
        if (!zip.AddFile(base + files[i], files[i]))
            return fail();
    if (!zip.Finish())
        return fail();
    return true;
}

// --- Reading ---------------------------------------------------------------------

namespace {

// A name that could reach outside the target folder, or that no file system
// here can hold, is never listed.
bool IsSafeEntryName(std::string_view name) {
    // Expects a name whose backslashes are already '/', as DecodeEntryName leaves it. Refused are
    // for instance "/etc/x", "c:x", "a/../b" and "a//b", the last for its empty part; "a..b"
    // passes, since only whole parts are compared.
    if (name.empty() || name.size() > kZipMaxNameLength || name.find('\0') != std::string_view::npos)
        return false;
    if (name[0] == '/')
        return false;
    if (name.size() >= 2 && name[1] == ':' && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return false;
    size_t start = 0;
    for (;;) {
        const size_t slash = name.find('/', start);
        const std::string_view part = name.substr(start, slash == std::string_view::npos ? name.npos : slash - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

std::string DecodeEntryName(const TZipDirectoryEntry& entry) {
    std::string name = entry.Name;
    if (!IsAscii(name)) {
        // Without the UTF-8 flag a name is in the original PC code page.
        name = (entry.Flags & kZipFlagUtf8Name) ? WideToUtf8(Utf8ToWide(name)) : WideToUtf8(AnsiToWide(name, 437));
    }
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// Reads from the descriptor's current position to the end, not from the start. On failure, and
// when nothing is left or too much, the result is empty, which Index takes as an archive without
// entries.
std::vector<uint8_t> ReadFromPosition(int fd) {
    std::vector<uint8_t> image;
    struct stat st{};
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0 || ::fstat(fd, &st) != 0 || st.st_size <= at || st.st_size - at > kZipMaxArchiveSize)
        return image;
    image.resize(static_cast<size_t>(st.st_size - at));
    TByteSource source{fd, nullptr, st.st_size};
    if (!source.Read(at, image.data(), image.size()))
        image.clear();
    return image;
}

} // namespace

TUnpackedZip::TUnpackedZip(int fd, std::string targetFolder) : TUnpackedZip(ReadFromPosition(fd), std::move(targetFolder)) {}

TUnpackedZip::TUnpackedZip(std::vector<uint8_t> image, std::string targetFolder)
    : m_image(std::move(image)), m_folder(std::move(targetFolder)) {
    AddTrailingBackslash(m_folder);
    Index();
}

// Builds two parallel arrays, m_keys and m_files, sorted by folded name for the binary search in
// FindMutable. Folders and entries of size 0 are left out, so looking for an empty file finds
// nothing. An image that does not begin with a local header gives an empty list.
void TUnpackedZip::Index() {
    if (m_image.size() < 4 || m_image[0] != 0x50 || m_image[1] != 0x4B || m_image[2] != 0x03 || m_image[3] != 0x04)
        return;
    const TByteSource source{-1, m_image.data(), static_cast<int64_t>(m_image.size())};
    std::vector<TPackedFile> files;
    for (TZipDirectoryEntry& entry : ReadZipDirectory(source)) {
        std::string name = DecodeEntryName(entry);
        if (name.ends_with('/') || entry.Size == 0 || !IsSafeEntryName(name))
            continue;
        TPackedFile file;
        file.Path = m_folder + name;
        file.Name = std::move(name);
        file.Deflated = entry.Method == kZipMethodDeflated;
        file.Entry = std::move(entry);
        files.push_back(std::move(file));
    }
    std::vector<std::string> keys(files.size());
    for (size_t i = 0; i < files.size(); ++i)
        keys[i] = FoldCase(files[i].Name);
    std::vector<size_t> order(files.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // The sort must be stable: with "A.txt" before "a.txt" in the archive both have the key
    // "a.txt", and only a stable sort is sure to keep "A.txt" in front for the loop below.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    // Of names that differ only in case, the first in the archive stands.
    for (const size_t i : order) {
        if (!m_keys.empty() && m_keys.back() == keys[i])
            continue;
        m_keys.push_back(std::move(keys[i]));
        m_files.push_back(std::move(files[i]));
    }
}

TPackedFile* TUnpackedZip::FindMutable(std::string_view name) {
    const std::string key = FoldCase(name);
    const auto it = std::lower_bound(m_keys.begin(), m_keys.end(), key);
    if (it == m_keys.end() || *it != key)
        return nullptr;
    return &m_files[static_cast<size_t>(it - m_keys.begin())];
}

const TPackedFile* TUnpackedZip::Find(std::string_view name) const {
    return const_cast<TUnpackedZip*>(this)->FindMutable(name);
}

// m_inflated adds up the declared sizes of what was unpacked from this archive, and reading an
// entry twice counts twice. The total is checked before inflating, so an entry that would pass the
// cap costs no memory.
void TUnpackedZip::Unpack(const TPackedFile& file, std::vector<uint8_t>& bytes) {
    const size_t offset = static_cast<size_t>(file.Entry.DataOffset);
    if (m_inflated + file.Entry.Size > kZipArchiveCap) {
        bytes.clear();
        throw EDecompressionError("The archive unpacks to more than the program reads.", offset);
    }
    // Inflation never goes beyond the declared size, so the declared size
    // is what the buffer can grow to.
    if (m_charge && file.Entry.Size > bytes.capacity())
        m_charge(file.Entry.Size - bytes.capacity());
    const TByteSource source{-1, m_image.data(), static_cast<int64_t>(m_image.size())};
    const TZipRead result =
        ReadZipEntryData(source, file.Entry, {kZipEntryCap, kZipFreeInflation, kZipInflationRatio}, bytes);
    if (result == TZipRead::TooLarge)
        throw EDecompressionError("An entry of the archive is too large.", offset);
    // Inflation never goes beyond the declared size, also when it fails.
    m_inflated += file.Entry.Size;
    if (result != TZipRead::Done)
        throw EDecompressionError("An entry of the archive is damaged.", offset);
}

// Opens an entry for reading bit by bit; null when the name is not listed. The whole declared size
// is counted at opening, however much the caller reads later.
std::unique_ptr<TZipEntryReader> TUnpackedZip::OpenEntry(std::string_view name) {
    const TPackedFile* file = Find(name);
    if (!file)
        return nullptr;
    const size_t offset = static_cast<size_t>(file->Entry.DataOffset);
    if (m_inflated + file->Entry.Size > kZipArchiveCap)
        throw EDecompressionError("The archive unpacks to more than the program reads.", offset);
    const TByteSource source{-1, m_image.data(), static_cast<int64_t>(m_image.size())};
    auto reader = std::make_unique<TZipEntryReader>(source, file->Entry,
                                                    TZipLimits{kZipEntryCap, kZipFreeInflation, kZipInflationRatio});
    std::vector<uint8_t> none;
    if (reader->Append(none, 0) == TZipRead::TooLarge)
        throw EDecompressionError("An entry of the archive is too large.", offset);
    if (m_charge && reader->ReadsAhead())
        m_charge(kZipReadAheadBytes);
    m_inflated += file->Entry.Size;
    return reader;
}

// The image is charged on setting, since it was loaded in the constructor. Later Unpack charges
// only growth: a buffer with capacity 1000 for an entry of 5000 bytes costs 4000, and a buffer
// already large enough costs nothing.
void TUnpackedZip::SetMemoryCharge(std::function<void(uint64_t)> charge) {
    m_charge = std::move(charge);
    if (m_charge)
        m_charge(m_image.size());
}

bool TUnpackedZip::ReadEntry(std::string_view name, std::vector<uint8_t>& bytes) {
    const TPackedFile* file = Find(name);
    if (!file) {
        bytes.clear();
        return false;
    }
    Unpack(*file, bytes);
    return true;
}

// Folder by folder below the target folder, never through a link, and the
// file made new: nothing outside the target folder can be reached or
// replaced.
void TUnpackedZip::WriteOwnPath(const TPackedFile& file, const std::vector<uint8_t>& bytes) {
    const std::string writeError = Quoted("Error writing file \"%s\".", file.Path);
    // Descriptors walk down the path. For "a/b/c.txt" the loop makes and opens "a", then "b"
    // relative to it, closing each parent once its child has been tried, and leaves "c.txt" in
    // `rest`. The target folder itself must exist.
    int dir = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        throw EFileError(writeError, file.Path, true);
    std::string_view rest = file.Name;
    for (size_t slash; (slash = rest.find('/')) != std::string_view::npos; rest.remove_prefix(slash + 1)) {
        const std::string part(rest.substr(0, slash));
        if (::mkdirat(dir, part.c_str(), 0700) != 0 && errno != EEXIST) {
            ::close(dir);
            throw EFileError(writeError, file.Path, true);
        }
        const int next = ::openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(dir);
        if (next < 0)
            throw EFileError(writeError, file.Path, true);
        dir = next;
    }
    const std::string leaf(rest);
    // O_EXCL fails on a file that already exists, which is why ExtractFile remembers what it has
    // extracted.
    const int fd = ::openat(dir, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    ::close(dir);
    if (fd < 0)
        throw EFileError(writeError, file.Path, true);
    const bool ok = WriteAll(fd, bytes.data(), bytes.size());
    // The close comes first in the test, so the descriptor is released also after a failed write;
    // close can itself report a write error.
    if (::close(fd) != 0 || !ok)
        throw EFileError(writeError, file.Path, true);
}

// With an empty `targetFile` the entry goes to its own path, once; later calls return true without
// unpacking. With a target it is unpacked each time, the target is replaced atomically and
// Extracted stays as it is. False means that the path is outside m_folder or not listed.
bool TUnpackedZip::ExtractFile(const std::string& fullPath, const std::string& targetFile) {
    if (!fullPath.starts_with(m_folder) && !SamePath(fullPath.substr(0, m_folder.size()), m_folder))
        return false;
    TPackedFile* file = FindMutable(std::string_view(fullPath).substr(m_folder.size()));
    if (!file)
        return false;
    if (targetFile.empty() && file->Extracted)
        return true;
    std::vector<uint8_t> bytes;
    Unpack(*file, bytes);
    if (targetFile.empty()) {
        WriteOwnPath(*file, bytes);
        file->Extracted = true;
        return true;
    }
    CreateFolderTree(platform::FolderOf(targetFile));
    if (!platform::WriteFileAtomically(
            targetFile, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
        throw EFileError(Quoted("Error writing file \"%s\".", targetFile), targetFile, true);
    return true;
}

// mkdtemp replaces the X's in place and creates the folder, open to the owner alone. An empty
// string reports failure; otherwise the path ends in a slash.
std::string MakeUnpackFolder() {
    std::string pattern = GetTempFolder() + "zip-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return {};
    return pattern + "/";
}
