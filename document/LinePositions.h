#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

// The x positions of a line's characters (layout units). Line building grows
// them one by one at full width; a finished line keeps them in 16 bits from
// its smallest position whenever they span less than 65,536 units (about
// 8,000 pixels, wider than any page), which halves what a laid-out document
// holds for them. A write that leaves that span widens them again.
//
// Positions that only grow, by less than 256 units a character (text below
// about 30 points), are kept tighter still: in groups of 16, each the
// group's first position in 16 bits from the smallest and one byte for each
// step from the position before, so that reading one adds at most 15 steps.
// A write to such positions puts them back in 16 bits first.
//
// Narrow positions (16 bits or steps) live in a slice of a shared block:
// the lines that one breaking of a paragraph made hold theirs in one block
// together (CompactTogether), which the last of them to go frees.
//
// The object itself is one word, since every line holds one: the count, and
// the room or the smallest position, lie in front of the values.
//
// A line far from what is shown may give its positions up (Release): they
// keep only their count, and the first read or write makes them again from
// the line's text (RemakeLinePositions), so that a long document does not
// hold the positions of lines nobody looks at. Only a line's own positions
// are released, which is how they find their line again; moving released
// positions out of their line makes them again first: only the line can.
class TLine;
class TLinePositions {
public:
    TLinePositions() = default;
    TLinePositions(const TLinePositions& other);
    TLinePositions& operator=(const TLinePositions& other);
    TLinePositions(TLinePositions&& other) noexcept { Swap(other); }
    TLinePositions& operator=(TLinePositions&& other) noexcept;
    ~TLinePositions() { Free(); }

    // One position, read and written through the container.
    class TRef {
    public:
        TRef(TLinePositions& owner, size_t index) : m_owner(owner), m_index(index) {}
        operator int32_t() const { return m_owner.At(m_index); }
        TRef& operator=(int32_t value) {
            m_owner.Set(m_index, value);
            return *this;
        }
        TRef& operator=(const TRef& other) { return *this = static_cast<int32_t>(other); }
        TRef& operator+=(int32_t delta) { return *this = m_owner.At(m_index) + delta; }
        TRef& operator-=(int32_t delta) { return *this = m_owner.At(m_index) - delta; }

    private:
        TLinePositions& m_owner;
        size_t m_index;
    };

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = int32_t;
        using difference_type = std::ptrdiff_t;
        using pointer = const int32_t*;
        using reference = int32_t;

