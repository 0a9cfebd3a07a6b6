/*
 * Checks date and time text that depends on a locale, and the ISO functions beside it. The
 * expansion of locale tokens such as ddddd is tested alone first, then as part of formatting whole
 * dates. The fixture sets the user locale to en-US before a test and clears it afterwards, because
 * formatting falls back on it when a caller names no locale or one without data. The ISO tests run
 * without the fixture and set no user locale.
 */
#include "foundation/text/LocaleDates.h"

#include "platform/Environment.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int32_t kEnglishUS = 0x0409;
constexpr int32_t kFrench = 0x040C;
constexpr int32_t kGerman = 0x0407;
constexpr int32_t kUnknownLocale = 0x7777; // no tag, so no locale data

// An impossible date is reported as a failure and still yields a value: the ASSERT macros return
// without one, so they cannot be used in a function that returns something.
TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    TDateParts p;
    p.Year = year;
    p.Month = month;
    p.Day = day;
    p.Hour = hour;
    p.Minute = minute;
    p.Second = second;
    TDateTime out = 0;
    EXPECT_TRUE(TryEncodeDateTime(p, out));
    return out;
}

// Every test runs with a known user locale, never the machine's.
class LocaleDatesTest : public testing::Test {
protected:
    void SetUp() override { platform::SetUserLocaleTagOverride("en-US"); }
    void TearDown() override { platform::SetUserLocaleTagOverride(""); }
};

std::string Format(const std::string& format, int32_t locale, TDateTime value) {
    std::string out = "untouched";
    FormatDateTimeByLocale(out, format, locale, value);
    return out;
}

} // namespace

TEST_F(LocaleDatesTest, ExpandsTokensOutsideQuotes) {
    struct Case { const char* Format; int32_t Locale; const char* Expected; };
    // Five d's stand for the short date, six for the long date and five t's for the time, while a
    // run of another length, such as seven d's, stays. An unquoted slash turns into the locale's
    // date separator, which makes dd/MM/yy into dd.MM.yy for German.
    for (const Case& c : std::vector<Case>{
             {"ddddd", kEnglishUS, "M/d/yyyy"},
             {"dddddd", kEnglishUS, "dddd, MMMM d, yyyy"},
             {"ttttt", kEnglishUS, "h:mm:ss am/pm"},
             {"ddddd ttttt", kGerman, "dd.MM.yyyy HH:mm:ss"},
             {"dd/MM/yy", kGerman, "dd.MM.yy"},
             {"HH:mm", kEnglishUS, "HH:mm"},
             {"dddd dd ddddddd", kEnglishUS, "dddd dd ddddddd"},   // other runs stay
             {"'ddddd /' ddddd", kFrench, "'ddddd /' dd/MM/yyyy"}, // quoted part copied
             {"xddddd", kEnglishUS, "xddddd"},                     // one run with the x
             {"", kEnglishUS, ""}}) {
        SCOPED_TRACE(c.Format);
        std::string out;
        ExpandLocaleFormatTokens(c.Format, out, c.Locale);
        EXPECT_EQ(out, c.Expected);
    }
    std::string out;
    ExpandLocaleFormatTokens("ddddd", out);
    EXPECT_EQ(out, "M/d/yyyy") << "the user's locale by default";
}

TEST_F(LocaleDatesTest, FormatsDatesAndTimes) {
    // An afternoon time tells the 12-hour clock (1:45) from the 24-hour one (13:45), and a
    // one-digit day and month show whether a leading zero is added.
    const TDateTime may1 = At(2024, 5, 1, 13, 45, 30);
    struct Case { const char* Format; int32_t Locale; const char* Expected; };
    // An empty format gives the short date here, although expanding an empty format above gives an
    // empty string.
    for (const Case& c : std::vector<Case>{
             {"", kEnglishUS, "5/1/2024"},
             {"ddddd", kGerman, "01.05.2024"},
             {"dddddd", kGerman, "Mittwoch, 1. Mai 2024"},
             {"ddddd ttttt", kEnglishUS, "5/1/2024 1:45:30 PM"}, // regression: not "am/pm" as text
             {"ttttt", kFrench, "13:45:30"},
             {"dddd, d MMMM yyyy 'at' h:mm tt", kEnglishUS, "Wednesday, 1 May 2024 at 1:45 PM"},
             {"HH:mm dd.MM.", kGerman, "13:45 01.05."},
             {"'%s %d' d h", kEnglishUS, "%s %d 1 1"}, // quoted text is never a placeholder
             {"yyyy-MM-dd HH:mm", kUnknownLocale, "2024-05-01 13:45"}}) { // the user's locale stands in
        SCOPED_TRACE(c.Format);
        EXPECT_EQ(Format(c.Format, c.Locale, may1), c.Expected);
    }
}

