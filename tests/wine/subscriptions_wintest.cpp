// Calendar subscriptions under Wine against loopback HTTP and HTTPS calendar
// hosts that the test starts (subscription_server.py, a Linux process; its
// test CA joins the prefix's trusted roots):
//   - the WinINet download: a feed arrives over http and https, redirects are
//     followed, and a 404, a 500, a slow host, a body over the limit, a
//     redirect loop and an untrusted certificate each fail with their message;
//   - the real program: a "webcal://" link handed to a second instance opens
//     "Calendar Subscription"; after OK and Yes the feed is imported into its
//     category; a later update replaces those events with the changed feed
//     while every failing calendar keeps its old events and shows why;
//   - Cancel in the progress dialog stops a download that hangs;
//   - the Subscribe page of the options lists a subscription, updates all on
//     "Update Now" and deletes a subscription with its events and category;
//   - the daily automatic update runs once at the chosen minute of the test
//     clock, and again on the next day;
//   - a subscription added or deleted on the Subscribe page is in the settings
//     at once: a killed program (no exit) shows the changed list at its restart.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <wincrypt.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings/pref_store.h"
#include "app/subscriptions/subscription.h"
#include "app/subscriptions/subscription_fetch_win.h"
#include "common/calendar_file.h"
#include "driver/driver.h"
#include "driver/options_sheet.h"
#include "resources/dialogs/subscriptions_ids.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

// Every wait in this suite is bounded by 30000 ms; the message boxes that follow failing downloads
// get twice that, because each one comes only after a download has run into its limit.
constexpr DWORD kWait = 30000;

// Copies the bytes into a string one for one, with no decoding. Feed bodies, ports.txt and the
// request log are all read through it.
std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
// Returns whatever writeFile returns. The test clock and the "stop" and "release" files for the
// hosts are all written with it.
bool writeText(const std::string& path, const std::string& t) {
    return writeFile(path, std::vector<uint8_t>(t.begin(), t.end()));
}

// Builds a whole iCalendar text with CRLF line ends and one all-day VEVENT per summary. Days count
// up from 1, so feed({"A", "B"}) gives UID 1@feed on 20310401 and UID 2@feed on 20310402. The same
// input always gives the same text, which DownloadsWithWinInet relies on when it compares the
// downloaded body with feed({"Net"}).
std::string feed(const std::vector<std::string>& summaries) {
    std::string t = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n";
    int day = 1;
    for (const std::string& s : summaries) {
        char line[160];
        // The fixed text takes about 77 of the 160 bytes. A summary longer than about 80
        // characters is cut short by snprintf.
        snprintf(line, sizeof line,
                 "BEGIN:VEVENT\r\nUID:%d@feed\r\nDTSTART;VALUE=DATE:203104%02d\r\nSUMMARY:%s\r\nEND:VEVENT\r\n",
                 day, day, s.c_str());
        t += line;
        ++day;
    }
    return t + "END:VCALENDAR\r\n";
}

