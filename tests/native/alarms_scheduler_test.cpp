// The alarm check minute by minute with a fake clock and fake alarm windows:
// when windows open, what Close and Snooze do to the events and the file, the
// acknowledgment commands, the reset and the start-up checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/alarms/alarm_scheduler.h"
#include "common/calendar_file.h"
#include "support/test_env.h"

namespace tavrin {
namespace {

// Same reference day as the SetUp clock, so the first tick on kToday needs only a new time.
constexpr Date kToday{6, 15, 2024};
Date day(int offset) { return addDays(kToday, offset); }

// What one fake alarm window saw.
struct ShownWindow {
    AlarmWindowHandle handle;
    AlarmWindowMode mode;
    std::vector<uint32_t> keys;
};

class AlarmCheck : public ::testing::Test {
protected:
    test::TestEnv te;
    EventTable table;
    AlarmScheduler sched;
    // Filled in opening order, so its size counts every window opened so far.
    std::vector<ShownWindow> windows;
    int saves = 0;
    int viewRefreshes = 0;
    int exitRequests = 0;
    // The value the fake requestExit returns. false plays a user who cancels the exit.
    bool exitAccepted = true;
    // What the user does in an open window; by default Close.
    std::function<void(AlarmWindowHandle)> user = [this](AlarmWindowHandle w) {
        // Zero hours, zero minutes and no snooze make a plain Close. The window is then reported
        // gone, so its items lose their owner.
        sched.dismissWindowItems(w, 0, 0, false);
        sched.alarmWindowClosed(w);
    };

    // The clock starts at 08:00 on kToday. Auto-acknowledgment is off so events keep the ack dates
    // set by the helpers.
    void SetUp() override {
        te.clock.set(6, 15, 2024, 8, 0);
        te.settings.ints["prompts/autoacknoalrm"] = 0;
        sched.attach(table, host());
    }

    // Each callback only records or counts. openAlarmWindow runs the whole window life at once:
    // register, claim, finish the check, then the user action, the way a modal window would block.
    AlarmHost host() {
        AlarmHost h;
        h.openAlarmWindow = [this](AlarmWindowMode mode) {
            // Handles are 1, 2, 3… in opening order: never null and unique within one test.
            auto w = reinterpret_cast<AlarmWindowHandle>(uintptr_t(windows.size() + 1));
            // The window is registered before it claims items, so the scheduler knows the owner it
            // hands items to.
            sched.alarmWindowOpened(w);
            ShownWindow shown{w, mode, {}};
            // Claims at the scheduler's own check moment. The user mode passes the show-all flag,
            // and the returned due-list indexes are turned into event keys.
            for (int32_t i : sched.claimFiringItems(w, sched.checkMoment(), mode == ModeUser))
                shown.keys.push_back(sched.dueList().items()[size_t(i)].eventKey);
            windows.push_back(shown);
            // Marks the check as finished before the user acts, so ticks made from inside the
            // window start new checks.
            sched.alarmCheckFilled();
            if (user) user(w);
        };
        // The comma operator counts the save and reports success.
        h.saveCalendar = [this](const EventTable&) { return ++saves, true; };
        h.refreshViews = [this] { ++viewRefreshes; };
        h.requestExit = [this] { return ++exitRequests, exitAccepted; };
        return h;
    }

