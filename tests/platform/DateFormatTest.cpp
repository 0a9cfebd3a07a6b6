/*
 * Formats fixed calendar times through date and time pictures in several locales and compares the
 * text, then checks the pictures, separators and names that the locales report. The formatters and
 * the locale lookups return optionals: an unknown locale or an impossible date or time must give
 * an empty one, not a text in some fallback form. The cases are tables, and SCOPED_TRACE names the
 * row that failed.
 */
#include "platform/DateFormat.h"
#include "platform/LocaleInfo.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Wednesday, 1 May 2024, 09:05:03 and 13:45:30 the same day.
const platform::TCalendarTime kMorning{2024, 5, 1, 9, 5, 3};
const platform::TCalendarTime kAfternoon{2024, 5, 1, 13, 45, 30};

} // namespace

TEST(DateFormatTest, DatePictures) {
    struct Case { const char* Tag; const char* Picture; const char* Expected; };
    // Quotes mark literal text, and a doubled quote stands for one quote both inside and outside a
    // quoted part: 'o''clock' gives o'clock and a bare '' gives a single quote. A quote left open
    // runs to the end of the picture. An empty picture succeeds with an empty text, which is not
    // the same as an empty optional.
    for (const Case& c : std::vector<Case>{
             {"en-US", "M/d/yyyy", "5/1/2024"},
             {"en-US", "MM/dd/yy", "05/01/24"},
             {"en-US", "y", "24"},
             {"en-US", "dddd, MMMM d, yyyy", "Wednesday, May 1, 2024"},
             {"en-US", "ddd MMM", "Wed May"},
             {"fr-FR", "dddd d MMMM yyyy", "mercredi 1 mai 2024"},
             {"de-DE", "dddd, d. MMMM yyyy", "Mittwoch, 1. Mai 2024"},
             {"en-US", "'dddd' d", "dddd 1"},
             {"en-US", "d 'o''clock' ''", "1 o'clock '"},
             {"en-US", "hh:mm d", "hh:mm 1"}, // time letters are plain text in a date
             {"en-US", "'unterminated d", "unterminated d"},
             {"en-US", "", ""}}) {
        SCOPED_TRACE(std::string(c.Tag) + " " + c.Picture);
        auto out = platform::FormatDatePicture(c.Tag, c.Picture, kMorning);
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(*out, c.Expected);
    }
}

TEST(DateFormatTest, MonthNameAfterDayNumberTakesItsInflectedForm) {
    // Russian has two forms of the month name, so the formatter has to look at the rest of the
    // picture, not just at MMMM.
    auto alone = platform::FormatDatePicture("ru-RU", "MMMM", kMorning);
    auto afterDay = platform::FormatDatePicture("ru-RU", "d MMMM", kMorning);
    ASSERT_TRUE(alone && afterDay);
    EXPECT_EQ(*alone, "май");
    EXPECT_EQ(*afterDay, "1 мая");
}

TEST(DateFormatTest, TimePictures) {
    struct Case { const char* Tag; const char* Picture; platform::TCalendarTime Time; const char* Expected; };
    // On the 12-hour clock both hour 0 and hour 12 print as 12, told apart by AM and PM, and 13:45
    // becomes 01:45. A single t gives the first letter of the day half.
    for (const Case& c : std::vector<Case>{
             {"en-US", "h:mm:ss tt", kMorning, "9:05:03 AM"},
             {"en-US", "hh:mm t", kAfternoon, "01:45 P"},
             {"en-US", "h tt", {2024, 5, 1, 0, 0, 0}, "12 AM"},
             {"en-US", "h tt", {2024, 5, 1, 12, 0, 0}, "12 PM"},
             {"fr-FR", "HH:mm:ss", kMorning, "09:05:03"},
             {"de-DE", "H 'Uhr' m", kAfternoon, "13 Uhr 45"},
             {"en-US", "H d M", kMorning, "9 d M"}}) { // date letters are plain text in a time
        SCOPED_TRACE(std::string(c.Tag) + " " + c.Picture);
        auto out = platform::FormatTimePicture(c.Tag, c.Picture, c.Time);
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(*out, c.Expected);
    }
}

TEST(DateFormatTest, RefusesUnknownLocalesAndInvalidValues) {
    EXPECT_FALSE(platform::FormatDatePicture("1234", "d", kMorning));
    EXPECT_FALSE(platform::FormatDatePicture("", "d", kMorning));
    // 2023 is no leap year, so 29 February is refused although the picture prints just the day.
    // The year 0 and, below, the hour 24 are refused too.
    EXPECT_FALSE(platform::FormatDatePicture("en-US", "d", {2023, 2, 29, 0, 0, 0}));
    EXPECT_FALSE(platform::FormatDatePicture("en-US", "d", {0, 1, 1, 0, 0, 0}));
    EXPECT_FALSE(platform::FormatTimePicture("1234", "H", kMorning));
    EXPECT_FALSE(platform::FormatTimePicture("en-US", "H", {2024, 5, 1, 24, 0, 0}));
}

TEST(LocaleInfoTest, DateAndTimeFactsMatchWindows) {
    struct Case { const char* Tag; const char* ShortDate; const char* LongDate; const char* Time;
                  const char* DateSep; const char* TimeSep; const char* Name; };
    for (const Case& c : std::vector<Case>{
             {"en-US", "M/d/yyyy", "dddd, MMMM d, yyyy", "h:mm:ss tt", "/", ":", "English (United States)"},
             {"fr-FR", "dd/MM/yyyy", "dddd d MMMM yyyy", "HH:mm:ss", "/", ":", "French (France)"},
             {"de-DE", "dd.MM.yyyy", "dddd, d. MMMM yyyy", "HH:mm:ss", ".", ":", "German (Germany)"}}) {
        SCOPED_TRACE(c.Tag);
        // The "?" stands in for a missing value, so a locale without the fact fails the comparison
        // instead of reading an empty optional.
        EXPECT_EQ(platform::LocaleShortDatePicture(c.Tag).value_or("?"), c.ShortDate);
        EXPECT_EQ(platform::LocaleLongDatePicture(c.Tag).value_or("?"), c.LongDate);
        EXPECT_EQ(platform::LocaleTimePicture(c.Tag).value_or("?"), c.Time);
        EXPECT_EQ(platform::LocaleDateSeparator(c.Tag).value_or("?"), c.DateSep);
        EXPECT_EQ(platform::LocaleTimeSeparator(c.Tag).value_or("?"), c.TimeSep);
        EXPECT_EQ(platform::LocaleLanguageName(c.Tag).value_or("?"), c.Name);
    }
}

TEST(LocaleInfoTest, UnknownLocaleHasNoFacts) {
    EXPECT_FALSE(platform::IsKnownLocale("1234"));
    EXPECT_FALSE(platform::IsKnownLocale(""));
    EXPECT_TRUE(platform::IsKnownLocale("fr-FR"));
    EXPECT_FALSE(platform::LocaleShortDatePicture("1234"));
    EXPECT_FALSE(platform::LocaleDateSeparator("1234"));
    EXPECT_FALSE(platform::LocaleLanguageName("1234"));
}
