// The event list's columns: cell texts, the sort by every column in both
// directions, which events are listed, and the column layout rules.
#include <gtest/gtest.h>

#include <functional>

#include "app/list/column_layout.h"
#include "app/list/list_columns.h"
#include "app/list/list_rows.h"
#include "common/occurrence.h"
#include "support/test_env.h"

using namespace tavrin;
using namespace tavrin::list;

namespace {

using Tweak = std::function<void(StoredEvent&)>;

// Local time is UTC - 4 hours in these tests, written 24-hour.
ListFormats testFormats() {
    // Dates come out as day.month.year with zero padding, times as hour:minute with no padding on
    // the hour.
    ListFormats f;
    f.shortDate = [](const Date& d) {
        char b[32];
        std::snprintf(b, sizeof b, "%02d.%02d.%04d", d.day, d.month, d.year);
        return std::string(b);
    };
    f.time = [](int32_t h, int32_t m) {
        char b[16];
        std::snprintf(b, sizeof b, "%d:%02d", h, m);
        return std::string(b);
    };
    f.utcToLocal = [](const UtcStamp& s, DateTime& local) {
        // A month outside 1..12, as in an all-zero stamp, fails the conversion, which the cells
        // show as "n/a".
        if (s.month < 1 || s.month > 12) return false;
        local.date = {s.month, s.day, s.year};
        local.hour = s.hour - 4;
        local.minute = s.minute;
        // Example: 3/1/2024 02:07 UTC minus 4 hours is -2:07, so 22:07 on the previous day,
        // 2/29/2024.
        if (local.hour < 0) {
            local.hour += 24;
            local.date = previousDay(local.date);
        }
        return true;
    };
    return f;
}

// A one-time untimed Scheduled event on 7/1/2024 without alarm, e-mail or task.
StoredEvent baseEvent(const char* name) {
    StoredEvent s;
    // Alarms and e-mail are cleared after newEvent so each case turns on only what it needs.
    newEvent(s, 7, 1, 2024, -1);
    setField(s.ev.name, name);
    s.ev.alarmAtStartup = 0;
    s.ev.alarmAtTime = 0;
    s.ev.emailEnabled = 0;
    return s;
}

// Moves the event's own date; for a one-time event this is its single occurrence.
void onDate(StoredEvent& s, int m, int d, int y) {
    s.ev.month = m;
    s.ev.day = d;
    s.ev.year = y;
}
// The end is one hour after the start, so timedAt(s, 9, 5) shows "9:05 : 10:05".
void timedAt(StoredEvent& s, int h, int m) {
    s.ev.timed = 1;
    s.ev.startHour = h;
    s.ev.startMinute = m;
    s.ev.endHour = h + 1;
    s.ev.endMinute = m;
}
// Ages count from this year: born 2000, on 6/15/2024 the current age is 23 and the next, on
// 7/1/2024, is 24.
void birthday(StoredEvent& s, int year) {
    s.ev.type = Birthday;
    s.ev.frequency = 0;
    s.ev.year = year;
}

class ListColumnsTest : public ::testing::Test {
protected:
    test::TestEnv env_;   // today is 6/15/2024
    ListFormats formats_ = testFormats();
    // The context's today equals the fixture's, so day counts and ages below are measured from
    // 6/15/2024.
    CellContext context_{Date{6, 15, 2024}, &formats_};
};

}  // namespace

