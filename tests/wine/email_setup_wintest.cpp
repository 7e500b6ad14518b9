// The e-mail set-up in the real program under Wine: the E-Mail page of the
// Event Information dialog opens the "E-Mail Configuration" dialog, the test
// drives its real controls (radios, boxes, texts, the typed password, the
// "Default E-Mail Subject" dialog) and reads what OK stored from the registry
// tree; the page's Test then sends through smtpsend.dll to a loopback SMTP
// server the test starts (smtp_server.py, Debian's aiosmtpd) with exactly
// those settings, and reports success and failure. Help in both set-up
// dialogs opens the help file at the e-mail set-up page.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

#include "app/settings/preferences.h"
#include "app/shell/logic/commands.h"
#include "common/calendar_file.h"
#include "driver/driver.h"
#include "driver/mail_setup.h"
#include "resources/dialogs/email_config_ids.h"
#include "resources/dialogs/event_info_ids.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

constexpr DWORD kWait = 30000;
const char kPassword[] = "Corr3ct horse";   // the test server's only account: "tavrin"

std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class EmailSetup : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* build = std::getenv("TAVRIN_BUILD");
        ASSERT_TRUE(build);
        std::string unixFolder = std::string(build) + "/email_setup_servers";
        servers = windowsPath(unixFolder);
        CreateDirectoryA(servers.c_str(), nullptr);
        DeleteFileA((servers + "\\ports.txt").c_str());
        DeleteFileA((servers + "\\stop").c_str());
        for (int n = 1; DeleteFileA((servers + "\\msg-" + std::to_string(n) + ".txt").c_str()); ++n) {}
        // Wine starts a Linux program for a path that is no Windows program.
        std::string command = "\"Z:\\usr\\bin\\python3\" \"" SMTP_SERVER_SCRIPT "\" \"" + unixFolder + "\"";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        std::vector<char> line(command.begin(), command.end());
        line.push_back('\0');
        ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        waitFor([&] { return fileExists(servers + "\\ports.txt"); }, kWait);
        std::istringstream lines(text(readFile(servers + "\\ports.txt")));
        std::string label;
        int port;
        while (lines >> label >> port) ports[label] = port;
        ASSERT_EQ(ports.count("plain"), 1u) << "the SMTP servers did not start";
    }
    static void TearDownTestSuite() {
        if (!servers.empty()) writeFile(servers + "\\stop", {'s'});
    }

    void SetUp() override {
        folder = buildSubfolder("email_setup_e2e");
        ASSERT_FALSE(folder.empty()) << "TAVRIN_BUILD is not set";
        cal = folder + "\\mydata.bdy";
        clock = folder + "\\clock.txt";
        setPreference("prompts", "askexit", 0);
        setPreference("prompts", "newversionfreq", 0);
        setPreference("startup", "hidden", 0);
        setPreference("startup", "safestartup", 0);
        setPreference("folders", "cleanonexit", 0);
        setPreference("alarmlist", "alarmloops", 0);
        setPreference("google", "forceoauth2", 0);
        setPreference("mapi", "usesmtp", 0);
        setPreferenceText("mapi", "server", "127.0.0.1");
        setPreferenceText("mapi", "from", "me@example.org");
        setPreference("mapi", "port", -1);
        setPreference("mapi", "SMTPSecurity", 0);
        setPreference("mapi", "useauth", 0);
        setPreference("mapi", "useoauth2", 0);
        setPreferenceText("mapi", "smtpuser", "");
        setPreferenceText("mapi", "smtppass", "");
        setPreferenceText("mapi", "def_subj0", "Birthday: <Name>");
        setPreferenceText("mapi", "def_subj2", "Scheduled Event: <Name>");
        const char* now = "2024-06-15 08:00";
        writeFile(clock, std::vector<uint8_t>(now, now + strlen(now)));
        SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", clock.c_str());
        // An event whose e-mail reminder is on; its alarm is days away.
        EventTable t;
        defaultCategories(t);
        Event e;
        newEvent(e, 6, 20, 2024, -1);
        setField(e.name, "Dentist");
        e.type = Scheduled;
        e.alarmAtStartup = 0;
        e.alarmAtTime = 1;
        e.alarmHour = 9;
        e.alarmDaysPrior = 0;
        e.emailEnabled = 1;
        e.emailDaysPrior = 0;
        e.emailPrompt = 0;
        setField(e.emailTo, "a@example.org");
        // Acknowledged up to the test clock's yesterday: no stamp in the future.
        e.setAckThroughDate({6, 14, 2024});
        e.ackStampMonth = 6, e.ackStampDay = 14, e.ackStampYear = 2024;
        addEvent(t, e, "", {});
        ASSERT_TRUE(writeFile(cal, serializeCalendar(t)));
    }
    void TearDown() override {
        if (program && program->running()) EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
        SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", nullptr);
    }
    void start() {
        program = startOnCalendar(tavrinTestExe(), cal, main);
        if (!main) {
            MessageBoxInfo box = waitForMessageBox(*program, 1000);
            ADD_FAILURE() << "no main window; " << (box.window ? "the program says: " + box.text : "no message box");
        }
        ASSERT_TRUE(main);
    }

    static int messageCount() {
        int n = 0;
        while (fileExists(servers + "\\msg-" + std::to_string(n + 1) + ".txt")) ++n;
        return n;
    }
    static std::map<std::string, std::string> message(int n) {
        std::map<std::string, std::string> m;
        std::istringstream in(text(readFile(servers + "\\msg-" + std::to_string(n) + ".txt")));
        std::string line;
        while (std::getline(in, line)) {
            size_t c = line.find(": ");
            if (c != std::string::npos) m[line.substr(0, c)] = line.substr(c + 2);
        }
        return m;
    }

    // The Event Information dialog on the event with its E-Mail page shown.
    HWND openEmailPage(HWND& page) { return openEventEmailPage(*program, main, page, kWait); }
    HWND openConfiguration(HWND page) {
        press(page, IDC_EMAIL_CONFIGURE);
        return waitForDialog(*program, "E-Mail Configuration", kWait);
    }
    void press(HWND dlg, int id) {
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dlg, id)));
    }
    void click(HWND dlg, int id) { SendMessageA(GetDlgItem(dlg, id), BM_CLICK, 0, 0); }
    void setText(HWND dlg, int id, const std::string& t) {
        SendMessageA(GetDlgItem(dlg, id), WM_SETTEXT, 0, LPARAM(t.c_str()));
    }
    // Typed as keystrokes, as the user types a password.
    void type(HWND dlg, int id, const std::string& t) {
        HWND edit = GetDlgItem(dlg, id);
        SendMessageA(edit, EM_SETSEL, 0, -1);
        SendMessageA(edit, WM_CHAR, VK_BACK, 0);
        for (char c : t) SendMessageA(edit, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 0);
    }
    std::string itemText(HWND dlg, int id) {
        char t[512] = {};
        GetDlgItemTextA(dlg, id, t, sizeof t);
        return t;
    }
    bool isChecked(HWND dlg, int id) { return SendMessageA(GetDlgItem(dlg, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    bool enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE; }
    bool visible(HWND dlg, int id) { return IsWindowVisible(GetDlgItem(dlg, id)) != FALSE; }
    bool closed(HWND dlg) {
        if (waitFor([&] { return !IsWindow(dlg); }, kWait)) return true;
        MessageBoxInfo box = waitForMessageBox(*program, 1000);
        if (box.window) {
            ADD_FAILURE() << "the dialog stays open with the message: " << box.text;
            answer(box, IDOK);
        }
        return false;
    }
    // The message box the program shows next: its text, answered with OK.
    std::string nextMessage() {
        MessageBoxInfo box = waitForMessageBox(*program, kWait);
        if (!box.window) return "<no message>";
        std::string t = box.text;
        answer(box, IDOK);
        waitFor([&] { return !IsWindow(box.window); }, kWait);
        return t;
    }

    static std::string servers;
    static std::map<std::string, int> ports;
    std::string folder, cal, clock;
    std::unique_ptr<Process> program;
    HWND main = nullptr;
};

std::string EmailSetup::servers;
std::map<std::string, int> EmailSetup::ports;

}  // namespace

