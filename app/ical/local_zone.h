// The local time zone's iCalendar identity: the TZID written with local times
// and the VTIMEZONE block that defines it. Used by the iCalendar export and
// the Google exchange.
#pragma once

#include <string>

#include "app/ical/zone_rules.h"

namespace tavrin::ical {

struct LocalZone {
    std::string tzid;        // localTzid; empty = unknown (times are written in UTC)
    std::string vtimezone;   // localVtimezone, lines joined by line feeds
};

// From the settings google/useTZID and google/useVTIMEZONE when both are set
// (a backslash-n in the stored block is a line break), else from the built-in
// table of US zones when a row matches the system zone, else from the system
// zone itself (TZID through the CLDR mapping, VTIMEZONE from its rules).
LocalZone computeLocalZone();

// The built-in table's answer for a zone (empty when no row matches).
LocalZone builtInZoneFor(const ZoneRule& system);

// The identity built from the system zone's own rules.
LocalZone zoneFromSystemRules(const ZoneRule& rule, const std::string& windowsKey,
                              const std::string& ianaName);

}  // namespace tavrin::ical
