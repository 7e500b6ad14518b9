/*
 * Builds one list of event table indices per day of a range: each live event that passes the
 * filter is asked once for its occurrence days over the whole range, and each returned day gets
 * that event's index.
 */
#include "app/views/range_events.h"

#include <algorithm>
#include <new>

#include "common/env.h"
#include "common/occurrence.h"

namespace tavrin::views {

bool FillRangeEvents(const EventTable& table, const Date& first, int32_t dayCount,
                     const EventFilter& filter, std::vector<std::vector<int32_t>>& days) {
    days.assign(size_t(std::max(dayCount, 0)), {});
    if (dayCount <= 0) return true;
    const int64_t firstDay = dayNumber(first);
    const int64_t lastDay = firstDay + dayCount - 1;
    std::vector<int64_t> hits;
    try {
        hits.reserve(8);
        for (int32_t i = 0; i < table.count(); ++i) {
            const StoredEvent& s = table.events[size_t(i)];
            if (s.ev.isTombstone()) continue;
            if (filter && !filter(s)) continue;
            occurrenceDaysInRange(s, firstDay, lastDay, hits);
            // A day number minus firstDay picks its list: with firstDay 100, a hit on day 102 goes
            // to days[2].
            for (int64_t d : hits) days[size_t(d - firstDay)].push_back(i);   // all within the range
        }
    } catch (const std::bad_alloc&) {
        showMessage("Insufficient memory error.");
        return false;
    }
    return true;
}

}  // namespace tavrin::views
