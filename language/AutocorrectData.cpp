/*
 * Loads, saves and queries the autocorrect settings of one language. A word list in memory is the
 * built-in list from the resources merged with the user's changes; saving compares the two again
 * and stores only additions and removals. The replacement list is kept sorted, with an index by
 * first letter, so a change to it has to be followed by a sort and RebuildIndex before the next
 * lookup. Texts are 8-bit in the language's code page, while replacement values are held as hex of
 * their wide characters. The later functions work on single words: ordinal suffixes, quotes and
 * ligatures.
 */
#include "language/AutocorrectData.h"

#include "foundation/base/Constants.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/system/Resources.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/PrefixLists.h"
#include "foundation/text/TextUtils.h"
#include "language/Collation.h"

#include <algorithm>
#include <cstring>

namespace {

// Primary language ids, the low ten bits of a Windows language id;
// TAutocorrectLangOptions::Language holds the same kind of number.
constexpr int32_t kFrench = 12;
constexpr int32_t kGerman = 7;
constexpr int32_t kEnglish = 9;

// Adds the default sublanguage: French, 12, becomes 0x40C or 1036, and German, 7, becomes 1031.
int32_t LanguageLcid(int32_t language) { return language | 0x400; }

// French gives "Autocorrect\12", shared by all its regional variants because the sublanguage is
// already cut off.
std::string SectionName(int32_t language) { return "Autocorrect\\" + std::to_string(language); }

// The spacing tables: the characters that want no space after them (opening
// signs) and before them (closing signs).
void BuiltInSpacing(int32_t language, std::array<uint8_t, 256>& after, std::array<uint8_t, 256>& before) {
    after.fill(0);
    before.fill(0);
    auto mark = [](std::array<uint8_t, 256>& t, std::initializer_list<int> codes) {
        for (int c : codes)
            t[static_cast<size_t>(c)] = 1;
    };
    // These codes count on both sides in every language. The dashes, 14 and 15, are not among
    // them, so they are off until a stored text switches them on.
    for (int c : {2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 19, 20, 21, 32}) {
        after[c] = 1;
        before[c] = 1;
    }
    before[17] = 1;
    // French sets a space inside its quotation marks and before certain signs, so its tables leave
    // out 171 and 187 as well as the signs ! % : and ?.
    if (language != kFrench) {
        mark(after, {'#', '$', '(', '*', '+', '-', '/', '=', '@', '[', '^', '_', '{', '~', 128, 132, 147, 171});
        mark(before, {'!', '%', ')', '*', '+', ',', '-', '.', '/', ':', ';', '?', '@', ']', '^', '_', '}', '~',
                      130, 148, 187});
    } else {
        mark(after, {'#', '(', '*', '+', '-', '/', '=', '@', '[', '^', '_', '{', '~', 132, 147});
        mark(before, {')', '*', '+', ',', '-', '.', '/', ';', '=', '@', ']', '^', '_', '}', '~', 130, 148});
    }
}

// The document keeps the dashes as 14 and 15; stored texts hold 151 and 150.
uint8_t StoredToTable(uint8_t c) { return c == 150 ? 15 : c == 151 ? 14 : c; }
// Lifts the dashes out of the control codes. Without this SepsToText, which drops codes up to 32,
// would lose them.
uint8_t TableToStored(uint8_t c) { return c == 14 ? 151 : c == 15 ? 150 : c; }

std::string SepsToText(const std::array<uint8_t, 256>& table) {
    std::string text;
    for (int c = 0; c < 256; ++c)
        if (table[c]) {
            const uint8_t stored = TableToStored(static_cast<uint8_t>(c));
            // Tested after the mapping, so that a dash passes as 151 or 150 while control codes
            // and the space are left out.
            if (stored > 32)
                text += static_cast<char>(stored);
        }
    return text;
}

// The reverse of SepsToText. Characters that are no autocorrect separators, such as letters, are
// passed over.
void TextToSeps(const std::string& text, const std::array<uint8_t, 256>& builtIn, std::array<uint8_t, 256>& table) {
    table.fill(0);
    // Control codes are not written to the stored text, so their entries come from the built-in
    // table. Even an empty text therefore keeps entries 0 to 31.
    std::copy(builtIn.begin(), builtIn.begin() + 32, table.begin());
    for (char ch : text) {
        const uint8_t c = StoredToTable(static_cast<uint8_t>(ch));
        if (IsAutocorrectSeparator(c))
            table[c] = 1;
    }
}

// CR and LF each end a line and empty lines are dropped, so "a\r\nb" gives two lines and not
// three.
std::vector<std::string> SplitStoredLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            if (!line.empty())
                lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// Line breaks stand only between lines; an empty list gives an empty text, which SplitStoredLines
// turns back into an empty list.
std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += "\r\n";
        text += lines[i];
    }
    return text;
}

