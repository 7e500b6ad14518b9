// The real smtpsend.dll under Wine, loaded and freed for every message as the
// program does: its "send_mail" gets a request block filled the way the
// program fills it and sends to loopback SMTP servers
// (smtp_server.py with Debian's aiosmtpd, started from here as a Linux
// process). What arrives is parsed by Python's email package and compared:
// plain, STARTTLS and implicit TLS with AUTH, XOAUTH2 with a token, text in
// the ANSI code page arriving as UTF-8. A wrong password, a refused
// recipient, an untrusted certificate, a certificate for another name and a
// dead server each return failure with their status text and deliver nothing.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>
#include <wincrypt.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/mail/mail_delivery.h"
#include "app/mail/smtp_library_win.h"
#include "app/mail/smtp_request.h"
#include "common/calendar_file.h"
#include "common/env.h"
#include "driver/driver.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

constexpr DWORD kWait = 30000;
using SendMail = int (*)(SmtpSendRequest*);

std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Reverses the backslash escapes in the server's message files. "\r" and "\n" become CR and LF,
// and any other escaped character stands for itself, so "a\\b" gives "a\b". A lone backslash at
// the very end is kept as it is.
std::string unescape(const std::string& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            char c = v[++i];
            out += c == 'r' ? '\r' : c == 'n' ? '\n' : c;
        } else {
            out += v[i];
        }
    }
    return out;
}

