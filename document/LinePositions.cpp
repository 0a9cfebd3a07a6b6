#include "document/LinePositions.h"

#include "document/Line.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// A shared block starts with the count of slices still in use; each slice
// starts with its data's distance from the block's start, so that the data
// alone finds the block, then the count of its positions and the smallest.
constexpr size_t kCountBytes = sizeof(uint32_t);
constexpr size_t kSliceHeader = 3 * sizeof(uint32_t);
// Full-width values are preceded by their count and their room.
constexpr size_t kWideHeaderWords = 2;

size_t RoundUp4(size_t n) { return (n + 3) & ~size_t{3}; }

uint32_t Load32(const uint8_t* at) {
    uint32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void Store32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, sizeof value); }

// ---- Block storage ----
//
// Blocks come from chunks of their own, handed out in turn and freed with
// the last block of the chunk, so that positions let go together (the far
// lines of a long document) give whole pages back, which blocks spread over
// the general heap between other records would not. A block is preceded by
// its chunk's address; a large one, and every one under the address
// sanitizer, comes from the general heap with a null there.

#if defined(__SANITIZE_ADDRESS__)
#define QUL_POSITIONS_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUL_POSITIONS_FROM_HEAP 1
#endif
#endif

struct TBlockChunk {
    uint32_t Used = 0;   // blocks not freed
    uint32_t Bumped = 0; // bytes handed out
};

constexpr size_t kBlockChunkBytes = 64 * 1024;
constexpr size_t kBlockPrefix = sizeof(TBlockChunk*);
constexpr size_t kChunkStart = (sizeof(TBlockChunk) + 7) & ~size_t{7};
[[maybe_unused]] constexpr size_t kLargestChunkedBlock = kBlockChunkBytes / 8;

TBlockChunk* g_bumping = nullptr;

void FreeChunk(TBlockChunk* chunk) {
    chunk->~TBlockChunk();
    ::munmap(chunk, kBlockChunkBytes);
}

uint8_t* NewBlock(size_t bytes) {
    const size_t needed = (kBlockPrefix + bytes + 7) & ~size_t{7};
#ifndef QUL_POSITIONS_FROM_HEAP
    if (needed <= kLargestChunkedBlock) {
        if (!g_bumping || g_bumping->Bumped + needed > kBlockChunkBytes) {
            // The chunk left behind is freed by its last block.
            void* memory = ::mmap(nullptr, kBlockChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (memory == MAP_FAILED)
                throw std::bad_alloc();
            g_bumping = new (memory) TBlockChunk;
            g_bumping->Bumped = static_cast<uint32_t>(kChunkStart);
        }
        uint8_t* at = reinterpret_cast<uint8_t*>(g_bumping) + g_bumping->Bumped;
        g_bumping->Bumped += static_cast<uint32_t>(needed);
        ++g_bumping->Used;
        std::memcpy(at, &g_bumping, sizeof g_bumping);
        return at + kBlockPrefix;
    }
#endif
    auto* at = new uint8_t[needed];
    TBlockChunk* none = nullptr;
    std::memcpy(at, &none, sizeof none);
    return at + kBlockPrefix;
}

void DeleteBlock(uint8_t* block) {
    uint8_t* at = block - kBlockPrefix;
    TBlockChunk* chunk = nullptr;
    std::memcpy(&chunk, at, sizeof chunk);
    if (!chunk) {
        delete[] at;
        return;
    }
    if (--chunk->Used != 0)
        return;
    if (chunk == g_bumping)
        chunk->Bumped = static_cast<uint32_t>(kChunkStart);
    else
        FreeChunk(chunk);
}

// Writes a slice's header in front of its data.
void StoreSliceHeader(uint8_t* data, uint32_t distance, uint32_t size, int32_t base) {
    Store32(data - kSliceHeader, distance);
    Store32(data - kSliceHeader + 4, size);
    Store32(data - kSliceHeader + 8, static_cast<uint32_t>(base));
}

int32_t* NewWideValues(size_t capacity) {
    auto* words = new uint32_t[capacity + kWideHeaderWords];
    words[0] = 0;
    words[1] = static_cast<uint32_t>(capacity);
    return reinterpret_cast<int32_t*>(words + kWideHeaderWords);
}

void DeleteWideValues(int32_t* values) {
    if (values)
        delete[] (reinterpret_cast<uint32_t*>(values) - kWideHeaderWords);
}

void ReleaseSlice(uint8_t* data) {
    uint8_t* block = data - Load32(data - kSliceHeader);
    const uint32_t users = Load32(block) - 1;
    if (users == 0)
        DeleteBlock(block);
    else
        Store32(block, users);
}

// Full-width room given up by finished lines, for the next lines built.
struct TSpare {
    int32_t* Data;
    uint32_t Capacity;
};
struct TSpareList : std::vector<TSpare> {
    ~TSpareList() {
        for (const TSpare& spare : *this)
            DeleteWideValues(spare.Data);
    }
};
TSpareList g_spare;
constexpr size_t kMaxSpare = 64;
constexpr uint32_t kMaxSpareCapacity = 4096;

void GiveUp(int32_t* data, uint32_t capacity) {
    if (data && g_spare.size() < kMaxSpare && capacity <= kMaxSpareCapacity)
        g_spare.push_back({data, capacity});
    else
        DeleteWideValues(data);
}

} // namespace

