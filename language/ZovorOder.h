#pragma once

#include "document/TextPos.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TDoc;
class TSpellchecker;
class TLangTables;

// One completion offered for the word being typed.
struct TCompletionCandidate {
    std::string Text;     // in the checker's code page
    std::string Word;     // the collected word it came from; empty for none
    int32_t Score = 0;
    uint32_t UseCount = 0;
};

// What the last candidate search found for the active document's caret.
struct TCompletionCandidates {
    std::vector<TCompletionCandidate> List;
    TSpellchecker* Checker = nullptr;
    TFragment PrefixRange{}; // the typed text the chosen candidate replaces
    std::string Prefix;
    bool SentenceStart = false;
};
TCompletionCandidates& CompletionCandidates();

// How many candidates the popup offers for the language.
size_t CompletionCandidateLimit(int32_t language);

// Fills CompletionCandidates() for the caret of the document; false when
// nothing fits.
bool GetCompletionCandidates(TDoc& doc);

// The collected words that complete the prefix, with their letter case made
// to follow the typed text. Prefixes of up to two characters find nothing.
void CollectCompletionCandidates(TSpellchecker& checker, std::string_view prefix,
                                 std::vector<TCompletionCandidate>& list);

// Whether two candidates are forms of one word: their form sets share a
// form (both sorted), and their dictionary forms have the same letter case.
bool AreSameWordCandidates(TSpellchecker& checker, const std::vector<std::string>& formsA,
                           const std::vector<std::string>& formsB, const std::string& a, const std::string& b);
// Moves each candidate right behind the first earlier one it is a form of;
// only with more than two candidates and once the word groups are loaded.
void GroupInflectedCandidates(TSpellchecker& checker, int32_t language, std::vector<TCompletionCandidate>& list);

// Learns the short word sequences that end with the word in the fragment.
void CollectWordSequences(TDoc& doc, const TFragment& fragment, TSpellchecker& checker);

// Puts the candidate in place of the typed prefix as one editing operation
// and learns from the choice; false when the candidate no longer fits.
bool AcceptCompletion(TDoc& doc, size_t index);

// Whether completing here would not split a word the checker would rather
// keep: the caret sits inside a word, and the whole word is not correct.
bool IsCompletionPosition(TSpellchecker& checker, std::string_view before, std::string_view after,
                          int32_t language);
