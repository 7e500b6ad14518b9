// Adding and editing events in the real program under Wine: the Add and Edit
// commands open the Event Information dialog, the test fills its real
// controls (the date and time pickers, the type combo, the option pages and
// the Event Frequency dialog) and presses OK or Cancel; every result is read
// back from mydata.bdy by the independent reader of tests/wine/tools.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

#include "app/shell/logic/commands.h"
#include "common/calendar_file.h"
#include "driver/driver.h"
#include "resources/dialogs/event_frequency_ids.h"
#include "resources/dialogs/event_info_ids.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

// Twenty seconds, the bound on most waits here for the program, its dialogs and the reader; a wait
// that runs out makes the checks after it fail instead of hanging the run.
constexpr DWORD kWait = 20000;

using Fields = std::map<std::string, std::string>;

// The calendar as the independent reader sees it.
struct Reading {
    // Stays -1 when the reading has no first line or that line does not match "last %d";
    // AddsABirthday expects 2 here after a second event is added.
    int last = -1;
    // One entry per line of the reading after the first, each a name-to-value map of its cells.
    std::vector<Fields> events;
    // Returns the first event with that name, as a pointer into events, so it is only usable while
    // this Reading lives; every row needs a "name" cell, since at throws std::out_of_range
    // otherwise.
    const Fields* named(const std::string& name) const {
        for (const Fields& f : events)
            if (f.at("name") == name) return &f;
        return nullptr;
    }
};