// How positions are best kept: the form and the bytes it takes.
struct TLinePositionsPlan {
    uintptr_t Mode = 0;
    int32_t Base = 0;
    size_t Bytes = 0;
};

TLinePositions::TLinePositions(const TLinePositions& other) { AssignCompact(other); }

TLinePositions& TLinePositions::operator=(const TLinePositions& other) {
    if (this != &other)
        AssignCompact(other);
    return *this;
}

TLinePositions& TLinePositions::operator=(TLinePositions&& other) noexcept {
    if (this != &other) {
        Free();
        Swap(other);
    }
    return *this;
}

void TLinePositions::Free() {
    if (m_bits != 0) {
        if (Mode() == kWide)
            DeleteWideValues(Wide());
        else if (Mode() != kReleased)
            ReleaseSlice(Data());
    }
    m_bits = 0;
}

void TLinePositions::Release() {
    const size_t count = size();
    Free();
    m_bits = (uintptr_t{count} << kModeShift) | kReleased;
}

void TLinePositions::Remake() const {
    auto* self = const_cast<TLinePositions*>(this);
    const size_t count = size();
    RemakeLinePositions(LineOfPositions(*self));
    // A line that cannot be measured again keeps its count, at 0.
    if (self->Mode() == kReleased)
        self->Free();
    if (self->size() != count)
        self->resize(count, self->empty() ? 0 : self->At(self->size() - 1));
}

void TLinePositions::SetSize(size_t count) {
    if (Mode() == kWide) {
        if (m_bits)
            WideHeader()[kHeaderSize] = static_cast<uint32_t>(count);
    } else {
        SliceHeader()[kSliceSize] = static_cast<uint32_t>(count);
    }
}

void TLinePositions::SetWide(int32_t* data, uint32_t count) {
    m_bits = reinterpret_cast<uintptr_t>(data);
    SetSize(count);
}

void TLinePositions::Swap(TLinePositions& other) noexcept {
    Keep();
    other.Keep();
    std::swap(m_bits, other.m_bits);
}

size_t TLinePositions::HeapBytes() const {
    switch (Mode()) {
    case kWide:
        return m_bits ? (size_t{Capacity()} + kWideHeaderWords) * sizeof(int32_t) : 0;
    case kNarrow:
        return kSliceHeader + RoundUp4(size() * sizeof(uint16_t));
    case kReleased:
        return 0;
    default:
        break;
    }
    return kSliceHeader + RoundUp4(StepBytes(size()));
}

int32_t TLinePositions::StepAt(size_t index) const {
    const uint8_t* group = Data() + index / kStepGroup * kGroupBytes;
    uint16_t mark = 0;
    std::memcpy(&mark, group, sizeof mark);
    int32_t value = Base() + mark;
    const size_t steps = index % kStepGroup;
    for (size_t i = 0; i < steps; ++i)
        value += group[2 + i];
    return value;
}

