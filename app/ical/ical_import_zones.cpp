/*
 * Resolves the TZIDs of an import to time rules and converts zone wall times to local ones.
 * readVtimezones turns the file's VTIMEZONE blocks into ImportedZone entries. A ZoneResolver built
 * over that list answers, for each TZID, whether it is the user's zone, one of those entries, UTC,
 * a system zone or unknown, and toLocal uses that answer to map a parsed time. The resolver holds
 * a reference to the list, so the list must outlive it; it caches system lookups only for its own
 * life.
 */
#include "app/ical/ical_import_zones.h"

#include "app/ical/ical_text.h"
#include "app/ical/local_zone.h"
#include "app/ical/system_zone.h"

namespace tavrin::ical::detail {

bool isUtcName(std::string_view tzid) {
    return equalsNoCase(tzid, "UTC") || equalsNoCase(tzid, "GMT") || equalsNoCase(tzid, "Z") ||
           equalsNoCase(tzid, "Etc/UTC") || equalsNoCase(tzid, "Etc/GMT") ||
           equalsNoCase(tzid, "Etc/Zulu") || equalsNoCase(tzid, "Zulu");
}


// The local zone's TZID is computed once for each resolver.
ZoneResolver::ZoneResolver(const std::vector<ImportedZone>& zones)
    : zones_(zones), localTzid_(computeLocalZone().tzid) {}

// Order matters: the user's own TZID wins even over a VTIMEZONE of the same name. Then come the
// file's zones (first match wins), then the UTC names, then the system database.
ZoneResolver::Kind ZoneResolver::find(std::string_view tzid, const ZoneRule*& rule) {
    rule = nullptr;
    if (!localTzid_.empty() && equalsNoCase(tzid, localTzid_)) return Local;
    for (const auto& z : zones_) {
        if (equalsNoCase(z.tzid, tzid)) {
            rule = &z.rule;
            return Rule;
        }
    }
    if (isUtcName(tzid)) return Utc;
    std::string key(tzid);
    auto it = system_.find(key);
    // Misses are cached too, as an empty entry, so each name reaches the system lookup at most
    // once per resolver. Names of 256 or more characters are never looked up and count as unknown.
    if (it == system_.end()) {
        ZoneRule found;
        std::optional<ZoneRule> entry;
        if (key.size() < 256 && findSystemZone(key, found)) entry = found;
        it = system_.emplace(key, entry).first;
    }
    if (!it->second) return Unknown;
    // rule points into a map node, which std::map keeps in place as later names are added.
    rule = &*it->second;
    return Rule;
}

// Dates, floating times without a TZID, times in the user's zone and times in unknown zones keep
// their wall time as local time. A trailing Z outranks any TZID.
Moment toLocal(const TimeValue& v, std::string_view tzid, ZoneResolver& zones) {
    Moment m;
    m.zone = DateTime{v.date, v.hour, v.minute, 0};
    m.local = m.zone;
    if (!v.hasTime) return m;
    if (v.utc) {
        m.local = utcToLocal(m.zone);
        return m;
    }
    if (tzid.empty()) return m;
    const ZoneRule* rule = nullptr;
    switch (zones.find(tzid, rule)) {
        case ZoneResolver::Utc: m.local = utcToLocal(m.zone); break;
        case ZoneResolver::Rule: m.local = utcToLocal(zoneToUtc(*rule, m.zone)); break;
        default: break;
    }
    return m;
}


}  // namespace tavrin::ical::detail

