/*
 * Writes a date or a time by walking a picture and replacing each run of a picture letter with a
 * number or a localized text. Both formatters first check the locale and the values, then load the
 * ICU symbols, and return nothing if any of this fails. They share one walker, which deals with
 * quoting and hands each run to a lambda with its letter and length. Number runs are formatted
 * here, while names of months, weekdays, eras and day halves come from ICU and are converted to
 * UTF-8.
 */
#include "platform/DateFormat.h"

#include "platform/LocaleInfo.h"

#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>

#include <cstdio>
#include <cstring>

namespace platform {
namespace {

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month is checked before it indexes the day table. 29 February passes for 2000 and 2024 but
// not for 1900, a century not divisible by 400.
bool IsValidDate(const TCalendarTime& t) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.Year < 1 || t.Year > 9999 || t.Month < 1 || t.Month > 12 || t.Day < 1)
        return false;
    int days = t.Month == 2 && IsLeap(t.Year) ? 29 : kDays[t.Month - 1];
    return t.Day <= days;
}

bool IsValidTime(const TCalendarTime& t) {
    return t.Hour >= 0 && t.Hour <= 23 && t.Minute >= 0 && t.Minute <= 59 && t.Second >= 0 &&
           t.Second <= 59;
}

// 0 Sunday to 6 Saturday, for the Gregorian calendar.
int DayOfWeek(int year, int month, int day) {
    // January and February count as months of the year before, so that a leap day only affects the
    // dates after it. For 1 January 2024 the year becomes 2023, and 2023 + 505 - 20 + 5 + 0 + 1 =
    // 2514, which leaves 1 modulo 7: Monday.
    static constexpr int kOffsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3)
        --year;
    return (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
}

// Pads with zeros but never cuts: 5 with two digits gives "05", 2024 with one digit gives "2024".
std::string Number(int value, int minDigits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*d", minDigits, value);
    return buffer;
}

std::string Utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// A null list or an index outside it gives empty text, so a name missing from the symbols drops
// out of the result.
std::string Entry(const icu::UnicodeString* list, int32_t count, int32_t index) {
    return list && index >= 0 && index < count ? Utf8(list[index]) : std::string();
}

// Walks a picture: quoted text and characters that are no picture letter go
// to the output, each run of one picture letter goes to the handler.
template <typename Handler>
std::string Expand(const std::string& picture, const char* letters, Handler&& field) {
    std::string out;
    bool quoted = false;
    for (size_t i = 0; i < picture.size();) {
        char c = picture[i];
        // A doubled quote gives one quote both inside and outside quoted text and leaves the state
        // alone. An unclosed quote makes the rest of the picture literal.
        if (c == '\'') {
            if (i + 1 < picture.size() && picture[i + 1] == '\'') {
                out += '\'';
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
            continue;
        }
        // strchr also finds the terminating zero of the letters, so a zero character in the
        // picture needs its own test to be copied as text.
        if (quoted || !std::strchr(letters, c) || c == '\0') {
            out += c;
            ++i;
            continue;
        }
        size_t j = i;
        while (j < picture.size() && picture[j] == c)
            ++j;
        out += field(c, static_cast<int>(j - i));
        i = j;
    }
    return out;
}

// Month names take their form after a day number ("d" or "dd") when the
// picture has one; some languages inflect them there.
bool HasDayNumber(const std::string& picture) {
    bool found = false;
    // Only the callback's flag matters here; the expanded text is dropped. Going through Expand
    // keeps a quoted "d" from counting, and a run of three or more is a weekday name, not a day
    // number.
    Expand(picture, "d", [&found](char, int count) {
        if (count <= 2)
            found = true;
        return std::string();
    });
    return found;
}

icu::DateFormatSymbols::DtWidthType Width(int count) {
    return count == 3 ? icu::DateFormatSymbols::ABBREVIATED : icu::DateFormatSymbols::WIDE;
}

} // namespace

std::optional<std::string> FormatDatePicture(const std::string& tag, const std::string& picture,
                                             const TCalendarTime& t) {
    if (!IsKnownLocale(tag) || !IsValidDate(t))
        return std::nullopt;
    // ICU calls do nothing once the status holds a failure, so one check after both steps covers
    // them.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(tag.c_str(), status);
    icu::DateFormatSymbols symbols(locale, status);
    if (U_FAILURE(status))
        return std::nullopt;
    const auto monthContext =
        HasDayNumber(picture) ? icu::DateFormatSymbols::FORMAT : icu::DateFormatSymbols::STANDALONE;
    const int weekday = DayOfWeek(t.Year, t.Month, t.Day);

    return Expand(picture, "dMyg", [&](char c, int count) -> std::string {
        int32_t n = 0;
        const icu::UnicodeString* list = nullptr;
        switch (c) {
        case 'd':
            if (count <= 2)
                return Number(t.Day, count);
            // The call sets n to the length of the list, so it has to run before Entry tests the
            // index against n.
            list = symbols.getWeekdays(n, icu::DateFormatSymbols::FORMAT, Width(count));
            return Entry(list, n, weekday + 1); // ICU counts Sunday as 1
        case 'M':
            if (count <= 2)
                return Number(t.Month, count);
            list = symbols.getMonths(n, monthContext, Width(count));
            return Entry(list, n, t.Month - 1);
        case 'y':
            // For 2005, "y" gives "5" and "yy" gives "05"; longer runs give "2005".
            if (count <= 2)
                return Number(t.Year % 100, count);
            return Number(t.Year, 1);
        default: // 'g'
            list = symbols.getEras(n);
            return Entry(list, n, 1);
        }
    });
}

std::optional<std::string> FormatTimePicture(const std::string& tag, const std::string& picture,
                                             const TCalendarTime& t) {
    if (!IsKnownLocale(tag) || !IsValidTime(t))
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(tag.c_str(), status);
    icu::DateFormatSymbols symbols(locale, status);
    if (U_FAILURE(status))
        return std::nullopt;
    int32_t count = 0;
    const icu::UnicodeString* amPm = symbols.getAmPmStrings(count);
    const std::string designator = Entry(amPm, count, t.Hour < 12 ? 0 : 1);

    return Expand(picture, "hHmst", [&](char c, int run) -> std::string {
        // Longer runs count as two digits, so "HHH" gives the same as "HH".
        const int digits = run >= 2 ? 2 : 1;
        switch (c) {
        case 'h':
            // Hours 0 and 12 are both written as 12, and 13 becomes 1.
            return Number(t.Hour % 12 == 0 ? 12 : t.Hour % 12, digits);
        case 'H':
            return Number(t.Hour, digits);
        case 'm':
            return Number(t.Minute, digits);
        case 's':
            return Number(t.Second, digits);
        default: { // 't'
            if (run >= 2)
                return designator;
            // The first character, never half of a UTF-8 sequence.
            size_t end = designator.empty() ? 0 : 1;
            // Bytes of the form 10xxxxxx continue a UTF-8 character. With a three-byte first
            // character, end moves from 1 to 3.
            while (end < designator.size() && (designator[end] & 0xC0) == 0x80)
                ++end;
            return designator.substr(0, end);
        }
        }
    });
}

} // namespace platform