// The loopback hosts and the trusted CA are shared by the whole suite and set up once. Each test
// gets a fresh scratch calendar and reset subscription settings. Afterwards, held requests are
// released before any Tavrin still running is told to exit.
class Subscriptions : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* build = std::getenv("TAVRIN_BUILD");
        ASSERT_TRUE(build) << "TAVRIN_BUILD is not set";
        // The script runs as a Linux process, so it gets the Unix form of the folder. Tavrin and
        // this test use the Windows form of the same folder.
        unixFolder = std::string(build) + "/subscription_hosts";
        folder = windowsPath(unixFolder);
        CreateDirectoryA(folder.c_str(), nullptr);
        // A ports.txt left behind by an earlier run would end the wait below at once and give
        // stale ports. Deleting it first means the file read below was written by this run's
        // hosts.
        DeleteFileA((folder + "\\ports.txt").c_str());
        // Wine's Z: drive exposes the Linux root, so this starts the system python3.
        // SUBSCRIPTION_SERVER_SCRIPT must be a string literal macro, because it is joined to its
        // neighbours at compile time.
        std::string command = "\"Z:\\usr\\bin\\python3\" \"" SUBSCRIPTION_SERVER_SCRIPT "\" \"" + unixFolder + "\"";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        // CreateProcessA may write into its command-line argument, so it gets a writable,
        // NUL-ended copy rather than command.c_str().
        std::vector<char> line(command.begin(), command.end());
        line.push_back('\0');
        ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        // No handle to the hosts is kept. They are stopped only through the "stop" file written in
        // TearDownTestSuite.
        if (pi.hProcess) CloseHandle(pi.hProcess);
        if (pi.hThread) CloseHandle(pi.hThread);
        // The result of the wait is not checked here. On a timeout the ports stay 0, and the
        // ASSERT_GT below reports the failure.
        waitFor([&] { return fileExists(folder + "\\ports.txt"); }, kWait);
        std::istringstream ports(text(readFile(folder + "\\ports.txt")));
        // The file holds three whitespace-separated numbers in this order. The rogue port is the
        // https host whose certificate fails to verify in the tests below.
        ports >> httpPort >> httpsPort >> roguePort;
        ASSERT_GT(httpPort, 0) << "the calendar hosts did not start";

        std::vector<uint8_t> der = readFile(folder + "\\ca.der");
        ASSERT_FALSE(der.empty());
        HCERTSTORE root = CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, "Root");
        ASSERT_TRUE(root);
        // Replacing an existing copy keeps reruns from adding duplicates. testCa receives a
        // context that TearDownTestSuite uses to find this exact certificate and remove it again.
        ASSERT_TRUE(CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, der.data(), DWORD(der.size()),
                                                     CERT_STORE_ADD_REPLACE_EXISTING, &testCa));
        // Commits the change to the machine's Root store before the store is closed, so WinINet in
        // the Tavrin processes can verify the https host against it.
        ASSERT_TRUE(CertControlStore(root, 0, CERT_STORE_CTRL_COMMIT, nullptr));
        CertCloseStore(root, 0);
    }

    static void TearDownTestSuite() {
        if (testCa) {
            HCERTSTORE root = CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, "Root");
            if (root) {
                // Matches only the certificate added in set-up. Deleting it also releases `found`,
                // so that context is not freed separately.
                if (PCCERT_CONTEXT found =
                        CertFindCertificateInStore(root, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, testCa, nullptr))
                    CertDeleteCertificateFromStore(found);
                CertControlStore(root, 0, CERT_STORE_CTRL_COMMIT, nullptr);
                CertCloseStore(root, 0);
            }
            CertFreeCertificateContext(testCa);
            testCa = nullptr;
        }
        // The hosts are told to stop only when set-up got far enough to know the folder.
        if (!folder.empty()) writeText(folder + "\\stop", "stop");
        // Resets the settings so that programs run after this suite find no subscriptions.
        clearSubscriptions();
    }

    // nCount and v1Data are written together so the stored count always matches the (empty) block.
    // The rest go back to defaults: a 10240 KB limit, a 60 second timeout (the tests' timeout of 3
    // yields "took longer than 3 seconds"), daily updates at 12:00, and a zeroed last-run date.
    static void clearSubscriptions() {
        setPreference("subscriptions", "nCount", 0);
        setPreferenceBinary("subscriptions", "v1Data", {});
        setPreference("subscriptions", "maxkb", 10240);
        setPreference("subscriptions", "timeout", 60);
        setPreference("subscriptions", "autoupdate", 1);
        setPreference("subscriptions", "autohour", 12);
        setPreference("subscriptions", "autominute", 0);
        setPreference("subscriptions", "lastmonth", 0);
        setPreference("subscriptions", "lastday", 0);
        setPreference("subscriptions", "lastyear", 0);
    }

    void SetUp() override {
        // Fails each test at once if the hosts never reported their ports.
        ASSERT_GT(httpPort, 0);
        clearSubscriptions();
        // No automatic update unless a test asks for one.
        setPreference("subscriptions", "autoupdate", 0);
        // An exit question would block exitTavrin in TearDown and in the tests.
        setPreference("prompts", "askexit", 0);
        // TearDown writes this file. Removing it here means a held response such as /hold stays
        // held during this test.
        DeleteFileA((folder + "\\release").c_str());
    }

    void TearDown() override {
        // Child processes inherit the environment, so a clock left set here would put every later
        // program on the test clock.
        SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", nullptr);
        // Held responses are released before the exit, so a download still waiting on its host
        // cannot hold up the program's exit.
        writeText(folder + "\\release", "go");
        // After killTavrin the program is no longer running, so no second exit is tried.
        if (program && program->running()) EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
    }

    static std::string url(const char* scheme, int port, const std::string& path) {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + path;
    }
    static std::string httpsUrl(int port, const std::string& path) {
        return "https://localhost:" + std::to_string(port) + path;
    }
    void putFeed(const std::string& name, const std::string& body) {
        // Files put in the feeds folder are served under /feed/<name>; "net.ics" is fetched as
        // /feed/net.ics.
        ASSERT_TRUE(writeText(folder + "\\feeds\\" + name, body));
    }
    size_t requestsFor(const std::string& path) {
        // The log grows over the whole suite and is never cleared. Tests therefore compare against
        // a count taken earlier, or use a path no other test asks for.
        std::istringstream log(text(readFile(folder + "\\requests.txt")));
        size_t n = 0;
        for (std::string line; std::getline(log, line);)
            if (line.size() > path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0) ++n;
        return n;
    }

    // A calendar whose events carry the given categories (name = category + " old").
    void startWith(const std::vector<std::string>& categories, const std::string& exe) {
        // Each named category gets one event called "<name> old", which shows whether an update
        // replaced or kept that calendar. "Mine" in "Team Notes" belongs to no subscription, so
        // updates and deletions must leave it alone.
        EventTable t;
        defaultCategories(t);
        for (const std::string& c : categories) {
            Category cat{};
            setField(cat.name, c);
            cat.filterSelected = 1;
            t.categories.push_back(cat);
            Event e;
            newEvent(e, 6, 1, 2031, -1);
            setField(e.name, c + " old");
            setField(e.categories, c);
            addEvent(t, e, "", {});
        }
        Event mine;
        newEvent(mine, 6, 2, 2031, -1);
        setField(mine.name, "Mine");
        setField(mine.categories, "Team Notes");
        addEvent(t, mine, "", {});
        ASSERT_TRUE(writeFile(cal, serializeCalendar(t)));
        // startOnCalendar sets `main` through its reference argument. The ASSERT below checks that
        // the window appeared.
        program = startOnCalendar(exe, cal, main);
        ASSERT_TRUE(main);
    }

    void storeSubscriptions(const std::vector<Subscription>& list) {
        // Written before Tavrin starts, so the program reads this list at start-up.
        setPreference("subscriptions", "nCount", int(list.size()));
        setPreferenceBinary("subscriptions", "v1Data", encodeSubscriptions(list));
    }

    // Hands the link to a second instance and fills "Calendar Subscription".
    void subscribeThroughSecondInstance(const std::string& link, const char* name) {
        // Only the first program is watched for the dialog. Its appearance there shows the link
        // was passed over rather than opened by the second process.
        Process second(tavrinExe(), link);
        HWND dialog = waitForDialog(*program, "Calendar Subscription", kWait);
        ASSERT_TRUE(dialog);   // the link arrived (the second instance may still wait for its answer)
        char shown[300] = {};
        GetDlgItemTextA(dialog, IDC_SUB_URL, shown, sizeof shown);
        // The link is shown unchanged, webcal scheme included.
        EXPECT_EQ(std::string(shown), link);
        SetDlgItemTextA(dialog, IDC_SUB_NAME, name);
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        MessageBoxInfo ask = waitForMessageBox(*program, kWait);
        ASSERT_TRUE(ask.window);
        EXPECT_EQ(ask.text, "Calendar subscription added.  Would you like to update your subscribed calendars now?");
        // Yes starts an update of every stored subscription, not just the new one.
        answer(ask, IDYES);
    }

    // Opens Options on its Subscribe page (null when it did not show).
    HWND openSubscribePage(HWND& sheet) { return openOptionsPage(*program, main, "Subscribe", sheet, kWait); }

    // The names the Subscribe page lists, in its order.
    static std::vector<std::string> listedNames(HWND page) {
        // Each row is read with the wide calls, and each character is narrowed by a plain cast.
        HWND box = GetDlgItem(page, IDC_SUBS_LIST);
        std::vector<std::string> names;
        int n = int(SendMessageA(box, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            // The page's list keeps wide text; the names are ASCII.
            wchar_t t[64] = {};
            // A row of 64 or more characters would not fit the buffer; it is skipped and comes
            // back as an empty name.
            if (SendMessageW(box, LB_GETTEXTLEN, WPARAM(i), 0) < 64) SendMessageW(box, LB_GETTEXT, WPARAM(i), LPARAM(t));
            std::string name;
            for (const wchar_t* c = t; *c; ++c) name += char(*c);
            names.push_back(name);
        }
        return names;
    }

    // The names of the records the settings store holds now.
    static std::vector<std::string> storedNames() {
        // Reads the settings store directly rather than the program. After a kill, it shows only
        // what was already persisted. A missing count reads as -1, which gives an empty list.
        int count = prefStore().ReadPrefInt("subscriptions", "nCount", -1);
        if (count < 1) return {};
        std::vector<uint8_t> block = preferenceBinary("subscriptions", "v1Data", size_t(count) * sizeof(Subscription));
        std::vector<std::string> names;
        for (const Subscription& r : decodeSubscriptions(block.data(), block.size(), count))
            names.push_back(subscriptionName(r));
        return names;
    }

    // Ends Tavrin the hard way: no exit, no save of the settings.
    void killTavrin() {
        // Kill gives Tavrin no chance to write anything on exit. Only what it saved while running
        // survives.
        program->kill();
        ASSERT_NE(program->wait(kWait), -1);
        // The window is gone along with the process.
        main = nullptr;
    }

    std::vector<std::string> namesInCategory(const std::string& category) {
        std::vector<std::string> names;
        // Reads the calendar file from disk. An unreadable file yields "<unreadable>", so any
        // comparison fails visibly instead of matching an empty list.
        std::optional<EventTable> t = calendarIn(cal);
        if (!t) return {"<unreadable>"};
        for (const StoredEvent& s : t->events)
            for (const std::string& c : parseCategoryList(fieldText(s.ev.categories)))
                if (c == category) names.push_back(fieldText(s.ev.name));
        // Sorting makes the check independent of import order, so {"Kick-off moved", "Retro",
        // "Party"} compares as {"Kick-off moved", "Party", "Retro"}.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Shared by every test in the suite and set only by SetUpTestSuite.
    static inline std::string unixFolder, folder;
    static inline int httpPort = 0, httpsPort = 0, roguePort = 0;
    static inline PCCERT_CONTEXT testCa = nullptr;
    // Declared before cal because cal's initializer calls dir.file(). Swapping the two would read
    // dir before it is built.
    ScratchFolder dir{"subscriptions"};
    std::string cal = dir.file("mydata.bdy");
    // Null until startWith runs. TearDown only exits a program that is still running.
    std::unique_ptr<Process> program;
    HWND main = nullptr;
};

}  // namespace

