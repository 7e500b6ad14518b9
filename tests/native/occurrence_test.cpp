/*
 * Checks the occurrence calculations of stored events, first against a table of rules and expected
 * dates read from a data file, then with seeded random rules that nextOccurrence,
 * occurrencesInRange, occurrenceDaysInRange and occursOn agree with each other. Later tests cover
 * acknowledgment and the next date, ages and ordinal suffixes, the caption and time line of an
 * occurrence, normaliseExceptions, and deleteOccurrence with its prompts. Each event is written in
 * the one-line text form that parseRuleEvent reads.
 */
#include "common/occurrence.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "support/test_env.h"
#include "tools/event_text_form.h"

namespace tavrin {
namespace {

using test::dateText;
using test::parseRuleEvent;

// A parse failure is reported with its error, but the test goes on with whatever was filled in.
StoredEvent rule(const std::string& text) {
    StoredEvent s;
    std::string error;
    EXPECT_TRUE(parseRuleEvent(text, s, error)) << error;
    return s;
}

// Shows an optional date, or "none" when empty, so failures print readable values.
std::string text(const std::optional<Date>& d) { return d ? dateText(*d) : "none"; }

// ---- The case table --------------------------------------------------------------

struct Case {
    // One table entry: rule text, starting date, expected dates in order, and whether the series
    // must end after them.
    std::string name, event, from;
    std::vector<std::string> expect;
    bool endsThere = false;
};

// Reads "key:value" lines; blank and '#' lines are skipped, "case:" opens an entry, and keys
// before the first case are ignored. In "expect" the word "none" marks the end of the series
// instead of a date. A missing file gives no cases, which the minimum count in the test then
// catches.
std::vector<Case> loadCases() {
    std::ifstream in(std::string(TAVRIN_SOURCE_DIR) + "/tests/native/data/recurrence_cases.txt");
    std::vector<Case> cases;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon), value = line.substr(colon + 1);
        if (key == "case") {
            cases.push_back(Case{});
            cases.back().name = value;
        } else if (!cases.empty() && key == "event") {
            cases.back().event = value;
        } else if (!cases.empty() && key == "from") {
            cases.back().from = value;
        } else if (!cases.empty() && key == "expect") {
            std::istringstream words(value);
            std::string w;
            while (words >> w) {
                if (w == "none") cases.back().endsThere = true;
                else cases.back().expect.push_back(w);
            }
        }
    }
    return cases;
}

TEST(OccurrenceCases, TableOfRules) {
    test::TestEnv env;
    std::vector<Case> cases = loadCases();
    ASSERT_GE(cases.size(), 40u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoredEvent s = rule(c.event);
        Date from;
        ASSERT_TRUE(test::parseDate(c.from, from));
        // By repeated nextOccurrence ...
        std::vector<std::string> got;
        // Walks from the start date, asking again from the day after each hit, until the expected
        // count is reached or nothing is left.
        std::optional<Date> d = nextOccurrence(s, from);
        for (size_t i = 0; i < c.expect.size() && d; ++i) {
            got.push_back(dateText(*d));
            d = nextOccurrence(s, nextDay(*d));
        }
        EXPECT_EQ(got, c.expect);
        if (c.endsThere) EXPECT_FALSE(d.has_value()) << "then " << text(d);
        // ... by the range function over the same span ...
        Date last = c.expect.empty() || c.endsThere ? Date{12, 31, 2200} : Date{};
        if (!c.expect.empty() && !c.endsThere) test::parseDate(c.expect.back(), last);
        std::vector<std::string> ranged;
        for (const Date& r : occurrencesInRange(s, from, last)) ranged.push_back(dateText(r));
        EXPECT_EQ(ranged, c.expect);
        // ... and day by day.
        for (const std::string& e : c.expect) {
            Date x;
            test::parseDate(e, x);
            EXPECT_TRUE(occursOn(s, x)) << e;
            // Fails only when the day before is an occurrence not in the list and not before the
            // starting date.
            EXPECT_FALSE(occursOn(s, previousDay(x)) &&
                         std::find(c.expect.begin(), c.expect.end(),
                                   dateText(previousDay(x))) == c.expect.end() &&
                         isOnOrBefore(from, previousDay(x)))
                << "unexpected occurrence the day before " << e;
        }
    }
    // Not one of the damaged records may have shown a message.
    EXPECT_TRUE(env.prompt.shown.empty());
}

