/*
 * Tests the built-in holidays in four parts: fixed dates from the computed rules, and the same
 * rules rebuilt day by day over four centuries. It also checks the table's names and the rule
 * fields copied into an event, and adding the holidays to an event table with its duplicate
 * prompt. A test environment supplies a set clock and scripted prompt answers, and records each
 * prompt shown.
 */
#include "common/holidays.h"

#include <gtest/gtest.h>

#include "common/occurrence.h"
#include "support/test_env.h"

namespace tavrin {
namespace {

// Formats as month/day/year without zero padding, so rows compare as plain strings such as
// 3/31/2024.
std::string show(const Date& d) {
    return std::to_string(d.month) + "/" + std::to_string(d.day) + "/" + std::to_string(d.year);
}

TEST(Holidays, DatesOfTheComputedRules) {
    const struct { int32_t code, year; const char* date; } rows[] = {
        {10, 2024, "3/31/2024"}, {10, 2025, "4/20/2025"}, {10, 2038, "4/25/2038"},
        {10, 2285, "3/22/2285"}, {10, 1818, "3/22/1818"}, {10, 1943, "4/25/1943"},
        {2, 2024, "2/14/2024"},  {15, 2024, "3/29/2024"}, {27, 2024, "3/24/2024"},
        {11, 2024, "4/1/2024"},  {2, 2008, "2/6/2008"},
        {8, 2006, "4/2/2006"},   {8, 2007, "3/11/2007"},  {9, 2006, "10/29/2006"},
        {9, 2007, "11/4/2007"},  {12, 2024, "11/5/2024"}, {12, 2022, "11/8/2022"},
        {30, 2024, "4/24/2024"}, {35, 2024, "5/20/2024"}, {16, 2024, "9/8/2024"},
        {35, 2025, "5/19/2025"}, {35, 2026, "5/18/2026"},
    };
    // The rows include far-off years for code 10 and years on both sides of 2007 for codes 8 and
    // 9, whose rules change then.
    for (const auto& r : rows)
        EXPECT_EQ(show(holidayDate(r.code, r.year)), r.date) << r.code << " " << r.year;
}

// The computed codes against their definitions, found day by day.
TEST(Holidays, ComputedRulesMatchTheirDefinitions) {
    // Steps forward from the first of the month to the first day with weekday wd, where 0 is
    // Sunday and 6 Saturday; month 9 and wd 1 in 2024 give 9/2.
    auto firstWeekday = [](int32_t month, int32_t wd, int32_t year) {
        Date d{month, 1, year};
        while (dayOfWeek(d) != wd) d = nextDay(d);
        return d;
    };
    for (int32_t y = 1800; y <= 2200; ++y) {
        SCOPED_TRACE(y);
        Date easter = easterSunday(y);
        EXPECT_EQ(dayOfWeek(easter), 0);
        // Code 2 is 46 days before Easter Sunday, which the next line checks is always a
        // Wednesday.
        EXPECT_EQ(holidayDate(2, y), addDays(easter, -46));
        EXPECT_EQ(dayOfWeek(holidayDate(2, y)), 3);
        Date monNov = firstWeekday(11, 1, y);
        // Code 12 is the day after the first Monday of November: in 2024 that Monday is 11/4,
        // giving 11/5.
        EXPECT_EQ(holidayDate(12, y), nextDay(monNov));
        // Code 16 is six days after the first Monday of September, a Sunday: 9/2/2024 gives 9/8.
        EXPECT_EQ(holidayDate(16, y), addDays(firstWeekday(9, 1, y), 6));
        // Wednesday of the last Sunday-to-Saturday week lying wholly in April.
        Date sat{4, 30, y};
        while (dayOfWeek(sat) != 6) sat = previousDay(sat);
        // In 2024 April 30 is a Tuesday, so the Saturday is 4/27, and three days earlier gives
        // 4/24.
        EXPECT_EQ(holidayDate(30, y), addDays(sat, -3));
        Date victoria{5, 24, y};
        while (dayOfWeek(victoria) != 1) victoria = previousDay(victoria);
        // Code 35 is the Monday on or before May 24: in 2024 May 24 is a Friday, so it falls on
        // 5/20.
        EXPECT_EQ(holidayDate(35, y), victoria);
        // From 2007 code 8 is the second Sunday of March and code 9 the first Sunday of November;
        // before that they are the first Sunday of April and the last Sunday of October.
        if (y > 2006) {
            EXPECT_EQ(holidayDate(8, y), addDays(firstWeekday(3, 0, y), 7));
            EXPECT_EQ(holidayDate(9, y), firstWeekday(11, 0, y));
        } else {
            EXPECT_EQ(holidayDate(8, y), firstWeekday(4, 0, y));
            Date last{10, 31, y};
            while (dayOfWeek(last) != 0) last = previousDay(last);
            EXPECT_EQ(holidayDate(9, y), last);
        }
    }
}

TEST(Holidays, TableAndRuleFields) {
    int computed = 0;
    for (int32_t code = 0; code < kHolidayCount; ++code) computed += isComputedHoliday(code);
    // Exactly eleven codes in the table are computed from a formula.
    EXPECT_EQ(computed, 11);
    for (int32_t code : {2, 8, 9, 10, 11, 12, 15, 16, 27, 30, 35}) EXPECT_TRUE(isComputedHoliday(code));
    EXPECT_FALSE(isComputedHoliday(-1));
    // Codes outside the table are neither computed nor named: 37 gives an empty name.
    EXPECT_FALSE(isComputedHoliday(37));
    EXPECT_STREQ(holidayName(22), "Martin Luther King, Jr. Day");
    EXPECT_STREQ(holidayName(37), "");

    Event e{};
    e.yearlyByPosition = 1;
    e.yearlyMonth = 9;
    applyHolidayRule(5, e);   // Christmas: date form
    // A date-form rule clears yearlyByPosition set earlier, so the event does not keep a stale
    // positional rule.
    EXPECT_EQ(e.yearlyByPosition, 0);
    EXPECT_EQ(e.yearlyMonth, 12);
    EXPECT_EQ(e.yearlyDate, 25);
    applyHolidayRule(23, e);   // Memorial Day: last Monday of May
    EXPECT_EQ(e.yearlyByPosition, 1);
    EXPECT_EQ(e.yearlyPosition, int32_t(Last));
    EXPECT_EQ(e.yearlyDayKind, int32_t(KindMonday));
    EXPECT_EQ(e.yearlyPositionMonth, 5);
    // Code 9 still writes Last and October into the positional fields, matching its definition
    // before 2007.
    applyHolidayRule(9, e);   // computed, but its fields keep the old rule
    EXPECT_EQ(e.yearlyPosition, int32_t(Last));
    EXPECT_EQ(e.yearlyPositionMonth, 10);
    // Code 10 leaves the reset values: January 1 by date, with no day kind.
    applyHolidayRule(10, e);   // other computed codes keep the reset values
    EXPECT_EQ(e.yearlyByPosition, 0);
    EXPECT_EQ(e.yearlyMonth, 1);
    EXPECT_EQ(e.yearlyDate, 1);
    EXPECT_EQ(e.yearlyDayKind, 0);
}

TEST(Holidays, AddingAskingAndOccurrences) {
    test::TestEnv env;
    env.clock.set(3, 1, 2024);
    EventTable table;
    // With an empty table nothing is asked, all 37 holidays are added, and lastUniqueId ends at
    // 37.
    EXPECT_EQ(addBuiltInHolidays(table, true), 37);   // nothing there yet: no question
    EXPECT_TRUE(env.prompt.shown.empty());
    ASSERT_EQ(table.count(), 37);
    EXPECT_EQ(table.lastUniqueId, 37);

    env.prompt.answers = {PromptAnswer::No};
    // No adds only missing holidays; all 37 are already present, so none are added.
    EXPECT_EQ(addBuiltInHolidays(table, true), 0);
    ASSERT_EQ(env.prompt.shown.size(), 1u);
    EXPECT_EQ(env.prompt.shown[0],
              "Do you want to add all 37 holiday events to your calendar?\nYou already have 37 of "
              "these events on your calendar.\n\nChoose 'Yes' to add all 37.\nChoose 'No' to only "
              "add missing ones.\nChoose 'Cancel' to abort.");
    env.prompt.answers = {PromptAnswer::Cancel};
    // Cancel adds nothing; Yes then adds all 37 again as duplicates, doubling the table to 74.
    EXPECT_EQ(addBuiltInHolidays(table, true), 0);
    env.prompt.answers = {PromptAnswer::Yes};
    EXPECT_EQ(addBuiltInHolidays(table, true), 37);
    EXPECT_EQ(table.count(), 74);

    // Every holiday occurs exactly once a year, on the date its rule names.
    const struct { int32_t code; const char* date2024; } rows[] = {
        {0, "4/1/2024"},   {1, "5/18/2024"},  {4, "10/14/2024"}, {13, "6/16/2024"},
        {20, "9/2/2024"},  {22, "1/15/2024"}, {23, "5/27/2024"}, {24, "5/12/2024"},
        {28, "2/19/2024"}, {32, "11/28/2024"}, {8, "3/10/2024"}, {9, "11/3/2024"},
        {36, "2/22/2024"}, {10, "3/31/2024"},
    };
    for (const auto& r : rows) {
        // The first batch was added in code order, so the index equals the code, as the next
        // assert checks.
        const StoredEvent& s = table.events[size_t(r.code)];
        ASSERT_EQ(s.ev.holidayRule, r.code);
        EXPECT_EQ(show(*nextOccurrence(s, {1, 1, 2024})), r.date2024) << holidayName(r.code);
    }
    for (int32_t code = 0; code < kHolidayCount; ++code) {
        const StoredEvent& s = table.events[size_t(code)];
        // Each built-in holiday reports an age of zero.
        EXPECT_EQ(age(s.ev, {1, 1, 2024}), 0);
        for (int32_t y : {1904, 1999, 2024, 2200})
            EXPECT_EQ(occurrencesInRange(s, {1, 1, y}, {12, 31, y}).size(), 1u)
                << holidayName(code) << " " << y;
        // Occurrences end after 2200: none is found from 1/1/2201 on, while each sampled year up
        // to 2200 gives exactly one.
        EXPECT_FALSE(nextOccurrence(s, {1, 1, 2201}).has_value());
    }
}

}  // namespace
}  // namespace tavrin
