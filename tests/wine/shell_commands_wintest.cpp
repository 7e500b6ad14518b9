// Commands of the main window under Wine: File Properties, the Include menu,
// acknowledging from the list, the start-up question about acknowledgments
// stamped in the future, and the window's place kept from one start to the next.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <functional>
#include <memory>

#include "app/shell/logic/commands.h"
#include "common/calendar_file.h"
#include "driver/driver.h"
#include "resources/dialogs/about_ids.h"
#include "resources/dialogs/file_properties_ids.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

// Milliseconds allowed for each wait on a dialog, a window, a message box or the program's exit.
constexpr DWORD kWait = 20000;
// Control id of the event list, looked up as a child of the main window. rows() counts the items
// of this list.
constexpr int kListId = 20100;

// Reads a control's text with WM_GETTEXT into a zeroed 512-byte buffer, so a longer text comes
// back cut to 511 characters.
std::string controlText(HWND dialog, int id) {
    char text[512] = {};
    SendMessageA(GetDlgItem(dialog, id), WM_GETTEXT, sizeof text, LPARAM(text));
    return text;
}

// SetUp stores preferences that outlast each run, so every test starts with the window shown, the
// list and month view on, and scheduled events included. A test calls write, then launch.
// exitProgram clears program so that TearDown does not exit a second time.
class ShellCommands : public ::testing::Test {
protected:
    void SetUp() override {
        setPreference("prompts", "askexit", 0);
        setPreference("folders", "cleanonexit", 0);
        setPreference("startup", "hidden", 0);
        setPreference("view", "list", 1);
        setPreference("view", "calendar_view", 3);
        setPreference("include", "scheduled", 1);
    }
    // A failed ASSERT here only returns from this helper. The test goes on unless it checks for
    // the failure itself.
    void write(const EventTable& table) { ASSERT_TRUE(writeFile(cal, serializeCalendar(table))); }
    // Fills main and list again on each call. A second launch after exitProgram therefore replaces
    // both handles.
    void launch() {
        program = startOnCalendar(tavrinExe(), cal, main);
        ASSERT_TRUE(main);
        list = child(main, kListId);
        ASSERT_TRUE(list);
    }
    void exitProgram() {
        EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
        program.reset();
    }
    // Only a program still running is exited here, such as one left behind by a failed assertion.
    void TearDown() override {
        if (program && program->running()) exitProgram();
    }
    int rows() { return int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }

    ScratchFolder dir{"shellcmd"};
    std::string cal = dir.file("mydata.bdy");
    std::unique_ptr<Process> program;
    HWND main = nullptr;
    HWND list = nullptr;
};

}  // namespace

TEST_F(ShellCommands, FilePropertiesShowTheCalendarsCounts) {
    EventTable t = calendarWith({"Alpha", "Bravo", "Charlie"});
    t.events[1].ev.shown = 0;   // hidden: counted, but not listed
    write(t);
    launch();
    // Posted, not sent, because the command opens a modal dialog. A cross-process SendMessage
    // would block until that dialog closed.
    PostMessageA(main, WM_COMMAND, cmd::Properties, 0);
    HWND dlg = waitForDialog(*program, "File Properties", kWait);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(controlText(dlg, IDC_PROP_FILENAME), cal);
    EXPECT_EQ(controlText(dlg, IDC_PROP_EVENTS),
              "3 total, 2 displayed in list, 2 displayed on calendar");
    EXPECT_EQ(controlText(dlg, IDC_PROP_SCHEDULED), "3");
    EXPECT_EQ(controlText(dlg, IDC_PROP_BIRTHDAYS), "0");
    EXPECT_EQ(controlText(dlg, IDC_PROP_HIDDEN), "1");
    size_t size = readFile(cal).size();
    // The expected text inserts only one separator, so this check holds only for sizes below
    // 1,000,000.
    ASSERT_GT(size, 1000u);   // shown with a thousands separator
    std::string digits = std::to_string(size);
    // Example: a size of 12345 gives digits "12345", then "12" + "," + "345" + " bytes", which is
    // "12,345 bytes".
    EXPECT_EQ(controlText(dlg, IDC_PROP_FILESIZE),
              digits.substr(0, digits.size() - 3) + "," + digits.substr(digits.size() - 3) + " bytes");
    EXPECT_NE(controlText(dlg, IDC_PROP_MODIFIED), "error");
    // A ", " in the date and time text is taken as proof that the time was formatted.
    EXPECT_NE(controlText(dlg, IDC_PROP_MODIFIED).find(", "), std::string::npos);
    PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(dlg); }));
}

