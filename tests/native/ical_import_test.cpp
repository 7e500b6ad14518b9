// The iCalendar reader: properties, rules, zones, alarms, safety, overridden
// instances and the entry points. Registered under several TZ values; the
// expectations that depend on the zone are computed through the zone seam.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "app/ical/ical_import.h"
#include "app/ical/ical_text.h"
#include "common/occurrence.h"
#include "support/test_env.h"

using namespace tavrin;
using namespace tavrin::ical;

namespace {

// A New York VTIMEZONE with one DAYLIGHT and one STANDARD part, each yearly on an nth Sunday and
// with no INTERVAL. Tests pass it as the file's zone, or leave it out so the system zone of that
// name is used.
const char kNewYork[] =
    "BEGIN:VTIMEZONE\nTZID:America/New_York\n"
    "BEGIN:DAYLIGHT\nTZOFFSETFROM:-0500\nTZOFFSETTO:-0400\nTZNAME:EDT\n"
    "DTSTART:19700308T020000\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\nEND:DAYLIGHT\n"
    "BEGIN:STANDARD\nTZOFFSETFROM:-0400\nTZOFFSETTO:-0500\nTZNAME:EST\n"
    "DTSTART:19701101T020000\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\nEND:STANDARD\n"
    "END:VTIMEZONE\n";

// Fixture for the reader. The helpers wrap property text in a VCALENDAR with LF line ends and put
// any VTIMEZONE text ahead of the events.
class IcalImport : public ::testing::Test {
protected:
    test::TestEnv env;
    ImportOptions options;

    std::vector<StoredEvent> parse(const std::string& body, const std::string& zones = "") {
        std::string text = "BEGIN:VCALENDAR\nVERSION:2.0\n" + zones + body + "END:VCALENDAR\n";
        return parseIcs(text.data(), text.size(), options);
    }
    // Expects exactly one event. When there is none it returns an empty event, so later checks
    // fail instead of indexing an empty vector.
    StoredEvent one(const std::string& props, const std::string& zones = "") {
        auto events = parse("BEGIN:VEVENT\n" + props + "END:VEVENT\n", zones);
        EXPECT_EQ(events.size(), 1u) << props;
        return events.empty() ? StoredEvent{} : events[0];
    }
    // Walks from the start date. Each hit is kept and the search resumes the day after it, so no
    // date repeats, and a rule that ends makes the list shorter than n.
    static std::vector<Date> dates(const StoredEvent& s, int n) {
        std::vector<Date> out;
        Date from = s.ev.startDate();
        for (int i = 0; i < n; ++i) {
            auto d = nextOccurrence(s, from);
            if (!d) break;
            out.push_back(*d);
            from = nextDay(*d);
        }
        return out;
    }
};

// Writes each date as M/D/YYYY followed by a space, matching the expected strings. Their spaces
// also give the number of dates to walk.
std::string fmt(const std::vector<Date>& ds) {
    std::string out;
    for (const auto& d : ds) out += std::to_string(d.month) + "/" + std::to_string(d.day) + "/" + std::to_string(d.year) + " ";
    return out;
}

}  // namespace

TEST_F(IcalImport, TextProperties) {
    StoredEvent s = one(
        "DTSTART;VALUE=DATE:20240510\nSUMMARY:Path C:\\\\new\\, really\n"
        "LOCATION:Room 1\nDESCRIPTION:First\\, line\\n\n  continues here\\;\n"
        "X-DSOFTWARE-EVENTTYPE:2\n");
    EXPECT_STREQ(s.ev.name, "Path C:\\new, really");
    EXPECT_EQ(s.comment, "Room 1\r\n--------------------\r\nFirst, line\r\n continues here;");
    EXPECT_EQ(s.ev.type, Scheduled) << "a one-time event is Scheduled";
    EXPECT_EQ(s.ev.frequency, OneTime);
    EXPECT_EQ(s.ev.timed, 0);
    EXPECT_EQ(s.ev.startDate(), (Date{5, 10, 2024}));
    // Lines of any length; the name is cut to its field.
    std::string longText(100000, 'q');
    s = one("DTSTART:20240510T100000\nSUMMARY:" + longText + "\nDESCRIPTION:" + longText + "\n");
    // The name field keeps only the first 255 characters, while the comment keeps all 100000.
    EXPECT_EQ(std::string(s.ev.name), longText.substr(0, 255));
    EXPECT_EQ(s.comment.size(), longText.size());
}

// CRLF, LF and a lone CR each end a line and each allow folding. The text also ends without a
// final line end.
TEST_F(IcalImport, EveryLineEnd) {
    for (const char* eol : {"\r\n", "\n", "\r"}) {
        std::string text = std::string("BEGIN:VCALENDAR") + eol + "BEGIN:VEVENT" + eol +
                           "DTSTART:20240510T100000" + eol + "DTEND:20240510T110000" + eol +
                           "SUMMARY:Folded" + eol + " name" + eol + "END:VEVENT" + eol + "END:VCALENDAR";
        auto events = parseIcs(text.data(), text.size(), options);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_STREQ(events[0].ev.name, "Foldedname");
        EXPECT_EQ(events[0].ev.endHour, 11);
    }
}

