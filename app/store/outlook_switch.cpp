/*
 * Switches Outlook sync off for a calendar by clearing Outlook record IDs, deleting Outlook
 * tombstone events and removing the conduit's snapshot files, and reports what it did in an
 * OutlookSwitchOff; the start-up check derives the data folder from the calendar path.
 */
#include "app/store/outlook_switch.h"

#include "common/env.h"

namespace tavrin {

const char* const kOutlookSnapshotFiles[2] = {"lasthh.snc", "lastout.snc"};

// An empty folder yields the bare name, and a folder ending in a separator gets the name appended
// directly; otherwise the separator is a backslash if the folder contains one anywhere, else a
// slash, e.g. folder C:\data and name x give C:\data\x.
std::string pathInFolder(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    char last = folder.back();
    if (last == '\\' || last == '/') return folder + name;
    char separator = folder.find('\\') != std::string::npos ? '\\' : '/';
    return folder + separator + name;
}

OutlookSwitchOff switchOutlookSyncOff(EventTable& table, const std::string& dataFolder) {
    return switchOutlookSyncOff(table, dataFolder,
                                settingInt("conduit", "outinst", 0) == 1 &&
                                    settingInt("conduit", "outen", 1) == 1);
}

OutlookSwitchOff switchOutlookSyncOff(EventTable& table, const std::string& dataFolder,
                                      bool wasActive) {
    OutlookSwitchOff out;
    out.wasActive = wasActive;
    if (!out.wasActive) return out;

    for (StoredEvent& s : table.events) {
        if (s.ev.outlookRecordId != 0) {
            s.ev.outlookRecordId = 0;
            out.tableChanged = true;
        }
    }
    // With its record ID gone a tombstone is removed outright.
    for (int32_t i = table.count() - 1; i >= 0; --i) {
        if (table.events[size_t(i)].ev.outlookSyncFlags & 2) {
            deleteEvent(table, i, true);
            out.tableChanged = true;
        }
    }

    if (!dataFolder.empty()) {
        FileSystem& fs = *env().fs;
        for (const char* name : kOutlookSnapshotFiles) {
            std::string path = pathInFolder(dataFolder, name);
            if (fs.exists(path) && !fs.remove(path)) out.undeletedFiles.push_back(path);
        }
    }
    return out;
}

StartupOutlookCheck checkOutlookSyncAtStartup(EventTable& table, const std::string& calendarPath,
                                              bool portableMode, bool googleSyncEnabled,
                                              bool pairedAsStored) {
    StartupOutlookCheck check;
    // Only portable or Google-synced calendars are checked; otherwise switchedOff stays false and
    // result keeps its defaults.
    if (!portableMode && !googleSyncEnabled) return check;
    check.switchedOff = true;
    size_t slash = calendarPath.find_last_of("\\/");
    // The folder keeps its trailing separator; a path with neither a slash nor a backslash gives
    // an empty folder, which skips snapshot deletion.
    std::string folder = slash == std::string::npos ? "" : calendarPath.substr(0, slash + 1);
    check.result = switchOutlookSyncOff(table, folder, pairedAsStored);
    if (check.result.wasActive && folder.empty())
        showMessage("Error 439", PromptButtons::Ok, PromptIcon::Warning);
    return check;
}

}  // namespace tavrin
