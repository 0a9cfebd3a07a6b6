#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Hyphenation of a word without a dictionary entry: a syllable splitter whose
// breaks weighted patterns confirm, move or delete. Words are 8-bit text in
// their language's code page; a result is the word with "-" at each break.

class TLangTables;

// Whether a byte is a vowel of the hyphenation rules (a e i o u y and the
// accented small vowels of the Latin code pages).
bool IsHyphVowel(uint8_t c);

// The word with "-" between its syllables; words of three characters or fewer
// come back as they are. Language is the primary language number.
std::string SplitSyllables(std::string_view word, int32_t language, const TLangTables& tables);

// The first place (from 1) where the pattern letters occur in the text, "?"
// standing for any character but the word edge "."; 0 when none.
size_t FindPatternMatch(std::string_view letters, std::string_view text);

// A pattern list indexed by its letters: the weights it gives a word equal
// those of trying every pattern in turn, each at its first match only.
class THyphPatternIndex {
public:
    explicit THyphPatternIndex(const std::vector<std::string>& patterns);
    ~THyphPatternIndex();
    THyphPatternIndex(const THyphPatternIndex&) = delete;
    THyphPatternIndex& operator=(const THyphPatternIndex&) = delete;

    // The weight of every place of the edged word (w[x] is the place before
    // its character x): "#" for none, else the highest digit a pattern put there.
    std::string Weights(std::string_view edgedLowerWord) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

// The word with "-" where the syllables and the weights allow a break.
std::string HyphenateByPatterns(std::string_view word, int32_t language, const TLangTables& tables,
                                const THyphPatternIndex& patterns);

// The weights refine the syllable breaks of the word (both as above); the
// splitter's result with "-" moved or deleted where the weights forbid them.
std::string ApplyPatternWeights(std::string syllables, const std::string& placeWeights, int32_t language,
                                const TLangTables& tables);

// The break positions of a hyphenated word: for each "-", the letters before it.
std::vector<int32_t> HyphenPositions(std::string_view hyphenated);
