// The "Import" options page under Wine: the built-in holidays added once and
// then only when asked, and "Add Moon Phases" with its refusals, adding the
// full and new moons of a year (checked against python3-ephem, outside the
// program) and nothing more on a second run.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "common/calendar_file.h"
#include "driver/driver.h"
#include "resources/dialogs/categories_ids.h"
#include "resources/dialogs/options_pages_ids.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

// Upper bound in milliseconds for every wait on the program, so a window that never comes fails
// the test instead of hanging it.
constexpr DWORD kWait = 20000;

// Reads at most 255 characters plus the terminator, which is enough for the page captions compared
// here.
std::string windowCaption(HWND hwnd) {
    char text[256] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

// Both handles are closed at once, so the caller cannot wait on the process and learns only
// whether it started. The moon check below finds out that the script finished by polling for the
// script's result file.
bool startLinux(const std::string& command) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    if (pi.hProcess) CloseHandle(pi.hProcess);
    if (pi.hThread) CloseHandle(pi.hThread);
    return true;
}

// rfind starting at position 0 can only match at the start of the name, and the bool adds 0 or 1.
// For {"Full moon x", "Alpha"} and "Full moon ", the result is 1.
size_t countStartingWith(const std::vector<std::string>& names, const std::string& prefix) {
    size_t n = 0;
    for (const std::string& s : names) n += s.rfind(prefix, 0) == 0;
    return n;
}