// Calls the download function directly, without the program. A webcal address is fetched over
// plain http, redirects are followed, and each failure's message contains its part.
TEST_F(Subscriptions, DownloadsWithWinInet) {
    putFeed("net.ics", feed({"Net"}));
    struct Case {
        std::string address;
        bool ok;
        const char* messagePart;
    };
    // An empty messagePart always passes, because find("") returns 0. Cases that succeed are
    // checked by their body instead.
    const Case cases[] = {
        {url("webcal", httpPort, "/feed/net.ics"), true, ""},
        {httpsUrl(roguePort, "/feed/net.ics"), false, "WinInet error code: 12"},
        {httpsUrl(httpsPort, "/feed/net.ics"), true, ""},
        {url("http", httpPort, "/redirect/net.ics"), true, ""},
        {url("http", httpPort, "/feed/missing.ics"), false, "The server answered 404"},
        {url("http", httpPort, "/status/500"), false, "The server answered 500"},
        {url("http", httpPort, "/slow"), false, "took longer than 3 seconds"},
        {url("http", httpPort, "/big"), false, "larger than the limit of 1024 KB"},
        {url("http", httpPort, "/loop/0"), false, "Too many redirections"},
    };
    // A 1024 KB limit and a 3 second timeout, which is where "1024 KB" and "3 seconds" in the
    // expected messages come from.
    DownloadLimits limits = downloadLimits(1024, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // A fresh fetcher and cancel flag for each case, so no state carries over between cases.
        // The progress callback ignores the byte counts.
        WinInetFetcher net;
        std::atomic<bool> cancel{false};
        FetchOutcome out = fetchSubscription(net, c.address, limits, cancel, [](uint64_t) {});
        EXPECT_EQ(out.ok, c.ok) << out.message;
        EXPECT_NE(out.message.find(c.messagePart), std::string::npos) << out.message;
        if (c.ok) EXPECT_EQ(text(out.body), feed({"Net"}));
    }
    // The untrusted host was reached but never asked for the file.
    EXPECT_EQ(requestsFor("rogue\t/feed/net.ics"), 0u);
}

