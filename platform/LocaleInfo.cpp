/*
 * Reads number symbols, digit grouping, date and time formats and English names from ICU's locale
 * data. For the formats, IcuPattern fetches the ICU pattern of a known locale; PatternToPicture
 * then rewrites it as a Windows picture, or FirstSeparator picks one character out of it. An
 * unknown locale travels through these steps as an empty optional, while the number functions fall
 * back to a usual value instead. Nothing is cached: every call builds its ICU objects anew.
 */
#include "platform/LocaleInfo.h"

#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>

#include <cstring>
#include <memory>

namespace platform {
namespace {

// A tag that does not parse becomes US English here, not the root locale. Callers that must report
// an unknown locale therefore ask IsKnownLocale first.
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

enum class TPatternKind { Date, Time };

// The ICU pattern of one of the locale's standard formats; none for an
// unknown locale.
std::optional<icu::UnicodeString> IcuPattern(const std::string& tag, TPatternKind kind,
                                             icu::DateFormat::EStyle style) {
    // Must come before ToIcu, which would turn a malformed tag into US English and so return the
    // US pattern for it.
    if (!IsKnownLocale(tag))
        return std::nullopt;
    icu::Locale locale = ToIcu(tag);
    std::unique_ptr<icu::DateFormat> format(kind == TPatternKind::Date
                                                ? icu::DateFormat::createDateInstance(style, locale)
                                                : icu::DateFormat::createTimeInstance(style, locale));
    // The cast gives null both when no format was made and when it is of another class, so one
    // check covers both. The pointer is only borrowed; format keeps ownership.
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
    if (!simple)
        return std::nullopt;
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    return pattern;
}

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The Windows picture of one ICU pattern field (a run of one letter); empty
// for the fields Windows pictures cannot show (time zones, quarters ...).
std::u16string PictureField(char16_t letter, int count) {
    // Windows pictures have one or two letters for these fields, so longer runs are cut to two.
    auto upTo2 = [count](char16_t c) { return std::u16string(count >= 2 ? 2 : 1, c); };
    switch (letter) {
    case u'G':
        return u"gg";
    case u'y':
    case u'Y':
    case u'u':
        return u"yyyy"; // Windows shows the full year in the standard formats
    case u'M':
    case u'L':
        // Four letters are the longest month form in a picture, so the narrow month MMMMM becomes
        // MMMM.
        return std::u16string(count > 4 ? 4 : count, u'M');
    case u'd':
        return upTo2(u'd');
    case u'E':
        return count >= 4 ? u"dddd" : u"ddd";
    case u'c':
    case u'e':
        // One or two letters mean a weekday number, which a picture cannot show, so the field is
        // dropped.
        return count >= 4 ? u"dddd" : count == 3 ? u"ddd" : u"";
    case u'h':
    // ICU tells hours 0-11 (K) from 1-12 (h), and 1-24 (k) from 0-23 (H). A picture only tells the
    // 12-hour clock from the 24-hour one, so each pair shares a letter.
    case u'K':
        return upTo2(u'h');
    case u'H':
    case u'k':
        return upTo2(u'H');
    case u'm':
        return upTo2(u'm');
    case u's':
        return upTo2(u's');
    case u'a':
    case u'b':
    case u'B':
        return u"tt";
    default:
        return u"";
    }
}

// ICU and Windows share the quoting rules ('text', '' for a quote), so quoted
// parts are copied as they stand.
std::string PatternToPicture(const icu::UnicodeString& pattern) {
    // The buffer of a UnicodeString need not end in a zero, so the length is passed along with it.
    std::u16string in(reinterpret_cast<const char16_t*>(pattern.getBuffer()),
                      static_cast<size_t>(pattern.length()));
    std::u16string out;
    bool quoted = false;
    for (size_t i = 0; i < in.size();) {
        char16_t c = in[i];
        if (c == u'\'') {
            // A doubled quote flips the flag twice and leaves the state as it was, so '' needs no
            // case of its own.
            quoted = !quoted;
            out += c;
            ++i;
        } else if (!quoted && IsAsciiLetter(c)) {
            size_t j = i;
            while (j < in.size() && in[j] == c)
                ++j;
            std::u16string field = PictureField(c, static_cast<int>(j - i));
            // A dropped field takes the blanks before it along: "HH:mm:ss zzzz" has "HH:mm:ss " in
            // out when zzzz is reached, and ends as "HH:mm:ss".
            if (field.empty()) {
                while (!out.empty() && out.back() == u' ')
                    out.pop_back();
            }
            out += field;
            i = j;
        } else {
            // Narrow and no-break spaces in the patterns are plain blanks in
            // Windows pictures.
            out += (c == u'\u202F' || c == u'\u00A0') ? u' ' : c;
            ++i;
        }
    }
    // Blanks that followed a dropped field at the end of the pattern are still there and are
    // removed here.
    while (!out.empty() && out.back() == u' ')
        out.pop_back();
    std::string utf8;
    icu::UnicodeString(out.data(), static_cast<int32_t>(out.size())).toUTF8String(utf8);
    return utf8;
}

// The first character between two fields of a pattern, outside quotes.
std::optional<std::string> FirstSeparator(const std::optional<icu::UnicodeString>& pattern,
                                          const char* fallback) {
    if (!pattern)
        return std::nullopt;
    bool quoted = false;
    bool seenField = false;
    for (int32_t i = 0; i < pattern->length(); ++i) {
        char16_t c = pattern->charAt(i);
        if (c == u'\'') {
            quoted = !quoted;
        } else if (!quoted && IsAsciiLetter(c)) {
            // Literals before the first field are passed over, as they separate nothing. Blanks
            // never count: "d. M. yy" gives ".", and "H 'h' mm" has only blanks and quoted text
            // between its fields, so it gives the fallback.
            seenField = true;
        } else if (!quoted && seenField && c != u' ' && c != u'\u202F' && c != u'\u00A0') {
            std::string out;
            icu::UnicodeString(c).toUTF8String(out);
            return out;
        }
    }
    return std::string(fallback);
}

std::optional<std::string> Picture(const std::string& tag, TPatternKind kind,
                                   icu::DateFormat::EStyle style) {
    auto pattern = IcuPattern(tag, kind, style);
    if (!pattern)
        return std::nullopt;
    return PatternToPicture(*pattern);
}

} // namespace

std::string LocaleDecimalSeparator(const std::string& tag) {
    return Symbol(tag, icu::DecimalFormatSymbols::kDecimalSeparatorSymbol, ".");
}

std::string LocaleThousandSeparator(const std::string& tag) {
    return Symbol(tag, icu::DecimalFormatSymbols::kGroupingSeparatorSymbol, ",");
}

// Returns the size of the group next to the decimal separator; a differing size for the groups
// further left, as in Hindi (12,34,567), is not reported. The answer is 3 when there is no usable
// format or it does not group.
int LocaleDigitGrouping(const std::string& tag) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(ToIcu(tag), status));
    auto* decimal = dynamic_cast<icu::DecimalFormat*>(format.get());
    if (U_FAILURE(status) || !decimal || decimal->getGroupingSize() <= 0)
        return 3;
    return decimal->getGroupingSize();
}

