/*
 * Translates between WordprocessingML names and enum values in both directions. An enum value is
 * the index of its name in one of the two tables, so a name and its enumerator must be added at
 * the same place in both lists. Element names are found through a hash map built from their table,
 * attribute values by binary search in theirs. Entry 0 is the empty name and doubles as the answer
 * for an unknown one.
 */
#include "formats/docx/DocxVocabulary.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace {

// Sorted by byte value, index-aligned with TDocxElement.
constexpr std::array<std::string_view, kDxElementCount> kElementNames = {
    "", "autoHyphenation", "b", "bookmarkEnd", "bookmarkStart", "br", "caps", "col", "color", "cols",
    "contextualSpacing", "defaultTabStop", "doNotHyphenateCaps", "docDefaults", "drawing", "dstrike", "emboss",
    "endnotePr", "endnoteRef", "endnoteReference", "evenAndOddHeaders", "fldChar", "fldSimple", "footerReference",
    "footnotePr", "footnoteRef", "footnoteReference", "headerReference", "highlight", "hyperlink",
    "hyphenationZone", "i", "imprint", "ind", "instrText", "isLgl", "jc", "keepLines", "keepNext", "kerning",
    "lang", "lvl", "lvlJc", "lvlPicBulletId", "lvlRestart", "lvlText", "mirrorMargins", "noBreakHyphen",
    "noEndnote", "noProof", "numFmt", "numPr", "numRestart", "numStart", "numStyleLink", "object", "outline",
    "outlineLvl", "p", "pPr", "pStyle", "pageBreakBefore", "pgMar", "pgNum", "pgNumType", "pgSz", "pict", "pos",
    "position", "ptab", "r", "rFonts", "rPr", "rStyle", "sectPr", "shadow", "smallCaps", "softHyphen", "spacing",
    "start", "strike", "style", "suff", "suppressAutoHyphens", "sym", "sz", "t", "tab", "tabs", "titlePg", "type",
    "u", "vertAlign", "w", "widowControl", "zoom",
};

// Lookup does a binary search here, so the names must stay in byte order, with capitals before
// small letters. Missing initializers would still compile and leave empty names at the end,
// breaking the order.
constexpr std::array<std::string_view, kDvValueCount> kValueNames = {
    "", "bar", "begin", "beneathText", "bestFit", "both", "bullet", "cardinalText", "center", "character",
    "chicago", "clear", "column", "continuous", "decimal", "decimalZero", "default", "docEnd", "dot", "eachPage",
    "eachSect", "end", "even", "evenPage", "first", "fullPage", "heavy", "hyphen", "left", "lowerLetter",
    "lowerRoman", "middleDot", "none", "nothing", "numbering", "oddPage", "ordinal", "ordinalText", "page",
    "pageBottom", "paragraph", "right", "sectEnd", "separate", "space", "subscript", "superscript", "textFit",
    "textWrapping", "underscore", "upperLetter", "upperRoman",
};

template <size_t N>
int32_t Lookup(const std::array<std::string_view, N>& table, std::string_view key) {
    // The search starts at entry 1, so 0 can only mean not found: "bar" gives 1, while "baz" stops
    // at "begin", which differs, and gives 0.
    const auto it = std::lower_bound(table.begin() + 1, table.end(), key);
    return it != table.end() && *it == key ? static_cast<int32_t>(it - table.begin()) : 0;
}

} // namespace

TDocxElement DocxElementIndex(std::string_view name) {
    if (name.size() <= 2 || name[0] != 'w' || name[1] != ':')
        return kDxNone;
    // Every element of a part is looked up, some several times: a hash
    // beats the sorted table's seven comparisons.
    static const std::unordered_map<std::string_view, TDocxElement> index = [] {
        // The keys are views of string literals, which live as long as the program, so the map
        // needs no copies.
        std::unordered_map<std::string_view, TDocxElement> map;
        for (size_t i = 1; i < kElementNames.size(); ++i)
            map.emplace(kElementNames[i], static_cast<TDocxElement>(i));
        return map;
    }();
    const auto it = index.find(name.substr(2));
    return it == index.end() ? kDxNone : it->second;
}

TDocxValue DocxValueIndex(std::string_view value) { return static_cast<TDocxValue>(Lookup(kValueNames, value)); }

std::string_view DocxElementName(TDocxElement element) {
    // The enum's underlying type admits numbers outside the table, so both ends are checked.
    return element > 0 && element < kDxElementCount ? kElementNames[element] : std::string_view();
}

std::string_view DocxValueName(TDocxValue value) {
    return value > 0 && value < kDvValueCount ? kValueNames[value] : std::string_view();
}
