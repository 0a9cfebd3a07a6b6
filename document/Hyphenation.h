#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Automatic hyphenation during line layout, and what layout leaves for the
// manual hyphenation dialog. The hyphenation points come from the language
// tools, which install their data here when they start.

// The language tools' hyphenation data. The defaults answer as a program
// without them: no language has data. Empty functions restore the defaults.
struct THyphenationData {
    // Whether the language (its primary language) has data: built-in
    // patterns or at least one word of its own.
    std::function<bool(int32_t language)> HasData;
    // The word's hyphenation points, each the number of the word's
    // characters before a permitted break. Layout asks only for words of 1 to
    // 48 characters of a language that has data.
    std::function<std::vector<int32_t>(int32_t language, const std::string& word)> Hyphenate;
};
THyphenationData& HyphenationData();
void ResetHyphenationData();

// Layout asks the data only for words up to this length.
constexpr int32_t kMaxHyphenatedWordLength = 48;

// Puts the hyphenation hooks into the layout services; the document engine
// does it when it starts.
void InstallHyphenation();
