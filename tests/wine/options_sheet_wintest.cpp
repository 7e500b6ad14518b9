// The "Options" sheet under Wine, driven through its real controls: each entry
// point opens its page, each page applies a changed value (kept in the
// registry across a restart) and refuses a bad one with its message and the
// focus on the field.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <shlobj.h>

#include <functional>
#include <memory>
#include <string>

#include "common/calendar_file.h"
#include "driver/driver.h"
#include "driver/options_sheet.h"
#include "resources/dialogs/options_pages_ids.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

constexpr DWORD kWait = 20000;

std::string windowCaption(HWND hwnd) {
    char text[256] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

// Sent rather than posted, because these buttons open no box. The click has been handled when the
// call returns.
void click(HWND page, int id) { SendMessageA(GetDlgItem(page, id), BM_CLICK, 0, 0); }
void type(HWND page, int id, const std::string& text) {
    SendMessageA(GetDlgItem(page, id), WM_SETTEXT, 0, LPARAM(text.c_str()));
}
// A choice in a drop-down list, as the user's selection reports it.
void choose(HWND page, int id, int index) {
    HWND combo = GetDlgItem(page, id);
    // CB_SETCURSEL alone sends no CBN_SELCHANGE, so the notification is sent by hand. Without it,
    // the page would never see the change.
    SendMessageA(combo, CB_SETCURSEL, WPARAM(index), 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), LPARAM(combo));
}
bool isChecked(HWND page, int id) {
    return SendMessageA(GetDlgItem(page, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}
std::string fieldText(HWND page, int id) {
    char text[512] = {};
    // Text past 511 characters is cut.
    SendMessageA(GetDlgItem(page, id), WM_GETTEXT, sizeof text, LPARAM(text));
    return text;
}
// A time picker of the program set to minutes after midnight (its structure
// is placed in the program's memory).
void setPicker(const Process& p, HWND page, int id, int minutes) {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    // Only the hour and minute come from minutes, and the date is today's. For example, 17 * 60 +
    // 30 = 1050 gives 17:30.
    t.wHour = WORD(minutes / 60);
    t.wMinute = WORD(minutes % 60);
    t.wSecond = t.wMilliseconds = 0;
    bool ok = false;
    sendWithData(p, GetDlgItem(page, id), DTM_SETSYSTEMTIME, GDT_VALID, &t, sizeof t, &ok);
    EXPECT_TRUE(ok);
}
// Gives CB_ERR, which is -1, when nothing is selected.
int comboIndex(HWND page, int id) { return int(SendMessageA(GetDlgItem(page, id), CB_GETCURSEL, 0, 0)); }

class OptionsSheet : public ::testing::Test {
protected:
    // The registry outlives each run, so each test starts from these known values. The checks
    // compare against them, as CancelDiscardsTheChanges does with cleanafter 30.
    void SetUp() override {
        setPreference("prompts", "askexit", 0);
        setPreference("prompts", "askdelete", 1);
        setPreference("folders", "cleanonexit", 0);
        setPreference("folders", "cleanafter", 30);
        setPreference("alarmlist", "alarmloops", 0);
        setPreference("newevent", "email", 0);
        setPreference("startup", "hidden", 0);
        setPreference("startup", "atboot", 0);
        setPreference("startup", "quitafterboot", 0);
        setPreference("view", "list", 1);
        setPreference("toolbar", "btn0", 1);
        setPreference("toolbar", "btnsize", 0);
        setPreference("view", "calendar_view", 3);
        setPreference("view", "dlgsize", 8);
        setPreference("view", "startweek", 0);
        setPreference("newevent", "alarmdays", 7);
        setPreference("newevent", "emaildays", 0);
        setPreference("dayweekview", "gridminutes", 30);
        setPreference("dayweekview", "workdaystart", 480);
        setPreference("dayweekview", "workdayend", 1020);
        ASSERT_TRUE(writeFile(cal, serializeCalendar(calendarWith({"Alpha", "Bravo"}))));
    }
    void TearDown() override {
        if (program && program->running()) exitProgram();
        // The Startup case creates this shortcut, and deleting it keeps it from outlasting the
        // test.
        DeleteFileA(startupShortcut().c_str());
    }
    void launch() {
        program = startOnCalendar(tavrinExe(), cal, main);
        ASSERT_TRUE(main);
    }
    void exitProgram() {
        EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
        // Clearing program makes TearDown skip the exit of a program that has already ended.
        program.reset();
    }
    HWND openSheet(int command) {
        // The sheet is modal, so the command is posted; a sent one would not return until the
        // sheet closed.
        PostMessageA(main, WM_COMMAND, WPARAM(command), 0);
        return waitForDialog(*program, "Options", kWait);
    }
    // OK on the sheet; true when the sheet closed.
    bool pressOk(HWND sheet) {
        PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
        return waitFor([&] { return !IsWindow(sheet); }, 5000);
    }
    // OK that is refused: the message, then the focus on the field of the page.
    void expectRefusal(HWND sheet, const std::string& pageCaption, int field,
                       const std::string& message) {
        // Posted, so the test stays free to answer the box that OK brings up.
        PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
        MessageBoxInfo box = waitForMessageBox(*program, kWait);
        ASSERT_TRUE(box.window) << pageCaption;
        EXPECT_EQ(box.text, message);
        EXPECT_EQ(box.caption, "Tavrin");
        ASSERT_TRUE(answer(box, IDOK));
        // After the box is answered, the sheet must still be open and must show the page that owns
        // the field, whichever page was current before.
        HWND page = currentSheetPage(sheet);
        ASSERT_TRUE(IsWindow(sheet)) << "the sheet stays open";
        EXPECT_EQ(windowCaption(page), pageCaption);
        HWND target = GetDlgItem(page, field);
        // The focus may sit in a child of the field, such as the edit of a combo box, so a child
        // also counts.
        EXPECT_TRUE(waitFor([&] {
            HWND f = focusedWindow(*program);
            return f && (f == target || IsChild(target, f));
        }, 5000)) << pageCaption << ": focus not on the field";
    }
    static std::string startupShortcut() {
        char folder[MAX_PATH] = {};
        // CSIDL_STARTUP is the current user's Startup folder.
        SHGetFolderPathA(nullptr, CSIDL_STARTUP, nullptr, SHGFP_TYPE_CURRENT, folder);
        return std::string(folder) + "\\Tavrin.lnk";
    }

    ScratchFolder dir{"options"};
    std::string cal = dir.file("mydata.bdy");
    std::unique_ptr<Process> program;
    HWND main = nullptr;
};

}  // namespace

TEST_F(OptionsSheet, EachEntryPointOpensItsPage) {
    launch();
    struct Case { int command; const char* page; };
    const Case cases[] = {
        {40043, "Startup"},   // "&Options..."
        {40131, "Toolbar"},   // the toolbar's "&Customize . . ."
        {40091, "Display"},   // "&Week Starts On..."
    };
    // Each command opens its own sheet, which is cancelled before the next case.
    for (const Case& c : cases) {
        HWND sheet = openSheet(c.command);
        ASSERT_TRUE(sheet) << c.command;
        EXPECT_EQ(windowCaption(currentSheetPage(sheet)), c.page) << c.command;
        // The sheet is centred on the monitor.
        RECT r;
        GetWindowRect(sheet, &r);
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        GetMonitorInfoA(MonitorFromWindow(sheet, MONITOR_DEFAULTTONEAREST), &mi);
        // Both sides are doubled midpoints, so no division is needed, and the tolerance of 4 is 2
        // pixels. For a work area from 0 to 1024 and a sheet from 300 to 724, both sums are 1024.
        EXPECT_LE(std::abs((r.left + r.right) - (mi.rcWork.left + mi.rcWork.right)), 4) << c.command;
        PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        ASSERT_TRUE(waitFor([&] { return !IsWindow(sheet); }, 5000));
    }
}

// One row per page: what makes it refuse, what it then applies, and what the
// registry holds after the exit, and how the page shows it after a restart.
struct PageCase {
    const char* page;
    int command;                                       // the entry point that opens the sheet
    std::function<void(const Process&, HWND)> enterBad;   // nothing: the page has no refusal
    // Unused, like message, when enterBad is empty.
    int badField;
    const char* message;
    std::function<void(const Process&, HWND)> enterGood;
    // Runs after the program has exited, so it sees what the registry holds by then.
    std::function<void()> checkStored;
    std::function<void(HWND)> checkShown;              // the page after a restart
};

TEST_F(OptionsSheet, EachPageRefusesABadValueAndKeepsAGoodOneAcrossARestart) {
    const PageCase cases[] = {
        {"Prompts", 40043, nullptr, 0, "",
         [](const Process&, HWND page) {
             // askdelete starts at 1 from SetUp, so this click makes it 0.
             click(page, IDC_PR_FIRST_CHECK);        // "Ask for Confirmation Before &Deleting an Event"
             choose(page, IDC_PR_SNOOZE, 5);         // "2 hours"
         },
         [] {
             EXPECT_EQ(preferenceInt("prompts", "askdelete", -1), 0);
             // The snooze choice is stored as its text, not its index.
             EXPECT_EQ(preferenceText("alarmlist", "defsnooze", ""), "2 hours");
         },
         [](HWND page) {
             EXPECT_FALSE(isChecked(page, IDC_PR_FIRST_CHECK));
             EXPECT_EQ(comboIndex(page, IDC_PR_SNOOZE), 5);
         }},
        {"Startup", 40043, nullptr, 0, "",
         [](const Process&, HWND page) {
             click(page, IDC_ST_ATBOOT);
             click(page, IDC_ST_QUIT);
         },
         [] {
             // Both start at 0 from SetUp, so each click stores 1.
             EXPECT_EQ(preferenceInt("startup", "atboot", -1), 1);
             EXPECT_EQ(preferenceInt("startup", "quitafterboot", -1), 1);
             EXPECT_TRUE(fileExists(startupShortcut())) << "the start-with-Windows shortcut";
         },
         [](HWND page) {
             EXPECT_TRUE(isChecked(page, IDC_ST_ATBOOT));
             EXPECT_TRUE(isChecked(page, IDC_ST_QUIT));
             // Expected to be enabled after the restart, with at-boot checked.
             EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_ST_QUIT)));
         }},
        {"New Event Defaults", 40043,
         [](const Process&, HWND page) { type(page, IDC_NE_DAYS, "100"); }, IDC_NE_DAYS,
         "Please enter a value between 0 and 99 for days in advance to start warning",
         [](const Process&, HWND page) {
             // 3 stays within the e-mail limit, which follows the 14 days entered here.
             type(page, IDC_NE_DAYS, "14");
             type(page, IDC_NE_EMAILDAYS, "3");
         },
         [] {
             EXPECT_EQ(preferenceInt("newevent", "alarmdays", -1), 14);
             EXPECT_EQ(preferenceInt("newevent", "emaildays", -1), 3);
         },
         [](HWND page) {
             EXPECT_EQ(fieldText(page, IDC_NE_DAYS), "14");
             EXPECT_EQ(fieldText(page, IDC_NE_EMAILDAYS), "3");
         }},
        {"New Event Defaults", 40043,
         [](const Process&, HWND page) {
             click(page, IDC_NE_EMAIL);              // "&Send E-Mail To:" enables its days
             // With 5 days to warn, the e-mail limit named in the message becomes 5, so 6 is
             // refused.
             type(page, IDC_NE_DAYS, "5");
             type(page, IDC_NE_EMAILDAYS, "6");
         },
         IDC_NE_EMAILDAYS,
         "Please enter a value between 0 and 5 for days in advance to send e-mail.\n\n"
         "This maximum can be adjusted under the \"Alarm\" settings.",
         [](const Process&, HWND page) { type(page, IDC_NE_EMAILDAYS, "5"); },
         [] {
             EXPECT_EQ(preferenceInt("newevent", "emaildays", -1), 5);
             // email was 0 from SetUp; the click in enterBad turned it on, and OK kept it.
             EXPECT_EQ(preferenceInt("newevent", "email", -1), 1);
         },
         [](HWND page) { EXPECT_EQ(fieldText(page, IDC_NE_EMAILDAYS), "5"); }},
        {"Other", 40043,
         [](const Process&, HWND page) {
             // 1000 is one above the top of the allowed range 1 to 999.
             click(page, IDC_OT_PURGE);              // the days field is enabled with it
             type(page, IDC_OT_PURGEDAYS, "1000");
         },
         IDC_OT_PURGEDAYS,
         "Please enter a value between 1 and 999",
         [](const Process&, HWND page) {
             type(page, IDC_OT_PURGEDAYS, "999");
             click(page, IDC_OT_FIRST_CHECK);        // "Alarm Sounds &Loop Until Dismissed"
         },
         [] {
             EXPECT_EQ(preferenceInt("folders", "cleanafter", -1), 999);
             // cleanonexit was 0 from SetUp; checking purge is what stores 1.
             EXPECT_EQ(preferenceInt("folders", "cleanonexit", -1), 1);
             EXPECT_EQ(preferenceInt("alarmlist", "alarmloops", -1), 1);
         },
         [](HWND page) {
             EXPECT_EQ(fieldText(page, IDC_OT_PURGEDAYS), "999");
             EXPECT_TRUE(isChecked(page, IDC_OT_FIRST_CHECK));
         }},
        {"Other", 40043,
         [](const Process&, HWND page) {
             // SetUp runs once for the whole test, so the previous row left purge on, and an
             // unconditional click would turn it off. 0 is one below the range.
             if (!isChecked(page, IDC_OT_PURGE)) click(page, IDC_OT_PURGE);
             type(page, IDC_OT_PURGEDAYS, "0");
         },
         IDC_OT_PURGEDAYS,
         "Please enter a value between 1 and 999",
         [](const Process&, HWND page) { type(page, IDC_OT_PURGEDAYS, "1"); },
         [] { EXPECT_EQ(preferenceInt("folders", "cleanafter", -1), 1); },
         [](HWND page) { EXPECT_EQ(fieldText(page, IDC_OT_PURGEDAYS), "1"); }},
        {"Display", 40091,
         [](const Process& p, HWND page) {
             // A start of 17:00 after an end of 8:00 is refused, with the focus on the start
             // picker.
             setPicker(p, page, IDC_DI_WORKSTART, 17 * 60);
             setPicker(p, page, IDC_DI_WORKEND, 8 * 60);
             choose(page, IDC_DI_TOOLTIP, 1);        // a change marks the page
         },
         IDC_DI_WORKSTART, "Entered \"Workday\" times are invalid",
         [](const Process& p, HWND page) {
             setPicker(p, page, IDC_DI_WORKSTART, 8 * 60);
             // 8:00 and 17:30 are stored as minutes after midnight: 480 and 1050.
             setPicker(p, page, IDC_DI_WORKEND, 17 * 60 + 30);
             choose(page, IDC_DI_GRID, 2);           // "15 minutes"
             choose(page, IDC_DI_WEEKSTART, 1);      // Monday
         },
         [] {
             // Grid index 2 is stored as 15 minutes.
             EXPECT_EQ(preferenceInt("dayweekview", "gridminutes", -1), 15);
             EXPECT_EQ(preferenceInt("view", "startweek", -1), 1);
             EXPECT_EQ(preferenceInt("dayweekview", "workdaystart", -1), 480);
             EXPECT_EQ(preferenceInt("dayweekview", "workdayend", -1), 1050);
         },
         [](HWND page) {
             EXPECT_EQ(comboIndex(page, IDC_DI_GRID), 2);
             EXPECT_EQ(comboIndex(page, IDC_DI_WEEKSTART), 1);
         }},
    };
    // Each row gets its own launch, and its values are checked again after a second launch.
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.page);
        launch();
        HWND sheet = openSheet(c.command);
        ASSERT_TRUE(sheet);
        HWND page = showSheetPage(sheet, c.page);
        ASSERT_TRUE(page);
        if (c.enterBad) {
            c.enterBad(*program, page);
            expectRefusal(sheet, c.page, c.badField, c.message);
        }
        c.enterGood(*program, page);
        // The good values must close the sheet; a refusal would leave it open and fail here.
        ASSERT_TRUE(pressOk(sheet));
        exitProgram();
        c.checkStored();
        // After a restart the page shows what was kept.
        launch();
        sheet = openSheet(c.command);
        ASSERT_TRUE(sheet);
        page = showSheetPage(sheet, c.page);
        ASSERT_TRUE(page);
        c.checkShown(page);
        PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        ASSERT_TRUE(waitFor([&] { return !IsWindow(sheet); }, 5000));
        exitProgram();
    }
}

