// Random events of every rule shape go to a sync record (as the add-in would
// hand it back) and return into the table: what the record can carry comes
// back equal, and what it cannot is listed per shape below.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "common/holidays.h"
#include "common/occurrence.h"
#include "conduit/event_mapping.h"
#include "support/test_env.h"

using namespace tavrin;

namespace {

// The thirteen rule shapes the generator builds. The test loop walks them by integer from Once
// through PositionHoliday, so a shape placed after PositionHoliday would never be generated.
enum class Shape {
    Once, Daily, Weekdays, Weekly, MonthDate, MonthPos, YearDate, YearPos,
    Birthday, Anniversary, FixedHoliday, ComputedHoliday, PositionHoliday,
};
// Names are looked up by the enum's integer value, so their order must follow the enum. They are
// also the keys the test counts in `seen` and checks in its closing list.
const char* shapeName(Shape s) {
    static const char* names[] = {"once", "daily", "weekdays", "weekly", "mdate", "mpos", "ydate",
                                  "ypos", "birthday", "anniversary", "fixed holiday",
                                  "computed holiday", "position holiday"};
    return names[int(s)];
}

// What the record cannot carry, by shape. Everything not listed comes back
// with equal fields and equal dates.
enum Loss : unsigned {
    None = 0,
    Skipped = 1,             // not sent at all (computed and positional holidays)
    RuleRewritten = 2,       // other rule fields, the same dates (weekdays -> weekly Mon..Fri;
                             // monthly/yearly by date: start moved to the first date)
    EarlyDatesDropped = 4,   // dates before the first one Outlook can start on are lost (a
                             // monthly day the first months lack; February 29 yearly)
    BecomesScheduled = 8,    // a birthday, anniversary or holiday with deleted years
    SpansTwoDays = 16,       // a one-time timed event ending after midnight comes back daily
    NeverOnRule = 32,        // a yearly February 29 whose interval never meets a leap year: the
                             // record starts on the event's own date and comes back on it
    CommonYearsLost = 64,    // a February 29 birthday made Scheduled keeps only leap years
};

// One generated case. `losses` is an OR of Loss bits, and the test reads it to choose which
// comparisons apply to that event.
struct Generated {
    Shape shape;
    StoredEvent event;
    unsigned losses = None;
};

// Both bounds are inclusive, so pick(rng, 0, 1) returns 0 or 1.
int pick(std::mt19937& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// Draws a day number rather than separate month, day and year, so every calendar day from January
// 1 of y1 to December 31 of y2 is equally likely.
Date randomDate(std::mt19937& rng, int y1, int y2) {
    int64_t a = dayNumber(1, 1, y1), b = dayNumber(12, 31, y2);
    return dateFromDayNumber(std::uniform_int_distribution<int64_t>(a, b)(rng));
}

// Fills the fields every shape shares, then the shape's rule and its expected losses, then an
// optional end date and a few deleted occurrences. syncCounts runs last.
Generated generate(std::mt19937& rng, Shape shape) {
    Generated g;
    g.shape = shape;
    StoredEvent& s = g.event;
    Date start = randomDate(rng, 1990, 2030);
    // One event in three gets -1 as the last argument; the rest get a value from 0 to 1438. The
    // code below reads e.timed to decide whether to draw an end time.
    newEvent(s, start.month, start.day, start.year, pick(rng, 0, 2) ? -1 : pick(rng, 0, 1438));
    Event& e = s.ev;
    e.type = Scheduled;
    // The end time is drawn independently of the start, so it can fall before it. This is what
    // gives the Once shape its SpansTwoDays case.
    if (e.timed) {
        e.endHour = pick(rng, 0, 23);
        e.endMinute = pick(rng, 0, 59);
    }
    setField(e.name, "Event " + std::to_string(pick(rng, 0, 99999)));
    // Half the events get a comment of 1 to 300 copies of one random lowercase letter.
    if (pick(rng, 0, 1)) s.comment = std::string(size_t(pick(rng, 1, 300)), char('a' + pick(rng, 0, 25)));
    e.shown = pick(rng, 0, 3) ? 1 : 0;
    e.outlookReminderSet = pick(rng, 0, 1);
    // Advance and units stay 0 unless a reminder is set, which matches the test comparing them
    // only in that case.
    e.outlookReminderAdvance = e.outlookReminderSet ? pick(rng, 0, 600) : 0;
    e.outlookReminderUnits = e.outlookReminderSet ? pick(rng, 0, 2) : 0;
    e.outlookRecordId = pick(rng, 1, 100000);
    // One event in three gets an end date. Shapes that must not have one clear this flag below.
    bool withEnd = pick(rng, 0, 2) == 0;

    switch (shape) {
    case Shape::Once:
        if (e.timed && isTimeBefore(e.endHour, e.endMinute, e.startHour, e.startMinute))
            g.losses |= SpansTwoDays;
        withEnd = false;
        break;
    case Shape::Daily:
        e.frequency = Daily;
        e.dailyInterval = pick(rng, 1, 60);
        break;
    case Shape::Weekdays:
        e.frequency = Daily;
        e.dailyWeekdaysOnly = 1;
        e.dailyInterval = pick(rng, 1, 9);
        g.losses |= RuleRewritten;
        break;
    case Shape::Weekly:
        e.frequency = Weekly;
        e.weeklyInterval = pick(rng, 1, 12);
        e.weeklyDays = pick(rng, 1, 127);
        break;
    case Shape::MonthDate:
        e.frequency = Monthly;
        e.monthlyByPosition = 0;
        // Two times in three any day from 1 to 31; otherwise 29 to 31. This makes days that some
        // months lack common, which is what produces EarlyDatesDropped.
        e.monthlyDate = pick(rng, 0, 2) ? pick(rng, 1, 31) : pick(rng, 29, 31);
        e.monthlyDateInterval = pick(rng, 0, 3) ? pick(rng, 1, 3) : pick(rng, 1, 24);
        g.losses |= RuleRewritten | EarlyDatesDropped;
        break;
    case Shape::MonthPos:
        e.frequency = Monthly;
        e.monthlyByPosition = 1;
        e.monthlyPosition = pick(rng, 0, 4);
        e.monthlyDayKind = pick(rng, 0, 9);
        e.monthlyPositionInterval = pick(rng, 1, 24);
        break;
    case Shape::YearDate:
        e.frequency = Yearly;
        e.yearlyMonth = pick(rng, 1, 12);
        // Five times in six, a day valid in that month of 2023, a common year, so February stops
        // at 28. Otherwise 29, and the next line forces February, giving a February 29 rule.
        e.yearlyDate = pick(rng, 0, 5) ? pick(rng, 1, daysInMonth(e.yearlyMonth, 2023)) : 29;
        if (e.yearlyDate == 29) e.yearlyMonth = 2;
        e.yearlyInterval = pick(rng, 0, 2) ? 1 : pick(rng, 2, 5);
        g.losses |= RuleRewritten | EarlyDatesDropped;
        if (e.yearlyDate == 29) {
            bool leap = false;
            // Steps from the start year by the interval up to kLastYear looking for a leap year.
            // Start 1991 with interval 2 visits 1991, 1993, 1995 and so on, all odd years, so it
            // never meets a leap year and the case is flagged NeverOnRule.
            for (int y = start.year; y <= kLastYear && !leap; y += e.yearlyInterval) leap = isLeapYear(y);
            if (!leap) g.losses |= NeverOnRule;
        }
        break;
    case Shape::YearPos:
        e.frequency = Yearly;
        e.yearlyByPosition = 1;
        e.yearlyPosition = pick(rng, 0, 4);
        e.yearlyDayKind = pick(rng, 0, 9);
        e.yearlyPositionMonth = pick(rng, 1, 12);
        e.yearlyInterval = pick(rng, 1, 4);
        break;
    case Shape::Birthday:
    case Shape::Anniversary:
        e.type = shape == Shape::Birthday ? Birthday : Anniversary;
        withEnd = false;
        break;
    case Shape::FixedHoliday:
        e.type = Holiday;
        e.yearlyMonth = pick(rng, 1, 12);
        e.yearlyDate = pick(rng, 1, daysInMonth(e.yearlyMonth, 2023));
        withEnd = false;
        break;
    case Shape::ComputedHoliday: {
        static const int computed[] = {2, 8, 9, 10, 11, 12, 15, 16, 27, 30, 35};
        // pick(rng, 0, 10) can reach every one of the eleven table entries.
        makeComputedHoliday(e, computed[pick(rng, 0, 10)]);
        g.losses |= Skipped;
        withEnd = false;
        break;
    }
    case Shape::PositionHoliday:
        e.type = Holiday;
        e.yearlyByPosition = 1;
        e.yearlyPositionMonth = pick(rng, 1, 12);
        e.yearlyDayKind = pick(rng, 0, 9);
        g.losses |= Skipped;
        withEnd = false;
        break;
    }
    if (withEnd) {
        // The end date falls 30 to 4000 days after the start.
        Date end = addDays(start, pick(rng, 30, 4000));
        e.endMonth = end.month; e.endDay = end.day; e.endYear = end.year;
    }
    // Deleted occurrences: a few real dates of the rule.
    if (shape != Shape::Once && pick(rng, 0, 1)) {
        // Holidays use January 1, 2000 as the window start instead of the event's date. The test
        // uses the same rule, so both sides look at the same dates.
        Date from = e.type == Holiday ? Date{1, 1, 2000} : start;
        std::vector<Date> dates = occurrencesInRange(s, from, addDays(from, 3000));
        // One to three draws from about 3000 days of real occurrences. A date already listed is
        // skipped, so fewer exceptions can result.
        for (int k = pick(rng, 1, 3); k > 0 && !dates.empty(); --k) {
            Date d = dates[size_t(pick(rng, 0, int(dates.size()) - 1))];
            bool dup = false;
            for (const auto& x : s.exceptions) dup |= x.month == d.month && x.day == d.day && x.year == d.year;
            if (!dup) s.exceptions.push_back({d.month, d.day, d.year});
        }
        // Deleting occurrences from a birthday, anniversary or holiday turns it into a Scheduled
        // event. A February 29 birthday or anniversary also loses its common-year dates.
        if (!s.exceptions.empty() && e.type != Scheduled) {
            g.losses |= BecomesScheduled;
            if (e.type != Holiday && e.month == 2 && e.day == 29) g.losses |= CommonYearsLost;
        }
    }
    s.syncCounts();
    return g;
}

// The record as the add-in hands it back after writing it to an appointment:
// the note mark always set; a non-repeating appointment reports the date of
// its end (the next day for all-day ones and for times past midnight).
OwnedSyncRecord asReadBack(const OwnedSyncRecord& sent) {
    // Works on a copy; the sent record stays as it was for the test's patternStart.
    OwnedSyncRecord r = sent;
    r.rec.attributes |= AttrNote;
    if (r.rec.repeatType == RepeatNone) {
        Date start{r.rec.startMonth, r.rec.startDay, r.rec.startYear};
        // An untimed appointment, or one whose end time is earlier than its start (for example
        // 22:00 to 01:30), ends on the next day.
        bool nextDay = !r.rec.timed || isTimeBefore(r.rec.endHour, r.rec.endMinute, r.rec.startHour,
                                                    r.rec.startMinute);
        // Qualified with the namespace because the local bool `nextDay` hides the function of the
        // same name.
        Date end = nextDay ? tavrin::nextDay(start) : start;
        r.rec.hasEndDate = 0;
        r.rec.endMonth = end.month; r.rec.endDay = end.day; r.rec.endYear = end.year;
    }
    return r;
}

// The window is 366 × 12 = 4392 days from `from`.
std::vector<Date> datesFrom(const StoredEvent& s, const Date& from) {
    return occurrencesInRange(s, from, addDays(from, 366 * 12));
}

}  // namespace

TEST(MappingRoundTrip, EveryRuleShapeComesBackOrIsListed) {
    test::TestEnv env;
    MappingSettings ms;
    // A fixed seed makes every run generate the same 300 × 13 = 3900 events, so a failure repeats.
    // SCOPED_TRACE names the shape and round.
    std::mt19937 rng(20261213);
    std::map<std::string, int> seen;
    for (int round = 0; round < 300; ++round) {
        for (int sh = 0; sh <= int(Shape::PositionHoliday); ++sh) {
            Generated g = generate(rng, Shape(sh));
            const StoredEvent& original = g.event;
            SCOPED_TRACE(std::string(shapeName(g.shape)) + " round " + std::to_string(round));

            OwnedSyncRecord sent;
            int32_t result = eventToRecord(original, 0, sent);
            // eventToRecord returns 1 exactly for the shapes marked Skipped; those are not sent,
            // and the loop moves on.
            ASSERT_EQ(result == 1, (g.losses & Skipped) != 0);
            if (result == 1) continue;
            ++seen[shapeName(g.shape)];

            OwnedSyncRecord back = asReadBack(sent);
            EventTable table;
            // The original sits at index 0 and the checks read index 0 afterwards, so the update
            // is expected to land on it rather than add a new event.
            table.events.push_back(original);
            table.lastUniqueId = 1;
            ASSERT_EQ(updateOrAddEvent(table, back.rec, ms), 0);
            StoredEvent got = table.events[0];
            const Event& a = original.ev;
            const Event& b = got.ev;

            // Carried whatever the rule.
            EXPECT_EQ(fieldText(b.name), fieldText(a.name));
            EXPECT_EQ(got.comment, original.comment);
            EXPECT_EQ(b.shown, a.shown);
            EXPECT_EQ(b.timed, a.timed);
            if (a.timed) {
                // Compared as minutes since midnight; 9:05 gives 545.
                EXPECT_EQ(b.startHour * 60 + b.startMinute, a.startHour * 60 + a.startMinute);
                EXPECT_EQ(b.endHour * 60 + b.endMinute, a.endHour * 60 + a.endMinute);
            }
            EXPECT_EQ(b.outlookReminderSet, a.outlookReminderSet);
            if (a.outlookReminderSet) {
                EXPECT_EQ(b.outlookReminderAdvance, a.outlookReminderAdvance);
                EXPECT_EQ(b.outlookReminderUnits, a.outlookReminderUnits);
            }
            ASSERT_EQ(got.exceptions.size(), original.exceptions.size());
            // Exceptions are compared in order by day × 10000 + year (day 5 of 2024 gives 52024).
            // The month is not part of the comparison.
            for (size_t i = 0; i < got.exceptions.size(); ++i)
                EXPECT_EQ(got.exceptions[i].day * 10000 + got.exceptions[i].year,
                          original.exceptions[i].day * 10000 + original.exceptions[i].year);
            EXPECT_EQ(b.outlookRecordId, a.outlookRecordId);
            EXPECT_EQ(b.outlookSyncFlags, 0);

            // The type.
            if (g.losses & BecomesScheduled)
                EXPECT_EQ(b.type, Scheduled);
            else
                EXPECT_EQ(b.type, a.type);

            // The rule.
            if (g.losses & SpansTwoDays) {
                // The one-time event comes back as a daily rule ending the day after its start.
                // The `continue` skips the date comparisons below.
                EXPECT_EQ(b.frequency, Daily);
                EXPECT_EQ(b.endDate(), nextDay(a.startDate()));
                continue;
            }
            // Exact rule fields are compared only for Scheduled events whose rule is not
            // rewritten.
            if (!(g.losses & RuleRewritten) && a.type == Scheduled) {
                EXPECT_EQ(b.frequency, a.frequency);
                EXPECT_EQ(b.startDate(), a.startDate());
                EXPECT_EQ(b.endDate(), a.endDate());
                StoredEvent x = original, y = got;
                EXPECT_TRUE(eventsMatch(x, y));
            }
            // The dates: all of them, or those from the record's first date
            // where earlier ones cannot be carried.
            Date from = a.type == Holiday ? Date{1, 1, 2000} : a.startDate();
            std::vector<Date> before = datesFrom(original, from);
            std::vector<Date> after = datesFrom(got, from);
            // The original has no dates in the window. The record instead starts on the event's
            // own date, and the event comes back with that start.
            if (g.losses & NeverOnRule) {
                EXPECT_TRUE(before.empty());
                EXPECT_EQ(b.startDate(), a.startDate());
                ++seen["ydate never on its rule"];
                continue;
            }
            // Expected dates are the original's minus February 28 in common years. For a birthday
            // on February 29, 2000, 2/28/2001 drops out and 2/29/2004 stays.
            if (g.losses & CommonYearsLost) {
                std::vector<Date> leapOnly;
                for (const Date& d : before)
                    if (d.month != 2 || d.day != 28 || isLeapYear(d.year)) leapOnly.push_back(d);
                EXPECT_EQ(after, leapOnly);
                continue;
            }
            // Any other difference in dates is allowed only when EarlyDatesDropped was expected.
            if (before != after) {
                ASSERT_TRUE(g.losses & EarlyDatesDropped)
                    << "dates differ: start " << a.month << "/" << a.day << "/" << a.year << " end "
                    << a.endMonth << "/" << a.endDay << "/" << a.endYear << " rule " << a.yearlyMonth
                    << "/" << a.yearlyDate << " every " << a.yearlyInterval << " exceptions "
                    << original.exceptions.size() << " -> start " << b.month << "/" << b.day << "/"
                    << b.year << " type " << b.type << " end " << b.endYear;
                // Only original dates on or after the record's start must survive. got's
                // occurrences from that start to the original's last date must equal them.
                Date patternStart{sent.rec.startMonth, sent.rec.startDay, sent.rec.startYear};
                std::vector<Date> tail;
                for (const Date& d : before)
                    if (isOnOrBefore(patternStart, d)) tail.push_back(d);
                std::vector<Date> afterTail = occurrencesInRange(got, patternStart, before.empty()
                                                                     ? patternStart : before.back());
                EXPECT_EQ(afterTail, tail)
                    << "start " << a.month << "/" << a.day << "/" << a.year << " end " << a.endMonth
                    << "/" << a.endDay << "/" << a.endYear << " rule " << a.yearlyMonth << "/"
                    << a.yearlyDate << " every " << a.yearlyInterval << " -> " << b.month << "/"
                    << b.day << "/" << b.year;
                ++seen[std::string(shapeName(g.shape)) + " dropped early dates"];
            }
            // Applied again, the record equals the event it made.
            EXPECT_TRUE(recordEqualsEvent(got, back.rec, ms) || (g.losses & RuleRewritten) ||
                        a.type != Scheduled);
        }
    }
    // Every sendable shape was exercised, and the early-date loss did occur.
    for (const char* name : {"once", "daily", "weekdays", "weekly", "mdate", "mpos", "ydate", "ypos",
                             "birthday", "anniversary", "fixed holiday"})
        EXPECT_GT(seen[name], 0) << name;
    // Requires at least one monthly-by-date event to have actually lost early dates.
    EXPECT_GT(seen["mdate dropped early dates"], 0);
}
