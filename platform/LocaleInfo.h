#pragma once

#include <optional>
#include <string>

// Facts about a locale, named by its language tag ("fr-FR"). Texts are UTF-8.
namespace platform {

// The decimal separator of the locale ("," in fr-FR, "." in en-US).
std::string LocaleDecimalSeparator(const std::string& tag);

// The thousands separator of the locale (a no-break space in fr-FR).
std::string LocaleThousandSeparator(const std::string& tag);

// The size of a digit group (3 nearly everywhere).
int LocaleDigitGrouping(const std::string& tag);

// True when the tag is well formed and names a language the locale data has.
bool IsKnownLocale(const std::string& tag);

// The locale's date and time formats as Windows-style pictures ("M/d/yyyy",
// "dddd, MMMM d, yyyy", "h:mm:ss tt"); none for an unknown locale.
std::optional<std::string> LocaleShortDatePicture(const std::string& tag);
std::optional<std::string> LocaleLongDatePicture(const std::string& tag);
std::optional<std::string> LocaleTimePicture(const std::string& tag);

// The separators between the parts of a short date ("/", ".") and of a
// time (":"), taken from the locale's patterns.
std::optional<std::string> LocaleDateSeparator(const std::string& tag);
std::optional<std::string> LocaleTimeSeparator(const std::string& tag);

// The locale's name in English: "French (France)".
std::optional<std::string> LocaleLanguageName(const std::string& tag);

} // namespace platform
