/*
 * Implements a growable byte buffer over malloc blocks, and the fixed eight-byte records stored in
 * it. Size changes funnel through SetSize into ResizeBlock, which picks the capacity and calls the
 * replaceable g_realloc; Reserve and the two shrinking methods call g_realloc themselves to get
 * exact sizes. Editing methods validate first, resize second and copy last, so a rejected argument
 * or failed allocation leaves the bytes alone. Sources that lie inside the buffer are remembered
 * as offsets or copied aside, because resizing can move the block.
 */
#include "foundation/base/Memory.h"

#include "foundation/base/Errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

constexpr int64_t kMaxSize = std::numeric_limits<int32_t>::max();
constexpr int64_t kFirstCapacity = 128;

void* DefaultRealloc(void* block, std::size_t bytes) { return std::realloc(block, bytes); }

// One pointer serves every buffer in the process. Blocks are released with std::free whatever is
// installed here, so a replacement must return blocks that std::free accepts.
TBlockRealloc g_realloc = DefaultRealloc;

// The first power of two from 128 up that holds n bytes. Above 2^30 that power
// no longer fits a 32-bit capacity, so the block stops at the largest size.
int32_t GrownCapacity(int32_t n) {
    // Counted in 64 bits so that the last doubling cannot overflow: 129 gives 256, while 2^30 + 1
    // reaches 2^31 and is cut to INT32_MAX.
    int64_t capacity = kFirstCapacity;
    while (capacity < n) capacity *= 2;
    return static_cast<int32_t>(capacity > kMaxSize ? kMaxSize : capacity);
}

// The growth rule shared by buffers and outside blocks. Nothing changes when
// the allocation fails.
void ResizeBlock(uint8_t*& block, int32_t& capacity, int32_t size, int32_t newSize) {
    // Comes before the zero test, so an empty block with reserved room keeps it when set to 0
    // again.
    if (newSize == size) return;
    if (newSize == 0) {
        std::free(block);
        block = nullptr;
        capacity = 0;
        return;
    }
    if (newSize <= capacity) return;
    const int32_t grown = GrownCapacity(newSize);
    // The result goes into a separate pointer: on failure realloc leaves the old block valid, and
    // the caller must still own it.
    void* moved = g_realloc(block, static_cast<std::size_t>(grown));
    if (moved == nullptr) throw std::bad_alloc();
    block = static_cast<uint8_t*>(moved);
    capacity = grown;
}

void CheckLength(int64_t length) {
    if (length < 0) throw std::out_of_range("TMemory: negative length");
}

// A range [position, position + length) that must lie inside `size` bytes.
void CheckRange(int64_t position, int64_t length, int64_t size) {
    CheckLength(length);
    // The end may equal the size, so an empty range at the very end passes. The sum is 64-bit and
    // cannot wrap for the 32-bit positions and lengths passed here.
    if (position < 0 || position + length > size)
        throw std::out_of_range("TMemory: range outside the buffer");
}

// Writes `value` little-endian into four bytes.
void PutDWord(uint8_t* to, uint32_t value) {
    to[0] = static_cast<uint8_t>(value);
    to[1] = static_cast<uint8_t>(value >> 8);
    to[2] = static_cast<uint8_t>(value >> 16);
    to[3] = static_cast<uint8_t>(value >> 24);
}

// Kind 5 with value 258 becomes the bytes 0, 5, 0, 2, 1, 0, 0, 1.
void MakeObjectRecord(uint8_t (&record)[kObjectRecordSize], uint8_t kind, uint32_t value) {
    record[0] = 0;
    record[1] = kind;
    record[2] = 0;
    PutDWord(record + 3, value);
    record[7] = 1;
}

// A source inside the own block moves when the block grows, so callers copy
// from an offset (or a stash) instead of the caller's pointer.
bool PointsInto(const void* source, const uint8_t* block, int32_t capacity) {
    if (block == nullptr) return false;
    // The built-in < gives no dependable order for pointers into unrelated blocks; std::less does.
    // Comparing with the capacity, not the size, also catches pointers into the unused room, which
    // the callers' range checks then judge.
    std::less_equal<const void*> le;
    std::less<const void*> lt;
    return le(block, source) && lt(source, block + capacity);
}

// Closes a descriptor on every way out.
struct TFileHandle {
    int Fd;
    ~TFileHandle() {
        if (Fd >= 0) ::close(Fd);
    }
    // Reports whether everything written reached the file.
    bool Close() {
        const int fd = Fd;
        // Cleared first so that the destructor does not close the same descriptor again, which by
        // then might belong to another open file.
        Fd = -1;
        return ::close(fd) == 0;
    }
};

}  // namespace

TBlockRealloc SetBlockRealloc(TBlockRealloc reallocate) {
    TBlockRealloc previous = g_realloc;
    g_realloc = reallocate != nullptr ? reallocate : DefaultRealloc;
    return previous;
}

