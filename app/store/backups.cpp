#include "app/store/backups.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "common/calendar_file.h"
#include "common/env.h"
#include "common/occurrence.h"

namespace tavrin {

namespace {

bool g_backupRotated = false;
bool g_restoreRunning = false;

// The files of the program folder that older installations kept their data
// in; "*.cat" and "*.snc" are added from the folder's listing.
const char* const kOldDataFiles[] = {"mydata.bdy", "archive.bdy", "ainccal.icl", "weblog.txt",
                                     "ollog.txt",  "eid.lut",     "moddel.trk"};

std::string format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string out;
    if (n > 0) {
        std::vector<char> buffer(size_t(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), pattern, again);
        out.assign(buffer.data(), size_t(n));
    }
    va_end(again);
    return out;
}

FolderOps& folders() {
    FolderOps* ops = backupHost().folders;
    return ops ? *ops : platformFolderOps();
}

void storeInt(const char* section, const char* key, int32_t value) {
    if (backupHost().writeInt) backupHost().writeInt(section, key, value);
}

void storeText(const char* section, const char* key, const std::string& value) {
    if (backupHost().writeText) backupHost().writeText(section, key, value);
}

size_t lastSeparator(const std::string& path) { return path.find_last_of("\\/"); }

// The separator a path uses: "\" unless it only has "/".
char separatorOf(const std::string& path) {
    size_t at = lastSeparator(path);
    return at == std::string::npos ? '\\' : path[at];
}

// The folder part of a path with its trailing separator ("" when none).
std::string folderOf(const std::string& path) {
    size_t at = lastSeparator(path);
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    char last = folder.back();
    if (last == '\\' || last == '/') return folder + name;
    return folder + separatorOf(folder) + name;
}

// Reports the busy state that keeps a command from changing events.
bool busyRefusal() {
    const BusyState& busy = env().busy;
    if (busy.outlookSync) {
        showMessage("Action not allowed while a Sync is in progress.");
        return true;
    }
    if (busy.googleSync) {
        showMessage("Sync with Google in progress.  Operation not allowed.");
        return true;
    }
    if (busy.subscriptionDownload) {
        showMessage("Action not allowed while a calendar subscription download is in progress");
        return true;
    }
    return false;
}

// Copies src over dst through the atomic write of the file seam, so that dst
// is either its old self or a complete copy. On failure errorText holds the
// system's message.
bool copyWhole(const std::string& src, const std::string& dst, std::string& errorText) {
    FolderOps& ops = folders();
    ops.clearError();
    std::vector<uint8_t> bytes;
    bool ok = env().fs->readAll(src, bytes) == FileSystem::ReadResult::Ok &&
              env().fs->writeAtomic(dst, bytes.data(), bytes.size());
    if (!ok) errorText = ops.lastErrorText();
    return ok;
}

// Marks a restore as running for the lifetime of the object.
class RestoreRunning {
public:
    RestoreRunning() { g_restoreRunning = true; }
    ~RestoreRunning() { g_restoreRunning = false; }
};

const char* const kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

std::string defaultLongDate(const Date& d) {
    if (!isValidDate(d)) return format("%d/%d/%d", d.month, d.day, d.year);
    return format("%s, %s %d, %d", kWeekdays[dayOfWeek(d)], kMonths[d.month - 1], d.day, d.year);
}

std::string defaultTime(int32_t hour, int32_t minute, int32_t second) {
    int32_t h12 = hour % 12 == 0 ? 12 : hour % 12;
    return format("%d:%02d:%02d %s", h12, minute, second, hour < 12 ? "AM" : "PM");
}

}  // namespace

BackupHost& backupHost() {
    static BackupHost host;
    return host;
}

int32_t liveEventCount(const EventTable& table) {
    int32_t n = 0;
    for (const StoredEvent& s : table.events)
        if (!s.ev.isTombstone()) ++n;
    return n;
}

// ---- Automatic backup ---------------------------------------------------------

bool backupRotatedThisRun() { return g_backupRotated; }
void resetBackupRun() { g_backupRotated = false; }

