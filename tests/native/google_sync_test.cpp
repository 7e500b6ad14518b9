// The Google sync bridge's portable core: the event blocks in both
// directions, reminders, merging, which events are offered, the delete log
// and the request files.
#include <gtest/gtest.h>

#include <cstring>

#include "app/google/delete_log.h"
#include "app/google/sync_config.h"
#include "app/google/sync_event.h"
#include "app/google/sync_filters.h"
#include "app/google/sync_requests.h"
#include "app/shell/logic/main_window_rules.h"
#include "common/occurrence.h"
#include "support/test_env.h"

using namespace tavrin;
using namespace tavrin::google;

namespace {

// The request's UTC time. Its 5 seconds show up in the created stamps of records read against it.
const DateTime kRequestUtc{{6, 15, 2024}, 14, 30, 5};

// Every event built here has id 7. The round-trip test uses that to show that a merged event keeps
// its own id.
StoredEvent allDay(const char* name, Date d) {
    StoredEvent s;
    newEvent(s, d.month, d.day, d.year, -1);
    setField(s.ev.name, name);
    s.ev.alarmAtTime = 0;
    s.ev.uniqueId = 7;
    return s;
}

StoredEvent timedAt(const char* name, Date d, int sh, int sm, int eh, int em) {
    StoredEvent s = allDay(name, d);
    s.ev.timed = 1;
    s.ev.startHour = sh;
    s.ev.startMinute = sm;
    s.ev.endHour = eh;
    s.ev.endMinute = em;
    return s;
}

// Reads one block from text as an update would.
int32_t readBlock(const std::string& text, StoredEvent& record, SyncReadMode mode = SyncReadMode::Update,
                  const EventTable* table = nullptr) {
    // Static, so that one empty table can serve every call that passes no table.
    static const EventTable empty;
    SyncLineReader in(text);
    // Preparing the record before reading seeds it with the request time. Records then carry
    // created and modified stamps and a start date even when the block gives none.
    prepareSyncRecord(record, kRequestUtc);
    return readSyncEvent(in, record, mode, table ? *table : empty, kRequestUtc);
}

// Local time is set to June 15, 2024, 10:30. Trimming and new-event defaults read the clock
// through this fake.
class GoogleSyncTest : public ::testing::Test {
protected:
    test::TestEnv testEnv;
    void SetUp() override { testEnv.clock.set(6, 15, 2024, 10, 30); }
};

}  // namespace

