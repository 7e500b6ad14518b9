// The Outlook sync engine: one run of OpenConduit reconciles the calendar
// file with the appointments of one Outlook folder, which it reaches only
// through the add-in's record exports (OutlookRecords).
//
// Every run backs the calendar up first and restores it when the run fails,
// and writes its log entries in front of the earlier runs' log.
#pragma once

#include <cstdint>
#include <string>

#include "conduit/mapping_settings.h"
#include "conduit/outlook_records.h"

namespace tavrin {

// The files of the data folder the engine uses.
struct ConduitPaths {
    std::string calendar, calendarBackup;   // mydata.bdy, mydata.bdy.olback
    std::string slowMark, slowMarkBackup;   // lasthh.snc, lasthh.snc.olback
    std::string lastOut;                    // lastout.snc
    std::string log, logPrevious;           // ollog.txt, ollog.txt.tmp
    static ConduitPaths in(const std::string& folder);
};

enum SyncType : int32_t {
    SyncTwoWay = 1,
    SyncTavrinOverwritesOutlook = 2,
    SyncOutlookOverwritesTavrin = 3,
};

// The size of the caller's status text buffer.
constexpr size_t kStatusTextSize = 512;

class SyncEngine {
public:
    // The new-event defaults are read once, when the library is loaded.
    SyncEngine(OutlookRecords& outlook, ConduitPaths paths, NewEventDefaults defaults);

    // 0: the run finished (or never started because the log could not be
    // opened); non-zero: it failed or was cancelled and the calendar was
    // restored from its backup. statusText (512 bytes, may be null) gets the
    // progress texts; *warningsOut is 1 when the run logged a warning.
    int32_t openConduit(char* statusText, int32_t* warningsOut, int32_t syncType,
                        const int32_t* cancelFlag);

private:
    OutlookRecords& outlook_;
    ConduitPaths paths_;
    NewEventDefaults defaults_;
};

}  // namespace tavrin
