// Outlook sync cannot read an encrypted calendar: encrypting it switches
// Outlook sync off and undoes the pairing with Outlook.
#pragma once

#include <string>
#include <vector>

#include "common/event_table.h"

namespace tavrin {

// The conduit's snapshot files in the data folder.
extern const char* const kOutlookSnapshotFiles[2];   // "lasthh.snc", "lastout.snc"

struct OutlookSwitchOff {
    bool wasActive = false;      // conduit/outinst and conduit/outen were both 1
    bool tableChanged = false;   // record IDs cleared or tombstones removed
    std::vector<std::string> undeletedFiles;   // snapshot files that stay behind
};

// When Outlook sync is active (settings conduit/outinst = 1 and conduit/outen
// = 1): clears every event's outlookRecordId, removes the events that wait as
// Outlook tombstones for good (their unique IDs go to the Google delete log)
// and deletes "lasthh.snc" and "lastout.snc" in dataFolder. Does nothing when
// it is not active. The caller then sets conduit/outen to 0 in the settings
// and saves the calendar if tableChanged.
OutlookSwitchOff switchOutlookSyncOff(EventTable& table, const std::string& dataFolder);
// The same for a pairing known to be active (wasActive) or not, whatever the
// settings say now.
OutlookSwitchOff switchOutlookSyncOff(EventTable& table, const std::string& dataFolder,
                                      bool wasActive);

// The start-up check: a portable calendar, or one that syncs with Google, is
// never also synced with Outlook. Switches Outlook sync off (the caller stores
// conduit/outen 0 when switchedOff) for the calendar at calendarPath; a path
// without a backslash deletes no snapshot files and shows "Error 439".
// pairedAsStored: conduit/outinst and conduit/outen were both 1 as stored,
// before the load forced outen to 0 for a portable start (LoadReport). The
// caller saves the calendar when result.tableChanged.
struct StartupOutlookCheck {
    bool switchedOff = false;
    OutlookSwitchOff result;
};
StartupOutlookCheck checkOutlookSyncAtStartup(EventTable& table, const std::string& calendarPath,
                                              bool portableMode, bool googleSyncEnabled,
                                              bool pairedAsStored);

// dataFolder + separator + name; the separator is the one the folder uses.
std::string pathInFolder(const std::string& folder, const std::string& name);

}  // namespace tavrin
