// The Gmail authorization in the real program under Wine: with the switch on
// and "smtp.gmail.com" as the server the E-Mail Configuration dialog offers
// OAuth; "Get Authorization..." shows the waiting window, starts the helper
// (the stand-in beside the program) by its full path with "975 <From>" in the
// data folder's GOAUTH2, only when its SHA-256 matches the pin, and the status
// turns to "Authorized". OK without a token store asks first.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>
#include <wincrypt.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/mail/email_config.h"
#include "app/shell/logic/commands.h"
#include "common/calendar_file.h"
#include "driver/driver.h"
#include "driver/mail_setup.h"
#include "resources/dialogs/email_config_ids.h"
#include "resources/dialogs/event_info_ids.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

// Every wait for a window, a message box or a changed state in these tests gives up after this
// many milliseconds, which is 30 seconds.
constexpr DWORD kWait = 30000;
// SetUp stores this as the sender address, the token store's file name ends with it, and the first
// test expects the helper to receive it right after 975.
const char kFrom[] = "me@gmail.com";

// The SHA-256 of a file through the older cryptography interface (the
// program uses the newer one).
std::string sha256Of(const std::string& path) {
    // The whole file is hashed in one CryptHashData call, and the result is 64 upper-case hex
    // digits, two per digest byte, or an empty string when any call fails.
    std::vector<uint8_t> bytes = readFile(path);
    HCRYPTPROV prov = 0;
    HCRYPTHASH hash = 0;
    std::string hex;
    // CRYPT_VERIFYCONTEXT gives a context without a key container, which is enough for hashing.
    // PROV_RSA_AES is a provider type that offers CALG_SHA_256. The && chain stops at the first
    // call that fails, which leaves hex empty.
    if (CryptAcquireContextA(&prov, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) &&
        CryptCreateHash(prov, CALG_SHA_256, 0, 0, &hash) &&
        CryptHashData(hash, bytes.data(), DWORD(bytes.size()), 0)) {
        BYTE digest[32];
        // n goes in as the buffer size and comes back as the number of digest bytes written.
        DWORD n = sizeof digest;
        if (CryptGetHashParam(hash, HP_HASHVAL, digest, &n, 0))
            for (DWORD i = 0; i < n; ++i) {
                char two[3];
                // "%02X" keeps a leading zero, so byte 0x0A becomes "0A". The three-byte buffer
                // holds the two digits and the terminator.
                std::snprintf(two, sizeof two, "%02X", digest[i]);
                hex += two;
            }
    }
    // A handle is released only if its call set it, which covers a chain that failed partway. The
    // hash goes first, then the context it came from.
    if (hash) CryptDestroyHash(hash);
    if (prov) CryptReleaseContext(prov, 0);
    return hex;
}

// Creates or removes the registry key that decides the third test's ".NET Framework" message:
// false deletes the key, and true creates it with a DWORD Release value.
void setDotNet(bool present) {
    const char* path = "Software\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";
    if (!present) {
        // RegDeleteKeyA removes only a key without subkeys, and its result is ignored, so a key
        // that is already missing is no problem.
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, path);
        return;
    }
    HKEY key = nullptr;
    // A failed ASSERT here returns only from setDotNet and not from the calling test, so the test
    // goes on even when the key could not be created.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD release = 378389;
    RegSetValueExA(key, "Release", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&release), sizeof release);
    RegCloseKey(key);
}

