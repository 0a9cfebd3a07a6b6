#pragma once

#include "document/TextPos.h"
#include "language/Spellchecker.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class TDoc;

// What the spell checker asks of the shell. The default offers nothing: a
// program without a main window has no idle moment to ask in.
struct TSpellcheckShellServices {
    // A language was found without a spell checker; the main window calls
    // OfferSpellcheckerDownload when the program is idle.
    std::function<void()> OfferMissingSpellchecker;
    // Judges the word the user is typing in the document now.
    std::function<void(TDoc& doc)> CheckPendingWord;
};
TSpellcheckShellServices& SpellcheckShellServices();
void ResetSpellcheckShellServices();

// The result of the last check of the word at the caret.
struct TCaretCheck {
    TTextSpan Word;
    bool IsAddress = false;
    std::string Text;
    std::string DoubledPhrase;
    int32_t Language = 0;
    TSpellchecker* Checker = nullptr;
    bool Misspelt = false;
    bool Doubled = false;
    bool NoChecker = false;
    std::vector<std::string> Suggestions;
};

// Hyphenated compounds already judged, per checker: taken whole or in pieces.
struct TCompoundCache {
    std::set<std::string> Whole;
    std::set<std::string> Split;
};

// Modes of TSpellcheckManager::RunSpellcheck.
enum TSpellRunMode : int32_t {
    kSpellRunInteractive = 0, // the Spelling dialog over the selection or the document
    kSpellRunBackground = 1,  // the next piece of a document's background check
    kSpellRunRange = 2,       // the words of a range within one paragraph
    kSpellRunReplace = 5,     // the given text replaces the selected word
};

class TSpellcheckManager {
public:
    TSpellcheckManager();
    ~TSpellcheckManager();
    TSpellcheckManager(const TSpellcheckManager&) = delete;
    TSpellcheckManager& operator=(const TSpellcheckManager&) = delete;

    // Writes the packages of the lexicons and dictionaries this machine has,
    // then reads every package of the spell-checker folder.
    void DiscoverPackages();
    bool HasSpellchecker(int32_t language);
    TSpellchecker* FindSpellchecker(int32_t language, bool load);
    void CheckWordAtCaret();
    void CheckWordAtCaret(TDoc& doc);
    void LexiconsChanged();
    void ReloadAll();
    bool GoToNextSpellingProblem();
    // The unit of text the spell checker judges at `pos`: a word with the
    // hyphens, periods and apostrophes that belong to it, or, when addresses
    // are ignored, a whole web or file address (`isAddress` set). A span of
    // length 0 means no word there. `language` receives the word's language.
    // A `rulesLanguage` of 0 or more is the language whose word rules apply
    // instead of the text's own (text about to take that language).
    void ExtractWordAt(TDoc& doc, const TTextPos& pos, TTextSpan& span, int32_t& language,
                       bool* isAddress = nullptr, int32_t rulesLanguage = -1);
    // Judges words of the document and records the misspelt ones in their
    // paragraphs, tagged with the active dictionaries. Background mode checks
    // the next piece from the document's reached position and moves it on;
    // range mode checks the range. With a forced checker, range mode only
    // counts what that checker would report and leaves the paragraph's
    // records as they were. Returns the number of misspelt words.
    int32_t RunSpellcheck(TDoc& doc, int32_t mode, const TFragment* range, TSpellchecker* forced = nullptr);
    // Types `text` over the selection as one undo step named after the spell
    // check; chained, one Undo also takes back the step before.
    void ReplaceSelectedWord(TDoc& doc, const std::string& text, bool chainToPrevious);
    // The spelling menu's suggestion: replaces the word the menu was opened
    // for (a doubled pair by its first word).
    void ReplaceCheckedWord(TDoc& doc, const TTextSpan& word, bool doubled, const std::string& text);
    bool IsBusy() const { return m_busy; }
    // The Spelling run with its dialog; false when a run is already going.
    bool RunInteractiveSpellcheck(TDoc& doc);
    // Set while the Spelling run checks only the word at the caret.
    bool SingleWordRun = false;
    // Set by the dialog when a single-word run should become a whole one.
    bool WholeDocumentRequested = false;
    // While set, the word around the caret is never reported.
    bool CaretWordExempt() const { return m_caretWordExempt; }
    void SetCaretWordExempt(bool on) { m_caretWordExempt = on; }
    // Frees the checkers, which write their packages; the manager must
    // still be reachable while they do.
    void FreeCheckers();
    // Frees one checker and takes it out of the list.
    void RemoveChecker(size_t index);

