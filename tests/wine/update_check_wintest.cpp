// The update check of the real program under Wine against loopback HTTPS
// update hosts (update_check_server.py, started from here as a Linux
// process): a test CA joins the prefix's trusted roots, the program's test
// clock moves five minutes on, and the program asks the host configured in
// prompts/updatehost.
//   - an answer with "newerEXE" brings the newer-version question; the host saw
//     the request path with the program's version and the user agent "Tavrin";
//   - an answer without it brings no question and stores today as the last
//     check date;
//   - a host whose certificate no trusted CA signed gets no request at all:
//     no question, the date stays (the certificate is checked, not skipped).
#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings/pref_store.h"
#include "app/shell/logic/commands.h"
#include "common/calendar_file.h"
#include "driver/driver.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

constexpr DWORD kWait = 30000;
const char kQuestion[] =
    "An updated version of Tavrin is available.\n\nWould you like to view Tavrin's download page?";

std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
bool writeText(const std::string& path, const std::string& t) {
    return writeFile(path, std::vector<uint8_t>(t.begin(), t.end()));
}

// Lines "<server>\t<what>\t<user agent>" of the hosts' log.
struct LogLine {
    std::string server, what, agent;
};

class UpdateCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* build = std::getenv("TAVRIN_BUILD");
        ASSERT_TRUE(build) << "TAVRIN_BUILD is not set";
        unixFolder = std::string(build) + "/update_check_hosts";
        folder = windowsPath(unixFolder);
        CreateDirectoryA(folder.c_str(), nullptr);
        DeleteFileA((folder + "\\ports.txt").c_str());

        // Wine starts a Linux program for a path that is no Windows program.
        std::string command = "\"Z:\\usr\\bin\\python3\" \"" UPDATE_SERVER_SCRIPT "\" \"" +
                              unixFolder + "\"";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        std::vector<char> line(command.begin(), command.end());
        line.push_back('\0');
        ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &si, &pi));
        if (pi.hProcess) CloseHandle(pi.hProcess);
        if (pi.hThread) CloseHandle(pi.hThread);

        waitFor([&] { return fileExists(folder + "\\ports.txt"); }, kWait);
        std::istringstream ports(text(readFile(folder + "\\ports.txt")));
        ports >> trustedPort >> roguePort;
        ASSERT_GT(trustedPort, 0) << "the update hosts did not start";
        ASSERT_GT(roguePort, 0);

        // The test CA becomes a trusted root of the prefix (the machine's
        // root store; the change is written when the store commits).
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
        if (!folder.empty()) writeText(folder + "\\stop", "stop");
        // The prefix is shared with the other tests: the update settings go
        // back to their defaults.
        setPreference("prompts", "cnv_month", 1);
        setPreference("prompts", "cnv_day", 1);
        setPreference("prompts", "cnv_year", 2023);
        prefStore().WritePrefString("prompts", "updatehost", "updates.tavrin.example");
    }

    void SetUp() override {
        ASSERT_GT(trustedPort, 0);
        setPreference("prompts", "askexit", 0);
        setPreference("prompts", "newversionfreq", 7);
        setPreference("prompts", "cnv_month", 1);
        setPreference("prompts", "cnv_day", 1);
        setPreference("prompts", "cnv_year", 2024);
        logStart = text(readFile(folder + "\\requests.txt")).size();
    }

    void TearDown() override {
        SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", nullptr);
        if (program && program->running()) {
            EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
        }
    }

    // Starts the program against the host at 09:00 and moves its clock past
    // the five minutes after which the day's check starts.
    void run(int port, const std::string& body) {
        ASSERT_TRUE(writeText(folder + "\\body.txt", body));
        prefStore().WritePrefString("prompts", "updatehost", "localhost:" + std::to_string(port));
        setTime("2024-06-15 09:00:00");
        SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", clock.c_str());
        EventTable t;
        defaultCategories(t);
        ASSERT_TRUE(writeFile(cal, serializeCalendar(t)));
        program = startOnCalendar(tavrinTestExe(), cal, main);
        ASSERT_TRUE(main);
        setTime("2024-06-15 09:05:01");
    }

    void setTime(const char* t) { writeText(clock, t); }

    // The hosts' log lines written since the test began.
    std::vector<LogLine> log() {
        std::string all = text(readFile(folder + "\\requests.txt"));
        std::vector<LogLine> lines;
        std::istringstream in(all.size() > logStart ? all.substr(logStart) : std::string());
        std::string line;
        while (std::getline(in, line)) {
            LogLine l;
            size_t a = line.find('\t'), b = line.find('\t', a == std::string::npos ? a : a + 1);
            if (a == std::string::npos || b == std::string::npos) continue;
            l.server = line.substr(0, a);
            l.what = line.substr(a + 1, b - a - 1);
            l.agent = line.substr(b + 1);
            lines.push_back(l);
        }
        return lines;
    }
    // Waits for a line of the server (with the text, when given).
    bool waitForLog(const char* server, const char* what = nullptr) {
        return waitFor([&] {
            for (const LogLine& l : log())
                if (l.server == server && (!what || l.what == what)) return true;
            return false;
        }, kWait);
    }

    Date lastCheck() {
        return Date{prefStore().ReadPrefInt("prompts", "cnv_month", 0),
                    prefStore().ReadPrefInt("prompts", "cnv_day", 0),
                    prefStore().ReadPrefInt("prompts", "cnv_year", 0)};
    }

    static std::string unixFolder, folder;
    static int trustedPort, roguePort;
    static PCCERT_CONTEXT testCa;

    ScratchFolder dir{"updatecheck"};
    std::string cal = dir.file("mydata.bdy");
    std::string clock = dir.file("clock.txt");
    size_t logStart = 0;
    std::unique_ptr<Process> program;
    HWND main = nullptr;
};