class SmtpSend : public ::testing::Test {
protected:
    // Runs once for the whole suite, in this order: start the Python servers, wait for their
    // ports, then trust their CA in the machine's Root store. Later tests need all three steps.
    static void SetUpTestSuite() {
        const char* build = std::getenv("TAVRIN_BUILD");
        ASSERT_TRUE(build) << "TAVRIN_BUILD is not set";
        std::string unixFolder = std::string(build) + "/smtp_servers";
        folder = windowsPath(unixFolder);
        CreateDirectoryA(folder.c_str(), nullptr);
        // Deleting ports.txt first means a file left from an earlier run cannot satisfy the wait
        // below. Deleting the stop marker clears the one written at the end of an earlier run.
        DeleteFileA((folder + "\\ports.txt").c_str());
        DeleteFileA((folder + "\\stop").c_str());

        // Wine starts a Linux program for a path that is no Windows program.
        std::string command = "\"Z:\\usr\\bin\\python3\" \"" SMTP_SERVER_SCRIPT "\" \"" + unixFolder + "\"";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        // CreateProcessA may write into its command line, so it gets a writable, NUL-terminated
        // copy rather than the string's buffer.
        std::vector<char> line(command.begin(), command.end());
        line.push_back('\0');
        ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &si, &pi));
        // The handles are closed at once and the server is never waited on. It is stopped only
        // through the stop file written in TearDownTestSuite.
        if (pi.hProcess) CloseHandle(pi.hProcess);
        if (pi.hThread) CloseHandle(pi.hThread);

        // The result of waitFor is not checked here. The ASSERT on five ports below catches a
        // server that never started.
        waitFor([&] { return fileExists(folder + "\\ports.txt"); }, kWait);
        std::istringstream lines(text(readFile(folder + "\\ports.txt")));
        std::string label;
        // Each entry is "label port". The tests look up plain, starttls, implicit, rogue and
        // othername, five labels matching the count asserted next.
        int port;
        while (lines >> label >> port) ports[label] = port;
        ASSERT_EQ(ports.size(), 5u) << "the SMTP servers did not start";

        // The CA is added with CERT_STORE_ADD_REPLACE_EXISTING and its context kept in testCa.
        // Teardown can then find and delete exactly this certificate again.
        std::vector<uint8_t> der = readFile(folder + "\\ca.der");
        ASSERT_FALSE(der.empty());
        HCERTSTORE root = CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0,
                                        CERT_SYSTEM_STORE_LOCAL_MACHINE, "Root");
        ASSERT_TRUE(root);
        ASSERT_TRUE(CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, der.data(),
                                                     DWORD(der.size()),
                                                     CERT_STORE_ADD_REPLACE_EXISTING, &testCa));
        ASSERT_TRUE(CertControlStore(root, 0, CERT_STORE_CTRL_COMMIT, nullptr));
        CertCloseStore(root, 0);

    }

    // Undoes SetUpTestSuite: it deletes the added CA from Root, commits, frees the kept context
    // and then writes the stop marker for the servers. Without a CA nothing is removed, and the
    // stop file is written only when folder was set.
    static void TearDownTestSuite() {
        if (testCa) {
            HCERTSTORE root = CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0,
                                            CERT_SYSTEM_STORE_LOCAL_MACHINE, "Root");
            if (root) {
                if (PCCERT_CONTEXT found = CertFindCertificateInStore(
                        root, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, testCa, nullptr))
                    CertDeleteCertificateFromStore(found);
                CertControlStore(root, 0, CERT_STORE_CTRL_COMMIT, nullptr);
                CertCloseStore(root, 0);
            }
            CertFreeCertificateContext(testCa);
            testCa = nullptr;
        }
        if (!folder.empty()) writeFile(folder + "\\stop", {'s'});
    }

    // Counts msg-1.txt, msg-2.txt and so on until the first missing number. Files stay for the
    // whole run, so tests compare counts taken before and after rather than absolute numbers.
    static int messageCount() {
        int n = 0;
        while (fileExists(folder + "\\msg-" + std::to_string(n + 1) + ".txt")) ++n;
        return n;
    }
    // Splits each line at its first ": ", so a value may itself hold ": ", as in "subject:
    // Birthday: René". Lines without ": " are ignored, and a repeated key keeps its last value.
    static std::map<std::string, std::string> message(int n) {
        std::map<std::string, std::string> m;
        std::istringstream in(text(readFile(folder + "\\msg-" + std::to_string(n) + ".txt")));
        std::string line;
        while (std::getline(in, line)) {
            size_t c = line.find(": ");
            if (c != std::string::npos) m[line.substr(0, c)] = unescape(line.substr(c + 2));
        }
        return m;
    }

    // Builds settings with authentication on and the password the servers accept. As used by the
    // tests, security is 0 for plain, 2 for STARTTLS and 1 for implicit TLS.
    static AppSettings::Mapi account(const std::string& server, int port, int security) {
        AppSettings::Mapi m{};
        m.server = server;
        m.port = port;
        m.smtpSecurity = security;
        m.from = "me@example.org";
        m.useauth = 1;
        m.smtpuser = "tavrin";
        m.smtppass = "Corr3ct horse";
        return m;
    }

    // Calls send_mail as the program does: the library is loaded for this
    // one message and freed afterwards. Returns its result and status.
    static int send(const AppSettings::Mapi& m, const std::string& to, const std::string& subject,
                    const std::string& body, const std::string& token, std::string& status) {
        // Loading and freeing the library around every message means each send starts from a
        // freshly loaded DLL, as in the program.
        HMODULE lib = LoadLibraryA(windowsPath(SMTPSEND_DLL).c_str());
        EXPECT_TRUE(lib);
        if (!lib) return -1;
        auto fn = reinterpret_cast<SendMail>(GetProcAddress(lib, "send_mail"));
        EXPECT_TRUE(fn);
        SmtpSendRequest req;
        fillSmtpRequest(req, m, to, subject);
        attachBody(req, body);
        if (!token.empty()) attachToken(req, token);
        // A missing export counts as failure (-1), but the library is still freed below.
        int rc = fn ? fn(&req) : -1;
        // strnlen keeps the copy inside the status array even if the library left it without a
        // terminator.
        status = std::string(req.status, strnlen(req.status, sizeof req.status));
        FreeLibrary(lib);
        return rc;
    }

    static std::string folder;
    static std::map<std::string, int> ports;
    static PCCERT_CONTEXT testCa;
};