    // A daily event from ten days ago with a time alarm, acknowledged through yesterday.
    int32_t timedAlarm(int hour, int minute, const char* name = "Alarm") {
        StoredEvent s;
        // Starts ten days back, so daily occurrences run through today. The stamp of yesterday
        // 23:00 falls after yesterday's alarm time, so nothing is caught up from yesterday.
        newEvent(s, day(-10).month, day(-10).day, day(-10).year, -1);
        std::snprintf(s.ev.name, sizeof s.ev.name, "%s", name);
        s.ev.type = Scheduled;
        s.ev.frequency = Daily;
        s.ev.alarmAtStartup = 0;
        s.ev.alarmAtTime = 1;
        s.ev.alarmHour = hour;
        s.ev.alarmMinute = minute;
        s.ev.alarmDaysPrior = 0;
        s.ev.setAckThroughDate(day(-1));
        stampAt(s.ev, day(-1), 23, 0);
        return addEvent(table, s.ev, "", {});
    }
    // A one-time event on the date with a start-up alarm.
    int32_t startupAlarm(const Date& on, int daysPrior = 0, const Date* ack = nullptr) {
        StoredEvent s;
        newEvent(s, on.month, on.day, on.year, -1);
        s.ev.type = Scheduled;
        s.ev.frequency = OneTime;
        s.ev.alarmAtStartup = 1;
        s.ev.alarmAtTime = 0;
        s.ev.alarmDaysPrior = daysPrior;
        // Without an ack argument the event is acknowledged through the day before its occurrence,
        // leaving that occurrence unacknowledged.
        s.ev.setAckThroughDate(ack ? *ack : previousDay(on));
        stampAt(s.ev, day(-1), 23, 0);
        return addEvent(table, s.ev, "", {});
    }
    static void stampAt(Event& ev, const Date& d, int h, int m) {
        ev.ackStampMonth = d.month, ev.ackStampDay = d.day, ev.ackStampYear = d.year;
        ev.ackStampHour = h, ev.ackStampMinute = m;
    }
    // Ticks once at the given local time.
    void tickAt(const Date& d, int h, int m) {
        te.clock.set(d.month, d.day, d.year, h, m);
        // The scheduler reads the fake clock set just above.
        sched.alarmTick();
    }
    Event& ev(int32_t i) { return table.events[size_t(i)].ev; }
    // The event key used throughout the due list is the event's uniqueId.
    uint32_t key(int32_t i) { return uint32_t(ev(i).uniqueId); }
    // Null when the event has no due item, for example once it is fully acknowledged.
    const DueItem* item(int32_t i) { return sched.dueList().find(key(i)); }
};

TEST_F(AlarmCheck, ANineOClockAlarmOpensAtNineAndNotBefore) {
    int32_t a = timedAlarm(9, 0);
    sched.rebuildDueList();
    user = nullptr;   // the window stays open
    tickAt(kToday, 8, 58);
    tickAt(kToday, 8, 59);
    EXPECT_TRUE(windows.empty());
    tickAt(kToday, 9, 0);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].mode, ModeCheck);
    EXPECT_EQ(windows[0].keys, std::vector<uint32_t>{key(a)});
    // The check finished when the window was filled, even though the window is still open.
    EXPECT_FALSE(sched.checkInProgress());
    // Shown in the open window: a later check offers it to no other.
    tickAt(kToday, 9, 1);
    EXPECT_EQ(windows.size(), 1u);
}

TEST_F(AlarmCheck, ClosingWithTheBoxCheckedAcknowledgesAndSavesTheFile) {
    test::TempDir dir;
    const std::string path = dir.file("mydata.bdy");
    AlarmHost h = host();
    h.saveCalendar = [&](const EventTable& t) { return saveCalendar(t, path); };
    sched.attach(table, h);
    int32_t a = timedAlarm(9, 0);
    sched.rebuildDueList();
    user = [&](AlarmWindowHandle w) {
        // windows.back() is this window: openAlarmWindow stores it before calling the user action.
        sched.setAcknowledgeChecked(windows.back().keys[0], true);
        sched.dismissWindowItems(w, 0, 0, false);
        sched.alarmWindowClosed(w);
    };
    tickAt(kToday, 9, 0);
    ASSERT_EQ(windows.size(), 1u);
    // The dismissal acknowledged today's occurrence and removed the item, and the file read back
    // holds the same date and the 09:00 stamp.
    EXPECT_EQ(ev(a).ackThroughDate(), kToday);
    EXPECT_EQ(sched.dueList().find(key(a)), nullptr);
    EventTable back;
    ASSERT_TRUE(loadCalendar(back, path, false));
    ASSERT_EQ(back.count(), 1);
    EXPECT_EQ(back.events[0].ev.ackThroughDate(), kToday);
    EXPECT_EQ(back.events[0].ev.ackStampHour, 9);
}

TEST_F(AlarmCheck, ClosedUncheckedFiresOncePerDay) {
    timedAlarm(9, 0);
    sched.rebuildDueList();
    // Closing without the box stamps today at 09:00. Later checks today see that stamp and stay
    // quiet.
    tickAt(kToday, 9, 0);   // closed at 09:00 without acknowledging
    tickAt(kToday, 9, 5);
    tickAt(kToday, 23, 59);
    EXPECT_EQ(windows.size(), 1u);
    tickAt(day(1), 0, 0);
    // The main window's housekeeping for a new date, run after the midnight tick.
    sched.dateChanged();
    tickAt(day(1), 8, 59);
    EXPECT_EQ(windows.size(), 1u);
    tickAt(day(1), 9, 0);
    EXPECT_EQ(windows.size(), 2u);
}

