/*
 * Hyphenates in two stages: a splitter guesses syllables from the run of vowels and consonants,
 * then pattern weights confirm, shift or delete each guess. HyphenateByPatterns joins them: it
 * splits the word as written, weighs its lower-case form set between two dots, and hands both
 * results to ApplyPatternWeights. The weights never add a break, so the splitter limits how many
 * there can be. The splitting and weighing steps count letters from 1, the trie counts from 0. A
 * built index changes only in the marks that let each pattern count once per word.
 */
#include "language/HyphPatterns.h"

#include "language/Collation.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Compared with the whole language argument, so callers must pass a primary language number; an id
// with region bits would get the non-English rules.
constexpr int32_t kEnglish = 9;

// The English prefixes, tried in order, with their syllables.
constexpr std::array<std::pair<const char*, const char*>, 28> kEnglishPrefixes{{
    {"after", "af-ter-"}, {"air", "air-"},     {"anti", "an-ti-"},     {"under", "un-der-"}, {"over", "over-"},
    {"trans", "trans-"},  {"back", "back-"},   {"un", "un-"},          {"in", "in-"},        {"non", "non-"},
    {"re", "re-"},        {"out", "out-"},     {"per", "per-"},        {"psycho", "psy-cho-"}, {"sub", "sub-"},
    {"sup", "sup-"},      {"para", "para-"},   {"semi", "semi-"},      {"pre", "pre-"},      {"tele", "tele-"},
    {"en", "en-"},        {"des", "des-"},     {"dis", "dis-"},        {"de", "de-"},        {"mis", "mis-"},
    {"micro", "mi-cro-"}, {"stereo", "stereo-"}, {"out", "out-"},
}};

// Weights are digits: an even one forbids a break at its place. 5, 7 and 9 are strong enough to
// draw a break over from a neighbouring place, 3 is so in one English case only. 1 passes none of
// the three tests and so acts like no weight at all.
bool IsOdd5(char c) { return c == '5' || c == '7' || c == '9'; }
bool IsOdd3(char c) { return c == '3' || IsOdd5(c); }
bool IsEven(char c) { return c == '2' || c == '4' || c == '6' || c == '8'; }

} // namespace

// Knows small letters only, so text must be lower-cased first. The gaps in the ranges matter: 231,
// 240, 241 and 247 count as consonants, as does every other byte not listed, a hyphen or a digit
// included.
bool IsHyphVowel(uint8_t c) {
    switch (c) {
    case 'a': case 'e': case 'i': case 'o': case 'u': case 'y':
        return true;
    default:
        break;
    }
    return (c >= 224 && c <= 230) || (c >= 232 && c <= 239) || (c >= 242 && c <= 246) || (c >= 248 && c <= 253);
}

