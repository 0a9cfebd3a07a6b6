#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TSettingsStorage;
class THyphPatternIndex;
class TLangTables;

// "Hyphenation.dat": a version word, one zlib stream per language, then a
// directory of (language, offset, compressed size) entries and its size.
constexpr uint32_t kHyphModuleVersion = 0xAA07C3D2;
constexpr const char* kHyphModuleFileName = "Hyphenation.dat";
// No language block inflates beyond this.
constexpr size_t kMaxHyphBlockSize = size_t{16} << 20;

struct THyphDirEntry {
    int32_t Language = 0;
    int32_t Offset = 0;
    int32_t Size = 0; // 0 or less: listed without data
};

// A language block once inflated and parsed: the patterns in list order and
// the dictionary words (lower case) with their masks, sorted by word.
struct THyphBlock {
    std::vector<std::string> Patterns;
    std::vector<std::pair<std::string, uint32_t>> Words;
};

// Parses an inflated block; false when its lengths or masks do not fit it.
bool ParseHyphBlock(std::string_view bytes, THyphBlock& block);
// The directory (its D bytes) of a module file of that size; false when D is
// no multiple of 12, or D or an entry's data lies outside the file.
bool ParseHyphDirectory(std::string_view directory, uint64_t fileSize, std::vector<THyphDirEntry>& entries);
// Inflates (at most kMaxHyphBlockSize) and parses a block.
bool InflateHyphBlock(std::string_view compressed, THyphBlock& block);

// What the module generator writes: the inflated block of one language.
std::string BuildHyphBlock(const std::vector<std::string>& patterns,
                           std::vector<std::pair<std::string, uint32_t>> words);

// The hyphenation data of one primary language: the module's patterns and
// dictionary, and the user's own patterns ("com-bi-na-tion", or "draught"
// for a word never broken).
class TLangHyphData {
public:
    TLangHyphData(int32_t language, const THyphBlock* builtIn, TSettingsStorage* store);
    ~TLangHyphData();

    int32_t Language() const { return m_language; }
    bool HasBuiltInData() const { return m_hasBuiltInData; }
    bool HasData() const { return m_hasBuiltInData || !UserWords.empty(); }

    // The break positions of the word, each the number of letters before it.
    void Hyphenate(std::string_view word, std::vector<int32_t>& positions) const;
    // Where each position came from: "user", "dictionary" or "patterns";
    // empty when the language has nothing to say about the word.
    std::string Source(std::string_view word) const;

    const std::vector<std::string>& Patterns() const { return m_patterns; }
    const THyphPatternIndex& PatternIndex() const { return *m_index; }

    // The user's patterns: UserWords sorted (the patterns without "-"),
    // UserPatterns the pattern of the word at the same index.
    std::vector<std::string> UserWords;
    std::vector<std::string> UserPatterns;
    bool UserPatternsChanged = false;

    // Sets both lists from patterns in any order.
    void SetUserPatterns(const std::vector<std::string>& patterns);
    // Index of the (lower-case) word in UserWords, or -1.
    int32_t FindUserWord(std::string_view word) const;

private:
    int32_t m_language;
    // The language's case tables, which live as long as the program.
    const TLangTables* m_tables;
    bool m_hasBuiltInData = false;
    std::vector<std::string> m_patterns;
    std::vector<std::pair<std::string, uint32_t>> m_dictionary;
    std::unique_ptr<THyphPatternIndex> m_index;
    // Layout asks for the same words again at every re-layout: the module's
    // answers are kept. The user's words are looked up before it, so editing
    // them never leaves a stale answer.
    mutable std::unordered_map<std::string, std::vector<int32_t>> m_answers;
};

// The owner of every language's hyphenation data, reading the module file.
class THyphManager {
public:
    // Opens the module; the user patterns come from the store, or from the
    // program's settings without one.
    explicit THyphManager(const std::string& moduleFile, TSettingsStorage* store = nullptr);
    ~THyphManager();
    THyphManager(const THyphManager&) = delete;
    THyphManager& operator=(const THyphManager&) = delete;

    bool ModuleReady() const { return m_ready; }
    const std::string& FileName() const { return m_fileName; }

    // The data of the id's primary language, made on first use.
    TLangHyphData& GetLangData(int32_t languageId);
    // Writes the user patterns of the languages that changed (of every one
    // known in the store when a whole INI file is written).
    void Save(TSettingsStorage& store);

private:
    void ReportUnsupported(int32_t language);
    TSettingsStorage& Store();

    std::string m_fileName;
    std::ifstream m_file;
    uint64_t m_fileSize = 0;
    std::vector<THyphDirEntry> m_directory;
    std::vector<std::unique_ptr<TLangHyphData>> m_languages;
    bool m_ready = false;
    bool m_damageReported = false;
    bool m_suppressMessages = false;
    TSettingsStorage* m_store; // nullptr: the program's settings
};

// The program's manager, on the program's module and settings.
THyphManager& GetHyphManager();
bool HyphManagerExists();
void FreeHyphManager();
// The module the program reads: beside the program, else the build tree's.
std::string HyphModuleFileName();
