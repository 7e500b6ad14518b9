// The Find Events dialog under Wine, opened from the main window's command:
// searching by text and field, by date range and by acknowledgment state
// (through "Advanced Search In Options"), the empty result, and editing from
// the results after another event was deleted from the main list.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <memory>

#include "app/shell/logic/commands.h"
#include "common/calendar_file.h"
#include "driver/driver.h"
#include "resources/dialogs/event_info_ids.h"
#include "resources/dialogs/find_events_ids.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

// Upper bound in milliseconds for every wait on the other process: dialogs, message boxes, windows
// closing and files changing.
constexpr DWORD kWait = 20000;
// Control id of the main window's event list, found with child(main, kListId) when a test needs to
// act on the main list.
constexpr int kListId = 20100;

// Formats the date with the user locale's short date format, so expected rows match what the
// program shows under the same locale; if GetDateFormatA fails, the zeroed buffer gives an empty
// string.
std::string dateText(int month, int day, int year) {
    SYSTEMTIME st{};
    st.wYear = WORD(year);
    st.wMonth = WORD(month);
    st.wDay = WORD(day);
    char text[64] = {};
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, text, sizeof text);
    return text;
}

// The calendar of these tests, all in 2031.
EventTable findCalendar() {
    // Each event starts Scheduled and acknowledged through Dec 31 2030, before every date used, so
    // it is unacknowledged; change runs after these defaults and can override them.
    EventTable t;
    defaultCategories(t);
    auto add = [&](const char* name, Date d, const std::string& comment, auto change) {
        Event e;
        newEvent(e, d.month, d.day, d.year, -1);
        setField(e.name, name);
        e.type = Scheduled;
        e.setAckThroughDate({12, 31, 2030});
        change(e);
        addEvent(t, e, comment, {});
    };
    // Mondays from Jan 6 2031 are Jan 6, 13, 20 and 27; acknowledged through Jan 20, the first
    // three are acknowledged and Jan 27 is the first that is not.
    add("Team Meeting", {1, 6, 2031}, "", [](Event& e) {
        e.frequency = Weekly;
        e.weeklyDays = 1 << 1;   // Mondays
        e.setAckThroughDate({1, 20, 2031});
    });
    add("Dentist", {3, 10, 2031}, "meet at the desk", [](Event&) {});
    add("Lunch with Sam", {2, 1, 2031}, "", [](Event&) {});
    add("Gym", {4, 15, 2031}, "", [](Event&) {});
    sortEventTable(t);
    return t;
}

class FindE2E : public ::testing::Test {
protected:
    void SetUp() override {
        // Preferences are written before the program starts so it opens with no exit or delete
        // prompts, the list view showing, and a known acknowledgment filter and sort for Find.
        setPreference("prompts", "askexit", 0);
        setPreference("prompts", "askdelete", 0);
        setPreference("folders", "cleanonexit", 0);
        setPreference("startup", "hidden", 0);
        setPreference("view", "list", 1);
        setPreference("view", "calendar_view", 3);
        setPreference("view", "findacktype", 0);
        setPreference("list", "sortcolfind", 1);
        setPreference("list", "sortascfind", 1);
        setPreference("include", "scheduled", 1);
        ASSERT_TRUE(writeFile(cal, serializeCalendar(findCalendar())));
        program = startOnCalendar(tavrinExe(), cal, main);
        ASSERT_TRUE(main);
        // Posted rather than sent so this thread is not held inside the program's command handler;
        // waitForDialog then looks for the dialog by title.
        PostMessageA(main, WM_COMMAND, cmd::Find, 0);
        find = waitForDialog(*program, "Find Events", kWait);
        ASSERT_TRUE(find);
        results = GetDlgItem(find, IDC_FIND_RESULTS);
        ASSERT_TRUE(results);
    }
    void TearDown() override {
        // Only a program that is still running is asked to exit, and it must end with code 0.
        if (program && program->running()) {
            EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
        }
    }

