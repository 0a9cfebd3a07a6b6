#pragma once

#include <optional>
#include <string>

// Dates and times written with a Windows-style picture for a locale, named
// by its language tag. Texts are UTF-8.
namespace platform {

struct TCalendarTime {
    int Year = 0, Month = 0, Day = 0;
    int Hour = 0, Minute = 0, Second = 0;
};

// The date written with a date picture: d dd (day), ddd dddd (weekday name,
// abbreviated and full), M MM (month number), MMM MMMM (month name,
// abbreviated and full; the form used after a day number when the picture
// has one), y yy (year in the century), yyy and longer (full year), g gg
// (era). Text in single quotes is literal, '' is a quote; everything else is
// copied. None for an unknown locale or an invalid date.
std::optional<std::string> FormatDatePicture(const std::string& tag, const std::string& picture,
                                             const TCalendarTime& time);

// The time written with a time picture: h hh (12-hour), H HH (24-hour), m mm,
// s ss, t (first character of the am/pm designator), tt (the designator);
// quoting as for dates. None for an unknown locale or an invalid time.
std::optional<std::string> FormatTimePicture(const std::string& tag, const std::string& picture,
                                             const TCalendarTime& time);

} // namespace platform
