// The add-in as Outlook runs it, under Wine: regsvr32 registers a copy of the
// real hloaddin.dll, the stand-in host outlook_host.exe creates it by class
// ID, hands it the in-memory Outlook through IDispatch and clicks the buttons
// the add-in made. A click syncs through the real tvoutlcn.dll and tvnotif.dll
// while the real TavrinTest.exe runs on the same calendar.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/logic/commands.h"
#include "common/calendar_file.h"
#include "driver/driver.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

constexpr DWORD kWait = 30000;
constexpr int kListId = 20100;
constexpr char kBusyText[] = "Action not allowed while a Sync is in progress.";

std::vector<std::string> lines(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(f, line)) out.push_back(line);
    return out;
}

StoredEvent timedEvent(EventTable& t, const std::string& name, const Date& d, int hour) {
    StoredEvent s;
    newEvent(s, d.month, d.day, d.year, hour * 60);
    setField(s.ev.name, name);
    s.ev.timed = 1;
    s.ev.startHour = hour;
    s.ev.startMinute = 0;
    s.ev.endHour = hour + 1;
    s.ev.endMinute = 0;
    markChanged(s.ev);
    s.ev.uniqueId = ++t.lastUniqueId;
    s.syncCounts();
    return s;
}

class AddinHost : public ::testing::Test {
protected:
    void SetUp() override {
        setPreference("prompts", "askexit", 0);
        setPreference("prompts", "newversionfreq", 0);
        savedUse3xpath = preferenceInt("startup", "use3xpath", 0);
        // The add-in and the engine keep their files beside themselves.
        setPreference("startup", "use3xpath", 1);
        outlookDefaults();
        for (const char* dll : {HLOADDIN_DLL, TVOUTLCN_DLL, TVNOTIF_DLL}) {
            std::string from = windowsPath(dll);
            std::string name = from.substr(from.find_last_of('\\') + 1);
            ASSERT_TRUE(CopyFileA(from.c_str(), dir.file(name).c_str(), FALSE)) << name;
        }
        ASSERT_EQ(regsvr32("/s \"" + dir.file("hloaddin.dll") + "\""), 0);
        logSizeBefore = readFile(addinLogPath()).size();
    }
    // The add-in's own log in the per-user "Tavrin" folder.
    static std::string addinLogPath() {
        char appData[MAX_PATH] = {};
        SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, appData);
        return std::string(appData) + "\\Tavrin\\Tavrin_OAI.log";
    }
    void TearDown() override {
        if (program && program->running()) {
            EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
        }
        regsvr32("/u /s \"" + dir.file("hloaddin.dll") + "\"");
        setPreference("startup", "use3xpath", savedUse3xpath);
        // The prefix is shared: later programs find the add-in's settings at their defaults.
        outlookDefaults();
    }
    static void outlookDefaults() {
        setPreference("outlook", "stype", 1);
        setPreference("outlook", "autosync", 0);
        setPreference("outlook", "asyncmin", 10);
        setPreference("outlook", "commentmap", 0);
        setPreference("outlook", "catfiltertype", 0);
        setPreference("outlook", "catfiltercount", 0);
        setPreference("outlook", "catfilteroption", 1);
        setPreferenceText("outlook", "calendarid", "");
    }
    static int regsvr32(const std::string& arguments) {
        Process p("C:\\windows\\system32\\regsvr32.exe", arguments);
        return p.wait(kWait);
    }
    // Tavrin's calendar in the data folder: Dentist at 9:00 on 2 April 2027.
    void writeCalendar() {
        EventTable t;
        t.events.push_back(timedEvent(t, "Dentist", Date{4, 2, 2027}, 9));
        original = serializeCalendar(t);
        ASSERT_TRUE(writeFile(cal, original));
    }
    void startTavrin() {
        program = startOnCalendar(tavrinTestExe(), cal, main);
        ASSERT_TRUE(main);
        list = child(main, kListId);
        ASSERT_TRUE(list);
    }
    int rows() { return int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }
    // The engine's log of its runs, newest first.
    std::string engineLog() {
        std::vector<uint8_t> b = readFile(dir.file("ollog.txt"));
        return std::string(b.begin(), b.end());
    }
    std::unique_ptr<Process> startHost(const std::string& script) {
        std::ofstream(dir.file("script.txt"), std::ios::binary | std::ios::trunc) << script;
        return std::make_unique<Process>(windowsPath(OUTLOOK_HOST_EXE), "\"" + dir.file("script.txt") + "\"");
    }
    void expectAddRefused() {
        PostMessageA(main, WM_COMMAND, cmd::Add, 0);
        MessageBoxInfo box = waitForMessageBox(*program, kWait);
        ASSERT_TRUE(box.window);
        EXPECT_EQ(box.text, kBusyText);
        answer(box, IDOK);
        waitFor([&] { return !IsWindow(box.window); }, kWait);
    }

    ScratchFolder dir{"addin_host"};
    std::string cal = dir.file("mydata.bdy");
    std::vector<uint8_t> original;
    int savedUse3xpath = 0;
    size_t logSizeBefore = 0;
    std::unique_ptr<Process> program;
    HWND main = nullptr;
    HWND list = nullptr;
};

}  // namespace

