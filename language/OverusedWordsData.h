#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the overused-words checker knows of one primary language: which words
// are forms of one another, which sound alike, and the user's own groups,
// ignored pairs and unwanted words.

// A word of a group list with the number of its group's line.
struct TWordGroupEntry {
    std::string Word;
    int32_t Group = 0;
};
// Sorted by the language's comparison; a word may stand several times.
using TWordGroupIndex = std::vector<TWordGroupEntry>;

struct TOverusedWords_LangData {
    int32_t Lang = 0; // primary language number
    std::vector<std::string> InflGroups;
    TWordGroupIndex InflIndex;
    TWordGroupIndex HomoIndex;
    std::vector<std::string> CustInflGroups;
    std::vector<std::string> CustHomoGroups;
    TWordGroupIndex CustInflIndex;
    TWordGroupIndex CustHomoIndex;
    std::vector<std::string> IgnoredPairs;  // sorted, "word,word"
    std::vector<std::string> UnwantedWords; // sorted
    // Decisions on word pairs ("first/second" with the answer), case-sensitive.
    std::vector<std::pair<std::string, bool>> PairCache;
    std::string DefaultIgnoredPairs;

    // The language's comparison of words: letter case ignored.
    int Compare(std::string_view a, std::string_view b) const;
    void BuildCustomIndexes();
    // Keeps a list sorted by Compare.
    void SortList(std::vector<std::string>& list) const;
    bool ListHolds(const std::vector<std::string>& list, std::string_view text) const;
    bool IsIgnoredPair(std::string_view w1, std::string_view w2) const;
    bool IsUnwanted(std::string_view text) const { return ListHolds(UnwantedWords, text); }
    // Custom groups empty, the default ignored pairs and no unwanted words.
    bool AtDefaults() const;
};

constexpr const char* kDefaultEnglishIgnoredPairs = "a,a\r\na,an\r\nan,an\r\nas,as\r\nof,of\r\nthe,the\r\nto,to\r\n";

// The data of the language id's primary language, loaded on first use (the
// user's data of every language is unpacked from the settings at the first
// call) and kept until FreeOverusedLangData.
TOverusedWords_LangData& GetOverusedLangData(int32_t language);
// Whether any language's data was asked for since start-up (word completion
// groups its candidates only then).
bool OverusedLangDataUsed();
// Every loaded language's data, in loading order.
const std::vector<TOverusedWords_LangData*>& LoadedOverusedLangData();
void FreeOverusedLangData();

// The user's data of every language that differs from the defaults, as the
// settings value "LangCustomData" holds it (zlib); empty with none.
std::vector<uint8_t> PackOverusedCustomData();
// Reads that value into per-language data (created as needed); a damaged or
// truncated value is ignored from the damaged record on.
void UnpackOverusedCustomData(const std::vector<uint8_t>& block);

// The group lines of a resource (front coding expanded) or of the cache
// file in the data folder, with their index. A cache name may be empty. The
// cache is written when it was missing or unusable.
std::vector<std::string> LoadWordGroups(TWordGroupIndex& index, const TOverusedWords_LangData& data,
                                        const std::string& resource, const std::string& cacheName);
// The cache file's bytes (inflated) for the groups and index, and back;
// false for a block that does not follow the layout.
std::vector<uint8_t> EncodeGroupCache(const std::vector<std::string>& groups, const TWordGroupIndex& index);
bool DecodeGroupCache(const std::vector<uint8_t>& bytes, std::vector<std::string>& groups, TWordGroupIndex& index);
void LoadLangResources(TOverusedWords_LangData& data);

// The first entry of the word in the index; index.size() when absent.
size_t FindInIndex(const TOverusedWords_LangData& data, const TWordGroupIndex& index, std::string_view word);
// The words of the word's group (its first entry) appended with the object.
void InflectedFormsOf(const TOverusedWords_LangData& data, std::string_view word, int32_t object,
                      std::vector<std::pair<std::string, int32_t>>& target, const TWordGroupIndex& index,
                      const std::vector<std::string>& groups);
bool SameHomophoneGroup(const TOverusedWords_LangData& data, std::string_view w1, std::string_view w2,
                        const TWordGroupIndex& index);
bool SameWord(const TOverusedWords_LangData& data, std::string_view w1, std::string_view w2);

// Splits a group line at ',' (empty parts kept).
std::vector<std::string> SplitGroupLine(std::string_view line);

// Whether a word group of the language (the user's or the built-in ones)
// lists both words; the inflection rules ask it first.
bool AreGroupedForms(const std::string& a, const std::string& b, int32_t language);
// The word's forms by the inflection rules, each with the object; forms the
// built-in groups list are left out.
void AddInflectionBaseForms(const std::string& word, int32_t language, int32_t object,
                            std::vector<std::pair<std::string, int32_t>>& list);

// Installs the unwanted-word test of the frequency count and the saving of
// the user's data.
void InstallOverusedWordsData();
