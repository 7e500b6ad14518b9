// Switching the calendar views of the real Tavrin.exe under Wine: by the D, W,
// M and Y keys, by the toolbar's buttons and by the View menu's commands. Each
// switch shows its view's controls and hides the others', checks its toolbar
// button alone, and the Year view hides the list; selecting the shown view
// again switches it off.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <vector>

#include "app/shell/logic/commands.h"
#include "common/calendar_file.h"
#include "driver/driver.h"
#include "resources/dialogs/event_info_ids.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

constexpr DWORD kWait = 20000;
constexpr int kListId = 20100;
constexpr int kToolbarId = 20500;

enum class How { Key, Toolbar, Menu };

struct Expect {
    int command;
    char key;
    bool dayWeekBars;    // 20800, 20900
    bool weekendsBox;    // 2013
    bool monthDropDowns; // 2010, 2011
    bool yearDropDown;   // 2012
    bool list;
};

// The order switches Day -> Week -> Year (the list goes) -> Month -> Month again (off).
const Expect kSteps[] = {
    {cmd::DayView, 'D', true, false, true, false, true},
    {cmd::WeekView, 'W', true, true, true, false, true},
    {cmd::YearView, 'Y', false, false, false, true, false},
    {cmd::MonthView, 'M', false, false, true, false, false},
};

class ViewSwitch : public ::testing::TestWithParam<How> {
protected:
    void SetUp() override {
        setPreference("prompts", "askexit", 0);
        setPreference("folders", "cleanonexit", 0);
        setPreference("startup", "hidden", 0);
        setPreference("view", "list", 1);
        setPreference("view", "calendar_view", 3);
        EventTable t = calendarWith({"One", "Two"});
        ASSERT_TRUE(writeFile(cal, serializeCalendar(t)));
        program = startOnCalendar(tavrinExe(), cal, main);
        ASSERT_TRUE(main);
        toolbar = child(main, kToolbarId);
        ASSERT_TRUE(toolbar);
    }
    void TearDown() override {
        if (program && program->running()) EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
    }
    void select(const Expect& e) {
        switch (GetParam()) {
        case How::Key:
            // As typed: the program's own message loop translates the key
            // into its character.
            PostMessageA(main, WM_KEYDOWN, WPARAM(e.key), 1);
            PostMessageA(main, WM_KEYUP, WPARAM(e.key), 0xC0000001);
            break;
        case How::Toolbar: ASSERT_TRUE(clickToolbarButton(*program, toolbar, e.command)); break;
        case How::Menu: PostMessageA(main, WM_COMMAND, WPARAM(e.command), 0); break;
        }
    }
    bool visible(int id) {
        HWND w = child(main, id);
        return w && IsWindowVisible(w);
    }
    bool checked(int command) { return SendMessageA(toolbar, TB_ISBUTTONCHECKED, WPARAM(command), 0) != 0; }

    ScratchFolder dir{"viewswitch"};
    std::string cal = dir.file("mydata.bdy");
    std::unique_ptr<Process> program;
    HWND main = nullptr;
    HWND toolbar = nullptr;
};

TEST_P(ViewSwitch, EachViewShowsItsControlsAndChecksItsButton) {
    // The view buttons and menu items are not greyed.
    for (int id : {cmd::DayView, cmd::WeekView, cmd::MonthView, cmd::YearView}) {
        EXPECT_TRUE(commandAvailable(id)) << id;
        EXPECT_TRUE(SendMessageA(toolbar, TB_ISBUTTONENABLED, WPARAM(id), 0)) << id;
    }
    ASSERT_TRUE(waitFor([&] { return checked(cmd::MonthView); }));
    for (const Expect& e : kSteps) {
        SCOPED_TRACE(testing::Message() << "command " << e.command);
        select(e);
        ASSERT_TRUE(waitFor([&] { return checked(e.command); }, kWait));
        ASSERT_TRUE(waitFor([&] {
            return visible(20800) == e.dayWeekBars && visible(20900) == e.dayWeekBars &&
                   visible(2013) == e.weekendsBox && visible(2010) == e.monthDropDowns &&
                   visible(2011) == e.monthDropDowns && visible(2012) == e.yearDropDown &&
                   visible(kListId) == e.list;
        }, kWait));
        for (const Expect& other : kSteps)
            if (other.command != e.command) EXPECT_FALSE(checked(other.command)) << other.command;
    }
    // Month again: switched off, no calendar control is left.
    select(kSteps[3]);
    ASSERT_TRUE(waitFor([&] { return !checked(cmd::MonthView); }, kWait));
    EXPECT_TRUE(waitFor([&] {
        return !visible(2010) && !visible(2011) && !visible(2012) && !visible(20800) && !visible(20600);
    }));
    EXPECT_TRUE(program->running());
}