// On writing, each backslash is doubled, and CR LF, a lone CR or a lone LF each become
// backslash-n. On reading, backslash-n becomes CR LF and a doubled backslash becomes one. Other
// escapes and a trailing backslash stay as written. Since a lone CR or LF comes back as CR LF, the
// round-trip loop uses only texts with backslashes.
TEST(GoogleSyncText, EscapingBothWays) {
    struct Case { const char* plain; const char* escaped; };
    const Case cases[] = {
        {"plain", "plain"},
        {"a\\nb", "a\\\\nb"},            // a backslash followed by n stays itself
        {"one\r\ntwo", "one\\ntwo"},
        {"lone\rcr", "lone\\ncr"},
        {"lone\nlf", "lone\\nlf"},
        {"\\\\", "\\\\\\\\"},
        {"end\\", "end\\\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escapeSyncText(c.plain), c.escaped) << c.plain;
    }
    // Reading turns "\n" into CR LF and leaves unknown escapes alone.
    EXPECT_EQ(unescapeSyncText("one\\ntwo"), "one\r\ntwo");
    EXPECT_EQ(unescapeSyncText("a\\\\nb"), "a\\nb");
    EXPECT_EQ(unescapeSyncText("a\\tb\\"), "a\\tb\\");
    for (const char* s : {"a\\nb", "x\\\\y", "c:\\new\\file", "tail\\"})
        EXPECT_EQ(unescapeSyncText(escapeSyncText(s)), s) << s;
}

// For all-day events, minutes are counted back from the reference time. From midnight, 8:00 gives
// 1440 - 480 = 960 and 0:00 gives 1440. From 17:00, 8:00 gives 1020 - 480 = 540, and 18:00 lies
// past it, so it gives 1020 - 1080 + 1440 = 1380. For timed events, the result is start minus
// alarm: 9:30 - 9:00 = 30. An alarm after the start gives -1, as an alarm that is off does. Each
// "No...Reminders" option gives -2 only for its own kind.
TEST(GoogleSyncText, ReminderMinutesSent) {
    struct Case { int timed, sh, sm, alarm, ah, am, options, expected; };
    const Case cases[] = {
        {0, 0, 0, 1, 8, 0, AllDayRefMidnight, 960},
        {0, 0, 0, 1, 8, 0, AllDayRefFivePm, 540},
        {0, 0, 0, 1, 18, 0, AllDayRefFivePm, 1380},
        {0, 0, 0, 1, 0, 0, AllDayRefMidnight, 1440},
        {0, 0, 0, 0, 8, 0, AllDayRefMidnight, -1},
        {0, 0, 0, 1, 8, 0, AllDayRefMidnight | NoAllDayReminders, -2},
        {1, 9, 30, 1, 9, 0, 0, 30},
        {1, 9, 30, 1, 10, 0, 0, -1},
        {1, 9, 30, 1, 9, 30, 0, 0},
        {1, 9, 30, 1, 9, 0, NoTimedReminders, -2},
        {1, 9, 30, 1, 8, 0, NoAllDayReminders, 90},
    };
    for (const Case& c : cases) {
        Event e{};
        e.timed = c.timed;
        e.startHour = c.sh;
        e.startMinute = c.sm;
        e.alarmAtTime = c.alarm;
        e.alarmHour = c.ah;
        e.alarmMinute = c.am;
        EXPECT_EQ(reminderMinutes(e, c.options), c.expected)
            << c.timed << " " << c.ah << ":" << c.am << " opt " << c.options;
    }
}

// The title's backslash is doubled, and the comment's CR LF becomes backslash-n. Dates go out as
// yyyymmddThhmm. The given time-zone name fills both zone lines, and the 9:00 alarm for a 9:30
// start is sent as 30.
TEST_F(GoogleSyncTest, BlockOfAOneTimeTimedEventLineByLine) {
    StoredEvent s = timedAt("Dentist \\n visit", {3, 5, 2024}, 9, 30, 10, 15);
    s.comment = "Line one\r\nLine two";
    s.ev.alarmAtTime = 1;
    s.ev.alarmHour = 9;
    s.ev.alarmMinute = 0;
    std::string out;
    ASSERT_TRUE(writeSyncEvent(out, s, 5, "Eastern Standard Time"));
    EXPECT_EQ(out,
              "STARTEVENT\nID:7\nDELETED:0\nTITLE:Dentist \\\\n visit\nCONTENT:Line one\\nLine two\n"
              "ONETIME:1\nTIMED:1\nDTSTART:20240305T0930\nDTEND:20240305T1015\n"
              "STARTTIMEZONE:Eastern Standard Time\nENDTIMEZONE:Eastern Standard Time\n"
              "REMINDER:30\nENDEVENT\n");
}

// Every repeating event says ONETIME:0. A birthday becomes a yearly rule on its start month and
// day. INTERVAL is left out when it is 1, as the monthly cases show, and written when it is 3.
// Last maps to -1 in BYDAY, and an end date becomes UNTIL with a date only.
TEST_F(GoogleSyncTest, RepeatRulesAndExceptionsAsTheHelperTakesThem) {
    struct Case { const char* what; std::function<void(StoredEvent&)> shape; const char* rule; };
    const Case cases[] = {
        {"birthday", [](StoredEvent& s) { s.ev.type = Birthday; },
         "REPEATRULE:RRULE:FREQ=YEARLY;INTERVAL=1;BYMONTHDAY=5;BYMONTH=3\n"},
        {"monthly second Tuesday",
         [](StoredEvent& s) {
             s.ev.frequency = Monthly; s.ev.monthlyByPosition = 1; s.ev.monthlyPosition = Second;
             s.ev.monthlyDayKind = KindTuesday; s.ev.monthlyPositionInterval = 1;
         },
         "REPEATRULE:RRULE:FREQ=MONTHLY;BYDAY=2TU\n"},
        {"every third month, last Friday",
         [](StoredEvent& s) {
             s.ev.frequency = Monthly; s.ev.monthlyByPosition = 1; s.ev.monthlyPosition = Last;
             s.ev.monthlyDayKind = KindFriday; s.ev.monthlyPositionInterval = 3;
         },
         "REPEATRULE:RRULE:FREQ=MONTHLY;INTERVAL=3;BYDAY=-1FR\n"},
        {"monthly on the 5th",
         [](StoredEvent& s) {
             s.ev.frequency = Monthly; s.ev.monthlyByPosition = 0; s.ev.monthlyDate = 5;
             s.ev.monthlyDateInterval = 1;
         },
         "REPEATRULE:RRULE:FREQ=MONTHLY;BYMONTHDAY=5\n"},
        {"daily until a date",
         [](StoredEvent& s) {
             s.ev.frequency = Daily; s.ev.dailyInterval = 2; s.ev.dailyWeekdaysOnly = 0;
             s.ev.endMonth = 4; s.ev.endDay = 1; s.ev.endYear = 2024;
         },
         "REPEATRULE:RRULE:FREQ=DAILY;UNTIL=20240401;INTERVAL=2\n"},
    };
    for (const Case& c : cases) {
        StoredEvent s = allDay(c.what, {3, 5, 2024});
        c.shape(s);
        std::string out;
        ASSERT_TRUE(writeSyncEvent(out, s, 5, "")) << c.what;
        EXPECT_NE(out.find("ONETIME:0\n"), std::string::npos) << c.what;
        EXPECT_NE(out.find(c.rule), std::string::npos) << c.what << "\n" << out;
    }
    // Deleted occurrences: the date, then the event's times and whether it is all-day.
    StoredEvent weekly = timedAt("Weekly", {3, 4, 2024}, 8, 5, 9, 0);
    weekly.ev.frequency = Weekly;
    weekly.ev.weeklyInterval = 1;
    // Bit 1 is Monday. March 4, 2024, the start, is a Monday, and RepeatRuleArrivesAsTheEventsRule
    // reads MO as this same bit.
    weekly.ev.weeklyDays = 1 << 1;
    weekly.exceptions = {{3, 11, 2024}};
    weekly.syncCounts();
    std::string out;
    ASSERT_TRUE(writeSyncEvent(out, weekly, 5, ""));
    // A deleted date is written as month/day/year, then start and end hours and minutes, then 1
    // for all-day or 0 for timed. Here that is 08:05 to 09:00, timed.
    EXPECT_NE(out.find("EXCEPTION:03/11/2024/08/05/09/00/0\n"), std::string::npos) << out;
    StoredEvent daily = allDay("Daily", {3, 4, 2024});
    daily.ev.frequency = Daily;
    daily.ev.dailyInterval = 1;
    daily.exceptions = {{3, 4, 2024}};
    daily.syncCounts();
    out.clear();
    ASSERT_TRUE(writeSyncEvent(out, daily, 5, ""));
    // An all-day event's deleted date carries zero times and the flag 1.
    EXPECT_NE(out.find("EXCEPTION:03/04/2024/00/00/00/00/1\n"), std::string::npos) << out;
    // The first occurrence left after the deleted one is the start sent.
    EXPECT_NE(out.find("DTSTART:20240305T0000\nDTEND:20240306T0000\n"), std::string::npos) << out;
}

// The one occurrence is deleted, so there is nothing to send. The writer returns false and leaves
// the output string as it was, with no partial block.
TEST_F(GoogleSyncTest, AnEventWithoutOccurrencesIsNotWritten) {
    StoredEvent s = allDay("Gone", {3, 4, 2024});
    s.exceptions = {{3, 4, 2024}};
    s.syncCounts();
    std::string out = "kept";
    EXPECT_FALSE(writeSyncEvent(out, s, 5, ""));
    EXPECT_EQ(out, "kept");
}

// Keys are upper case and compared exactly. A DTSTART or DTEND value that is not exactly
// yyyymmddThhmm, or is an impossible date or time, counts as an unknown field. An 8-digit
// EXCEPTION with an impossible date is InvalidException, while the dashed form is an unknown
// field, and February 29, 2024 is accepted. ONLYDELEXCEPT with an id missing from the table fails
// only when adding. Text that ends without ENDEVENT still reads as OK.
TEST_F(GoogleSyncTest, BlockErrorsByNumber) {
    EventTable table;
    struct Case { const char* block; SyncReadMode mode; int32_t error; };
    const Case cases[] = {
        {"STARTEVENT\nTITLE:ok\nENDEVENT\n", SyncReadMode::Update, kSyncReadOk},
        {"STARTEVENT\nno colon here\nENDEVENT\n", SyncReadMode::Update, NoColon},
        {"STARTEVENT\nLOCATION:x\nENDEVENT\n", SyncReadMode::Update, UnknownField},
        {"STARTEVENT\ntitle:lower case key\nENDEVENT\n", SyncReadMode::Update, UnknownField},
        {"STARTEVENT\nDTSTART:20240305T093\nENDEVENT\n", SyncReadMode::Update, UnknownField},
        {"STARTEVENT\nDTSTART:2024-03-05T09:30\nENDEVENT\n", SyncReadMode::Update, UnknownField},
        {"STARTEVENT\nDTSTART:20240230T0930\nENDEVENT\n", SyncReadMode::Update, UnknownField},
        {"STARTEVENT\nDTEND:20240305T2561\nENDEVENT\n", SyncReadMode::Update, UnknownField},
        {"STARTEVENT\nEXCEPTION:02302024\nENDEVENT\n", SyncReadMode::Update, InvalidException},
        {"STARTEVENT\nEXCEPTION:02-29-2024\nENDEVENT\n", SyncReadMode::Update, UnknownField},
        {"STARTEVENT\nEXCEPTION:02292024\nENDEVENT\n", SyncReadMode::Update, kSyncReadOk},
        {"STARTEVENT\nID:99\nONLYDELEXCEPT:1\nENDEVENT\n", SyncReadMode::Add, NoTableEvent},
        {"STARTEVENT\nID:99\nONLYDELEXCEPT:1\nENDEVENT\n", SyncReadMode::Update, kSyncReadOk},
        {"STARTEVENT\nREPEATRULE:RRULE:FREQ=DAILY\\nATTACH:file:///x\nENDEVENT\n", SyncReadMode::Update,
         UnknownField},
        {"STARTEVENT\nREPEATRULE:DESCRIPTION:x\nENDEVENT\n", SyncReadMode::Update, UnknownField},
        {"STARTEVENT\nREPEATRULE:RRULE:FREQ=WEEKLY;BYDAY=MO\\nEXDATE;VALUE=DATE:20240311\nENDEVENT\n",
         SyncReadMode::Update, kSyncReadOk},
        {"STARTEVENT\nDELETED:1\nONETIME:0\nSTARTTIMEZONE:x\nENDTIMEZONE:y\nENDEVENT\n",
         SyncReadMode::Update, kSyncReadOk},
        {"STARTEVENT\nTITLE:no end", SyncReadMode::Update, kSyncReadOk},
    };
    for (const Case& c : cases) {
        StoredEvent record;
        EXPECT_EQ(readBlock(c.block, record, c.mode, &table), c.error) << c.block;
    }
    // The number in the message is the error code itself. For example, the February 30 exception
    // in the request tests shows 10.
    EXPECT_EQ(syncReadErrorText(10), "Error reading in Google event: 10");
}

// A reader built with a limit of 64 rejects the 206-character title line as a read fault and does
// not shorten it. The default reader instead cuts a long title to 255 characters.
TEST_F(GoogleSyncTest, OverlongLinesFailTheBlock) {
    std::string block = "STARTEVENT\nTITLE:" + std::string(200, 'x') + "\nENDEVENT\n";
    SyncLineReader in(block, 64);
    StoredEvent record;
    prepareSyncRecord(record, kRequestUtc);
    EXPECT_EQ(readSyncEvent(in, record, SyncReadMode::Update, EventTable{}, kRequestUtc), ReadFault);
}

// The new-event settings give a 7:45 alarm. A record whose expected value is -1 is not checked for
// that field.
TEST_F(GoogleSyncTest, IncomingFieldsAsTheRecordKeepsThem) {
    testEnv.settings.ints["newevent/alarmtime"] = 1;
    testEnv.settings.ints["newevent/alarmhour"] = 7;
    testEnv.settings.ints["newevent/alarmmin"] = 45;
    struct Case {
        const char* what;
        const char* lines;
        int timed, sh, sm, eh, em, alarm, ah, am;
    };
    // All-day 960 gives 1440 - 960 = 480, which is 8:00. Timed 00:10 minus 30 wraps to 23:40. An
    // end before the start on the same day becomes the start, while an end on the next day becomes
    // 23:59. For all-day events, -2 takes the new-event alarm, but for timed events it stays off.
    // 2880 on a 0:00 start wraps two whole days, back to 0:00.
    const Case cases[] = {
        {"all-day 960", "TIMED:0\nDTSTART:20240305T0000\nREMINDER:960\n", 0, -1, -1, -1, -1, 1, 8, 0},
        {"timed 00:10 minus 30", "TIMED:1\nDTSTART:20240305T0010\nDTEND:20240305T0100\nREMINDER:30\n",
         1, 0, 10, 1, 0, 1, 23, 40},
        {"end before start same day", "TIMED:1\nDTSTART:20240305T1000\nDTEND:20240305T0900\n", 1, 10, 0,
         10, 0, -1, -1, -1},
        {"end before start next day", "TIMED:1\nDTSTART:20240305T2200\nDTEND:20240306T0100\n", 1, 22, 0,
         23, 59, -1, -1, -1},
        {"all-day -2 from the new-event settings", "TIMED:0\nREMINDER:-2\n", 0, -1, -1, -1, -1, 1, 7, 45},
        {"timed -2 stays off", "TIMED:1\nDTSTART:20240305T0900\nREMINDER:-2\n", 1, 9, 0, -1, -1, 0, -1, -1},
        {"-1 off", "REMINDER:-1\n", -1, -1, -1, -1, -1, 0, -1, -1},
        {"huge reminder wraps", "TIMED:1\nDTSTART:20240305T0000\nREMINDER:2880\n", 1, 0, 0, -1, -1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        StoredEvent r;
        ASSERT_EQ(readBlock(std::string("STARTEVENT\n") + c.lines + "ENDEVENT\n", r), kSyncReadOk) << c.what;
        if (c.timed >= 0) EXPECT_EQ(r.ev.timed, c.timed) << c.what;
        if (c.sh >= 0) EXPECT_EQ(r.ev.startHour * 60 + r.ev.startMinute, c.sh * 60 + c.sm) << c.what;
        if (c.eh >= 0) EXPECT_EQ(r.ev.endHour * 60 + r.ev.endMinute, c.eh * 60 + c.em) << c.what;
        if (c.alarm >= 0) EXPECT_EQ(r.ev.alarmAtTime, c.alarm) << c.what;
        if (c.ah >= 0) EXPECT_EQ(r.ev.alarmHour * 60 + r.ev.alarmMinute, c.ah * 60 + c.am) << c.what;
    }
    // The start date is taken, the end date is not; a long title is cut.
    StoredEvent r;
    // The title is cut to 255 characters. CONTENT is unescaped into a CR LF and a single
    // backslash. DTSTART sets the date, DTEND's later date is not kept, and with no REPEATRULE the
    // event is a scheduled one-time event.
    ASSERT_EQ(readBlock("STARTEVENT\nID:42\nTITLE:" + std::string(300, 'a') +
                            "\nCONTENT:x\\ny\\\\z\nDTSTART:20250101T0000\nDTEND:20250109T0000\nENDEVENT\n",
                        r),
              kSyncReadOk);
    EXPECT_EQ(r.ev.uniqueId, 42);
    EXPECT_EQ(fieldText(r.ev.name), std::string(255, 'a'));
    EXPECT_EQ(r.comment, "x\r\ny\\z");
    EXPECT_EQ(r.ev.commentLength, 7);
    EXPECT_TRUE((r.ev.startDate() == Date{1, 1, 2025}));
    EXPECT_EQ(r.ev.type, Scheduled);
    EXPECT_EQ(r.ev.frequency, OneTime);
}

// The rule's EXDATE deletes March 6, and the separate EXCEPTION line deletes March 11. Both end up
// in the event's one list, hence the count of 2.
TEST_F(GoogleSyncTest, RepeatRuleArrivesAsTheEventsRule) {
    StoredEvent r;
    ASSERT_EQ(readBlock("STARTEVENT\nTITLE:Standup\nTIMED:1\nDTSTART:20240304T0900\nDTEND:20240304T0915\n"
                        "REPEATRULE:RRULE:FREQ=WEEKLY;BYDAY=MO,WE\\nEXDATE:20240306T090000\n"
                        "EXCEPTION:03112024\nENDEVENT\n",
                        r),
              kSyncReadOk);
    EXPECT_EQ(r.ev.frequency, Weekly);
    EXPECT_EQ(r.ev.weeklyDays, (1 << 1) | (1 << 3));
    EXPECT_EQ(r.ev.timed, 1);
    EXPECT_EQ(r.ev.startHour, 9);
    EXPECT_EQ(r.ev.endMinute, 15);
    // March 4 (Monday) occurs, the 6th and 11th were deleted, the 13th occurs.
    EXPECT_TRUE(occursOn(r, {3, 4, 2024}));
    EXPECT_FALSE(occursOn(r, {3, 6, 2024}));
    EXPECT_FALSE(occursOn(r, {3, 11, 2024}));
    EXPECT_TRUE(occursOn(r, {3, 13, 2024}));
    EXPECT_EQ(r.ev.exceptionCount, 2);
}

// The stored event is a birthday with a category, an email address, an alarm hour of 6, id 31, a
// 2020 created stamp and one deleted date in 2023.
TEST_F(GoogleSyncTest, MergingAnUpdate) {
    StoredEvent event = allDay("Mum", {3, 5, 1960});
    event.ev.type = Birthday;
    setField(event.ev.categories, "Family");
    setField(event.ev.emailTo, "me@example.com");
    event.ev.alarmHour = 6;
    event.ev.uniqueId = 31;
    event.ev.created = UtcStamp{1, 2, 2020, 3, 4, 5};
    event.exceptions = {{3, 5, 2023}};
    event.syncCounts();

    // An exceptions-only record adds only the dates the event lacks.
    StoredEvent partial;
    ASSERT_EQ(readBlock("STARTEVENT\nID:31\nONLYDELEXCEPT:1\nTITLE:ignored\nEXCEPTION:03052023\n"
                        "EXCEPTION:03052024\nENDEVENT\n",
                        partial),
              kSyncReadOk);
    // An exceptions-only record read for an update does not keep the sent title. It is named
    // kExceptionOnlyName instead.
    EXPECT_EQ(fieldText(partial.ev.name), kExceptionOnlyName);
    StoredEvent merged = event;
    mergeGoogleUpdate(merged, partial);
    EXPECT_EQ(fieldText(merged.ev.name), "Mum");
    EXPECT_EQ(merged.ev.type, Birthday);
    // March 5, 2023 was already deleted, so only the 2024 date is added, and the count is 2, not
    // 3.
    ASSERT_EQ(merged.exceptions.size(), 2u);
    EXPECT_EQ(merged.exceptions[1].year, 2024);
    EXPECT_EQ(merged.ev.exceptionCount, 2);

    // A full record: a Birthday becomes a Scheduled yearly event; the rest stays.
    StoredEvent full;
    // A full record replaces the name, type, repeat rule and deleted dates. The fields the block
    // cannot carry (categories, email, id, created stamp) and the alarm hour are kept.
    ASSERT_EQ(readBlock("STARTEVENT\nID:31\nTITLE:Mum's birthday\nTIMED:0\nDTSTART:19600305T0000\n"
                        "DTEND:19600306T0000\nREPEATRULE:RRULE:FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=5\n"
                        "REMINDER:-1\nENDEVENT\n",
                        full),
              kSyncReadOk);
    merged = event;
    mergeGoogleUpdate(merged, full);
    EXPECT_EQ(fieldText(merged.ev.name), "Mum's birthday");
    EXPECT_EQ(merged.ev.type, Scheduled);
    EXPECT_EQ(merged.ev.frequency, Yearly);
    EXPECT_EQ(merged.ev.yearlyMonth, 3);
    EXPECT_EQ(merged.ev.yearlyDate, 5);
    EXPECT_TRUE(merged.exceptions.empty());
    EXPECT_EQ(merged.ev.alarmAtTime, 0);
    EXPECT_EQ(merged.ev.alarmHour, 6);   // kept while the alarm is off
    EXPECT_EQ(fieldText(merged.ev.categories), "Family");
    EXPECT_EQ(fieldText(merged.ev.emailTo), "me@example.com");
    EXPECT_EQ(merged.ev.uniqueId, 31);
    EXPECT_EQ(merged.ev.created.year, 2020);
    EXPECT_TRUE(occursOn(merged, {3, 5, 2031}));
}

// When adding, an exceptions-only record with id 12 becomes a copy of table event 12, keeping its
// name, comment and deleted date of March 5. The sent March 6 date is added, giving 2, and both
// stamps become the request time.
TEST_F(GoogleSyncTest, ExceptionsOnlyInAnAddCopiesTheTableEvent) {
    EventTable table;
    StoredEvent base = allDay("Series", {3, 4, 2024});
    base.ev.frequency = Daily;
    base.ev.dailyInterval = 1;
    base.ev.uniqueId = 12;
    base.comment = "kept comment";
    base.exceptions = {{3, 5, 2024}};
    base.syncCounts();
    table.events.push_back(base);
    StoredEvent r;
    ASSERT_EQ(readBlock("STARTEVENT\nID:12\nONLYDELEXCEPT:1\nTITLE:ignored\nEXCEPTION:03062024\nENDEVENT\n",
                        r, SyncReadMode::Add, &table),
              kSyncReadOk);
    EXPECT_EQ(fieldText(r.ev.name), "Series");
    EXPECT_EQ(r.comment, "kept comment");
    EXPECT_EQ(r.exceptions.size(), 2u);
    EXPECT_EQ(r.ev.modified.year, kRequestUtc.date.year);
    EXPECT_EQ(r.ev.created.hour, kRequestUtc.hour);
}

// With option bit 1, repeats such as monthly by date every 31 months or the first weekday of a
// month are skipped, while the second Tuesday every 2 months is kept. Yearly-by-position repeats
// and computed holidays are skipped even with options 0. Filter type 1 keeps only events with a
// listed category, and type 2 drops them. Categories match per comma-separated entry, ignoring
// case, so "Club, work" matches "Work". Each skip logs its reason, then the event name on its own
// line.
TEST(GoogleSyncFilters, EligibilityByRuleAndCategory) {
    struct Case {
        const char* what;
        std::function<void(Event&)> shape;
        int32_t options, filterType;
        const char* listed;
        bool passes;
        const char* logged;
    };
    const char* kRuleLine = "Skipped event due to advanced sync option";
    const char* kCategoryLine = "Skipped event due to category filter: ";
    const Case cases[] = {
        {"one-time", [](Event&) {}, 1, 0, "", true, nullptr},
        {"birthday", [](Event& e) { e.type = Birthday; }, 1, 0, "", true, nullptr},
        {"monthly date every 31 months, skip on",
         [](Event& e) { e.frequency = Monthly; e.monthlyDateInterval = 31; }, 1, 0, "", false, kRuleLine},
        {"monthly date every 31 months, skip off",
         [](Event& e) { e.frequency = Monthly; e.monthlyDateInterval = 31; }, 0, 0, "", true, nullptr},
        {"monthly first weekday, skip on",
         [](Event& e) {
             e.frequency = Monthly; e.monthlyByPosition = 1; e.monthlyDayKind = Weekday;
             e.monthlyPositionInterval = 1;
         },
         1, 0, "", false, kRuleLine},
        {"monthly first weekday, skip off",
         [](Event& e) {
             e.frequency = Monthly; e.monthlyByPosition = 1; e.monthlyDayKind = Weekday;
             e.monthlyPositionInterval = 1;
         },
         0, 0, "", true, nullptr},
        {"monthly second Tuesday, skip on",
         [](Event& e) {
             e.frequency = Monthly; e.monthlyByPosition = 1; e.monthlyDayKind = KindTuesday;
             e.monthlyPositionInterval = 2;
         },
         1, 0, "", true, nullptr},
        {"yearly by position, option off",
         [](Event& e) { e.frequency = Yearly; e.yearlyByPosition = 1; }, 0, 0, "", false, kRuleLine},
        {"yearly by date", [](Event& e) { e.frequency = Yearly; }, 1, 0, "", true, nullptr},
        {"computed holiday (Easter)", [](Event& e) { e.type = Holiday; e.holidayRule = 10; }, 0, 0, "",
         false, kRuleLine},
        {"type 1 without categories", [](Event&) {}, 0, 1, "Work, Home", false, kCategoryLine},
        {"type 2 without categories", [](Event&) {}, 0, 2, "Work, Home", true, nullptr},
        {"type 1 listed ignoring case", [](Event& e) { setField(e.categories, "Club, work"); }, 0, 1,
         "Work, Home", true, nullptr},
        {"type 2 listed", [](Event& e) { setField(e.categories, "HOME"); }, 0, 2, "Work, Home", false,
         kCategoryLine},
        {"type 0 everything", [](Event& e) { setField(e.categories, "Home"); }, 0, 0, "Home", true, nullptr},
    };
    for (const Case& c : cases) {
        StoredEvent s = allDay("Name", {3, 5, 2024});
        c.shape(s.ev);
        std::string log;
        EXPECT_EQ(isGoogleSyncEligible(s.ev, c.options, c.filterType, c.listed, &log), c.passes) << c.what;
        if (c.logged) {
            EXPECT_EQ(log.rfind(c.logged, 0), 0u) << c.what << ": " << log;
            EXPECT_NE(log.find("Name\n"), std::string::npos) << c.what;
        } else {
            EXPECT_EQ(log, "") << c.what;
        }
    }
    // Sync counts as configured only when it is enabled, the second argument is non-zero, and the
    // two calendar paths match ignoring case.
    EXPECT_TRUE(isGoogleSyncConfigured(true, 1, "C:\\DATA\\My.bdy", "c:\\data\\my.bdy"));
    EXPECT_FALSE(isGoogleSyncConfigured(false, 1, "C:\\a.bdy", "C:\\a.bdy"));
    EXPECT_FALSE(isGoogleSyncConfigured(true, 0, "C:\\a.bdy", "C:\\a.bdy"));
    EXPECT_FALSE(isGoogleSyncConfigured(true, 1, "C:\\a.bdy", "C:\\b.bdy"));
}

TEST_F(GoogleSyncTest, DeleteLogWriteReadAndTrim) {
    // The log lives under DelLogs in the given folder. In the calendar path, ':', '\\', '-' and
    // '.' each become 'x', while '_' stays, so "my_cal-2.bdy" becomes "my_calx2xbdy".
    EXPECT_EQ(deleteLogPath("C:\\AppData\\Tavrin\\", "C:\\Data\\mydata.bdy"),
              "C:\\AppData\\Tavrin\\DelLogs\\CxxDataxmydataxbdy.txt");
    EXPECT_EQ(deleteLogPath("D\\", "my_cal-2.bdy"), "D\\DelLogs\\my_calx2xbdy.txt");

    test::TempDir dir;
    std::string log = dir.file("log.txt");
    // Two ids appended in one call share one stamp. A negative id leaves two dashes, as in
    // "23-59-59--3".
    ASSERT_TRUE(appendDeleteLog(log, {5, 6}, DateTime{{6, 1, 2024}, 8, 0, 0}));
    ASSERT_TRUE(appendDeleteLog(log, {-3}, DateTime{{6, 10, 2024}, 23, 59, 59}));
    std::vector<uint8_t> bytes = test::readFileBytes(log);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "6-1-2024-8-0-0-5\n6-1-2024-8-0-0-6\n6-10-2024-23-59-59--3\n");

    struct Since { UtcStamp stamp; std::vector<int32_t> ids; };
    // An entry whose stamp equals the asked stamp is included, and one second later it is not. A
    // stamp after every entry gives an empty list.
    const Since since[] = {
        {{1, 1, 2024, 0, 0, 0}, {5, 6, -3}},
        {{6, 1, 2024, 8, 0, 0}, {5, 6, -3}},     // at the stamp counts
        {{6, 1, 2024, 8, 0, 1}, {-3}},
        {{6, 10, 2024, 23, 59, 59}, {-3}},
        {{6, 11, 2024, 0, 0, 0}, {}},
        {{1, 1, 2025, 0, 0, 0}, {}},
    };
    for (const Since& s : since)
        EXPECT_EQ(deletedIdsSince(log, s.stamp), s.ids) << s.stamp.month << "/" << s.stamp.day;

    test::writeFileBytes(log, {});
    std::string text = "6-1-2024-8-0-0\n6-2-2024-8-0-0-9\n";
    test::writeFileBytes(log, std::vector<uint8_t>(text.begin(), text.end()));
    // The line with only six fields draws the bad-format message and is skipped, while the next
    // line's id 9 is still read. A missing file gives an empty list and no failure.
    EXPECT_EQ(deletedIdsSince(log, {1, 1, 2024, 0, 0, 0}), std::vector<int32_t>{9});
    EXPECT_TRUE(testEnv.prompt.sawText("Bad format in delete log"));
    EXPECT_TRUE(deletedIdsSince(dir.file("missing.txt"), {1, 1, 2024, 0, 0, 0}).empty());

    // Today June 15, 2024: May 16 is 30 days before and goes; May 17 stays.
    text = "5-16-2024-23-59-59-1\n5-17-2024-0-0-0-2\n6-15-2024-1-2-3-3\n5-17\nnot a line\n2-30-2024-0-0-0-4\n";
    test::writeFileBytes(log, std::vector<uint8_t>(text.begin(), text.end()));
    trimDeleteLog(log, {6, 15, 2024});
    bytes = test::readFileBytes(log);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "5-17-2024-0-0-0-2\n6-15-2024-1-2-3-3\n");
    EXPECT_FALSE(testEnv.fs.exists(log + ".tmp"));
    // A missing log is left missing.
    testEnv.prompt.shown.clear();
    trimDeleteLog(dir.file("none.txt"), {6, 15, 2024});
    EXPECT_FALSE(testEnv.fs.exists(dir.file("none.txt")));
    EXPECT_TRUE(testEnv.prompt.shown.empty());
}

