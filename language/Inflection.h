#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Whether two words are forms of one word (close and closing, city and
// cities): word groups first, then the language's inflection rules.

// A set of word groups: each group is a comma-separated list of forms, and
// the index leads from a lower-case form to its group.
struct TWordGroups {
    std::vector<std::string> Groups;
    std::map<std::string, int32_t> Index;

    // -1 when no group lists the word (compared in lower case).
    int32_t GroupOf(const std::string& lowerWord) const;
    std::vector<std::string> FormsOf(int32_t group) const;
    // Adds a group and indexes its forms; a form already indexed keeps its group.
    void AddGroup(const std::string& commaSeparatedForms, int32_t languageId);
};

// The groups of one language: the user's and the built-in ones, with the
// answers already found for pairs of words.
struct TInflectionData {
    TWordGroups UserGroups;
    TWordGroups BuiltInGroups;
    // "first/second" -> same word; case-sensitive keys.
    std::map<std::string, bool> PairCache;
};

// The data of a language number (the low 10 bits of a language id), made
// empty on first use; the overused-words data fills the groups.
TInflectionData& InflectionData(int32_t languageId);

struct TInflectedForm {
    std::string Form;
    int32_t Object = 0;
};

// Word completion groups its candidates without the prefix stage.
enum class TPrefixStage : bool { Skip, Use };

// Appends the word in lower case and the forms it may come from, each with
// the object; forms shorter than 4 characters and forms the built-in groups
// list are left out. The list may hold one form twice.
void AddInflectionBaseForms(const std::string& word, int32_t languageId, int32_t object,
                            std::vector<TInflectedForm>& list, TPrefixStage prefixes = TPrefixStage::Use);

// The forms related to the word, the word itself last; forms of the user's
// groups are followed through their own groups.
void CollectRelatedForms(const std::string& word, std::vector<std::string>& result, int32_t languageId);

bool AreInflectedForms(const std::string& first, const std::string& second, int32_t languageId);

// 0 all lower case, 1 capitalised, 2 any other mix, 3 all capitals.
int32_t WordCaseClass(const std::string& word, int32_t languageId);