// The part before the first tab, or the whole entry when there is none. The view points into the
// entry and must not outlive it.
std::string_view KeyOf(std::string_view entry) {
    const size_t tab = entry.find('\t');
    return tab == std::string_view::npos ? entry : entry.substr(0, tab);
}

// Turns "key, tab, plain value" into the form kept in RplcTxt, where the value is a mark followed
// by the hex of its wide characters.
std::string EncodeEntry(const std::string& line, uint32_t codePage) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos)
        return std::string(kReplaceValueMark) + WideToHex(AnsiToWide(line, codePage));
    const std::string_view value = std::string_view(line).substr(tab + 1);
    // A value that already bears the mark stays as it is. The user's saved lines are encoded and
    // pass through here at every load; a second encoding would spoil them.
    if (value.substr(0, kReplaceValueMark.size()) == kReplaceValueMark)
        return line;
    return line.substr(0, tab) + "\t" + std::string(kReplaceValueMark) + WideToHex(AnsiToWide(value, codePage));
}

enum class TListKind { Exceptions, Replacements };

// The numbers 0, 1 and 2 must agree with ListOf. The names serve both as resource names and as the
// names of the stored values.
const char* ResourceBase(int which) {
    static const char* const kNames[] = {"CapSentEx", "OtherEx", "RplcTxt"};
    return kNames[which];
}

// The built-in list of a kind, expanded (and encoded for the replace-with list).
std::vector<std::string> BuiltInList(const TAutocorrectLangOptions& options, int which) {
    std::vector<std::string> list;
    const std::string base = ResourceBase(which);
    LoadWordListResource(list, base + "_" + std::to_string(options.Language));
    // Only the replacement list has a common fallback; a language without exception lists of its
    // own gets empty ones.
    if (list.empty() && which == 2)
        LoadWordListResource(list, "RplcTxt_Def");
    // Done before the sort, because a prefix-compressed line borrows its beginning from the line
    // before it.
    ExpandPrefixCompressedList(list);
    if (which == 2) {
        const uint32_t cp = AutocorrectTables(options).CodePage();
        for (std::string& line : list)
            line = EncodeEntry(line, cp);
        SortReplaceList(options, list);
    } else {
        SortExceptionList(options, list);
    }
    return list;
}

// Replacements are compared whole, key and encoded value, so a built-in key with a new value
// counts as another entry. Exceptions are compared without regard to case.
bool Holds(const TAutocorrectLangOptions& options, const std::vector<std::string>& list, const std::string& line,
           int which) {
    if (which == 2)
        return std::find(list.begin(), list.end(), line) != list.end();
    return ListHoldsNoCase(options, list, line);
}

// Starts with the user's additions and adds the built-in lines that are neither removed nor
// already there. If the user gave a built-in key a new value, the old line stands in the "_Rmv"
// list and the new one in the additions, so the merged list holds just the new one.
std::vector<std::string> MergedList(TAutocorrectLangOptions& options, TSettingsStorage& store, int which) {
    const std::string base = ResourceBase(which);
    const uint32_t cp = AutocorrectTables(options).CodePage();
    // Replacement lines are encoded before they are compared, since Holds looks for exact equality
    // with the encoded built-in lines.
    auto userLines = [&](const std::string& name) {
        std::vector<std::string> lines = SplitStoredLines(UnescapeLineBreaks(store.ReadLongString(name, "")));
        if (which == 2)
            for (std::string& line : lines)
                line = EncodeEntry(line, cp);
        return lines;
    };
    std::vector<std::string> added = userLines(base);
    const std::vector<std::string> removed = userLines(base + "_Rmv");
    const std::vector<std::string> builtIn = BuiltInList(options, which);
    std::vector<std::string> result = added;
    for (auto it = builtIn.rbegin(); it != builtIn.rend(); ++it)
        if (!Holds(options, removed, *it, which) && !Holds(options, added, *it, which))
            result.push_back(*it);
    if (which == 2)
        SortReplaceList(options, result);
    else
        SortExceptionList(options, result);
    return result;
}

std::vector<std::string>& ListOf(TAutocorrectLangOptions& options, int which) {
    return which == 0 ? options.CapSentEx : which == 1 ? options.OtherEx : options.RplcTxt;
}