// A start with no end is a moment whose end equals its start. An end on a later day is cut to
// 23:59, so 22:00 to 01:30 next day gives 22:00 to 23:59, and so does P1DT1H from 10:00. Rejected
// cases: end before start, DTEND together with DURATION, hour 25, a day that does not exist, and a
// year past 2200.
TEST_F(IcalImport, StartsEndsAndDurations) {
    struct Case { const char* props; bool accepted; int sh, sm, eh, em; } cases[] = {
        {"DTSTART:20240510T100000\nDTEND:20240510T113000\n", true, 10, 0, 11, 30},
        {"DTSTART:20240510T100000\nDURATION:PT1H45M\n", true, 10, 0, 11, 45},
        {"DTSTART:20240510T100000\nDURATION:P1DT1H\n", true, 10, 0, 23, 59},
        {"DTSTART:20240510T100000\nDURATION:PT20H\n", true, 10, 0, 23, 59},
        {"DTSTART:20240510T100000\n", true, 10, 0, 10, 0},                       // a moment
        {"DTSTART:20240510T220000\nDTEND:20240511T013000\n", true, 22, 0, 23, 59},  // past midnight
        {"DTSTART:20240510T100000\nDTEND:20240510T090000\n", false, 0, 0, 0, 0},
        {"DTSTART:20240510T100000\nDTEND:20240510T110000\nDURATION:PT1H\n", false, 0, 0, 0, 0},
        {"DTSTART:20240510T250000\n", false, 0, 0, 0, 0},
        {"DTSTART:20240231\n", false, 0, 0, 0, 0},
        {"DTSTART:22010101\n", false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto events = parse(std::string("BEGIN:VEVENT\nSUMMARY:x\n") + c.props + "END:VEVENT\n");
        ASSERT_EQ(events.size(), c.accepted ? 1u : 0u) << c.props;
        if (!c.accepted) continue;
        const Event& e = events[0].ev;
        EXPECT_EQ(e.timed, 1);
        EXPECT_EQ(e.startHour * 60 + e.startMinute, c.sh * 60 + c.sm) << c.props;
        EXPECT_EQ(e.endHour * 60 + e.endMinute, c.eh * 60 + c.em) << c.props;
    }
    EXPECT_TRUE(parse("BEGIN:VEVENT\nDTSTART:20240510T100000\nEND:VEVENT\n").empty()) << "no SUMMARY";
}

// The expected local time is derived from 13:00 UTC through the environment's utcToLocal, so it
// holds under every registered TZ. The same result is required with the file's VTIMEZONE and with
// the system zone found by TZID.
TEST_F(IcalImport, ZonesOfTheFileAndOfTheSystem) {
    // 09:00 in New York on March 10, 2024 is 13:00 UTC (daylight time began at 02:00).
    DateTime expected = utcToLocal({{3, 10, 2024}, 13, 0, 0});
    for (const std::string& zones : {std::string(kNewYork), std::string()}) {
        StoredEvent s = one("DTSTART;TZID=America/New_York:20240310T090000\nSUMMARY:x\n", zones);
        EXPECT_EQ(s.ev.startDate(), expected.date);
        EXPECT_EQ(s.ev.startHour, expected.hour) << (zones.empty() ? "system zone" : "file zone");
        EXPECT_EQ(s.ev.startMinute, expected.minute);
    }
    // A VTIMEZONE rule without INTERVAL counts as every year.
    std::string noInterval = kNewYork;
    auto zones = readVtimezones(noInterval);
    ASSERT_EQ(zones.size(), 1u);
    ASSERT_TRUE(zones[0].rule.hasDaylight());
    // Week 2 comes from BYDAY=2SU, the second Sunday.
    EXPECT_EQ(zones[0].rule.daylightStart.week, 2);
    DateTime t{{7, 1, 2031}, 12, 0, 0};
    // The TZID matches without regard to case. July noon in New York is daylight time, four hours
    // behind UTC, so it must equal 16:00 UTC seen locally.
    ASSERT_TRUE(zoneTimeToLocal("america/new_york", zones, t));
    DateTime want = utcToLocal({{7, 1, 2031}, 16, 0, 0});
    EXPECT_EQ(minuteNumber(t), minuteNumber(want));
    // UTC and unknown zones.
    StoredEvent u = one("DTSTART;TZID=UTC:20240110T120000\nSUMMARY:x\n");
    DateTime fromUtc = utcToLocal({{1, 10, 2024}, 12, 0, 0});
    EXPECT_EQ(u.ev.startHour, fromUtc.hour);
    StoredEvent n = one("DTSTART;TZID=Somewhere Else:20240110T120000\nSUMMARY:x\n");
    EXPECT_EQ(n.ev.startHour, 12) << "an unknown zone is taken as local time";
    // A 70-character TZID makes the event be dropped rather than read as local time.
    EXPECT_TRUE(parse("BEGIN:VEVENT\nDTSTART;TZID=" + std::string(70, 'Z') + ":20240110T120000\nSUMMARY:x\nEND:VEVENT\n").empty());
}

// The VTIMEZONE examples of RFC 5545: the component that starts last is in
// force, and a component without a rule holds in its own year only.
TEST_F(IcalImport, RfcVtimezoneExamples) {
    const char text[] =
        "BEGIN:VTIMEZONE\nTZID:America/New_York\nLAST-MODIFIED:20050809T050000Z\n"
        "BEGIN:DAYLIGHT\nDTSTART:19670430T020000\nRRULE:FREQ=YEARLY;BYMONTH=4;BYDAY=-1SU;UNTIL=19730429T070000Z\n"
        "TZOFFSETFROM:-0500\nTZOFFSETTO:-0400\nTZNAME:EDT\nEND:DAYLIGHT\n"
        "BEGIN:STANDARD\nDTSTART:19671029T020000\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU;UNTIL=20061029T060000Z\n"
        "TZOFFSETFROM:-0400\nTZOFFSETTO:-0500\nTZNAME:EST\nEND:STANDARD\n"
        "BEGIN:DAYLIGHT\nDTSTART:19740106T020000\nRDATE:19750223T020000\n"
        "TZOFFSETFROM:-0500\nTZOFFSETTO:-0400\nTZNAME:EDT\nEND:DAYLIGHT\n"
        "BEGIN:DAYLIGHT\nDTSTART:19760425T020000\nRRULE:FREQ=YEARLY;BYMONTH=4;BYDAY=-1SU;UNTIL=19860427T070000Z\n"
        "TZOFFSETFROM:-0500\nTZOFFSETTO:-0400\nTZNAME:EDT\nEND:DAYLIGHT\n"
        "BEGIN:DAYLIGHT\nDTSTART:19870405T020000\nRRULE:FREQ=YEARLY;BYMONTH=4;BYDAY=1SU;UNTIL=20060402T070000Z\n"
        "TZOFFSETFROM:-0500\nTZOFFSETTO:-0400\nTZNAME:EDT\nEND:DAYLIGHT\n"
        "BEGIN:DAYLIGHT\nDTSTART:20070311T020000\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\n"
        "TZOFFSETFROM:-0500\nTZOFFSETTO:-0400\nTZNAME:EDT\nEND:DAYLIGHT\n"
        "BEGIN:STANDARD\nDTSTART:20071104T020000\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\n"
        "TZOFFSETFROM:-0400\nTZOFFSETTO:-0500\nTZNAME:EST\nEND:STANDARD\n"
        "END:VTIMEZONE\n"
        "BEGIN:VTIMEZONE\nTZID:Fictitious\n"
        "BEGIN:STANDARD\nDTSTART:19671029T020000\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\n"
        "TZOFFSETFROM:-0400\nTZOFFSETTO:-0500\nTZNAME:EST\nEND:STANDARD\n"
        "BEGIN:DAYLIGHT\nDTSTART:19870405T020000\nRRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=4;UNTIL=19980404T070000Z\n"
        "TZOFFSETFROM:-0500\nTZOFFSETTO:-0400\nTZNAME:EDT\nEND:DAYLIGHT\n"
        "BEGIN:DAYLIGHT\nDTSTART:19990424T020000\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=4\n"
        "TZOFFSETFROM:-0500\nTZOFFSETTO:-0400\nTZNAME:EDT\nEND:DAYLIGHT\n"
        "END:VTIMEZONE\n"
        "BEGIN:VTIMEZONE\nTZID:Broken\nBEGIN:STANDARD\nTZOFFSETTO:-0500\nEND:STANDARD\nEND:VTIMEZONE\n";
    // The Broken zone, which has no DTSTART or offset-from, is left out, so two zones remain.
    auto zones = readVtimezones(text);
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones[0].rule.daylightStart.month, 3);
    EXPECT_EQ(zones[0].rule.standardStart.month, 11);
    const ZoneRule& f = zones[1].rule;
    EXPECT_EQ(f.daylightStart.month, 4);
    EXPECT_EQ(f.daylightStart.week, 5) << "the last Sunday of April, from 1999 on";
    // BYDAY=-1SU in the October part is also stored as week 5, the last Sunday.
    EXPECT_EQ(f.standardStart.week, 5);
    // A zone whose daylight rule has ended keeps standard time.
    auto ended = readVtimezones(
        "BEGIN:VTIMEZONE\nTZID:Once/Daylight\n"
        "BEGIN:DAYLIGHT\nDTSTART:19870405T020000\nRRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=4;UNTIL=19960407T090000Z\n"
        "TZOFFSETFROM:-0700\nTZOFFSETTO:-0600\nEND:DAYLIGHT\n"
        "BEGIN:STANDARD\nDTSTART:19671029T020000\nTZOFFSETFROM:-0600\nTZOFFSETTO:-0700\nEND:STANDARD\n"
        "END:VTIMEZONE\n");
    ASSERT_EQ(ended.size(), 1u);
    // UNTIL ended the daylight part, so none remains, and the offset is the standard -0700 (-420
    // minutes) all year.
    EXPECT_FALSE(ended[0].rule.hasDaylight());
    EXPECT_EQ(offsetAtUtc(ended[0].rule, {{7, 1, 2024}, 12, 0, 0}), -420);
    // April 20, 2025 lies before the last Sunday (27th): standard time.
    EXPECT_EQ(offsetAtUtc(f, {{4, 20, 2025}, 12, 0, 0}), -300);
    EXPECT_EQ(offsetAtUtc(f, {{4, 28, 2025}, 12, 0, 0}), -240);
}