// failAtCall makes the numbered file-system call fail, counting from the last reset of calls. The
// second call of the append is its write. In the trim, failing the first call fails silently,
// while failing the third call shows the error. In each case the log keeps its one line.
TEST_F(GoogleSyncTest, DeleteLogFailuresKeepTheLog) {
    test::TempDir dir;
    std::string log = dir.file("log.txt");
    std::string text = "6-14-2024-0-0-0-1\n";
    test::writeFileBytes(log, std::vector<uint8_t>(text.begin(), text.end()));
    // The append's write fails: the warning names the log and the file is as it was.
    testEnv.fs.failAtCall = 2;
    EXPECT_FALSE(appendDeleteLog(log, {8}, kRequestUtc));
    EXPECT_TRUE(testEnv.prompt.sawText("Unable to open " + log + " for appending"));
    std::vector<uint8_t> bytes = test::readFileBytes(log);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
    // The trim's copy fails: nothing happens.
    testEnv.fs.calls = 0;
    testEnv.fs.failAtCall = 1;
    trimDeleteLog(log, {12, 1, 2024});
    bytes = test::readFileBytes(log);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
    // The rewrite fails: the message, the old log, no copy left behind.
    testEnv.fs.calls = 0;
    testEnv.fs.failAtCall = 3;
    trimDeleteLog(log, {12, 1, 2024});
    EXPECT_TRUE(testEnv.prompt.sawText("Error trimming deletion logs"));
    bytes = test::readFileBytes(log);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
    EXPECT_FALSE(testEnv.fs.exists(log + ".tmp"));
}