// Sorts on first use and then remembers it. Entries with longer numbers come first, which
// FindOrdinalSuffix relies on; equal lengths follow the language's order.
void SortOrdinals(TAutocorrectLangOptions& options) {
    if (options.OrdinalsSorted)
        return;
    const TLangTables& tables = AutocorrectTables(options);
    // The characters left once the suffix is taken off: 2 for "21st", 1 for "1st".
    auto numberLength = [](const std::string& entry) {
        std::string number, suffix;
        bool roman = false;
        SplitOrdinal(entry, true, number, roman, suffix);
        return entry.size() - suffix.size();
    };
    std::stable_sort(options.Ordinals.begin(), options.Ordinals.end(), [&](const std::string& a, const std::string& b) {
        const size_t la = numberLength(a), lb = numberLength(b);
        if (la != lb)
            return la > lb;
        return tables.Compare(a, b) < 0;
    });
    options.OrdinalsSorted = true;
}

// The 112 French words in which "oe" and "ae" are no ligatures.
const char* const kFrenchLigatureExceptions[] = {
    "autoextinguibilit\xE9", "autoextinguibilit\xE9s", "autoextinguible", "autoextinguibles", "boer", "boers",
    "caen", "coempereur", "coempereurs", "coemption", "coemptions", "coentreprise", "coentreprises", "coenzyme",
    "coenzymes", "coercibilit\xE9", "coercibilit\xE9s", "coercible", "coercibles", "coercitif", "coercitifs",
    "coercition", "coercitions", "coercitive", "coercitives", "coexista", "coexistai", "coexistaient",
    "coexistais", "coexistait", "coexist\xE2mes", "coexistant", "coexistante", "coexistantes", "coexistants",
    "coexistas", "coexistasse", "coexistassent", "coexistasses", "coexistassiez", "coexistassions",
    "coexist\xE2t", "coexist\xE2tes", "coexiste", "coexist\xE9", "coexistence", "coexistences", "coexistent",
    "coexister", "coexistera", "coexisterai", "coexisteraient", "coexisterais", "coexisterait", "coexisteras",
    "coexist\xE8rent", "coexisterez", "coexisteriez", "coexisterions", "coexisterons", "coexisteront",
    "coexistes", "coexistez", "coexistiez", "coexistions", "coexistons", "defoe",
    "\xE9lectroenc\xE9phalogramme", "\xE9lectroenc\xE9phalogrammes", "\xE9lectroenc\xE9phalographie",
    "\xE9lectroenc\xE9phalographies", "foehn", "foehns", "gastroent\xE9rite", "gastroent\xE9rites",
    "gastroent\xE9ropathie", "gastroent\xE9ropathies", "goethe", "groenland", "groenlandais", "groenlandaise",
    "groenlandaises", "hypoesth\xE9sie", "hypoesth\xE9sies", "hypoeutectique", "hypoeutectiques",
    "incoercibilit\xE9", "incoercibilit\xE9s", "incoercible", "incoercibles", "incoercitif", "incoercitifs",
    "incoercition", "incoercitions", "incoercitive", "incoercitives", "maelstr\xF6m", "maerl", "maestoso",
    "maestria", "maestro", "maestros", "minoens", "neuroendocrinologie", "neuroendocrinologies", "paella",
    "paellas", "pal\xE9oethnologiste", "pal\xE9oethnologistes", "reggae", "roentgen", "roentgens"};

// Both sides are compared in capitals. When French capitals go without accents, the accents are
// removed from both, so that a word typed that way still meets its accented entry.
bool IsLigatureException(const TAutocorrectLangOptions& options, std::string_view word) {
    const TLangTables& tables = AutocorrectTables(options);
    const bool unaccented = LangOptionOn(options, kFrenchUnaccentedCapitals);
    std::string upper = tables.Upper(word);
    if (unaccented)
        RemoveCapitalAccents(upper.data(), upper.data(), upper.size());
    for (const char* entry : kFrenchLigatureExceptions) {
        // One byte is one character here, so a different length rules an entry out before its case
        // is converted.
        if (std::strlen(entry) != word.size())
            continue;
        std::string e = tables.Upper(entry);
        if (unaccented)
            RemoveCapitalAccents(e.data(), e.data(), e.size());
        if (e == upper)
            return true;
    }
    return false;
}

