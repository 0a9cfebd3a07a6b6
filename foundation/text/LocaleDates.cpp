/*
 * Writes date-time values by a locale's own pictures, and writes and reads ISO 8601 text. The
 * locale tokens of a format are expanded first; then the time part is cut out and a placeholder
 * left behind, the platform formats the date picture, and the separately formatted time goes into
 * the placeholder last. If the platform cannot format for the requested locale, the user's default
 * locale is tried, whereas the plain fact lookups simply report that there is no fact. The ISO
 * functions use no locale.
 */
#include "foundation/text/LocaleDates.h"

#include "foundation/text/LanguageTags.h"
#include "platform/DateFormat.h"
#include "platform/LocaleInfo.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// Compared after PrimaryLanguage has masked off the region, so 0x0C0C (Canada) counts as French
// just as 0x040C (France) does.
constexpr int32_t kLangFrench = 12;
constexpr int32_t kLocaleNeutral = 0x0000;
constexpr int32_t kLocaleSystemDefault = 0x0800;

// A date result longer than this fails, as the fixed buffer of the Windows
// routine does.
constexpr size_t kMaxDateChars = 255;

// Placeholders put into the date picture as quoted text; control characters
// never occur in a date format, so text the user quoted cannot be taken for
// them.
constexpr char kTimeSlot = '\x01';
constexpr char kFrenchDaySlot = '\x02';

// The system defaults are the user's: there is no separate system locale.
int32_t ResolveLocale(int32_t localeId) {
    // These three ids have no row in the tag table; unresolved, they would become decimal text
    // such as "1024" instead of a tag.
    if (localeId == kLocaleUserDefault || localeId == kLocaleNeutral || localeId == kLocaleSystemDefault)
        return UserDefaultLangId();
    return localeId;
}

std::string TagOf(int32_t localeId) { return LcidToLanguageTag(ResolveLocale(localeId)); }

// Bytes of UTF-8 sequences count as letters, so a word with accents is one
// run.
bool IsLetter(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return std::isalpha(u) || u >= 0x80;
}

// The first character of a UTF-8 text, whole.
std::string FirstCharacter(const std::string& text) {
    // Bytes of the form 10xxxxxx continue a UTF-8 sequence. Taking them along keeps a multi-byte
    // separator from being cut into invalid text.
    size_t end = text.empty() ? 0 : 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        ++end;
    return text.substr(0, end);
}

// Counts lead bytes, not bytes: C3 A9 counts 1, while the lead byte of a four-byte sequence passes
// both tests and counts 2.
size_t Utf16Length(const std::string& utf8) {
    size_t n = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80)
            ++n;
        if ((c & 0xF8) == 0xF0)
            ++n; // a character outside the BMP takes two units
    }
    return n;
}

