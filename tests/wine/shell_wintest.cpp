// The main window under Wine: hiding to the tray and coming back, the hand-over
// from a second instance, the command table's enable states, deleting events
// from the list.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "app/shell/logic/commands.h"
#include "app/shell/menus_win.h"
#include "common/calendar_file.h"
#include "driver/driver.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

constexpr DWORD kWait = 20000;
constexpr int kListId = 20100;

class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        setPreference("prompts", "askexit", 0);
        setPreference("prompts", "askdelete", 1);
        setPreference("startup", "hidden", 0);
        setPreference("view", "list", 1);            // the list and the month view,
        setPreference("view", "calendar_view", 3);   // whatever an earlier test left
        setPreference("prompts", "recurdeldefall", 0);
    }
    void start(const std::vector<const char*>& names) {
        ASSERT_TRUE(writeFile(cal, serializeCalendar(calendarWith(names))));
        program = startOnCalendar(tavrinExe(), cal, main);
        ASSERT_TRUE(main);
    }
    void TearDown() override {
        if (program && program->running()) {
            EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
        }
    }
    ScratchFolder dir{"shell"};
    std::string cal = dir.file("mydata.bdy");
    std::unique_ptr<Process> program;
    HWND main = nullptr;
};

}  // namespace

TEST_F(Shell, CloseHidesToTheTrayAndTheTrayBringsItBack) {
    start({"One"});
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(waitFor([&] { return !IsWindowVisible(main); }));
    Sleep(500);
    EXPECT_TRUE(program->running());
    PostMessageA(main, WM_USER + 1, 100, WM_LBUTTONDOWN);   // left click on the tray icon
    EXPECT_TRUE(waitFor([&] { return IsWindowVisible(main) != FALSE; }));
    PostMessageA(main, WM_COMMAND, cmd::HideToTray, 0);
    EXPECT_TRUE(waitFor([&] { return !IsWindowVisible(main); }));
    PostMessageA(main, WM_COMMAND, cmd::TrayExit, 0);
    EXPECT_EQ(program->wait(kWait), 0);
}

TEST_F(Shell, SecondInstanceHandsOverAndEnds) {
    start({"One"});
    PostMessageA(main, WM_COMMAND, cmd::HideToTray, 0);
    ASSERT_TRUE(waitFor([&] { return !IsWindowVisible(main); }));
    // Not an iCalendar file: the first instance only comes to the front.
    Process second(tavrinExe(), "\"C:\\Program Files\\some where\\notes.txt\"");
    EXPECT_EQ(second.wait(kWait), 0);
    EXPECT_TRUE(waitFor([&] { return IsWindowVisible(main) != FALSE; }));
    EXPECT_TRUE(program->running());
}

// Wine keeps menus inside their process, so the menus are built here from the
// same table and code as the program's; the running program is then sent every
// command that is not in this build and must ignore each one.
TEST_F(Shell, EveryMenuCommandWorksOrIsGreyed) {
    HMENU bar = buildMenu(mainMenu(true), false);
    ASSERT_TRUE(bar);
    std::vector<int32_t> unavailable;
    int checked = 0;
    std::function<void(HMENU)> walk = [&](HMENU menu) {
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            if (HMENU sub = GetSubMenu(menu, i)) {
                walk(sub);
                continue;
            }
            UINT id = GetMenuItemID(menu, i);
            if (id == 0 || id == UINT(-1)) continue;
            ++checked;
            bool greyed = (GetMenuState(menu, UINT(i), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)) != 0;
            EXPECT_EQ(greyed, !commandAvailable(int32_t(id))) << "command " << id;
            if (greyed) unavailable.push_back(int32_t(id));
        }
    };
    walk(bar);
    DestroyMenu(bar);
    EXPECT_GT(checked, 30);

    start({"One", "Two"});
    for (int32_t id : unavailable) PostMessageA(main, WM_COMMAND, WPARAM(id), 0);
    Sleep(1000);
    EXPECT_FALSE(waitForMessageBox(*program, 500).window);
    EXPECT_TRUE(program->running());
    EXPECT_TRUE(IsWindowVisible(main));
}

