// Portable mode switched on the "Other" options page under Wine, both ways:
// the preferences move between the registry and "tvprefs.txt" beside the
// program, the calendar follows, and a calendar that cannot be moved back
// leaves the program portable with the reason.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <shlobj.h>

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

std::string dataFolderCalendar() {
    char folder[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
    return std::string(folder) + "\\Tavrin\\mydata.bdy";
}

std::string iniText(const std::string& path) {
    std::vector<uint8_t> bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

class PortableSwitch : public ::testing::Test {
protected:
    void SetUp() override {
        setPreference("prompts", "askexit", 0);
        setPreference("folders", "cleanonexit", 0);
        setPreference("folders", "cleanafter", 30);
        setPreference("startup", "hidden", 0);
        setPreference("view", "list", 1);
        setPreference("view", "calendar_view", 3);
        // The program runs from a folder of its own, where the INI file goes.
        CreateDirectoryA(programFolder.c_str(), nullptr);
        ASSERT_TRUE(CopyFileA(tavrinExe().c_str(), exe.c_str(), FALSE));
        savedData = readFile(dataCalendar);
        hadData = fileExists(dataCalendar);
        DeleteFileA(dataCalendar.c_str());
        ASSERT_TRUE(writeFile(cal, serializeCalendar(calendarWith({"Alpha", "Bravo"}))));
    }
    void TearDown() override {
        if (program && program->running()) exit();
        SetFileAttributesA(dataCalendar.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(dataCalendar.c_str());
        if (hadData) writeFile(dataCalendar, savedData);
    }
    void start(const std::string& arguments) {
        program = std::make_unique<Process>(exe, arguments);
        main = waitForWindow(*program, "Tavrin", kWait, true);
        ASSERT_TRUE(main);
    }
    void exit() {
        EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
        program.reset();
    }
    // The "Other" page of a freshly opened sheet.
    HWND otherPage(HWND& sheet) { return openOptionsPage(*program, main, "Other", sheet, kWait); }
    bool portableChecked(HWND page) {
        return SendMessageA(GetDlgItem(page, IDC_OT_PORTABLE), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    void pressOk(HWND sheet) {
        PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
        ASSERT_TRUE(waitFor([&] { return !IsWindow(sheet); }, kWait));
    }

    ScratchFolder dir{"portable"};
    std::string programFolder = dir.file("program");
    std::string exe = programFolder + "\\Tavrin.exe";
    std::string ini = programFolder + "\\tvprefs.txt";
    std::string portableCalendar = programFolder + "\\mydata.bdy";
    std::string cal = dir.file("mydata.bdy");
    std::string dataCalendar = dataFolderCalendar();
    std::vector<uint8_t> savedData;
    bool hadData = false;
    std::unique_ptr<Process> program;
    HWND main = nullptr;
};

}  // namespace

TEST_F(PortableSwitch, OnAndOffWithTheCalendarFollowing) {
    const std::vector<std::string> names = {"Alpha", "Bravo"};
    // On: the INI file and the calendar beside the program.
    start("\"" + cal + "\"");
    HWND sheet = nullptr;
    HWND page = otherPage(sheet);
    ASSERT_TRUE(page);
    EXPECT_FALSE(portableChecked(page));
    SendMessageA(GetDlgItem(page, IDC_OT_PORTABLE), BM_CLICK, 0, 0);
    pressOk(sheet);
    EXPECT_TRUE(fileExists(ini));
    EXPECT_EQ(eventNamesIn(portableCalendar), names);
    exit();

    // A portable start reads the INI file; a value changed now goes there,
    // not into the registry.
    start("");
    page = otherPage(sheet);
    ASSERT_TRUE(page);
    EXPECT_TRUE(portableChecked(page));
    SendMessageA(GetDlgItem(page, IDC_OT_PURGE), BM_CLICK, 0, 0);
    SendMessageA(GetDlgItem(page, IDC_OT_PURGEDAYS), WM_SETTEXT, 0, LPARAM("321"));
    pressOk(sheet);
    exit();
    EXPECT_NE(iniText(ini).find("cleanafter=321"), std::string::npos);
    EXPECT_EQ(preferenceInt("folders", "cleanafter", -1), 30);

    // Off while the data folder cannot take the calendar: still portable, and why.
    // (A read-only file stands where the calendar would go.)
    ASSERT_TRUE(writeFile(dataCalendar, {'x'}));
    SetFileAttributesA(dataCalendar.c_str(), FILE_ATTRIBUTE_READONLY);
    start("");
    page = otherPage(sheet);
    ASSERT_TRUE(page);
    SendMessageA(GetDlgItem(page, IDC_OT_PORTABLE), BM_CLICK, 0, 0);
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    // The save says what failed, then the switch says it did not happen.
    std::vector<std::string> texts;
    for (int i = 0; i < 5; ++i) {
        MessageBoxInfo box = waitForMessageBox(*program, kWait);
        ASSERT_TRUE(box.window);
        texts.push_back(box.text);
        HWND shown = box.window;
        ASSERT_TRUE(answer(box, IDOK));
        ASSERT_TRUE(waitFor([&] { return !IsWindow(shown); }, kWait));
        if (box.text.rfind("Failed to exit portable mode.", 0) == 0) break;
    }
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts.front(), "Could not open data file " + dataCalendar + " for writing.");
    EXPECT_EQ(texts.back(), "Failed to exit portable mode.\n\nUnable to move the calendar to:  " + dataCalendar);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(sheet); }, kWait));
    EXPECT_TRUE(fileExists(ini));
    EXPECT_EQ(eventNamesIn(portableCalendar), names);
    // The page shows the mode in effect.
    page = otherPage(sheet);
    ASSERT_TRUE(page);
    EXPECT_TRUE(portableChecked(page));
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(sheet); }, kWait));
    exit();
    EXPECT_EQ(readFile(dataCalendar), std::vector<uint8_t>{'x'});
    SetFileAttributesA(dataCalendar.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(dataCalendar.c_str());

    // Off: the calendar in the data folder, the preferences back in the
    // registry, the INI file gone.
    start("");
    page = otherPage(sheet);
    ASSERT_TRUE(page);
    SendMessageA(GetDlgItem(page, IDC_OT_PORTABLE), BM_CLICK, 0, 0);
    pressOk(sheet);
    EXPECT_FALSE(fileExists(ini));
    EXPECT_EQ(eventNamesIn(dataCalendar), names);
    EXPECT_EQ(preferenceInt("folders", "cleanafter", -1), 321);
    EXPECT_EQ(preferenceText("startup", "current_data_path", ""), dataCalendar);
    exit();

    // The next start uses the registry and the data folder's calendar.
    start("");
    page = otherPage(sheet);
    ASSERT_TRUE(page);
    EXPECT_FALSE(portableChecked(page));
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(sheet); }, kWait));
    exit();
    EXPECT_FALSE(fileExists(ini));
}
