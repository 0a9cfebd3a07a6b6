#include "document/SpellingMarks.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

// A byte below this is a whole mark: the gap in its high three bits, the
// length in its low four.
constexpr uint8_t kLongMark = 0x80;
// In a long mark's header: a kind other than 0 follows the length.
constexpr uint8_t kLongMarkHasKind = 0x01;
constexpr int64_t kShortGaps = 8;
constexpr uint32_t kShortLengths = 16;
// A long mark: the header, the gap (up to 64 bits), the length and the kind
// (32 bits each), at most 10 + 5 + 5 groups of 7 bits.
constexpr int kLongestMark = 21;

// Gaps may be negative (marks out of order, or overlapping): zigzag keeps
// small magnitudes short in either direction.
uint64_t ZigZag(int64_t value) { return (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63); }
int64_t UnZigZag(uint64_t value) { return static_cast<int64_t>(value >> 1) ^ -static_cast<int64_t>(value & 1); }

uint8_t* PutGroups(uint8_t* out, uint64_t value) {
    while (value >= 0x80) {
        *out++ = static_cast<uint8_t>(value | 0x80);
        value >>= 7;
    }
    *out++ = static_cast<uint8_t>(value);
    return out;
}

uint64_t TakeGroups(const uint8_t*& in) {
    uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t byte = *in++;
        value |= uint64_t{byte & 0x7Fu} << shift;
        if (!(byte & 0x80))
            return value;
    }
}

int64_t EndOf(int32_t start, int32_t length) { return int64_t{start} + length; }

} // namespace

bool TSpellingMarks::TReader::Next(TMisspelling& mark) {
    if (m_at >= m_end)
        return false;
    const uint8_t head = *m_at++;
    int64_t gap = 0;
    uint32_t length = 0, kind = 0;
    if (head < kLongMark) {
        gap = head >> 4;
        length = head & 0x0Fu;
    } else {
        gap = UnZigZag(TakeGroups(m_at));
        length = static_cast<uint32_t>(TakeGroups(m_at));
        if (head & kLongMarkHasKind)
            kind = static_cast<uint32_t>(TakeGroups(m_at));
    }
    mark.Start = static_cast<int32_t>(m_lastEnd + gap);
    mark.Length = static_cast<int32_t>(length);
    mark.Kind = static_cast<int32_t>(kind);
    m_lastEnd = EndOf(mark.Start, mark.Length);
    return true;
}

TSpellingMarks::~TSpellingMarks() { std::free(m_bytes); }

TSpellingMarks::TReader TSpellingMarks::Read() const { return TReader(m_bytes, m_bytes + m_size, m_inStartOrder); }

TMisspelling TSpellingMarks::At(int32_t index) const {
    TMisspelling mark;
    if (index < 0 || index >= m_count)
        return mark;
    TReader reader = Read();
    for (int32_t i = 0; i <= index; ++i)
        reader.Next(mark);
    return mark;
}

bool TSpellingMarks::Add(const TMisspelling& mark) {
    const auto key = [](int32_t start, int32_t length) { return std::pair{start, length}; };
    bool inOrder = true;
    if (m_count > 0) {
        inOrder = m_inStartOrder && key(mark.Start, mark.Length) > key(m_lastStart, m_lastLength);
        if (!inOrder) {
            TReader reader = Read();
            for (TMisspelling kept; reader.Next(kept);)
                if (kept.Start == mark.Start && kept.Length == mark.Length)
                    return false;
        }
    }
    uint8_t packed[kLongestMark];
    uint8_t* end = packed;
    const int64_t gap = int64_t{mark.Start} - EndOf(m_lastStart, m_lastLength);
    const uint32_t length = static_cast<uint32_t>(mark.Length);
    if (mark.Kind == 0 && gap >= 0 && gap < kShortGaps && length < kShortLengths) {
        *end++ = static_cast<uint8_t>((gap << 4) | length);
    } else {
        *end++ = static_cast<uint8_t>(kLongMark | (mark.Kind != 0 ? kLongMarkHasKind : 0));
        end = PutGroups(end, ZigZag(gap));
        end = PutGroups(end, length);
        if (mark.Kind != 0)
            end = PutGroups(end, static_cast<uint32_t>(mark.Kind));
    }
    const int64_t needed = int64_t{m_size} + (end - packed);
    if (needed > m_capacity) {
        // A paragraph's first marks share one small block instead of a block
        // per doubling from a single byte.
        constexpr int64_t kFirstBlock = 16;
        const int64_t capacity = std::min<int64_t>(std::max({kFirstBlock, needed, int64_t{m_capacity} * 2}), INT32_MAX);
        if (needed > capacity)
            throw std::length_error("too many spelling marks");
        void* grown = std::realloc(m_bytes, static_cast<size_t>(capacity));
        if (!grown)
            throw std::bad_alloc();
        m_bytes = static_cast<uint8_t*>(grown);
        m_capacity = static_cast<int32_t>(capacity);
    }
    std::memcpy(m_bytes + m_size, packed, static_cast<size_t>(end - packed));
    m_size = static_cast<int32_t>(needed);
    ++m_count;
    m_lastStart = mark.Start;
    m_lastLength = mark.Length;
    m_inStartOrder = inOrder;
    return true;
}

void TSpellingMarks::Clear() {
    std::free(std::exchange(m_bytes, nullptr));
    m_size = m_capacity = m_count = 0;
    m_lastStart = m_lastLength = 0;
    m_inStartOrder = true;
}

void TSpellingMarks::ShrinkToFit() {
    if (m_size == m_capacity)
        return;
    if (m_size == 0) {
        Clear();
        return;
    }
    // Kept where it is when the smaller block cannot be had.
    if (void* trimmed = std::realloc(m_bytes, static_cast<size_t>(m_size))) {
        m_bytes = static_cast<uint8_t*>(trimmed);
        m_capacity = m_size;
    }
}
