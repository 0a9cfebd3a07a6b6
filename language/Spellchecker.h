#pragma once

#include "document/TextPos.h"
#include "language/LexiconFormat.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <future>
#include <thread>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class TDoc;
class TLangTables;
class THunspellEngine;

// Primary languages (the low 10 bits of a language id) with rules of their own.
constexpr int32_t kPrimaryGerman = 7;
constexpr int32_t kPrimaryEnglish = 9;
constexpr int32_t kPrimaryFrench = 12;
constexpr int32_t kPrimaryItalian = 16;
constexpr int32_t kPrimaryDutch = 19;
constexpr int32_t kPrimaryNorwegian = 20;
constexpr int32_t kPrimarySerbian = 26;

// Results of checking a word.
constexpr int32_t kWordCorrect = 0;
constexpr int32_t kWordInChangeAll = 1; // the suggestion list holds its replacement
constexpr int32_t kWordMisspelt = 2;

// Bits of the spelling options word ("Flags2" in "Spellcheck").
constexpr uint16_t kSpellIgnoreCapitalized = 1 << 0;
constexpr uint16_t kSpellIgnoreAllCaps = 1 << 1;
constexpr uint16_t kSpellIgnoreWithNumbers = 1 << 2;
constexpr uint16_t kSpellIgnoreMixedCase = 1 << 3;
constexpr uint16_t kSpellIgnoreAddresses = 1 << 4;
constexpr uint16_t kSpellCheckCase = 1 << 5;
constexpr uint16_t kSpellReportDoubled = 1 << 6;
constexpr uint16_t kSpellAsYouType = 1 << 7;
constexpr uint16_t kSpellUnderline = 1 << 8;

uint16_t& SpellOptions();

// Switches an option bit off while it lives and puts the old word back.
class TSpellOptionOff {
public:
    explicit TSpellOptionOff(uint16_t bits);
    ~TSpellOptionOff();
    TSpellOptionOff(const TSpellOptionOff&) = delete;
    TSpellOptionOff& operator=(const TSpellOptionOff&) = delete;

private:
    uint16_t m_saved;
};

// Lexicon kinds.
constexpr int32_t kLexiconCompressed = 0; // also the placeholder of the external engine
constexpr int32_t kLexiconWordList = 1;

// One loaded lexicon, shared by every checker that names its file.
class TSpellcheckLexicon {
public:
    std::string FileName; // empty for a checker's private lexicons
    int32_t Kind = kLexiconWordList;
    bool Placeholder = false;
    TCompressedLexicon Compressed;
    int32_t Lcid = 0;
    const TLangTables* Tables = nullptr;
    std::string Alphabet; // sorted distinct bytes 32..255 of the entries
    std::vector<std::string> Words; // word lists: sorted by Tables
    // The AutoCorrect replacement lexicon: Replacements[i] belongs to Words[i].
    bool IsReplacementList = false;
    std::vector<std::string> Replacements;
    bool Modified = false;
    int32_t RefCount = 0;

    void AddWord(const std::string& word);
    // Entries equal to the word, letter case ignored: a range of Words, or of
    // the compressed entries.
    std::pair<size_t, size_t> EqualRange(std::string_view word) const;
    void BuildAlphabet();
};

struct TLexiconRef {
    std::string Path;
    TSpellcheckLexicon* Lexicon = nullptr;
};

enum class TLexiconAddKind { Fixed = 0, Editable = 1, EditableCreate = 2 };

class TSpellchecker {
public:
    explicit TSpellchecker(std::string packagePath);
    ~TSpellchecker();
    TSpellchecker(const TSpellchecker&) = delete;
    TSpellchecker& operator=(const TSpellchecker&) = delete;

    const std::string& PackagePath() const { return m_packagePath; }
    int32_t LanguageId() const { return m_language; }
    bool IsReady() const { return m_ready; }
    bool IsLoaded() const { return m_loaded; }
    bool IsModified() const { return m_modified; }
    bool UsesExternalEngine() const { return m_external; }
    const TLangTables& Tables() const { return *m_tables; }

    // Reads the package; ready on success. Never throws.
    void ReadPackageInfo();
    // Reads the package when needed, then the engine and the lexicons.
    void Load();
    void Unload();
    void Reload();
    // Writes the package and the word-completion cache; false when the
    // package could not be written.
    bool SavePackage();

    int32_t CheckWord(std::string word, const TFragment* range, bool useCache, std::vector<std::string>* list,
                      int32_t language);
    void Lookup(const std::string& word, const TFragment* range, int32_t& result, std::vector<std::string>* list,
                int32_t language);
    int32_t CheckWordInContext(TDoc& doc, const TFragment& range, int32_t language, std::vector<std::string>* list,
                               const std::string& word);
    std::string GetDictionaryForm(const std::string& word);

    void IgnoreAll(const std::string& word);
    void ClearIgnoreList();
    bool AddWordToLexicon(const std::string& word, int32_t editableIndex);
    void AddChangeAll(const std::string& misspelling, const std::string& replacement);
    // The Change All pairs live for one Spelling run.
    void ClearChangeAll() { m_changeAll.clear(); }
    // The user dictionary the Spelling dialog chose last.
    int32_t LastUserDictionary = 0;
    void UpdatePhraseLength(const std::string& entry);
    int32_t LongestPhrase() const { return m_longestPhrase; }
    void ClearWordCaches();

    std::string NewUserDictionaryName() const;
    // The string-list editor on an editable lexicon (-1: a new user
    // dictionary first); true on OK.
    bool EditLexicon(int32_t editableIndex);
    // Where the word-completion cache of the package is kept.
    std::string CachePath() const;
    void AddLexiconFile(const std::string& path, TLexiconAddKind kind);
    void RemoveLexicon(int32_t index, bool editable);
    const std::vector<TLexiconRef>& FixedLexicons() const { return m_fixed; }
    const std::vector<TLexiconRef>& EditableLexicons() const { return m_editable; }
    const std::vector<TSpellcheckLexicon*>& LoadedLexicons() const { return m_loadedLexicons; }

