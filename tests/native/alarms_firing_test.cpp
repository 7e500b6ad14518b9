// The alarm rules without windows: which item fires at which minute, which
// events are due, the automatic acknowledgment, the tray tip's packing and
// the snooze text.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "app/alarms/alarm_scheduler.h"
#include "support/test_env.h"

namespace tavrin {
namespace {

// Fixed reference day; every date in the cases is an offset from it through day(), and the
// due-list fixture sets its fake clock to this same day.
constexpr Date kToday{6, 15, 2024};

// A negative offset gives a past date, so day(-1) is yesterday and day(0) is kToday.
Date day(int offset) { return addDays(kToday, offset); }

// A one-time scheduled event on the date, acknowledged through the day before it.
StoredEvent oneTime(const Date& on) {
    // The ack date is set to the day before the occurrence, so the occurrence itself is still
    // unacknowledged. uniqueId 1 matches the eventKey 1 that the matrix gives its DueItem.
    StoredEvent s;
    newEvent(s, on.month, on.day, on.year, -1);
    s.ev.type = Scheduled;
    s.ev.frequency = OneTime;
    s.ev.setAckThroughDate(previousDay(on));
    s.ev.uniqueId = 1;
    return s;
}

// Writes the ack stamp, which the matrix cases treat as the moment the alarm was last dismissed,
// such as 09:05 in "dismissed at 09:05".
void stamp(Event& ev, const Date& d, int h, int m) {
    ev.ackStampMonth = d.month;
    ev.ackStampDay = d.day;
    ev.ackStampYear = d.year;
    ev.ackStampHour = h;
    ev.ackStampMinute = m;
}

// One row of the firing matrix. Every day field is an offset from kToday. A stampDay of -9 serves
// as a dismissal long before any warning began.
struct FiringCase {
    const char* what;
    int occurrence;        // days from today
    int daysPrior;
    bool atStartup;        // the event's start-up alarm
    int alarmHour;         // -1 = no time alarm
    int alarmMinute;
    int stampDay, stampHour, stampMinute;   // ack stamp, days from today
    int snoozeDay, snoozeHour, snoozeMinute;   // snoozeDay 99 = not snoozed
    bool startupCheck;
    int checkDay, checkHour, checkMinute;   // the moment asked about
    bool showAll;
    bool fires;
};

// Sentinel for snoozeDay. It lies outside every offset the cases use, so it cannot be mistaken for
// a real snooze date.
const int kNone = 99;

// Worked example: "missed yesterday while in warning" has its occurrence in 2 days with 3 days
// prior, so the warning began yesterday. The stamp is from day -2, so yesterday's 09:00 alarm was
// never dismissed, and the 07:00 check fires before today's 09:00. With only 2 days prior the
// warning starts today, nothing was missed, and it does not fire.
const FiringCase kFiring[] = {
    // start-up alarms
    {"start-up alarm at the start-up check", 0, 0, true, -1, 0, -9, 0, 0, kNone, 0, 0, true, 0, 8, 0, false, true},
    {"start-up alarm at a later check", 0, 0, true, -1, 0, -9, 0, 0, kNone, 0, 0, false, 0, 8, 1, false, false},
    {"no alarm at all", 0, 0, false, -1, 0, -9, 0, 0, kNone, 0, 0, true, 0, 8, 0, true, false},
    // time alarms
    {"09:00 alarm at 09:00", 0, 0, false, 9, 0, -1, 9, 5, kNone, 0, 0, false, 0, 9, 0, false, true},
    {"09:00 alarm at 08:59, warning starts today", 0, 0, false, 9, 0, -1, 9, 5, kNone, 0, 0, false, 0, 8, 59, false, false},
    {"09:00 alarm later in the day, not yet dismissed", 0, 0, false, 9, 0, -1, 9, 5, kNone, 0, 0, false, 0, 17, 30, false, true},
    {"09:00 alarm dismissed at 09:05, asked at 09:06", 0, 0, false, 9, 0, 0, 9, 5, kNone, 0, 0, false, 0, 9, 6, false, false},
    {"dismissed alarm shown by the alarm list", 0, 0, false, 9, 0, 0, 9, 5, kNone, 0, 0, true, 0, 9, 6, true, true},
    {"alarm list does not show an alarm still to come", 0, 0, false, 9, 0, -1, 9, 5, kNone, 0, 0, true, 0, 8, 0, true, false},
    {"dismissed yesterday, fires again today at 09:00", 0, 3, false, 9, 0, -1, 9, 5, kNone, 0, 0, false, 0, 9, 0, false, true},
    {"start-up check does not fire a time alarm early", 0, 0, false, 9, 0, -1, 9, 5, kNone, 0, 0, true, 0, 8, 0, false, false},
    // catch-up of yesterday's missed alarm
    {"missed yesterday while in warning: catch-up", 2, 3, false, 9, 0, -2, 9, 5, kNone, 0, 0, false, 0, 7, 0, false, true},
    {"missed yesterday, warning started only today", 2, 2, false, 9, 0, -9, 9, 5, kNone, 0, 0, false, 0, 7, 0, false, false},
    {"yesterday's alarm was dismissed after its time", 2, 3, false, 9, 0, -1, 9, 5, kNone, 0, 0, false, 0, 7, 0, false, false},
    {"yesterday's alarm was dismissed before its time", 2, 3, false, 9, 0, -1, 8, 0, kNone, 0, 0, false, 0, 7, 0, false, true},
    {"overdue birthday keeps catching up", -3, 3, false, 9, 0, -2, 9, 5, kNone, 0, 0, false, 0, 7, 0, false, true},
    {"stamp already today before the alarm time", 2, 3, false, 9, 0, 0, 6, 0, kNone, 0, 0, false, 0, 7, 0, false, false},
    // snooze
    {"snooze moment not reached", 0, 0, false, -1, 0, 0, 9, 0, 0, 14, 0, false, 0, 13, 59, false, false},
    {"snooze moment reached", 0, 0, false, -1, 0, 0, 9, 0, 0, 14, 0, false, 0, 14, 0, false, true},
    {"snooze moment passed", 0, 0, false, -1, 0, 0, 9, 0, 0, 14, 0, false, 0, 18, 0, false, true},
    {"snooze of a time alarm, dismissed after its time", 0, 0, false, 9, 0, 0, 9, 0, 0, 9, 10, false, 0, 9, 10, false, true},
    {"snooze of a time alarm, not yet", 0, 0, false, 9, 0, 0, 9, 0, 0, 9, 10, false, 0, 9, 9, false, false},
    {"snooze across midnight, before it", 1, 1, false, -1, 0, 0, 23, 30, 1, 1, 30, false, 0, 23, 59, false, false},
    {"snooze across midnight, reached", 1, 1, false, -1, 0, 0, 23, 30, 1, 1, 30, false, 1, 1, 30, false, true},
};

TEST(AlarmFiring, Matrix) {
    test::TestEnv te;
    for (const FiringCase& c : kFiring) {
        SCOPED_TRACE(c.what);
        // Each case builds a fresh one-time event with uniqueId 1 on the occurrence date.
        StoredEvent s = oneTime(day(c.occurrence));
        s.ev.alarmDaysPrior = c.daysPrior;
        s.ev.alarmAtStartup = c.atStartup;
        // A negative alarmHour in the table means no time alarm, so alarmAtTime follows from the
        // hour's sign.
        s.ev.alarmAtTime = c.alarmHour >= 0;
        s.ev.alarmHour = c.alarmHour;
        s.ev.alarmMinute = c.alarmMinute;
        // The stamp is written for every case, including start-up and snooze rows, so firesAt
        // always sees a defined last dismissal.
        stamp(s.ev, day(c.stampDay), c.stampHour, c.stampMinute);
        DueItem item;
        item.eventKey = 1;
        // Without a snooze the DueItem keeps its default fields, and snoozed stays unset.
        if (c.snoozeDay != kNone) {
            Date d = day(c.snoozeDay);
            item.snoozed = 1;
            item.snoozeMonth = d.month;
            item.snoozeDay = d.day;
            item.snoozeYear = d.year;
            item.snoozeHour = c.snoozeHour;
            item.snoozeMinute = c.snoozeMinute;
        }
        // Field order is startup flag, hour, minute, date. startupCheck marks the check made right
        // after start-up.
        AlarmMoment at{c.startupCheck, c.checkHour, c.checkMinute, day(c.checkDay)};
        // The last argument is the alarm list's show-all mode. Under it an alarm already dismissed
        // today fires again, but one still to come does not.
        EXPECT_EQ(firesAt(s, item, at, c.showAll), c.fires);
    }
}

// The 09:00 snooze moment has passed by the 10:00 check. Only the snoozed flag, left at its
// default here, makes firesAt look at those fields.
TEST(AlarmFiring, ASnoozeMomentWithoutTheSnoozedFlagDoesNotFire) {
    test::TestEnv te;
    StoredEvent s = oneTime(kToday);
    DueItem item;
    // The comma operator sets several fields in one statement.
    item.snoozeMonth = 6, item.snoozeDay = 15, item.snoozeYear = 2024;
    item.snoozeHour = 9, item.snoozeMinute = 0;
    EXPECT_FALSE(firesAt(s, item, AlarmMoment{false, 10, 0, kToday}, false));
}

// ---- Which events are due -------------------------------------------------------

class DueListTest : public ::testing::Test {
protected:
    test::TestEnv te;
    EventTable table;
    AlarmScheduler sched;