TEST_F(OptionsSheet, CancelDiscardsTheChanges) {
    launch();
    HWND sheet = openSheet(40043);
    ASSERT_TRUE(sheet);
    HWND page = showSheetPage(sheet, "Other");
    ASSERT_TRUE(page);
    // Typed but never applied, so cleanafter must still hold SetUp's 30 after Cancel.
    type(page, IDC_OT_PURGEDAYS, "77");
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(sheet); }, 5000));
    exitProgram();
    EXPECT_EQ(preferenceInt("folders", "cleanafter", -1), 30);
}

TEST_F(OptionsSheet, ToolbarPageRebuildsTheToolbar) {
    // TB_COMMANDTOINDEX gives -1 when no button of the toolbar carries the command, which is how
    // the checks below tell that "Add" is gone.
    constexpr int kToolbarId = 20500;
    constexpr int kAdd = 40019;   // "&Add..."
    launch();
    HWND toolbar = GetDlgItem(main, kToolbarId);
    ASSERT_TRUE(toolbar);
    EXPECT_GE(SendMessageA(toolbar, TB_COMMANDTOINDEX, kAdd, 0), 0);
    HWND sheet = openSheet(40131);
    ASSERT_TRUE(sheet);
    HWND page = currentSheetPage(sheet);
    ASSERT_EQ(windowCaption(page), "Toolbar");
    HWND list = GetDlgItem(page, IDC_TB_BUTTONS);
    // The page lists 18 buttons; row 0 is "Add".
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 18);
    ASSERT_TRUE(setListCheck(*program, list, 0, false));   // "Add", the first button
    choose(page, IDC_TB_SIZE, 4);                           // "Large"
    ASSERT_TRUE(pressOk(sheet));
    // Looked up again after OK, so the check uses the main window's current toolbar child.
    toolbar = GetDlgItem(main, kToolbarId);
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(SendMessageA(toolbar, TB_COMMANDTOINDEX, kAdd, 0), -1);
    exitProgram();
    EXPECT_EQ(preferenceInt("toolbar", "btn0", -1), 0);
    EXPECT_EQ(preferenceInt("toolbar", "btnsize", -1), 4);
    // After a restart the toolbar starts without it and the page shows so.
    launch();
    toolbar = GetDlgItem(main, kToolbarId);
    EXPECT_EQ(SendMessageA(toolbar, TB_COMMANDTOINDEX, kAdd, 0), -1);
    sheet = openSheet(40131);
    ASSERT_TRUE(sheet);
    page = currentSheetPage(sheet);
    list = GetDlgItem(page, IDC_TB_BUTTONS);
    // The check state is the state image index in bits 12 to 15. Shifted down, 1 means unchecked
    // and 2 means checked.
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK) >> 12, 1) << "unchecked";
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 1, LVIS_STATEIMAGEMASK) >> 12, 2) << "checked";
    EXPECT_EQ(comboIndex(page, IDC_TB_SIZE), 4);
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(sheet); }, 5000));
}