TEST_F(ListColumnsTest, HeadersAlignmentAndDefaults) {
    EXPECT_STREQ(columnHeader(ColName), "Name");
    EXPECT_STREQ(columnHeader(ColEmailDaysPrior), "Email Days Prior");
    EXPECT_STREQ(columnHeader(ColNextAge), "Next Age");
    // Column numbers run 0 to 28; 29 is past the end and gets an empty header.
    EXPECT_STREQ(columnHeader(29), "");
    EXPECT_EQ(columnAlign(ColNextDate), Align::Right);
    EXPECT_EQ(columnAlign(ColTaskProgram), Align::Center);
    EXPECT_EQ(columnAlign(ColCategory), Align::Left);
    ColumnArray order = defaultColumnOrder();
    EXPECT_EQ(order[2], 2);
    // The default order puts Next Age (28) at position 3, right after column 2, shifting each
    // later column one place, so order[28] is 27.
    EXPECT_EQ(order[3], 28);
    EXPECT_EQ(order[4], 3);
    EXPECT_EQ(order[28], 27);
    // The order holds each column number exactly once.
    EXPECT_TRUE(isColumnPermutation(order));
    // By default columns 0 through 8 are shown in that order; Next Age is hidden.
    EXPECT_EQ(shownColumns(defaultColumnLayout()), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(ListColumnsTest, CellTexts) {
    struct Case {
        int32_t column;
        Tweak tweak;
        std::string expected;
    };
    // A past one-time event has no next date and shows "n/a"; days until runs from 6/15 (16 to
    // 7/1, 0 on today); comments end at a NUL and are cut to 511 characters; alarm, e-mail and
    // task details show only while their feature is on; a color text such as "12345" shows
    // "<Default>"; stamps are shown in local time, 4 hours behind UTC.
    const Case cases[] = {
        {ColName, [](StoredEvent&) {}, "Event"},
        {ColNextDate, [](StoredEvent&) {}, "01.07.2024"},
        {ColNextDate, [](StoredEvent& s) { onDate(s, 6, 1, 2024); }, "n/a"},   // gone
        {ColCurrentAge, [](StoredEvent& s) { birthday(s, 2000); }, "23"},
        {ColCurrentAge, [](StoredEvent&) {}, ""},
        {ColNextAge, [](StoredEvent& s) { birthday(s, 2000); }, "24"},
        {ColNextAge, [](StoredEvent&) {}, ""},
        {ColDaysUntil, [](StoredEvent&) {}, "16"},
        {ColDaysUntil, [](StoredEvent& s) { onDate(s, 6, 15, 2024); }, "0"},
        {ColDay, [](StoredEvent&) {}, "Mon"},
        {ColDay, [](StoredEvent& s) { onDate(s, 6, 16, 2024); }, "Sun"},
        {ColAlarm, [](StoredEvent& s) { s.ev.alarmAtTime = 1; }, "Yes"},
        {ColAlarm, [](StoredEvent&) {}, ""},
        {ColEmail, [](StoredEvent& s) { s.ev.emailEnabled = 1; }, "Yes"},
        {ColType, [](StoredEvent&) {}, "One Time"},
        {ColType, [](StoredEvent& s) { s.ev.type = Anniversary; }, "Anniversary"},
        {ColComment, [](StoredEvent& s) { s.comment = std::string("first\0second", 12); }, "first"},
        {ColComment, [](StoredEvent& s) { s.comment = std::string(600, 'c'); }, std::string(511, 'c')},
        {ColTime, [](StoredEvent& s) { timedAt(s, 9, 5); }, "9:05 : 10:05"},
        {ColTime, [](StoredEvent&) {}, ""},
        {ColStartupAlarm, [](StoredEvent& s) { s.ev.alarmAtStartup = 1; }, "Yes"},
        {ColAlarmTime, [](StoredEvent& s) { s.ev.alarmAtTime = 1; s.ev.alarmHour = 7; s.ev.alarmMinute = 30; }, "7:30"},
        {ColAlarmTime, [](StoredEvent& s) { s.ev.alarmHour = 7; }, ""},
        {ColAlarmDaysPrior, [](StoredEvent& s) { s.ev.alarmAtStartup = 1; s.ev.alarmDaysPrior = 4; }, "4"},
        {ColAlarmDaysPrior, [](StoredEvent& s) { s.ev.alarmDaysPrior = 4; }, ""},
        {ColAlarmSound, [](StoredEvent& s) { s.ev.alarmAtTime = 1; setField(s.ev.alarmSoundFile, "c:\\a.wav"); }, "c:\\a.wav"},
        {ColAlarmSound, [](StoredEvent& s) { setField(s.ev.alarmSoundFile, "c:\\a.wav"); }, ""},
        {ColEmailTo, [](StoredEvent& s) { s.ev.emailEnabled = 1; setField(s.ev.emailTo, "a@b.example"); }, "a@b.example"},
        {ColEmailTo, [](StoredEvent& s) { setField(s.ev.emailTo, "a@b.example"); }, ""},
        {ColEmailDaysPrior, [](StoredEvent& s) { s.ev.emailEnabled = 1; s.ev.emailDaysPrior = 2; }, "2"},
        {ColEmailInclude, [](StoredEvent& s) { s.ev.emailEnabled = 1; setField(s.ev.emailIncludeFile, "inc.txt"); }, "inc.txt"},
        {ColEmailAttach, [](StoredEvent& s) { s.ev.emailEnabled = 1; setField(s.ev.emailAttachFile, "att.txt"); }, "att.txt"},
        {ColEmailPrompt, [](StoredEvent& s) { s.ev.emailEnabled = 1; s.ev.emailPrompt = 0; }, "No"},
        {ColEmailPrompt, [](StoredEvent& s) { s.ev.emailEnabled = 1; s.ev.emailPrompt = 1; }, "Yes"},
        {ColEmailPrompt, [](StoredEvent& s) { s.ev.emailPrompt = 1; }, ""},
        {ColTask, [](StoredEvent& s) { s.ev.taskEnabled = 1; }, "Yes"},
        {ColTaskProgram, [](StoredEvent& s) { s.ev.taskEnabled = 1; setField(s.ev.taskProgram, "run.exe"); }, "run.exe"},
        {ColTaskProgram, [](StoredEvent& s) { setField(s.ev.taskProgram, "run.exe"); }, ""},
        {ColHidden, [](StoredEvent& s) { s.ev.shown = 0; }, "Yes"},
        {ColHidden, [](StoredEvent&) {}, ""},
        {ColForegroundColor, [](StoredEvent& s) { setField(s.ev.foregroundColor, "#a0B0c0"); }, "#a0B0c0"},
        {ColForegroundColor, [](StoredEvent& s) { setField(s.ev.foregroundColor, "12345"); }, "<Default>"},
        {ColBackgroundColor, [](StoredEvent&) {}, "<Default>"},
        {ColBorder, [](StoredEvent& s) { s.ev.border = 1; }, "Yes"},
        {ColCategory, [](StoredEvent& s) { setField(s.ev.categories, "Business, golf"); }, "Business, golf"},
        {ColLastModified, [](StoredEvent& s) { s.ev.modified = UtcStamp{3, 1, 2024, 2, 7, 9}; }, "29.02.2024 : 22:07"},
        {ColCreated, [](StoredEvent& s) { s.ev.created = UtcStamp{12, 31, 2023, 16, 0, 0}; }, "31.12.2023 : 12:00"},
        {ColCreated, [](StoredEvent& s) { s.ev.created = UtcStamp{0, 0, 0, 0, 0, 0}; }, "n/a : n/a"},
    };
    for (const Case& c : cases) {
        // A fresh table per case, so the event just added is t.events[0].
        EventTable t;
        StoredEvent s = baseEvent("Event");
        c.tweak(s);
        addEvent(t, s.ev, s.comment, s.exceptions);
        const StoredEvent& stored = t.events[0];
        // nextDate is empty for an event with no occurrence left, which the date cells show as
        // "n/a".
        std::optional<Date> next = nextDate(stored);
        // The header in the message names the failing column.
        EXPECT_EQ(columnText(stored, next, c.column, context_), c.expected)
            << columnHeader(c.column);
    }
}

// For every column a pair of events where A comes before B ascending. A is
// named "zed" and B "abe", so a comparison that fell through to the name would
// order them the other way.
TEST_F(ListColumnsTest, EveryColumnSortsBothWays) {
    struct Case {
        const char* what;
        int32_t column;
        Tweak a, b;
    };
    auto none = [](StoredEvent&) {};
    // Text columns ignore case ("apple" before "Banana"); ages, day counts and days prior compare
    // as numbers (9 before 10); weekdays by number (Sunday before Monday); a Yes column puts off
    // before on; untimed events sort before timed ones even at 0:00 or 23:00; a set alarm time
    // sorts before none; type compares its text; stamps compare as times across a year end; a set
    // background sorts before the default.
    const Case cases[] = {
        {"name ignoring case", ColName, [](StoredEvent& s) { setField(s.ev.name, "apple"); },
         [](StoredEvent& s) { setField(s.ev.name, "Banana"); }},
        {"same name: by date", ColName,
         [](StoredEvent& s) { setField(s.ev.name, "Same"); },
         [](StoredEvent& s) { setField(s.ev.name, "same"); onDate(s, 7, 2, 2024); }},
        {"next date", ColNextDate, none, [](StoredEvent& s) { onDate(s, 7, 2, 2024); }},
        {"same day: untimed first", ColNextDate, none, [](StoredEvent& s) { timedAt(s, 0, 0); }},
        {"same day: by start time", ColNextDate, [](StoredEvent& s) { timedAt(s, 9, 0); },
         [](StoredEvent& s) { timedAt(s, 10, 0); }},
        {"same day and time: by name", ColNextDate,
         [](StoredEvent& s) { timedAt(s, 9, 0); setField(s.ev.name, "Abe"); },
         [](StoredEvent& s) { timedAt(s, 9, 0); setField(s.ev.name, "bob"); }},
        {"current age as a number", ColCurrentAge, [](StoredEvent& s) { birthday(s, 2015); },
         [](StoredEvent& s) { birthday(s, 2013); }},
        {"days until as a number", ColDaysUntil, [](StoredEvent& s) { onDate(s, 6, 24, 2024); }, none},
        {"weekday number", ColDay, [](StoredEvent& s) { onDate(s, 6, 16, 2024); },
         [](StoredEvent& s) { onDate(s, 6, 17, 2024); }},
        {"alarm", ColAlarm, none, [](StoredEvent& s) { s.ev.alarmAtStartup = 1; }},
        {"email", ColEmail, none, [](StoredEvent& s) { s.ev.emailEnabled = 1; }},
        {"type text", ColType, [](StoredEvent& s) { s.ev.type = Anniversary; },
         [](StoredEvent& s) { s.ev.type = Birthday; }},
        {"comment ignoring case", ColComment, [](StoredEvent& s) { s.comment = "apple"; },
         [](StoredEvent& s) { s.comment = "Banana"; }},
        {"time: untimed first", ColTime, none, [](StoredEvent& s) { timedAt(s, 23, 0); }},
        {"time as a time", ColTime, [](StoredEvent& s) { timedAt(s, 9, 0); },
         [](StoredEvent& s) { timedAt(s, 10, 0); }},
        {"startup alarm", ColStartupAlarm, none, [](StoredEvent& s) { s.ev.alarmAtStartup = 1; }},
        {"alarm time before none", ColAlarmTime,
         [](StoredEvent& s) { s.ev.alarmAtTime = 1; s.ev.alarmHour = 23; }, none},
        {"alarm time as a time", ColAlarmTime,
         [](StoredEvent& s) { s.ev.alarmAtTime = 1; s.ev.alarmHour = 9; },
         [](StoredEvent& s) { s.ev.alarmAtTime = 1; s.ev.alarmHour = 10; }},
        {"alarm days prior as a number", ColAlarmDaysPrior,
         [](StoredEvent& s) { s.ev.alarmAtStartup = 1; s.ev.alarmDaysPrior = 9; },
         [](StoredEvent& s) { s.ev.alarmAtStartup = 1; s.ev.alarmDaysPrior = 10; }},
        {"alarm sound", ColAlarmSound,
         [](StoredEvent& s) { s.ev.alarmAtStartup = 1; setField(s.ev.alarmSoundFile, "a.wav"); },
         [](StoredEvent& s) { s.ev.alarmAtStartup = 1; setField(s.ev.alarmSoundFile, "B.wav"); }},
        {"email to", ColEmailTo, [](StoredEvent& s) { s.ev.emailEnabled = 1; setField(s.ev.emailTo, "a@x"); },
         [](StoredEvent& s) { s.ev.emailEnabled = 1; setField(s.ev.emailTo, "B@x"); }},
        {"email days prior as a number", ColEmailDaysPrior,
         [](StoredEvent& s) { s.ev.emailEnabled = 1; s.ev.emailDaysPrior = 9; },
         [](StoredEvent& s) { s.ev.emailEnabled = 1; s.ev.emailDaysPrior = 10; }},
        {"email include", ColEmailInclude,
         [](StoredEvent& s) { s.ev.emailEnabled = 1; setField(s.ev.emailIncludeFile, "a"); },
         [](StoredEvent& s) { s.ev.emailEnabled = 1; setField(s.ev.emailIncludeFile, "B"); }},
        {"email attach", ColEmailAttach,
         [](StoredEvent& s) { s.ev.emailEnabled = 1; setField(s.ev.emailAttachFile, "a"); },
         [](StoredEvent& s) { s.ev.emailEnabled = 1; setField(s.ev.emailAttachFile, "B"); }},
        {"email prompt", ColEmailPrompt, [](StoredEvent& s) { s.ev.emailEnabled = 1; s.ev.emailPrompt = 0; },
         [](StoredEvent& s) { s.ev.emailEnabled = 1; s.ev.emailPrompt = 1; }},
        {"task", ColTask, none, [](StoredEvent& s) { s.ev.taskEnabled = 1; }},
        {"task program", ColTaskProgram,
         [](StoredEvent& s) { s.ev.taskEnabled = 1; setField(s.ev.taskProgram, "a.exe"); },
         [](StoredEvent& s) { s.ev.taskEnabled = 1; setField(s.ev.taskProgram, "B.exe"); }},
        {"hidden", ColHidden, none, [](StoredEvent& s) { s.ev.shown = 0; }},
        {"foreground", ColForegroundColor, [](StoredEvent& s) { setField(s.ev.foregroundColor, "00ff00"); },
         [](StoredEvent& s) { setField(s.ev.foregroundColor, "FF0000"); }},
        {"background", ColBackgroundColor, [](StoredEvent& s) { setField(s.ev.backgroundColor, "000000"); }, none},
        {"border", ColBorder, none, [](StoredEvent& s) { s.ev.border = 1; }},
        {"category", ColCategory, [](StoredEvent& s) { setField(s.ev.categories, "business"); },
         [](StoredEvent& s) { setField(s.ev.categories, "Personal"); }},
        {"last modified in time", ColLastModified,
         [](StoredEvent& s) { s.ev.modified = UtcStamp{12, 31, 2023, 23, 59, 59}; },
         [](StoredEvent& s) { s.ev.modified = UtcStamp{1, 1, 2024, 0, 0, 0}; }},
        {"created in time", ColCreated, [](StoredEvent& s) { s.ev.created = UtcStamp{2, 1, 2024, 9, 0, 0}; },
         [](StoredEvent& s) { s.ev.created = UtcStamp{2, 1, 2024, 10, 0, 0}; }},
        {"next age as a number", ColNextAge, [](StoredEvent& s) { birthday(s, 2016); },
         [](StoredEvent& s) { birthday(s, 2014); }},
    };
    for (const Case& c : cases) {
        EventTable t;
        // With A named "zed" and B "abe", only the column's own key can put A first.
        StoredEvent a = baseEvent("zed"), b = baseEvent("abe");
        c.a(a);
        c.b(b);
        // B first in the table, so the sort has something to do.
        addEvent(t, b.ev, b.comment, b.exceptions);
        addEvent(t, a.ev, a.comment, a.exceptions);
        // A null filter lists every event that still has a next date; rows come in table order, so
        // rows[0] is B.
        std::vector<ListRow> rows = listRows(t, nullptr);
        ASSERT_EQ(rows.size(), 2u) << c.what;
        const ListRow& rowB = rows[0];
        const ListRow& rowA = rows[1];
        // compareRows must answer both ways round with opposite signs.
        EXPECT_LT(compareRows(rowA, rowB, t, c.column, context_), 0) << c.what;
        EXPECT_GT(compareRows(rowB, rowA, t, c.column, context_), 0) << c.what;
        std::vector<ListRow> up = rows, down = rows;
        // Each direction sorts its own copy of the same table-order rows.
        sortRows(up, t, c.column, SortDirection::Ascending, context_);
        sortRows(down, t, c.column, SortDirection::Descending, context_);
        EXPECT_EQ(up[0].uniqueId, rowA.uniqueId) << c.what << " ascending";
        EXPECT_EQ(down[0].uniqueId, rowB.uniqueId) << c.what << " descending";
    }
}

TEST_F(ListColumnsTest, ListedEventsAndTheirNextOccurrence) {
    EventTable t;
    StoredEvent past = baseEvent("past");
    onDate(past, 6, 1, 2024);
    StoredEvent acknowledged = baseEvent("acknowledged");
    // Acknowledged through its only date, this event has nothing left to list.
    acknowledged.ev.setAckThroughDate({7, 1, 2024});
    StoredEvent yearly = baseEvent("yearly");
    birthday(yearly, 1990);
    // The yearly birthday acknowledged through this year's 7/1 moves on to 7/1/2025.
    yearly.ev.setAckThroughDate({7, 1, 2024});
    StoredEvent filtered = baseEvent("filtered");
    for (StoredEvent* s : {&past, &acknowledged, &yearly, &filtered})
        addEvent(t, s->ev, s->comment, s->exceptions);
    std::vector<ListRow> rows =
        listRows(t, [](const StoredEvent& s) { return fieldText(s.ev.name) != "filtered"; });
    ASSERT_EQ(rows.size(), 1u);
    // Only the yearly birthday at table position 2 remains: past is gone, acknowledged has no
    // occurrence left and filtered is dropped by the filter.
    EXPECT_EQ(rows[0].index, 2);
    EXPECT_TRUE(rows[0].next == (Date{7, 1, 2025}));   // the next one after the acknowledged one
    // Taking the acknowledgment back brings the row back.
    t.events[1].ev.setAckThroughDate({6, 14, 2024});
    // With no filter these are acknowledged, yearly and filtered; past stays out.
    EXPECT_EQ(listRows(t, nullptr).size(), 3u);
}

TEST_F(ListColumnsTest, SortingTwiceByTheSameColumnReversesAndTiesKeepOrder) {
    EventTable t;
    // Names b, a, c, a land at table positions 0 to 3, all with the same comment.
    for (const char* n : {"b", "a", "c", "a"}) {
        StoredEvent s = baseEvent(n);
        s.comment = "same";
        addEvent(t, s.ev, s.comment, s.exceptions);
    }
    std::vector<ListRow> rows = listRows(t, nullptr);
    sortRows(rows, t, ColName, SortDirection::Ascending, context_);
    std::string up;
    for (const ListRow& r : rows) up += fieldText(t.events[size_t(r.index)].ev.name);
    EXPECT_EQ(up, "aabc");
    // The two "a" rows are at positions 1 and 3 and come out in that order.
    EXPECT_LT(rows[0].index, rows[1].index);   // equal rows keep table order
    sortRows(rows, t, ColName, SortDirection::Descending, context_);
    std::string down;
    for (const ListRow& r : rows) down += fieldText(t.events[size_t(r.index)].ev.name);
    // Descending reverses the key order, yet the two "a" rows still come out 1 then 3.
    EXPECT_EQ(down, "cbaa");
    // Comments all equal: the order stays as it was.
    std::vector<ListRow> before = rows;
    sortRows(rows, t, ColComment, SortDirection::Ascending, context_);
    // With all comments equal and comment ties not falling back to names, each row keeps the place
    // it had after the descending name sort.
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].index, before[i].index);
}

