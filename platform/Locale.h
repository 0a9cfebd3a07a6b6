#pragma once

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

enum class TCaseSense { Sensitive, Insensitive };

// Locale-aware order of two texts: negative, 0 or positive. Punctuation
// counts as a symbol; ignoring case still tells accents apart.
int CompareText(std::u16string_view a, std::u16string_view b, const std::string& tag,
                TCaseSense caseSense);

// The English name of a locale, "English (United States)"; UTF-8, empty for a
// tag that names no language.
std::string LocaleDisplayName(const std::string& tag);

} // namespace platform
