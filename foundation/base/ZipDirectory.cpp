#include "foundation/base/ZipDirectory.h"

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <sys/mman.h>
#include <unistd.h>

namespace {

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

constexpr int64_t kMaxComment = 65535;
// The directory is read whole; a larger one would need names of the
// greatest length in every one of the most entries.
constexpr int64_t kMaxDirectoryBytes = int64_t{16} << 20;

// A view of source bytes: into the memory block itself, or into a copy read
// from the descriptor.
class TByteRange {
public:
    bool Load(const TByteSource& source, int64_t offset, int64_t count) {
        if (offset < 0 || count < 0 || offset > source.Size || count > source.Size - offset)
            return false;
        if (source.Fd < 0) {
            if (!source.Bytes)
                return false;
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
    const int64_t span = std::min(source.Size, static_cast<int64_t>(kZipEndRecordSize) + kMaxComment);
    const int64_t start = source.Size - span;
    TByteRange tail;
    if (!tail.Load(source, start, span))
        return false;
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

bool WithinLimits(const TZipDirectoryEntry& entry, const TZipLimits& limits) {
    if (entry.Size > limits.MaxEntrySize)
        return false;
    if (entry.Size <= limits.FreeSize)
        return true;
    return uint64_t{entry.Size - limits.FreeSize} <= uint64_t{entry.CompressedSize} * limits.MaxRatio;
}

// Exactly `size` bytes from a raw deflate stream: a stream that ends early,
// or that still has output once the buffer is full, is damaged. The CRC-32
// is taken window by window while the bytes are still in the cache.
bool InflateExactly(const uint8_t* packed, size_t packedSize, uint8_t* out, uint32_t size, uint32_t& crc) {
    constexpr uint32_t kWindow = 256u << 10;
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(packed);
    z.avail_in = static_cast<uInt>(packedSize);
    z.next_out = out;
    crc = 0;
    int result = Z_OK;
    while (result == Z_OK && z.total_out < size) {
        const uint8_t* from = z.next_out;
        z.avail_out = std::min(kWindow, size - static_cast<uint32_t>(z.total_out));
        result = inflate(&z, Z_NO_FLUSH);
        crc = ZipCrc32(crc, from, static_cast<size_t>(z.next_out - from));
    }
    if (result == Z_OK && z.total_out == size) {
        // Full, and the stream has not ended: one more byte tells whether it
        // would give more than declared.
        uint8_t probe = 0;
        z.next_out = &probe;
        z.avail_out = 1;
        result = inflate(&z, Z_FINISH);
        if (z.avail_out == 0)
            result = Z_DATA_ERROR;
    }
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
        if (count > 0)
            std::memcpy(into, Bytes + offset, count);
        return true;
    }
    auto* out = static_cast<uint8_t*>(into);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(Fd, out + done, count - done, offset + static_cast<int64_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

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
    // The caller's buffer is reused as it stands: no clearing of bytes that
    // are overwritten anyway.
    if (!WithinLimits(entry, limits)) {
        out.clear();
        return TZipRead::TooLarge;
    }
    TByteRange packed;
    if (!packed.Load(source, entry.DataOffset, entry.CompressedSize)) {
        out.clear();
        return TZipRead::Damaged;
    }
    uint32_t crc = 0;
    if (entry.Method == kZipMethodStored) {
        if (entry.CompressedSize != entry.Size) {
            out.clear();
            return TZipRead::Damaged;
        }
        out.assign(packed.Data(), packed.Data() + packed.Size());
        crc = ZipCrc32(0, out.data(), out.size());
    } else {
        out.resize(entry.Size);
        if (!InflateExactly(packed.Data(), packed.Size(), out.data(), entry.Size, crc)) {
            out.clear();
            return TZipRead::Damaged;
        }
    }
    if (crc != entry.Crc32) {
        out.clear();
        return TZipRead::Damaged;
    }
    return TZipRead::Done;
}

TZipEntryReader::TZipEntryReader(const TByteSource& source, const TZipDirectoryEntry& entry, const TZipLimits& limits)
    : m_entry(entry) {
    if (!WithinLimits(entry, limits)) {
        m_state = TZipRead::TooLarge;
        return;
    }
    const int64_t offset = entry.DataOffset, count = entry.CompressedSize;
    if (offset < 0 || offset > source.Size || count > source.Size - offset) {
        m_state = TZipRead::Damaged;
        return;
    }
    if (source.Fd < 0) {
        m_packed = source.Bytes ? source.Bytes + offset : nullptr;
    } else {
        m_copy.resize(static_cast<size_t>(count));
        if (source.Read(offset, m_copy.data(), m_copy.size()))
            m_packed = m_copy.data();
    }
    if (!m_packed || (entry.Method == kZipMethodStored && entry.CompressedSize != entry.Size)) {
        m_state = TZipRead::Damaged;
        return;
    }
    if (entry.Method == kZipMethodStored)
        return;
    m_z = new z_stream{};
    if (inflateInit2(m_z, -MAX_WBITS) != Z_OK) {
        delete m_z;
        m_z = nullptr;
        m_state = TZipRead::Damaged;
        return;
    }
    m_z->next_in = const_cast<Bytef*>(m_packed);
    m_z->avail_in = static_cast<uInt>(entry.CompressedSize);
}

// Pages moved within the entry's mapping leave their old range mapped (and
// empty), so that no other mapping can take its place before the whole is
// unmapped. Kernels without it refuse the move, and the pages are given back
// instead.
#if defined(MREMAP_DONTUNMAP)
constexpr int kRemapKeepingSource = MREMAP_DONTUNMAP;
#else
constexpr int kRemapKeepingSource = 4;
#endif

// The inflating of a long entry on a thread of its own, straight into the
// reader's place: it runs up to kZipReadAheadBytes past the furthest byte the
// reader has waited for, and the reader reads what it has made where it lies.
class TZipEntryReader::TAhead {
public:
    static constexpr uint32_t kBlock = uint32_t{256} << 10;

    // The stream is the reader's and has given `done` bytes so far, whose
    // CRC-32 is `crc`.
    TAhead(z_stream* z, uint8_t* place, uint32_t size, uint32_t done, uint32_t crc, uint32_t expectedCrc)
        : m_z(z), m_place(place), m_size(size), m_crc(crc), m_expectedCrc(expectedCrc), m_filled(done),
          m_wanted(done) {
        m_thread = std::thread([this] { Run(); });
    }

    ~TAhead() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // Waits until `want` bytes are made or the inflating has ended, and
    // gives how many are made. `last` says that the inflating has ended; the
    // result is then the verdict on the whole entry.
    TZipRead Wait(uint32_t want, uint32_t& filled, bool& last) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (want > m_wanted) {
            m_wanted = want;
            m_changed.notify_all();
        }
        m_changed.wait(lock, [&] { return m_filled >= want || m_finished; });
        filled = m_filled;
        last = m_finished;
        return m_finished ? m_result : TZipRead::Done;
    }

private:
    void Run() {
        for (;;) {
            uint32_t at = 0;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return m_stop || m_filled < m_wanted + kZipReadAheadBytes; });
                if (m_stop)
                    return;
                at = m_filled;
            }
            TZipRead state = TZipRead::Done;
            const uint32_t made = Inflate(at, state);
            const bool last = state != TZipRead::Done || at + made == m_size;
            if (last && state == TZipRead::Done)
                state = Finish();
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_filled = at + made;
                if (last) {
                    m_finished = true;
                    m_result = state;
                }
            }
            m_changed.notify_all();
            if (last)
                return;
        }
    }

    // One block from `at`, full unless the entry ends or is damaged first.
    uint32_t Inflate(uint32_t at, TZipRead& state) {
        const uint32_t want = std::min(kBlock, m_size - at);
        m_z->next_out = m_place + at;
        m_z->avail_out = want;
        uint32_t made = 0;
        while (made < want) {
            // All of the packed bytes are at hand: inflate stops short only
            // at the stream's end or at damage.
            const int result = inflate(m_z, Z_NO_FLUSH);
            made = want - m_z->avail_out;
            if (result == Z_STREAM_END) {
                if (at + made != m_size)
                    state = TZipRead::Damaged;
                break;
            }
            if (result != Z_OK) {
                state = TZipRead::Damaged;
                break;
            }
        }
        m_crc = ZipCrc32(m_crc, m_place + at, made);
        return made;
    }

    // The checks of the last block, as the reader makes them itself.
    TZipRead Finish() {
        uint8_t probe = 0;
        m_z->next_out = &probe;
        m_z->avail_out = 1;
        const int result = inflate(m_z, Z_FINISH);
        if (m_z->avail_out == 0 || result != Z_STREAM_END)
            return TZipRead::Damaged;
        return m_crc == m_expectedCrc ? TZipRead::Done : TZipRead::Damaged;
    }

    // The thread's alone while it runs.
    z_stream* const m_z;
    uint8_t* const m_place;
    const uint32_t m_size;
    uint32_t m_crc;
    const uint32_t m_expectedCrc;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Under the mutex. The bytes below m_filled are the reader's.
    uint32_t m_filled;
    uint32_t m_wanted;
    bool m_finished = false;
    TZipRead m_result = TZipRead::Done;
    bool m_stop = false;
    // Started last, once everything it uses is made.
    std::thread m_thread;
};

