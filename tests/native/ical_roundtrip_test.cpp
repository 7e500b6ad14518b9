// Round trip: random calendars exported and imported again give the same
// events (the same occurrences, times, texts and alarms), in zone mode and in
// UTC mode, under every TZ the tests run in.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "app/ical/ical_export.h"
#include "app/ical/ical_import.h"
#include "common/holidays.h"
#include "common/occurrence.h"
#include "support/test_env.h"

using namespace tavrin;
using namespace tavrin::ical;

namespace {

// Builds one random event from rng, so the fixed seed gives the same 400 events on each run. Every
// pick() draws from the same generator, so adding, removing or reordering a pick changes all the
// events after it.
StoredEvent randomEvent(std::mt19937& rng, int id) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    StoredEvent s;
    Date start{pick(1, 12), 1, pick(1995, 2030)};
    // The day is drawn after the month and year so it always exists, for example 1 to 29 for
    // February 1996.
    start.day = pick(1, daysInMonth(start.month, start.year));
    newEvent(s.ev, start.month, start.day, start.year, -1);
    Event& e = s.ev;
    e.uniqueId = id;
    // The names put commas, semicolons, a backslash and non-ASCII letters into the text, which
    // iCalendar text escaping has to carry both ways.
    const char* names[] = {"Lunch", "Call, with; marks", "Path C:\\new", "Ünïcode"};
    setField(e.name, std::string(names[pick(0, 3)]) + " " + std::to_string(id));
    // About one event in three gets a comment with CRLF, special characters and up to 200 extra
    // characters, so long lines must survive folding.
    if (pick(0, 2) == 0) s.comment = "Line one, two;\r\nLine \\ three " + std::string(static_cast<size_t>(pick(0, 200)), 'c');
    e.type = Scheduled;
    // Ten forms are possible; form 9 falls through to the default, a weekly rule on the start's
    // weekday.
    int form = pick(0, 9);
    switch (form) {
        case 0: e.frequency = OneTime; break;
        case 1: e.frequency = Daily; e.dailyInterval = pick(1, 12); e.dailyWeekdaysOnly = pick(0, 3) == 0; break;
        // A mask from 1 to 127 has at least one of the seven weekday bits set.
        case 2: e.frequency = Weekly; e.weeklyInterval = pick(1, 4); e.weeklyDays = pick(1, 127); break;
        case 3: e.frequency = Monthly; e.monthlyDate = pick(1, 31); e.monthlyDateInterval = pick(1, 4); break;
        case 4:
            e.frequency = Monthly; e.monthlyByPosition = 1; e.monthlyPosition = pick(0, 4);
            e.monthlyDayKind = pick(0, 9); e.monthlyPositionInterval = pick(1, 3);
            break;
        case 5:
            // Dates from 1 to 28 exist in every month, so no yearly rule lands on a missing day.
            e.frequency = Yearly; e.yearlyMonth = pick(1, 12); e.yearlyDate = pick(1, 28);
            e.yearlyInterval = pick(1, 3);
            break;
        case 6:
            e.frequency = Yearly; e.yearlyByPosition = 1; e.yearlyPosition = pick(0, 4);
            e.yearlyDayKind = pick(0, 9); e.yearlyPositionMonth = pick(1, 12); e.yearlyInterval = pick(1, 2);
            break;
        case 7:
            e.type = pick(0, 1) ? Birthday : Anniversary;
            e.frequency = Yearly;
            if (pick(0, 3) == 0) {   // leap-day birthdays fall on February 28 in common years
                e.month = 2;
                e.day = 29;
                // 4 times 490..505 gives years 1960 to 2020, all multiples of four, and all of
                // them leap years, 2000 included.
                e.year = 4 * pick(490, 505);
            }
            break;
        case 8: {
            // Any of the built-in holidays, computed ones included.
            e.type = Holiday;
            e.holidayRule = pick(0, kHolidayCount - 1);
            e.frequency = Yearly;
            // The rule's fields are filled in first, and then the stored date fields are reset.
            applyHolidayRule(e.holidayRule, e);
            e.month = 0;
            e.day = 0;
            e.year = -1;
            break;
        }
        default: e.frequency = Weekly; e.weeklyDays = 1 << dayOfWeek(start); break;
    }
    // Only recurring scheduled events get an end, between 0 and 3000 days after the start, so the
    // end can equal the start.
    if (e.type == Scheduled && e.frequency != OneTime && pick(0, 2) == 0) {
        Date end = addDays(start, pick(0, 3000));
        e.endMonth = end.month;
        e.endDay = end.day;
        e.endYear = end.year;
    }
    if (e.type != Holiday && pick(0, 1)) {
        // The times cross hours, sit near midnight, or have equal start and end (6:15 to 6:15),
        // which tests the zone and UTC conversions at day edges.
        static const int times[][4] = {{9, 0, 10, 30}, {22, 30, 23, 15}, {0, 30, 1, 0}, {23, 45, 23, 59},
                                       {6, 15, 6, 15}, {13, 5, 17, 55}};
        const int* t = times[pick(0, 5)];
        e.timed = 1;
        e.startHour = t[0];
        e.startMinute = t[1];
        e.endHour = t[2];
        e.endMinute = t[3];
        // Giving a time also turns a birthday or anniversary back into a scheduled event.
        e.type = Scheduled;
    }
    if (pick(0, 1)) {
        e.alarmAtTime = 1;
        e.alarmHour = pick(0, 23);
        e.alarmMinute = pick(0, 59);
        e.alarmAtStartup = pick(0, 1);
        e.alarmDaysPrior = pick(0, 5);
        if (pick(0, 1)) {
            e.alarmSoundEnabled = 1;
            setField(e.alarmSoundFile, "C:\\Sounds\\chime, soft.wav");
        }
    }
    // A few deleted occurrences that are real occurrences.
    if (e.frequency != OneTime && pick(0, 1)) {
        // The fallback to January 1, 2000 is used only when start is not a valid date.
        Date from = isValidDate(start) ? start : Date{1, 1, 2000};
        for (int i = 0; i < 3; ++i) {
            // Each exception is a date that nextOccurrence really yields, and the three draws may
            // land on the same date.
            auto d = nextOccurrence(s, addDays(from, pick(0, 700)));
            if (d && isValidDate(*d)) s.exceptions.push_back({d->month, d->day, d->year});
        }
        normaliseExceptions(s);
    }
    // Called last, once the exception list is final.
    s.syncCounts();
    return s;
}