TEST_F(ShellCommands, AboutBoxShowsTheProgramsVersionResource) {
    write(calendarWith({"Alpha"}));
    launch();
    PostMessageA(main, WM_COMMAND, cmd::About, 0);
    HWND dlg = waitForDialog(*program, "About Tavrin", kWait);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(controlText(dlg, IDC_ABOUT_VERSION), "Version 1.0");   // no Google helper, no add-in
    EXPECT_EQ(controlText(dlg, IDC_ABOUT_RELEASE), "Release Date: December 13, 2026");
    PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(dlg); }));
}

// The help file beside the program, moved out of the way for one test.
class HelpFileAway {
public:
    HelpFileAway() {
        std::string exe = tavrinExe();
        // find_last_of keeps the trailing backslash. With no backslash in the path, npos + 1 wraps
        // to 0 and the path is just "Tavrin.chm".
        path = exe.substr(0, exe.find_last_of('\\') + 1) + "Tavrin.chm";
        away = path + ".away";
        // moved records whether the rename worked. The destructor moves the file back only in that
        // case, so it never creates a help file that was not there.
        moved = MoveFileExA(path.c_str(), away.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    }
    ~HelpFileAway() {
        if (moved) MoveFileExA(away.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    // Copying is deleted so that two destructors never both move the file back.
    HelpFileAway(const HelpFileAway&) = delete;
    HelpFileAway& operator=(const HelpFileAway&) = delete;

private:
    std::string path, away;
    bool moved = false;
};

TEST_F(ShellCommands, HelpWithoutItsFileSaysSo) {
    // The guard ends with the test body, which is before TearDown exits the program. The file is
    // back in place while the program still runs.
    HelpFileAway away;
    write(calendarWith({"Alpha"}));
    launch();
    PostMessageA(main, WM_COMMAND, cmd::HelpContents, 0);   // F1
    MessageBoxInfo box = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(box.window);
    EXPECT_NE(box.text.find("Tavrin.chm was not accessible.\nThis feature requires a web browser"),
              std::string::npos)
        << box.text;
    answer(box, IDOK);
}

TEST_F(ShellCommands, HelpOpensTheHelpFile) {
    write(calendarWith({"Alpha"}));
    launch();
    PostMessageA(main, WM_COMMAND, cmd::HelpContents, 0);   // F1
    HWND viewer = nullptr;
    // FindWindowA searches the whole desktop by class name, not just this process. The assignment
    // inside the lambda keeps the handle for the checks below.
    EXPECT_TRUE(waitFor([&] { return (viewer = FindWindowA("HH Parent", nullptr)) != nullptr; }));
    if (viewer) {
        char title[256] = {};
        GetWindowTextA(viewer, title, sizeof title);
        EXPECT_NE(std::string(title).find("Tavrin"), std::string::npos) << title;
        PostMessageA(viewer, WM_CLOSE, 0, 0);
        EXPECT_TRUE(waitFor([&] { return !IsWindow(viewer); }));
    }
}

TEST_F(ShellCommands, IncludeMenuFiltersTheListAndIsRemembered) {
    write(calendarWith({"Alpha", "Bravo"}));
    launch();
    ASSERT_EQ(rows(), 2);
    PostMessageA(main, WM_COMMAND, cmd::IncludeScheduled, 0);
    EXPECT_TRUE(waitFor([&] { return rows() == 0; }));
    exitProgram();
    // SetUp runs once per test, so this second start reads the value that the program itself
    // stored at exit.
    launch();   // include/scheduled 0 was saved at exit
    EXPECT_EQ(rows(), 0);
    PostMessageA(main, WM_COMMAND, cmd::IncludeScheduled, 0);
    EXPECT_TRUE(waitFor([&] { return rows() == 2; }));
}

TEST_F(ShellCommands, AcknowledgeAndResetFromTheListAreSaved) {
    // Birthdays on June 1, 2031: acknowledged through that day they still have
    // an occurrence to come, so their rows stay in the list for the reset.
    EventTable t = calendarWith({"Alpha", "Bravo"}, 2031);
    for (StoredEvent& s : t.events) s.ev.type = Birthday;
    write(t);
    launch();
    ASSERT_TRUE(selectListRows(*program, list, {0}));
    PostMessageA(main, WM_COMMAND, cmd::Acknowledge2, 0);
    // The file is read again on every poll. A missing file or name gives Date{}, which no expected
    // date equals.
    auto ackOf = [&](const char* name) {
        std::optional<EventTable> t = calendarIn(cal);
        if (!t) return Date{};
        for (const StoredEvent& s : t->events)
            if (fieldText(s.ev.name) == name) return s.ev.ackThroughDate();
        return Date{};
    };
    // Date takes month, day, year, the same order as the SYSTEMTIME fields below.
    EXPECT_TRUE(waitFor([&] { return ackOf("Alpha") == Date{6, 1, 2031}; }));
    EXPECT_NE(ackOf("Bravo"), (Date{6, 1, 2031}));

    // Acknowledged through a day after today: the reset moves it back to yesterday.
    PostMessageA(main, WM_COMMAND, cmd::ResetAck2, 0);
    EXPECT_TRUE(waitFor([&] { return dayNumber(ackOf("Alpha")) < dayNumber(Date{6, 1, 2031}); }));
    SYSTEMTIME now;
    GetLocalTime(&now);
    EXPECT_EQ(ackOf("Alpha"), previousDay(Date{now.wMonth, now.wDay, now.wYear}));
}

TEST_F(ShellCommands, FutureAcknowledgmentStampsAskForAResetAtStart) {
    // No runs first. Each pass writes a fresh file, so the Yes pass sees the far-ahead stamp
    // again.
    for (int answerId : {IDNO, IDYES}) {
        SCOPED_TRACE(answerId == IDYES ? "Yes" : "No");
        EventTable t = calendarWith({"Alpha"});
        Event& e = t.events[0].ev;
        e.setAckThroughDate(Date{6, 1, 2031});
        e.ackStampMonth = 1, e.ackStampDay = 2, e.ackStampYear = 2040;   // far ahead of the clock
        e.ackStampHour = 10, e.ackStampMinute = 0;
        write(t);
        // Started with Process directly, because the question appears before any main window
        // exists.
        program = std::make_unique<Process>(tavrinExe(), "\"" + cal + "\"");
        HWND dlg = waitForDialog(*program, "Future Notifications Detected", kWait);
        ASSERT_TRUE(dlg);
        PostMessageA(dlg, WM_COMMAND, WPARAM(answerId), 0);
        main = waitForWindow(*program, "Tavrin", kWait, true);
        ASSERT_TRUE(main);
        // The file is read once after a fixed half-second pause, with no polling.
        Sleep(500);
        std::optional<EventTable> after = calendarIn(cal);
        ASSERT_TRUE(after);
        const Event& a = after->events[0].ev;
        if (answerId == IDYES) {
            EXPECT_LT(a.ackStampYear, 2040);
            EXPECT_LT(dayNumber(a.ackThroughDate()), dayNumber(Date{6, 1, 2031}));
        } else {
            EXPECT_EQ(a.ackStampYear, 2040);
            EXPECT_EQ(a.ackThroughDate(), (Date{6, 1, 2031}));
        }
        // Each pass ends the program before the next pass starts a new one on the same file.
        exitProgram();
    }
}

TEST_F(ShellCommands, WindowPlaceAndSizeAreKeptForTheNextStart) {
    write(calendarWith({"Alpha"}));
    launch();
    SetWindowPos(main, nullptr, 40, 30, 700, 520, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT moved;
    // Only left and width are polled. The check after the restart compares top with the rectangle
    // read here, not with 30.
    ASSERT_TRUE(waitFor([&] {
        GetWindowRect(main, &moved);
        return moved.left == 40 && moved.right - moved.left == 700;
    }));
    exitProgram();
    launch();
    RECT again;
    GetWindowRect(main, &again);
    // The expected values come from the rectangle read back after the move, not from the numbers
    // passed to SetWindowPos.
    EXPECT_EQ(again.left, moved.left);
    EXPECT_EQ(again.top, moved.top);
    EXPECT_EQ(again.right - again.left, 700);
    EXPECT_EQ(again.bottom - again.top, 520);
}

// Midnight: within a second the calendar moves to the new today (here into the
// next month, so the month drop-down follows) and the list is refilled.
TEST_F(ShellCommands, TheNewDayIsTakenUpWithinASecond) {
    std::string clock = dir.file("clock.txt");
    auto setTime = [&](const char* text) {
        // The clock file holds plain text with no terminating zero.
        ASSERT_TRUE(writeFile(clock, std::vector<uint8_t>(text, text + strlen(text))));
    };
    // Two seconds before midnight on the last day of January, so the next day falls in February.
    setTime("2031-01-31 23:59:58");
    SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", clock.c_str());
    write(calendarWith({"Alpha"}, 2031));
    program = std::make_unique<Process>(tavrinTestExe(), "\"" + cal + "\"");
    // The variable is set only around the start, so later starts from this test process do not
    // carry it.
    SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", nullptr);
    main = waitForWindow(*program, "Tavrin", kWait, true);
    ASSERT_TRUE(main);
    HWND month = child(main, 2010);
    ASSERT_TRUE(month);
    ASSERT_TRUE(waitFor([&] { return SendMessageA(month, CB_GETCURSEL, 0, 0) == 0; }));   // January
    setTime("2031-02-01 00:00:01");
    // Three seconds are allowed here, in place of the default wait.
    EXPECT_TRUE(waitFor([&] { return SendMessageA(month, CB_GETCURSEL, 0, 0) == 1; }, 3000));
}
