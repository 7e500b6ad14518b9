/*
 * Turns the add-in's stored options into an AddinSettings value and back into key/value pairs, and
 * holds the rules the host applies around them. These rules cover when the timer's automatic sync
 * is due, the log lines framing a run, which button tag maps to which action, and which buttons
 * and menu items each Outlook version gets. They also cover the COM registration entries and where
 * the data folder goes. Nothing here touches Outlook, the registry or the file system directly:
 * callers pass in a settings reader, clock values and a folder-making callback, so each result
 * depends only on the arguments. loadAddinSettings and addinSettingValues use the same key names,
 * including the numbered catfilter keys, so the list one writes is the list the other reads.
 */
#include "addin/addin_host.h"

#include <cstdio>

namespace tavrin {

namespace {
// Every key below lives under this one section, both when read here and when the dialogs save the
// settings.
constexpr char kSection[] = "outlook";
// Built once at load from the CLSID constant; used both for the registration entries and for the
// tree that unregistration deletes.
const std::string kClsidKey = std::string("CLSID\\") + kAddinClsid;
// The per-user Office add-in key; every entry written under it carries perUser = true.
const std::string kPerUserKey =
    std::string("Software\\Microsoft\\Office\\Outlook\\Addins\\") + kAddinProgId;
}  // namespace

AddinSettings loadAddinSettings(const SettingsReader& r) {
    AddinSettings s;
    s.stype = r.getInt(kSection, "stype", 1);
    // Only 0..3 are accepted; a stored 7 or -1 falls back to two-way (1).
    if (s.stype < 0 || s.stype > 3) s.stype = 1;
    s.commentmap = r.getInt(kSection, "commentmap", 0);
    s.autosync = r.getInt(kSection, "autosync", 0);
    s.asyncmin = r.getInt(kSection, "asyncmin", 10);
    // Same range the Options dialog enforces; a stored 0 or 1000 reads as 10 minutes.
    if (s.asyncmin < 1 || s.asyncmin > 999) s.asyncmin = 10;
    s.calendarid = r.getText(kSection, "calendarid", "");
    s.delitemsid = r.getText(kSection, "delitemsid", "");
    s.catfiltertype = r.getInt(kSection, "catfiltertype", 0);
    int32_t count = r.getInt(kSection, "catfiltercount", 0);
    // catfiltercount says how many numbered keys (catfilter0, catfilter1, ...) to read. A negative
    // count reads none, and the 10000 cap bounds the loop against a corrupt count. A missing
    // numbered key still adds an empty entry.
    for (int32_t i = 0; i < count && i < 10000; ++i)
        s.catfilter.push_back(r.getText(kSection, "catfilter" + std::to_string(i), ""));
    s.catfilteroption = r.getInt(kSection, "catfilteroption", 1);
    s.addinlogginglevel = r.getInt(kSection, "addinlogginglevel", 1);
    return s;
}

std::vector<std::pair<std::string, std::string>> addinSettingValues(const AddinSettings& s) {
    // The count key is taken from the vector's size rather than a stored field, so it matches the
    // catfilterN keys appended after it.
    std::vector<std::pair<std::string, std::string>> v = {
        {"stype", std::to_string(s.stype)},
        {"commentmap", std::to_string(s.commentmap)},
        {"autosync", std::to_string(s.autosync)},
        {"asyncmin", std::to_string(s.asyncmin)},
        {"calendarid", s.calendarid},
        {"delitemsid", s.delitemsid},
        {"catfiltertype", std::to_string(s.catfiltertype)},
        {"catfiltercount", std::to_string(s.catfilter.size())},
    };
    for (size_t i = 0; i < s.catfilter.size(); ++i)
        v.push_back({"catfilter" + std::to_string(i), s.catfilter[i]});
    v.push_back({"catfilteroption", std::to_string(s.catfilteroption)});
    v.push_back({"addinlogginglevel", std::to_string(s.addinlogginglevel)});
    return v;
}

bool autoSyncDue(const AddinSettings& s, bool runInProgress, bool timerRunInProgress,
                 int64_t lastRunSeconds, int64_t nowSeconds) {
    // A run already underway of either kind blocks the timer, as does autosync being anything
    // other than exactly 1.
    if (s.autosync != 1 || runInProgress || timerRunInProgress) return false;
    // Minutes are widened to seconds in 64 bits. For example, asyncmin 10 needs 600 seconds, so
    // with a last run at 1000 the sync is due from 1600 on. A clock that goes backwards gives a
    // negative gap and does not fire.
    return nowSeconds - lastRunSeconds >= int64_t(s.asyncmin) * 60;
}

namespace {
// Maps sync types 1..3 to the run names used in the log; 0 and any other value give null.
const char* runName(int32_t stype) {
    switch (stype) {
    case 1: return "sync_2way";
    case 2: return "sync_tavrin_overwrites_outlook";
    case 3: return "sync_outlook_overwrites_tavrin";
    default: return nullptr;
    }
}
}  // namespace

std::string runStartedLine(int32_t stype) {
    const char* name = runName(stype);
    // With no named sync type, no start line is written at all.
    return name ? std::string("Started ") + name + ".\n" : std::string();
}

std::string runFinishedLine(int32_t stype) {
    const char* name = runName(stype);
    // Unlike the start line, the finish line is never empty: it names sync_3way when the type has
    // no name of its own.
    return std::string("Finished ") + (name ? name : "sync_3way") + ".\n";
}

ButtonAction buttonActionForTag(const std::string& tag) {
    // Each action answers to two tags, the menu item's tag and the toolbar button's tag, matching
    // what toolsMenuItems and toolbarButtons set.
    if (tag == "TavrinSync" || tag == "tv standard sync button") return ButtonAction::Sync;
    if (tag == "TavrinOptions" || tag == "tv standard options button") return ButtonAction::Options;
    if (tag == "TavrinViewLog" || tag == "tv standard log button") return ButtonAction::ViewLog;
    return ButtonAction::None;
}

// Version 13 or later gets three toolbar buttons and the longer sync caption. Earlier versions get
// one button captioned "Tavrin" and take the commands from the Tools menu instead. For example,
// 12.0 gives one button and 14.0 gives three.
std::vector<ButtonDef> toolbarButtons(double v) {
    std::vector<ButtonDef> b = {
        {v >= 13 ? "Tavrin Sync" : "Tavrin", "tv standard sync button", "Synchronize Now"}};
    if (v >= 13) {
        b.push_back({"Tavrin Options", "tv standard options button", "Tavrin Options"});
        b.push_back({"Tavrin Log", "tv standard log button", "Tavrin Log"});
    }
    return b;
}

std::vector<ButtonDef> toolsMenuItems(double v) {
    // From version 13 on the toolbar carries all three commands, so the menu gets none; the
    // ampersands mark the menu accelerators.
    if (v >= 13) return {};
    return {{"Synchronize with &Tavrin", "TavrinSync", ""},
            {"Tavrin &Options...", "TavrinOptions", ""},
            {"View Tavrin &Log...", "TavrinViewLog", ""}};
}

namespace {
// Formats exactly seven ints into a 96-byte buffer; snprintf truncates anything longer and still
// terminates it.
std::string printed(const char* format, int a, int b, int c, int d, int e, int f, int g) {
    char buf[96];
    snprintf(buf, sizeof buf, format, a, b, c, d, e, f, g);
    return buf;
}
}  // namespace

std::string addinLogSessionLine(const std::string& longDate, const LogStamp& t) {
    char time[32];
    // Each field is zero-padded, so 9:05:03 with 7 ms prints as 09:05:03.007.
    snprintf(time, sizeof time, "%02u:%02u:%02u.%03u", unsigned(t.hour), unsigned(t.minute),
             unsigned(t.second), unsigned(t.millisecond));
    return "--- Build 22 " + longDate + " " + time + " ---\n";
}

std::string addinLogEntry(int32_t level, int32_t loggingLevel, const std::string& text, const LogStamp& t) {
    // An entry is dropped when its level is above the configured level (level 2 with loggingLevel
    // 1 writes nothing) or when it has no text.
    if (level > loggingLevel || text.empty()) return {};
    // Text longer than kAddinLogEntryMax bytes keeps only its first kAddinLogEntryMax bytes.
    std::string body = text.size() > kAddinLogEntryMax ? text.substr(0, kAddinLogEntryMax) : text;
    // The stamp prints month/day/year unpadded, then a zero-padded time, then a colon and space
    // before the text.
    return printed("%d/%d/%d %02d:%02d:%02d.%03d: ", t.month, t.day, t.year, t.hour, t.minute, t.second,
                   t.millisecond) +
           body;
}

bool parseAutoSyncMinutes(const std::string& text, int32_t& minutes) {
    // At most six characters, so the running value cannot overflow before the range check; signs,
    // blanks and empty text are refused.
    if (text.empty() || text.size() > 6) return false;
    int32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    // For example, "0" and "1000" are refused, while "007" reads as 7.
    if (v < 1 || v > 999) return false;
    minutes = v;
    return true;
}

std::string logTextForDisplay(const std::string& text) {
    std::string out;
    // Reserves about one extra byte per 16 for inserted carriage returns.
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        // A bare line feed gets a carriage return inserted before it, and one already preceded by
        // a carriage return is left alone. So "a\nb\r\nc" becomes "a\r\nb\r\nc".
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

// The class-root entries register the CLSID with its in-process server path and link the ProgID
// and CLSID both ways; the per-user entries tell Outlook about the add-in.
std::vector<RegistryEntry> addinRegistryEntries(const std::string& libraryPath) {
    const std::string progIdKey = kAddinProgId;
    return {
        {false, kClsidKey, "", false, kAddinName, 0},
        {false, kClsidKey + "\\InprocServer32", "", false, libraryPath, 0},
        // The object lives in its caller's single-threaded apartment: without
        // this value COM creates it in the process's first such apartment and
        // hands every other caller a proxy that knows only IDispatch's slots.
        {false, kClsidKey + "\\InprocServer32", "ThreadingModel", false, "Apartment", 0},
        {false, kClsidKey + "\\ProgID", "", false, kAddinProgId, 0},
        {false, progIdKey, "", false, kAddinName, 0},
        {false, progIdKey + "\\CLSID", "", false, kAddinClsid, 0},
        {true, kPerUserKey, "LoadBehavior", true, "", 3},
        {true, kPerUserKey, "CommandLineSafe", true, "", 0},
        {true, kPerUserKey, "FriendlyName", false, kAddinName, 0},
        {true, kPerUserKey, "Description", false, kAddinName, 0},
    };
}

// The keys whose whole subtrees unregistration removes: the same three roots that the entries
// above are written under.
std::vector<std::pair<bool, std::string>> addinRegistryTrees() {
    return {{false, kClsidKey}, {false, kAddinProgId}, {true, kPerUserKey}};
}

DataFolderChoice chooseAddinDataFolder(const std::string& ownFolder, int32_t use3xpath,
                                       const std::string& appData,
                                       const std::function<bool(const std::string&)>& makeFolder) {
    DataFolderChoice c;
    // A missing own folder is reported but does not stop the choice, so the folder chosen below
    // may be empty.
    if (ownFolder.empty()) c.messages.push_back("Failed to find working directory.");
    // use3xpath 1 keeps the data beside the add-in, with no move of old files.
    if (use3xpath == 1) {
        c.folder = ownFolder;
        return c;
    }
    if (appData.empty()) {
        c.messages.push_back("Unable to locate Application Data folder");
        c.folder = ownFolder;
        return c;
    }
    char last = appData.back();
    // An appData ending in a separator gets "Tavrin\" appended directly; otherwise a backslash
    // goes in between.
    std::string folder = appData + (last == '\\' || last == '/' ? "" : "\\") + "Tavrin\\";
    // A null callback counts as failure, falling back to the add-in's own folder.
    if (!makeFolder || !makeFolder(folder)) {
        c.messages.push_back("ERROR: Unable to create data folder.");
        c.folder = ownFolder;
        return c;
    }
    c.folder = folder;
    // Old files are moved only when there is a known folder to move them from.
    c.moveOldFiles = !ownFolder.empty();
    return c;
}

}  // namespace tavrin