        const_iterator() = default;
        const_iterator(const TLinePositions* owner, size_t index) : m_owner(owner), m_index(index) {}
        int32_t operator*() const { return m_owner->At(m_index); }
        const_iterator& operator++() {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++m_index;
            return before;
        }
        const_iterator& operator--() {
            --m_index;
            return *this;
        }
        const_iterator& operator+=(difference_type n) {
            m_index = static_cast<size_t>(static_cast<difference_type>(m_index) + n);
            return *this;
        }
        const_iterator operator+(difference_type n) const { return const_iterator(*this) += n; }
        const_iterator operator-(difference_type n) const { return const_iterator(*this) += -n; }
        difference_type operator-(const const_iterator& other) const {
            return static_cast<difference_type>(m_index) - static_cast<difference_type>(other.m_index);
        }
        int32_t operator[](difference_type n) const { return *(*this + n); }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }
        auto operator<=>(const const_iterator& other) const { return m_index <=> other.m_index; }

    private:
        const TLinePositions* m_owner = nullptr;
        size_t m_index = 0;
    };
    using iterator = const_iterator;
    using value_type = int32_t;
    using size_type = size_t;

    size_t size() const {
        switch (Mode()) {
        case kWide:
            return m_bits ? WideHeader()[kHeaderSize] : 0;
        case kReleased:
            return m_bits >> kModeShift;
        default:
            return SliceHeader()[kSliceSize];
        }
    }
    bool empty() const { return size() == 0; }
    int32_t operator[](size_t index) const { return At(index); }
    TRef operator[](size_t index) { return TRef(*this, index); }
    int32_t front() const { return At(0); }
    int32_t back() const { return At(size() - 1); }
    TRef back() { return TRef(*this, size() - 1); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    void clear() {
        if (Mode() != kWide)
            Free();
        else if (m_bits)
            WideHeader()[kHeaderSize] = 0;
    }
    void push_back(int32_t value) {
        if (Mode() == kWide && m_bits) {
            uint32_t* header = WideHeader();
            if (header[kHeaderSize] < header[kHeaderRoom]) {
                Wide()[header[kHeaderSize]++] = value;
                return;
            }
        }
        GrowAndPush(value);
    }
    // Full-width room for `count` more positions, written through the
    // pointer it returns (the slot after the last) and counted by Appended:
    // line building fills a run of text without a test per position.
    int32_t* RoomFor(size_t count) {
        const size_t used = size();
        if (Mode() != kWide || !m_bits || used + count > Capacity())
            Widen(std::max<size_t>(used * 2, used + count));
        return Wide() + used;
    }
    void Appended(size_t count) { WideHeader()[kHeaderSize] += static_cast<uint32_t>(count); }
    void resize(size_t count, int32_t value = 0);
    void assign(size_t count, int32_t value);
    void swap(TLinePositions& other) noexcept { Swap(other); }

    // The other's positions in a block of their own size, narrow if they fit.
    void AssignCompact(const TLinePositions& other);
    // Each one's positions narrow where they fit, all narrow ones in one
    // block. Full-width room they give up is kept for StartBuilding.
    static void CompactTogether(TLinePositions* const* positions, size_t count);
    // Empties the positions and gives them full-width room that an earlier
    // CompactTogether gave up, if any: building a line then seldom
    // allocates.
    void StartBuilding();
    std::vector<int32_t> ToVector() const { return std::vector<int32_t>(begin(), end()); }
    // The heap bytes the positions take (a narrow slice with its header).
    size_t HeapBytes() const;

    // Frees the values of a line's own positions, keeping their count.
    void Release();
    bool Released() const { return Mode() == kReleased; }
    // Makes released positions again; nothing otherwise.
    void Keep() const {
        if (Mode() == kReleased)
            Remake();
    }

    bool operator==(const TLinePositions& other) const;
    bool operator==(const std::vector<int32_t>& other) const;

private:
    // Released: the count in the bits above the mode.
    enum TMode : uintptr_t { kWide = 0, kNarrow = 1, kSteps = 2, kReleased = 3 };
    static constexpr uintptr_t kModeBits = 3;
    static constexpr unsigned kModeShift = 2; // released: where the count starts
    static constexpr size_t kStepGroup = 16;
    // A group of steps: its first position in 16 bits, then 15 step bytes.
    static constexpr size_t kGroupBytes = 2 + kStepGroup - 1;

    TMode Mode() const { return static_cast<TMode>(m_bits & kModeBits); }
    uint8_t* Data() const { return reinterpret_cast<uint8_t*>(m_bits & ~kModeBits); }
    int32_t* Wide() const { return reinterpret_cast<int32_t*>(m_bits); }
    const uint16_t* Narrow() const { return reinterpret_cast<const uint16_t*>(Data()); }
    // In front of full-width values: the count and the room; in front of a
    // narrow slice's: its distance from its block's start, the count and
    // the smallest position.
    enum : size_t { kHeaderSize = 0, kHeaderRoom = 1, kWideHeaderWords = 2 };
    enum : size_t { kSliceDistance = 0, kSliceSize = 1, kSliceBase = 2, kSliceHeaderWords = 3 };
    uint32_t* WideHeader() const { return reinterpret_cast<uint32_t*>(m_bits) - kWideHeaderWords; }
    uint32_t* SliceHeader() const { return reinterpret_cast<uint32_t*>(Data()) - kSliceHeaderWords; }
    int32_t Base() const { return static_cast<int32_t>(SliceHeader()[kSliceBase]); }
    uint32_t Capacity() const { return Mode() == kWide && m_bits ? WideHeader()[kHeaderRoom] : 0; }
    void SetSize(size_t size);

    int32_t At(size_t index) const {
        switch (Mode()) {
        case kWide:
            return Wide()[index];
        case kNarrow:
            return Base() + static_cast<int32_t>(Narrow()[index]);
        case kSteps:
            return StepAt(index);
        default:
            break;
        }
        Remake();
        return At(index);
    }
    int32_t StepAt(size_t index) const;
    void Remake() const;
    static size_t StepBytes(size_t count) { return count + (count + kStepGroup - 1) / kStepGroup; }
    void Set(size_t index, int32_t value);
    void GrowAndPush(int32_t value);
    void Widen(size_t capacity);
    void ToNarrow();
    // Full-width values of their own, with room for `capacity`.
    static int32_t* NewWide(size_t capacity);
    static void DeleteWide(int32_t* values);
    void SetWide(int32_t* data, uint32_t size);
    void Free();
    void Swap(TLinePositions& other) noexcept;

    // The data pointer, 4-byte aligned, with the mode in its low bits.
    uintptr_t m_bits = 0;
};
static_assert(sizeof(TLinePositions) == sizeof(void*), "a line's positions grew");

// What a line has not been measured for yet.
constexpr int32_t kNoDisplayKey = INT32_MIN;

// The device-pixel widths of a line's characters at the zoom it was last
// drawn at, with that zoom's key and the line's origin. Most lines of a long
// document are never drawn: they hold one pointer, and a drawn line one block
// with the count, the key and the origin in front.
class TDisplayWidths {
public:
    TDisplayWidths() = default;
    TDisplayWidths(const TDisplayWidths&) = delete;
    TDisplayWidths& operator=(const TDisplayWidths&) = delete;
    // The widths only: the key and the origin stay.
    TDisplayWidths& operator=(const std::vector<int32_t>& widths);
    ~TDisplayWidths() { delete[] m_block; }

    // Whether there is anything to forget: widths, a key or an origin.
    bool Holds() const { return m_block != nullptr; }
    size_t size() const { return m_block ? static_cast<size_t>(m_block[kCount]) : 0; }
    bool empty() const { return size() == 0; }
    int32_t Key() const { return m_block ? m_block[kKey] : kNoDisplayKey; }
    int32_t Origin() const { return m_block ? m_block[kOrigin] : 0; }
    // Notes what the widths were made for, keeping them.
    void SetKey(int32_t key, int32_t origin);
    int32_t* data() { return m_block ? m_block + kHeader : nullptr; }
    const int32_t* data() const { return m_block ? m_block + kHeader : nullptr; }
    int32_t& operator[](size_t index) { return m_block[index + kHeader]; }
    int32_t operator[](size_t index) const { return m_block[index + kHeader]; }
    int32_t* begin() { return data(); }
    int32_t* end() { return data() + size(); }
    const int32_t* begin() const { return data(); }
    const int32_t* end() const { return data() + size(); }

    // Forgets the widths, the key and the origin.
    void clear();
    // The key and the origin stay.
    void assign(size_t count, int32_t value);
    void swap(TDisplayWidths& other) noexcept {
        int32_t* block = m_block;
        m_block = other.m_block;
        other.m_block = block;
    }

private:
    enum : size_t { kCount, kKey, kOrigin, kHeader };
    int32_t* m_block = nullptr;
};
