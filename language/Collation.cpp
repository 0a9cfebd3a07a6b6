/*
 * Turns the 256 single bytes of a language's code page into look-up tables for letter case and
 * order, then answers comparisons and case questions from those tables alone. LangTables hands out
 * the shared tables and builds a missing set under its lock; the constructor takes the weights
 * from a prepared row or else from the collator. ClassifyWord and IsCaseCompatible read the same
 * tables, so the words they get must be in the code page of the tables passed along.
 */
#include "language/Collation.h"

#include "foundation/text/CodePages.h"
#include "foundation/text/LanguageTags.h"
#include "language/CollationWeights.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

namespace {

// The byte of a character in the code page, or -1 when it has none.
int ByteOf(char16_t c, uint32_t codePage) {
    std::string bytes;
    WideToAnsi(std::u16string_view(&c, 1), codePage, bytes);
    if (bytes.size() != 1)
        return -1;
    const uint8_t b = static_cast<uint8_t>(bytes[0]);
    // The way back must give the same character, so one that the code page merely replaces by
    // another byte counts as having none.
    return AnsiToWide(bytes, codePage) == std::u16string(1, c) ? b : -1;
}

// The built row of a tag and code page, or null.
const TBuiltCollation* FindBuiltCollation(const std::string& localeTag, uint32_t codePage) {
    const std::span<const TBuiltCollation> rows = BuiltCollations();
    // This must be the order the rows are sorted in, tag by bytes and then code page, or the
    // binary search misses rows that exist.
    const auto before = [](const TBuiltCollation& row, const std::pair<const char*, uint32_t>& key) {
        const int order = std::strcmp(row.Tag, key.first);
        return order < 0 || (order == 0 && row.CodePage < key.second);
    };
    const std::pair<const char*, uint32_t> key{localeTag.c_str(), codePage};
    const auto it = std::lower_bound(rows.begin(), rows.end(), key, before);
    if (it == rows.end() || localeTag != it->Tag || it->CodePage != codePage)
        return nullptr;
    return &*it;
}

} // namespace

TLangTables::TLangTables(int32_t lcid) : m_lcid(lcid) {
    m_codePage = LocaleAnsiCodePage(lcid);
    if (m_codePage == 0)
        m_codePage = 1252;
    const std::array<char16_t, 256> wide = SingleByteChars(m_codePage);
    // Each byte starts as its own partner and stays so when its other case has no byte. In 1252,
    // 0xB5 (the micro sign) has the capital U+039C, which the page lacks, so its upper case
    // remains 0xB5.
    for (int b = 0; b < 256; ++b)
        m_upper[b] = m_lower[b] = static_cast<uint8_t>(b);
    for (int b = 1; b < 256; ++b) {
        const char16_t c = wide[b];
        if (!c)
            continue;
        if (u_isupper(c))
            m_flags[b] |= kUpper;
        else if (u_islower(c))
            m_flags[b] |= kLower;
        const int up = ByteOf(static_cast<char16_t>(u_toupper(c)), m_codePage);
        const int low = ByteOf(static_cast<char16_t>(u_tolower(c)), m_codePage);
        if (up >= 0)
            m_upper[b] = static_cast<uint8_t>(up);
        if (low >= 0)
            m_lower[b] = static_cast<uint8_t>(low);
    }

    // The build made the weights of every tag the tables know; only another
    // one (a locale the user's settings name) asks the collator.
    const std::string tag = LcidToLocaleTag(lcid);
    if (const TBuiltCollation* built = FindBuiltCollation(tag, m_codePage))
        std::copy(built->Weights, built->Weights + 256, m_weight.begin());
    else
        m_weight = CollationWeightsFromCollator(tag, wide);
}

std::string TLangTables::Upper(std::string_view text) const {
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(m_upper[static_cast<uint8_t>(c)]);
    return result;
}

std::string TLangTables::Lower(std::string_view text) const {
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(m_lower[static_cast<uint8_t>(c)]);
    return result;
}

int TLangTables::Compare(std::string_view a, std::string_view b) const {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int wa = m_weight[static_cast<uint8_t>(a[i])];
        const int wb = m_weight[static_cast<uint8_t>(b[i])];
        if (wa != wb)
            return wa - wb;
        if (wa == 0)
            return 0;
    }
    // At least one text has run out here and its end weighs 0, so a prefix sorts first: "ab"
    // against "abc" gives 0 minus the weight of "c", which is negative.
    const int wa = a.size() > n ? m_weight[static_cast<uint8_t>(a[n])] : 0;
    const int wb = b.size() > n ? m_weight[static_cast<uint8_t>(b[n])] : 0;
    return wa - wb;
}

const TLangTables& LangTables(int32_t lcid) {
    static std::mutex lock;
    static std::map<int32_t, std::unique_ptr<TLangTables>> tables;
    std::lock_guard guard(lock);
    // The map owns the tables through pointers and drops none, so references handed out earlier
    // stay valid while other languages are added.
    std::unique_ptr<TLangTables>& slot = tables[lcid];
    if (!slot)
        slot = std::make_unique<TLangTables>(lcid);
    return *slot;
}

TWordCase ClassifyWord(std::string_view word, const TLangTables& tables) {
    TWordCase result;
    size_t partStart = 0;
    // The loop runs one step past the last byte so that the final part is closed too. "O'Neil"
    // splits into "O" and "Neil", both Capitalized and neither Mixed; "McDonald" holds two
    // capitals and small letters, so it is Mixed.
    for (size_t i = 0; i <= word.size(); ++i) {
        if (i < word.size() && word[i] != ' ' && word[i] != '\'' && word[i] != '-')
            continue;
        int uppers = 0;
        bool lower = false;
        bool firstUpper = false, firstLower = false;
        for (size_t j = partStart; j < i; ++j) {
            const uint8_t c = static_cast<uint8_t>(word[j]);
            if (tables.IsUpper(c)) {
                ++uppers;
                if (j == partStart)
                    firstUpper = true;
            } else if (tables.IsLower(c)) {
                lower = true;
                if (j == partStart)
                    firstLower = true;
            }
        }
        result.HasUpper |= uppers > 0;
        result.HasLower |= lower;
        if (firstUpper && uppers == 1)
            result.Capitalized = true;
        if (uppers > 0 && lower && (firstLower || uppers > 1))
            result.Mixed = true;
        partStart = i + 1;
    }
    return result;
}

bool IsCaseCompatible(std::string_view typed, std::string_view entry, const TLangTables& tables) {
    if (typed == entry)
        return true;
    // From here on only the case pattern is judged; the caller must have matched the letters. For
    // the entry "Paris", "PARIS" passes and "paris" fails. The entry "USA" is neither small nor
    // Capitalized, so only its exact bytes pass.
    const TWordCase t = ClassifyWord(typed, tables);
    if (t.Mixed)
        return false;
    const TWordCase e = ClassifyWord(entry, tables);
    if (e.AllLower())
        return true;
    return e.Capitalized && (t.Capitalized || t.AllCaps());
}