// Rows whose keys are equal under a column (names differing only in case,
// the same date, the same number, equal texts) stay in table order whichever
// way the list is sorted; the rows around them still move.
TEST_F(ListColumnsTest, RowsWithEqualKeysKeepTableOrderInBothDirections) {
    struct Case {
        const char* what;
        int32_t column;
        Tweak same;   // applied to the three equal rows
    };
    const Case cases[] = {
        {"names differing in case", ColName, [](StoredEvent&) {}},
        {"same date, untimed", ColNextDate, [](StoredEvent&) {}},
        {"same start time", ColTime, [](StoredEvent& s) { timedAt(s, 9, 30); }},
        {"same days until", ColDaysUntil, [](StoredEvent&) {}},
        {"same weekday", ColDay, [](StoredEvent&) {}},
        {"same comment in other case", ColComment, [](StoredEvent& s) { s.comment = "Note"; }},
        {"same type", ColType, [](StoredEvent&) {}},
        {"same creation", ColCreated, [](StoredEvent& s) { s.ev.created = UtcStamp{2, 1, 2024, 9, 0, 0}; }},
    };
    for (const Case& c : cases) {
        EventTable t;
        // Names equal ignoring case, so the name tie-break finds no difference.
        const char* names[] = {"same", "Same", "SAME"};
        const char* comments[] = {"note", "NOTE", "Note"};
        for (int i = 0; i < 3; ++i) {
            StoredEvent s = baseEvent(names[i]);
            c.same(s);
            s.comment = comments[i];
            addEvent(t, s.ev, s.comment, s.exceptions);
        }
        // One row that sorts before the equal ones and one after, placed
        // between them in the table.
        StoredEvent early = baseEvent("aaa"), late = baseEvent("zzz");
        onDate(early, 6, 20, 2024);   // a Thursday, before 7/1 (Monday)
        onDate(late, 7, 6, 2024);     // a Saturday
        early.comment = "a";
        late.comment = "z";
        early.ev.created = UtcStamp{1, 1, 2024, 0, 0, 0};
        late.ev.created = UtcStamp{3, 1, 2024, 0, 0, 0};
        timedAt(early, 8, 0);
        timedAt(late, 11, 0);
        if (c.column == ColNextDate || c.column == ColName || c.column == ColDaysUntil) {
            early.ev.timed = late.ev.timed = 0;
        }
        if (c.column == ColDay) {
            // The equal rows fall on Monday 7/1, so the earlier row needs a lower weekday number
            // and the later one a higher.
            onDate(early, 6, 16, 2024);   // Sunday
            onDate(late, 7, 6, 2024);     // Saturday
        }
        if (c.column == ColType) {
            // The equal rows stay one-time events; the later row becomes a yearly event on 7/6.
            early.ev.type = Anniversary;   // "Anniversary" < "One Time" < "Yearly"
            early.ev.year = 2000;
            late.ev.frequency = Yearly;
            late.ev.yearlyMonth = 7;
            late.ev.yearlyDate = 6;
        }
        // late and early take positions 3 and 4 after the equal rows, so the sort has to move
        // early to the front.
        addEvent(t, late.ev, late.comment, late.exceptions);
        addEvent(t, early.ev, early.comment, early.exceptions);
        std::vector<ListRow> rows = listRows(t, nullptr);
        ASSERT_EQ(rows.size(), 5u) << c.what;
        for (SortDirection d : {SortDirection::Ascending, SortDirection::Descending}) {
            std::vector<ListRow> sorted = rows;
            sortRows(sorted, t, c.column, d, context_);
            std::vector<int32_t> order;
            for (const ListRow& r : sorted) order.push_back(r.index);
            // Ascending: early (4), the equal rows in table order, then late (3); descending swaps
            // only the outer two, leaving the equal rows in table order.
            const std::vector<int32_t> want = d == SortDirection::Ascending
                                                  ? std::vector<int32_t>{4, 0, 1, 2, 3}
                                                  : std::vector<int32_t>{3, 0, 1, 2, 4};
            EXPECT_EQ(order, want) << c.what << (d == SortDirection::Ascending ? " ascending" : " descending");
        }
    }
}