// Works from the end of the word to its start. Each round steps over the closing consonants, the
// vowel and the consonants that open the syllable, and puts a break before those. In English
// "window" the d opens the last syllable, which gives "win-dow".
std::string SplitSyllables(std::string_view word, int32_t language, const TLangTables& tables) {
    if (word.size() <= 3)
        return std::string(word);
    // Positions found in this copy are used in the word as written, so both must have the same
    // length.
    const std::string w = tables.Lower(word);
    if (language == kEnglish) {
        for (const auto& [prefix, broken] : kEnglishPrefixes) {
            const size_t n = std::strlen(prefix);
            // The strict comparison leaves at least one letter after the prefix. Where prefixes
            // share a start the order decides: "under" stands before "un", so "understand" becomes
            // "un-der-" and the split of "stand". The rest may begin with a prefix again.
            if (n < w.size() && w.compare(0, n, prefix) == 0)
                return broken + SplitSyllables(word.substr(n), language, tables);
        }
    }
    // Indices below are counted from 1, as letters of the word; a break is
    // inserted after letter a, so letters before a keep their places.
    auto vowel = [&](size_t a) { return IsHyphVowel(static_cast<uint8_t>(w[a - 1])); };
    std::string r(word);
    size_t a = w.size();
    while (a > 0) {
        // Consonants passed in this round. English breaks only when there was one, so a vowel
        // directly followed by another is not parted from it.
        size_t i = 0;
        while (a > 0 && !vowel(a)) {
            --a;
            ++i;
        }
        if (language == kEnglish) {
            if (a > 0 && vowel(a))
                --a;
            // A single consonant opens an English syllable; those before it are left to close the
            // previous one in the next round.
            if (a > 0 && !vowel(a)) {
                --a;
                ++i;
            }
            // Demands two letters before the break and three characters after it: in a six-letter
            // word a = 3 passes (5 < 6), a = 4 does not. Hyphens already inserted count towards
            // the size.
            if (a > 1 && a + 2 < r.size() && i > 0)
                r.insert(a, 1, '-');
        } else {
            while (a > 0 && vowel(a))
                --a;
            size_t j = 0;
            // Other languages move all consonants but the one right after the previous vowel; j ==
            // 0 lets a lone consonant move too. In "fenster" s and t go over and n stays:
            // "fen-ster". At a == 1 there is no letter before to look at.
            while (a > 0 && !vowel(a) && (j == 0 || a == 1 || !vowel(a - 1))) {
                --a;
                ++j;
            }
            if (a > 1 && a + 2 < r.size() && j > 0)
                r.insert(a, 1, '-');
        }
    }
    // A leading consonant group stays whole: no break before the first vowel.
    for (size_t k = 0; k + 1 < r.size(); ++k) {
        if (IsHyphVowel(tables.ToLower(static_cast<uint8_t>(r[k]))))
            break;
        // English "strengths" arrives here as "st-rengths", since one consonant opened the
        // syllable; the break is met before any vowel and removed.
        if (r[k + 1] == '-') {
            r.erase(k + 1, 1);
            break;
        }
    }
    return r;
}

// Tries the starts from the left. Empty letters match at once and give 1. Digits must be taken out
// of a pattern before the call, as they would be compared like letters.
size_t FindPatternMatch(std::string_view letters, std::string_view text) {
    if (letters.size() > text.size())
        return 0;
    for (size_t i = 0; i + letters.size() <= text.size(); ++i) {
        bool match = true;
        for (size_t k = 0; k < letters.size() && match; ++k) {
            const char c = text[i + k];
            match = letters[k] == c || (letters[k] == '?' && c != '.');
        }
        if (match)
            return i + 1;
    }
    return 0;
}

// A trie over the patterns' letters; "?" is an edge of its own that every
// character but "." may take. Each pattern keeps its digits as (letters
// before, digit) pairs.
struct THyphPatternIndex::TImpl {
    // Nodes refer to each other by index, not by pointer, because the vector moves them as it
    // grows. Node 0 is the root and -1 means no edge.
    struct TNode {
        std::vector<std::pair<uint8_t, int32_t>> Kids; // sorted by character
        int32_t Any = -1;
        std::vector<int32_t> Ends;
    };
    std::vector<TNode> Nodes{1};
    std::vector<std::vector<std::pair<int32_t, char>>> Digits;
    // The generation in which each pattern last matched. It changes inside const calls, so one
    // index must not serve two threads at once.
    mutable std::vector<uint32_t> Seen;
    mutable uint32_t Generation = 0;

    int32_t Kid(int32_t node, uint8_t c) const {
        const auto& kids = Nodes[static_cast<size_t>(node)].Kids;
        auto it = std::lower_bound(kids.begin(), kids.end(), c,
                                   [](const std::pair<uint8_t, int32_t>& k, uint8_t v) { return k.first < v; });
        return it != kids.end() && it->first == c ? it->second : -1;
    }

