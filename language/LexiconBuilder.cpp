/*
 * Filters and converts the lines one by one, then sorts them, removes repeats and hands them to
 * the lexicon writer.
 */
#include "language/LexiconBuilder.h"

#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"
#include "language/Collation.h"
#include "language/LexiconFormat.h"

#include <algorithm>

std::string BuildLexicon(const std::vector<std::string>& utf8Lines, int32_t lcid, bool corrections,
                         size_t* skipped) {
    const TLangTables& tables = LangTables(lcid);
    std::vector<std::string> entries;
    size_t dropped = 0;
    for (std::string line : utf8Lines) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
            line.pop_back();
        if (line.empty() || line[0] == '#' || line.ends_with("'s"))
            continue;
        const std::u16string wide = Utf8ToWide(line);
        std::string bytes;
        WideToAnsi(wide, tables.CodePage(), bytes);
        // Converting back and comparing catches characters the code page replaced without notice.
        // Such lines, and those with reserved bytes, are counted as skipped; blank, comment and
        // possessive lines are not.
        if (AnsiToWide(bytes, tables.CodePage()) != wide || bytes.find('\x7F') != std::string::npos ||
            bytes.find('\0') != std::string::npos || (!corrections && bytes.find('\t') != std::string::npos)) {
            ++dropped;
            continue;
        }
        entries.push_back(std::move(bytes));
    }
    const auto word = [](const std::string& e) { return std::string_view(e).substr(0, e.find('\t')); };
    // Only the part before the TAB is ranked by language. The byte comparison breaks ties, which
    // puts identical entries side by side for unique: "teh, the" given twice becomes one, while
    // "teh, ten" stays as its own entry.
    std::sort(entries.begin(), entries.end(), [&](const std::string& a, const std::string& b) {
        const int order = tables.Compare(word(a), word(b));
        return order != 0 ? order < 0 : a < b;
    });
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    if (skipped)
        *skipped = dropped;
    return WriteCompressedLexicon(entries, tables, corrections);
}
