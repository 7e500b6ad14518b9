// The plain alarm window under Wine, driven by the alarm check with a fake
// clock: it lists the firing items with check boxes; Close acknowledges the
// checked ones and writes the calendar file; Snooze brings the alarm back
// after the snooze time; a snooze text it cannot read keeps it open. A second
// thread plays the user.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/alarms/alarm_scheduler.h"
#include "app/alarms/alarm_window_win.h"
#include "app/settings/app_settings.h"
#include "common/calendar_file.h"
#include "common/env.h"

namespace tavrin {
namespace {

class TestClock : public Clock {
public:
    DateTime now{{6, 15, 2024}, 8, 59, 0};
    DateTime localNow() const override { return now; }
    DateTime utcNow() const override { return now; }
};

class RecordingPrompt : public Prompt {
public:
    std::vector<std::string> shown;
    PromptAnswer show(const std::string& text, PromptButtons, PromptIcon) override {
        shown.push_back(text);
        return PromptAnswer::Ok;
    }
};

HWND waitForAlarmWindow() {
    for (int i = 0; i < 500; ++i) {
        HWND h = FindWindowA("TavrinAlarmWindow", nullptr);
        if (h && IsWindowVisible(h)) return h;
        Sleep(10);
    }
    return nullptr;
}

void press(HWND window, int id) {
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(window, id)));
}

class AlarmWindowTest : public ::testing::Test {
protected:
    EnvOverride saved;
    TestClock clock;
    RecordingPrompt prompt;
    EventTable table;
    AlarmScheduler sched;
    std::string path;
    int saves = 0;

    void SetUp() override {
        env().clock = &clock;
        env().prompt = &prompt;
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        path = std::string(temp) + "alarm_window_test.bdy";
        DeleteFileA(path.c_str());
        AlarmHost host;
        AlarmWindows::install(host, sched, nullptr);
        host.saveCalendar = [this](const EventTable& t) { return ++saves, saveCalendar(t, path); };
        add("Dentist", 9, 0);
        add("Call Anna", 9, 0);
        add("Later", 17, 0);
        sched.attach(table, host);
        sched.rebuildDueList();
    }
    void TearDown() override { DeleteFileA(path.c_str()); }

    void add(const char* name, int hour, int minute) {
        StoredEvent s;
        newEvent(s, 6, 15, 2024, -1);
        std::snprintf(s.ev.name, sizeof s.ev.name, "%s", name);
        s.ev.type = Scheduled;
        s.ev.frequency = OneTime;
        s.ev.alarmAtStartup = 0;
        s.ev.alarmAtTime = 1;
        s.ev.alarmHour = hour;
        s.ev.alarmMinute = minute;
        s.ev.alarmDaysPrior = 0;
        s.ev.setAckThroughDate({6, 14, 2024});
        s.ev.ackStampMonth = 6, s.ev.ackStampDay = 14, s.ev.ackStampYear = 2024;
        addEvent(table, s.ev, "", {});
    }

    // Ticks at hh:mm while `user` acts on the window that opens (if any).
    // Returns whether a window opened.
    bool tickAt(int hour, int minute, const std::function<void(HWND)>& user) {
        clock.now.hour = hour;
        clock.now.minute = minute;
        bool opened = false;
        std::thread t;
        if (user)
            t = std::thread([&] {
                HWND w = waitForAlarmWindow();
                opened = w != nullptr;
                if (w) user(w);
            });
        sched.alarmTick();
        if (t.joinable()) t.join();
        return opened;
    }

    static std::vector<std::string> rows(HWND w) {
        HWND list = GetDlgItem(w, alarm_window_ids::kList);
        std::vector<std::string> out;
        int n = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char text[260] = {};
            LVITEMA lv{};
            lv.iSubItem = 0;
            lv.pszText = text;
            lv.cchTextMax = sizeof text;
            SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(i), LPARAM(&lv));
            out.push_back(text);
        }
        return out;
    }
};

