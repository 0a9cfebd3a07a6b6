#include "platform/LocaleInfo.h"

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>

#include <memory>

namespace platform {
namespace {

icu::Locale ToIcu(const std::string& tag) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(tag.c_str(), status);
    return U_FAILURE(status) ? icu::Locale::getUS() : locale;
}

std::string Symbol(const std::string& tag, icu::DecimalFormatSymbols::ENumberFormatSymbol which,
                   const char* fallback) {
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(ToIcu(tag), status);
    if (U_FAILURE(status))
        return fallback;
    std::string out;
    symbols.getSymbol(which).toUTF8String(out);
    return out.empty() ? std::string(fallback) : out;
}

} // namespace

std::string LocaleDecimalSeparator(const std::string& tag) {
    return Symbol(tag, icu::DecimalFormatSymbols::kDecimalSeparatorSymbol, ".");
}

std::string LocaleThousandSeparator(const std::string& tag) {
    return Symbol(tag, icu::DecimalFormatSymbols::kGroupingSeparatorSymbol, ",");
}

int LocaleDigitGrouping(const std::string& tag) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(ToIcu(tag), status));
    auto* decimal = dynamic_cast<icu::DecimalFormat*>(format.get());
    if (U_FAILURE(status) || !decimal || decimal->getGroupingSize() <= 0)
        return 3;
    return decimal->getGroupingSize();
}

} // namespace platform