    int32_t AddKid(int32_t node, uint8_t c) {
        if (c == '?') {
            if (Nodes[static_cast<size_t>(node)].Any < 0) {
                // Growing may move every node, so the parent is looked up again afterwards instead
                // of being held by reference.
                Nodes.emplace_back();
                Nodes[static_cast<size_t>(node)].Any = static_cast<int32_t>(Nodes.size() - 1);
            }
            return Nodes[static_cast<size_t>(node)].Any;
        }
        const int32_t found = Kid(node, c);
        if (found >= 0)
            return found;
        Nodes.emplace_back();
        const int32_t added = static_cast<int32_t>(Nodes.size() - 1);
        auto& kids = Nodes[static_cast<size_t>(node)].Kids;
        // With -1, which is below any node index, the search finds the place that keeps the edges
        // sorted; Kid's binary search relies on that.
        kids.insert(std::lower_bound(kids.begin(), kids.end(), std::make_pair(c, int32_t{-1})), {c, added});
        return added;
    }

    // Follows the exact edge and the "?" edge alike and collects at every node on the way, so
    // short patterns count as well as the longer ones they begin.
    void Visit(int32_t node, std::string_view w, size_t start, size_t at, std::string& v) const {
        for (int32_t id : Nodes[static_cast<size_t>(node)].Ends) {
            if (Seen[static_cast<size_t>(id)] == Generation)
                continue;
            Seen[static_cast<size_t>(id)] = Generation;
            for (const auto& [before, digit] : Digits[static_cast<size_t>(id)]) {
                const size_t place = start + static_cast<size_t>(before);
                // '#' sorts below the digits, so the first digit replaces it and later only a
                // higher one does. A digit behind a pattern's closing "." lies past the last place
                // and is dropped.
                if (place < v.size() && v[place] < digit)
                    v[place] = digit;
            }
        }
        if (at >= w.size())
            return;
        const uint8_t c = static_cast<uint8_t>(w[at]);
        const int32_t exact = Kid(node, c);
        if (exact >= 0)
            Visit(exact, w, start, at + 1, v);
        const int32_t any = Nodes[static_cast<size_t>(node)].Any;
        if (any >= 0 && c != '.')
            Visit(any, w, start, at + 1, v);
    }
};

THyphPatternIndex::THyphPatternIndex(const std::vector<std::string>& patterns) : m_impl(std::make_unique<TImpl>()) {
    m_impl->Digits.reserve(patterns.size());
    for (const std::string& pattern : patterns) {
        int32_t node = 0;
        int32_t letters = 0;
        std::vector<std::pair<int32_t, char>> digits;
        for (char c : pattern) {
            if (c >= '0' && c <= '9') {
                // Stored with the number of letters before it: "1na" keeps (0, '1') and "a2b"
                // keeps (1, '2').
                digits.emplace_back(letters, c);
                continue;
            }
            node = m_impl->AddKid(node, static_cast<uint8_t>(c));
            ++letters;
        }
        const int32_t id = static_cast<int32_t>(m_impl->Digits.size());
        m_impl->Digits.push_back(std::move(digits));
        m_impl->Nodes[static_cast<size_t>(node)].Ends.push_back(id);
    }
    m_impl->Seen.assign(m_impl->Digits.size(), 0);
}

THyphPatternIndex::~THyphPatternIndex() = default;

// With the single pattern "1na", ".banana." gives "###1####": the second "na" adds nothing.
std::string THyphPatternIndex::Weights(std::string_view w) const {
    std::string v(w.size(), '#');
    // A new number invalidates all marks at once. After a wrap to 0 old marks could equal a coming
    // number, so they are really cleared.
    if (++m_impl->Generation == 0) {
        std::fill(m_impl->Seen.begin(), m_impl->Seen.end(), 0);
        m_impl->Generation = 1;
    }
    // Starting places in ascending order make the first match of each
    // pattern the one that counts.
    for (size_t start = 0; start < w.size(); ++start)
        m_impl->Visit(0, w, start, start, v);
    return v;
}

