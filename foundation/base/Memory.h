#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The growable byte buffer every subsystem keeps and passes its bytes in.
//
// Growth is geometric: a block is 128 bytes or a larger power of two, and a
// buffer gives memory back only when it is emptied, so appending byte by byte
// reallocates only when a power of two is crossed.
//
// Every position and length is checked against the buffer: a bad one throws
// std::out_of_range, and a size beyond INT32_MAX throws std::length_error,
// before anything is touched. When an allocation fails, std::bad_alloc leaves
// the buffer exactly as it was.
//
// Blocks come from std::malloc/std::realloc and are freed with std::free; a
// block handed to Attach or GrowBuffer must come from the same allocator.
//
// A buffer is not copyable: a copy is made explicitly with Assign, which the
// derived buffers override to carry their own state along.
class TMemory {
public:
    TMemory() = default;
    virtual ~TMemory();
    TMemory(const TMemory&) = delete;
    TMemory& operator=(const TMemory&) = delete;

    // Copies the other buffer's bytes (a buffer assigned to itself is unchanged).
    virtual void Assign(const TMemory& source);

    int32_t Capacity() const { return m_capacity; }
    // Null while no block is owned.
    uint8_t* Data() { return m_data; }
    const uint8_t* Data() const { return m_data; }
    int32_t Size() const { return m_size; }

    // Growing keeps the bytes (the new ones are not cleared); shrinking keeps
    // the block; 0 frees it.
    void SetSize(int32_t newSize);
    void Clear() { SetSize(0); }
    // Makes room for `capacity` bytes at once, exactly that many, so that a
    // buffer about to be filled to a known size is not regrown on the way;
    // the bytes in use are kept.
    void Reserve(int32_t capacity);
    // Gives the room beyond the bytes in use back, for a buffer that is
    // filled once and then mostly read. Keeps the block when the smaller one
    // cannot be had.
    void ShrinkToFit();
    // ShrinkToFit that hands the block the bytes were in, emptied, to `next`
    // (which must own none) instead of freeing it: buffers filled one after
    // another grow one block between them rather than each its own, and the
    // blocks they keep lie side by side instead of among the freed blocks of
    // their growth. A block larger than `largestPassed` is not handed on, nor
    // is one when the exact block cannot be had (the bytes then stay where
    // they are).
    void ShrinkToFitPassingBlock(TMemory& next, int32_t largestPassed);
    // Frees the own block, then owns the given one as `length` bytes in use.
    void Attach(uint8_t* block, int32_t length);

    void SetData(const void* source, int32_t length);
    void Append(const void* source, int32_t length);
    void AppendMemory(const TMemory& other);
    void AppendByte(uint8_t value);
    void AppendWord(uint16_t value);   // little-endian
    void AppendDWord(uint32_t value);  // little-endian
    // The source may lie inside this buffer.
    void Insert(const void* source, int32_t position, int32_t length);
    void Delete(int32_t position, int32_t length);
    void ReadAt(void* destination, int32_t position, int32_t length) const;

    // Both raise EAbort when the file cannot be opened, created, fully read or
    // fully written.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;

    // The growth rule of SetSize for a block kept outside any buffer: the block
    // is taken as `capacity` bytes, all in use, and resized to `newSize`; the
    // (possibly moved) block and its new capacity come back through the
    // arguments. On failure both arguments are unchanged.
    static void GrowBuffer(uint8_t*& block, int32_t& capacity, int32_t newSize);

protected:
    // Sizes are computed in 64 bits by callers so that a sum cannot wrap.
    void SetSize64(int64_t newSize);

private:
    // The pointer first and the two sizes side by side, so that no padding
    // follows the table pointer: a document holds two buffers a paragraph.
    uint8_t* m_data = nullptr;
    int32_t m_capacity = 0;
    int32_t m_size = 0;
};
static_assert(sizeof(void*) != 8 || sizeof(TMemory) == 24);

// The allocator behind every block: grows or allocates (block null) and
// returns null when no memory is left. Tests install a failing one to check
// that buffers survive exhaustion; the previous one is returned.
using TBlockRealloc = void* (*)(void* block, std::size_t bytes);
TBlockRealloc SetBlockRealloc(TBlockRealloc reallocate);

// The 8-byte item that a paragraph content stream keeps between its text runs:
// 0, kind, 0, the value as 32 bits little-endian, 1.
constexpr int32_t kObjectRecordSize = 8;
void AppendObjectRecord(TMemory& buffer, uint8_t kind, uint32_t value);
void InsertObjectRecord(TMemory& buffer, int32_t position, uint8_t kind, uint32_t value);