// The list ends up as seven failing records, then Secure, then Team and Extra, each appended by a
// link. That makes ten records, with Secure at 7 and Team at 8.
TEST_F(Subscriptions, LinkSubscribesAndUpdatesReplaceOnlyWhatArrived) {
    putFeed("team.ics", feed({"Kick-off", "Review"}));
    putFeed("broken.ics", "<html>Please sign in</html>");
    setPreference("subscriptions", "timeout", 3);
    setPreference("subscriptions", "maxkb", 1024);
    // Calendars that will fail, each with an event of its own already.
    const std::vector<std::pair<std::string, std::string>> failing = {
        {"Gone", url("http", httpPort, "/feed/missing.ics")},
        {"Crashed", url("http", httpPort, "/status/500")},
        {"Slow", url("http", httpPort, "/slow")},
        {"Huge", url("http", httpPort, "/big")},
        {"Circle", url("http", httpPort, "/loop/0")},
        {"Broken", url("http", httpPort, "/feed/broken.ics")},
        {"Forged", httpsUrl(roguePort, "/feed/team.ics")},
    };
    std::vector<Subscription> list;
    std::vector<std::string> categories;
    for (const auto& f : failing) {
        list.push_back(makeSubscription(f.first, f.second, Scheduled));
        // A preset count of 1 matches the one old event. The final check shows failing calendars
        // keep it.
        list.back().eventCount = 1;
        categories.push_back(f.first);
    }
    // One that works, over https.
    putFeed("secure.ics", feed({"Lock"}));
    // The https feed that works, stored as Holiday. stored[7] later shows that this type survived
    // the save.
    list.push_back(makeSubscription("Secure", httpsUrl(httpsPort, "/feed/secure.ics"), Holiday));
    storeSubscriptions(list);
    startWith(categories, tavrinExe());

    subscribeThroughSecondInstance(url("webcal", httpPort, "/feed/team.ics"), "Team");
    // Each failing calendar says why, in order, then the report.
    const char* reasons[] = {"answered 404", "answered 500", "took longer than 3 seconds", "larger than the limit",
                             "Too many redirections", "not a complete iCalendar file", "WinInet error code: 12"};
    for (const char* reason : reasons) {
        // Reasons come in list order. Each wait gets twice the normal time, since the box appears
        // only after its download has failed.
        MessageBoxInfo m = waitForMessageBox(*program, 2 * kWait);
        ASSERT_TRUE(m.window) << reason;
        EXPECT_NE(m.text.find(reason), std::string::npos) << m.text;
        answer(m, IDOK);
    }
    MessageBoxInfo report = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(report.window);
    // Two updated: Secure (Lock) and Team (Kick-off, Review), so 1 + 2 = 3 events.
    EXPECT_EQ(report.text,
              "Updated 2 subscribed calendars, with a total of 3 events.\n\nFailed to update 7 subscribed calendars.");
    answer(report, IDOK);
    EXPECT_EQ(namesInCategory("Team"), (std::vector<std::string>{"Kick-off", "Review"}));
    EXPECT_EQ(namesInCategory("Secure"), std::vector<std::string>{"Lock"});
    for (const auto& f : failing) EXPECT_EQ(namesInCategory(f.first), std::vector<std::string>{f.first + " old"});
    EXPECT_EQ(namesInCategory("Team Notes"), std::vector<std::string>{"Mine"});

    // The feed changes; the next update (a further link) replaces Team's events.
    putFeed("team.ics", feed({"Kick-off moved", "Retro", "Party"}));
    putFeed("extra.ics", feed({"Extra"}));
    subscribeThroughSecondInstance(url("webcal", httpPort, "/feed/extra.ics"), "Extra");
    // Same seven failures as before. This time the boxes are only dismissed; their text is not
    // checked again.
    for (size_t i = 0; i < failing.size(); ++i) {
        MessageBoxInfo m = waitForMessageBox(*program, 2 * kWait);
        ASSERT_TRUE(m.window);
        answer(m, IDOK);
    }
    report = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(report.window);
    // Three updated: Secure 1 + Team 3 + Extra 1 = 5 events.
    EXPECT_EQ(report.text,
              "Updated 3 subscribed calendars, with a total of 5 events.\n\nFailed to update 7 subscribed calendars.");
    answer(report, IDOK);
    EXPECT_EQ(namesInCategory("Team"), (std::vector<std::string>{"Kick-off moved", "Party", "Retro"}));
    EXPECT_EQ(namesInCategory("Extra"), std::vector<std::string>{"Extra"});
    EXPECT_EQ(namesInCategory("Gone"), std::vector<std::string>{"Gone old"});
    EXPECT_EQ(namesInCategory("Team Notes"), std::vector<std::string>{"Mine"});
    EXPECT_EQ(exitTavrin(*program, main, kWait), 0);

    // The records were written with the settings: stamped and counted.
    std::vector<uint8_t> block = preferenceBinary("subscriptions", "v1Data", 10 * sizeof(Subscription));
    // Team's count is the 3 events of the changed feed, and its last-update year is set. The
    // failing stored[0] keeps its preset count and a last year of -1.
    std::vector<Subscription> stored = decodeSubscriptions(block.data(), block.size(), 10);
    ASSERT_EQ(stored.size(), 10u);
    EXPECT_EQ(subscriptionName(stored[8]), "Team");
    EXPECT_EQ(stored[8].eventCount, 3);
    EXPECT_GT(stored[8].lastYear, 2000);
    EXPECT_EQ(stored[7].yearlyType, Holiday);
    EXPECT_EQ(stored[0].eventCount, 1);
    EXPECT_EQ(stored[0].lastYear, -1);
}

