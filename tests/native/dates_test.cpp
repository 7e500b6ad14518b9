/*
 * Checks the calendar's date arithmetic: leap years and month lengths, the range of valid dates,
 * and day numbers that start at 0 on 1/1/1. A walk over every date up to 2200 checks that
 * weekdays, day steps and the number-to-date round trip agree, with 0 meaning Sunday. Further
 * checks cover differences and comparisons, stepping by weeks and months, and the wrapping of
 * out-of-range months and days. Week numbers are compared with the C library, and local time is
 * converted to UTC and back through the TZ rules, so results depend on TZ being America/New_York.
 */
#include <gtest/gtest.h>

#include "common/dates.h"
#include "support/test_env.h"

using namespace tavrin;

TEST(Dates, LeapYearsAndMonthLengths) {
    EXPECT_FALSE(isLeapYear(1900));
    EXPECT_FALSE(isLeapYear(2100));
    EXPECT_TRUE(isLeapYear(2000));
    EXPECT_TRUE(isLeapYear(2024));
    EXPECT_EQ(daysInMonth(2, 2024), 29);
    EXPECT_EQ(daysInMonth(2, 2023), 28);
    EXPECT_EQ(daysInMonth(4, 2023), 30);
}

TEST(Dates, MonthOutOfRangeReportsAndStaysUsable) {
    test::TestEnv t;
    // An impossible month is reported but still answers 31, so callers can go on.
    EXPECT_EQ(daysInMonth(13, 2024), 31);
    ASSERT_EQ(t.prompt.shown.size(), 1u);
    EXPECT_EQ(t.prompt.shown[0], "Error in daysinmonth: 13:2024");
    EXPECT_FALSE(isValidDate(13, 1, 2024));   // the guard itself never reports
    EXPECT_EQ(t.prompt.shown.size(), 1u);
}

// Valid years run from 1 through 2200; day 0 and year 0 are refused.
TEST(Dates, Validity) {
    EXPECT_FALSE(isValidDate(2, 29, 2023));
    EXPECT_TRUE(isValidDate(2, 29, 2024));
    EXPECT_TRUE(isValidDate(12, 31, 2200));
    EXPECT_FALSE(isValidDate(1, 1, 2201));
    EXPECT_FALSE(isValidDate(1, 1, 0));
    EXPECT_FALSE(isValidDate(1, 0, 2000));
}

// Day numbers against a plain day-by-day walk over every date of 1..2200:
// weekday, next/previous day and the round trip must agree everywhere.
TEST(Dates, DayNumbersWalkEveryDate) {
    Date d{1, 1, 1};
    int64_t n = dayNumber(d);
    EXPECT_EQ(n, 0);
    int weekday = 1;   // January 1 of the year 1 was a Monday (proleptic Gregorian)
    while (d.year <= 2200) {
        ASSERT_EQ(dayNumber(d), n) << d.month << "/" << d.day << "/" << d.year;
        ASSERT_EQ(dateFromDayNumber(n), d);
        ASSERT_EQ(dayOfWeek(d), weekday);
        Date next{d.month, d.day + 1, d.year};
        // An overflowing day rolls into the next month, and month 13 rolls into January of the
        // next year.
        if (next.day > daysInMonth(d.month, d.year)) next = {d.month + 1, 1, d.year};
        if (next.month > 12) next = {1, 1, d.year + 1};
        ASSERT_EQ(nextDay(d), next);
        ASSERT_EQ(previousDay(next), d);
        d = next;
        ++n;
        // Weekdays count 0..6 with Sunday as 0, as the check of 12/13/2026 below confirms.
        weekday = (weekday + 1) % 7;
    }
    EXPECT_EQ(dayOfWeek(12, 13, 2026), 0);   // a Sunday
}

TEST(Dates, Differences) {
    // 2/28/2023 to 2/28/2024 is 365 days, plus 2/29 and 3/1 of the leap year, giving 367.
    EXPECT_EQ(daysBetween({2, 28, 2023}, {3, 1, 2024}), 367);
    EXPECT_EQ(daysBetween({3, 1, 2024}, {2, 28, 2023}), -367);
    EXPECT_EQ(daysBetween({2, 29, 2024}, {2, 28, 2025}), 365);
    // 1900 is not a leap year, so the century holds 24 leap days: 100*365 + 24 = 36524.
    EXPECT_EQ(daysBetween({1, 1, 1900}, {1, 1, 2000}), 36524);
    EXPECT_TRUE(isBefore({12, 31, 2023}, {1, 1, 2024}));
    EXPECT_FALSE(isBefore({1, 1, 2024}, {1, 1, 2024}));
    EXPECT_TRUE(isOnOrBefore({1, 1, 2024}, {1, 1, 2024}));
    EXPECT_TRUE(isTimeBefore(8, 59, 9, 0));
    EXPECT_FALSE(isTimeBefore(9, 0, 9, 0));
}