// Each test starts the test build of the program on a fresh calendar holding one synchronised
// event, "Dentist" on June 20, 2024, with the program's clock read from a file.
class EventDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // The build folder must be given in the environment; a failed ASSERT in SetUp ends the
        // test before the program starts.
        const char* build = std::getenv("TAVRIN_BUILD");
        ASSERT_TRUE(build);
        // The Linux path goes to the Python reader and the Windows form to everything run under
        // Wine; both name the same folder.
        unixFolder = std::string(build) + "/event_dialog_e2e";
        folder = windowsPath(unixFolder);
        // The result is ignored, so a folder left by an earlier run is reused; the calendar file
        // in it is rewritten below.
        CreateDirectoryA(folder.c_str(), nullptr);
        cal = folder + "\\mydata.bdy";
        clock = folder + "\\clock.txt";
        // Exit and update prompts are switched off so nothing modal stands between the test and
        // the dialogs it drives.
        setPreference("prompts", "askexit", 0);
        setPreference("prompts", "newversionfreq", 0);
        setPreference("newevent", "lastnewtype", 3);
        // New events start with "alarm at startup" on, which is why the alarm test has to uncheck
        // it.
        setPreference("newevent", "alarmboot", 1);
        setPreference("prompts", "wordwrapnotes", 0);
        // The clock is set before the program starts: Saturday June 15, 2024, 08:00; the saved
        // acknowledgement dates of 6/14 follow from it.
        setTime("2024-06-15 08:00");
        // Set in this process before the start, so the program it launches inherits the variable.
        SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", clock.c_str());
        // One event that was synchronised (sync bytes 0) to edit.
        EventTable t;
        defaultCategories(t);
        Event e;
        newEvent(e, 6, 20, 2024, -1);
        setField(e.name, "Dentist");
        e.type = Scheduled;
        e.alarmAtStartup = 0;
        // Sync flags 0 mean the record is synchronised; the edit test checks that a change that
        // alters nothing leaves them at 0.
        e.handheldSyncFlags = e.outlookSyncFlags = 0;
        e.ackStampMonth = 6;
        e.ackStampDay = 14;
        e.ackStampYear = 2024;
        e.setAckThroughDate({6, 14, 2024});
        addEvent(t, e, "Bring the card.", {});
        // The stored copy in the table is zeroed too, so the file holds 0 whatever addEvent put
        // there.
        t.events[0].ev.handheldSyncFlags = t.events[0].ev.outlookSyncFlags = 0;
        ASSERT_TRUE(writeFile(cal, serializeCalendar(t)));
        // main is filled in by startOnCalendar; without a main window no test can go on.
        program = startOnCalendar(tavrinTestExe(), cal, main);
        ASSERT_TRUE(main);
    }
    void TearDown() override {
        // Cleared only here in the test process; the program got its copy at start.
        SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", nullptr);
        // The program must exit with code 0, or the test fails after its own checks.
        if (program && program->running()) EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
    }
    // Written with no newline or terminator; the program re-reads it, so tests can move the time
    // while it runs.
    void setTime(const char* text) { writeFile(clock, std::vector<uint8_t>(text, text + strlen(text))); }

    Reading read() {
        std::string out = folder + "\\reading.txt";
        // The old reading is deleted first so the wait below only sees output from this run of the
        // reader.
        DeleteFileA(out.c_str());
        // Wine's Z: drive reaches the Linux root, so python3 runs as a Linux program and reads the
        // calendar through its Linux path.
        Process python("Z:\\usr\\bin\\python3",
                       std::string("\"" BDY_READ_SCRIPT "\" \"") + unixFolder + "/mydata.bdy\" \"" +
                           unixFolder + "/reading.txt\"");
        python.wait(kWait);
        // Wine may report the end of a Linux program before its output is there.
        waitFor([&] { return fileExists(out); }, kWait);
        Reading r;
        std::vector<uint8_t> bytes = readFile(out);
        std::istringstream in(std::string(bytes.begin(), bytes.end()));
        std::string line;
        // The first line carries the last unique ID as "last N"; if it does not match, last keeps
        // -1.
        if (std::getline(in, line)) std::sscanf(line.c_str(), "last %d", &r.last);
        while (std::getline(in, line)) {
            Fields f;
            std::istringstream cells(line);
            std::string cell;
            // Every following line is one event as tab-separated "key=value" cells.
            while (std::getline(cells, cell, '\t')) {
                size_t eq = cell.find('=');
                // The split is at the first '=', so a value may itself contain '='; cells without
                // one are skipped.
                if (eq != std::string::npos) f[cell.substr(0, eq)] = cell.substr(eq + 1);
            }
            r.events.push_back(f);
        }
        return r;
    }
    // Waits until the reader finds the event.
    Fields saved(const std::string& name) {
        Fields found;
        waitFor([&] {
            Reading r = read();
            if (const Fields* f = r.named(name)) found = *f;
            return !found.empty();
        }, kWait);
        return found;
    }

    HWND openDialog(int32_t command) {
        // Posted, not sent: the command runs a modal dialog, and SendMessage would block this
        // thread until the dialog closed.
        PostMessageA(main, WM_COMMAND, command, 0);
        // Matched by prefix because the caption carries the frequency, as in "Event Information
        // (One Time)".
        HWND d = waitForDialogStartingWith(*program, "Event Information", kWait);
        // The name field has the focus once the dialog is set up.
        if (d) Sleep(300);
        return d;
    }
    // WM_SETTEXT is marshalled across processes by the system, so a local string works here,
    // unlike the DTM_ and TCM_ messages below.
    void setText(HWND dlg, int id, const char* text) {
        SendMessageA(GetDlgItem(dlg, id), WM_SETTEXT, 0, LPARAM(text));
    }
    void setDate(HWND dlg, int id, int month, int day, int year) {
        SYSTEMTIME st{};
        st.wYear = WORD(year);
        st.wMonth = WORD(month);
        st.wDay = WORD(day);
        bool ok = false;
        // The picker reads the SYSTEMTIME through a pointer in its own process, so the struct goes
        // through sendWithData; ok tells whether the message got through.
        sendWithData(*program, GetDlgItem(dlg, id), DTM_SETSYSTEMTIME, GDT_VALID, &st, sizeof st, &ok);
        EXPECT_TRUE(ok);
    }
    void setTimeOfDay(HWND dlg, int id, int hour, int minute) {
        // Only the hour and minute count for a time picker; the date is fixed to the test clock's
        // day and the seconds stay 0.
        SYSTEMTIME st{};
        st.wYear = 2024;
        st.wMonth = 6;
        st.wDay = 15;
        st.wHour = WORD(hour);
        st.wMinute = WORD(minute);
        bool ok = false;
        sendWithData(*program, GetDlgItem(dlg, id), DTM_SETSYSTEMTIME, GDT_VALID, &st, sizeof st, &ok);
        EXPECT_TRUE(ok);
    }
    // A choice in a drop-down list, reported to its dialog as the user's.
    void choose(HWND dlg, int id, int index) {
        HWND combo = GetDlgItem(dlg, id);
        // CB_SETCURSEL sends no notification, so CBN_SELCHANGE is sent to the dialog by hand;
        // without it the dialog would not relabel or hide controls for the new choice.
        SendMessageA(combo, CB_SETCURSEL, WPARAM(index), 0);
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), LPARAM(combo));
    }
    // Sent, so it returns only after the button's handler has run; press is used for buttons that
    // open modal windows.
    void click(HWND dlg, int id) { SendMessageA(GetDlgItem(dlg, id), BM_CLICK, 0, 0); }
    // A button whose action opens a modal window: posted, not waited for.
    void press(HWND dlg, int id) {
        // Also used for OK, because a refused OK shows a message box that would block a sent
        // message.
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dlg, id)));
    }
    std::string caption(HWND w) {
        char text[512] = {};
        // Captions are cut at 511 characters.
        GetWindowTextA(w, text, sizeof text);
        return text;
    }
    // The caption once the program has refreshed it (the dialog after the
    // Event Frequency dialog runs on in the program's own thread).
    std::string captionAfter(HWND w, const std::string& expected) {
        // Polls for up to five seconds and returns the caption it last saw, so a mismatch shows
        // the actual text.
        waitFor([&] { return caption(w) == expected; }, 5000);
        return caption(w);
    }
    // The option page shown in the dialog (a child dialog over the tabs).
    HWND page(HWND dlg) { return FindWindowExA(dlg, nullptr, "#32770", nullptr); }
    // Clicks a tab of the Options area like the user does.
    void clickTab(HWND dlg, int index) {
        HWND tabs = GetDlgItem(dlg, IDC_EVENT_TABS);
        RECT r{};
        bool ok = false;
        // The tab's rectangle is read from the control in the program's process, in the control's
        // client coordinates.
        sendWithData(*program, tabs, TCM_GETITEMRECT, WPARAM(index), &r, sizeof r, &ok);
        ASSERT_TRUE(ok);
        // A click at the tab's centre is used because TCM_SETCURSEL sends no TCN_SELCHANGE and the
        // dialog would not swap its page.
        LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        SendMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(tabs, WM_LBUTTONUP, 0, at);
    }
    // Whether the dialog ended; a message box that keeps it open is reported.
    bool closed(HWND dlg) {
        // A dialog that closes within kWait counts as closed.
        if (waitFor([&] { return !IsWindow(dlg); }, kWait)) return true;
        // Otherwise a message box is looked for during one second, reported as a failure and
        // dismissed so the program is not left blocked at teardown.
        MessageBoxInfo box = waitForMessageBox(*program, 1000);
        if (box.window) {
            ADD_FAILURE() << "the dialog stays open with the message: " << box.text;
            answer(box, IDOK);
        }
        return false;
    }

    std::string unixFolder, folder, cal, clock;
    std::unique_ptr<Process> program;
    HWND main = nullptr;
};

}  // namespace

