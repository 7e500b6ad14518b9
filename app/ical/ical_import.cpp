#include "app/ical/ical_import.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <new>
#include <optional>

#include "app/ical/ical_export.h"
#include "app/ical/ical_text.h"
#include "app/ical/local_zone.h"
#include "app/ical/system_zone.h"
#include "common/env.h"
#include "common/holidays.h"
#include "common/occurrence.h"

namespace tavrin::ical {

namespace {

// ---- Small readers -------------------------------------------------------------

// Calls f(line) for every line of an unfolded text (without its LF).
template <typename F>
void forEachLine(std::string_view text, F&& f) {
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find('\n', i);
        if (j == std::string_view::npos) j = text.size();
        std::string_view line = text.substr(i, j - i);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!f(line)) return;
        i = j + 1;
    }
}

bool digits(std::string_view s, size_t at, size_t n, int32_t& out) {
    if (at + n > s.size()) return false;
    int32_t v = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

// A signed integer at the start of s (optional sign, at most 9 digits).
bool leadingInt(std::string_view s, int32_t& out) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int32_t v = 0;
    size_t start = i;
    while (i < s.size() && i - start < 9 && std::isdigit(static_cast<unsigned char>(s[i])))
        v = v * 10 + (s[i++] - '0');
    if (i == start) return false;
    out = negative ? -v : v;
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A DATE or DATE-TIME value: YYYYMMDD[THHMM[SS][Z]].
struct TimeValue {
    Date date;
    bool hasTime = false;
    int32_t hour = 0;
    int32_t minute = 0;
    bool utc = false;
};

bool parseTimeValue(std::string_view v, TimeValue& out) {
    v = trim(v);
    TimeValue t;
    if (!digits(v, 0, 4, t.date.year) || !digits(v, 4, 2, t.date.month) || !digits(v, 6, 2, t.date.day))
        return false;
    if (t.date.year < kFirstYear || t.date.year > kLastYear || !isValidDate(t.date)) return false;
    if (v.size() > 8 && (v[8] == 'T' || v[8] == 't')) {
        if (!digits(v, 9, 2, t.hour) || !digits(v, 11, 2, t.minute)) return false;
        if (t.hour > 23 || t.minute > 59) return false;
        t.hasTime = true;
        size_t z = 13;
        int32_t seconds;
        if (digits(v, 13, 2, seconds)) z = 15;
        t.utc = z < v.size() && (v[z] == 'Z' || v[z] == 'z');
    }
    out = t;
    return true;
}

// Offsets "+HHMM" / "-HHMM[SS]" in minutes east.
bool parseOffset(std::string_view v, int32_t& minutes) {
    v = trim(v);
    int32_t h, m;
    if (v.size() < 5 || (v[0] != '+' && v[0] != '-') || !digits(v, 1, 2, h) || !digits(v, 3, 2, m))
        return false;
    minutes = (v[0] == '-' ? -1 : 1) * (h * 60 + m);
    return true;
}

// "[+-]P[nW][nD][T[nH][nM][nS]]": total minutes; timeOnly = the hours and
// minutes after the T. False without a T part.
bool parseDuration(std::string_view v, int32_t& sign, int64_t& days, int32_t& hours, int32_t& minutes) {
    v = trim(v);
    sign = 1;
    days = 0;
    hours = minutes = 0;
    size_t i = 0;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) sign = v[i++] == '-' ? -1 : 1;
    if (i >= v.size() || (v[i] != 'P' && v[i] != 'p')) return false;
    ++i;
    bool inTime = false, sawTime = false;
    while (i < v.size()) {
        char ch = static_cast<char>(std::toupper(static_cast<unsigned char>(v[i])));
        if (ch == 'T') {
            inTime = sawTime = true;
            ++i;
            continue;
        }
        int64_t n = 0;
        size_t start = i;
        while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])) && i - start < 9)
            n = n * 10 + (v[i++] - '0');
        if (i == start || i >= v.size()) return false;
        char unit = static_cast<char>(std::toupper(static_cast<unsigned char>(v[i++])));
        if (!inTime && unit == 'W') days += n * 7;
        else if (!inTime && unit == 'D') days += n;
        else if (inTime && unit == 'H') hours += static_cast<int32_t>(std::min<int64_t>(n, 100000));
        else if (inTime && unit == 'M') minutes += static_cast<int32_t>(std::min<int64_t>(n, 100000));
        else if (inTime && unit == 'S') { /* seconds do not count */ }
        else return false;
    }
    return sawTime;
}

int32_t weekdayCode(std::string_view s) {
    static const char* const codes[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    if (s.size() < 2) return -1;
    std::string_view tail = s.substr(s.size() - 2);
    for (int i = 0; i < 7; ++i)
        if (equalsNoCase(tail, codes[i])) return i;
    return -1;
}

// The parts of a rule value, "NAME=value" separated by ";".
std::string_view rulePart(std::string_view rule, std::string_view name, bool* found = nullptr) {
    if (found) *found = false;
    size_t i = 0;
    while (i <= rule.size()) {
        size_t j = rule.find(';', i);
        if (j == std::string_view::npos) j = rule.size();
        std::string_view part = trim(rule.substr(i, j - i));
        size_t eq = part.find('=');
        if (eq != std::string_view::npos && equalsNoCase(trim(part.substr(0, eq)), name)) {
            if (found) *found = true;
            return trim(part.substr(eq + 1));
        }
        i = j + 1;
    }
    return {};
}

std::vector<std::string_view> listItems(std::string_view v) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i <= v.size()) {
        size_t j = v.find(',', i);
        if (j == std::string_view::npos) j = v.size();
        std::string_view item = trim(v.substr(i, j - i));
        if (!item.empty()) out.push_back(item);
        i = j + 1;
        if (out.size() > 400) break;
    }
    return out;
}

// ---- Time zones ---------------------------------------------------------------

bool isUtcName(std::string_view tzid) {
    return equalsNoCase(tzid, "UTC") || equalsNoCase(tzid, "GMT") || equalsNoCase(tzid, "Z") ||
           equalsNoCase(tzid, "Etc/UTC") || equalsNoCase(tzid, "Etc/GMT") ||
           equalsNoCase(tzid, "Etc/Zulu") || equalsNoCase(tzid, "Zulu");
}