// Outlook's version decides where the commands go: a newer Outlook gets three
// toolbar buttons and no menu items, an older one a single toolbar button and
// the three Tools menu items.
TEST_F(AddinHost, TheAddinPutsItsCommandsWhereOutlooksVersionHasThem) {
    struct Case {
        const char* version;
        std::vector<std::string> buttons;
    };
    const Case cases[] = {
        {"14.0.0.4760",
         {"Standard|Tavrin Sync|tv standard sync button|Synchronize Now|picture",
          "Standard|Tavrin Options|tv standard options button|Tavrin Options|none",
          "Standard|Tavrin Log|tv standard log button|Tavrin Log|none"}},
        {"11.0.0.8312",
         {"Standard|Tavrin|tv standard sync button|Synchronize Now|picture",
          "&Tools|Synchronize with &Tavrin|TavrinSync||none", "&Tools|Tavrin &Options...|TavrinOptions||none",
          "&Tools|View Tavrin &Log...|TavrinViewLog||none"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // The explorer appears only on the add-in's third try.
        auto host = startHost(std::string("version ") + c.version + "\nexplorer-missing 2\nload\nbuttons " +
                              dir.file("buttons.txt") + "\nunload\n");
        ASSERT_EQ(host->wait(kWait), 0);
        EXPECT_EQ(lines(dir.file("buttons.txt")), c.buttons);
    }
}

// The sync button runs a whole two-way sync through the real libraries while
// Tavrin runs: Tavrin refuses changes during the run and shows the synced
// events after it; the appointment made in Outlook meanwhile reaches Tavrin.
TEST_F(AddinHost, TheSyncButtonSyncsBothSidesWhileTavrinRefusesChanges) {
    writeCalendar();
    startTavrin();
    ASSERT_EQ(rows(), 1);
    std::string paused = dir.file("paused.txt"), resume = dir.file("resume.txt");
    auto host = startHost("version 14.0\n"
                          "appt Standup|2027-04-02 10:00|15\n"
                          "load\n"
                          "pause Count|" + paused + "|" + resume + "\n"
                          "click tv standard sync button\n"
                          "dump " + dir.file("outlook.txt") + "\n"
                          "unload\n");
    ASSERT_TRUE(waitFor([&] { return fileExists(paused); }, kWait)) << "the run never reached Outlook's items";
    expectAddRefused();
    EXPECT_EQ(readFile(cal), original);   // nothing written by Tavrin meanwhile
    ASSERT_TRUE(writeFile(resume, {}));
    ASSERT_EQ(host->wait(kWait * 2), 0);

    EXPECT_EQ(eventNamesIn(cal), (std::vector<std::string>{"Dentist", "Standup"})) << engineLog();
    EXPECT_EQ(lines(dir.file("outlook.txt")),
              (std::vector<std::string>{"Standup|2027-04-02 10:00|2027-04-02 10:15||",
                                        "Dentist|2027-04-02 09:00|2027-04-02 10:00||"}));
    // Tavrin reloaded the synced calendar and takes changes again.
    EXPECT_TRUE(waitFor([&] { return rows() == 2; }, kWait));
    PostMessageA(main, WM_COMMAND, cmd::Add, 0);
    HWND editor = waitForDialogStartingWith(*program, "Event Information", kWait);
    EXPECT_TRUE(editor);
    if (editor) PostMessageA(editor, WM_COMMAND, IDCANCEL, 0);
    waitFor([&] { return !IsWindow(editor); }, kWait);
    // The add-in's log (level 1) has the run's first and last line, each stamped.
    std::vector<uint8_t> log = readFile(addinLogPath());
    std::string added(log.begin() + std::min(log.size(), logSizeBefore), log.end());
    size_t started = added.find(": Started sync_2way.\n");
    size_t finished = added.find(": Finished sync_2way.\n");
    EXPECT_NE(started, std::string::npos) << added;
    EXPECT_NE(finished, std::string::npos) << added;
    EXPECT_LT(started, finished);
    EXPECT_EQ(added.find("OnStartupComplete"), std::string::npos) << "trace lines need level 2";
}

// Outlook dies in the middle of a run: Tavrin notices the lost peer, takes
// changes again and the calendar is the one from before the run.
TEST_F(AddinHost, KillingTheHostMidSyncLeavesTavrinUsableAndTheCalendarIntact) {
    writeCalendar();
    startTavrin();
    std::string paused = dir.file("paused.txt");
    auto host = startHost("version 14.0\n"
                          "appt Standup|2027-04-02 10:00|15\n"
                          "load\n"
                          "pause Count|" + paused + "\n"
                          "click tv standard sync button\n");
    ASSERT_TRUE(waitFor([&] { return fileExists(paused); }, kWait));
    expectAddRefused();
    host->kill();
    EXPECT_EQ(host->wait(kWait), 99);   // the driver's kill code
    // Tavrin's timer clears the flag of the vanished peer.
    HWND editor = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            PostMessageA(main, WM_COMMAND, cmd::Add, 0);
            editor = waitForDialogStartingWith(*program, "Event Information", 1500);
            if (editor) return true;
            MessageBoxInfo box = waitForMessageBox(*program, 1500);
            if (box.window) answer(box, IDOK);
            return false;
        },
        kWait));
    PostMessageA(editor, WM_COMMAND, IDCANCEL, 0);
    waitFor([&] { return !IsWindow(editor); }, kWait);
    EXPECT_EQ(eventNamesIn(cal), std::vector<std::string>{"Dentist"});
    EXPECT_EQ(rows(), 1);
}