    void setDate(int id, int month, int day, int year) {
        SYSTEMTIME st{};
        st.wYear = WORD(year);
        st.wMonth = WORD(month);
        st.wDay = WORD(day);
        bool ok = false;
        // DTM_SETSYSTEMTIME carries a pointer, which the system does not marshal between
        // processes, so the struct goes through sendWithData, which reports in ok whether the
        // control took it.
        sendWithData(*program, GetDlgItem(find, id), DTM_SETSYSTEMTIME, GDT_VALID, &st, sizeof st, &ok);
        ASSERT_TRUE(ok);
    }
    // Runs a search and returns each row as "name|occurrence".
    std::vector<std::string> search(const char* text, int in, int scope = 0) {
        SetDlgItemTextA(find, IDC_FIND_TEXT, text);
        SendDlgItemMessageA(find, IDC_FIND_IN, CB_SETCURSEL, WPARAM(in), 0);
        SendDlgItemMessageA(find, IDC_FIND_SCOPE, CB_SETCURSEL, WPARAM(scope), 0);
        // Sent, not posted: the click is handled before SendMessageA returns, so the result list
        // is complete when the rows are read below.
        SendMessageA(find, WM_COMMAND, MAKEWPARAM(IDC_FIND_GO, BN_CLICKED), LPARAM(GetDlgItem(find, IDC_FIND_GO)));
        std::vector<std::string> rows;
        const int count = int(SendMessageA(results, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            rows.push_back(listItemText(*program, results, i, 0) + "|" + listItemText(*program, results, i, 1));
        return rows;
    }
    void chooseAcknowledgmentFilter(int choice) {
        // Advanced opens a modal dialog, so the click is posted and the dialog awaited; the combo
        // holds three choices, 0 all, 1 unacknowledged, 2 acknowledged, going by the callers.
        PostMessageA(find, WM_COMMAND, MAKEWPARAM(IDC_FIND_ADVANCED, BN_CLICKED), 0);
        HWND options = waitForDialog(*program, "Advanced Search In Options", kWait);
        ASSERT_TRUE(options);
        EXPECT_EQ(SendDlgItemMessageA(options, IDC_FIND_ACKTYPE, CB_GETCOUNT, 0, 0), 3);
        SendDlgItemMessageA(options, IDC_FIND_ACKTYPE, CB_SETCURSEL, WPARAM(choice), 0);
        PostMessageA(options, WM_COMMAND, IDOK, 0);
        // Waiting for the dialog to close makes sure the choice is applied before the next search.
        ASSERT_TRUE(waitFor([&] { return !IsWindow(options); }, kWait));
    }

    ScratchFolder dir{"findtest"};
    std::string cal = dir.file("mydata.bdy");
    std::unique_ptr<Process> program;
    HWND main = nullptr;
    HWND find = nullptr;
    HWND results = nullptr;
};

using Rows = std::vector<std::string>;

}  // namespace

TEST_F(FindE2E, FindsByTextDateRangeAndAcknowledgmentState) {
    setDate(IDC_FIND_FROM, 1, 1, 2031);
    setDate(IDC_FIND_THROUGH, 12, 31, 2031);
    // The expectations show field 0 matching names, 1 names and comments ("meet at the desk" finds
    // Dentist), 2 comments only, all ignoring case; scope 0 gives one row per event.
    EXPECT_EQ(search("meet", 0), Rows{"Team Meeting|" + dateText(1, 6, 2031)});
    EXPECT_EQ(search("MEET", 1), (Rows{"Team Meeting|" + dateText(1, 6, 2031), "Dentist|" + dateText(3, 10, 2031)}));
    EXPECT_EQ(search("meet", 2), Rows{"Dentist|" + dateText(3, 10, 2031)});

    setDate(IDC_FIND_FROM, 2, 1, 2031);
    setDate(IDC_FIND_THROUGH, 3, 31, 2031);
    // With scope 0 the row shows the event's first occurrence inside the range: the Monday after
    // Jan 6 by four weeks, Feb 3; rows come in date order.
    EXPECT_EQ(search("*", 0), (Rows{"Lunch with Sam|" + dateText(2, 1, 2031), "Team Meeting|" + dateText(2, 3, 2031),
                                    "Dentist|" + dateText(3, 10, 2031)}));

    // Only the start moves back; the range still ends on Mar 31.
    setDate(IDC_FIND_FROM, 1, 1, 2031);
    chooseAcknowledgmentFilter(1);   // only un-acknowledged: after January 20
    EXPECT_EQ(search("meet", 0), Rows{"Team Meeting|" + dateText(1, 27, 2031)});
    chooseAcknowledgmentFilter(2);   // only acknowledged, every occurrence
    // Scope 2 lists every occurrence: Jan 6, 13 and 20 are acknowledged and Jan 27 is not, so
    // three rows; Dentist is unacknowledged and drops out.
    EXPECT_EQ(search("team", 0, 2), (Rows{"Team Meeting|" + dateText(1, 6, 2031), "Team Meeting|" + dateText(1, 13, 2031),
                                          "Team Meeting|" + dateText(1, 20, 2031)}));
    EXPECT_EQ(search("dentist", 0), Rows{});

    // An empty search text asks for one and keeps the rows.
    SetDlgItemTextA(find, IDC_FIND_TEXT, "");
    // Posted, since the empty text brings up a message box that would hold a SendMessageA until it
    // is answered.
    PostMessageA(find, WM_COMMAND, MAKEWPARAM(IDC_FIND_GO, BN_CLICKED), LPARAM(GetDlgItem(find, IDC_FIND_GO)));
    MessageBoxInfo box = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(box.window);
    EXPECT_EQ(box.text, "Please enter some search text");
    answer(box, IDOK);
}

TEST_F(FindE2E, EditFromTheResultsOpensTheRightEventAfterAnotherWasDeleted) {
    setDate(IDC_FIND_FROM, 1, 1, 2031);
    setDate(IDC_FIND_THROUGH, 12, 31, 2031);
    ASSERT_EQ(search("*", 0), (Rows{"Team Meeting|" + dateText(1, 6, 2031), "Lunch with Sam|" + dateText(2, 1, 2031),
                                    "Dentist|" + dateText(3, 10, 2031), "Gym|" + dateText(4, 15, 2031)}));

    // Delete "Dentist" from the main list while Find stays open: the events
    // after it in the table move up by one.
    HWND list = child(main, kListId);
    ASSERT_TRUE(list);
    // The Dentist row is found by its text, so the test does not rely on the main list's order.
    int dentist = -1;
    for (int i = 0; i < int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); ++i)
        if (listItemText(*program, list, i, 0) == "Dentist") dentist = i;
    ASSERT_GE(dentist, 0);
    ASSERT_TRUE(selectListRows(*program, list, {dentist}));
    PostMessageA(main, WM_COMMAND, cmd::Delete, 0);
    // The deletion counts as done once the saved calendar holds three event names.
    ASSERT_TRUE(waitFor([&] { return eventNamesIn(cal).size() == 3; }, kWait));