TEST_F(EventDialog, AddsABirthday) {
    HWND d = openDialog(cmd::Add);
    ASSERT_TRUE(d);
    EXPECT_EQ(caption(d), "Event Information (One Time)");
    setText(d, IDC_EVENT_NAME, "Ada Lovelace");
    // Index 0 of the type combo is Birthday, which the file stores as type 1.
    choose(d, IDC_EVENT_TYPE, 0);   // Birthday
    EXPECT_EQ(caption(d), "Event Information");
    char label[64] = {};
    GetDlgItemTextA(d, IDC_EVENT_DATE_LABEL, label, sizeof label);
    EXPECT_STREQ(label, "&Birth Date:");
    // A birthday has no frequency button.
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, IDC_EVENT_FREQUENCY)));
    setDate(d, IDC_EVENT_DATE, 12, 10, 1990);
    press(d, IDOK);
    ASSERT_TRUE(closed(d));
    Fields f = saved("Ada Lovelace");
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(f["type"], "1");
    EXPECT_EQ(f["month"] + "/" + f["day"] + "/" + f["year"], "12/10/1990");
    // The birth date becomes a yearly rule: frequency 4 with the month and day of 12/10.
    EXPECT_EQ(f["frequency"], "4");
    EXPECT_EQ(f["yearlyMonth"], "12");
    EXPECT_EQ(f["yearlyDate"], "10");
    EXPECT_EQ(f["timed"], "0");
    // Dentist holds unique ID 1, so the new event gets 2 and last rises to 2.
    EXPECT_EQ(f["uniqueId"], "2");
    // The acknowledgement is the day before the test clock's June 15.
    EXPECT_EQ(f["ackMonth"] + "/" + f["ackDay"] + "/" + f["ackYear"], "6/14/2024");   // yesterday
    EXPECT_EQ(read().last, 2);
}