// The zones of a parse: the file's own, then the system's (looked up once).
// Times given in the user's own zone (its TZID as the export writes it) are
// local wall-clock times as they stand, whatever rules the file carries.
class ZoneResolver {
public:
    enum Kind { Unknown, Local, Utc, Rule };

    explicit ZoneResolver(const std::vector<ImportedZone>& zones)
        : zones_(zones), localTzid_(computeLocalZone().tzid) {}

    Kind find(std::string_view tzid, const ZoneRule*& rule) {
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
        if (it == system_.end()) {
            ZoneRule found;
            std::optional<ZoneRule> entry;
            if (key.size() < 256 && findSystemZone(key, found)) entry = found;
            it = system_.emplace(key, entry).first;
        }
        if (!it->second) return Unknown;
        rule = &*it->second;
        return Rule;
    }

private:
    const std::vector<ImportedZone>& zones_;
    std::string localTzid_;
    std::map<std::string, std::optional<ZoneRule>> system_;
};

// Where a time value lives: its own wall time (the zone's calendar) and the
// local wall time it becomes.
struct Moment {
    DateTime zone;
    DateTime local;
};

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

}  // namespace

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
            if (tzid.empty() || (!standard.set && !daylight.set)) return true;
            ImportedZone z;
            z.tzid = tzid;
            z.hasStandard = standard.set;
            z.hasDaylight = daylight.set;
            if (standard.set && daylight.set) {
                z.rule.standardBias = -standard.offset;
                z.rule.daylightBias = -daylight.offset;
                z.rule.standardStart = standard.t;
                z.rule.daylightStart = daylight.t;
            } else {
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
                    k.t.minute = c.start.hour * 60 + c.start.minute;
                }
            }
            c.active = false;
            return true;
        }
        ContentLine p;
        if (!splitContentLine(line, p)) return true;
        if (!c.active) {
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
            if (!equalsNoCase(rulePart(v, "FREQ"), "YEARLY") || (hasInterval && interval != "1") ||
                !leadingInt(rulePart(v, "BYMONTH"), month) || month < 1 || month > 12 ||
                weekday < 0 || byday.find(',') != std::string_view::npos)
                return true;
            int32_t ordinal = 0;
            if (byday.size() > 2) {
                if (!leadingInt(byday.substr(0, byday.size() - 2), ordinal)) return true;
            } else {
                // "BYDAY=SU;BYMONTHDAY=8,9,...,14": the weekday within a run of seven days.
                auto days = listItems(rulePart(v, "BYMONTHDAY"));
                int32_t firstDay = 0;
                if (days.size() != 7 || !leadingInt(days[0], firstDay)) return true;
                if (firstDay == 1 || firstDay == 8 || firstDay == 15 || firstDay == 22) ordinal = (firstDay + 6) / 7;
                else if (firstDay == daysInMonth(month, 2001) - 6) ordinal = -1;
                else return true;
            }
            if (ordinal == -1) ordinal = 5;
            if (ordinal < 1 || ordinal > 5) return true;
            Transition t;
            t.month = month;
            t.week = ordinal;
            t.weekday = weekday;
            c.rule = t;
            bool hasUntil = false;
            rulePart(v, "UNTIL", &hasUntil);
            c.ends = hasUntil;
        }
        return true;
    });
    return out;
}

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

