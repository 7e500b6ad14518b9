// The "Wallpaper Options" dialog of the real program under Wine, opened from
// the Other options page: a percentage outside 0..100 is refused with the
// field focused; OK with a new place, size, events switched off and a colour
// from the colour chooser redraws "WallPaper.bmp" accordingly; the values are
// kept across a restart and shown again by the dialog.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <shlobj.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/calendar_file.h"
#include "driver/bitmap_file.h"
#include "driver/driver.h"
#include "driver/options_sheet.h"
#include "resources/dialogs/options_pages_ids.h"
#include "resources/dialogs/wallpaper_options_ids.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

constexpr DWORD kWait = 30000;
constexpr COLORREF kEventColour = RGB(0xFF, 0x00, 0xFF);
constexpr COLORREF kChosen = RGB(0xFF, 0x00, 0x00);
// A COLORREF keeps red in its low byte, so RGB(0x0A, 0x3B, 0x76) equals the stored preference
// value 0x763B0A that SetUp writes for the background.
constexpr COLORREF kStoredBackground = RGB(0x0A, 0x3B, 0x76);   // 0x763B0A

std::string fieldText(HWND dlg, int id) {
    char text[64] = {};
    SendMessageA(GetDlgItem(dlg, id), WM_GETTEXT, sizeof text, LPARAM(text));
    return text;
}
void type(HWND dlg, int id, const char* text) { SendMessageA(GetDlgItem(dlg, id), WM_SETTEXT, 0, LPARAM(text)); }
// A button press that may open a modal window: posted, so the test goes on.
void press(HWND dlg, int id) {
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dlg, id)));
}
// Only BST_CHECKED counts; an indeterminate box reads as unchecked.
bool isChecked(HWND dlg, int id) { return SendMessageA(GetDlgItem(dlg, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

class WallpaperOptions : public ::testing::Test {
protected:
    void SetUp() override {
        char appData[MAX_PATH];
        ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, appData)));
        picture = std::string(appData) + "\\Tavrin\\WallPaper.bmp";
        // The picture is deleted first, so a later read or existence check reflects only what this
        // test's run drew.
        DeleteFileA(picture.c_str());
        setPreference("prompts", "askexit", 0);
        setPreference("prompts", "newversionfreq", 0);
        setPreference("startup", "hidden", 0);
        setPreference("view", "displayoptions", 0);
        setPreference("include", "scheduled", 1);
        setPreference("include", "CatFilterType", 0);
        setPreference("wallpaper", "enable", 1);
        setPreference("wallpaper", "startx", 10);
        setPreference("wallpaper", "starty", 10);
        setPreference("wallpaper", "width", 80);
        setPreference("wallpaper", "height", 80);
        setPreference("wallpaper", "showevents", 1);
        setPreference("wallpaper", "background", 0x763B0A);
        // Recorded as drawn for this file today: the start draws nothing.
        setPreferenceText("wallpaper", "last_data_path", cal);
        setPreference("wallpaper", "last_day", 10);
        setPreference("wallpaper", "last_month", 6);
        setPreference("wallpaper", "last_year", 2031);
        const char* now = "2031-06-10 09:00";
        ASSERT_TRUE(writeFile(clock, std::vector<uint8_t>(now, now + strlen(now))));
        // The program started by start() reads this variable, so it must be set before start()
        // runs. The fixed clock matches last_day, last_month and last_year.
        SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", clock.c_str());
        EventTable t = calendarWith({"Garden party"}, 2031);   // June 1, 2031
        // The event's background is kEventColour, so counting that colour in the picture shows
        // whether events were drawn.
        setField(t.events[0].ev.backgroundColor, "FF00FF");
        t.events[0].ev.alarmAtStartup = 0;   // no alarm window over the dialogs
        t.events[0].ev.alarmAtTime = 0;
        ASSERT_TRUE(writeFile(cal, serializeCalendar(t)));
    }
    void TearDown() override {
        if (program && program->running()) EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
        program.reset();
        SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", nullptr);
        // Turns the wallpaper off again, since the preferences outlive this test.
        setPreference("wallpaper", "enable", 0);
    }
    void start() {
        program = startOnCalendar(tavrinTestExe(), cal, main);
        ASSERT_TRUE(main);
        DWORD_PTR r;
        // WM_NULL returns only once the main window's thread is processing messages, so the
        // program has finished starting before any dialog is opened.
        ASSERT_TRUE(SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, kWait, &r));
    }
    void stop() {
        EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
        program.reset();
    }
    // The Options sheet at its Other page.
    HWND openOtherPage(HWND& sheet) { return openOptionsPage(*program, main, "Other", sheet, kWait); }
    void closeSheet(HWND sheet) {
        // Cancels the sheet so it writes none of its pages' values.
        PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        EXPECT_TRUE(waitFor([&] { return !IsWindow(sheet); }, 5000));
    }

    ScratchFolder dir{"wallpaper_options"};
    std::string cal = dir.file("mydata.bdy");
    std::string clock = dir.file("clock.txt");
    std::string picture;
    std::unique_ptr<Process> program;
    HWND main = nullptr;
};