TEST_F(EventDialog, AddsATimedWeeklyEventWithAnEndDate) {
    HWND d = openDialog(cmd::Add);
    ASSERT_TRUE(d);
    setText(d, IDC_EVENT_NAME, "Standup");
    setDate(d, IDC_EVENT_DATE, 6, 17, 2024);   // a Monday
    setTimeOfDay(d, IDC_EVENT_START_TIME, 9, 30);
    setTimeOfDay(d, IDC_EVENT_END_TIME, 9, 45);
    press(d, IDC_EVENT_FREQUENCY);
    HWND f = waitForDialog(*program, "Event Frequency", kWait);
    ASSERT_TRUE(f);
    // Index 2 of the frequency combo is Weekly, which shows the weekly controls and hides the
    // daily ones.
    choose(f, IDC_FREQ_COMBO, 2);   // Weekly
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(f, IDC_FREQ_WEEKLY_NUMBER)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(f, IDC_FREQ_DAILY_NUMBER)));
    // The rule starts from the day the dialog opened on (Saturday, June 15).
    EXPECT_EQ(SendDlgItemMessageA(f, IDC_FREQ_WEEKLY_SATURDAY, BM_GETCHECK, 0, 0), BST_CHECKED);
    // Clicking Saturday unchecks the day that came preset; Monday and Wednesday are then checked.
    click(f, IDC_FREQ_WEEKLY_SATURDAY);
    click(f, IDC_FREQ_WEEKLY_MONDAY);
    click(f, IDC_FREQ_WEEKLY_WEDNESDAY);
    press(f, IDOK);
    ASSERT_TRUE(closed(f));
    // The caption changes in the program's thread after the Event Frequency dialog closes, so it
    // is polled.
    EXPECT_EQ(captionAfter(d, "Event Information (every 1 week on: Monday/Wednesday)"),
              "Event Information (every 1 week on: Monday/Wednesday)");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, IDC_EVENT_END_DATE)));
    setDate(d, IDC_EVENT_END_DATE, 7, 31, 2024);
    press(d, IDOK);
    ASSERT_TRUE(closed(d));
    Fields e = saved("Standup");
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e["type"], "3");
    EXPECT_EQ(e["timed"], "1");
    EXPECT_EQ(e["startHour"] + ":" + e["startMinute"] + "-" + e["endHour"] + ":" + e["endMinute"],
              "9:30-9:45");
    EXPECT_EQ(e["frequency"], "2");
    EXPECT_EQ(e["weeklyInterval"], "1");
    // Monday is bit 1 and Wednesday bit 3: 2 | 8 = 10.
    EXPECT_EQ(e["weeklyDays"], std::to_string((1 << 1) | (1 << 3)));
    EXPECT_EQ(e["endMonth"] + "/" + e["endDay"] + "/" + e["endYear"], "7/31/2024");
    // A newly added event is marked as needing sync, with flag 1.
    EXPECT_EQ(e["handheldSyncFlags"], "1");
}