    // Auto-acknowledgment is turned off so events without alarms keep the ack dates the tests give
    // them. The empty AlarmHost means the scheduler calls back into nothing.
    void SetUp() override {
        te.clock.set(6, 15, 2024, 8, 0);
        te.settings.ints["prompts/autoacknoalrm"] = 0;
        sched.attach(table, AlarmHost{});
    }
    // The ack argument replaces the previous-day date that oneTime writes. alarm sets only the
    // start-up alarm. The return value is the event's index in the table.
    int32_t add(const Date& on, int daysPrior, const Date& ack, bool alarm = true) {
        StoredEvent s = oneTime(on);
        s.ev.alarmDaysPrior = daysPrior;
        s.ev.alarmAtStartup = alarm;
        s.ev.setAckThroughDate(ack);
        return addEvent(table, s.ev, "", {});
    }
    // Collects the eventIndex of each due item in due-list order, for comparison with the case
    // positions.
    std::vector<int32_t> dueIndexes() const {
        std::vector<int32_t> out;
        for (const DueItem& i : sched.dueList().items()) out.push_back(i.eventIndex);
        return out;
    }
};

// "In three days, three days prior" starts its warning today and is due. "In four days" starts
// tomorrow, so it is not due yet.
TEST_F(DueListTest, WarningStartAndAcknowledgment) {
    struct Case {
        const char* what;
        int occurrence, daysPrior, ack;
        bool due;
    } cases[] = {
        {"today", 0, 0, -1, true},
        {"in three days, three days prior", 3, 3, -1, true},
        {"in four days, three days prior", 4, 3, -1, false},
        {"overdue, unacknowledged", -5, 0, -6, true},
        {"acknowledged through the occurrence", 2, 3, 2, false},
        {"passed and acknowledged: nothing left", -5, 0, -5, false},
    };
    // The table is empty after SetUp, so each event's index equals its case position.
    for (const Case& c : cases) add(day(c.occurrence), c.daysPrior, day(c.ack));
    sched.rebuildDueList();
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < int32_t(std::size(cases)); ++i)
        if (cases[i].due) expected.push_back(i);
    EXPECT_EQ(dueIndexes(), expected);
    // The expected due indexes are 0, 1 and 3, so the third due item is case 3, the overdue one.
    // Its occurrence stays on day -5, not today, and an unsnoozed item has snoozeMonth -1.
    const DueItem& overdue = sched.dueList().items()[2];
    EXPECT_EQ(overdue.occurrence(), day(-5));
    EXPECT_EQ(overdue.acknowledgeChecked, 0);
    EXPECT_EQ(overdue.snoozeMonth, -1);
}

TEST_F(DueListTest, AcknowledgedByDefaultOnlyUpToToday) {
    // With this setting the acknowledge box starts checked only for items whose occurrence is
    // today or earlier. The occurrence two days ahead stays unchecked.
    te.settings.ints["prompts/ackdef"] = 1;
    add(day(0), 0, day(-1));
    add(day(2), 3, day(-1));
    sched.rebuildDueList();
    ASSERT_EQ(sched.dueList().count(), 2);
    EXPECT_EQ(sched.dueList().items()[0].acknowledgeChecked, 1);
    EXPECT_EQ(sched.dueList().items()[1].acknowledgeChecked, 0);
    sched.refreshDueList();   // the refresh carries the boxes over
    EXPECT_EQ(sched.dueList().items()[0].acknowledgeChecked, 1);
}

TEST_F(DueListTest, TombstonesAndEndedEventsAreNeverDue) {
    int32_t a = add(day(0), 0, day(-1));
    // Sync flags 2 marks the event as a tombstone, so it must not become due.
    table.events[size_t(a)].ev.outlookSyncFlags = 2;
    int32_t b = add(day(-3), 0, day(-10));
    // A daily event that ended on day -2 and is acknowledged through its end has no occurrence
    // left.
    table.events[size_t(b)].ev.frequency = Daily;
    table.events[size_t(b)].ev.endMonth = day(-2).month;
    table.events[size_t(b)].ev.endDay = day(-2).day;
    table.events[size_t(b)].ev.endYear = day(-2).year;
    table.events[size_t(b)].ev.setAckThroughDate(day(-2));
    sched.rebuildDueList();
    EXPECT_TRUE(sched.dueList().empty());
    // An empty due list gives this fixed tray text rather than an empty tip.
    EXPECT_EQ(sched.trayTip(), "<No Due Events>");
}

// Automatic acknowledgment moves an event without alarms to "through yesterday", forward or
// backward. A pin keeps a date at or after yesterday, but a pin whose date has passed is moved and
// cleared. Events with alarms, or a disabled setting, keep their dates.
TEST_F(DueListTest, AutomaticAcknowledgmentAndPins) {
    struct Case {
        const char* what;
        bool alarm, pinned;
        int ack;
        bool setting;
        int ackAfter;
        bool pinnedAfter;
    } cases[] = {
        {"no alarm: through yesterday", false, false, -10, true, -1, false},
        {"no alarm: moved backwards", false, false, 7, true, -1, false},
        {"pinned ahead: kept", false, true, 7, true, 7, true},
        {"pinned at yesterday: kept", false, true, -1, true, -1, true},
        {"pinned and passed: yesterday, unpinned", false, true, -2, true, -1, false},
        {"events with alarms are left alone", true, false, -10, true, -10, false},
        {"setting off", false, false, -10, false, -10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing per case lets each case start from an empty table.
        table.clear();
        te.settings.ints["prompts/autoacknoalrm"] = c.setting;
        // A daily event begun 20 days ago always has an occurrence on or before yesterday to
        // acknowledge through.
        int32_t i = add(day(-20), 0, day(c.ack), c.alarm);
        table.events[size_t(i)].ev.frequency = Daily;
        table.events[size_t(i)].ev.ackPinned = c.pinned;
        sched.rebuildDueList();
        const Event& ev = table.events[size_t(i)].ev;
        EXPECT_EQ(ev.ackThroughDate(), day(c.ackAfter));
        EXPECT_EQ(ev.ackPinned, c.pinnedAfter);
    }
}

TEST_F(DueListTest, WithAutomaticAcknowledgmentAnEventWithoutAlarmIsNeverOverdue) {
    te.settings.ints["prompts/autoacknoalrm"] = 1;
    // Both events are overdue since day -3. Auto-acknowledgment moves only the event without an
    // alarm past its occurrence, so only index 1 stays due.
    add(day(-3), 0, day(-4), false);
    add(day(-3), 0, day(-4), true);
    sched.rebuildDueList();
    EXPECT_EQ(dueIndexes(), std::vector<int32_t>{1});
}

// ---- Tray tip ----------------------------------------------------------------------

TEST(TrayTip, Packing) {
    // Worked lengths: 63+1+63 is 127 and fits whole. 115 plus "\n+ 1 more..." (12) is 127. 120
    // plus "\nabcdefgh" would be 129, so only "\n..." follows. A 200-character first line gives
    // the count summary instead.
    const std::string n30(30, 'k'), n50(50, 'n'), n63(63, 'm'), n115(115, 'w'), n120(120, 'x'),
        n125(125, 'y'), n200(200, 'z');
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string tip;
    } cases[] = {
        {"nothing due", {}, "<No Due Events>"},
        {"two lines", {"Anna", "Ben"}, "Anna\nBen"},
        {"exactly 127", {n63, n63}, n63 + "\n" + n63},
        {"a first line too long", {n200, "a", "b"}, "3 events due today..."},
        {"more than fits", {n50, n50, n30, "b"}, n50 + "\n" + n50 + "\n+ 2 more..."},
        {"the count just fits", {n115, n30}, n115 + "\n+ 1 more..."},
        {"only dots fit", {n120, "abcdefgh"}, n120 + "\n..."},
        {"no room for the dots", {n125, "abcd"}, n125.substr(0, 124) + "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string tip = packTrayTip(c.lines);
        EXPECT_EQ(tip, c.tip);
        // Each packed tip, whatever fallback it took, must stay within kTrayTipLimit.
        EXPECT_LE(tip.size(), kTrayTipLimit);
    }
    // "\n+ 1 more..." needs 12 characters: after 116 only "\n..." fits.
    std::string n116(116, 'q');
    // 116 + 12 = 128 is one too many for the count line, so the tip ends at 116 + 4 = 120.
    EXPECT_EQ(packTrayTip({n116, "0123456789abcdef"}), n116 + "\n...");
}

TEST_F(DueListTest, TrayTipOrderAndTimes) {
    // Gives each new event a name and a start time in minutes after midnight. -1 leaves it
    // untimed. Five days prior with an ack on day -6 makes every event due.
    auto named = [&](const Date& on, const char* name, int startMinute) {
        int32_t i = add(on, 5, day(-6));
        Event& ev = table.events[size_t(i)].ev;
        std::snprintf(ev.name, sizeof ev.name, "%s", name);
        ev.timed = startMinute >= 0;
        ev.startHour = startMinute >= 0 ? startMinute / 60 : 0;
        ev.startMinute = startMinute >= 0 ? startMinute % 60 : 0;
        return i;
    };
    named(day(1), "Late meeting", 14 * 60);
    named(day(1), "early meeting", 9 * 60 + 5);
    named(day(1), "birthday", -1);
    named(day(0), "Zoe", -1);
    named(day(1), "Anna", -1);
    sched.rebuildDueList();
    // Today's item comes first. Tomorrow's untimed items follow in name order, and the timed ones
    // come last by start time, each with a 12-hour time prefix.
    EXPECT_EQ(sched.trayTip(),
              "Zoe\nAnna\nbirthday\n(9:05 AM) early meeting\n(2:00 PM) Late meeting");
    te.settings.ints["alarmlist/showtimeinname"] = 0;
    // items()[0] is the first event added, "Late meeting". Once an item has an owner window it
    // leaves the tip, and the setting also drops the time prefixes.
    sched.dueList().items()[0].ownerWindow = reinterpret_cast<void*>(1);   // shown elsewhere
    // Recomputes the tip from the current due list without rebuilding it.
    sched.updateDueTrayTip();
    EXPECT_EQ(sched.trayTip(), "Zoe\nAnna\nbirthday\nearly meeting");
}

TEST_F(DueListTest, TrayTipOnlyOnceTheIconExists) {
    int32_t i = add(day(0), 0, day(-1));
    std::snprintf(table.events[size_t(i)].ev.name, 256, "Event");
    std::vector<std::string> tips;
    bool icon = false;
    AlarmHost host;
    host.trayIconExists = [&] { return icon; };
    host.setTrayTip = [&](const std::string& t) { tips.push_back(t); };
    // Replaces the empty host from SetUp, so the tip callbacks are seen.
    sched.attach(table, host);
    sched.rebuildDueList();
    // While trayIconExists returns false, setTrayTip is never called.
    EXPECT_TRUE(tips.empty());
    // Kept for the icon that is added later.
    EXPECT_EQ(sched.trayTip(), "Event");
    icon = true;
    sched.rebuildDueList();
    // After the icon appears, the next rebuild pushes the tip exactly once.
    EXPECT_EQ(tips, std::vector<std::string>{"Event"});
}

// ---- Snooze text -----------------------------------------------------------------------

TEST(SnoozeText, Parsing) {
    // Accepted: a positive number, optionally followed by "minutes" or "hours" in any case, with
    // surrounding blanks and newlines allowed. Rejected: signs, zero, words, abbreviations,
    // combined units and trailing text. The cap is 99 days: 142560 is 99*24*60 minutes and 2376 is
    // 99*24 hours.
    struct Case {
        const char* text;
        bool ok;
        int hours, minutes;
    } cases[] = {
        {"45", true, 0, 45},
        {"90", true, 0, 90},
        {"90 minutes", true, 0, 90},
        {"  10 \t Minutes ", true, 0, 10},
        {"2 hours", true, 2, 0},
        {"1 HOUR", true, 1, 0},
        {"5 minutes", true, 0, 5},
        {"1 hour 30 minutes", false, 0, 0},
        {"2 days", false, 0, 0},
        {"45 mins", false, 0, 0},
        {"0 minutes", false, 0, 0},
        {"", false, 0, 0},
        {"ten minutes", false, 0, 0},
        {"-5", false, 0, 0},
        {"99999999999 minutes", false, 0, 0},
        {"142560", true, 0, 142560},            // 99 days
        {"142561 minutes", false, 0, 0},
        {"2376 hours", true, 2376, 0},          // 99 days
        {"2377 hours", false, 0, 0},
        {"2147483647 hours", false, 0, 0},
        {"3\n\nhours", true, 3, 0},
        {"+5", false, 0, 0},
        {"12abc", false, 0, 0},
        {"5 minutes and 2 hours", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both outputs start at -1, so an accepted parse must write both hours and minutes. The
        // outputs are checked only on success.
        int32_t h = -1, m = -1;
        ASSERT_EQ(parseSnoozeText(c.text, h, m), c.ok);
        if (c.ok) {
            EXPECT_EQ(h, c.hours);
            EXPECT_EQ(m, c.minutes);
        }
    }
}

}  // namespace
}  // namespace tavrin