std::string SmtpSend::folder;
std::map<std::string, int> SmtpSend::ports;
PCCERT_CONTEXT SmtpSend::testCa = nullptr;

// Each case names the server label whose port is used. The TLS cases connect to "localhost" so
// that certificate name checks apply. The last case turns password login off and passes a token,
// which the server records as "xoauth2:" plus the sender.
TEST_F(SmtpSend, DeliversPlainStartTlsImplicitTlsAndOAuth) {
    struct Case {
        const char* label;
        int security;
        const char* host;
        bool useauth;
        const char* token;
        const char* auth;
        const char* tls;
    } cases[] = {
        {"plain", 0, "127.0.0.1", true, "", "tavrin", "0"},
        {"starttls", 2, "localhost", true, "", "tavrin", "1"},
        {"implicit", 1, "localhost", true, "", "tavrin", "1"},
        {"plain", 0, "127.0.0.1", false, "good-token", "xoauth2:me@example.org", "0"},
    };
    // "é" in the ANSI code page; it must arrive as UTF-8.
    const std::string subject = "Birthday: Ren\xE9";
    // ".dot line" checks that a line starting with a dot arrives unchanged. "Comment: " keeps its
    // trailing space, and "a=b" needs quoted-printable escaping of '='.
    const std::string body = "Name: Ren\xE9\r\n.dot line\r\nType: Birthday\r\nComment: \r\na=b\r\n";
    int before = messageCount();
    int n = before;
    for (const auto& c : cases) {
        AppSettings::Mapi m = account(c.host, ports[c.label], c.security);
        m.useauth = c.useauth ? 1 : 0;
        std::string status;
        int rc = send(m, "a@example.org, Bob <b@example.org>", subject, body, c.token, status);
        ASSERT_EQ(rc, 1) << c.label << " " << c.host << ": " << status;
        EXPECT_EQ(status, "Message sent.");
        // Exactly one new message file must appear per send; n counts them from before.
        ASSERT_EQ(messageCount(), ++n) << c.label;
        auto msg = message(n);
        EXPECT_EQ(msg["server"], c.label);
        EXPECT_EQ(msg["mail_from"], "me@example.org");
        // The envelope recipients lose the display name "Bob" and are joined without spaces. The
        // To header, checked below, keeps the text as given.
        EXPECT_EQ(msg["rcpt"], "a@example.org,b@example.org");
        EXPECT_EQ(msg["auth"], c.auth) << c.label;
        EXPECT_EQ(msg["tls"], c.tls) << c.label;
        EXPECT_EQ(msg["from"], "me@example.org");
        EXPECT_EQ(msg["to"], "a@example.org, Bob <b@example.org>");
        // 0xE9 in the ANSI code page must arrive as C3 A9, the UTF-8 form of é.
        EXPECT_EQ(msg["subject"], "Birthday: Ren\xC3\xA9");
        EXPECT_EQ(msg["date_ok"], "1");
        EXPECT_EQ(msg["message_id"].front(), '<');
        EXPECT_NE(msg["message_id"].find("@example.org>"), std::string::npos);
        EXPECT_EQ(msg["content_type"], "text/plain");
        EXPECT_EQ(msg["charset"], "utf-8");
        EXPECT_EQ(msg["cte"], "quoted-printable");
        // The received body ends with one CRLF more than was sent.
        EXPECT_EQ(msg["body"], "Name: Ren\xC3\xA9\r\n.dot line\r\nType: Birthday\r\nComment: \r\na=b\r\n\r\n");
    }
    // Two messages never share a Message-ID.
    EXPECT_NE(message(before + 1)["message_id"], message(before + 2)["message_id"]);
}

