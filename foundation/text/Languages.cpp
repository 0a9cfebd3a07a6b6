#include "foundation/text/Languages.h"

#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/LanguageTags.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

constexpr const char* kHistorySection = "LangHistory";
constexpr int32_t kLastPrimaryLanguage = 97;
constexpr int32_t kLastSubLanguage = 63; // the sub-language is 6 bits of the id

std::unique_ptr<TLangManager> g_langManager;
std::function<std::vector<int32_t>()> g_spellCheckerLanguages;

// "A", "B", ... for the history entries, "A" the most recent.
std::string EntryName(size_t index) { return std::string(1, static_cast<char>('A' + index)); }

} // namespace

void TLangManager::Load(TSettingsStorage& store) {
    LoadNames();
    LoadHistory(store);
}

void TLangManager::LoadNames() {
    m_names.clear();
    for (int32_t primary = 1; primary <= kLastPrimaryLanguage; ++primary) {
        for (int32_t sub = 1; sub <= kLastSubLanguage; ++sub) {
            int32_t id = sub * 1024 + primary;
            // Every sub-language is tried: the locale tables have gaps (English
            // has no sub-language 14 but has 15 to 18).
            std::string name = LocaleLanguageName(id);
            if (!name.empty())
                m_names.push_back({std::move(name), id});
        }
    }
    // Case does not order the list: a name the locale data leaves in lower
    // case sorts among the others.
    std::stable_sort(m_names.begin(), m_names.end(), [](const TName& a, const TName& b) {
        return std::lexicographical_compare(a.Name.begin(), a.Name.end(), b.Name.begin(), b.Name.end(),
                                            [](char x, char y) {
                                                return std::tolower(static_cast<unsigned char>(x)) <
                                                       std::tolower(static_cast<unsigned char>(y));
                                            });
    });
}

void TLangManager::LoadHistory(TSettingsStorage& store) {
    m_history.clear();
    store.OpenSection(kHistorySection);
    int32_t count = store.ReadInteger("Count", 0, static_cast<int32_t>(kLangHistorySize), -1);
    if (count < 0) {
        AddToHistory(UserDefaultLangId());
        if (g_spellCheckerLanguages) {
            std::vector<int32_t> languages = g_spellCheckerLanguages();
            // Backwards, so that the first spell checker's language ends in front.
            for (auto it = languages.rbegin(); it != languages.rend(); ++it)
                AddToHistory(*it);
        }
        return;
    }
    for (int32_t i = count - 1; i >= 0; --i) {
        // An entry the store lost is skipped rather than read as a language.
        int32_t id = store.ReadInteger(EntryName(static_cast<size_t>(i)), kMinInt, kMaxInt, 0);
        if (id != 0)
            AddToHistory(id);
    }
}

void TLangManager::Save(TSettingsStorage& store) const {
    store.OpenSection(kHistorySection);
    for (size_t i = 0; i < m_history.size(); ++i)
        store.WriteInteger(EntryName(i), m_history[i]);
    store.WriteInteger("Count", static_cast<int32_t>(m_history.size()));
}

std::string TLangManager::LanguageName(int32_t id) const {
    if (id == kNoLanguage || id == 1024)
        return "<none>";
    for (const TName& n : m_names)
        if (n.Id == id)
            return n.Name;
    return "<Another language (ID: " + std::to_string(id) + ")>";
}

void TLangManager::AddToHistory(int32_t id) {
    std::erase(m_history, id);
    m_history.insert(m_history.begin(), id);
    if (m_history.size() > kLangHistorySize)
        m_history.resize(kLangHistorySize);
}

int32_t TLangManager::FindCountedLanguage(std::span<const TLangSpecificFlags> records, int32_t language) {
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].Language == PrimaryLanguage(language) && records[i].FlagCount > 0)
            return static_cast<int32_t>(i);
    return -1;
}

TLangManager& GetLangManager() {
    if (!g_langManager) {
        g_langManager = std::make_unique<TLangManager>();
        g_langManager->Load(GetSettingsStorage());
    }
    return *g_langManager;
}

void FreeLangManager() { g_langManager.reset(); }

void SetSpellCheckerLanguagesSource(std::function<std::vector<int32_t>()> source) {
    g_spellCheckerLanguages = std::move(source);
}
