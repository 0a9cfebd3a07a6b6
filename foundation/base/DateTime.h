#pragma once

#include <cstdint>

// A date-time as the settings and file formats keep it: days since
// 30 December 1899 with the time of day as the fraction.
using TDateTime = double;

struct TDateParts {
    int Year = 0, Month = 0, Day = 0;
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
    int DayOfWeek = 0; // 1 Sunday to 7 Saturday
};

bool IsValidDate(int year, int month, int day);
// False (and the output untouched) for an invalid date or time.
bool TryEncodeDateTime(const TDateParts& parts, TDateTime& out);
TDateTime EncodeDate(int year, int month, int day); // 0 for an invalid date
TDateParts DecodeDateTime(TDateTime value);

// The current local date-time.
TDateTime Now();

// Seconds since 1970-01-01 UTC, as file systems keep time stamps, to local time.
TDateTime UnixTimeToLocalDateTime(int64_t seconds, int32_t nanoseconds = 0);
