// The month calendar as the desktop wallpaper, drawn by the real program under
// Wine: after the calendar is loaded the picture "WallPaper.bmp" appears in the
// data folder with the screen's size, the background colour around the
// calendar placed by the work-area percentages, today's events drawn (or not),
// the prefix's wallpaper setting names the file, and the drawing is recorded;
// a restart on the same day draws nothing, a new month draws again.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/calendar_file.h"
#include "driver/bitmap_file.h"
#include "driver/driver.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

constexpr DWORD kWait = 30000;
constexpr COLORREF kBackground = RGB(0x0A, 0x3B, 0x76);   // the stored 0x763B0A
constexpr COLORREF kEventColour = RGB(0xFF, 0x00, 0xFF);


std::string desktopWallpaper() {
    char value[MAX_PATH] = "";
    DWORD size = sizeof value;
    if (RegGetValueA(HKEY_CURRENT_USER, "Control Panel\\Desktop", "Wallpaper", RRF_RT_REG_SZ, nullptr, value,
                     &size) != ERROR_SUCCESS)
        return "";
    return value;
}

void clearDesktopWallpaper() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegSetValueExA(key, "Wallpaper", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
        RegCloseKey(key);
    }
}

class Wallpaper : public ::testing::Test {
protected:
    void SetUp() override {
        char appData[MAX_PATH];
        ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, appData)));
        picture = std::string(appData) + "\\Tavrin\\WallPaper.bmp";
        DeleteFileA(picture.c_str());
        clearDesktopWallpaper();
        setPreference("prompts", "askexit", 0);
        setPreference("prompts", "newversionfreq", 0);
        setPreference("startup", "hidden", 0);
        setPreference("view", "displayoptions", 0);   // no crosses over past days
        setPreference("include", "scheduled", 1);
        setPreference("include", "CatFilterType", 0);
        setPreference("wallpaper", "enable", 1);
        setPreference("wallpaper", "startx", 10);
        setPreference("wallpaper", "starty", 10);
        setPreference("wallpaper", "width", 80);
        setPreference("wallpaper", "height", 80);
        setPreference("wallpaper", "background", 0x763B0A);
        setPreferenceText("wallpaper", "last_data_path", "never");
        setTime("2031-06-10 09:00");
        SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", clock.c_str());
        EventTable t = calendarWith({"Garden party"}, 2031);   // June 1, 2031
        setField(t.events[0].ev.backgroundColor, "FF00FF");
        ASSERT_TRUE(writeFile(cal, serializeCalendar(t)));
    }
    void TearDown() override {
        stop();
        SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", nullptr);
        setPreference("wallpaper", "enable", 0);
    }
    void start() {
        program = startOnCalendar(tavrinTestExe(), cal, main);
        ASSERT_TRUE(main);
        // The start-up's drawing runs before the message loop: once the window
        // answers, it is done.
        DWORD_PTR r;
        ASSERT_TRUE(SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, kWait, &r));
    }
    void stop() {
        if (program && program->running()) EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
        program.reset();
    }
    void setTime(const char* text) { writeFile(clock, std::vector<uint8_t>(text, text + strlen(text))); }

    ScratchFolder dir{"wallpaper"};
    std::string cal = dir.file("mydata.bdy");
    std::string clock = dir.file("clock.txt");
    std::string picture;
    std::unique_ptr<Process> program;
    HWND main = nullptr;
};

TEST_F(Wallpaper, DrawnAfterLoadPlacedOnTheWorkAreaAndSet) {
    for (int showEvents : {1, 0}) {
        SCOPED_TRACE(showEvents);
        DeleteFileA(picture.c_str());
        setPreferenceText("wallpaper", "last_data_path", "never");
        setPreference("wallpaper", "showevents", showEvents);
        start();
        BitmapFile pic;
        ASSERT_TRUE(waitFor([&] { return pic.read(picture); }, kWait));
        EXPECT_EQ(pic.width, GetSystemMetrics(SM_CXSCREEN));
        EXPECT_EQ(pic.height, GetSystemMetrics(SM_CYSCREEN));

        RECT work;
        ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
        const int ww = work.right - work.left, wh = work.bottom - work.top;
        const int left = ww * 10 / 100, top = wh * 10 / 100;
        const int right = left + ww * 80 / 100, bottom = top + wh * 80 / 100;
        // Background around the calendar, the calendar's own colours inside.
        EXPECT_EQ(pic.at(1, 1), kBackground);
        EXPECT_EQ(pic.at(left - 1, (top + bottom) / 2), kBackground);
        EXPECT_EQ(pic.at((left + right) / 2, top - 1), kBackground);
        EXPECT_EQ(pic.at(right + 1, (top + bottom) / 2), kBackground);
        EXPECT_EQ(pic.at((left + right) / 2, bottom + 1), kBackground);
        EXPECT_NE(pic.at(left + 1, top + 1), kBackground);
        EXPECT_NE(pic.at(right - 2, bottom - 2), kBackground);
        // The event's magenta block in June 2031 only when events are shown.
        int magenta = pic.count(kEventColour);
        if (showEvents) EXPECT_GT(magenta, 50);
        else EXPECT_EQ(magenta, 0);

        EXPECT_EQ(desktopWallpaper(), picture);
        stop();
        EXPECT_EQ(preferenceText("wallpaper", "last_data_path", ""), cal);
        EXPECT_EQ(preferenceInt("wallpaper", "last_day", 0), 10);
        EXPECT_EQ(preferenceInt("wallpaper", "last_month", 0), 6);
        EXPECT_EQ(preferenceInt("wallpaper", "last_year", 0), 2031);
    }
}

TEST_F(Wallpaper, SameDayRestartDrawsNothingANewMonthDraws) {
    setPreference("wallpaper", "showevents", 0);
    start();
    ASSERT_TRUE(waitFor([&] { return fileExists(picture); }, kWait));
    stop();
    // Recorded for this file and day: a restart leaves the picture alone.
    DeleteFileA(picture.c_str());
    start();
    EXPECT_FALSE(fileExists(picture));
    // The clock passes into July: the tick draws again.
    setTime("2031-07-01 00:01");
    EXPECT_TRUE(waitFor([&] { return fileExists(picture); }, kWait));
    stop();
    EXPECT_EQ(preferenceInt("wallpaper", "last_month", 0), 7);
}

TEST_F(Wallpaper, OffDrawsNothing) {
    setPreference("wallpaper", "enable", 0);
    start();
    EXPECT_FALSE(fileExists(picture));
    EXPECT_EQ(desktopWallpaper(), "");
}

}  // namespace
