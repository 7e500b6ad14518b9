// Events to sync records and back: case tables for both directions, the two
// equality tests and the Outlook category filter.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "common/holidays.h"
#include "conduit/event_mapping.h"
#include "support/test_env.h"

using namespace tavrin;

namespace {

// Every mapping case starts from this one-time Scheduled event named "Event" and overrides only
// the fields it tests, so a failing row differs from the default in those fields alone.
StoredEvent scheduled(int m, int d, int y) {
    StoredEvent s;
    newEvent(s, m, d, y, -1);
    s.ev.type = Scheduled;
    setField(s.ev.name, "Event");
    return s;
}

// The record as the add-in delivers it for an appointment written from it:
// the note mark always set.
OwnedSyncRecord asDelivered(const StoredEvent& s) {
    // Converted with table index 0 and then given AttrNote, so the equality tests compare an event
    // with the record shape the add-in hands back rather than with eventToRecord's raw output.
    OwnedSyncRecord r;
    eventToRecord(s, 0, r);
    r.rec.attributes |= AttrNote;
    return r;
}

// One row of the event-to-record table: result is eventToRecord's return value, and when it is
// nonzero the loop checks nothing else; start is the expected first date, which may lie after the
// event's own date when the rule has no occurrence on it.
struct ToRecordCase {
    const char* name;
    StoredEvent event;
    int32_t result, repeatType, frequency, repeatOn, repeatMonth;
    Date start;
    int32_t attributes;
};

// Applies the row's edit to a copy and then calls syncCounts, so the count fields the event
// carries agree with the comment and exception list the lambda just set.
StoredEvent with(StoredEvent s, void (*f)(StoredEvent&)) {
    f(s);
    s.syncCounts();
    return s;
}

}  // namespace

