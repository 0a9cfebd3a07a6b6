#pragma once

#include "editing/WordContext.h"

#include <cstdint>
#include <memory>
#include <vector>

class TSettingsStorage;

// Owns the AutoCorrect data of every language in use; a language's data,
// once loaded, is shared by every document in that language until shutdown.
class TAutocorrectManager {
public:
    TAutocorrectManager();
    ~TAutocorrectManager();

    // The data of the id's language number, built on first use; never null.
    TAutocorrectLangOptions& LangOptions(int32_t languageId);
    // Writes every loaded language; a save to a new settings file (or at
    // shutdown by switch) first loads each language the store knows.
    void Save(TSettingsStorage& store);
    // The store languages are loaded from; the program's unless set.
    void SetStore(TSettingsStorage* store) { m_store = store; }
    const std::vector<std::unique_ptr<TAutocorrectLangOptions>>& Languages() const { return m_languages; }

    // A whole-document run: the decision window is the only input meanwhile.
    void BeginRun();
    void EndRun();
    bool DecisionShown = false;

private:
    TSettingsStorage& Store();
    std::vector<std::unique_ptr<TAutocorrectLangOptions>> m_languages;
    TSettingsStorage* m_store = nullptr;
};

TAutocorrectManager& AutocorrectManager();
// Frees the manager and its languages (tests start again from the store).
void ResetAutocorrectManager();

// Puts the manager behind the word context, the sentence finder, the
// spell checker's option word and the options save.
void InstallAutocorrect();
