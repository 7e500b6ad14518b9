// What happens to the calendar before the Google sync helper sees it, and
// when the timer starts a sync by itself.
#pragma once

#include <cstdint>

#include "common/dates.h"
#include "common/event_table.h"

namespace tavrin::google {

// Tidies the deleted occurrences of every event, deletes (logging them for
// Google) the repeating Scheduled events that never occur from their own
// start date, and moves the end of every timed event that ends before it
// starts to its start. True when anything changed (the calendar must be saved).
bool prepareTableForSync(EventTable& table);

// The timer's rule: automatic sync on and configured, nothing else owning the
// calendar, no modal operation under way, and at least minutes (1..9999)
// passed since the last automatic sync time.
struct AutoSyncState {
    bool autoEnabled = false;   // google/gsync_auto
    bool configured = false;
    bool busy = false;          // a Google or Outlook sync or a download runs, or an event dialog is open
    bool idle = true;           // no modal operation that must not be interrupted
    int32_t minutes = 60;       // google/gsync_minutes
    DateTime last;              // the last automatic sync time
    DateTime now;
};
bool autoSyncDue(const AutoSyncState& s);

}  // namespace tavrin::google