bool TZipEntryReader::ReadsAhead() const {
    return m_z && m_state == TZipRead::Done && m_entry.Size >= kZipReadAheadSize;
}

TZipEntryReader::~TZipEntryReader() {
    m_ahead.reset();
    if (m_z) {
        inflateEnd(m_z);
        delete m_z;
    }
    if (m_mapped > 0)
        ::munmap(m_place, m_mapped);
}

TZipRead TZipEntryReader::Fail(TZipRead why) {
    m_state = why;
    return why;
}

// Pages of the entry's own for an inflated entry: only those between what
// was released and what was made are ever resident.
void TZipEntryReader::Place() {
    if (m_place || m_entry.Size == 0)
        return;
    if (!m_z) {
        m_place = const_cast<uint8_t*>(m_packed);
        return;
    }
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t size = (size_t{m_entry.Size} + page - 1) / page * page;
    void* place = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (place == MAP_FAILED)
        throw std::bad_alloc();
    m_place = static_cast<uint8_t*>(place);
    m_mapped = size;
}

TZipRead TZipEntryReader::Reveal(size_t count) {
    m_inPlace = true;
    return RevealMore(count);
}

TZipRead TZipEntryReader::RevealMore(size_t count) {
    if (m_state != TZipRead::Done)
        return m_state;
    if (count == 0 || m_checked)
        return TZipRead::Done;
    Place();
    if (!m_ahead && ReadsAhead()) {
        try {
            m_ahead = std::make_unique<TAhead>(m_z, m_place, m_entry.Size, m_revealed, m_crc, m_entry.Crc32);
        } catch (const std::system_error&) {
            // No thread to be had: the entry is inflated here instead.
        }
    }
    return m_ahead ? RevealAhead(count) : RevealHere(count);
}

