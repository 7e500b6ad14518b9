// The plain alarm window under Wine, driven by the alarm check with a fake
// clock: it lists the firing items with check boxes; Close acknowledges the
// checked ones and writes the calendar file; Snooze brings the alarm back
// after the snooze time; a snooze text it cannot read keeps it open; while a
// sync or download owns the calendar, Close, Snooze, renaming and Delete are
// refused; renaming in place and Delete change the table and the file; the
// rows carry their type's icon and the upcoming or overdue check box. A
// second thread plays the user.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/alarms/alarm_scheduler.h"
#include "app/alarms/alarm_window_rules.h"
#include "app/alarms/alarm_window_win.h"
#include "app/settings/app_settings.h"
#include "app/shell/logic/commands.h"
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
    PromptAnswer show(const std::string& text, PromptButtons buttons, PromptIcon) override {
        shown.push_back(text);
        return buttons == PromptButtons::YesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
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
    void TearDown() override {
        AlarmWindows::setHooks({});
        DeleteFileA(path.c_str());
    }

    // The hooks the program installs for renaming, Delete and the busy
    // refusal, over this test's table and file.
    int eventsChangedCalls = 0;
    void installProgramHooks() {
        AlarmWindowHooks h;
        h.refusedWhileBusy = [] {
            std::string refusal = busyRefusalText(
                {env().busy.outlookSync, env().busy.subscriptionDownload, env().busy.googleSync});
            if (!refusal.empty()) showMessage(refusal, PromptButtons::Ok, PromptIcon::Warning);
            return !refusal.empty();
        };
        h.deleteEvent = [this](int32_t index) {
            deleteEvent(table, index, false);
            sortEventTable(table);
            ++saves;
            saveCalendar(table, path);
        };
        h.eventsChanged = [this] { ++eventsChangedCalls; };
        AlarmWindows::setHooks(h);
    }

    static std::string rowText(HWND list, int row, int column = 0) {
        char text[260] = {};
        LVITEMA lv{};
        lv.iSubItem = column;
        lv.pszText = text;
        lv.cchTextMax = sizeof text;
        SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(row), LPARAM(&lv));
        return text;
    }
    static int rowOf(HWND list, const std::string& name) {
        for (int i = 0, n = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); i < n; ++i)
            if (rowText(list, i) == name) return i;
        return -1;
    }
    static void selectRow(HWND list, int row) {
        LVITEMA lv{};
        lv.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        lv.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageA(list, LVM_SETITEMSTATE, WPARAM(row), LPARAM(&lv));
    }
    // Types a new name into the list's in-place editor and presses Enter.
    static void rename(HWND list, int row, const char* name) {
        HWND edit = HWND(SendMessageA(list, LVM_EDITLABELA, WPARAM(row), 0));
        ASSERT_TRUE(edit);
        SendMessageA(edit, WM_SETTEXT, 0, LPARAM(name));
        SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
    }
    // The context menus' commands go to the window as WM_COMMAND.
    static void command(HWND window, int32_t id) { SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
    std::string nameOfEvent(int index) const { return fieldText(table.events[size_t(index)].ev.name); }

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

// While a sync or a download owns the calendar, Close, Snooze, renaming in
// place and Delete each show that owner's refusal and change nothing; the
// window stays open with its rows.
TEST_F(AlarmWindowTest, BusyRefusesCloseSnoozeRenameAndDelete) {
    installProgramHooks();
    struct Busy {
        bool BusyState::*flag;
        const char* text;
    } owners[] = {
        {&BusyState::outlookSync, "Action not allowed while a Sync is in progress."},
        {&BusyState::subscriptionDownload,
         "Action not allowed while a calendar subscription download is in progress"},
        {&BusyState::googleSync, "Sync with Google in progress.  Operation not allowed."},
    };
    appSettings().alarmlist.lastsnooze = "5 minutes";
    int minute = 0;
    for (const Busy& b : owners) {
        SCOPED_TRACE(b.text);
        prompt.shown.clear();
        std::vector<std::string> before, after;
        std::string renamed;
        bool open = false;
        const bool opened = tickAt(9, minute++, [&](HWND w) {
            HWND list = GetDlgItem(w, alarm_window_ids::kList);
            before = rows(w);
            env().busy.*b.flag = true;
            const int dentist = rowOf(list, "Dentist");
            selectRow(list, dentist);
            rename(list, dentist, "Dentist moved");
            renamed = rowText(list, dentist);
            command(w, alarmcmd::Delete);
            SetDlgItemTextA(w, alarm_window_ids::kSnoozeCombo, "15 minutes");
            press(w, alarm_window_ids::kSnooze);
            press(w, IDOK);
            open = IsWindow(w) && AlarmWindows::count() == 1;
            after = rows(w);
            env().busy.*b.flag = false;
            AlarmWindows::closeAll();
        });
        ASSERT_TRUE(opened);
        EXPECT_TRUE(open);
        EXPECT_EQ(after, before);
        EXPECT_EQ(renamed, "Dentist");
        EXPECT_EQ(prompt.shown, std::vector<std::string>(4, b.text));   // rename, Delete, Snooze, Close
        EXPECT_EQ(saves, 0);
        ASSERT_EQ(table.count(), 3);
        EXPECT_EQ(nameOfEvent(0), "Dentist");
        EXPECT_EQ(appSettings().alarmlist.lastsnooze, "5 minutes");
    }
    EXPECT_EQ(eventsChangedCalls, 0);
}

// Renaming in place changes the event, the row and the file; Delete asks,
// removes the event from the table and the file and from the window.
TEST_F(AlarmWindowTest, RenameAndDeleteChangeTheTableAndTheFile) {
    installProgramHooks();
    std::string renamedRow;
    std::vector<std::string> afterDelete;
    const bool opened = tickAt(9, 0, [&](HWND w) {
        HWND list = GetDlgItem(w, alarm_window_ids::kList);
        const int dentist = rowOf(list, "Dentist");
        selectRow(list, dentist);
        rename(list, dentist, "Dentist at ten");
        renamedRow = rowText(list, dentist);
        selectRow(list, rowOf(list, "Call Anna"));
        command(w, alarmcmd::Delete);
        afterDelete = rows(w);
        AlarmWindows::closeAll();
    });
    ASSERT_TRUE(opened);
    EXPECT_EQ(renamedRow, "Dentist at ten");
    EXPECT_EQ(afterDelete, (std::vector<std::string>{"Dentist at ten"}));
    EXPECT_EQ(eventsChangedCalls, 1);
    EXPECT_EQ(saves, 2);   // the rename, then the deletion
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0], "Delete 'Call Anna' Scheduled Event?");

    EventTable back;
    ASSERT_TRUE(loadCalendar(back, path, false));
    std::vector<std::string> names;
    for (const StoredEvent& s : back.events) names.push_back(fieldText(s.ev.name));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Dentist at ten", "Later"}));
}

