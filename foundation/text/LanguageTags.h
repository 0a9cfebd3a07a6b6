#pragma once

#include <cstdint>
#include <span>
#include <string>

// A tag and a number: rows of the built-in language tables.
struct TLangStrAndIntCode {
    const char* Tag;
    int32_t Code;
};

// The primary language of a Windows language id: its low 10 bits.
constexpr int32_t PrimaryLanguage(int32_t langId) { return langId & 0x3FF; }

constexpr int32_t kLangEnglishUS = 0x0409;

// The language id of a locale tag ("en-US" 0x0409); a tag that begins with a
// digit is a decimal id; an unknown region falls back to the language's
// sub-language 1; 0 when nothing matches.
int32_t LanguageTagToLcid(const std::string& tag);

// The tag of the first table row with that id, else the id in decimal.
std::string LcidToLanguageTag(int32_t langId);

// The user's default language id, from the user's locale; English (United
// States) when the locale is not in the tables.
int32_t UserDefaultLangId();

// The built-in tables, sorted by the byte order of their tags: locale tags
// with their language ids, two-letter codes with their primary languages.
std::span<const TLangStrAndIntCode> LocaleTagTable();
std::span<const TLangStrAndIntCode> LanguageCodeTable();
