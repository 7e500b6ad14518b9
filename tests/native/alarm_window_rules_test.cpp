// The alarm window's rules without a window: the nine cell texts, the row
// order and header clicks, the snooze combo and controls, the e-mail gate and
// the actions of a claimed item, task command lines, and where the window
// goes on the screen.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "app/alarms/alarm_window_rules.h"
#include "support/test_env.h"

namespace tavrin {
namespace {

// Dates are written month, day, year, the order in which dateFormat below reads them back.
constexpr Date kToday{6, 15, 2024};   // a Saturday

// Builds a stored event with newEvent, then overrides type, frequency and name. snprintf cuts a
// name too long for the buffer and always ends it with a NUL.
StoredEvent eventOf(int type, int frequency, const Date& start, const char* name) {
    StoredEvent s;
    newEvent(s, start.month, start.day, start.year, -1);
    s.ev.type = type;
    s.ev.frequency = frequency;
    std::snprintf(s.ev.name, sizeof s.ev.name, "%s", name);
    return s;
}

// ---- Cells -------------------------------------------------------------------

TEST(AlarmCells, EveryColumn) {
    // Only today is set; the other fields keep their defaults, which here give dates as M/D/YYYY
    // and a "(h:mm AM/PM)" prefix in the name.
    AlarmCellFormat f;
    f.today = kToday;
    struct Case {
        const char* what;
        StoredEvent event;
        Date occurrence;
        const char* cells[kAlarmColumnCount];
    };
    // With today 6/15/2024, Anna, born 6/20/1990, is still 33 and her birthday is 5 days away.
    // Ben, born 6/10/1990, is already 34, and his next day is 6/10/2025, 360 days away.
    StoredEvent birthday = eventOf(Birthday, Yearly, {6, 20, 1990}, "Anna");
    birthday.ev.alarmAtStartup = 1;
    birthday.ev.emailEnabled = 1;
    StoredEvent passed = eventOf(Birthday, Yearly, {6, 10, 1990}, "Ben");   // this year's day passed
    passed.ev.alarmAtStartup = 0;
    passed.ev.alarmAtTime = 0;
    // A year of -1 makes the age cell "0". alarmAtTime alone is enough for the Alarm cell to read
    // "Yes".
    StoredEvent unknownYear = eventOf(Anniversary, Yearly, {6, 20, -1}, "Wedding");
    unknownYear.ev.alarmAtStartup = 0;
    unknownYear.ev.alarmAtTime = 1;
    // CR LF pairs in both the name and the comment become one space in the cells. A timed event
    // gets its start time in parentheses before the name: 14:05 shows as "(2:05 PM)".
    StoredEvent meeting = eventOf(Scheduled, Weekly, {6, 3, 2024}, "Team\r\nmeeting");
    meeting.ev.timed = 1;
    meeting.ev.startHour = 14;
    meeting.ev.startMinute = 5;
    meeting.comment = "Room 4\r\nbring notes";
    // The occurrence 6/12 is three days before today, so Days Until is -3.
    StoredEvent once = eventOf(Scheduled, OneTime, {6, 12, 2024}, "Dentist");
    // The comment cell keeps only the first 255 of these 300 characters.
    once.comment = std::string(300, 'c');
    // In this table only birthdays and anniversaries fill the age column; holidays and scheduled
    // events leave it empty.
    StoredEvent holiday = eventOf(Holiday, Yearly, {7, 4, 2024}, "Independence Day");
    holiday.ev.alarmAtStartup = 0;
    holiday.ev.alarmAtTime = 0;
    // c255 must outlive the case table, because each case stores only its c_str pointer.
    const std::string c255(255, 'c');

    Case cases[] = {
        {"birthday ahead", birthday, {6, 20, 2024},
         {"Anna", "6/20/2024", "33", "5", "Thu", "Yes", "Yes", "Birthday", ""}},
        {"birthday passed this year", passed, {6, 10, 2025},
         {"Ben", "6/10/2025", "34", "360", "Tue", "", "", "Birthday", ""}},
        {"anniversary without a year", unknownYear, {6, 20, 2024},
         {"Wedding", "6/20/2024", "0", "5", "Thu", "Yes", "", "Anniversary", ""}},
        {"timed weekly, lines joined", meeting, {6, 17, 2024},
         {"(2:05 PM) Team meeting", "6/17/2024", "", "2", "Mon", "Yes", "", "Weekly",
          "Room 4 bring notes"}},
        {"overdue one-time, long comment", once, {6, 12, 2024},
         {"Dentist", "6/12/2024", "", "-3", "Wed", "Yes", "", "One Time", c255.c_str()}},
        {"holiday", holiday, {7, 4, 2024},
         {"Independence Day", "7/4/2024", "", "19", "Thu", "", "", "Holiday", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int col = 0; col < kAlarmColumnCount; ++col)
            EXPECT_EQ(alarmCellText(c.event, c.occurrence, col, f), c.cells[col]) << "column " << col;
    }
}

TEST(AlarmCells, FormatsAndTheTimeSetting) {
    StoredEvent meeting = eventOf(Scheduled, Daily, {6, 1, 2024}, "Standup");
    meeting.ev.timed = 1;
    meeting.ev.startHour = 9;
    meeting.ev.startMinute = 30;
    AlarmCellFormat f;
    f.today = kToday;
    // Replacing timeFormat and dateFormat changes both the prefix in the name cell and the Next
    // Date cell.
    f.timeFormat = [](int32_t h, int32_t m, bool) {
        char t[16];
        std::snprintf(t, sizeof t, "%02d.%02d", h, m);
        return std::string(t);
    };
    f.dateFormat = [](const Date& d) {
        char t[16];
        std::snprintf(t, sizeof t, "%04d-%02d-%02d", d.year, d.month, d.day);
        return std::string(t);
    };
    EXPECT_EQ(alarmCellText(meeting, kToday, AlarmColName, f), "(09.30) Standup");
    EXPECT_EQ(alarmCellText(meeting, kToday, AlarmColNextDate, f), "2024-06-15");
    // With showTimeInName off, the timed event's name cell loses its time prefix.
    f.showTimeInName = false;
    EXPECT_EQ(alarmCellText(meeting, kToday, AlarmColName, f), "Standup");
}

// Headers and alignments are listed by column index, 0 to 8.
TEST(AlarmCells, HeadersAndAlignment) {
    const char* headers[] = {"Name", "Next Date", "Current Age", "Days Until", "Day",
                             "Alarm", "Email", "Type", "Comment"};
    ColumnAlign aligns[] = {ColumnAlign::Left,   ColumnAlign::Right,  ColumnAlign::Centre,
                            ColumnAlign::Centre, ColumnAlign::Centre, ColumnAlign::Centre,
                            ColumnAlign::Centre, ColumnAlign::Left,   ColumnAlign::Left};
    for (int i = 0; i < kAlarmColumnCount; ++i) {
        EXPECT_STREQ(alarmColumn(i).header, headers[i]);
        EXPECT_EQ(alarmColumn(i).align, aligns[i]);
    }
}

// ---- Order ---------------------------------------------------------------------

TEST(AlarmRows, OrderByColumn) {
    // alpha sorts before Bravo only when case is ignored, because 'B' comes below 'a' in ASCII.
    StoredEvent a = eventOf(Scheduled, OneTime, {6, 18, 2024}, "alpha");
    StoredEvent b = eventOf(Birthday, Yearly, {6, 16, 1980}, "Bravo");
    b.ev.emailEnabled = 1;
    b.comment = "zz";
    a.comment = "AA";
    // Direction 1 is ascending and 2 is descending; the descending call must give exactly the
    // opposite sign.
    struct Case {
        int column;
        int expected;   // sign of a against b, ascending
    } cases[] = {
        {AlarmColName, -1},      // alpha < Bravo ignoring case
        {AlarmColNextDate, 1},   // 6/18 after 6/16
        {AlarmColDaysUntil, 1},
        {AlarmColAge, -1},       // no age before any age
        {AlarmColEmail, -1},
        {AlarmColType, 1},       // "One Time" after "Birthday"
        {AlarmColComment, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        int up = compareAlarmRows(a, {6, 18, 2024}, b, {6, 16, 2024}, c.column, 1, kToday);
        int down = compareAlarmRows(a, {6, 18, 2024}, b, {6, 16, 2024}, c.column, 2, kToday);
        // Results are reduced to -1, 0 or 1 because only the sign of compareAlarmRows is checked.
        EXPECT_EQ(up > 0 ? 1 : up < 0 ? -1 : 0, c.expected);
        EXPECT_EQ(down > 0 ? 1 : down < 0 ? -1 : 0, -c.expected);
    }
    // Same date: all-day before timed, then by start time.
    StoredEvent t1 = eventOf(Scheduled, OneTime, kToday, "x");
    // The comma operator sets both fields in one statement.
    t1.ev.timed = 1, t1.ev.startHour = 8;
    StoredEvent t2 = t1;
    t2.ev.startHour = 7;
    StoredEvent allDay = eventOf(Scheduled, OneTime, kToday, "y");
    // On the same date, an all-day row comes first, and timed rows are ordered by start hour, so
    // 8:00 comes after 7:00.
    EXPECT_LT(compareAlarmRows(allDay, kToday, t1, kToday, AlarmColNextDate, 1, kToday), 0);
    EXPECT_GT(compareAlarmRows(t1, kToday, t2, kToday, AlarmColNextDate, 1, kToday), 0);
}

// Clicking the sorted column flips the direction between 1 and 2. Clicking another column moves to
// it and keeps the current direction, as the last two rows show.
TEST(AlarmRows, HeaderClicks) {
    struct Case {
        int column, direction, click, newColumn, newDirection;
    } cases[] = {
        {1, 1, 1, 1, 2}, {1, 2, 1, 1, 1}, {1, 2, 4, 4, 2}, {0, 1, 8, 8, 1},
    };
    for (const Case& c : cases) {
        AlarmWindowState s;
        s.sortColumn = c.column;
        s.sortDirection = c.direction;
        sortByHeaderClick(s, c.click);
        EXPECT_EQ(s.sortColumn, c.newColumn);
        EXPECT_EQ(s.sortDirection, c.newDirection);
    }
}

// Check boxes: upcoming (today or later) and overdue (before today) images,
// across month and year ends; row icons by type; header arrows.
TEST(AlarmRows, CheckImagesIconsAndArrows) {
    // Image 1 is unacknowledged and 2 acknowledged for today or later; 3 and 4 are the same for
    // dates before today. The rows cross year ends and the leap day 2/29/2024.
    struct Case {
        Date occurrence, today;
        bool acknowledged;
        int32_t image;
    } cases[] = {
        {{6, 15, 2024}, {6, 15, 2024}, false, 1}, {{6, 15, 2024}, {6, 15, 2024}, true, 2},
        {{6, 16, 2024}, {6, 15, 2024}, false, 1}, {{6, 14, 2024}, {6, 15, 2024}, false, 3},
        {{6, 14, 2024}, {6, 15, 2024}, true, 4},  {{12, 31, 2023}, {1, 1, 2024}, false, 3},
        {{1, 1, 2025}, {12, 31, 2024}, true, 2},  {{2, 29, 2024}, {3, 1, 2024}, true, 4},
    };
    for (const Case& c : cases) {
        int32_t image = alarmCheckImage(c.acknowledged, c.occurrence, c.today);
        EXPECT_EQ(image, c.image) << c.occurrence.month << "/" << c.occurrence.day;
        // Only images 2 and 4 read back as acknowledged; image 0 does not.
        EXPECT_EQ(checkImageAcknowledged(image), c.acknowledged);
    }
    EXPECT_FALSE(checkImageAcknowledged(0));
    // The four event types map to icons 0 to 3. Any other value, including 0, 5 and -1, gets -1.
    struct IconCase { int32_t type, icon; } icons[] = {
        {Birthday, 0}, {Anniversary, 1}, {Scheduled, 2}, {Holiday, 3}, {0, -1}, {5, -1}, {-1, -1},
    };
    for (const IconCase& c : icons) EXPECT_EQ(alarmRowIcon(c.type), c.icon) << c.type;
    // The arrow image is the sort direction minus one.
    EXPECT_EQ(headerArrowImage(1), 0);
    EXPECT_EQ(headerArrowImage(2), 1);
}

// ---- Snooze ----------------------------------------------------------------------

TEST(AlarmSnooze, ComboChoice) {
    // The combo has eight fixed entries, and a default is matched ignoring case. "<Last Snooze
    // Time>" selects the last snooze if it is one of them and otherwise appends it as a ninth. An
    // unknown default or an empty last time selects entry 0.
    struct Case {
        const char* def;
        const char* last;
        size_t entries;
        int selected;
    } cases[] = {
        {"5 minutes", "2 hours", 8, 0},
        {"1 HOUR", "", 8, 4},
        {"<Last Snooze Time>", "8 hours", 8, 7},
        {"<Last Snooze Time>", "45", 9, 8},
        {"<Last Snooze Time>", "", 8, 0},
        {"3 days", "45", 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.def) + " / " + c.last);
        SnoozeChoice s = snoozeChoice(c.def, c.last);
        EXPECT_EQ(s.entries.size(), c.entries);
        EXPECT_EQ(s.selected, c.selected);
        // Only an appended entry is checked by text; it must be the last time exactly as given.
        if (c.entries == 9) EXPECT_EQ(s.entries[8], c.last);
    }
}

TEST(AlarmSnooze, ControlsNeedAnUncheckedRowOutsideQuitMode) {
    // An empty row list disables the controls, and so does quit mode even when a row is unchecked.
    struct Case {
        bool quit;
        std::vector<bool> rows;
        bool enabled;
    } cases[] = {
        {false, {false}, true},       {false, {true, false}, true}, {false, {true, true}, false},
        {false, {}, false},           {true, {false}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(snoozeEnabled(c.quit, c.rows), c.enabled);
}

// ---- E-mail gate and actions ---------------------------------------------------------

TEST(AlarmActionsTest, EmailGate) {
    // A reminder is due when e-mail is on, the occurrence is at most daysPrior days ahead or
    // already past, and the sent date is before today. With daysPrior 3, 6/18 is three days ahead
    // and due, while 6/19 is four days ahead and not due.
    struct Case {
        const char* what;
        int enabled, daysPrior;
        Date occurrence, sent;
        bool due;
    } cases[] = {
        {"today, never sent", 1, 0, kToday, {-1, -1, -1}, true},
        {"today, sent yesterday", 1, 0, kToday, {6, 14, 2024}, true},
        {"today, sent today", 1, 0, kToday, kToday, false},
        {"sent date in the future", 1, 0, kToday, {6, 20, 2024}, false},
        {"in three days, three prior", 1, 3, {6, 18, 2024}, {-1, -1, -1}, true},
        {"in four days, three prior", 1, 3, {6, 19, 2024}, {-1, -1, -1}, false},
        {"overdue", 1, 0, {6, 10, 2024}, {6, 9, 2024}, true},
        {"e-mail off", 0, 0, kToday, {-1, -1, -1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoredEvent s = eventOf(Scheduled, OneTime, c.occurrence, "x");
        s.ev.emailEnabled = c.enabled;
        s.ev.emailDaysPrior = c.daysPrior;
        s.ev.emailSentMonth = c.sent.month;
        s.ev.emailSentDay = c.sent.day;
        s.ev.emailSentYear = c.sent.year;
        EXPECT_EQ(reminderEmailDue(s.ev, c.occurrence, kToday), c.due);
    }
}

TEST(AlarmActionsTest, OnlyTheCheckActsAndNotInSafeStartup) {
    // Sound, task and e-mail are all set up, and the e-mail was last sent yesterday, so the e-mail
    // gate passes.
    StoredEvent s = eventOf(Scheduled, OneTime, kToday, "x");
    s.ev.alarmSoundEnabled = 1;
    std::snprintf(s.ev.alarmSoundFile, sizeof s.ev.alarmSoundFile, "C:\\chime.wav");
    s.ev.taskEnabled = 1;
    std::snprintf(s.ev.taskProgram, sizeof s.ev.taskProgram, "C:\\tool.exe");
    s.ev.emailEnabled = 1;
    s.ev.emailSentMonth = 6, s.ev.emailSentDay = 14, s.ev.emailSentYear = 2024;
    struct Case {
        AlarmWindowMode mode;
        bool safe;
        bool acts;
    } cases[] = {{ModeCheck, false, true}, {ModeCheck, true, false}, {ModeUser, false, false}};
    // Only check mode outside safe startup carries out any of the three actions.
    for (const Case& c : cases) {
        AlarmActions a = alarmActions(s.ev, kToday, kToday, c.mode, c.safe);
        EXPECT_EQ(a.sound, c.acts);
        EXPECT_EQ(a.task, c.acts);
        EXPECT_EQ(a.email, c.acts);
    }
    s.ev.alarmSoundEnabled = 0;
    s.ev.taskEnabled = 2;   // only 1 is on
    // With the sound switched off and a task flag other than 1, neither runs, even in check mode.
    AlarmActions a = alarmActions(s.ev, kToday, kToday, ModeCheck, false);
    EXPECT_FALSE(a.sound);
    EXPECT_FALSE(a.task);
}

// ---- Task command lines --------------------------------------------------------------

TEST(AlarmTask, CommandLines) {
    struct Case {
        const char* text;
        bool valid;
        const char* program;
        const char* arguments;
        const char* line;
    } cases[] = {
        {"C:\\Tools\\run.exe", true, "C:\\Tools\\run.exe", "", "\"C:\\Tools\\run.exe\""},
        {"  \"C:\\Program Files\\A B\\run.exe\"  -x \"y z\" ", true,
         "C:\\Program Files\\A B\\run.exe", "-x \"y z\"",
         "\"C:\\Program Files\\A B\\run.exe\" -x \"y z\""},
        {"c:/tools/run.exe /q", true, "c:/tools/run.exe", "/q", "\"c:/tools/run.exe\" /q"},
        {"\\\\server\\share\\run.exe", true, "\\\\server\\share\\run.exe", "", nullptr},
        {"run.exe", false, "", "", nullptr},                      // searched in folders
        {"notepad C:\\x.txt", false, "", "", nullptr},
        {"..\\run.exe", false, "", "", nullptr},
        {"C:run.exe", false, "", "", nullptr},                   // drive-relative
        {"\\run.exe", false, "", "", nullptr},                   // root of the current drive
        {"\"C:\\Program Files\\run.exe", false, "", "", nullptr},   // no closing quote
        {"\"C:\\a\"b", false, "", "", nullptr},
        {"\\\\?\\C:\\run.exe", false, "", "", nullptr},
        {"\\\\.\\pipe\\x", false, "", "", nullptr},
        {"C:\\run.exe:stream", false, "", "", nullptr},
        {"", false, "", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TaskCommand t = parseTaskCommand(c.text);
        EXPECT_EQ(t.valid, c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(t.program, c.program);
        EXPECT_EQ(t.arguments, c.arguments);
        // In these rows commandLine quotes the program and adds the trimmed arguments after one
        // space. The UNC row gives no expected line, so its line is not checked.
        if (c.line) EXPECT_EQ(t.commandLine(), c.line);
    }
}

// ---- Placement --------------------------------------------------------------------

TEST(AlarmPlacement, Default) {
    // The last three values are the cascade step and the minimum width and height, as the cascade
    // rows here and the minimum row in Saved show.
    AlarmScreen s{1280, 1024, 20, 150, 150};
    // For 600 by 300, left = (1280 - 600) / 2 = 340 and the bottom sits at the centre, 512, so the
    // top is 212. Each cascade step adds 20 to both; 40 steps would overrun, so the window is
    // pushed back to end at 1280 and 1024. A window too tall for that is centred instead: (1024 -
    // 700) / 2 = 162.
    struct Case {
        const char* what;
        int width, height, cascade;
        WindowRect place;
    } cases[] = {
        {"bottom edge at the centre", 600, 300, 0, {340, 212, 940, 512}},
        {"cascaded twice", 600, 300, 2, {380, 252, 980, 552}},
        {"too tall: centred", 600, 700, 0, {340, 162, 940, 862}},
        {"cascade past the right edge", 600, 300, 40, {680, 724, 1280, 1024}},
        {"wider than the screen", 3000, 300, 0, {-860, 212, 2140, 512}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(defaultAlarmPlacement(s, c.width, c.height, c.cascade), c.place);
    }
}

TEST(AlarmPlacement, Saved) {
    // Here the minimum is 300 by 200, so a stored 50 by 20 window grows to 300 by 200 from its top
    // left corner.
    AlarmScreen s{1280, 1024, 20, 300, 200};
    WindowRect def = defaultAlarmPlacement(s, 600, 300, 1);
    // A stored place keeps at least 80% of its width and height on screen. A 600-wide window at x
    // 2000 moves to left 800, so 480 columns remain. One far up and left stops at -120 and -60,
    // which are 20% of 600 and of 300. A rectangle larger than the screen is cut to the screen.
    struct Case {
        const char* what;
        WindowRect stored;
        int cascade;
        WindowRect place;
    } cases[] = {
        {"the default is not cascaded again", def, 1, def},
        {"a stored place is cascaded", {100, 100, 700, 400}, 1, {120, 120, 720, 420}},
        {"raised to the minimum", {100, 100, 150, 120}, 0, {100, 100, 400, 300}},
        {"cut to the screen", {0, 0, 5000, 4000}, 0, {0, 0, 1280, 1024}},
        {"far right: 80% stays on", {2000, 100, 2600, 400}, 0, {800, 100, 1400, 400}},
        {"far up and left", {-900, -900, -300, -600}, 0, {-120, -60, 480, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // When the stored rectangle equals def, it comes back unchanged; any other stored place is
        // shifted by the cascade.
        EXPECT_EQ(savedAlarmPlacement(s, c.stored, def, c.cascade), c.place);
    }
}

TEST(AlarmWindowStateTest, MomentOfTheCheck) {
    // A fresh state sorts by column 1, ascending.
    AlarmWindowState w;
    EXPECT_EQ(w.sortColumn, 1);
    EXPECT_EQ(w.sortDirection, 1);
    // moment() bundles the flat check fields, and the month, day and year become one Date equal to
    // kToday.
    w.startup = 1, w.checkHour = 9, w.checkMinute = 5, w.checkMonth = 6, w.checkDay = 15,
    w.checkYear = 2024;
    AlarmMoment m = w.moment();
    EXPECT_TRUE(m.startup);
    EXPECT_EQ(m.hour, 9);
    EXPECT_EQ(m.minute, 5);
    EXPECT_EQ(m.date, kToday);
}

}  // namespace
}  // namespace tavrin