TEST(EventToRecord, RuleShapes) {
    test::TestEnv env;
    const ToRecordCase cases[] = {
        {"one time", scheduled(5, 3, 2024), 0, 0, 1, 0, 0, {5, 3, 2024}, 0x04},
        {"one time with comment, alarm, exceptions",
         with(scheduled(5, 3, 2024), [](StoredEvent& s) {
             // Comment, reminder and one exception together raise the attributes from the plain
             // 0x04 to 0x04|0x08|0x10|0x40, while the repeat type stays 0 although an exception is
             // present.
             s.comment = "note";
             s.ev.outlookReminderSet = 1;
             s.exceptions = {{5, 3, 2024}};
         }),
         0, 0, 1, 0, 0, {5, 3, 2024}, 0x04 | 0x08 | 0x10 | 0x40},
        {"daily every 3",
         with(scheduled(5, 3, 2024), [](StoredEvent& s) { s.ev.frequency = Daily; s.ev.dailyInterval = 3; }),
         0, 1, 3, 0, 0, {5, 3, 2024}, 0x24},
        {"daily on weekdays",
         with(scheduled(5, 3, 2024), [](StoredEvent& s) {
             // dailyWeekdaysOnly outweighs dailyInterval: the record becomes repeat type 2 with
             // frequency 1, so the interval of 5 never reaches it.
             s.ev.frequency = Daily; s.ev.dailyWeekdaysOnly = 1; s.ev.dailyInterval = 5;
         }),
         0, 2, 1, 62, 0, {5, 3, 2024}, 0x24},
        {"weekly every 2 on Mon Wed Fri",
         with(scheduled(5, 3, 2024), [](StoredEvent& s) {
             // weeklyDays 0x2A comes out as repeatOn 42, the same value in decimal, and the weekly
             // interval becomes the frequency.
             s.ev.frequency = Weekly; s.ev.weeklyInterval = 2; s.ev.weeklyDays = 0x2A;
         }),
         0, 2, 2, 42, 0, {5, 3, 2024}, 0x24},
        {"monthly second Tuesday every 2",
         with(scheduled(5, 3, 2024), [](StoredEvent& s) {
             // A by-position monthly rule becomes repeat type 3, with monthlyPositionInterval 2
             // carried over as the frequency.
             s.ev.frequency = Monthly; s.ev.monthlyByPosition = 1; s.ev.monthlyPosition = Second;
             s.ev.monthlyDayKind = KindTuesday; s.ev.monthlyPositionInterval = 2;
         }),
         0, 3, 2, 15, 0, {5, 3, 2024}, 0x24},
        {"monthly on the 15th, start after the 15th",
         with(scheduled(3, 20, 2024), [](StoredEvent& s) {
             // Worked example: the 3/20 start is past the 15th of March, so the first occurrence,
             // and with it the record's start, moves to 4/15/2024.
             s.ev.frequency = Monthly; s.ev.monthlyDate = 15; s.ev.monthlyDateInterval = 1;
         }),
         0, 4, 1, 0, 0, {4, 15, 2024}, 0x24},
        {"monthly on the 15th every 3, start before the 15th",
         with(scheduled(3, 10, 2024), [](StoredEvent& s) {
             // From 3/10 the 15th of the same month is still ahead, so the record starts
             // 3/15/2024; the interval of 3 only becomes the frequency.
             s.ev.frequency = Monthly; s.ev.monthlyDate = 15; s.ev.monthlyDateInterval = 3;
         }),
         0, 4, 3, 0, 0, {3, 15, 2024}, 0x24},
        {"monthly on the 31st from February",
         with(scheduled(2, 10, 2024), [](StoredEvent& s) {
             // February 2024 has no 31st, so stepping one month at a time the first occurrence is
             // 3/31/2024.
             s.ev.frequency = Monthly; s.ev.monthlyDate = 31; s.ev.monthlyDateInterval = 1;
         }),
         0, 4, 1, 0, 0, {3, 31, 2024}, 0x24},
        {"monthly on the 31st every 2 from February",
         with(scheduled(2, 10, 2024), [](StoredEvent& s) {
             // Stepping two months from February reaches April and June, neither with a 31st, so
             // the first date the rule hits is 8/31/2024.
             s.ev.frequency = Monthly; s.ev.monthlyDate = 31; s.ev.monthlyDateInterval = 2;
         }),
         0, 4, 2, 0, 0, {8, 31, 2024}, 0x24},
        {"monthly on the 30th from January 31",
         with(scheduled(1, 31, 2024), [](StoredEvent& s) {
             // The 30th of January falls before the 1/31 start and February has no 30th, so the
             // record begins on 3/30/2024.
             s.ev.frequency = Monthly; s.ev.monthlyDate = 30; s.ev.monthlyDateInterval = 1;
         }),
         0, 4, 1, 0, 0, {3, 30, 2024}, 0x24},
        {"monthly on the 31st every 12 from April: no such day, the month's last",
         with(scheduled(4, 5, 2024), [](StoredEvent& s) {
             // Stepping 12 months from April only ever reaches April, which has no 31st; instead
             // of searching on, the record starts on 4/30/2024, the last day of that month.
             s.ev.frequency = Monthly; s.ev.monthlyDate = 31; s.ev.monthlyDateInterval = 12;
         }),
         0, 4, 12, 0, 0, {4, 30, 2024}, 0x24},
        {"yearly July 4",
         with(scheduled(3, 1, 2020), [](StoredEvent& s) {
             s.ev.frequency = Yearly; s.ev.yearlyMonth = 7; s.ev.yearlyDate = 4; s.ev.yearlyInterval = 1;
         }),
         0, 5, 1, 0, 0, {7, 4, 2020}, 0x24},
        {"yearly July 4 every 3, start after it",
         with(scheduled(8, 1, 2020), [](StoredEvent& s) {
             // 7/4/2020 lies before the 8/1 start, and with an interval of 3 the next candidate
             // year is 2023, so the start becomes 7/4/2023.
             s.ev.frequency = Yearly; s.ev.yearlyMonth = 7; s.ev.yearlyDate = 4; s.ev.yearlyInterval = 3;
         }),
         0, 5, 3, 0, 0, {7, 4, 2023}, 0x24},
        {"yearly February 29 from a common year",
         with(scheduled(1, 1, 2021), [](StoredEvent& s) {
             // From 1/1/2021 the next February 29 is in 2024, the first leap year reached with an
             // interval of 1.
             s.ev.frequency = Yearly; s.ev.yearlyMonth = 2; s.ev.yearlyDate = 29; s.ev.yearlyInterval = 1;
         }),
         0, 5, 1, 0, 0, {2, 29, 2024}, 0x24},
        {"yearly February 29 after this year's",
         with(scheduled(3, 1, 2024), [](StoredEvent& s) {
             // This year's February 29 is before the 3/1/2024 start, so the next one is in 2028.
             s.ev.frequency = Yearly; s.ev.yearlyMonth = 2; s.ev.yearlyDate = 29; s.ev.yearlyInterval = 1;
         }),
         0, 5, 1, 0, 0, {2, 29, 2028}, 0x24},
        {"yearly February 29 every 4 from 2021 never meets a leap year",
         with(scheduled(1, 1, 2021), [](StoredEvent& s) {
             // Every fourth year from 2021, that is 2025, 2029 and so on, is a common year, so no
             // date is found and the start stays 1/1/2021 while the record still carries repeat
             // type 5 and frequency 4.
             s.ev.frequency = Yearly; s.ev.yearlyMonth = 2; s.ev.yearlyDate = 29; s.ev.yearlyInterval = 4;
         }),
         0, 5, 4, 0, 0, {1, 1, 2021}, 0x24},
        {"yearly last Friday of November every 2",
         with(scheduled(1, 1, 2024), [](StoredEvent& s) {
             // Yearly by position becomes repeat type 6 with its month in repeatMonth, and unlike
             // the by-date rules the start is left at 1/1/2024 rather than moved to an occurrence.
             s.ev.frequency = Yearly; s.ev.yearlyByPosition = 1; s.ev.yearlyPosition = Last;
             s.ev.yearlyDayKind = KindFriday; s.ev.yearlyPositionMonth = 11; s.ev.yearlyInterval = 2;
         }),
         0, 6, 2, 48, 11, {1, 1, 2024}, 0x24},
        {"fixed holiday",
         with(scheduled(1, 1, 2024), [](StoredEvent& s) {
             // A fixed holiday becomes a yearly record on its own month and day in the year 1904,
             // whatever the event's start date was.
             s.ev.type = Holiday; s.ev.yearlyMonth = 12; s.ev.yearlyDate = 25;
         }),
         0, 5, 1, 0, 0, {12, 25, 1904}, 0x24},
        {"holiday by position",
         with(scheduled(1, 1, 2024), [](StoredEvent& s) {
             // A holiday by position has no record form: eventToRecord returns 1 and the rest of
             // the row is never checked.
             s.ev.type = Holiday; s.ev.yearlyByPosition = 1; s.ev.yearlyPositionMonth = 5;
         }),
         1, 0, 0, 0, 0, {0, 0, 0}, 0},
        {"birthday on February 29",
         with(scheduled(2, 29, 1996), [](StoredEvent& s) { s.ev.type = Birthday; }),
         0, 5, 1, 0, 0, {2, 29, 1996}, 0x24},
        {"anniversary",
         with(scheduled(6, 12, 1990), [](StoredEvent& s) { s.ev.type = Anniversary; }),
         0, 5, 1, 0, 0, {6, 12, 1990}, 0x24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedSyncRecord r;
        // Table index 7 is passed so the test can see that the record carries the caller's index
        // unchanged.
        ASSERT_EQ(eventToRecord(c.event, 7, r), c.result);
        if (c.result) continue;
        EXPECT_EQ(r.rec.tableIndex, 7);
        EXPECT_EQ(r.rec.repeatType, c.repeatType);
        EXPECT_EQ(r.rec.repeatFrequency, c.frequency);
        EXPECT_EQ(r.rec.repeatOn, c.repeatOn);
        EXPECT_EQ(r.rec.repeatMonth, c.repeatMonth);
        EXPECT_EQ(r.rec.startMonth, c.start.month);
        EXPECT_EQ(r.rec.startDay, c.start.day);
        EXPECT_EQ(r.rec.startYear, c.start.year);
        EXPECT_EQ(r.rec.attributes, c.attributes);
        // reserved and removed must come out zero for every row that converts.
        EXPECT_EQ(r.rec.reserved, 0);
        EXPECT_EQ(r.rec.removed, 0);
    }
}

TEST(EventToRecord, StatusTimesTextsAndEndDate) {
    test::TestEnv env;
    StoredEvent s = scheduled(5, 3, 2024);
    s.ev.frequency = Daily;
    s.ev.dailyInterval = 1;
    s.ev.endMonth = 5; s.ev.endDay = 9; s.ev.endYear = 2024;
    // outlookRecordId 17, outlookChild 1 and outlookSyncFlags 3 are expected back as recordId 17,
    // child 1, and both changed and deleted set.
    s.ev.outlookRecordId = 17;
    s.ev.outlookChild = 1;
    s.ev.outlookSyncFlags = 3;
    // shown 0 is expected to turn into isPrivate 1.
    s.ev.shown = 0;
    // 22:15 to 01:30 is passed through as given although the end is earlier than the start; the
    // times are not reordered.
    s.ev.timed = 1; s.ev.startHour = 22; s.ev.startMinute = 15; s.ev.endHour = 1; s.ev.endMinute = 30;
    s.ev.outlookReminderSet = 1; s.ev.outlookReminderAdvance = 2; s.ev.outlookReminderUnits = 1;
    setField(s.ev.name, "Night shift");
    // The comment holds a NUL at index 10 and recordNote reads only up to it, giving "bring keys".
    s.comment = std::string("bring keys\0hidden", 17);
    s.exceptions = {{5, 5, 2024}, {5, 7, 2024}};
    s.syncCounts();
    OwnedSyncRecord r;
    ASSERT_EQ(eventToRecord(s, 0, r), 0);
    const SyncRecord& x = r.rec;
    EXPECT_EQ(x.recordId, 17);
    EXPECT_EQ(x.child, 1);
    EXPECT_EQ(x.changed, 1);
    EXPECT_EQ(x.deleted, 1);
    EXPECT_EQ(x.isPrivate, 1);
    EXPECT_EQ(x.timed, 1);
    // Hours and minutes are packed as HHMM so one comparison covers both: 22 and 15 give 2215, 1
    // and 30 give 130.
    EXPECT_EQ(x.startHour * 100 + x.startMinute, 2215);
    EXPECT_EQ(x.endHour * 100 + x.endMinute, 130);
    EXPECT_EQ(x.alarm, 1);
    EXPECT_EQ(x.alarmAdvance, 2);
    EXPECT_EQ(x.alarmUnits, 1);
    EXPECT_EQ(x.hasEndDate, 1);
    EXPECT_EQ(x.endMonth * 10000 + x.endDay * 1000 + x.endYear, 5 * 10000 + 9 * 1000 + 2024);
    EXPECT_EQ(fieldText(x.description), "Night shift");
    EXPECT_EQ(recordNote(x), "bring keys");
    ASSERT_EQ(x.exceptionCount, 2);
    EXPECT_EQ(x.exceptions[1].day, 7);
    // With a repeat, a comment, exceptions and a reminder all present, all five attribute bits
    // seen in the table above are set.
    EXPECT_EQ(x.attributes, 0x04 | 0x08 | 0x10 | 0x20 | 0x40);
    EXPECT_EQ(fieldText(x.categories), "");
}

TEST(EventToRecord, ExactlyTheComputedHolidaysAreSkipped) {
    test::TestEnv env;
    // The holiday rule codes for which eventToRecord reports a skip; -1 and each other code below
    // kHolidayCount must convert.
    const std::set<int> computed = {2, 8, 9, 10, 11, 12, 15, 16, 27, 30, 35};
    for (int code = -1; code < kHolidayCount; ++code) {
        StoredEvent s = scheduled(1, 1, 2024);
        // Code -1 keeps the plain scheduled fields; any other code first fills the event from its
        // rule.
        if (code >= 0) applyHolidayRule(code, s.ev);
        s.ev.type = Holiday;
        s.ev.holidayRule = code;
        // By-position is cleared so a skip can only come from the rule code, not from the
        // by-position case, which is skipped on its own.
        s.ev.yearlyByPosition = 0;
        OwnedSyncRecord r;
        EXPECT_EQ(eventToRecord(s, 0, r), computed.count(code) ? 1 : 0) << code;
    }
}

TEST(AddRecordForEvent, SkipsAndWarnings) {
    test::TestEnv env;
    EventTable table;
    StoredEvent computed = scheduled(1, 1, 2024);
    // Code 2 is one of the skipped codes, so this event yields no record, only a log line.
    makeComputedHoliday(computed.ev, 2);
    setField(computed.ev.name, "Easter");
    StoredEvent late = scheduled(5, 3, 2024);
    // 23:00 to 01:00 puts the start after the end: the record is still added, with a warning.
    late.ev.timed = 1; late.ev.startHour = 23; late.ev.endHour = 1;
    setField(late.ev.name, "Late");
    StoredEvent plain = scheduled(5, 3, 2024);
    for (auto* s : {&computed, &late, &plain}) table.events.push_back(*s);

    SyncRecordList list;
    MemoryConduitLog log;
    // addRecordForEvent returns true for all three, the skipped event included, so a skip does not
    // count as a failure.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(addRecordForEvent(table, i, list, log));
    ASSERT_EQ(list.size(), 2u);
    // tableIndex keeps each event's table position, so the skipped event at 0 leaves a gap instead
    // of renumbering the rest.
    EXPECT_EQ(list[0].rec.tableIndex, 1);
    EXPECT_EQ(list[1].rec.tableIndex, 2);
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_FALSE(log.entries[0].warning);
    EXPECT_EQ(log.entries[0].text, "Holiday record skipped, repeat options not available on Outlook: Easter");
    EXPECT_TRUE(log.entries[1].warning);
    EXPECT_EQ(log.entries[1].text, "Warning: Record has start time after end time.  Event: Late");
    // The list's records own their buffers.
    SyncRecordList moved = list;
    list.clear();
    EXPECT_EQ(recordNote(moved[1].rec), "");
    EXPECT_EQ(moved[1].rec.note, moved[1].note.c_str());
}

TEST(AddRecordForEvent, YearlyIntervalWarning) {
    // Only repeat types 5 and 6 with a frequency above 1 warn; type 4 with frequency 2 and type 1
    // with frequency 5 do not.
    struct Case { int32_t type, frequency; bool warns; } cases[] = {
        {5, 2, true}, {6, 3, true}, {5, 1, false}, {6, 1, false}, {4, 2, false}, {1, 5, false},
    };
    for (const auto& c : cases) {
        SyncRecord r{};
        r.repeatType = c.type;
        r.repeatFrequency = c.frequency;
        std::strcpy(r.description, "Party");
        auto w = yearlyIntervalWarning(r);
        EXPECT_EQ(w.has_value(), c.warns) << c.type << " " << c.frequency;
        if (w)
            EXPECT_EQ(*w, "Mapping Warning: Party\n  Outlook only supports recurrence frequency of 1 "
                          "for yearly events.  Frequency set to 1 on Outlook.");
    }
}

// ---- record -> event ------------------------------------------------------

namespace {

// A one-time record with id 5 starting 5/3/2024; in an empty table no event carries that id, so
// updateOrAddEvent adds one at index 0, while the update tests store an event with id 5 first and
// get it rewritten.
SyncRecord baseRecord() {
    SyncRecord r{};
    r.recordId = 5;
    r.startMonth = 5; r.startDay = 3; r.startYear = 2024;
    r.attributes = 0x14;
    r.repeatFrequency = 1;
    std::strcpy(r.description, "From Outlook");
    return r;
}

// Expected frequency plus event fields given as pointers to members with the value each must hold;
// the loop reads them through e.*f.first, so a new check needs only a new pair.
struct RuleExpect {
    int32_t frequency;
    std::vector<std::pair<int32_t Event::*, int32_t>> fields;
};

}  // namespace

TEST(UpdateOrAddEvent, RuleOfEveryRepeatType) {
    test::TestEnv env;
    MappingSettings ms;
    struct Case {
        const char* name;
        void (*setup)(SyncRecord&);
        RuleExpect expect;
    };
    const Case cases[] = {
        {"daily every 4 with end", [](SyncRecord& r) {
             r.repeatType = 1; r.repeatFrequency = 4; r.hasEndDate = 1;
             r.endMonth = 6; r.endDay = 1; r.endYear = 2024;
         }, {Daily, {{&Event::dailyInterval, 4}, {&Event::dailyWeekdaysOnly, 0}, {&Event::endMonth, 6},
                     {&Event::endDay, 1}, {&Event::endYear, 2024}}}},
        {"weekly Monday to Friday", [](SyncRecord& r) { r.repeatType = 2; r.repeatOn = 62; },
         {Weekly, {{&Event::weeklyInterval, 1}, {&Event::weeklyDays, 62}, {&Event::endYear, -1}}}},
        {"monthly last Sunday every 3", [](SyncRecord& r) {
             r.repeatType = 3; r.repeatOn = 43; r.repeatFrequency = 3;
         }, {Monthly, {{&Event::monthlyByPosition, 1}, {&Event::monthlyPosition, Last},
                       {&Event::monthlyDayKind, KindSunday}, {&Event::monthlyPositionInterval, 3}}}},
        {"monthly by date", [](SyncRecord& r) { r.repeatType = 4; r.repeatFrequency = 2; r.startDay = 31; r.startMonth = 1; },
         {Monthly, {{&Event::monthlyByPosition, 0}, {&Event::monthlyDate, 31}, {&Event::monthlyDateInterval, 2}}}},
        {"yearly by date", [](SyncRecord& r) { r.repeatType = 5; },
         {Yearly, {{&Event::yearlyByPosition, 0}, {&Event::yearlyMonth, 5}, {&Event::yearlyDate, 3},
                   {&Event::yearlyInterval, 1}}}},
        {"yearly third weekday of March", [](SyncRecord& r) { r.repeatType = 6; r.repeatOn = 21; r.repeatMonth = 3; },
         {Yearly, {{&Event::yearlyByPosition, 1}, {&Event::yearlyPosition, Third},
                   {&Event::yearlyDayKind, Weekday}, {&Event::yearlyPositionMonth, 3}}}},
        {"repeating without end ignores the end fields", [](SyncRecord& r) {
             // Without hasEndDate the end fields of a repeating record are ignored and the event's
             // end stays -1.
             r.repeatType = 1; r.hasEndDate = 0; r.endMonth = 6; r.endDay = 1; r.endYear = 2024;
         }, {Daily, {{&Event::endMonth, -1}, {&Event::endDay, -1}, {&Event::endYear, -1}}}},
        {"untimed 3 May to midnight 6 May spans three days", [](SyncRecord& r) {
             // An untimed record ending at midnight of 5/6 covers 5/3 to 5/5, so it becomes a
             // daily rule with interval 1 ending 5/5 rather than a one-time event.
             r.endMonth = 5; r.endDay = 6; r.endYear = 2024;
         }, {Daily, {{&Event::dailyInterval, 1}, {&Event::endMonth, 5}, {&Event::endDay, 5}, {&Event::endYear, 2024}}}},
        {"timed 22:00 to 01:00 next day", [](SyncRecord& r) {
             // A timed record crossing midnight becomes a daily rule ending on its end day 5/4 and
             // keeps 22 and 1 as start and end hours.
             r.timed = 1; r.startHour = 22; r.endHour = 1; r.endMonth = 5; r.endDay = 4; r.endYear = 2024;
         }, {Daily, {{&Event::endDay, 4}, {&Event::startHour, 22}, {&Event::endHour, 1}}}},
        {"untimed one day", [](SyncRecord& r) { r.endMonth = 5; r.endDay = 4; r.endYear = 2024; },
         {OneTime, {{&Event::endYear, -1}}}},
        {"timed same day", [](SyncRecord& r) {
             // Ending on the start day when timed, like ending at the next midnight when untimed,
             // leaves a one-time event whose end year is -1.
             r.timed = 1; r.startHour = 9; r.endHour = 10; r.endMonth = 5; r.endDay = 3; r.endYear = 2024;
         }, {OneTime, {{&Event::endYear, -1}}}},
        {"end date that is no date", [](SyncRecord& r) { r.endMonth = 2; r.endDay = 30; r.endYear = 2024; },
         {OneTime, {{&Event::endYear, -1}}}},
        {"end year out of range", [](SyncRecord& r) { r.endMonth = 1; r.endDay = 1; r.endYear = 2201; },
         {OneTime, {{&Event::endYear, -1}}}},
        {"unknown repeat type", [](SyncRecord& r) { r.repeatType = 8; r.repeatFrequency = 3; },
         {OneTime, {{&Event::dailyInterval, 1}, {&Event::monthlyDayKind, 3}, {&Event::yearlyDayKind, 3}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventTable table;
        SyncRecord r = baseRecord();
        c.setup(r);
        int32_t i = updateOrAddEvent(table, r, ms);
        ASSERT_EQ(i, 0);
        const Event& e = table.events[0].ev;
        EXPECT_EQ(e.frequency, c.expect.frequency);
        for (const auto& f : c.expect.fields) EXPECT_EQ(e.*f.first, f.second);
        // Every case expects a Scheduled event started on the record's own start date, whatever
        // the repeat type.
        EXPECT_EQ(e.type, Scheduled);
        EXPECT_EQ(e.startDate(), (Date{r.startMonth, r.startDay, r.startYear}));
    }
}

TEST(UpdateOrAddEvent, NewEventGetsTheDefaults) {
    test::TestEnv env;
    // The clock reads 6/15/2024 10:30 local time; the acknowledgement, email and created values
    // below are derived from it.
    env.clock.set(6, 15, 2024, 10, 30);
    env.settings.ints["newevent/alarmdays"] = 5;
    env.settings.ints["newevent/alarmhour"] = 7;
    env.settings.ints["newevent/email"] = 1;
    env.settings.texts["newevent/emailto"] = "me@example.org";
    env.settings.texts["newevent/alarmsoundfile"] = "ding.wav";
    // The settings written above reach the new event only through this MappingSettings, so it must
    // be loaded after they are set.
    MappingSettings ms = loadMappingSettings();
    EventTable table;
    // With lastUniqueId 41 the new event takes 42 and the table's counter moves to it.
    table.lastUniqueId = 41;
    SyncRecord r = baseRecord();
    r.isPrivate = 1;
    r.timed = 1; r.startHour = 9; r.startMinute = 5; r.endHour = 9; r.endMinute = 50;
    r.alarm = 1; r.alarmAdvance = 15;
    std::string note = "agenda";
    // The note points into a caller string and ends up in the event's comment, whose length counts
    // the terminator: "agenda" gives 7.
    r.note = &note[0];
    ExceptionDate ex[] = {{5, 10, 2024}};
    r.exceptions = ex;
    r.exceptionCount = 1;
    ASSERT_EQ(updateOrAddEvent(table, r, ms), 0);
    const StoredEvent& s = table.events[0];
    const Event& e = s.ev;
    EXPECT_EQ(e.uniqueId, 42);
    EXPECT_EQ(table.lastUniqueId, 42);
    EXPECT_EQ(e.outlookRecordId, 5);
    EXPECT_EQ(e.handheldSyncFlags, 1);
    EXPECT_EQ(e.outlookSyncFlags, 0);
    EXPECT_EQ(e.handheldRecordId, 0);
    EXPECT_EQ(e.type, Scheduled);
    EXPECT_EQ(e.holidayRule, -1);
    EXPECT_EQ(e.shown, 0);
    EXPECT_EQ(e.outlookReminderSet, 1);
    EXPECT_EQ(e.outlookReminderAdvance, 15);
    EXPECT_EQ(fieldText(e.name), "From Outlook");
    EXPECT_EQ(s.comment, "agenda");
    EXPECT_EQ(e.commentLength, 7);
    ASSERT_EQ(s.exceptions.size(), 1u);
    EXPECT_EQ(e.exceptionCount, 1);
    // ackThroughDate is the day before the clock's date, 6/14, while the ack stamp holds the
    // clock's own day and time packed as DDHHMM: 15*10000 + 1030.
    EXPECT_EQ(e.ackThroughDate(), (Date{6, 14, 2024}));
    EXPECT_EQ(e.ackStampDay * 10000 + e.ackStampHour * 100 + e.ackStampMinute, 15 * 10000 + 1030);
    EXPECT_EQ(e.emailSentDay, 14);
    EXPECT_EQ(e.alarmDaysPrior, 5);
    EXPECT_EQ(e.alarmHour, 7);
    EXPECT_EQ(e.alarmAtStartup, 1);
    EXPECT_EQ(e.emailEnabled, 1);
    EXPECT_EQ(e.emailPrompt, 1);
    EXPECT_EQ(fieldText(e.emailTo), "me@example.org");
    EXPECT_EQ(fieldText(e.alarmSoundFile), "ding.wav");
    EXPECT_EQ(fieldText(e.categories), "");
    // Created and modified in UTC (the test clock is UTC-4).
    EXPECT_EQ(e.created.hour, 14);
    EXPECT_EQ(e.created.day, 15);
    EXPECT_EQ(e.modified.hour, 14);
}

TEST(UpdateOrAddEvent, LongEmailAddressIsNotTaken) {
    test::TestEnv env;
    // An 80-character address is dropped entirely rather than cut, and 79 characters are kept, so
    // 79 is the longest address taken.
    env.settings.texts["newevent/emailto"] = std::string(80, 'a');
    EXPECT_EQ(loadNewEventDefaults().emailTo, "");
    env.settings.texts["newevent/emailto"] = std::string(79, 'a');
    EXPECT_EQ(loadNewEventDefaults().emailTo.size(), 79u);
}

TEST(UpdateOrAddEvent, TypeOfAnUpdatedEvent) {
    test::TestEnv env;
    MappingSettings ms;
    struct Case {
        const char* name;
        int32_t type;
        void (*setup)(SyncRecord&);
        int32_t expectType;
        Date expectStart;
    };
    const Case cases[] = {
        {"birthday, time of day changed", Birthday, [](SyncRecord& r) { r.timed = 1; r.startHour = 8; r.endHour = 9; },
         Birthday, {5, 3, 1990}},
        {"birthday given an end date", Birthday, [](SyncRecord& r) {
             // An end date turns a birthday into a Scheduled event while the start stays the
             // record's 5/3/1990.
             r.hasEndDate = 1; r.endMonth = 1; r.endDay = 1; r.endYear = 2030;
         }, Scheduled, {5, 3, 1990}},
        {"birthday given a deleted year", Birthday, [](SyncRecord& r) {
             // static so the pointer stored in the record stays valid after the lambda returns.
             static ExceptionDate x{5, 3, 2025};
             r.exceptions = &x; r.exceptionCount = 1;
         }, Scheduled, {5, 3, 1990}},
        {"anniversary every 2 years", Anniversary, [](SyncRecord& r) { r.repeatFrequency = 2; },
         Scheduled, {5, 3, 1990}},
        {"holiday stays, keeps its start", Holiday, [](SyncRecord& r) {
             // The holiday keeps its own 1/1/2000 start and takes only the record's month and day,
             // 12/26, into yearlyMonth and yearlyDate; the year 1904 is not used.
             r.startYear = 1904; r.startMonth = 12; r.startDay = 26;
         }, Holiday, {1, 1, 2000}},
        {"holiday made weekly", Holiday, [](SyncRecord& r) { r.repeatType = 2; r.repeatOn = 4; },
         Scheduled, {5, 3, 1990}},
        {"scheduled takes the start", Scheduled, [](SyncRecord& r) { r.startYear = 2031; },
         Scheduled, {5, 3, 2031}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventTable table;
        StoredEvent s = scheduled(1, 1, 2000);
        s.ev.type = c.type;
        s.ev.holidayRule = c.type == Holiday ? -1 : -1;
        // Record id 5 matches baseRecord's, so the record rewrites this event instead of adding
        // one.
        s.ev.outlookRecordId = 5;
        s.ev.uniqueId = 3;
        s.comment = "kept";
        s.syncCounts();
        table.events.push_back(s);
        // A second event shows the update does not append: the count stays 2 and lastUniqueId
        // stays 9.
        table.events.push_back(scheduled(2, 2, 2002));
        table.lastUniqueId = 9;
        SyncRecord r = baseRecord();
        r.startYear = 1990;
        r.repeatType = 5;
        r.attributes |= 0x20;
        c.setup(r);
        ASSERT_EQ(updateOrAddEvent(table, r, ms), 0);
        const Event& e = table.events[0].ev;
        EXPECT_EQ(table.count(), 2);
        EXPECT_EQ(table.lastUniqueId, 9);
        EXPECT_EQ(e.uniqueId, 3);
        EXPECT_EQ(e.type, c.expectType);
        EXPECT_EQ(e.startDate(), c.expectStart);
        EXPECT_EQ(e.holidayRule, -1);
        EXPECT_EQ(table.events[0].comment, "");   // the record's empty note is taken
        if (c.expectType == Holiday) {
            EXPECT_EQ(e.yearlyMonth, 12);
            EXPECT_EQ(e.yearlyDate, 26);
        }
    }
}

TEST(UpdateOrAddEvent, NoteFollowsTheCategoryFilter) {
    test::TestEnv env;
    MappingSettings ms;
    // Type 0 with a name list excludes records that carry a listed name, compared without case, as
    // the OutlookCategoryFilter cases show.
    ms.filter.type = 0;
    ms.filter.option = 1;
    ms.filter.names = {"Work"};
    struct Case { const char* categories; bool isNew; const char* expectComment; } cases[] = {
        {"Personal, work", true, ""},
        {"Personal, work", false, "old"},
        {"Personal", true, "new note"},
        {"Personal", false, "new note"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.categories) + (c.isNew ? " new" : " update"));
        EventTable table;
        if (!c.isNew) {
            StoredEvent s = scheduled(1, 1, 2020);
            s.ev.outlookRecordId = 5;
            s.comment = "old";
            s.syncCounts();
            table.events.push_back(s);
        }
        SyncRecord r = baseRecord();
        std::string note = "new note";
        r.note = &note[0];
        std::strcpy(r.categories, c.categories);
        ASSERT_EQ(updateOrAddEvent(table, r, ms), 0);
        // A record the filter rejects leaves the note out: a new event gets an empty comment and
        // an existing one keeps "old", while a passing record gives "new note" either way.
        EXPECT_EQ(table.events[0].comment, c.expectComment);
        // commentLength is the text length plus one, so an empty comment gives 1.
        EXPECT_EQ(table.events[0].ev.commentLength, int32_t(std::strlen(c.expectComment) + 1));
        EXPECT_EQ(fieldText(table.events[0].ev.categories), "");   // Outlook's never enter
    }
}

// Type 0 passes unless a listed name is present, type 1 only when one is; with no names type 0
// passes every record and type 1 none. Pieces split at commas are trimmed of spaces, tabs and line
// ends, compared without case and as whole names, and empty pieces are ignored.
TEST(OutlookCategoryFilter, IncludeAndExclude) {
    struct Case {
        int32_t type;
        std::vector<std::string> names;
        const char* categories;
        bool passes;
    } cases[] = {
        {0, {}, "Work", true},
        {0, {}, "", true},
        {1, {}, "Work", false},
        {1, {}, "", false},
        {0, {"Work"}, "", true},
        {1, {"Work"}, "", false},
        {0, {"Work"}, "Personal, work", false},
        {0, {"Work"}, "Personal", true},
        {1, {"Work"}, "Personal,\t WORK \r\n", true},
        {1, {"Work"}, "Personal, Workshop", false},
        {1, {"Home", "Work"}, " , ,Home", true},
        {0, {"Work"}, ",,,", true},
        {1, {"Work Items"}, "Work Items", true},
    };
    for (const auto& c : cases) {
        OutlookCategoryFilter f;
        f.type = c.type;
        f.names = c.names;
        SyncRecord r{};
        std::strcpy(r.categories, c.categories);
        EXPECT_EQ(passesOutlookCategoryFilter(r, f), c.passes)
            << c.type << " [" << c.categories << "] " << c.names.size();
    }
}

TEST(OutlookCategoryFilter, SettingsListEndsAtTheFirstEmptyName) {
    test::TestEnv env;
    env.settings.ints["outlook/catfiltertype"] = 1;
    // Count 4 asks for four names, but catfilter2 is not set, so reading stops there and "Lost" at
    // 3 is never reached.
    env.settings.ints["outlook/catfiltercount"] = 4;
    env.settings.texts["outlook/catfilter0"] = "Work";
    env.settings.texts["outlook/catfilter1"] = "Home";
    env.settings.texts["outlook/catfilter3"] = "Lost";
    OutlookCategoryFilter f = loadOutlookCategoryFilter();
    EXPECT_EQ(f.type, 1);
    EXPECT_EQ(f.option, 1);
    EXPECT_EQ(f.names, (std::vector<std::string>{"Work", "Home"}));
}

// ---- equality tests -------------------------------------------------------

TEST(RecordEqualsEvent, EachComparedFieldBreaksEquality) {
    test::TestEnv env;
    MappingSettings ms;
    StoredEvent s = scheduled(5, 3, 2024);
    s.ev.frequency = Weekly; s.ev.weeklyInterval = 1; s.ev.weeklyDays = 10;
    s.ev.endMonth = 12; s.ev.endDay = 31; s.ev.endYear = 2024;
    s.ev.timed = 1; s.ev.startHour = 9; s.ev.endHour = 10;
    s.ev.outlookReminderSet = 1; s.ev.outlookReminderAdvance = 15;
    s.comment = "room 4";
    s.exceptions = {{5, 8, 2024}, {5, 15, 2024}};
    s.syncCounts();
    // The unaltered delivered record must compare equal, so each case below fails only because of
    // its one change.
    ASSERT_TRUE(recordEqualsEvent(s, asDelivered(s).rec, ms));

    // Exception order matters here, unlike in eventsMatch, and clearing the note breaks equality
    // even when every other field matches.
    struct Case { const char* name; void (*change)(OwnedSyncRecord&); } cases[] = {
        {"child", [](OwnedSyncRecord& r) { r.rec.child = 1; }},
        {"timed", [](OwnedSyncRecord& r) { r.rec.timed = 0; }},
        {"start minute", [](OwnedSyncRecord& r) { r.rec.startMinute = 1; }},
        {"end hour", [](OwnedSyncRecord& r) { r.rec.endHour = 11; }},
        {"start day", [](OwnedSyncRecord& r) { r.rec.startDay = 4; }},
        {"start year", [](OwnedSyncRecord& r) { r.rec.startYear = 2025; }},
        {"alarm bit", [](OwnedSyncRecord& r) { r.rec.attributes &= ~0x40; }},
        {"alarm", [](OwnedSyncRecord& r) { r.rec.alarm = 0; }},
        {"alarm advance", [](OwnedSyncRecord& r) { r.rec.alarmAdvance = 10; }},
        {"alarm units", [](OwnedSyncRecord& r) { r.rec.alarmUnits = 2; }},
        {"repeat type", [](OwnedSyncRecord& r) { r.rec.repeatType = 1; }},
        {"end flag", [](OwnedSyncRecord& r) { r.rec.hasEndDate = 0; }},
        {"end day", [](OwnedSyncRecord& r) { r.rec.endDay = 30; }},
        {"frequency", [](OwnedSyncRecord& r) { r.rec.repeatFrequency = 2; }},
        {"mask", [](OwnedSyncRecord& r) { r.rec.repeatOn = 11; }},
        {"repeat month", [](OwnedSyncRecord& r) { r.rec.repeatMonth = 1; }},
        {"exception count", [](OwnedSyncRecord& r) { r.exceptions.pop_back(); r.bind(); }},
        {"exception date", [](OwnedSyncRecord& r) { r.exceptions[1].day = 22; }},
        {"exception order", [](OwnedSyncRecord& r) { std::swap(r.exceptions[0], r.exceptions[1]); }},
        {"description", [](OwnedSyncRecord& r) { std::strcpy(r.rec.description, "Other"); }},
        {"note", [](OwnedSyncRecord& r) { r.note = "room 5"; r.bind(); }},
        {"no note", [](OwnedSyncRecord& r) { r.note.clear(); r.bind(); }},
    };
    for (const auto& c : cases) {
        // A fresh record per case keeps changes from accumulating; cases that resize the note or
        // exception list call bind to point the record at the new buffers.
        OwnedSyncRecord r = asDelivered(s);
        c.change(r);
        EXPECT_FALSE(recordEqualsEvent(s, r.rec, ms)) << c.name;
    }
}

// commentMap 0 carries at most 254 characters and commentMap 1 at most 2047; a longer comment
// compares equal when the note holds exactly that many leading characters, while a comment within
// the limit must match whole.
TEST(RecordEqualsEvent, EmptyAndOverlongCommentsStillCompareEqual) {
    test::TestEnv env;
    struct Case {
        const char* name;
        int32_t commentMap;
        size_t commentLength, noteLength;
        bool equal;
    } cases[] = {
        {"empty comment", 0, 0, 0, true},
        {"empty comment, body", 1, 0, 0, true},
        {"location carries 254", 0, 600, 254, true},
        {"location carries 254, note differs", 0, 600, 253, false},
        {"body carries 2047", 1, 3000, 2047, true},
        {"body cut elsewhere", 1, 3000, 254, false},
        {"short comment must match whole", 0, 100, 99, false},
        {"exactly the carried length", 0, 254, 254, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MappingSettings ms;
        ms.commentMap = c.commentMap;
        StoredEvent s = scheduled(5, 3, 2024);
        for (size_t i = 0; i < c.commentLength; ++i) s.comment += char('a' + i % 26);
        s.syncCounts();
        OwnedSyncRecord r = asDelivered(s);
        // The note is the comment's first noteLength characters: 600 cut to 254 matches under
        // commentMap 0, but 3000 cut to 254 fails under commentMap 1, which expects 2047.
        r.note = s.comment.substr(0, c.noteLength);
        r.bind();
        EXPECT_EQ(recordEqualsEvent(s, r.rec, ms), c.equal);
    }
}

namespace {

// Applies a rule without calling syncCounts, so cases that set exceptions sync the counts
// themselves.
StoredEvent ruleEvent(int m, int d, int y, void (*f)(Event&)) {
    StoredEvent s = scheduled(m, d, y);
    f(s.ev);
    return s;
}

}  // namespace

TEST(EventsMatch, PairingRules) {
    test::TestEnv env;
    auto weekly = [](Event& e) { e.frequency = Weekly; e.weeklyInterval = 1; e.weeklyDays = 0x04; };
    struct Case {
        const char* name;
        StoredEvent a, b;
        bool match;
    };
    std::vector<Case> cases;
    cases.push_back({"identical", scheduled(5, 3, 2024), scheduled(5, 3, 2024), true});
    {
        StoredEvent b = scheduled(5, 3, 2024);
        b.ev.timed = 1; b.ev.startHour = 9;
        cases.push_back({"timed differs", scheduled(5, 3, 2024), b, false});
    }
    {
        StoredEvent a = scheduled(5, 3, 2024), b = a;
        // Reminder advances are compared only while the reminder is set: 10 against 15 mismatches,
        // but with both reminders off the pair matches.
        a.ev.outlookReminderSet = b.ev.outlookReminderSet = 1;
        a.ev.outlookReminderAdvance = 10; b.ev.outlookReminderAdvance = 15;
        cases.push_back({"reminder advance differs", a, b, false});
        b.ev.outlookReminderSet = a.ev.outlookReminderSet = 0;
        cases.push_back({"advance without reminder is not compared", a, b, true});
    }
    {
        StoredEvent a = scheduled(5, 3, 2024), b = a;
        // Comments are compared in their first 254 characters, so texts that agree that far and
        // differ afterwards still match.
        a.comment = std::string(254, 'x') + "tail one";
        b.comment = std::string(254, 'x') + "tail two";
        cases.push_back({"comments equal in 254 characters", a, b, true});
        b.comment[10] = 'y';
        cases.push_back({"comments differ early", a, b, false});
    }
    {
        StoredEvent a = scheduled(5, 3, 2024), b = a;
        b.ev.shown = 0;
        cases.push_back({"hidden differs", a, b, false});
    }
    {
        StoredEvent a = ruleEvent(5, 3, 2024, weekly), b = a;
        b.ev.monthlyDate = 9;   // fields of other rules are not compared
        cases.push_back({"weekly same", a, b, true});
        b.ev.weeklyDays = 0x08;
        cases.push_back({"weekly days differ", a, b, false});
    }
    cases.push_back({"monthly every 12 on the 3rd matches yearly May 3",
                     ruleEvent(5, 3, 2024, [](Event& e) {
                         e.frequency = Monthly; e.monthlyDate = 3; e.monthlyDateInterval = 12;
                     }),
                     ruleEvent(5, 3, 2024, [](Event& e) {
                         // A monthly rule every 12 months on the 3rd from May matches a yearly May
                         // 3 rule even with a yearly interval of 7, which is not compared.
                         e.frequency = Yearly; e.yearlyMonth = 5; e.yearlyDate = 3; e.yearlyInterval = 7;
                     }),
                     true});
    cases.push_back({"monthly every 12 against a yearly rule of another month",
                     ruleEvent(5, 3, 2024, [](Event& e) {
                         e.frequency = Monthly; e.monthlyDate = 3; e.monthlyDateInterval = 12;
                     }),
                     ruleEvent(5, 3, 2024, [](Event& e) {
                         e.frequency = Yearly; e.yearlyMonth = 6; e.yearlyDate = 3;
                     }),
                     false});
    cases.push_back({"yearly position against monthly position every 12",
                     ruleEvent(11, 1, 2024, [](Event& e) {
                         e.frequency = Yearly; e.yearlyByPosition = 1; e.yearlyPosition = Last;
                         e.yearlyDayKind = KindThursday; e.yearlyPositionMonth = 11;
                     }),
                     ruleEvent(11, 1, 2024, [](Event& e) {
                         // The same pairing holds for positions: yearly last Thursday of November
                         // matches monthly last Thursday every 12 months from a November start.
                         e.frequency = Monthly; e.monthlyByPosition = 1; e.monthlyPosition = Last;
                         e.monthlyDayKind = KindThursday; e.monthlyPositionInterval = 12;
                     }),
                     true});
    cases.push_back({"monthly every 6 does not match yearly",
                     ruleEvent(5, 3, 2024, [](Event& e) {
                         // Only an interval of 12 pairs with a yearly rule; every 6 months does
                         // not.
                         e.frequency = Monthly; e.monthlyDate = 3; e.monthlyDateInterval = 6;
                     }),
                     ruleEvent(5, 3, 2024, [](Event& e) {
                         e.frequency = Yearly; e.yearlyMonth = 5; e.yearlyDate = 3;
                     }),
                     false});
    {
        StoredEvent a = ruleEvent(5, 3, 2024, weekly), b = a;
        b.ev.endMonth = 1; b.ev.endDay = 1; b.ev.endYear = 2030;
        cases.push_back({"end dates differ", a, b, false});
    }
    {
        // Wednesday rule; 5/8 is an occurrence, 5/9 is none and is cleaned away.
        StoredEvent a = ruleEvent(5, 3, 2024, [](Event& e) {
            e.frequency = Weekly; e.weeklyInterval = 1; e.weeklyDays = 0x08;
        });
        StoredEvent b = a;
        a.exceptions = {{5, 8, 2024}, {5, 15, 2024}};
        // b repeats a's dates in another order and adds 5/9, which is no Wednesday; once that is
        // dropped both hold the same set.
        b.exceptions = {{5, 15, 2024}, {5, 9, 2024}, {5, 8, 2024}};
        a.syncCounts(); b.syncCounts();
        cases.push_back({"exceptions in any order, non-occurrences ignored", a, b, true});
        b.exceptions = {{5, 15, 2024}, {5, 22, 2024}};
        b.syncCounts();
        cases.push_back({"exception dates differ", a, b, false});
    }
    {
        // The same Wednesdays from different start dates.
        StoredEvent a = ruleEvent(5, 3, 2024, [](Event& e) {
            e.frequency = Weekly; e.weeklyInterval = 1; e.weeklyDays = 0x08;
        });
        StoredEvent b = a;
        // From 5/8 the first Wednesday is 5/8, as from 5/3, so they match; from 5/9 it is 5/15, so
        // that pair fails.
        b.ev.day = 8;
        cases.push_back({"start dates differ, first occurrence the same", a, b, true});
        b.ev.day = 9;
        cases.push_back({"start dates differ, first occurrence later", a, b, false});
    }
    {
        StoredEvent a = scheduled(5, 3, 2024), b = scheduled(5, 4, 2024);
        cases.push_back({"one-time on other days", a, b, false});
        a.ev.type = Holiday;
        a.ev.yearlyMonth = 5; a.ev.yearlyDate = 3;
        // Made a holiday, a no longer has its start date compared, so it matches b's 5/4 start.
        cases.push_back({"a holiday's start date is not compared", a, b, true});
    }
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(eventsMatch(c.a, c.b), c.match);
    }
}

TEST(EventsMatch, CleaningShortensTheListsInPlace) {
    test::TestEnv env;
    StoredEvent a = ruleEvent(5, 3, 2024, [](Event& e) {
        e.frequency = Weekly; e.weeklyInterval = 1; e.weeklyDays = 0x08;
    });
    // eventsMatch takes its events by reference and cleans their lists while comparing: 5/9, no
    // occurrence, and 2/30, no date, are removed from both.
    a.exceptions = {{5, 9, 2024}, {5, 8, 2024}, {2, 30, 2024}};
    a.syncCounts();
    // b is copied before the call, so its own list is cleaned too, as its exceptionCount of 1
    // shows.
    StoredEvent b = a;
    EXPECT_TRUE(eventsMatch(a, b));
    ASSERT_EQ(a.exceptions.size(), 1u);
    EXPECT_EQ(a.exceptions[0].day, 8);
    EXPECT_EQ(a.ev.exceptionCount, 1);
    EXPECT_EQ(b.ev.exceptionCount, 1);
}