TEST_F(Shell, DeleteOneAndSeveralEventsFromTheList) {
    start({"Alpha", "Bravo", "Charlie", "Delta"});
    HWND list = child(main, kListId);
    ASSERT_TRUE(list);
    ASSERT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 4);

    // One event: the question names it; Yes deletes it.
    ASSERT_TRUE(selectListRows(*program, list, {1}));
    PostMessageA(main, WM_COMMAND, cmd::Delete, 0);
    MessageBoxInfo box = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(box.window);
    EXPECT_EQ(box.text, "Delete 'Bravo' Scheduled Event?");
    answer(box, IDYES);
    EXPECT_TRUE(waitFor([&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 3; }));
    EXPECT_EQ(eventNamesIn(cal), (std::vector<std::string>{"Alpha", "Charlie", "Delta"}));

    // Two events: one question for both; No keeps them, Yes deletes them.
    ASSERT_TRUE(selectListRows(*program, list, {0, 2}));
    PostMessageA(main, WM_COMMAND, cmd::Delete, 0);
    box = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(box.window);
    EXPECT_EQ(box.text, "Delete 2 Events?");
    answer(box, IDNO);
    Sleep(500);
    EXPECT_EQ(eventNamesIn(cal).size(), 3u);
    PostMessageA(main, WM_COMMAND, cmd::Delete, 0);
    box = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(box.window);
    answer(box, IDYES);
    EXPECT_TRUE(waitFor([&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 1; }));
    EXPECT_EQ(eventNamesIn(cal), (std::vector<std::string>{"Charlie"}));
}

// The view keys of the main window: L toggles the list, M the month view;
// Page Down and the arrow keys move the month shown (the drop-downs follow).
TEST_F(Shell, ViewKeysAndNavigation) {
    start({"One"});
    HWND list = child(main, kListId);
    HWND months = child(main, 2010), years = child(main, 2011);
    ASSERT_TRUE(list && months && years);
    auto month = [&] { return int(SendMessageA(months, CB_GETCURSEL, 0, 0)); };
    auto year = [&] { return int(SendMessageA(years, CB_GETCURSEL, 0, 0)); };

    PostMessageA(main, WM_CHAR, 'l', 0);
    EXPECT_TRUE(waitFor([&] { return !IsWindowVisible(list); }));
    PostMessageA(main, WM_CHAR, 'L', 0);
    EXPECT_TRUE(waitFor([&] { return IsWindowVisible(list) != FALSE; }));

    int m0 = month(), y0 = year();
    PostMessageA(main, WM_KEYDOWN, VK_NEXT, 0);   // Page Down: next month
    EXPECT_TRUE(waitFor([&] { return month() == (m0 + 1) % 12; }));
    EXPECT_EQ(year(), y0 + (m0 == 11 ? 1 : 0));
    PostMessageA(main, WM_KEYDOWN, VK_PRIOR, 0);  // Page Up: back
    EXPECT_TRUE(waitFor([&] { return month() == m0 && year() == y0; }));
    for (int i = 0; i < 6; ++i) PostMessageA(main, WM_KEYDOWN, VK_DOWN, 0);   // six weeks on
    EXPECT_TRUE(waitFor([&] { return month() != m0; }));

    PostMessageA(main, WM_CHAR, 'm', 0);   // the month view off: the list takes the window
    Sleep(500);
    RECT r;
    GetClientRect(list, &r);
    RECT client;
    GetClientRect(main, &client);
    EXPECT_GT(r.bottom - r.top, (client.bottom - client.top) / 2);
}

// One occurrence of a recurring event: dialog 2023 offers the occurrence or
// all occurrences; OK with the occurrence deletes only that date.
TEST_F(Shell, DeletingOneOccurrenceOfAWeeklyEvent) {
    EventTable t;
    defaultCategories(t);
    Event e;
    newEvent(e, 6, 3, 2031, -1);   // a Tuesday
    setField(e.name, "Choir");
    e.type = Scheduled;
    e.frequency = Weekly;
    e.weeklyDays = 1 << 2;
    addEvent(t, e, "", {});
    ASSERT_TRUE(writeFile(cal, serializeCalendar(t)));
    program = startOnCalendar(tavrinExe(), cal, main);
    ASSERT_TRUE(main);
    ASSERT_TRUE(selectListRows(*program, child(main, kListId), {0}));
    PostMessageA(main, WM_COMMAND, cmd::Delete, 0);
    HWND dialog = waitForDialog(*program, "Deleting Choir", kWait);
    ASSERT_TRUE(dialog);
    char text[128] = {};
    GetDlgItemTextA(dialog, 1000, text, sizeof text);
    EXPECT_EQ(std::string(text), "Delete Occurrence on 6/3/2031");
    EXPECT_EQ(SendMessageA(GetDlgItem(dialog, 1000), BM_GETCHECK, 0, 0), BST_CHECKED);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(waitFor([&] {
        std::vector<uint8_t> bytes = readFile(cal);
        EventTable back;
        return bytes.size() > kHeaderSize &&
               parseBody(bytes.data() + kHeaderSize, bytes.size() - kHeaderSize, back) &&
               back.count() == 1 && back.events[0].ev.startDate() == Date{6, 10, 2031};
    }));
}