std::string UpdateCheck::unixFolder, UpdateCheck::folder;
int UpdateCheck::trustedPort = 0, UpdateCheck::roguePort = 0;
PCCERT_CONTEXT UpdateCheck::testCa = nullptr;

}  // namespace

TEST_F(UpdateCheck, NewerVersionBringsTheQuestion) {
    run(trustedPort, "<html>\n<body>\nnewerEXE\n</body>\n</html>\n");
    MessageBoxInfo box = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(box.window) << "no question";
    EXPECT_EQ(box.caption, "Tavrin");
    EXPECT_EQ(box.text, kQuestion);
    // Today is the last check date before the question is asked.
    EXPECT_EQ(lastCheck(), (Date{6, 15, 2024}));
    EXPECT_TRUE(answer(box, IDNO));

    std::vector<LogLine> lines = log();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].server, "trusted");
    EXPECT_EQ(lines[0].what, "/cgi-bin/tvversion.cgi?PROGVERS=1p0");
    EXPECT_EQ(lines[0].agent, "Tavrin");
    // Answered: not asked again.
    EXPECT_FALSE(waitForMessageBox(*program, 2500).window);
}

TEST_F(UpdateCheck, NoNewerVersionStoresTodayWithoutQuestion) {
    run(trustedPort, "Tavrin 1.0\nno update\n");
    waitFor([&] { return lastCheck() == Date{6, 15, 2024}; }, kWait);
    EXPECT_EQ(lastCheck(), (Date{6, 15, 2024}));
    EXPECT_TRUE(waitForLog("trusted", "/cgi-bin/tvversion.cgi?PROGVERS=1p0"));
    EXPECT_FALSE(waitForMessageBox(*program, 2500).window);
}

TEST_F(UpdateCheck, UntrustedCertificateGetsNoRequest) {
    // The answer would name a newer version, were it ever asked for.
    run(roguePort, "newerEXE\n");
    ASSERT_TRUE(waitForLog("rogue")) << "the check did not reach the host";
    EXPECT_FALSE(waitForMessageBox(*program, 3000).window);
    // At exit the program waits for its check and would store its result.
    EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
    // It connected and left without a request.
    for (const LogLine& l : log()) {
        EXPECT_EQ(l.server, "rogue");
        EXPECT_TRUE(l.what == "no-request" || l.what == "handshake-failed") << l.what;
    }
    EXPECT_EQ(lastCheck(), (Date{1, 1, 2024}));
}
