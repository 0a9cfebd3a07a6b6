#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Makes a compressed lexicon from UTF-8 word lines: empty and comment lines
// and possessives ("'s") are dropped, words the language's code page cannot
// write are skipped, duplicates go, the rest is sorted for the language.
// With corrections, a line is a word, a TAB and TAB-separated corrections.
std::string BuildLexicon(const std::vector<std::string>& utf8Lines, int32_t lcid, bool corrections,
                         size_t* skipped = nullptr);