// Full width with room for `capacity` positions; the values stay.
void TLinePositions::Widen(size_t capacity) {
    Keep();
    const size_t count = size();
    capacity = std::max<size_t>(capacity, count);
    if (Mode() == kWide && m_bits && capacity <= Capacity())
        return;
    int32_t* wide = NewWideValues(capacity);
    for (size_t i = 0; i < count; ++i)
        wide[i] = At(i);
    Free();
    SetWide(wide, static_cast<uint32_t>(count));
}

namespace {

TLinePositionsPlan PlanFor(const int32_t* values, size_t size) {
    TLinePositionsPlan plan;
    if (size == 0)
        return plan;
    int32_t low = values[0];
    int32_t high = low;
    bool steps = true;
    for (size_t i = 1; i < size; ++i) {
        const int32_t value = values[i];
        const int64_t step = int64_t(value) - values[i - 1];
        steps = steps && step >= 0 && step <= std::numeric_limits<uint8_t>::max();
        low = std::min(low, value);
        high = std::max(high, value);
    }
    const size_t stepBytes = size + (size + 15) / 16;
    if (int64_t(high) - low > std::numeric_limits<uint16_t>::max()) {
        plan.Bytes = size * sizeof(int32_t);
    } else if (steps && stepBytes < size * sizeof(uint16_t)) {
        // Growing positions start at their smallest.
        plan.Mode = 2;
        plan.Base = low;
        plan.Bytes = stepBytes;
    } else {
        plan.Mode = 1;
        plan.Base = low;
        plan.Bytes = size * sizeof(uint16_t);
    }
    return plan;
}

void EncodeNarrow(const int32_t* values, size_t size, int32_t base, uint8_t* out) {
    for (size_t i = 0; i < size; ++i) {
        const uint16_t offset = static_cast<uint16_t>(values[i] - base);
        std::memcpy(out + i * sizeof offset, &offset, sizeof offset);
    }
}

void EncodeSteps(const int32_t* values, size_t size, int32_t base, uint8_t* out) {
    for (size_t first = 0; first < size; first += 16) {
        const uint16_t mark = static_cast<uint16_t>(values[first] - base);
        std::memcpy(out, &mark, sizeof mark);
        out += sizeof mark;
        const size_t end = std::min(size, first + 16);
        for (size_t i = first + 1; i < end; ++i)
            *out++ = static_cast<uint8_t>(values[i] - values[i - 1]);
    }
}

} // namespace

// Steps back to 16 bits from the same smallest position, which they share.
void TLinePositions::ToNarrow() {
    const std::vector<int32_t> values = ToVector();
    const int32_t base = Base();
    Free();
    const size_t bytes = values.size() * sizeof(uint16_t);
    uint8_t* block = NewBlock(kCountBytes + kSliceHeader + RoundUp4(bytes));
    Store32(block, 1);
    uint8_t* data = block + kCountBytes + kSliceHeader;
    StoreSliceHeader(data, kCountBytes + kSliceHeader, static_cast<uint32_t>(values.size()), base);
    EncodeNarrow(values.data(), values.size(), base, data);
    m_bits = reinterpret_cast<uintptr_t>(data) | kNarrow;
}

void TLinePositions::Set(size_t index, int32_t value) {
    Keep();
    if (Mode() == kSteps)
        ToNarrow();
    if (Mode() == kNarrow) {
        const int64_t offset = int64_t(value) - Base();
        if (offset >= 0 && offset <= std::numeric_limits<uint16_t>::max()) {
            const uint16_t narrow = static_cast<uint16_t>(offset);
            std::memcpy(Data() + index * sizeof narrow, &narrow, sizeof narrow);
            return;
        }
        Widen(size());
    }
    Wide()[index] = value;
}

void TLinePositions::GrowAndPush(int32_t value) {
    const size_t count = size();
    Widen(std::max<size_t>(16, count * 2));
    Wide()[count] = value;
    SetSize(count + 1);
}

void TLinePositions::resize(size_t count, int32_t value) {
    Keep();
    const size_t old = size();
    if (Mode() != kWide ? count > old : count > Capacity())
        Widen(count);
    for (size_t i = old; i < count; ++i)
        Wide()[i] = value;
    SetSize(count);
}

void TLinePositions::assign(size_t count, int32_t value) {
    clear();
    resize(count, value);
}