// While the predicate returns false, a deletion writes no file at all. Once it returns true, both
// deletions are logged.
TEST_F(GoogleSyncTest, TheTableHookLogsOnlyWhileConfigured) {
    test::TempDir dir;
    std::string log = dir.file("hook.txt");
    bool configured = false;
    installDeleteLogHook([&] { return configured; }, [&] { return log; });
    EventTable table;
    for (int id : {1, 2, 3}) {
        StoredEvent s = allDay("E", {3, 5, 2024});
        s.ev.uniqueId = id;
        table.events.push_back(s);
    }
    deleteEvent(table, 0, true);
    EXPECT_FALSE(testEnv.fs.exists(log));
    configured = true;
    deleteEvents(table, {0, 1}, true);
    EXPECT_EQ(deletedIdsSince(log, {1, 1, 2000, 0, 0, 0}).size(), 2u);
    // The hooks capture the local configured flag and path by reference, so they are cleared
    // before those locals go away.
    env().logGoogleDelete = nullptr;
    env().logGoogleDeletes = nullptr;
}

namespace {
// A clock one second later at every reading: deletions logged one by one
// would carry different stamps.
class TickingClock : public Clock {
public:
    // Mutable because utcNow is const. Each UTC reading returns the current second, then counts it
    // up, while local readings do not tick.
    mutable int32_t second = 0;
    DateTime localNow() const override { return {{6, 15, 2024}, 10, 30, second}; }
    DateTime utcNow() const override { return {{6, 15, 2024}, 14, 30, second++}; }
};

// Splits on '\n'. Text after the last newline is not returned.
std::vector<std::string> fileLines(const std::string& path) {
    std::vector<uint8_t> bytes = test::readFileBytes(path);
    std::vector<std::string> lines;
    std::string line;
    for (uint8_t b : bytes) {
        if (b == '\n') lines.push_back(line), line.clear();
        else line += char(b);
    }
    return lines;
}
}  // namespace