TEST_F(LocaleDatesTest, FrenchFirstOfTheMonth) {
    struct Case { const char* Format; TDateTime Value; const char* Expected; };
    // Only a d standing alone becomes 1er, and just on the first. The row with six d's shows that
    // this also holds for a d that comes from expansion: the French long date is dddd d MMMM yyyy.
    for (const Case& c : std::vector<Case>{
             {"d MMMM yyyy", At(2024, 5, 1), "1er mai 2024"},
             {"d MMMM yyyy", At(2024, 5, 2), "2 mai 2024"},
             {"dddd d MMMM yyyy", At(2024, 5, 1), "mercredi 1er mai 2024"},
             {"dddddd", At(2024, 5, 1), "mercredi 1er mai 2024"},
             {"dd/MM/yyyy", At(2024, 5, 1), "01/05/2024"}, // only a lone d
             {"'le d' d", At(2024, 5, 1), "le d 1er"},
             {"'~d' d", At(2024, 5, 1), "~d 1er"},
             {"d MMMM HH:mm", At(2024, 5, 1, 8, 30), "1er mai 08:30"}}) {
        SCOPED_TRACE(c.Format);
        EXPECT_EQ(Format(c.Format, kFrench, c.Value), c.Expected);
    }
    EXPECT_EQ(Format("d MMMM", kEnglishUS, At(2024, 5, 1)), "1 May");
    platform::SetUserLocaleTagOverride("fr-FR");
    EXPECT_EQ(Format("d MMMM", kLocaleUserDefault, At(2024, 5, 1)), "1er mai")
        << "the user's language decides for the user default";
}

TEST_F(LocaleDatesTest, Wrappers) {
    std::string out;
    FormatShortDate(out, At(2024, 5, 1, 9, 5, 3));
    EXPECT_EQ(out, "5/1/2024");
    FormatShortDateTime(out, At(2024, 5, 1, 9, 5, 3));
    EXPECT_EQ(out, "5/1/2024 9:05:03 AM");
    FormatLocaleDateTime("d MMMM yyyy", kFrench, out, At(2024, 5, 1));
    EXPECT_EQ(out, "1er mai 2024");
}

TEST_F(LocaleDatesTest, LocaleStrings) {
    struct Case { int32_t Locale; TLocaleInfo Info; const char* Expected; };
    for (const Case& c : std::vector<Case>{
             {kEnglishUS, TLocaleInfo::ShortDate, "M/d/yyyy"},
             {kFrench, TLocaleInfo::LongDate, "dddd d MMMM yyyy"},
             {kGerman, TLocaleInfo::TimeFormat, "HH:mm:ss"},
             {kGerman, TLocaleInfo::DateSeparator, "."},
             {kFrench, TLocaleInfo::TimeSeparator, ":"},
             {kFrench, TLocaleInfo::DecimalSeparator, ","},
             {kEnglishUS, TLocaleInfo::ThousandSeparator, ","},
             {kGerman, TLocaleInfo::LanguageName, "German (Germany)"},
             {kLocaleUserDefault, TLocaleInfo::ShortDate, "M/d/yyyy"}}) {
        SCOPED_TRACE(static_cast<int>(c.Info));
        std::string text;
        GetLocaleString(c.Locale, c.Info, text);
        EXPECT_EQ(text, c.Expected);
    }
    // An unknown locale is no error for this call: it leaves the caller's text alone.
    // GetLocaleChar has no earlier value to keep and returns 0 instead.
    std::string text = "kept";
    GetLocaleString(kUnknownLocale, TLocaleInfo::ShortDate, text);
    EXPECT_EQ(text, "kept");

    EXPECT_EQ(GetLocaleChar(kGerman, TLocaleInfo::DateSeparator), u'.');
    EXPECT_EQ(GetLocaleChar(kFrench, TLocaleInfo::DecimalSeparator), u',');
    EXPECT_EQ(GetLocaleChar(kUnknownLocale, TLocaleInfo::DecimalSeparator), 0);
}

