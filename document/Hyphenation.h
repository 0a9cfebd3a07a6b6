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

class TLine;

// What line layout asks of hyphenation while it fits a line. Whether hyphenating the
// overflowing word starts a pass (line, count, last break opportunity).
bool HyphenateOverflowingWord(TLine& line, int32_t count, int32_t lastBreak);
// While a pass runs: whether the character being fitted is a hyphenation break.
bool IsHyphenationBreak(const TLine& line, uint8_t code);
// While a pass runs: whether the character being fitted is measured with a hyphen after it
// although it is no hyphenation break (manual hyphenation examines its word so).
bool TestsWithHyphen(const TLine& line, uint8_t code);
// The width the hyphen at the line end adds to the line's last position.
void AddLineEndHyphen(TLine& line);
// The line ends without a hyphenation point, after `count` characters were fitted (the
// overflowing one not among them), while hyphenation could have split it.
void ReportPlainBreak(TLine& line, int32_t count);