TEST_F(AlarmCheck, OneCheckPerMinute) {
    int32_t a = timedAlarm(9, 0);
    sched.rebuildDueList();
    // The window closes without dismissing, so no stamp is written.
    user = [&](AlarmWindowHandle w) { sched.alarmWindowClosed(w); };   // no dismissal
    tickAt(kToday, 9, 0);
    // A second tick within the same minute, at :30, makes no new check.
    te.clock.local.second = 30;
    sched.alarmTick();
    EXPECT_EQ(windows.size(), 1u);
    tickAt(kToday, 9, 1);   // the window went without a dismissal: it fires again
    EXPECT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[1].keys, std::vector<uint32_t>{key(a)});
}

TEST_F(AlarmCheck, StartupAlarmsFireAtTheFirstCheckOnly) {
    // Occurrence in 2 days with 3 days prior: in warning today. At 08:00 only the start-up alarm
    // fires, since the time alarm waits for 09:00.
    int32_t s = startupAlarm(day(2), 3);
    timedAlarm(9, 0);
    sched.rebuildDueList();
    sched.armStartupCheck();
    user = nullptr;
    tickAt(kToday, 8, 0);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].keys, std::vector<uint32_t>{key(s)});
    EXPECT_TRUE(sched.checkMoment().startup);
    sched.alarmWindowClosed(windows[0].handle);   // gone without dismissal
    // The start-up check was used by the 08:00 tick, so a start-up alarm closed without dismissal
    // does not return at 08:01.
    tickAt(kToday, 8, 1);
    EXPECT_EQ(windows.size(), 1u);
    EXPECT_FALSE(sched.checkMoment().startup);
}

TEST_F(AlarmCheck, NothingIsCheckedWhileSomethingElseOwnsTheData) {
    startupAlarm(kToday);
    sched.rebuildDueList();
    sched.armStartupCheck();
    bool dialogOpen = true;
    // While the host reports something else busy, and then while each sync or download flag is
    // set, the ticks do nothing.
    sched.host().otherBusy = [&] { return dialogOpen; };
    tickAt(kToday, 8, 0);
    dialogOpen = false;
    for (bool* flag : {&env().busy.outlookSync, &env().busy.googleSync,
                       &env().busy.subscriptionDownload}) {
        *flag = true;
        sched.alarmTick();
        *flag = false;
    }
    EXPECT_TRUE(windows.empty());
    sched.alarmTick();   // the start-up check was kept for the first real check
    ASSERT_EQ(windows.size(), 1u);
}

TEST_F(AlarmCheck, QuitAfterTheStartupCheck) {
    startupAlarm(kToday);
    sched.rebuildDueList();
    sched.armStartupCheck();
    sched.setQuitAfterStartupCheck(true);
    // The start-up check opens its window and then asks to exit once. The check stays in progress,
    // so later ticks do nothing.
    tickAt(kToday, 8, 0);
    EXPECT_EQ(windows.size(), 1u);
    EXPECT_EQ(exitRequests, 1);
    EXPECT_TRUE(sched.checkInProgress());   // the program is ending
    tickAt(kToday, 8, 1);
    EXPECT_EQ(exitRequests, 1);
}

TEST_F(AlarmCheck, ACancelledQuitLetsTheChecksGoOn) {
    timedAlarm(9, 0);
    sched.rebuildDueList();
    sched.armStartupCheck();
    sched.setQuitAfterStartupCheck(true);
    exitAccepted = false;
    // The 09:00 alarm does not fire at 08:00, so the exit is asked at once. Cancelling it clears
    // both the check and the quit request.
    tickAt(kToday, 8, 0);   // nothing fired: exit at once, which the user cancels
    EXPECT_EQ(exitRequests, 1);
    EXPECT_FALSE(sched.checkInProgress());
    EXPECT_FALSE(sched.quitAfterStartupCheck());
    tickAt(kToday, 9, 0);
    EXPECT_EQ(windows.size(), 1u);
    EXPECT_EQ(exitRequests, 1);
}