namespace {

// ---- One VEVENT ------------------------------------------------------------------

enum AlarmAction { NoAction, DisplayAction, AudioAction, EmailAction, ProcedureAction };

struct RawValue {
    std::string params;
    std::string value;
};

struct VeventState {
    StoredEvent s;
    bool startSeen = false;
    bool summarySeen = false;
    TimeValue startValue;
    std::string startTzid;
    Moment start;
    bool endSeen = false;
    Moment end;
    bool durationSeen = false;
    int64_t durationMinutes = 0;
    bool triggerRelative = false;
    int32_t triggerSign = 1;
    int32_t triggerHours = 0, triggerMinutes = 0;
    bool inAlarm = false;
    AlarmAction action = NoAction;
    bool attachSeen = false;
    std::string attach;
    int32_t nestedZone = 0;
    std::vector<std::string> rrules;
    std::vector<std::string> rdates;
    bool declaredHoliday = false;
    std::vector<RawValue> exdates;
    bool hasRecurrenceId = false;
    RawValue recurrenceId;
    std::string uid;
    bool cancelled = false;
    // What the file said about e-mail and tasks (switched off on arrival).
    bool emailTouched = false;
    bool taskTouched = false;
};

struct Parsed {
    StoredEvent s;
    std::string uid;
    bool isOverride = false;
    bool cancelled = false;
    Date originalDate;   // local date of the overridden occurrence
};

bool isLocalFilePath(const std::string& path) {
    if (path.empty()) return false;
    if (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/'))
        return false;   // UNC or a "//" network path
    size_t colon = path.find(':');
    if (colon != std::string::npos) {
        // Only a drive letter may stand before a colon ("C:\..."); a scheme
        // ("http:", "file:") names something that is no local file.
        if (colon != 1 || !std::isalpha(static_cast<unsigned char>(path[0]))) return false;
        if (path.find(':', 2) != std::string::npos) return false;
    }
    return true;
}

class VeventParser {
public:
    VeventParser(const ImportOptions& options, ZoneResolver& zones) : options_(options), zones_(zones) {
        Date t = today();
        newEvent(template_, t.month, t.day, t.year, -1);
        int32_t type = options.yearlyAsType;
        if (type < Birthday || type > Holiday) type = Scheduled;
        template_.ev.type = type;
        setField(template_.ev.categories, options.category);
    }

    void begin() {
        st_ = VeventState{};
        st_.s = template_;
    }

    void line(std::string_view text);
    // Completes the event; false when it is rejected.
    bool finish(Parsed& out);

private:
    void alarmLine(const ContentLine& p);
    void endAlarm();
    void applyRule(Event& e, bool& present, bool& complete, bool& hasCount, int64_t& count);
    std::optional<Date> localDateOf(const RawValue& raw, std::string_view item, int32_t shift);

    const ImportOptions& options_;
    ZoneResolver& zones_;
    StoredEvent template_;
    VeventState st_;
};

void VeventParser::line(std::string_view text) {
    VeventState& st = st_;
    if (st.nestedZone > 0) {
        if (startsWithNoCase(text, "END:VTIMEZONE")) --st.nestedZone;
        return;
    }
    if (startsWithNoCase(text, "BEGIN:VTIMEZONE")) {
        ++st.nestedZone;
        return;
    }
    if (startsWithNoCase(text, "BEGIN:VALARM")) {
        st.inAlarm = true;
        st.action = NoAction;
        st.attachSeen = false;
        st.attach.clear();
        return;
    }
    if (startsWithNoCase(text, "END:VALARM")) {
        endAlarm();
        st.inAlarm = false;
        return;
    }
    ContentLine p;
    if (!splitContentLine(text, p)) return;
    if (st.inAlarm) {
        alarmLine(p);
        return;
    }
    Event& e = st.s.ev;
    if (equalsNoCase(p.name, "DTSTART")) {
        TimeValue v;
        std::string tzid(paramValue(p.params, "TZID"));
        st.startSeen = false;
        if (tzid.size() >= 63 || !parseTimeValue(p.value, v)) return;
        st.startValue = v;
        st.startTzid = tzid;
        st.start = toLocal(v, tzid, zones_);
        if (st.start.local.date.year < kFirstYear || st.start.local.date.year > kLastYear) return;
        st.startSeen = true;
        e.month = st.start.local.date.month;
        e.day = st.start.local.date.day;
        e.year = st.start.local.date.year;
        e.timed = v.hasTime ? 1 : 0;
        if (v.hasTime) {
            e.startHour = st.start.local.hour;
            e.startMinute = st.start.local.minute;
        }
    } else if (equalsNoCase(p.name, "DTEND")) {
        TimeValue v;
        if (!parseTimeValue(p.value, v) || !v.hasTime) return;
        st.end = toLocal(v, paramValue(p.params, "TZID"), zones_);
        st.endSeen = true;
    } else if (equalsNoCase(p.name, "DURATION")) {
        int32_t sign, hours, minutes;
        int64_t days;
        if (!parseDuration(p.value, sign, days, hours, minutes) || sign < 0) return;
        st.durationSeen = true;
        st.durationMinutes = std::min<int64_t>(days * 1440 + hours * 60 + minutes, 1000000);
    } else if (equalsNoCase(p.name, "RRULE")) {
        if (st.rrules.size() < 4) st.rrules.emplace_back(p.value);
    } else if (equalsNoCase(p.name, "RDATE")) {
        if (st.rdates.size() < 64) st.rdates.emplace_back(p.value);
    } else if (equalsNoCase(p.name, "EXDATE")) {
        if (st.exdates.size() < 10000) st.exdates.push_back({std::string(p.params), std::string(p.value)});
    } else if (equalsNoCase(p.name, "RECURRENCE-ID")) {
        st.hasRecurrenceId = true;
        st.recurrenceId = {std::string(p.params), std::string(p.value)};
    } else if (equalsNoCase(p.name, "UID")) {
        st.uid = std::string(trim(p.value).substr(0, 1000));
    } else if (equalsNoCase(p.name, "STATUS")) {
        st.cancelled = equalsNoCase(trim(p.value), "CANCELLED");
    } else if (equalsNoCase(p.name, "X-DSOFTWARE-EVENTTYPE")) {
        int32_t t;
        if (leadingInt(trim(p.value), t) && t >= Birthday && t <= Holiday) e.type = t;
        st.declaredHoliday = e.type == Holiday;
    } else if (equalsNoCase(p.name, "SUMMARY")) {
        setField(e.name, unescapeText(p.value));
        st.summarySeen = true;
    } else if (equalsNoCase(p.name, "LOCATION") || equalsNoCase(p.name, "DESCRIPTION")) {
        std::string value = unescapeText(p.value);
        if (!st.s.comment.empty() && !value.empty()) st.s.comment += "\r\n--------------------\r\n";
        st.s.comment += value;
    }
}

void VeventParser::alarmLine(const ContentLine& p) {
    VeventState& st = st_;
    Event& e = st.s.ev;
    if (equalsNoCase(p.name, "ACTION")) {
        if (findNoCase(p.value, "DISPLAY") != std::string_view::npos) {
            e.alarmAtTime = 1;
            st.action = DisplayAction;
        }
        if (findNoCase(p.value, "AUDIO") != std::string_view::npos) st.action = AudioAction;
        if (findNoCase(p.value, "EMAIL") != std::string_view::npos) st.action = EmailAction;
        if (findNoCase(p.value, "PROCEDURE") != std::string_view::npos) st.action = ProcedureAction;
        if (st.action == EmailAction) st.emailTouched = true;
        if (st.action == ProcedureAction) st.taskTouched = true;
    } else if (equalsNoCase(p.name, "ATTACH")) {
        bool encoded = false;
        paramValue(p.params, "ENCODING", &encoded);
        if (encoded) return;
        st.attach = unescapeText(p.value);
        st.attachSeen = true;
    } else if (equalsNoCase(p.name, "TRIGGER")) {
        if (equalsNoCase(paramValue(p.params, "VALUE"), "DATE-TIME")) {
            TimeValue v;
            if (!parseTimeValue(p.value, v) || !v.hasTime) return;
            Moment m = toLocal(v, paramValue(p.params, "TZID"), zones_);
            e.alarmHour = m.local.hour;
            e.alarmMinute = m.local.minute;
            st.triggerRelative = false;
            return;
        }
        int32_t sign, hours, minutes;
        int64_t days;
        if (!parseDuration(p.value, sign, days, hours, minutes)) return;
        st.triggerRelative = true;
        st.triggerSign = sign;
        st.triggerHours = hours;
        st.triggerMinutes = minutes;
    } else if (equalsNoCase(p.name, "X-DSOFTWARE-DISPLAYALM-ATBOOT")) {
        e.alarmAtStartup = trim(p.value) == "1" ? 1 : 0;
    } else if (equalsNoCase(p.name, "X-DSOFTWARE-DISPLAYALM-DAYSPRIOR")) {
        int32_t n;
        if (leadingInt(trim(p.value), n) && n >= 0 && n <= 99) e.alarmDaysPrior = n;
    } else if (equalsNoCase(p.name, "X-DSOFTWARE-EMAILALM-SENDTO")) {
        setField(e.emailTo, unescapeText(p.value));
        st.emailTouched = true;
    } else if (equalsNoCase(p.name, "X-DSOFTWARE-EMAILALM-DAYSPRIOR")) {
        int32_t n;
        if (leadingInt(trim(p.value), n) && n >= 0 && n <= 99) e.emailDaysPrior = n;
    } else if (equalsNoCase(p.name, "X-DSOFTWARE-EMAILALM-INCLUDE")) {
        setField(e.emailIncludeFile, unescapeText(p.value));
        st.emailTouched = true;
    } else if (equalsNoCase(p.name, "X-DSOFTWARE-EMAILALM-PROMPT")) {
        e.emailPrompt = trim(p.value) == "1" ? 1 : 0;
        st.emailTouched = true;
    }
}

void VeventParser::endAlarm() {
    VeventState& st = st_;
    Event& e = st.s.ev;
    switch (st.action) {
        case AudioAction:
            // Only a local file may be played; a URL or network path is dropped.
            if (st.attachSeen && isLocalFilePath(st.attach) && st.attach.size() < sizeof e.alarmSoundFile) {
                setField(e.alarmSoundFile, st.attach);
                e.alarmSoundEnabled = 1;
            }
            break;
        case EmailAction:
            if (st.attachSeen) {
                setField(e.emailAttachFile, st.attach);
                st.emailTouched = true;
            }
            break;
        case ProcedureAction:
            if (st.attachSeen) setField(e.taskProgram, st.attach);
            break;
        default:
            break;
    }
}

int32_t positionFrom(int32_t n) {
    if (n >= 1 && n <= 4) return n - 1;
    if (n == -1) return Last;
    return -1;
}

// The day kind of a BYDAY set; -1 when no kind matches.
int32_t kindFrom(std::string_view byday) {
    int32_t mask = 0, count = 0;
    for (auto item : listItems(byday)) {
        int32_t d = weekdayCode(item);
        if (d < 0) return -1;
        if (!(mask & (1 << d))) ++count;
        mask |= 1 << d;
    }
    if (mask == 0x7F) return AnyDay;
    if (mask == 0x3E) return Weekday;
    if (mask == 0x41) return WeekendDay;
    if (count == 1) {
        for (int d = 0; d < 7; ++d)
            if (mask == (1 << d)) return KindSunday + d;
    }
    return -1;
}

// The position part of a monthly or yearly rule (BYSETPOS, else the number in
// front of the first BYDAY entry). False when the rule does not say one.
bool positionRule(std::string_view rule, int32_t& position, int32_t& kind) {
    std::string_view byday = rulePart(rule, "BYDAY");
    auto items = listItems(byday);
    if (items.empty()) return false;
    int32_t n = 0;
    bool found = false;
    std::string_view setpos = rulePart(rule, "BYSETPOS", &found);
    if (found) {
        auto sp = listItems(setpos);
        if (sp.empty() || !leadingInt(sp[0], n)) return false;
    } else {
        std::string_view first = items[0];
        if (first.size() <= 2 || !leadingInt(first.substr(0, first.size() - 2), n)) {
            // "BYDAY=TU;BYMONTHDAY=8,...,14": a weekday in a run of seven days.
            auto days = listItems(rulePart(rule, "BYMONTHDAY"));
            int32_t d0 = 0;
            if (items.size() != 1 || days.size() != 7 || !leadingInt(days[0], d0) ||
                !(d0 == 1 || d0 == 8 || d0 == 15 || d0 == 22))
                return false;
            for (size_t i = 1; i < 7; ++i) {
                int32_t d;
                if (!leadingInt(days[i], d) || d != d0 + static_cast<int32_t>(i)) return false;
            }
            n = (d0 + 6) / 7;
        }
    }
    position = positionFrom(n);
    kind = kindFrom(byday);
    return position >= 0 && kind >= 0;
}

int32_t intervalOf(std::string_view rule) {
    int32_t n = 1;
    if (!leadingInt(rulePart(rule, "INTERVAL"), n)) return 1;
    return std::clamp(n, 1, 999);
}

// Day-of-month part of a monthly rule: the date (1..31), -1 for the last day,
// 0 when the rule names no usable day. "28,29,30,31;BYSETPOS=-1" (a day cut
// to the month's length) counts as its last value.
int32_t monthDayOf(std::string_view rule, bool& present) {
    auto days = listItems(rulePart(rule, "BYMONTHDAY", &present));
    if (!present || days.empty()) {
        present = false;
        return 0;
    }
    int32_t first;
    if (!leadingInt(days[0], first)) return 0;
    if (first == 28 && days.size() > 1 && rulePart(rule, "BYSETPOS") == "-1") {
        int32_t expected = 28, last = 28;
        for (auto item : days) {
            if (!leadingInt(item, last) || last != expected++) return 0;
        }
        return last <= 31 ? last : 0;
    }
    if (first >= 1) return std::min(first, 31);
    if (first == -1) return -1;
    return 0;
}

}  // namespace

void VeventParser::applyRule(Event& e, bool& present, bool& complete, bool& hasCount, int64_t& count) {
    present = complete = hasCount = false;
    for (const auto& rrule : st_.rrules) {
        std::string_view rule = rrule;
        std::string_view freq = rulePart(rule, "FREQ");
        int32_t f = equalsNoCase(freq, "DAILY") ? Daily : equalsNoCase(freq, "WEEKLY") ? Weekly
                    : equalsNoCase(freq, "MONTHLY") ? Monthly : equalsNoCase(freq, "YEARLY") ? Yearly : 0;
        if (f == 0) continue;
        present = true;
        e.frequency = f;
        // The end: a date of the start's zone (a UTC end is moved into it).
        e.endMonth = e.endDay = e.endYear = -1;
        bool found = false;
        std::string_view until = rulePart(rule, "UNTIL", &found);
        TimeValue u;
        if (found && parseTimeValue(until, u)) {
            Date end = u.date;
            if (u.hasTime && st_.startValue.hasTime) {
                DateTime zoneEnd{u.date, u.hour, u.minute, 0};
                if (u.utc && !st_.startValue.utc) {
                    // The end as a wall time of the start's zone.
                    const ZoneRule* z = nullptr;
                    ZoneResolver::Kind kind = st_.startTzid.empty() ? ZoneResolver::Local
                                                                   : zones_.find(st_.startTzid, z);
                    if (kind == ZoneResolver::Rule) zoneEnd = utcToZone(*z, zoneEnd);
                    else if (kind != ZoneResolver::Utc) zoneEnd = utcToLocal(zoneEnd);
                }
                end = zoneEnd.date;
                if (isTimeBefore(zoneEnd.hour, zoneEnd.minute, st_.startValue.hour, st_.startValue.minute))
                    end = previousDay(end);
            } else if (u.hasTime && u.utc && !st_.startValue.hasTime) {
                end = utcToLocal(DateTime{u.date, u.hour, u.minute, 0}).date;
            }
            if (isValidDate(end)) {
                e.endMonth = end.month;
                e.endDay = end.day;
                e.endYear = end.year;
            }
        }
        std::string_view countText = rulePart(rule, "COUNT", &found);
        int32_t n;
        if (found && leadingInt(countText, n) && n >= 1) {
            hasCount = true;
            count = n;
        }
        switch (f) {
            case Daily: {
                e.dailyInterval = intervalOf(rule);
                e.dailyWeekdaysOnly = kindFrom(rulePart(rule, "BYDAY")) == Weekday ? 1 : 0;
                complete = true;
                break;
            }
            case Weekly: {
                e.weeklyInterval = intervalOf(rule);
                int32_t mask = 0;
                for (auto item : listItems(rulePart(rule, "BYDAY"))) {
                    int32_t d = weekdayCode(item);
                    if (d >= 0) mask |= 1 << d;
                }
                if (mask) {
                    e.weeklyDays = mask;
                    complete = true;
                }
                break;
            }
            case Monthly: {
                e.monthlyDateInterval = e.monthlyPositionInterval = intervalOf(rule);
                bool hasDay = false;
                int32_t day = monthDayOf(rule, hasDay);
                if (hasDay) {
                    if (day >= 1) {
                        e.monthlyByPosition = 0;
                        e.monthlyDate = day;
                        complete = true;
                    } else if (day == -1) {
                        e.monthlyByPosition = 1;
                        e.monthlyPosition = Last;
                        e.monthlyDayKind = AnyDay;
                        complete = true;
                    }
                    if (!complete) {
                        int32_t pos, kind;
                        if (positionRule(rule, pos, kind)) {
                            e.monthlyByPosition = 1;
                            e.monthlyPosition = pos;
                            e.monthlyDayKind = kind;
                            complete = true;
                        }
                    }
                } else {
                    int32_t pos, kind;
                    if (positionRule(rule, pos, kind)) {
                        e.monthlyByPosition = 1;
                        e.monthlyPosition = pos;
                        e.monthlyDayKind = kind;
                        complete = true;
                    }
                }
                break;
            }
            case Yearly: {
                e.yearlyInterval = intervalOf(rule);
                int32_t month = 0;
                auto months = listItems(rulePart(rule, "BYMONTH"));
                if (months.empty() || !leadingInt(months[0], month) || month < 1 || month > 12) break;
                e.yearlyMonth = e.yearlyPositionMonth = month;
                int32_t pos, kind;
                bool hasDay = false;
                int32_t day = monthDayOf(rule, hasDay);
                if (positionRule(rule, pos, kind)) {
                    e.yearlyByPosition = 1;
                    e.yearlyPosition = pos;
                    e.yearlyDayKind = kind;
                    complete = true;
                } else if (hasDay && day >= 1) {
                    e.yearlyByPosition = 0;
                    e.yearlyDate = std::min(day, daysInMonth(month, 2000));
                    complete = true;
                } else if (hasDay && day == -1) {
                    e.yearlyByPosition = 1;
                    e.yearlyPosition = Last;
                    e.yearlyDayKind = AnyDay;
                    complete = true;
                }
                break;
            }
        }
        if (complete && !(f == Yearly && (e.yearlyInterval == 1 || e.type == Scheduled || e.type == Holiday)))
            e.type = Scheduled;
        break;   // the first usable rule counts
    }
}

namespace {

int32_t rotateMask(int32_t mask, int32_t shift) {
    int32_t s = ((shift % 7) + 7) % 7;
    return ((mask << s) | (mask >> (7 - s))) & 0x7F;
}

int32_t rotateKind(int32_t kind, int32_t shift) {
    if (kind < KindSunday || kind > KindSaturday) return kind;
    return KindSunday + (((kind - KindSunday + shift) % 7) + 7) % 7;
}

// Moves the rule by the days the start moved when it was converted from its
// own zone to local time, so that the event keeps the days it has in its zone.
void shiftRule(Event& e, int32_t shift) {
    if (shift == 0) return;
    switch (e.frequency) {
        case Daily:
            if (e.dailyWeekdaysOnly) {
                e.frequency = Weekly;
                e.weeklyInterval = 1;
                e.weeklyDays = rotateMask(0x3E, shift);
                e.dailyWeekdaysOnly = 0;
            }
            break;
        case Weekly:
            e.weeklyDays = rotateMask(e.weeklyDays, shift);
            break;
        case Monthly:
            if (!e.monthlyByPosition) {
                int32_t d = e.monthlyDate + shift;
                if (d < 1) d = 31;         // the day before the 1st is the last day
                else if (d > 31) d = 1;    // the day after the last day is the 1st
                e.monthlyDate = d;
            } else if (e.monthlyDayKind == AnyDay && e.monthlyPosition == Last && shift == 1) {
                e.monthlyPosition = First;
            } else if (e.monthlyDayKind == AnyDay && e.monthlyPosition == First && shift == -1) {
                e.monthlyPosition = Last;
            } else {
                e.monthlyDayKind = rotateKind(e.monthlyDayKind, shift);
            }
            break;
        case Yearly:
            if (!e.yearlyByPosition) {
                int32_t year = e.yearlyMonth == 2 && e.yearlyDate == 29 ? 2000 : 2001;
                if (isValidDate(e.yearlyMonth, e.yearlyDate, year)) {
                    Date d = addDays(Date{e.yearlyMonth, e.yearlyDate, year}, shift);
                    e.yearlyMonth = e.yearlyPositionMonth = d.month;
                    e.yearlyDate = d.day;
                }
            } else if (e.yearlyDayKind == AnyDay && e.yearlyPosition == Last && shift == 1) {
                e.yearlyPosition = First;
                e.yearlyPositionMonth = e.yearlyPositionMonth % 12 + 1;
                e.yearlyMonth = e.yearlyPositionMonth;
            } else if (e.yearlyDayKind == AnyDay && e.yearlyPosition == First && shift == -1) {
                e.yearlyPosition = Last;
                e.yearlyPositionMonth = (e.yearlyPositionMonth + 10) % 12 + 1;
                e.yearlyMonth = e.yearlyPositionMonth;
            } else {
                e.yearlyDayKind = rotateKind(e.yearlyDayKind, shift);
            }
            break;
        default:
            break;
    }
}

// The code of the computed holiday whose dates these are: the start and
// every RDATE date, or the start and the rule written for the code.
int32_t computedHolidayOf(const Date& start, const std::vector<std::string>& rrules,
                          const std::vector<std::string>& rdates) {
    std::vector<Date> dates{start};
    for (const auto& line : rdates) {
        for (auto item : listItems(line)) {
            TimeValue v;
            if (!parseTimeValue(item, v)) return -1;
            dates.push_back(v.date);
        }
    }
    for (int32_t code = 0; code < kHolidayCount; ++code) {
        if (!isComputedHoliday(code)) continue;
        bool all = true;
        for (const Date& d : dates) all = all && holidayDate(code, d.year) == d;
        if (!all) continue;
        std::string rule = computedHolidayRule(code);
        if (rule.empty() ? (rrules.empty() && dates.size() > 1)
                         : (rrules.size() == 1 && equalsNoCase(rrules[0], rule)))
            return code;
    }
    return -1;
}

// The count-th occurrence of a weekly rule (or weekdays-only daily rule)
// without walking every occurrence: whole cycles of the interval are skipped.
std::optional<Date> nthWeeklyOccurrence(const Event& e, int64_t count) {
    bool weekdays = e.frequency == Daily;
    int32_t mask = weekdays ? 0x3E : e.weeklyDays & 0x7F;
    int64_t interval = weekdays ? 1 : e.weeklyInterval;
    int32_t perWeek = 0;
    for (int b = 0; b < 7; ++b) perWeek += (mask >> b) & 1;
    if (perWeek == 0 || interval < 1) return std::nullopt;
    std::optional<Date> first = nextRuleOccurrence(e, e.startDate());
    if (!first) return std::nullopt;
    int32_t wd = dayOfWeek(*first);
    int64_t inFirstWeek = 0;
    for (int b = wd; b < 7; ++b) inFirstWeek += (mask >> b) & 1;
    int64_t sunday = dayNumber(*first) - wd;
    int64_t lastDay = dayNumber(Date{12, 31, kLastYear});
    auto nthInWeek = [&](int64_t weekStart, int64_t n, int from) -> std::optional<Date> {
        for (int b = from; b < 7; ++b) {
            if (((mask >> b) & 1) && --n == 0) {
                if (weekStart + b > lastDay) return std::nullopt;
                return dateFromDayNumber(weekStart + b);
            }
        }
        return std::nullopt;
    };
    if (count <= inFirstWeek) return nthInWeek(sunday, count, wd);
    int64_t rest = count - inFirstWeek;
    int64_t cycles = (rest - 1) / perWeek;
    int64_t weekStart = sunday + (cycles + 1) * interval * 7;
    if (weekStart > lastDay) return std::nullopt;
    return nthInWeek(weekStart, (rest - 1) % perWeek + 1, 0);
}

}  // namespace

std::optional<Date> VeventParser::localDateOf(const RawValue& raw, std::string_view item, int32_t shift) {
    TimeValue v;
    if (!parseTimeValue(item, v)) return std::nullopt;
    if (!v.hasTime) return addDays(v.date, shift);
    std::string_view tzid = paramValue(raw.params, "TZID");
    return toLocal(v, tzid, zones_).local.date;
}

bool VeventParser::finish(Parsed& out) {
    VeventState& st = st_;
    Event& e = st.s.ev;
    if (!st.startSeen || !st.summarySeen) return false;

    // Relative alarm trigger: the start time (00:00 all-day) moved by it.
    if (st.triggerRelative) {
        int32_t base = e.timed ? e.startHour * 60 + e.startMinute : 0;
        int32_t offset = st.triggerHours * 60 + st.triggerMinutes;
        int32_t t = ((base + st.triggerSign * (offset % 1440)) % 1440 + 1440) % 1440;
        e.alarmHour = t / 60;
        e.alarmMinute = t % 60;
    }

    bool present = false, complete = false, hasCount = false;
    int64_t count = 0;
    applyRule(e, present, complete, hasCount, count);
    Date zoneStart = st.start.zone.date;
    if (!present) {
        e.frequency = OneTime;
        e.type = Scheduled;
    } else if (!complete) {
        switch (e.frequency) {
            case Weekly:
                e.weeklyDays = 1 << dayOfWeek(zoneStart);
                break;
            case Monthly:
                e.monthlyByPosition = 0;
                e.monthlyDate = zoneStart.day;
                break;
            case Yearly:
                e.yearlyByPosition = 0;
                e.yearlyMonth = e.yearlyPositionMonth = zoneStart.month;
                e.yearlyDate = zoneStart.day;
                break;
            default:
                break;
        }
        if (e.frequency != Yearly) e.type = Scheduled;
        complete = true;   // the gaps are filled (Daily keeps its defaults)
    } else if (e.frequency != Yearly ||
               (e.yearlyByPosition && (e.type == Birthday || e.type == Anniversary))) {
        e.type = Scheduled;
    }

    // Keep the days of the rule's own zone.
    int32_t shift = daysBetween(zoneStart, st.start.local.date);
    if (present) {
        shiftRule(e, shift);
        if (e.hasEndDate()) {
            Date end = addDays(e.endDate(), shift);
            e.endMonth = end.month;
            e.endDay = end.day;
            e.endYear = end.year;
        }
    }

    if (e.timed) {
        e.type = Scheduled;
        if (st.endSeen && st.durationSeen) return false;
        int64_t start = e.startHour * 60 + e.startMinute;
        int64_t end = start;   // neither: a moment without duration
        if (st.endSeen) {
            int64_t days = dayNumber(st.end.local.date) - dayNumber(st.start.local.date);
            end = days > 0 ? 1439 : days < 0 ? -1 : st.end.local.hour * 60 + st.end.local.minute;
        } else if (st.durationSeen) {
            end = std::min<int64_t>(start + st.durationMinutes, 1439);
        }
        if (end < start) return false;
        e.endHour = static_cast<int32_t>(end / 60);
        e.endMinute = static_cast<int32_t>(end % 60);
    }

    if (present && hasCount) {
        e.type = Scheduled;
        e.endMonth = e.endDay = e.endYear = -1;
        std::optional<Date> d;
        if (e.frequency == Daily && !e.dailyWeekdaysOnly) {
            // Straight arithmetic for the one rule that can count days by the thousand.
            int64_t last = dayNumber(e.startDate()) + (count - 1) * e.dailyInterval;
            if (last <= dayNumber(Date{12, 31, kLastYear})) d = dateFromDayNumber(last);
        } else if (e.frequency == Weekly || (e.frequency == Daily && e.dailyWeekdaysOnly)) {
            d = nthWeeklyOccurrence(e, count);
        } else {
            d = nextRuleOccurrence(e, e.startDate());
            for (int64_t i = 1; d && i < count; ++i) d = nextRuleOccurrence(e, nextDay(*d));
        }
        if (d) {
            e.endMonth = d->month;
            e.endDay = d->day;
            e.endYear = d->year;
        }
    }
    if (!(e.type == Scheduled && e.frequency != OneTime)) e.endMonth = e.endDay = e.endYear = -1;
    if (e.hasEndDate() && isBefore(e.endDate(), e.startDate())) return false;

    // A computed holiday of the built-in set comes back as itself: its dates
    // (an RDATE list) or its rule are those the exporter writes for it.
    if (st.declaredHoliday && !e.timed) {
        int32_t code = computedHolidayOf(st.start.zone.date, st.rrules, st.rdates);
        if (code >= 0) makeComputedHoliday(e, code);
    }

    // Deleted occurrences, every date of every EXDATE line.
    for (const auto& raw : st.exdates) {
        for (auto item : listItems(raw.value)) {
            auto d = localDateOf(raw, item, shift);
            if (!d || !isValidDate(*d)) continue;
            bool known = false;
            for (const auto& x : st.s.exceptions)
                if (x.month == d->month && x.day == d->day && x.year == d->year) known = true;
            if (!known && st.s.exceptions.size() < 10000) st.s.exceptions.push_back({d->month, d->day, d->year});
        }
    }

    // Nothing imported may run a program or send mail by itself.
    if (st.taskTouched || e.taskProgram[0]) e.taskEnabled = 0;
    if (st.emailTouched) {
        e.emailEnabled = 0;
        e.emailAttachEnabled = 0;
        e.emailIncludeEnabled = 0;
    }

    st.s.syncCounts();
    if (!st.s.exceptions.empty()) normaliseExceptions(st.s);
    out.s = std::move(st.s);
    out.uid = std::move(st.uid);
    out.cancelled = st.cancelled;
    out.isOverride = false;
    if (st.hasRecurrenceId) {
        auto d = localDateOf(st.recurrenceId, st.recurrenceId.value, shift);
        if (d && isValidDate(*d)) {
            out.isOverride = true;
            out.originalDate = *d;
        }
    }
    return true;
}

namespace {

void report(const ImportOptions& options, const std::string& text) {
    if (options.progress) options.progress(text);
}

}  // namespace

std::vector<StoredEvent> parseIcs(const char* data, size_t size, const ImportOptions& options) {
    report(options, "Unwrapping ICS");
    std::string text = unfoldText(data, size);
    report(options, "Reading Time Zones");
    std::vector<ImportedZone> zones = readVtimezones(text);
    ZoneResolver resolver(zones);
    VeventParser parser(options, resolver);

    // The events and, beside them, what links overridden instances to them.
    struct Link {
        std::string uid;
        bool isOverride = false;
        bool cancelled = false;
        Date originalDate;
    };
    std::vector<StoredEvent> out;
    std::vector<Link> links;
    out.reserve(text.size() / 2048 + 16);
    bool inEvent = false;
    int32_t number = 0;
    Parsed p;
    forEachLine(text, [&](std::string_view line) {
        if (!inEvent) {
            if (startsWithNoCase(line, "BEGIN:VEVENT")) {
                inEvent = true;
                parser.begin();
                ++number;
                if (options.progress) {
                    char buf[48];
                    std::snprintf(buf, sizeof buf, "Reading Event %d", number);
                    options.progress(buf);
                }
            }
            return true;
        }
        if (startsWithNoCase(line, "END:VEVENT")) {
            inEvent = false;
            if (parser.finish(p)) {
                out.push_back(std::move(p.s));
                links.push_back({std::move(p.uid), p.isOverride, p.cancelled, p.originalDate});
            }
            return true;
        }
        parser.line(line);
        return true;
    });
    text = std::string();

    // Overridden instances: the original date becomes a deleted occurrence of
    // the master event; the override stays as its own one-time event, and a
    // cancelled one only deletes.
    std::map<std::string, size_t> masters;
    for (size_t i = 0; i < out.size(); ++i) {
        if (!links[i].isOverride && !links[i].uid.empty() && out[i].ev.frequency != OneTime)
            masters.emplace(links[i].uid, i);
    }
    std::vector<bool> touched(out.size(), false);
    for (size_t i = 0; i < out.size(); ++i) {
        if (!links[i].isOverride) continue;
        auto it = masters.find(links[i].uid);
        if (it == masters.end()) continue;
        StoredEvent& master = out[it->second];
        const Date& d = links[i].originalDate;
        bool known = false;
        for (const auto& x : master.exceptions)
            if (x.month == d.month && x.day == d.day && x.year == d.year) known = true;
        if (!known) master.exceptions.push_back({d.month, d.day, d.year});
        touched[it->second] = true;
        Event& e = out[i].ev;
        e.frequency = OneTime;
        e.endMonth = e.endDay = e.endYear = -1;
        e.type = Scheduled;
    }
    size_t kept = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        if (links[i].cancelled && links[i].isOverride) continue;
        if (touched[i]) normaliseExceptions(out[i]);
        out[i].syncCounts();
        if (kept != i) out[kept] = std::move(out[i]);
        ++kept;
    }
    out.resize(kept);
    return out;
}