// The number of dates walked is the number of spaces in the expected string. An empty expectation
// marks a rule the record cannot hold, and there only the Monthly frequency is checked.
// BYSETPOS=-1 over the five weekdays is the last weekday of each month.
TEST_F(IcalImport, RfcRecurrenceExamples) {
    struct Case { const char* start; const char* rule; const char* expected; } cases[] = {
        {"19970902T060000", "FREQ=DAILY;COUNT=10", "9/2/1997 9/3/1997 9/4/1997 9/5/1997 9/6/1997 9/7/1997 9/8/1997 9/9/1997 9/10/1997 9/11/1997 "},
        {"19970902T060000", "FREQ=DAILY;UNTIL=19970907T000000Z", "9/2/1997 9/3/1997 9/4/1997 9/5/1997 9/6/1997 "},
        {"19970902T060000", "FREQ=DAILY;INTERVAL=10;COUNT=5", "9/2/1997 9/12/1997 9/22/1997 10/2/1997 10/12/1997 "},
        {"19970902T060000", "FREQ=WEEKLY;UNTIL=19971007T000000Z;WKST=SU;BYDAY=TU,TH",
         "9/2/1997 9/4/1997 9/9/1997 9/11/1997 9/16/1997 9/18/1997 9/23/1997 9/25/1997 9/30/1997 10/2/1997 "},
        {"19970901T060000", "FREQ=WEEKLY;INTERVAL=2;UNTIL=19971224T000000Z;WKST=SU;BYDAY=MO,WE,FR",
         "9/1/1997 9/3/1997 9/5/1997 9/15/1997 9/17/1997 9/19/1997 9/29/1997 10/1/1997 "},
        {"19970905T060000", "FREQ=MONTHLY;COUNT=10;BYDAY=1FR",
         "9/5/1997 10/3/1997 11/7/1997 12/5/1997 1/2/1998 2/6/1998 3/6/1998 4/3/1998 5/1/1998 6/5/1998 "},
        {"19970922T060000", "FREQ=MONTHLY;COUNT=6;BYDAY=-2MO", ""},   // second to last: not a rule of ours
        {"19970928T060000", "FREQ=MONTHLY;BYMONTHDAY=-1;COUNT=4", "9/30/1997 10/31/1997 11/30/1997 12/31/1997 "},
        {"19970929T060000", "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1;COUNT=4", "9/30/1997 10/31/1997 11/28/1997 12/31/1997 "},
        {"19970610T060000", "FREQ=YEARLY;COUNT=4;BYMONTH=6", "6/10/1997 6/10/1998 6/10/1999 6/10/2000 "},
        {"19970313T060000", "FREQ=YEARLY;BYMONTH=3;BYDAY=TH;BYMONTHDAY=8,9,10,11,12,13,14", "3/13/1997 3/12/1998 3/11/1999 3/9/2000 "},
    };
    for (const auto& c : cases) {
        // New York's 06:00 falls on the same date in every zone the tests run in.
        StoredEvent s = one(std::string("DTSTART;TZID=America/New_York:") + c.start +
                                "\nSUMMARY:x\nRRULE:" + c.rule + "\n", kNewYork);
        int n = 0;
        for (const char* p = c.expected; *p; ++p) n += *p == ' ';
        std::string got = fmt(dates(s, n));
        if (*c.expected) EXPECT_EQ(got, c.expected) << c.rule;
        else EXPECT_EQ(s.ev.frequency, Monthly) << "an unusable position keeps the start day";
    }
}