TEST_F(AlarmWindowTest, OpensAtNineAndCloseAcknowledgesTheCheckedItem) {
    EXPECT_FALSE(sched.checkInProgress());
    sched.alarmTick();   // 08:59: nothing fires
    EXPECT_EQ(AlarmWindows::count(), 0);

    std::vector<std::string> shown;
    std::string title;
    BOOL snoozeEnabled = FALSE, snoozeAfterChecks = TRUE;
    bool opened = tickAt(9, 0, [&](HWND w) {
        shown = rows(w);
        char caption[128] = {};
        GetWindowTextA(w, caption, sizeof caption);
        title = caption;
        HWND list = GetDlgItem(w, alarm_window_ids::kList);
        snoozeEnabled = IsWindowEnabled(GetDlgItem(w, alarm_window_ids::kSnooze));
        // The rows by name: "Dentist" stays checked, "Call Anna" not.
        const int dentist = shown.size() == 2 && shown[1] == "Dentist" ? 1 : 0;
        const int anna = 1 - dentist;
        ListView_SetCheckState(list, dentist, TRUE);
        ListView_SetCheckState(list, anna, TRUE);
        snoozeAfterChecks = IsWindowEnabled(GetDlgItem(w, alarm_window_ids::kSnooze));
        ListView_SetCheckState(list, anna, FALSE);
        press(w, IDOK);
    });
    ASSERT_TRUE(opened);
    // Sorted by "Next Date" (the default): one day, both all-day, then by name.
    EXPECT_EQ(shown, (std::vector<std::string>{"Call Anna", "Dentist"}));
    EXPECT_EQ(title, "Alarms for Saturday, June 15, 2024");
    EXPECT_TRUE(snoozeEnabled);
    EXPECT_FALSE(snoozeAfterChecks);   // everything checked: nothing to snooze
    EXPECT_EQ(AlarmWindows::count(), 0);
    EXPECT_EQ(sched.openAlarmWindowCount(), 0);
    EXPECT_EQ(saves, 1);

    EventTable back;
    ASSERT_TRUE(loadCalendar(back, path, false));
    ASSERT_EQ(back.count(), 3);
    EXPECT_EQ(back.events[0].ev.ackThroughDate(), (Date{6, 15, 2024}));
    EXPECT_EQ(back.events[1].ev.ackThroughDate(), (Date{6, 14, 2024}));
    EXPECT_EQ(back.events[1].ev.ackStampHour, 9);

    // Closed unchecked at 09:00: "Call Anna" does not come back today.
    EXPECT_FALSE(tickAt(9, 1, [](HWND w) { press(w, IDOK); }));
}

TEST_F(AlarmWindowTest, SnoozeBringsTheAlarmBackAfterTheSnoozeTime) {
    bool opened = tickAt(9, 0, [&](HWND w) {
        SetDlgItemTextA(w, alarm_window_ids::kSnoozeCombo, "15 minutes");
        press(w, alarm_window_ids::kSnooze);
    });
    ASSERT_TRUE(opened);
    EXPECT_EQ(AlarmWindows::count(), 0);
    EXPECT_EQ(appSettings().alarmlist.lastsnooze, "15 minutes");
    EXPECT_FALSE(tickAt(9, 14, [](HWND w) { press(w, IDOK); }));
    std::vector<std::string> again;
    EXPECT_TRUE(tickAt(9, 15, [&](HWND w) {
        again = rows(w);
        press(w, IDOK);
    }));
    EXPECT_EQ(again, (std::vector<std::string>{"Call Anna", "Dentist"}));
}

TEST_F(AlarmWindowTest, AnUnreadableSnoozeTextKeepsTheWindowOpen) {
    bool stillOpen = false;
    tickAt(9, 0, [&](HWND w) {
        SetDlgItemTextA(w, alarm_window_ids::kSnoozeCombo, "45 mins");
        press(w, alarm_window_ids::kSnooze);
        stillOpen = IsWindow(w) && AlarmWindows::count() == 1;
        AlarmWindows::closeAll();   // the program's close request: no dismissal
    });
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0], "Snooze time specified in an incorrect format.");
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(AlarmWindows::count(), 0);
    // Released without a dismissal: the items fire again at the next check.
    EXPECT_TRUE(tickAt(9, 1, [](HWND w) { press(w, IDOK); }));
}

}  // namespace
}  // namespace tavrin
