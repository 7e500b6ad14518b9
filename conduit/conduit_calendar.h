// The sync engine's own access to the calendar file: only version 9, never
// encrypted, a missing file read as an empty calendar; before writing, the
// events are put in the engine's order (untimed before timed, untimed by
// alarm time, timed by start time, equal keys keeping their order).
#pragma once

#include <string>

#include "common/event_table.h"
#include "conduit/conduit_log.h"

namespace tavrin {

// Replaces the table with the file's content; warnings go to the log. False
// (table unchanged) for a wrong version, an encrypted or a damaged file.
bool readConduitCalendar(const std::string& path, EventTable& table, ConduitLog& log);

// Sorts the events into the engine's order.
void sortForConduit(EventTable& table);

// Sorts and writes the table as version 9, replacing the file only after the
// new one is complete; afterwards logs every pair of events sharing a unique
// ID.
bool writeConduitCalendar(const std::string& path, EventTable& table, ConduitLog& log);

}  // namespace tavrin