// A second instance may hand over an .ics file while the first one is still
// asking about its damaged calendar, with nothing loaded. The hand-over is
// taken at once and waits: No to the question ends the program and leaves the
// file as it was; Yes creates the new calendar and only then offers the import.
TEST_F(Shell, HandOverDuringStartUpWaitsForTheLoadedCalendar) {
    const std::string ics = dir.file("dentist.ics");
    const char kOneEvent[] =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:a@test\r\n"
        "DTSTART;VALUE=DATE:20310301\r\nSUMMARY:Dentist\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    ASSERT_TRUE(writeFile(ics, std::vector<uint8_t>(kOneEvent, kOneEvent + sizeof kOneEvent - 1)));
    const std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'a', ' ', 'c', 'a', 'l', 'e', 'n', 'd', 'a', 'r'};
    for (int reply : {IDNO, IDYES}) {
        SCOPED_TRACE(reply == IDNO ? "No" : "Yes");
        ASSERT_TRUE(writeFile(cal, junk));
        program = std::make_unique<Process>(tavrinExe(), "\"" + cal + "\"");
        MessageBoxInfo question = waitForMessageBox(*program, kWait);
        ASSERT_TRUE(question.window);
        ASSERT_EQ(question.text,
                  "Existing data file corrupt.  Would you like to overwrite it with a new data file?");
        Process second(tavrinExe(), "\"" + ics + "\"");
        EXPECT_EQ(second.wait(kWait), 0);
        EXPECT_TRUE(IsWindow(question.window));   // still asking
        EXPECT_EQ(readFile(cal), junk);
        ASSERT_TRUE(answer(question, reply));
        if (reply == IDNO) {
            EXPECT_NE(program->wait(kWait), -1);
            EXPECT_EQ(readFile(cal), junk);
            continue;
        }
        MessageBoxInfo ask = waitForMessageBox(*program, kWait);
        ASSERT_TRUE(ask.window);
        EXPECT_EQ(ask.text, "iCalendar file contains 1 event.\n\nWould you like to import this event?");
        answer(ask, IDYES);
        // A single imported event opens in the event dialog before the count shows.
        HWND editor = waitForDialogStartingWith(*program, "Event Information", kWait);
        ASSERT_TRUE(editor);
        char name[64] = {};
        GetDlgItemTextA(editor, 1000, name, sizeof name);
        EXPECT_STREQ(name, "Dentist");
        PostMessageA(editor, WM_COMMAND, IDCANCEL, 0);
        ASSERT_TRUE(waitFor([&] { return !IsWindow(editor); }, kWait));
        MessageBoxInfo done = waitForMessageBox(*program, kWait);
        ASSERT_TRUE(done.window);
        EXPECT_EQ(done.text, "Imported 1 Event");
        answer(done, IDOK);
        std::vector<std::string> names = eventNamesIn(cal);
        EXPECT_GT(names.size(), 30u);   // the new calendar's holidays are there too
        EXPECT_NE(std::find(names.begin(), names.end(), "Dentist"), names.end());
        main = waitForWindow(*program, "Tavrin", kWait);
    }
}

// Message 1029 is the program's own; from another process it carries nothing
// the program follows (any value that looks like an address included).
TEST_F(Shell, CommandLineMessageFromOutsideIsIgnored) {
    start({"One"});
    for (LPARAM junk : {LPARAM(1), LPARAM(0x12345678), LPARAM(-1), LPARAM(0)})
        PostMessageA(main, WM_USER + 5, 0, junk);
    Sleep(1000);
    ASSERT_TRUE(program->running());
    DWORD_PTR result = 0;
    EXPECT_NE(SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result), 0);
    EXPECT_FALSE(waitForMessageBox(*program, 500).window);
}

