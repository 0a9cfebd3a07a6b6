#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A list of 16-bit strings, each with an attached pointer that the list does
// not own. An index outside the list throws std::out_of_range.
class TWideStringList {
public:
    int Add(const std::u16string& text);
    int AddObject(const std::u16string& text, void* object);
    void Insert(int index, const std::u16string& text);
    void Delete(int index);
    void Clear();
    void Move(int from, int to);

    const std::u16string& GetString(int index) const;
    void PutString(int index, const std::u16string& text);
    void* GetObject(int index) const;
    void PutObject(int index, void* object);

    // The first index whose string equals text in the list's locale (ignoring
    // case unless CaseSensitive is set); -1 when none.
    int IndexOf(const std::u16string& text) const;

    int Count() const { return static_cast<int>(m_items.size()); }
    int Capacity() const { return m_capacity; }

    // 0 stands for the user's default locale.
    int32_t LocaleId = 0;
    bool CaseSensitive = false;

private:
    struct TItem {
        std::u16string Text;
        void* Object = nullptr;
    };

    void Grow();
    size_t CheckedIndex(int index, size_t limit) const;

    std::vector<TItem> m_items;
    int m_capacity = 0;
};