TMemory::~TMemory() { std::free(m_data); }

void TMemory::Assign(const TMemory& source) {
    if (&source == this) return;
    SetSize(source.m_size);
    if (m_size > 0) std::memcpy(m_data, source.m_data, static_cast<std::size_t>(m_size));
}

void TMemory::SetSize(int32_t newSize) {
    CheckLength(newSize);
    ResizeBlock(m_data, m_capacity, m_size, newSize);
    m_size = newSize;
}

void TMemory::Reserve(int32_t capacity) {
    CheckLength(capacity);
    if (capacity <= m_capacity) return;
    void* moved = g_realloc(m_data, static_cast<std::size_t>(capacity));
    if (moved == nullptr) throw std::bad_alloc();
    m_data = static_cast<uint8_t*>(moved);
    m_capacity = capacity;
}

void TMemory::ShrinkToFit() {
    if (m_capacity == m_size) return;
    // A buffer can be empty and still own a block, after Reserve or when it received one from
    // ShrinkToFitPassingBlock.
    if (m_size == 0) {
        std::free(m_data);
        m_data = nullptr;
        m_capacity = 0;
        return;
    }
    // Moved into a block of its own size rather than cut in place: cutting
    // leaves a small free remainder behind every buffer, and a heap full of
    // them makes each later allocation search.
    void* moved = g_realloc(nullptr, static_cast<std::size_t>(m_size));
    // Shrinking only saves room, so a failed allocation is no error and the larger block stays.
    if (moved == nullptr) return;
    std::memcpy(moved, m_data, static_cast<std::size_t>(m_size));
    std::free(m_data);
    m_data = static_cast<uint8_t*>(moved);
    m_capacity = m_size;
}

void TMemory::ShrinkToFitPassingBlock(TMemory& next, int32_t largestPassed) {
    if (&next == this || next.m_data != nullptr || m_capacity == m_size || m_capacity > largestPassed) {
        ShrinkToFit();
        return;
    }
    // The exact block is obtained before either buffer changes. For an empty buffer it stays null,
    // and the old block is still handed on.
    uint8_t* exact = nullptr;
    if (m_size > 0) {
        exact = static_cast<uint8_t*>(g_realloc(nullptr, static_cast<std::size_t>(m_size)));
        if (exact == nullptr) return;
        std::memcpy(exact, m_data, static_cast<std::size_t>(m_size));
    }
    next.m_data = m_data;
    next.m_capacity = m_capacity;
    next.m_size = 0;
    m_data = exact;
    m_capacity = m_size;
}

void TMemory::SetSize64(int64_t newSize) {
    CheckLength(newSize);
    if (newSize > kMaxSize) throw std::length_error("TMemory: size above 2 GB");
    SetSize(static_cast<int32_t>(newSize));
}

// Both checks precede the free, so a throw leaves the old block owned. Null with length 0 is
// accepted and leaves the buffer empty.
void TMemory::Attach(uint8_t* block, int32_t length) {
    CheckLength(length);
    if (block == nullptr && length > 0) throw std::invalid_argument("TMemory: no block to attach");
    // Attaching the own block must not free it first.
    if (block != m_data) std::free(m_data);
    m_data = block;
    m_capacity = length;
    m_size = length;
}

void TMemory::SetData(const void* source, int32_t length) {
    CheckLength(length);
    if (PointsInto(source, m_data, m_capacity)) {
        const std::ptrdiff_t offset = static_cast<const uint8_t*>(source) - m_data;
        // Once this passes, length is at most m_size, so SetSize cannot move the block and the
        // offset stays good. The two ranges may overlap, hence memmove.
        CheckRange(offset, length, m_size);
        SetSize(length);
        if (length > 0) std::memmove(m_data, m_data + offset, static_cast<std::size_t>(length));
        return;
    }
    SetSize(length);
    if (length > 0) std::memcpy(m_data, source, static_cast<std::size_t>(length));
}

void TMemory::Append(const void* source, int32_t length) {
    CheckLength(length);
    if (length == 0) return;
    const int32_t oldSize = m_size;
    // Readers append a piece at a time into room the block has: no growth
    // to look at.
    if (length <= m_capacity - oldSize && !PointsInto(source, m_data, m_capacity)) {
        std::memcpy(m_data + oldSize, source, static_cast<std::size_t>(length));
        m_size = oldSize + length;
        return;
    }
    if (PointsInto(source, m_data, m_capacity)) {
        const std::ptrdiff_t offset = static_cast<const uint8_t*>(source) - m_data;
        CheckRange(offset, length, oldSize);
        // With 100 bytes in a block of 128, appending the buffer to itself grows it to 256 and
        // copies from offset 0 of the new block to offset 100.
        SetSize64(int64_t{oldSize} + length);
        std::memcpy(m_data + oldSize, m_data + offset, static_cast<std::size_t>(length));
        return;
    }
    SetSize64(int64_t{oldSize} + length);
    std::memcpy(m_data + oldSize, source, static_cast<std::size_t>(length));
}

