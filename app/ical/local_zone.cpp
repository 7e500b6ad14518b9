/*
 * Works out the local zone's TZID and VTIMEZONE text by trying three sources in turn: a stored
 * settings pair, then the built-in US table matched against the system zone's rules, then the
 * system zone's own rules and names. builtInZoneFor compares the system ZoneRule with each table
 * row, and builtInRule expands a matching row into a ZoneRule that vtimezoneText writes out.
 */
#include "app/ical/local_zone.h"

#include "app/ical/system_zone.h"
#include "common/env.h"

namespace tavrin::ical {

namespace {

// One table row: biases in minutes with the same meaning as in ZoneRule. The two month fields are
// used only to match a zone, where 0 means no daylight time. The transitions actually written come
// from builtInRule.
struct BuiltInZone {
    const char* myName;
    int32_t bias, standardBias, daylightBias, standardMonth, daylightMonth;
    const char* tzid;
    const char* standardName;
    const char* daylightName;
};

// The US zones every installation knows; daylight time from the second Sunday
// of March to the first Sunday of November, both at 02:00.
const BuiltInZone kBuiltIn[] = {
    {"Hawaii", 600, 0, 0, 0, 0, "Pacific/Honolulu", "HST", ""},
    {"Alaska", 540, 0, -60, 11, 3, "America/Anchorage", "AKST", "AKDT"},
    {"Pacific", 480, 0, -60, 11, 3, "America/Los_Angeles", "PST", "PDT"},
    {"Arizona", 420, 0, 0, 0, 0, "America/Phoenix", "MST", ""},
    {"Mountain", 420, 0, -60, 11, 3, "America/Denver", "MST", "MDT"},
    {"Central", 360, 0, -60, 11, 3, "America/Chicago", "CST", "CDT"},
    {"Eastern", 300, 0, -60, 11, 3, "America/New_York", "EST", "EDT"},
};

// The row's month fields are only tested against zero, so every row with daylight time gets the
// same transitions: first Sunday of November and second Sunday of March, both at minute 120
// (02:00).
ZoneRule builtInRule(const BuiltInZone& b) {
    ZoneRule z;
    z.bias = b.bias;
    z.standardBias = b.standardBias;
    z.daylightBias = b.daylightBias;
    z.standardName = b.standardName;
    z.daylightName = b.daylightName;
    if (b.standardMonth != 0) {
        z.standardStart = Transition{11, 1, 0, 0, 0, 120};
        z.daylightStart = Transition{3, 2, 0, 0, 0, 120};
    }
    return z;
}

}  // namespace

// Both months count as 0 unless the zone has both transitions. A zone without daylight time
// therefore matches only rows without it, and its standard bias is not compared. Arizona and
// Mountain share bias 420 but differ here. The first matching row wins, and its IANA name serves
// as both TZID and X-LIC-LOCATION.
LocalZone builtInZoneFor(const ZoneRule& s) {
    int32_t standardMonth = s.hasDaylight() ? s.standardStart.month : 0;
    int32_t daylightMonth = s.hasDaylight() ? s.daylightStart.month : 0;
    for (const auto& b : kBuiltIn) {
        if (b.bias != s.bias) continue;
        if (standardMonth != 0 && b.standardBias != s.standardBias) continue;
        if (daylightMonth != 0 && b.daylightBias != s.daylightBias) continue;
        if (b.standardMonth != standardMonth || b.daylightMonth != daylightMonth) continue;
        return {b.tzid, vtimezoneText(builtInRule(b), b.tzid, b.tzid)};
    }
    return {};
}

// The TZID prefers the IANA name, then the Windows key, then "Local Time". X-LIC-LOCATION appears
// only when ianaName is non-empty.
LocalZone zoneFromSystemRules(const ZoneRule& rule, const std::string& windowsKey,
                              const std::string& ianaName) {
    std::string tzid = !ianaName.empty() ? ianaName : windowsKey;
    if (tzid.empty()) tzid = "Local Time";
    return {tzid, vtimezoneText(rule, tzid, ianaName)};
}

LocalZone computeLocalZone() {
    std::string tzid = settingText("google", "useTZID", "");
    std::string block = settingText("google", "useVTIMEZONE", "");
    if (!tzid.empty() && !block.empty()) {
        std::string text;
        // Only a backslash followed by n becomes a line feed; any other backslash is kept, so
        // "A\nB" stored as five characters yields A, a line feed and B.
        for (size_t i = 0; i < block.size(); ++i) {
            if (block[i] == '\\' && i + 1 < block.size() && block[i + 1] == 'n') {
                text += '\n';
                ++i;
            } else {
                text += block[i];
            }
        }
        // The stored values are not checked. They are only cut to 255 and 1023 bytes.
        return {tzid.substr(0, 255), text.substr(0, 1023)};
    }
    ZoneRule rule;
    std::string key, iana;
    if (!systemZones().current(rule, key, iana)) return {};
    // The built-in table is tried before the system's own names and rules, so a matching US zone
    // always gets the table's TZID and transitions.
    LocalZone z = builtInZoneFor(rule);
    if (!z.tzid.empty()) return z;
    return zoneFromSystemRules(rule, key, iana);
}

}  // namespace tavrin::ical
