// The machine's time-zone database, as the iCalendar code needs it: the
// current zone with its rules and names, and other zones looked up by name.
// The Windows build reads the system's zone records; the native build reads
// the TZ variable and the zoneinfo files.
#pragma once

#include <string>

#include "app/ical/zone_rules.h"

namespace tavrin::ical {

class SystemZones {
public:
    virtual ~SystemZones() = default;
    // The current zone: its rules, its Windows zone key name and its IANA name
    // (either may be empty when the platform does not know it).
    virtual bool current(ZoneRule& rule, std::string& windowsKey, std::string& ianaName) = 0;
    // A zone by its Windows key name ("Eastern Standard Time").
    virtual bool byWindowsKey(const std::string& key, ZoneRule& rule) = 0;
    // A zone by its IANA name ("Europe/Berlin").
    virtual bool byIanaName(const std::string& name, ZoneRule& rule) = 0;
    // A zone whose display name, after its first ") ", equals text ignoring case.
    virtual bool byDisplayName(const std::string& text, ZoneRule& rule) = 0;
};

// The platform's database; setSystemZones replaces it (nullptr restores it).
SystemZones& systemZones();
void setSystemZones(SystemZones* zones);

// A named zone as a TZID may give it: an IANA name the CLDR mapping knows, a
// Windows key name, or a Windows display name. False when nothing matches.
bool findSystemZone(const std::string& tzid, ZoneRule& rule);

}  // namespace tavrin::ical
