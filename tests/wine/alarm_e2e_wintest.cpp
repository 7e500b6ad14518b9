// Alarms of the real program under Wine, driven by the test clock of the
// hooked build: a 09:00 alarm opens its window at 09:00 and not before; Close
// with the item checked acknowledges it in mydata.bdy; Snooze brings it back
// after the snooze time, also across midnight; the tray tip is always the due
// list's text; acknowledgments from the list recolour the month view; the
// window's Help opens the help file at the page of the keyword "alarms".
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <memory>
#include <sstream>

#include "app/shell/logic/commands.h"
#include "common/calendar_file.h"
#include "driver/driver.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

constexpr DWORD kWait = 20000;
constexpr int kAlarmList = 1038;
constexpr int kSnooze = 1267;
constexpr int kSnoozeCombo = 1268;

class Alarms : public ::testing::Test {
protected:
    void SetUp() override {
        setPreference("prompts", "askexit", 0);
        // The clock moves past the update check's start delay: no check here.
        setPreference("prompts", "newversionfreq", 0);
        // The look other tests may have left: list and month view shown,
        // scheduled events included, no category filter.
        setPreference("startup", "hidden", 0);
        setPreference("view", "list", 1);
        setPreference("view", "calendar_view", 3);
        setPreference("include", "scheduled", 1);
        setPreference("include", "CatFilterType", 0);
        setPreference("windows", "dividerposition", 60);   // room for the month's events
        setTime(startTime);
        SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", clock.c_str());
        SetEnvironmentVariableA("TAVRIN_TEST_TRAY_LOG", trayLog.c_str());
        SetEnvironmentVariableA("TAVRIN_TEST_LAUNCH_LOG", launchLog.c_str());
        EventTable t;
        defaultCategories(t);
        Event e;
        newEvent(e, 6, 15, 2024, -1);
        setField(e.name, "Dentist");
        e.timed = startMinuteOfDay >= 0;
        e.startHour = startMinuteOfDay >= 0 ? startMinuteOfDay / 60 : 0;
        e.startMinute = startMinuteOfDay >= 0 ? startMinuteOfDay % 60 : 0;
        e.alarmAtStartup = 0;
        e.alarmAtTime = 1;
        e.alarmHour = alarmHour;
        e.alarmMinute = alarmMinute;
        e.alarmDaysPrior = 0;
        e.setAckThroughDate({6, 14, 2024});
        // Stamped before the test clock's time: no "future notifications" question.
        e.ackStampMonth = 6;
        e.ackStampDay = 14;
        e.ackStampYear = 2024;
        addEvent(t, e, "", {});
        ASSERT_TRUE(writeFile(cal, serializeCalendar(t)));
        program = startOnCalendar(tavrinTestExe(), cal, main);
        ASSERT_TRUE(main);
    }
    void TearDown() override {
        SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", nullptr);
        SetEnvironmentVariableA("TAVRIN_TEST_TRAY_LOG", nullptr);
        SetEnvironmentVariableA("TAVRIN_TEST_LAUNCH_LOG", nullptr);
        if (program && program->running()) {
            EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
        }
    }
    void setTime(const char* text) { writeFile(clock, std::vector<uint8_t>(text, text + strlen(text))); }
    Date ackDate() {
        std::vector<uint8_t> bytes = readFile(cal);
        EventTable t;
        if (bytes.size() < kHeaderSize ||
            !parseBody(bytes.data() + kHeaderSize, bytes.size() - kHeaderSize, t) || t.count() != 1)
            return {};
        return t.events[0].ev.ackThroughDate();
    }
    HWND alarmWindow(DWORD wait) { return waitForWindow(*program, "TavrinAlarmWindow", wait, true); }
    void snoozeFor(HWND w, const char* text) {
        SendMessageA(GetDlgItem(w, kSnoozeCombo), WM_SETTEXT, 0, LPARAM(text));
        PostMessageA(w, WM_COMMAND, MAKEWPARAM(kSnooze, BN_CLICKED), 0);
        waitFor([&] { return !IsWindow(w); }, kWait);
    }
    // The notification-area calls the hooked build logged: "verb flags ok tip".
    struct TrayCall {
        std::string verb;
        unsigned flags = 0;
        int ok = 0;
        std::string tip;
    };
    std::vector<TrayCall> trayCalls() {
        std::vector<uint8_t> bytes = readFile(trayLog);
        std::istringstream in(std::string(bytes.begin(), bytes.end()));
        std::vector<TrayCall> calls;
        std::string line;
        while (std::getline(in, line)) {
            TrayCall c;
            std::istringstream fields(line);
            fields >> c.verb >> c.flags >> c.ok;
            std::getline(fields >> std::ws, c.tip);
            calls.push_back(c);
        }
        return calls;
    }