    // The last row still names Gym: a double click edits Gym.
    RECT r = listRowRect(*program, results, 3);
    ASSERT_GT(r.bottom, r.top);
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // listRowRect gives screen coordinates, and mouse messages take client coordinates.
    ScreenToClient(results, &centre);
    ASSERT_TRUE(selectListRows(*program, results, {3}));
    // Down, up, double-click, up is the message order of a real double-click.
    PostMessageA(results, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(centre.x, centre.y));
    PostMessageA(results, WM_LBUTTONUP, 0, MAKELPARAM(centre.x, centre.y));
    PostMessageA(results, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(centre.x, centre.y));
    PostMessageA(results, WM_LBUTTONUP, 0, MAKELPARAM(centre.x, centre.y));
    HWND editor = waitForDialogStartingWith(*program, "Event Information", kWait);
    ASSERT_TRUE(editor);
    char name[256] = {};
    GetDlgItemTextA(editor, IDC_EVENT_NAME, name, sizeof name);
    EXPECT_STREQ(name, "Gym");
    PostMessageA(editor, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(editor); }, kWait));
}

namespace {

// Opens the result list's context menu over the row and picks an item by its
// underlined letter.
bool pickFromResultsMenu(HWND find, HWND results, const RECT& row, char letter) {
    POINT at{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
    // WM_CONTEXTMENU takes screen coordinates, which the row rectangle already is.
    PostMessageA(find, WM_CONTEXTMENU, WPARAM(results), MAKELPARAM(at.x, at.y));
    HWND menu = nullptr;
    // "#32768" is the system class of popup menus; the first visible one is taken as the menu just
    // opened.
    if (!waitFor([&] { return (menu = FindWindowA("#32768", nullptr)) != nullptr && IsWindowVisible(menu); }, kWait))
        return false;
    // A character press chooses the item whose underlined letter it is.
    PostMessageA(menu, WM_CHAR, WPARAM(letter), 0);
    return waitFor([&] { return !IsWindowVisible(menu) || !IsWindow(menu); }, kWait);
}

std::string clipboardText() {
    std::string out;
    // Returns an empty string if the clipboard cannot be opened or holds no text.
    if (!OpenClipboard(nullptr)) return out;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(h))) {
            // The text is copied before GlobalUnlock, while the pointer is still valid.
            out = p;
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return out;
}

}  // namespace