// One delete command of several events: the list's Delete, the Find dialog's
// Delete (a deleteEvents call) and the single deletion after them.
TEST_F(GoogleSyncTest, ADeleteCommandLogsItsGroupUnderOneStamp) {
    // Each UTC reading is a second later, so deletions logged one at a time would carry different
    // stamps. A shared stamp therefore means the group was logged under one reading.
    TickingClock clock;
    env().clock = &clock;
    test::TempDir dir;
    const std::string log = dir.file("group.txt");
    installDeleteLogHook([] { return true; }, [&] { return log; });
    EventTable table;
    for (int id : {11, 12, 13, 14, 15, 16}) {
        StoredEvent s = allDay("E", {3, 5, 2024});
        s.ev.uniqueId = id;
        table.events.push_back(s);
    }
    testEnv.prompt.answers = {PromptAnswer::Yes};
    // The list's delete asks "Delete 3 Events?" once and logs 15, 14, then 12 under one stamp. The
    // ids left, 11, 13 and 16, sit at indices 0, 1 and 2.
    ASSERT_EQ(deleteListSelection(table, {12, 14, 15}, {}), ListDeleteResult::Deleted);
    EXPECT_TRUE(testEnv.prompt.sawText("Delete 3 Events?"));
    deleteEvents(table, {0, 2}, true);      // 11 and 16 are left at 0 and 2
    deleteEvent(table, 0, true);            // 13
    EXPECT_EQ(table.count(), 0);
    // Each line is "stamp-ID"; the stamp is everything before the last dash.
    const std::vector<std::string> lines = fileLines(log);
    ASSERT_EQ(lines.size(), 6u);
    std::vector<std::string> stamps, ids;
    for (const std::string& l : lines) {
        stamps.push_back(l.substr(0, l.rfind('-')));
        ids.push_back(l.substr(l.rfind('-') + 1));
    }
    // The Find-style call logs 11 then 16 under a second stamp, and the single deletion of 13 gets
    // a third.
    EXPECT_EQ(ids, (std::vector<std::string>{"15", "14", "12", "11", "16", "13"}));
    // Only the prefix is fixed, because the seconds depend on how many clock readings came before.
    EXPECT_EQ(stamps[0].rfind("6-15-2024-14-30-", 0), 0u) << stamps[0];
    EXPECT_EQ(stamps[1], stamps[0]);
    EXPECT_EQ(stamps[2], stamps[0]);
    EXPECT_NE(stamps[3], stamps[0]);
    EXPECT_EQ(stamps[4], stamps[3]);
    EXPECT_NE(stamps[5], stamps[3]);
    env().logGoogleDelete = nullptr;
    env().logGoogleDeletes = nullptr;
    // The ticking clock is local to this test, so the environment must point back at the fixture's
    // clock before it goes away.
    env().clock = &testEnv.clock;
}

