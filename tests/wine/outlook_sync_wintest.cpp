// The two Outlook sync libraries loaded for real: hloaddin.dll (the add-in's
// record exports and its sync call) brings in tvoutlcn.dll (the engine), and
// each run goes through OpenConduit and the nine record exports across the
// two libraries, against the in-memory Outlook of this test.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "addin/change_journal.h"
#include "addin/ole_date.h"
#include "app/settings/pref_backend.h"
#include "app/settings/pref_store.h"
#include "common/calendar_file.h"
#include "common/event_table.h"
#include "standins/outlook/outlook_fake.h"

using namespace tavrin;

namespace {

using RunSync = int (*)(void*, const char*, int, char*, int*, const int*);

// Turns a path as the build machine sees it into one Windows can open under Wine: a leading '/'
// gets Wine's Z: drive, and every '/' becomes '\'. For example, "/build/lib/hloaddin.dll" becomes
// "Z:\build\lib\hloaddin.dll". A relative path only has its slashes turned.
std::string winPath(const std::string& unixPath) {
    // The build passes the libraries' paths as seen by the build machine.
    char out[MAX_PATH] = {};
    std::string p = unixPath;
    // Only absolute Unix paths get the Z: prefix, so a path that is already a Windows path keeps
    // its drive.
    if (!p.empty() && p[0] == '/') p = "Z:" + p;
    std::replace(p.begin(), p.end(), '/', '\\');
    // lstrcpynA cuts the result to MAX_PATH - 1 characters, so a longer path comes back truncated
    // rather than overflowing.
    lstrcpynA(out, p.c_str(), MAX_PATH);
    return out;
}

// A file that cannot be opened gives an empty vector, so eventNames and logText see nothing
// instead of failing.
std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}
// Truncates any earlier content, so the file holds exactly these bytes. Write errors are not
// reported.
void writeBytes(const std::string& path, const std::vector<uint8_t>& b) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Builds a one-hour timed event that starts at the given hour and marks it changed. For hour 14,
// newEvent gets 840 minutes, and the event runs from 14 to 15.
StoredEvent timedEvent(const std::string& name, const Date& d, int hour) {
    StoredEvent s;
    newEvent(s, d.month, d.day, d.year, hour * 60);
    setField(s.ev.name, name);
    s.ev.timed = 1;
    s.ev.startHour = hour;
    s.ev.endHour = hour + 1;
    markChanged(s.ev);
    return s;
}

// Takes its argument by value and sorts the copy, so tests compare name sets without depending on
// the order of the file or of Outlook.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Gives each test its own temp folder holding copies of the three libraries. It forces the
// use3xpath setting to 1 so the engine works in that folder, and it loads the add-in from there.
// TearDown undoes all of this. The in-memory Outlook in outlook_ keeps its calendar for the whole
// test, so later runs see earlier changes.
class OutlookSyncLibraries : public ::testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        // The process id in the folder name keeps concurrent test processes apart.
        folder_ = std::string(temp) + "tavrin-olsync-" + std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryA(folder_.c_str(), nullptr);
        // FALSE lets a copy overwrite one left behind by an earlier run.
        ASSERT_TRUE(CopyFileA(winPath(HLOADDIN_DLL).c_str(), (folder_ + "hloaddin.dll").c_str(), FALSE));
        ASSERT_TRUE(CopyFileA(winPath(TVOUTLCN_DLL).c_str(), (folder_ + "tvoutlcn.dll").c_str(), FALSE));
        ASSERT_TRUE(CopyFileA(winPath(TVNOTIF_DLL).c_str(), (folder_ + "tvnotif.dll").c_str(), FALSE));
        // The engine keeps its files beside itself while this setting is 1.
        prefStore() = PrefStore(makeRegistryBackend(), nullptr);
        // Saved so that TearDown can put the user's registry value back.
        savedUse3xpath_ = prefStore().ReadPrefInt("startup", "use3xpath", 0);
        ASSERT_TRUE(prefStore().WritePrefInt("startup", "use3xpath", 1));
        // LOAD_WITH_ALTERED_SEARCH_PATH makes the loader look for hloaddin.dll's dependencies in
        // its own folder, so it picks up the copied tvoutlcn.dll.
        module_ = LoadLibraryExA((folder_ + "hloaddin.dll").c_str(), nullptr,
                                 LOAD_WITH_ALTERED_SEARCH_PATH);
        ASSERT_NE(module_, nullptr) << GetLastError();
        runSync_ = reinterpret_cast<RunSync>(GetProcAddress(module_, "HlRunSync"));
        ASSERT_NE(runSync_, nullptr);
    }
    // Deletes only the files named here. RemoveDirectoryA then fails quietly if a run left
    // anything else in the folder.
    void TearDown() override {
        if (module_) FreeLibrary(module_);
        prefStore().WritePrefInt("startup", "use3xpath", savedUse3xpath_);
        for (const char* f : {"hloaddin.dll", "tvoutlcn.dll", "tvnotif.dll", "mydata.bdy", "mydata.bdy.olback",
                              "lastout.snc", "ollog.txt", "eid.lut", "moddel.trk"})
            DeleteFileA((folder_ + f).c_str());
        RemoveDirectoryA(folder_.c_str());
    }

    // Calls HlRunSync with the fake session, the folder, the sync type, a status buffer, the
    // warnings output and a pointer to the cancel flag. warnings starts at -1, so the check fails
    // if the library never sets it. A cancelled run must report 1, any other run 0.
    int run(int syncType, int cancel = 0) {
        char status[512] = {};
        int warnings = -1;
        int r = runSync_(outlook_.session().get(), folder_.c_str(), syncType, status, &warnings, &cancel);
        EXPECT_EQ(warnings, cancel ? 1 : 0) << logText();
        return r;
    }
    std::vector<std::string> eventNames() {
        EventTable t;
        auto b = readBytes(folder_ + "mydata.bdy");
        // A file no longer than the header is treated as an empty calendar.
        if (b.size() > kHeaderSize) parseBody(b.data() + kHeaderSize, b.size() - kHeaderSize, t);
        std::vector<std::string> out;
        for (const auto& s : t.events)
            if (!s.ev.isTombstone()) out.push_back(fieldText(s.ev.name));
        return sorted(out);
    }
    std::vector<std::string> appointmentNames() {
        std::vector<std::string> out;
        for (const auto& item : outlook_.calendar().items) out.push_back(item->data.subject);
        return sorted(out);
    }
    std::string logText() {
        auto b = readBytes(folder_ + "ollog.txt");
        return std::string(b.begin(), b.end());
    }

    std::string folder_;
    HMODULE module_ = nullptr;
    RunSync runSync_ = nullptr;
    int32_t savedUse3xpath_ = 0;
    standin::FakeOutlook outlook_;
};

}  // namespace

