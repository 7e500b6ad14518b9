/*
 * Converts each civil date to a day count from 0001-01-01 and back, so day, week and month
 * arithmetic, weekdays and week numbers become integer sums on that count. dayNumber and
 * dateFromDayNumber are the inverse pair the other helpers go through, while the ordering tests
 * compare fields directly. A month outside 1..12 is reported through showMessage, and time-zone
 * conversion uses env()'s zone when one is set, else the system zone.
 */
#include "dates.h"

#include <cstdio>

#include "env.h"

namespace tavrin {

namespace {

// Indexed by month - 1; daysInMonth raises February to 29 in leap years.
constexpr int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Floor division for the day-number arithmetic (works for negative numbers).
int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

bool isLeapYear(int32_t year) {
    // 1900 is divisible by 100 but not 400, so it is not a leap year; 2000 is.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int32_t daysInMonth(int32_t month, int32_t year) {
    if (month < 1 || month > 12) {
        char text[64];
        std::snprintf(text, sizeof text, "Error in daysinmonth: %d:%d", month, year);
        showMessage(text);
        return 31;
    }
    if (month == 2 && isLeapYear(year)) return 29;
    return kMonthDays[month - 1];
}

bool isValidDate(int32_t month, int32_t day, int32_t year) {
    // The month is range-checked first, so the daysInMonth call below never reports an error.
    if (month < 1 || month > 12 || year < kFirstYear || year > kLastYear || day < 1) return false;
    return day <= daysInMonth(month, year);
}

// Days from 0001-01-01, by the era arithmetic of the proleptic Gregorian calendar.
int64_t dayNumber(int32_t month, int32_t day, int32_t year) {
    // Years are counted from March, putting the leap day last; January and February belong to the
    // previous year.
    int64_t y = int64_t(year) - (month <= 2 ? 1 : 0);
    int64_t era = floorDiv(y, 400);
    int64_t yoe = y - era * 400;                                  // 0..399
    int64_t mp = (month + 9) % 12;                                // March = 0
    // March (mp 0) gives day - 1; January (mp 10) gives 1532 / 5 = 306 + day - 1.
    int64_t doy = (153 * mp + 2) / 5 + day - 1;                   // 0..365
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;          // 0..146096
    int64_t daysFrom0000_03_01 = era * 146097 + doe;
    // For 0001-01-01: y 0, era 0, mp 10, doy 306, doe 306, result 0.
    return daysFrom0000_03_01 - 306;   // 0000-03-01 is 306 days before 0001-01-01
}

Date dateFromDayNumber(int64_t n) {
    int64_t z = n + 306;
    int64_t era = floorDiv(z, 146097);
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int32_t day = int32_t(doy - (153 * mp + 2) / 5 + 1);
    // mp 10 and 11 are January and February of the next civil year, hence the + 1 on the year
    // below.
    int32_t month = int32_t(mp < 10 ? mp + 3 : mp - 9);
    int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return Date{month, day, int32_t(year)};
}

int32_t dayOfWeek(int32_t month, int32_t day, int32_t year) {
    // 0001-01-01 was a Monday.
    int64_t n = dayNumber(month, day, year);
    // Day 0 is a Monday, so n + 1 gives 1 for Monday; a negative remainder is lifted into 0..6.
    int64_t w = (n + 1) % 7;
    return int32_t(w < 0 ? w + 7 : w);
}

Date addDays(const Date& d, int64_t n) { return dateFromDayNumber(dayNumber(d) + n); }
Date nextDay(const Date& d) { return addDays(d, 1); }
Date previousDay(const Date& d) { return addDays(d, -1); }
Date addWeeks(int32_t n, const Date& d) { return addDays(d, int64_t(n) * 7); }

Date addMonths(int32_t n, const Date& d) {
    // January 2020 plus -1 gives m0 -1, year 2019, month 12; a day past the new month's end is
    // clamped, so January 31 plus 1 is February 29 in 2020.
    int64_t m0 = int64_t(d.month - 1) + n;
    int32_t year = int32_t(d.year + floorDiv(m0, 12));
    int32_t month = int32_t(m0 - floorDiv(m0, 12) * 12) + 1;
    int32_t dim = daysInMonth(month, year);
    return Date{month, d.day > dim ? dim : d.day, year};
}

int32_t daysBetween(const Date& date1, const Date& date2) {
    return int32_t(dayNumber(date2) - dayNumber(date1));
}

bool isBefore(const Date& a, const Date& b) {
    if (a.year != b.year) return a.year < b.year;
    if (a.month != b.month) return a.month < b.month;
    return a.day < b.day;
}

bool isOnOrBefore(const Date& a, const Date& b) { return !isBefore(b, a); }

bool isTimeBefore(int32_t hour1, int32_t minute1, int32_t hour2, int32_t minute2) {
    return hour1 != hour2 ? hour1 < hour2 : minute1 < minute2;
}

Date normalizeDate(int32_t month, int32_t day, int32_t year) {
    int64_t y = year;
    if (month <= 0) {
        // Month 0 gives back 1 and December of the previous year; month -12 gives back 2, December
        // two years back.
        int64_t back = (12 - int64_t(month)) / 12;
        month = int32_t(12 - ((12 - int64_t(month)) % 12));
        y -= back;
    } else if (month >= 13) {
        // Month 13 becomes January of the next year.
        y += (int64_t(month) - 1) / 12;
        month = int32_t((int64_t(month) - 1) % 12) + 1;
    }
    if (y < kFirstViewYear) y = kFirstViewYear;
    if (y > kLastViewYear) y = kLastViewYear;
    // Day 0 is the last day of the previous month, a day past the month's end
    // runs on into the next months: both are a day count from the first.
    return addDays(Date{month, 1, int32_t(y)}, int64_t(day) - 1);
}

std::optional<int32_t> weekNumber(const Date& d, WeekNumbering convention) {
    int32_t wd = dayOfWeek(d);
    int64_t n = dayNumber(d);
    if (convention == WeekNumbering::Iso8601) {
        if (wd != 1) return std::nullopt;
        // The week n..n+6 holds next year's January 4, so it is week 1 of the next year.
        if (n + 7 >= dayNumber(1, 5, d.year + 1)) return 1;
        int64_t jan4 = dayNumber(1, 4, d.year);
        // (weekday + 6) % 7 is the days since Monday; a Sunday January 4 puts the start 6 days
        // earlier.
        int64_t start = jan4 - (dayOfWeek(1, 4, d.year) + 6) % 7;
        int64_t week = (n - start) / 7 + 1;
        if (week < 1 || week > 53) return std::nullopt;
        return int32_t(week);
    }
    if (wd != 0) return std::nullopt;
    // The week n..n+6 reaches next year's January 1, so it counts as week 1.
    if (n + 7 > dayNumber(1, 1, d.year + 1)) return 1;
    int64_t jan1 = dayNumber(1, 1, d.year);
    int64_t start = jan1 - dayOfWeek(1, 1, d.year);
    int64_t week = (n - start) / 7 + 1;
    if (week < 1 || week > 53) return std::nullopt;
    return int32_t(week);
}

DateTime localToUtc(const DateTime& local) {
    return (env().timeZone ? *env().timeZone : systemTimeZone()).localToUtc(local);
}

DateTime utcToLocal(const DateTime& utc) {
    return (env().timeZone ? *env().timeZone : systemTimeZone()).utcToLocal(utc);
}

}  // namespace tavrin