// The dialog shows the stored settings, follows its controls, and OK stores
// every field (the password protected, the subject templates of the subject
// dialog); the page's Test then sends with exactly those settings and reports
// success, and a dead server its status text and the failure.
TEST_F(EmailSetup, ConfigurationStoresWhatTheTestSendsWith) {
    start();
    HWND page = nullptr;
    HWND event = openEmailPage(page);
    ASSERT_TRUE(event && page);
    EXPECT_TRUE(enabled(page, IDC_EMAIL_CONFIGURE));
    EXPECT_TRUE(enabled(page, IDC_EMAIL_TEST));

    HWND cfg = openConfiguration(page);
    ASSERT_TRUE(cfg);
    // As stored: the mail client, so the server part is disabled; the port
    // "&Default" shows 25; no OAuth box for this server.
    EXPECT_TRUE(isChecked(cfg, IDC_EMC_MAPI));
    EXPECT_FALSE(enabled(cfg, IDC_EMC_SERVER));
    EXPECT_EQ(itemText(cfg, IDC_EMC_SERVER), "127.0.0.1");
    EXPECT_TRUE(isChecked(cfg, IDC_EMC_PORT_DEFAULT));
    EXPECT_EQ(itemText(cfg, IDC_EMC_PORT), "25");
    EXPECT_FALSE(visible(cfg, IDC_EMC_OAUTH));
    EXPECT_FALSE(visible(cfg, IDC_EMC_GET_AUTH));
    EXPECT_FALSE(visible(cfg, IDC_EMC_PASS_NOTICE));

    click(cfg, IDC_EMC_DIRECT);
    EXPECT_TRUE(enabled(cfg, IDC_EMC_SERVER));
    EXPECT_FALSE(enabled(cfg, IDC_EMC_PORT));
    EXPECT_FALSE(enabled(cfg, IDC_EMC_USER));
    click(cfg, IDC_EMC_PORT_SPECIFY);
    EXPECT_TRUE(enabled(cfg, IDC_EMC_PORT));
    setText(cfg, IDC_EMC_PORT, std::to_string(ports["plain"]));
    click(cfg, IDC_EMC_AUTH);
    EXPECT_TRUE(enabled(cfg, IDC_EMC_USER));
    EXPECT_TRUE(enabled(cfg, IDC_EMC_PASS));
    EXPECT_FALSE(enabled(cfg, IDC_EMC_SECURITY));
    click(cfg, IDC_EMC_SECURE);
    EXPECT_TRUE(enabled(cfg, IDC_EMC_SECURITY));
    click(cfg, IDC_EMC_SECURE);
    setText(cfg, IDC_EMC_USER, "tavrin");
    type(cfg, IDC_EMC_PASS, kPassword);
    // The OAuth box appears for the one server that qualifies only when the
    // switch is on; here it is off.
    setText(cfg, IDC_EMC_SERVER, "smtp.gmail.com");
    EXPECT_FALSE(visible(cfg, IDC_EMC_OAUTH));
    setText(cfg, IDC_EMC_SERVER, "127.0.0.1");

    // The subject templates: the dialog opens on the event's type, keeps an
    // edit while another type is shown, and OK stores them.
    press(cfg, IDC_EMC_SUBJECT);
    HWND subj = waitForDialog(*program, "Default E-Mail Subject", kWait);
    ASSERT_TRUE(subj);
    EXPECT_EQ(SendDlgItemMessageA(subj, IDC_SUBJ_TYPE, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(itemText(subj, IDC_SUBJ_TEXT), "Scheduled Event: <Name>");
    setText(subj, IDC_SUBJ_TEXT, "Test for <Name>");
    auto choose = [&](int index) {
        HWND combo = GetDlgItem(subj, IDC_SUBJ_TYPE);
        SendMessageA(combo, CB_SETCURSEL, WPARAM(index), 0);
        SendMessageA(subj, WM_COMMAND, MAKEWPARAM(IDC_SUBJ_TYPE, CBN_SELCHANGE), LPARAM(combo));
    };
    choose(0);
    EXPECT_EQ(itemText(subj, IDC_SUBJ_TEXT), "Birthday: <Name>");
    setText(subj, IDC_SUBJ_TEXT, "B <NameBeg>");
    choose(2);
    EXPECT_EQ(itemText(subj, IDC_SUBJ_TEXT), "Test for <Name>");
    press(subj, IDOK);
    ASSERT_TRUE(closed(subj));
    press(cfg, IDOK);
    ASSERT_TRUE(closed(cfg));

    // The preferences are written once the dialog has ended.
    waitFor([&] { return preferenceText("mapi", "def_subj0", "") == "B <NameBeg>"; }, kWait);
    EXPECT_EQ(preferenceInt("mapi", "usesmtp", -5), 1);
    EXPECT_EQ(preferenceInt("mapi", "port", -5), ports["plain"]);
    EXPECT_EQ(preferenceInt("mapi", "useauth", -5), 1);
    EXPECT_EQ(preferenceInt("mapi", "SMTPSecurity", -5), 0);
    EXPECT_EQ(preferenceText("mapi", "smtpuser", ""), "tavrin");
    EXPECT_EQ(preferenceText("mapi", "def_subj2", ""), "Test for <Name>");
    EXPECT_EQ(preferenceText("mapi", "def_subj0", ""), "B <NameBeg>");
    const std::string storedPassword = preferenceText("mapi", "smtppass", "");
    EXPECT_FALSE(storedPassword.empty());
    EXPECT_EQ(storedPassword.find("Corr3ct"), std::string::npos) << "the password is stored in clear";

    // Test: one message, sent with the account just stored.
    const int before = messageCount();
    press(page, IDC_EMAIL_TEST);
    EXPECT_EQ(nextMessage(), "E-Mail Sent Successfully");
    ASSERT_EQ(messageCount(), before + 1);
    auto msg = message(before + 1);
    EXPECT_EQ(msg["server"], "plain");
    EXPECT_EQ(msg["auth"], "tavrin");
    EXPECT_EQ(msg["rcpt"], "a@example.org");
    EXPECT_EQ(msg["subject"], "Test for Dentist");
    EXPECT_NE(msg["body"].find("Name: Dentist"), std::string::npos) << msg["body"];
    EXPECT_EQ(msg["body"].find("Date:"), std::string::npos) << "a test message has no Date line";

    // A server that is not there: the library's status text, then the failure.
    cfg = openConfiguration(page);
    ASSERT_TRUE(cfg);
    EXPECT_TRUE(isChecked(cfg, IDC_EMC_DIRECT));
    EXPECT_EQ(itemText(cfg, IDC_EMC_PORT), std::to_string(ports["plain"]));
    EXPECT_EQ(itemText(cfg, IDC_EMC_USER), "tavrin");
    setText(cfg, IDC_EMC_PORT, "1");
    press(cfg, IDOK);
    ASSERT_TRUE(closed(cfg));
    waitFor([&] { return preferenceInt("mapi", "port", -5) == 1; }, kWait);
    press(page, IDC_EMAIL_TEST);
    std::string status = nextMessage();
    EXPECT_NE(status, "<no message>");
    EXPECT_NE(status, "E-Mail Sent Successfully");
    EXPECT_EQ(nextMessage(), "E-Mail Failed.\nPlease check your settings.");
    EXPECT_EQ(messageCount(), before + 1);

    // The password nobody touched since is still the one that logs in.
    cfg = openConfiguration(page);
    ASSERT_TRUE(cfg);
    setText(cfg, IDC_EMC_PORT, std::to_string(ports["plain"]));
    press(cfg, IDOK);
    ASSERT_TRUE(closed(cfg));
    waitFor([&] { return preferenceInt("mapi", "port", -5) == ports["plain"]; }, kWait);
    EXPECT_EQ(preferenceText("mapi", "smtppass", "").find("Corr3ct"), std::string::npos);
    press(page, IDC_EMAIL_TEST);
    EXPECT_EQ(nextMessage(), "E-Mail Sent Successfully");
    ASSERT_EQ(messageCount(), before + 2);
    EXPECT_EQ(message(before + 2)["auth"], "tavrin");

    press(event, IDCANCEL);
    EXPECT_TRUE(closed(event));
}

// A stored password protected for another computer or user: the field is
// empty with the notice beside it; OK without typing keeps the stored block,
// Cancel stores nothing, and a typed password replaces it (protected).
TEST_F(EmailSetup, UnreadablePasswordStaysUntilANewOneIsTyped) {
    // The data-protection block's header with a body no key here opens.
    const std::string foreign = "01000000" "57696E652043727970743332206F6B00" "DEADBEEFDEADBEEF00112233";
    setPreference("mapi", "usesmtp", 1);
    setPreference("mapi", "useauth", 1);
    setPreferenceText("mapi", "smtpuser", "tavrin");
    setPreferenceText("mapi", "smtppass", foreign);
    start();
    HWND page = nullptr;
    HWND event = openEmailPage(page);
    ASSERT_TRUE(event && page);

    HWND cfg = openConfiguration(page);
    ASSERT_TRUE(cfg);
    EXPECT_EQ(itemText(cfg, IDC_EMC_PASS), "");
    EXPECT_TRUE(visible(cfg, IDC_EMC_PASS_NOTICE));
    EXPECT_EQ(itemText(cfg, IDC_EMC_PASS_NOTICE), kPasswordEnterAgainNotice);
    press(cfg, IDOK);
    ASSERT_TRUE(closed(cfg));
    EXPECT_EQ(preferenceText("mapi", "smtppass", ""), foreign);

    cfg = openConfiguration(page);
    ASSERT_TRUE(cfg);
    setText(cfg, IDC_EMC_SERVER, "changed.example.org");
    type(cfg, IDC_EMC_PASS, "typed but cancelled");
    press(cfg, IDCANCEL);
    ASSERT_TRUE(closed(cfg));
    EXPECT_EQ(preferenceText("mapi", "server", ""), "127.0.0.1");
    EXPECT_EQ(preferenceText("mapi", "smtppass", ""), foreign);

    cfg = openConfiguration(page);
    ASSERT_TRUE(cfg);
    type(cfg, IDC_EMC_PASS, kPassword);
    EXPECT_FALSE(visible(cfg, IDC_EMC_PASS_NOTICE));
    press(cfg, IDOK);
    ASSERT_TRUE(closed(cfg));
    waitFor([&] { return preferenceText("mapi", "smtppass", "") != foreign; }, kWait);
    std::string stored = preferenceText("mapi", "smtppass", "");
    EXPECT_NE(stored, foreign);
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(stored.find("Corr3ct"), std::string::npos);

    cfg = openConfiguration(page);
    ASSERT_TRUE(cfg);
    EXPECT_FALSE(visible(cfg, IDC_EMC_PASS_NOTICE));
    press(cfg, IDCANCEL);
    ASSERT_TRUE(closed(cfg));
    press(event, IDCANCEL);
    EXPECT_TRUE(closed(event));
}

// Help in both set-up dialogs opens the help file beside the program at the
// page the index gives the keyword "e-mail profile options" (help/Tavrin.hhk
// holds it at email_setup.htm); the dialogs stay open.
TEST_F(EmailSetup, HelpOpensTheEmailSetupPage) {
    const std::string launchLog = folder + "\\launch.log";
    DeleteFileA(launchLog.c_str());
    SetEnvironmentVariableA("TAVRIN_TEST_LAUNCH_LOG", launchLog.c_str());
    start();
    SetEnvironmentVariableA("TAVRIN_TEST_LAUNCH_LOG", nullptr);
    HWND page = nullptr;
    HWND event = openEmailPage(page);
    ASSERT_TRUE(event && page);
    HWND cfg = openConfiguration(page);
    ASSERT_TRUE(cfg);

    const std::string exe = tavrinTestExe();
    const std::string line =
        "hh.exe " + exe.substr(0, exe.find_last_of('\\') + 1) + "Tavrin.chm::/help/email_setup.htm>mywin\n";
    auto launchedAfter = [&](size_t lines) {
        std::string got;
        waitFor([&] {
            got = text(readFile(launchLog));
            return size_t(std::count(got.begin(), got.end(), '\n')) >= lines;
        }, kWait);
        // The help viewer is closed again so that the next one is seen.
        HWND viewer = nullptr;
        if (waitFor([&] { return (viewer = FindWindowA("HH Parent", nullptr)) != nullptr; }, kWait)) {
            PostMessageA(viewer, WM_CLOSE, 0, 0);
            waitFor([&] { return !IsWindow(viewer); }, kWait);
        }
        return got;
    };
    press(cfg, IDC_EMC_HELP);
    EXPECT_EQ(launchedAfter(1), line);
    EXPECT_TRUE(IsWindow(cfg));

    press(cfg, IDC_EMC_SUBJECT);
    HWND subj = waitForDialog(*program, "Default E-Mail Subject", kWait);
    ASSERT_TRUE(subj);
    press(subj, IDC_SUBJ_HELP);
    EXPECT_EQ(launchedAfter(2), line + line);
    EXPECT_TRUE(IsWindow(subj));
    press(subj, IDCANCEL);
    ASSERT_TRUE(closed(subj));
    press(cfg, IDCANCEL);
    ASSERT_TRUE(closed(cfg));
    press(event, IDCANCEL);
    EXPECT_TRUE(closed(event));
}