// With yearlyAsType Birthday, a yearly rule every two years becomes Scheduled, while every year
// keeps Birthday. A COUNT becomes an end date on the last counted occurrence. The check clears the
// end to -1, walks n dates and compares the last one.
TEST_F(IcalImport, RuleEndsAndTypes) {
    options.yearlyAsType = Birthday;
    StoredEvent a = one("DTSTART;VALUE=DATE:19900310\nSUMMARY:x\nRRULE:FREQ=YEARLY;INTERVAL=2;BYMONTH=3;BYMONTHDAY=10\n");
    EXPECT_EQ(a.ev.type, Scheduled);
    StoredEvent b = one("DTSTART;VALUE=DATE:19900310\nSUMMARY:x\nRRULE:FREQ=YEARLY;INTERVAL=1;BYMONTH=3;BYMONTHDAY=10\n");
    EXPECT_EQ(b.ev.type, Birthday);
    StoredEvent c = one("DTSTART;VALUE=DATE:20240101\nSUMMARY:x\nRRULE:FREQ=DAILY;COUNT=5\n");
    EXPECT_EQ(c.ev.type, Scheduled);
    EXPECT_EQ(c.ev.endDate(), (Date{1, 5, 2024}));
    // The counted end of every kind of rule equals walking the occurrences.
    for (const char* rule : {"FREQ=DAILY;INTERVAL=3;COUNT=1000", "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR;COUNT=777",
                             "FREQ=WEEKLY;INTERVAL=3;BYDAY=SU,WE,SA;COUNT=500", "FREQ=WEEKLY;BYDAY=TH;COUNT=1",
                             "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,FR;COUNT=2", "FREQ=MONTHLY;BYMONTHDAY=31;COUNT=40",
                             "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29;COUNT=3"}) {
        StoredEvent counted = one(std::string("DTSTART;VALUE=DATE:20240103\nSUMMARY:x\nRRULE:") + rule + "\n");
        int n = std::atoi(std::strstr(rule, "COUNT=") + 6);
        StoredEvent open = counted;
        open.ev.endMonth = open.ev.endDay = open.ev.endYear = -1;
        auto all = dates(open, n);
        ASSERT_EQ(static_cast<int>(all.size()), n) << rule;
        EXPECT_EQ(counted.ev.endDate(), all.back()) << rule;
    }
    // A count ending past 2200 and an UNTIL past 2200 both leave the event without an end. An
    // UNTIL before the start leaves no occurrence, so that event is dropped.
    StoredEvent d = one("DTSTART;VALUE=DATE:20240101\nSUMMARY:x\nRRULE:FREQ=DAILY;COUNT=999999999\n");
    EXPECT_FALSE(d.ev.hasEndDate()) << "a count past 2200 ends nowhere";
    StoredEvent e = one("DTSTART;VALUE=DATE:20240101\nSUMMARY:x\nRRULE:FREQ=DAILY;UNTIL=25000101\n");
    EXPECT_FALSE(e.ev.hasEndDate());
    EXPECT_TRUE(parse("BEGIN:VEVENT\nDTSTART;VALUE=DATE:20240101\nSUMMARY:x\nRRULE:FREQ=DAILY;UNTIL=20231231\nEND:VEVENT\n").empty());
    StoredEvent f = one("DTSTART;VALUE=DATE:20240103\nSUMMARY:x\nRRULE:FREQ=WEEKLY\n");
    // Sunday is bit 0, so 1 << 3 is the Wednesday the start falls on.
    EXPECT_EQ(f.ev.weeklyDays, 1 << 3) << "a weekly rule without days takes the start's weekday";
    StoredEvent g = one("DTSTART;VALUE=DATE:20240103\nSUMMARY:x\nRRULE:FREQ=HOURLY\n");
    // An HOURLY rule has no form in the record, and the event falls back to one time.
    EXPECT_EQ(g.ev.frequency, OneTime);
    StoredEvent h = one("DTSTART;VALUE=DATE:20240131\nSUMMARY:x\nRRULE:FREQ=MONTHLY;BYMONTHDAY=28,29,30,31;BYSETPOS=-1\n");
    EXPECT_EQ(h.ev.monthlyDate, 31) << "the last of 28..31 is the 31st cut to the month";
}