// Gives the valid occurrences from 1990 to 2045; it is used both to compare events and to count
// the events expected in an export.
std::vector<Date> window(const StoredEvent& s) {
    std::vector<Date> out;
    for (const Date& d : occurrencesInRange(s, Date{1, 1, 1990}, Date{12, 31, 2045}))
        if (isValidDate(d)) out.push_back(d);
    return out;
}

// Gives a one-line summary of the rule and its exceptions for failure messages; snprintf cuts the
// text to the 400-byte buffer.
std::string describe(const StoredEvent& s) {
    const Event& e = s.ev;
    char buf[400];
    std::snprintf(buf, sizeof buf,
                  "type=%d frequency=%d start=%d/%d/%d end=%d/%d/%d timed=%d %02d:%02d daily=%d/%d weekly=%d/%d "
                  "monthly=%d pos %d kind %d iv %d/%d date %d yearly=%d pos %d kind %d pm %d m %d d %d iv %d exceptions=%zu",
                  e.type, e.frequency, e.month, e.day, e.year, e.endMonth, e.endDay, e.endYear, e.timed,
                  e.startHour, e.startMinute, e.dailyInterval, e.dailyWeekdaysOnly, e.weeklyInterval,
                  e.weeklyDays, e.monthlyByPosition, e.monthlyPosition, e.monthlyDayKind,
                  e.monthlyPositionInterval, e.monthlyDateInterval, e.monthlyDate, e.yearlyByPosition,
                  e.yearlyPosition, e.yearlyDayKind, e.yearlyPositionMonth, e.yearlyMonth, e.yearlyDate,
                  e.yearlyInterval, s.exceptions.size());
    std::string out = buf;
    for (const auto& x : s.exceptions)
        out += " " + std::to_string(x.month) + "/" + std::to_string(x.day) + "/" + std::to_string(x.year);
    return out;
}

