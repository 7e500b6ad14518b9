// The iCalendar writer: rule lines, times, deleted occurrences, alarms, the
// calendar frame and the default file name.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/ical/ical_export.h"
#include "common/holidays.h"
#include "support/test_env.h"
#include "tools/event_text_form.h"

using namespace tavrin;
using namespace tavrin::ical;

namespace {

// Fixture for the writer tests. Each test gets a fresh test environment and ExportOptions whose
// zone is built from a POSIX rule. TZID lines therefore name America/New_York unless a test turns
// on UTC mode or clears the zone.
class IcalExport : public ::testing::Test {
protected:
    test::TestEnv env;
    ExportOptions options;

    IcalExport() {
        ZoneRule ny;
        // EST5EDT means five hours west of UTC, with a daylight name. M3.2.0 starts daylight time
        // on the second Sunday of March and M11.1.0 ends it on the first Sunday of November. The
        // result of the parse is not checked.
        parsePosixTz("EST5EDT,M3.2.0,M11.1.0", ny);
        options.zone = zoneFromSystemRules(ny, "Eastern Standard Time", "America/New_York");
    }

    // Builds an event from the key=value text form. A parse failure is reported with the parser's
    // message, but the half-filled event is still returned, so a table of cases keeps running.
    static StoredEvent rule(const std::string& text) {
        StoredEvent s;
        std::string error;
        EXPECT_TRUE(test::parseRuleEvent(text, s, error)) << error;
        return s;
    }
    static StoredEvent timed(StoredEvent s, int sh, int sm, int eh, int em) {
        s.ev.timed = 1;
        s.ev.startHour = sh;
        s.ev.startMinute = sm;
        s.ev.endHour = eh;
        s.ev.endMinute = em;
        return s;
    }
    std::string vevent(const StoredEvent& s) {
        std::string out;
        EXPECT_TRUE(writeVevent(out, s, options));
        return out;
    }
    // Returns the whole logical line that starts with name, with folded continuations joined, or
    // "" when no line starts with it; the RRULE cases use that to expect no rule. Searching for a
    // preceding CRLF keeps a name from matching inside another line's value.
    static std::string line(const std::string& text, const std::string& name) {
        size_t i = text.find("\r\n" + name);
        // A match at the very start of the text has no CRLF before it. Setting i two below zero
        // makes start = i + 2 wrap round to 0 in unsigned arithmetic.
        if (i == std::string::npos && text.compare(0, name.size(), name) == 0) i = static_cast<size_t>(-2);
        if (i == std::string::npos) return "";
        size_t start = i + 2;
        std::string out;
        size_t end = text.find("\r\n", start);
        out = text.substr(start, end - start);
        // A continuation begins with one space after the CRLF. end + 3 skips CR, LF and that
        // space, so "SUMMARY:Fo\r\n ld" reads "SUMMARY:Fold".
        while (end + 2 < text.size() && text[end + 2] == ' ') {   // folded
            size_t next = text.find("\r\n", end + 2);
            out += text.substr(end + 3, next - end - 3);
            end = next;
        }
        return out;
    }
};

}  // namespace

