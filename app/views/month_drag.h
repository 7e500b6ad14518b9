// Dragging an event of the day panel onto another day of the month or year
// calendar: which events may move, and what a move or a copy does to the table.
#pragma once

#include <cstdint>

#include "common/dates.h"
#include "common/event_table.h"

namespace tavrin::views {

// Birthdays and anniversaries; Scheduled events that happen once, or yearly
// by date without deleted occurrences; holidays without a holiday rule that
// repeat yearly by date without deleted occurrences. Tombstones never move.
bool isDragMovable(const Event& e, const std::vector<ExceptionDate>& exceptions);

enum class DropResult {
    Ignored,        // not movable, no such event, the target is no date
    NoOccurrence,   // the event has no occurrence in the shown year
    Moved,
    Copied,
    Failed          // the copy could not be added ("Insufficient memory error.")
};

struct DropOutcome {
    DropResult result = DropResult::Ignored;
    int32_t uniqueId = 0;   // the new event's unique ID (Moved, Copied)
    int32_t index = -1;     // its index after the sort
};

// Drops the event at `index` on `target`. A copy of the event (with its
// comment and deleted occurrences) is appended with a new unique ID and the
// target's date through placeOnDate (the same rule as pasting on a day: the
// year for a one-time Scheduled event, and for the others too when their own
// year has no such day, as February 29), yearlyMonth/yearlyDate for the
// yearly kinds. It counts as a new event
// for every sync channel: both sync bytes 1, both record IDs and the Outlook
// child flag 0, created and modified now. Its acknowledged-through date is the
// target when the original's acknowledgment covered its first occurrence in
// `shownYear`, else the day before the target. Without `copy` the original
// is then removed through deleteEvent (Outlook tombstone, Google delete log),
// so the sync partners see a delete and an add. The table is re-sorted; the
// caller refills the list, rebuilds the due list, refreshes and saves.
DropOutcome dropEventOnDate(EventTable& table, int32_t index, const Date& target,
                            int32_t shownYear, bool copy);

}  // namespace tavrin::views