TEST_F(EventDialog, AddsAMonthlyLastFriday) {
    HWND d = openDialog(cmd::Add);
    ASSERT_TRUE(d);
    setText(d, IDC_EVENT_NAME, "Book club");
    press(d, IDC_EVENT_FREQUENCY);
    HWND f = waitForDialog(*program, "Event Frequency", kWait);
    ASSERT_TRUE(f);
    choose(f, IDC_FREQ_COMBO, 3);   // Monthly
    // Position index 4, "last", is saved as monthlyPosition 4, and choosing it checks the "The"
    // option by itself.
    choose(f, IDC_FREQ_MONTHLY_POSITION, 4);   // last: selects "The" by itself
    EXPECT_EQ(SendDlgItemMessageA(f, IDC_FREQ_MONTHLY_THE, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendDlgItemMessageA(f, IDC_FREQ_MONTHLY_DAY, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // Index 8 of the day-kind combo is Friday and is saved as monthlyDayKind 8.
    choose(f, IDC_FREQ_MONTHLY_KIND, 8);       // Friday
    press(f, IDOK);
    ASSERT_TRUE(closed(f));
    EXPECT_EQ(captionAfter(d, "Event Information (last Friday of every 1 month)"),
              "Event Information (last Friday of every 1 month)");
    // No end date was given: the end date picker shows unchecked.
    SYSTEMTIME st{};
    // GDT_NONE means the picker's check box is clear; the file then holds -1 as the end month.
    EXPECT_EQ(sendWithData(*program, GetDlgItem(d, IDC_EVENT_END_DATE), DTM_GETSYSTEMTIME, 0, &st,
                           sizeof st),
              GDT_NONE);
    press(d, IDOK);
    ASSERT_TRUE(closed(d));
    Fields e = saved("Book club");
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e["frequency"], "3");
    EXPECT_EQ(e["monthlyByPosition"], "1");
    EXPECT_EQ(e["monthlyPosition"], "4");
    EXPECT_EQ(e["monthlyDayKind"], "8");
    EXPECT_EQ(e["monthlyPositionInterval"], "1");
    EXPECT_EQ(e["endMonth"], "-1");
}

TEST_F(EventDialog, AnAddedAlarmFiresAtItsMinute) {
    HWND d = openDialog(cmd::Add);
    ASSERT_TRUE(d);
    setText(d, IDC_EVENT_NAME, "Pills");
    setDate(d, IDC_EVENT_DATE, 6, 15, 2024);
    // Tab 0 is the alarm page.
    clickTab(d, 0);
    HWND alarm = page(d);
    ASSERT_TRUE(alarm);
    ASSERT_TRUE(GetDlgItem(alarm, IDC_ALARM_AT_TIME));
    // BM_SETCHECK changes only the state, which the dialog reads on OK; the preset "alarm at
    // startup" is turned off here.
    SendDlgItemMessageA(alarm, IDC_ALARM_STARTUP, BM_SETCHECK, BST_UNCHECKED, 0);
    // A real click so the dialog's handler enables the time picker.
    click(alarm, IDC_ALARM_AT_TIME);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(alarm, IDC_ALARM_TIME)));
    setTimeOfDay(alarm, IDC_ALARM_TIME, 9, 5);
    setText(alarm, IDC_ALARM_DAYS, "0");
    press(d, IDOK);
    ASSERT_TRUE(closed(d));
    Fields e = saved("Pills");
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e["alarmAtTime"], "1");
    EXPECT_EQ(e["alarmAtStartup"], "0");
    // Minutes are stored without padding: 9:05 reads as "9:5".
    EXPECT_EQ(e["alarmHour"] + ":" + e["alarmMinute"], "9:5");
    EXPECT_EQ(e["alarmDaysPrior"], "0");
    setTime("2024-06-15 09:04");
    // At 09:04 no alarm window may appear within 2.5 seconds; at 09:05 one must.
    EXPECT_FALSE(waitForWindow(*program, "TavrinAlarmWindow", 2500, true));
    setTime("2024-06-15 09:05");
    EXPECT_TRUE(waitForWindow(*program, "TavrinAlarmWindow", kWait, true));
}