TEST(Dates, SteppingByWeeksAndMonths) {
    // Adding months keeps the day where it fits and otherwise clamps it to the month's last day:
    // 1/31 plus 1 month gives 2/29 in 2024.
    EXPECT_EQ(addMonths(1, {1, 31, 2024}), (Date{2, 29, 2024}));
    EXPECT_EQ(addMonths(12, {2, 29, 2024}), (Date{2, 28, 2025}));
    EXPECT_EQ(addMonths(25, {11, 30, 2023}), (Date{12, 30, 2025}));
    EXPECT_EQ(addWeeks(1, {12, 28, 2023}), (Date{1, 4, 2024}));
    EXPECT_EQ(addWeeks(60, {1, 1, 2024}), addDays({1, 1, 2024}, 420));
    EXPECT_EQ(previousDay({1, 1, 1900}), (Date{12, 31, 1899}));
    EXPECT_EQ(nextDay({2, 28, 2100}), (Date{3, 1, 2100}));
}

TEST(Dates, NormalizeForNavigation) {
    // Month 0 is December of the year before, -11 is January of the year before and -12 is
    // December two years back. Overflowing days carry forward: 2/60/2023 is 31 days past
    // February's 28, which lands on 4/1. Year 1500 is raised to 1800, yet 1/0/1800 still steps
    // back into 1799.
    struct Case { int m, d, y; Date expected; } cases[] = {
        {13, 1, 2200, {1, 1, 2200}},
        {12, 32, 2200, {1, 1, 2201}},
        {0, 15, 2024, {12, 15, 2023}},
        {3, 0, 2024, {2, 29, 2024}},
        {-11, 1, 2024, {1, 1, 2023}},
        {-12, 1, 2024, {12, 1, 2022}},
        {25, 1, 2024, {1, 1, 2026}},
        {1, 0, 1800, {12, 31, 1799}},
        {1, -30, 2024, {12, 1, 2023}},
        {2, 60, 2023, {4, 1, 2023}},
        {6, 1, 1500, {6, 1, 1800}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizeDate(c.m, c.d, c.y), c.expected) << c.m << "/" << c.d << "/" << c.y;
}

TEST(Dates, WeekNumbers) {
    using W = WeekNumbering;
    // A number comes back only on the first day of a week: a Monday for ISO and a Sunday for North
    // American. 12/29/2014, a Monday, already belongs to week 1 of 2015.
    EXPECT_EQ(weekNumber({12, 29, 2014}, W::Iso8601), 1);
    EXPECT_EQ(weekNumber({12, 22, 2014}, W::Iso8601), 52);
    EXPECT_EQ(weekNumber({12, 28, 2014}, W::NorthAmerican), 1);
    EXPECT_EQ(weekNumber({12, 21, 2014}, W::NorthAmerican), 52);
    EXPECT_EQ(weekNumber({12, 30, 2014}, W::Iso8601), std::nullopt);   // a Tuesday
    EXPECT_EQ(weekNumber({12, 30, 2014}, W::NorthAmerican), std::nullopt);
    EXPECT_EQ(weekNumber({12, 28, 2020}, W::Iso8601), 53);             // 2020 has 53 ISO weeks
    EXPECT_EQ(weekNumber({1, 4, 2021}, W::Iso8601), 1);
    EXPECT_EQ(weekNumber({1, 1, 2023}, W::NorthAmerican), 1);
}

// Every ISO week number of 1900..2100 agrees with the C library's %V.
TEST(Dates, IsoWeeksMatchTheCLibrary) {
    for (int64_t n = dayNumber(1, 1, 1900); n < dayNumber(1, 1, 2100); ++n) {
        Date d = dateFromDayNumber(n);
        // Only Mondays are compared, since the ISO numbering answers only there.
        if (dayOfWeek(d) != 1) continue;
        std::tm tm{};
        tm.tm_year = d.year - 1900;
        tm.tm_mon = d.month - 1;
        tm.tm_mday = d.day;
        tm.tm_wday = 1;
        // %V takes the year, weekday and day of the year from tm, so those fields are filled in by
        // hand.
        tm.tm_yday = int(dayNumber(d) - dayNumber(1, 1, d.year));
        char text[8];
        std::strftime(text, sizeof text, "%V", &tm);
        ASSERT_EQ(weekNumber(d, WeekNumbering::Iso8601), std::atoi(text))
            << d.month << "/" << d.day << "/" << d.year;
    }
}

TEST(Dates, LocalAndUtcThroughTheZoneRules) {
    // The tests run with TZ=America/New_York.
    DateTime summer{{7, 1, 2024}, 8, 30, 0};
    // In July the offset is UTC-4, so 8:30 becomes 12:30; in January it is UTC-5, so 22:00 becomes
    // 03:00 of the next day.
    DateTime u = localToUtc(summer);
    EXPECT_EQ(u.date, (Date{7, 1, 2024}));
    EXPECT_EQ(u.hour, 12);
    EXPECT_EQ(u.minute, 30);
    DateTime winter{{1, 1, 2024}, 22, 0, 0};
    u = localToUtc(winter);
    EXPECT_EQ(u.date, (Date{1, 2, 2024}));
    EXPECT_EQ(u.hour, 3);
    DateTime back = utcToLocal(u);
    EXPECT_EQ(back.date, winter.date);
    EXPECT_EQ(back.hour, 22);
}
