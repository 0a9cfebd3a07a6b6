#include "document/LinePositions.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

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
    switch (m_mode) {
    case kWide:
        delete[] m_data.Wide;
        break;
    case kNarrow:
        delete[] m_data.Narrow;
        break;
    case kSteps:
        delete[] m_data.Steps;
        break;
    }
    m_data.Wide = nullptr;
    m_size = m_capacity = 0;
    m_base = 0;
    m_mode = kWide;
}

void TLinePositions::Swap(TLinePositions& other) noexcept {
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_base, other.m_base);
    std::swap(m_mode, other.m_mode);
}

size_t TLinePositions::HeapBytes() const {
    switch (m_mode) {
    case kWide:
        return m_capacity * sizeof(int32_t);
    case kNarrow:
        return m_capacity * sizeof(uint16_t);
    case kSteps:
        break;
    }
    return m_capacity == 0 ? 0 : StepBlockBytes(m_capacity);
}

int32_t TLinePositions::StepAt(size_t index) const {
    const size_t group = index / kStepGroup;
    uint16_t mark = 0;
    std::memcpy(&mark, m_data.Steps + MarksOffset(m_capacity) + group * sizeof(uint16_t), sizeof mark);
    int32_t value = m_base + mark;
    for (size_t i = group * kStepGroup + 1; i <= index; ++i)
        value += m_data.Steps[i];
    return value;
}

// Full width with room for `capacity` positions; the values stay.
void TLinePositions::Widen(size_t capacity) {
    capacity = std::max<size_t>(capacity, m_size);
    if (m_mode == kWide && capacity <= m_capacity)
        return;
    int32_t* wide = new int32_t[capacity];
    for (size_t i = 0; i < m_size; ++i)
        wide[i] = At(i);
    const uint32_t size = m_size;
    Free();
    m_data.Wide = wide;
    m_size = size;
    m_capacity = static_cast<uint32_t>(capacity);
}

// Steps back to 16 bits from the same smallest position, which they share.
void TLinePositions::ToNarrow() {
    uint16_t* narrow = new uint16_t[m_capacity];
    for (size_t i = 0; i < m_size; ++i)
        narrow[i] = static_cast<uint16_t>(At(i) - m_base);
    const uint32_t size = m_size, capacity = m_capacity;
    const int32_t base = m_base;
    Free();
    m_data.Narrow = narrow;
    m_size = size;
    m_capacity = capacity;
    m_base = base;
    m_mode = kNarrow;
}

void TLinePositions::Set(size_t index, int32_t value) {
    if (m_mode == kSteps)
        ToNarrow();
    if (m_mode == kNarrow) {
        const int64_t offset = int64_t(value) - m_base;
        if (offset >= 0 && offset <= std::numeric_limits<uint16_t>::max()) {
            m_data.Narrow[index] = static_cast<uint16_t>(offset);
            return;
        }
        Widen(m_capacity);
    }
    m_data.Wide[index] = value;
}

void TLinePositions::GrowAndPush(int32_t value) {
    Widen(std::max<size_t>(16, size_t(m_size) * 2));
    m_data.Wide[m_size++] = value;
}

void TLinePositions::resize(size_t count, int32_t value) {
    if (count > m_capacity || (m_mode != kWide && count > m_size))
        Widen(count);
    for (size_t i = m_size; i < count; ++i)
        Set(i, value);
    m_size = static_cast<uint32_t>(count);
}

void TLinePositions::assign(size_t count, int32_t value) {
    m_size = 0;
    resize(count, value);
}

void TLinePositions::AssignCompact(const TLinePositions& other) {
    if (&other == this) {
        const TLinePositions copy(*this);
        *this = copy;
        return;
    }
    Free();
    const size_t size = other.m_size;
    if (size == 0)
        return;
    int32_t low = other.At(0);
    int32_t high = low;
    bool steps = true;
    for (size_t i = 1; i < size; ++i) {
        const int32_t value = other.At(i);
        const int64_t step = int64_t(value) - other.At(i - 1);
        steps = steps && step >= 0 && step <= std::numeric_limits<uint8_t>::max();
        low = std::min(low, value);
        high = std::max(high, value);
    }
    if (int64_t(high) - low > std::numeric_limits<uint16_t>::max()) {
        m_data.Wide = new int32_t[size];
        for (size_t i = 0; i < size; ++i)
            m_data.Wide[i] = other.At(i);
    } else if (steps && StepBlockBytes(size) < size * sizeof(uint16_t)) {
        // Growing positions start at their smallest.
        uint8_t* block = new uint8_t[StepBlockBytes(size)];
        uint8_t* marks = block + MarksOffset(size);
        int32_t previous = low;
        for (size_t i = 0; i < size; ++i) {
            const int32_t value = other.At(i);
            if (i % kStepGroup == 0) {
                block[i] = 0;
                const uint16_t mark = static_cast<uint16_t>(value - low);
                std::memcpy(marks + i / kStepGroup * sizeof(uint16_t), &mark, sizeof mark);
            } else {
                block[i] = static_cast<uint8_t>(value - previous);
            }
            previous = value;
        }
        if (MarksOffset(size) > size)
            block[size] = 0;
        m_data.Steps = block;
        m_mode = kSteps;
        m_base = low;
    } else {
        m_data.Narrow = new uint16_t[size];
        m_mode = kNarrow;
        m_base = low;
        for (size_t i = 0; i < size; ++i)
            m_data.Narrow[i] = static_cast<uint16_t>(other.At(i) - low);
    }
    m_size = m_capacity = static_cast<uint32_t>(size);
}

bool TLinePositions::operator==(const TLinePositions& other) const {
    return m_size == other.m_size && std::equal(begin(), end(), other.begin());
}

bool TLinePositions::operator==(const std::vector<int32_t>& other) const {
    return m_size == other.size() && std::equal(begin(), end(), other.begin());
}

void TDisplayWidths::clear() {
    delete[] m_block;
    m_block = nullptr;
}

void TDisplayWidths::assign(size_t count, int32_t value) {
    if (count != size()) {
        clear();
        if (count == 0)
            return;
        m_block = new int32_t[count + 1];
        m_block[0] = static_cast<int32_t>(count);
    }
    std::fill(begin(), end(), value);
}

TDisplayWidths& TDisplayWidths::operator=(const std::vector<int32_t>& widths) {
    assign(widths.size(), 0);
    std::copy(widths.begin(), widths.end(), begin());
    return *this;
}