bool IsKnownLocale(const std::string& tag) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(tag.c_str(), status);
    // A tag can be well formed without naming a language, such as "und", and is then unknown.
    if (U_FAILURE(status) || locale.isBogus() || !*locale.getLanguage())
        return false;
    int32_t count = 0;
    const icu::Locale* available = icu::Locale::getAvailableLocales(count);
    // Only the language is compared, so a known language with an unusual region still passes:
    // "fr-US" is accepted because French is available. The array belongs to ICU and is not freed.
    for (int32_t i = 0; i < count; ++i)
        if (std::strcmp(available[i].getLanguage(), locale.getLanguage()) == 0)
            return true;
    return false;
}

// The standard formats Windows names short date, long date and time are
// ICU's short date, full date (it has the weekday) and medium time (it has
// the seconds).
std::optional<std::string> LocaleShortDatePicture(const std::string& tag) {
    return Picture(tag, TPatternKind::Date, icu::DateFormat::kShort);
}

std::optional<std::string> LocaleLongDatePicture(const std::string& tag) {
    return Picture(tag, TPatternKind::Date, icu::DateFormat::kFull);
}

std::optional<std::string> LocaleTimePicture(const std::string& tag) {
    return Picture(tag, TPatternKind::Time, icu::DateFormat::kMedium);
}

std::optional<std::string> LocaleDateSeparator(const std::string& tag) {
    return FirstSeparator(IcuPattern(tag, TPatternKind::Date, icu::DateFormat::kShort), "/");
}

std::optional<std::string> LocaleTimeSeparator(const std::string& tag) {
    return FirstSeparator(IcuPattern(tag, TPatternKind::Time, icu::DateFormat::kMedium), ":");
}

std::optional<std::string> LocaleLanguageName(const std::string& tag) {
    // Without this check a malformed tag would be named "English (United States)", because ToIcu
    // replaces it with the US locale.
    if (!IsKnownLocale(tag))
        return std::nullopt;
    icu::UnicodeString name;
    ToIcu(tag).getDisplayName(icu::Locale::getEnglish(), name);
    std::string out;
    name.toUTF8String(out);
    return out;
}

} // namespace platform