TEST(GoogleSyncRequests, StartFileAndAnswerLines) {
    StartFile s{"C:\\Data\\mydata.bdy", 2, 1, "me@example.com", true};
    // The values go one per line in the order shown, with the literal "unused" before the last
    // line. The automatic flag goes last, as 1 or 0.
    EXPECT_EQ(startFileText(s), "3\nC:\\Data\\mydata.bdy\n2\n1\nme@example.com\nunused\n1\n");
    s.automatic = false;
    EXPECT_EQ(startFileText(s).substr(startFileText(s).size() - 2), "0\n");
    EXPECT_EQ(responseStart(3, 77), "STARTRESPONSE:3,77\n");
    EXPECT_EQ(deletedEventBlock(12), "STARTEVENT\nID:12\nDELETED:1\nENDEVENT\n");
    // Only codes 2 to 5 come with a request file. Codes 0, 1 and 6, and a negative code, come
    // without one.
    for (int32_t code : {0, 1, 6, -1}) EXPECT_FALSE(requestHasData(code)) << code;
    for (int32_t code : {2, 3, 4, 5}) EXPECT_TRUE(requestHasData(code)) << code;
}

// The STARTDATA line must begin the file, with its code and tag matching the request. Trailing
// spaces, tabs and CR are ignored. The second line must be 1, and the third a count of 0 or more.
// Code 3 has no count line and gives a count of 0. The starting value of -5 shows that the count
// was written.
TEST(GoogleSyncRequests, HeaderChecks) {
    struct Case { const char* data; int32_t code, tag; bool ok; int32_t count; };
    const Case cases[] = {
        {"STARTDATA:2,9\n1\n3\n", 2, 9, true, 3},
        {"STARTDATA:2,9 \t\r\n1\r\n 3 \n", 2, 9, true, 3},
        {"STARTDATA:2,8\n1\n3\n", 2, 9, false, 0},       // another tag
        {"STARTDATA:4,9\n1\n3\n", 2, 9, false, 0},       // another code
        {"STARTDATA:2,9\n2\n3\n", 2, 9, false, 0},
        {"STARTDATA:2,9\n1\n", 2, 9, false, 0},          // count missing
        {"STARTDATA:2,9\n1\n-1\n", 2, 9, false, 0},
        {"STARTDATA:2,9\n1\nmany\n", 2, 9, false, 0},
        {"STARTDATA:3,9\n1\n", 3, 9, true, 0},           // no count for code 3
        {" STARTDATA:3,9\n1\n", 3, 9, false, 0},
        {"", 5, 1, false, 0},
    };
    for (const Case& c : cases) {
        SyncLineReader in(c.data);
        int32_t count = -5;
        EXPECT_EQ(readRequestHeader(in, c.code, c.tag, count), c.ok) << c.data;
        if (c.ok) EXPECT_EQ(count, c.count) << c.data;
    }
}

