/*
 * Converts between calendar fields and a day count with a fraction, where 0 is 1899-12-30 and the
 * fraction is the time of day. Both directions go through a whole day number counted from
 * 0001-01-01. The current time takes the same path: the clock's seconds become local calendar
 * fields, which are then encoded like any other date.
 */
#include "foundation/base/DateTime.h"

#include "platform/Clock.h"

#include <cmath>
#include <ctime>

namespace {

// The row is chosen by IsLeap and the column by month from 1 to 12; column 0 is only padding.
constexpr int kDaysBeforeMonth[2][13] = {
    {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Days from 0001-01-01 to the date.
int64_t DayNumber(int year, int month, int day) {
    int64_t y = year - 1;
    return y * 365 + y / 4 - y / 100 + y / 400 + kDaysBeforeMonth[IsLeap(year)][month] + day - 1;
}

constexpr int64_t kDay1899_12_30 = 693593; // DayNumber(1899, 12, 30)

} // namespace

// The month is tested before DaysInMonth runs, because that function indexes its array with month
// - 1 unchecked.
bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

bool TryEncodeDateTime(const TDateParts& p, TDateTime& out) {
    if (!IsValidDate(p.Year, p.Month, p.Day))
        return false;
    if (p.Hour < 0 || p.Hour > 23 || p.Minute < 0 || p.Minute > 59 || p.Second < 0 ||
        p.Second > 59 || p.Millisecond < 0 || p.Millisecond > 999)
        return false;
    // Negative for dates before the epoch: 1899-12-29 06:00 has days -1 and time 0.25, and is
    // stored as -1.25.
    double days = static_cast<double>(DayNumber(p.Year, p.Month, p.Day) - kDay1899_12_30);
    double time = (((p.Hour * 60.0 + p.Minute) * 60.0 + p.Second) * 1000.0 + p.Millisecond) / 86400000.0;
    // Before the epoch the fraction still counts forward from midnight.
    out = days >= 0 ? days + time : days - time;
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateParts p;
    p.Year = year;
    p.Month = month;
    p.Day = day;
    TDateTime out = 0;
    return TryEncodeDateTime(p, out) ? out : 0;
}

TDateParts DecodeDateTime(TDateTime value) {
    TDateParts p;
    // Outside years 1 to 9999 (or not a number) there is no date to give.
    if (!(value >= -693594.0 && value < 2958466.0))
        return p;
    double whole = std::trunc(value);
    double frac = std::fabs(value - whole);
    // Rounding hides the small errors of binary fractions, but can give a full 86400000, which
    // would read as hour 24.
    int64_t ms = std::llround(frac * 86400000.0);
    if (ms >= 86400000) {
        ms -= 86400000;
        whole += value >= 0 ? 1 : -1;
    }
    int64_t n = static_cast<int64_t>(whole) + kDay1899_12_30; // days since 0001-01-01
    p.DayOfWeek = static_cast<int>(((n + 1) % 7 + 7) % 7) + 1;   // 0001-01-01 was a Monday
    // Splits the days into cycles of 400, 100, 4 and 1 years. The last day of a long cycle would
    // count as a fifth part, hence the limits of 3: day 146096 gives y100 = 3, y4 = 24, y1 = 3 and
    // r = 365, which is 0400-12-31.
    int64_t y400 = n / 146097, r = n % 146097;
    int64_t y100 = r / 36524;
    if (y100 == 4)
        y100 = 3;
    r -= y100 * 36524;
    int64_t y4 = r / 1461;
    r -= y4 * 1461;
    int64_t y1 = r / 365;
    if (y1 == 4)
        y1 = 3;
    r -= y1 * 365;
    p.Year = static_cast<int>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
    int leap = IsLeap(p.Year);
    // Searches back from December for the month that starts on or before day r; in a leap year r =
    // 59 stops at February, day 29.
    int month = 12;
    while (month > 1 && kDaysBeforeMonth[leap][month] > r)
        --month;
    p.Month = month;
    p.Day = static_cast<int>(r - kDaysBeforeMonth[leap][month] + 1);
    p.Hour = static_cast<int>(ms / 3600000);
    p.Minute = static_cast<int>(ms / 60000 % 60);
    p.Second = static_cast<int>(ms / 1000 % 60);
    p.Millisecond = static_cast<int>(ms % 1000);
    return p;
}

TDateTime UnixTimeToLocalDateTime(int64_t seconds, int32_t nanoseconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    TDateParts p;
    p.Year = local.tm_year + 1900;
    p.Month = local.tm_mon + 1;
    p.Day = local.tm_mday;
    p.Hour = local.tm_hour;
    p.Minute = local.tm_min;
    // tm_sec can be 60 in a leap second, which TryEncodeDateTime would refuse, leaving the result
    // 0.
    p.Second = local.tm_sec > 59 ? 59 : local.tm_sec;
    p.Millisecond = nanoseconds / 1000000;
    TDateTime out = 0;
    TryEncodeDateTime(p, out);
    return out;
}

TDateTime Now() {
    const int64_t ns = platform::WallClockNanoseconds();
    return UnixTimeToLocalDateTime(ns / 1000000000, static_cast<int32_t>(ns % 1000000000));
}