// Checks that the imported event b matches the original a. Times are compared as minutes after
// midnight, so 22:30 counts as 1350.
void compare(const StoredEvent& a, const StoredEvent& b, const std::string& what) {
    SCOPED_TRACE(what + " " + fieldText(a.ev.name));
    EXPECT_STREQ(a.ev.name, b.ev.name);
    EXPECT_EQ(a.comment, b.comment);
    EXPECT_EQ(a.ev.type, b.ev.type);
    // The holiday rule index is checked only for computed holidays.
    if (isComputedHoliday(a.ev.holidayRule)) EXPECT_EQ(a.ev.holidayRule, b.ev.holidayRule);
    EXPECT_EQ(a.ev.timed, b.ev.timed);
    if (a.ev.timed) {
        EXPECT_EQ(a.ev.startHour * 60 + a.ev.startMinute, b.ev.startHour * 60 + b.ev.startMinute);
        EXPECT_EQ(a.ev.endHour * 60 + a.ev.endMinute, b.ev.endHour * 60 + b.ev.endMinute);
    }
    EXPECT_EQ(a.ev.alarmAtTime, b.ev.alarmAtTime);
    if (a.ev.alarmAtTime) {
        EXPECT_EQ(a.ev.alarmHour * 60 + a.ev.alarmMinute, b.ev.alarmHour * 60 + b.ev.alarmMinute);
        EXPECT_EQ(a.ev.alarmAtStartup, b.ev.alarmAtStartup);
        EXPECT_EQ(a.ev.alarmDaysPrior, b.ev.alarmDaysPrior);
        EXPECT_EQ(a.ev.alarmSoundEnabled, b.ev.alarmSoundEnabled);
        EXPECT_STREQ(a.ev.alarmSoundFile, b.ev.alarmSoundFile);
    }
    std::vector<Date> da = window(a), db = window(b);
    EXPECT_EQ(da.size(), db.size());
    // Only the first differing occurrence is reported, together with both rules, to keep the
    // output short.
    for (size_t i = 0; i < da.size() && i < db.size(); ++i) {
        if (da[i] != db[i]) {
            ADD_FAILURE() << "occurrence " << i << ": " << da[i].month << "/" << da[i].day << "/" << da[i].year
                          << " became " << db[i].month << "/" << db[i].day << "/" << db[i].year
                          << "\n  rule " << describe(a) << "\n  back " << describe(b);
            break;
        }
    }
    // Only for birthdays and anniversaries is the start date itself required to come back the
    // same.
    if (a.ev.type == Birthday || a.ev.type == Anniversary) EXPECT_EQ(a.ev.startDate(), b.ev.startDate());
}

}  // namespace

TEST(IcalRoundTrip, RandomCalendars) {
    test::TestEnv env;
    // The fixed seed makes the failures repeatable.
    std::mt19937 rng(20240601);
    EventTable table;
    for (int i = 0; i < 400; ++i) table.events.push_back(randomEvent(rng, i + 1));
    // The same table is exported in zone mode and in UTC mode, and each export is imported again.
    for (bool utc : {false, true}) {
        ExportOptions options;
        options.zone = computeLocalZone();
        options.utc = utc;
        int32_t written = 0;
        std::string text = exportEventsToText(table, allEventIndexes(table), options, written);
        auto back = parseIcs(text.data(), text.size(), ImportOptions{});
        size_t expected = 0;
        // An event counts as expected unless it has no occurrence in the window and none from year
        // 1 onward either.
        for (const auto& s : table.events) expected += window(s).empty() && !nextOccurrence(s, Date{1, 1, 1}) ? 0 : 1;
        ASSERT_EQ(static_cast<size_t>(written), expected);
        // The importer must return exactly as many records as the export reports writing.
        ASSERT_EQ(back.size(), static_cast<size_t>(written));
        size_t j = 0;
        for (const auto& s : table.events) {
            // Events with no occurrence are skipped, so j follows the order of the exported
            // records.
            if (!nextOccurrence(s, Date{1, 1, 1})) continue;
            compare(s, back[j++], utc ? "utc" : "zone");
        }
    }
}