// Joins "ae" and "oe" into one character whose case follows the first letter. The word must not be
// empty, or size() - 1 would wrap round; ApplyLigatures sees to that.
std::string LigaturesInWord(const TAutocorrectLangOptions& options, std::string word) {
    if (options.Language == kFrench && IsLigatureException(options, word))
        return word;
    const TLangTables& tables = AutocorrectTables(options);
    const std::string lower = tables.Lower(word);
    // These two words take the ligature although a doubled "s" follows, so they are let past the
    // test for doubled consonants below.
    const bool loess = options.Language == kFrench && (lower == "loess" || lower == "loessique");
    // Runs from the end, so that erasing a letter does not move the places still to be visited.
    for (size_t i = word.size() - 1; i >= 1; --i) {
        if (tables.ToUpper(static_cast<uint8_t>(word[i])) != 'E')
            continue;
        const uint8_t before = static_cast<uint8_t>(word[i - 1]);
        if (before == 'a' || before == 'A') {
            word[i - 1] = static_cast<char>(before == 'a' ? 230 : 198);
            word.erase(i, 1);
        } else if (before == 'o' || before == 'O') {
            bool doubled = false;
            if (!loess && i + 2 < word.size()) {
                const uint8_t a = tables.ToUpper(static_cast<uint8_t>(word[i + 1]));
                const uint8_t b = tables.ToUpper(static_cast<uint8_t>(word[i + 2]));
                // "oe" before a doubled L, F, T, S, N or M stays apart, as in "moelleux". The test
                // for 0 is needed because strchr also finds the terminating zero.
                doubled = a == b && std::strchr("LFTSNM", a) != nullptr && a != 0;
            }
            if (!doubled) {
                word[i - 1] = static_cast<char>(before == 'o' ? 156 : 140);
                word.erase(i, 1);
            }
        }
        if (i == 1)
            break;
    }
    return word;
}

} // namespace

// Covers the document's control codes, ASCII punctuation and the typographic signs of the Windows
// code pages. Apostrophes and single quotes count only when the caller asks for them.
bool IsAutocorrectSeparator(uint8_t c, bool apostrophes) {
    if ((c >= 2 && c <= 15) || c == 17 || (c >= 19 && c <= 21) || c == 32)
        return true;
    // Zero is shut out by hand, since strchr would find it at the end of the string.
    if (std::strchr("!\"#$%()*+,-./:;<=>?[\\]^_{|}~@", c) && c != 0)
        return true;
    switch (c) {
    case 128: case 130: case 132: case 133: case 147: case 148: case 153: case 169: case 171: case 174: case 187:
        return true;
    case 39: case 96: case 145: case 146:
        return apostrophes;
    default:
        return false;
    }
}

// A language without an entry in the flag table has no options, whatever its Flags hold.
bool LangOptionOn(const TAutocorrectLangOptions& options, int32_t option) {
    if (options.FlagsEntry < 0)
        return false;
    // The count has to be checked as well as the bit: the default Flags have bits set far beyond
    // the options a language may have, and those must read as off.
    return option < kAutocorrectLangFlags[static_cast<size_t>(options.FlagsEntry)].FlagCount &&
           (options.Flags & (1u << option)) != 0;
}

const TLangTables& AutocorrectTables(const TAutocorrectLangOptions& options) {
    return LangTables(LanguageLcid(options.Language));
}

void LoadWordListResource(std::vector<std::string>& list, const std::string& name) {
    // Cleared first, so that a missing resource leaves an empty list and not the caller's old
    // lines.
    list.clear();
    const TResourceBlock block = LoadResourceData(name, "TXT");
    if (!block.Data)
        return;
    const char* text = reinterpret_cast<const char*>(block.Data);
    // The text ends at the first zero byte or at the block's end, so the resource need not be
    // terminated.
    const size_t length = strnlen(text, block.Size);
    list = SplitStoredLines(std::string_view(text, length));
}

// Expands comma-separated items in which a first character from 14 to 31 means "take 1 to 18
// characters from the item before". After "walked", an item of character 17 and "ing" takes 17 -
// 13 = 4 characters and becomes "walking".
void ExpandPrefixCompressedGroups(std::vector<std::string>& list) {
    // Lives outside the loop, so the first item of a line can borrow from the last item of the
    // line above.
    std::string previous;
    for (std::string& line : list) {
        std::string out, item;
        auto flush = [&](bool last) {
            if (!item.empty()) {
                const uint8_t c = static_cast<uint8_t>(item[0]);
                // A borrowed length greater than the previous item is cut to that item's length.
                if (c >= 14 && c <= 31)
                    item = previous.substr(0, std::min<size_t>(c - 13, previous.size())) + item.substr(1);
            }
            out += item;
            if (!last)
                out += ',';
            // The expanded item is kept, not the compressed one, so that borrowings can follow one
            // another. An empty item leaves nothing to borrow.
            previous = item;
            item.clear();
        };
        for (char c : line) {
            if (c == ',')
                flush(false);
            else
                item += c;
        }
        // The last item has no comma after it and is flushed here.
        flush(true);
        line = out;
    }
}

// FindReplacement searches by halves with the same comparison, key plus tab; the two must change
// together.
void SortReplaceList(const TAutocorrectLangOptions& options, std::vector<std::string>& list) {
    const TLangTables& tables = AutocorrectTables(options);
    std::stable_sort(list.begin(), list.end(), [&](const std::string& a, const std::string& b) {
        const std::string_view ka = KeyOf(a), kb = KeyOf(b);
        const int c = tables.Compare(std::string(ka) + "\t", std::string(kb) + "\t");
        if (c != 0)
            return c < 0;
        // Entries whose keys compare equal are ordered by their bytes, so the result does not
        // depend on the order they came in.
        return a < b;
    });
}