// Settings keep these numbers, so the formula stays as it is, including its
// dip of up to 6 across the end of a year (31 December is 403 into its
// year, 1 January 397 into the next).
TEST(LocaleDatesIsoTest, ApproxDayNumber) {
    // The time of day does not count: 23:59 on 1 May 2024 gives 738760 + 155 + 1 = 738916.
    EXPECT_EQ(ApproxDayNumber(At(2024, 5, 1, 23, 59)), 2024 * 365 + 5 * 31 + 1);
    EXPECT_EQ(ApproxDayNumber(At(2024, 1, 1)) - ApproxDayNumber(At(2023, 12, 31)), -6);
    // 31 January adds 31 + 31 = 62 to the year's share and 1 February adds 62 + 1 = 63, so these
    // days stay in order although a month is taken as 31 days.
    EXPECT_LT(ApproxDayNumber(At(2024, 1, 31)), ApproxDayNumber(At(2024, 2, 1)));
    // Six months count as 186 however long they are; the calendar has 184 days here.
    EXPECT_EQ(ApproxDayNumber(At(2024, 11, 1)) - ApproxDayNumber(At(2024, 5, 1)), 6 * 31);
}

TEST(LocaleDatesIsoTest, FormatIsoDateTime) {
    std::string text;
    // The Z is appended without any shift of the hour: 9 goes in and 09 comes out.
    FormatIsoDateTime(text, At(2024, 5, 1, 9, 5, 3));
    EXPECT_EQ(text, "2024-05-01T09:05:03Z");
    FormatIsoDateTime(text, At(987, 12, 31, 23, 59, 59));
    EXPECT_EQ(text, "987-12-31T23:59:59Z") << "the year as a plain number";
}

TEST(LocaleDatesIsoTest, ParseIsoDateTime) {
    struct Case { const char* Text; bool Ok; TDateTime Expected; };
    // Separators may be absent, but eight date digits, a T and six time digits are required. A
    // fraction is dropped: .250 gives the same value as no fraction, within a tolerance far
    // smaller than a quarter of a second. An offset such as +02:00 is refused, not ignored.
    for (const Case& c : std::vector<Case>{
             {"2024-05-01T13:45:30Z", true, At(2024, 5, 1, 13, 45, 30)},
             {"2024-05-01T13:45:30.250", true, At(2024, 5, 1, 13, 45, 30)},
             {"20240501T134530", true, At(2024, 5, 1, 13, 45, 30)},
             {"2024-5-1T13:45:30", false, 0},      // 7 date digits
             {"2024-05-01 13:45:30", false, 0},    // no T
             {"2024-02-30T00:00:00Z", false, 0},   // no such day
             {"2024-05-01T24:00:00Z", false, 0},   // no such hour
             {"2024-05-01T13:45Z", false, 0},      // 4 time digits
             {"2024-05-01T13:45:30+02:00", false, 0},
             {"2024-0a-01T13:45:30Z", false, 0},
             {"", false, 0}}) {
        SCOPED_TRACE(c.Text);
        TDateTime value = -1;
        EXPECT_EQ(ParseIsoDateTime(c.Text, value), c.Ok);
        if (c.Ok)
            EXPECT_NEAR(value, c.Expected, 1e-9);
        else
            EXPECT_EQ(value, -1) << "untouched on failure";
    }
    std::string text;
    FormatIsoDateTime(text, At(2024, 12, 31, 0, 0, 1));
    TDateTime back = 0;
    ASSERT_TRUE(ParseIsoDateTime(text, back));
    EXPECT_NEAR(back, At(2024, 12, 31, 0, 0, 1), 1e-9);
}