void TLinePositions::StartBuilding() {
    Free();
    if (g_spare.empty())
        return;
    const TSpare spare = g_spare.back();
    g_spare.pop_back();
    SetWide(spare.Data, 0);
}

void TLinePositions::AssignCompact(const TLinePositions& other) {
    if (&other == this) {
        const TLinePositions copy(*this);
        *this = copy;
        return;
    }
    Free();
    std::vector<int32_t> copied;
    const int32_t* values = nullptr;
    if (other.Mode() == kWide) {
        values = other.Wide();
    } else {
        copied = other.ToVector();
        values = copied.data();
    }
    const size_t size = other.size();
    if (size == 0)
        return;
    const TLinePositionsPlan plan = PlanFor(values, size);
    if (plan.Mode == kWide) {
        int32_t* wide = NewWideValues(size);
        std::copy(values, values + size, wide);
        SetWide(wide, static_cast<uint32_t>(size));
        return;
    }
    uint8_t* block = NewBlock(kCountBytes + kSliceHeader + RoundUp4(plan.Bytes));
    Store32(block, 1);
    uint8_t* data = block + kCountBytes + kSliceHeader;
    StoreSliceHeader(data, kCountBytes + kSliceHeader, static_cast<uint32_t>(size), plan.Base);
    if (plan.Mode == kSteps)
        EncodeSteps(values, size, plan.Base, data);
    else
        EncodeNarrow(values, size, plan.Base, data);
    m_bits = reinterpret_cast<uintptr_t>(data) | plan.Mode;
}

namespace {

// Steps of positions that only grow, by at most a byte each and within 16
// bits in all, written as EncodeSteps writes them in one pass; false when
// they do not fit.
bool EncodeStepsIfTheyFit(const int32_t* values, size_t size, uint8_t* out) {
    const int64_t span = int64_t(values[size - 1]) - values[0];
    if (size >= (size_t{1} << 24) || span < 0 || span > std::numeric_limits<uint16_t>::max())
        return false;
    // Steps in 32 bits: a step back that wraps round to a small step (nearly
    // 2^32 back) leaves the last position below the first, given fewer than
    // 2^24 steps of a byte.
    uint32_t tooBig = 0;
    const int32_t base = values[0];
    size_t first = 0;
#if defined(__x86_64__)
    // A group with a position after it takes its 15 steps four lanes at a
    // time; the sixteenth byte written is the next group's, whose mark
    // comes over it.
    const __m128i notLast = _mm_set_epi32(0, -1, -1, -1);
    __m128i big = _mm_setzero_si128();
    for (; first + 16 < size; first += 16) {
        const uint16_t mark = static_cast<uint16_t>(uint32_t(values[first]) - uint32_t(base));
        std::memcpy(out, &mark, sizeof mark);
        const auto stepsFrom = [values, first](size_t k) {
            const int32_t* at = values + first + 4 * k;
            return _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
        };
        const __m128i steps0 = stepsFrom(0);
        const __m128i steps1 = stepsFrom(1);
        const __m128i steps2 = stepsFrom(2);
        const __m128i steps3 = stepsFrom(3);
        // The step out of the group is no step of it.
        big = _mm_or_si128(big, _mm_or_si128(_mm_or_si128(steps0, steps1),
                                             _mm_or_si128(steps2, _mm_and_si128(steps3, notLast))));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(steps0, steps1), _mm_packs_epi32(steps2, steps3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + sizeof mark), bytes);
        out += sizeof mark + 15;
    }
    // A step is too big when it has bits above its byte (one back has all).
    tooBig = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(big, 8), _mm_setzero_si128())) == 0xFFFF ? 0 : 1;
#endif
    for (; first < size; first += 16) {
        const uint16_t mark = static_cast<uint16_t>(uint32_t(values[first]) - uint32_t(base));
        std::memcpy(out, &mark, sizeof mark);
        out += sizeof mark;
        const size_t end = std::min(size, first + 16);
        for (size_t i = first + 1; i < end; ++i) {
            const uint32_t step = uint32_t(values[i]) - uint32_t(values[i - 1]);
            tooBig |= step > 255u ? 1u : 0u;
            *out++ = static_cast<uint8_t>(step);
        }
    }
    return tooBig == 0;
}

} // namespace

