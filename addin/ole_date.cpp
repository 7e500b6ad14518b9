#include "addin/ole_date.h"

#include <cmath>

namespace tavrin {

namespace {
const int64_t kEpoch = dayNumber(12, 30, 1899);
}

double toOleDate(const Date& date, int32_t hour, int32_t minute, int32_t second) {
    int64_t days = dayNumber(date) - kEpoch;
    double fraction = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

DateTime fromOleDate(double value) {
    double whole = std::trunc(value);
    double fraction = std::fabs(value - whole);
    int64_t seconds = std::llround(fraction * 86400.0);
    int64_t days = int64_t(whole);
    // A value just below midnight rounds into the next calendar day, on
    // either side of the epoch.
    if (seconds >= 86400) {
        seconds -= 86400;
        days += 1;
    }
    DateTime t;
    t.date = dateFromDayNumber(kEpoch + days);
    t.hour = int32_t(seconds / 3600);
    t.minute = int32_t(seconds / 60 % 60);
    t.second = int32_t(seconds % 60);
    return t;
}

}  // namespace tavrin