void SortExceptionList(const TAutocorrectLangOptions& options, std::vector<std::string>& list) {
    const TLangTables& tables = AutocorrectTables(options);
    std::stable_sort(list.begin(), list.end(),
                     [&](const std::string& a, const std::string& b) { return tables.Compare(a, b) < 0; });
}

// Walks the whole list, so the list need not be sorted.
bool ListHoldsNoCase(const TAutocorrectLangOptions& options, const std::vector<std::string>& list,
                     std::string_view word) {
    const TLangTables& tables = AutocorrectTables(options);
    return std::any_of(list.begin(), list.end(), [&](const std::string& e) { return tables.SameText(e, word); });
}

// Builds the settings of a language from the store, with defaults for values not yet saved. The
// store's root path is moved twice on the way and put back at the end, because the caller goes on
// using the store.
std::unique_ptr<TAutocorrectLangOptions> CreateAutocorrectLangOptions(int32_t languageId, TSettingsStorage& store) {
    auto options = std::make_unique<TAutocorrectLangOptions>();
    TAutocorrectLangOptions& o = *options;
    // Drops the sublanguage: 1036 and 3084, French of France and of Canada, both become 12 and
    // share their settings.
    o.Language = languageId & 0x3FF;
    const std::string root = store.RootPath;
    store.RootPath = kSettingsRootPath;

    for (size_t i = 0; i < kAutocorrectLangFlags.size(); ++i)
        if (kAutocorrectLangFlags[i].Language == o.Language && kAutocorrectLangFlags[i].FlagCount > 0) {
            o.FlagsEntry = static_cast<int32_t>(i);
            break;
        }
    store.OpenSection(SectionName(o.Language));
    // The default switches on all 31 bits, but for French leaves bit 1 clear, so option 1 starts
    // off there.
    o.Flags = static_cast<uint32_t>(
        store.ReadInteger("Flags", 0, 0x7FFFFFFF, o.Language == kFrench ? 0x7FFFFFFD : 0x7FFFFFFF));
    o.AllowQuotes = store.ReadBool("AllowQuotes", true);
    // The default style is German „ “ for German, « » for French and English “ ” for the rest;
    // TypographicQuotes has the codes.
    o.Quotes = static_cast<uint8_t>(
        store.ReadInteger("Quotes", 0, 3, o.Language == kGerman ? 2 : o.Language == kFrench ? 1 : 0));
    std::array<uint8_t, 256> builtInAfter{}, builtInBefore{};
    BuiltInSpacing(o.Language, builtInAfter, builtInBefore);
    // A missing value keeps the built-in table; an empty one clears it.
    const std::string kMissing(1, '\x01');
    // Character 1 marks a missing value. SepsToText writes only codes above 32, so no text it
    // saved can be mistaken for the mark.
    const std::string sepL = store.ReadString("SepL", kMissing);
    const std::string sepR = store.ReadString("SepR", kMissing);
    if (sepL == kMissing)
        o.SepL = builtInAfter;
    else
        TextToSeps(sepL, builtInAfter, o.SepL);
    if (sepR == kMissing)
        o.SepR = builtInBefore;
    else
        TextToSeps(sepR, builtInBefore, o.SepR);
    o.TwoSentSpcs = store.ReadBool("TwoSentSpcs", true);
    o.NonbrSpcs = store.ReadBool("NonbrSpcs", true);

    // The long lists are read with the root path set to the language's own section;
    // SaveAutocorrectLangOptions sets the same path before writing them.
    store.RootPath = std::string(kSettingsRootPath) + SectionName(o.Language) + "\\";
    for (int which = 0; which < 3; ++which)
        ListOf(o, which) = MergedList(o, store, which);
    // Must follow the loop, since the index is made from the merged replacement list.
    RebuildIndex(o);

    std::vector<std::string> ordinals;
    LoadWordListResource(ordinals, "Ordinals_" + std::to_string(o.Language));
    // Asks for the resource itself and not for lines in it. Where the language has built-in
    // ordinals, they are used as they are and the stored ones are not read.
    if (LoadResourceData("Ordinals_" + std::to_string(o.Language), "TXT").Data) {
        o.Ordinals = ordinals;
        o.OrdinalsEditable = false;
    } else {
        o.Ordinals = SplitStoredLines(UnescapeLineBreaks(store.ReadLongString("Ordinals", "")));
        o.OrdinalsEditable = true;
    }
    // The sort is left to the first search for a suffix.
    o.OrdinalsSorted = false;
    store.RootPath = root;
    return options;
}