// weeklyDays is a bit mask with Sunday at bit 0: 10 is bits 1 and 3 (MO,WE), and 65 is bits 0 and
// 6 (SU,SA). A monthly date of 29 or more becomes a BYMONTHDAY list from 28 up to it with
// BYSETPOS=-1, so short months take their last day. A daily rule on weekdays only writes BYDAY and
// drops its interval.
TEST_F(IcalExport, RuleLines) {
    struct Case { const char* rule; const char* expected; } cases[] = {
        {"frequency=2 weeklyInterval=2 weeklyDays=10 start=3/4/2024 end=3/31/2024",
         "RRULE:FREQ=WEEKLY;UNTIL=20240331;INTERVAL=2;WKST=SU;BYDAY=MO,WE"},
        {"frequency=2 weeklyDays=65 start=3/2/2024", "RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=SU,SA"},
        {"frequency=3 monthlyByPosition=1 monthlyPosition=4 monthlyDayKind=1 start=1/1/2024",
         "RRULE:FREQ=MONTHLY;INTERVAL=1;BYSETPOS=-1;BYDAY=MO,TU,WE,TH,FR"},
        {"frequency=3 monthlyByPosition=1 monthlyPosition=1 monthlyDayKind=5 monthlyPositionInterval=3 start=1/1/2024",
         "RRULE:FREQ=MONTHLY;INTERVAL=3;BYSETPOS=2;BYDAY=TU"},
        {"frequency=3 monthlyDate=31 monthlyDateInterval=2 start=1/31/2024",
         "RRULE:FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=28,29,30,31;BYSETPOS=-1"},
        {"frequency=3 monthlyDate=29 start=1/29/2024", "RRULE:FREQ=MONTHLY;INTERVAL=1;BYMONTHDAY=28,29;BYSETPOS=-1"},
        {"frequency=3 monthlyDate=15 start=1/15/2024", "RRULE:FREQ=MONTHLY;INTERVAL=1;BYMONTHDAY=15"},
        {"frequency=1 dailyWeekdaysOnly=1 dailyInterval=3 start=1/1/2024", "RRULE:FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR"},
        {"frequency=1 dailyInterval=3 start=1/1/2024", "RRULE:FREQ=DAILY;INTERVAL=3"},
        {"frequency=1 start=1/1/2024", "RRULE:FREQ=DAILY"},
        {"frequency=4 yearlyInterval=2 yearlyMonth=2 yearlyDate=29 start=2/29/2024",
         "RRULE:FREQ=YEARLY;INTERVAL=2;BYMONTHDAY=29;BYMONTH=2"},
        {"frequency=4 yearlyByPosition=1 yearlyPosition=3 yearlyDayKind=7 yearlyPositionMonth=11 start=1/1/2024",
         "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=TH;BYMONTH=11;BYSETPOS=4"},
        {"type=1 start=3/10/1990", "RRULE:FREQ=YEARLY;INTERVAL=1;BYMONTHDAY=10;BYMONTH=3"},
        {"type=2 start=2/29/1996", "RRULE:FREQ=YEARLY;INTERVAL=1;BYMONTHDAY=28,29;BYMONTH=2;BYSETPOS=-1"},
        {"frequency=0 start=3/10/2024", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(line(vevent(rule(c.rule)), "RRULE"), c.expected) << c.rule;
}

// With a zone, times are TZID wall-clock times. In UTC mode they carry a Z suffix, and all-day
// events use VALUE=DATE.
TEST_F(IcalExport, TimesByMode) {
    StoredEvent s = timed(rule("frequency=0 start=7/4/2024"), 9, 0, 10, 30);
    std::string text = vevent(s);
    EXPECT_EQ(line(text, "DTSTART"), "DTSTART;TZID=America/New_York:20240704T090000");
    EXPECT_EQ(line(text, "DTEND"), "DTEND;TZID=America/New_York:20240704T103000");
    ExportOptions quoted = options;
    // A TZID value containing a colon or comma is written inside double quotes.
    quoted.zone.tzid = "Zone: East, Main";
    std::string q;
    writeVevent(q, s, quoted);
    EXPECT_EQ(line(q, "DTSTART"), "DTSTART;TZID=\"Zone: East, Main\":20240704T090000");
    options.utc = true;
    // The expected UTC line comes from localToUtc of the test environment, so it holds under every
    // zone the tests run in.
    DateTime u = localToUtc({{7, 4, 2024}, 9, 0, 0});
    char expected[64];
    std::snprintf(expected, sizeof expected, "DTSTART:%04d%02d%02dT%02d%02d00Z", u.date.year,
                  u.date.month, u.date.day, u.hour, u.minute);
    EXPECT_EQ(line(vevent(s), "DTSTART"), expected);
    StoredEvent allDay = rule("frequency=0 start=12/31/2024");
    text = vevent(allDay);
    EXPECT_EQ(line(text, "DTSTART"), "DTSTART;VALUE=DATE:20241231");
    // An all-day DTEND is exclusive: it is the day after the last day, here rolling into the next
    // year.
    EXPECT_EQ(line(text, "DTEND"), "DTEND;VALUE=DATE:20250101");
    // An event without any occurrence is left out.
    std::string out;
    // An end date before the start leaves no occurrence, so writeVevent returns false and appends
    // nothing.
    EXPECT_FALSE(writeVevent(out, rule("frequency=1 start=1/10/2024 end=1/5/2024"), options));
    EXPECT_TRUE(out.empty());
}

// needsLocalZone reports whether writing a timed series in UTC would move its start or end onto
// another date, and so onto another weekday. The test expects this for 23:30 or 00:15 whenever the
// offset is non-zero and never for noon.
TEST_F(IcalExport, UtcModeKeepsTheDaysOfEveningSeries) {
    options.utc = true;
    EventTable table;
    table.events.push_back(timed(rule("frequency=2 weeklyDays=2 start=1/1/2024"), 12, 0, 13, 0));
    table.events.push_back(timed(rule("frequency=2 weeklyDays=2 start=1/1/2024"), 23, 30, 23, 45));
    table.events.push_back(timed(rule("frequency=2 weeklyDays=2 start=1/1/2024"), 0, 15, 0, 45));
    bool noon = needsLocalZone(table.events[0], options);
    bool late = needsLocalZone(table.events[1], options);
    bool early = needsLocalZone(table.events[2], options);
    // Some zone offset moves one of the edge times to another day (UTC itself: none).
    DateTime probe = localToUtc({{1, 1, 2024}, 12, 0, 0});
    // The probe stays at 12 only when the environment's offset is zero at that moment.
    if (probe.hour == 12) {
        EXPECT_FALSE(noon || late || early);
    } else {
        EXPECT_FALSE(noon);
        EXPECT_TRUE(late || early);
    }
    int32_t written = 0;
    std::string text = exportEventsToText(table, {0, 1, 2}, options, written);
    EXPECT_EQ(written, 3);
    // A VTIMEZONE is written exactly when at least one of the three events needs the local zone.
    EXPECT_EQ(text.find("BEGIN:VTIMEZONE") != std::string::npos, late || early);
}

// An all-day series lists its deleted dates in one EXDATE;VALUE=DATE line. A timed one writes each
// date with the start time in its TZID.
TEST_F(IcalExport, DeletedOccurrences) {
    StoredEvent s = rule("frequency=1 start=1/1/2024 except=1/5/2024;1/9/2024");
    EXPECT_EQ(line(vevent(s), "EXDATE"), "EXDATE;VALUE=DATE:20240105,20240109");
    s = timed(s, 21, 30, 22, 0);
    EXPECT_EQ(line(vevent(s), "EXDATE"),
              "EXDATE;TZID=America/New_York:20240105T213000,20240109T213000");
    // Forty more exceptions, with the day from i % 28 and the year from i / 28, make the EXDATE
    // line long enough that it must fold.
    for (int i = 0; i < 40; ++i) s.exceptions.push_back({2, 1 + i % 28, 2025 + i / 28});
    std::string text = vevent(s);
    size_t pos = 0;
    // Each physical line is measured between CRLFs. Starting the search at pos + 1 never finds the
    // same CRLF twice, and the first line is measured from the start of the text.
    while ((pos = text.find("\r\n", pos + 1)) != std::string::npos) {
        size_t prev = text.rfind("\r\n", pos - 1);
        size_t len = prev == std::string::npos ? pos : pos - prev - 2;
        EXPECT_LE(len, 75u);
    }
}

// With month and day zeroed and year -1, the holiday rule has no fixed date. Its computed dates go
// into RDATE, with DTSTART in 1904 and dates running at least to 2200. Rule 12 fits a
// weekday-within-days RRULE. Rule 5, once applyHolidayRule fills in its date, is a plain yearly
// rule.
TEST_F(IcalExport, ComputedHolidaysKeepEveryYear) {
    StoredEvent easter = rule("type=4 holidayRule=10");
    easter.ev.month = 0;
    easter.ev.day = 0;
    easter.ev.year = -1;
    std::string text = vevent(easter);
    EXPECT_EQ(line(text, "DTSTART"), "DTSTART;VALUE=DATE:19040403");
    std::string rdate = line(text, "RDATE");
    EXPECT_EQ(rdate.compare(0, 17, "RDATE;VALUE=DATE:"), 0);
    EXPECT_NE(rdate.find("20240331,20250420"), std::string::npos);
    EXPECT_NE(rdate.find("22000406"), std::string::npos);
    StoredEvent election = easter;
    election.ev.holidayRule = 12;
    EXPECT_EQ(line(vevent(election), "RRULE"), "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8");
    StoredEvent christmas = easter;
    christmas.ev.holidayRule = 5;
    applyHolidayRule(5, christmas.ev);
    EXPECT_EQ(line(vevent(christmas), "RRULE"), "RRULE:FREQ=YEARLY;INTERVAL=1;BYMONTHDAY=25;BYMONTH=12");
}

// TRIGGER is the alarm time minus the start time, signed; an all-day event counts from midnight. A
// 9:10 start with an alarm at 7:50 is -80 minutes, written -PT1H20M, and equal times give +PT0M.
TEST_F(IcalExport, Alarms) {
    struct Case { int timed, sh, sm, ah, am; const char* trigger; } cases[] = {
        {1, 8, 0, 7, 30, "-PT30M"}, {0, 0, 0, 9, 0, "+PT9H"}, {1, 8, 0, 10, 15, "+PT2H15M"},
        {1, 8, 0, 8, 0, "+PT0M"}, {1, 9, 10, 7, 50, "-PT1H20M"},
    };
    for (const auto& c : cases) {
        StoredEvent s = rule("frequency=0 start=5/5/2024");
        s.ev.timed = c.timed;
        s.ev.startHour = c.sh;
        s.ev.startMinute = c.sm;
        s.ev.endHour = c.sh;
        s.ev.endMinute = c.sm;
        s.ev.alarmAtTime = 1;
        s.ev.alarmHour = c.ah;
        s.ev.alarmMinute = c.am;
        EXPECT_EQ(line(vevent(s), "TRIGGER"), std::string("TRIGGER:") + c.trigger);
    }
    StoredEvent s = rule("frequency=0 start=5/5/2024");
    s.ev.alarmAtStartup = 1;
    EXPECT_EQ(vevent(s).find("VALARM"), std::string::npos) << "a start-up alarm alone exports nothing";
    s.ev.alarmAtTime = 1;
    s.ev.alarmSoundEnabled = 1;
    setField(s.ev.alarmSoundFile, "C:\\Sounds\\ring,1.wav");
    s.ev.taskEnabled = 1;
    setField(s.ev.taskProgram, "notepad.exe");
    s.ev.emailEnabled = 1;
    setField(s.ev.emailTo, "me@example.com");
    // Sound, program and e-mail each get a VALARM with the same trigger. ATTACH is escaped as
    // text, so each backslash doubles and the comma gains a backslash.
    std::string text = vevent(s);
    EXPECT_NE(text.find("ACTION:AUDIO\r\nTRIGGER:+PT0M\r\nATTACH:C:\\\\Sounds\\\\ring\\,1.wav\r\n"), std::string::npos);
    EXPECT_NE(text.find("ACTION:PROCEDURE\r\nTRIGGER:+PT0M\r\nATTACH:notepad.exe\r\n"), std::string::npos);
    EXPECT_NE(text.find("X-DSOFTWARE-EMAILALM-SENDTO:me@example.com\r\n"), std::string::npos);
    EXPECT_NE(text.find("X-DSOFTWARE-DISPLAYALM-ATBOOT:1\r\n"), std::string::npos);
    // Clearing options.alarms drops every VALARM. The settings key folders/icalalmexp set to 0
    // yields options with alarms off.
    options.alarms = false;
    EXPECT_EQ(vevent(s).find("VALARM"), std::string::npos);
    env.settings.ints["folders/icalalmexp"] = 0;
    EXPECT_FALSE(exportOptionsFromSettings(options.zone).alarms);
}

TEST_F(IcalExport, CalendarFrame) {
    EventTable table;
    StoredEvent s = rule("frequency=0 start=5/5/2024");
    setField(s.ev.name, "Lunch");
    s.comment = "Bring\r\nsandwiches";
    table.events.push_back(s);
    options.versionMajor = 3;
    options.versionMinor = 1;
    int32_t written = 0;
    // Index 5 lies outside the one-event table, so the list stops there and the second 0 is never
    // written.
    std::string a = exportEventsToText(table, {0, 5, 0}, options, written);
    EXPECT_EQ(written, 1) << "an index outside the table ends the list";
    EXPECT_EQ(a.compare(0, 15, "BEGIN:VCALENDAR"), 0);
    // PRODID carries versionMajor and versionMinor. The VTIMEZONE follows the header because the
    // options hold a zone.
    EXPECT_NE(a.find("\r\nPRODID:-//Dorvex Software//Tavrin 3.1//EN\r\nVERSION:2.0\r\nMETHOD:PUBLISH\r\nCALSCALE:GREGORIAN\r\nBEGIN:VTIMEZONE\r\n"), std::string::npos);
    EXPECT_NE(a.find("DESCRIPTION:Bring\\nsandwiches\r\n"), std::string::npos);
    EXPECT_NE(a.find("X-DSOFTWARE-EVENTTYPE:3\r\n"), std::string::npos);
    EXPECT_EQ(a.substr(a.size() - 15), "END:VCALENDAR\r\n");
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] == '\n') ASSERT_EQ(a[i - 1], '\r') << "bare line feed at " << i;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    std::string b = exportEventsToText(table, {0}, options, written);
    EXPECT_NE(line(a, "UID"), line(b, "UID"));
    EXPECT_NE(line(a, "UID").find("TAVRIN0@DefCompNameTVHL"), std::string::npos);

    // No zone known: every time in UTC and no VTIMEZONE.
    options.zone = {};
    // With no zone known, even a late-evening series is written in UTC with a Z suffix.
    table.events[0] = timed(rule("frequency=1 start=5/5/2024"), 23, 30, 23, 45);
    std::string c = exportEventsToText(table, {0}, options, written);
    EXPECT_EQ(c.find("VTIMEZONE"), std::string::npos);
    EXPECT_NE(line(c, "DTSTART").find("Z"), std::string::npos);
}