TEST_F(SmtpSend, FailuresReportTheirTextAndDeliverNothing) {
    // A port that was free a moment ago: nobody listens there.
    WSADATA wsa;
    // sin_port stays 0, so bind lets the system pick a free loopback port. getsockname reads it
    // back, and closing the socket leaves that port with no listener.
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    int len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    int deadPort = ntohs(a.sin_port);
    closesocket(s);
    WSACleanup();

    struct Case {
        const char* what;
        const char* host;
        int port;
        int security;
        const char* password;
        const char* to;
        std::string status;   // the start of the status text
    } cases[] = {
        {"wrong password", "127.0.0.1", ports["plain"], 0, "wrong", "a@example.org",
         "The server refused the login: 535"},
        {"refused recipient", "127.0.0.1", ports["plain"], 0, "Corr3ct horse",
         "a@example.org,nobody@example.org",
         "The server refused the recipient nobody@example.org: 550"},
        {"untrusted certificate", "localhost", ports["rogue"], 1, "Corr3ct horse", "a@example.org",
         "Could not connect to localhost:" + std::to_string(ports["rogue"]) +
             ": The server's certificate is not trusted ("},
        {"certificate for another name", "localhost", ports["othername"], 1, "Corr3ct horse",
         "a@example.org",
         "Could not connect to localhost:" + std::to_string(ports["othername"]) +
             ": The server's certificate does not match the name localhost."},
        {"dead server", "127.0.0.1", deadPort, 0, "Corr3ct horse", "a@example.org",
         "Could not connect to 127.0.0.1:" + std::to_string(deadPort) + ": "},
        {"no login before TLS: the password is never sent", "127.0.0.1", ports["starttls"], 0,
         "Corr3ct horse", "a@example.org",
         "The server offers no login method this program supports (PLAIN, LOGIN)."},
        {"recipient list with a command smuggled in", "127.0.0.1", ports["plain"], 0,
         "Corr3ct horse", "a@example.org> NOTIFY=NEVER",
         "Not a valid recipient address: a@example.org> NOTIFY=NEVER"},
    };
    // Every case must fail without delivering. The count taken here is compared once, after all
    // cases.
    int before = messageCount();
    for (const auto& c : cases) {
        AppSettings::Mapi m = account(c.host, c.port, c.security);
        m.smtppass = c.password;
        std::string status;
        EXPECT_NE(send(m, c.to, "Subject", "Body\r\n", "", status), 1) << c.what;
        // Compares only the expected start, since the rest varies, such as the reason for the
        // untrusted certificate. A shorter status cannot match.
        EXPECT_EQ(status.substr(0, c.status.size()), c.status) << c.what << ": " << status;
        // No status text may contain the password used, including the wrong one.
        EXPECT_EQ(status.find(c.password), std::string::npos) << c.what;
    }
    // None of the seven failures may have produced a message file.
    EXPECT_EQ(messageCount(), before);
}

// Records every message box instead of showing it.
class RecordingPrompt : public Prompt {
public:
    std::vector<std::string> shown;
    // Always answers Ok, so a prompt never blocks the test.
    PromptAnswer show(const std::string& text, PromptButtons, PromptIcon) override {
        shown.push_back(text);
        return PromptAnswer::Ok;
    }
};