    // The checker that judges every word while the wrong-language detection
    // tries a language; none otherwise.
    TSpellchecker* ForcedChecker() const { return m_forced; }
    TCompoundCache& CompoundCache(const TSpellchecker& checker) { return m_compounds[&checker]; }

    const std::vector<std::unique_ptr<TSpellchecker>>& Checkers() const { return m_checkers; }
    int32_t Generation() const { return m_generation; }
    const TCaretCheck& CaretCheck() const { return m_caret; }
    std::vector<std::string>& ScratchList() { return m_scratch; }
    // The languages recorded for the download offer, in recording order.
    const std::vector<int32_t>& LanguagesLacking() const { return m_lacking; }
    size_t OfferedCount() const { return m_offered; }
    void CountOffered() { ++m_offered; }

    // The loaded lexicons, shared between checkers by file name.
    TSpellcheckLexicon* FindLoadedLexicon(const std::string& path);
    TSpellcheckLexicon* AddLoadedLexicon(std::unique_ptr<TSpellcheckLexicon> lexicon);
    void FreeLoadedLexicon(TSpellcheckLexicon* lexicon);
    size_t LoadedLexiconCount() const { return m_lexicons.size(); }

    // The as-you-type check of a typed word: words checked in that range are
    // counted for word completion, except in encrypted documents.
    void BeginPendingWordCheck(TDoc& doc, const TFragment& range);
    void EndPendingWordCheck();
    bool IsPendingWordCheck(const TFragment& range) const;

    // Counters of the suggestion steps: dictionary forms and AutoCorrect
    // replacements (D), corrections of compressed lexicons (C).
    int32_t DirectSuggestions = 0;
    int32_t CorrectionSuggestions = 0;
    bool WildcardMode = false;
    bool LigaturesExpanded = false;

private:
    void ProvisionPackages();
    void DisablePackage(size_t index);
    bool ServesLanguage(const TSpellchecker& checker, int32_t language) const;
    void RecordLacking(int32_t language);

    int32_t m_generation = 1;
    std::vector<std::unique_ptr<TSpellchecker>> m_checkers;
    std::map<std::string, std::unique_ptr<TSpellcheckLexicon>> m_lexicons;
    TCaretCheck m_caret;
    std::vector<std::string> m_scratch;
    std::vector<int32_t> m_lacking;
    size_t m_offered = 0;
    TSpellchecker* m_forced = nullptr;
    bool m_busy = false;
    bool m_caretWordExempt = false;
    std::map<const TSpellchecker*, TCompoundCache> m_compounds;
    TDoc* m_pendingDoc = nullptr;
    TFragment m_pendingRange{};
};

// Repaints the active document, when there is one, after its words' verdicts changed.
void RepaintActiveDocument();

// Made on first use, which discovers the packages.
TSpellcheckManager& GetSpellcheckManager();
bool SpellcheckManagerExists();
void FreeSpellcheckModule();

// Whether the second word repeats the first after nothing but spaces.
bool IsDoubledWord(TDoc& doc, const TTextSpan& previous, const TTextSpan& word, std::string& phrase,
                   std::string& wordText, std::string& previousText);

// Tells the user, once per language and run, which package brings a missing
// spell checker. Nothing is downloaded, so the program never has to close:
// the answer is always false.
bool OfferSpellcheckerDownload();
int32_t LanguageDownloadIndex(int32_t language);
// The system package that brings a spell checker for the language; empty
// when none is known.
std::string SpellcheckPackageName(int32_t language);
