// The add-in host's rules: its settings (section "outlook"), when the timer
// starts an automatic sync, the log lines around a run, what a toolbar or
// menu button's tag does, and the registry entries of the COM server.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/env.h"

namespace tavrin {

constexpr char kAddinClsid[] = "{08BD88E7-0F2C-4955-98F4-9C856A8D0541}";
constexpr char kAddinProgId[] = "TavrinAddinForOutlook";
constexpr char kAddinName[] = "Tavrin Add-In for Outlook";

struct AddinSettings {
    int32_t stype = 1;          // 1 two-way, 2 Tavrin overwrites Outlook, 3 the reverse, 0 none
    int32_t commentmap = 0;     // 1 = the comment maps to Body, else to Location
    int32_t autosync = 0;
    int32_t asyncmin = 10;      // 1..999
    std::string calendarid;     // empty = the default Calendar folder
    std::string delitemsid;     // kept as read
    int32_t catfiltertype = 0;
    std::vector<std::string> catfilter;
    int32_t catfilteroption = 1;
    int32_t addinlogginglevel = 1;
};

// The settings as stored (a sync type or minutes out of range read as the default).
AddinSettings loadAddinSettings(const SettingsReader& reader);
// Every key with its text value, as the dialogs save them all at once.
std::vector<std::pair<std::string, std::string>> addinSettingValues(const AddinSettings& s);

// The automatic sync: the one-second timer starts a run when autosync is on,
// no run is in progress (timer-started or not) and asyncmin minutes passed
// since the last run began or ended.
bool autoSyncDue(const AddinSettings& s, bool runInProgress, bool timerRunInProgress,
                 int64_t lastRunSeconds, int64_t nowSeconds);

// The add-in log's lines around a run of the sync type ("" when none).
std::string runStartedLine(int32_t stype);
std::string runFinishedLine(int32_t stype);

enum class ButtonAction { None, Sync, Options, ViewLog };
ButtonAction buttonActionForTag(const std::string& tag);

// The buttons the add-in puts into Outlook, by Outlook's version: the
// "Standard" toolbar always gets the sync button (from version 13 on also the
// options and log buttons); below version 13 the "&Tools" menu gets the three
// commands.
struct ButtonDef {
    std::string caption, tag, tooltip;
};
std::vector<ButtonDef> toolbarButtons(double outlookVersion);
std::vector<ButtonDef> toolsMenuItems(double outlookVersion);

// The add-in log "Tavrin_OAI.log": the session's first line and each entry's
// text (empty when the entry is not written: above the level, or empty).
struct LogStamp {
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};
std::string addinLogSessionLine(const std::string& longDate, const LogStamp& t);
std::string addinLogEntry(int32_t level, int32_t loggingLevel, const std::string& text, const LogStamp& t);
constexpr size_t kAddinLogEntryMax = 8192;

// The dialogs' rules. The minutes typed for the automatic sync: 1..999 (false otherwise).
bool parseAutoSyncMinutes(const std::string& text, int32_t& minutes);
// A category name the filter keeps: at most 29 characters.
constexpr size_t kCategoryNameMax = 29;
// The engine's log as the log dialog shows it: every line feed not preceded
// by a carriage return becomes carriage return plus line feed.
std::string logTextForDisplay(const std::string& text);
// The warnings notice counts down from 30 seconds.
constexpr int32_t kWarningsCountdownSeconds = 30;

// The registry entries DllRegisterServer writes.
// ---- The data folder ------------------------------------------------------------

// Where the add-in keeps the calendar and the sync files, and what it tells the
// user on the way. ownFolder is the add-in's own folder with its trailing
// separator ("" when it cannot be found); appData the per-user application-data
// folder ("" when it cannot be found); makeFolder creates a folder (true when
// it exists afterwards). Beside the add-in when use3xpath is 1; else
// "<appData>\Tavrin\", falling back to the add-in's folder when that cannot
// be had. The old data files are moved only into that per-user folder, and
// only from a known own folder.
struct DataFolderChoice {
    std::string folder;                  // "" when there is none to work in
    std::vector<std::string> messages;   // shown in this order
    bool moveOldFiles = false;
};
DataFolderChoice chooseAddinDataFolder(const std::string& ownFolder, int32_t use3xpath,
                                       const std::string& appData,
                                       const std::function<bool(const std::string&)>& makeFolder);

struct RegistryEntry {
    bool perUser = false;       // HKEY_CURRENT_USER, else the classes root
    std::string key;
    std::string name;           // "" = the default value
    bool isNumber = false;
    std::string text;
    uint32_t number = 0;
};
std::vector<RegistryEntry> addinRegistryEntries(const std::string& libraryPath);
// The trees DllUnregisterServer deletes: (perUser, key).
std::vector<std::pair<bool, std::string>> addinRegistryTrees();

}  // namespace tavrin
