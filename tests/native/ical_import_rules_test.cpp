// Recurrence rules on import: week starts of rules every few weeks, rules the
// event record holds in another form, rules it cannot hold (imported in the
// closest form that keeps the start, and reported), yearly rules every few
// years, and counted ends found without walking every occurrence. Expected
// dates are those python3-dateutil expands for the same rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "app/ical/ical_import.h"
#include "common/occurrence.h"
#include "support/test_env.h"

using namespace tavrin;
using namespace tavrin::ical;

namespace {

class IcalRules : public ::testing::Test {
protected:
    test::TestEnv env;
    ImportOptions options;
    std::vector<std::string> inexact;

    // One all-day VEVENT (dates, not times: the same in every zone).
    StoredEvent one(const std::string& start, const std::string& more) {
        std::string text = "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nSUMMARY:Rule\nDTSTART;VALUE=DATE:" +
                           start + "\n" + more + "END:VEVENT\nEND:VCALENDAR\n";
        inexact.clear();
        auto events = parseIcs(text.data(), text.size(), options, &inexact);
        EXPECT_EQ(events.size(), 1u) << more;
        return events.empty() ? StoredEvent{} : events[0];
    }
};

std::string firstDates(const StoredEvent& s, int n) {
    std::string out;
    Date from{1, 1, 1};
    for (int i = 0; i < n; ++i) {
        auto d = nextOccurrence(s, from);
        if (!d) break;
        out += std::to_string(d->month) + "/" + std::to_string(d->day) + "/" + std::to_string(d->year) + " ";
        from = nextDay(*d);
    }
    return out;
}

}  // namespace

// Rules every few weeks count their weeks from WKST (Monday by default).
TEST_F(IcalRules, WeekStartOfRulesEveryFewWeeks) {
    struct Case {
        const char* start;
        const char* rule;
        const char* expected;   // the first dates of the import
        bool exact;
    } cases[] = {
        // Every other Sunday counted in Monday weeks: the first is the 7th, not the 14th.
        {"20240101", "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU", "1/7/2024 1/21/2024 2/4/2024 2/18/2024 ", true},
        {"20240101", "FREQ=WEEKLY;INTERVAL=2;WKST=WE;BYDAY=TH,FR", "1/11/2024 1/12/2024 1/25/2024 1/26/2024 ", true},
        {"20240101", "FREQ=WEEKLY;INTERVAL=3;WKST=TH;BYDAY=MO,TU", "1/1/2024 1/2/2024 1/22/2024 1/23/2024 ", true},
        {"20240103", "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH", "1/4/2024 1/16/2024 1/18/2024 1/30/2024 ", true},
        {"20240106", "FREQ=WEEKLY;INTERVAL=2;WKST=SU;BYDAY=SA,SU", "1/6/2024 1/14/2024 1/20/2024 1/28/2024 ", true},
        // Every other weekend in Monday weeks (Saturday and the Sunday after
        // it) has no weekly form in Sunday weeks: the start's day stays, every
        // other week, and the event is reported.
        {"20240106", "FREQ=WEEKLY;INTERVAL=2;BYDAY=SA,SU", "1/6/2024 1/20/2024 2/3/2024 2/17/2024 ", false},
        {"20240107", "FREQ=WEEKLY;INTERVAL=2;BYDAY=SA,SU", "1/7/2024 1/21/2024 2/4/2024 2/18/2024 ", false},
    };
    for (const auto& c : cases) {
        StoredEvent s = one(c.start, std::string("RRULE:") + c.rule + "\n");
        EXPECT_EQ(s.ev.frequency, Weekly) << c.rule;
        EXPECT_EQ(firstDates(s, 4), c.expected) << c.start << " " << c.rule;
        EXPECT_EQ(inexact.empty(), c.exact) << c.rule;
    }
}