// exportEventsToFile returns the number of events written, or -1 when the file cannot be opened,
// and it names the path in the prompt. exportAndReport with true reports the count and the path.
TEST_F(IcalExport, WritesTheFileOrSaysWhy) {
    test::TempDir dir;
    EventTable table;
    table.events.push_back(rule("frequency=0 start=5/5/2024"));
    EXPECT_EQ(exportEventsToFile(table, allEventIndexes(table), dir.file("a.ics"), options), 1);
    EXPECT_FALSE(test::readFileBytes(dir.file("a.ics")).empty());
    EXPECT_EQ(exportAndReport(table, {0}, dir.file("b.ics"), options, true), 1);
    EXPECT_TRUE(env.prompt.sawText("Exported 1 Event to:\n\n" + dir.file("b.ics")));
    std::string bad = dir.file("missing/folder/a.ics");
    EXPECT_EQ(exportEventsToFile(table, {0}, bad, options), -1);
    EXPECT_TRUE(env.prompt.sawText("Failed to open file for writing:\n\n" + bad));
}

// Characters not allowed in Windows file names become spaces, so "b-day: 5/5 *really*?" ends in
// "b-day  5 5  really  .ics". A folder without a trailing backslash gets one, several events give
// Multiple_Events.ics, and an empty folder falls back to the root of C:.
TEST_F(IcalExport, DefaultPath) {
    EventTable table;
    StoredEvent s = rule("frequency=0 start=5/5/2024");
    setField(s.ev.name, "Mom's b-day: 5/5 *really*?");
    table.events.push_back(s);
    table.events.push_back(s);
    EXPECT_EQ(defaultExportPath("C:\\Exports\\", table, {0}), "C:\\Exports\\Mom's b-day  5 5  really  .ics");
    EXPECT_EQ(defaultExportPath("D:\\x", table, {0, 1}), "D:\\x\\Multiple_Events.ics");
    EXPECT_EQ(defaultExportPath("", table, {0, 1}), "C:\\Multiple_Events.ics");
    std::string deep = "C:";
    // Thirty nested folders are longer than 260 characters on their own. The result must still
    // begin with the folder and stay under that length.
    for (int i = 0; i < 30; ++i) deep += "\\folder" + std::to_string(i);
    std::string p = defaultExportPath(deep, table, {0});
    EXPECT_LT(p.size(), 260u);
    EXPECT_EQ(p.compare(0, 10, "C:\\folder0"), 0);
    EXPECT_EQ(entireCalendarExportPath("D:\\Backup\\"), "D:\\Backup\\Tavrin Calendar.ics");
    EXPECT_EQ(entireCalendarExportPath(""), "C:\\Tavrin Calendar.ics");
    // A folder of 250 characters leaves no room for the file name, so the root of C: is used.
    EXPECT_EQ(entireCalendarExportPath(std::string(250, 'x')), "C:\\Tavrin Calendar.ics");
    EXPECT_EQ(exportedMessage(1, "x", false), "Exported 1 Event");
    EXPECT_EQ(exportedMessage(2, "C:\\a.ics", true), "Exported 2 Events to:\n\nC:\\a.ics");
}