TEST_F(Subscriptions, CancelStopsAHangingDownload) {
    // /hold sends part of a response and then holds back the rest until TearDown writes "release".
    storeSubscriptions({makeSubscription("Held", url("http", httpPort, "/hold"), Scheduled)});
    startWith({"Held"}, tavrinExe());
    putFeed("other.ics", feed({"Other"}));
    // Other is appended after Held, so it would be the second calendar fetched.
    Process second(tavrinExe(), url("webcal", httpPort, "/feed/other.ics"));
    HWND dialog = waitForDialog(*program, "Calendar Subscription", kWait);
    ASSERT_TRUE(dialog);
    SetDlgItemTextA(dialog, IDC_SUB_NAME, "Other");
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    MessageBoxInfo ask = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(ask.window);
    answer(ask, IDYES);
    HWND progress = waitForDialog(*program, "Updating Subscribed Calendars", kWait);
    ASSERT_TRUE(progress);
    // The first calendar's host has sent a part and holds the rest back.
    ASSERT_TRUE(waitFor([&] {
        char line[300] = {};
        GetDlgItemTextA(progress, IDC_PROGRESS_SECOND, line, sizeof line);
        // rfind starting at position 0 matches only at the start, so this tests for the
        // "Downloading: " prefix.
        return std::string(line).rfind("Downloading: ", 0) == 0;
    }, kWait));
    PostMessageA(progress, WM_COMMAND, IDCANCEL, 0);
    // The dialog goes, the second calendar is never asked for, and the report
    // counts nothing for the cancelled one.
    MessageBoxInfo report = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(report.window);
    EXPECT_FALSE(IsWindow(progress));
    // The cancelled calendar is counted in neither total, which leaves zero failures.
    EXPECT_EQ(report.text, "Failed to update 0 subscribed calendar.");
    answer(report, IDOK);
    // The second calendar was never requested.
    EXPECT_EQ(requestsFor("/feed/other.ics"), 0u);
    EXPECT_EQ(namesInCategory("Held"), std::vector<std::string>{"Held old"});
}