// The index is made anew from the copied list, so it fits even if the source's list was changed
// without rebuilding its own.
void AssignAutocorrectLangOptions(TAutocorrectLangOptions& target, const TAutocorrectLangOptions& source) {
    target = source;
    RebuildIndex(target);
}

// Writes what CreateAutocorrectLangOptions reads, under the same paths and names, and likewise
// puts the root path back.
void SaveAutocorrectLangOptions(const TAutocorrectLangOptions& o, TSettingsStorage& store) {
    const std::string root = store.RootPath;
    store.RootPath = kSettingsRootPath;
    store.OpenSection(SectionName(o.Language));
    // The top bit is cut off, which keeps the number within the range from 0 to 0x7FFFFFFF that
    // loading accepts.
    store.WriteInteger("Flags", static_cast<int32_t>(o.Flags & 0x7FFFFFFF));
    store.WriteBool("AllowQuotes", o.AllowQuotes);
    store.WriteInteger("Quotes", o.Quotes);
    store.WriteString("SepL", SepsToText(o.SepL));
    store.WriteString("SepR", SepsToText(o.SepR));
    store.WriteBool("TwoSentSpcs", o.TwoSentSpcs);
    store.WriteBool("NonbrSpcs", o.NonbrSpcs);

    store.RootPath = std::string(kSettingsRootPath) + SectionName(o.Language) + "\\";
    // ListOf takes options that are not const; the lists reached through it are only read here.
    TAutocorrectLangOptions& mutableView = const_cast<TAutocorrectLangOptions&>(o);
    for (int which = 0; which < 3; ++which) {
        const std::vector<std::string>& live = ListOf(mutableView, which);
        const std::vector<std::string> builtIn = BuiltInList(o, which);
        // Only differences are stored: lines that are not built in, and built-in lines that are
        // gone. An untouched list gives two empty texts, so a change to the built-in list shows at
        // the next load.
        std::vector<std::string> added, removed;
        for (const std::string& line : live)
            if (!Holds(o, builtIn, line, which))
                added.push_back(line);
        for (const std::string& line : builtIn)
            if (!Holds(o, live, line, which))
                removed.push_back(line);
        const std::string base = ResourceBase(which);
        store.WriteLongString(base, EscapeLineBreaks(JoinLines(added)));
        store.WriteLongString(base + "_Rmv", EscapeLineBreaks(JoinLines(removed)));
    }
    // Built-in ordinals cannot be edited and are not written.
    if (o.OrdinalsEditable)
        store.WriteLongString("Ordinals", EscapeLineBreaks(JoinLines(o.Ordinals)));
    store.RootPath = root;
}

// For each first letter, in lower case, notes the range of entries that begin with it, and also
// the length of the longest key. With the keys "(c)", "abbout", "abotu" and "teh", the letter "a"
// gets 1 to 2 and the longest key is 6.
void RebuildIndex(TAutocorrectLangOptions& o) {
    const TLangTables& tables = AutocorrectTables(o);
    o.FirstIndex.fill(TAutocorrectLangOptions::kNoIndex);
    o.LastIndex.fill(TAutocorrectLangOptions::kNoIndex);
    o.LongestKey = 0;
    // Going backwards, the first entry met for a letter is its last one, and each further entry
    // moves the start down.
    for (int32_t i = static_cast<int32_t>(o.RplcTxt.size()) - 1; i >= 0; --i) {
        const std::string_view key = KeyOf(o.RplcTxt[static_cast<size_t>(i)]);
        if (key.empty())
            continue;
        const uint8_t b = tables.ToLower(static_cast<uint8_t>(key[0]));
        if (o.FirstIndex[b] == TAutocorrectLangOptions::kNoIndex)
            o.LastIndex[b] = i;
        o.FirstIndex[b] = i;
        o.LongestKey = std::max(o.LongestKey, static_cast<int32_t>(key.size()));
    }
}

// Gives the index of the entry with exactly this key, or -1. The list must be in the order of
// SortReplaceList.
int32_t FindReplacement(const TAutocorrectLangOptions& o, std::string_view key) {
    const TLangTables& tables = AutocorrectTables(o);
    const std::string probe = std::string(key) + "\t";
    // Keys equal but for letter case sit side by side; the exact one wins.
    auto it = std::lower_bound(o.RplcTxt.begin(), o.RplcTxt.end(), probe, [&](const std::string& e, const std::string& p) {
        return tables.Compare(std::string(KeyOf(e)) + "\t", p) < 0;
    });
    // Steps through the keys that compare equal until the bytes agree; "Teh" does not find an
    // entry for "teh".
    for (; it != o.RplcTxt.end() && tables.Compare(std::string(KeyOf(*it)) + "\t", probe) == 0; ++it)
        if (KeyOf(*it) == key)
            return static_cast<int32_t>(it - o.RplcTxt.begin());
    return -1;
}