// The program's own way: its loader finds smtpsend.dll beside the executable,
// the reminder is composed and sent once; a refused login shows the
// library's text and reports failure, so that the next alarm tries again.
TEST_F(SmtpSend, ReminderThroughTheProgramsLoader) {
    StoredEvent e;
    // From the expected body the event falls on 7/4/1990. With today 6/15/2024 the birthday is
    // still ahead, so the age is 2024 - 1990 - 1 = 33, and the days until it are 15 left in June
    // plus 4, giving 19.
    newEvent(e, 7, 4, 1990, -1);
    e.ev.type = Birthday;
    e.ev.frequency = Yearly;
    std::snprintf(e.ev.name, sizeof e.ev.name, "Mary Ann");
    std::snprintf(e.ev.emailTo, sizeof e.ev.emailTo, "a@example.org");
    e.ev.emailEnabled = 1;
    e.ev.ackMonth = 12;
    e.ev.ackDay = 31;
    e.ev.ackYear = 2023;
    e.ev.emailAttachEnabled = 0;
    e.ev.emailPrompt = 0;
    e.ev.emailIncludeEnabled = 0;
    // The LF in the comment must arrive as CRLF, giving the two lines "Cake" and "at noon".
    e.comment = "Cake\nat noon";
    MailContext ctx;
    ctx.mapi = account("127.0.0.1", ports["plain"], 0);
    ctx.mapi.usesmtp = 1;
    for (int t = 1; t <= 4; ++t) ctx.mapi.defSubject[t - 1] = defaultSubjectTemplate(t);
    // Only the first template is replaced. From the expected subject, <NameBeg> gives the first
    // word of "Mary Ann" and <Event Date> gives 7/4/2024.
    ctx.mapi.defSubject[0] = "<NameBeg>'s birthday on <Event Date>";
    ctx.today = {6, 15, 2024};

    struct Case {
        const char* what;
        const char* password;
        bool sent;
        int delivered;
        const char* shownStart;
    } cases[] = {
        {"sent once", "Corr3ct horse", true, 1, nullptr},
        {"wrong password", "wrong", false, 0, "The server refused the login: 535"},
    };
    for (const auto& c : cases) {
        EnvOverride saved;
        RecordingPrompt prompt;
        env().prompt = &prompt;
        ctx.mapi.smtppass = c.password;
        int before = messageCount();
        bool mapiCalled = false;
        // loadSmtpLibrary is the program's own loader. The last argument is the other sending
        // path, which the test expects never to be taken while usesmtp is set.
        bool sent = sendReminderEmail(e, 0, ctx, loadSmtpLibrary,
                                      [&](const StoredEvent&, int32_t) { return mapiCalled = true; });
        EXPECT_EQ(sent, c.sent) << c.what;
        EXPECT_FALSE(mapiCalled) << c.what;
        EXPECT_EQ(messageCount(), before + c.delivered) << c.what;
        if (c.delivered) {
            auto msg = message(before + 1);
            EXPECT_EQ(msg["subject"], "Mary's birthday on 7/4/2024");
            EXPECT_EQ(msg["rcpt"], "a@example.org");
            EXPECT_EQ(msg["body"], "Name: Mary Ann\r\nDate: 7/4/2024\r\nAge: 33\r\nDays Until: 19\r\n"
                                   "Type: Birthday\r\nComment: \r\nCake\r\nat noon\r\n\r\n");
        }
        if (c.shownStart) {
            ASSERT_EQ(prompt.shown.size(), 1u) << c.what;
            // rfind with position 0 is a starts-with check.
            EXPECT_EQ(prompt.shown[0].rfind(c.shownStart, 0), 0u) << prompt.shown[0];
        } else {
            EXPECT_TRUE(prompt.shown.empty()) << c.what;
        }
    }
}

