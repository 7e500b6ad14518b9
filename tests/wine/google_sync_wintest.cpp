// The Google sync in the real program under Wine, with the helper stand-in
// beside it as TVGSync.exe: "Sync with &Google" writes the start file, starts
// the helper by its full path only when its SHA-256 matches the pin, answers
// its requests (message 1034) and ends the run. The stand-in keeps a fake
// Google calendar on disk between runs, so additions, changes and deletions on
// either side can be followed to the other side.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>
#include <wincrypt.h>
#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/logic/commands.h"
#include "common/calendar_file.h"
#include "driver/driver.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

// Each wait allows 60 seconds.
constexpr DWORD kWait = 60000;

// Works the same way as sha256Of in the Gmail test: upper-case hex, empty when any call fails.
std::string sha256Of(const std::string& path) {
    std::vector<uint8_t> bytes = readFile(path);
    HCRYPTPROV prov = 0;
    HCRYPTHASH hash = 0;
    std::string hex;
    if (CryptAcquireContextA(&prov, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) &&
        CryptCreateHash(prov, CALG_SHA_256, 0, 0, &hash) &&
        CryptHashData(hash, bytes.data(), DWORD(bytes.size()), 0)) {
        BYTE digest[32];
        DWORD n = sizeof digest;
        if (CryptGetHashParam(hash, HP_HASHVAL, digest, &n, 0))
            for (DWORD i = 0; i < n; ++i) {
                char two[3];
                std::snprintf(two, sizeof two, "%02X", digest[i]);
                hex += two;
            }
    }
    if (hash) CryptDestroyHash(hash);
    if (prov) CryptReleaseContext(prov, 0);
    return hex;
}

// Works like setDotNet in the Gmail test. SetUp always creates the key.
void setDotNet(bool present) {
    const char* path = "Software\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";
    if (!present) {
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, path);
        return;
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD release = 378389;
    RegSetValueExA(key, "Release", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&release), sizeof release);
    RegCloseKey(key);
}

// All bytes are copied into the string, zero bytes included.
std::string text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }
void writeText(const std::string& path, const std::string& t) {
    // The text is written byte for byte with no terminator, and the result is not checked.
    writeFile(path, std::vector<uint8_t>(t.begin(), t.end()));
}

std::string windowTitle(HWND w) {
    char buf[256] = {};
    // Captions longer than 255 characters are cut off.
    GetWindowTextA(w, buf, sizeof buf);
    return buf;
}

// The same mangling the program applies, written out here from its rule:
// every character that is not an ASCII letter, digit or "_" becomes "x".
std::string mangled(const std::string& path) {
    // For example, "C:\a b.bdy" becomes "Cxxaxbxbdy". SetUp uses the result to name the delete log
    // of the test calendar.
    std::string m = path;
    for (char& c : m) {
        // The cast to unsigned char matters because isalnum on a negative char, which any byte
        // above 127 would be, is undefined.
        if (!isalnum(static_cast<unsigned char>(c)) && c != '_') c = 'x';
    }
    return m;
}

class GoogleSync : public ::testing::Test {
protected:
    // These are paths set in SetUp. store is where the helper keeps its fake Google calendar
    // between runs.
    std::string folder, cal, log, store, scenario, dataFolder, gsync, delLog, clock;
    std::unique_ptr<Process> program;
    HWND main = nullptr;