class GmailAuthorization : public ::testing::Test {
protected:
    void SetUp() override {
        // buildSubfolder gives an empty path when TAVRIN_BUILD is not set, and every file of the
        // test lives in the folder it returns.
        folder = buildSubfolder("gmail_auth_e2e");
        ASSERT_FALSE(folder.empty()) << "TAVRIN_BUILD is not set";
        cal = folder + "\\mydata.bdy";
        clock = folder + "\\clock.txt";
        log = folder + "\\gsmtp_log.txt";
        // The helper writes one line to this log per run, and the first test expects exactly one
        // line, so any log from an earlier run is removed first.
        DeleteFileA(log.c_str());
        char appData[MAX_PATH] = {};
        ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, appData)));
        oauth = std::string(appData) + "\\Tavrin\\GOAUTH2";
        // Deleting the token store makes each test begin with the status "Not Authorized".
        // TearDown deletes it again after a successful run.
        store = oauth + "\\Google.Apis.Auth.OAuth2.Responses.TokenResponse-" + kFrom;
        DeleteFileA(store.c_str());
        DeleteFileA((oauth + "\\SASLtoken.txt").c_str());
        setDotNet(true);
        // These preferences keep the program from asking on exit, checking for new versions and
        // starting hidden or in safe mode, any of which could put a window between the test and
        // the dialogs it waits for.
        setPreference("prompts", "askexit", 0);
        setPreference("prompts", "newversionfreq", 0);
        setPreference("startup", "hidden", 0);
        setPreference("startup", "safestartup", 0);
        setPreference("folders", "cleanonexit", 0);
        // With OAuth forced, SMTP mail and the Gmail server set, the first test expects the OAuth
        // box to be checked and the user name and password controls to be hidden.
        setPreference("google", "forceoauth2", 1);
        setPreference("mapi", "usesmtp", 1);
        setPreference("mapi", "useoauth2", 1);
        setPreferenceText("mapi", "server", "smtp.gmail.com");
        setPreferenceText("mapi", "from", kFrom);
        const char* now = "2024-06-15 08:00";
        // The test clock file fixes the program's current time before the event's day. The program
        // finds the file through TAVRIN_TEST_CLOCK.
        writeFile(clock, std::vector<uint8_t>(now, now + strlen(now)));
        SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", clock.c_str());
        SetEnvironmentVariableA("TAVRIN_GSMTP_LOG", log.c_str());
        // A 1500 ms helper delay keeps the "Get Gmail Authorization" window open long enough for
        // waitForDialog to find it.
        SetEnvironmentVariableA("TAVRIN_GSMTP_DELAY_MS", "1500");
        helper = windowsPath(GMAIL_PROGRAM_DIR "/GSMTP.exe");
        // The pin is the hash of the same file the program will start, so the check passes. The
        // third test replaces it with a value that is not this hash.
        SetEnvironmentVariableA("TAVRIN_TEST_GSMTP_SHA256", sha256Of(helper).c_str());
        EventTable t;
        defaultCategories(t);
        Event e;
        // The arguments are month, day and year, so the event falls on 20 June 2024.
        newEvent(e, 6, 20, 2024, -1);
        setField(e.name, "Dentist");
        e.type = Scheduled;
        e.alarmAtStartup = 0;
        e.alarmAtTime = 1;
        e.emailEnabled = 1;
        setField(e.emailTo, "a@example.org");
        e.setAckThroughDate({6, 14, 2024});
        e.ackStampMonth = 6, e.ackStampDay = 14, e.ackStampYear = 2024;
        // This is the only event, so it is row 0 of the main list, which openConfiguration
        // selects.
        addEvent(t, e, "", {});
        ASSERT_TRUE(writeFile(cal, serializeCalendar(t)));
    }
    void TearDown() override {
        // The program is closed only if a test left it running, and an exit code of 0 is expected.
        if (program && program->running()) EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
        // The variables are cleared so that later tests in the same process, the third test's pin
        // among them, do not carry them over.
        for (const char* v : {"TAVRIN_TEST_CLOCK", "TAVRIN_GSMTP_LOG", "TAVRIN_GSMTP_DELAY_MS",
                              "TAVRIN_TEST_GSMTP_SHA256"})
            SetEnvironmentVariableA(v, nullptr);
        DeleteFileA(store.c_str());
    }
    // The program, its event dialog on the E-Mail page, and the configuration.
    HWND openConfiguration() {
        // startOnCalendar sets main to the main window, and a null main means the program never
        // came up.
        program = startOnCalendar(windowsPath(GMAIL_PROGRAM_DIR "/TavrinTest.exe"), cal, main);
        if (!main) return nullptr;
        // The row has to be selected before Edit is posted, or the command has no event to open.
        EXPECT_TRUE(selectListRows(*program, GetDlgItem(main, 20100), {0}));
        PostMessageA(main, WM_COMMAND, cmd::Edit, 0);
        HWND d = waitForDialogStartingWith(*program, "Event Information", kWait);
        if (!d) return nullptr;
        // The short pause lets the dialog finish creating its tabs before the tab rectangle is
        // read.
        Sleep(300);
        HWND tabs = GetDlgItem(d, IDC_EVENT_TABS);
        RECT r{};
        bool ok = false;
        // The rectangle belongs to the program's process, so sendWithData provides memory that
        // TCM_GETITEMRECT can fill and brings it back into r. Tab 1 is the E-Mail page.
        sendWithData(*program, tabs, TCM_GETITEMRECT, 1, &r, sizeof r, &ok);
        // The click lands in the tab's centre: a tab spanning x 60..120 and y 2..22 gives the
        // point (90, 12).
        LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        // A real button-down and button-up pair is used because TCM_SETCURSEL would not notify the
        // parent, and the page would not switch.
        SendMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(tabs, WM_LBUTTONUP, 0, at);
        HWND page = nullptr;
        // The loop waits until a child dialog holding the Configure button is found, because the
        // first child found may still be the previous page.
        waitFor([&] {
            page = FindWindowExA(d, nullptr, "#32770", nullptr);
            return page && GetDlgItem(page, IDC_EMAIL_CONFIGURE);
        }, kWait);
        // event is kept so that finish and the second test can cancel the event dialog afterwards.
        event = d;
        // The message is posted because the button opens a modal dialog, and a sent message would
        // not return until that dialog closed.
        PostMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_EMAIL_CONFIGURE, BN_CLICKED), 0);
        return waitForDialog(*program, "E-Mail Configuration", kWait);
    }
    // press posts BN_CLICKED with the control's handle, as a real click would, and returns at
    // once. The caller then waits for whatever the click causes.
    void press(HWND dlg, int id) { PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dlg, id))); }
    std::string itemText(HWND dlg, int id) {
        char t[512] = {};
        // Text longer than 511 characters is cut off.
        GetDlgItemTextA(dlg, id, t, sizeof t);
        return t;
    }
    // The result is false for a hidden control, for a control whose parent is hidden, and for an
    // id with no control.
    bool visible(HWND dlg, int id) { return IsWindowVisible(GetDlgItem(dlg, id)) != FALSE; }
    // Splits the helper log on '\n'. A missing or empty log gives no lines, and a last line
    // without '\n' is not counted.
    std::vector<std::string> logLines() {
        std::vector<uint8_t> bytes = readFile(log);
        std::vector<std::string> out;
        std::string cur;
        for (uint8_t b : bytes) {
            if (b == '\n') out.push_back(cur), cur.clear();
            else cur += char(b);
        }
        return out;
    }
    // The configuration dialog is cancelled first and is gone before its owner, the event dialog,
    // is cancelled.
    void finish(HWND cfg) {
        press(cfg, IDCANCEL);
        waitFor([&] { return !IsWindow(cfg); }, kWait);
        press(event, IDCANCEL);
        waitFor([&] { return !IsWindow(event); }, kWait);
    }

    std::string folder, cal, clock, log, oauth, store, helper;
    std::unique_ptr<Process> program;
    HWND main = nullptr, event = nullptr;
};

}  // namespace