TEST_F(WallpaperOptions, RefusesBadPercentagesRedrawsWithTheNewValuesAndKeepsThem) {
    start();
    EXPECT_FALSE(fileExists(picture)) << "recorded for today: nothing drawn at the start";
    HWND sheet = nullptr;
    HWND page = openOtherPage(sheet);
    ASSERT_TRUE(page);
    // The button follows the wallpaper check box.
    HWND button = GetDlgItem(page, IDC_OT_WPOPTIONS);
    EXPECT_TRUE(IsWindowEnabled(button));
    // The first click unchecks the wallpaper box and the second restores it, leaving the setting
    // as it was.
    SendMessageA(GetDlgItem(page, IDC_OT_WALLPAPER), BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(button));
    SendMessageA(GetDlgItem(page, IDC_OT_WALLPAPER), BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(button));

    press(page, IDC_OT_WPOPTIONS);
    HWND dlg = waitForDialog(*program, "Wallpaper Options", kWait);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(fieldText(dlg, IDC_WP_LEFT), "10");
    EXPECT_EQ(fieldText(dlg, IDC_WP_TOP), "10");
    EXPECT_EQ(fieldText(dlg, IDC_WP_WIDTH), "80");
    EXPECT_EQ(fieldText(dlg, IDC_WP_HEIGHT), "80");
    EXPECT_TRUE(isChecked(dlg, IDC_WP_SHOWEVENTS));

    // Each field refuses 101 and gets the focus; 0 and 100 pass.
    for (int field : {IDC_WP_LEFT, IDC_WP_TOP, IDC_WP_WIDTH, IDC_WP_HEIGHT}) {
        SCOPED_TRACE(field);
        // Each field gets 101 while the other fields hold valid values, so the refusal can only
        // come from this field.
        type(dlg, field, "101");
        press(dlg, IDOK);
        MessageBoxInfo box = waitForMessageBox(*program, kWait);
        ASSERT_TRUE(box.window);
        EXPECT_EQ(box.text, "Please enter a percentage between 0 and 100 percent");
        ASSERT_TRUE(answer(box, IDOK));
        EXPECT_TRUE(IsWindow(dlg)) << "the dialog stays open";
        HWND target = GetDlgItem(dlg, field);
        EXPECT_TRUE(waitFor([&] { return focusedWindow(*program) == target; }, 5000));
        // Restored before the next field is tested; otherwise the next OK would be refused for
        // this field again.
        type(dlg, field, "80");
    }
    EXPECT_EQ(preferenceInt("wallpaper", "width", -1), 80) << "nothing stored by a refused OK";

    type(dlg, IDC_WP_LEFT, "0");
    type(dlg, IDC_WP_TOP, "0");
    type(dlg, IDC_WP_WIDTH, "50");
    type(dlg, IDC_WP_HEIGHT, "100");
    // Unchecks "show events", which was checked when the dialog opened.
    SendMessageA(GetDlgItem(dlg, IDC_WP_SHOWEVENTS), BM_CLICK, 0, 0);
    // "&Change...": the colour chooser, told pure red through its red, green and blue fields.
    press(dlg, IDC_WP_CHANGE);
    HWND chooser = waitForDialog(*program, "Color", kWait);
    ASSERT_TRUE(chooser);
    type(chooser, 706, "255");
    type(chooser, 707, "0");
    type(chooser, 708, "0");
    press(chooser, IDOK);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(chooser); }, 5000));
    press(dlg, IDOK);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(dlg); }, 5000));

    // The next tick draws the picture with the new values.
    BitmapFile pic;
    ASSERT_TRUE(waitFor([&] { return pic.read(picture); }, kWait));
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    const int ww = work.right - work.left, wh = work.bottom - work.top;
    // The calendar spans from left 0 to 50% of the work area's width and from top 0 to its full
    // height. For example, a work area 1024 wide gives right = 512. So x = 510 lies inside the
    // calendar and x = 513 lies in the background.
    const int right = ww * 50 / 100, bottom = wh;
    EXPECT_NE(pic.at(1, 1), kChosen) << "the calendar starts at the corner";
    EXPECT_NE(pic.at(right - 2, bottom / 2), kChosen);
    EXPECT_EQ(pic.at(right + 1, bottom / 2), kChosen);
    // The top right corner lies outside the calendar, so it shows the background colour.
    EXPECT_EQ(pic.at(pic.width - 1, 1), kChosen);
    // No pixel keeps the old background, so the whole background was redrawn in the chosen colour.
    EXPECT_EQ(pic.count(kStoredBackground), 0);
    EXPECT_EQ(pic.count(kEventColour), 0) << "events are off";
    closeSheet(sheet);
    stop();

    EXPECT_EQ(preferenceInt("wallpaper", "startx", -1), 0);
    EXPECT_EQ(preferenceInt("wallpaper", "starty", -1), 0);
    EXPECT_EQ(preferenceInt("wallpaper", "width", -1), 50);
    EXPECT_EQ(preferenceInt("wallpaper", "height", -1), 100);
    EXPECT_EQ(preferenceInt("wallpaper", "showevents", -1), 0);
    // Pure red stored as a COLORREF, red in the low byte, reads as 0x0000FF.
    EXPECT_EQ(preferenceInt("wallpaper", "background", -1), 0x0000FF);

    // After a restart the dialog shows what was kept; Cancel changes nothing.
    DeleteFileA(picture.c_str());
    // The picture is deleted before the restart, so the final check can tell whether anything was
    // drawn after it.
    start();
    page = openOtherPage(sheet);
    ASSERT_TRUE(page);
    press(page, IDC_OT_WPOPTIONS);
    dlg = waitForDialog(*program, "Wallpaper Options", kWait);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(fieldText(dlg, IDC_WP_LEFT), "0");
    EXPECT_EQ(fieldText(dlg, IDC_WP_TOP), "0");
    EXPECT_EQ(fieldText(dlg, IDC_WP_WIDTH), "50");
    EXPECT_EQ(fieldText(dlg, IDC_WP_HEIGHT), "100");
    EXPECT_FALSE(isChecked(dlg, IDC_WP_SHOWEVENTS));
    // A changed width that Cancel must discard; the stored width stays 50.
    type(dlg, IDC_WP_WIDTH, "20");
    press(dlg, IDCANCEL);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(dlg); }, 5000));
    closeSheet(sheet);
    stop();
    EXPECT_EQ(preferenceInt("wallpaper", "width", -1), 50);
    EXPECT_FALSE(fileExists(picture)) << "Cancel draws nothing";
}

}  // namespace
