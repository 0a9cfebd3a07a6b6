#pragma once

#include <string>
#include <vector>

// Front-coded lists: a line whose key (the part before its first TAB) begins
// with a character of code 14 to 31 takes that many minus 13 leading
// characters of the previous line's expanded key; its value (after the TAB)
// likewise against the previous value. A list of at most one line, and the
// first line, stay as they are.
void ExpandPrefixCompressedList(std::vector<std::string>& lines);

// The inverse for plain names: each name that shares 2 to 18 leading
// characters with the previous one becomes the code 13 + that count followed
// by the rest.
std::vector<std::string> PrefixCompressNames(const std::vector<std::string>& names);
