/*
 * Expands and builds front-coded lists, where one control character stands for the start an entry
 * shares with its predecessor. Expansion rewrites the lines in place from first to last, since
 * each result is the base of the next; compression compares neighbouring plain names and returns a
 * new list.
 */
#include "foundation/text/PrefixLists.h"

#include <algorithm>

namespace {

std::string Expand(const std::string& text, const std::string& previous) {
    if (text.empty())
        return text;
    unsigned char code = static_cast<unsigned char>(text[0]);
    if (code < 14 || code > 31)
        return text;
    // Capped at what the previous text has. After "Heading 1", code 21 takes 8 characters, so a
    // rest of "2" gives "Heading 2".
    size_t take = std::min<size_t>(code - 13, previous.size());
    return previous.substr(0, take) + text.substr(1);
}

} // namespace

void ExpandPrefixCompressedList(std::vector<std::string>& lines) {
    if (lines.size() <= 1)
        return;
    std::string prevKey, prevValue;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string& line = lines[i];
        size_t tab = line.find('\t');
        bool hasTab = tab != std::string::npos;
        std::string key = hasTab ? line.substr(0, tab) : line;
        std::string value = hasTab ? line.substr(tab + 1) : std::string();
        if (i > 0) {
            key = Expand(key, prevKey);
            value = Expand(value, prevValue);
            line = hasTab ? key + "\t" + value : key;
        }
        // Keep the expanded forms: the next line's counts refer to them, not to the stored text.
        prevKey = key;
        prevValue = value;
    }
}

std::vector<std::string> PrefixCompressNames(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    out.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        size_t run = 0;
        if (i > 0) {
            const std::string& prev = names[i - 1];
            size_t limit = std::min({prev.size(), name.size(), size_t{18}});
            while (run < limit && prev[run] == name[run])
                ++run;
        }
        // One shared character stays as it is, because the code would take up the byte it saves.
        if (run >= 2)
            out.push_back(std::string(1, static_cast<char>(13 + run)) + name.substr(run));
        else
            out.push_back(name);
    }
    return out;
}