    // What a test may change before SetUp starts the program.
    const char* startTime = "2024-06-15 08:58";
    int alarmHour = 9, alarmMinute = 0;
    int startMinuteOfDay = -1;   // all-day

    ScratchFolder dir{"alarms"};
    std::string cal = dir.file("mydata.bdy");
    std::string clock = dir.file("clock.txt");
    std::string trayLog = dir.file("tray.log");
    std::string launchLog = dir.file("launch.log");
    std::unique_ptr<Process> program;
    HWND main = nullptr;
};

// An evening alarm at 23:30.
class EveningAlarm : public Alarms {
protected:
    EveningAlarm() {
        startTime = "2024-06-15 23:28";
        alarmHour = 23;
        alarmMinute = 30;
    }
};

// A timed event (10:15) with its alarm at 09:00.
class TimedAlarm : public Alarms {
protected:
    TimedAlarm() { startMinuteOfDay = 10 * 60 + 15; }
};

}  // namespace

TEST_F(Alarms, OpensAtNineAndCloseAcknowledges) {
    EXPECT_FALSE(alarmWindow(2500));
    setTime("2024-06-15 08:59");
    EXPECT_FALSE(alarmWindow(2500));
    setTime("2024-06-15 09:00");
    HWND w = alarmWindow(kWait);
    ASSERT_TRUE(w);
    HWND list = GetDlgItem(w, kAlarmList);
    ASSERT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 1);
    ASSERT_TRUE(setListCheck(*program, list, 0, true));
    PostMessageA(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    waitFor([&] { return ackDate() == Date{6, 15, 2024}; }, kWait);
    EXPECT_EQ(ackDate(), (Date{6, 15, 2024}));
    EXPECT_FALSE(alarmWindow(1500));
}