// Looks at each break from the left and moves it when its place has an even weight. In "win-dow",
// with 4 before the d and 5 before the n, the break goes one letter left: "wi-ndow".
std::string ApplyPatternWeights(std::string r, const std::string& placeWeights, int32_t language,
                                const TLangTables& tables) {
    // Without the places before the leading and after the trailing ".",
    // weight(p) is the weight of the place before letter p.
    const std::string v = placeWeights.size() >= 2 ? placeWeights.substr(1, placeWeights.size() - 2) : std::string();
    auto weight = [&](int64_t p) { return p >= 1 && p <= static_cast<int64_t>(v.size()) ? v[static_cast<size_t>(p - 1)] : '#'; };
    // Gives '\0' outside the word, so the tests near its ends need no bounds of their own.
    auto at = [&](int64_t i) { return i >= 1 && i <= static_cast<int64_t>(r.size()) ? r[static_cast<size_t>(i - 1)] : '\0'; };
    auto consonant = [&](int64_t i) {
        const char c = at(i);
        return c != '\0' && c != '-' && !IsHyphVowel(tables.ToLower(static_cast<uint8_t>(c)));
    };
    auto moveLeft = [&](int64_t i, int64_t by) {
        r.erase(static_cast<size_t>(i - 1), 1);
        r.insert(static_cast<size_t>(i - 1 - by), 1, '-');
    };
    // Moves the break after the letter that follows it, unless that would leave
    // a one-letter syllable: then the break goes.
    auto moveRightOrDelete = [&](int64_t i) {
        if (at(i + 2) == '-')
            r.erase(static_cast<size_t>(i - 1), 1);
        else
            std::swap(r[static_cast<size_t>(i - 1)], r[static_cast<size_t>(i)]);
    };
    // i and p counted from 1: i over the characters, p the letter after the place.
    int64_t i = 1;
    int64_t p = 1;
    while (i < static_cast<int64_t>(r.size())) {
        if (at(i) != '-') {
            ++i;
            ++p;
            continue;
        }
        // An odd weight, or none, lets the break stand.
        if (!IsEven(weight(p))) {
            ++i;
            continue;
        }
        const int64_t length = static_cast<int64_t>(r.size());
        // The limits on i, here and for the move by two, keep at least two characters before the
        // moved break. A strong place on the left is preferred to one on the right.
        if (i > 3 && IsOdd5(weight(p - 1)) && at(i - 1) != '-') {
            moveLeft(i, 1);
            --p;
        } else if (i > 4 && IsOdd5(weight(p - 2)) && at(i - 3) != '-') {
            moveLeft(i, 2);
            --p;
        } else if (language == kEnglish) {
            // The limit keeps at least three characters behind the moved break. English also
            // accepts a place without a weight if a consonant is what the break passes; a vowel
            // needs a strong weight.
            if (i < length - 3 && !IsEven(weight(p + 1)) && (consonant(i + 1) || IsOdd5(weight(p + 1)))) {
                moveRightOrDelete(i);
            } else if (i >= 4 && IsOdd3(weight(p - 1))) {
                moveLeft(i, 1);
                --p;
            } else {
                r.erase(static_cast<size_t>(i - 1), 1);
            }
        } else {
            // Here a move to the right needs a strong weight, while a move to the left needs only
            // a place that is not forbidden.
            if (i < length - 3 && IsOdd5(weight(p + 1))) {
                moveRightOrDelete(i);
            } else if (i >= 4 && !IsEven(weight(p - 1))) {
                moveLeft(i, 1);
                --p;
            } else {
                r.erase(static_cast<size_t>(i - 1), 1);
            }
        }
        // The same i now holds a letter and is examined again.
    }
    return r;
}

std::string HyphenateByPatterns(std::string_view word, int32_t language, const TLangTables& tables,
                                const THyphPatternIndex& patterns) {
    std::string r = SplitSyllables(word, language, tables);
    std::string w;
    w.reserve(word.size() + 2);
    // The dots let patterns tie themselves to a word edge. They add two places, which
    // ApplyPatternWeights cuts off again.
    w += '.';
    w += tables.Lower(word);
    w += '.';
    return ApplyPatternWeights(std::move(r), patterns.Weights(w), language, tables);
}

// "com-bi-na-tion" gives 3, 5 and 7. Every "-" counts as a break and never as a letter.
std::vector<int32_t> HyphenPositions(std::string_view hyphenated) {
    std::vector<int32_t> positions;
    int32_t letters = 0;
    for (char c : hyphenated) {
        if (c == '-')
            positions.push_back(letters);
        else
            ++letters;
    }
    return positions;
}
