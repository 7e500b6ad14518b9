/*
 * Checks the English phrase for each recurrence kind, building each event from a key=value rule
 * text through the test parser and then describing its recurrence fields. The first table covers
 * yearly dates, daily, weekly, monthly and yearly rules by date or by position, and fixed holiday
 * rules. The second shows that out-of-range fields give empty words or an empty phrase and never
 * fail.
 */
#include "common/recurrence_text.h"

#include <gtest/gtest.h>

#include "tools/event_text_form.h"

namespace tavrin {
namespace {

// A rule text that fails to parse is reported with the parser's error, yet the event is still
// described, so the test carries on.
std::string describe(const std::string& text) {
    StoredEvent s;
    std::string error;
    EXPECT_TRUE(test::parseRuleEvent(text, s, error)) << error;
    return describeRecurrence(s.ev);
}

// Several rules can be read from these rows. Weekdays-only overrides the daily interval. Intervals
// of 1 print as "1 day" and "1 week" but as "every year". Weekly day bits start at Sunday, so 10
// is Monday and Wednesday and 127 is all seven days. Position 1 reads "second" and 4 reads "last".
// Type 4 ignores the yearly interval. Holiday rules without fixed text fall back to the month/date
// or position fields.
TEST(DescribeRecurrence, EveryPhrase) {
    const std::pair<const char*, const char*> rows[] = {
        {"type=1 start=3/10/1990", "every year on March 10"},
        {"type=2 start=12/1/1990", "every year on December 1"},
        {"type=3 frequency=0 start=1/1/2024", "none"},
        {"type=3 frequency=1 dailyWeekdaysOnly=1 dailyInterval=4", "every weekday"},
        {"type=3 frequency=1 dailyInterval=1", "every 1 day"},
        {"type=3 frequency=1 dailyInterval=3", "every 3 days"},
        {"type=3 frequency=2 weeklyInterval=1 weeklyDays=10", "every 1 week on: Monday/Wednesday"},
        {"type=3 frequency=2 weeklyInterval=2 weeklyDays=127",
         "every 2 weeks on: Sunday/Monday/Tuesday/Wednesday/Thursday/Friday/Saturday"},
        {"type=3 frequency=3 monthlyByPosition=1 monthlyPosition=4 monthlyDayKind=1",
         "last weekday of every 1 month"},
        {"type=3 frequency=3 monthlyByPosition=1 monthlyPosition=1 monthlyDayKind=2 "
         "monthlyPositionInterval=6",
         "second weekend day of every 6 months"},
        {"type=3 frequency=3 monthlyDate=31 monthlyDateInterval=2", "day 31 of every 2 months"},
        {"type=3 frequency=4 yearlyMonth=7 yearlyDate=4 yearlyInterval=2", "every 2 years on July 4"},
        {"type=3 frequency=4 yearlyMonth=7 yearlyDate=4 yearlyInterval=1", "every year on July 4"},
        {"type=3 frequency=4 yearlyByPosition=1 yearlyPosition=0 yearlyDayKind=3 "
         "yearlyPositionMonth=5",
         "every year on the first Sunday of May"},
        {"type=4 holidayRule=13 yearlyByPosition=1 yearlyPosition=2 yearlyDayKind=3 "
         "yearlyPositionMonth=6",
         "every year on the third Sunday of June"},
        {"type=4 holidayRule=5 yearlyMonth=12 yearlyDate=25", "every year on December 25"},
        {"type=4 yearlyMonth=12 yearlyDate=24 yearlyInterval=3", "every year on December 24"},
        {"type=4 holidayRule=2", "every year, 46 days before Easter"},
        {"type=4 holidayRule=8", "every year, the 2nd Sunday of March (effective 2007)"},
        {"type=4 holidayRule=9", "every year, the 1st Sunday of November (effective 2007)"},
        {"type=4 holidayRule=10",
         "every year, the first Sunday following the first ecclesiastical full moon that occurs "
         "on or after the day of the vernal equinox"},
        {"type=4 holidayRule=11", "every year, the Monday after Easter"},
        {"type=4 holidayRule=12", "every year, the 1st Tuesday after 1st Monday of November"},
        {"type=4 holidayRule=15", "every year, the Friday before Easter"},
        {"type=4 holidayRule=16", "every year, the 1st Sunday after 1st Monday of September"},
        {"type=4 holidayRule=27", "every year, 7 days before Easter"},
        {"type=4 holidayRule=30", "every year, the Wednesday of last full week in April"},
        {"type=4 holidayRule=35", "every year, the Monday before May 25th"},
    };
    // Each pair is copied out by structured binding, and the rule text is printed with any
    // failure.
    for (auto [rule, phrase] : rows) EXPECT_EQ(describe(rule), phrase) << rule;
}

// Bad fields leave blanks instead of failing. Month 13 has no name, so two spaces appear before
// 40. Position 9 and day kind -3 print nothing, and interval 0 prints as "0 month". A negative
// yearly interval still reads "every year". A weekly mask of -1 gives all seven days. An unknown
// frequency or type 0 gives "". A negative holiday rule falls back to the month and date.
TEST(DescribeRecurrence, DamagedFieldsStaySafe) {
    EXPECT_EQ(describe("type=1 start=13/40/1990"), "every year on  40");
    EXPECT_EQ(describe("type=3 frequency=3 monthlyByPosition=1 monthlyPosition=9 "
                       "monthlyDayKind=-3 monthlyPositionInterval=0"),
              "  of every 0 month");
    EXPECT_EQ(describe("type=3 frequency=4 yearlyByPosition=1 yearlyPosition=-1 "
                       "yearlyDayKind=99 yearlyPositionMonth=0 yearlyInterval=-5"),
              "every year on the   of ");
    EXPECT_EQ(describe("type=3 frequency=2 weeklyDays=-1 weeklyInterval=2"),
              "every 2 weeks on: Sunday/Monday/Tuesday/Wednesday/Thursday/Friday/Saturday");
    EXPECT_EQ(describe("type=3 frequency=12"), "");
    EXPECT_EQ(describe("type=0"), "");
    EXPECT_EQ(describe("type=4 holidayRule=-7 yearlyMonth=2 yearlyDate=29"),
              "every year on February 29");
}

}  // namespace
}  // namespace tavrin