    // Word completion's lists.
    void WaitForZovorOderLoader();
    void CountWordSequence(const std::string& text);
    void CountUsedWord(const std::string& word);
    // A text the user adds to the completion words: an entry spelt alike
    // (letter case aside) takes the longer text and one use more; a new text
    // comes in lower case when that is how the dictionary spells it.
    void AddCompletionText(const std::string& text);
    uint32_t UsedWordCount(const std::string& word);
    uint32_t SequenceCount(const std::string& text);
    bool CollectsWords() const { return m_collectsWords; }
    void SetCollectsWords(bool on);
    // The collected words as the Zovor Oder dialog edits them: a kept entry
    // keeps its use count, a new one starts at none.
    std::vector<std::string> CompletionWords();
    void SetCompletionWords(const std::vector<std::string>& words);
    // The candidate search skips a checker while its cache is still read.
    bool IsLoadingCompletionCache();
    const std::map<std::string, uint32_t>& UsedWords();
    const std::map<std::string, uint32_t>& WordSequences();
    // Whether the text (one or two words, lower case) is among the
    // language's singular or plural determiners.
    bool IsDeterminer(const std::string& text, bool plural) const;
    // Changes a kept count by delta, never below 0; unknown entries stay out.
    void AdjustUsedWord(const std::string& word, int32_t delta);
    void AdjustWordSequence(const std::string& text, int32_t delta);

    std::string FromWideText(std::u16string_view text) const;
    std::u16string ToWideText(std::string_view text) const;
    // The ANSI code page of the language, which the checker's 8-bit text is in.
    uint32_t CodePage() const;
    const std::string& WordAlphabet() const { return m_wordAlphabet; }

private:
    friend class TSuggestionRun;
    enum class TSearchMode { Check, Suggest, Wildcard };

    void LoadLexicon(TLexiconRef& ref, bool editable);
    void ReleaseLexicon(TSpellcheckLexicon* lexicon);
    bool SearchForm(std::string_view form, TSearchMode mode, std::vector<std::string>* list);
    bool SearchWordList(const TSpellcheckLexicon& lexicon, std::string_view form, TSearchMode mode,
                        std::vector<std::string>* list);
    bool SearchCompressed(const TSpellcheckLexicon& lexicon, std::string_view form, TSearchMode mode,
                          std::vector<std::string>* list);
    bool SearchVariants(const std::string& word, int32_t language, std::vector<std::string>* list);
    void MakeSuggestions(const std::string& word, std::vector<std::string>& list, bool excluded);
    bool IsExcluded(const std::string& word) const;
    void StartCacheLoader();
    void WriteCache();
    // The priority words are read when the first suggestions are ranked:
    // most installed checkers never rank any.
    void LoadPriorityWords();
    bool IsPriorityWord(const std::string& word);

    std::string m_packagePath;
    std::string m_cachePath;
    int32_t m_language = 0;
    const TLangTables* m_tables;
    bool m_external = false;
    std::unique_ptr<THunspellEngine> m_engine;
    bool m_ready = false;
    bool m_loaded = false;
    bool m_modified = false;
    bool m_collectsWords = true;
    std::vector<TLexiconRef> m_fixed;
    std::vector<TLexiconRef> m_editable;
    std::vector<TSpellcheckLexicon*> m_loadedLexicons;
    std::unique_ptr<TSpellcheckLexicon> m_ignoreAll;
    std::unique_ptr<TSpellcheckLexicon> m_autocorrectWords;
    std::unique_ptr<TSpellcheckLexicon> m_replacements;
    std::map<std::string, std::string> m_changeAll; // case-sensitive
    // The words found correct, by first byte; made at the first check.
    std::unique_ptr<std::array<std::unordered_set<std::string>, 256>> m_wordCaches;
    std::string m_wordAlphabet;
    std::vector<std::string> m_priorityWords;
    bool m_priorityWordsLoaded = false;
    std::vector<std::string> m_englishEndings;
    std::vector<std::string> m_singularDeterminers;
    std::vector<std::string> m_pluralDeterminers;
    // Dictionary forms: the form, and whether it is a known word.
    std::map<std::string, std::pair<std::string, bool>> m_dictionaryForms;
    int32_t m_dictionaryFormsGeneration = 0;
    int32_t m_longestPhrase = 3;
    // Word completion's lists, filled by the cache loader while it runs.
    std::map<std::string, uint32_t> m_usedWords;
    std::map<std::string, uint32_t> m_sequences;
    std::future<void> m_loader;
    std::thread m_loaderThread;
    int32_t m_lookupLanguage = 0; // the language id of the running check
    bool m_collecting = false;
    uint8_t m_apostrophe = '\'';
};

// --- Helpers of the spell-check module ----------------------------------------

bool IsElisionLanguage(int32_t language);
bool IsApostropheChar(uint8_t c, int32_t language);
std::string NormalizeQuotes(std::string_view text, int32_t language);
void NormalizeWord(std::string& word, int32_t language, bool strip);
bool IsParenthesizedSuffix(std::string_view parText, int32_t start, int32_t length, std::string_view word,
                           int32_t language);
void GetSpellcheckText(TDoc& doc, const TFragment& range, int32_t language, std::string& text);
bool HasUppercase(std::string_view word, int32_t language);
// The value of a word of upper-case Roman digits up to 2500, else -1.
bool IsSmallRomanNumber(std::string_view word);