// A calendar with a thousand deleted dates, names and comments beyond ASCII
// and birthdays without a year comes back identical: the same records, and
// an export of them gives the same text (but for the stamps of the moment).
TEST(IcalRoundTrip, DeletedDatesAndNonAsciiNamesIdentical) {
    test::TestEnv env;
    EventTable table;
    // Each of the three daily events carries a non-ASCII name, and its comment also holds CRLF,
    // commas and a semicolon.
    const char* names[] = {"Caf\xE9 \x80 5", "Stra\xDF" "enfest \x91quoted\x92", "Fran\xE7ois' \xC5ngstr\xF6m"};
    for (int i = 0; i < 3; ++i) {
        StoredEvent s;
        // Only the second event is given 9*60 here, and it then gets an end of 10:00.
        newEvent(s.ev, 1, 1, 2020, i == 1 ? 9 * 60 : -1);
        s.ev.uniqueId = i + 1;
        setField(s.ev.name, names[i]);
        s.comment = std::string("Notiz f\xFCr ") + names[i] + "\r\nzweite Zeile, mit; Zeichen";
        s.ev.type = Scheduled;
        s.ev.frequency = Daily;
        if (i == 1) {
            s.ev.endHour = 10;
            s.ev.endMinute = 0;
        }
        for (int k = 0; k < 1000; ++k) {
            // Exceptions fall every other day from January 2, 2020, shifted by i: event 0 gets 1/2
            // and 1/4, event 1 gets 1/3 and 1/5, and each list spans about 2000 days.
            Date d = addDays(Date{1, 2, 2020}, 2 * k + i);
            s.exceptions.push_back({d.month, d.day, d.year});
        }
        s.syncCounts();
        table.events.push_back(s);
    }
    StoredEvent birthday;
    newEvent(birthday.ev, 3, 15, 2020, -1);
    birthday.ev.uniqueId = 4;
    birthday.ev.type = Birthday;
    // Setting the year to -1 gives the birthday with no year, and that value is checked again
    // after import.
    birthday.ev.year = -1;
    setField(birthday.ev.name, "Ren\xE9" "e");
    table.events.push_back(birthday);

    for (bool utc : {false, true}) {
        ExportOptions options;
        options.zone = computeLocalZone();
        options.utc = utc;
        int32_t written = 0;
        std::string text = exportEventsToText(table, allEventIndexes(table), options, written);
        ASSERT_EQ(written, 4);
        auto back = parseIcs(text.data(), text.size(), ImportOptions{});
        ASSERT_EQ(back.size(), 4u);
        // The parsed records go into a second table for a second export that is compared as text.
        EventTable again;
        for (size_t i = 0; i < back.size(); ++i) {
            const StoredEvent& a = table.events[i];
            const StoredEvent& b = back[i];
            EXPECT_STREQ(a.ev.name, b.ev.name);
            EXPECT_EQ(a.comment, b.comment);
            EXPECT_EQ(a.ev.type, b.ev.type);
            if (a.ev.type == Scheduled) EXPECT_EQ(a.ev.frequency, b.ev.frequency);
            EXPECT_EQ(a.ev.startDate(), b.ev.startDate()) << i;
            EXPECT_EQ(a.ev.year, b.ev.year) << i;
            ASSERT_EQ(a.exceptions.size(), b.exceptions.size()) << i;
            for (size_t k = 0; k < a.exceptions.size(); ++k) {
                EXPECT_EQ(a.exceptions[k].month, b.exceptions[k].month);
                EXPECT_EQ(a.exceptions[k].day, b.exceptions[k].day);
                EXPECT_EQ(a.exceptions[k].year, b.exceptions[k].year);
            }
            StoredEvent copy = b;
            // The copy takes the original uniqueId, so that identity matches the first table.
            copy.ev.uniqueId = a.ev.uniqueId;
            again.events.push_back(copy);
        }
        std::string second = exportEventsToText(again, allEventIndexes(again), options, written);
        // Splits the text on CRLF and joins the lines with "\n". It drops DTSTAMP lines, UID lines
        // and any lines that start with a space right after a UID, which are its folded rest.
        auto withoutStamps = [](const std::string& t) {
            std::string out;
            bool inUid = false;
            size_t i = 0;
            while (i < t.size()) {
                size_t j = t.find("\r\n", i);
                if (j == std::string::npos) j = t.size();
                std::string line = t.substr(i, j - i);
                // The UID and its folded rest, and DTSTAMP, tell the moment of the export.
                bool skip = line.rfind("UID:", 0) == 0 || line.rfind("DTSTAMP:", 0) == 0 ||
                            (inUid && !line.empty() && line[0] == ' ');
                // inUid stays true only through a UID line and the continuation lines that follow
                // it, so a later indented line that belongs to another property is kept.
                inUid = line.rfind("UID:", 0) == 0 || (inUid && !line.empty() && line[0] == ' ');
                if (!skip) out += line + "\n";
                // Skipping past CRLF; when the last line has no CRLF, i goes past the end and the
                // loop stops.
                i = j + 2;
            }
            return out;
        };
        EXPECT_EQ(withoutStamps(second), withoutStamps(text)) << (utc ? "utc" : "zone");
    }
}