// ---- Consistency of the three ways of asking ----------------------------------

StoredEvent randomEvent(std::mt19937& rng) {
    // pick draws a uniform integer from lo to hi inclusive.
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    StoredEvent s = test::blankRuleEvent();
    Event& e = s.ev;
    // One event in ten gets a type from 1 to 4, the rest are scheduled; only holidays get a
    // holiday rule, from -1 to 36.
    e.type = pick(0, 9) == 0 ? pick(1, 4) : Scheduled;
    e.holidayRule = e.type == Holiday ? pick(-1, 36) : -1;
    // Every rule field is filled whatever the frequency, so unused fields are exercised too.
    e.frequency = pick(0, 4);
    e.month = pick(1, 12);
    e.year = pick(2018, 2026);
    e.day = pick(1, daysInMonth(e.month, e.year));
    e.dailyWeekdaysOnly = pick(0, 4) == 0;
    e.dailyInterval = pick(1, 12);
    e.weeklyInterval = pick(1, 5);
    e.weeklyDays = pick(1, 127);
    e.monthlyByPosition = pick(0, 1);
    e.monthlyPosition = pick(0, 4);
    e.monthlyDayKind = pick(0, 9);
    e.monthlyPositionInterval = pick(1, 14);
    e.monthlyDateInterval = pick(1, 14);
    e.monthlyDate = pick(1, 31);
    e.yearlyByPosition = pick(0, 1);
    e.yearlyPosition = pick(0, 4);
    e.yearlyDayKind = pick(0, 9);
    e.yearlyPositionMonth = pick(1, 12);
    e.yearlyMonth = pick(1, 12);
    e.yearlyDate = pick(1, daysInMonth(e.yearlyMonth, 2024));
    e.yearlyInterval = pick(1, 5);
    // One event in three gets an end up to 2000 days after the start; one in four gets 1 to 20
    // deleted dates within 800 days.
    if (pick(0, 2) == 0) {
        Date end = addDays(e.startDate(), pick(0, 2000));
        e.endMonth = end.month;
        e.endDay = end.day;
        e.endYear = end.year;
    }
    int deleted = pick(0, 3) == 0 ? pick(1, 20) : 0;
    for (int i = 0; i < deleted; ++i) {
        Date x = addDays(e.startDate(), pick(0, 800));
        s.exceptions.push_back(ExceptionDate{x.month, x.day, x.year});
    }
    s.syncCounts();
    return s;
}

TEST(OccurrenceConsistency, RangeOccursOnAndNextAgree) {
    // The fixed seed makes each run test the same 400 events.
    std::mt19937 rng(1234);
    for (int n = 0; n < 400; ++n) {
        StoredEvent s = randomEvent(rng);
        Date first{1, 1, 2019}, last{12, 31, 2027};
        std::vector<Date> walked;
        for (auto d = nextOccurrence(s, first); d && isOnOrBefore(*d, last);
             d = nextOccurrence(s, nextDay(*d)))
            walked.push_back(*d);
        std::vector<Date> ranged = occurrencesInRange(s, first, last);
        ASSERT_EQ(ranged.size(), walked.size()) << "event " << n;
        EXPECT_TRUE(ranged == walked) << "event " << n;
        // occursOn over every day of one year.
        size_t k = 0;
        // k keeps pace with the day, so expected is true only on days the walk found.
        for (Date d{1, 1, 2024}; d.year == 2024; d = nextDay(d)) {
            while (k < walked.size() && isBefore(walked[k], d)) ++k;
            bool expected = k < walked.size() && walked[k] == d;
            ASSERT_EQ(occursOn(s, d), expected) << "event " << n << " on " << dateText(d);
        }
    }
}

