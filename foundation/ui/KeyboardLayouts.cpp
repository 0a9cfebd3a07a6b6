#include "foundation/ui/KeyboardLayouts.h"

#include "foundation/text/CodePages.h"
#include "platform/KeyboardLayouts.h"

#include <map>

namespace {

std::unique_ptr<TLayoutManager> g_layoutManager;

// The one 8-bit character of a code page that stands for c; none when the
// code page cannot write it exactly.
bool CharToAnsi(char32_t c, uint32_t codePage, char& result) {
    if (c == 0 || c > 0xFFFF)
        return false;
    std::u16string wide(1, static_cast<char16_t>(c));
    std::string ansi;
    if (WideToAnsi(wide, codePage, ansi) != 1 || AnsiToWide(ansi, codePage) != wide)
        return false;
    result = ansi[0];
    return true;
}

} // namespace

TLayout::TLayout(uint32_t handle)
    : Handle(handle), Name(LocaleLanguageName(Language())),
      Charset(LocaleCharset(Language(), TCharsetFallback::No)) {
    KeyTable.fill(kNoKey);
    // The first key that types a character wins: unshifted keys come first,
    // and the main block before the keypad.
    std::map<char32_t, int16_t> keyOf;
    for (const platform::TKeyStroke& k : platform::KeyboardLayoutKeys(Language()))
        keyOf.emplace(k.Char, static_cast<int16_t>(k.Key | (k.Shift ? kShiftedKey : 0)));
    uint32_t codePage = CodePage();
    for (int b = 1; b < 256; ++b) {
        std::u16string wide = AnsiToWide(std::string(1, static_cast<char>(b)), codePage);
        if (wide.size() != 1)
            continue;
        auto it = keyOf.find(wide[0]);
        if (it != keyOf.end())
            KeyTable[static_cast<size_t>(b)] = it->second;
    }
}

uint32_t TLayout::CodePage() const {
    uint32_t codePage = LocaleAnsiCodePage(Language());
    return codePage ? codePage : UserCodePage;
}

void TLayoutManager::Refresh() {
    m_layouts.clear();
    for (int32_t langId : platform::DesktopLayoutLanguages())
        m_layouts.push_back(std::make_unique<TLayout>(MakeLayoutHandle(langId)));
    m_activeIndex = -1;
    uint32_t active = ActiveLayout();
    for (size_t i = 0; i < m_layouts.size(); ++i)
        if (m_layouts[i]->Handle == active)
            m_activeIndex = static_cast<int32_t>(i);
}

int32_t TLayoutManager::IndexOfLanguage(int32_t langId) const {
    for (size_t i = m_layouts.size(); i-- > 0;)
        if (m_layouts[i]->Language() == (langId & 0xFFFF))
            return static_cast<int32_t>(i);
    return m_activeIndex;
}

uint32_t TLayoutManager::ActiveLayout() const {
    return MakeLayoutHandle(platform::ActiveLayoutLanguage());
}

char TLayoutManager::ConvertChar(char c, const TLayout& source, const TLayout& target) {
    int16_t key = source.KeyTable[static_cast<uint8_t>(c)];
    if (key == kNoKey)
        return c;
    char32_t typed = platform::KeyboardLayoutChar(target.Language(), static_cast<uint8_t>(key & 0xFF),
                                                  (key & kShiftedKey) != 0);
    char result = 0;
    if (!CharToAnsi(typed, target.CodePage(), result) || static_cast<uint8_t>(result) < 32)
        return ' ';
    return result;
}

void TLayoutManager::Activate(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(m_layouts.size()))
        return;
    platform::ActivateLayoutLanguage(m_layouts[static_cast<size_t>(index)]->Language());
    m_activeIndex = index;
}

void CreateLayoutManager() { g_layoutManager = std::make_unique<TLayoutManager>(); }
void FreeLayoutManager() { g_layoutManager.reset(); }
bool LayoutManagerExists() { return g_layoutManager != nullptr; }
TLayoutManager& LayoutManager() { return *g_layoutManager; }