TZipRead TZipEntryReader::RevealAhead(size_t count) {
    const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{m_revealed} + count, m_entry.Size));
    uint32_t filled = 0;
    bool last = false;
    m_waitedFor = std::max(m_waitedFor, want);
    const TZipRead result = m_ahead->Wait(want, filled, last);
    m_revealed = filled;
    if (last && result == TZipRead::Done)
        m_checked = true;
    return result == TZipRead::Done ? result : Fail(result);
}

TZipRead TZipEntryReader::RevealHere(size_t count) {
    const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(count, m_entry.Size - m_revealed));
    uint8_t* const at = m_place + m_revealed;
    uint32_t made = want;
    if (m_z && want > 0) {
        m_z->next_out = at;
        m_z->avail_out = want;
        const int result = inflate(m_z, Z_NO_FLUSH);
        made = want - m_z->avail_out;
        if ((result != Z_OK && result != Z_STREAM_END) || (made == 0 && result != Z_STREAM_END))
            return Fail(TZipRead::Damaged);
        if (result == Z_STREAM_END && m_revealed + made != m_entry.Size)
            return Fail(TZipRead::Damaged);
    }
    m_crc = ZipCrc32(m_crc, at, made);
    m_revealed += made;
    if (m_revealed == m_entry.Size && !m_checked) {
        m_checked = true;
        if (m_z) {
            // Full: one more byte tells whether the stream would give more
            // than declared.
            uint8_t probe = 0;
            m_z->next_out = &probe;
            m_z->avail_out = 1;
            const int result = inflate(m_z, Z_FINISH);
            if (m_z->avail_out == 0 || result != Z_STREAM_END)
                return Fail(TZipRead::Damaged);
        }
        if (m_crc != m_entry.Crc32)
            return Fail(TZipRead::Damaged);
    }
    return TZipRead::Done;
}

