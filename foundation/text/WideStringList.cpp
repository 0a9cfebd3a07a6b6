/*
 * Keeps each string and its pointer together in one vector and turns a bad index into an exception
 * before the vector is touched. The getters and setters all pass through GetString for that check,
 * so the plain subscripts after it stay in range. New items enter through Insert, which also keeps
 * m_capacity, a count held by hand beside the vector's own.
 */
#include "foundation/text/WideStringList.h"

#include "foundation/text/CodePages.h"
#include "platform/Locale.h"

#include <iterator>
#include <stdexcept>

// limit is the highest index allowed plus one.
size_t TWideStringList::CheckedIndex(int index, size_t limit) const {
    if (index < 0 || static_cast<size_t>(index) >= limit)
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return static_cast<size_t>(index);
}

// The step is 4 up to a capacity of 8, then 16 up to 64, then a quarter: 0, 4, 8, 12, 28, 44, 60,
// 76, 95.
void TWideStringList::Grow() {
    int delta = m_capacity > 64 ? m_capacity / 4 : m_capacity > 8 ? 16 : 4;
    m_capacity += delta;
    m_items.reserve(static_cast<size_t>(m_capacity));
}

int TWideStringList::Add(const std::u16string& text) {
    Insert(Count(), text);
    return Count() - 1;
}

int TWideStringList::AddObject(const std::u16string& text, void* object) {
    int index = Add(text);
    m_items[static_cast<size_t>(index)].Object = object;
    return index;
}

void TWideStringList::Insert(int index, const std::u16string& text) {
    // One past the last item is allowed here, which is how Add appends. The check comes before
    // Grow, so a bad index leaves the capacity as it was.
    size_t at = CheckedIndex(index, m_items.size() + 1);
    if (Count() == m_capacity)
        Grow();
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), TItem{text, nullptr});
}

void TWideStringList::Delete(int index) {
    size_t at = CheckedIndex(index, m_items.size());
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(at));
}

void TWideStringList::Clear() {
    // Swapping with an empty vector gives the memory back, which clear() would not promise.
    std::vector<TItem>().swap(m_items);
    m_capacity = 0;
}

void TWideStringList::Move(int from, int to) {
    if (from == to)
        return;
    // Both values are copied first, because Delete would leave a reference into the list dangling.
    // The target is checked before Delete too, so a bad one leaves the list whole. It counts in
    // the finished list: moving 0 to 2 in A B C gives B C A.
    void* object = GetObject(from);
    std::u16string text = GetString(from);
    CheckedIndex(to, m_items.size());
    Delete(from);
    Insert(to, text);
    PutObject(to, object);
}

const std::u16string& TWideStringList::GetString(int index) const {
    return m_items[CheckedIndex(index, m_items.size())].Text;
}

void TWideStringList::PutString(int index, const std::u16string& text) {
    // Called just for its index check; the result is not needed.
    GetString(index);
    m_items[static_cast<size_t>(index)].Text = text;
}

void* TWideStringList::GetObject(int index) const {
    GetString(index);
    return m_items[static_cast<size_t>(index)].Object;
}

void TWideStringList::PutObject(int index, void* object) {
    GetString(index);
    m_items[static_cast<size_t>(index)].Object = object;
}

int TWideStringList::IndexOf(const std::u16string& text) const {
    std::string tag = LcidToLocaleTag(LocaleId);
    auto sense = CaseSensitive ? platform::TCaseSense::Sensitive : platform::TCaseSense::Insensitive;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (platform::CompareText(m_items[i].Text, text, tag, sense) == 0)
            return static_cast<int>(i);
    return -1;
}