TEST_F(AlarmCheck, AnItemFiringWhileAWindowIsOpenOpensASecondWindow) {
    int32_t a = timedAlarm(9, 0, "first");
    int32_t b = timedAlarm(9, 2, "second");
    sched.rebuildDueList();
    // The first window is modal: the timer goes on ticking inside it.
    user = [&](AlarmWindowHandle w) {
        if (windows.size() == 1) {
            tickAt(kToday, 9, 1);
            tickAt(kToday, 9, 2);
            EXPECT_EQ(sched.alarmWindowCascade(), 2);
        }
    };
    tickAt(kToday, 9, 0);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].keys, std::vector<uint32_t>{key(a)});
    EXPECT_EQ(windows[1].keys, std::vector<uint32_t>{key(b)});
    EXPECT_EQ(sched.openAlarmWindowCount(), 2);
    // Closing both windows brings the open count and the cascade back to zero.
    sched.alarmWindowClosed(windows[1].handle);
    sched.alarmWindowClosed(windows[0].handle);
    EXPECT_EQ(sched.openAlarmWindowCount(), 0);
    EXPECT_EQ(sched.alarmWindowCascade(), 0);
}

TEST_F(AlarmCheck, SnoozeBringsATimedAlarmBack) {
    int32_t a = timedAlarm(9, 0);
    sched.rebuildDueList();
    user = [&](AlarmWindowHandle w) {
        // Snoozes for 10 minutes: 09:00 + 0:10 gives a 09:10 snooze moment. The ack date does not
        // move, but the change is saved once.
        sched.dismissWindowItems(w, 0, 10, true);
        sched.alarmWindowClosed(w);
    };
    tickAt(kToday, 9, 0);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(item(a)->snoozed, 1);
    EXPECT_EQ(item(a)->snoozeHour, 9);
    EXPECT_EQ(item(a)->snoozeMinute, 10);
    EXPECT_EQ(ev(a).ackThroughDate(), day(-1));
    EXPECT_EQ(saves, 1);
    tickAt(kToday, 9, 9);
    EXPECT_EQ(windows.size(), 1u);
    tickAt(kToday, 9, 10);
    EXPECT_EQ(windows.size(), 2u);
}

// Worked example: 5000 minutes is 3 days 11:20, so 08:00 becomes 19:20 on day 3. Moments roll over
// midnight, the year end and 29 February 2024. Hours and minutes as large as INT32_MAX are capped
// at 99 days.
TEST_F(AlarmCheck, SnoozeMoments) {
    struct Case {
        Date now;
        int hour, minute, snoozeHours, snoozeMinutes;
        Date at;
        int atHour, atMinute;
    } cases[] = {
        {kToday, 23, 30, 2, 0, day(1), 1, 30},
        {kToday, 10, 0, 0, 90, kToday, 11, 30},
        {kToday, 23, 59, 0, 1, day(1), 0, 0},
        {{12, 31, 2024}, 23, 0, 8, 0, {1, 1, 2025}, 7, 0},
        {{2, 28, 2024}, 23, 30, 1, 0, {2, 29, 2024}, 0, 30},
        {kToday, 8, 0, 0, 5000, day(3), 19, 20},
        {kToday, 8, 0, 2376, 0, day(99), 8, 0},
        {kToday, 8, 0, INT32_MAX, INT32_MAX, day(99), 8, 0},   // bounded at 99 days
    };
    for (const Case& c : cases) {
        table.clear();
        int32_t s = startupAlarm(c.now);
        te.clock.set(c.now.month, c.now.day, c.now.year, c.hour, c.minute);
        sched.rebuildDueList();
        // Claims under a handle that was never registered as open, just enough for
        // dismissWindowItems to find the item.
        sched.claimFiringItems(reinterpret_cast<AlarmWindowHandle>(7),
                               AlarmMoment{true, c.hour, c.minute, c.now}, false);
        sched.dismissWindowItems(reinterpret_cast<AlarmWindowHandle>(7), c.snoozeHours,
                                 c.snoozeMinutes, true);
        const DueItem* i = item(s);
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(i->snoozed, 1);
        EXPECT_EQ((Date{i->snoozeMonth, i->snoozeDay, i->snoozeYear}), c.at);
        EXPECT_EQ(i->snoozeHour, c.atHour);
        EXPECT_EQ(i->snoozeMinute, c.atMinute);
    }
}

TEST_F(AlarmCheck, RefreshAndRebuildKeepTheSnooze) {
    int32_t s = startupAlarm(kToday);
    sched.rebuildDueList();
    auto w = reinterpret_cast<AlarmWindowHandle>(7);
    sched.claimFiringItems(w, AlarmMoment{true, 8, 0, kToday}, false);
    // A one-hour snooze at 08:00 sets a 09:00 moment, which must survive both the refresh and the
    // rebuild.
    sched.dismissWindowItems(w, 1, 0, true);
    sched.refreshDueList();
    EXPECT_EQ(item(s)->snoozed, 1);
    sched.rebuildDueList();   // an edit, a delete, an import
    EXPECT_EQ(item(s)->snoozed, 1);
    EXPECT_EQ(item(s)->snoozeHour, 9);
    user = nullptr;
    tickAt(kToday, 8, 59);
    EXPECT_TRUE(windows.empty());
    // The start-up-only event fires at 09:00 because of the snooze, since no start-up check was
    // armed.
    tickAt(kToday, 9, 0);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].keys, std::vector<uint32_t>{key(s)});
}

