// The three jobs of a sync run over the calendar file and the add-in's
// records: two-way (fast, from the add-in's change journal, or slow, pairing
// everything by content), Tavrin overwrites Outlook, Outlook overwrites
// Tavrin. Each returns 0 or non-zero for a failed step (logged as a warning);
// the run around them restores the calendar file after a failure.
#pragma once

#include <cstdint>
#include <string>

#include "common/event_table.h"
#include "conduit/conduit_log.h"
#include "conduit/event_mapping.h"
#include "conduit/outlook_records.h"

namespace tavrin {

// What a mode needs of the run around it.
struct SyncRunContext {
    OutlookRecords& outlook;
    ConduitLog& log;
    const MappingSettings& settings;
    std::string calendarPath;
    char* statusText = nullptr;        // 512 bytes, or null
    const int32_t* cancelFlag = nullptr;

    void status(const std::string& text) const;
    bool cancelled() const { return cancelFlag && *cancelFlag != 0; }
};

int32_t fastSync(SyncRunContext& run);
int32_t slowSync(SyncRunContext& run);
int32_t tavrinOverwritesOutlook(SyncRunContext& run);
int32_t outlookOverwritesTavrin(SyncRunContext& run);

// The pieces, for tests of their own.

// Reads every record (full read) or the changed ones. False after a logged
// failure; a record read that fails (other than the skip code) fails the step.
bool readAllOutlookRecords(SyncRunContext& run, SyncRecordList& out);
bool readChangedOutlookRecords(SyncRunContext& run, SyncRecordList& out);

// Applies Outlook's deletions and changes to the events (fast sync).
bool applyOutlookChanges(SyncRunContext& run, EventTable& table, const SyncRecordList& records);

// Removes the events at the marked positions for Outlook: an event the
// handheld side still pairs stays as its tombstone, the others go.
void removeEventsForOutlook(EventTable& table, const std::vector<bool>& marked);

// Appends a copy of the event as a new, unpaired event that Outlook is to
// receive. Returns its index.
int32_t duplicateEvent(EventTable& table, int32_t index);

}  // namespace tavrin