// Ranges of any start and length, also running into the last year the
// calendar knows, give what the step-by-step walk gives.
TEST(OccurrenceConsistency, RangesOfAnyStartAndLengthAgreeWithTheWalk) {
    std::mt19937 rng(98765);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int n = 0; n < 1500; ++n) {
        StoredEvent s = randomEvent(rng);
        // Every tenth event moves to 2196 to 2199, with no end and no deleted dates, and its range
        // runs to December 31, 2200.
        const bool atTheEnd = n % 10 == 0;
        if (atTheEnd) {   // the rule's years moved up to the end of the range
            s.ev.year = pick(2196, 2199);
            s.ev.endMonth = s.ev.endDay = s.ev.endYear = -1;
            s.exceptions.clear();
            s.syncCounts();
        }
        const Date first = atTheEnd ? Date{pick(1, 12), 1, 2199} : addDays(Date{1, 1, 2019}, pick(0, 3000));
        const Date last = atTheEnd ? Date{12, 31, 2200} : addDays(first, pick(0, 800));
        std::vector<Date> walked;
        // The walk stops after an occurrence on December 31, 2200 instead of asking from the day
        // after it.
        for (auto d = nextOccurrence(s, first); d && isOnOrBefore(*d, last);
             d = isBefore(*d, Date{12, 31, 2200}) ? nextOccurrence(s, nextDay(*d)) : std::nullopt)
            walked.push_back(*d);
        ASSERT_TRUE(occurrencesInRange(s, first, last) == walked)
            << "event " << n << " from " << dateText(first) << " to " << dateText(last);
        std::vector<int64_t> days, expected;
        // The day-number form must give the same days as the dates.
        occurrenceDaysInRange(s, dayNumber(first), dayNumber(last), days);
        for (const Date& d : walked) expected.push_back(dayNumber(d));
        ASSERT_TRUE(days == expected) << "event " << n << " by day numbers";
    }
}

TEST(OccurrenceConsistency, DayNumbersMatchDates) {
    // weeklyDays 42 sets bits 1, 3 and 5; March 2024 has four Mondays, four Wednesdays and five
    // Fridays, 13 in all.
    StoredEvent s = rule("type=3 frequency=2 weeklyDays=42 start=3/1/2024");
    std::vector<int64_t> days;
    occurrenceDaysInRange(s, {3, 1, 2024}, {3, 31, 2024}, days);
    std::vector<Date> dates = occurrencesInRange(s, {3, 1, 2024}, {3, 31, 2024});
    ASSERT_EQ(days.size(), dates.size());
    for (size_t i = 0; i < days.size(); ++i) EXPECT_EQ(dateFromDayNumber(days[i]), dates[i]);
    EXPECT_EQ(dates.size(), 13u);   // Mondays, Wednesdays and Fridays of March 2024
}

TEST(OccurrenceConsistency, OddAskedDates) {
    StoredEvent s = rule("type=3 frequency=1 start=1/1/2024");
    // A day past the month's end runs on; nonsense months give none.
    EXPECT_EQ(text(nextOccurrence(s, {2, 31, 2024})), "3/2/2024");
    EXPECT_EQ(text(nextOccurrence(s, {0, 1, 2024})), "none");
    EXPECT_EQ(text(nextOccurrence(s, {1, 1, -5})), "1/1/2024");
    EXPECT_EQ(text(nextOccurrence(s, {1, 1, 2201})), "none");
    EXPECT_FALSE(occursOn(s, {2, 30, 2024}));
    EXPECT_TRUE(occurrencesInRange(s, {13, 1, 2024}, {1, 1, 2025}).empty());
    EXPECT_TRUE(occurrencesInRange(s, {2, 1, 2024}, {1, 1, 2024}).empty());
}

// ---- Acknowledgment, next date, ages ---------------------------------------------