int32_t addImportedEvents(EventTable& table, std::vector<StoredEvent>& events, ImportResult& result) {
    int32_t added = 0;
    table.events.reserve(table.events.size() + events.size());
    result.uniqueIds.reserve(result.uniqueIds.size() + events.size());
    for (auto& s : events) {
        // As addEvent, without copying what the event owns.
        s.syncCounts();
        s.ev.uniqueId = table.lastUniqueId + 1;
        table.events.push_back(std::move(s));
        ++table.lastUniqueId;
        result.uniqueIds.push_back(table.lastUniqueId);
        ++added;
    }
    events.clear();
    if (added > 0) sortEventTable(table);
    result.added += added;
    return added;
}

bool importIcsFile(EventTable& table, const std::string& path, const ImportOptions& options,
                   ImportResult& result) {
    std::vector<uint8_t> bytes;
    if (env().fs->readAll(path, bytes) != FileSystem::ReadResult::Ok) {
        showMessage("Failed to open file for reading:\n" + path, PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    std::vector<StoredEvent> events;
    try {
        events = parseIcs(reinterpret_cast<const char*>(bytes.data()), bytes.size(), options);
    } catch (const std::bad_alloc&) {
        showMessage("Insufficient memory error.");
        return false;
    }
    bytes = {};
    report(options, "Importing Events");
    try {
        addImportedEvents(table, events, result);
    } catch (const std::bad_alloc&) {
        showMessage("Insufficient memory error.");
    }
    return true;
}

// ---- The interactive entry points ------------------------------------------------

int32_t countIcsEvents(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (env().fs->readAll(path, bytes) != FileSystem::ReadResult::Ok) return 0;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    int32_t n = 0;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find_first_of("\r\n", i);
        if (j == std::string_view::npos) j = text.size();
        if (startsWithNoCase(text.substr(i, j - i), "BEGIN:VEVENT")) ++n;
        i = j + 1;
    }
    return n;
}

bool isIcsFileName(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.size() > 4 && equalsNoCase(std::string_view(name).substr(name.size() - 4), ".ics");
}

std::string importQuestion(int32_t events) {
    if (events == 1) return "iCalendar file contains 1 event.\n\nWould you like to import this event?";
    return "iCalendar file contains " + std::to_string(events) +
           " events.\n\nWould you like to import these events?";
}

std::string droppedQuestion(int32_t files, int32_t events) {
    char buf[200];
    const char* s = files > 1 ? "s" : "";
    const char* verb = files > 1 ? "were" : "was";
    if (events == 1)
        std::snprintf(buf, sizeof buf,
                      "%d iCalendar file%s containing 1 event %s dropped.\n\nWould you like to import this event?",
                      files, s, verb);
    else
        std::snprintf(buf, sizeof buf,
                      "%d iCalendar file%s containing %d events %s dropped.\n\nWould you like to import these events?",
                      files, s, events, verb);
    return buf;
}

std::string importedMessage(int32_t count) {
    return "Imported " + std::to_string(count) + " Event" + (count == 1 ? "" : "s");
}

bool importFileAsked(EventTable& table, const std::string& path, const ImportOptions& options,
                     ImportResult& result) {
    int32_t n = countIcsEvents(path);
    if (n == 0) {
        showMessage("No events found in iCalendar file");
        return false;
    }
    if (showMessage(importQuestion(n), PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes)
        return false;
    return importIcsFile(table, path, options, result);
}

namespace {
const char kCloseDialog[] = "Please close the Event Information dialog before importing iCalendar file(s).";
}

bool importDroppedFiles(EventTable& table, const std::vector<std::string>& paths, bool eventDialogOpen,
                        ImportResult& result) {
    std::vector<std::string> files;
    for (const auto& p : paths)
        if (isIcsFileName(p)) files.push_back(p);
    if (files.empty()) {
        showMessage("No iCalendar (.ICS) files dropped");
        return false;
    }
    int32_t events = 0;
    for (const auto& f : files) events += countIcsEvents(f);
    if (events == 0) {
        showMessage("No events found in dropped iCalendar file(s)");
        return false;
    }
    if (eventDialogOpen) {
        showMessage(kCloseDialog, PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    if (showMessage(droppedQuestion(static_cast<int32_t>(files.size()), events), PromptButtons::YesNo,
                    PromptIcon::Question) != PromptAnswer::Yes)
        return false;
    ImportOptions options;
    bool any = false;
    for (const auto& f : files) any = importIcsFile(table, f, options, result) || any;
    return any;
}

bool importCommandLineFile(EventTable& table, const std::string& path, bool eventDialogOpen,
                           ImportResult& result) {
    if (!isIcsFileName(path)) return false;
    if (eventDialogOpen) {
        showMessage(kCloseDialog, PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    // A command-line file that cannot be read is ignored without a word.
    if (!env().fs->exists(path)) return false;
    int32_t n = countIcsEvents(path);
    if (n == 0) {
        showMessage("No events found in iCalendar file");
        return false;
    }
    if (showMessage(importQuestion(n), PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes)
        return false;
    return importIcsFile(table, path, ImportOptions{}, result);
}

}  // namespace tavrin::ical
