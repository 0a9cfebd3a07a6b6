/*
 * Converts dates to day numbers and back, and checks that impossible dates and numbers out of
 * range are turned down.
 */
#include "foundation/base/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(DateTimeTest, EncodeDecodeRoundTrip) {
    // Serial counts days from 30 December 1899, with the time as a fraction: noon on 1 January
    // 1900 is 2.5. Dow runs from 1 for Sunday to 7 for Saturday.
    struct Case { int Y, M, D, h, m, s; double Serial; int Dow; };
    for (const Case& c : std::vector<Case>{
             {1899, 12, 30, 0, 0, 0, 0.0, 7},
             {1900, 1, 1, 12, 0, 0, 2.5, 2},
             {2024, 5, 1, 9, 5, 3, 45413.0 + (9 * 3600 + 5 * 60 + 3) / 86400.0, 4},
             {2000, 2, 29, 23, 59, 59, 36585.0 + 86399 / 86400.0, 3},
             {1, 1, 1, 0, 0, 0, -693593.0, 2}}) {
        SCOPED_TRACE(c.Y);
        TDateParts p;
        p.Year = c.Y; p.Month = c.M; p.Day = c.D; p.Hour = c.h; p.Minute = c.m; p.Second = c.s;
        // Starts at -1 because 0 is a correct result for the first case.
        TDateTime v = -1;
        ASSERT_TRUE(TryEncodeDateTime(p, v));
        EXPECT_NEAR(v, c.Serial, 1e-9);
        TDateParts back = DecodeDateTime(v);
        EXPECT_EQ(back.Year, c.Y);
        EXPECT_EQ(back.Month, c.M);
        EXPECT_EQ(back.Day, c.D);
        EXPECT_EQ(back.Hour, c.h);
        EXPECT_EQ(back.Minute, c.m);
        EXPECT_EQ(back.Second, c.s);
        EXPECT_EQ(back.DayOfWeek, c.Dow);
    }
}

TEST(DateTimeTest, RejectsInvalidDates) {
    EXPECT_FALSE(IsValidDate(2023, 2, 29));
    EXPECT_TRUE(IsValidDate(2024, 2, 29));
    // A century year is a leap year only when 400 divides it.
    EXPECT_FALSE(IsValidDate(1900, 2, 29));
    EXPECT_FALSE(IsValidDate(2024, 13, 1));
    // The 0 is also the number of 30 December 1899, so it does not prove an error by itself.
    EXPECT_EQ(EncodeDate(2024, 4, 31), 0);
}

TEST(DateTimeTest, DecodingANonDateGivesZeroParts) {
    // 2958465 is 31 December 9999, so 2958466 is the first day too late.
    for (double v : {std::nan(""), 1e300, -1e300, 2958466.0}) {
        TDateParts p = DecodeDateTime(v);
        EXPECT_EQ(p.Year, 0);
        EXPECT_EQ(p.Month, 0);
    }
    EXPECT_EQ(DecodeDateTime(2958465.5).Year, 9999);
}