// The running program takes its time from the clock file. It first sees 07:29:50, before the
// chosen 07:30, then 07:30:00 on the same day, then 07:30:00 on the next day.
TEST_F(Subscriptions, DailyUpdateRunsOnceADayAtTheChosenMinute) {
    putFeed("daily.ics", feed({"Daily"}));
    storeSubscriptions({makeSubscription("Daily", url("http", httpPort, "/feed/daily.ics"), Scheduled)});
    setPreference("subscriptions", "autoupdate", 1);
    setPreference("subscriptions", "autohour", 7);
    setPreference("subscriptions", "autominute", 30);
    std::string clock = dir.file("clock.txt");
    ASSERT_TRUE(writeText(clock, "2031-03-14 07:29:50"));
    // Set in this process before the start, so the started program inherits the variable.
    SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", clock.c_str());
    // The request log is shared by all tests, so counts are taken relative to this value.
    size_t before = requestsFor("/feed/daily.ics");
    // Started with tavrinTestExe(), not tavrinExe(). It is also the only start here after the
    // clock variable is set.
    startWith({"Daily"}, tavrinTestExe());
    ASSERT_TRUE(writeText(clock, "2031-03-14 07:30:00"));
    ASSERT_TRUE(waitFor([&] { return namesInCategory("Daily") == std::vector<std::string>{"Daily"}; }, kWait));
    EXPECT_EQ(requestsFor("/feed/daily.ics"), before + 1);

    // The feed changes; the same day brings nothing more, the next day at the
    // minute brings it (and exactly one more request).
    putFeed("daily.ics", feed({"Daily 2"}));
    ASSERT_TRUE(writeText(clock, "2031-03-15 07:30:00"));
    ASSERT_TRUE(waitFor([&] { return namesInCategory("Daily") == std::vector<std::string>{"Daily 2"}; }, kWait));
    // Exactly one request per day, even though the clock sat on the chosen minute both times.
    EXPECT_EQ(requestsFor("/feed/daily.ics"), before + 2);
    EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
    std::vector<uint8_t> block = preferenceBinary("subscriptions", "v1Data", sizeof(Subscription));
    std::vector<Subscription> stored = decodeSubscriptions(block.data(), block.size(), 1);
    ASSERT_EQ(stored.size(), 1u);
    // The saved record carries the day of the second run.
    EXPECT_EQ(stored[0].lastDay, 15);
    EXPECT_EQ(stored[0].eventCount, 1);
}