namespace tavrin::ical {

using namespace detail;

// Walks the lines, keeping the one open STANDARD or DAYLIGHT component and, for each kind, the
// component kept so far. A component counts only when its DTSTART, TZOFFSETTO and TZOFFSETFROM all
// parsed.
std::vector<ImportedZone> readVtimezones(std::string_view unfolded) {
    std::vector<ImportedZone> out;
    struct Component {
        bool active = false, daylight = false;
        bool haveStart = false, haveTo = false, haveFrom = false;
        TimeValue start;
        int32_t offsetTo = 0;
        std::string name;
        std::optional<Transition> rule;
        bool ends = false;   // its RRULE has an UNTIL
    };
    struct Kept {
        bool set = false;
        bool ends = false;
        int32_t offset = 0;
        Transition t;
        int64_t since = 0;
        std::string name;
    };
    bool inZone = false;
    std::string tzid;
    Component c;
    Kept standard, daylight;

    forEachLine(unfolded, [&](std::string_view line) {
        if (startsWithNoCase(line, "BEGIN:VTIMEZONE")) {
            inZone = true;
            tzid.clear();
            standard = Kept{};
            daylight = Kept{};
            c = Component{};
            return true;
        }
        if (!inZone) return true;
        if (startsWithNoCase(line, "END:VTIMEZONE")) {
            inZone = false;
            // A zone whose newest daylight rule has ended keeps standard time now.
            if (daylight.set && daylight.ends && standard.set) daylight.set = false;
            // Zones without a TZID, or without any kept component, are dropped.
            if (tzid.empty() || (!standard.set && !daylight.set)) return true;
            ImportedZone z;
            z.tzid = tzid;
            z.hasStandard = standard.set;
            z.hasDaylight = daylight.set;
            if (standard.set && daylight.set) {
                // The biases are the negated offsets: TZOFFSETTO:+0100 is 60 minutes east, which
                // gives a bias of -60.
                z.rule.standardBias = -standard.offset;
                z.rule.daylightBias = -daylight.offset;
                z.rule.standardStart = standard.t;
                z.rule.daylightStart = daylight.t;
            } else {
                // With only one kind, its offset becomes the standard bias and no transition dates
                // are set.
                z.rule.standardBias = standard.set ? -standard.offset : -daylight.offset;
            }
            z.rule.standardName = standard.name;
            z.rule.daylightName = daylight.name;
            out.push_back(std::move(z));
            return true;
        }
        if (startsWithNoCase(line, "BEGIN:STANDARD") || startsWithNoCase(line, "BEGIN:DAYLIGHT")) {
            c = Component{};
            c.active = true;
            c.daylight = startsWithNoCase(line, "BEGIN:DAYLIGHT");
            return true;
        }
        if (startsWithNoCase(line, "END:STANDARD") || startsWithNoCase(line, "END:DAYLIGHT")) {
            if (c.active && c.haveStart && c.haveTo && c.haveFrom) {
                Kept& k = c.daylight ? daylight : standard;
                int64_t since = dayNumber(c.start.date);
                // Of several components of a kind the one that starts last is in force.
                if (!k.set || since >= k.since) {
                    k.set = true;
                    k.since = since;
                    k.offset = c.offsetTo;
                    k.name = c.name;
                    k.ends = c.ends;
                    if (c.rule) {
                        k.t = *c.rule;
                    } else {
                        k.t = Transition{};
                        k.t.month = c.start.date.month;
                        k.t.day = c.start.date.day;
                        k.t.year = c.start.date.year;
                    }
                    // The change's time of day in minutes comes from DTSTART: 02:00 gives 120.
                    k.t.minute = c.start.hour * 60 + c.start.minute;
                }
            }
            c.active = false;
            return true;
        }
        ContentLine p;
        if (!splitContentLine(line, p)) return true;
        if (!c.active) {
            // TZID is read only outside components and is cut to 63 characters.
            if (equalsNoCase(p.name, "TZID")) tzid = std::string(trim(p.value).substr(0, 63));
            return true;
        }
        if (equalsNoCase(p.name, "DTSTART")) {
            c.haveStart = parseTimeValue(p.value, c.start);
        } else if (equalsNoCase(p.name, "TZOFFSETTO")) {
            c.haveTo = parseOffset(p.value, c.offsetTo);
        } else if (equalsNoCase(p.name, "TZOFFSETFROM")) {
            int32_t unused;
            c.haveFrom = parseOffset(p.value, unused);
        } else if (equalsNoCase(p.name, "TZNAME")) {
            c.name = std::string(trim(p.value).substr(0, 31));
        } else if (equalsNoCase(p.name, "RRULE")) {
            std::string_view v = p.value;
            bool hasInterval = false;
            std::string_view interval = rulePart(v, "INTERVAL", &hasInterval);
            int32_t month = 0;
            std::string_view byday = rulePart(v, "BYDAY");
            int32_t weekday = weekdayCode(byday);
            // Only a yearly rule with interval 1, one month and a single weekday is understood.
            // Anything else leaves the component on its DTSTART date.
            if (!equalsNoCase(rulePart(v, "FREQ"), "YEARLY") || (hasInterval && interval != "1") ||
                !leadingInt(rulePart(v, "BYMONTH"), month) || month < 1 || month > 12 ||
                weekday < 0 || byday.find(',') != std::string_view::npos)
                return true;
            int32_t ordinal = 0;
            if (byday.size() > 2) {
                // "2SU" gives 2, and "-1SU" gives -1.
                if (!leadingInt(byday.substr(0, byday.size() - 2), ordinal)) return true;
            } else {
                // "BYDAY=SU;BYMONTHDAY=8,9,...,14": the weekday within a run of seven days.
                auto days = listItems(rulePart(v, "BYMONTHDAY"));
                int32_t firstDay = 0;
                if (days.size() != 7 || !leadingInt(days[0], firstDay)) return true;
                // A first day of 8 gives (8+6)/7 = 2, and 22 gives 4. October runs to 31, so there
                // a run starting on the 25th is the last week.
                if (firstDay == 1 || firstDay == 8 || firstDay == 15 || firstDay == 22) ordinal = (firstDay + 6) / 7;
                else if (firstDay == daysInMonth(month, 2001) - 6) ordinal = -1;
                else return true;
            }
            // Week 5 stands for the last week; ordinals such as 6 or -2 reject the rule.
            if (ordinal == -1) ordinal = 5;
            if (ordinal < 1 || ordinal > 5) return true;
            Transition t;
            t.month = month;
            t.week = ordinal;
            t.weekday = weekday;
            c.rule = t;
            bool hasUntil = false;
            rulePart(v, "UNTIL", &hasUntil);
            // An UNTIL marks the rule as ended, which can drop the daylight part when the zone
            // closes.
            c.ends = hasUntil;
        }
        return true;
    });
    return out;
}

// Builds a fresh resolver for each call, so system lookups are not shared between calls. The
// user's own zone leaves t as it stands, and an unknown zone returns false with t unchanged.
bool zoneTimeToLocal(const std::string& tzid, const std::vector<ImportedZone>& zones, DateTime& t) {
    ZoneResolver resolver(zones);
    const ZoneRule* rule = nullptr;
    switch (resolver.find(tzid, rule)) {
        case ZoneResolver::Utc: t = utcToLocal(t); return true;
        case ZoneResolver::Rule: t = utcToLocal(zoneToUtc(*rule, t)); return true;
        case ZoneResolver::Local: return true;
        default: return false;
    }
}

}  // namespace tavrin::ical