// Where the record has a form for the rule it is used; where it has none, the
// closest form that keeps the start date as an occurrence is, and the event
// is named after the import.
TEST_F(IcalRules, RulesTheRecordHoldsAnotherWayOrNotAtAll) {
    struct Case {
        const char* start;
        const char* rule;
        const char* expected;
        bool exact;
    } cases[] = {
        // A daily rule on some weekdays is a weekly rule.
        {"20240106", "FREQ=DAILY;BYDAY=SA,SU", "1/6/2024 1/7/2024 1/13/2024 1/14/2024 ", true},
        {"20240101", "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR", "1/1/2024 1/2/2024 1/3/2024 1/4/2024 ", true},
        // Every Monday and Wednesday of every month is every such week day.
        {"20240101", "FREQ=MONTHLY;BYDAY=MO,WE", "1/1/2024 1/3/2024 1/8/2024 1/10/2024 ", true},
        // The Tuesday among the 8th..14th: the second Tuesday.
        {"20240109", "FREQ=MONTHLY;BYDAY=TU;BYMONTHDAY=8,9,10,11,12,13,14", "1/9/2024 2/13/2024 3/12/2024 4/9/2024 ", true},
        // Second to last Friday: no such position; the start's own (third Friday).
        {"20240119", "FREQ=MONTHLY;BYDAY=-2FR", "1/19/2024 2/16/2024 3/15/2024 4/19/2024 ", false},
        // Two days a month: the one that is the start's.
        {"20240115", "FREQ=MONTHLY;BYMONTHDAY=1,15", "1/15/2024 2/15/2024 3/15/2024 4/15/2024 ", false},
        {"20240930", "FREQ=MONTHLY;BYMONTHDAY=1,-1", "9/30/2024 10/31/2024 11/30/2024 12/31/2024 ", false},
        {"20240115", "FREQ=MONTHLY;BYMONTHDAY=-17", "1/15/2024 2/15/2024 3/15/2024 4/15/2024 ", false},
        // Two months a year: the start's month.
        {"20240915", "FREQ=YEARLY;BYMONTH=3,9;BYMONTHDAY=15", "9/15/2024 9/15/2025 9/15/2026 9/15/2027 ", false},
        // Hours of the day have no place in the record.
        {"20240101", "FREQ=DAILY;BYHOUR=9,17", "1/1/2024 1/2/2024 1/3/2024 1/4/2024 ", false},
    };
    for (const auto& c : cases) {
        StoredEvent s = one(c.start, std::string("RRULE:") + c.rule + "\n");
        EXPECT_EQ(firstDates(s, 4), c.expected) << c.rule;
        EXPECT_EQ(inexact.empty(), c.exact) << c.rule;
        if (!c.exact) EXPECT_EQ(inexact, std::vector<std::string>{"Rule"}) << c.rule;
    }
}

// An all-day event of several days: one time, it is a daily event through its
// last day; recurring, it keeps its first day and is reported.
TEST_F(IcalRules, AllDayEventsOfSeveralDays) {
    StoredEvent s = one("20240510", "DTEND;VALUE=DATE:20240513\n");
    EXPECT_EQ(firstDates(s, 5), "5/10/2024 5/11/2024 5/12/2024 ");
    EXPECT_TRUE(inexact.empty());
    s = one("20240510", "DURATION:P2D\n");
    EXPECT_EQ(firstDates(s, 5), "5/10/2024 5/11/2024 ");
    // The duration before the start in the file.
    std::string text = "BEGIN:VCALENDAR\nBEGIN:VEVENT\nDURATION:P1W\nSUMMARY:Week\nDTSTART;VALUE=DATE:20240510\n"
                       "END:VEVENT\nEND:VCALENDAR\n";
    auto week = parseIcs(text.data(), text.size(), options);
    ASSERT_EQ(week.size(), 1u);
    EXPECT_EQ(week[0].ev.endDate(), (Date{5, 16, 2024}));
    s = one("20240510", "DTEND;VALUE=DATE:20240511\n");
    EXPECT_EQ(s.ev.frequency, OneTime) << "one day stays one day";
    s = one("20240510", "DTEND;VALUE=DATE:20240512\nRRULE:FREQ=WEEKLY;BYDAY=FR\n");
    EXPECT_EQ(firstDates(s, 2), "5/10/2024 5/17/2024 ");
    EXPECT_EQ(inexact, std::vector<std::string>{"Rule"});
}

