// Time-zone rules in the shape the Windows zone records use: a bias, a
// standard and a daylight bias, and two yearly transitions. Zones read from
// an iCalendar VTIMEZONE, from the system, and from the zone table are all
// held this way and converted with the same code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/dates.h"

namespace tavrin::ical {

// One yearly transition. month 0 = none. With year 0 the transition recurs:
// the `week`-th (1..4, 5 = last) `weekday` (0 Sunday) of the month; otherwise
// it is the fixed date (month, day, year). minute is the local time of day in
// minutes, in the offset that is in force before the transition (it may lie
// outside 0..1439 for the few zones that change at "24:00" or "-1:00").
struct Transition {
    int32_t month = 0;
    int32_t week = 0;
    int32_t weekday = 0;
    int32_t day = 0;
    int32_t year = 0;
    int32_t minute = 0;
};

// UTC = local + bias + (standardBias or daylightBias), all in minutes.
struct ZoneRule {
    int32_t bias = 0;
    int32_t standardBias = 0;
    int32_t daylightBias = 0;
    Transition standardStart;   // daylight time ends
    Transition daylightStart;   // daylight time begins
    std::string standardName;
    std::string daylightName;

    bool hasDaylight() const { return standardStart.month != 0 && daylightStart.month != 0; }
};

// Minutes since 0001-01-01 00:00 for a date and time (no validity check).
int64_t minuteNumber(const DateTime& t);
DateTime fromMinuteNumber(int64_t minutes);

// The date of a transition in the year (day 0 when it does not fall in it).
Date transitionDate(const Transition& t, int32_t year);

// Conversion between the zone's wall-clock time and UTC. A wall time that does
// not exist (the skipped hour) counts as standard time; a repeated one as the
// first of the two.
DateTime zoneToUtc(const ZoneRule& z, const DateTime& wall);
DateTime utcToZone(const ZoneRule& z, const DateTime& utc);
// Offset from UTC (minutes, east positive) of the zone at a UTC instant.
int32_t offsetAtUtc(const ZoneRule& z, const DateTime& utc);

// A POSIX TZ rule text ("EST5EDT,M3.2.0,M11.1.0", "<+0530>-5:30") as a zone
// rule. Only the "M" transition form is taken; false when the text is none.
bool parsePosixTz(const std::string& text, ZoneRule& out);

// The VTIMEZONE block (lines joined by line feeds, no final line feed) of the
// zone under the TZID; ianaName, when known, goes into X-LIC-LOCATION.
std::string vtimezoneText(const ZoneRule& z, const std::string& tzid, const std::string& ianaName);

// ---- The CLDR Windows-zone mapping ------------------------------------------

// The main IANA name of a Windows zone key ("W. Europe Standard Time" ->
// "Europe/Berlin"); "" when unknown.
std::string ianaFromWindowsKey(const std::string& key);
// The Windows zone key of an IANA name ("Europe/Paris" -> "Romance Standard
// Time"), ignoring case; "" when the name is in no row.
std::string windowsKeyFromIana(const std::string& iana);
// Number of rows of the table (tests).
size_t windowsZoneRowCount();

}  // namespace tavrin::ical