INSTANTIATE_TEST_SUITE_P(ByKeyToolbarAndMenu, ViewSwitch, testing::Values(How::Key, How::Toolbar, How::Menu),
                         [](const testing::TestParamInfo<How>& i) {
                             return i.param == How::Key ? "Key" : i.param == How::Toolbar ? "Toolbar" : "Menu";
                         });

// The view shown at the end is the one the next start shows.
TEST(ViewSwitchRestart, TheWeekViewComesBackAfterARestart) {
    setPreference("prompts", "askexit", 0);
    setPreference("startup", "hidden", 0);
    setPreference("view", "list", 0);
    setPreference("view", "calendar_view", 3);
    ScratchFolder dir{"viewrestart"};
    std::string cal = dir.file("mydata.bdy");
    ASSERT_TRUE(writeFile(cal, serializeCalendar(calendarWith({"One"}))));
    HWND main = nullptr;
    auto program = startOnCalendar(tavrinExe(), cal, main);
    ASSERT_TRUE(main);
    PostMessageA(main, WM_COMMAND, cmd::WeekView, 0);
    ASSERT_TRUE(waitFor([&] { return IsWindowVisible(child(main, 2013)) != FALSE; }, kWait));
    EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
    program = startOnCalendar(tavrinExe(), cal, main);
    ASSERT_TRUE(main);
    EXPECT_TRUE(waitFor([&] { return IsWindowVisible(child(main, 2013)) != FALSE; }, kWait));
    EXPECT_TRUE(IsWindowVisible(child(main, 20900)));
    EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
}

// A double click on the day view's time grid opens the Event dialog for a new
// event on the shown day with a start time; Cancel leaves the file as it was.
TEST(ViewDoubleClick, TheDayViewGridOpensTheEventDialogOnItsDayWithATime) {
    setPreference("prompts", "askexit", 0);
    setPreference("folders", "cleanonexit", 0);
    setPreference("startup", "hidden", 0);
    setPreference("view", "list", 0);
    setPreference("view", "calendar_view", 3);
    ScratchFolder dir{"viewdblclick"};
    std::string cal = dir.file("mydata.bdy");
    ASSERT_TRUE(writeFile(cal, serializeCalendar(calendarWith({"One"}))));
    HWND main = nullptr;
    auto program = startOnCalendar(tavrinExe(), cal, main);
    ASSERT_TRUE(main);
    const std::vector<uint8_t> before = readFile(cal);
    PostMessageA(main, WM_COMMAND, cmd::DayView, 0);
    HWND gridBar = nullptr;
    ASSERT_TRUE(waitFor([&] {
        gridBar = child(main, 20900);
        return gridBar && IsWindowVisible(gridBar);
    }, kWait));
    // The grid ends at its scroll bar; its lowest rows hold times of day.
    RECT bar{};
    GetWindowRect(gridBar, &bar);
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&bar), 2);
    const LPARAM at = MAKELPARAM(bar.left - 30, bar.bottom - 12);
    PostMessageA(main, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(main, WM_LBUTTONUP, 0, at);
    PostMessageA(main, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageA(main, WM_LBUTTONUP, 0, at);
    HWND d = waitForDialogStartingWith(*program, "Event Information", kWait);
    ASSERT_TRUE(d);
    SYSTEMTIME now{};
    GetLocalTime(&now);   // the program shows today's date in its day view
    SYSTEMTIME date{}, start{};
    EXPECT_EQ(sendWithData(*program, GetDlgItem(d, IDC_EVENT_DATE), DTM_GETSYSTEMTIME, 0, &date, sizeof date),
              GDT_VALID);
    EXPECT_EQ((std::vector<int>{date.wYear, date.wMonth, date.wDay}),
              (std::vector<int>{now.wYear, now.wMonth, now.wDay}));
    EXPECT_EQ(sendWithData(*program, GetDlgItem(d, IDC_EVENT_START_TIME), DTM_GETSYSTEMTIME, 0, &start,
                           sizeof start),
              GDT_VALID);
    PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(d, IDCANCEL)));
    EXPECT_TRUE(waitFor([&] { return !IsWindow(d); }, kWait));
    EXPECT_EQ(readFile(cal), before);
    EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
}

}  // namespace
