// The whole Outlook sync path for native tests: the in-memory Outlook
// stand-in, the add-in's record operations with their record-ID table and
// change journal, the item tracker that journals Outlook-side edits between
// runs, and the sync engine working on a calendar file in a temporary folder.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "addin/change_journal.h"
#include "addin/item_tracker.h"
#include "addin/ole_date.h"
#include "addin/record_api.h"
#include "addin/record_id_table.h"
#include "common/calendar_file.h"
#include "common/event_table.h"
#include "conduit/conduit_calendar.h"
#include "conduit/sync_engine.h"
#include "standins/outlook/outlook_fake.h"
#include "support/test_env.h"

namespace tavrin::test {

class RecordingHost : public RecordApiHost {
public:
    std::vector<std::string> lines;
    // Sets *cancelFlag at the nth refresh of the status dialog (0 = never).
    int cancelAtRefresh = 0;
    int refreshes = 0;
    int32_t* cancelFlag = nullptr;
    void refreshStatus() override {
        ++refreshes;
        if (cancelFlag && cancelAtRefresh && refreshes == cancelAtRefresh) *cancelFlag = 1;
    }
    void log(const std::string& text) override { lines.push_back(text); }
    void outlookError(const std::string& location) override { lines.push_back("error " + location); }
};

// Files held in memory (no disk, no flushing, so that hundreds of runs stay
// quick), with the Nth faultable call failing (0 = none). Reads, writes,
// copies and removals count; existence checks do not.
class MemoryFileSystem : public FileSystem {
public:
    std::map<std::string, std::vector<uint8_t>> files;
    int failAtCall = 0;
    int calls = 0;
    std::vector<std::string> ops;   // every counted call, for diagnosis
    ReadResult readAll(const std::string& path, std::vector<uint8_t>& out) override {
        ops.push_back("read " + path);
        if (fails()) return ReadResult::Error;
        auto it = files.find(path);
        if (it == files.end()) return ReadResult::NotFound;
        out = it->second;
        return ReadResult::Ok;
    }
    bool writeAtomic(const std::string& path, const uint8_t* data, size_t size,
                     bool* openFailed) override {
        if (openFailed) *openFailed = false;
        ops.push_back("write " + path);
        if (fails()) return false;
        files[path].assign(data, data + size);
        return true;
    }
    bool exists(const std::string& path) override { return files.count(path) != 0; }
    bool isReadOnly(const std::string&) override { return false; }
    bool copyFile(const std::string& src, const std::string& dst, bool failIfExists) override {
        ops.push_back("copy " + src + " " + dst);
        if (fails()) return false;
        if (!files.count(src) || (failIfExists && files.count(dst))) return false;
        files[dst] = files[src];
        return true;
    }
    bool remove(const std::string& path) override {
        ops.push_back("remove " + path);
        if (fails()) return false;
        return files.erase(path) != 0;
    }
    std::vector<uint8_t> bytes(const std::string& path) const {
        auto it = files.find(path);
        return it == files.end() ? std::vector<uint8_t>{} : it->second;
    }

private:
    bool fails() { return ++calls == failAtCall; }
};

class ConduitHarness {
public:
    TestEnv env;
    MemoryFileSystem fs;
    struct InstallFs {
        InstallFs(FileSystem* f) { tavrin::env().fs = f; }
    } installFs{&fs};
    TempDir dir;
    standin::FakeOutlook outlook;
    std::shared_ptr<ol::Session> session = outlook.session();
    RecordIdTable ids;
    ChangeList changes;
    RecordingHost host;
    RecordApi api{*session, ids, changes, host};
    ConduitPaths paths = ConduitPaths::in(dir.path());
    SyncEngine engine{api, paths, NewEventDefaults{}};
    bool running = false;
    TrackingFiles files{dir.file("moddel.trk"), dir.file("current.trk"), dir.file("current_orig.trk")};
    std::unique_ptr<ItemTracker> tracker;
    char status[kStatusTextSize] = {};
    int32_t warnings = 0;

    ConduitHarness() {
        env.clock.set(3, 10, 2025, 9, 0);
        ids.startEmpty();
        api.journalPath = files.journal;
        ItemTracker::Hooks hooks;
        hooks.syncRunning = [this] { return running; };
        hooks.syncFolder = [this] { return folder(); };
        tracker = std::make_unique<ItemTracker>(files, hooks);
        ol::ItemsPtr items;
        folder()->getItems(items);
        items->advise(tracker.get());
    }