// An index out of range gives an empty pair, so the -1 of FindReplacement can be passed on
// unchecked.
TReplaceText_Pair GetPair(const TAutocorrectLangOptions& o, int32_t index) {
    TReplaceText_Pair pair;
    if (index < 0 || static_cast<size_t>(index) >= o.RplcTxt.size())
        return pair;
    const std::string& entry = o.RplcTxt[static_cast<size_t>(index)];
    const size_t tab = entry.find('\t');
    pair.Key = entry.substr(0, tab);
    pair.Value = tab == std::string::npos ? std::string() : entry.substr(tab + 1);
    // The mark is cut off by its length alone, so values in RplcTxt must bear it, as EncodeEntry
    // and MakeReplaceEntry see to. A value of nothing but the mark leaves Wide empty.
    if (pair.Value.size() > kReplaceValueMark.size())
        pair.Wide = HexToWide(std::string_view(pair.Value).substr(kReplaceValueMark.size()));
    return pair;
}

// The key must not contain a tab: KeyOf and GetPair cut the entry at the first one.
std::string MakeReplaceEntry(const std::string& key, std::u16string_view value) {
    return key + "\t" + std::string(kReplaceValueMark) + WideToHex(value);
}

// Overwrites the entry with exactly this key or adds one; a key that differs in case is an entry
// of its own.
void SetReplacementWide(TAutocorrectLangOptions& o, const std::string& key, const std::u16string& value) {
    const std::string entry = MakeReplaceEntry(key, value);
    const int32_t i = FindReplacement(o, key);
    if (i < 0)
        o.RplcTxt.push_back(entry);
    else
        o.RplcTxt[static_cast<size_t>(i)] = entry;
    // Sorting moves entries, so the index found above is no longer valid after this, and the
    // letter ranges have to be rebuilt.
    SortReplaceList(o, o.RplcTxt);
    RebuildIndex(o);
}

void SetReplacement(TAutocorrectLangOptions& o, const std::string& key, const std::string& value) {
    SetReplacementWide(o, key, AnsiToWide(value, AutocorrectTables(o).CodePage()));
}

// Changes only the options in memory. At the next save the list equals the built-in one, so no
// additions or removals are stored for it.
void RestoreDefaultReplacements(TAutocorrectLangOptions& o) {
    o.RplcTxt = BuiltInList(o, 2);
    RebuildIndex(o);
}

// Cuts an ordinal into number and suffix: "21st" gives "21" and "st", and with Roman numbers
// allowed "XIVe" gives "14" and "e". The result is false if either part is missing, though the
// suffix may be filled even then, which SortOrdinals uses.
bool SplitOrdinal(std::string_view text, bool allowRoman, std::string& number, bool& isRoman, std::string& suffix) {
    number.clear();
    suffix.clear();
    isRoman = false;
    if (text.empty())
        return false;
    size_t n = 0;
    // Only capitals count as Roman digits. A text that begins with one is not tried as decimal
    // digits.
    if (allowRoman && std::strchr("CDILMVX", text[0])) {
        while (n < text.size() && std::strchr("CDILMVX", text[n]) && text[n] != 0)
            ++n;
        const int32_t value = RomanToNumber(std::string(text.substr(0, n)), -1);
        if (value > 0) {
            number = std::to_string(value);
            isRoman = true;
        }
    } else {
        while (n < text.size() && text[n] >= '0' && text[n] <= '9')
            ++n;
        number = std::string(text.substr(0, n));
    }
    suffix = std::string(text.substr(n));
    return !number.empty() && !suffix.empty();
}

