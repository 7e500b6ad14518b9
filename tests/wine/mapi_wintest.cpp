// The Simple MAPI way of a reminder under Wine with the program's own loader:
// the machine's "MAPI" flag, MAPI32.DLL (the test stand-in, loaded by a DLL
// override) with all its entry points, the log-on with the profile, the
// message as the library receives it, each scripted result code's text, and
// a mail client that faults inside its calls.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/mail/mapi_send.h"
#include "app/mail/simple_mapi_win.h"
#include "common/env.h"
#include "driver/driver.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

// Records each prompt text instead of showing a box and returns the preset answer, so a case can
// compare the exact messages shown.
class RecordingPrompt : public Prompt {
public:
    std::vector<std::string> shown;
    PromptAnswer answer = PromptAnswer::Ok;
    PromptAnswer show(const std::string& text, PromptButtons, PromptIcon) override {
        shown.push_back(text);
        return answer;
    }
};

void setMapiFlag(const char* value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows Messaging Subsystem",
                              0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The length counts the terminating NUL, as REG_SZ data includes it.
    RegSetValueExA(key, "MAPI", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(strlen(value) + 1));
    RegCloseKey(key);
}

// Splits the log at line feeds; text after the last line feed is dropped and carriage returns stay
// in the line, so a log of a, LF, b gives the single line a.
std::vector<std::string> logLines(const std::string& path) {
    std::vector<uint8_t> bytes = readFile(path);
    std::vector<std::string> lines;
    std::string cur;
    for (uint8_t b : bytes) {
        if (b == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else {
            cur += char(b);
        }
    }
    return lines;
}

StoredEvent reminder() {
    StoredEvent s;
    newEvent(s, 7, 4, 1990, -1);
    s.ev.type = Birthday;
    s.ev.frequency = Yearly;
    std::snprintf(s.ev.name, sizeof s.ev.name, "Mary");
    std::snprintf(s.ev.emailTo, sizeof s.ev.emailTo, "a@x.org, b@y.org");
    s.ev.emailPrompt = 0;
    s.ev.emailAttachEnabled = 0;
    s.ev.emailIncludeEnabled = 0;
    // Acknowledged through the end of 2023, so the 2024 birthday is still due; with today
    // 6/15/2024 it is 15 days to the end of June plus 4, the 19 days in the expected body.
    s.ev.ackMonth = 12;
    s.ev.ackDay = 31;
    s.ev.ackYear = 2023;
    return s;
}

TEST(SimpleMapiWine, RecordsTheMessageAndEveryCodesText) {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string log = std::string(temp) + "tavrin_mapi_log.txt";
    SetEnvironmentVariableA("TAVRIN_MAPI_LOG", log.c_str());
    // Matches ctx.mapi.pass below; the expected log-on line reports password=ok.
    SetEnvironmentVariableA("TAVRIN_MAPI_PASSWORD", "profile pw");
    setMapiFlag("1");

    MailContext ctx;
    ctx.mapi.name = "Reminders";
    ctx.mapi.pass = "profile pw";
    // Slots 0 to 3 hold the default subjects of types 1 to 4.
    for (int t = 1; t <= 4; ++t) ctx.mapi.defSubject[t - 1] = defaultSubjectTemplate(t);
    ctx.today = {6, 15, 2024};

    // The session number from the log-on reappears in the send and log-off lines; each address of
    // the comma-separated emailTo becomes its own recipient, and the body's CRLFs appear escaped.
    const std::string sendLine =
        "send session=20816 flags=0 subject=Birthday: Mary to=1:a@x.org=SMTP:a@x.org,1:b@y.org=SMTP:b@y.org "
        "files= body=Name: Mary\\r\\nDate: 7/4/2024\\r\\nAge: 33\\r\\nDays Until: 19\\r\\nType: Birthday\\r\\n";
    const std::string logon = "logon profile=Reminders password=ok flags=3";
    const std::string logoff = "logoff session=20816";
    // Each case scripts the log-on and send results and lists the log lines and prompt texts it
    // expects; a failed log-on leaves only the log-on line, with no send and no log-off.
    struct Case {
        const char* what;
        const char* logonResult;
        const char* sendResult;
        bool sent;
        std::vector<std::string> lines;
        std::vector<std::string> shown;
    } cases[] = {
        {"sent", "0", "0", true, {logon, sendLine, logoff}, {}},
        {"unresolved recipient", "0", "14", false, {logon, sendLine, logoff},
         {"A recipient did not appear in the address list.\nNo message was sent. "}},
        {"ambiguous recipient", "0", "21", false, {logon, sendLine, logoff},
         {"A recipient matched more than one of the recipient descriptor structures and MAPI_DIALOG was not set.\nNo message was sent."}},
        {"unknown code", "0", "99", false, {logon, sendLine, logoff}, {"Unknown Error.\nNo message was sent. "}},
        {"log-on fails", "3", "0", false, {logon},
         {"MAPI Login Failed.\nPlease properly configure your MAPI mail server."}},
        // The mail client crashes inside the call: the test program goes on.
        {"fault while sending", "0", "fault", false, {logon, sendLine, logoff},
         {"Caught error while sending email using MAPI"}},
        {"fault while logging on", "fault", "0", false, {logon},
         {"MAPI Login Failed.\nPlease properly configure your MAPI mail server."}},
        {"sent after a fault", "0", "0", true, {logon, sendLine, logoff}, {}},
    };
    for (const auto& c : cases) {
        // The log is deleted first so a case sees only its own lines.
        DeleteFileA(log.c_str());
        SetEnvironmentVariableA("TAVRIN_MAPI_LOGON_RESULT", c.logonResult);
        SetEnvironmentVariableA("TAVRIN_MAPI_SEND_RESULT", c.sendResult);
        // Declared inside the loop so each case starts with its own override and its own recorder
        // as the prompt.
        EnvOverride saved;
        RecordingPrompt prompt;
        env().prompt = &prompt;
        // The loader is passed in; the fault cases expect false with a message, and the case after
        // them expects a normal send again.
        EXPECT_EQ(sendViaSimpleMapi(loadSimpleMapi, reminder(), 0, ctx), c.sent) << c.what;
        EXPECT_EQ(logLines(log), c.lines) << c.what;
        EXPECT_EQ(prompt.shown, c.shown) << c.what;
    }

    // Without the machine's MAPI flag the library is not even loaded.
    DeleteFileA(log.c_str());
    setMapiFlag("0");
    EnvOverride saved;
    RecordingPrompt prompt;
    env().prompt = &prompt;
    EXPECT_FALSE(sendViaSimpleMapi(loadSimpleMapi, reminder(), 0, ctx));
    EXPECT_TRUE(logLines(log).empty());
    EXPECT_TRUE(prompt.shown.empty());
    // The flag is set back to 1 so later runs find MAPI enabled.
    setMapiFlag("1");
}

}  // namespace