// The real program with the test clock: an alarm whose event has its e-mail
// reminder on sends exactly one message through smtpsend.dll at the alarm's
// minute, and the sent date reaches mydata.bdy at once, so the next tick and
// the next start send nothing more.
TEST_F(SmtpSend, AnAlarmSendsItsReminderOnceAndStoresTheSentDate) {
    // Settings are chosen so the program starts visible, asks nothing on exit and does not loop
    // alarms. It sends through the plain server without login.
    ScratchFolder dir{"alarmmail"};
    const std::string cal = dir.file("mydata.bdy");
    const std::string clock = dir.file("clock.txt");
    auto setTime = [&](const char* t) { writeFile(clock, std::vector<uint8_t>(t, t + strlen(t))); };
    setPreference("prompts", "askexit", 0);
    setPreference("prompts", "newversionfreq", 0);
    setPreference("folders", "cleanonexit", 0);
    setPreference("startup", "hidden", 0);
    setPreference("startup", "safestartup", 0);
    setPreference("alarmlist", "alarmloops", 0);
    setPreference("mapi", "usesmtp", 1);
    setPreferenceText("mapi", "server", "127.0.0.1");
    setPreference("mapi", "port", ports["plain"]);
    setPreference("mapi", "SMTPSecurity", 0);
    setPreference("mapi", "useauth", 0);
    setPreferenceText("mapi", "from", "me@example.org");
    // The test clock starts two minutes before the alarm at 9:00, so the program can start up
    // before the alarm is due.
    setTime("2024-06-15 08:58");
    SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", clock.c_str());

    EventTable t;
    defaultCategories(t);
    Event e;
    newEvent(e, 6, 15, 2024, -1);
    setField(e.name, "Dentist");
    e.alarmAtStartup = 0;
    e.alarmAtTime = 1;
    e.alarmHour = 9;
    e.alarmMinute = 0;
    e.alarmDaysPrior = 0;
    e.setAckThroughDate({6, 14, 2024});
    e.ackStampMonth = 6, e.ackStampDay = 14, e.ackStampYear = 2024;
    e.emailEnabled = 1;
    e.emailDaysPrior = 0;
    e.emailPrompt = 0;
    e.emailAttachEnabled = 0;
    e.emailSentMonth = 6, e.emailSentDay = 14, e.emailSentYear = 2024;   // the test clock's yesterday
    setField(e.emailTo, "a@example.org");
    addEvent(t, e, "", {});
    ASSERT_TRUE(writeFile(cal, serializeCalendar(t)));
    // Reads the calendar file back and returns the event's e-mail sent date. It returns a default
    // Date if the file is too short, fails to parse or does not hold exactly one event.
    auto sentDate = [&] {
        std::vector<uint8_t> bytes = readFile(cal);
        EventTable back;
        if (bytes.size() < kHeaderSize ||
            !parseBody(bytes.data() + kHeaderSize, bytes.size() - kHeaderSize, back) || back.count() != 1)
            return Date{};
        const Event& ev = back.events[0].ev;
        return Date{ev.emailSentMonth, ev.emailSentDay, ev.emailSentYear};
    };

    const int before = messageCount();
    HWND main = nullptr;
    auto program = startOnCalendar(tavrinTestExe(), cal, main);
    ASSERT_TRUE(main);
    // Moving the clock file to the alarm's minute is what triggers the send.
    setTime("2024-06-15 09:00");
    // On timeout, the failure reports any message box text and whether the alarm window is open.
    // It then dismisses the box and exits the program so no process is left behind.
    if (!waitFor([&] { return messageCount() == before + 1; }, kWait)) {
        MessageBoxInfo box = waitForMessageBox(*program, 1000);
        ADD_FAILURE() << "no message arrived; " << (box.window ? "the program says: " + box.text : "no message box")
                      << (waitForWindow(*program, "TavrinAlarmWindow", 1000, true) ? " (alarm window open)" : "");
        if (box.window) answer(box, IDOK);
        exitTavrin(*program, main, kWait);
        return;
    }
    auto msg = message(before + 1);
    EXPECT_EQ(msg["server"], "plain");
    EXPECT_EQ(msg["mail_from"], "me@example.org");
    EXPECT_EQ(msg["rcpt"], "a@example.org");
    EXPECT_EQ(msg["subject"], "Scheduled Event: Dentist");
    // The sent date must reach the file while the program still runs, not only on exit.
    EXPECT_TRUE(waitFor([&] { return sentDate() == (Date{6, 15, 2024}); }, kWait));
    // The next minutes and a restart on the same day send nothing more.
    setTime("2024-06-15 09:02");
    Sleep(3000);
    EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
    // A restart on the same day must read the stored sent date and send nothing.
    program = startOnCalendar(tavrinTestExe(), cal, main);
    ASSERT_TRUE(main);
    Sleep(3000);
    EXPECT_EQ(messageCount(), before + 1);
    EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
    // Clears the test clock so later tests run on the real time.
    SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", nullptr);
}

}  // namespace
