// The recurrence rules of an import: RRULE parts mapped onto the event's
// rule fields, rules moved with a start that changed days, counted ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/event_table.h"

namespace tavrin::ical::detail {

// Moves the rule by the days the start moved when it was converted from its
// own zone to local time, so that the event keeps the days it has in its zone.
void shiftRule(Event& e, int32_t shift);

// The code of the computed holiday whose dates these are: the start and
// every RDATE date, or the start and the rule written for the code; -1 for none.
int32_t computedHolidayOf(const Date& start, const std::vector<std::string>& rrules,
                          const std::vector<std::string>& rdates);

// The count-th occurrence of a weekly rule (or weekdays-only daily rule)
// without walking every occurrence: whole cycles of the interval are skipped.
std::optional<Date> nthWeeklyOccurrence(const Event& e, int64_t count);

// The count-th occurrence of the event's rule from its start (deleted dates
// not counted out), or none when it would lie past 2200. Whole periods are
// jumped: the work does not grow with the count.
std::optional<Date> nthOccurrence(const Event& e, int64_t count);

}  // namespace tavrin::ical::detail