// A snooze set late in the evening fires after midnight at its moment,
// whatever rebuilds the change of date and edits bring meanwhile.
TEST_F(AlarmCheck, ASnoozeSurvivesMidnight) {
    struct Case {
        const char* what;
        int hour, minute, snoozeHours, snoozeMinutes;
        int atHour, atMinute;   // the next day
        bool editAfterMidnight;
    } cases[] = {
        {"two hours at 23:30", 23, 30, 2, 0, 1, 30, false},
        {"ninety minutes at 23:45, an edit at night", 23, 45, 0, 90, 1, 15, true},
        {"one minute at 23:59", 23, 59, 0, 1, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        table.clear();
        windows.clear();
        // Each case gets a fresh table and window record. The lambdas capture this, so a new
        // host() is attached.
        sched.attach(table, host());
        int32_t a = timedAlarm(c.hour, c.minute);
        sched.rebuildDueList();
        user = [&](AlarmWindowHandle w) {
            sched.dismissWindowItems(w, c.snoozeHours, c.snoozeMinutes, true);
            sched.alarmWindowClosed(w);
        };
        tickAt(kToday, c.hour, c.minute);
        ASSERT_EQ(windows.size(), 1u);
        user = nullptr;
        // The main window's housekeeping on the new date.
        te.clock.set(day(1).month, day(1).day, day(1).year, 0, 0);
        sched.dateChanged();
        if (c.editAfterMidnight) sched.rebuildDueList();
        ASSERT_NE(item(a), nullptr);
        EXPECT_EQ(item(a)->snoozed, 1);
        // The minute just before the snooze moment. For the 00:00 moment it is -1, so that tick is
        // skipped.
        int before = c.atHour * 60 + c.atMinute - 1;
        if (before >= 0) tickAt(day(1), before / 60, before % 60);
        EXPECT_EQ(windows.size(), 1u);
        tickAt(day(1), c.atHour, c.atMinute);
        ASSERT_EQ(windows.size(), 2u);
        EXPECT_EQ(windows[1].keys, std::vector<uint32_t>{key(a)});
    }
}

TEST_F(AlarmCheck, AnAcknowledgedOccurrenceEndsItsSnooze) {
    int32_t s = startupAlarm(kToday);
    sched.rebuildDueList();
    auto w = reinterpret_cast<AlarmWindowHandle>(7);
    sched.claimFiringItems(w, AlarmMoment{true, 8, 0, kToday}, false);
    sched.dismissWindowItems(w, 1, 0, true);
    // A daily event with 1 day prior puts tomorrow's occurrence in warning today.
    ev(s).frequency = Daily;   // tomorrow's occurrence is due at once
    ev(s).alarmDaysPrior = 1;
    // Acknowledging today moves the item to tomorrow's occurrence. The new occurrence starts
    // without the old snooze.
    sched.acknowledgeOccurrence(s, kToday);
    ASSERT_NE(item(s), nullptr);
    EXPECT_EQ(item(s)->occurrence(), day(1));
    EXPECT_EQ(item(s)->snoozed, 0);
}

TEST_F(AlarmCheck, AcknowledgingAnOverdueItemAcknowledgesThroughYesterday) {
    Date ack = day(-6);
    int32_t s = startupAlarm(day(-5), 0, &ack);
    int32_t u = startupAlarm(day(2), 3);
    sched.rebuildDueList();
    auto w = reinterpret_cast<AlarmWindowHandle>(7);
    sched.alarmWindowOpened(w);
    ASSERT_EQ(sched.claimFiringItems(w, AlarmMoment{true, 8, 0, kToday}, false).size(), 2u);
    // Both boxes are checked. The overdue item is acknowledged through yesterday, not just its own
    // day -5, while the upcoming one is acknowledged through its occurrence on day 2. Both happen
    // with one save and one view refresh.
    sched.setAcknowledgeChecked(key(s), true);
    sched.setAcknowledgeChecked(key(u), true);
    sched.dismissWindowItems(w, 0, 0, false);
    EXPECT_EQ(ev(s).ackThroughDate(), day(-1));
    EXPECT_EQ(ev(u).ackThroughDate(), day(2));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(viewRefreshes, 1);
    EXPECT_TRUE(sched.dueList().empty());
}

TEST_F(AlarmCheck, DismissingAnItemWithoutOccurrenceLeavesTheDateAlone) {
    int32_t s = startupAlarm(kToday);
    int32_t gone = startupAlarm(kToday);
    sched.rebuildDueList();
    auto w = reinterpret_cast<AlarmWindowHandle>(7);
    sched.claimFiringItems(w, AlarmMoment{true, 8, 0, kToday}, false);
    sched.setAcknowledgeChecked(key(s), true);
    sched.setAcknowledgeChecked(key(gone), true);
    // Meanwhile the event became a tombstone, the other one vanished.
    ev(s).outlookSyncFlags = 2;
    // The erased event is the last one, so index s still points at the same event.
    table.events.erase(table.events.begin() + gone);
    sched.dismissWindowItems(w, 0, 0, false);
    // The tombstone keeps its ack date yet gets the stamp hour 08 from the claim moment. The
    // vanished event does not stop the save.
    EXPECT_EQ(ev(s).ackThroughDate(), day(-1));
    EXPECT_EQ(ev(s).ackStampHour, 8);
    EXPECT_EQ(saves, 1);
}

TEST_F(AlarmCheck, AWindowOpenOverMidnightKeepsItsItems) {
    int32_t a = timedAlarm(23, 50);
    sched.rebuildDueList();
    user = nullptr;   // left open overnight
    tickAt(kToday, 23, 50);
    ASSERT_EQ(windows.size(), 1u);
    AlarmWindowHandle w = windows[0].handle;
    sched.setAcknowledgeChecked(key(a), true);
    // Ownership and the checked box survive the date change. The same alarm at 23:50 the next day
    // opens no second window.
    tickAt(day(1), 0, 0);
    sched.dateChanged();
    EXPECT_EQ(item(a)->ownerWindow, w);
    EXPECT_EQ(item(a)->acknowledgeChecked, 1);
    tickAt(day(1), 23, 50);
    EXPECT_EQ(windows.size(), 1u);   // no second window for the same alarm
    sched.dismissWindowItems(w, 0, 0, false);
    sched.alarmWindowClosed(w);
    // By the time of the dismissal the occurrence is overdue, so the ack date goes through the new
    // yesterday, which is kToday.
    EXPECT_EQ(ev(a).ackThroughDate(), kToday);   // overdue by then: through the new yesterday
    EXPECT_EQ(saves, 1);
}

TEST_F(AlarmCheck, ARebuildReleasesItemsOfWindowsThatAreGone) {
    int32_t a = startupAlarm(kToday);
    sched.rebuildDueList();
    auto w = reinterpret_cast<AlarmWindowHandle>(7);
    sched.claimFiringItems(w, AlarmMoment{true, 8, 0, kToday}, false);   // never opened
    sched.setAcknowledgeChecked(key(a), true);
    // The handle was never registered, so the rebuild frees the item and unchecks its box.
    sched.rebuildDueList();
    EXPECT_EQ(item(a)->ownerWindow, nullptr);
    EXPECT_EQ(item(a)->acknowledgeChecked, 0);
}

TEST_F(AlarmCheck, LookupsFollowTheEventsWhenTheTableIsResorted) {
    int32_t a = timedAlarm(9, 0, "b");
    timedAlarm(10, 0, "a");
    sched.rebuildDueList();
    // The ids 1 and 2 follow the order the events were added. After the swap, eventIndexOf finds
    // each one at its new position and gives -1 for an unknown id.
    std::swap(table.events[0], table.events[1]);
    EXPECT_EQ(sched.eventIndexOf(1), 1);
    EXPECT_EQ(sched.eventIndexOf(2), 0);
    EXPECT_EQ(sched.eventIndexOf(3), -1);
    user = nullptr;
    tickAt(kToday, 9, 0);
    ASSERT_EQ(windows.size(), 1u);
    // The 09:00 window holds the event now stored at index 1, the first one added.
    EXPECT_EQ(windows[0].keys, std::vector<uint32_t>{uint32_t(ev(1).uniqueId)});
    (void)a;
}

TEST_F(AlarmCheck, AlarmListShowsPassedAlarmsAgain) {
    int32_t a = timedAlarm(9, 0);
    int32_t later = timedAlarm(18, 0);
    sched.rebuildDueList();
    tickAt(kToday, 9, 0);   // closed
    te.clock.set(6, 15, 2024, 9, 30);
    user = nullptr;
    // The alarm list opens in user mode at 09:30. It shows the 09:00 alarm closed earlier but not
    // the 18:00 one still to come.
    sched.showAlarmList();
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[1].mode, ModeUser);
    EXPECT_EQ(windows[1].keys, std::vector<uint32_t>{key(a)});
    (void)later;
}