void TLinePositions::CompactTogether(TLinePositions* const* positions, size_t count) {
    // The block is written here first, where its size need not be known.
    static std::vector<uint8_t> scratch;
    static std::vector<TLinePositionsPlan> plans;
    plans.assign(count, TLinePositionsPlan{});
    size_t used = kCountBytes;
    uint32_t slices = 0;
    for (size_t k = 0; k < count; ++k) {
        TLinePositions& p = *positions[k];
        if (p.Mode() != kWide || p.empty())
            continue;
        const int32_t* values = p.Wide();
        const size_t size = p.size();
        const size_t dataOffset = used + kSliceHeader;
        if (scratch.size() < dataOffset + RoundUp4(size * sizeof(uint16_t)))
            scratch.resize(std::max(scratch.size() * 2, dataOffset + RoundUp4(size * sizeof(uint16_t))));
        TLinePositionsPlan plan;
        if (StepBytes(size) < size * sizeof(uint16_t) && EncodeStepsIfTheyFit(values, size, scratch.data() + dataOffset)) {
            plan.Mode = kSteps;
            plan.Base = values[0];
            plan.Bytes = StepBytes(size);
        } else {
            plan = PlanFor(values, size);
            if (plan.Mode == kSteps)
                EncodeSteps(values, size, plan.Base, scratch.data() + dataOffset);
            else if (plan.Mode == kNarrow)
                EncodeNarrow(values, size, plan.Base, scratch.data() + dataOffset);
        }
        plans[k] = plan;
        if (plan.Mode == kWide) {
            if (p.Capacity() != size) {
                int32_t* wide = NewWideValues(size);
                std::copy(values, values + size, wide);
                GiveUp(p.Wide(), p.Capacity());
                p.SetWide(wide, static_cast<uint32_t>(size));
            }
            continue;
        }
        StoreSliceHeader(scratch.data() + dataOffset, static_cast<uint32_t>(dataOffset), static_cast<uint32_t>(size),
                         plan.Base);
        plans[k].Bytes = dataOffset; // from here on: where the data lies
        used = dataOffset + RoundUp4(plan.Bytes);
        ++slices;
    }
    if (slices == 0)
        return;
    Store32(scratch.data(), slices);
    uint8_t* block = NewBlock(used);
    std::memcpy(block, scratch.data(), used);
    for (size_t k = 0; k < count; ++k) {
        const TLinePositionsPlan& plan = plans[k];
        if (plan.Mode == kWide)
            continue;
        TLinePositions& p = *positions[k];
        GiveUp(p.Wide(), p.Capacity());
        p.m_bits = reinterpret_cast<uintptr_t>(block + plan.Bytes) | plan.Mode;
    }
    // A paragraph pages long leaves no room that size behind.
    if (scratch.size() > 64 * 1024) {
        scratch.clear();
        scratch.shrink_to_fit();
    }
}

bool TLinePositions::operator==(const TLinePositions& other) const {
    return size() == other.size() && std::equal(begin(), end(), other.begin());
}

bool TLinePositions::operator==(const std::vector<int32_t>& other) const {
    return size() == other.size() && std::equal(begin(), end(), other.begin());
}

void TDisplayWidths::clear() {
    delete[] m_block;
    m_block = nullptr;
}

void TDisplayWidths::assign(size_t count, int32_t value) {
    if (count != size()) {
        const int32_t key = Key(), origin = Origin();
        clear();
        if (count > 0 || key != kNoDisplayKey || origin != 0) {
            m_block = new int32_t[count + kHeader];
            m_block[kCount] = static_cast<int32_t>(count);
            m_block[kKey] = key;
            m_block[kOrigin] = origin;
        }
    }
    std::fill(begin(), end(), value);
}

void TDisplayWidths::SetKey(int32_t key, int32_t origin) {
    if (!m_block) {
        if (key == kNoDisplayKey && origin == 0)
            return;
        m_block = new int32_t[kHeader];
        m_block[kCount] = 0;
    }
    m_block[kKey] = key;
    m_block[kOrigin] = origin;
}

TDisplayWidths& TDisplayWidths::operator=(const std::vector<int32_t>& widths) {
    assign(widths.size(), 0);
    std::copy(widths.begin(), widths.end(), begin());
    return *this;
}
