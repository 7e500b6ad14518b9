// Conversions between Tavrin events and Outlook sync records, the equality
// tests the engine uses to find conflicts and to pair events, and the
// category filter on incoming records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/event_table.h"
#include "conduit/conduit_log.h"
#include "conduit/mapping_settings.h"
#include "conduit/sync_record.h"

namespace tavrin {

// Event -> record. Returns 0 when converted, 1 when the event's rule cannot
// be expressed in Outlook (a computed holiday or a holiday by position).
int32_t eventToRecord(const StoredEvent& event, int32_t index, OwnedSyncRecord& record);

// The engine's working list of records.
using SyncRecordList = std::vector<OwnedSyncRecord>;

// Converts event `index` of the table and appends it to the list; a rule
// Outlook cannot carry is left out with an informational entry, a timed
// record ending before it starts is still sent with a warning. Returns false
// only when memory runs out ("memory allocation error" logged).
bool addRecordForEvent(const EventTable& table, int32_t index, SyncRecordList& records,
                       ConduitLog& log);

// The warning logged after a yearly record with an interval was written to
// Outlook, which only keeps yearly interval 1; none for other records.
std::optional<std::string> yearlyIntervalWarning(const SyncRecord& record);

// Applies an Outlook record to the table: updates the event paired by
// recordId or appends a new one. Returns the event's index, -1 when memory
// runs out.
int32_t updateOrAddEvent(EventTable& table, const SyncRecord& record, const MappingSettings& s);
// The same for a caller that already knows the paired event: `index` is
// overwritten, or (index -1) a new event is appended.
int32_t writeRecordToEvent(EventTable& table, const SyncRecord& record, const MappingSettings& s,
                           int32_t index);

// The fast-sync conflict test: whether the event, converted, equals the record.
bool recordEqualsEvent(const StoredEvent& event, const SyncRecord& record, const MappingSettings& s);

// The slow-sync pairing test of an old event a with a freshly imported event
// b. Cleans both exception lists of dates on which the event has no
// occurrence (in place), as the test always did.
bool eventsMatch(StoredEvent& a, StoredEvent& b);

}  // namespace tavrin