TEST(GoogleSyncRequests, BodiesOfEachCode) {
    test::TestEnv e;
    EventTable table;
    // AddEvents: two blocks then ENDDATA, in block order.
    SyncLineReader add("STARTEVENT\nTITLE:first\nENDEVENT\nSTARTEVENT\nTITLE:second\nENDEVENT\n ENDDATA \n");
    // Records read in add mode with no DTSTART get the request's date as their start and its
    // second, 5, in the created stamp. They are all-day by default.
    RequestBlocks blocks = readRequestBlocks(add, 2, SyncReadMode::Add, table, kRequestUtc);
    EXPECT_EQ(blocks.error, kSyncReadOk);
    EXPECT_TRUE(blocks.complete);
    ASSERT_EQ(blocks.records.size(), 2u);
    EXPECT_EQ(fieldText(blocks.records[1].ev.name), "second");
    EXPECT_EQ(blocks.records[0].ev.timed, 0);
    EXPECT_EQ(blocks.records[0].ev.created.second, 5);
    EXPECT_TRUE((blocks.records[0].ev.startDate() == kRequestUtc.date));
    // No ENDDATA, a failed block, and a count the data cannot hold.
    SyncLineReader noEnd("STARTEVENT\nTITLE:first\nENDEVENT\n");
    // Blocks without a final ENDDATA leave the read incomplete, and a failed block also sets the
    // read's error.
    EXPECT_FALSE(readRequestBlocks(noEnd, 1, SyncReadMode::Add, table, kRequestUtc).complete);
    SyncLineReader bad("STARTEVENT\nTITLE:first\nENDEVENT\nSTARTEVENT\nBAD\nENDEVENT\nENDDATA\n");
    RequestBlocks failed = readRequestBlocks(bad, 2, SyncReadMode::Add, table, kRequestUtc);
    EXPECT_EQ(failed.error, NoColon);
    EXPECT_FALSE(failed.complete);
    SyncLineReader huge("STARTEVENT\nENDEVENT\nENDDATA\n");
    // The count is a limit, not a promise: reading stops when the data runs out, so the huge count
    // still yields only the one block shown.
    RequestBlocks many = readRequestBlocks(huge, 2000000000, SyncReadMode::Add, table, kRequestUtc);
    EXPECT_FALSE(many.complete);
    EXPECT_LE(many.records.size(), 3u);

    // DeleteEventsById.
    struct Ids { const char* data; int32_t count; bool ok; std::vector<int32_t> ids; };
    // Exactly count ids must come before ENDDATA, and negative ids are accepted. Too few lines, or
    // a line that is not a number, fails. A count of 0 needs only ENDDATA.
    const Ids ids[] = {
        {"4\n-7\n12\nENDDATA\n", 3, true, {4, -7, 12}},
        {"4\nENDDATA\n", 1, true, {4}},
        {"4\n12\n", 2, false, {}},
        {"4\nx\nENDDATA\n", 2, false, {}},
        {"ENDDATA\n", 0, true, {}},
    };
    for (const Ids& c : ids) {
        SyncLineReader in(c.data);
        std::vector<int32_t> got;
        EXPECT_EQ(readRequestIds(in, c.count, got), c.ok) << c.data;
        if (c.ok) EXPECT_EQ(got, c.ids) << c.data;
    }

    // ListChangesSince's stamp.
    UtcStamp st{};
    // The stamp is month-day-year-hour-minute-second, a trailing CR LF is accepted, and a stamp
    // with only five fields is rejected.
    SyncLineReader full("6-15-2024-14-30-5\r\n");
    ASSERT_TRUE(readChangeStamp(full, st));
    EXPECT_EQ(st.month, 6);
    EXPECT_EQ(st.year, 2024);
    EXPECT_EQ(st.second, 5);
    SyncLineReader shortStamp("6-15-2024-14-30\n");
    EXPECT_FALSE(readChangeStamp(shortStamp, st));
}

namespace {

// What the helper does to a block before sending it back: deleted dates in
// its own eight-digit form.
std::string asHelperSendsIt(const std::string& block) {
    // Each line must end in '\n', as writeSyncEvent's blocks do. The slashed deleted date is cut
    // to month, day and year: "EXCEPTION:03/12/2024/18/00/19/30/0" becomes "EXCEPTION:03122024".
    std::string out;
    size_t pos = 0;
    while (pos < block.size()) {
        size_t end = block.find('\n', pos);
        std::string line = block.substr(pos, end - pos);
        pos = end + 1;
        if (line.rfind("EXCEPTION:", 0) == 0)
            line = "EXCEPTION:" + line.substr(10, 2) + line.substr(13, 2) + line.substr(16, 4);
        out += line + "\n";
    }
    return out;
}

}  // namespace

