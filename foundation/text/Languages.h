#pragma once

#include "foundation/base/Constants.h"
#include "foundation/settings/SettingsStorage.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// "No language" in a character format.
constexpr int32_t kNoLanguage = INT32_MIN; // 0x80000000

constexpr size_t kLangHistorySize = 8;

// The display names of the languages the system knows and the languages the
// user chose last, which language boxes show first.
class TLangManager {
public:
    struct TName {
        std::string Name;
        int32_t Id;
    };

    // Builds the name list and reads the history from "LangHistory".
    void Load(TSettingsStorage& store);
    void Save(TSettingsStorage& store) const;

    // Sorted by name.
    const std::vector<TName>& Names() const { return m_names; }
    // Most recent first.
    const std::vector<int32_t>& History() const { return m_history; }

    std::string LanguageName(int32_t id) const;
    void AddToHistory(int32_t id);
    void ClearHistory() { m_history.clear(); }

    // The first record of the language's primary language that has a flag;
    // -1 when none.
    static int32_t FindCountedLanguage(std::span<const TLangSpecificFlags> records, int32_t language);

private:
    void LoadNames();
    void LoadHistory(TSettingsStorage& store);

    std::vector<TName> m_names;
    std::vector<int32_t> m_history;
};

// Made and loaded from the program's settings on first use.
TLangManager& GetLangManager();
void FreeLangManager();

// The languages of the spell checkers, in their order, loading those not
// loaded yet; the language tools install it. Until then there are none.
void SetSpellCheckerLanguagesSource(std::function<std::vector<int32_t>()> source);

// Whether dialogs move the mouse pointer to their default button: the desktops
// this program runs on have no such setting.
inline bool IsSnapToDefaultButton() { return false; }