TEST(ColumnLayout, DraggedHeadersKeepHiddenColumnsInPlace) {
    ColumnLayout l = defaultColumnLayout();
    // Shown: 0 ... 8; hidden: Next Age (28, at position 3) and 9 ... 27.
    ColumnArray applied = l.order;
    // The user drags "Comment" (8) to the front. Next Age stood before
    // Comment in the built order, so it stays ahead of it.
    std::vector<int32_t> visual = {8, 0, 1, 2, 3, 4, 5, 6, 7};
    ColumnArray merged{};
    ASSERT_TRUE(mergeColumnOrder(l, applied, visual, merged));
    // The hidden columns 9 through 27 follow the last shown column, 7.
    EXPECT_EQ(std::vector<int32_t>(merged.begin(), merged.begin() + 11),
              (std::vector<int32_t>{28, 8, 0, 1, 2, 3, 4, 5, 6, 7, 9}));
    // The full array still holds all 29 columns, ending with 27.
    EXPECT_EQ(merged[28], 27);

    // A hidden column between shown ones stays before the shown column that followed it.
    l.shown.fill(0);
    // Only columns 0, 3 and 5 are shown.
    l.shown[0] = l.shown[3] = l.shown[5] = 1;
    l.order = defaultColumnOrder();   // 0 1 2 28 3 4 5 ...
    applied = l.order;
    ASSERT_TRUE(mergeColumnOrder(l, applied, {5, 3, 0}, merged));
    // Hidden 1, 2 and 28 stood before 3, and 4 before 5, and each stays ahead of that column; 0,
    // with no hidden column before it, ends last as dragged.
    EXPECT_EQ(std::vector<int32_t>(merged.begin(), merged.begin() + 7),
              (std::vector<int32_t>{1, 2, 28, 4, 5, 3, 0}));
    // What the control reports is no set of the shown columns: nothing stored.
    ColumnArray untouched = merged;
    // A repeated column or a missing one makes the merge fail.
    EXPECT_FALSE(mergeColumnOrder(l, applied, {5, 5, 0}, merged));
    EXPECT_FALSE(mergeColumnOrder(l, applied, {5, 3}, merged));
    EXPECT_EQ(merged, untouched);
}