// Finds the part of a word to be raised, as the "st" of "21st". For that word at 10 the start is
// 10 + 4 - 2 = 12 and the length 2; a length of 0 means there is none. The options are not const
// because the ordinals may be sorted on the way.
void FindOrdinalSuffix(TAutocorrectLangOptions& o, std::string_view word, int32_t wordStart, int32_t& suffixStart,
                       int32_t& suffixLength) {
    suffixStart = wordStart;
    suffixLength = 0;
    if (o.Ordinals.empty())
        return;
    const bool allowRoman = o.Language == kEnglish || o.Language == kFrench;
    std::string number, suffix;
    bool roman = false;
    if (!SplitOrdinal(word, allowRoman, number, roman, suffix))
        return;
    const TLangTables& tables = AutocorrectTables(o);
    if (roman) {
        // Roman numbers are taken only up to 30 and with a suffix in small letters. French "Le"
        // would otherwise read as 50 and "e".
        if (tables.Lower(suffix) != suffix || std::stoi(number) > 30)
            return;
        if (o.Language == kFrench) {
            static const char* const kArticles[] = {"le", "les", "ce", "ces", "cet", "cette", "de", "des", "me", "mes"};
            const std::string lower = tables.Lower(word);
            for (const char* a : kArticles)
                if (lower == a)
                    return;
        }
    }
    SortOrdinals(o);
    size_t best = SIZE_MAX;
    for (const std::string& entry : o.Ordinals) {
        std::string en, es;
        bool er = false;
        if (!SplitOrdinal(entry, true, en, er, es))
            continue;
        // The entry's number must be the end of the word's number: "1st" serves for 21 and 101
        // too. The size is compared first so that the subtraction cannot wrap.
        if (en.size() > number.size() || number.compare(number.size() - en.size(), en.size(), en) != 0)
            continue;
        // Once an entry with a longer number has fitted, shorter ones are not tried. With "11th"
        // and "1st" in the list, "11st" meets "11", has the wrong suffix and must not be accepted
        // through "1".
        if (en.size() < best && best != SIZE_MAX)
            return;
        // French also asks for the same case in the suffix.
        const bool same = tables.SameText(es, suffix) && (o.Language != kFrench || es == suffix);
        if (same && !ListHoldsNoCase(o, o.OtherEx, word)) {
            suffixLength = static_cast<int32_t>(suffix.size());
            suffixStart = wordStart + static_cast<int32_t>(word.size()) - suffixLength;
            return;
        }
        best = en.size();
    }
}

// Character 147 opens in all styles but 2, where it closes, and style 3 swaps 171 and 187.
// IsClosingQuote is the mirror image, so the two must be changed together.
bool IsOpeningQuote(const TAutocorrectLangOptions& o, uint8_t c) {
    return c == 132 || (c == 147 && o.Quotes != 2) || c == (o.Quotes == 3 ? 187 : 171);
}

bool IsClosingQuote(const TAutocorrectLangOptions& o, uint8_t c) {
    return c == 148 || (c == 147 && o.Quotes == 2) || c == (o.Quotes == 3 ? 171 : 187);
}

bool IsOpeningSign(const TAutocorrectLangOptions& o, uint8_t c) {
    return IsOpeningQuote(o, c) || c == '(' || c == '[' || c == '{';
}

bool IsClosingSign(const TAutocorrectLangOptions& o, uint8_t c) {
    return IsClosingQuote(o, c) || c == ')' || c == ']' || c == '}';
}

// The order is opening and closing double quote, then opening and closing single quote; the single
// ones are the same in each style. A style above 3 is treated as 0.
std::array<uint8_t, 4> TypographicQuotes(uint8_t style) {
    switch (style) {
    case 1: return {171, 187, 145, 146};
    case 2: return {132, 147, 145, 146};
    case 3: return {187, 171, 145, 146};
    default: return {147, 148, 145, 146};
    }
}

// Only French has a switch for ligatures; other languages get them whenever this is called. The
// text is cut at codes below 32, which are copied unchanged, while a space stays inside its run.
std::string ApplyLigatures(const TAutocorrectLangOptions& o, std::string_view text) {
    if (o.Language == kFrench && !LangOptionOn(o, kFrenchLigatures))
        return std::string(text);
    std::string result, word;
    for (char ch : text) {
        if (static_cast<uint8_t>(ch) < 32) {
            if (!word.empty())
                result += LigaturesInWord(o, word);
            word.clear();
            result += ch;
        } else {
            word += ch;
        }
    }
    // The last run has no control code after it. The test for empty here and above keeps
    // LigaturesInWord from getting an empty word.
    if (!word.empty())
        result += LigaturesInWord(o, word);
    return result;
}

// Writes ligatures out as two letters, for any language, and tells whether there were any.
bool ExpandLigatures(const TAutocorrectLangOptions& o, std::string& text) {
    const TLangTables& tables = AutocorrectTables(o);
    const size_t before = text.size();
    // From the end, so that the added letters do not shift the places still to come.
    for (size_t k = text.size(); k-- > 0;) {
        const uint8_t c = static_cast<uint8_t>(text[k]);
        const char* with = nullptr;
        if (c == 156)
            with = "oe";
        else if (c == 230)
            with = "ae";
        else if (c == 140 || c == 198) {
            const std::string rest = text.substr(k + 1);
            // Only a ligature at the very start followed by small letters gets a small "e":
            // "Œuvre" becomes "Oeuvre", while "ŒUVRE" becomes "OEUVRE" and a lone "Œ" becomes
            // "OE".
            const bool restLower = k == 0 && !rest.empty() && tables.Lower(rest) == rest;
            with = c == 140 ? (restLower ? "Oe" : "OE") : (restLower ? "Ae" : "AE");
        }
        if (with)
            text.replace(k, 1, with);
    }
    // A replacement makes the text one byte longer, so an equal size means nothing was changed.
    return text.size() != before;
}