// ---- Acknowledgment commands ------------------------------------------------------------

TEST_F(AlarmCheck, ViewCommands) {
    te.clock.set(6, 15, 2024, 10, 0);
    int32_t a = timedAlarm(9, 0);
    // At 10:00 this acknowledges through today and pins the date. A second call moves on to
    // tomorrow's occurrence.
    sched.acknowledgeEvent(a);
    EXPECT_EQ(ev(a).ackThroughDate(), kToday);
    EXPECT_EQ(ev(a).ackPinned, 1);
    EXPECT_TRUE(sched.isAcknowledgedThroughToday(a));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(viewRefreshes, 1);
    sched.acknowledgeEvent(a);
    EXPECT_EQ(ev(a).ackThroughDate(), day(1));

    // Undo returns to yesterday and keeps the pin. Once the event is not acknowledged through
    // today, undo does nothing and saves nothing.
    sched.undoAcknowledgment(a);
    EXPECT_EQ(ev(a).ackThroughDate(), day(-1));
    EXPECT_EQ(ev(a).ackPinned, 1);
    EXPECT_FALSE(sched.isAcknowledgedThroughToday(a));
    int savesBefore = saves;
    sched.undoAcknowledgment(a);   // not acknowledged through today: nothing
    EXPECT_EQ(saves, savesBefore);

    ev(a).ackPinned = 0;
    sched.acknowledgeOccurrence(a, day(5));
    EXPECT_EQ(ev(a).ackThroughDate(), day(5));
    EXPECT_EQ(ev(a).ackPinned, 1);
    ev(a).ackPinned = 0;
    // Clearing at day 3 leaves the event acknowledged through day 2 and, unlike the other commands
    // here, sets no pin.
    sched.clearAcknowledgmentAt(a, day(3));
    EXPECT_EQ(ev(a).ackThroughDate(), day(2));
    EXPECT_EQ(ev(a).ackPinned, 0);
    // None of the views' commands touched the ack stamp (yesterday 23:00).
    EXPECT_EQ((Date{ev(a).ackStampMonth, ev(a).ackStampDay, ev(a).ackStampYear}), day(-1));
    EXPECT_EQ(ev(a).ackStampHour, 23);
    EXPECT_EQ(ev(a).ackStampMinute, 0);
}