TEST(Acknowledgment, NextDateStartsAfterTheAcknowledgedDate) {
    // The next date follows the acknowledged Monday January 8, so it is January 15; daysUntil
    // counts to it from the asked day, 15 - 10 = 5, and 15 - 20 = -5 when overdue.
    StoredEvent s = rule("type=3 frequency=2 weeklyDays=2 start=1/1/2024 ack=1/8/2024");
    EXPECT_EQ(text(nextDate(s)), "1/15/2024");
    EXPECT_TRUE(isAcknowledged(s.ev, {1, 8, 2024}));
    EXPECT_FALSE(isAcknowledged(s.ev, {1, 15, 2024}));
    EXPECT_EQ(daysUntil(s, {1, 10, 2024}), 5);
    EXPECT_EQ(daysUntil(s, {1, 20, 2024}), -5);   // overdue: acknowledged-through is older

    s.ev.setAckThroughDate({0, 0, 0});   // no date at all: nothing acknowledged
    EXPECT_EQ(text(nextDate(s)), "1/1/2024");
    EXPECT_FALSE(isAcknowledged(s.ev, {1, 1, 2024}));

    // An acknowledgment beyond the last year leaves no next date and no daysUntil value.
    s.ev.setAckThroughDate({1, 1, 2300});   // pinned beyond the calendar's range
    EXPECT_EQ(text(nextDate(s)), "none");
    EXPECT_FALSE(daysUntil(s, {1, 1, 2024}).has_value());

    // A one-time event acknowledged on its own day has nothing left.
    StoredEvent ended = rule("type=3 frequency=0 start=1/1/2024 ack=1/1/2024");
    EXPECT_EQ(text(nextDate(ended)), "none");
}

TEST(Ages, BirthdayAgesAndOrdinals) {
    StoredEvent s = rule("type=1 start=3/10/1990");
    // Age counts whole years completed on the asked date; it is 0 before the birth and without a
    // birth year.
    EXPECT_EQ(age(s.ev, {3, 9, 2024}), 33);
    EXPECT_EQ(age(s.ev, {3, 10, 2024}), 34);
    EXPECT_EQ(age(s.ev, {2, 10, 2024}), 33);
    EXPECT_EQ(age(s.ev, {1, 1, 1980}), 0);
    s.ev.year = -1;
    EXPECT_EQ(age(s.ev, {3, 10, 2024}), 0);

    StoredEvent leapling = rule("type=1 start=2/29/2000");
    // For a February 29 birth, the birthday in a common year is February 28, while a leap year
    // waits for the 29th.
    EXPECT_EQ(age(leapling.ev, {2, 27, 2023}), 22);
    EXPECT_EQ(age(leapling.ev, {2, 28, 2023}), 23);   // its day in a common year
    EXPECT_EQ(age(leapling.ev, {2, 28, 2024}), 23);
    EXPECT_EQ(age(leapling.ev, {2, 29, 2024}), 24);

    // Endings 11, 12 and 13 take "th" in any hundred, so 111 is "th" while 101 is "st".
    const std::pair<int, const char*> suffixes[] = {
        {1, "st"}, {2, "nd"}, {3, "rd"}, {4, "th"}, {11, "th"}, {12, "th"}, {13, "th"},
        {20, "th"}, {21, "st"}, {22, "nd"}, {101, "st"}, {104, "th"}, {111, "th"}, {112, "th"}};
    for (auto [n, suffix] : suffixes) EXPECT_STREQ(ordinalSuffix(n), suffix) << n;
}

// ---- Captions ------------------------------------------------------------------

TEST(Captions, BirthdaysAndAnniversaries) {
    StoredEvent s = rule("type=1 start=3/10/1990");
    std::strcpy(s.ev.name, "Ann");
    EXPECT_EQ(occurrenceCaption(s.ev, {3, 10, 2024}, 0).caption, "Ann's 34th Birthday");
    EXPECT_EQ(occurrenceCaption(s.ev, {3, 10, 1991}, 0).caption, "Ann's 1st Birthday");
    // In the birth year the caption names the birthdate instead of an age.
    EXPECT_EQ(occurrenceCaption(s.ev, {3, 10, 1990}, 0).caption, "Ann's Birthdate");
    s.ev.type = 9;   // unknown types read as birthdays
    EXPECT_EQ(occurrenceCaption(s.ev, {3, 10, 2002}, 0).caption, "Ann's 12th Birthday");
    s.ev.type = Anniversary;
    EXPECT_EQ(occurrenceCaption(s.ev, {3, 10, 2013}, 0).caption, "Ann, 23rd Anniversary");
    // Anniversaries count years the same way; in the first year only the name shows, with no time
    // line.
    EXPECT_EQ(occurrenceCaption(s.ev, {3, 10, 1990}, 0).caption, "Ann");
    EXPECT_EQ(occurrenceCaption(s.ev, {3, 10, 1990}, 0).timeLine, "");

    StoredEvent leapling = rule("type=1 start=2/29/2000");
    std::strcpy(leapling.ev.name, "Leo");
    // The 2023 occurrence found by nextOccurrence gets that year's age.
    EXPECT_EQ(occurrenceCaption(leapling.ev, *nextOccurrence(leapling, {1, 1, 2023}), 0).caption,
              "Leo's 23rd Birthday");
}