// Menu help in status-bar part 0 stays while the menu is open, across ticks;
// when the menu closes, the filter state comes back.
TEST_F(Shell, MenuHelpStaysInTheStatusBarWhileTheMenuIsOpen) {
    for (const char* type : {"birthdays", "anniversaries", "scheduled", "holidays"})
        setPreference("include", type, 1);
    setPreference("include", "disabled", 0);
    start({"One"});
    HWND status = child(main, 20200);
    ASSERT_TRUE(status);
    ASSERT_TRUE(waitFor([&] { return statusPartText(*program, status, 0) == "Showing All Non-Hidden Events"; }));
    struct Case { WPARAM item; const char* help; };
    for (const Case& c : {Case{MAKEWPARAM(cmd::Add, MF_HILITE), "Create a new event"},
                          Case{MAKEWPARAM(cmd::AlarmList, MF_HILITE), "Display list of due alarms"}}) {
        SendMessageA(main, WM_MENUSELECT, c.item, 0);
        EXPECT_EQ(statusPartText(*program, status, 0), c.help);
        Sleep(2500);   // two ticks of the one-second timer
        EXPECT_EQ(statusPartText(*program, status, 0), c.help);
    }
    SendMessageA(main, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_TRUE(waitFor([&] { return statusPartText(*program, status, 0) == "Showing All Non-Hidden Events"; }));
}

// The month view's drop-downs (2010, 2011) show with it, below the list, and
// go with it.
TEST_F(Shell, DropDownsShowWithTheMonthView) {
    start({"One"});
    HWND list = child(main, kListId);
    HWND months = child(main, 2010), years = child(main, 2011);
    ASSERT_TRUE(list && months && years);
    EXPECT_TRUE(waitFor([&] { return IsWindowVisible(months) && IsWindowVisible(years); }));
    RECT listBox, monthBox, yearBox, client;
    GetWindowRect(list, &listBox);
    GetWindowRect(months, &monthBox);
    GetWindowRect(years, &yearBox);
    GetClientRect(main, &client);
    EXPECT_GE(monthBox.top, listBox.bottom);
    EXPECT_GT(yearBox.left, monthBox.left);
    EXPECT_GT(monthBox.right - monthBox.left, 0);
    POINT corner{client.right, client.bottom};
    ClientToScreen(main, &corner);
    EXPECT_LE(yearBox.right, corner.x);

    PostMessageA(main, WM_CHAR, 'm', 0);   // the month view off
    EXPECT_TRUE(waitFor([&] { return !IsWindowVisible(months) && !IsWindowVisible(years); }));
    PostMessageA(main, WM_CHAR, 'm', 0);   // and on again
    EXPECT_TRUE(waitFor([&] { return IsWindowVisible(months) && IsWindowVisible(years); }));
}

// The stored month day font is the one the program uses: without a stored
// place, the window is 45 lines of that font high.
TEST_F(Shell, StoredDayFontGivesTheDefaultWindowHeight) {
    LOGFONTA lf{};
    lf.lfHeight = -9;
    lf.lfWeight = FW_NORMAL;
    lf.lfPitchAndFamily = 0x22;
    lstrcpyA(lf.lfFaceName, "Arial");
    std::vector<uint8_t> block(sizeof lf);
    std::memcpy(block.data(), &lf, sizeof lf);
    setPreferenceBinary("monthfonts", "daylf", block);
    setPreferenceText("windows", "position", "-1");
    setPreferenceText("windows", "monthsize", "-1");

    HDC screen = GetDC(nullptr);
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(screen, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(screen, &tm);
    SelectObject(screen, old);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const LONG expected = std::min<LONG>(45 * tm.tmHeight, work.bottom - work.top);

    start({"One"});
    RECT outer;
    GetWindowRect(main, &outer);
    EXPECT_EQ(outer.bottom - outer.top, expected);

    // The next start finds the stored font unchanged.
    ASSERT_EQ(exitTavrin(*program, main, kWait), 0);
    program.reset();
    setPreferenceText("windows", "position", "-1");
    setPreferenceText("windows", "monthsize", "-1");
    start({"One"});
    GetWindowRect(main, &outer);
    EXPECT_EQ(outer.bottom - outer.top, expected);
    setPreferenceBinary("monthfonts", "daylf", {});
}

// "List Font..." without a stored font starts on the font the list shows (the
// list control's own, the icon-title font, by the face it really is); OK
// unchanged stores that font.
TEST_F(Shell, ListFontStartsOnTheFontTheListShows) {
    setPreferenceBinary("list", "listfont", {});
    LOGFONTA icon{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof icon, &icon, 0));
    HDC screen = GetDC(nullptr);
    const int points = MulDiv(std::abs(icon.lfHeight), 72, GetDeviceCaps(screen, LOGPIXELSY));
    HFONT iconFont = CreateFontIndirectA(&icon);
    HGDIOBJ old = SelectObject(screen, iconFont);
    char realFace[LF_FACESIZE] = {};
    GetTextFaceA(screen, LF_FACESIZE, realFace);
    SelectObject(screen, old);
    DeleteObject(iconFont);
    ReleaseDC(nullptr, screen);

    start({"One"});
    PostMessageA(main, WM_COMMAND, cmd::ListFont, 0);
    HWND chooser = waitForDialog(*program, "Font", kWait);
    ASSERT_TRUE(chooser);
    char face[LF_FACESIZE] = {}, size[16] = {};
    EXPECT_TRUE(waitFor([&] {
        GetDlgItemTextA(chooser, 0x470, face, sizeof face);   // the face box
        GetDlgItemTextA(chooser, 0x472, size, sizeof size);   // the size box
        return face[0] != 0;
    }));
    EXPECT_STREQ(face, realFace);
    EXPECT_EQ(std::atoi(size), points) << size;
    PostMessageA(chooser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(chooser); }));
    ASSERT_EQ(exitTavrin(*program, main, kWait), 0);

    std::vector<uint8_t> stored = preferenceBinary("list", "listfont", sizeof(LOGFONTA));
    ASSERT_EQ(stored.size(), sizeof(LOGFONTA));
    LOGFONTA chosen;
    std::memcpy(&chosen, stored.data(), sizeof chosen);
    EXPECT_STREQ(chosen.lfFaceName, realFace);
    EXPECT_NEAR(std::abs(chosen.lfHeight), std::abs(icon.lfHeight), 1);
    setPreferenceBinary("list", "listfont", {});
}

