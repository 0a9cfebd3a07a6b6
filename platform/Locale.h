#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Case mapping, comparison and names of locales, named by language tag
// ("tr-TR"). An empty or unknown tag behaves as the root locale.
namespace platform {

// Upper or lower case, one character for one as the Windows mapping does (so
// positions in the text stay valid): the language's special letters (the
// dotted and dotless i of Turkish and Azeri) follow the locale.
std::u16string UpperCase(std::u16string_view text, const std::string& tag);
std::u16string LowerCase(std::u16string_view text, const std::string& tag);

// Loose ignores case and non-spacing marks too (e matches é).
enum class TCaseSense { Sensitive, Insensitive, Loose };

// Locale-aware order of two texts: negative, 0 or positive. Punctuation
// counts as a symbol; ignoring case still tells accents apart.
int CompareText(std::u16string_view a, std::u16string_view b, const std::string& tag,
                TCaseSense caseSense);

// Bytes whose plain byte order is CompareText's order of the texts (equal
// bytes for texts it calls equal): for sorting many texts, each keyed once.
std::string CollationKey(std::u16string_view text, const std::string& tag, TCaseSense caseSense);

// A number per character that is equal for two characters exactly when the
// locale's loose comparison calls them equal; cached per character, so that
// a matcher comparing one character at a time builds no collation per pair.
int32_t LooseCharKey(char16_t c, const std::string& tag);

// Character classes of the system's character database.
bool IsLetterChar(char16_t c);
bool IsLetterOrDigitChar(char16_t c);

// The English name of a locale, "English (United States)"; UTF-8, empty for a
// tag that names no language.
std::string LocaleDisplayName(const std::string& tag);

} // namespace platform
