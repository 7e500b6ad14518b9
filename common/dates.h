// Civil dates and wall-clock times.
//
// A date is three plain integers (month 1..12, day, four-digit year), always in
// that order; times are an hour and a minute. All arithmetic is proleptic
// Gregorian and goes through day numbers, so every helper is O(1).
#pragma once

#include <cstdint>
#include <optional>

namespace tavrin {

struct Date {
    int32_t month = 0;
    int32_t day = 0;
    int32_t year = 0;
    friend bool operator==(const Date& a, const Date& b) {
        return a.month == b.month && a.day == b.day && a.year == b.year;
    }
    friend bool operator!=(const Date& a, const Date& b) { return !(a == b); }
};

// Local or UTC date and time with minute resolution (seconds where a stamp has them).
struct DateTime {
    Date date;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
};

constexpr int32_t kFirstYear = 1;         // events may lie in 1..2200
constexpr int32_t kLastYear = 2200;
constexpr int32_t kFirstViewYear = 1800;  // the views navigate within 1800..2200
constexpr int32_t kLastViewYear = 2200;

bool isLeapYear(int32_t year);
// 28..31. A month outside 1..12 reports "Error in daysinmonth: %d:%d" through the
// prompt seam and returns 31 so that callers never index out of range.
int32_t daysInMonth(int32_t month, int32_t year);
bool isValidDate(int32_t month, int32_t day, int32_t year);
inline bool isValidDate(const Date& d) { return isValidDate(d.month, d.day, d.year); }

// Day number: days since the civil date 0001-01-01 (= 0), proleptic Gregorian.
// Defined for any month 1..12 and day 1..31 of any year (no validity check).
int64_t dayNumber(int32_t month, int32_t day, int32_t year);
inline int64_t dayNumber(const Date& d) { return dayNumber(d.month, d.day, d.year); }
Date dateFromDayNumber(int64_t n);

// 0 Sunday .. 6 Saturday.
int32_t dayOfWeek(int32_t month, int32_t day, int32_t year);
inline int32_t dayOfWeek(const Date& d) { return dayOfWeek(d.month, d.day, d.year); }

Date nextDay(const Date& d);
Date previousDay(const Date& d);
Date addDays(const Date& d, int64_t n);
Date addWeeks(int32_t n, const Date& d);
Date addMonths(int32_t n, const Date& d);
// date2 - date1 in days.
int32_t daysBetween(const Date& date1, const Date& date2);
bool isBefore(const Date& date1, const Date& date2);
bool isOnOrBefore(const Date& date1, const Date& date2);
bool isTimeBefore(int32_t hour1, int32_t minute1, int32_t hour2, int32_t minute2);

// Navigation: carries any month/day overflow into the neighbouring months and
// years; the year is clamped to 1800..2200 after the month carry and before the
// day carry, so a result may still lie in 1799 or 2201.
Date normalizeDate(int32_t month, int32_t day, int32_t year);

enum class WeekNumbering { Iso8601, NorthAmerican };
// 1..53, or nothing when the date does not start a week of the convention.
std::optional<int32_t> weekNumber(const Date& d, WeekNumbering convention);

// Conversion between local wall-clock time and UTC through the time-zone seam.
DateTime localToUtc(const DateTime& local);
DateTime utcToLocal(const DateTime& utc);

}  // namespace tavrin