// Each shape is written with midnight as the reference, passed through the helper's date form,
// read back as an update, and merged into an unrelated event. The merged event must match the
// original in name, comment, times, alarm and the days it occurs on.
TEST_F(GoogleSyncTest, EventsSurviveTheTripThroughTheHelpersFormat) {
    struct Shape { const char* what; std::function<void(StoredEvent&)> shape; };
    auto timed = [](StoredEvent& s, int sh, int sm, int eh, int em) {
        s.ev.timed = 1; s.ev.startHour = sh; s.ev.startMinute = sm; s.ev.endHour = eh; s.ev.endMinute = em;
    };
    const Shape shapes[] = {
        {"one-time all-day", [](StoredEvent&) {}},
        {"one-time timed", [&](StoredEvent& s) { timed(s, 13, 5, 14, 45); }},
        {"daily every 3 days", [](StoredEvent& s) { s.ev.frequency = Daily; s.ev.dailyInterval = 3; }},
        {"daily weekdays",
         [](StoredEvent& s) { s.ev.frequency = Daily; s.ev.dailyInterval = 1; s.ev.dailyWeekdaysOnly = 1; }},
        {"weekly Mon/Wed/Fri every 2 weeks",
         [](StoredEvent& s) {
             s.ev.frequency = Weekly; s.ev.weeklyInterval = 2; s.ev.weeklyDays = 2 | 8 | 32;
         }},
        {"weekly with deleted dates, timed",
         [&](StoredEvent& s) {
             s.ev.frequency = Weekly; s.ev.weeklyInterval = 1; s.ev.weeklyDays = 1 << 2;
             s.exceptions = {{3, 12, 2024}, {4, 2, 2024}};
             timed(s, 18, 0, 19, 30);
         }},
        {"monthly on the 15th",
         [](StoredEvent& s) { s.ev.frequency = Monthly; s.ev.monthlyDate = 15; s.ev.monthlyDateInterval = 1; }},
        {"monthly on the 20th every 2 months",
         [](StoredEvent& s) { s.ev.frequency = Monthly; s.ev.monthlyDate = 20; s.ev.monthlyDateInterval = 2; }},
        {"monthly on the 31st",
         [](StoredEvent& s) { s.ev.frequency = Monthly; s.ev.monthlyDate = 31; s.ev.monthlyDateInterval = 1; }},
        {"monthly second Tuesday",
         [](StoredEvent& s) {
             s.ev.frequency = Monthly; s.ev.monthlyByPosition = 1; s.ev.monthlyPosition = Second;
             s.ev.monthlyDayKind = KindTuesday; s.ev.monthlyPositionInterval = 1;
         }},
        {"monthly last Friday every 3 months",
         [](StoredEvent& s) {
             s.ev.frequency = Monthly; s.ev.monthlyByPosition = 1; s.ev.monthlyPosition = Last;
             s.ev.monthlyDayKind = KindFriday; s.ev.monthlyPositionInterval = 3;
         }},
        {"yearly on a date",
         [](StoredEvent& s) {
             s.ev.frequency = Yearly; s.ev.yearlyMonth = 7; s.ev.yearlyDate = 4; s.ev.yearlyInterval = 1;
         }},
        {"yearly every 2 years until a date",
         [](StoredEvent& s) {
             s.ev.frequency = Yearly; s.ev.yearlyMonth = 3; s.ev.yearlyDate = 10; s.ev.yearlyInterval = 2;
             s.ev.endMonth = 1; s.ev.endDay = 1; s.ev.endYear = 2031;
         }},
        {"daily timed until a date",
         [&](StoredEvent& s) {
             s.ev.frequency = Daily; s.ev.dailyInterval = 1;
             s.ev.endMonth = 3; s.ev.endDay = 20; s.ev.endYear = 2024;
             timed(s, 7, 0, 7, 30);
         }},
        {"birthday", [](StoredEvent& s) { s.ev.type = Birthday; }},
        {"anniversary", [](StoredEvent& s) { s.ev.type = Anniversary; s.ev.month = 12; s.ev.day = 31; }},
    };
    for (const Shape& shape : shapes) {
        StoredEvent original = allDay("Trip", {3, 5, 2024});
        // The name and comment hold backslash sequences and CR LF, so a fault in escaping either
        // way would show as a mismatch.
        setField(original.ev.name, std::string("Trip: ") + shape.what + " \\n\\\\");
        original.comment = "first line\r\nsecond \\n line";
        original.ev.alarmAtTime = 1;
        original.ev.alarmHour = 6;
        original.ev.alarmMinute = 15;
        original.ev.uniqueId = 55;
        shape.shape(original);
        // Shapes that add deleted dates need the counts brought up to date before the event is
        // written.
        original.syncCounts();

        std::string block;
        ASSERT_TRUE(writeSyncEvent(block, original, AllDayRefMidnight, "")) << shape.what;
        StoredEvent record;
        ASSERT_EQ(readBlock(asHelperSendsIt(block), record), kSyncReadOk) << shape.what << "\n" << block;
        // A different name, date and id, so any field the record does not bring back is left
        // different and fails the checks.
        StoredEvent back = allDay("placeholder", {1, 1, 2000});
        mergeGoogleUpdate(back, record);

        EXPECT_EQ(fieldText(back.ev.name), fieldText(original.ev.name)) << shape.what;
        EXPECT_EQ(back.comment, original.comment) << shape.what;
        EXPECT_EQ(back.ev.uniqueId, 7);   // the event keeps its own identity
        EXPECT_EQ(record.ev.uniqueId, 55);
        EXPECT_EQ(back.ev.timed, original.ev.timed) << shape.what;
        if (original.ev.timed) {
            EXPECT_EQ(back.ev.startHour * 60 + back.ev.startMinute,
                      original.ev.startHour * 60 + original.ev.startMinute) << shape.what;
            EXPECT_EQ(back.ev.endHour * 60 + back.ev.endMinute,
                      original.ev.endHour * 60 + original.ev.endMinute) << shape.what;
        }
        // The alarm time of day survives whenever it is sent (a timed alarm
        // after the start is not).
        bool alarmSent = reminderMinutes(original.ev, AllDayRefMidnight) >= 0;
        EXPECT_EQ(back.ev.alarmAtTime, alarmSent ? 1 : 0) << shape.what;
        if (alarmSent) EXPECT_EQ(back.ev.alarmHour * 60 + back.ev.alarmMinute, 6 * 60 + 15) << shape.what;
        // The same days occur over eight years.
        Date d{1, 1, 2024};
        // 8 × 366 = 2928 days from January 1, 2024, which covers the yearly rule's 2031 end and
        // the deleted dates in March and April 2024.
        for (int i = 0; i < 8 * 366; ++i, d = nextDay(d))
            ASSERT_EQ(occursOn(back, d), occursOn(original, d)) << shape.what << " on " << d.month << "/"
                                                                << d.day << "/" << d.year << "\n" << block;
    }
}
