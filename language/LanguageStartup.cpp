/*
 * Connects the language tools to the layers below by filling their service tables with functions.
 * Nothing is spell-checked or hyphenated here: the lambdas look up the spell-check and hyphenation
 * managers when they are called. Later calls therefore see the dictionaries and options as they
 * are at that moment.
 */
#include "language/LanguageStartup.h"

#include "document/Hyphenation.h"
#include "document/LineDrawing.h"
#include "document/Paragraph.h"
#include "editing/FormatCommands.h"
#include "editing/SymbolCommands.h"
#include "foundation/base/Seams.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/Languages.h"
#include "language/AutocorrectManager.h"
#include "language/DateTimeFormats.h"
#include "language/HyphDialogs.h"
#include "language/HyphManager.h"
#include "language/KeyLayoutDialog.h"
#include "language/LanguageToolServices.h"
#include "language/OverusedWordsData.h"
#include "language/OverusedWordsForm.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "language/Thesaurus.h"

void InstallLanguage() {
    InstallAutocorrect();
    InstallKeyLayoutChooser();
    InstallDateTimeFormats();
    ResetThesaurusBinding();
    InstallOverusedWordsData();
    // Inside the lambda the name means the free function that returns the form, not the entry
    // being filled.
    LanguageToolServices().ShowOverusedWordsForm = [] {
        TOverusedWordsForm& form = ShowOverusedWordsForm();
        form.ShowFloating();
        form.BringToFront();
    };
    RecordSeams({"TLanguageToolServices.ShowOverusedWordsForm"});
    // Paragraph marks belong to one generation of the dictionaries: a change
    // of lexicons makes every paragraph check its words again.
    ParServices().ActiveSpellChecker = [] { return SpellcheckManagerExists() ? GetSpellcheckManager().Generation() : 0; };
    // 0 stands for no manager yet; the existence test comes first so that this question does not
    // go through GetSpellcheckManager before there is one.
    ParServices().SpellCheckerCount = [] {
        return SpellcheckManagerExists() ? static_cast<int32_t>(GetSpellcheckManager().Checkers().size()) : 0;
    };
    SetSpellCheckerLanguagesSource([] {
        std::vector<int32_t> languages;
        for (const auto& checker : GetSpellcheckManager().Checkers()) {
            // A checker that is not ready gets one attempt to read its package information; if it
            // is still not ready, its language is left out of the list.
            if (!checker->IsReady())
                checker->ReadPackageInfo();
            if (checker->IsReady())
                languages.push_back(checker->LanguageId());
        }
        return languages;
    });
    ResetSpellcheckShellServices();
    // Misspellings are underlined while checking as you type is on and the
    // marks are wanted; a line whose words are not judged yet is judged first.
    LineDrawingServices().SpellingMarksShown = [](const TDoc&) {
        const uint16_t wanted = kSpellAsYouType | kSpellUnderline;
        // Both bits must be set: with only one of them the masked value differs from the wanted
        // one and no marks are shown.
        return (SpellOptions() & wanted) == wanted;
    };
    LineDrawingServices().RunSpellcheck = [](TDoc& doc, TPar& par, int32_t from, int32_t to) {
        TSpellcheckManager& manager = GetSpellcheckManager();
        // A run already in progress is not entered a second time; this request is simply dropped
        // and the words stay as they are.
        if (manager.IsBusy())
            return;
        // The range starts and ends in the same paragraph, so only the characters asked for are
        // handed to the checker.
        TFragment range;
        MakeFragment(par.Index, from, par.Index, to, range);
        manager.RunSpellcheck(doc, kSpellRunRange, &range);
    };
    RecordSeams({"TLineDrawingServices.SpellingMarksShown", "TLineDrawingServices.RunSpellcheck"});
    FormatWordServices().WordAtInLanguage = [](TDoc& doc, const TTextPos& pos, int32_t language, TTextSpan& span) {
        // The language goes in both as the starting value and as the last argument. What the call
        // leaves in this local is discarded; the caller receives only the span.
        int32_t found = language;
        GetSpellcheckManager().ExtractWordAt(doc, pos, span, found, nullptr, language);
    };
    RecordSeams({"TFormatWordServices.WordAtInLanguage"});
    HyphenationData().HasData = [](int32_t language) { return GetHyphManager().GetLangData(language).HasData(); };
    HyphenationData().Hyphenate = [](int32_t language, const std::string& word) {
        // Starts empty for each word, so positions from an earlier word cannot leak into the
        // answer.
        std::vector<int32_t> positions;
        GetHyphManager().GetLangData(language).Hyphenate(word, positions);
        return positions;
    };
    SetHyphenationPatternsSaver([](TSettingsStorage& store) { GetHyphManager().Save(store); });
    ManualHyphenationServices().AskHyphenation = ShowManualHyphenation;
    // Switches just the as-you-type bit and returns its former state, so a caller can turn it off
    // and later put it back. The underline bit keeps its value. The cast is needed because the bit
    // operators widen the 16-bit options to int.
    ManualHyphenationServices().SetSpellcheckAsYouType = [](bool on) {
        const bool was = (SpellOptions() & kSpellAsYouType) != 0;
        SpellOptions() = static_cast<uint16_t>(on ? SpellOptions() | kSpellAsYouType : SpellOptions() & ~kSpellAsYouType);
        return was;
    };
    RecordSeams({"TParServices.ActiveSpellChecker", "TParServices.SpellCheckerCount", "SetSpellCheckerLanguagesSource",
                 "SetHyphenationPatternsSaver", "TManualHyphenationServices.AskHyphenation",
                 "TManualHyphenationServices.SetSpellcheckAsYouType"});
}