TEST(Captions, TimedLayouts) {
    StoredEvent s = rule("type=3 frequency=0 start=1/1/2024");
    std::strcpy(s.ev.name, "Dentist\r\nroom 4");
    s.ev.timed = 1;
    s.ev.startHour = 9;
    s.ev.startMinute = 5;
    s.ev.endHour = 13;
    s.ev.endMinute = 30;
    // A locale format with padding and a line break to clean away.
    TimeFormat locale = [](int32_t h, int32_t m, bool marker) {
        char b[64];
        std::snprintf(b, sizeof b, "  %02d:%02d\t\t%s\n", h, m, marker ? (h < 12 ? "am" : "pm") : "");
        return std::string(b);
    };
    // With no flag or kTimeAboveEvent the times take their own line; the other flags put them in
    // the caption, and when two same-line flags are set the full range wins.
    struct { int32_t format; const char* timeLine; const char* caption; } rows[] = {
        {0, "09:05 am-13:30 pm", "Dentist room 4"},
        {kTimeAboveEvent, "09:05 am-13:30 pm", "Dentist room 4"},
        {kTimeAndEventSameLine, "", "09:05 am-13:30 pm: Dentist room 4"},
        {kStartTimeAndEventSameLine, "", "09:05 am: Dentist room 4"},
        {kStartTimeNoMarkerSameLine, "", "09:05: Dentist room 4"},
        {kTimeAndEventSameLine | kStartTimeAndEventSameLine, "", "09:05 am-13:30 pm: Dentist room 4"},
    };
    for (const auto& r : rows) {
        OccurrenceCaption c = occurrenceCaption(s.ev, {1, 1, 2024}, r.format, locale);
        EXPECT_EQ(c.timeLine, r.timeLine) << r.format;
        EXPECT_EQ(c.caption, r.caption) << r.format;
    }
    // Without a locale formatter the time reads "9:05 AM".
    EXPECT_EQ(occurrenceCaption(s.ev, {1, 1, 2024}, kStartTimeAndEventSameLine).caption,
              "9:05 AM: Dentist room 4");
    EXPECT_EQ(occurrenceCaption(s.ev, {1, 1, 2024}, 0).timeLine, "9:05 AM-1:30 PM");
    s.ev.timed = 0;
    EXPECT_EQ(occurrenceCaption(s.ev, {1, 1, 2024}, kTimeAndEventSameLine).caption,
              "Dentist room 4");
    // Hours from a damaged record never reach the formatter.
    s.ev.timed = 1;
    s.ev.startHour = 99;
    s.ev.endMinute = -4;
    // Damaged parts are brought into range before formatting: hour 99 shows as 11 PM and minute -4
    // as :00.
    EXPECT_EQ(occurrenceCaption(s.ev, {1, 1, 2024}, 0).timeLine, "11:05 PM-1:00 PM");
}

// ---- Deleted occurrences ----------------------------------------------------------

TEST(NormaliseExceptions, FoldsLeadingDeletedDaysIntoTheStart) {
    // Deleted days at the start are dropped and the start moves to the first remaining day; a
    // second call finds nothing to change.
    StoredEvent s = rule("type=3 frequency=1 start=1/1/2024 except=1/1/2024;1/2/2024");
    EXPECT_TRUE(normaliseExceptions(s));
    EXPECT_EQ(dateText(s.ev.startDate()), "1/3/2024");
    EXPECT_TRUE(s.exceptions.empty());
    EXPECT_EQ(s.ev.exceptionCount, 0);
    EXPECT_FALSE(normaliseExceptions(s));
}

