// Copies of the calendar file and what goes with them: the rotating automatic
// backup written once per run, the backup to a chosen file, the restore from
// one (tried out first, then confirmed), the one-time move of the data files
// that older installations kept in the program's folder, the purge of events
// completed long ago (at exit), and the text of the File Properties window.
//
// Everything here reads the preferences through env().settings and writes the
// few it changes through backupHost(); the file dialogs and the refresh after
// a restore are the shell's, handed in through backupHost() as well.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/store/backup_folders.h"
#include "common/event_table.h"

namespace tavrin {

// A file dialog the shell shows for the backup (save) or the restore (open;
// the file must exist).
struct BackupFileDialog {
    bool save = false;
    std::string title;                                   // "Save Backup File As" / "Choose File To Restore"
    std::string filterName = "Tavrin File (*.bdy)";
    std::string filterPattern = "*.bdy";
    std::string defaultExtension = "BDY";
    std::string initialFolder;                           // folders/bdybackrestore
};

// What this code needs from the running program. The shell fills it once at
// start-up; tests install fakes with BackupHostOverride.
struct BackupHost {
    FolderOps* folders = nullptr;   // null = platformFolderOps()
    // Shows the dialog; false = the user cancelled.
    std::function<bool(const BackupFileDialog& dialog, std::string& path)> chooseFile;
    // Stores a preference at once (backup/lastindex, startup/movedoldfiles,
    // folders/bdybackrestore); the settings reader must see the new value.
    std::function<void(const std::string& section, const std::string& key, int32_t value)> writeInt;
    std::function<void(const std::string& section, const std::string& key,
                       const std::string& value)> writeText;
    // A restore replaced the table: rebuild the list and the due list, redraw.
    std::function<void()> calendarReplaced;
};
BackupHost& backupHost();

class BackupHostOverride {
public:
    BackupHostOverride() : saved_(backupHost()) {}
    ~BackupHostOverride() { backupHost() = saved_; }
    BackupHostOverride(const BackupHostOverride&) = delete;
    BackupHostOverride& operator=(const BackupHostOverride&) = delete;
private:
    BackupHost saved_;
};

// Number of events that are not Outlook tombstones.
int32_t liveEventCount(const EventTable& table);

// ---- Automatic backup ---------------------------------------------------------

// Copies the data file to "Backup\mydata<n>.bdy" beside it, n cycling through
// 1..backup/count, and stores n as backup/lastindex. Runs at most once per
// program run (at exit or at the end of the session) and never reports
// anything but a data path without a folder. True when a copy was written.
bool rotateBackup(const std::string& dataPath);
// Whether rotateBackup already ran in this run; resetBackupRun forgets it (tests).
bool backupRotatedThisRun();
void resetBackupRun();

// ---- Backup and restore commands ------------------------------------------------

// "Backup program data": copies the data file to a file the user chooses.
// True when the backup was written.
bool backupTo(const EventTable& table, const std::string& dataPath);

enum class RestoreResult {
    Cancelled,   // the file dialog was cancelled, or the data is busy
    Refused,     // the data file itself was chosen
    Failed,      // the file could not be read, loaded or put in place
    Declined,    // the user answered No to the count question
    Restored
};
// "Restore data from a backup": loads the chosen file in restore mode, asks
// whether to replace the current events with it, and on Yes saves it as the
// data file and replaces the table. Every outcome but Restored leaves the
// table (events, header, password) and the data file exactly as they were.
RestoreResult restoreFrom(EventTable& table, const std::string& dataPath);
// True while a restore is under way: the timers leave the table alone.
bool restoreInProgress();

// ---- Old data -------------------------------------------------------------------

// Moves the data files of an older installation from the program folder into
// the data file's folder, once (startup/movedoldfiles), keeping a copy of
// each in "<program folder>olddata". True when a calendar now exists at dataPath.
bool migrateOldData(const std::string& dataPath, const std::string& programFolder);
// Installs migrateOldData as env().migrateOldData, the loader's hook.
void installOldDataMigration(const std::string& programFolder);

// ---- Purge ----------------------------------------------------------------------

// Removes (or turns into Outlook tombstones) the events with no occurrence on
// or after the earlier of today - (cleanAfterDays + 1) and the day after
// their acknowledged-through date. True when anything changed. Nothing is saved.
bool purgeCompleted(EventTable& table, const Date& today, int32_t cleanAfterDays);
// The exit step: with folders/cleanonexit 1 purges by folders/cleanafter and
// saves; a failed save asks "Save of data file failed.  Quit anyway?".
// False = the user chose to stay (the exit is cancelled).
bool purgeAtExit(EventTable& table, const std::string& dataPath);

// ---- File Properties ------------------------------------------------------------

// How the file times are shown; the shell passes the user's long date and
// time formats. The defaults give "Sunday, December 13, 2026" and "1:25:43 AM".
struct FileTimeFormat {
    std::function<std::string(const Date&)> longDate;
    std::function<std::string(int32_t hour, int32_t minute, int32_t second)> time;
};

// The values of the File Properties window, one per label.
struct FileProperties {
    std::string fileName;        // "Filename:"
    std::string events;          // "Events:"
    std::string birthdays, anniversaries, scheduled, holidays, hidden, categories;
    std::string fileSize;        // "Filesize:"
    std::string created, modified;
};

// listRows: rows of the event list; shownOnCalendar: the display filters of
// the calendar views (null = every event passes).
FileProperties fileProperties(const EventTable& table, const std::string& dataPath,
                              int32_t listRows,
                              const std::function<bool(const StoredEvent&)>& shownOnCalendar,
                              const FileTimeFormat& format = {});
// The arguments that open the system file browser with the file selected.
std::string fileLocationArguments(const std::string& path);
// 1234567 -> "1,234,567".
std::string withThousands(int64_t value);

}  // namespace tavrin
