#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Objects that stream items and format slots name by a 32-bit handle. Handle
// 0 is none; a handle is the 1-based index of its slot. Freed slots are not
// given out again, so a stale handle finds nothing instead of another object.
// Handles come from files too: every lookup is bounds-checked.
template <typename T>
class TObjectTable {
public:
    TObjectTable() = default;
    TObjectTable(const TObjectTable&) = delete;
    TObjectTable& operator=(const TObjectTable&) = delete;

    uint32_t Add(std::unique_ptr<T> object) {
        m_slots.push_back(std::move(object));
        return static_cast<uint32_t>(m_slots.size());
    }

    // Null for none, an unknown handle or a freed one.
    T* Get(uint32_t handle) const {
        if (handle == 0 || handle > m_slots.size())
            return nullptr;
        return m_slots[handle - 1].get();
    }

    // Hands the object back to the caller (an undo step may keep it).
    std::unique_ptr<T> Remove(uint32_t handle) {
        if (handle == 0 || handle > m_slots.size())
            return nullptr;
        return std::move(m_slots[handle - 1]);
    }

    // One past the highest handle given out; walk 1 .. End() - 1 and skip nulls.
    uint32_t End() const { return static_cast<uint32_t>(m_slots.size()) + 1; }

    void Clear() { m_slots.clear(); }

private:
    std::vector<std::unique_ptr<T>> m_slots;
};