// Every acknowledgment command of the views, undone after the alarm time,
// leaves today's alarm free to fire: only a window's dismissal stamps.
TEST_F(AlarmCheck, ViewCommandsDoNotSilenceTodaysAlarm) {
    struct Case {
        const char* what;
        std::function<void(AlarmScheduler&, int32_t)> acknowledge, undo;
    } cases[] = {
        {"list acknowledge, list undo",
         [](AlarmScheduler& s, int32_t i) { s.acknowledgeEvent(i); },
         [](AlarmScheduler& s, int32_t i) { s.undoAcknowledgment(i); }},
        {"several acknowledged, several undone",
         [](AlarmScheduler& s, int32_t i) { s.acknowledgeEvents({i}); },
         [](AlarmScheduler& s, int32_t i) { s.undoAcknowledgments({i}); }},
        {"occurrence acknowledged, cleared",
         [](AlarmScheduler& s, int32_t i) { s.acknowledgeOccurrence(i, kToday); },
         [](AlarmScheduler& s, int32_t i) { s.clearAcknowledgmentAt(i, kToday); }},
    };
    // The scheduler is reused across cases and makes one check per minute, so each case ticks at a
    // new minute: 10:01, 10:02, 10:03.
    int minute = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        table.clear();
        windows.clear();
        sched.attach(table, host());
        int32_t a = timedAlarm(9, 0);
        sched.rebuildDueList();
        // The acknowledgment comes at 08:30, before the 09:00 alarm, and the undo at 10:00, after
        // it.
        te.clock.set(6, 15, 2024, 8, 30);
        c.acknowledge(sched, a);
        te.clock.set(6, 15, 2024, 10, 0);
        c.undo(sched, a);
        EXPECT_EQ(ev(a).ackThroughDate(), day(-1));
        tickAt(kToday, 10, ++minute);   // one check per minute
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0].keys, std::vector<uint32_t>{key(a)});
    }
}