TEST(ColumnLayout, WidthsSortColumnAndSamples) {
    ColumnLayout l = defaultColumnLayout();
    // Widths are stored per column number; a width of 0 is stored as -1.
    storeColumnWidths(l, {0, 8, 3}, {120, 0, 40});
    EXPECT_EQ(l.width[0], 120);
    EXPECT_EQ(l.width[8], -1);
    EXPECT_EQ(l.width[3], 40);
    EXPECT_EQ(clampSortColumn(3, 9), 3);
    // A sort column outside 0 to count - 1 falls back to 0, as does any column when the count is
    // 0.
    EXPECT_EQ(clampSortColumn(9, 9), 0);
    EXPECT_EQ(clampSortColumn(-1, 9), 0);
    EXPECT_EQ(clampSortColumn(0, 0), 0);
    ListFormats f = testFormats();
    EXPECT_EQ(defaultWidthSample(ColName, f), "Default Name Width");
    // The date sample is 12/25/2005 passed through the short date format; the time sample uses
    // 11:59 for both ends.
    EXPECT_EQ(defaultWidthSample(ColNextDate, f), "25.12.2005");
    EXPECT_EQ(defaultWidthSample(ColTime, f), "11:59 : 11:59");
    // For Email To the sample is the column's header text.
    EXPECT_EQ(defaultWidthSample(ColEmailTo, f), "Email To");
}
