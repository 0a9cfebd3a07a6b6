#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The 8-bit text of one language: its code page's letter cases and the
// language's case-insensitive collation as one weight per byte. Lexicons are
// sorted and searched with Compare, so that a binary search costs a table
// look-up per byte instead of a collator call per step.
class TLangTables {
public:
    explicit TLangTables(int32_t lcid);

    int32_t Lcid() const { return m_lcid; }
    uint32_t CodePage() const { return m_codePage; }

    bool IsUpper(uint8_t c) const { return m_flags[c] & kUpper; }
    bool IsLower(uint8_t c) const { return m_flags[c] & kLower; }
    bool IsLetter(uint8_t c) const { return m_flags[c] & (kUpper | kLower); }
    uint8_t ToUpper(uint8_t c) const { return m_upper[c]; }
    uint8_t ToLower(uint8_t c) const { return m_lower[c]; }
    std::string Upper(std::string_view text) const;
    std::string Lower(std::string_view text) const;

    // <0, 0, >0 in the language's order, letter case ignored; a zero byte
    // ends either text.
    int Compare(std::string_view a, std::string_view b) const;
    bool SameText(std::string_view a, std::string_view b) const { return Compare(a, b) == 0; }
    uint16_t Weight(uint8_t c) const { return m_weight[c]; }

private:
    enum : uint8_t { kUpper = 1, kLower = 2 };
    int32_t m_lcid;
    uint32_t m_codePage;
    std::array<uint8_t, 256> m_flags{};
    std::array<uint8_t, 256> m_upper{};
    std::array<uint8_t, 256> m_lower{};
    std::array<uint16_t, 256> m_weight{};
};

// The tables of a language id, made on first use and kept for the run.
const TLangTables& LangTables(int32_t lcid);

// Word classes of a word in its language's letter cases.
struct TWordCase {
    bool HasUpper = false;
    bool HasLower = false;
    bool Capitalized = false; // a part (split at space, "'" and "-") with only its first letter upper case
    bool Mixed = false;       // a part with both cases that begins small or holds two capitals
    bool AllLower() const { return !HasUpper; }
    bool AllCaps() const { return !HasLower; }
};
TWordCase ClassifyWord(std::string_view word, const TLangTables& tables);

// Whether a typed word may stand for a lexicon entry of that spelling:
// identical bytes, or a typed word without mixed case for a small entry, or
// a capitalised or all-capitals word for a capitalised entry.
bool IsCaseCompatible(std::string_view typed, std::string_view entry, const TLangTables& tables);