namespace {

std::string controlText(HWND control) {
    char buf[512] = {};
    SendMessageA(control, WM_GETTEXT, sizeof buf, LPARAM(buf));
    return buf;
}

}  // namespace

// The Options dialog: minutes outside 1..999 keep it open with its message;
// picking a mail folder is refused and the picker asked again; OK saves every
// setting, and another calendar folder drops the completed-run mark so that
// the next two-way sync pairs by content.
TEST_F(AddinHost, TheOptionsDialogChecksItsFieldsAndSavesEverySetting) {
    setPreference("outlook", "asyncmin", 10);
    setPreferenceText("outlook", "calendarid", "");
    ASSERT_TRUE(writeFile(dir.file("lastout.snc"), {'1'}));
    auto host = startHost("version 14.0\n"
                          "folder Inbox|IPM.Note\n"
                          "folder Team|IPM.Appointment\n"
                          "load\n"
                          "pick Inbox|Team\n"
                          "click tv standard options button\n"
                          "unload\n");
    HWND dialog = waitForDialog(*host, "Tavrin Options", kWait);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(controlText(GetDlgItem(dialog, 1010)), "Calendar");
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1001), UINT(BST_CHECKED));   // two-way

    for (const char* minutes : {"0", "1000"}) {
        SetDlgItemTextA(dialog, 1005, minutes);
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        MessageBoxInfo box = waitForMessageBox(*host, kWait);
        ASSERT_TRUE(box.window) << minutes;
        EXPECT_EQ(box.text, "Please set automatic sync to within 1 and 999 minutes");
        EXPECT_EQ(box.caption, "Tavrin Add-In for Outlook");
        answer(box, IDOK);
        waitFor([&] { return !IsWindow(box.window); }, kWait);
        EXPECT_TRUE(IsWindow(dialog));
    }

    // Change...: the mail folder is refused, the picker comes again and the calendar is taken.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(1011, BN_CLICKED), LPARAM(GetDlgItem(dialog, 1011)));
    MessageBoxInfo refused = waitForMessageBox(*host, kWait);
    ASSERT_TRUE(refused.window);
    EXPECT_EQ(refused.text, "Please pick a Folder containing Calendar Items");
    answer(refused, IDOK);
    EXPECT_TRUE(waitFor([&] { return controlText(GetDlgItem(dialog, 1010)) == "Team"; }, kWait));

    SetDlgItemTextA(dialog, 1005, "25");
    SendMessageA(GetDlgItem(dialog, 1004), BM_CLICK, 0, 0);   // automatic sync on
    SendMessageA(GetDlgItem(dialog, 1003), BM_CLICK, 0, 0);   // Outlook overwrites Tavrin
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    ASSERT_EQ(host->wait(kWait), 0);

    EXPECT_EQ(preferenceText("outlook", "asyncmin", "?"), "25");
    EXPECT_EQ(preferenceText("outlook", "autosync", "?"), "1");
    EXPECT_EQ(preferenceText("outlook", "stype", "?"), "3");
    EXPECT_NE(preferenceText("outlook", "calendarid", ""), "");
    EXPECT_EQ(preferenceText("outlook", "catfiltercount", "?"), "0");
    EXPECT_FALSE(fileExists(dir.file("lastout.snc")));
}