// While a dialog holds the focus, the list keeps painting its rows and marks
// the selected ones in the highlight colour (not the faint face colour).
TEST_F(Shell, SelectionStaysVisibleBehindADialog) {
    // Only the Name column, 150 pixels wide, so that every row ends inside the list.
    setPreference("list", "lvw0", 150);
    char key[16];
    for (int i = 1; i <= 8; ++i) {
        std::snprintf(key, sizeof key, "lvd%d", i);
        setPreference("list", key, 0);
    }
    start({"Alpha", "Bravo", "Charlie", "Delta"});
    HWND list = child(main, kListId);
    ASSERT_TRUE(selectListRows(*program, list, {1, 2}));
    PostMessageA(main, WM_COMMAND, cmd::Delete, 0);
    MessageBoxInfo box = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(box.window);
    ASSERT_EQ(box.text, "Delete 2 Events?");
    Sleep(500);   // the list repaints after losing the focus
    RECT listBox;
    GetWindowRect(list, &listBox);
    HDC screen = GetDC(nullptr);
    const COLORREF background = GetSysColor(COLOR_WINDOW), highlight = GetSysColor(COLOR_HIGHLIGHT);
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        const bool selected = row == 1 || row == 2;
        RECT r = listRowRect(*program, list, row);
        ASSERT_GT(r.bottom, r.top);
        const int y = (r.top + r.bottom) / 2;
        // The empty end of the row shows the row's background.
        const int tail = std::min(r.right, listBox.right - GetSystemMetrics(SM_CXVSCROLL)) - 8;
        EXPECT_EQ(GetPixel(screen, tail, y), selected ? highlight : background);
        // The name is painted: some pixel of its cell differs from that background.
        int inked = 0;
        for (int x = r.left + 4; x < r.left + 60; ++x)
            for (int dy = -3; dy <= 3; ++dy)
                if (GetPixel(screen, x, y + dy) != (selected ? highlight : background)) ++inked;
        EXPECT_GT(inked, 10);
    }
    ReleaseDC(nullptr, screen);
    answer(box, IDNO);
    // The program stores its columns at exit: the default ones go back after it.
    EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
    setPreference("list", "lvw0", -1);
    for (int i = 1; i <= 8; ++i) {
        std::snprintf(key, sizeof key, "lvd%d", i);
        setPreference("list", key, 1);
    }
}