char16_t FirstUtf16Unit(const std::string& utf8) {
    if (utf8.empty())
        return 0;
    unsigned char c0 = static_cast<unsigned char>(utf8[0]);
    // A sequence that is cut short reads its missing bytes as zero bits, so no index runs past the
    // text.
    auto cont = [&utf8](size_t i) -> char32_t {
        return i < utf8.size() ? static_cast<unsigned char>(utf8[i]) & 0x3F : 0;
    };
    char32_t cp;
    if (c0 < 0x80)
        cp = c0;
    else if ((c0 & 0xE0) == 0xC0)
        cp = ((c0 & 0x1F) << 6) | cont(1);
    else if ((c0 & 0xF0) == 0xE0)
        cp = ((c0 & 0x0F) << 12) | (cont(1) << 6) | cont(2);
    else
        cp = ((c0 & 0x07) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
    // Returns only the first of the two surrogates: for U+1F600, 0xF600 >> 10 is 0x3D, which gives
    // 0xD83D.
    if (cp >= 0x10000)
        return static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
    return static_cast<char16_t>(cp);
}

std::optional<std::string> LocaleFact(const std::string& tag, TLocaleInfo info) {
    switch (info) {
    case TLocaleInfo::ShortDate:
        return platform::LocaleShortDatePicture(tag);
    case TLocaleInfo::LongDate:
        return platform::LocaleLongDatePicture(tag);
    case TLocaleInfo::TimeFormat:
        return platform::LocaleTimePicture(tag);
    case TLocaleInfo::DateSeparator:
        return platform::LocaleDateSeparator(tag);
    case TLocaleInfo::TimeSeparator:
        return platform::LocaleTimeSeparator(tag);
    // For both number separators the locale is checked first, so an unknown locale counts as
    // having no fact.
    case TLocaleInfo::DecimalSeparator:
        if (!platform::IsKnownLocale(tag))
            return std::nullopt;
        return platform::LocaleDecimalSeparator(tag);
    case TLocaleInfo::ThousandSeparator:
        if (!platform::IsKnownLocale(tag))
            return std::nullopt;
        return platform::LocaleThousandSeparator(tag);
    case TLocaleInfo::LanguageName:
        return platform::LocaleLanguageName(tag);
    }
    return std::nullopt;
}

// AsToken is for a format that is itself the result, AsPicture for one that goes on to the
// platform's formatter.
enum class TAmPm { AsToken, AsPicture };

// The replacement of one token; none when the token is not one of ours or
// the fact is not known. A locale without the fact lends the user's.
std::optional<std::string> TokenText(const std::string& token, int32_t localeId, TAmPm amPm) {
    TLocaleInfo info;
    bool firstOnly = false;
    if (token == "ddddd")
        info = TLocaleInfo::ShortDate;
    else if (token == "dddddd")
        info = TLocaleInfo::LongDate;
    else if (token == "ttttt")
        info = TLocaleInfo::TimeFormat;
    else if (token == "/")
        info = TLocaleInfo::DateSeparator, firstOnly = true;
    else if (token == ":")
        info = TLocaleInfo::TimeSeparator, firstOnly = true;
    else
        return std::nullopt;
    std::optional<std::string> text = LocaleFact(TagOf(localeId), info);
    if (!text)
        text = LocaleFact(TagOf(kLocaleUserDefault), info);
    if (!text)
        return std::nullopt;
    if (firstOnly)
        return FirstCharacter(*text);
    if (amPm == TAmPm::AsToken) {
        // The step of 5 is the length of "am/pm", so the search resumes behind the inserted text.
        for (size_t at = 0; (at = text->find("tt", at)) != std::string::npos; at += 5)
            text->replace(at, 2, "am/pm");
    }
    return text;
}

// Builds a new string token by token. Inserted text is not scanned again, so the "/" inside a
// picture put in for "ddddd" stays as the locale gives it. "ddddd ttttt" splits into "ddddd", a
// blank and "ttttt" and can give "M/d/yyyy h:mm:ss tt".
std::string ExpandTokens(const std::string& format, int32_t localeId, TAmPm amPm) {
    std::string out;
    bool quoted = false;
    for (size_t i = 0; i < format.size();) {
        char c = format[i];
        // The quotes are copied too, because the formatter still has to see them. An unclosed
        // quote protects the rest of the format.
        if (c == '\'') {
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        if (quoted) {
            out += c;
            ++i;
            continue;
        }
        size_t j = i + 1;
        if (IsLetter(c))
            while (j < format.size() && IsLetter(format[j]))
                ++j;
        std::string token = format.substr(i, j - i);
        out += TokenText(token, localeId, amPm).value_or(token);
        i = j;
    }
    return out;
}

// strchr also finds the terminating zero of its list, so a zero character is ruled out first.
// Capital "M" is not listed: it is the month, small "m" the minutes.
bool IsTimeLetter(char c) { return c != '\0' && std::strchr("Hhmst", c); }

bool ContinuesTimePart(char c) { return IsTimeLetter(c) || (c != '\0' && std::strchr(" './:", c)); }

// Cuts the time part (from its first letter outside quotes while the
// characters can belong to a time) out of the picture into timePicture and
// leaves the time slot in its place.
void SplitTimePart(std::string& picture, std::string& timePicture) {
    bool quoted = false;
    for (size_t i = 0; i < picture.size(); ++i) {
        char c = picture[i];
        if (c == '\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || !IsTimeLetter(c))
            continue;
        // Quotes and blanks belong to the run, so "HH'h'mm" is cut out whole, together with a
        // blank behind the time.
        size_t end = i;
        while (end < picture.size() && ContinuesTimePart(picture[end]))
            ++end;
        timePicture = picture.substr(i, end - i);
        // The slot is quoted so that the date formatter copies it as literal text. Only the first
        // time part is taken; "dddd HH:mm" leaves "dddd " and the slot.
        picture.replace(i, end - i, std::string("'") + kTimeSlot + "'");
        return;
    }
}

// French writes "1er" for the first of a month: every lone "d" outside
// quotes becomes the day slot.
void MarkFrenchDays(std::string& picture) {
    bool quoted = false;
    for (size_t i = 0; i < picture.size(); ++i) {
        char c = picture[i];
        if (c == '\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || c != 'd')
            continue;
        // Each "d" of "dd" or "dddd" has a letter beside it and is left to the formatter; in "d
        // MMMM" the "d" stands alone.
        bool letterBefore = i > 0 && IsLetter(picture[i - 1]);
        bool letterAfter = i + 1 < picture.size() && IsLetter(picture[i + 1]);
        if (letterBefore || letterAfter)
            continue;
        const std::string slot = std::string("'") + kFrenchDaySlot + "'";
        picture.replace(i, 1, slot);
        // With the loop's own step this moves past the whole slot; its closing quote would
        // otherwise flip the quoted state.
        i += slot.size() - 1;
    }
}

void ReplaceAll(std::string& text, char slot, const std::string& with) {
    // The search goes on behind the inserted text, and an empty replacement simply deletes the
    // slot.
    for (size_t at = 0; (at = text.find(slot, at)) != std::string::npos; at += with.size())
        text.replace(at, 1, with);
}

std::optional<std::string> FormatDate(int32_t localeId, const std::string& picture,
                                      const platform::TCalendarTime& time) {
    auto out = platform::FormatDatePicture(TagOf(localeId), picture, time);
    // Measured while the slots are still single characters, so the time and the French day put in
    // later do not count.
    if (out && Utf16Length(*out) > kMaxDateChars)
        return std::nullopt;
    return out;
}

} // namespace

// Unlike the format tokens, a missing fact is not borrowed from the user's locale.
void GetLocaleString(int32_t localeId, TLocaleInfo info, std::string& text) {
    if (auto fact = LocaleFact(TagOf(localeId), info))
        text = *fact;
}

char16_t GetLocaleChar(int32_t localeId, TLocaleInfo info) {
    auto fact = LocaleFact(TagOf(localeId), info);
    return fact ? FirstUtf16Unit(*fact) : 0;
}

void ExpandLocaleFormatTokens(const std::string& format, std::string& result, int32_t localeId) {
    result = ExpandTokens(format, localeId, TAmPm::AsToken);
}

// The format is last read before result is first written, so both may be the same string.
void FormatDateTimeByLocale(std::string& result, const std::string& format, int32_t localeId,
                            TDateTime value) {
    const TDateParts parts = DecodeDateTime(value);
    const platform::TCalendarTime time{parts.Year, parts.Month, parts.Day,
                                       parts.Hour, parts.Minute, parts.Second};

    // The pictures keep "tt": it is the am/pm designator of a time picture.
    std::string datePicture = ExpandTokens(format.empty() ? "ddddd" : format, localeId, TAmPm::AsPicture);
    std::string timePicture;
    SplitTimePart(datePicture, timePicture);
    // Decided by the requested locale, and kept even when the date falls back to the user's
    // locale.
    const bool french = PrimaryLanguage(ResolveLocale(localeId)) == kLangFrench;
    if (french)
        MarkFrenchDays(datePicture);

    std::optional<std::string> date = FormatDate(localeId, datePicture, time);
    if (!date)
        date = FormatDate(kLocaleUserDefault, datePicture, time);
    // If both attempts fail, the result is empty and holds no slot, so no time is written either.
    result = date.value_or(std::string());
    if (french)
        ReplaceAll(result, kFrenchDaySlot, parts.Day == 1 ? "1er" : std::to_string(parts.Day));
    if (timePicture.empty())
        return;
    std::optional<std::string> clock = platform::FormatTimePicture(TagOf(localeId), timePicture, time);
    if (!clock)
        clock = platform::FormatTimePicture(TagOf(kLocaleUserDefault), timePicture, time);
    // A time that cannot be formatted removes the slot, so that the control character does not
    // stay in the text.
    ReplaceAll(result, kTimeSlot, clock.value_or(std::string()));
}

void FormatShortDate(std::string& result, TDateTime date) {
    FormatDateTimeByLocale(result, "ddddd", kLocaleUserDefault, date);
}

void FormatShortDateTime(std::string& result, TDateTime value) {
    FormatDateTimeByLocale(result, "ddddd ttttt", kLocaleUserDefault, value);
}

void FormatLocaleDateTime(const std::string& format, int32_t localeId, std::string& result,
                          TDateTime value) {
    FormatDateTimeByLocale(result, format, localeId, value);
}

int32_t ApproxDayNumber(TDateTime date) {
    const TDateParts p = DecodeDateTime(date);
    return p.Year * 365 + p.Month * 31 + p.Day;
}

void FormatIsoDateTime(std::string& text, TDateTime value) {
    const TDateParts p = DecodeDateTime(value);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%d-%02d-%02dT%02d:%02d:%02dZ", p.Year, p.Month, p.Day,
                  p.Hour, p.Minute, p.Second);
    text = buffer;
}

// Works on a copy without ":" and "-", so the compact form "20240501T090503Z" is read as well.
// "2024-05-01T09:05:03.250" becomes "20240501T090503.250" and is split into "20240501" and
// "090503".
bool ParseIsoDateTime(const std::string& text, TDateTime& value) {
    std::string s;
    for (char c : text)
        if (c != ':' && c != '-')
            s += c;
    if (!s.empty() && s.back() == 'Z')
        s.pop_back();
    const size_t t = s.find('T');
    if (t == std::string::npos)
        return false;
    std::string date = s.substr(0, t);
    std::string clock = s.substr(t + 1);
    // What follows the point is dropped without being checked; the seconds are cut, not rounded.
    if (size_t dot = clock.find('.'); dot != std::string::npos)
        clock.resize(dot);
    // Exact length and digits only mean that stoi below has something to convert and can neither
    // throw nor overflow.
    auto allDigits = [](const std::string& part, size_t count) {
        if (part.size() != count)
            return false;
        for (char c : part)
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return false;
        return true;
    };
    if (!allDigits(date, 8) || !allDigits(clock, 6))
        return false;
    auto number = [](const std::string& part, size_t at, size_t len) {
        return std::stoi(part.substr(at, len));
    };
    TDateParts parts;
    parts.Year = number(date, 0, 4);
    parts.Month = number(date, 4, 2);
    parts.Day = number(date, 6, 2);
    parts.Hour = number(clock, 0, 2);
    parts.Minute = number(clock, 2, 2);
    parts.Second = number(clock, 4, 2);
    // Ranges, such as a month of 13, are not tested above but left to this call, the only one that
    // receives value.
    return TryEncodeDateTime(parts, value);
}
