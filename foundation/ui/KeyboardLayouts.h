#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A layout handle: the language id in the low word, the layout in the high
// word (a language's own layout repeats the id there).
constexpr uint32_t MakeLayoutHandle(int32_t langId) {
    return (static_cast<uint32_t>(langId) & 0xFFFF) * 0x10001u;
}

// One installed keyboard layout.
class TLayout {
public:
    explicit TLayout(uint32_t handle);

    uint32_t Handle;
    std::string Name; // the display name of the layout's language
    // For each 8-bit character of the layout's code page, the key that types
    // it (low byte) and 0x100 when it needs Shift; -1 when no key does.
    std::array<int16_t, 256> KeyTable;
    uint8_t Charset; // of the layout's language, without fallback

    int32_t Language() const { return static_cast<int32_t>(Handle & 0xFFFF); }
    // The code page the key table and converted characters are in: the
    // language's, or the program's for a language written only in Unicode.
    uint32_t CodePage() const;
};

constexpr int16_t kShiftedKey = 0x100;
constexpr int16_t kNoKey = -1;

class TLayoutManager {
public:
    // Rebuilds the list from the desktop's layouts; the active one is the
    // desktop's current layout.
    void Refresh();

    const std::vector<std::unique_ptr<TLayout>>& Layouts() const { return m_layouts; }
    int32_t ActiveIndex() const { return m_activeIndex; }

    // The last layout of the language; the active index when none.
    int32_t IndexOfLanguage(int32_t langId) const;

    // The handle of the current layout.
    uint32_t ActiveLayout() const;
    // Makes the listed layout the current one, so that typing goes on in it.
    void Activate(int32_t index);

    // The character the same key types in the target layout, in the target's
    // code page; a character without a key in the source stays itself; a key
    // that types nothing representable, or a control character, gives a blank.
    static char ConvertChar(char c, const TLayout& source, const TLayout& target);

private:
    std::vector<std::unique_ptr<TLayout>> m_layouts;
    int32_t m_activeIndex = -1;
};

// Made empty at the start-up of shared services, freed at their end.
void CreateLayoutManager();
void FreeLayoutManager();
bool LayoutManagerExists();
TLayoutManager& LayoutManager();