TEST_F(Subscriptions, SubscribePageUpdatesAndDeletes) {
    putFeed("page.ics", feed({"From the page"}));
    storeSubscriptions({makeSubscription("Paged", url("http", httpPort, "/feed/page.ics"), Scheduled)});
    startWith({"Paged"}, tavrinExe());
    HWND sheet = nullptr;
    HWND page = openSubscribePage(sheet);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(page);
    // Reads a page control's text through a 300-byte buffer.
    auto itemText = [&](int id) {
        char t[300] = {};
        GetDlgItemTextA(page, id, t, sizeof t);
        return std::string(t);
    };
    HWND list = GetDlgItem(page, IDC_SUBS_LIST);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_SUBS_EDIT)));
    // LB_SETCURSEL sends no notification, so the selection change is delivered by hand, the way a
    // click would deliver it.
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_SUBS_LIST, LBN_SELCHANGE), LPARAM(list));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_SUBS_EDIT)));
    EXPECT_EQ(itemText(IDC_SUBS_COUNT), "<never downloaded>");
    EXPECT_EQ(itemText(IDC_SUBS_DATE), "<never downloaded>");
    EXPECT_EQ(itemText(IDC_SUBS_URL), url("http", httpPort, "/feed/page.ics"));

    // Posted rather than sent. The click shows a modal message box, and a sent message would block
    // the test until it closed.
    PostMessageA(GetDlgItem(page, IDC_SUBS_UPDATE_NOW), BM_CLICK, 0, 0);
    MessageBoxInfo report = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(report.window);
    // Wording for one calendar: "calendar" in the singular, while "events" stays plural.
    EXPECT_EQ(report.text, "Updated 1 subscribed calendar, with a total of 1 events.");
    answer(report, IDOK);
    // The count and date on the page change only after the report is dismissed, so the test polls
    // for them.
    ASSERT_TRUE(waitFor([&] { return itemText(IDC_SUBS_COUNT) == "1"; }, kWait));
    EXPECT_NE(itemText(IDC_SUBS_DATE), "<never downloaded>");
    EXPECT_EQ(namesInCategory("Paged"), std::vector<std::string>{"From the page"});

    PostMessageA(GetDlgItem(page, IDC_SUBS_DELETE), BM_CLICK, 0, 0);
    MessageBoxInfo ask = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(ask.window);
    EXPECT_EQ(ask.text, "Would you like to delete the events from this subscribed calendar too?\n"
                        "Press \"Yes\" to remove.\nPress \"No\" to keep the events.");
    // Yes removes the calendar's events and its category. Events in other categories stay.
    answer(ask, IDYES);
    ASSERT_TRUE(waitFor([&] { return SendMessageA(list, LB_GETCOUNT, 0, 0) == 0; }, kWait));
    EXPECT_TRUE(namesInCategory("Paged").empty());
    EXPECT_EQ(namesInCategory("Team Notes"), std::vector<std::string>{"Mine"});
    std::optional<EventTable> t = calendarIn(cal);
    ASSERT_TRUE(t);
    for (const Category& c : t->categories) EXPECT_NE(fieldText(c.name), "Paged");
    // Pressing OK closes the sheet before the exit. nCount of 0 confirms that the deletion was
    // saved.
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(sheet); }, kWait));
    EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
    EXPECT_EQ(prefStore().ReadPrefInt("subscriptions", "nCount", -1), 0);
}

