// Alarms of the real program under Wine, driven by the test clock of the
// hooked build: a 09:00 alarm opens its window at 09:00 and not before; Close
// with the item checked acknowledges it in mydata.bdy; Snooze brings it back
// after the snooze time.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <memory>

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
        setTime("2024-06-15 08:58");
        SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", clock.c_str());
        EventTable t;
        defaultCategories(t);
        Event e;
        newEvent(e, 6, 15, 2024, -1);
        setField(e.name, "Dentist");
        e.alarmAtStartup = 0;
        e.alarmAtTime = 1;
        e.alarmHour = 9;
        e.alarmMinute = 0;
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

    ScratchFolder dir{"alarms"};
    std::string cal = dir.file("mydata.bdy");
    std::string clock = dir.file("clock.txt");
    std::unique_ptr<Process> program;
    HWND main = nullptr;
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