void TZipEntryReader::Release(size_t offset) {
    if (m_mapped == 0)
        return;
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t upTo = std::min<size_t>(offset, m_revealed) / page * page;
    if (upTo <= m_released)
        return;
    const size_t length = upTo - m_released;
    // Read ahead, the pages move to where the thread fills next, past the
    // furthest it may fill now (only this reader lets it go further): it
    // writes into pages it has already, and none is faulted in again.
    if (m_ahead) {
        const size_t limit = size_t{m_waitedFor} + kZipReadAheadBytes + TAhead::kBlock;
        const size_t to = std::max(m_recycled, (limit + page - 1) / page * page);
        if (to + length <= m_mapped &&
            ::mremap(m_place + m_released, length, length, MREMAP_MAYMOVE | MREMAP_FIXED | kRemapKeepingSource,
                     m_place + to) != MAP_FAILED) {
            m_recycled = to + length;
            m_released = static_cast<uint32_t>(upTo);
            return;
        }
    }
    ::madvise(m_place + m_released, length, MADV_DONTNEED);
    m_released = static_cast<uint32_t>(upTo);
}

TZipRead TZipEntryReader::Append(std::vector<uint8_t>& out, size_t count) {
    if (m_state != TZipRead::Done)
        return m_state;
    if (count == 0)
        return TZipRead::Done;
    TZipRead result = TZipRead::Done;
    if (m_appended == m_revealed)
        result = RevealMore(count);
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(count, m_revealed - m_appended));
    if (n > 0) {
        out.insert(out.end(), m_place + m_appended, m_place + m_appended + n);
        m_appended += n;
        // Copied out, the bytes are not needed in place: a long entry holds
        // no more than its reader's lead.
        if (m_appended - m_released >= kZipReadAheadBytes)
            Release(m_appended);
    }
    return result;
}

namespace {

uint32_t TableCrc32(uint32_t crc, const uint8_t* data, size_t length) {
    // zlib takes at most a uInt per call.
    while (length > 0) {
        const uInt chunk = static_cast<uInt>(std::min<size_t>(length, 1u << 30));
        crc = static_cast<uint32_t>(crc32(crc, data, chunk));
        data += chunk;
        length -= chunk;
    }
    return crc;
}

#if defined(__x86_64__)
// The CRC by carry-less multiplication: four 128-bit lanes folded 64 bytes at
// a time, then folded into one and reduced (Barrett) to 32 bits. The
// constants are powers of x modulo the reflected polynomial. Takes and gives
// the uncomplemented register; `length` is a multiple of 16, at least 64.
#define QUL_CARRY_LESS __attribute__((target("pclmul,sse4.1")))

QUL_CARRY_LESS inline __m128i Load(const uint8_t* data, size_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
}

QUL_CARRY_LESS inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

QUL_CARRY_LESS uint32_t FoldedCrc32(uint32_t crc, const uint8_t* data, size_t length) {
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    __m128i x1 = _mm_xor_si128(Load(data, 0), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = Load(data, 16), x3 = Load(data, 32), x4 = Load(data, 48);
    size_t at = 64;
    for (; length - at >= 64; at += 64) {
        x1 = Fold(x1, k1k2, Load(data, at));
        x2 = Fold(x2, k1k2, Load(data, at + 16));
        x3 = Fold(x3, k1k2, Load(data, at + 32));
        x4 = Fold(x4, k1k2, Load(data, at + 48));
    }
    x1 = Fold(x1, k3k4, x2);
    x1 = Fold(x1, k3k4, x3);
    x1 = Fold(x1, k3k4, x4);
    for (; length - at >= 16; at += 16)
        x1 = Fold(x1, k3k4, Load(data, at));
    // 128 bits to 64, then to 32 by Barrett reduction.
    __m128i x2r = _mm_clmulepi64_si128(x1, k3k4, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2r);
    x2r = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, low32);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k5, 0x00), x2r);
    x2r = _mm_and_si128(x1, low32);
    x2r = _mm_clmulepi64_si128(x2r, poly, 0x10);
    x2r = _mm_and_si128(x2r, low32);
    x2r = _mm_clmulepi64_si128(x2r, poly, 0x00);
    x1 = _mm_xor_si128(x1, x2r);
    return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool HasCarryLessMultiply() {
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}
#endif

} // namespace

uint32_t ZipCrc32(uint32_t crc, const uint8_t* data, size_t length) {
#if defined(__x86_64__)
    if (length >= 64 && HasCarryLessMultiply()) {
        const size_t folded = length & ~size_t{15};
        crc = ~FoldedCrc32(~crc, data, folded);
        data += folded;
        length -= folded;
    }
#endif
    return TableCrc32(crc, data, length);
}
