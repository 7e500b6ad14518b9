#include "conduit/sync_engine.h"

#include <cstdio>
#include <new>

#include "common/env.h"
#include "conduit/sync_markers.h"
#include "conduit/sync_modes.h"

namespace tavrin {

namespace {

std::string clockText(const DateTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, " [%02d:%02d:%02d]", t.hour, t.minute, t.second);
    return buf;
}

// The run's log: entries kept in order, written in front of the earlier log
// when the run ends.
class RunLog : public ConduitLog {
public:
    std::string text;
    bool warned = false;
    void info(const std::string& entry) override { text += entry + "\n"; }
    void warning(const std::string& entry) override {
        text += entry + "\n";
        warned = true;
    }
};

// A missing file reads as empty; false when the file is there but unreadable.
bool readText(FileSystem& fs, const std::string& path, std::string& out) {
    std::vector<uint8_t> bytes;
    FileSystem::ReadResult rr = fs.readAll(path, bytes);
    out.assign(bytes.begin(), bytes.end());
    if (rr == FileSystem::ReadResult::NotFound) out.clear();
    return rr != FileSystem::ReadResult::Error;
}

bool writeText(FileSystem& fs, const std::string& path, const std::string& text) {
    return fs.writeAtomic(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The calendar as it was before the run: a copy, or no file when there was none.
bool restoreCalendar(FileSystem& fs, const ConduitPaths& p, bool calendarExisted) {
    if (!calendarExisted) return !fs.exists(p.calendar) || fs.remove(p.calendar);
    return fs.copyFile(p.calendarBackup, p.calendar, false);
}

}  // namespace

ConduitPaths ConduitPaths::in(const std::string& folder) {
    std::string base = folder;
    if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
    ConduitPaths p;
    p.calendar = base + "mydata.bdy";
    p.calendarBackup = base + "mydata.bdy.olback";
    p.slowMark = base + "lasthh.snc";
    p.slowMarkBackup = base + "lasthh.snc.olback";
    p.lastOut = base + "lastout.snc";
    p.log = base + "ollog.txt";
    p.logPrevious = base + "ollog.txt.tmp";
    return p;
}

SyncEngine::SyncEngine(OutlookRecords& outlook, ConduitPaths paths, NewEventDefaults defaults)
    : outlook_(outlook), paths_(std::move(paths)), defaults_(std::move(defaults)) {}

int32_t SyncEngine::openConduit(char* statusText, int32_t* warningsOut, int32_t syncType,
                                const int32_t* cancelFlag) {
    if (warningsOut) *warningsOut = 0;
    try {
        FileSystem& fs = *env().fs;
        const ConduitPaths& p = paths_;
        MappingSettings settings;
        settings.defaults = defaults_;
        settings.filter = loadOutlookCategoryFilter();
        settings.commentMap = settingInt("outlook", "commentmap", 0);
        RunLog log;

        // A run that ended without finishing left the previous log beside the
        // log and no completed-run mark. Its calendar backup is put back
        // before anything else; its own entries stay in front of the older log.
        bool crashed = fs.exists(p.logPrevious);
        bool restored = false;
        std::string previousLog;
        if (crashed) {
            std::string partial, older;
            if (!readText(fs, p.log, partial) || !readText(fs, p.logPrevious, older))
                return 1;   // nothing was changed; the next run tries again
            previousLog = partial + older;
            if (!fs.exists(p.lastOut) && fs.exists(p.calendarBackup)) {
                if (!fs.copyFile(p.calendarBackup, p.calendar, false))
                    return 1;   // nothing was changed; the next run tries again
                restored = true;
            }
            if (!writeText(fs, p.logPrevious, previousLog)) return 1;
        } else {
            // (An unreadable old log would be lost under the new one.)
            bool prepared = readText(fs, p.log, previousLog) &&
                            (fs.exists(p.log) ? fs.copyFile(p.log, p.logPrevious, false)
                                              : writeText(fs, p.logPrevious, ""));
            if (!prepared) {
                showMessage("Cannot open log file for writing.  Syncing cancelled.  Please try "
                            "re-starting Outlook to fix the problem.\n\nLog File: " + p.log + "\n",
                            PromptButtons::Ok, PromptIcon::Error);
                return 0;
            }
        }
        if (!writeText(fs, p.log, "")) {
            fs.remove(p.logPrevious);
            showMessage("Cannot open log file for writing.  Syncing cancelled.  Please try "
                        "re-starting Outlook to fix the problem.\n\nLog File: " + p.log + "\n",
                        PromptButtons::Ok, PromptIcon::Error);
            return 0;
        }

        DateTime started = localNow();
        char head[96];
        std::snprintf(head, sizeof head, " (%d/%d/%d) Conduit Version: 22", started.date.month,
                      started.date.day, started.date.year);
        log.info(std::string("Outlook sync started") + head + clockText(started));
        if (restored) log.warning("The previous sync did not finish; mydata.bdy was restored from its backup");

        SyncRunContext run{outlook_, log, settings, p.calendar, statusText, cancelFlag};
        int32_t result = 0;
        bool calendarExisted = fs.exists(p.calendar);
        bool slowMarkExisted = false;
        // Whether the last run completed. A marker that is there but cannot
        // be read fails the run before anything changes.
        bool lastRunDone = false;
        {
            std::vector<uint8_t> mark;
            FileSystem::ReadResult rr = fs.readAll(p.lastOut, mark);
            if (rr == FileSystem::ReadResult::Ok)
                lastRunDone = mark.size() <= kMaxMarkerSize && isCompletedRunMark(mark.data(), mark.size());
            else if (rr == FileSystem::ReadResult::Error) {
                log.warning("Could not read lastout.snc");
                result = 1;
            }
        }

        // The backups come first; a run that cannot take them changes nothing.
        // (With no calendar, an older backup must not stand for this run's.)
        if (result == 0 &&
            (calendarExisted ? !fs.copyFile(p.calendar, p.calendarBackup, false)
                             : fs.exists(p.calendarBackup) && !fs.remove(p.calendarBackup))) {
            log.warning("Could not back up mydata.bdy");
            result = 1;
        }
        if (result == 0 && fs.exists(p.slowMark)) {
            slowMarkExisted = true;
            if (!fs.copyFile(p.slowMark, p.slowMarkBackup, false) || !fs.remove(p.slowMark)) {
                log.warning("Could not back up lasthh.snc");
                result = 1;
            }
        }
        // Until this run completes, the next one must not trust the pairing.
        if (result == 0 && fs.exists(p.lastOut) && !fs.remove(p.lastOut)) {
            log.warning("Could not remove lastout.snc");
            result = 1;
        }

        // Only a mode can change the calendar; before it, the backup may be
        // an older one and must not be put back.
        bool modeRan = result == 0;
        if (modeRan) {
            switch (syncType) {
            case SyncOutlookOverwritesTavrin: result = outlookOverwritesTavrin(run); break;
            case SyncTavrinOverwritesOutlook: result = tavrinOverwritesOutlook(run); break;
            case SyncTwoWay:
                result = (slowMarkExisted || !lastRunDone) ? slowSync(run) : fastSync(run);
                break;
            default: break;
            }
        }

        DateTime ended = localNow();
        if (result != 0) {
            if (modeRan && !restoreCalendar(fs, p, calendarExisted))
                log.warning("Could not restore mydata.bdy from mydata.bdy.olback");
            if (slowMarkExisted && !fs.exists(p.slowMark)) fs.copyFile(p.slowMarkBackup, p.slowMark, false);
            if (fs.exists(p.lastOut)) fs.remove(p.lastOut);
            if (cancelFlag && *cancelFlag) log.info("Sync cancelled" + clockText(ended));
            log.info("");
        } else {
            log.info("Sync finished" + clockText(ended));
            log.info("");
            if (!writeCompletedRunMark(p.lastOut)) log.warning("Could not write lastout.snc");
        }

        if (warningsOut) *warningsOut = log.warned ? 1 : 0;
        // Without the new log the previous one stays beside it for the next
        // run to take over, unless this run failed: then the file would ask
        // for a restore of a backup that is already back in place.
        if (writeText(fs, p.log, log.text + previousLog) || result != 0) fs.remove(p.logPrevious);
        return result;
    } catch (const std::bad_alloc&) {
        return 1;
    }
}

}  // namespace tavrin
