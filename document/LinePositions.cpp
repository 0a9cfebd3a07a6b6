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
    if (m_narrow)
        delete[] m_data.Narrow;
    else
        delete[] m_data.Wide;
    m_data.Wide = nullptr;
    m_size = m_capacity = 0;
    m_base = 0;
    m_narrow = false;
}

void TLinePositions::Swap(TLinePositions& other) noexcept {
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_base, other.m_base);
    std::swap(m_narrow, other.m_narrow);
}

// Full width with room for `capacity` positions; the values stay.
void TLinePositions::Widen(size_t capacity) {
    capacity = std::max<size_t>(capacity, m_size);
    if (!m_narrow && capacity <= m_capacity)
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

void TLinePositions::Set(size_t index, int32_t value) {
    if (m_narrow) {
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
    if (count > m_capacity || (m_narrow && count > m_size))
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
    if (other.m_size == 0)
        return;
    int32_t low = other.At(0);
    int32_t high = low;
    for (size_t i = 1; i < other.m_size; ++i) {
        low = std::min(low, other.At(i));
        high = std::max(high, other.At(i));
    }
    if (int64_t(high) - low <= std::numeric_limits<uint16_t>::max()) {
        m_data.Narrow = new uint16_t[other.m_size];
        m_narrow = true;
        m_base = low;
        for (size_t i = 0; i < other.m_size; ++i)
            m_data.Narrow[i] = static_cast<uint16_t>(other.At(i) - low);
    } else {
        m_data.Wide = new int32_t[other.m_size];
        for (size_t i = 0; i < other.m_size; ++i)
            m_data.Wide[i] = other.At(i);
    }
    m_size = m_capacity = other.m_size;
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