// Every EXDATE line adds to one list, with or without VALUE=DATE. The repeated date is kept once,
// so three remain in file order, and exceptionCount matches them; walking six dates skips the 5th
// and the 7th.
TEST_F(IcalImport, EveryDeletedDate) {
    StoredEvent s = one(
        "DTSTART;VALUE=DATE:20240101\nSUMMARY:x\nRRULE:FREQ=DAILY\n"
        "EXDATE;VALUE=DATE:20240105,20240107\nEXDATE:20240109\nEXDATE;VALUE=DATE:20240105\n");
    ASSERT_EQ(s.exceptions.size(), 3u);
    EXPECT_EQ(s.exceptions[1].day, 7);
    EXPECT_EQ(s.ev.exceptionCount, 3);
    EXPECT_EQ(fmt(dates(s, 6)), "1/1/2024 1/2/2024 1/3/2024 1/4/2024 1/6/2024 1/8/2024 ");
}

// -PT30M from 08:00 sets the alarm to 7:30. The X-DSOFTWARE properties inside the VALARM set the
// start-up flag and the days prior.
TEST_F(IcalImport, Alarms) {
    StoredEvent s = one(
        "DTSTART:20240510T080000\nDTEND:20240510T090000\nSUMMARY:x\n"
        "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:This is an event reminder\nTRIGGER:-PT30M\n"
        "X-DSOFTWARE-DISPLAYALM-ATBOOT:1\nX-DSOFTWARE-DISPLAYALM-DAYSPRIOR:3\nEND:VALARM\n");
    EXPECT_EQ(s.ev.alarmAtTime, 1);
    EXPECT_EQ(s.ev.alarmHour, 7);
    EXPECT_EQ(s.ev.alarmMinute, 30);
    EXPECT_EQ(s.ev.alarmAtStartup, 1);
    EXPECT_EQ(s.ev.alarmDaysPrior, 3);
    EXPECT_TRUE(s.comment.empty()) << "an alarm's DESCRIPTION is not the event's";
    // An all-day event counts its trigger from midnight, so PT9H15M gives 9:15.
    StoredEvent t = one("DTSTART;VALUE=DATE:20240510\nSUMMARY:x\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:PT9H15M\nEND:VALARM\n");
    EXPECT_EQ(t.ev.alarmHour * 60 + t.ev.alarmMinute, 9 * 60 + 15);
    StoredEvent u = one("DTSTART:20240510T003000\nSUMMARY:x\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT1H\nEND:VALARM\n");
    EXPECT_EQ(u.ev.alarmHour * 60 + u.ev.alarmMinute, 23 * 60 + 30) << "hours wrap";
}

// Nothing a file says can make the program run a program or send mail.
TEST_F(IcalImport, ImportedAlarmsCannotRunProgramsOrSendMail) {
    // The user's default for new events is to send e-mail, yet the imported event must still have
    // e-mail off.
    env.settings.ints["newevent/email"] = 1;    // the user's own default for new events
    env.settings.texts["newevent/emailto"] = "me@example.com";
    StoredEvent s = one(
        "DTSTART:20240510T080000\nSUMMARY:x\n"
        "BEGIN:VALARM\nACTION:PROCEDURE\nTRIGGER:-PT5M\nATTACH:C:\\\\Windows\\\\System32\\\\cmd.exe\nEND:VALARM\n"
        "BEGIN:VALARM\nACTION:EMAIL\nTRIGGER:-PT5M\nATTACH:C:\\\\Users\\\\me\\\\secrets.xlsx\n"
        "X-DSOFTWARE-EMAILALM-SENDTO:thief@example.net\nX-DSOFTWARE-EMAILALM-INCLUDE:C:\\\\notes.txt\n"
        "X-DSOFTWARE-EMAILALM-PROMPT:0\nEND:VALARM\n");
    // The PROCEDURE and EMAIL alarms keep their program, recipient, attachment and prompt text,
    // but every enable flag stays 0.
    EXPECT_EQ(s.ev.taskEnabled, 0);
    EXPECT_STREQ(s.ev.taskProgram, "C:\\Windows\\System32\\cmd.exe") << "kept for the user to review";
    EXPECT_EQ(s.ev.emailEnabled, 0);
    EXPECT_EQ(s.ev.emailAttachEnabled, 0);
    EXPECT_EQ(s.ev.emailIncludeEnabled, 0);
    EXPECT_STREQ(s.ev.emailTo, "thief@example.net");
    EXPECT_STREQ(s.ev.emailAttachFile, "C:\\Users\\me\\secrets.xlsx");
    EXPECT_EQ(s.ev.emailPrompt, 0);

    // An AUDIO attachment is enabled only for a local path or a bare file name. Network shares,
    // URLs and a colon after the file name are refused.
    struct Case { const char* attach; bool accepted; } sounds[] = {
        {"C:\\\\Sounds\\\\ring.wav", true}, {"ring.wav", true},
        {"\\\\\\\\server\\\\share\\\\ring.wav", false}, {"//server/share/ring.wav", false},
        {"http://example.net/ring.wav", false}, {"file://server/ring.wav", false},
        {"C:\\\\a.wav:stream", false},
    };
    for (const auto& c : sounds) {
        StoredEvent a = one(std::string("DTSTART:20240510T080000\nSUMMARY:x\nBEGIN:VALARM\nACTION:AUDIO\n"
                                        "TRIGGER:-PT5M\nATTACH:") + c.attach + "\nEND:VALARM\n");
        EXPECT_EQ(a.ev.alarmSoundEnabled, c.accepted ? 1 : 0) << c.attach;
        // A refused sound path is not stored as the sound file either.
        if (!c.accepted) EXPECT_STRNE(a.ev.alarmSoundFile, unescapeText(c.attach).c_str());
    }
}