// A yearly rule every few years is a Scheduled event whatever the yearly-as
// type, with or without a month in the rule.
TEST_F(IcalRules, YearlyRulesEveryFewYearsKeepTheirInterval) {
    for (int32_t type : {Birthday, Anniversary, Holiday, Scheduled}) {
        options.yearlyAsType = type;
        for (const char* rule : {"FREQ=YEARLY;INTERVAL=2", "FREQ=YEARLY;INTERVAL=2;BYMONTH=3;BYMONTHDAY=10"}) {
            StoredEvent s = one("20200310", std::string("RRULE:") + rule + "\n");
            EXPECT_EQ(s.ev.type, Scheduled) << type << " " << rule;
            EXPECT_EQ(firstDates(s, 3), "3/10/2020 3/10/2022 3/10/2024 ") << type << " " << rule;
        }
        StoredEvent every = one("20200310", "RRULE:FREQ=YEARLY\n");
        EXPECT_EQ(every.ev.type, type) << "every year keeps the yearly-as type";
    }
}

// The counted end of every kind of rule equals the count-th date of walking
// the occurrences one by one; counts past 2200 end nowhere.
TEST_F(IcalRules, CountedEndsWithoutWalking) {
    const char* rules[] = {
        "FREQ=MONTHLY;BYDAY=-1FR;COUNT=1000", "FREQ=MONTHLY;INTERVAL=5;BYMONTHDAY=31;COUNT=333",
        "FREQ=MONTHLY;BYDAY=2SA,2SU;BYSETPOS=1;COUNT=20",
        "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29;COUNT=40", "FREQ=YEARLY;INTERVAL=3;BYMONTH=2;BYMONTHDAY=29;COUNT=25",
        "FREQ=YEARLY;INTERVAL=100;BYMONTH=2;BYMONTHDAY=29;COUNT=3",
        "FREQ=YEARLY;INTERVAL=7;BYMONTH=11;BYDAY=4TH;COUNT=30", "FREQ=WEEKLY;INTERVAL=3;BYDAY=SU,SA;COUNT=999",
        "FREQ=DAILY;INTERVAL=9;COUNT=2000", "FREQ=MONTHLY;COUNT=1",
    };
    for (const char* rule : rules) {
        StoredEvent counted = one("19040229", std::string("RRULE:") + rule + "\n");
        int n = std::atoi(std::strstr(rule, "COUNT=") + 6);
        StoredEvent open = counted;
        open.ev.endMonth = open.ev.endDay = open.ev.endYear = -1;
        std::optional<Date> d = nextOccurrence(open, open.ev.startDate());
        for (int i = 1; d && i < n; ++i) d = nextOccurrence(open, nextDay(*d));
        ASSERT_TRUE(d) << rule;
        ASSERT_TRUE(counted.ev.hasEndDate()) << rule;
        EXPECT_EQ(counted.ev.endDate(), *d) << rule;
    }
    // Counts beyond the end of 2200.
    for (const char* rule : {"FREQ=MONTHLY;BYDAY=-1FR;COUNT=999999", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29;COUNT=600",
                             "FREQ=DAILY;COUNT=2000000000", "FREQ=MONTHLY;INTERVAL=999;COUNT=2147483647"}) {
        StoredEvent s = one("00010226", std::string("RRULE:") + rule + "\n");
        EXPECT_FALSE(s.ev.hasEndDate()) << rule;
    }
}

TEST_F(IcalRules, ReportAfterTheCount) {
    ImportResult r;
    r.added = 14;
    EXPECT_EQ(importedMessage(r), "Imported 14 Events");
    r.inexact = {"A", "B"};
    EXPECT_EQ(importedMessage(r), "Imported 14 Events\n\n2 events could not be imported exactly: A, B");
    r.inexact.clear();
    for (char c = 'a'; c < 'a' + 12; ++c) r.inexact.push_back(std::string(1, c));
    EXPECT_EQ(importedMessage(r),
              "Imported 14 Events\n\n12 events could not be imported exactly: a, b, c, d, e, f, g, h, i, j and 2 more");
}
