#pragma once

#include "foundation/base/DateTime.h"

#include <cstdint>
#include <string>

// Dates and times written the way the user's locale (or a given one) writes
// them, and the ISO 8601 texts of the file formats. Locales are Windows
// language ids. Texts are UTF-8; conversion to a code page is the caller's.

// The user's default locale, as a locale id argument.
constexpr int32_t kLocaleUserDefault = 0x0400;

// The locale facts GetLocaleString answers.
enum class TLocaleInfo {
    ShortDate,     // "M/d/yyyy"
    LongDate,      // "dddd, MMMM d, yyyy"
    TimeFormat,    // "h:mm:ss tt"
    DateSeparator, // "/"
    TimeSeparator, // ":"
    DecimalSeparator,
    ThousandSeparator,
    LanguageName,  // "English (United States)"
};

// The fact, or text unchanged when the locale has no such fact.
void GetLocaleString(int32_t localeId, TLocaleInfo info, std::string& text);
// The first character of the fact; 0 when the locale has none.
char16_t GetLocaleChar(int32_t localeId, TLocaleInfo info);

// Replaces the locale tokens of a format outside single quotes: "ddddd" the
// short date format, "dddddd" the long date format, "ttttt" the time format,
// "/" the date separator and ":" the time separator; in the formats put in,
// every "tt" becomes "am/pm". The tokens are runs of letters and single other
// characters, so "dddd" or "dd/" keep their letters.
void ExpandLocaleFormatTokens(const std::string& format, std::string& result,
                              int32_t localeId = kLocaleUserDefault);

// Writes a date-time with a Windows date picture that may hold one time part
// ("dddd d MMMM yyyy HH:mm") and the locale tokens above; an empty format is
// the short date. In French a lone "d" writes "1er" on the first of a month.
void FormatDateTimeByLocale(std::string& result, const std::string& format, int32_t localeId,
                            TDateTime value);
// The short date, and the short date with the time, in the user's locale.
void FormatShortDate(std::string& result, TDateTime date);
void FormatShortDateTime(std::string& result, TDateTime value);
void FormatLocaleDateTime(const std::string& format, int32_t localeId, std::string& result,
                          TDateTime value);

// year * 365 + month * 31 + day: grows with the date; differences are days,
// roughly.
int32_t ApproxDayNumber(TDateTime date);

// "2024-05-01T09:05:03Z", the value as given (no time-zone conversion).
void FormatIsoDateTime(std::string& text, TDateTime value);
// Reads "2024-05-01T09:05:03Z" and "2024-05-01T09:05:03.250" (the fraction
// is dropped); false, and value untouched, for anything else or an invalid
// date or time.
bool ParseIsoDateTime(const std::string& text, TDateTime& value);