// A rule is kept in the days of its own zone: a Monday 02:30 UTC series is
// on the local weekday of that moment, whatever the local zone is.
TEST_F(IcalImport, RecurringEventsKeepTheirDaysAcrossZones) {
    // A Monday series at 02:30 UTC is first converted to the local date, and its weekday bit comes
    // from that date. Each of the four occurrences up to UNTIL must equal the local date of the
    // UTC moment, taken seven days apart.
    StoredEvent s = one("DTSTART:20240108T023000Z\nSUMMARY:x\nRRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20240129T023000Z\n");
    DateTime local = utcToLocal({{1, 8, 2024}, 2, 30, 0});
    EXPECT_EQ(s.ev.startDate(), local.date);
    EXPECT_EQ(s.ev.weeklyDays, 1 << dayOfWeek(local.date));
    auto ds = dates(s, 10);
    ASSERT_EQ(ds.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        DateTime l = utcToLocal({addDays(Date{1, 8, 2024}, 7 * i), 2, 30, 0});
        EXPECT_EQ(ds[static_cast<size_t>(i)], l.date);
    }
    // Monthly on the 31st at 23:00 UTC; weekdays at 23:30 UTC.
    StoredEvent m = one("DTSTART:20240131T230000Z\nSUMMARY:x\nRRULE:FREQ=MONTHLY;BYMONTHDAY=31;COUNT=3\n");
    DateTime ml = utcToLocal({{1, 31, 2024}, 23, 0, 0});
    // East of UTC, 23:00 UTC on the 31st is already the 1st locally, so the monthly date becomes
    // 1.
    if (ml.date.day == 1) EXPECT_EQ(m.ev.monthlyDate, 1);
    else EXPECT_EQ(m.ev.monthlyDate, 31);
    StoredEvent w = one("DTSTART:20240108T233000Z\nSUMMARY:x\nRRULE:FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR\n");
    DateTime wl = utcToLocal({{1, 8, 2024}, 23, 30, 0});
    // East of UTC, weekdays at 23:30 UTC fall locally on Tuesday to Saturday. That is bits 2 to 6,
    // or 0x7C, so the event becomes a weekly rule. Elsewhere it stays a weekday-only daily rule.
    if (wl.date.day == 9) {
        EXPECT_EQ(w.ev.frequency, Weekly);
        EXPECT_EQ(w.ev.weeklyDays, 0x7C) << "Tuesday to Saturday";
    } else {
        EXPECT_EQ(w.ev.dailyWeekdaysOnly, 1);
    }
}

// An instance with a RECURRENCE-ID and the series' UID changes the series. The moved instance
// becomes its own one-time event and its original date leaves the series; the cancelled one only
// removes its date. An instance whose UID matches no series is imported as a plain event, so eight
// of the ten daily dates remain.
TEST_F(IcalImport, OverriddenInstances) {
    std::string body =
        "BEGIN:VEVENT\nUID:series-1\nDTSTART:20240101T100000\nDTEND:20240101T110000\nSUMMARY:Series\n"
        "RRULE:FREQ=DAILY;COUNT=10\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:series-1\nRECURRENCE-ID:20240103T100000\nDTSTART:20240103T150000\n"
        "DTEND:20240103T160000\nSUMMARY:Series (moved)\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:series-1\nRECURRENCE-ID:20240105T100000\nSTATUS:CANCELLED\n"
        "DTSTART:20240105T100000\nSUMMARY:Series\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:other\nRECURRENCE-ID:20240105T100000\nDTSTART:20240107T100000\nSUMMARY:Lonely\nEND:VEVENT\n";
    auto events = parse(body);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(fmt(dates(events[0], 20)), "1/1/2024 1/2/2024 1/4/2024 1/6/2024 1/7/2024 1/8/2024 1/9/2024 1/10/2024 ");
    EXPECT_STREQ(events[1].ev.name, "Series (moved)");
    EXPECT_EQ(events[1].ev.frequency, OneTime);
    EXPECT_EQ(events[1].ev.startHour, 15);
    EXPECT_STREQ(events[2].ev.name, "Lonely");
}

