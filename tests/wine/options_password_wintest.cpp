// The "Password" options page with the real program under Wine: it refuses
// short and differing passwords, warns before switching protection on, writes
// the calendar encrypted (checked with 7-Zip, outside the program), asks for
// the password at the next start, and writes it plain again when switched off.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <cstdlib>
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
constexpr int kPasswordDialogEdit = 1403;
constexpr int kListId = 20100;
const char kPassword[] = "correct horse battery";   // 21 characters: AES-128

// Starts a Linux program through Wine (which gives no handle to wait on).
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

class PasswordPage : public ::testing::Test {
protected:
    void SetUp() override {
        setPreference("prompts", "askexit", 0);
        setPreference("folders", "cleanonexit", 0);
        setPreference("startup", "hidden", 0);
        setPreference("view", "list", 1);
        setPreference("view", "calendar_view", 3);
        ASSERT_TRUE(writeFile(cal, serializeCalendar(calendarWith({"Alpha", "Bravo"}))));
    }
    void TearDown() override {
        if (program && program->running()) program->kill();
    }
    HWND passwordPage(HWND& sheet) { return openOptionsPage(*program, main, "Password", sheet, kWait); }
    void enter(HWND page, const char* password, const char* confirm) {
        SendMessageA(GetDlgItem(page, IDC_PW_PASSWORD), WM_SETTEXT, 0, LPARAM(password));
        SendMessageA(GetDlgItem(page, IDC_PW_CONFIRM), WM_SETTEXT, 0, LPARAM(confirm));
    }
    std::string nextMessage(int button) {
        MessageBoxInfo box = waitForMessageBox(*program, kWait);
        if (!box.window) return "<none>";
        HWND shown = box.window;
        answer(box, button);
        waitFor([&] { return !IsWindow(shown); }, kWait);
        return box.text;
    }
    bool closed(HWND sheet) { return waitFor([&] { return !IsWindow(sheet); }, kWait); }

    ScratchFolder dir{"optpassword"};
    std::string cal = dir.file("mydata.bdy");
    std::unique_ptr<Process> program;
    HWND main = nullptr;
};

}  // namespace

TEST_F(PasswordPage, ProtectsTheCalendarAndReleasesIt) {
    const std::vector<std::string> names = {"Alpha", "Bravo"};
    program = startOnCalendar(tavrinExe(), cal, main);
    ASSERT_TRUE(main);
    HWND sheet = nullptr;
    HWND page = passwordPage(sheet);
    ASSERT_TRUE(page);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_PW_PASSWORD)));
    SendMessageA(GetDlgItem(page, IDC_PW_PROTECT), BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_PW_PASSWORD)));

    // Refused entries leave the sheet open with the focus on the first field.
    struct Bad { const char* password; const char* confirm; const char* message; };
    const Bad bad[] = {
        {"short1", "short1", "The password must be at least 8 characters long"},
        {"long enough 1", "long enough 2", "Entered passwords were not the same"},
    };
    for (const Bad& b : bad) {
        enter(page, b.password, b.confirm);
        PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
        EXPECT_EQ(nextMessage(IDOK), b.message);
        EXPECT_TRUE(IsWindow(sheet));
        HWND field = GetDlgItem(page, IDC_PW_PASSWORD);
        EXPECT_TRUE(waitFor([&] { return focusedWindow(*program) == field; }, 5000)) << b.message;
    }
    // The warning's Cancel abandons the change: the file stays plain.
    enter(page, kPassword, kPassword);
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    EXPECT_EQ(nextMessage(IDCANCEL).rfind("WARNING:  Enabling password protection", 0), 0u);
    ASSERT_TRUE(closed(sheet));
    EXPECT_EQ(eventNamesIn(cal), names);

    // OK: the calendar is written encrypted at once.
    page = passwordPage(sheet);
    ASSERT_TRUE(page);
    SendMessageA(GetDlgItem(page, IDC_PW_PROTECT), BM_CLICK, 0, 0);
    enter(page, kPassword, kPassword);
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    EXPECT_EQ(nextMessage(IDOK).rfind("WARNING:  Enabling password protection", 0), 0u);
    ASSERT_TRUE(closed(sheet));
    EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
    std::vector<uint8_t> encrypted = readFile(cal);
    EXPECT_EQ(eventNamesIn(cal), std::vector<std::string>{"<unreadable>"});

    // The next start asks for it; the page shows protection on.
    program = std::make_unique<Process>(tavrinExe(), "\"" + cal + "\"");
    HWND dialog = waitForDialog(*program, "Password Required - Tavrin", kWait);
    ASSERT_TRUE(dialog);
    SetDlgItemTextA(dialog, kPasswordDialogEdit, kPassword);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    main = waitForWindow(*program, "Tavrin", kWait, true);
    ASSERT_TRUE(main);
    EXPECT_EQ(SendMessageA(GetDlgItem(main, kListId), LVM_GETITEMCOUNT, 0, 0), 2);
    page = passwordPage(sheet);
    ASSERT_TRUE(page);
    EXPECT_EQ(SendMessageA(GetDlgItem(page, IDC_PW_PROTECT), BM_GETCHECK, 0, 0), BST_CHECKED);

    // Off: the calendar is written plain again.
    SendMessageA(GetDlgItem(page, IDC_PW_PROTECT), BM_CLICK, 0, 0);
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    ASSERT_TRUE(closed(sheet));
    EXPECT_EQ(eventNamesIn(cal), names);
    EXPECT_EQ(exitTavrin(*program, main, kWait), 0);

    // 7-Zip opens the encrypted body with the password to the plain body.
    // Both files go where the Linux side can read them.
    const char* build = std::getenv("TAVRIN_BUILD");
    ASSERT_TRUE(build) << "TAVRIN_BUILD is not set";
    std::string unixFolder = std::string(build) + "/options-password";
    CreateDirectoryA(windowsPath(unixFolder).c_str(), nullptr);
    ASSERT_TRUE(writeFile(windowsPath(unixFolder + "/encrypted.bdy"), encrypted));
    ASSERT_TRUE(writeFile(windowsPath(unixFolder + "/plain.bdy"), readFile(cal)));
    std::string result = windowsPath(unixFolder + "/result.txt");
    DeleteFileA(result.c_str());
    ASSERT_TRUE(startLinux("\"Z:\\usr\\bin\\python3\" \"" CHECK_7Z_SCRIPT "\" \"" + unixFolder +
                           "/encrypted.bdy\" \"" + unixFolder + "/plain.bdy\" \"" + kPassword +
                           "\" \"" + unixFolder + "/result.txt\""));
    ASSERT_TRUE(waitFor([&] { return fileExists(result); }, 60000)) << "the 7-Zip check did not finish";
    std::vector<uint8_t> bytes = readFile(result);
    int code = std::atoi(std::string(bytes.begin(), bytes.end()).c_str());
    if (code == 77) GTEST_SKIP() << "7z is not installed";
    EXPECT_EQ(code, 0) << "7-Zip did not extract the plain body";
}
