/*
 * Picks the zone database in use, a test override or the platform one, and resolves a TZID through
 * it.
 */
#include "app/ical/system_zone.h"

namespace tavrin::ical {

SystemZones& platformSystemZones();   // system_zone_posix.cpp / system_zone_win.cpp

namespace {
SystemZones* g_override = nullptr;
}

SystemZones& systemZones() { return g_override ? *g_override : platformSystemZones(); }
void setSystemZones(SystemZones* zones) { g_override = zones; }

bool findSystemZone(const std::string& tzid, ZoneRule& rule) {
    if (tzid.empty()) return false;
    SystemZones& zones = systemZones();
    // The IANA lookup runs only for names the CLDR mapping knows. The Windows key lookup and then
    // the display-name lookup follow.
    if (!windowsKeyFromIana(tzid).empty() && zones.byIanaName(tzid, rule)) return true;
    if (zones.byWindowsKey(tzid, rule)) return true;
    return zones.byDisplayName(tzid, rule);
}

}  // namespace tavrin::ical