// Each kill is checked against what the settings store holds, then against what the page lists
// after a restart.
TEST_F(Subscriptions, ListChangesSurviveAKilledProgram) {
    storeSubscriptions({makeSubscription("Kept", url("http", httpPort, "/feed/kept.ics"), Scheduled)});
    startWith({"Kept"}, tavrinExe());
    HWND sheet = nullptr;
    HWND page = openSubscribePage(sheet);
    ASSERT_TRUE(page);
    ASSERT_EQ(listedNames(page), std::vector<std::string>{"Kept"});

    // A new subscription through "New...", with the options still open.
    PostMessageA(GetDlgItem(page, IDC_SUBS_NEW), BM_CLICK, 0, 0);
    HWND dialog = waitForDialog(*program, "Calendar Subscription", kWait);
    ASSERT_TRUE(dialog);
    SetDlgItemTextA(dialog, IDC_SUB_NAME, "Added");
    SetDlgItemTextA(dialog, IDC_SUB_URL, url("http", httpPort, "/feed/added.ics").c_str());
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    // The dialog closes and the page adds the row. Waiting for two rows means the addition has
    // been handled before the kill.
    ASSERT_TRUE(waitFor([&] { return listedNames(page).size() == 2; }, kWait));
    killTavrin();
    // Stored in the order the subscriptions were added.
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Kept", "Added"}));

    program = startOnCalendar(tavrinExe(), cal, main);
    ASSERT_TRUE(main);
    page = openSubscribePage(sheet);
    ASSERT_TRUE(page);
    // The page lists names in its own order, not the order they are stored.
    EXPECT_EQ(listedNames(page), (std::vector<std::string>{"Added", "Kept"}));
    char shown[300] = {};
    HWND box = GetDlgItem(page, IDC_SUBS_LIST);
    // The wide call matches the list's wide text. A start index of -1 searches from the first row.
    LRESULT row = SendMessageW(box, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(L"Added"));
    ASSERT_GE(row, 0);
    SendMessageA(box, LB_SETCURSEL, WPARAM(row), 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_SUBS_LIST, LBN_SELCHANGE), LPARAM(box));
    GetDlgItemTextA(page, IDC_SUBS_URL, shown, sizeof shown);
    EXPECT_EQ(std::string(shown), url("http", httpPort, "/feed/added.ics"));

    // A deletion, killed again before the options close.
    row = SendMessageW(box, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(L"Kept"));
    ASSERT_GE(row, 0);
    SendMessageA(box, LB_SETCURSEL, WPARAM(row), 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_SUBS_LIST, LBN_SELCHANGE), LPARAM(box));
    PostMessageA(GetDlgItem(page, IDC_SUBS_DELETE), BM_CLICK, 0, 0);
    // No question is answered here. The row just goes away before the second kill.
    ASSERT_TRUE(waitFor([&] { return listedNames(page).size() == 1; }, kWait));
    killTavrin();
    EXPECT_EQ(storedNames(), std::vector<std::string>{"Added"});

    program = startOnCalendar(tavrinExe(), cal, main);
    ASSERT_TRUE(main);
    page = openSubscribePage(sheet);
    ASSERT_TRUE(page);
    EXPECT_EQ(listedNames(page), std::vector<std::string>{"Added"});
    // Cancel closes the sheet, leaving TearDown to exit the program normally.
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(sheet); }, kWait));
}