class ImportPage : public ::testing::Test {
protected:
    // The preferences are written before the program starts, so it reads them at launch. The
    // calendar holds the single event "Alpha", which is why the counts below are one more than
    // what was added.
    void SetUp() override {
        setPreference("prompts", "askexit", 0);
        setPreference("folders", "cleanonexit", 0);
        setPreference("startup", "hidden", 0);
        setPreference("view", "list", 1);
        setPreference("view", "calendar_view", 3);
        ASSERT_TRUE(writeFile(cal, serializeCalendar(calendarWith({"Alpha"}))));
        program = startOnCalendar(tavrinExe(), cal, main);
        ASSERT_TRUE(main);
        // Command 40043 opens the modal "Options" sheet. It is posted because a sent command would
        // not return while the sheet is open.
        PostMessageA(main, WM_COMMAND, 40043, 0);
        sheet = waitForDialog(*program, "Options", kWait);
        ASSERT_TRUE(sheet);
        HWND tab = HWND(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
        int count = int(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
        // Each tab is shown in turn until the shown page's caption is "Import", and the loop stops
        // once page is set. If no tab matches, page stays null and the assertion fails.
        for (int i = 0; i < count && !page; ++i) {
            SendMessageA(sheet, PSM_SETCURSEL, WPARAM(i), 0);
            HWND shown = HWND(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            if (windowCaption(shown) == "Import") page = shown;
        }
        ASSERT_TRUE(page);
    }
    // Runs only when the program is still running. A sheet left open is cancelled and awaited
    // first, then the exit code is expected to be 0.
    void TearDown() override {
        if (program && program->running()) {
            if (IsWindow(sheet)) PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
            waitFor([&] { return !IsWindow(sheet); }, kWait);
            EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
        }
    }
    // Pressed as the mouse does: the button's work may open a box.
    void press(HWND window, int id) { PostMessageA(GetDlgItem(window, id), BM_CLICK, 0, 0); }
    std::string nextMessage(int button) {
        MessageBoxInfo box = waitForMessageBox(*program, kWait);
        if (!box.window) return "<none>";
        HWND shown = box.window;
        answer(box, button);
        waitFor([&] { return !IsWindow(shown); }, kWait);
        return box.text;
    }
    // DTM_SETSYSTEMTIME takes a pointer, which means nothing in another process, so sendWithData
    // carries the SYSTEMTIME over and reports success through ok. The time of day stays zero.
    void setDate(HWND dialog, int id, WORD month, WORD day, WORD year) {
        SYSTEMTIME t{};
        t.wYear = year;
        t.wMonth = month;
        t.wDay = day;
        bool ok = false;
        sendWithData(*program, GetDlgItem(dialog, id), DTM_SETSYSTEMTIME, GDT_VALID, &t, sizeof t, &ok);
        EXPECT_TRUE(ok);
    }

    ScratchFolder dir{"optimport"};
    std::string cal = dir.file("mydata.bdy");
    std::unique_ptr<Process> program;
    HWND main = nullptr;
    HWND sheet = nullptr;
    HWND page = nullptr;
};

}  // namespace

TEST_F(ImportPage, HolidaysAreAddedOnceThenOnlyTheMissingOnes) {
    press(page, IDC_IM_HOLIDAYS);
    // The 37 imported holidays plus "Alpha" make 38 events.
    EXPECT_EQ(nextMessage(IDOK), "Imported 37 Holidays");
    EXPECT_EQ(eventNamesIn(cal).size(), 38u);
    // Again: asked; No adds only the missing ones, of which there are none.
    press(page, IDC_IM_HOLIDAYS);
    // No keeps the 37 holidays already there and finds none missing, so the count stays 38.
    EXPECT_EQ(nextMessage(IDNO),
              "Do you want to add all 37 holiday events to your calendar?\nYou already have 37 of "
              "these events on your calendar.\n\nChoose 'Yes' to add all 37.\nChoose 'No' to only "
              "add missing ones.\nChoose 'Cancel' to abort.");
    EXPECT_EQ(eventNamesIn(cal).size(), 38u);
}

TEST_F(ImportPage, MoonPhasesOfAYear) {
    press(page, IDC_IM_MOON);
    HWND dialog = waitForDialog(*program, "Add Moon Phases", kWait);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(SendMessageA(GetDlgItem(dialog, IDC_MO_FULL), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(GetDlgItem(dialog, IDC_MO_NEW), BM_GETCHECK, 0, 0), BST_UNCHECKED);

    // Refusals keep the dialog open.
    struct Bad { bool full; WORD fromYear; WORD toYear; const char* message; };
    const Bad bad[] = {
        {false, 2027, 2027, "Select something to add"},
        {true, 2027, 2026, "The ending date can not be earlier than the starting date"},
        {true, 1999, 2027, "\"From\" date cannot be before January 1, 2000"},
    };
    for (const Bad& b : bad) {
        bool full = SendMessageA(GetDlgItem(dialog, IDC_MO_FULL), BM_GETCHECK, 0, 0) == BST_CHECKED;
        // Full is clicked only when its state differs from the row's. The first row therefore
        // turns it off, leaving nothing selected, and the second row turns it back on.
        if (full != b.full) SendMessageA(GetDlgItem(dialog, IDC_MO_FULL), BM_CLICK, 0, 0);
        // The 1999 row starts on December 31, 1999, one day before the allowed first date. The
        // other rows start on January 1.
        setDate(dialog, IDC_MO_FROM, b.fromYear == 1999 ? 12 : 1, b.fromYear == 1999 ? 31 : 1, b.fromYear);
        setDate(dialog, IDC_MO_TO, 12, 31, b.toYear);
        press(dialog, IDOK);
        EXPECT_EQ(nextMessage(IDOK), b.message);
        EXPECT_TRUE(IsWindow(dialog));
    }
    // The whole of 2027, both kinds.
    SendMessageA(GetDlgItem(dialog, IDC_MO_NEW), BM_CLICK, 0, 0);
    setDate(dialog, IDC_MO_FROM, 1, 1, 2027);
    setDate(dialog, IDC_MO_TO, 12, 31, 2027);
    press(dialog, IDOK);
    std::string report = nextMessage(IDOK);
    std::vector<std::string> names = eventNamesIn(cal);
    size_t full = countStartingWith(names, "Full moon "), fresh = countStartingWith(names, "New moon ");
    // A calendar year holds at least 12 full and 12 new moons, so fewer means phases were lost.
    EXPECT_GE(full, 12u);
    EXPECT_GE(fresh, 12u);
    // The report must count exactly what reached the file, and the next check allows nothing
    // besides the phases and "Alpha".
    EXPECT_EQ(report, "Added " + std::to_string(full + fresh) + " Moon Phase Events");
    EXPECT_EQ(names.size(), full + fresh + 1);

    // Their dates and times against ephem, in the same time zone.
    const char* build = std::getenv("TAVRIN_BUILD");
    ASSERT_TRUE(build) << "TAVRIN_BUILD is not set";
    // The calendar is copied where the Linux-side script can read it, and windowsPath gives the
    // Wine form of each Unix path.
    std::string unixFolder = std::string(build) + "/options-import";
    CreateDirectoryA(windowsPath(unixFolder).c_str(), nullptr);
    ASSERT_TRUE(writeFile(windowsPath(unixFolder + "/mydata.bdy"), readFile(cal)));
    std::string result = windowsPath(unixFolder + "/moon.txt");
    // A stale result is removed first, or its presence would look like a finished check.
    DeleteFileA(result.c_str());
    // The script gets the calendar, the year and the file it writes. The literals join with the
    // CHECK_MOON_SCRIPT macro before the std::string concatenation.
    ASSERT_TRUE(startLinux("\"Z:\\usr\\bin\\python3\" \"" CHECK_MOON_SCRIPT "\" \"" + unixFolder +
                           "/mydata.bdy\" 2027 \"" + unixFolder + "/moon.txt\""));
    ASSERT_TRUE(waitFor([&] { return fileExists(result); }, 60000)) << "the ephem check did not finish";
    std::vector<uint8_t> bytes = readFile(result);
    // Only "0\n" passes.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0\n");

    // A second run over the same year adds nothing.
    press(page, IDC_IM_MOON);
    dialog = waitForDialog(*program, "Add Moon Phases", kWait);
    ASSERT_TRUE(dialog);
    SendMessageA(GetDlgItem(dialog, IDC_MO_NEW), BM_CLICK, 0, 0);
    setDate(dialog, IDC_MO_FROM, 1, 1, 2027);
    setDate(dialog, IDC_MO_TO, 12, 31, 2027);
    press(dialog, IDOK);
    // The same year again adds nothing, so phases already on the calendar are not duplicated.
    EXPECT_EQ(nextMessage(IDOK), "Added 0 Moon Phase Events");
    EXPECT_EQ(eventNamesIn(cal).size(), names.size());
}

// "Categories..." on the page and in "Add Moon Phases" opens the category
// chooser on the field's text; the checked categories replace it.
TEST_F(ImportPage, CategoriesButtonsFillTheCategoryFields) {
    // A null dialog means the button and field are on the Import page itself. Otherwise the button
    // opens that dialog first.
    struct Case { const char* dialog; int button; int field; };
    const Case cases[] = {
        {nullptr, IDC_IM_CATEGORIES, IDC_IM_CATEGORY},
        {"Add Moon Phases", IDC_MO_CATEGORIES, IDC_MO_CATEGORY},
    };
    for (const Case& c : cases) {
        // Tags failures with the button id to tell the two cases apart.
        SCOPED_TRACE(c.button);
        HWND owner = page;
        if (c.dialog) {
            press(page, IDC_IM_MOON);
            owner = waitForDialog(*program, c.dialog, kWait);
            ASSERT_TRUE(owner);
        }
        // Emptied first, so any category found afterwards can only have come from the chooser.
        SendMessageA(GetDlgItem(owner, c.field), WM_SETTEXT, 0, LPARAM(""));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(owner, c.button)));
        press(owner, c.button);
        HWND chooser = waitForDialog(*program, "Select Categories", kWait);
        ASSERT_TRUE(chooser);
        HWND list = GetDlgItem(chooser, IDC_CATEGORY_CHECKS);
        // At least two rows are needed, because rows 0 and 1 are both checked.
        ASSERT_GT(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 1);
        std::string first = listItemText(*program, list, 0, 0);
        std::string second = listItemText(*program, list, 1, 0);
        ASSERT_FALSE(first.empty());
        // Checked with the space bar, as the user does.
        for (int row : {0, 1}) {
            ASSERT_TRUE(selectListRows(*program, list, {row}));
            PostMessageA(list, WM_KEYDOWN, VK_SPACE, 0);
            PostMessageA(list, WM_KEYUP, VK_SPACE, 0);
            // The keys are posted, so the pause lets the program handle them before the next row
            // is selected.
            Sleep(300);
        }
        press(chooser, IDOK);
        ASSERT_TRUE(waitFor([&] { return !IsWindow(chooser); }, kWait));
        char text[256] = {};
        SendMessageA(GetDlgItem(owner, c.field), WM_GETTEXT, sizeof text, LPARAM(text));
        std::string got = text;
        EXPECT_NE(got.find(first), std::string::npos) << got;
        EXPECT_NE(got.find(second), std::string::npos) << got;
        if (c.dialog) {
            // Cancel leaves without adding phases, so no dialog stays open for TearDown.
            press(owner, IDCANCEL);
            ASSERT_TRUE(waitFor([&] { return !IsWindow(owner); }, kWait));
        }
    }
}