// Four runs share the folder and the fake Outlook, so each step depends on the files and
// appointments the previous one left.
TEST_F(OutlookSyncLibraries, ATwoWaySyncAndAFastSyncThroughTheExports) {
    const Date day{4, 2, 2025};
    EventTable t;
    for (const char* name : {"Dentist", "Review"}) {
        // Dentist is at 9 and Review at 14, so the two events and the 10:00 stand-up do not
        // collide.
        StoredEvent s = timedEvent(name, day, std::string(name) == "Dentist" ? 9 : 14);
        // Ids come from the table's counter so that lastUniqueId stays at least the highest id
        // written.
        s.ev.uniqueId = ++t.lastUniqueId;
        s.syncCounts();
        t.events.push_back(s);
    }
    writeBytes(folder_ + "mydata.bdy", serializeCalendar(t));
    standin::AppointmentData a;
    a.subject = "Standup";
    a.start = toOleDate(day, 10, 0);
    a.end = toOleDate(day, 10, 15);
    // The pointer is kept so that the second run can rename this same appointment.
    auto standup = outlook_.addAppointment(outlook_.calendar(), a);

    // First run: no completed-run mark, so a slow sync joins both sides.
    ASSERT_EQ(run(1), 0) << logText();
    std::vector<std::string> all{"Dentist", "Review", "Standup"};
    EXPECT_EQ(eventNames(), all);
    EXPECT_EQ(appointmentNames(), all);
    auto mark = readBytes(folder_ + "lastout.snc");
    // A completed run leaves exactly the text "1".
    EXPECT_EQ(std::string(mark.begin(), mark.end()), "1");
    // rfind from position 0 only matches at the start, which checks that the newest log entry
    // comes first.
    EXPECT_EQ(logText().rfind("Outlook sync started (", 0), 0u) << logText();
    EXPECT_GT(readBytes(folder_ + "eid.lut").size(), 12u);   // the add-in saved its table

    // Outlook renames the stand-up; the add-in's journal says so. The next
    // run is a fast sync that brings the change in.
    standup->data.subject = "Standup (moved)";
    writeBytes(folder_ + "moddel.trk",
               [&] {
                   std::string line = changedJournalLine(standup->data.entryId);
                   return std::vector<uint8_t>(line.begin(), line.end());
               }());
    ASSERT_EQ(run(1), 0) << logText();
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"Dentist", "Review", "Standup (moved)"}));
    // The journal file is consumed, which means deleted, by the fast sync.
    EXPECT_EQ(GetFileAttributesA((folder_ + "moddel.trk").c_str()), INVALID_FILE_ATTRIBUTES);
    std::string log = logText();
    // Searching from offset 10 skips the first entry, so a match proves that a second "started"
    // line exists.
    EXPECT_NE(log.find("Outlook sync started", 10), std::string::npos);   // two runs, newest first

    // A run cancelled at its first write puts the calendar back.
    {
        EventTable edited;
        auto b = readBytes(folder_ + "mydata.bdy");
        ASSERT_TRUE(parseBody(b.data() + kHeaderSize, b.size() - kHeaderSize, edited));
        // Renames the first event and marks it changed, so the next run has a change to write to
        // Outlook.
        setField(edited.events[0].ev.name, "Edited");
        markChanged(edited.events[0].ev);
        std::vector<uint8_t> before = serializeCalendar(edited);
        writeBytes(folder_ + "mydata.bdy", before);
        // Cancel flag 1 makes the run fail, and run() expects one warning.
        EXPECT_NE(run(1, 1), 0);
        // The calendar file is restored byte for byte, and no completed-run mark is left.
        EXPECT_EQ(readBytes(folder_ + "mydata.bdy"), before);
        EXPECT_EQ(GetFileAttributesA((folder_ + "lastout.snc").c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(logText().rfind("Outlook sync started", 0), 0u);
        EXPECT_NE(logText().find("Sync cancelled ["), std::string::npos) << logText();
        // What reached Outlook before the cancel stays there.
        EXPECT_EQ(appointmentNames(), (std::vector<std::string>{"Edited", "Review", "Standup (moved)"}));
    }

    // Outlook overwrites Tavrin.
    writeBytes(folder_ + "mydata.bdy", serializeCalendar(EventTable{}));
    // An empty calendar on the Tavrin side plus type 3 must refill it entirely from Outlook.
    ASSERT_EQ(run(3), 0) << logText();
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"Edited", "Review", "Standup (moved)"}));
}