// Map Fields saves at once, even when the Options dialog is cancelled after it.
TEST_F(AddinHost, MapFieldsSavesItsChoiceEvenWhenOptionsIsCancelled) {
    setPreference("outlook", "commentmap", 0);
    setPreference("outlook", "asyncmin", 10);
    auto host = startHost("version 14.0\nload\nclick tv standard options button\nunload\n");
    HWND options = waitForDialog(*host, "Tavrin Options", kWait);
    ASSERT_TRUE(options);
    SetDlgItemTextA(options, 1005, "42");
    PostMessageA(options, WM_COMMAND, MAKEWPARAM(1008, BN_CLICKED), LPARAM(GetDlgItem(options, 1008)));
    HWND map = waitForDialog(*host, "Map Fields", kWait);
    ASSERT_TRUE(map);
    EXPECT_EQ(IsDlgButtonChecked(map, 1020), UINT(BST_CHECKED));   // Location
    SendMessageA(GetDlgItem(map, 1021), BM_CLICK, 0, 0);      // Body
    PostMessageA(map, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(map); }, kWait));
    PostMessageA(options, WM_COMMAND, IDCANCEL, 0);
    ASSERT_EQ(host->wait(kWait), 0);
    EXPECT_EQ(preferenceText("outlook", "commentmap", "?"), "1");
    EXPECT_EQ(preferenceText("outlook", "asyncmin", "?"), "10");
}

// Automatic sync: with autosync on and one minute between runs, the add-in's
// one-second timer starts a run by itself once a minute has passed since
// start-up; Tavrin then shows what came from Outlook.
TEST_F(AddinHost, TheTimerSyncsByItselfOnceTheMinutesHavePassed) {
    setPreference("outlook", "autosync", 1);
    setPreference("outlook", "asyncmin", 1);
    writeCalendar();
    startTavrin();
    auto host = startHost("version 14.0\n"
                          "appt Standup|2027-04-02 10:00|15\n"
                          "load\n"
                          "pump 75000\n"
                          "dump " + dir.file("outlook.txt") + "\n"
                          "unload\n");
    ASSERT_EQ(host->wait(kWait * 4), 0);
    EXPECT_EQ(eventNamesIn(cal), (std::vector<std::string>{"Dentist", "Standup"}));
    EXPECT_EQ(lines(dir.file("outlook.txt")).size(), 2u);
    EXPECT_TRUE(waitFor([&] { return rows() == 2; }, kWait));
}

