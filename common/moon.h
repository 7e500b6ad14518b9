// Full and new moons by the lunar-phase algorithm of Meeus (Astronomical
// Algorithms, "Phases of the Moon"), without the planetary corrections and
// with the ephemeris day taken as universal time.
#pragma once

#include <vector>

#include "dates.h"

namespace tavrin {

struct MoonPhases {
    std::vector<DateTime> fullMoons;   // local date and time, to the minute, in date order
    std::vector<DateTime> newMoons;
};

// The phases whose local date lies in from..to (both inclusive). Local time
// comes from the time-zone seam. Empty when to is before from or either date
// is outside the years 1..2200.
MoonPhases moonPhases(const Date& from, const Date& to);

// The phase as a Julian ephemeris day: k integral = new moon, k + 0.5 = full
// moon (k = 0 is the new moon of January 6, 2000).
double moonPhaseJde(double k);

// A Julian day as a UTC date and time, cut to the minute (Gregorian from
// Julian day 2299161 on, Julian calendar before).
DateTime julianDayToUtc(double jd);

}  // namespace tavrin
