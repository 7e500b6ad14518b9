// "Forward by E-mail" in the real program under Wine: the list's command and
// the day panel's write the selected events to the default export path
// without a dialog and hand that file to the mail client (the Simple MAPI
// stand-in, which records every call) on a worker thread: a log-on without
// the log-on dialog, the compose dialog with empty subject and body and the
// .ics file as the only attachment. A failed log-on is reported, and so is a
// mail client that crashes while sending, after which the program goes on.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/logic/commands.h"
#include "common/calendar_file.h"
#include "driver/driver.h"
#include "driver/mail_setup.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

constexpr DWORD kWait = 30000;

class EmailForward : public ::testing::Test {
protected:
    void SetUp() override {
        folder = buildSubfolder("email_forward_e2e");
        ASSERT_FALSE(folder.empty()) << "TAVRIN_BUILD is not set";
        exports = folder + "\\exports";
        CreateDirectoryA(exports.c_str(), nullptr);
        cal = folder + "\\mydata.bdy";
        clock = folder + "\\clock.txt";
        log = folder + "\\mapi_log.txt";
        DeleteFileA(log.c_str());
        DeleteFileA((exports + "\\Dentist.ics").c_str());
        ASSERT_TRUE(setMapiFlag("1"));
        setPreference("prompts", "askexit", 0);
        setPreference("prompts", "newversionfreq", 0);
        setPreference("startup", "hidden", 0);
        setPreference("startup", "safestartup", 0);
        setPreference("folders", "cleanonexit", 0);
        setPreferenceText("folders", "lastexp", exports + "\\");
        setPreferenceText("mapi", "name", "Reminders");
        setPreferenceText("mapi", "pass", "");
        const char* now = "2024-06-15 08:00";
        writeFile(clock, std::vector<uint8_t>(now, now + strlen(now)));
        SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", clock.c_str());
        SetEnvironmentVariableA("TAVRIN_MAPI_LOG", log.c_str());
        SetEnvironmentVariableA("TAVRIN_MAPI_PASSWORD", "");
        EventTable t;
        defaultCategories(t);
        Event e;
        newEvent(e, 6, 20, 2024, -1);
        setField(e.name, "Dentist");
        e.type = Scheduled;
        e.alarmAtStartup = 0;
        e.setAckThroughDate({6, 14, 2024});
        e.ackStampMonth = 6, e.ackStampDay = 14, e.ackStampYear = 2024;
        addEvent(t, e, "Bring the card.", {});
        ASSERT_TRUE(writeFile(cal, serializeCalendar(t)));
    }
    void TearDown() override {
        if (program && program->running()) EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
        for (const char* v : {"TAVRIN_TEST_CLOCK", "TAVRIN_MAPI_LOG", "TAVRIN_MAPI_PASSWORD",
                              "TAVRIN_MAPI_LOGON_RESULT", "TAVRIN_MAPI_SEND_RESULT"})
            SetEnvironmentVariableA(v, nullptr);
    }
    void start() {
        program = startOnCalendar(windowsPath(FORWARD_PROGRAM), cal, main);
        ASSERT_TRUE(main);
    }
    // The stand-in's log once it holds n lines.
    std::vector<std::string> logOf(size_t n) {
        waitFor([&] { return fileLines(log).size() >= n; }, kWait);
        return fileLines(log);
    }

    std::string folder, exports, cal, clock, log;
    std::unique_ptr<Process> program;
    HWND main = nullptr;
};

}  // namespace

TEST_F(EmailForward, TheListsSelectionGoesToTheMailClientAsAnIcsFile) {
    start();
    ASSERT_TRUE(selectListRows(*program, GetDlgItem(main, 20100), {0}));
    PostMessageA(main, WM_COMMAND, cmd::IcalMail, 0);
    std::vector<std::string> got = logOf(3);
    const std::string ics = exports + "\\Dentist.ics";
    ASSERT_EQ(got.size(), 3u);
    // MAPI_NEW_SESSION only: no log-on dialog.
    EXPECT_EQ(got[0], "logon profile=Reminders password=ok flags=2");
    // The compose dialog, nobody to send to yet, empty subject and body.
    EXPECT_EQ(got[1].rfind("send session=", 0), 0u) << got[1];
    EXPECT_NE(got[1].find(" flags=9 "), std::string::npos) << got[1];
    std::string logged;   // the stand-in writes a backslash as two
    for (char c : ics) logged += c == '\\' ? std::string("\\\\") : std::string(1, c);
    EXPECT_NE(got[1].find(" subject= to= files=" + logged + " body="), std::string::npos) << got[1];
    EXPECT_EQ(got[1].substr(got[1].size() - 5), "body=") << got[1];
    EXPECT_EQ(got[2].rfind("logoff", 0), 0u);
    std::vector<uint8_t> bytes = readFile(ics);
    std::string text;   // the file is written in text mode: line ends as the platform's
    for (uint8_t b : bytes)
        if (b != '\r') text += char(b);
    EXPECT_EQ(text.rfind("BEGIN:VCALENDAR\n", 0), 0u);
    EXPECT_NE(text.find("SUMMARY:Dentist\n"), std::string::npos);
    EXPECT_NE(text.find("DESCRIPTION:Bring the card.\n"), std::string::npos);
    // No message box: the export writes silently.
    EXPECT_FALSE(waitForMessageBox(*program, 1000).window);
}

TEST_F(EmailForward, AFailedLogOnIsReportedAndNothingIsSent) {
    SetEnvironmentVariableA("TAVRIN_MAPI_LOGON_RESULT", "3");
    start();
    ASSERT_TRUE(selectListRows(*program, GetDlgItem(main, 20100), {0}));
    PostMessageA(main, WM_COMMAND, cmd::IcalMail, 0);
    MessageBoxInfo box = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(box.window);
    EXPECT_EQ(box.text, "MAPI Login Failed.\nPlease properly configure your MAPI mail server.");
    answer(box, IDOK);
    EXPECT_EQ(fileLines(log), std::vector<std::string>{"logon profile=Reminders password=ok flags=2"});
}

TEST_F(EmailForward, AMailClientThatCrashesIsReportedAndTheProgramGoesOn) {
    SetEnvironmentVariableA("TAVRIN_MAPI_SEND_RESULT", "fault");
    start();
    ASSERT_TRUE(selectListRows(*program, GetDlgItem(main, 20100), {0}));
    PostMessageA(main, WM_COMMAND, cmd::IcalMail, 0);
    MessageBoxInfo box = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(box.window);
    EXPECT_EQ(box.text, "Caught error while sending email using MAPI");
    answer(box, IDOK);
    std::vector<std::string> got = logOf(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "logon profile=Reminders password=ok flags=2");
    EXPECT_EQ(got[1].rfind("send session=", 0), 0u) << got[1];
    EXPECT_EQ(got[2].rfind("logoff", 0), 0u) << got[2];
    // The program is still there and answers; the tear-down ends it normally.
    ASSERT_TRUE(program->running());
    DWORD_PTR answered = 0;
    EXPECT_TRUE(SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answered));
    // A second forward in the same run reaches the client again.
    PostMessageA(main, WM_COMMAND, cmd::IcalMail, 0);
    box = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(box.window);
    EXPECT_EQ(box.text, "Caught error while sending email using MAPI");
    answer(box, IDOK);
    EXPECT_EQ(logOf(6).size(), 6u);
}