// Category Filter: a name added through Category Name joins the sorted list,
// Edit and Delete wait for a selection, and OK saves the list, its type and
// option at once.
TEST_F(AddinHost, TheCategoryFilterSavesItsSortedListTypeAndOption) {
    setPreference("outlook", "catfiltertype", 0);
    setPreference("outlook", "catfiltercount", 1);
    setPreferenceText("outlook", "catfilter0", "Personal");
    setPreference("outlook", "catfilteroption", 1);
    auto host = startHost("version 14.0\nload\nclick tv standard options button\nunload\n");
    HWND options = waitForDialog(*host, "Tavrin Options", kWait);
    ASSERT_TRUE(options);
    PostMessageA(options, WM_COMMAND, MAKEWPARAM(1009, BN_CLICKED), LPARAM(GetDlgItem(options, 1009)));
    HWND filter = waitForDialog(*host, "Category Filter", kWait);
    ASSERT_TRUE(filter);
    HWND list = GetDlgItem(filter, 1032);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(filter, 1034)));   // Edit
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(filter, 1035)));   // Delete

    for (const char* name : {"Work", "Birthdays", ""}) {
        PostMessageA(filter, WM_COMMAND, MAKEWPARAM(1033, BN_CLICKED), LPARAM(GetDlgItem(filter, 1033)));
        HWND editor = waitForDialog(*host, "Category Name", kWait);
        ASSERT_TRUE(editor) << name;
        // The name takes at most 29 characters.
        EXPECT_EQ(SendMessageA(GetDlgItem(editor, 1038), EM_GETLIMITTEXT, 0, 0), 29);
        SetDlgItemTextA(editor, 1038, name);
        PostMessageA(editor, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(waitFor([&] { return !IsWindow(editor); }, kWait));
    }
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);   // the empty name is not added
    SendMessageA(GetDlgItem(filter, 1031), BM_CLICK, 0, 0);   // include
    SendMessageA(GetDlgItem(filter, 1036), BM_CLICK, 0, 0);   // filter the entire event
    PostMessageA(filter, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(filter); }, kWait));
    PostMessageA(options, WM_COMMAND, IDCANCEL, 0);
    ASSERT_EQ(host->wait(kWait), 0);

    EXPECT_EQ(preferenceText("outlook", "catfiltertype", "?"), "1");
    EXPECT_EQ(preferenceText("outlook", "catfilteroption", "?"), "0");
    EXPECT_EQ(preferenceText("outlook", "catfiltercount", "?"), "3");
    EXPECT_EQ(preferenceText("outlook", "catfilter0", "?"), "Birthdays");
    EXPECT_EQ(preferenceText("outlook", "catfilter1", "?"), "Personal");
    EXPECT_EQ(preferenceText("outlook", "catfilter2", "?"), "Work");
}

// The log button shows the engine's log with Windows line ends; without a log
// the user is told so and no dialog stays open.
TEST_F(AddinHost, TheLogButtonShowsTheEnginesLogOrSaysItIsMissing) {
    ASSERT_TRUE(writeFile(dir.file("ollog.txt"), {'O', 'n', 'e', '\n', 'T', 'w', 'o', '\r', '\n', 'x', '\n'}));
    auto host = startHost("version 14.0\nload\nclick tv standard log button\nclick tv standard log button\nunload\n");
    HWND dialog = waitForDialog(*host, "Sync Log", kWait);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(controlText(GetDlgItem(dialog, 1060)), "One\r\nTwo\r\nx\r\n");
    // The log file goes before the second click.
    DeleteFileA(dir.file("ollog.txt").c_str());
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    MessageBoxInfo box = waitForMessageBox(*host, kWait);
    ASSERT_TRUE(box.window);
    EXPECT_EQ(box.text, "Log file could not be found, or could not be opened");
    EXPECT_EQ(box.caption, "Tavrin Add-In for Outlook");
    answer(box, IDOK);
    EXPECT_EQ(host->wait(kWait), 0);
}