// The alarm list shows each row with its type's icon and a check box that
// tells upcoming from overdue items; Space acknowledges the selected row and
// keeps its kind; the sort column's header shows the arrow.
TEST_F(AlarmWindowTest, RowsShowTypeIconsAndUpcomingOrOverdueCheckBoxes) {
    // An overdue one-time event (two days ago, not acknowledged) and a
    // birthday today.
    {
        StoredEvent s;
        newEvent(s, 6, 13, 2024, -1);
        std::snprintf(s.ev.name, sizeof s.ev.name, "%s", "Overdue");
        s.ev.type = Scheduled;
        s.ev.frequency = OneTime;
        s.ev.alarmAtStartup = 1;
        s.ev.alarmDaysPrior = 0;
        s.ev.setAckThroughDate({6, 12, 2024});
        addEvent(table, s.ev, "", {});
        newEvent(s, 6, 15, 2000, -1);
        std::snprintf(s.ev.name, sizeof s.ev.name, "%s", "Mia");
        s.ev.type = Birthday;
        s.ev.alarmAtStartup = 1;
        s.ev.alarmDaysPrior = 0;
        s.ev.setAckThroughDate({6, 15, 2023});
        addEvent(table, s.ev, "", {});
        sched.rebuildDueList();
    }
    struct Row {
        int image = -1, icon = -1, imageAfterSpace = -1;
    };
    std::map<std::string, Row> seen;
    std::vector<std::string> listed;
    int arrowColumn = -1, arrowImage = -1, arrowFlags = 0;
    std::thread user([&] {
        HWND w = waitForAlarmWindow();
        if (!w) return;
        HWND list = GetDlgItem(w, alarm_window_ids::kList);
        listed = rows(w);
        for (const char* name : {"Dentist", "Overdue", "Mia"}) {
            int row = rowOf(list, name);
            if (row < 0) continue;
            LVITEMA lv{};
            lv.mask = LVIF_IMAGE | LVIF_STATE;
            lv.iItem = row;
            lv.stateMask = LVIS_STATEIMAGEMASK;
            SendMessageA(list, LVM_GETITEMA, 0, LPARAM(&lv));
            Row& r = seen[name];
            r.image = int((lv.state & LVIS_STATEIMAGEMASK) >> 12);
            r.icon = lv.iImage;
            // Space on the selected row toggles its check box.
            selectRow(list, row);
            SendMessageA(list, WM_KEYDOWN, VK_SPACE, 0);
            r.imageAfterSpace =
                int((SendMessageA(list, LVM_GETITEMSTATE, WPARAM(row), LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) >> 12);
        }
        HWND header = HWND(SendMessageA(list, LVM_GETHEADER, 0, 0));
        for (int col = 0; col < 9; ++col) {
            HDITEMA hd{};
            hd.mask = HDI_FORMAT | HDI_IMAGE;
            SendMessageA(header, HDM_GETITEMA, WPARAM(col), LPARAM(&hd));
            if (hd.fmt & HDF_IMAGE) {
                arrowColumn = col;
                arrowImage = hd.iImage;
                arrowFlags = hd.fmt;
            }
        }
        AlarmWindows::closeAll();
    });
    clock.now.hour = 9;
    clock.now.minute = 30;
    sched.showAlarmList();
    user.join();
    ASSERT_EQ(seen.size(), 3u) << ::testing::PrintToString(listed);
    // Check boxes: 1 upcoming, 3 overdue; Space acknowledges (2, 4).
    EXPECT_EQ(seen["Dentist"].image, 1);
    EXPECT_EQ(seen["Dentist"].imageAfterSpace, 2);
    EXPECT_EQ(seen["Overdue"].image, 3);
    EXPECT_EQ(seen["Overdue"].imageAfterSpace, 4);
    EXPECT_EQ(seen["Mia"].image, 1);
    // Icons by type: Birthday first, Scheduled third.
    EXPECT_EQ(seen["Dentist"].icon, 2);
    EXPECT_EQ(seen["Overdue"].icon, 2);
    EXPECT_EQ(seen["Mia"].icon, 0);
    // The default sort: "Next Date" ascending.
    EXPECT_EQ(arrowColumn, 1);
    EXPECT_EQ(arrowImage, 0);
    EXPECT_TRUE(arrowFlags & HDF_BITMAP_ON_RIGHT);
    // The acknowledgments reached the items.
    int checked = 0;
    for (const DueItem& item : sched.dueList().items()) checked += item.acknowledgeChecked != 0;
    EXPECT_EQ(checked, 3);   // "Call Anna" stays unacknowledged
}

}  // namespace
}  // namespace tavrin
