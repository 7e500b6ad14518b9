/*
 * Converts between a zone's wall time and UTC, parses POSIX TZ rule texts and writes VTIMEZONE
 * blocks, all from a ZoneRule. It also maps Windows zone keys to IANA names through the CLDR
 * table. Times become minute numbers (day number × 1440 + minutes), so transitions and instants
 * compare as plain integers. wallTransitions gives a year's two transitions in wall time:
 * zoneToUtc uses them directly, and offsetAtUtc shifts them to UTC. The CLDR index is built once,
 * on first use.
 */
#include "app/ical/zone_rules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

namespace tavrin::ical {

int64_t minuteNumber(const DateTime& t) {
    return dayNumber(t.date) * 1440 + t.hour * 60 + t.minute;
}

DateTime fromMinuteNumber(int64_t minutes) {
    // Division rounds toward minus infinity so the remainder stays in 0..1439: -1 gives days -1
    // and rest 1439, which is 23:59 of the day before.
    int64_t days = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
    int64_t rest = minutes - days * 1440;
    DateTime t;
    t.date = dateFromDayNumber(days);
    t.hour = static_cast<int32_t>(rest / 60);
    t.minute = static_cast<int32_t>(rest % 60);
    return t;
}

// A fixed-date transition counts only in its own year. Otherwise first is the first date with the
// wanted weekday: if the 1st is weekday 3 and weekday 0 is wanted, first = 1 + (0 − 3 + 7) % 7 =
// 5, and week 2 gives day 12. Week 5 may overshoot the month, and the loop then steps back to the
// last such weekday.
Date transitionDate(const Transition& t, int32_t year) {
    // Month 0 is returned together with day 0, and callers test the month to detect that.
    if (t.month < 1 || t.month > 12) return {0, 0, year};
    if (t.year != 0) {
        if (t.year != year || t.day < 1 || t.day > daysInMonth(t.month, year)) return {0, 0, year};
        return {t.month, t.day, year};
    }
    // Normalizes any weekday, including negative ones, into 0..6.
    int32_t wd = ((t.weekday % 7) + 7) % 7;
    int32_t first = 1 + (wd - dayOfWeek(t.month, 1, year) + 7) % 7;
    int32_t week = std::clamp(t.week, 1, 5);
    int32_t day = first + (week - 1) * 7;
    int32_t last = daysInMonth(t.month, year);
    while (day > last) day -= 7;
    return {t.month, day, year};
}

namespace {

// The two transitions of a year as minute numbers of wall-clock time (start
// of daylight time in standard time, end in daylight time); false when the
// zone keeps one offset in that year.
bool wallTransitions(const ZoneRule& z, int32_t year, int64_t& dstStart, int64_t& dstEnd) {
    if (!z.hasDaylight()) return false;
    Date s = transitionDate(z.daylightStart, year);
    Date e = transitionDate(z.standardStart, year);
    if (s.month == 0 || e.month == 0) return false;
    dstStart = dayNumber(s) * 1440 + z.daylightStart.minute;
    dstEnd = dayNumber(e) * 1440 + z.standardStart.minute;
    return true;
}

}  // namespace

// The start of daylight time is pushed back by the skipped length, e.g. 0 − (−60) = 60 minutes.
// Wall times in the gap therefore get the standard offset, and the repeated hour just before e
// still gets the daylight offset. When s > e, daylight time spans the turn of the year. Example:
// Eastern at 02:30 on the March transition day is w = s + 30, which counts as standard, giving
// 07:30 UTC.
DateTime zoneToUtc(const ZoneRule& z, const DateTime& wall) {
    int64_t w = minuteNumber(wall);
    int32_t offset = z.bias + z.standardBias;
    int64_t s, e;
    if (wallTransitions(z, wall.date.year, s, e)) {
        int64_t gap = std::max<int64_t>(0, z.standardBias - z.daylightBias);
        bool daylight;
        if (s < e) daylight = w >= s + gap && w < e;
        else daylight = !(w >= e && w < s + gap);
        if (daylight) offset = z.bias + z.daylightBias;
    }
    return fromMinuteNumber(w + offset);
}

// Each wall transition is moved to UTC with the offset in force before it: standard before
// daylight time starts, daylight before it ends. The result is the bias sum negated, so Eastern in
// winter gives -300 (UTC−05:00).
int32_t offsetAtUtc(const ZoneRule& z, const DateTime& utc) {
    int64_t u = minuteNumber(utc);
    int32_t standard = z.bias + z.standardBias;
    int32_t daylightOffset = z.bias + z.daylightBias;
    int64_t s, e;
    if (wallTransitions(z, utc.date.year, s, e)) {
        int64_t su = s + standard, eu = e + daylightOffset;
        bool daylight = su < eu ? (u >= su && u < eu) : !(u >= eu && u < su);
        if (daylight) return -daylightOffset;
    }
    return -standard;
}

DateTime utcToZone(const ZoneRule& z, const DateTime& utc) {
    return fromMinuteNumber(minuteNumber(utc) + offsetAtUtc(z, utc));
}

// ---- POSIX TZ texts ----------------------------------------------------------

namespace {

// Holds a reference to the text, which must outlive the cursor. peek gives '\0' at the end, so
// every character test simply fails there.
struct TzCursor {
    const std::string& s;
    size_t i = 0;
    bool end() const { return i >= s.size(); }
    char peek() const { return end() ? '\0' : s[i]; }
};

// The quoted form <...> takes any characters up to '>' and must be non-empty, so "<+0530>" gives
// "+0530". The bare form needs at least three letters.
bool readTzName(TzCursor& c, std::string& name) {
    name.clear();
    if (c.peek() == '<') {
        size_t close = c.s.find('>', c.i);
        if (close == std::string::npos) return false;
        name = c.s.substr(c.i + 1, close - c.i - 1);
        c.i = close + 1;
        return !name.empty();
    }
    while (!c.end() && std::isalpha(static_cast<unsigned char>(c.peek()))) name += c.s[c.i++];
    return name.size() >= 3;
}

// [+-]hh[:mm[:ss]] in minutes.
bool readTzTime(TzCursor& c, int32_t& minutes) {
    int32_t sign = 1;
    if (c.peek() == '+' || c.peek() == '-') sign = c.s[c.i++] == '-' ? -1 : 1;
    int32_t parts[3] = {0, 0, 0};
    for (int p = 0; p < 3; ++p) {
        if (p > 0) {
            if (c.peek() != ':') break;
            ++c.i;
        }
        if (!std::isdigit(static_cast<unsigned char>(c.peek()))) return false;
        int32_t v = 0;
        int digits = 0;
        while (std::isdigit(static_cast<unsigned char>(c.peek())) && digits < 3) {
            v = v * 10 + (c.s[c.i++] - '0');
            ++digits;
        }
        parts[p] = v;
    }
    minutes = sign * (parts[0] * 60 + parts[1]);
    return true;
}

// Reads Mm.w.d with an optional /time. The month must be 1..12, the week 1..5 (5 = last) and the
// weekday 0..6. Without a time the transition falls at 02:00, minute 120.
bool readTzRule(TzCursor& c, Transition& t) {
    if (c.peek() != 'M') return false;
    ++c.i;
    int32_t v[3];
    for (int p = 0; p < 3; ++p) {
        if (p > 0) {
            if (c.peek() != '.') return false;
            ++c.i;
        }
        if (!std::isdigit(static_cast<unsigned char>(c.peek()))) return false;
        v[p] = 0;
        while (std::isdigit(static_cast<unsigned char>(c.peek()))) v[p] = v[p] * 10 + (c.s[c.i++] - '0');
    }
    if (v[0] < 1 || v[0] > 12 || v[1] < 1 || v[1] > 5 || v[2] > 6) return false;
    t = Transition{};
    t.month = v[0];
    t.week = v[1];
    t.weekday = v[2];
    t.minute = 120;
    if (c.peek() == '/') {
        ++c.i;
        if (!readTzTime(c, t.minute)) return false;
    }
    return true;
}

}  // namespace

// A standard name and offset alone make a zone with a fixed offset. The daylight offset defaults
// to one hour less than the standard one, so "EST5EDT" gives bias 300 and daylightBias 240 − 300 =
// −60, while standardBias stays 0. The first rule starts daylight time and the second ends it, and
// any text after the second rule fails the parse.
bool parsePosixTz(const std::string& text, ZoneRule& out) {
    TzCursor c{text};
    ZoneRule z;
    int32_t stdOffset = 0;
    if (!readTzName(c, z.standardName) || !readTzTime(c, stdOffset)) return false;
    z.bias = stdOffset;
    if (c.end()) {
        out = z;
        return true;
    }
    if (!readTzName(c, z.daylightName)) return false;
    int32_t dstOffset = stdOffset - 60;
    // The daylight offset is present only when something other than the rules' comma follows the
    // name.
    if (c.peek() != ',' && !c.end()) {
        if (!readTzTime(c, dstOffset)) return false;
    }
    z.daylightBias = dstOffset - stdOffset;
    if (c.end()) {
        // A daylight name without rules: the customary North American dates.
        z.daylightStart = Transition{3, 2, 0, 0, 0, 120};
        z.standardStart = Transition{11, 1, 0, 0, 0, 120};
    } else {
        if (c.peek() != ',') return false;
        ++c.i;
        if (!readTzRule(c, z.daylightStart)) return false;
        if (c.peek() != ',') return false;
        ++c.i;
        if (!readTzRule(c, z.standardStart)) return false;
        if (!c.end()) return false;
    }
    out = z;
    return true;
}

// ---- VTIMEZONE text ----------------------------------------------------------

namespace {

// East-positive minutes become ±hhmm, e.g. -300 gives "-0500". The hours are taken modulo 100 to
// keep two digits.
std::string offsetText(int32_t eastMinutes) {
    char buf[16];
    int32_t a = eastMinutes < 0 ? -eastMinutes : eastMinutes;
    std::snprintf(buf, sizeof buf, "%c%02d%02d", eastMinutes < 0 ? '-' : '+', a / 60 % 100, a % 60);
    return buf;
}

// Indexed by Transition::weekday, with 0 = Sunday.
const char* const kDayCodes[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// Writes one STANDARD or DAYLIGHT subcomponent. Without a transition it writes only DTSTART
// 1970-01-01. A fixed date gives its own DTSTART and no RRULE. A recurring one gives its 1970
// occurrence plus a yearly rule, where week 5 becomes -1: month 3, week 2, Sunday gives
// "BYMONTH=3;BYDAY=2SU". The minute is clamped because DTSTART cannot express 24:00 or negative
// times.
void component(std::string& out, const char* kind, int32_t from, int32_t to,
               const std::string& name, const Transition* t) {
    char buf[96];
    out += "\nBEGIN:";
    out += kind;
    out += "\nTZOFFSETFROM:" + offsetText(from);
    out += "\nTZOFFSETTO:" + offsetText(to);
    if (!name.empty()) out += "\nTZNAME:" + name;
    if (!t) {
        out += "\nDTSTART:19700101T000000";
    } else {
        int32_t minute = std::clamp(t->minute, 0, 1439);
        Date d = t->year != 0 ? Date{t->month, t->day, t->year} : transitionDate(*t, 1970);
        std::snprintf(buf, sizeof buf, "\nDTSTART:%04d%02d%02dT%02d%02d00", d.year, d.month, d.day,
                      minute / 60, minute % 60);
        out += buf;
        if (t->year == 0) {
            std::snprintf(buf, sizeof buf, "\nRRULE:FREQ=YEARLY;BYMONTH=%d;BYDAY=%d%s", t->month,
                          t->week >= 5 ? -1 : t->week, kDayCodes[((t->weekday % 7) + 7) % 7]);
            out += buf;
        }
    }
    out += "\nEND:";
    out += kind;
}

}  // namespace

// The offsets are the bias sums negated to east-positive, and each subcomponent goes from the
// other's offset to its own. For Eastern that is -0500, then -0400, for DAYLIGHT.
std::string vtimezoneText(const ZoneRule& z, const std::string& tzid, const std::string& ianaName) {
    std::string out = "BEGIN:VTIMEZONE\nTZID:" + tzid;
    if (!ianaName.empty()) out += "\nX-LIC-LOCATION:" + ianaName;
    int32_t standard = -(z.bias + z.standardBias);
    int32_t daylight = -(z.bias + z.daylightBias);
    if (z.hasDaylight()) {
        component(out, "DAYLIGHT", standard, daylight, z.daylightName, &z.daylightStart);
        component(out, "STANDARD", daylight, standard, z.standardName, &z.standardStart);
    } else {
        component(out, "STANDARD", standard, standard, z.standardName, nullptr);
    }
    out += "\nEND:VTIMEZONE";
    return out;
}

// ---- CLDR mapping --------------------------------------------------------------

namespace {

// Rows come from windows_zones.inc. The first of the blank-separated IANA names is the row's main
// name.
struct WindowsZoneRow {
    const char* windowsKey;
    const char* territory;
    const char* ianaNames;   // blank-separated
};

const WindowsZoneRow kWindowsZones[] = {
#include "windows_zones.inc"
};

std::string lower(std::string s) {
    for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// Built once, on first use, with lower-cased names as keys. Without a row for territory "001", the
// first regional row listing a name keeps it.
const std::map<std::string, const WindowsZoneRow*>& ianaIndex() {
    static const std::map<std::string, const WindowsZoneRow*> index = [] {
        std::map<std::string, const WindowsZoneRow*> m;
        for (const auto& row : kWindowsZones) {
            std::string names = row.ianaNames;
            size_t i = 0;
            while (i < names.size()) {
                size_t j = names.find(' ', i);
                if (j == std::string::npos) j = names.size();
                if (j > i) {
                    std::string key = lower(names.substr(i, j - i));
                    // The world-wide row (territory 001) wins over regional ones.
                    auto it = m.find(key);
                    if (it == m.end() || std::string(row.territory) == "001") m[key] = &row;
                }
                // Skips the blank. Consecutive blanks give empty slices, which the j > i test
                // drops.
                i = j + 1;
            }
        }
        return m;
    }();
    return index;
}

}  // namespace

// A linear, case-insensitive scan of the "001" rows only. It returns that row's first IANA name.
std::string ianaFromWindowsKey(const std::string& key) {
    for (const auto& row : kWindowsZones) {
        if (std::string(row.territory) == "001" && lower(row.windowsKey) == lower(key)) {
            std::string names = row.ianaNames;
            return names.substr(0, names.find(' '));
        }
    }
    return "";
}

// Looks the name up in the lower-cased index, so "europe/paris" and "Europe/Paris" give the same
// key.
std::string windowsKeyFromIana(const std::string& iana) {
    auto& index = ianaIndex();
    auto it = index.find(lower(iana));
    return it == index.end() ? std::string() : std::string(it->second->windowsKey);
}

// The table size comes from the array, so it follows the included rows.
size_t windowsZoneRowCount() { return sizeof kWindowsZones / sizeof kWindowsZones[0]; }

}  // namespace tavrin::ical