// Outlook's item events between two runs: an appointment added, one renamed
// and one deleted in Outlook are journalled by the add-in's item sink (one
// line each: the entry ID, changed, deleted) and reach Tavrin on the next
// sync, which leaves the journal empty again.
TEST_F(AddinHost, ItemEventsAreJournalledAndReachTavrinOnTheNextSync) {
    writeCalendar();
    startTavrin();
    std::string journalled = dir.file("journalled.txt"), go = dir.file("go.txt");
    auto host = startHost("version 14.0\n"
                          "appt Standup|2027-04-02 10:00|15\n"
                          "appt Lunch|2027-04-02 12:00|60\n"
                          "load\n"
                          "click tv standard sync button\n"
                          "add Review|2027-04-03 14:00|30\n"
                          "edit Standup|Standup moved\n"
                          "ids " + dir.file("ids.txt") + "\n"
                          "delete Lunch\n"
                          "signal " + journalled + "\n"
                          "waitfile " + go + "\n"
                          "click tv standard sync button\n"
                          "dump " + dir.file("outlook.txt") + "\n"
                          "unload\n");
    ASSERT_TRUE(waitFor([&] { return fileExists(journalled); }, kWait * 2)) << engineLog();
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    // The first run brought both appointments over and emptied the journal.
    EXPECT_EQ(sorted(eventNamesIn(cal)), (std::vector<std::string>{"Dentist", "Lunch", "Standup"}));

    std::string review, standup, lunch;
    for (const std::string& line : lines(dir.file("ids.txt"))) {
        size_t bar = line.find('|');
        ASSERT_NE(bar, std::string::npos) << line;
        std::string subject = line.substr(0, bar), id = line.substr(bar + 1);
        ASSERT_FALSE(id.empty()) << subject;
        if (subject == "Review") review = id;
        if (subject == "Standup moved") standup = id;
        if (subject == "Lunch") lunch = id;
    }
    ASSERT_FALSE(review.empty());
    ASSERT_FALSE(standup.empty());
    ASSERT_FALSE(lunch.empty());
    EXPECT_EQ(lines(dir.file("moddel.trk")),
              (std::vector<std::string>{review + "\t1\t0", standup + "\t1\t0", lunch + "\t0\t1"}));
    // Nothing reached Tavrin yet.
    EXPECT_EQ(sorted(eventNamesIn(cal)), (std::vector<std::string>{"Dentist", "Lunch", "Standup"}));

    ASSERT_TRUE(writeFile(go, {}));
    ASSERT_EQ(host->wait(kWait * 2), 0);
    EXPECT_EQ(sorted(eventNamesIn(cal)), (std::vector<std::string>{"Dentist", "Review", "Standup moved"}))
        << engineLog();
    EXPECT_EQ(sorted(lines(dir.file("outlook.txt"))),
              (std::vector<std::string>{"Dentist|2027-04-02 09:00|2027-04-02 10:00||",
                                        "Review|2027-04-03 14:00|2027-04-03 14:30||",
                                        "Standup moved|2027-04-02 10:00|2027-04-02 10:15||"}));
    EXPECT_FALSE(fileExists(dir.file("moddel.trk")));
    EXPECT_TRUE(waitFor([&] { return rows() == 3; }, kWait));
}