bool rotateBackup(const std::string& dataPath) {
    if (g_backupRotated) return false;
    int32_t count = settingInt("backup", "count", 30);
    if (count <= 0) return false;
    g_backupRotated = true;
    if (lastSeparator(dataPath) == std::string::npos) {
        showMessage("No backslash error (13998)", PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    std::string folder = folderOf(dataPath) + "Backup";
    folders().makeFolder(folder);
    int32_t last = settingInt("backup", "lastindex", 0);
    int32_t n = (last >= count || last < 0) ? 1 : last + 1;
    std::string target = joinPath(folder, format("mydata%d.bdy", n));
    std::string ignored;
    if (!copyWhole(dataPath, target, ignored)) return false;
    // lastindex names the copy written last, so a failed copy leaves it alone.
    storeInt("backup", "lastindex", n);
    return true;
}

// ---- Backup and restore commands ------------------------------------------------

bool backupTo(const EventTable& table, const std::string& dataPath) {
    BackupFileDialog dialog;
    dialog.save = true;
    dialog.title = "Save Backup File As";
    dialog.initialFolder = settingText("folders", "bdybackrestore", "c:\\");
    std::string destination;
    if (!backupHost().chooseFile || !backupHost().chooseFile(dialog, destination) ||
        destination.empty())
        return false;
    storeText("folders", "bdybackrestore", folderOf(destination));
    if (folders().samePath(destination, dataPath)) {
        showMessage("Invalid Backup Destination.  Please pick a destination other than the data "
                    "file currently in use.",
                    PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    std::string error;
    if (!copyWhole(dataPath, destination, error)) {
        showMessage(error.empty() ? format("Could not write %s.", destination.c_str()) : error,
                    PromptButtons::Ok, PromptIcon::Error);
        return false;
    }
    showMessage(format("Backup Completed Successfully.\n\nBackup Saved To:  %s\nBackup Contains %d "
                       "Events",
                       destination.c_str(), liveEventCount(table)),
                PromptButtons::Ok, PromptIcon::Information);
    return true;
}

bool restoreInProgress() { return g_restoreRunning; }

RestoreResult restoreFrom(EventTable& table, const std::string& dataPath) {
    if (g_restoreRunning || busyRefusal()) return RestoreResult::Cancelled;
    RestoreRunning running;

    BackupFileDialog dialog;
    dialog.title = "Choose File To Restore";
    dialog.initialFolder = settingText("folders", "bdybackrestore", "c:\\");
    std::string chosen;
    if (!backupHost().chooseFile || !backupHost().chooseFile(dialog, chosen) || chosen.empty())
        return RestoreResult::Cancelled;
    storeText("folders", "bdybackrestore", folderOf(chosen));

    if (folders().samePath(chosen, dataPath)) {
        showMessage("Invalid Restore File.  Please choose a previously backed up .bdy file.  You "
                    "cannot restore the file already in use.",
                    PromptButtons::Ok, PromptIcon::Warning);
        return RestoreResult::Refused;
    }
    const std::string unable = format(
        "Error - Unable to Restore.\n\n%s\n\nThis file could not be restored.", chosen.c_str());

    std::vector<uint8_t> image;
    if (env().fs->readAll(chosen, image) != FileSystem::ReadResult::Ok || image.size() < 2 ||
        image[0] != 'b' || image[1] != 'a') {
        showMessage(unable, PromptButtons::Ok, PromptIcon::Error);
        return RestoreResult::Failed;
    }
    image.clear();

    // The trial load fills a table of its own: the current one is never
    // touched until the user has said Yes and the new file is in place.
    EventTable loaded;
    bool discardGoogle = false;
    bool ok;
    {
        // Restore mode creates and overwrites no file: no ".backup<n>" copy
        // beside an old-format backup, no rewrite of a converted or renumbered
        // one, no wallpaper notice. The Google identities it would discard
        // after renumbering belong to the calendar in use: that happens only
        // when the restore is confirmed. The file system itself stays as it
        // is, so whatever else writes meanwhile (the preferences at the end
        // of the session while a question is open) is written.
        CalendarLoadReport report;
        ok = loadCalendar(loaded, chosen, true, &report);
        discardGoogle = report.idsRepaired;
    }
    if (!ok) {
        showMessage(unable, PromptButtons::Ok, PromptIcon::Error);
        return RestoreResult::Failed;
    }

    const int32_t incoming = liveEventCount(loaded);
    const int32_t current = liveEventCount(table);
    PromptAnswer answer = showMessage(
        format("The file you are about to restore has %d events in it.\n\nYou currently have %d "
               "events open, which will be permanently deleted and replaced with the %d events "
               "from the restore file.\n\nContinue with the restore?\nPress 'Yes' to continue.\n"
               "Press 'No' to cancel.",
               incoming, current, incoming),
        PromptButtons::YesNo, PromptIcon::Question);
    if (answer != PromptAnswer::Yes) {
        showMessage("Restore Cancelled", PromptButtons::Ok, PromptIcon::Information);
        return RestoreResult::Declined;
    }

    // The restored calendar becomes the data file first; only when it is
    // written does it replace the table, so a failed save changes nothing.
    if (!saveCalendar(loaded, dataPath)) {
        showMessage(unable, PromptButtons::Ok, PromptIcon::Error);
        return RestoreResult::Failed;
    }
    if (discardGoogle && env().discardGoogleIdentities) env().discardGoogleIdentities();
    table = std::move(loaded);
    table.selected = -1;
    const std::string dataFolder = folderOf(dataPath);
    env().fs->remove(joinPath(dataFolder, "lasthh.snc"));
    env().fs->remove(joinPath(dataFolder, "lastout.snc"));
    if (backupHost().calendarReplaced) backupHost().calendarReplaced();
    showMessage(format("Restore Completed Successfully.\n\nRestored From:  %s\nRestored %d Events",
                       chosen.c_str(), liveEventCount(table)),
                PromptButtons::Ok, PromptIcon::Information);
    return RestoreResult::Restored;
}

// ---- Old data -------------------------------------------------------------------

bool migrateOldData(const std::string& dataPath, const std::string& programFolder) {
    if (settingInt("startup", "movedoldfiles", 0) == 1) return false;
    // Without both folders nothing can be placed (a bare name would resolve
    // against the current directory).
    if (programFolder.empty() || folderOf(dataPath).empty()) return false;
    FileSystem& fs = *env().fs;
    FolderOps& ops = folders();
    const std::string oldCalendar = joinPath(programFolder, "mydata.bdy");
    if (ops.samePath(oldCalendar, dataPath)) return false;
    if (!fs.exists(oldCalendar)) {
        storeInt("startup", "movedoldfiles", 1);
        return false;
    }

    const std::string keep = joinPath(programFolder, "olddata");
    ops.makeFolder(keep);
    std::vector<std::string> names(std::begin(kOldDataFiles), std::end(kOldDataFiles));
    for (const char* extension : {"cat", "snc"})
        for (const std::string& name : ops.filesWithExtension(programFolder, extension))
            names.push_back(name);

    const std::string dataFolder = folderOf(dataPath);
    for (const std::string& name : names) {
        const std::string source = joinPath(programFolder, name);
        if (!fs.exists(source)) continue;
        // A file is only moved once its copy in "olddata" exists.
        if (!fs.copyFile(source, joinPath(keep, name), false)) continue;
        const std::string target = joinPath(dataFolder, name);
        // A calendar already in the data folder (present but unreadable) is
        // never replaced by an old one.
        const bool calendar = name == "mydata.bdy";
        if (calendar && fs.exists(target)) continue;
        ops.moveFile(source, target, !calendar);
    }
    storeInt("startup", "movedoldfiles", 1);
    return fs.exists(dataPath);
}

void installOldDataMigration(const std::string& programFolder) {
    env().migrateOldData = [programFolder](const std::string& dataPath) {
        return migrateOldData(dataPath, programFolder);
    };
}

// ---- Purge ----------------------------------------------------------------------

bool purgeCompleted(EventTable& table, const Date& today, int32_t cleanAfterDays) {
    if (!isValidDate(today)) return false;
    // A negative setting would reach into the future and remove events that
    // still have acknowledged occurrences ahead: it counts as 0.
    if (cleanAfterDays < 0) cleanAfterDays = 0;
    const int64_t firstDay = dayNumber(1, 1, kFirstYear);
    int64_t cutoff = dayNumber(today) - (int64_t(cleanAfterDays) + 1);
    if (cutoff < firstDay) cutoff = firstDay;
    bool changed = false;
    for (int32_t i = table.count() - 1; i >= 0; --i) {
        const StoredEvent& s = table.events[size_t(i)];
        if (s.ev.isTombstone()) continue;
        int64_t from = cutoff;
        Date ack = s.ev.ackThroughDate();
        if (!isValidDate(ack))
            from = firstDay;   // nothing acknowledged: only an event without any occurrence goes
        else if (dayNumber(ack) + 1 < from)
            from = dayNumber(ack) + 1;
        if (nextOccurrence(s, dateFromDayNumber(from))) continue;
        deleteEvent(table, i, true);
        changed = true;
    }
    return changed;
}

bool purgeAtExit(EventTable& table, const std::string& dataPath) {
    if (settingInt("folders", "cleanonexit", 0) != 1) return true;
    // A worker that owns the table is never raced; the shell waits for it first.
    const BusyState& busy = env().busy;
    if (busy.outlookSync || busy.googleSync || busy.subscriptionDownload) return true;
    if (!purgeCompleted(table, today(), settingInt("folders", "cleanafter", 90))) return true;
    if (saveCalendar(table, dataPath)) return true;
    return showMessage("Save of data file failed.  Quit anyway?", PromptButtons::YesNo,
                       PromptIcon::Question) == PromptAnswer::Yes;
}

// ---- File Properties ------------------------------------------------------------

std::string withThousands(int64_t value) {
    bool negative = value < 0;
    uint64_t magnitude = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    std::string digits = std::to_string(magnitude);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string fileLocationArguments(const std::string& path) {
    return format("/select,%s", path.c_str());
}

FileProperties fileProperties(const EventTable& table, const std::string& dataPath,
                              int32_t listRows,
                              const std::function<bool(const StoredEvent&)>& shownOnCalendar,
                              const FileTimeFormat& timeFormat) {
    FileProperties p;
    p.fileName = dataPath;
    int32_t byType[5] = {0, 0, 0, 0, 0};
    int32_t hidden = 0, onCalendar = 0;
    const Date from{1, 1, 1800};
    for (const StoredEvent& s : table.events) {
        if (s.ev.type >= Birthday && s.ev.type <= Holiday) ++byType[s.ev.type];
        if (s.ev.shown == 0) ++hidden;
        if ((!shownOnCalendar || shownOnCalendar(s)) && nextOccurrence(s, from)) ++onCalendar;
    }
    p.events = withThousands(table.count()) + " total" + ", " + withThousands(listRows) +
               " displayed in list" + ", " + withThousands(onCalendar) + " displayed on calendar";
    p.birthdays = withThousands(byType[Birthday]);
    p.anniversaries = withThousands(byType[Anniversary]);
    p.scheduled = withThousands(byType[Scheduled]);
    p.holidays = withThousands(byType[Holiday]);
    p.hidden = withThousands(hidden);
    p.categories = withThousands(int64_t(table.categories.size()));

    FileInfo info = folders().fileInfo(dataPath);
    switch (info.sizeState) {
    case FileInfo::Size::Ok: p.fileSize = withThousands(info.size) + " bytes"; break;
    case FileInfo::Size::CannotOpen: p.fileSize = "error 1"; break;
    case FileInfo::Size::Unreadable: p.fileSize = "error 2"; break;
    }
    std::function<std::string(const Date&)> longDate = timeFormat.longDate;
    if (!longDate) longDate = defaultLongDate;
    std::function<std::string(int32_t, int32_t, int32_t)> time = timeFormat.time;
    if (!time) time = defaultTime;
    auto stamp = [&](bool have, const DateTime& t) {
        if (!have) return std::string("error");
        std::string d = longDate(t.date), h = time(t.hour, t.minute, t.second);
        return d + ", " + h;   // "%s, %s"
    };
    p.created = stamp(info.haveCreated, info.created);
    p.modified = stamp(info.haveModified, info.modified);
    return p;
}

}  // namespace tavrin
