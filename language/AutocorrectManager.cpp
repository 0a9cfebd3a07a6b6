/*
 * Keeps one set of AutoCorrect options per language number, loads it from the settings store at
 * the first request and hands out references to it. The hooks set by InstallAutocorrect look the
 * set up at each call, so a change to its lists or flags shows there at once. BeginRun and EndRun
 * bracket a whole-document run, whose remembered answers lie in the same sets.
 */
#include "language/AutocorrectManager.h"

#include "document/Words.h"
#include "foundation/base/Seams.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/system/CommandLine.h"
#include "foundation/text/LanguageServices.h"
#include "language/AutocorrectData.h"
#include "language/AutocorrectEngine.h"
#include "language/AutocorrectRun.h"
#include "language/Collation.h"

namespace {

// Languages numbered higher are saved only when used.
constexpr int32_t kSavedLanguageCount = 98;

std::unique_ptr<TAutocorrectManager>& Instance() {
    static std::unique_ptr<TAutocorrectManager> manager;
    return manager;
}

} // namespace

TAutocorrectManager::TAutocorrectManager() = default;
TAutocorrectManager::~TAutocorrectManager() = default;

TSettingsStorage& TAutocorrectManager::Store() { return m_store ? *m_store : GetSettingsStorage(); }

// The low ten bits leave out the country part of the id, so 0x409 and 0x809 both give 9 and share
// one set. The sets are held by pointer, so a returned reference stays good when the vector grows.
TAutocorrectLangOptions& TAutocorrectManager::LangOptions(int32_t languageId) {
    const int32_t n = languageId & 0x3FF;
    for (auto it = m_languages.rbegin(); it != m_languages.rend(); ++it)
        if ((*it)->Language == n)
            return **it;
    m_languages.push_back(CreateAutocorrectLangOptions(n, Store()));
    return *m_languages.back();
}

void TAutocorrectManager::Save(TSettingsStorage& store) {
    const bool everything =
        (OptionsHolder().Flags & TOptionsHolder::kSavingToIni) || IsSwitchPresent(TSwitch::ShutDown);
    // Only sets in memory are written, so a language that is in the store but not yet used would
    // be absent from a new file.
    if (everything) {
        TSettingsStorage& source = Store();
        const std::string root = source.RootPath;
        for (int32_t n = 0; n < kSavedLanguageCount; ++n) {
            // The root is changed for the existence test alone and put back before LangOptions,
            // which loads through the same store.
            source.RootPath = std::string(kSettingsRootPath) + "Autocorrect\\";
            const bool known = source.SectionExists(std::to_string(n));
            source.RootPath = root;
            if (known)
                LangOptions(n);
        }
    }
    for (const auto& language : m_languages)
        SaveAutocorrectLangOptions(*language, store);
}

void TAutocorrectManager::BeginRun() {
    DecisionShown = false;
    BeginDecisionRun();
}

// Decisions by key live in the language sets; left there, they would answer for the user in the
// next run.
void TAutocorrectManager::EndRun() {
    for (const auto& language : m_languages)
        language->RunDecisions.clear();
    EndDecisionRun();
}

TAutocorrectManager& AutocorrectManager() {
    if (!Instance())
        Instance() = std::make_unique<TAutocorrectManager>();
    return *Instance();
}

void ResetAutocorrectManager() { Instance().reset(); }

void InstallAutocorrect() {
    // The hooks ask for the manager at each call, so they still work after
    // ResetAutocorrectManager.
    AutocorrectServices().LangOptions = [](int32_t language) { return &AutocorrectManager().LangOptions(language); };
    // After a closing quote of the style a straight one closes as well.
    AutocorrectServices().ClosingQuoteContext = [](const TAutocorrectLangOptions& options, uint8_t before) {
        return IsClosingQuote(options, before);
    };
    WordServices().IsSentenceCapException = [](int32_t language, const std::string& text) {
        const TAutocorrectLangOptions& options = AutocorrectManager().LangOptions(language);
        return ListHoldsNoCase(options, options.CapSentEx, text);
    };
    LanguageServices().AutocorrectOptionWord = [](int32_t language) {
        return AutocorrectManager().LangOptions(language).Flags;
    };
    SetAutocorrectSaver([](TSettingsStorage& store) { AutocorrectManager().Save(store); });
    InstallAutocorrectEngine();
    InstallAutocorrectRuns();
    RecordSeams({"TAutocorrectServices.LangOptions", "TAutocorrectServices.ClosingQuoteContext",
                 "TWordServices.IsSentenceCapException", "TLanguageServices.AutocorrectOptionWord",
                 "SetAutocorrectSaver"});
}