// Help in the alarm window: the help viewer opens the help file beside the
// program at the page the index gives "alarms" (help/Tavrin.hhk).
TEST_F(Alarms, HelpOpensThePageOfTheKeywordAlarms) {
    setTime("2024-06-15 09:00");
    HWND w = alarmWindow(kWait);
    ASSERT_TRUE(w);
    PostMessageA(w, WM_COMMAND, MAKEWPARAM(1003, BN_CLICKED), 0);
    std::string launched;
    waitFor([&] {
        std::vector<uint8_t> bytes = readFile(launchLog);
        launched.assign(bytes.begin(), bytes.end());
        return !launched.empty();
    }, kWait);
    std::string exe = tavrinTestExe();
    std::string folder = exe.substr(0, exe.find_last_of('\\') + 1);
    EXPECT_EQ(launched, "hh.exe " + folder + "Tavrin.chm::/help/alarm_window.htm>mywin\n");
    HWND viewer = nullptr;
    EXPECT_TRUE(waitFor([&] { return (viewer = FindWindowA("HH Parent", nullptr)) != nullptr; }, kWait));
    if (viewer) {
        PostMessageA(viewer, WM_CLOSE, 0, 0);
        EXPECT_TRUE(waitFor([&] { return !IsWindow(viewer); }, kWait));
    }
    EXPECT_TRUE(IsWindow(w));   // Help leaves the window open
    PostMessageA(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

TEST_F(Alarms, SnoozeBringsItBackAfterTheSnoozeTime) {
    setTime("2024-06-15 09:00");
    HWND w = alarmWindow(kWait);
    ASSERT_TRUE(w);
    SendMessageA(GetDlgItem(w, kSnoozeCombo), WM_SETTEXT, 0, LPARAM("15 minutes"));
    PostMessageA(w, WM_COMMAND, MAKEWPARAM(kSnooze, BN_CLICKED), 0);
    waitFor([&] { return !IsWindow(w); }, kWait);
    ASSERT_FALSE(IsWindow(w));
    setTime("2024-06-15 09:14");
    EXPECT_FALSE(alarmWindow(2500));
    setTime("2024-06-15 09:15");
    EXPECT_TRUE(alarmWindow(kWait));
    EXPECT_EQ(ackDate(), (Date{6, 14, 2024}));
}

// The date change at midnight rebuilds the due list: the snooze set at 23:30
// still fires at exactly 01:30, once.
TEST_F(EveningAlarm, SnoozeIsKeptAcrossMidnight) {
    setTime("2024-06-15 23:30");
    HWND w = alarmWindow(kWait);
    ASSERT_TRUE(w);
    snoozeFor(w, "2 hours");
    ASSERT_FALSE(IsWindow(w));
    setTime("2024-06-16 00:00");
    EXPECT_FALSE(alarmWindow(2500));
    setTime("2024-06-16 01:29");
    EXPECT_FALSE(alarmWindow(2500));
    setTime("2024-06-16 01:30");
    w = alarmWindow(kWait);
    ASSERT_TRUE(w);
    EXPECT_EQ(SendMessageA(GetDlgItem(w, kAlarmList), LVM_GETITEMCOUNT, 0, 0), 1);
    EXPECT_EQ(ackDate(), (Date{6, 14, 2024}));
}

// The tip handed to the notification area is the due list's text at every
// call: when the icon is added at start-up, when the taskbar comes back
// ("TaskbarCreated"), when the icon changes colour for an open alarm window
// and back when the window closes.
TEST_F(TimedAlarm, TrayTipIsAlwaysTheDueList) {
    // The start time in the user's time format, as the platform writes it.
    SYSTEMTIME st{};
    st.wYear = 2000, st.wMonth = 1, st.wDay = 1, st.wHour = 10, st.wMinute = 15;
    char time[64] = {};
    GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &st, nullptr, time, sizeof time);
    const std::string due = std::string("(") + time + ") Dentist";

    ASSERT_TRUE(waitFor([&] { return !trayCalls().empty(); }, kWait));
    UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    SendMessageA(main, taskbarCreated, 0, 0);
    SendMessageA(main, WM_COMMAND, cmd::HideToTray, 0);
    setTime("2024-06-15 09:00");
    HWND w = alarmWindow(kWait);
    ASSERT_TRUE(w);
    PostMessageA(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);   // unchecked: stays due
    ASSERT_TRUE(waitFor([&] { return !IsWindow(w); }, kWait));
    // The tick puts the plain icon back within a second or two.
    size_t before = trayCalls().size();
    waitFor([&] { return trayCalls().size() >= before + 1; }, 5000);

    std::vector<TrayCall> calls = trayCalls();
    int adds = 0, withTip = 0;
    for (const TrayCall& c : calls) {
        if (c.verb == "DELETE") continue;
        adds += c.verb == "ADD";
        if (!(c.flags & NIF_TIP)) continue;
        ++withTip;
        EXPECT_EQ(c.tip, due) << c.verb << " " << c.flags;
    }
    EXPECT_GE(adds, 2);       // start-up and "TaskbarCreated"
    EXPECT_GE(withTip, 3);    // and at least the tip after the window
}

// After an acknowledgment from the list the month view, by itself, comes to
// show what a fresh start on the saved file shows.
TEST_F(Alarms, MonthViewTakesUpAcknowledgmentsFromTheList) {
    HWND list = child(main, 20100);
    ASSERT_TRUE(list);
    auto calendarPixels = [&] {
        RECT lr, sr, mr;
        GetWindowRect(list, &lr);
        GetWindowRect(child(main, 20200), &sr);
        GetClientRect(main, &mr);
        POINT origin{0, 0};
        ClientToScreen(main, &origin);
        int width = mr.right, top = lr.bottom, height = sr.top - lr.bottom;
        std::vector<COLORREF> px;
        if (width <= 0 || height <= 0) return px;
        HDC screen = GetDC(nullptr);
        HDC mem = CreateCompatibleDC(screen);
        HBITMAP bmp = CreateCompatibleBitmap(screen, width, height);
        HGDIOBJ old = SelectObject(mem, bmp);
        BitBlt(mem, 0, 0, width, height, screen, origin.x, top, SRCCOPY);
        for (int y = 0; y < height; y += 2)
            for (int x = 0; x < width; x += 2) px.push_back(GetPixel(mem, x, y));
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
        ReleaseDC(nullptr, screen);
        return px;
    };
    SetForegroundWindow(main);
    // Painted and settled: two captures in a row agree.
    std::vector<COLORREF> unacknowledged;
    ASSERT_TRUE(waitFor([&] {
        std::vector<COLORREF> now = calendarPixels();
        bool same = !now.empty() && now == unacknowledged;
        unacknowledged = now;
        return same;
    }));
    ASSERT_TRUE(selectListRows(*program, list, {0}));
    PostMessageA(main, WM_COMMAND, cmd::Acknowledge2, 0);
    ASSERT_TRUE(waitFor([&] { return ackDate() == Date{6, 15, 2024}; }, kWait));
    // Nothing from outside asks for a repaint: the program must redraw itself.
    std::vector<COLORREF> acknowledged;
    waitFor([&] { return (acknowledged = calendarPixels()) != unacknowledged; }, 5000);
    EXPECT_NE(acknowledged, unacknowledged);

    ASSERT_EQ(exitTavrin(*program, main, kWait), 0);
    program = startOnCalendar(tavrinTestExe(), cal, main);
    ASSERT_TRUE(main);
    list = child(main, 20100);
    SetForegroundWindow(main);
    std::vector<COLORREF> fresh;
    waitFor([&] { return (fresh = calendarPixels()) == acknowledged; }, 10000);
    EXPECT_EQ(acknowledged, fresh);
}