TEST(NormaliseExceptions, KeepsThePhaseOfIntervals) {
    // weeklyDays 34 sets bits 1 and 5, Mondays and Fridays, every second week. January 5 and 15
    // are the first two occurrences, so the start moves to January 19 and only January 29 stays
    // deleted, with the series unchanged.
    StoredEvent s = rule("type=3 frequency=2 weeklyInterval=2 weeklyDays=34 start=1/3/2024 "
                         "except=1/5/2024;1/15/2024;1/29/2024");
    std::vector<Date> before = occurrencesInRange(s, {1, 1, 2024}, {12, 31, 2025});
    EXPECT_TRUE(normaliseExceptions(s));
    EXPECT_EQ(dateText(s.ev.startDate()), "1/19/2024");
    ASSERT_EQ(s.exceptions.size(), 1u);
    EXPECT_EQ(s.exceptions[0].day, 29);
    EXPECT_TRUE(occurrencesInRange(s, {1, 1, 2024}, {12, 31, 2025}) == before);
}

TEST(NormaliseExceptions, DropsNonsenseDuplicatesAndStrays) {
    // Invalid dates, duplicates, non-occurrences and the zero date are dropped, leaving the
    // Mondays January 15 and 22, and the count follows.
    StoredEvent s = rule("type=3 frequency=2 weeklyDays=2 start=1/1/2024 "
                         "except=1/15/2024;2/30/2024;1/15/2024;1/16/2024;0/0/0;1/22/2024");
    EXPECT_TRUE(normaliseExceptions(s));
    ASSERT_EQ(s.exceptions.size(), 2u);   // the 16th is a Tuesday: not an occurrence
    EXPECT_EQ(s.exceptions[0].day, 15);
    EXPECT_EQ(s.exceptions[1].day, 22);
    EXPECT_EQ(s.ev.exceptionCount, 2);
    EXPECT_EQ(dateText(s.ev.startDate()), "1/1/2024");
}

TEST(NormaliseExceptions, NothingLeftChangesNothing) {
    // Every occurrence deleted: no start date is invented, nothing is dropped.
    StoredEvent s = rule("type=3 frequency=1 start=1/1/2024 end=1/3/2024 "
                         "except=1/1/2024;1/2/2024;1/3/2024;1/9/2024");
    EXPECT_FALSE(normaliseExceptions(s));
    EXPECT_EQ(dateText(s.ev.startDate()), "1/1/2024");
    EXPECT_EQ(s.exceptions.size(), 4u);
    // A damaged rule and a tombstone keep what they have too.
    StoredEvent damaged = rule("type=3 frequency=1 dailyInterval=0 start=1/1/2024 except=1/2/2024");
    EXPECT_FALSE(normaliseExceptions(damaged));
    EXPECT_EQ(damaged.exceptions.size(), 1u);
    StoredEvent tomb = rule("type=3 frequency=1 start=1/1/2024 except=1/1/2024 outlookSyncFlags=2");
    EXPECT_FALSE(normaliseExceptions(tomb));
    EXPECT_EQ(dateText(tomb.ev.startDate()), "1/1/2024");
}

TEST(NormaliseExceptions, NeverMovesABirthDate) {
    // For a birthday the deleted birth date stays deleted instead of moving the start; March 11,
    // 1991 is no occurrence and is dropped.
    StoredEvent s = rule("type=1 start=3/10/1990 except=3/10/1990;3/11/1991");
    EXPECT_TRUE(normaliseExceptions(s));
    EXPECT_EQ(dateText(s.ev.startDate()), "3/10/1990");
    ASSERT_EQ(s.exceptions.size(), 1u);
    EXPECT_EQ(s.exceptions[0].year, 1990);
}

class DeleteOccurrenceTest : public ::testing::Test {
protected:
    test::TestEnv env;
    EventTable table;
    int32_t add(const std::string& text) {
        StoredEvent s = rule(text);
        return addEvent(table, s.ev, "", s.exceptions);
    }
};