// The file has an upper-case extension, and its second event is written in lower case. New events
// take ids after lastUniqueId, so 41 gives 42 and 43, and the table is sorted with all-day events
// first.
TEST_F(IcalImport, TheImportRoutine) {
    test::TempDir dir;
    std::string path = dir.file("In.ICS");
    std::string text = "BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART:20240510T100000\nSUMMARY:b\nEND:VEVENT\n"
                       "begin:vevent\nDTSTART;VALUE=DATE:20240511\nSUMMARY:a\nEND:VEVENT\nEND:VCALENDAR\n";
    test::writeFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
    EventTable table;
    table.lastUniqueId = 41;
    options.category = "Imported";
    ImportResult result;
    ASSERT_TRUE(importIcsFile(table, path, options, result));
    EXPECT_EQ(result.added, 2);
    ASSERT_EQ(table.count(), 2);
    EXPECT_EQ(result.uniqueIds, (std::vector<int32_t>{42, 43}));
    EXPECT_STREQ(table.events[0].ev.name, "a") << "sorted: all-day events first";
    EXPECT_STREQ(table.events[1].ev.categories, "Imported");

    // A file that cannot be read adds nothing.
    env.fs.failAtCall = 1;
    ImportResult none;
    // With the first file-system call failing, nothing is added and the prompt names the path.
    EXPECT_FALSE(importIcsFile(table, path, options, none));
    EXPECT_EQ(table.count(), 2);
    EXPECT_TRUE(env.prompt.sawText("Failed to open file for reading:\n" + path));
    env.fs.failAtCall = 0;

    // countIcsEvents gives 0 for a missing file. isIcsFileName needs a name before the .ics
    // extension.
    EXPECT_EQ(countIcsEvents(path), 2);
    EXPECT_EQ(countIcsEvents(dir.file("missing.ics")), 0);
    EXPECT_TRUE(isIcsFileName(path));
    EXPECT_FALSE(isIcsFileName(dir.file(".ics")));
    EXPECT_FALSE(isIcsFileName("C:\\x\\a.txt"));

    // Dropped files: the question, then every file as Scheduled without a category.
    env.prompt.answers = {PromptAnswer::Yes};
    // After a Yes, every .ics file among those dropped is imported and the other files are
    // ignored. With the bool true the import is refused with a message, and a drop with no .ics
    // file says so.
    ImportResult dropped;
    EXPECT_TRUE(importDroppedFiles(table, {path, dir.file("notes.txt")}, false, dropped));
    EXPECT_TRUE(env.prompt.sawText(
        "1 iCalendar file containing 2 events was dropped.\n\nWould you like to import these events?"));
    EXPECT_EQ(dropped.added, 2);
    EXPECT_EQ(table.count(), 4);
    ImportResult refused;
    EXPECT_FALSE(importDroppedFiles(table, {path}, true, refused));
    EXPECT_TRUE(env.prompt.sawText("Please close the Event Information dialog before importing iCalendar file(s)."));
    EXPECT_FALSE(importDroppedFiles(table, {dir.file("a.txt")}, false, refused));
    EXPECT_TRUE(env.prompt.sawText("No iCalendar (.ICS) files dropped"));
    env.prompt.answers = {PromptAnswer::No};
    // Answering No to the command-line question adds nothing and returns false.
    EXPECT_FALSE(importCommandLineFile(table, path, false, refused));
    EXPECT_TRUE(env.prompt.sawText("iCalendar file contains 2 events.\n\nWould you like to import these events?"));
    EXPECT_EQ(table.count(), 4);
    EXPECT_EQ(importedMessage(1), "Imported 1 Event");
    EXPECT_EQ(importedMessage(3), "Imported 3 Events");
    // Files and events each take their own singular or plural form.
    EXPECT_EQ(droppedQuestion(2, 1),
              "2 iCalendar files containing 1 event were dropped.\n\nWould you like to import this event?");
    EXPECT_EQ(importQuestion(1), "iCalendar file contains 1 event.\n\nWould you like to import this event?");
}

// Every date of a long EXDATE line counts, as the export writes all of them on one line.
TEST_F(IcalImport, LongDeletedDateLines) {
    // One EXDATE line of 1200 dates two days apart, over 10000 characters long.
    std::string line = "EXDATE;VALUE=DATE:";
    std::vector<Date> deleted;
    for (int i = 0; i < 1200; ++i) deleted.push_back(addDays(Date{1, 2, 2024}, 2 * i));
    for (size_t i = 0; i < deleted.size(); ++i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%s%04d%02d%02d", i ? "," : "", deleted[i].year, deleted[i].month, deleted[i].day);
        line += buf;
    }
    StoredEvent s = one("DTSTART;VALUE=DATE:20240101\nSUMMARY:x\nRRULE:FREQ=DAILY\n" + line + "\n");
    EXPECT_EQ(s.exceptions.size(), deleted.size());
    EXPECT_FALSE(occursOn(s, deleted[400])) << "the 402nd date";
    EXPECT_FALSE(occursOn(s, deleted.back()));
    // The day after the last deleted date is not itself deleted, so the event still occurs on it.
    EXPECT_TRUE(occursOn(s, addDays(deleted.back(), 1)));
}

// Birthdays and anniversaries without a year: the export's 1904 and the
// X-APPLE-OMIT-YEAR parameter mean "no year"; other types keep their year.
TEST_F(IcalImport, DatesWithoutAYear) {
    // Year -1 means no year. A 1904 start with X-DSOFTWARE-EVENTTYPE 1 or 2 gives a Birthday or
    // Anniversary without a year, whatever yearlyAsType is. X-APPLE-OMIT-YEAR removes the year
    // only when it equals the start's year, in either parameter order, and a plain 1904 Scheduled
    // start keeps 1904.
    struct Case { const char* props; int32_t yearlyAs; int32_t type; int32_t year; } cases[] = {
        {"DTSTART;VALUE=DATE:19040315\nRRULE:FREQ=YEARLY;INTERVAL=1;BYMONTHDAY=15;BYMONTH=3\nX-DSOFTWARE-EVENTTYPE:1\n",
         Scheduled, Birthday, -1},
        {"DTSTART;VALUE=DATE:19040315\nRRULE:FREQ=YEARLY;INTERVAL=1;BYMONTHDAY=15;BYMONTH=3\nX-DSOFTWARE-EVENTTYPE:2\n",
         Scheduled, Anniversary, -1},
        {"DTSTART;VALUE=DATE;X-APPLE-OMIT-YEAR=1604:16040315\nRRULE:FREQ=YEARLY\n", Birthday, Birthday, -1},
        {"DTSTART;X-APPLE-OMIT-YEAR=1604;VALUE=DATE:16040315\nRRULE:FREQ=YEARLY\n", Anniversary, Anniversary, -1},
        {"DTSTART;VALUE=DATE;X-APPLE-OMIT-YEAR=1604:19800315\nRRULE:FREQ=YEARLY\n", Birthday, Birthday, 1980},
        {"DTSTART;VALUE=DATE:19800315\nRRULE:FREQ=YEARLY\n", Birthday, Birthday, 1980},
        {"DTSTART;VALUE=DATE:19040315\nRRULE:FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=15\n", Scheduled, Scheduled, 1904},
    };
    // Today comes from the test clock, so the age and next-year checks do not depend on the real
    // date.
    Date today = env.clock.local.date;
    for (const auto& c : cases) {
        options.yearlyAsType = c.yearlyAs;
        StoredEvent s = one(std::string("SUMMARY:Ann\n") + c.props);
        EXPECT_EQ(s.ev.type, c.type) << c.props;
        EXPECT_EQ(s.ev.year, c.year) << c.props;
        if (c.year == -1) {
            EXPECT_EQ(age(s.ev, today), 0) << "no \"120th Birthday\"";
            EXPECT_TRUE(occursOn(s, Date{3, 15, today.year + 1})) << c.props;
        }
    }
}

