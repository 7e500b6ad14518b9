// The events of each day of a range: one query per event over the whole range,
// shared by the month, week, day and year views.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "common/dates.h"
#include "common/event_table.h"

namespace tavrin::views {

// Which events a view shows (event types, hidden events, the category filter);
// empty = all of them.
using EventFilter = std::function<bool(const StoredEvent&)>;

// The events of every day of first .. first + dayCount - 1 that pass the filter,
// in table order (one range query per event). Tombstones are left out. False
// after "Insufficient memory error." (the lists hold what was built so far).
bool FillRangeEvents(const EventTable& table, const Date& first, int32_t dayCount,
                     const EventFilter& filter, std::vector<std::vector<int32_t>>& days);

}  // namespace tavrin::views