TEST_F(DeleteOccurrenceTest, AsksAndDeletesOneOccurrence) {
    int32_t i = add("type=3 frequency=1 start=1/1/2024");
    // Answers are queued for the prompt, which records each text it shows.
    env.prompt.answers = {PromptAnswer::Yes};
    EXPECT_EQ(deleteOccurrence(table, i, {1, 5, 2024}), DeleteOccurrenceResult::OccurrenceDeleted);
    ASSERT_EQ(env.prompt.shown.size(), 1u);
    EXPECT_NE(env.prompt.shown[0].find("Yes: Delete Occurrence on 1/5/2024"), std::string::npos);
    EXPECT_NE(env.prompt.shown[0].find("No: Delete All Occurrences"), std::string::npos);
    const StoredEvent& s = table.events[0];
    ASSERT_EQ(s.exceptions.size(), 1u);
    EXPECT_EQ(s.ev.exceptionCount, 1);
    EXPECT_EQ(s.ev.outlookSyncFlags, 1);
    EXPECT_FALSE(occursOn(s, {1, 5, 2024}));

    env.prompt.answers = {PromptAnswer::Yes};
    // Deleting the same day again shows an error; Cancel leaves the deleted dates as they were,
    // and No deletes the whole event.
    EXPECT_EQ(deleteOccurrence(table, i, {1, 5, 2024}), DeleteOccurrenceResult::AlreadyDeleted);
    EXPECT_TRUE(env.prompt.sawText("Error: Occurrence on this date has already been deleted"));

    env.prompt.answers = {PromptAnswer::Cancel};
    EXPECT_EQ(deleteOccurrence(table, i, {1, 6, 2024}), DeleteOccurrenceResult::Cancelled);
    EXPECT_EQ(table.events[0].exceptions.size(), 1u);

    env.prompt.answers = {PromptAnswer::No};
    EXPECT_EQ(deleteOccurrence(table, i, {1, 6, 2024}), DeleteOccurrenceResult::EventDeleted);
    EXPECT_EQ(table.count(), 0);
}

TEST_F(DeleteOccurrenceTest, FirstOccurrenceMovesTheStart) {
    int32_t i = add("type=3 frequency=1 start=1/1/2024");
    env.prompt.answers = {PromptAnswer::Yes};
    // Deleting the first occurrence moves the start to January 2 instead of adding a deleted date.
    EXPECT_EQ(deleteOccurrence(table, i, {1, 1, 2024}), DeleteOccurrenceResult::OccurrenceDeleted);
    EXPECT_EQ(dateText(table.events[0].ev.startDate()), "1/2/2024");
    EXPECT_TRUE(table.events[0].exceptions.empty());
}

TEST_F(DeleteOccurrenceTest, SingleOccurrenceDeletesTheEventAfterTheQuestion) {
    add("type=3 frequency=0 start=1/1/2024");
    // This event's one remaining occurrence is January 1.
    add("type=3 frequency=1 start=1/1/2024 end=1/2/2024 except=1/2/2024");   // one left
    env.prompt.answers = {PromptAnswer::No};
    // With one occurrence left the question is whether to delete the event, and No cancels.
    EXPECT_EQ(deleteOccurrence(table, 0, {1, 1, 2024}), DeleteOccurrenceResult::Cancelled);
    EXPECT_TRUE(env.prompt.sawText("Delete 'Event' Scheduled Event?"));
    env.prompt.answers = {PromptAnswer::Yes};
    EXPECT_EQ(deleteOccurrence(table, 1, {1, 1, 2024}), DeleteOccurrenceResult::EventDeleted);
    EXPECT_EQ(table.count(), 1);

    // With askdelete at 0 the event goes without a prompt; index 0 of the now empty table then
    // fails.
    env.settings.ints["prompts/askdelete"] = 0;
    env.prompt.shown.clear();
    EXPECT_EQ(deleteOccurrence(table, 0, {1, 1, 2024}), DeleteOccurrenceResult::EventDeleted);
    EXPECT_TRUE(env.prompt.shown.empty());
    EXPECT_EQ(deleteOccurrence(table, 0, {1, 1, 2024}), DeleteOccurrenceResult::Failed);
}

TEST_F(DeleteOccurrenceTest, CustomChooser) {
    int32_t i = add("type=3 frequency=2 weeklyDays=2 start=1/1/2024");
    int asked = 0;
    // The chooser decides in place of the prompt, is asked once with the date, and no prompt is
    // shown.
    auto chooser = [&asked](const Event&, const Date& d) {
        ++asked;
        EXPECT_EQ(d, (Date{1, 8, 2024}));
        return DeleteScope::Occurrence;
    };
    EXPECT_EQ(deleteOccurrence(table, i, {1, 8, 2024}, chooser),
              DeleteOccurrenceResult::OccurrenceDeleted);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(env.prompt.shown.empty());
}

}  // namespace
}  // namespace tavrin