TEST_F(FindE2E, TheResultMenuCopiesTheRowsAsTextAndTheirEventsOnce) {
    setDate(IDC_FIND_FROM, 1, 1, 2031);
    setDate(IDC_FIND_THROUGH, 1, 31, 2031);
    // Every occurrence in January: four Mondays of one event.
    ASSERT_EQ(search("team", 0, 2).size(), 4u);
    // Rows 0 and 2 are Jan 6 and Jan 20.
    ASSERT_TRUE(selectListRows(*program, results, {0, 2}));
    const RECT row = listRowRect(*program, results, 0);
    ASSERT_GT(row.bottom, row.top);

    ASSERT_TRUE(OpenClipboard(nullptr));
    // Emptying first means text found in the wait below can only come from this copy.
    EmptyClipboard();
    CloseClipboard();
    ASSERT_TRUE(pickFromResultsMenu(find, results, row, 'r'));   // Copy Search &Results
    ASSERT_TRUE(waitFor([] { return IsClipboardFormatAvailable(CF_TEXT) != 0; }, kWait));
    // Each selected row is copied as name, tab, date, tab, CRLF.
    EXPECT_EQ(clipboardText(), "Team Meeting\t" + dateText(1, 6, 2031) + "\t\r\nTeam Meeting\t" +
                                   dateText(1, 20, 2031) + "\t\r\n");

    // A registered name maps to the same format id in every process, so this matches the program's
    // own format.
    const UINT format = RegisterClipboardFormatA("TVHL Calendar V1");
    ASSERT_TRUE(pickFromResultsMenu(find, results, row, 'c'));   // &Copy Event(s)
    ASSERT_TRUE(waitFor([&] { return IsClipboardFormatAvailable(format) != 0; }, kWait));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE h = GetClipboardData(format);
    ASSERT_TRUE(h);
    const auto* block = static_cast<const uint8_t*>(GlobalLock(h));
    int32_t count = 0;
    // The first four bytes hold the count of events copied; the name is then read as a C string at
    // the offset the test expects.
    std::memcpy(&count, block, 4);
    EXPECT_EQ(count, 1);   // two rows of one event: the event once
    EXPECT_STREQ(reinterpret_cast<const char*>(block + 8 + 12), "Team Meeting");
    GlobalUnlock(h);
    CloseClipboard();
}

namespace {

struct FindCount {
    DWORD pid;
    int n;
};

// Counts top-level windows of the given process titled exactly "Find Events"; returning TRUE keeps
// EnumWindows going over every window.
BOOL CALLBACK countFind(HWND w, LPARAM l) {
    auto* c = reinterpret_cast<FindCount*>(l);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    char title[64] = {};
    GetWindowTextA(w, title, sizeof title);
    if (pid == c->pid && std::strcmp(title, "Find Events") == 0) ++c->n;
    return TRUE;
}

int countFindDialogs(DWORD pid) {
    FindCount c{pid, 0};
    EnumWindows(countFind, LPARAM(&c));
    return c.n;
}

}  // namespace

TEST_F(FindE2E, OneDialogAtATimeWhosePlaceIsKeptUnderFind) {
    // A second Find command brings the open dialog forward instead of a new one.
    PostMessageA(main, WM_COMMAND, cmd::Find, 0);
    // A dialog brought forward gives nothing new to wait for, so a fixed pause lets the posted
    // command finish before counting.
    Sleep(500);
    const int dialogs = countFindDialogs(program->id());
    EXPECT_EQ(dialogs, 1);

    RECT opened;
    GetWindowRect(find, &opened);
    const int width = opened.right - opened.left + 120, height = opened.bottom - opened.top + 80;
    // The dialog grows 120 wide and 80 high at (40, 50), keeping its z-order and activation.
    SetWindowPos(find, nullptr, 40, 50, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(waitFor([&] {
        RECT r;
        GetWindowRect(find, &r);
        return r.left == 40 && r.right - r.left == width;
    }, kWait));
    // The result list grew with the window.
    RECT list;
    GetWindowRect(results, &list);
    // For a dialog 500 wide at first, width is 620 and the list must be wider than 460.
    EXPECT_GT(list.right - list.left, width - 120 - 40);

    // IDCANCEL is the dialog's "&Close"; once it is gone, opening Find again must restore the
    // moved and resized rectangle exactly.
    PostMessageA(find, WM_COMMAND, IDCANCEL, 0);   // "&Close"
    ASSERT_TRUE(waitFor([&] { return !IsWindow(find); }, kWait));
    PostMessageA(main, WM_COMMAND, cmd::Find, 0);
    HWND again = waitForDialog(*program, "Find Events", kWait);
    ASSERT_TRUE(again);
    RECT r;
    GetWindowRect(again, &r);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.right - r.left, width);
    EXPECT_EQ(r.bottom - r.top, height);
}
