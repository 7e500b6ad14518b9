// Automation dates: days since 30 December 1899 as a double, the time of day
// as the fraction. Before that day the whole days count backwards while the
// fraction still counts forwards from midnight (-1.25 is 29 December 1899,
// 06:00).
#pragma once

#include <cstdint>

#include "common/dates.h"

namespace tavrin {

double toOleDate(const Date& date, int32_t hour = 0, int32_t minute = 0, int32_t second = 0);
// The date and time, rounded to the nearest second (one second is 1/86400 of
// a day).
DateTime fromOleDate(double value);
inline Date oleDateDay(double value) { return fromOleDate(value).date; }

}  // namespace tavrin