TEST_F(GmailAuthorization, TheVerifiedHelperAuthorizesTheFromAddress) {
    HWND cfg = openConfiguration();
    ASSERT_TRUE(cfg);
    EXPECT_TRUE(visible(cfg, IDC_EMC_OAUTH));
    EXPECT_EQ(SendDlgItemMessageA(cfg, IDC_EMC_OAUTH, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(visible(cfg, IDC_EMC_GET_AUTH));
    EXPECT_FALSE(visible(cfg, IDC_EMC_AUTH));   // no user name and password with OAuth
    EXPECT_EQ(itemText(cfg, IDC_EMC_AUTH_STATUS), "Not Authorized");

    // Get Authorization shows the waiting window, which carries the From address.
    press(cfg, IDC_EMC_GET_AUTH);
    HWND wait = waitForDialog(*program, "Get Gmail Authorization", kWait);
    ASSERT_TRUE(wait);
    EXPECT_EQ(itemText(wait, IDC_MAILWAIT_ACCOUNT), kFrom);
    // The waiting window closes only when the helper run is over, so a timeout here means it
    // stayed open.
    EXPECT_TRUE(waitFor([&] { return !IsWindow(wait); }, kWait)) << "the window waits on";
    EXPECT_TRUE(waitFor([&] { return itemText(cfg, IDC_EMC_AUTH_STATUS) == "Authorized"; }, kWait));
    std::vector<std::string> runs = logLines();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].substr(0, runs[0].find(" cwd=")), std::string("args=975|") + kFrom);
    // Adding 5 skips the five characters of " cwd=".
    std::string cwd = runs[0].substr(runs[0].find(" cwd=") + 5);
    // Both paths are lower-cased in place before they are compared, because the helper may report
    // the folder in a different case.
    CharLowerA(&cwd[0]);
    std::string expected = oauth;
    CharLowerA(&expected[0]);
    EXPECT_EQ(cwd, expected);
    // The token store appearing is what goes with the status "Authorized".
    EXPECT_TRUE(fileExists(store));
    EXPECT_FALSE(fileExists(oauth + "\\SASLtoken.txt")) << "the unread token stays on disk";
    finish(cfg);
}

