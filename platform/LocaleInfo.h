#pragma once

#include <string>

// Facts about a locale, named by its language tag ("fr-FR"). Texts are UTF-8.
namespace platform {

// The decimal separator of the locale ("," in fr-FR, "." in en-US).
std::string LocaleDecimalSeparator(const std::string& tag);

// The thousands separator of the locale (a no-break space in fr-FR).
std::string LocaleThousandSeparator(const std::string& tag);

// The size of a digit group (3 nearly everywhere).
int LocaleDigitGrouping(const std::string& tag);

} // namespace platform