    ol::FolderPtr folder() {
        ol::FolderPtr f;
        session->getDefaultFolder(ol::kFolderCalendar, f);
        return f;
    }
    // What the add-in does around a run: the journal read in, the folder list
    // refreshed afterwards, the child list released.
    int32_t run(int32_t syncType, int32_t* cancel = nullptr) {
        changes.clear();
        int savedFault = fs.failAtCall;
        fs.failAtCall = 0;
        loadChangeList(files.journal, changes);
        fs.calls = 0;
        fs.ops.clear();
        fs.failAtCall = savedFault;
        running = true;
        int32_t r = engine.openConduit(status, &warnings, syncType, cancel);
        running = false;
        fs.failAtCall = 0;
        outlook.clearFaults();
        api.releaseChildList();
        writeCurrentList(folder().get(), files.current, nullptr);
        return r;
    }

    // The calendar file, read independently of the engine's reader.
    EventTable calendar() {
        EventTable t;
        std::vector<uint8_t> bytes = fs.bytes(paths.calendar);
        if (bytes.size() >= kHeaderSize) parseBody(bytes.data() + kHeaderSize, bytes.size() - kHeaderSize, t);
        return t;
    }
    void saveCalendarFile(const EventTable& t) { fs.files[paths.calendar] = serializeCalendar(t); }

    // Names of the calendar's visible events and of Outlook's appointments
    // (modified occurrences included), sorted, with repeats.
    std::vector<std::string> eventNames() {
        std::vector<std::string> out;
        for (const auto& s : calendar().events)
            if (!s.ev.isTombstone()) out.push_back(fieldText(s.ev.name));
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> appointmentNames() {
        std::vector<std::string> out;
        for (const auto& item : outlook.calendar().items) {
            out.push_back(item->data.subject);
            for (const auto& x : item->exceptions)
                if (!x.deleted) out.push_back(x.modified.subject);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string logText() {
        auto b = fs.bytes(paths.log);
        return std::string(b.begin(), b.end());
    }

    // Outlook-side edits through the object model, so the item events reach
    // the tracker as they would in Outlook.
    std::string addAppointment(const std::string& subject, const Date& d, int hour, int minutes) {
        ol::ItemsPtr items;
        folder()->getItems(items);
        ol::AppointmentPtr a;
        items->add(a);
        a->setSubject(subject);
        a->setStart(toOleDate(d, hour, 0));
        a->setEnd(toOleDate(d, hour, 0) + minutes / 1440.0);
        a->save();
        std::string id;
        a->getEntryId(id);
        return id;
    }
    ol::AppointmentPtr findAppointment(const std::string& subject) {
        for (const auto& item : outlook.calendar().items)
            if (item->data.subject == subject) return outlook.appointment(item);
        return nullptr;
    }
    void renameAppointment(const std::string& from, const std::string& to) {
        auto a = findAppointment(from);
        a->setSubject(to);
        a->save();
    }
    void deleteAppointment(const std::string& subject) { findAppointment(subject)->deleteItem(); }
};

// A one-time timed event as the program would create it.
inline StoredEvent timedEvent(const std::string& name, const Date& d, int hour, int minutes) {
    StoredEvent s;
    newEvent(s, d.month, d.day, d.year, hour * 60);
    setField(s.ev.name, name);
    s.ev.timed = 1;
    s.ev.startHour = hour;
    s.ev.startMinute = 0;
    s.ev.endHour = hour + minutes / 60;
    s.ev.endMinute = minutes % 60;
    markChanged(s.ev);
    return s;
}

inline int32_t addTo(EventTable& t, StoredEvent s) {
    s.ev.uniqueId = ++t.lastUniqueId;
    s.syncCounts();
    t.events.push_back(std::move(s));
    return t.count() - 1;
}

inline int32_t findByName(const EventTable& t, const std::string& name) {
    for (int32_t i = 0; i < t.count(); ++i)
        if (fieldText(t.events[size_t(i)].ev.name) == name) return i;
    return -1;
}

}  // namespace tavrin::test