void TMemory::AppendMemory(const TMemory& other) { Append(other.m_data, other.m_size); }

void TMemory::AppendByte(uint8_t value) {
    if (m_size < m_capacity) {
        m_data[m_size++] = value;
        return;
    }
    // Widened before adding, so a full buffer of INT32_MAX bytes throws length_error instead of
    // wrapping to a negative size.
    SetSize64(int64_t{m_size} + 1);
    m_data[m_size - 1] = value;
}

void TMemory::AppendWord(uint16_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    Append(bytes, 2);
}

void TMemory::AppendDWord(uint32_t value) {
    uint8_t bytes[4];
    PutDWord(bytes, value);
    Append(bytes, 4);
}

void TMemory::Insert(const void* source, int32_t position, int32_t length) {
    CheckLength(length);
    if (position < 0 || position > m_size) throw std::out_of_range("TMemory: insert position outside the buffer");
    if (length == 0) return;
    // An offset would not do here: opening the gap can shift part of the source. The copy must
    // live until the final memcpy.
    std::vector<uint8_t> stash;
    if (PointsInto(source, m_data, m_capacity)) {
        const std::ptrdiff_t offset = static_cast<const uint8_t*>(source) - m_data;
        CheckRange(offset, length, m_size);
        stash.assign(m_data + offset, m_data + offset + length);
        source = stash.data();
    }
    const int32_t oldSize = m_size;
    SetSize64(int64_t{oldSize} + length);
    // With 10 bytes, inserting 3 at position 4 moves bytes 4 to 9 up to 7 to 12.
    std::memmove(m_data + position + length, m_data + position, static_cast<std::size_t>(oldSize - position));
    std::memcpy(m_data + position, source, static_cast<std::size_t>(length));
}

void TMemory::Delete(int32_t position, int32_t length) {
    CheckRange(position, length, m_size);
    if (length == 0) return;
    // Deleting 3 of 10 bytes at position 2 leaves a tail of 5, moved down from 5 to 2. Deleting
    // everything frees the block through SetSize.
    const int32_t tail = m_size - position - length;
    std::memmove(m_data + position, m_data + position + length, static_cast<std::size_t>(tail));
    SetSize(m_size - length);
}

void TMemory::ReadAt(void* destination, int32_t position, int32_t length) const {
    CheckRange(position, length, m_size);
    if (length == 0) return;
    std::memcpy(destination, m_data + position, static_cast<std::size_t>(length));
}

void TMemory::LoadFromFile(const std::string& fileName) {
    // Read-only is all that "deny others write access" can mean here.
    TFileHandle file{::open(fileName.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.Fd < 0) throw EAbort();
    struct stat info {};
    if (::fstat(file.Fd, &info) != 0) throw EAbort();
    // The length is fixed here: bytes added to the file later are not read, and a file above
    // INT32_MAX bytes throws length_error rather than EAbort.
    SetSize64(info.st_size);
    int64_t done = 0;
    while (done < m_size) {
        const ssize_t got = ::read(file.Fd, m_data + done, static_cast<std::size_t>(m_size - done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw EAbort();  // an error, or the file ended early
        done += got;
    }
}

void TMemory::SaveToFile(const std::string& fileName) const {
    TFileHandle file{::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
    if (file.Fd < 0) throw EAbort();
    int64_t done = 0;
    while (done < m_size) {
        // A write may take fewer bytes than offered, so the loop goes on from what was accepted;
        // an interrupted call is simply repeated.
        const ssize_t put = ::write(file.Fd, m_data + done, static_cast<std::size_t>(m_size - done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) throw EAbort();
        done += put;
    }
    // Closing can report a write error that was held back until now, so its result counts as part
    // of saving.
    if (!file.Close()) throw EAbort();
}

void TMemory::GrowBuffer(uint8_t*& block, int32_t& capacity, int32_t newSize) {
    CheckLength(capacity);
    CheckLength(newSize);
    // Passing the capacity as the size marks the whole block as in use. From 100, asking for 101
    // gives 128; asking for 50 changes nothing, and 0 frees the block.
    ResizeBlock(block, capacity, capacity, newSize);
}

void AppendObjectRecord(TMemory& buffer, uint8_t kind, uint32_t value) {
    uint8_t record[kObjectRecordSize];
    MakeObjectRecord(record, kind, value);
    buffer.Append(record, kObjectRecordSize);
}

void InsertObjectRecord(TMemory& buffer, int32_t position, uint8_t kind, uint32_t value) {
    uint8_t record[kObjectRecordSize];
    MakeObjectRecord(record, kind, value);
    buffer.Insert(record, position, kObjectRecordSize);
}