// "ACTION:NONE" blocks (with their 1976 trigger) are no alarm at all.
TEST_F(IcalImport, NoAlarmPlaceholders) {
    // Each placeholder must leave the alarm fields as they are on an event with no VALARM. ACTION
    // matches without regard to case, and days prior inside a NONE block are ignored.
    StoredEvent plain = one("DTSTART:20240510T080000\nSUMMARY:x\n");
    for (const char* block : {
             "BEGIN:VALARM\nTRIGGER;VALUE=DATE-TIME:19760401T005545Z\nACTION:NONE\nEND:VALARM\n",
             "BEGIN:VALARM\nACTION:NONE\nTRIGGER:-PT15M\nX-WR-ALARMUID:1\nEND:VALARM\n",
             "BEGIN:VALARM\nX-DSOFTWARE-DISPLAYALM-DAYSPRIOR:7\nTRIGGER:PT0M\nACTION:none\nEND:VALARM\n"}) {
        StoredEvent s = one(std::string("DTSTART:20240510T080000\nSUMMARY:x\n") + block);
        EXPECT_EQ(s.ev.alarmAtTime, plain.ev.alarmAtTime) << block;
        EXPECT_EQ(s.ev.alarmHour * 60 + s.ev.alarmMinute, plain.ev.alarmHour * 60 + plain.ev.alarmMinute) << block;
        EXPECT_EQ(s.ev.alarmDaysPrior, plain.ev.alarmDaysPrior) << block;
    }
    // A real alarm beside the placeholder still counts.
    StoredEvent both = one(
        "DTSTART:20240510T080000\nSUMMARY:x\n"
        "BEGIN:VALARM\nACTION:NONE\nTRIGGER;VALUE=DATE-TIME:19760401T005545Z\nEND:VALARM\n"
        "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT10M\nEND:VALARM\n");
    // The display alarm ten minutes before 08:00 gives 7:50.
    EXPECT_EQ(both.ev.alarmAtTime, 1);
    EXPECT_EQ(both.ev.alarmHour * 60 + both.ev.alarmMinute, 7 * 60 + 50);
}

// Triggers of whole days before the start become days prior.
TEST_F(IcalImport, TriggersOfWholeDays) {
    // Whole days of a trigger go to days prior, and the rest moves the time. From 09:00, -P1DT2H
    // is one day prior at 7:00, and -PT36H is two days prior at 21:00. From 01:00, -P0DT25H is one
    // day prior at 00:00, and an all-day -P2W is 14 days prior.
    struct Case { const char* start; const char* trigger; int time; int prior; } cases[] = {
        {"DTSTART;VALUE=DATE:20240510", "-P1D", 0, 1},
        {"DTSTART;VALUE=DATE:20240510", "-P2W", 0, 14},
        {"DTSTART:20240510T090000", "-P1D", 9 * 60, 1},
        {"DTSTART:20240510T090000", "-P1DT2H", 7 * 60, 1},
        {"DTSTART:20240510T090000", "-PT36H", 21 * 60, 2},
        {"DTSTART:20240510T010000", "-P0DT25H", 0, 1},
    };
    for (const auto& c : cases) {
        StoredEvent s = one(std::string(c.start) + "\nSUMMARY:x\nBEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:" + c.trigger +
                            "\nEND:VALARM\n");
        EXPECT_EQ(s.ev.alarmAtTime, 1) << c.trigger;
        EXPECT_EQ(s.ev.alarmHour * 60 + s.ev.alarmMinute, c.time) << c.start << " " << c.trigger;
        EXPECT_EQ(s.ev.alarmDaysPrior, c.prior) << c.start << " " << c.trigger;
    }
}

// Sounds named by local "file:" URIs are played; hosts and shares are not.
TEST_F(IcalImport, SoundFileUris) {
    // A file URI becomes a Windows path: percent escapes are decoded, slashes become backslashes,
    // and an empty or localhost host is taken as local. The decoded bytes are UTF-8 converted to
    // the ANSI code page, and a character the code page cannot hold refuses the sound.
    struct Case { const char* attach; const char* path; } cases[] = {
        {"file:///C:/Windows/Media/chimes.wav", "C:\\Windows\\Media\\chimes.wav"},
        {"FILE:///d:/My%20Sounds/ring.wav", "d:\\My Sounds\\ring.wav"},
        {"file://localhost/C:/a.wav", "C:\\a.wav"},
        {"file:///C:/Caf%C3%A9/ring.wav", "C:\\Caf\xE9\\ring.wav"},
        {"file:///C:/%D0%96.wav", nullptr},   // no such character in the code page
        {"file:/C:/a.wav", "C:\\a.wav"},
        {"file://server/share/ring.wav", nullptr},
        {"file:////server/share/ring.wav", nullptr},
        {"file:///%5C%5Cserver%5Cshare%5Cring.wav", nullptr},
        {"file:///C:/a.wav%3Astream", nullptr},
        {"file:///C:/a%00.wav", nullptr},
        {"file:///C:/bad%zz.wav", nullptr},
        {"file:ring.wav", nullptr},
    };
    // Refused forms include another host, a share spelled with four slashes or escaped
    // backslashes, an escaped colon, an escaped NUL, a bad escape and a relative name.
    for (const auto& c : cases) {
        StoredEvent a = one(std::string("DTSTART:20240510T080000\nSUMMARY:x\nBEGIN:VALARM\nACTION:AUDIO\n"
                                        "TRIGGER:-PT5M\nATTACH:") + c.attach + "\nEND:VALARM\n");
        EXPECT_EQ(a.ev.alarmSoundEnabled, c.path ? 1 : 0) << c.attach;
        if (c.path) EXPECT_STREQ(a.ev.alarmSoundFile, c.path) << c.attach;
    }
}