TEST_F(GmailAuthorization, OkWithoutAuthorizationAsksFirst) {
    HWND cfg = openConfiguration();
    ASSERT_TRUE(cfg);
    // Pressing OK without a token store has to ask before the dialog closes.
    press(cfg, IDOK);
    MessageBoxInfo box = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(box.window);
    EXPECT_EQ(box.text, kNotAuthorizedQuestion);
    // Yes keeps the dialog open with focus on Get Authorization, and No closes it without running
    // the helper.
    answer(box, IDYES);
    // The short pause lets the focus settle before it is read.
    Sleep(500);
    EXPECT_TRUE(IsWindow(cfg)) << "Yes keeps the dialog open";
    EXPECT_EQ(focusedWindow(*program), GetDlgItem(cfg, IDC_EMC_GET_AUTH));
    press(cfg, IDOK);
    box = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(box.window);
    answer(box, IDNO);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(cfg); }, kWait));
    // An empty log shows that the helper never ran in either step.
    EXPECT_TRUE(logLines().empty());
    // Only the event dialog is left open. TearDown then closes the program.
    press(event, IDCANCEL);
}

// A helper whose SHA-256 is not the pinned one, and a machine without the
// .NET Framework: nothing is started, each says why.
TEST_F(GmailAuthorization, AnUnverifiedHelperOrMissingFrameworkStartsNothing) {
    // The pin is set before the program starts and does not match the helper's hash, so no case
    // below may start it.
    SetEnvironmentVariableA("TAVRIN_TEST_GSMTP_SHA256", std::string(64, '0').c_str());
    HWND cfg = openConfiguration();
    ASSERT_TRUE(cfg);
    // The missing framework comes first and still gets the .NET message despite the bad pin, so
    // the framework is checked before the hash.
    struct Case { bool dotNet; const char* text; } cases[] = {
        {false, "This feature requires Microsoft .NET Framework 4.5.\n\nPlease download/install from Microsoft and then try again."},
        {true, "Unable to run GSMTP module to obtain Gmail access token"},
    };
    for (const Case& c : cases) {
        setDotNet(c.dotNet);
        press(cfg, IDC_EMC_GET_AUTH);
        MessageBoxInfo box = waitForMessageBox(*program, kWait);
        ASSERT_TRUE(box.window) << c.text;
        EXPECT_EQ(box.text, c.text);
        answer(box, IDOK);
        // The waiting window may or may not appear before the refusal. If it is there, the loop
        // waits for it to close before the next press.
        HWND wait = FindWindowA(nullptr, "Get Gmail Authorization");
        if (wait) EXPECT_TRUE(waitFor([&] { return !IsWindow(wait); }, kWait));
    }
    // The key is restored so that TearDown and later tests find the framework present.
    setDotNet(true);
    // The pause gives any late helper start time to write its log before the check.
    Sleep(500);
    EXPECT_TRUE(logLines().empty());
    EXPECT_EQ(itemText(cfg, IDC_EMC_AUTH_STATUS), "Not Authorized");
    finish(cfg);
}