TEST_F(EventDialog, EditKeepsTheIdAndMarksOnlyRealChanges) {
    // Only the alarm days: the sync bytes stay as they were.
    Reading first = read();
    ASSERT_TRUE(first.named("Dentist"));
    ASSERT_EQ(first.named("Dentist")->at("handheldSyncFlags"), "0");
    // Row 0 of the event list, control 20100, is Dentist, the only event.
    ASSERT_TRUE(selectListRows(*program, GetDlgItem(main, 20100), {0}));
    HWND d = openDialog(cmd::Edit);
    ASSERT_TRUE(d);
    char name[64] = {};
    GetDlgItemTextA(d, IDC_EVENT_NAME, name, sizeof name);
    EXPECT_STREQ(name, "Dentist");
    clickTab(d, 0);
    HWND alarm = page(d);
    ASSERT_TRUE(alarm);
    setText(alarm, IDC_ALARM_DAYS, "9");
    press(d, IDOK);
    ASSERT_TRUE(closed(d));
    // The save is awaited through the reader before the whole record is compared.
    waitFor([&] { const Fields* f = read().named("Dentist"); return f && f->at("alarmDaysPrior") == "9"; }, kWait);
    Reading r = read();
    ASSERT_TRUE(r.named("Dentist"));
    EXPECT_EQ(r.named("Dentist")->at("alarmDaysPrior"), "9");
    // Nothing else of the record moved.
    for (const auto& kv : *first.named("Dentist"))
        if (kv.first != "alarmDaysPrior")
            EXPECT_EQ(r.named("Dentist")->at(kv.first), kv.second) << kv.first;
    EXPECT_EQ(r.named("Dentist")->at("handheldSyncFlags"), "0");
    EXPECT_EQ(r.named("Dentist")->at("outlookSyncFlags"), "0");

    // A new name marks it changed and keeps its unique ID and comment.
    ASSERT_TRUE(selectListRows(*program, GetDlgItem(main, 20100), {0}));
    d = openDialog(cmd::Edit);
    ASSERT_TRUE(d);
    setText(d, IDC_EVENT_NAME, "Dentist (moved)");
    press(d, IDOK);
    ASSERT_TRUE(closed(d));
    Fields e = saved("Dentist (moved)");
    ASSERT_FALSE(e.empty());
    // Editing keeps the unique ID 1, and last below stays 1, so no ID is used up.
    EXPECT_EQ(e["uniqueId"], "1");
    EXPECT_EQ(e["handheldSyncFlags"], "1");
    EXPECT_EQ(e["outlookSyncFlags"], "1");
    EXPECT_EQ(e["comment"], "Bring the card.");
    Reading after = read();
    EXPECT_EQ(after.events.size(), 1u);
    EXPECT_EQ(after.last, 1);
}

TEST_F(EventDialog, CancelAndRefusedOkLeaveTheFileAsItWas) {
    // The calendar's bytes before the dialog, compared whole after Cancel.
    std::vector<uint8_t> before = readFile(cal);
    ASSERT_FALSE(before.empty());
    HWND d = openDialog(cmd::Add);
    ASSERT_TRUE(d);
    // OK without a name: the message, the dialog stays, nothing is written.
    press(d, IDOK);
    MessageBoxInfo box = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(box.window);
    EXPECT_EQ(box.text, "Please enter a name for this event");
    EXPECT_EQ(box.caption, "Tavrin");
    answer(box, IDOK);
    waitFor([&] { return !IsWindow(box.window); }, kWait);
    EXPECT_TRUE(IsWindow(d));
    // The focus is back on the name field.
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    waitFor([&] {
        // GetFocus only reports focus for the caller's own thread, so the dialog thread's focus is
        // read with GetGUIThreadInfo.
        return GetGUIThreadInfo(GetWindowThreadProcessId(d, nullptr), &gui) &&
               gui.hwndFocus == GetDlgItem(d, IDC_EVENT_NAME);
    }, 5000);
    EXPECT_EQ(gui.hwndFocus, GetDlgItem(d, IDC_EVENT_NAME));
    setText(d, IDC_EVENT_NAME, "Never saved");
    press(d, IDCANCEL);
    ASSERT_TRUE(closed(d));
    // Gives the program time to write if it were going to, before the bytes are compared.
    Sleep(500);
    EXPECT_EQ(readFile(cal), before);

    // The next event still gets the next unique ID.
    d = openDialog(cmd::TrayAdd);
    ASSERT_TRUE(d);
    setText(d, IDC_EVENT_NAME, "After cancel");
    press(d, IDOK);
    ASSERT_TRUE(closed(d));
    Fields e = saved("After cancel");
    // The refused OK and the Cancel used no ID, so the first saved addition still gets 2.
    EXPECT_EQ(e["uniqueId"], "2");
}
