#include "language/Collation.h"

#include "foundation/text/CodePages.h"
#include "foundation/text/LanguageTags.h"

#include <unicode/ucol.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// The byte of a character in the code page, or -1 when it has none.
int ByteOf(char16_t c, uint32_t codePage) {
    std::string bytes;
    WideToAnsi(std::u16string_view(&c, 1), codePage, bytes);
    if (bytes.size() != 1)
        return -1;
    const uint8_t b = static_cast<uint8_t>(bytes[0]);
    return AnsiToWide(bytes, codePage) == std::u16string(1, c) ? b : -1;
}

} // namespace

TLangTables::TLangTables(int32_t lcid) : m_lcid(lcid) {
    m_codePage = LocaleAnsiCodePage(lcid);
    if (m_codePage == 0)
        m_codePage = 1252;
    std::array<char16_t, 256> wide{};
    for (int b = 0; b < 256; ++b) {
        m_upper[b] = m_lower[b] = static_cast<uint8_t>(b);
        if (b == 0)
            continue;
        const char byte = static_cast<char>(b);
        const std::u16string w = AnsiToWide(std::string_view(&byte, 1), m_codePage);
        wide[b] = w.size() == 1 ? w[0] : 0;
    }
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

    // One collation weight per byte: the rank of the character among all
    // bytes of the code page at secondary strength (accents count, case
    // does not). Equal characters share a rank; 0 stays for the end.
    UErrorCode status = U_ZERO_ERROR;
    std::string tag = LcidToLocaleTag(lcid);
    UCollator* collator = ucol_open(tag.empty() ? "en" : tag.c_str(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator = ucol_open("", &status);
    }
    ucol_setStrength(collator, UCOL_SECONDARY);
    std::vector<std::pair<std::string, int>> keys;
    for (int b = 1; b < 256; ++b) {
        const UChar c = wide[b] ? wide[b] : static_cast<UChar>(0xF000 + b);
        uint8_t key[64];
        const int32_t n = ucol_getSortKey(collator, &c, 1, key, sizeof key);
        keys.emplace_back(std::string(reinterpret_cast<const char*>(key), std::min<int32_t>(n, sizeof key)), b);
    }
    ucol_close(collator);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    uint16_t rank = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i == 0 || keys[i].first != keys[i - 1].first)
            ++rank;
        m_weight[keys[i].second] = rank;
    }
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
    const int wa = a.size() > n ? m_weight[static_cast<uint8_t>(a[n])] : 0;
    const int wb = b.size() > n ? m_weight[static_cast<uint8_t>(b[n])] : 0;
    return wa - wb;
}

const TLangTables& LangTables(int32_t lcid) {
    static std::mutex lock;
    static std::map<int32_t, std::unique_ptr<TLangTables>> tables;
    std::lock_guard guard(lock);
    std::unique_ptr<TLangTables>& slot = tables[lcid];
    if (!slot)
        slot = std::make_unique<TLangTables>(lcid);
    return *slot;
}

TWordCase ClassifyWord(std::string_view word, const TLangTables& tables) {
    TWordCase result;
    size_t partStart = 0;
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
    const TWordCase t = ClassifyWord(typed, tables);
    if (t.Mixed)
        return false;
    const TWordCase e = ClassifyWord(entry, tables);
    if (e.AllLower())
        return true;
    return e.Capitalized && (t.Capitalized || t.AllCaps());
}