// The MAPI session: at start-up the add-in logs on through MAPI32's entry at
// ordinal 11 with an empty profile and password and no flags, holds the
// session while Outlook runs and releases it at shutdown. A refused logon is
// written to the add-in's log and the add-in works on: its buttons are there.
TEST_F(AddinHost, TheAddinHoldsAMapiSessionUntilShutdownAndGoesOnWithoutOne) {
    struct Case {
        const char* result;   // the stand-in's answer, empty for success
        std::vector<std::string> whileLoaded, afterUnload;
        const char* logLine;
    };
    const std::string logon = "logonex profile= password=empty flags=0";
    const Case cases[] = {
        {"", {logon}, {logon, "session released"}, nullptr},
        {"0x80040111", {logon}, {logon}, ": MAPI logon failed: 0x80040111.\n"},
    };
    // The host runs from the scratch folder with the stand-in beside it as
    // MAPI32.DLL, which a DLL override for the host alone makes Wine load
    // instead of its own.
    std::string hostExe = dir.file("outlook_host.exe");
    ASSERT_TRUE(CopyFileA(windowsPath(OUTLOOK_HOST_EXE).c_str(), hostExe.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(windowsPath(MAPI32_STANDIN_DLL).c_str(), dir.file("MAPI32.DLL").c_str(), FALSE));
    const char* overrideKey = "Software\\Wine\\AppDefaults\\outlook_host.exe\\DllOverrides";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, overrideKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "mapi32", 0, REG_SZ, reinterpret_cast<const BYTE*>("native"), 7);
    RegCloseKey(key);
    std::string mapiLog = dir.file("mapi.txt");
    SetEnvironmentVariableA("TAVRIN_MAPI_LOG", mapiLog.c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        DeleteFileA(mapiLog.c_str());
        size_t logSize = readFile(addinLogPath()).size();
        SetEnvironmentVariableA("TAVRIN_MAPI_LOGONEX_RESULT", *c.result ? c.result : nullptr);
        std::string loaded = dir.file("loaded.txt"), go = dir.file("go.txt");
        DeleteFileA(loaded.c_str());
        DeleteFileA(go.c_str());
        std::ofstream(dir.file("script.txt"), std::ios::binary | std::ios::trunc)
            << "version 14.0\nload\nbuttons " << dir.file("buttons.txt") << "\nsignal " << loaded
            << "\nwaitfile " << go << "\nunload\n";
        Process host(hostExe, "\"" + dir.file("script.txt") + "\"");
        ASSERT_TRUE(waitFor([&] { return fileExists(loaded); }, kWait));
        EXPECT_EQ(lines(mapiLog), c.whileLoaded);
        EXPECT_EQ(lines(dir.file("buttons.txt")).size(), 3u);
        ASSERT_TRUE(writeFile(go, {}));
        ASSERT_EQ(host.wait(kWait), 0);
        EXPECT_EQ(lines(mapiLog), c.afterUnload);
        std::vector<uint8_t> log = readFile(addinLogPath());
        std::string added(log.begin() + std::min(log.size(), logSize), log.end());
        if (c.logLine) EXPECT_NE(added.find(c.logLine), std::string::npos) << added;
        else EXPECT_EQ(added.find("MAPI logon failed"), std::string::npos) << added;
    }
    RegDeleteKeyA(HKEY_CURRENT_USER, overrideKey);
    SetEnvironmentVariableA("TAVRIN_MAPI_LOG", nullptr);
    SetEnvironmentVariableA("TAVRIN_MAPI_LOGONEX_RESULT", nullptr);
}

// An older installation kept its calendar beside the libraries: at start-up
// the add-in moves it into the per-user data folder once, keeping a copy in
// "olddata", and marks the move done so that a later start leaves the
// program folder alone.
TEST_F(AddinHost, TheAddinMovesTheOldCalendarIntoTheDataFolderOnce) {
    int savedMoved = preferenceInt("startup", "movedoldfiles", 0);
    setPreference("startup", "use3xpath", 0);
    setPreference("startup", "movedoldfiles", 0);
    char appData[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, appData), S_OK);
    std::string userFolder = std::string(appData) + "\\Tavrin";
    CreateDirectoryA(userFolder.c_str(), nullptr);
    std::string userCalendar = userFolder + "\\mydata.bdy", aside = userFolder + "\\mydata.bdy.aside";
    bool hadCalendar = fileExists(userCalendar);
    if (hadCalendar) ASSERT_TRUE(MoveFileExA(userCalendar.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING));

    writeCalendar();   // the old calendar, beside hloaddin.dll
    auto host = startHost("version 14.0\nload\nunload\n");
    EXPECT_EQ(host->wait(kWait), 0);
    EXPECT_EQ(readFile(userCalendar), original);
    EXPECT_FALSE(fileExists(cal));
    EXPECT_EQ(readFile(dir.file("olddata\\mydata.bdy")), original);
    EXPECT_EQ(preferenceInt("startup", "movedoldfiles", 0), 1);

    // Once only: a calendar that appears there later stays where it is.
    std::vector<uint8_t> moved = readFile(userCalendar);
    ASSERT_TRUE(writeFile(cal, {'x'}));
    host = startHost("version 14.0\nload\nunload\n");
    EXPECT_EQ(host->wait(kWait), 0);
    EXPECT_EQ(readFile(cal), std::vector<uint8_t>{'x'});
    EXPECT_EQ(readFile(userCalendar), moved);

    DeleteFileA(userCalendar.c_str());
    if (hadCalendar) MoveFileExA(aside.c_str(), userCalendar.c_str(), MOVEFILE_REPLACE_EXISTING);
    setPreference("startup", "movedoldfiles", savedMoved);
}
