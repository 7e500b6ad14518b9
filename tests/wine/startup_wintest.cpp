// Tavrin.exe under Wine: start-up with missing, corrupt and good calendars,
// and the end of the program on "/quit" and on closing its window.
#include <gtest/gtest.h>

#include <shlobj.h>

#include "common/calendar_file.h"
#include "common/holidays.h"
#include "driver/driver.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

constexpr DWORD kWait = 20000;

EventTable readCalendar(const std::string& path) {
    EventTable table;
    std::vector<uint8_t> bytes = readFile(path);
    if (bytes.size() >= kHeaderSize) parseBody(bytes.data() + kHeaderSize, bytes.size() - kHeaderSize, table);
    return table;
}

// Exit asks "Do you still want to quit?" unless switched off; these tests
// leave by "/quit" or the Exit command without answering it. Nothing is purged
// at exit, whatever an earlier test program left in the settings.
class NoExitQuestion : public ::testing::Environment {
public:
    void SetUp() override {
        setPreference("prompts", "askexit", 0);
        setPreference("folders", "cleanonexit", 0);
    }
};
const auto* const kNoExitQuestion = ::testing::AddGlobalTestEnvironment(new NoExitQuestion);

}  // namespace

TEST(Startup, MissingCalendarIsCreatedWithoutAQuestion) {
    ScratchFolder dir("missing");
    std::string cal = dir.file("mydata.bdy");
    Process p(tavrinExe(), cal + " /quit");
    ASSERT_TRUE(p.started());
    EXPECT_EQ(p.wait(kWait), 0);
    ASSERT_TRUE(fileExists(cal));
    EventTable t = readCalendar(cal);
    EXPECT_EQ(t.count(), kHolidayCount);
    EXPECT_EQ(t.categories.size(), 2u);
    std::vector<uint8_t> bytes = readFile(cal);
    EXPECT_EQ(bytes[4], 9);
}

TEST(Startup, CorruptCalendarAsksAndNoLeavesTheFileUntouched) {
    ScratchFolder dir("corrupt");
    std::string cal = dir.file("mydata.bdy");
    std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'a', ' ', 'c', 'a', 'l', 'e', 'n', 'd', 'a', 'r'};
    ASSERT_TRUE(writeFile(cal, junk));
    {
        Process p(tavrinExe(), cal);
        MessageBoxInfo box = waitForMessageBox(p, kWait);
        ASSERT_TRUE(box.window);
        EXPECT_EQ(box.caption, "Tavrin");
        EXPECT_EQ(box.text,
                  "Existing data file corrupt.  Would you like to overwrite it with a new data file?");
        ASSERT_TRUE(answer(box, IDNO));
        EXPECT_NE(p.wait(kWait), -1);   // the program ends
        EXPECT_EQ(readFile(cal), junk);
    }
    {
        Process p(tavrinExe(), cal + " /quit");
        MessageBoxInfo box = waitForMessageBox(p, kWait);
        ASSERT_TRUE(box.window);
        ASSERT_TRUE(answer(box, IDYES));
        EXPECT_EQ(p.wait(kWait), 0);
        EXPECT_EQ(readCalendar(cal).count(), kHolidayCount);
    }
}

TEST(Startup, LoadsAGoodCalendarAndShowsItsWindow) {
    ScratchFolder dir("good");
    std::string cal = dir.file("MyData.bdy");
    EventTable t;
    newCalendar(t);
    Event e;
    newEvent(e, 5, 1, 2025, -1);
    setField(e.name, "Dentist");
    addEvent(t, e, "bring the card", {});
    std::vector<uint8_t> image = serializeCalendar(t);
    ASSERT_TRUE(writeFile(cal, image));

    Process p(tavrinExe(), "\"" + cal + "\"");
    HWND main = waitForWindow(p, "Tavrin", kWait, true);
    ASSERT_TRUE(main);
    char caption[64] = {};
    GetWindowTextA(main, caption, sizeof caption);
    EXPECT_STREQ(caption, "Tavrin");
    PostMessageA(main, WM_COMMAND, 40003, 0);   // Exit
    EXPECT_EQ(p.wait(kWait), 0);
    EXPECT_EQ(readFile(cal), image);   // loading a current file writes nothing
}

TEST(Startup, DefaultCalendarLivesInTheApplicationDataFolder) {
    char appData[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, appData)));
    std::string folder = std::string(appData) + "\\Tavrin";
    std::string cal = folder + "\\mydata.bdy";
    DeleteFileA(cal.c_str());
    Process p(tavrinExe(), "/quit");
    EXPECT_EQ(p.wait(kWait), 0);
    EXPECT_TRUE(fileExists(cal));
    EXPECT_TRUE(fileExists(folder + "\\DelLogs"));
    EXPECT_EQ(readCalendar(cal).count(), kHolidayCount);
}

// The first run (startup/atboot never stored) creates the start-with-Windows
// shortcut, as the default "start with Windows" asks.
TEST(Startup, FirstRunCreatesTheStartupShortcut) {
    char folder[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_STARTUP, nullptr, 0, folder)));
    std::string link = std::string(folder) + "\\Tavrin.lnk";
    DeleteFileA(link.c_str());
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Dorvex Software\\Tavrin\\CurrentVersion\\startup",
                      0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, "atboot");
        RegCloseKey(key);
    }
    ScratchFolder dir("shortcut");
    Process p(tavrinExe(), dir.file("mydata.bdy") + " /quit");
    EXPECT_EQ(p.wait(kWait), 0);
    EXPECT_TRUE(fileExists(link));
}