TEST_F(AlarmCheck, AcknowledgingSeveralEventsSavesOnce) {
    std::vector<int32_t> all;
    for (int i = 0; i < 5; ++i) all.push_back(timedAlarm(9, i));
    // Five events acknowledged in one call produce a single save.
    sched.acknowledgeEvents(all);
    EXPECT_EQ(saves, 1);
    for (int32_t i : all) EXPECT_EQ(ev(i).ackThroughDate(), kToday);
}

// ---- Reset and the start-up check of stamps -----------------------------------------------

TEST_F(AlarmCheck, ResetNeverAcknowledgesAnUnseenOccurrence) {
    // At 10:20 the overdue event keeps its day -6 date instead of jumping past its unseen
    // occurrence, and the event acknowledged ahead goes back to yesterday. Both get yesterday as
    // the e-mail date and a 10:20 stamp, with one save in all.
    te.clock.set(6, 15, 2024, 10, 20);
    Date old = day(-6), ahead = day(4);
    int32_t overdue = startupAlarm(day(-5), 0, &old);
    int32_t acked = startupAlarm(day(4), 0, &ahead);
    sched.resetAllAcknowledgments();
    EXPECT_EQ(ev(overdue).ackThroughDate(), old);
    EXPECT_EQ(ev(acked).ackThroughDate(), day(-1));
    for (int32_t i : {overdue, acked}) {
        EXPECT_EQ((Date{ev(i).emailSentMonth, ev(i).emailSentDay, ev(i).emailSentYear}), day(-1));
        EXPECT_EQ(ev(i).ackStampHour, 10);
        EXPECT_EQ(ev(i).ackStampMinute, 20);
    }
    EXPECT_EQ(saves, 1);
}

TEST_F(AlarmCheck, ResetCommandAsksFirst) {
    Date ahead = day(4);
    int32_t a = startupAlarm(day(4), 0, &ahead);
    // The first answer No leaves the date as it was. After Yes the reset runs and the views
    // refresh once.
    te.prompt.answers = {PromptAnswer::No};
    sched.resetAllAcknowledgmentsCommand();
    EXPECT_EQ(ev(a).ackThroughDate(), ahead);
    EXPECT_TRUE(te.prompt.sawText("Reset All Acknowledgments?"));
    te.prompt.answers = {PromptAnswer::Yes};
    sched.resetAllAcknowledgmentsCommand();
    EXPECT_EQ(ev(a).ackThroughDate(), day(-1));
    EXPECT_EQ(viewRefreshes, 1);
}

TEST_F(AlarmCheck, FutureNotifications) {
    int32_t a = timedAlarm(9, 0);
    // The stamp of yesterday 23:00 is in the past, so no question is shown.
    sched.checkFutureNotifications();
    EXPECT_TRUE(te.prompt.shown.empty());

    stampAt(ev(a), kToday, 8, 1);   // one minute ahead of the clock (08:00)
    std::vector<std::string> asked;
    sched.host().askFutureNotifications = [&](const std::string& text, const std::string& q) {
        asked.push_back(text);
        asked.push_back(q);
        // Answering false leaves the future stamp as it was.
        return false;
    };
    sched.checkFutureNotifications();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], "Would you like to reset all acknowledgments now?");
    EXPECT_EQ(ev(a).ackStampMinute, 1);

    sched.host().askFutureNotifications = nullptr;   // through the prompt: Yes
    sched.checkFutureNotifications();
    ASSERT_EQ(te.prompt.shown.size(), 1u);
    EXPECT_NE(te.prompt.shown[0].find("shown at a future date/time."), std::string::npos);
    // After Yes the stamp is set back to the clock's 08:00 and saved once.
    EXPECT_EQ(ev(a).ackStampMinute, 0);
    EXPECT_EQ(saves, 1);
}

TEST_F(AlarmCheck, AnUnattachedSchedulerDoesNothing) {
    // Never attached to a table: every call returns without effect, and isItemDue reports false.
    AlarmScheduler idle;
    idle.rebuildDueList();
    idle.alarmTick();
    idle.dismissWindowItems(reinterpret_cast<AlarmWindowHandle>(1), 0, 0, false);
    EXPECT_FALSE(idle.isItemDue(0, AlarmMoment{}, nullptr, true));
    EXPECT_TRUE(idle.dueList().empty());
}

}  // namespace
}  // namespace tavrin