    void SetUp() override {
        const char* build = std::getenv("TAVRIN_BUILD");
        ASSERT_TRUE(build);
        folder = windowsPath(std::string(build) + "/google_sync_e2e");
        // CreateDirectoryA only fails when the folder already exists, and that is harmless here.
        CreateDirectoryA(folder.c_str(), nullptr);
        cal = folder + "\\mydata.bdy";
        log = folder + "\\helper_log.txt";
        store = folder + "\\google_store.txt";
        scenario = folder + "\\scenario.txt";
        clock = folder + "\\clock.txt";
        // Removing the store starts every test with an empty Google side. Removing the scenario
        // and clock removes what an earlier test left behind.
        for (const std::string& f : {log, store, scenario, clock}) DeleteFileA(f.c_str());
        char appData[MAX_PATH] = {};
        ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, appData)));
        dataFolder = std::string(appData) + "\\Tavrin\\";
        gsync = dataFolder + "GSync\\";
        // The delete log's name is the mangled calendar path plus ".txt" under DelLogs.
        delLog = dataFolder + "DelLogs\\" + mangled(cal) + ".txt";
        DeleteFileA(delLog.c_str());
        // LogAppend.txt is where the category filter test looks for skipped events, so older lines
        // are removed.
        DeleteFileA((gsync + "LogAppend.txt").c_str());
        setDotNet(true);
        setPreference("prompts", "askexit", 0);
        // With askdelete on, deleting from the list shows the question the first test answers with
        // Yes.
        setPreference("prompts", "askdelete", 1);
        setPreference("prompts", "newversionfreq", 0);
        setPreference("startup", "hidden", 0);
        setPreference("startup", "safestartup", 0);
        setPreference("folders", "cleanonexit", 0);
        setPreference("google", "gsync_enable", 1);
        // gsync_type 0 is the two-way sync, which appears as the "|0|" after the calendar path in
        // the helper's start line. The tests switch it to 1 or 2 for the overwrite modes.
        setPreference("google", "gsync_type", 0);
        setPreference("google", "gsync_auto", 0);
        setPreference("google", "gsync_log", 0);
        setPreference("google", "gsync_advopt", 5);
        setPreference("google", "gsync_catflttype", 0);
        setPreferenceText("google", "gsync_categories", "");
        setPreferenceText("google", "gsync_user", "me@example.org");
        setPreferenceText("google", "gsync_cal", cal);
        SetEnvironmentVariableA("TAVRIN_TVGSYNC_LOG", log.c_str());
        SetEnvironmentVariableA("TAVRIN_TVGSYNC_STORE", store.c_str());
        SetEnvironmentVariableA("TAVRIN_TVGSYNC_SCENARIO", scenario.c_str());
        // The pin is the hash of the helper the program will start, so the check passes unless a
        // test replaces it.
        SetEnvironmentVariableA("TAVRIN_TEST_TVGSYNC_SHA256",
                                sha256Of(windowsPath(GOOGLE_PROGRAM_DIR "/TVGSync.exe")).c_str());
    }
    void TearDown() override {
        if (program && program->running()) {
            // The program is closed only if a test left it running, and exit code 0 is expected.
            // store is kept.
            EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
        }
        // TAVRIN_TEST_CLOCK is included because the timer test sets it.
        for (const char* v : {"TAVRIN_TVGSYNC_LOG", "TAVRIN_TVGSYNC_STORE", "TAVRIN_TVGSYNC_SCENARIO",
                              "TAVRIN_TEST_TVGSYNC_SHA256", "TAVRIN_TEST_CLOCK"})
            SetEnvironmentVariableA(v, nullptr);
    }

    // Builds an all-day event with both alarms off. Date fields go in month, day, year order.
    static StoredEvent allDay(const char* name, Date d, const char* categories = "") {
        StoredEvent s;
        newEvent(s, d.month, d.day, d.year, -1);
        setField(s.ev.name, name);
        setField(s.ev.categories, categories);
        s.ev.alarmAtTime = 0;
        s.ev.alarmAtStartup = 0;
        return s;
    }
    void writeCalendar(const std::vector<StoredEvent>& events) {
        EventTable t;
        defaultCategories(t);
        for (const StoredEvent& s : events) addEvent(t, s.ev, s.comment, s.exceptions);
        // The table is sorted before it is written, so the file holds the events in sorted order
        // whatever order they were given in.
        sortEventTable(t);
        ASSERT_TRUE(writeFile(cal, serializeCalendar(t)));
    }
    void start() {
        program = startOnCalendar(windowsPath(GOOGLE_PROGRAM_DIR "/TavrinTest.exe"), cal, main);
        // A failed ASSERT returns only from start, so the tests call it before anything that uses
        // main.
        ASSERT_TRUE(main);
    }
    void stop() {
        ASSERT_EQ(exitTavrin(*program, main, kWait), 0);
        // Resetting program keeps TearDown from trying to close it a second time.
        program.reset();
    }
    // The result is empty while the helper has not written a log.
    std::string helperLog() { return fileExists(log) ? text(readFile(log)) : ""; }
    // Runs one sync from the menu command with the scenario; the helper's
    // exit code, -1 when the run did not end.
    int sync(const std::string& steps) {
        // The scenario is written before the command and the old log is deleted, so waitForEnd
        // finds only this run's "exit ".
        writeText(scenario, steps);
        DeleteFileA(log.c_str());
        PostMessageA(main, WM_COMMAND, cmd::GoogleSync, 0);
        return waitForEnd();
    }
    int waitForEnd() {
        // A run has ended once the helper logged "exit " and the main title lost "Google Sync".
        // The title check makes sure the program has finished handling the end, not just the
        // helper.
        bool ended = waitFor([&] { return helperLog().find("exit ") != std::string::npos; }, kWait) &&
                     waitFor([&] { return windowTitle(main).find("Google Sync") == std::string::npos; }, kWait);
        if (!ended) return -1;
        std::string l = helperLog();
        // rfind takes the last "exit ", and adding 5 skips it. A log ending "exit 1\n" gives
        // atoi("1\n"), which is 1.
        return std::atoi(l.c_str() + l.rfind("exit ") + 5);
    }
    // The titles of the fake Google calendar, sorted.
    std::vector<std::string> googleTitles() {
        std::vector<std::string> titles;
        // The store holds EVENT ... END blocks, and a block containing "STATE:deleted" stays in
        // the file but is not listed.
        std::string t = text(readFile(store));
        bool deleted = false;
        std::string title;
        size_t pos = 0;
        while (pos < t.size()) {
            size_t end = t.find('\n', pos);
            // A last line without '\n' is read to the end of the text.
            std::string line = t.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            pos = end == std::string::npos ? t.size() : end + 1;
            // Each EVENT clears the title and the deleted mark, so nothing carries over from the
            // block before.
            if (line == "EVENT") { deleted = false; title.clear(); }
            else if (line == "STATE:deleted") deleted = true;
            else if (line.rfind("TITLE:", 0) == 0) title = line.substr(6);
            else if (line == "END" && !deleted) titles.push_back(title);
        }
        std::sort(titles.begin(), titles.end());
        return titles;
    }
    using Names = std::vector<std::string>;
    // "title@start" of every event of the fake Google calendar, sorted.
    Names googleEvents() {
        Names out;
        std::string t = text(readFile(store));
        std::string title, startLine;
        bool deleted = false;
        size_t pos = 0;
        while (pos < t.size()) {
            size_t end = t.find('\n', pos);
            std::string line = t.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            pos = end == std::string::npos ? t.size() : end + 1;
            // Like googleTitles, but each entry also carries DTSTART. For example, "Concert" on 1
            // August 2031 gives "Concert@20310801T0000".
            if (line == "EVENT") { deleted = false; title.clear(); startLine.clear(); }
            else if (line == "STATE:deleted") deleted = true;
            else if (line.rfind("TITLE:", 0) == 0) title = line.substr(6);
            else if (line.rfind("DTSTART:", 0) == 0) startLine = line.substr(8);
            else if (line == "END" && !deleted) out.push_back(title + "@" + startLine);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

}  // namespace

TEST_F(GoogleSync, TwoWayCarriesAdditionsChangesAndDeletionsBothWaysAndASecondRunChangesNothing) {
    writeCalendar({allDay("Dentist", {7, 2, 2031}), allDay("Old meeting", {7, 3, 2031})});
    start();
    // First run: everything of the calendar goes to Google, Google's own event arrives.
    EXPECT_EQ(sync("gadd Picnic|20310720\nsync\n"), 1);
    std::string l = helperLog();
    EXPECT_NE(l.find("args 973"), std::string::npos) << l;
    // The data folder is passed without its trailing backslash, and substr drops it here.
    EXPECT_NE(l.find("folder " + dataFolder.substr(0, dataFolder.size() - 1)), std::string::npos) << l;
    // The start file fields are: 3, the calendar path, the sync type 0, then 0, the user and
    // "unused", and last 0 because the menu started the run. The timer test expects 1 there
    // instead.
    EXPECT_NE(l.find("start 3|" + cal + "|0|0|me@example.org|unused|0"), std::string::npos) << l;
    // Request 0 lists the calendar's events and request 2 adds events to it, the same codes the
    // raw test sends.
    EXPECT_NE(l.find("request 0 ok"), std::string::npos) << l;
    EXPECT_NE(l.find("request 2 ok"), std::string::npos) << l;
    EXPECT_EQ(googleTitles(), (Names{"Dentist", "Old meeting", "Picnic"}));
    EXPECT_EQ(eventNamesIn(cal), (Names{"Dentist", "Old meeting", "Picnic"}));
    EXPECT_EQ(windowTitle(main), "Tavrin");

    // In the calendar: "Old meeting" deleted through the list, "Concert" added
    // (written into the file while the program is closed).
    auto t = calendarIn(cal);
    ASSERT_TRUE(t);
    int row = -1;
    HWND list = GetDlgItem(main, 20100);
    // The list is searched by text because its row order may differ from the file's order. There
    // are three rows after the first run.
    for (int r = 0; r < 3; ++r)
        if (listItemText(*program, list, r, 0) == "Old meeting") row = r;
    ASSERT_GE(row, 0);
    ASSERT_TRUE(selectListRows(*program, list, {row}));
    PostMessageA(main, WM_COMMAND, cmd::Delete, 0);
    MessageBoxInfo box = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(box.window);
    answer(box, IDYES);
    // The delete is done once the file no longer holds "Old meeting".
    ASSERT_TRUE(waitFor([&] { return eventNamesIn(cal) == Names{"Dentist", "Picnic"}; }, kWait));
    // The file is changed only while the program is closed. start opens it again.
    stop();
    {
        auto table = calendarIn(cal);
        ASSERT_TRUE(table);
        std::vector<StoredEvent> events = table->events;
        events.push_back(allDay("Concert", {8, 1, 2031}));
        EventTable t2 = *table;
        // Only Concert is added to the copy of the table, and the events vector just builds it.
        addEvent(t2, events.back().ev, "", {});
        ASSERT_TRUE(writeFile(cal, serializeCalendar(t2)));
    }
    start();
    // On Google: "Picnic" renamed, "Dentist" deleted.
    EXPECT_EQ(sync("gset Picnic|TITLE|Picnic at the lake\ngdelete Dentist\nsync\n"), 1);
    l = helperLog();
    EXPECT_NE(l.find("request 3 ok"), std::string::npos) << l;
    EXPECT_NE(l.find("request 5 ok"), std::string::npos) << l;
    EXPECT_NE(l.find("request 4 ok"), std::string::npos) << l;
    EXPECT_EQ(googleTitles(), (Names{"Concert", "Picnic at the lake"}));
    // After this run both sides hold the same two events.
    EXPECT_EQ(eventNamesIn(cal), (Names{"Concert", "Picnic at the lake"}));

    // A second run in a row changes neither side: the calendar file is not
    // even written again, and Google keeps the same events on the same days.
    const std::vector<uint8_t> before = readFile(cal);
    const Names googleBefore = googleEvents();
    EXPECT_EQ(googleBefore, (Names{"Concert@20310801T0000", "Picnic at the lake@20310720T0000"}));
    EXPECT_EQ(sync("sync\n"), 1);
    // A byte-for-byte match shows that the file was not written again.
    EXPECT_EQ(readFile(cal), before);
    EXPECT_EQ(googleEvents(), googleBefore);
}

TEST_F(GoogleSync, TavrinOverwritesGoogleAndGoogleOverwritesTavrin) {
    writeCalendar({allDay("Local one", {7, 2, 2024}), allDay("Local two", {7, 5, 2024})});
    // Type 1, "Tavrin overwrites Google", is read when the program starts, so it is set before
    // start.
    setPreference("google", "gsync_type", 1);
    start();
    EXPECT_EQ(sync("gadd Only on Google|20240720\nsync\n"), 1);
    EXPECT_NE(helperLog().find("start 3|" + cal + "|1|0|"), std::string::npos);
    // Google's own event is replaced by the calendar's events, and the calendar keeps what it had.
    EXPECT_EQ(googleTitles(), (Names{"Local one", "Local two"}));
    EXPECT_EQ(eventNamesIn(cal), (Names{"Local one", "Local two"}));
    stop();

    // Type 2 lets Google win: the calendar gains "From Google" and loses "Local two".
    setPreference("google", "gsync_type", 2);
    start();
    EXPECT_EQ(sync("gadd From Google|20240801\ngdelete Local two\nsync\n"), 1);
    std::string l = helperLog();
    EXPECT_NE(l.find("request 1 ok"), std::string::npos) << l;
    EXPECT_NE(l.find("request 2 ok"), std::string::npos) << l;
    EXPECT_EQ(eventNamesIn(cal), (Names{"From Google", "Local one"}));
    // The events the helper deleted entered the delete log.
    std::string dl = text(readFile(delLog));
    EXPECT_EQ(std::count(dl.begin(), dl.end(), '\n'), 2) << dl;
}

TEST_F(GoogleSync, EveryRequestCodeAnsweredThroughTheRealWindow) {
    StoredEvent dentist = allDay("Dentist", {7, 2, 2024});
    writeCalendar({dentist, allDay("Gym", {7, 3, 2024})});
    start();
    auto t = calendarIn(cal);
    ASSERT_TRUE(t);
    // Dentist's unique id must be 1, because the request files below name ID:1.
    const int dentistId = t->events[size_t(findEventByUniqueId(*t, 1))].ev.uniqueId;
    ASSERT_EQ(dentistId, 1);
    const std::string d = folder + "\\";
    writeText(d + "add.txt",
              "STARTDATA:2,{TAG}\n1\n2\nSTARTEVENT\nID:0\nTITLE:Swim\nTIMED:1\nDTSTART:20240710T0700\n"
              "DTEND:20240710T0800\nREMINDER:15\nENDEVENT\nSTARTEVENT\nID:0\nTITLE:Read\nTIMED:0\n"
              "DTSTART:20240711T0000\nDTEND:20240712T0000\nENDEVENT\nENDDATA\n");
    writeText(d + "update.txt",
              "STARTDATA:5,{TAG}\n1\n1\nSTARTEVENT\nID:1\nTITLE:Dentist at 10\nTIMED:1\n"
              "DTSTART:20240702T1000\nDTEND:20240702T1100\nENDEVENT\nENDDATA\n");
    // Each block starts "STARTDATA:<request>,{TAG}". wrongtag.txt puts 1 in place of {TAG}.
    writeText(d + "delete.txt", "STARTDATA:4,{TAG}\n1\n1\n2\nENDDATA\n");
    writeText(d + "since.txt", "STARTDATA:3,{TAG}\n1\n1-1-2000-0-0-0\n");
    writeText(d + "wrongtag.txt", "STARTDATA:4,1\n1\n1\n1\nENDDATA\n");
    // Each raw line names a request code, an input file or "-" for none, and the file that
    // receives the answer. The final "exit 0" makes the helper's exit code 0.
    EXPECT_EQ(sync("raw 0 - " + d + "a0.txt\n"
                   "raw 2 " + d + "add.txt " + d + "a2.txt\n"
                   "raw 5 " + d + "update.txt " + d + "a5.txt\n"
                   "raw 4 " + d + "delete.txt " + d + "a4.txt\n"
                   "raw 3 " + d + "since.txt " + d + "a3.txt\n"
                   "raw 4 " + d + "wrongtag.txt " + d + "awrong.txt\n"
                   "raw 1 - " + d + "a1.txt\n"
                   "exit 0\n"),
              0);
    const std::string a0 = text(readFile(d + "a0.txt"));
    // The second number of each response goes up by one per request in this run, from 101 to 107.
    EXPECT_EQ(a0.rfind("STARTRESPONSE:0,101\n", 0), 0u) << a0;
    EXPECT_NE(a0.find("STARTEVENT\nID:1\nDELETED:0\nTITLE:Dentist\nCONTENT:\nONETIME:1\nTIMED:0\n"
                      "DTSTART:20240702T0000\nDTEND:20240703T0000\n"),
              std::string::npos)
        << a0;
    EXPECT_NE(a0.find("TITLE:Gym\n"), std::string::npos);
    // 12 is the length of "ENDRESPONSE\n".
    EXPECT_EQ(a0.substr(a0.size() - 12), "ENDRESPONSE\n");
    // The two added events get ids 3 and 4, after Dentist 1 and Gym 2.
    EXPECT_EQ(text(readFile(d + "a2.txt")), "STARTRESPONSE:2,102\nSUCCESS\n3\n4\nENDRESPONSE\n");
    EXPECT_EQ(text(readFile(d + "a5.txt")), "STARTRESPONSE:5,103\nSUCCESS\nENDRESPONSE\n");
    EXPECT_EQ(text(readFile(d + "a4.txt")), "STARTRESPONSE:4,104\nSUCCESS\nENDRESPONSE\n");
    const std::string a3 = text(readFile(d + "a3.txt"));
    EXPECT_EQ(a3.rfind("STARTRESPONSE:3,105\n", 0), 0u) << a3;
    // The changes-since listing shows the update, the new events and Gym's deletion as a bare
    // DELETED:1 block.
    EXPECT_NE(a3.find("TITLE:Dentist at 10\n"), std::string::npos) << a3;
    EXPECT_NE(a3.find("TITLE:Swim\nCONTENT:\nONETIME:1\nTIMED:1\nDTSTART:20240710T0700\nDTEND:20240710T0800\n"),
              std::string::npos) << a3;
    EXPECT_NE(a3.find("REMINDER:15\n"), std::string::npos) << a3;
    EXPECT_NE(a3.find("STARTEVENT\nID:2\nDELETED:1\nENDEVENT\n"), std::string::npos) << a3;
    // With the wrong tag only the header comes back, with no SUCCESS and no end.
    EXPECT_EQ(text(readFile(d + "awrong.txt")), "STARTRESPONSE:4,106\n");
    EXPECT_EQ(text(readFile(d + "a1.txt")), "STARTRESPONSE:1,107\nSUCCESS\nENDRESPONSE\n");
    // After request 1 the calendar has no events left.
    EXPECT_EQ(eventNamesIn(cal), Names{});
    // Gym (2) by ID, then Dentist, Swim and Read all at once.
    std::string dl = text(readFile(delLog));
    EXPECT_EQ(std::count(dl.begin(), dl.end(), '\n'), 4) << dl;
    EXPECT_NE(dl.find("-2\n"), std::string::npos);
}

TEST_F(GoogleSync, FailedRunsLeaveTheCalendarAsItWas) {
    writeCalendar({allDay("Dentist", {7, 2, 2024}), allDay("Gym", {7, 3, 2024})});
    start();
    const std::vector<uint8_t> before = readFile(cal);
    // "NUL" throws the listing away, and "die" ends the helper without a clean exit, for which
    // code 3 is expected.
    struct Case { const char* what; const char* steps; int code; };
    const Case cases[] = {
        {"error exit before any request", "exit 2\n", 2},
        {"the helper dies after a listing", "raw 0 - NUL\ndie\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The store is removed before each case, so Google starts empty every time.
        DeleteFileA(store.c_str());
        EXPECT_EQ(sync(c.steps), c.code);
        EXPECT_EQ(readFile(cal), before);
        EXPECT_EQ(windowTitle(main), "Tavrin");
    }
    // A block the program cannot read: the message, no change, and the
    // helper's error exit.
    DeleteFileA(store.c_str());
    // The event date "2024" has no month or day, and the program cannot read the block.
    writeText(scenario, "gadd Broken|2024\nsync\n");
    DeleteFileA(log.c_str());
    PostMessageA(main, WM_COMMAND, cmd::GoogleSync, 0);
    MessageBoxInfo box = waitForMessageBox(*program, kWait);
    EXPECT_EQ(box.text, "Error reading in Google event: 11");
    // The box is answered only if it appeared, so a missing box fails the EXPECT without breaking
    // the rest of the test.
    if (box.window) answer(box, IDOK);
    // Once the request fails, the helper ends with code 2.
    EXPECT_EQ(waitForEnd(), 2);
    EXPECT_NE(helperLog().find("request 2 failed"), std::string::npos) << helperLog();
    EXPECT_EQ(readFile(cal), before);

    // The program is its own again: the options open (they refuse while a sync runs).
    PostMessageA(main, WM_COMMAND, cmd::Options, 0);
    HWND sheet = waitForDialog(*program, "Options", kWait);
    EXPECT_TRUE(sheet);
    // The sheet is cancelled, and the test waits for it to be gone so that TearDown can close the
    // program.
    if (sheet) PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    waitFor([&] { return !IsWindow(sheet); }, kWait);
}

TEST_F(GoogleSync, WhileTheHelperRunsEditsRefuseAndTheMenuIsReduced) {
    writeCalendar({allDay("Dentist", {7, 2, 2024})});
    start();
    // The full menu's handle is kept: during the sync the window has a different menu, and the
    // same handle is back afterwards.
    HMENU full = GetMenu(main);
    const std::string release = folder + "\\release.txt";
    DeleteFileA(release.c_str());
    // "waitfile" holds the helper until the release file exists, which keeps the sync running
    // while the checks below run.
    writeText(scenario, "waitfile " + release + "\nexit 0\n");
    DeleteFileA(log.c_str());
    PostMessageA(main, WM_COMMAND, cmd::GoogleSync, 0);
    // "> waitfile" in the log means the helper has reached that step, so the sync is under way.
    ASSERT_TRUE(waitFor([&] { return helperLog().find("> waitfile") != std::string::npos; }, kWait));
    EXPECT_EQ(windowTitle(main), "Tavrin (Google Sync In Progress...)");
    EXPECT_NE(GetMenu(main), full);
    // The helper's own window is a top-level window with this title.
    HWND helperWindow = FindWindowA(nullptr, "Tavrin Google Sync");
    EXPECT_TRUE(helperWindow);
    PostMessageA(main, WM_COMMAND, cmd::Add, 0);
    MessageBoxInfo box = waitForMessageBox(*program, kWait);
    EXPECT_EQ(box.text, "Sync with Google in progress.  Operation not allowed.");
    if (box.window) answer(box, IDOK);
    // Exit refuses too.
    PostMessageA(main, WM_COMMAND, 40003, 0);
    box = waitForMessageBox(*program, kWait);
    EXPECT_EQ(box.text, "Sync with Google in progress.  Operation not allowed.");
    if (box.window) answer(box, IDOK);
    // Writing the release file lets the helper go on to "exit 0".
    writeText(release, "go");
    EXPECT_EQ(waitForEnd(), 0);
    EXPECT_EQ(GetMenu(main), full);
    EXPECT_EQ(windowTitle(main), "Tavrin");
}

TEST_F(GoogleSync, AHelperWhoseHashDoesNotMatchIsNeverStarted) {
    writeCalendar({allDay("Dentist", {7, 2, 2024})});
    // The wrong pin is set before start, because the program checks it when it starts the helper.
    SetEnvironmentVariableA("TAVRIN_TEST_TVGSYNC_SHA256", std::string(64, '0').c_str());
    start();
    // If the helper did start, it would log and exit 1. The empty log below shows it never ran.
    writeText(scenario, "exit 1\n");
    PostMessageA(main, WM_COMMAND, cmd::GoogleSync, 0);
    MessageBoxInfo box = waitForMessageBox(*program, kWait);
    EXPECT_EQ(box.text, "Unable to start Google syncing module");
    if (box.window) answer(box, IDOK);
    EXPECT_TRUE(waitFor([&] { return windowTitle(main) == "Tavrin"; }, kWait));
    EXPECT_EQ(helperLog(), "");
}

TEST_F(GoogleSync, TheDeleteLogIsTrimmedOnlyAfterExitCodeOne) {
    writeCalendar({allDay("Dentist", {7, 2, 2024})});
    CreateDirectoryA((dataFolder + "DelLogs").c_str(), nullptr);
    SYSTEMTIME now;
    GetLocalTime(&now);
    // Builds one delete log line dated a number of days before now: month-day-year, then 12-0-0,
    // then the number of days. 864000000000 is the number of 100 ns FILETIME units in one day.
    auto daysBefore = [&](int days) {
        FILETIME ft;
        SystemTimeToFileTime(&now, &ft);
        ULARGE_INTEGER u{{ft.dwLowDateTime, ft.dwHighDateTime}};
        u.QuadPart -= ULONGLONG(days) * 864000000000ULL;
        ft = {u.LowPart, u.HighPart};
        SYSTEMTIME st;
        FileTimeToSystemTime(&ft, &st);
        char line[64];
        std::snprintf(line, sizeof line, "%d-%d-%d-12-0-0-%d\n", st.wMonth, st.wDay, st.wYear, days);
        return std::string(line);
    };
    const std::string log30 = daysBefore(30), log29 = daysBefore(29);
    // One entry is 30 days old and one is 29 days old.
    writeText(delLog, log30 + log29);
    start();
    EXPECT_EQ(sync("exit 0\n"), 0);
    // Exit code 0 leaves the log exactly as it was.
    EXPECT_EQ(text(readFile(delLog)), log30 + log29);
    EXPECT_EQ(sync("exit 1\n"), 1);
    // After exit code 1 the 30-day entry is gone and the 29-day entry stays.
    EXPECT_EQ(text(readFile(delLog)), log29);
}

TEST_F(GoogleSync, TheCategoryFilterKeepsEventsFromGoogle) {
    writeCalendar({allDay("Standup", {7, 2, 2024}, "Business"), allDay("Birthday party", {7, 3, 2024}),
                   allDay("Tax return", {7, 4, 2024}, "Personal, Business")});
    setPreference("google", "gsync_type", 1);
    // Filter type 2 with "business" leaves out both Standup and "Personal, Business". So the match
    // ignores case and checks each listed category.
    setPreference("google", "gsync_catflttype", 2);
    setPreferenceText("google", "gsync_categories", "business");
    start();
    EXPECT_EQ(sync("sync\n"), 1);
    EXPECT_EQ(googleTitles(), (Names{"Birthday party"}));
    const std::string skipped = text(readFile(gsync + "LogAppend.txt"));
    EXPECT_NE(skipped.find("Skipped event due to category filter: Standup\n"), std::string::npos) << skipped;
    EXPECT_NE(skipped.find("Skipped event due to category filter: Tax return\n"), std::string::npos) << skipped;
    // The filter is changed while the program is closed. Filter type 1 then keeps only the
    // matching events.
    stop();
    setPreference("google", "gsync_catflttype", 1);
    start();
    EXPECT_EQ(sync("sync\n"), 1);
    // Since Tavrin overwrites Google, Birthday party, sent on the first run, is removed from
    // Google now.
    EXPECT_EQ(googleTitles(), (Names{"Standup", "Tax return"}));
}

TEST_F(GoogleSync, TheTimerStartsAnAutomaticSyncWithTheTestClock) {
    writeCalendar({allDay("Dentist", {7, 2, 2024})});
    // The test clock starts at the real time, so that nothing the calendar
    // holds lies in its future.
    SYSTEMTIME now;
    GetLocalTime(&now);
    auto clockText = [&](int plusMinutes) {
        FILETIME ft;
        SystemTimeToFileTime(&now, &ft);
        ULARGE_INTEGER u{{ft.dwLowDateTime, ft.dwHighDateTime}};
        // 600000000 is the number of 100 ns FILETIME units in one minute.
        u.QuadPart += ULONGLONG(plusMinutes) * 600000000ULL;
        ft = {u.LowPart, u.HighPart};
        SYSTEMTIME st;
        FileTimeToSystemTime(&ft, &st);
        char t[32];
        // The clock format is "YYYY-MM-DD HH:MM", the same one the Gmail test writes.
        std::snprintf(t, sizeof t, "%04d-%02d-%02d %02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute);
        return std::string(t);
    };
    writeText(clock, clockText(0));
    SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", clock.c_str());
    setPreference("google", "gsync_auto", 1);
    setPreference("google", "gsync_minutes", 5);
    // The scenario is written before start because this run is started by the timer, not by
    // sync().
    writeText(scenario, "exit 1\n");
    start();
    // Moving the clock forward by gsync_minutes, which is 5, sets off the automatic run with no
    // command posted.
    writeText(clock, clockText(5));
    EXPECT_EQ(waitForEnd(), 1);
    // The last field is 1 for a run started by the timer.
    EXPECT_NE(helperLog().find("start 3|" + cal + "|0|0|me@example.org|unused|1"), std::string::npos)
        << helperLog();
    // From the menu the same sync is marked as started by the user.
    EXPECT_EQ(sync("exit 1\n"), 1);
    EXPECT_NE(helperLog().find("|unused|0"), std::string::npos) << helperLog();
}

namespace {

struct FindControl {
    // FindControl carries the search into the callback: the wanted id, an optional caption, and
    // the window found.
    int id;
    const char* caption;
    HWND found;
};

BOOL CALLBACK findControl(HWND w, LPARAM lp) {
    auto* f = reinterpret_cast<FindControl*>(lp);
    char t[128] = {};
    GetWindowTextA(w, t, sizeof t);
    // A null caption matches any text. Captions longer than 127 characters are cut off before the
    // comparison.
    if (GetDlgCtrlID(w) == f->id && (!f->caption || std::strcmp(t, f->caption) == 0)) {
        f->found = w;
        // Returning FALSE stops the enumeration at the first match.
        return FALSE;
    }
    return TRUE;
}

// A control of the options sheet's pages by id and text.
HWND sheetControl(HWND sheet, int id, const char* caption) {
    FindControl f{id, caption, nullptr};
    // EnumChildWindows visits every descendant, so controls on the sheet's pages are found too.
    // found stays null when nothing matches.
    EnumChildWindows(sheet, findControl, LPARAM(&f));
    return f.found;
}

}  // namespace

#include "resources/dialogs/google_sync_ids.h"

TEST_F(GoogleSync, TheCommandSetsSyncUpOnTheSyncPageFirst) {
    writeCalendar({allDay("Dentist", {7, 2, 2024})});
    // With syncing off and no calendar or user set, the command first asks for setup.
    setPreference("google", "gsync_enable", 0);
    setPreferenceText("google", "gsync_cal", "");
    setPreferenceText("google", "gsync_user", "");
    writeText(scenario, "exit 1\n");
    start();
    PostMessageA(main, WM_COMMAND, cmd::GoogleSync, 0);
    MessageBoxInfo box = waitForMessageBox(*program, kWait);
    EXPECT_EQ(box.text, "Google sync options have not been specified yet.\nPress OK to set up the sync options.");
    ASSERT_TRUE(box.window);
    answer(box, IDOK);
    HWND sheet = waitForDialog(*program, "Options", kWait);
    ASSERT_TRUE(sheet);
    HWND enable = nullptr;
    // The test waits until the Sync page's checkbox can be found, because it may not exist yet
    // when the sheet first appears.
    ASSERT_TRUE(waitFor([&] { return (enable = sheetControl(sheet, IDC_GS_ENABLE, "&Enable Syncing with Google")) != nullptr; }, kWait));
    HWND email = sheetControl(sheet, IDC_GS_EMAIL, nullptr);
    ASSERT_TRUE(email);
    // The address field stays disabled until Enable is clicked.
    EXPECT_FALSE(IsWindowEnabled(email));
    SendMessageA(enable, BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(email));
    SendMessageA(email, WM_SETTEXT, 0, LPARAM("new@example.org"));
    // "Tavrin Overwrites Google" every 479 minutes is refused.
    SendMessageA(sheetControl(sheet, IDC_GS_TYPE_OVERWRITE, nullptr), BM_CLICK, 0, 0);
    SendMessageA(sheetControl(sheet, IDC_GS_AUTO, nullptr), BM_CLICK, 0, 0);
    HWND minutes = sheetControl(sheet, IDC_GS_MINUTES, nullptr);
    SendMessageA(minutes, WM_SETTEXT, 0, LPARAM("479"));
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    box = waitForMessageBox(*program, kWait);
    EXPECT_EQ(box.text, "For the \"Tavrin Overwrites Google\" sync type the minimum automatic sync frequency is "
                        "480 minutes (8 hours).");
    if (box.window) answer(box, IDOK);
    // The sheet has to be visible and enabled again before the minutes are corrected.
    ASSERT_TRUE(waitFor([&] { return IsWindowVisible(sheet) && IsWindowEnabled(sheet); }, kWait));
    SendMessageA(minutes, WM_SETTEXT, 0, LPARAM("480"));
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    // The sync goes on with what the page stored.
    EXPECT_EQ(waitForEnd(), 1);
    // The run uses what the sheet stored: type 1 and the new address.
    EXPECT_NE(helperLog().find("start 3|" + cal + "|1|0|new@example.org|unused|0"), std::string::npos)
        << helperLog();
    EXPECT_EQ(preferenceInt("google", "gsync_enable", 0), 1);
    EXPECT_EQ(preferenceInt("google", "gsync_minutes", 0), 480);
    // gsync_cal was cleared in this test and is now stored as the open calendar's path.
    EXPECT_EQ(preferenceText("google", "gsync_cal", ""), cal);
}

// "Advance&d..." on the Sync page: the dialog's choices reach the settings when
// the sheet is closed with OK, and the sync that follows runs with them.
TEST_F(GoogleSync, TheAdvancedOptionsAreStoredByTheSheetsOk) {
    writeCalendar({allDay("Dentist", {7, 2, 2024})});
    setPreference("google", "gsync_enable", 0);
    setPreference("google", "gsync_advopt", 5);   // skip uneditable repeats, midnight
    setPreferenceText("google", "gsync_cal", "");
    writeText(scenario, "exit 1\n");
    start();
    PostMessageA(main, WM_COMMAND, cmd::GoogleSync, 0);
    MessageBoxInfo box = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(box.window);
    answer(box, IDOK);
    HWND sheet = waitForDialog(*program, "Options", kWait);
    ASSERT_TRUE(sheet);
    HWND enable = nullptr;
    ASSERT_TRUE(waitFor([&] { return (enable = sheetControl(sheet, IDC_GS_ENABLE, "&Enable Syncing with Google")) != nullptr; }, kWait));
    // Enable is clicked first so that the address field accepts text.
    SendMessageA(enable, BM_CLICK, 0, 0);
    SendMessageA(sheetControl(sheet, IDC_GS_EMAIL, nullptr), WM_SETTEXT, 0, LPARAM("adv@example.org"));
    // The dialog is modal inside the sheet: its button is clicked by a posted message.
    PostMessageA(sheetControl(sheet, IDC_GS_ADVANCED, "Advance&d..."), BM_CLICK, 0, 0);
    HWND advanced = waitForDialog(*program, "Advanced Sync Options", kWait);
    ASSERT_TRUE(advanced);
    HWND skip = GetDlgItem(advanced, IDC_GSA_SKIP);
    HWND reference = GetDlgItem(advanced, IDC_GSA_REFERENCE);
    ASSERT_TRUE(skip && reference);
    // These starting choices come from the stored value 5.
    EXPECT_EQ(SendMessageA(skip, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(reference, CB_GETCURSEL, 0, 0), 1);   // "Midnight"
    // The test unchecks skip and selects the first reference entry.
    SendMessageA(skip, BM_CLICK, 0, 0);
    SendMessageA(reference, CB_SETCURSEL, 0, 0);                 // "5 PM"
    PostMessageA(advanced, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(advanced); }, kWait));
    // Nothing is stored before the sheet's OK.
    EXPECT_EQ(preferenceInt("google", "gsync_advopt", 0), 5);
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    EXPECT_EQ(waitForEnd(), 1);
    // No skipping, reminders of all-day events referred to 5 PM.
    EXPECT_EQ(preferenceInt("google", "gsync_advopt", 0), 2);
}
